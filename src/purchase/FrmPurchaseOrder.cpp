/*
 * Two registered forms share one protected constructor, which takes the document kind and hides
 * the invoice and account pages; each public constructor picks its kind.
 */
#include "purchase/FrmPurchaseOrder.h"

#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"

namespace purchase {

TFormPurchaseOrder::TFormPurchaseOrder(QWidget* owner) : TFormPurchaseOrder(owner, document::purchaseOrderKind())
{
    setObjectName(QStringLiteral("FormPurchaseOrder"));
}

TFormPurchaseOrder::TFormPurchaseOrder(QWidget* owner, const document::DocumentKind& kind)
    : document::TFormDocument(owner, kind)
{
    // An order holds no invoice and pays nothing.
    documentPages->setPageVisible(TabSheetInvoice, false);
    documentPages->setPageVisible(TabSheetAccount, false);
}

// Passes its kind straight to the protected constructor, so the order's public constructor, with
// its own kind and object name, does not run here.
TFormPurchasebkReady::TFormPurchasebkReady(QWidget* owner) : TFormPurchaseOrder(owner, document::returnReadyKind())
{
    setObjectName(QStringLiteral("FormPurchasebkReady"));
}

TALLYVO_REGISTER_FORM(TFormPurchaseOrder);
TALLYVO_REGISTER_FORM(TFormPurchasebkReady);

} // namespace purchase

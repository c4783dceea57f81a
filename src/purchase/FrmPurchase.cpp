/*
 * Runs the shared document form with the purchase kind, adding only an object name.
 */
#include "purchase/FrmPurchase.h"

#include "platform/ui/FormRegistry.h"

namespace purchase {

TFormPurchase::TFormPurchase(QWidget* owner) : document::TFormDocument(owner, document::purchaseKind())
{
    setObjectName(QStringLiteral("FormPurchase"));
}

TALLYVO_REGISTER_FORM(TFormPurchase);

} // namespace purchase

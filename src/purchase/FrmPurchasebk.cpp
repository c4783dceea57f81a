/*
 * Runs the shared document form with the purchase return kind, setting only an object name.
 */
#include "purchase/FrmPurchasebk.h"

#include "platform/ui/FormRegistry.h"

namespace purchase {

TFormPurchasebk::TFormPurchasebk(QWidget* owner) : document::TFormDocument(owner, document::purchaseReturnKind())
{
    setObjectName(QStringLiteral("FormPurchasebk"));
}

TALLYVO_REGISTER_FORM(TFormPurchasebk);

} // namespace purchase

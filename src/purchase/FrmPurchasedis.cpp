/*
 * Runs the shared document form with the purchase allowance kind, setting only an object name.
 */
#include "purchase/FrmPurchasedis.h"

#include "platform/ui/FormRegistry.h"

namespace purchase {

TFormPurchasedis::TFormPurchasedis(QWidget* owner) : document::TFormDocument(owner, document::purchaseAllowanceKind())
{
    setObjectName(QStringLiteral("FormPurchasedis"));
}

TALLYVO_REGISTER_FORM(TFormPurchasedis);

} // namespace purchase

/*
 * Opens the loan form with the lend-return document kind, inheriting its layout and line pricing.
 */
#include "sales/FrmCustLendbk.h"

#include "platform/ui/FormRegistry.h"

namespace sales {

TFormCustLendbk::TFormCustLendbk(QWidget* owner) : TFormCustLend(owner, document::lendReturnKind())
{
    setObjectName(QStringLiteral("FormCustLendbk"));
}

TALLYVO_REGISTER_FORM(TFormCustLendbk);

} // namespace sales

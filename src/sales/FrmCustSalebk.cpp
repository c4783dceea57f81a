/*
 * Opens the shared trade-document form for the sales return kind; this class changes no step of
 * it.
 */
#include "sales/FrmCustSalebk.h"

#include "platform/ui/FormRegistry.h"

namespace sales {

TFormCustSalebk::TFormCustSalebk(QWidget* owner) : document::TFormDocument(owner, document::saleReturnKind())
{
    setObjectName(QStringLiteral("FormCustSalebk"));
}

TALLYVO_REGISTER_FORM(TFormCustSalebk);

} // namespace sales

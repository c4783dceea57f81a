/*
 * Builds the supplier inquiry from the shared document form: it drops some header cells and the
 * invoice and account pages, adds a validity period, and registers the result.
 */
#include "purchase/FrmInQuiry.h"

#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"

namespace purchase {

TFormInQuiry::TFormInQuiry(QWidget* owner) : document::TFormDocument(owner, document::inquiryKind())
{
    setObjectName(QStringLiteral("FormInQuiry"));
    hideHeaderCells({{0, 4}, {0, 5}, {2, 0}, {2, 1}, {3, 2}, {3, 3}});
    addValidityPeriod(QStringLiteral("終止日期"));
    documentPages->setPageVisible(TabSheetInvoice, false);
    documentPages->setPageVisible(TabSheetAccount, false);
}

TALLYVO_REGISTER_FORM(TFormInQuiry);

} // namespace purchase

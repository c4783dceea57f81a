#include "sales/FrmCustLend.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"

#include <QGridLayout>
#include <QLayoutItem>
#include <QWidget>

namespace sales {

TFormCustLend::TFormCustLend(QWidget* owner) : TFormCustLend(owner, document::lendKind())
{
    setObjectName(QStringLiteral("FormCustLend"));
}

TFormCustLend::TFormCustLend(QWidget* owner, const document::DocumentKind& kind) : document::TFormDocument(owner, kind)
{
    // Store, payment terms and project are not a loan's.
    hideHeaderCells({{2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 2}, {3, 3}});
    documentPages->setPageVisible(TabSheetInvoice, false);
    documentPages->setPageVisible(TabSheetAccount, false);
}

void TFormCustLend::PriceLine()
{
    // The look-up's price only; the discount stays as entered (100 on a new line).
    const double discount = L("U_DIS")->asFloat();
    document::TFormDocument::PriceLine();
    L("U_DIS")->setAsFloat(discount);
}

TALLYVO_REGISTER_FORM(TFormCustLend);

} // namespace sales

/*
 * Proposes the amount of a sales allowance line: the customer's current price for the line's
 * product, looked up with the document's price number and bill date, then converted by
 * documentPrice.
 */
#include "sales/FrmCustSaleDis.h"

#include "core/pricing/PriceLookup.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/FormRegistry.h"

namespace sales {

TFormCustSaleDis::TFormCustSaleDis(QWidget* owner) : document::TFormDocument(owner, document::saleAllowanceKind())
{
    setObjectName(QStringLiteral("FormCustSaleDis"));
}

void TFormCustSaleDis::PriceLine()
{
    // The product code is trimmed, so blanks around it do not reach the lookup.
    const pricing::SalePrice p = salePrice(M("CUST_CORP_ID")->asString(), L("TEMPPRODID")->asString().trimmed(),
                                           M("PRICE_NO")->asInteger(), M("BILL_DATE")->asString());
    L("B_PRICE")->setAsFloat(documentPrice(p));
}

TALLYVO_REGISTER_FORM(TFormCustSaleDis);

} // namespace sales

/*
 * Returns the program-wide variables to their starting values, copies the rule settings out of
 * them and builds the window title. The variables themselves are defined inline in the header, so
 * the functions here share them with every form that includes it. RuleSettings::current() reflects
 * whatever the variables hold when it is called, so it is of use only after the settings have been
 * loaded.
 */
#include "core/Globals.h"

#include "core/RuleSettings.h"

namespace core {

void resetGlobals()
{
    // The variables are listed by hand, so a new text variable in the header must be added here,
    // and a new integer in the loop below, or it keeps its old value through a reset.
    for (QString* s : {&sLoginUser_id,
                       &sLoginOrg_id,
                       &sVersionText,
                       &sPrintBillID,
                       &sSourceType,
                       &sSourceID,
                       &sMain_money_id,
                       &sIn_money_id,
                       &sSal_money_id,
                       &sMain_stockid,
                       &sMain_departid,
                       &sAccounts_receivable,
                       &sUnearned_sales_revenue,
                       &sNotes_receivable,
                       &sSales_return,
                       &sSales_tax_payable,
                       &sSales_discounts_and_allowances,
                       &sAccounts_payable,
                       &sPrepayment_for_purchases,
                       &sNotes_payable,
                       &sPurchase_returns,
                       &sPrepaid_sales_tax,
                       &sPurchase_discounts_and_allowances,
                       &sCash,
                       &sSales_revenue,
                       &sPurchases,
                       &sInventories,
                       &sCash_in_banks,
                       &sBank_loan,
                       &sCost_of_sales,
                       &sCorp_title,
                       &sCorp_addr,
                       &sCorp_tel,
                       &sCorp_fax,
                       &sCorp_email,
                       &sCorp_idno,
                       &sAccount_id_cash,
                       &sPriceFormat,
                       &sCostFormat,
                       &sAmtFormat,
                       &sSalTotFormat,
                       &sRateFormat})
        s->clear();
    // The loop needs one pointer type, so the three double variables are zeroed separately below.
    for (int* i : {&iLoginSeek_cost,   &iGBMode,         &iProdCodeKind,     &iCost_rule,        &iCost_dot,
                   &iPrice_dot,        &iIn_sumkind,     &iSal_sumkind,      &iPoint_Open,       &iIn_totdot,
                   &iSal_totdot,       &iAccount_amtdot, &iSal_taxflag,      &iIn_taxflag,       &iIn_inquiry_price,
                   &iBarcode_rule,     &iV_name_modify,  &iAcc_subject_auto, &iInventories_type, &iSal_lower_nowqty,
                   &iSal_lower_safeqty})
        *i = 0;
    fIn_tax = fSal_tax = fRate_of_Point = 0;
    // The one number whose starting value is not zero. It is also in the list above, so this line
    // must come after the loop.
    iProdCodeKind = 3;
}

// Copies the values one by one, so a later change to the variables does not reach a RuleSettings
// already handed out. A rule added to the structure needs its own line here to follow its
// variable.
RuleSettings RuleSettings::current()
{
    RuleSettings s;
    s.priceDecimals = iPrice_dot;
    s.costDecimals = iCost_dot;
    s.saleTotalDecimals = iSal_totdot;
    s.purchaseTotalDecimals = iIn_totdot;
    s.accountDecimals = iAccount_amtdot;
    s.saleSumKind = iSal_sumkind;
    s.purchaseSumKind = iIn_sumkind;
    s.saleTax = fSal_tax;
    s.purchaseTax = fIn_tax;
    s.saleTaxFlag = iSal_taxflag;
    s.purchaseTaxFlag = iIn_taxflag;
    s.costRule = iCost_rule;
    s.inquiryPrice = iIn_inquiry_price;
    s.barcodeRule = iBarcode_rule;
    s.nameModify = iV_name_modify;
    s.saleBelowStock = iSal_lower_nowqty;
    s.saleBelowSafeStock = iSal_lower_safeqty;
    s.pointsOpen = iPoint_Open;
    s.rateOfPoint = fRate_of_Point;
    return s;
}

QString programTitle()
{
    // A title of spaces alone counts as empty and gets no brackets, while " ABC " is shown as
    // [ABC] directly after the program name.
    const QString company = sCorp_title.trimmed();
    return QStringLiteral("Harrowby商用整合管理系統") + (company.isEmpty() ? QString() : u'[' + company + u']');
}

} // namespace core

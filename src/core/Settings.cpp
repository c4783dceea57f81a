#include "core/Settings.h"

#include "core/Globals.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/text/NumberText.h"

namespace core {

QString LoadParam(db::Connection& connection, const QString& key)
{
    // The cast lets a typed text longer than the column compare as "no match" instead of failing.
    return connection.firstText(
        QStringLiteral("SELECT PARAM_VALUE FROM PARAM_DEFINE WHERE PARAM_ID = CAST(? AS VARCHAR(255))"), {key});
}

QString decimalsFormat(int decimals)
{
    if (decimals < 0 || decimals > 5)
        return {};
    return decimals == 0 ? QStringLiteral("#,##0") : QStringLiteral("#,##0.") + QString(decimals, '0');
}

namespace {

// Numbers are stored with "." whatever the machine's locale.
int toInt(const QString& text, int fallback)
{
    return platform::strToIntDef(text, fallback);
}

double toDouble(const QString& text, double fallback)
{
    return platform::strToFloatDef(text, fallback);
}

void chooseFormat(QString& format, int decimals)
{
    const QString f = decimalsFormat(decimals);
    if (!f.isEmpty())
        format = f; // an out-of-range count keeps the previous format
}

} // namespace

void loadSettings(db::Connection& connection)
{
    // One statement for all keys; the values still go through the same per-key rules.
    QHash<QString, QString> values;
    {
        db::Query q(connection, QStringLiteral("SELECT PARAM_ID, PARAM_VALUE FROM PARAM_DEFINE"));
        q.open();
        while (q.next()) {
            const QString key = q.asString(0);
            if (!values.contains(key)) // the first row wins, as a single-key look-up would give
                values.insert(key, q.asString(1));
        }
    }
    auto text = [&](const char* key) { return values.value(QLatin1String(key)); };
    auto integer = [&](const char* key, int fallback = 0) { return toInt(text(key), fallback); };
    auto number = [&](const char* key, double fallback) { return toDouble(text(key), fallback); };

    iCost_rule = integer("cost_rule");
    iCost_dot = integer("cost_dot");
    iPrice_dot = integer("price_dot");
    iIn_sumkind = integer("in_sumkind");
    iSal_sumkind = integer("sal_sumkind");
    fIn_tax = number("in_tax", 0.05);
    fSal_tax = number("sal_tax", 0.05);
    fRate_of_Point = number("Rate_of_Point", 1);
    iPoint_Open = integer("Point_Open");
    iIn_totdot = integer("in_totdot");
    iSal_totdot = integer("sal_totdot");
    iAccount_amtdot = integer("account_amtdot");
    sMain_money_id = text("main_money_id").trimmed();
    sIn_money_id = text("in_money_id");
    sSal_money_id = text("sal_money_id");
    sMain_stockid = text("main_stockid");
    iSal_taxflag = integer("sal_taxflag");
    iIn_taxflag = integer("in_taxflag");
    sMain_departid = text("main_departid");
    iIn_inquiry_price = integer("in_inquiry_price");
    iBarcode_rule = integer("barcode_rule");
    sAccounts_receivable = text("accounts_receivable");
    sUnearned_sales_revenue = text("unearned_sales_revenue");
    sNotes_receivable = text("notes_receivable");
    sSales_return = text("sales_return");
    sSales_tax_payable = text("sales_tax_payable");
    sSales_discounts_and_allowances = text("sales_discounts_and_allowances");
    sAccounts_payable = text("accounts_payable");
    sPrepayment_for_purchases = text("prepayment_for_purchases");
    sNotes_payable = text("notes_payable");
    sPurchase_returns = text("purchase_returns");
    sPrepaid_sales_tax = text("prepaid_sales_tax");
    sPurchase_discounts_and_allowances = text("purchase_discounts_and_allowances");
    sCash = text("cash");
    sSales_revenue = text("sales_revenue");
    sPurchases = text("purchases");
    sInventories = text("inventories");
    sCash_in_banks = text("cash_in_banks");
    sBank_loan = text("bank_loan");
    iV_name_modify = integer("v_name_modify");
    iAcc_subject_auto = integer("acc_subject_auto");
    iInventories_type = integer("inventories_type");
    sCost_of_sales = text("Cost_of_sales");
    iSal_lower_nowqty = integer("sal_lower_nowqty");
    iSal_lower_safeqty = integer("sal_lower_safeqty");

    chooseFormat(sPriceFormat, iPrice_dot);
    chooseFormat(sCostFormat, iCost_dot);
    chooseFormat(sAmtFormat, iAccount_amtdot);
    chooseFormat(sSalTotFormat, iSal_totdot);

    sCorp_title = text("corp_title");
    sCorp_addr = text("corp_addr");
    sCorp_tel = text("corp_tel");
    sCorp_fax = text("corp_fax");
    sCorp_email = text("corp_email");
    sCorp_idno = text("corp_idno");
    sAccount_id_cash = text("account_id_cash");
    sRateFormat = QStringLiteral("#,##0.00");
}

int removeOrphanAdjustmentRows(db::Connection& connection)
{
    // NOT IN keeps its SQL meaning on purpose: a null document number among the adjustments
    // makes the list unknown, and nothing is deleted then.
    const QString orphans = QStringLiteral("FROM PROD_CHGDATA WHERE FLAG_ID = 'EB' "
                                           "AND MASTERBILLID NOT IN (SELECT MASTERBILLID FROM CHGQTY_MASTER)");
    // Mostly there is none: a read finds that without a write transaction at every connect.
    if (!connection.scalar(QStringLiteral("SELECT FIRST 1 1 ") + orphans).isValid())
        return 0;
    return connection.exec(QStringLiteral("DELETE ") + orphans);
}

} // namespace core

// The last purchase and sale prices: the lines of the newest document of every pair of party and
// product that ever traded.
#include "core/report/ReportForm.h"
#include "reports/TradeReports.h"

namespace reports {

namespace {

using core::ReportPanel;
using core::ReportRun;

// Describes the report for one side, with party column, names and labels from s and the lines from
// the table detail. A document that has the product on several lines yields all of them, since the
// document is selected and not a line. The lambda keeps s by reference, so the Side must live as
// long as the report.
core::ReportDescription lastPrices(const Side& s, const char* detail, const char* number, const char* title)
{
    // The lambda takes this string by value as the table's name for both the outer select and the
    // search for the newest document.
    const QString table = detail;
    return {
        .number = number,
        .title = title,
        .panels = {ReportPanel::Product, s.panel},
        .rows =
            [&s, table](const ReportRun& run) {
                core::ReportConditions where;
                // The ranges only choose which pairs are shown. The inner MAX looks at the same
                // party and product as the outer line, so a narrower range never makes an older
                // document count as the newest.
                run.range(where, s.panel, "A." + s.party);
                run.range(where, ReportPanel::Product, "A.PROD_ID");
                // Document numbers are kind, date and counter: the greatest is the newest. The dates
                // only head the report.
                const QString head =
                    QStringLiteral(
                        "SELECT A.%1, (SELECT CORP_SNAME FROM %2 WHERE CORP_ID = A.%1) AS CORP_SNAME, A.PROD_ID, "
                        "A.PROD_NAME, A.V_QTY, A.B_PRICE, A.UNIT_ID, A.U_DIS, A.B_PRICE, A.MONEY_ID, A.MONEY_RATE, "
                        "A.B_PRICE * A.MONEY_RATE AS REAL_PRICE, (SELECT CORP_NAME FROM %2 WHERE CORP_ID = A.%1) AS "
                        "%3, "
                        "A.TEMPPRODID, A.V_NAME, A.FLAG, A.MASTERBILLID, A.BILL_DATE, A.V_UNIT, A.V_PRICE, A.AMT, "
                        "A.REMARK FROM %4 A WHERE A.MASTERBILLID = (SELECT MAX(MASTERBILLID) FROM %4 WHERE %1 = A.%1 "
                        "AND PROD_ID = A.PROD_ID)")
                        .arg(s.party, s.partyTable, s.partyName, table);
                // Sorts by position: 1 is the party, which the report groups by, and 3 is PROD_ID.
                // A column inserted before these in the select would change the order without an
                // error.
                return where.statement(head, "ORDER BY 1,3");
            },
        .header = {fixedHeader(core::header::Title, title), periodHeader(),
                   rangeHeader(core::header::Filter1, ReportPanel::Product, "")},
        .layout = {.columns = {{"TEMPPRODID", "品號", 24},
                               {"V_NAME", "品名", 44},
                               {"BILL_DATE", "日期", 20},
                               {"MASTERBILLID", "單據編號", 28},
                               {"V_QTY", "數量", 14, core::ColumnKind::Quantity},
                               {"V_UNIT", "單位", 10},
                               {"MONEY_ID", "幣別", 10},
                               {"B_PRICE", "原幣單價", 20, core::ColumnKind::Price},
                               {"REAL_PRICE", "本幣單價", 20, core::ColumnKind::Price}},
                   .groups = {{s.party, s.label, s.partyName}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "商品區間：{DBPipeline2.SField_3}"}},
    };
}

} // namespace

// The two reports differ only in the side and the detail table, which must belong together: the
// query looks for the side's party column in that table.
TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    lastPrices(kSupplierSide, "PURCHASE_DETAIL", "1005011", "廠商末次進價分析表"),
    lastPrices(kCustomerSide, "CUSTSALE_DETAIL", "1006011", "客戶末次售價分析表"),
});

} // namespace reports

// Daily reports of the stock documents: transfers between stores (all, by receiving store, by issuing
// store) and stock adjustments, each line with the columns of its document's header.
#include "core/report/ReportForm.h"
#include "reports/TradeReports.h"

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportPanel;
using core::ReportRun;

// Puts the alias before each name and keeps the order, so "MASTERBILLID" with alias "a" becomes
// "a.MASTERBILLID". The alias is needed because master and detail share column names: STOCK_ID and
// BILL_DATE are in both adjustment lists, and a bare name would be ambiguous in the joined
// statement.
Columns prefixed(const char* alias, const QStringList& names)
{
    Columns out;
    for (const QString& n : names)
        out << QLatin1String(alias) + QLatin1Char('.') + n;
    return out;
}

// Read from STOCKMOVE_MASTER under alias a. The layout and the store groups of the transfer
// reports pick their store names from here, so SRC_STOCK_NAME and TAR_STOCK_NAME must stay in the
// list.
const QStringList kTransferHeader{"MASTERBILLID",   "BILL_DATE",    "FLAG",           "FLAG_ID",     "SRC_STOCK_ID",
                                  "SRC_STOCK_NAME", "TAR_STOCK_ID", "TAR_STOCK_NAME", "EMPLOYEE_ID", "EMPLOYEE_NAME",
                                  "TOTAL_QTY",      "TOTAL_AMT",    "NOTE",           "PROJ_ID",     "DEPART_ID",
                                  "MONEY_ID",       "MONEY_NAME",   "MONEY_RATE",     "PRICE_NO"};
// Read from STOCKMOVE_DETAIL under alias b. The list shares no name with the header list, so each
// column of the joined result has a name of its own.
const QStringList kTransferLine{
    "KEYINTIME", "TEMPPRODID",  "V_NAME",   "V_QTY",        "V_UNIT",      "B_PRICE",    "U_DIS",      "V_PRICE",
    "AMT",       "TAX_KIND",    "TAX_AMT",  "NET_PRICE",    "TOT_PRICE",   "TOT_AMT",    "REMARK",     "PD_SERNO",
    "PH_NO",     "PACK_REMARK", "PROD_ID",  "PROD_BARCODE", "PROD_NAME",   "PROD_SCALE", "UNIT_ID",    "STK_QTY_YN",
    "PD_ITEMID", "SALE_PRICE",  "PACK_QTY", "QTY",          "SOURCE_TYPE", "SOURCE_ID",  "SOURCE_QTY", "SOURCE_UNIT"};
const QStringList kAdjustmentHeader{"MASTERBILLID",  "BILL_DATE",    "FLAG",      "FLAG_ID",    "EMPLOYEE_ID",
                                    "EMPLOYEE_NAME", "SOURCE_TYPE",  "SOURCE_ID", "STOCK_ID",   "STOCK_NAME",
                                    "PRICE_NO",      "TOTAL_NETAMT", "TOTAL_QTY", "NOTE",       "PROJ_ID",
                                    "DEPART_ID",     "AGREE_YN",     "MONEY_ID",  "MONEY_NAME", "MONEY_RATE"};
const QStringList kAdjustmentLine{
    "KEYINTIME",  "TEMPPRODID", "V_NAME",    "V_QTY",      "V_UNIT",    "V_PRICE",      "AMT",
    "PACK_QTY",   "NEW_QTY",    "OLD_QTY",   "E_QTY",      "REMARK",    "PROD_ID",      "PROD_BARCODE",
    "PROD_NAME",  "PROD_SCALE", "UNIT_ID",   "STK_QTY_YN", "PD_ITEMID", "AVG_COST",     "STD_COST",
    "LAST_COST",  "STOCK_ID",   "BILL_DATE", "FLAG",       "FLAG_ID",   "CHG_DATETIME", "MONEY_ID",
    "MONEY_RATE", "TAX_KIND",   "NET_PRICE", "PD_SERNO",   "PH_NO",     "PACK_REMARK",  "SALE_PRICE"};

/// Which store a transfer report ranges over, and how its header names it.
struct Store {
    // The name goes into the SQL as it stands, and its first three letters also give the store's
    // name column, so a value has to follow the pattern of TAR_STOCK_ID.
    QString column; ///< empty: no store panel
    QString caption;
};

// Builds one of three reports from the same statement and columns. An empty store column gives the
// plain list by document; otherwise the store adds the two panels, their conditions, two header
// fields, a group and a different sort. All of these hang on byStore and have to change together.
core::ReportDescription transfers(const char* number, const QString& title, const Store& store)
{
    const bool byStore = !store.column.isEmpty();
    std::vector<core::HeaderField> header{fixedHeader(core::header::Title, title), periodHeader()};
    std::vector<core::ReportGroup> groups;
    if (byStore) {
        // Copied because the lambda runs long after this call, when the store reference may no
        // longer refer to a living object. The rows lambda captures the whole store by value for
        // the same reason.
        const QString caption = store.caption;
        // The header shows the range texts whatever the choice, as the store panel has no list.
        header.push_back({core::header::Filter1, [caption](const ReportRun& run) {
                              // With every store chosen the text is "撥入倉區間: 全部". With bounds 01
                              // and 05 it is "撥入倉區間: 01~05", the bounds being trimmed first.
                              const core::RangeValue& r = run.range(ReportPanel::Stock);
                              return QVariant(r.choice == core::RangeAll
                                                  ? caption + " 全部"
                                                  : caption + " " + r.from.trimmed() + "~" + r.to.trimmed());
                          }});
        header.push_back(rangeHeader(core::header::Filter2, ReportPanel::Product, "商品區間: "));
        // The group's name column is built from the prefix of its code column: "TAR_STOCK_ID"
        // gives "TAR" and so "TAR_STOCK_NAME", "SRC_STOCK_ID" gives "SRC_STOCK_NAME".
        groups.push_back({store.column, "倉別", store.column.left(3) + "_STOCK_NAME"});
    }
    return {
        .number = number,
        .title = title,
        .panels =
            byStore ? std::vector<ReportPanel>{ReportPanel::Product, ReportPanel::Stock} : std::vector<ReportPanel>{},
        .rows =
            [store, byStore](const ReportRun& run) {
                core::ReportConditions w;
                run.period(w, "a.BILL_DATE");
                // Both ranges are read only when their panels were declared above; the plain
                // report declares none and is limited by the period alone.
                if (byStore) {
                    run.range(w, ReportPanel::Stock, "a." + store.column);
                    run.range(w, ReportPanel::Product, "b.PROD_ID");
                }
                const QString list = (prefixed("a", kTransferHeader) + prefixed("b", kTransferLine)).join(", ");
                // The store leads the sort so that the rows of one group come together, then the
                // product, as these two reports are read by product. KEYINTIME comes last and
                // keeps the lines of one document in the order of their entry times.
                return w.statement(
                    joinedHead(list, {"STOCKMOVE_MASTER", "STOCKMOVE_DETAIL"}),
                    byStore ? QStringLiteral("ORDER BY a.%1, b.PROD_ID, a.MASTERBILLID, b.KEYINTIME").arg(store.column)
                            : QStringLiteral("ORDER BY a.MASTERBILLID, b.KEYINTIME"));
            },
        .header = header,
        .layout = {.columns = {{"MASTERBILLID", "單據編號", 30},
                               {"BILL_DATE", "日期", 20, ColumnKind::Date},
                               {"SRC_STOCK_NAME", "撥出倉", 20},
                               {"TAR_STOCK_NAME", "撥入倉", 20},
                               {"PROD_ID", "商品編號", 26},
                               {"PROD_NAME", "商品名稱", 50},
                               {"V_QTY", "數量", 18, ColumnKind::Quantity, true},
                               {"V_UNIT", "單位", 10},
                               {"QTY", "基本數量", 18, ColumnKind::Quantity, true},
                               {"V_PRICE", "單價", 20, ColumnKind::Price},
                               {"AMT", "金額", 24, ColumnKind::Amount, true},
                               {"REMARK", "備註", 21}},
                   .groups = groups,
                   .landscape = true,
                   .headerLines = byStore ? QStringList{"日期區間：{DBPipeline2.SField_2}", "{DBPipeline2.SField_3}",
                                                        "{DBPipeline2.SField_4}"}
                                          : QStringList{"日期區間：{DBPipeline2.SField_2}"}},
    };
}

// Takes the period from the master row and prints a document's lines under one heading. The sort
// therefore starts with MASTERBILLID, the group column; sorting by date or product first would
// split a document over several groups.
core::ReportDescription adjustments()
{
    const QString title = "庫存調整日報表";
    return {
        .number = "1009015",
        .title = title,
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                run.period(w, "a.BILL_DATE");
                const QString list = (prefixed("a", kAdjustmentHeader) + prefixed("b", kAdjustmentLine)).join(", ");
                return w.statement(joinedHead(list, {"CHGQTY_MASTER", "CHGQTY_DETAIL"}),
                                   "ORDER BY a.MASTERBILLID, b.KEYINTIME");
            },
        .header = {fixedHeader(core::header::Title, title), periodHeader()},
        .layout = {.columns = {{"BILL_DATE", "日期", 20, ColumnKind::Date},
                               {"STOCK_NAME", "倉別", 20},
                               {"PROD_ID", "商品編號", 26},
                               {"PROD_NAME", "商品名稱", 55},
                               {"UNIT_ID", "單位", 10},
                               {"OLD_QTY", "帳面數量", 20, ColumnKind::Quantity},
                               {"NEW_QTY", "盤點數量", 20, ColumnKind::Quantity},
                               {"E_QTY", "調整數量", 20, ColumnKind::Quantity, true},
                               {"V_PRICE", "單價", 20, ColumnKind::Price},
                               {"AMT", "金額", 24, ColumnKind::Amount, true},
                               {"REMARK", "備註", 22}},
                   .groups = {{"MASTERBILLID", "單據", "EMPLOYEE_NAME"}},
                   .landscape = true,
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}"}},
    };
}

} // namespace

// The first entry passes an empty Store and so gets the report without panels. The other two
// differ only in which side of the transfer they range and group by: the receiving store for
// 1009013, the issuing store for 1009014.
TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    transfers("1009012", "調撥日報表", {}),
    transfers("1009013", "調撥入庫商品別日報表", {"TAR_STOCK_ID", "撥入倉區間:"}),
    transfers("1009014", "調撥出庫商品別日報表", {"SRC_STOCK_ID", "撥出倉區間:"}),
    adjustments(),
});

} // namespace reports

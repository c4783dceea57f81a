// The purchase and sales line listings: one row per document line of a period, returns (and in the
// daily listings allowances) merged in with their quantities and amounts turned negative.
#include "core/report/ReportForm.h"
#include "reports/TradeReports.h"

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportPanel;
using core::ReportRun;

// Chooses a listing's columns, return signs, panels, conditions, sort order and layout. A new
// value must be given its place in each of these: returnSigns, columnsOf and the sort order have a
// fallback branch that would take it silently, while the panels would stay empty.
enum class Shape { Daily, ByParty, ByProduct, Analysis };

/// One side's documents: what was bought or sold, returned, and allowed off.
struct Trade {
    // Held by reference, so the Side must outlive the Trade.
    const Side& side;
    // Position decides the treatment: lines keep their signs, returns are negated by returnSigns,
    // and allowances are read by the daily listing alone.
    Documents lines, returns, allowances;
};
const Trade kPurchases{kSupplierSide,
                       {"PURCHASE_MASTER", "PURCHASE_DETAIL"},
                       {"PURCHASEBK_MASTER", "PURCHASEBK_DETAIL"},
                       {"PURCHASEDIS_MASTER", "PURCHASEDIS_DETAIL"}};
const Trade kSales{kCustomerSide,
                   {"CUSTSALE_MASTER", "CUSTSALE_DETAIL"},
                   {"CUSTSALEBK_MASTER", "CUSTSALEBK_DETAIL"},
                   {"CUSTSALEDIS_MASTER", "CUSTSALEDIS_DETAIL"}};

// Set to zero in allowance rows, which take money off without moving goods. The columns stay in
// the select list because the parts of a UNION must match column for column.
const QSet<QString> kQuantities{"V_QTY", "V_GIVE_QTY", "QTY", "GIVE_QTY"};

// Names the columns whose sign is turned in the returns' part of the query. V_PRICE is in none of
// the sets, so 3 pieces returned at 50 are listed as quantity -3, price 50, amount -150.
QSet<QString> returnSigns(Shape shape)
{
    switch (shape) {
    case Shape::ByProduct:
        return {"V_QTY", "AMT", "V_GIVE_QTY", "QTY", "GIVE_QTY", "TAX_AMT", "NET_PRICE", "TOT_PRICE", "TOT_AMT"};
    case Shape::Analysis:
        return {"V_QTY", "AMT", "V_GIVE_QTY", "TAX_AMT", "TOT_AMT"};
    default:
        return {"V_QTY", "AMT", "V_GIVE_QTY", "QTY", "GIVE_QTY"};
    }
}

// Builds the select list shared by all parts of a listing's UNION. The first three positions are
// fixed by the ORDER BY in listing(), which sorts by column number: moving a column here changes
// the sorting without any error.
Columns columnsOf(Shape shape, const Side& s)
{
    if (shape == Shape::Daily)
        return Columns{"a.BILL_DATE", "a.MASTERBILLID", "b.KEYINTIME", "a.FLAG", "a." + s.party, "a." + s.partyName} +
               headerBody(s, false) + Columns{"b.TEMPPRODID"} + lineBody() + Columns{"b.BK_DATE", "b.PRFS"};
    return Columns{"a." + s.party, "b.TEMPPRODID",  "a.MASTERBILLID",  "a.BILL_DATE",
                   "a.FLAG",       "a.EMPLOYEE_ID", "a.EMPLOYEE_NAME", "a." + s.partyName} +
           headerBody(s, true) + headerAudit() + Columns{"b.KEYINTIME"} + lineBody() + lineTail(s, true);
}

// Pairs column names with their export captions. The party columns are the customer's, so these
// labels fit the sales side only.
std::vector<core::ReportLabel> salesLabels(bool withGift)
{
    std::vector<core::ReportLabel> labels{{"CUST_CORP_ID", "客戶代號"},
                                          {"TEMPPRODID", "品號條碼"},
                                          {"MASTERBILLID", "單據編號"},
                                          {"BILL_DATE", "單據日期"},
                                          {"FLAG", "單別"},
                                          {"EMPLOYEE_ID", "業務代號"},
                                          {"EMPLOYEE_NAME", "業務名稱"},
                                          {"CUST_CORP_NAME", "客戶名稱"},
                                          {"TAX_FLAG", "稅別(0:外加,1:內含,2:免稅,3:零稅)"},
                                          {"TOTAL_NETAMT", "單據合計"},
                                          {"NOTE", "備註"},
                                          {"ACC_DATE", "帳款日期"},
                                          {"V_NAME", "商品名稱"},
                                          {"V_QTY", "數量"},
                                          {"V_UNIT", "單位"},
                                          {"B_PRICE", "折前單價"},
                                          {"U_DIS", "折扣%"},
                                          {"V_PRICE", "單價"},
                                          {"AMT", "金額"},
                                          {"PROD_ID", "商品編號"},
                                          {"PROD_BARCODE", "商品條碼"},
                                          {"PROD_NAME", "商品名稱"},
                                          {"PROD_SCALE", "商品規格"}};
    // Index 19 is the place right after AMT (index 18) and before PROD_ID. Adding or removing a
    // label above it means adjusting the number.
    if (withGift)
        labels.insert(labels.begin() + 19, {"V_GIVE_QTY", "贈量"});
    return labels;
}

// Describes the printed page: the columns and the field the rows are grouped by. The widths of
// each shape add up to 190, for example 28+30+24+40+16+10+18+24 in the daily listing, so widening
// one column means narrowing another. The group field must also be the first sort key in
// listing(), or one group's rows would not stay together.
core::ReportLayout layoutOf(Shape shape, const Side& s)
{
    const QString party = s.label;
    switch (shape) {
    case Shape::Daily:
        return {.columns = {{"MASTERBILLID", "單據編號", 28},
                            {s.partyName, party + "名稱", 30},
                            {"TEMPPRODID", "品號", 24},
                            {"V_NAME", "品名", 40},
                            {"V_QTY", "數量", 16, ColumnKind::Quantity},
                            {"V_UNIT", "單位", 10},
                            {"V_PRICE", "單價", 18, ColumnKind::Price},
                            {"AMT", "金額", 24, ColumnKind::Amount, true}},
                .groups = {{"BILL_DATE", "日期", {}}}};
    case Shape::ByParty:
        return {.columns = {{"TEMPPRODID", "品號", 24},
                            {"V_NAME", "品名", 44},
                            {"BILL_DATE", "日期", 20},
                            {"MASTERBILLID", "單據編號", 28},
                            {"V_QTY", "數量", 16, ColumnKind::Quantity},
                            {"V_UNIT", "單位", 10},
                            {"V_PRICE", "單價", 20, ColumnKind::Price},
                            {"AMT", "金額", 28, ColumnKind::Amount, true}},
                .groups = {{s.party, party, s.partyName}}};
    case Shape::ByProduct:
        return {.columns = {{s.party, party + "代號", 24},
                            {s.partyName, party + "名稱", 40},
                            {"BILL_DATE", "日期", 20},
                            {"MASTERBILLID", "單據編號", 28},
                            {"V_QTY", "數量", 16, ColumnKind::Quantity, true},
                            {"V_UNIT", "單位", 10},
                            {"V_PRICE", "單價", 20, ColumnKind::Price},
                            {"AMT", "金額", 32, ColumnKind::Amount, true}},
                .groups = {{"TEMPPRODID", "品號", "V_NAME"}}};
    case Shape::Analysis:
        return {.columns = {{"MASTERBILLID", "單據編號", 28},
                            {"BILL_DATE", "日期", 20},
                            {"FLAG", "單別", 16},
                            {s.partyName, party + "名稱", 36},
                            {"V_QTY", "數量", 16, ColumnKind::Quantity, true},
                            {"V_UNIT", "單位", 10},
                            {"V_PRICE", "單價", 20, ColumnKind::Price},
                            {"AMT", "金額", 24, ColumnKind::Amount, true},
                            {"TAX_AMT", "稅額", 20, ColumnKind::Amount, true}},
                .groups = {{"TEMPPRODID", "品號", "V_NAME"}}};
    }
    // Every Shape returns above, so this is reached only by a value outside the enum.
    return {};
}

// Assembles one report. The panels and header lines are settled here, once, while the query is
// built by the rows function at each run. That function keeps a reference to t, so t must live as
// long as the description: pass the constants above, not a temporary.
core::ReportDescription listing(const Trade& t, Shape shape, const char* number, const char* title, bool exports)
{
    const Side& s = t.side;
    const QString partyLabel = s.label + "區間:";
    std::vector<ReportPanel> panels;
    std::vector<core::HeaderField> header{fixedHeader(core::header::Title, title), periodHeader()};
    const auto party = rangeHeader(core::header::Filter1, s.panel, partyLabel);
    const auto product = rangeHeader(core::header::Filter1, ReportPanel::Product, "商品區間:");
    // Takes its field by value, so the copy moves to the second filter line and the original stays
    // on the first. The range of the grouping key comes first: party then product by party, the
    // reverse by product.
    auto second = [](core::HeaderField f) {
        f.field = core::header::Filter2;
        return f;
    };
    // The panels offered here must agree with the ranges applied in the rows function below,
    // otherwise a range could be entered without narrowing the rows.
    switch (shape) {
    case Shape::Daily:
        panels = {ReportPanel::Stock};
        header.push_back(rangeHeader(core::header::Filter1, ReportPanel::Stock, "分倉區間: "));
        break;
    case Shape::ByParty:
        panels = {s.panel, ReportPanel::Product};
        header.push_back(party);
        header.push_back(second(product));
        break;
    case Shape::ByProduct:
        panels = {s.panel, ReportPanel::Product};
        header.push_back(product);
        header.push_back(second(party));
        break;
    case Shape::Analysis:
        panels = {ReportPanel::Product};
        header.push_back(product);
        break;
    }
    // Positions in columnsOf: daily sorts by date, document and key-in time, by party on party
    // then product, by product on product then party, and the analysis on product then document.
    const QString order = shape == Shape::Daily       ? " ORDER BY 1,2,3"
                          : shape == Shape::ByParty   ? " ORDER BY 1,2"
                          : shape == Shape::ByProduct ? " ORDER BY 2,1"
                                                      : " ORDER BY 2,3";
    return {
        .number = number,
        .title = title,
        .panels = panels,
        .exportKind = exports ? "chinese" : "",
        .rows =
            [&t, shape, order](const ReportRun& run) {
                const Side& s = t.side;
                const Columns columns = columnsOf(shape, s);
                // Builds the select for one kind of document. Each call fills its own conditions,
                // so every part of the UNION carries the period and ranges itself; a condition
                // left out of one part would let its rows through unfiltered.
                auto part = [&](const Documents& d, const QSet<QString>& negated, const QSet<QString>& zeroed) {
                    core::ReportConditions where;
                    run.period(where, "a.BILL_DATE");
                    if (shape == Shape::Daily)
                        run.range(where, ReportPanel::Stock, "a.STOCK_ID");
                    if (shape == Shape::ByParty || shape == Shape::ByProduct)
                        run.range(where, s.panel, "a." + s.party);
                    // The range tests PROD_ID, although the rows are sorted and grouped by
                    // TEMPPRODID.
                    if (shape != Shape::Daily)
                        run.range(where, ReportPanel::Product, "b.PROD_ID");
                    return where.statement(joinedHead(selectList(columns, negated, zeroed, kMoneyColumns), d));
                };
                // UNION, not UNION ALL: lines alike in every column are listed once.
                core::ReportStatement s1 =
                    part(t.lines, {}, {}).joined(" UNION ", part(t.returns, returnSigns(shape), {}));
                // An allowance of 20 becomes a row with quantity 0 and amount -20.
                if (shape == Shape::Daily)
                    s1 = s1.joined(" UNION ", part(t.allowances, {"AMT"}, kQuantities));
                // Appended after the last part, so that it sorts the merged rows as a whole.
                s1.sql += order;
                return s1;
            },
        .labels = exports ? salesLabels(shape == Shape::ByParty) : std::vector<core::ReportLabel>{},
        .header = header,
        .layout = layoutOf(shape, s),
    };
}

} // namespace

// Export is switched on for sales listings only, because salesLabels names the customer's columns.
TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    listing(kPurchases, Shape::Daily, "1005001", "廠商進貨日報表", false),
    listing(kPurchases, Shape::ByParty, "1005002", "廠商產品別進貨明細表", false),
    listing(kPurchases, Shape::ByProduct, "1005003", "產品廠商別進貨明細表", false),
    listing(kPurchases, Shape::Analysis, "1005009", "產品進貨交易分析表", false),
    listing(kSales, Shape::Daily, "1006001", "客戶銷貨日報表", false),
    listing(kSales, Shape::ByParty, "1006002", "客戶產品別銷貨明細表", true),
    listing(kSales, Shape::ByProduct, "1006003", "產品客戶別銷貨明細表", true),
    listing(kSales, Shape::Analysis, "1006009", "產品銷售交易分析表", true),
});

} // namespace reports

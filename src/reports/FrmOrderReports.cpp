// Inquiry, quotation and order reports: the lines of the documents before a purchase or a sale,
// and the order lines not yet fully received or delivered.
#include "core/report/ReportForm.h"
#include "reports/TradeReports.h"

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportPanel;
using core::ReportRun;

// Daily filters by party alone, and the other shapes by party and product. The first three show
// the document lines as selected; Outstanding has orderReport swap in a larger FROM clause that
// works out how much of each order line has arrived, and keeps the lines with something left.
enum class Shape { Daily, ByParty, ByProduct, Outstanding };

/// A document kind before a trade; orders name what follows them (the lines that take them over).
struct Kind {
    // Must refer to the shared Side object: the code below tells supplier from customer by
    // comparing addresses, so a copy would count as the customer side.
    const Side& side;
    Documents documents;
    QString followUp;   ///< the lines that take an order over; empty for inquiries and quotations
    QString sourceType; ///< their SOURCE_TYPE naming this kind
};
// With no follow-up table this kind must not be used with Shape::Outstanding, whose statement
// would then have a FROM without a table name. The same holds for quotations.
const Kind kInquiries{kSupplierSide, {"INQUIRY_MASTER", "INQUIRY_DETAIL"}, {}, {}};
const Kind kPurchaseOrders{kSupplierSide, {"PURCHASEORDER_MASTER", "PURCHASEORDER_DETAIL"}, "PURCHASE_DETAIL", "AB"};
const Kind kQuotations{kCustomerSide, {"CUSTQUOTE_MASTER", "CUSTQUOTE_DETAIL"}, {}, {}};
const Kind kCustomerOrders{kCustomerSide, {"CUSTORDER_MASTER", "CUSTORDER_DETAIL"}, "CUSTSALE_DETAIL", "BB"};

Columns columnsOf(const Side& s)
{
    // The customer side's lines leave their party code out.
    return Columns{"a.MASTERBILLID",  "a.BILL_DATE",  "a.FLAG",          "a.EMPLOYEE_ID",
                   "a.EMPLOYEE_NAME", "a." + s.party, "a." + s.partyName} +
           headerBody(s, true) + headerAudit() + Columns{"b.KEYINTIME", "b.TEMPPRODID"} + lineBody() +
           lineTail(s, &s == &kSupplierSide);
}

core::ReportLayout layoutOf(Shape shape, const Side& s)
{
    switch (shape) {
    case Shape::Daily:
        return {.columns = {{"BILL_DATE", "日期", 20},
                            {"TEMPPRODID", "品號", 24},
                            {"V_NAME", "品名", 50},
                            {"V_QTY", "數量", 18, ColumnKind::Quantity},
                            {"V_UNIT", "單位", 12},
                            {"V_PRICE", "單價", 22, ColumnKind::Price},
                            {"AMT", "金額", 28, ColumnKind::Amount, true},
                            {"REMARK", "備註", 16}},
                .groups = {{"MASTERBILLID", "單據編號", s.partyName}}};
    case Shape::ByParty:
        return {.columns = {{"TEMPPRODID", "品號", 24},
                            {"V_NAME", "品名", 46},
                            {"BILL_DATE", "日期", 20},
                            {"MASTERBILLID", "單據編號", 28},
                            {"V_QTY", "數量", 16, ColumnKind::Quantity},
                            {"V_UNIT", "單位", 10},
                            {"V_PRICE", "單價", 20, ColumnKind::Price},
                            {"AMT", "金額", 26, ColumnKind::Amount, true}},
                .groups = {{s.party, s.label, s.partyName}}};
    case Shape::ByProduct:
        return {.columns = {{s.party, s.label + "代號", 24},
                            {s.partyName, s.label + "名稱", 40},
                            {"BILL_DATE", "日期", 20},
                            {"MASTERBILLID", "單據編號", 28},
                            {"V_QTY", "數量", 16, ColumnKind::Quantity, true},
                            {"V_UNIT", "單位", 10},
                            {"V_PRICE", "單價", 20, ColumnKind::Price},
                            {"AMT", "金額", 32, ColumnKind::Amount, true}},
                .groups = {{"TEMPPRODID", "品號", "V_NAME"}}};
    // IN_QTY and NOTIN_QTY exist just in the statement built for this shape. QTY and UNIT_ID stand
    // here instead of V_QTY and V_UNIT because the received quantities are compared with QTY.
    case Shape::Outstanding:
        return {.columns = {{"MASTERBILLID", "單據編號", 28},
                            {"BILL_DATE", "日期", 20},
                            {"TEMPPRODID", "品號", 24},
                            {"V_NAME", "品名", 52},
                            {"QTY", "訂購量", 18, ColumnKind::Quantity},
                            {"UNIT_ID", "單位", 10},
                            {"IN_QTY", &s == &kSupplierSide ? "已到貨" : "已出貨", 18, ColumnKind::Quantity},
                            {"NOTIN_QTY", &s == &kSupplierSide ? "未到貨" : "未出貨", 20, ColumnKind::Quantity}},
                .groups = {{s.party, s.label, s.partyName}}};
    }
    // Reached only by a value outside the enumerators, since the switch returns for each of them.
    return {};
}

core::ReportDescription orderReport(const Kind& k, Shape shape, const char* number, const char* title)
{
    const Side& s = k.side;
    const bool supplier = &s == &kSupplierSide;
    const auto party = rangeHeader(core::header::Filter1, s.panel, s.label + "區間:");
    const auto product = rangeHeader(core::header::Filter1, ReportPanel::Product, "商品區間:");
    auto second = [](core::HeaderField f) {
        f.field = core::header::Filter2;
        return f;
    };
    std::vector<core::HeaderField> header{fixedHeader(core::header::Title, title), periodHeader()};
    if (shape == Shape::Daily && supplier) {
        // The label is empty because the layout's own header line, replaced further down for this
        // same case, already prints it before the field.
        header.push_back(rangeHeader(core::header::Filter1, s.panel, ""));
    } else if (shape == Shape::Daily) {
        header.push_back(rangeHeader(core::header::Filter1, s.panel, "客戶區間: "));
        // The daily report has no product panel, so this line is fixed text and not a range read
        // from the run.
        header.push_back(fixedHeader(core::header::Filter2, "商品區間: 全部"));
    } else if (shape == Shape::ByProduct) {
        header.push_back(product);
        header.push_back(second(party));
    } else {
        header.push_back(party);
        header.push_back(second(product));
    }
    // The panels offered here must agree with the ranges the rows closure reads: party in each
    // shape, product in all but Daily.
    std::vector<ReportPanel> panels{s.panel};
    if (shape != Shape::Daily)
        panels.push_back(ReportPanel::Product);
    core::ReportLayout layout = layoutOf(shape, s);
    if (shape == Shape::Daily && supplier)
        layout.headerLines[1] = "廠商區間：{DBPipeline2.SField_3}";
    // The rows closure refers to k, so k must live as long as the report; the constants above do.
    // The number is compared as a QLatin1String because comparing the bare char pointers would
    // test addresses, not text.
    return {
        .number = number,
        .title = title,
        .panels = panels,
        .rows =
            [&k, shape](const ReportRun& run) {
                const Side& s = k.side;
                core::ReportConditions where;
                QString list = selectList(columnsOf(s), {}, {}, kMoneyColumns);
                QString from = QStringLiteral("FROM %1 a INNER JOIN %2 b ON a.MASTERBILLID = b.MASTERBILLID")
                                   .arg(k.documents.master, k.documents.detail);
                QString open;
                if (shape == Shape::Outstanding) {
                    // Quantities in the product's own unit on both sides; an order's receipts of a product
                    // fill its lines of that product in the order they were entered, each line once.
                    const QString received =
                        "MINVALUE(COALESCE(b.QTY, 0), MAXVALUE(0, COALESCE(r.RECEIVED, 0) - b.EARLIER))";
                    // An order has lines of 10 and 5 for one product, and 12 have arrived. The
                    // first line has EARLIER 0 and takes min(10, 12) = 10, leaving 0. The second
                    // has EARLIER 10 and takes min(5, 12 - 10) = 2, leaving 3. MAXVALUE keeps a
                    // line at 0 when earlier lines have used up the receipts.
                    list += ", " + received + " AS IN_QTY, COALESCE(b.QTY, 0) - " + received + " AS NOTIN_QTY";
                    // EARLIER is the running sum of the order's lines for the product, less the
                    // line's own quantity. Receipts are summed per order and product before the
                    // join, since joining single receipt lines would repeat the order lines. The
                    // LEFT JOIN keeps orders with no receipts. Receipts have no date condition, so
                    // those made after the period count too.
                    from =
                        QStringLiteral(
                            "FROM %1 a INNER JOIN (SELECT d.*, SUM(COALESCE(d.QTY, 0)) OVER (PARTITION BY "
                            "d.MASTERBILLID, d.PROD_ID ORDER BY d.KEYINTIME) - COALESCE(d.QTY, 0) AS EARLIER FROM %2 "
                            "d) b ON a.MASTERBILLID = b.MASTERBILLID LEFT JOIN (SELECT SOURCE_ID, PROD_ID, SUM(QTY) "
                            "AS RECEIVED FROM %3 WHERE SOURCE_TYPE = %4 GROUP BY SOURCE_ID, PROD_ID) r ON "
                            "r.SOURCE_ID = b.MASTERBILLID AND r.PROD_ID = b.PROD_ID")
                            .arg(k.documents.master, k.documents.detail, k.followUp, where.bind(k.sourceType));
                    // Drops lines that are fully received, and lines with a quantity of zero,
                    // since 0 is not greater than 0.
                    open = " AND COALESCE(b.QTY, 0) > " + received;
                }
                run.period(where, "a.BILL_DATE");
                run.range(where, s.panel, "a." + s.party);
                if (shape != Shape::Daily)
                    run.range(where, ReportPanel::Product, "b.PROD_ID");
                // Each sort starts with the column its layout groups by, so the rows of a group
                // follow one another.
                const QString order = shape == Shape::Daily       ? "ORDER BY a.MASTERBILLID, b.KEYINTIME"
                                      : shape == Shape::ByProduct ? "ORDER BY b.TEMPPRODID, a." + s.party
                                                                  : "ORDER BY a." + s.party + ", b.TEMPPRODID";
                // The 1=1 gives the text in open, which starts with AND, something to attach to.
                return where.statement("SELECT " + list + " " + from + " WHERE 1=1" + open, order);
            },
        .header = header,
        .showStatement = QLatin1String(number) == QLatin1String("1004001"),
        .layout = layout,
    };
}

} // namespace

// Outstanding is registered just for purchase and customer orders, the two kinds with a follow-up
// table.
TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    orderReport(kInquiries, Shape::Daily, "1003001", "廠商詢價日報表"),
    orderReport(kInquiries, Shape::ByParty, "1003002", "廠商產品別詢價明細表"),
    orderReport(kInquiries, Shape::ByProduct, "1003003", "產品廠商別詢價明細表"),
    orderReport(kPurchaseOrders, Shape::Daily, "1003004", "廠商採購日報表"),
    orderReport(kPurchaseOrders, Shape::ByParty, "1003005", "廠商產品別採購明細表"),
    orderReport(kPurchaseOrders, Shape::ByProduct, "1003006", "產品廠商別採購明細表"),
    orderReport(kPurchaseOrders, Shape::Outstanding, "1003007", "廠商產品採購未到貨明細表"),
    orderReport(kQuotations, Shape::Daily, "1004001", "客戶報價日報表"),
    orderReport(kQuotations, Shape::ByParty, "1004002", "客戶產品別報價明細表"),
    orderReport(kQuotations, Shape::ByProduct, "1004003", "產品客戶別報價明細表"),
    orderReport(kCustomerOrders, Shape::Daily, "1004004", "客戶訂購日報表"),
    orderReport(kCustomerOrders, Shape::ByParty, "1004005", "客戶產品別訂購明細表"),
    orderReport(kCustomerOrders, Shape::ByProduct, "1004006", "產品客戶別訂購明細表"),
    orderReport(kCustomerOrders, Shape::Outstanding, "1004007", "客戶產品訂購未出貨明細表"),
});

} // namespace reports

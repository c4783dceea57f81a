// Product sales statistics: per product the period's sales, returns and allowances, the net sales,
// the subsidies and the share of the net sales, on request with quantities, cost and profit; read
// from the sales work table with the subsidy figures.
#include "core/LocalMoney.h"
#include "core/report/ReportForm.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "reports/SalesWorkTable.h"
#include "reports/TradeReports.h"

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportOption;
using core::ReportPanel;
using core::ReportRun;

// A box counts as ticked when its option value is exactly "1"; an empty or different value counts
// as unticked.
bool ticked(const ReportRun& run, const char* box)
{
    return run.option(QLatin1String(box)) == QLatin1String("1");
}

/// The header totals: the sales documents' sums in the period less the sales returns', all three read
/// in one pass over each table.
core::HeaderField documentTotals()
{
    // The function returns a map with three named fields at once, so the three members before it
    // stay empty.
    return {{}, {}, {}, [](const ReportRun& run, db::Connection& c) {
                const QString figures = "TOTAL_PLUS AS A, TOTAL_GAMT AS B, TOTAL_SURPLUS + NOW_PAY AS C";
                // Each half of the union has its own conditions, so the period limits sales and
                // returns alike.
                core::ReportConditions sales, returns;
                run.period(sales, "BILL_DATE");
                run.period(returns, "BILL_DATE");
                // K carries the sign: sales of 100 and 50 and a return of 30 give 100 + 50 - 30 =
                // 120. UNION ALL is needed because a plain UNION would merge two documents with
                // equal figures and lose one. The second half needs no name for K, as a union
                // takes its column names from the first.
                const core::ReportStatement both =
                    sales.statement(QStringLiteral("SELECT 1 AS K, %1 FROM CUSTSALE_MASTER WHERE 1=1").arg(figures))
                        .joined(" UNION ALL ",
                                returns.statement(
                                    QStringLiteral("SELECT -1, %1 FROM CUSTSALEBK_MASTER WHERE 1=1").arg(figures)));
                db::Query q(c,
                            "SELECT COALESCE(SUM(K * A), 0), COALESCE(SUM(K * B), 0), COALESCE(SUM(K * C), 0) FROM (" +
                                both.sql + ") x");
                for (const auto& p : both.params)
                    q.bind(p.first, p.second);
                q.open();
                QMap<QString, QVariant> totals;
                // The sums have no GROUP BY, so the query gives one row even for an empty period,
                // and COALESCE turns its nulls into 0. The test covers the case where no row can
                // be read.
                const bool any = q.next();
                for (int i = 0; i < 3; ++i)
                    totals.insert(QStringLiteral("DField_%1").arg(i + 1), any ? q.value(i).toDouble() : 0.0);
                return totals;
            }};
}

std::vector<core::ReportColumn> columns(bool quantities)
{
    // The widths add up to 194 without quantities. With them the name gives up 10 and four columns
    // add 78, which makes 262, and layout() turns the page to landscape. U_COST is the one figure
    // without the closing flag, because averages cannot be added up.
    std::vector<core::ReportColumn> c{{"PROD_ID", "商品編號", 24},
                                      {"PROD_NAME", "商品名稱", quantities ? 40.0 : 50.0},
                                      {"CUSTSALE_AMT", "銷售金額", 22, ColumnKind::Amount, true},
                                      {"CUSTSALEBK_AMT", "銷退金額", 20, ColumnKind::Amount, true},
                                      {"CUSTSALEDIS_AMT", "折讓金額", 20, ColumnKind::Amount, true},
                                      {"CUSTSALEALL_AMT", "銷售合計", 22, ColumnKind::Amount, true},
                                      {"CUSTSALEALL_GAMT", "補貼金額", 20, ColumnKind::Amount, true},
                                      {"STPV", "構成比%", 16, ColumnKind::Percent, true}};
    if (quantities)
        c.insert(c.end(), {{"CUSTSALEALL_QTY", "銷售數", 16, ColumnKind::Quantity, true},
                           {"T_COST", "銷售成本", 22, ColumnKind::Amount, true},
                           {"T_PROFIT", "銷售毛利", 22, ColumnKind::Amount, true},
                           {"U_COST", "平均成本", 18, ColumnKind::Price}});
    return c;
}

core::ReportLayout layout(bool quantities, bool grouped)
{
    core::ReportLayout l{.columns = columns(quantities),
                         .landscape = quantities,
                         .headerLines = {"日期區間：{DBPipeline2.SField_2}", "商品區間：{DBPipeline2.SField_3}"}};
    // The query selects PD_ITEMNAME only when the grouping box is ticked, so this group belongs
    // just to the variants that templateName picks for that box.
    if (grouped)
        l.groups = {{"PD_ITEMID", "分類", "PD_ITEMNAME"}};
    return l;
}

core::ReportDescription productSales()
{
    const QString title = "商品銷售交易統計表";
    // Applied while the work table is filled, so lines outside the chosen products or classes do
    // not get into it. That is why the rows query can do without these ranges as long as it reads
    // the work table alone.
    const SalesFilter filter = [](const ReportRun& run, core::ReportConditions& w) {
        run.range(w, ReportPanel::Product, "L.PROD_ID");
        // The class range holds whenever it is chosen, also while its panel is hidden.
        run.range(w, ReportPanel::ProdItem, "L.PD_ITEMID");
        return SalesColumns{};
    };
    // The report runs in two steps: the work table is filled through the filter, then rows sums it
    // up per product. The option names below are the keys ticked() looks up as plain text, so a
    // box renamed in one place must be renamed in the others.
    return {
        .number = "1006007",
        .title = title,
        .panels = {ReportPanel::Product},
        .options = {{ReportOption::Check, "CheckProdForDayOnly", "僅期間銷售之商品", {}, true},
                    {ReportOption::Check, "CheckInclueQty", "數量成本顯示", {}, true},
                    {ReportOption::Check, "CheckGroup", "分類分組", {}, true, ReportPanel::ProdItem}},
        .exportKind = "all",
        .workTables = {salesWorkTable(SalesShape::Subsidy, filter)},
        .rows =
            [](const ReportRun& run) {
                const bool quantities = ticked(run, "CheckInclueQty"), grouped = ticked(run, "CheckGroup");
                // One pass over the work table; its lines all lie in the period.
                auto kind = [](const QString& k, const QString& figure) {
                    // Sums one figure over the lines of one kind; lines of other kinds, and those
                    // without a kind, add 0.
                    return QStringLiteral("SUM(CASE WHEN W.FLAG = '%1' THEN W.%2 ELSE 0 END)").arg(k, figure);
                };
                // NA and NQ add up all kinds without changing a sign, so returns and allowances
                // have to be negative in the work table already. The same holds for
                // CUSTSALEALL_QTY below, which adds RQ to SQ.
                QStringList sums{kind(kSaleKind, "AMT") + " AS SA",
                                 kind(kSaleReturnKind, "AMT") + " AS RA",
                                 kind(kSaleAllowanceKind, "AMT") + " AS DA",
                                 "SUM(W.AMT) AS NA",
                                 "SUM(W.G_AMT) AS NG",
                                 "SUM(W.GR_AMT) AS NGR",
                                 QStringLiteral("SUM(CASE WHEN W.FLAG = '%1' AND W.G_PRICE > 0 THEN W.QTY ELSE 0 END) "
                                                "AS GQ")
                                     .arg(kSaleKind),
                                 kind(kSaleKind, "QTY") + " AS SQ",
                                 kind(kSaleReturnKind, "QTY") + " AS RQ",
                                 "SUM(W.QTY) AS NQ",
                                 "SUM(W.QTY * W.STD_COST) AS TC",
                                 "SUM(W.GR_AMT) AS TGR",
                                 "COUNT(W.FLAG) AS N"};
                // Taken over the rows: a subquery or a joined total would be read again for every row.
                const QString net = QStringLiteral("SUM(s.NA) OVER ()");
                QStringList list{"PRODUCT.PROD_ID", "PRODUCT.PROD_NAME", "PRODUCT.PD_ITEMID"};
                if (grouped)
                    list << "(SELECT PD_ITEMNAME FROM PROD_ITEM WHERE PD_ITEMID = PRODUCT.PD_ITEMID) AS PD_ITEMNAME";
                // STPV divides by the net sales of all the rows in the result, so the shares
                // relate to the chosen products and not to the whole trade: net sales of 300 and
                // 100 give 300 * 100 / 400 = 75 and 25.
                list << "COALESCE(s.SA, 0) AS CUSTSALE_AMT"
                     << "COALESCE(s.RA, 0) AS CUSTSALEBK_AMT"
                     << "COALESCE(s.DA, 0) AS CUSTSALEDIS_AMT"
                     << "COALESCE(s.NA, 0) AS CUSTSALEALL_AMT"
                     << "COALESCE(s.NG, 0) AS CUSTSALEALL_GAMT"
                     << "COALESCE(s.NGR, 0) AS CUSTSALEALL_GRAMT"
                     // Without net sales in the period every share is 0, not a division by zero.
                     << QStringLiteral(
                            "CASE WHEN COALESCE(%1, 0) = 0 THEN 0 ELSE COALESCE(s.NA, 0) * 100 / %1 END AS STPV")
                            .arg(net)
                     << "COALESCE(s.GQ, 0) AS G_QTY";
                // Cost is quantity times STD_COST, summed over all kinds, so returned goods lower
                // it. A total cost of 600 for a net quantity of 20 gives U_COST 30; a net quantity
                // of 0 gives 0 and avoids a division by zero.
                if (quantities)
                    list << "COALESCE(s.SQ, 0) AS CUSTSALE_QTY"
                         << "COALESCE(s.RQ, 0) AS CUSTSALEBK_QTY"
                         << "COALESCE(s.SQ, 0) + COALESCE(s.RQ, 0) AS CUSTSALEALL_QTY"
                         << "s.TC AS T_COST"
                         << "s.NA - s.TC AS T_PROFIT"
                         << "s.TGR - s.TC AS TG_PROFIT"
                         << "CASE WHEN COALESCE(s.NQ, 0) <> 0 THEN s.TC / s.NQ ELSE 0 END AS U_COST";
                // The grouped lines lead and find their products by the key: products leading would group
                // the work table again for each product.
                // The sales and subsidy amounts local, as the cost they are set against.
                QString lines =
                    QStringLiteral("SELECT PROD_ID, FLAG, AMT * %2 AS AMT, G_AMT * %2 AS G_AMT, GR_AMT * %2 AS GR_AMT, "
                                   "G_PRICE, QTY, STD_COST FROM %1")
                        .arg(core::kWorkTable, core::localRateSql("MONEY_RATE"));
                core::ReportConditions w;
                if (!ticked(run, "CheckProdForDayOnly")) {
                    // Products without a line in the period show as rows of zeros.
                    lines += " UNION ALL SELECT PROD_ID, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM PRODUCT";
                    // The added rows come straight from PRODUCT and have not passed the work
                    // table's filter, so the product range must be applied again here.
                    run.range(w, ReportPanel::Product, "PRODUCT.PROD_ID");
                }
                // Lines are grouped to one row per product before PRODUCT is joined, so a
                // product's master data is looked up once per result row, not once per line.
                const QString head =
                    QStringLiteral("SELECT %1 FROM (SELECT W.PROD_ID, %2 FROM (%3) W GROUP BY "
                                   "W.PROD_ID) s JOIN PRODUCT ON PRODUCT.PROD_ID = s.PROD_ID WHERE 1=1")
                        .arg(list.join(", "), sums.join(", "), lines);
                // The class leads the sort in the grouped report, which keeps the products of a
                // class together.
                return w.statement(head, grouped ? "ORDER BY PRODUCT.PD_ITEMID, PRODUCT.PROD_ID"
                                                 : "ORDER BY PRODUCT.PROD_ID");
            },
        .labels = {{"PROD_ID", "商品編號"},
                   {"PROD_NAME", "商品名稱"},
                   {"CUSTSALE_AMT", "銷售金額"},
                   {"CUSTSALEBK_AMT", "銷退金額"},
                   {"CUSTSALEDIS_AMT", "折讓金額"},
                   {"CUSTSALEALL_AMT", "銷售合計"},
                   {"STPV", "構成比"},
                   {"CUSTSALE_QTY", "銷售數量"},
                   {"CUSTSALEBK_QTY", "銷退數量"},
                   {"CUSTSALEALL_QTY", "銷售數"},
                   {"T_COST", "銷售成本"},
                   {"T_PROFIT", "銷售毛利"}},
        .header = {fixedHeader(core::header::Title, title),
                   periodHeader(),
                   {core::header::Filter1,
                    [](const ReportRun& run) {
                        const core::RangeValue& r = run.range(ReportPanel::Product);
                        // Shows the range as "from~to" without padding, so "A01 " and "B20" print
                        // as A01~B20.
                        return QVariant(r.choice == core::RangeAll ? QStringLiteral("全部")
                                                                   : r.from.trimmed() + "~" + r.to.trimmed());
                    }},
                   documentTotals()},
        .templateName =
            [](const ReportRun& run) {
                // The suffixes must be added in this order, because the result has to equal a key
                // in variants: both boxes ticked give 1006007_1_3. With neither ticked the bare
                // number stays, and the report's main layout is the one without quantities or
                // groups.
                QString name = "1006007";
                if (ticked(run, "CheckInclueQty"))
                    name += "_1";
                if (ticked(run, "CheckGroup"))
                    name += "_3";
                return name;
            },
        .showStatement = true,
        .layout = layout(false, false),
        .variants = {{"1006007_1", layout(true, false)},
                     {"1006007_3", layout(false, true)},
                     {"1006007_1_3", layout(true, true)}},
    };
}

} // namespace

TALLYVO_REGISTER_REPORT(productSales());

} // namespace reports

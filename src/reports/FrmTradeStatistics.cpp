// Period statistics: per product class, product or party the amounts bought or sold, returned and
// allowed off, the net amount and its share of the period's, or the returns' ratio to the sales.
#include "core/LocalMoney.h"
#include "core/report/ReportForm.h"
#include "reports/TradeReports.h"

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportPanel;
using core::ReportRun;

enum class Shape { Share, Ranking, Returns };

struct LineTables {
    QString lines, returns, allowances;
};
const LineTables kPurchaseLines{"PURCHASE_DETAIL", "PURCHASEBK_DETAIL", "PURCHASEDIS_DETAIL"};
const LineTables kSaleLines{"CUSTSALE_DETAIL", "CUSTSALEBK_DETAIL", "CUSTSALEDIS_DETAIL"};

/// What the rows are grouped by: the table, its two columns, the lines' column matched to it.
struct Grouping {
    QString table, code, name, match;
    ReportPanel panel;
    QString caption;
};
const Grouping kByClass{"PROD_ITEM", "PD_ITEMID", "PD_ITEMNAME", "PD_ITEMID", ReportPanel::ProdItem, "分類"};
const Grouping kByProduct{"PRODUCT", "PROD_ID", "PROD_NAME", "PROD_ID", ReportPanel::Product, "商品"};
const Grouping kBySupplier{"SUPPLIER", "CORP_ID", "CORP_NAME", "SUPP_CORP_ID", ReportPanel::Supplier, "廠商"};
const Grouping kByCustomer{"CUSTOMER", "CORP_ID", "CORP_NAME", "CUST_CORP_ID", ReportPanel::Customer, "客戶"};

struct Member {
    const char* number;
    const char* title;
    const LineTables& tables;
    const Grouping& by;
    Shape shape;
    const char* stem;          ///< the figures' names: PURCHASE_AMT ...
    const char* exportKind;    ///< "" for none
    QStringList labels;        ///< the labels of the seven columns, when it exports
    const char* menuName = ""; ///< where the menu names it otherwise than its title
};

core::ReportDescription statistics(const Member& m)
{
    const QString stem = m.stem;
    const QString names[] = {stem + "_AMT", stem + "BK_AMT", stem + "DIS_AMT", stem + "ALL_AMT", "STPV"};
    std::vector<core::ReportLabel> labels;
    const QString columns[] = {m.by.code, m.by.name, names[0], names[1], names[2], names[3], names[4]};
    for (qsizetype i = 0; i < m.labels.size(); ++i)
        labels.push_back({columns[i], m.labels[i]});
    const bool sales = &m.tables == &kSaleLines;
    const QString sold = sales ? "銷貨" : "進貨", returned = sales ? "銷退" : "進退";
    return {
        .number = m.number,
        .title = m.title,
        .menuName = m.menuName,
        .panels = {m.by.panel},
        .exportKind = m.exportKind,
        .rows =
            [m, stem](const ReportRun& run) {
                const Grouping& by = m.by;
                // Party statistics sum the lines' totals with tax, the others their amounts.
                // Each line at its document's rate, so that dollar and NT$ documents add up in NT$.
                const QString summed = core::localAmountSql(
                    by.table == "SUPPLIER" || by.table == "CUSTOMER" ? "TOT_AMT" : "AMT", "MONEY_RATE");
                core::ReportConditions w;
                const QString dates = run.periodPiece(w, "BILL_DATE");
                auto sum = [&](const QString& table) {
                    return QStringLiteral("(SELECT %1 FROM %2 WHERE %3)").arg(sumOrZero(summed), table, dates);
                };
                const LineTables& t = m.tables;
                // The period's lines summed per key in one pass, with every row's key so that a row without
                // lines shows zeros, then each sum finds its row by the key. The rows leading would sum the
                // lines again for every row (and read the whole period each time where the lines have no
                // index on the key).
                QStringList lines;
                for (const QString& table : {t.lines, t.returns, t.allowances})
                    lines << QStringLiteral("SELECT %1 AS K, %2 AS T, %3 AS V FROM %4 WHERE %5")
                                 .arg(by.match, QString::number(lines.size()), summed, table, dates);
                lines << QStringLiteral("SELECT %1, NULL, NULL FROM %2").arg(by.code, by.table);
                auto kind = [](int k) { return QStringLiteral("SUM(CASE WHEN T = %1 THEN V ELSE 0 END)").arg(k); };
                QString inner =
                    QStringLiteral("SELECT %1.%2, %1.%3, s.A, s.B, s.C FROM (SELECT K, %4 AS A, %5 AS B, %6 AS C FROM "
                                   "(%7) l GROUP BY K) s JOIN %1 ON %1.%2 = s.K WHERE 1=1")
                        .arg(by.table, by.code, by.name, kind(0), kind(1), kind(2), lines.join(" UNION ALL "));
                if (m.shape == Shape::Returns)
                    inner += " AND s.B <> 0";
                run.range(w, by.panel, by.table + "." + by.code);
                QString share;
                QString from = ") x";
                if (m.shape == Shape::Returns) {
                    // Without sales the returns are set against 1, as a ratio to nothing.
                    share = "x.B * 100 / CASE WHEN x.A = 0 THEN 1 ELSE x.A END";
                } else {
                    // A period whose net amount is 0 gives every row a share of 0, not a division by zero.
                    share = "CASE WHEN t.NET = 0 THEN 0 ELSE (x.A - x.B - x.C) * 100 / t.NET END";
                    from += QStringLiteral(" CROSS JOIN (SELECT %1 - %2 - %3 AS NET FROM RDB$DATABASE) t")
                                .arg(sum(t.lines), sum(t.returns), sum(t.allowances));
                }
                const QString order = m.shape == Shape::Share     ? "ORDER BY 1"
                                      : m.shape == Shape::Ranking ? "ORDER BY 6 DESC"
                                                                  : "ORDER BY 7 DESC";
                const QString head = QStringLiteral("SELECT x.%1, x.%2, x.A AS %3_AMT, x.B AS %3BK_AMT, x.C AS "
                                                    "%3DIS_AMT, x.A - x.B - x.C AS %3ALL_AMT, %4 AS STPV FROM (")
                                         .arg(by.code, by.name, stem, share) +
                                     inner;
                return w.statement(head, from + " " + order);
            },
        .labels = labels,
        .header = {fixedHeader(core::header::Title, m.title), periodHeader(),
                   rangeHeader(core::header::Filter1, m.by.panel, "")},
        .layout = {.columns = {{m.by.code, m.by.caption + "代號", 28},
                               {m.by.name, m.by.caption + "名稱", 52},
                               {names[0], sold + "金額", 22, ColumnKind::Amount, true},
                               {names[1], returned + "金額", 22, ColumnKind::Amount, true},
                               {names[2], "折讓金額", 22, ColumnKind::Amount, true},
                               {names[3], "淨額", 22, ColumnKind::Amount, true},
                               {"STPV", m.shape == Shape::Returns ? "退回率%" : "構成比%", 22, ColumnKind::Percent,
                                m.shape != Shape::Returns}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", m.by.caption + "區間：{DBPipeline2.SField_3}"}},
    };
}

const QStringList kClassLabels{"分類編號", "分類名稱", "銷貨金額", "銷退金額", "折讓金額", "銷售總額", "構成比"};
const QStringList kCustomerLabels{"客戶編號", "客戶名稱", "銷售金額", "銷退金額", "折讓金額", "銷售合計", "構成比"};

std::vector<core::ReportDescription> all()
{
    const Member members[] = {
        {"1005006", "商品分類進貨統計表", kPurchaseLines, kByClass, Shape::Share, "PURCHASE", "", {}},
        {"1005007", "商品進貨交易統計表", kPurchaseLines, kByProduct, Shape::Share, "PURCHASE", "", {}},
        {"1005008", "廠商進貨交易統計表", kPurchaseLines, kBySupplier, Shape::Share, "PURCHASE", "", {}},
        {"1005010",
         "商品進貨交易統計表",
         kPurchaseLines,
         kByProduct,
         Shape::Returns,
         "PURCHASE",
         "",
         {},
         "商品進貨+退出分析表"},
        {"1006006", "商品分類銷售統計表", kSaleLines, kByClass, Shape::Share, "PURCHASE", "chinese", kClassLabels},
        {"1006008", "客戶銷售交易統計表", kSaleLines, kByCustomer, Shape::Share, "CUSTSALE", "all", kCustomerLabels},
        {"1006010", "商品銷售+退回分析表", kSaleLines, kByProduct, Shape::Returns, "PURCHASE", "", {}},
        {"1006012", "客戶交易金額排行榜", kSaleLines, kByCustomer, Shape::Ranking, "CUSTSALE", "all", kCustomerLabels},
    };
    std::vector<core::ReportDescription> out;
    for (const Member& m : members)
        out.push_back(statistics(m));
    return out;
}

} // namespace

TALLYVO_REGISTER_REPORT(all());

} // namespace reports

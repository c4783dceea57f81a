// Yearly statistics: per product or party the amount and the quantity of each month of a year.
#include "core/LocalMoney.h"
#include "core/report/ReportForm.h"
#include "reports/TradeReports.h"

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportPanel;
using core::ReportRun;

const QString kYear = QStringLiteral("Ed_Year");

struct Member {
    const char* number;
    const char* title;
    bool sales;
    bool byProduct;
};

core::ReportDescription yearly(const Member& m)
{
    const QString table = m.byProduct ? "PRODUCT" : m.sales ? "CUSTOMER" : "SUPPLIER";
    const QStringList keys = m.byProduct ? QStringList{"PROD_ID", "PROD_NAME", "PROD_SNAME"}
                                         : QStringList{"CORP_ID", "CORP_NAME", "CORP_SNAME"};
    const QString match = m.byProduct ? "PROD_ID" : m.sales ? "CUST_CORP_ID" : "SUPP_CORP_ID";
    const ReportPanel panel = m.byProduct ? ReportPanel::Product
                              : m.sales   ? ReportPanel::Customer
                                          : ReportPanel::Supplier;
    const QString what = m.byProduct ? "商品" : m.sales ? "客戶" : "廠商";
    const QString stem = m.sales ? "CUSTSALE" : "PURCHASE";

    std::vector<core::ReportLabel> labels;
    if (m.sales) {
        labels = {{keys[0], what + "編號"}, {keys[1], what + "名稱"}, {keys[2], what + "簡稱"}};
        for (int month = 1; month <= 12; ++month) {
            const QString mm = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
            labels.push_back({"AMT_" + mm, QStringLiteral("%1月金額").arg(month)});
            labels.push_back({"QTY_" + mm, QStringLiteral("%1月數量").arg(month)});
        }
    }
    // Twelve months side by side on A4 across, each month's quantity under its amount.
    core::ReportLayout layout{.columns = {{keys[0], what + "編號", 25}, {keys[1], what + "名稱", 40}},
                              .below = {{}, {keys[2], what + "簡稱", 40}},
                              .landscape = true,
                              .headerLines = {"{DBPipeline2.SField_2}", "{DBPipeline2.SField_3}"}};
    for (int month = 1; month <= 12; ++month) {
        const QString mm = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
        layout.columns.push_back({"AMT_" + mm, QStringLiteral("%1月金額").arg(month), 17.6, ColumnKind::Amount, true});
        layout.below.push_back({"QTY_" + mm, QStringLiteral("數量"), 17.6, ColumnKind::Quantity, true});
    }
    return {
        .number = m.number,
        .title = m.title,
        .period = false,
        .panels = {panel},
        .options = {{core::ReportOption::Year, kYear, "統計年度"}},
        .exportKind = m.sales ? "chinese" : "",
        .rows =
            [=](const ReportRun& run) {
                const QString year = run.option(kYear);
                core::ReportConditions w;
                // The lines of the year summed once per key and month, with every row's key so that a row
                // without lines shows zeros; each sum then finds its row by the key. The rows leading would
                // sum the year again for every row (reading all of it where the lines have no index on the
                // key). Returns and allowances count as stored, allowances without quantities.
                const QString from = w.bind(year + "/01/01"), to = w.bind(year + "/12/31");
                auto lines = [&](const QString& suffix, bool quantities) {
                    // Months of dollar and NT$ documents add up in NT$, each line at its rate.
                    return QStringLiteral("SELECT %1 AS K, BILL_DATE, %7 AS AMT, %2 AS QTY FROM %3%4_DETAIL WHERE "
                                          "BILL_DATE BETWEEN %5 AND %6")
                        .arg(match, quantities ? "QTY" : "CAST(0 AS DOUBLE PRECISION)", stem, suffix, from, to,
                             core::localAmountSql("AMT", "MONEY_RATE"));
                };
                QStringList sums, picks;
                for (int month = 1; month <= 12; ++month) {
                    const QString mm = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
                    const QString first = w.bind(year + "/" + mm + "/01"), last = w.bind(year + "/" + mm + "/31");
                    sums << QStringLiteral("SUM(IIF(BILL_DATE BETWEEN %1 AND %2, AMT, 0)) AS AMT_%3, SUM(IIF(BILL_DATE "
                                           "BETWEEN %1 AND %2, QTY, 0)) AS QTY_%3")
                                .arg(first, last, mm);
                    picks << QStringLiteral("s.AMT_%1, s.QTY_%1").arg(mm);
                }
                const QString head =
                    QStringLiteral("SELECT g.%1, g.%2, g.%3, %4 FROM (SELECT K, %6 FROM (%7 UNION ALL %8 UNION ALL %9 "
                                   "UNION ALL SELECT %1, NULL, NULL, NULL FROM %5) l GROUP BY K) s JOIN %5 g ON g.%1 = "
                                   "s.K WHERE 1=1")
                        .arg(keys[0], keys[1], keys[2], picks.join(", "), table, sums.join(", "), lines("", true),
                             lines("BK", true), lines("DIS", false));
                run.range(w, panel, "g." + keys[0]);
                return w.statement(head, "ORDER BY 1");
            },
        .labels = labels,
        .header = {fixedHeader(core::header::Title, m.title),
                   {core::header::Period,
                    [](const ReportRun& run) { return QVariant("統計年度: " + run.option(kYear)); }},
                   rangeHeader(core::header::Filter1, panel, what + "區間:")},
        .layout = layout,
    };
}

std::vector<core::ReportDescription> all()
{
    const Member members[] = {
        {"1005004", "產品年度進貨統計彙總表", false, true},
        {"1005005", "廠商年度進貨統計彙總表", false, false},
        {"1006004", "產品年度銷售統計彙總表", true, true},
        {"1006005", "客戶年度銷售統計彙總表", true, false},
    };
    std::vector<core::ReportDescription> out;
    for (const Member& m : members)
        out.push_back(yearly(m));
    return out;
}

} // namespace

TALLYVO_REGISTER_REPORT(all());

} // namespace reports

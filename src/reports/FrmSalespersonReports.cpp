// Salesperson reports: performance and ranking, products and lines sold, customers served, read
// from the sales work table; and the month-by-month sales of a year, read from the line tables.
#include "core/LocalMoney.h"
#include "core/report/ReportForm.h"
#include "reports/SalesWorkTable.h"
#include "reports/TradeReports.h"

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportOption;
using core::ReportPanel;
using core::ReportRun;

// Correlated on the alias a, so a statement using it must read its table under that name. In a
// grouped statement a.EMPLOYEE_ID must also be in the GROUP BY, as it is in productsSold() and
// customersServed().
const QString kEmployeeName = "(SELECT EMPLOYEE_NAME FROM EMPLOYEE WHERE EMPLOYEE_ID = a.EMPLOYEE_ID) AS EMPLOYEE_NAME";

/// A line's amount in the local currency, as its cost is and as sales of several currencies add up:
/// the amount of `line` at its rate.
QString localAmount(const QString& line)
{
    // The argument is a column prefix with its dot: "a." gives a.AMT times the rate made from
    // a.MONEY_RATE, and "" gives the bare columns. The product has no brackets of its own, so it
    // fits inside SUM() or before a minus, but must not be put behind a division.
    return QStringLiteral("%1AMT * %2").arg(line, core::localRateSql(line + "MONEY_RATE"));
}

// "1" stands for the second entry of the choice, the account date or account customer; anything
// else counts as the document's own.
bool byAccount(const ReportRun& run, const char* choice)
{
    return run.option(QLatin1String(choice)) == QLatin1String("1");
}

/// The salesperson range on the lines; 1007006 also reads the dates and customers it is told.
SalesFilter salespeople(bool chosenColumns)
{
    // The flag is captured by value because the filter is run long after this function has
    // returned. The alias L in the range is the one the work table's statement gives its lines.
    return [chosenColumns](const ReportRun& run, core::ReportConditions& w) {
        run.range(w, ReportPanel::Employee, "L.EMPLOYEE_ID");
        SalesColumns read;
        // Reports that pass false leave SalesColumns at its defaults. With true, the columns
        // picked here have to be the ones customersServed() picks for its own sums, or the work
        // table and those sums would cover different documents.
        if (chosenColumns) {
            if (byAccount(run, "RG_DateRule"))
                read.date = "ACC_DATE";
            if (byAccount(run, "RG_CustRule"))
                read.customer = "CUST_CORP_IDAC";
        }
        return read;
    };
}

// The fields land in SField_1 to SField_3 of the layouts' header lines only by their names, not by
// position. The range gets no caption here because the layouts using this header print "業務區間："
// themselves; yearly() does it the other way round.
std::vector<core::HeaderField> header(const QString& title)
{
    return {fixedHeader(core::header::Title, title), periodHeader(),
            rangeHeader(core::header::Filter1, ReportPanel::Employee, "")};
}

/// A line table's amount for the employee of row `e` (and more of the caller's) in the period.
QString lineSum(const QString& table, const QString& figure, const QString& own, const QString& dates)
{
    // `own` is put straight in front of `dates`, so it must be empty or end in " AND ". COALESCE
    // turns the NULL that SUM gives for no rows into 0, which keeps later subtractions from
    // becoming NULL.
    return QStringLiteral("(SELECT COALESCE(SUM(%1), 0) FROM %2 WHERE %3%4)").arg(figure, table, own, dates);
}

// Builds both 1007003 and 1007005, which differ in number and title only. Sales, returns,
// allowances and cost are stacked as tagged rows, summed per salesperson in one grouping, and then
// set against the net sales of the period.
core::ReportDescription performance(const char* number, const QString& title)
{
    return {
        .number = number,
        .title = title,
        .panels = {ReportPanel::Employee},
        .workTables = {salesWorkTable(SalesShape::Lines, salespeople(false))},
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                // The period is bound once and its text is reused six times: in the three line
                // tables' rows and in the three totals behind the share.
                const QString dates = run.periodPiece(w, "BILL_DATE");
                // The period's lines and the work table's summed per salesperson in one pass, with every
                // salesperson's key so that one without lines shows zeros; each sum then finds its
                // salesperson. Salespeople leading would read the lines again for every one of them.
                // Every amount local, as the net sales are set against the local cost.
                QStringList lines{QStringLiteral("SELECT EMPLOYEE_ID AS K, 3 AS T, %1 AS V, STD_COST * QTY AS C "
                                                 "FROM %2")
                                      .arg(localAmount(""), core::kWorkTable)};
                // The tag follows the order of the tables: 0 sales, 1 returns, 2 allowances, while
                // 3 is taken by the work table above. The kind() calls below rely on this
                // numbering, so a table added or moved has to be matched there.
                int k = 0;
                for (const char* table : {"CUSTSALE_DETAIL", "CUSTSALEBK_DETAIL", "CUSTSALEDIS_DETAIL"})
                    lines << QStringLiteral("SELECT EMPLOYEE_ID, %1, %2, NULL FROM %3 WHERE %4")
                                 .arg(QString::number(k++), localAmount(""), QLatin1String(table), dates);
                // These rows carry only the key. UNION ALL matches columns by position, so the
                // number of NULLs must follow the first SELECT, which also names the columns K, T,
                // V and C.
                lines << "SELECT EMPLOYEE_ID, NULL, NULL, NULL FROM EMPLOYEE";
                // Sums one figure over the rows of one tag. A NULL tag equals no number and falls
                // to ELSE 0, which is how the key-only rows yield zeros. As an example of the
                // share built from these sums, sales of 1000 less returns of 100 and allowances of
                // 50 make 850; against a net total of 3400 that is 850 * 100 / 3400 = 25.
                auto kind = [](int t, const char* figure) {
                    return QStringLiteral("SUM(CASE WHEN T = %1 THEN %2 ELSE 0 END)").arg(t).arg(QLatin1String(figure));
                };
                // The period's net sales of every salesperson; without any a share of 0.
                const QString head =
                    QStringLiteral(
                        "SELECT e.EMPLOYEE_ID, e.EMPLOYEE_NAME, l.SA AS PURCHASE_AMT, l.RA AS PURCHASEBK_AMT, l.DA AS "
                        "PURCHASEDIS_AMT, l.AMT AS SALE_AMT, l.COST AS SALECOST, l.AMT - l.COST AS SALEPROFIT, CASE "
                        "WHEN t.NET = 0 THEN 0 ELSE (l.SA - l.RA - l.DA) * 100 / t.NET END AS STPV FROM (SELECT K, %1 "
                        "AS SA, %2 AS RA, %3 AS DA, %4 AS AMT, %5 AS COST FROM (%6) x GROUP BY K) l JOIN EMPLOYEE e ON "
                        "e.EMPLOYEE_ID = l.K CROSS JOIN (SELECT %7 - %8 - %9 AS NET FROM RDB$DATABASE) t WHERE 1=1")
                        .arg(kind(0, "V"), kind(1, "V"), kind(2, "V"), kind(3, "V"), kind(3, "C"),
                             lines.join(" UNION ALL "), lineSum("CUSTSALE_DETAIL", localAmount(""), "", dates),
                             lineSum("CUSTSALEBK_DETAIL", localAmount(""), "", dates),
                             lineSum("CUSTSALEDIS_DETAIL", localAmount(""), "", dates));
                return w.statement(head, "ORDER BY 1");
            },
        .header = header(title),
        .layout = {.columns = {{"EMPLOYEE_ID", "業務代號", 20},
                               {"EMPLOYEE_NAME", "業務姓名", 28},
                               {"PURCHASE_AMT", "銷貨金額", 22, ColumnKind::Amount, true},
                               {"PURCHASEBK_AMT", "銷退金額", 20, ColumnKind::Amount, true},
                               {"PURCHASEDIS_AMT", "折讓金額", 20, ColumnKind::Amount, true},
                               {"SALE_AMT", "銷售淨額", 22, ColumnKind::Amount, true},
                               {"SALECOST", "銷售成本", 22, ColumnKind::Amount, true},
                               {"SALEPROFIT", "銷售毛利", 22, ColumnKind::Amount, true},
                               {"STPV", "構成比%", 16, ColumnKind::Percent, true}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "業務區間：{DBPipeline2.SField_3}"}},
    };
}

// One row per salesperson and product, read from the work table alone. HAVING drops products whose
// quantities add up to 0, say 5 and -5, because the average price divides by that sum. With a
// quantity of 8, an amount of 1000 and a unit cost of 90, the price is 125, the cost 720 and the
// profit 280. Sorting by salesperson and then product keeps the rows of each EMPLOYEE_ID group
// together.
core::ReportDescription productsSold()
{
    const QString title = "業務員多產品交易分析表";
    // The period and the salesperson range are already applied when the work table is filled, so
    // the statement has no conditions of its own and its second member stays empty.
    return {
        .number = "1007001",
        .title = title,
        .panels = {ReportPanel::Employee},
        .workTables = {salesWorkTable(SalesShape::Lines, salespeople(false))},
        .rows =
            [](const ReportRun&) {
                // The amounts local, as the cost they are set against.
                return core::ReportStatement{
                    QStringLiteral(
                        "SELECT a.EMPLOYEE_ID, %1, a.PROD_ID, (SELECT PROD_NAME FROM PRODUCT WHERE PROD_ID = "
                        "a.PROD_ID) AS PROD_NAME, SUM(a.QTY) AS TSALE_QTY, SUM(%3) AS TSALE_AMT, SUM(%3) / "
                        "SUM(a.QTY) AS AVG_PRICE, SUM(a.QTY * a.STD_COST) AS T_COST, SUM(%3) - SUM(a.QTY * "
                        "a.STD_COST) AS T_PROFIT FROM %2 a GROUP BY a.EMPLOYEE_ID, a.PROD_ID HAVING SUM(a.QTY) <> 0 "
                        "ORDER BY 1, 3")
                        .arg(kEmployeeName, core::kWorkTable, localAmount("a.")),
                    {}};
            },
        .header = header(title),
        .layout = {.columns = {{"PROD_ID", "商品編號", 26},
                               {"PROD_NAME", "商品名稱", 50},
                               {"TSALE_QTY", "銷售數量", 20, ColumnKind::Quantity, true},
                               {"TSALE_AMT", "銷售金額", 24, ColumnKind::Amount, true},
                               {"AVG_PRICE", "平均單價", 20, ColumnKind::Price},
                               {"T_COST", "銷售成本", 24, ColumnKind::Amount, true},
                               {"T_PROFIT", "銷售毛利", 24, ColumnKind::Amount, true}},
                   .groups = {{"EMPLOYEE_ID", "業務", "EMPLOYEE_NAME"}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "業務區間：{DBPipeline2.SField_3}"}},
    };
}

// One row per line of the work table. Cost is STD_COST times QTY, not times the printed V_QTY: for
// 2 packs of 12 with a unit cost of 10, V_QTY is 2, QTY is 24 and the cost 240, so an amount of
// 300 leaves a profit of 60. Lines are sorted by salesperson, date and document, and within a
// document by KEYINTIME.
core::ReportDescription linesSold()
{
    const QString title = "業務員產品交易明細表";
    return {
        .number = "1007002",
        .title = title,
        .panels = {ReportPanel::Employee},
        .workTables = {salesWorkTable(SalesShape::Lines, salespeople(false))},
        .rows =
            [](const ReportRun&) {
                // The price and amounts local, as the cost they are set against.
                return core::ReportStatement{
                    QStringLiteral(
                        "SELECT a.EMPLOYEE_ID, %1, a.CUST_CORP_ID, (SELECT CORP_SNAME FROM CUSTOMER WHERE CORP_ID = "
                        "a.CUST_CORP_ID) AS CORP_SNAME, a.TEMPPRODID, a.V_NAME, a.V_UNIT, a.V_QTY, a.V_GIVE_QTY, "
                        "a.FLAG, a.MASTERBILLID, a.BILL_DATE, a.PROD_ID, a.PROD_NAME, a.V_PRICE * %4 AS V_PRICE, "
                        "a.QTY, "
                        "%3 AS AMT, a.STD_COST * a.QTY AS T_COST, %3 - a.STD_COST * a.QTY AS T_PROFIT FROM %2 a "
                        "ORDER BY 1, a.BILL_DATE, a.MASTERBILLID, a.KEYINTIME")
                        .arg(kEmployeeName, core::kWorkTable, localAmount("a."), core::localRateSql("a.MONEY_RATE")),
                    {}};
            },
        .header = header(title),
        .layout = {.columns = {{"BILL_DATE", "日期", 19, ColumnKind::Date},
                               {"MASTERBILLID", "單據編號", 29},
                               {"CORP_SNAME", "客戶", 22},
                               {"V_NAME", "品名", 44},
                               // The price is of the unit entered (a pack), so the quantity is too.
                               {"V_QTY", "數量", 16, ColumnKind::Quantity},
                               {"V_UNIT", "單位", 12},
                               {"V_PRICE", "單價", 18, ColumnKind::Price},
                               {"AMT", "金額", 22, ColumnKind::Amount, true},
                               {"T_COST", "成本", 22, ColumnKind::Amount, true},
                               {"T_PROFIT", "毛利", 22, ColumnKind::Amount, true},
                               {"FLAG", "單別", 18}},
                   .groups = {{"EMPLOYEE_ID", "業務", "EMPLOYEE_NAME"}},
                   .landscape = true,
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "業務區間：{DBPipeline2.SField_3}"}},
    };
}

// Sets two sources side by side per salesperson and customer: sales, returns and allowances are
// looked up in the line tables, while net sales, cost and profit are summed from the work table.
// Both must use the same date and customer columns, so the two options are evaluated in
// salespeople(true) as well as in the rows.
core::ReportDescription customersServed()
{
    const QString title = "業務員所屬客戶交易資料表";
    std::vector<core::HeaderField> h = header(title);
    // An extra field beyond the shared header; the layout's third header line prints it to tell
    // which customers the rows stand for.
    h.push_back({"SField_5", [](const ReportRun& run) {
                     return QVariant(byAccount(run, "RG_CustRule") ? QStringLiteral("帳款歸附別")
                                                                   : QStringLiteral("單一客戶別"));
                 }});
    return {
        .number = "1007006",
        .title = title,
        .panels = {ReportPanel::Employee},
        .options = {{ReportOption::Choice, "RG_DateRule", "日期依據:", {"單據日期", "帳款日期"}, true},
                    {ReportOption::Choice, "RG_CustRule", "客戶依據:", {"個別客戶", "歸附客戶"}, true}},
        .workTables = {salesWorkTable(SalesShape::Lines, salespeople(true))},
        .rows =
            [](const ReportRun& run) {
                // Mirrors the choice made in salespeople(true). A new basis for dates or customers
                // has to be added in both places.
                const QString date = byAccount(run, "RG_DateRule") ? "ACC_DATE" : "BILL_DATE";
                const QString customer = byAccount(run, "RG_CustRule") ? "CUST_CORP_IDAC" : "CUST_CORP_ID";
                core::ReportConditions w;
                const QString dates = run.periodPiece(w, date);
                // Ties a line table to the current row of the work table. The unprefixed names
                // belong to the inner table, and the closing AND is what lineSum() expects. With
                // the account customer chosen, CUST_CORP_IDAC of the line is compared with
                // a.CUST_CORP_ID, so the work table must have been filled with the account
                // customer in that column.
                const QString own =
                    QStringLiteral("EMPLOYEE_ID = a.EMPLOYEE_ID AND %1 = a.CUST_CORP_ID AND ").arg(customer);
                // A customer's dollar and NT$ sales add up, and stand against the cost, in NT$.
                return w.statement(
                    QStringLiteral(
                        "SELECT a.EMPLOYEE_ID, %1, a.CUST_CORP_ID, (SELECT CORP_NAME FROM CUSTOMER WHERE CORP_ID = "
                        "a.CUST_CORP_ID) AS CUST_CORP_NAME, %2 AS SALE_AMT, %3 AS SALEBK_AMT, %4 AS SALEDIS_AMT, "
                        "SUM(a.QTY) AS TSALE_QTY, SUM(%6) AS TSALE_AMT, SUM(a.QTY * a.STD_COST) AS T_COST, "
                        "SUM(%6) - SUM(a.QTY * a.STD_COST) AS T_PROFIT FROM %5 a WHERE 1=1")
                        .arg(kEmployeeName, lineSum("CUSTSALE_DETAIL", localAmount(""), own, dates),
                             lineSum("CUSTSALEBK_DETAIL", localAmount(""), own, dates),
                             lineSum("CUSTSALEDIS_DETAIL", localAmount(""), own, dates), core::kWorkTable,
                             localAmount("a.")),
                    "GROUP BY a.EMPLOYEE_ID, a.CUST_CORP_ID ORDER BY 1, 3");
            },
        .header = h,
        .layout = {.columns = {{"CUST_CORP_ID", "客戶代號", 22},
                               {"CUST_CORP_NAME", "客戶名稱", 44},
                               {"SALE_AMT", "銷貨金額", 22, ColumnKind::Amount, true},
                               {"SALEBK_AMT", "銷退金額", 20, ColumnKind::Amount, true},
                               {"SALEDIS_AMT", "折讓金額", 20, ColumnKind::Amount, true},
                               {"TSALE_AMT", "銷售淨額", 22, ColumnKind::Amount, true},
                               {"T_COST", "銷售成本", 22, ColumnKind::Amount, true},
                               {"T_PROFIT", "銷售毛利", 22, ColumnKind::Amount, true}},
                   .groups = {{"EMPLOYEE_ID", "業務", "EMPLOYEE_NAME"}},
                   .landscape = true,
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "業務區間：{DBPipeline2.SField_3}",
                                   "{DBPipeline2.SField_5}"}},
    };
}

// Twelve months side by side for each salesperson. It has no work table: the rows come from the
// three line tables directly, and the year option takes the place of the period.
core::ReportDescription yearly()
{
    const QString title = "業務年度銷售統計彙總表";
    std::vector<core::ReportColumn> months{{"EMPLOYEE_NAME", "業務", 21}};
    // The names AMT_01 to AMT_12 must equal the aliases the statement builds below, with the month
    // padded to two digits; the headings use the plain number.
    for (int m = 1; m <= 12; ++m)
        months.push_back({QStringLiteral("AMT_%1").arg(m, 2, 10, QLatin1Char('0')), QStringLiteral("%1月").arg(m), 21,
                          ColumnKind::Amount, true});
    return {
        .number = "1007004",
        .title = title,
        .period = false,
        .panels = {ReportPanel::Employee},
        .options = {{ReportOption::Year, "Ed_Year", "統計年度"}},
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                // The year is put in front of the month and day as text, so it has to be written
                // with four digits to compare properly with dates such as 2024/03/15.
                const QString year = run.option("Ed_Year");
                // The year's lines once, summed per salesperson and month with every salesperson's key so
                // that one without lines shows zeros: returns and allowances add as stored, allowances
                // without quantities.
                const QString from = w.bind(year + "/01/01"), to = w.bind(year + "/12/31");
                // Each call gives one SELECT with the columns K, BILL_DATE, AMT and QTY, in the
                // order UNION ALL needs. The zero for a missing quantity is cast so that the
                // column has a number type in that branch too. The year's two bounds are bound
                // once and shared by the three tables.
                auto lines = [&](const char* table, bool quantities) {
                    // Months of dollar and NT$ sales add up in NT$.
                    return QStringLiteral("SELECT EMPLOYEE_ID AS K, BILL_DATE, %5 AS AMT, %1 AS QTY FROM %2 WHERE "
                                          "BILL_DATE BETWEEN %3 AND %4")
                        .arg(quantities ? "QTY" : "CAST(0 AS DOUBLE PRECISION)", QLatin1String(table), from, to,
                             localAmount(""));
                };
                // `sums` is for the inner grouping and `list` for the outer SELECT; both are
                // filled in the same loop, so their month aliases cannot drift apart.
                QStringList list{"e.EMPLOYEE_ID", "e.EMPLOYEE_NAME"}, sums;
                for (int m = 1; m <= 12; ++m) {
                    const QString mm = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
                    // The 31st serves as the upper bound of each month, including short ones: as
                    // text, 2024/02/31 sorts after 2024/02/29 and before 2024/03/01. This holds
                    // only while BILL_DATE is compared as text, since as a date the bound would be
                    // invalid. A sale of 500 on 2024/03/15 thus adds 500 to AMT_03 and 0 to the
                    // other eleven months.
                    const QString first = w.bind(year + "/" + mm + "/01"), last = w.bind(year + "/" + mm + "/31");
                    sums << QStringLiteral("SUM(IIF(BILL_DATE BETWEEN %1 AND %2, AMT, 0)) AS AMT_%3, SUM(IIF(BILL_DATE "
                                           "BETWEEN %1 AND %2, QTY, 0)) AS QTY_%3")
                                .arg(first, last, mm);
                    list << QStringLiteral("s.AMT_%1, s.QTY_%1").arg(mm);
                }
                // The range works on the joined employee, outside the grouping, so it also removes
                // the zero rows of salespeople it does not cover.
                run.range(w, ReportPanel::Employee, "e.EMPLOYEE_ID");
                // The last branch of the union brings each employee's key with a NULL date. That
                // lies in no month, so IIF gives 0 and a salesperson without sales still gets a
                // full row of zeros.
                return w.statement(
                    QStringLiteral("SELECT %1 FROM (SELECT K, %2 FROM (%3 UNION ALL %4 UNION ALL %5 UNION "
                                   "ALL SELECT EMPLOYEE_ID, NULL, NULL, NULL FROM EMPLOYEE) l GROUP BY K) "
                                   "s JOIN EMPLOYEE e ON e.EMPLOYEE_ID = s.K WHERE 1=1")
                        .arg(list.join(", "), sums.join(", "), lines("CUSTSALE_DETAIL", true),
                             lines("CUSTSALEBK_DETAIL", true), lines("CUSTSALEDIS_DETAIL", false)),
                    "ORDER BY e.EMPLOYEE_ID");
            },
        .header = {fixedHeader(core::header::Title, title),
                   {core::header::Period,
                    [](const ReportRun& run) { return QVariant("統計年度: " + run.option("Ed_Year")); }},
                   rangeHeader(core::header::Filter1, ReportPanel::Employee, "業務區間:")},
        .layout = {.columns = months,
                   .landscape = true,
                   .headerLines = {"{DBPipeline2.SField_2}", "{DBPipeline2.SField_3}"}},
    };
}

} // namespace

// A change to performance() shows in 1007003 and 1007005 alike.
TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    productsSold(), linesSold(), performance("1007003", "業務員交易資料排行表"), yearly(),
    performance("1007005", "業務員責任績效分析表"), customersServed()});

} // namespace reports

// What parties still owe or are owed, aged by document date, and what payments and receipts settled.
// A document's open amount SURPLUS carries the sign of its effect (negative on returns and
// allowances), so it is summed over every kind as stored, local at each document's rate. Figures per party are summed
// once over the documents and joined to the party, rather than looked up party by party. Only open documents are read,
// through their own index: a settled one adds nothing to what is owed.
#include "core/LocalMoney.h"
#include "core/report/ReportForm.h"
#include "core/upgrade/Indexes.h"
#include "reports/TradeReports.h"

#include <QDate>

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportPanel;
using core::ReportRun;
using core::ReportStatement;

// --- aging ------------------------------------------------------------------------------------------

struct AgingSide {
    // A reference, not a copy: the side has to outlive the reports built from it.
    const Side& side;
    QStringList documents; ///< the tables summed, the optional cost documents last
    // Null where a side has no such documents; aging() tests for that before it uses the name.
    const char* costDocuments;
};
// The two constants are told apart by address, as in &a == &kSupplierAging, so they must be passed
// on by reference. A copy would be taken for the customer side.
const AgingSide kSupplierAging{
    kSupplierSide, {"PURCHASE_MASTER", "PURCHASEBK_MASTER", "PURCHASEDIS_MASTER"}, "PURCHASECOST_MASTER"};
const AgingSide kCustomerAging{kCustomerSide, {"CUSTSALE_MASTER", "CUSTSALEBK_MASTER", "CUSTSALEDIS_MASTER"}, nullptr};

// Only the form yyyy/MM/dd is accepted; other text gives an invalid date, which badBaseDate()
// turns into a message.
QDate baseDateOf(const ReportRun& run)
{
    return QDate::fromString(run.option("ED_BaseDate"), QStringLiteral("yyyy/MM/dd"));
}

bool withCosts(const ReportRun& run)
{
    return run.option("CheckBoxCostInclude") == "1";
}

/// The buckets by days before the base date: 0-30, 31-60, 61-90, 91-3650.
const int kBuckets[4][2] = {{0, 30}, {31, 60}, {61, 90}, {91, 3650}};

// Stacks the open documents up to the base date, splits their local amounts into four buckets per
// party, and joins the party's names last. END_SURPLUS is summed on its own over those documents
// instead of being added up from the buckets. LEVEL0 is a constant NULL that the layout does not
// print.
ReportStatement aging(const AgingSide& a, const ReportRun& run)
{
    const QDate base = baseDateOf(run);
    // With a base date of 2024/03/31, day(0) is that date, day(30) is 2024/03/01, day(31) is
    // 2024/02/29 and day(60) is 2024/01/31.
    auto day = [&base](int before) { return base.addDays(-before).toString(QStringLiteral("yyyy/MM/dd")); };
    core::ReportConditions w;
    // Leaves out documents dated after the base date. The one bound value is shared by the SELECTs
    // of the tables below.
    const QString upTo = w.bind(day(0));
    // A copy, because the cost documents may be appended and the constant is shared by later runs.
    QStringList documents = a.documents;
    if (a.costDocuments && withCosts(run))
        documents << QLatin1String(a.costDocuments);
    // At the decimals the side's totals are booked at.
    const int decimals = &a == &kSupplierAging ? core::iIn_totdot : core::iSal_totdot;
    QStringList parts;
    // The date condition is on openDocumentDate() rather than on BILL_DATE, which is what limits
    // the reading to open documents. The buckets below use the plain BILL_DATE returned here.
    for (const QString& t : documents)
        parts << QStringLiteral("SELECT %1 AS P, BILL_DATE, %2 AS SURPLUS FROM %3 WHERE %4 <= %5")
                     .arg(a.side.party,
                          core::localAmountSql(QStringLiteral("SURPLUS"), QStringLiteral("MONEY_RATE"), decimals), t,
                          core::openDocumentDate(), upTo);
    QStringList buckets;
    // The larger number of days gives the earlier date, so it comes first in BETWEEN. For a base
    // date of 2024/03/31 the second bucket, L2, runs from 2024/01/31 to 2024/02/29. Both ends are
    // included, and neighbouring buckets do not overlap because their day counts start one apart.
    for (int i = 0; i < 4; ++i)
        buckets << QStringLiteral("SUM(CASE WHEN d.BILL_DATE BETWEEN %1 AND %2 THEN d.SURPLUS ELSE 0 END) AS L%3")
                       .arg(w.bind(day(kBuckets[i][1])), w.bind(day(kBuckets[i][0])))
                       .arg(i + 1);
    // Only parties whose open documents do not add up to zero at the base date are listed.
    const QString head =
        QStringLiteral("SELECT s.CORP_ID, s.CORP_NAME, s.CORP_SNAME, CAST(NULL AS DOUBLE PRECISION) AS LEVEL0, t.L1 AS "
                       "LEVEL1, t.L2 AS LEVEL2, t.L3 AS LEVEL3, t.L4 AS LEVEL4, t.E AS END_SURPLUS FROM (SELECT d.P, "
                       "%1, SUM(d.SURPLUS) AS E FROM (%2) d GROUP BY d.P HAVING SUM(d.SURPLUS) <> 0) t INNER JOIN %3 "
                       "s ON s.CORP_ID = t.P WHERE 1=1")
            .arg(buckets.join(", "), parts.join(" UNION ALL "), a.side.partyTable);
    // Limits the joined parties, not the documents inside. The head ends in WHERE 1=1 so that the
    // conditions collected here can follow it.
    run.range(w, a.side.panel, "s.CORP_ID");
    return w.statement(head, "ORDER BY 1");
}

// An empty text means the date is usable. aging() makes no check of its own: from an invalid date
// day() would return empty text for each bound.
QString badBaseDate(const ReportRun& run)
{
    return baseDateOf(run).isValid() ? QString() : QStringLiteral("基準日期不正確..!");
}

// Builds the supplier or the customer report from one description. The row function keeps a
// reference to `a`, so only objects that live as long as the program, such as the two constants
// above, may be passed.
core::ReportDescription agingReport(const AgingSide& a, const char* number)
{
    const bool suppliers = &a == &kSupplierAging;
    std::vector<core::ReportOption> options{
        {.kind = core::ReportOption::Date, .name = "ED_BaseDate", .caption = suppliers ? "基準日期:" : "基準日期"}};
    // Only suppliers have cost documents to include, so the check box is not offered for
    // customers.
    if (suppliers)
        options.push_back(
            {.kind = core::ReportOption::Check, .name = "CheckBoxCostInclude", .caption = "包含進項費用憑證"});
    const QString title = suppliers ? "廠商未付帳款帳齡分析表" : "客戶未收帳款帳齡分析表";
    return {
        .number = number,
        .title = title,
        .period = false,
        .panels = {a.side.panel},
        .options = options,
        .rows = [&a](const ReportRun& run) { return aging(a, run); },
        .refusal = badBaseDate,
        .header = {{core::header::Title,
                    [suppliers, title](const ReportRun& run) {
                        // The title is worked out at run time, as it depends on the check box;
                        // `title` is captured by value because this function has returned by then.
                        return QVariant(suppliers && withCosts(run) ? QStringLiteral("廠商未付帳款(既費用)帳齡分析表")
                                                                    : title);
                    }},
                   {core::header::Period, [](const ReportRun& run) { return QVariant(run.option("ED_BaseDate")); }},
                   rangeHeader(core::header::Filter1, a.side.panel, {})},
        .layout = {.columns = {{"CORP_ID", a.side.label + "代號", 24},
                               {"CORP_SNAME", a.side.label + "簡稱", 36},
                               {"LEVEL1", "0-30天", 22, ColumnKind::Amount, true},
                               {"LEVEL2", "31-60天", 22, ColumnKind::Amount, true},
                               {"LEVEL3", "61-90天", 22, ColumnKind::Amount, true},
                               {"LEVEL4", "91天以上", 22, ColumnKind::Amount, true},
                               {"END_SURPLUS", "未結餘額", 42, ColumnKind::Amount, true}},
                   .headerLines = {"基準日期：{DBPipeline2.SField_2}", a.side.label + "區間：{DBPipeline2.SField_3}"}},
    };
}

// --- payments and receipts ----------------------------------------------------------------------------

struct Settlement {
    // Held by reference, and compared by address later on just like the aging sides, so a
    // Settlement must not be copied either.
    const Side& side;
    const char* master;
};
const Settlement kPayments{kSupplierSide, "PAY_MASTER"};
const Settlement kReceipts{kCustomerSide, "REC_MASTER"};

// settlementTotals() builds its columns, its zeros and its sums from this list in this order, so a
// name added here reaches the three of them together. CBP_AMT is not read as a column: it is
// worked out from cash, transfer and notes.
const QStringList kSettled{"CASH_AMT",   "BANK_IO",   "PAGE_AMT", "TAKE_PRE", "TOT_DISCOUNT",
                           "TOTAL_PLUS", "TOT_PATCH", "OVER_PAY", "CBP_AMT",  "TOT_PATCHEDAMT"};

bool withCashSales(const ReportRun& run)
{
    return run.option("CheckBox1") == "1";
}

/// Per party: the sums of its settlement documents of the period; with "包含現收" also the cash taken
/// with its sales, and every customer with a receipt or a sale is listed.
ReportStatement settlementTotals(const Settlement& s, const ReportRun& run)
{
    core::ReportConditions w;
    // The option exists for receipts only, so payments take the plain form whatever the option
    // says.
    const bool cash = &s == &kReceipts && withCashSales(run);
    QStringList settled, zeros;
    for (const QString& c : kSettled) {
        // For CBP_AMT this gives "CASH_AMT + BANK_IO + PAGE_AMT AS CBP_AMT", for the others the
        // column under its own name. The zero added alongside is the counterpart for the rows that
        // come from sales.
        settled << (c == "CBP_AMT" ? QStringLiteral("CASH_AMT + BANK_IO + PAGE_AMT") : c) + " AS " + c;
        zeros << "0";
    }
    // The order is party, then NOW_PAY if cash is included, then the settled columns. Receipts put
    // 0 in NOW_PAY so that they line up with the sales added below.
    QString documents = QStringLiteral("SELECT %1 AS P, %2%3 FROM %4 WHERE %5")
                            .arg(s.side.party, cash ? QStringLiteral("0 AS NOW_PAY, ") : QString(), settled.join(", "),
                                 QLatin1String(s.master), run.periodPiece(w, "BILL_DATE"));
    // Sales rows carry only NOW_PAY, with zeros for the settled columns. A customer with a receipt
    // of 300 in cash and a sale with 50 paid at once gets CASH_AMT 300 and NOW_PAY 50, and CBP_AMT
    // stays 300.
    if (cash)
        documents += QStringLiteral(" UNION ALL SELECT CUST_CORP_ID, NOW_PAY, %1 FROM CUSTSALE_MASTER WHERE %2")
                         .arg(zeros.join(", "), run.periodPiece(w, "BILL_DATE"));
    QStringList sums;
    if (cash)
        sums << "COALESCE(SUM(d.NOW_PAY), 0) AS NOW_PAY";
    for (const QString& c : kSettled)
        sums << QStringLiteral("COALESCE(SUM(d.%1), 0) AS %1").arg(c);
    // Without cash sales a party is dropped when its TOT_PATCH adds up to 0. With them that test
    // is left out, as it would remove the customers who only have sales.
    const QString head =
        QStringLiteral("SELECT s.CORP_ID, s.CORP_NAME, s.CORP_SNAME, t.* FROM (SELECT d.P AS PARTY, %1 FROM (%2) d "
                       "GROUP BY d.P%3) t INNER JOIN %4 s ON s.CORP_ID = t.PARTY WHERE 1=1")
            .arg(sums.join(", "), documents, cash ? QString() : QStringLiteral(" HAVING SUM(d.TOT_PATCH) <> 0"),
                 s.side.partyTable);
    run.range(w, s.side.panel, "s.CORP_ID");
    return w.statement(head, "ORDER BY 1");
}

// Shared by the statistics and the summary. Each name has to be among those both statements
// return; OVER_PAY, CBP_AMT and TOT_PATCHEDAMT are returned as well but not printed.
const std::vector<core::ReportColumn> kSettledColumns{
    {"CASH_AMT", "現金", 19, ColumnKind::Amount, true},      {"BANK_IO", "匯款", 19, ColumnKind::Amount, true},
    {"PAGE_AMT", "票據", 19, ColumnKind::Amount, true},      {"TAKE_PRE", "預收付", 19, ColumnKind::Amount, true},
    {"TOT_DISCOUNT", "折讓", 17, ColumnKind::Amount, true},  {"TOTAL_PLUS", "加減項", 17, ColumnKind::Amount, true},
    {"TOT_PATCH", "沖帳合計", 21, ColumnKind::Amount, true},
};

// Keeps a reference to `s` for the time the report runs, so `s` must be one of the constants
// above.
core::ReportDescription settlementStatistics(const Settlement& s, const char* number, const char* title)
{
    const bool receipts = &s == &kReceipts;
    std::vector<core::ReportColumn> columns{{"CORP_ID", s.side.label + "代號", 22},
                                            {"CORP_SNAME", s.side.label + "簡稱", 26}};
    columns.insert(columns.end(), kSettledColumns.begin(), kSettledColumns.end());
    core::ReportLayout layout{
        .columns = columns,
        .headerLines = {"日期區間：{DBPipeline2.SField_2}", s.side.label + "區間：{DBPipeline2.SField_3}"}};
    // A second layout for receipts with cash sales, made from the finished first one so that the
    // header lines and the other columns stay the same.
    core::ReportLayout withCash = layout;
    // Goes in at index 2, behind the party's code and short name. The new 19 is partly made up by
    // taking 5 each from the short name and the last column, so the total width grows from 179 to
    // 188 only.
    withCash.columns.insert(withCash.columns.begin() + 2, {"NOW_PAY", "現收", 19, ColumnKind::Amount, true});
    withCash.columns[1].width = 21;
    withCash.columns.back().width = 16;
    core::ReportDescription d{
        .number = number,
        .title = title,
        .panels = {s.side.panel},
        .rows = [&s](const ReportRun& run) { return settlementTotals(s, run); },
        .header = {fixedHeader(core::header::Title, title), periodHeader(),
                   rangeHeader(core::header::Filter1, s.side.panel, {})},
        .layout = layout,
    };
    if (receipts) {
        d.options = {{.kind = core::ReportOption::Check, .name = "CheckBox1", .caption = "包含現收"}};
        // The names are fixed here and do not follow `number`, so the receipts must stay
        // registered as 1002004. "1002004_1" has to match the key of the variant below, or the
        // layout with the extra column would not be found.
        d.templateName = [](const ReportRun& run) {
            return withCashSales(run) ? QStringLiteral("1002004_1") : QStringLiteral("1002004");
        };
        d.variants = {{"1002004_1", withCash}};
    }
    return d;
}

bool detailed(const ReportRun& run)
{
    return run.option("ChkBoxDetail") == "1";
}

/// One row per payment or receipt of the period; with "明細資料表" one per document a receipt settled.
ReportStatement settlementList(const Settlement& s, const ReportRun& run)
{
    // Only receipts have the detail form, since the join below reads REC_SUB; payments stay at one
    // row per document.
    const bool detail = &s == &kReceipts && detailed(run);
    core::ReportConditions w;
    run.period(w, "a.BILL_DATE");
    // Both conditions name the alias a, the settlement document, so in the detail form too the
    // period is that of the receipt and not of the documents it settled.
    run.range(w, s.side.panel, "a." + s.side.party);
    QString select =
        QStringLiteral("SELECT a.%1, a.BILL_DATE, a.MASTERBILLID, a.PAY_DATE, b.CORP_NAME, b.CORP_SNAME, "
                       "a.EMPLOYEE_ID, a.EMPLOYEE_NAME, a.DEPART_ID, a.MONTHCASH_DIS, a.PRE_PAY, a.INI_DATE, "
                       "a.END_DATE, a.TOT_NPAY, a.TOTAL_PLUS, a.CASH_AMT, a.BANK_IO, a.PAGE_AMT, a.TAKE_PRE, "
                       "a.TOT_DISCOUNT, a.TOT_PATCH, a.OVER_PAY, a.REMARK, a.TOT_PATCHEDAMT, a.PROJ_ID, a.CASH_AMT + "
                       "a.BANK_IO + a.PAGE_AMT AS CBP_AMT")
            .arg(s.side.party);
    QString from = QStringLiteral(" FROM %1 a").arg(QLatin1String(s.master));
    if (detail) {
        // The settled document's note and invoice number, from the table of its kind.
        auto lookUp = [](const char* column) {
            // FIRST 1 keeps each lookup to a single value, as a subquery returning several rows
            // would fail here. A mark other than P, N or D matches no branch and gives NULL.
            return QStringLiteral("CASE d.FLAG_MARK WHEN 'P' THEN (SELECT FIRST 1 %1 FROM CUSTSALE_MASTER WHERE "
                                  "MASTERBILLID = d.TRAN_BILLID) WHEN 'N' THEN (SELECT FIRST 1 %1 FROM "
                                  "CUSTSALEBK_MASTER WHERE MASTERBILLID = d.TRAN_BILLID) WHEN 'D' THEN (SELECT FIRST 1 "
                                  "%1 FROM CUSTSALEDIS_MASTER WHERE MASTERBILLID = d.TRAN_BILLID) END")
                .arg(QLatin1String(column));
        };
        select += ", d.TRAN_DATE, d.TRAN_FLAG, d.TRAN_BILLID, d.PROJ_ID, d.SURPLUS, d.PATCH_AMT, d.NEW_SURPLUS, " +
                  lookUp("NOTE") + " AS TRAN_NOTE, " + lookUp("INVOICE_NUM") + " AS INVOICE_NUM";
        // An inner join: a receipt without rows in REC_SUB does not appear in the detail form, and
        // one that settled three documents appears three times. Its own amounts are repeated on
        // those rows, which is why the detail layout prints none of them.
        from += " INNER JOIN REC_SUB d ON a.MASTERBILLID = d.MASTERBILLID";
    }
    // The party is joined after the optional detail, and WHERE 1=1 has to close the text, as the
    // conditions are added behind it.
    from += QStringLiteral(" INNER JOIN %1 b ON a.%2 = b.CORP_ID WHERE 1=1").arg(s.side.partyTable, s.side.party);
    // The first three columns are party, date and document number. The party must come first, as
    // the layout groups by it.
    return w.statement(select + from, detail ? "ORDER BY 1, 2, 3, d.TRAN_BILLID" : "ORDER BY 1, 2, 3");
}

core::ReportDescription settlementSummary(const Settlement& s, const char* number, const char* title)
{
    const bool receipts = &s == &kReceipts;
    std::vector<core::ReportColumn> columns{{"BILL_DATE", "日期", 20}, {"MASTERBILLID", "單據編號", 30}};
    columns.insert(columns.end(), kSettledColumns.begin(), kSettledColumns.end());
    // Starts at 2 to leave the date and the document number as they are; the seven amount columns
    // get equal widths, 190 in total.
    for (size_t i = 2; i < columns.size(); ++i)
        columns[i].width = 20;
    const core::ReportLayout layout{
        .columns = columns,
        .groups = {{s.side.party, s.side.label, "CORP_NAME"}},
        .headerLines = {"日期區間：{DBPipeline2.SField_2}", s.side.label + "區間：{DBPipeline2.SField_3}"}};
    core::ReportDescription d{
        .number = number,
        .title = title,
        .panels = {s.side.panel},
        .rows = [&s](const ReportRun& run) { return settlementList(s, run); },
        .header = {fixedHeader(core::header::Title, title), periodHeader(),
                   rangeHeader(core::header::Filter1, s.side.panel, {})},
        .layout = layout,
    };
    if (receipts) {
        d.options = {{.kind = core::ReportOption::Check, .name = "ChkBoxDetail", .caption = "明細資料表"}};
        // Replaces the fixed title, so the title must stay the first header field. `title` is
        // captured as a bare pointer, which is sound for the string literals passed at
        // registration.
        d.header[0].value = [title](const ReportRun& run) {
            return QVariant(detailed(run) ? QStringLiteral("客戶收款沖帳明細表") : QString::fromUtf8(title));
        };
        d.templateName = [](const ReportRun& run) {
            return detailed(run) ? QStringLiteral("1002005_1") : QStringLiteral("1002005");
        };
        // Copied from the summary's layout, so the grouping by customer and the header lines stay;
        // only the columns are replaced.
        core::ReportLayout detail = layout;
        detail.columns = {{"BILL_DATE", "日期", 20},
                          {"MASTERBILLID", "收款單號", 30},
                          {"TRAN_DATE", "單據日期", 20},
                          {"TRAN_BILLID", "沖帳單號", 30},
                          {"SURPLUS", "沖前未收", 24, ColumnKind::Amount},
                          {"PATCH_AMT", "沖帳金額", 24, ColumnKind::Amount, true},
                          {"NEW_SURPLUS", "沖後未收", 24, ColumnKind::Amount},
                          {"INVOICE_NUM", "發票號碼", 18}};
        d.variants = {{"1002005_1", detail}};
    }
    return d;
}

} // namespace

// The builders for receipts name their templates 1002004 and 1002005 themselves, so these two
// numbers cannot be changed here alone.
TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    agingReport(kSupplierAging, "1001006"),
    agingReport(kCustomerAging, "1002006"),
    settlementStatistics(kPayments, "1001004", "廠商付款沖帳統計表"),
    settlementSummary(kPayments, "1001005", "廠商付款沖帳簡要表"),
    settlementStatistics(kReceipts, "1002004", "客戶收款沖帳統計表"),
    settlementSummary(kReceipts, "1002005", "客戶收款沖帳簡要表"),
});

} // namespace reports

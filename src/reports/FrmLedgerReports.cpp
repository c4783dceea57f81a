// The books and statements of the general ledger, from the journal-voucher lines. A general account is
// the four-character code at the head of longer codes; every balance is a sum of R_AMOUNT, which the
// voucher signs to the account's normal side. Sums over many lines are grouped once into a work table
// keyed by account, so that a report reads each line once however many accounts it lists.
#include "core/report/ReportForm.h"
#include "platform/data/ClientDataSet.h"
#include "reports/TradeReports.h"

#include <cmath>

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportPanel;
using core::ReportRun;
using core::ReportStatement;

// The sums read this table alone, because it carries its own BILL_DATE, DEPART_ID and R_AMOUNT.
// The books join the master as well, for the voucher fields they print.
const QString kLines = QStringLiteral("ACCOUNTVOUCHER_DETAIL");

/// "SUBSTRING(column FROM 1 FOR n)".
QString head(const QString& column, int n)
{
    // Positions count from 1. A code shorter than n comes back whole, not padded, so the first
    // four characters of "11" are "11" and it forms a key of its own.
    return QStringLiteral("SUBSTRING(%1 FROM 1 FOR %2)").arg(column).arg(n);
}

/// Lines dated before the from-date; a blank from-date has nothing before it.
QString before(core::ReportConditions& w, const ReportRun& run, const QString& column = QStringLiteral("BILL_DATE"))
{
    // "1=0" rather than an empty string keeps the callers' SQL valid: the text stands as a CASE
    // condition, where it sums to 0, and beside an OR, where it drops out.
    return core::isBlankDate(run.iniDate) ? QStringLiteral("1=0") : column + " < " + w.bind(run.iniDate);
}

/// Lines dated up to the to-date; a blank to-date leaves the end open.
QString upToEnd(core::ReportConditions& w, const ReportRun& run, const QString& column = QStringLiteral("BILL_DATE"))
{
    // Dates are compared as text in the form YYYY/MM/DD, whose alphabetical order is the order in
    // time. "1=1" serves the same purpose as "1=0" in before(): the text can stand wherever a
    // condition is expected.
    return core::isBlankDate(run.endDate) ? QStringLiteral("1=1") : column + " <= " + w.bind(run.endDate);
}

/// The department range on a column ("指定" has no list here and filters nothing).
void departs(core::ReportConditions& w, const ReportRun& run, const QString& column)
{
    // The condition is collected in w and placed by w.statement() between the SQL and its tail, so
    // call this before statement(), and only where the end of the SQL text is still inside the
    // WHERE that reads the column.
    run.range(w, ReportPanel::Depart, column);
}

core::HeaderField rangeOnly(const QString& field, ReportPanel panel)
{
    return rangeHeader(field, panel, {});
}

// --- trial balance ---------------------------------------------------------------------------------

/// A balance split into the debit or credit column by the account's normal side. A balance on the
/// other side stands in the other column as the amount it is there, so that the columns balance;
/// codes of no class leave both empty.
QString splitColumn(const QString& balance, bool debitColumn)
{
    // The balance text is repeated inside the CASE, so it has to be an expression that may be
    // evaluated more than once, and one that is not NULL.
    const QString onSide = QStringLiteral("CASE WHEN %1 >= 0 THEN %1 ELSE 0 END").arg(balance);
    // For a NULL balance the test is not true and the ELSE would give NULL, which is why the
    // callers pass a COALESCE to 0.
    const QString offSide = QStringLiteral("CASE WHEN %1 >= 0 THEN 0 ELSE -%1 END").arg(balance);
    // A balance of -500 on an account of class 1 gives 0 in the debit column and 500 in the credit
    // column; 300 on an account of class 2 gives 0 in debit and 300 in credit. The three texts go
    // in through one arg() call, so that text already inserted is not searched for markers again.
    return QStringLiteral("CASE WHEN %1 IN ('1','5','6','8') THEN %2 WHEN %1 IN ('2','3','4','7','9') THEN %3 END")
        .arg(head("a.ACCOUNT_ID", 1), debitColumn ? onSide : offSide, debitColumn ? offSide : onSide);
}

// The work table first rolls the voucher lines up to their four-character general account; the
// rows then start from the chart of accounts and join those sums. Lines of 300 on 1101001 and 200
// on 1101002 both end in the row of 1101 as 500.
core::ReportDescription trialBalance()
{
    return {
        .number = "3001004",
        .title = "試算表",
        .panels = {ReportPanel::Depart, ReportPanel::Account},
        .workTables = {{"TB",
                        {"G = ACCOUNTS.ACCOUNT_ID NOT NULL PRIMARY KEY", "BEFORE_RAMT DOUBLE PRECISION",
                         "THIS_DAMT DOUBLE PRECISION", "THIS_CAMT DOUBLE PRECISION", "THIS_DCOUNT INTEGER",
                         "THIS_CCOUNT INTEGER", "THIS_RAMT DOUBLE PRECISION", "END_RAMT DOUBLE PRECISION"},
                        {[](const ReportRun& run) {
                            core::ReportConditions w;
                            // The three date conditions are bound once here and their texts reused
                            // in several sums and in the WHERE, so that the columns of one report
                            // use the same bounds.
                            const QString pre = before(w, run), within = run.periodPiece(w, "BILL_DATE"),
                                          end = upToEnd(w, run);
                            // One pass over the lines fills all the columns: a line outside the
                            // condition adds 0 instead of being filtered out, since it may still
                            // count in another column. Passing "1" as the value turns the sum into
                            // a count of lines.
                            auto sum = [](const QString& when, const QString& what) {
                                return QStringLiteral("SUM(CASE WHEN %1 THEN %2 ELSE 0 END)").arg(when, what);
                            };
                            // The INSERT names no columns, so the eight expressions must stay in
                            // the order in which the work table declares them. The first arg()
                            // fills %1 to %9 and the second %10 and %11. The opening condition
                            // stands beside the closing one because a from-date later than the
                            // to-date makes it reach past the end.
                            const QString sql =
                                QStringLiteral("INSERT INTO {WORK} SELECT %1, %2, %3, %4, %5, %6, %7, %8 FROM %9 "
                                               "WHERE ACCOUNT_ID IS NOT NULL AND (%10 OR %11)")
                                    .arg(head("ACCOUNT_ID", 4), sum(pre, "R_AMOUNT"), sum(within, "D_AMT"),
                                         sum(within, "C_AMT"), sum(within + " AND CORD_NO = '1'", "1"),
                                         sum(within + " AND CORD_NO = '2'", "1"), sum(within, "R_AMOUNT"),
                                         sum(end, "R_AMOUNT"), kLines)
                                    .arg(pre, end);
                            // The department limits the sums here, in the work table. The rows
                            // query reads ACCOUNTS, so an account without lines in the chosen
                            // departments still appears, with zeros.
                            departs(w, run, "DEPART_ID");
                            return w.statement(sql, "GROUP BY 1");
                        }}}},
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                // The account range applies to the listed four-character codes and not to the
                // voucher lines, so the sum of a listed account is complete, sub-accounts
                // included.
                run.range(w, ReportPanel::Account, "a.ACCOUNT_ID");
                // An account without a work row gets NULL from the LEFT JOIN; 0 is put in before
                // the balance is split, as splitColumn() needs a number to compare.
                auto zero = [](const char* c) { return QStringLiteral("COALESCE(t.%1, 0)").arg(QLatin1String(c)); };
                // The length test keeps the sub-accounts out of the list, since their amounts are
                // already in the general account's row. A work row whose four-character code is
                // not in ACCOUNTS finds no partner and is not printed.
                return w.statement(
                    QStringLiteral(
                        "SELECT a.ACCOUNT_ID, a.ACCOUNT_NAME, a.ACCOUNT_ID AS ACCOUNT_SUBJECT, a.ACCOUNT_NAME AS "
                        "ACCOUNT_SUBJECTS, %1 AS BEFORE_RAMT, %2 AS BEFORE_DAMT, %3 AS BEFORE_CAMT, %4 AS THIS_RAMT, "
                        "%5 AS THIS_DAMT, %6 AS THIS_DCOUNT, %7 AS THIS_CCOUNT, %8 AS THIS_CAMT, %9 AS END_RAMT, ")
                            .arg(zero("BEFORE_RAMT"), splitColumn(zero("BEFORE_RAMT"), true),
                                 splitColumn(zero("BEFORE_RAMT"), false), zero("THIS_RAMT"), zero("THIS_DAMT"),
                                 zero("THIS_DCOUNT"), zero("THIS_CCOUNT"), zero("THIS_CAMT"), zero("END_RAMT")) +
                        QStringLiteral("%1 AS END_DAMT, %2 AS END_CAMT FROM ACCOUNTS a LEFT JOIN {WORK} t ON t.G = "
                                       "a.ACCOUNT_ID WHERE CHAR_LENGTH(a.ACCOUNT_ID) = 4")
                            .arg(splitColumn(zero("END_RAMT"), true), splitColumn(zero("END_RAMT"), false)),
                    "ORDER BY a.ACCOUNT_ID");
            },
        .header = {fixedHeader(core::header::Title, "試算表"), periodHeader(),
                   rangeOnly(core::header::Filter1, ReportPanel::Depart),
                   rangeOnly(core::header::Filter2, ReportPanel::Account)},
        .layout = {.columns = {{"ACCOUNT_ID", "科目代號", 20},
                               {"ACCOUNT_NAME", "科目名稱", 45},
                               {"BEFORE_DAMT", "期初借方", 32, ColumnKind::Amount, true},
                               {"BEFORE_CAMT", "期初貸方", 32, ColumnKind::Amount, true},
                               {"THIS_DAMT", "本期借方", 32, ColumnKind::Amount, true},
                               {"THIS_CAMT", "本期貸方", 32, ColumnKind::Amount, true},
                               {"END_DAMT", "期末借方", 32, ColumnKind::Amount, true},
                               {"END_CAMT", "期末貸方", 32, ColumnKind::Amount, true}},
                   .landscape = true,
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "部門區間：{DBPipeline2.SField_3}",
                                   "科目區間：{DBPipeline2.SField_4}"}},
    };
}

// --- profit and loss ---------------------------------------------------------------------------------

/// A section of the income statement: its account class, place and label, and whether its amounts
/// count against the net income.
struct Section {
    const char* klass;
    // With group2 this forms the leading sort key of the statement, so these codes, and not the
    // class digit, decide where a section stands.
    const char* group1;
    const char* group2;
    // Printed as the heading of the section, because the layout groups on ACC_GROUP3, which is
    // filled from it.
    const char* label;
    bool against;
};
// Sorting by the two codes puts 4 before 5 under "0", 6 alone under "1", and 7 before 8 under "2".
// A new class needs a row here and also a place in the class lists written out in the SQL of the
// reports.
const Section kSections[] = {
    {"4", "0", "00", "【營業收入類】", false},  {"5", "0", "01", "【營業成本類】", true},
    {"6", "1", "00", "【營業費用類】", true},   {"7", "2", "00", "【營業外收益類】", false},
    {"8", "2", "01", "【營業外費用類】", true},
};

/// "CASE x WHEN k THEN CAST(v AS VARCHAR(n)) ... END" over the sections.
template <class Pick> QString bySection(const QString& klass, int width, Pick pick)
{
    // Casting every branch to one width gives the column a single type, whatever the lengths of
    // the texts. The width must hold the longest text picked. There is no ELSE, so a class outside
    // the table gives NULL; the caller filters its rows to the five classes first.
    QString s = "CASE " + klass;
    for (const Section& sec : kSections)
        s += QStringLiteral(" WHEN '%1' THEN CAST('%2' AS VARCHAR(%3))")
                 .arg(QLatin1String(sec.klass), QString::fromUtf8(pick(sec)))
                 .arg(width);
    return s + " END";
}

// Costs and expenses are positive on their own normal side and so have to be turned round before
// they are added to income. Sales of 1000 in class 4 and costs of 600 in class 5 become 1000 and
// -600, and a plain sum gives the net 400.
QString signedForNetIncome(const QString& klass, const QString& amount)
{
    return QStringLiteral("CASE WHEN %1 IN ('5','6','8') THEN -%2 ELSE %2 END").arg(klass, amount);
}

// The inner query sums the lines by class, department and account; the outer one adds section
// texts, the account name and the amounts signed for net income. THIS_AMT and ALL_AMT stay as the
// account shows them, while THIS_RAMT and ALL_RAMT are the ones that can be added across sections.
core::ReportDescription profitAndLoss()
{
    return {
        .number = "3001005",
        .title = "損益表",
        .panels = {ReportPanel::Depart},
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                const QString within = run.periodPiece(w, "BILL_DATE");
                // The year runs from the first day of the from-date's year; a blank from-date reaches back.
                const QString yearStart = core::isBlankDate(run.iniDate) ? QString() : run.iniDate.left(5) + "01/01";
                // A from-date of 2024/03/15 with a to-date of 2024/03/31 gives 2024/01/01 to
                // 2024/03/31: left(5) keeps "2024/" with its slash. If the range crosses into the
                // next year, the cumulative column still starts in the year of the from-date.
                const QString year = yearStart.isEmpty()
                                         ? upToEnd(w, run)
                                         : "BILL_DATE >= " + w.bind(yearStart) + " AND " + upToEnd(w, run);
                // The outer WHERE stops at the to-date only, because the period and the year to
                // date are picked apart inside the sums. An account whose lines all lie before the
                // year therefore still has a row, with zeros.
                const QString end = upToEnd(w, run);
                // The account name is looked up outside the grouping, with FIRST 1, so that it can
                // neither split nor multiply the summed rows.
                QString sql =
                    QStringLiteral("SELECT %1 AS ACC_GROUP1, %2 AS ACC_GROUP2, %3 AS ACC_GROUP3, x.ACCOUNT_ID, (SELECT "
                                   "FIRST 1 ACCOUNT_NAME FROM ACCOUNTS WHERE ACCOUNT_ID = x.ACCOUNT_ID) AS "
                                   "ACCOUNT_NAME, x.DEPART_ID, x.THIS_AMT, x.ALL_AMT, %4 AS THIS_RAMT, %5 AS ALL_RAMT "
                                   "FROM (SELECT %6 AS K, DEPART_ID, ACCOUNT_ID, SUM(CASE WHEN %7 THEN R_AMOUNT ELSE 0 "
                                   "END) AS THIS_AMT, SUM(CASE WHEN %8 THEN R_AMOUNT ELSE 0 END) AS ALL_AMT FROM %9 "
                                   "WHERE %6 IN ('4','5','6','7','8') AND ")
                        .arg(bySection("x.K", 10, [](const Section& s) { return s.group1; }),
                             bySection("x.K", 10, [](const Section& s) { return s.group2; }),
                             bySection("x.K", 20, [](const Section& s) { return s.label; }),
                             signedForNetIncome("x.K", "x.THIS_AMT"), signedForNetIncome("x.K", "x.ALL_AMT"),
                             head("ACCOUNT_ID", 1), within, year, kLines) +
                    end;
                // The SQL built so far ends inside the open subquery, so the department condition
                // joins the inner WHERE. The tail then groups, closes the bracket and sorts the
                // outer rows.
                departs(w, run, "DEPART_ID");
                return w.statement(sql, "GROUP BY 1, 2, 3) x ORDER BY 1, 2, 3, 4");
            },
        .header = {fixedHeader(core::header::Title, "損益表"), periodHeader(),
                   rangeOnly(core::header::Filter1, ReportPanel::Depart)},
        .layout = {.columns = {{"ACCOUNT_ID", "科目代號", 22},
                               {"ACCOUNT_NAME", "科目名稱", 48},
                               {"DEPART_ID", "部門", 18},
                               {"THIS_AMT", "本期金額", 28, ColumnKind::Amount},
                               {"ALL_AMT", "本年累計", 28, ColumnKind::Amount},
                               {"THIS_RAMT", "本期損益", 23, ColumnKind::Amount, true},
                               {"ALL_RAMT", "累計損益", 23, ColumnKind::Amount, true}},
                   .groups = {{"ACC_GROUP3", "類別", {}}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "部門區間：{DBPipeline2.SField_3}"}},
    };
}

// --- balance sheet -----------------------------------------------------------------------------------

struct Group {
    const char* code; ///< the first two characters of its accounts
    const char* name;
    const char* klass;
};
// These codes are also the filter of balanceRows(): an account whose first two characters are not
// listed here does not reach the balance sheet. An account such as 1101 falls under "11".
const Group kGroups[] = {{"11", "流動資產", "1"}, {"12", "基金", "1"},     {"13", "長期投資", "1"},
                         {"14", "固定資產", "1"}, {"15", "無形資產", "1"}, {"19", "其它資產", "1"},
                         {"21", "流動負債", "2"}, {"22", "長期負債", "2"}, {"29", "其它負債", "2"},
                         {"31", "資本", "3"},     {"32", "公債", "3"},     {"33", "盈餘", "3"}};

struct ClassTexts {
    const char* klass;
    // Classes 2 and 3 share this text on purpose: the report form groups on it, so liabilities and
    // equity come under one total that stands against the assets.
    const char* side;
    const char* total;
    const char* label;
};
const ClassTexts kClasses[] = {{"1", "資產", "資產總額", "【資產類】"},
                               {"2", "負債及業主權益", "負債總額", "【負債類】"},
                               {"3", "負債及業主權益", "淨值總額", "【業主權益類】"}};

// Works as bySection() does, over the three balance-sheet classes. A class outside them gives
// NULL, which does not arise here, as the groups begin with 1, 2 or 3.
template <class Pick> QString byClass(const QString& klass, int width, Pick pick)
{
    QString s = "CASE " + klass;
    for (const ClassTexts& c : kClasses)
        s += QStringLiteral(" WHEN '%1' THEN CAST('%2' AS VARCHAR(%3))")
                 .arg(QLatin1String(c.klass), QString::fromUtf8(pick(c)))
                 .arg(width);
    return s + " END";
}

QString baseDate(const ReportRun& run)
{
    return run.option("ED_BaseDate");
}

/// The balance sheet's rows: the groups' accounts at the base date, then the earnings rows;
/// `sides` "1" the assets, "23" the liabilities and equity, empty all.
ReportStatement balanceRows(const ReportRun& run, const QString& sides)
{
    core::ReportConditions w;
    // A blank base date is compared as typed: no line is dated up to it.
    const QString base = w.bind(baseDate(run));
    // left(8) keeps year and month with both slashes, so 2024/05/20 gives 2024/05/01. The two
    // earnings rows share this bound, one below it and one from it on, so that no line is counted
    // in both or in neither.
    const QString monthStart = w.bind(baseDate(run).left(8) + "01");
    // One loop over the groups builds both the CASE that names them and the IN list that selects
    // them, so a group that is selected always has its name.
    QString groupNames = "CASE x.G";
    QStringList codes;
    for (const Group& g : kGroups) {
        groupNames += QStringLiteral(" WHEN '%1' THEN CAST('%2' AS VARCHAR(30))")
                          .arg(QLatin1String(g.code), QString::fromUtf8(g.name));
        codes << QStringLiteral("'%1'").arg(QLatin1String(g.code));
    }
    groupNames += " END";
    // The class comes from the first character of the group code and not from the account, so the
    // earnings rows, which carry '33', are placed in class 3 like the other equity accounts.
    const QString klass = head("x.G", 1);
    // Used inside the earnings branches, where it is summed line by line. It shares its sign rule
    // with the profit and loss statement, which keeps the two reports in agreement about the net
    // income.
    const QString net = signedForNetIncome(head("ACCOUNT_ID", 1), "R_AMOUNT");
    // The earnings are the net income of every income-statement line, as the profit and loss
    // statement counts it: before the base date's month (3331) and from its start to the base date (3332).
    auto earnings = [&](int seq, const char* account, const char* name, const QString& dates) {
        // Must return the same six columns in the same order as the first branch of the union:
        // group, sequence, department, account, name, amount. Grouping makes one row for each
        // department with matching lines, and no row at all when there are none. The department
        // range goes in as text, since a condition collected in w would land behind the whole
        // derived table.
        return QStringLiteral(" UNION ALL SELECT '33', %1, DEPART_ID, CAST('%2' AS VARCHAR(20)), CAST('%3' AS "
                              "VARCHAR(50)), SUM(%4) FROM %5 WHERE %6 IN ('4','5','6','7','8') AND %7%8 GROUP BY 1, "
                              "2, 3, 4, 5")
            .arg(QString::number(seq), QLatin1String(account), QString::fromUtf8(name), net, kLines,
                 head("ACCOUNT_ID", 1), dates, run.rangePiece(w, ReportPanel::Depart, "DEPART_ID"));
    };
    // Every balance is summed on its account's normal side already (a loan owed is a positive
    // liability), so the listed amount is the balance as it stands, as the side totals add it.
    QString sql =
        QStringLiteral("SELECT %1 AS ACC_LR, %2 AS ACC_GROUP1, CAST(%3 AS VARCHAR(10)) AS ACC_GROUP2, %4 AS "
                       "ACC_GROUP2_NAME, CAST(x.G AS VARCHAR(10)) AS ACC_GROUP3, %5 AS ACC_GROUP3_NAME, x.DEPART_ID, "
                       "x.ACCOUNT_ID, x.ACCOUNT_NAME, x.AMT, x.AMT AS R_AMT "
                       "FROM (SELECT %6 AS G, 0 AS SEQ, DEPART_ID, ACCOUNT_ID, ACCOUNT_NAME, SUM(CASE WHEN BILL_DATE "
                       "<= %7 THEN R_AMOUNT ELSE 0 END) AS AMT FROM %8 WHERE %6 IN (%9)")
            .arg(byClass(klass, 30, [](const ClassTexts& c) { return c.side; }),
                 byClass(klass, 30, [](const ClassTexts& c) { return c.total; }), klass,
                 byClass(klass, 30, [](const ClassTexts& c) { return c.label; }), groupNames, head("ACCOUNT_ID", 2),
                 base, kLines, codes.join(','));
    // The date test stands inside the SUM, so an account with lines only after the base date is
    // still listed, with 0. The name is part of the grouping: an account whose lines carry two
    // names gives two rows.
    sql += run.rangePiece(w, ReportPanel::Depart, "DEPART_ID") + " GROUP BY 1, 2, 3, 4, 5";
    // For a base date of 2024/05/20 this row takes the lines up to the end of April 2024 and the
    // next one those from 2024/05/01 to 2024/05/20, both days included.
    sql += earnings(1, "3331", "累計盈餘", "BILL_DATE < " + monthStart);
    sql += earnings(2, "3332", "本期損益", "BILL_DATE BETWEEN " + monthStart + " AND " + base);
    // The choice of sides is made outside the union, so it applies to the earnings rows too: they
    // leave the asset side and stay with liabilities and equity.
    sql += ") x";
    if (sides == "1")
        sql += " WHERE " + klass + " = '1'";
    else if (!sides.isEmpty())
        sql += " WHERE " + klass + " <> '1'";
    // The sequence comes first, so the earnings follow the ordinary accounts. As '33' is the last
    // group of the last class, they continue the equity section instead of opening it a second
    // time.
    return w.statement(sql, " ORDER BY x.SEQ, x.G, x.DEPART_ID, x.ACCOUNT_ID, x.ACCOUNT_NAME");
}

bool accountForm(const ReportRun& run)
{
    // The option holds the index of the chosen item as text. Anything but "1", an unset option
    // included, means the account form, the first item.
    return run.option("RadioGroup1") != "1";
}

// One description serves both forms. The account form fills rows with the assets and rows3 with
// liabilities and equity; the report form puts all classes into rows and returns an empty
// statement for rows3. The rows, title and template all ask accountForm(), so they switch
// together.
core::ReportDescription balanceSheet()
{
    const std::vector<core::ReportColumn> columns{{"ACC_GROUP3_NAME", "類別", 26},
                                                  {"ACCOUNT_ID", "科目代號", 22},
                                                  {"ACCOUNT_NAME", "科目名稱", 60},
                                                  {"DEPART_ID", "部門", 22},
                                                  {"AMT", "金額", 30, ColumnKind::Amount, true},
                                                  {"R_AMT", "表列金額", 30, ColumnKind::Amount}};
    // The third part has the same columns as the main one, because both are filled by
    // balanceRows() and differ only in the sides chosen.
    const core::ReportLayout layout{
        .columns = columns,
        .third = columns,
        .thirdCaption = "負債及業主權益",
        .headerLines = {"日期基準：{DBPipeline2.SField_2}", "部門區間：{DBPipeline2.SField_3}"}};
    // Copied from the account form, so that columns and header lines stay alike, and then changed.
    // The third part is cleared because this form has no rows3 to print in it.
    core::ReportLayout reportForm = layout;
    reportForm.third.clear();
    // Assets on one side, liabilities and equity on the other: each side is totalled on its own,
    // as the account form prints them, never added together.
    reportForm.groups = {{.field = "ACC_LR", .caption = "", .footer = "{ACC_LR}合計"}, {"ACC_GROUP2_NAME", "類別", {}}};
    reportForm.reportTotal = false;
    // There is no from-to period: the single base date takes its place, in the option and in the
    // period field of the header. The names returned by templateName must match the keys in
    // variants, as they tie the chosen form to its layout.
    return {
        .number = "3001008",
        .title = "帳戶式資產負債表",
        .menuName = "資產負債表",
        .period = false,
        .panels = {ReportPanel::Depart},
        .options = {{.kind = core::ReportOption::Date, .name = "ED_BaseDate", .caption = "日期基準"},
                    {.kind = core::ReportOption::Choice,
                     .name = "RadioGroup1",
                     .caption = "格式",
                     .items = {"帳戶式", "報告式"}}},
        .rows = [](const ReportRun& run) { return balanceRows(run, accountForm(run) ? "1" : ""); },
        .rows3 = [](const ReportRun& run) { return accountForm(run) ? balanceRows(run, "23") : ReportStatement{}; },
        .header = {{core::header::Title,
                    [](const ReportRun& run) {
                        return QVariant(accountForm(run) ? "帳戶式資產負債表" : "報告式資產負債表");
                    }},
                   {core::header::Period, [](const ReportRun& run) { return QVariant(baseDate(run)); }},
                   rangeOnly(core::header::Filter1, ReportPanel::Depart)},
        .templateName = [](const ReportRun& run) { return QString(accountForm(run) ? "3001008_0" : "3001008_1"); },
        .layout = layout,
        .variants = {{"3001008_0", layout}, {"3001008_1", reportForm}},
    };
}

// --- journal and ledgers -------------------------------------------------------------------------------

const QString kVoucherColumns = QStringLiteral(
    "a.MASTERBILLID, a.BILL_DATE, a.FLAG, a.BILL_TYPE, CASE WHEN a.BILL_TYPE = '0' THEN '轉帳傳票' WHEN a.BILL_TYPE = "
    "'1' THEN '現金收入' WHEN a.BILL_TYPE = '2' THEN '現金支出' END AS BILL_CTYPE, a.EMPLOYEE_ID, a.EMPLOYEE_NAME, "
    "a.DEPART_ID, a.DEPART_NAME, a.SOURCE_TYPE, a.SOURCE_MEMO, a.SOURCE_ID, a.D_TAMT, a.C_TAMT, a.ACC_CLASS, "
    "a.CHECK_USER, a.AGREE_YN, a.NOTE, a.MONEY_ID, a.MONEY_NAME, a.MONEY_RATE, b.KEYINTIME, b.ITEM_NO, b.PROC_CODE, "
    "b.CORD_NO, b.CORD_NAME, b.ACCOUNT_ID, b.ACCOUNT_NAME, b.ACCOUNT_ENAME, b.REMARK, b.D_AMT, b.C_AMT, b.MONEY_ID, "
    "b.MONEY_RATE, b.AMOUNT, b.R_AMOUNT, b.CODE1");
// An inner join: a voucher without lines does not appear in the books, and neither does a line
// without its voucher.
const QString kVoucherJoin = QStringLiteral(
    " FROM ACCOUNTVOUCHER_MASTER a INNER JOIN ACCOUNTVOUCHER_DETAIL b ON a.MASTERBILLID = b.MASTERBILLID");
// Starts with a comma, so it has to follow a first sort column. That first column must be the one
// the layout groups on, or the same group would be opened several times. Within a voucher CORD_NO
// puts the debit lines, '1', before the credit lines, '2'.
const QString kBookOrder = QStringLiteral(",a.BILL_DATE,a.MASTERBILLID,b.CORD_NO,b.KEYINTIME");

// Shared by the journal, both ledgers and the cash book; a change here shows in all four, and a
// new column must be in kVoucherColumns to have a value.
const std::vector<core::ReportColumn> kBookColumns{
    {"BILL_DATE", "日期", 20},
    {"MASTERBILLID", "傳票編號", 30},
    {"ACCOUNT_ID", "科目代號", 20},
    {"ACCOUNT_NAME", "科目名稱", 34},
    {"REMARK", "摘要", 38},
    {"D_AMT", "借方金額", 24, ColumnKind::Amount, true},
    {"C_AMT", "貸方金額", 24, ColumnKind::Amount, true},
};

// Lists the voucher lines themselves, with no work table and no opening balance. The dates and
// departments are tested on the master, so a voucher is taken or left with all its lines.
core::ReportDescription journal()
{
    return {
        .number = "3001001",
        .title = "日記帳",
        .panels = {ReportPanel::Depart},
        .options = {{.kind = core::ReportOption::Check, .name = "CheckBox1", .caption = "包含現金傳票"}},
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                run.period(w, "a.BILL_DATE");
                departs(w, run, "a.DEPART_ID");
                // Type '0' is the transfer voucher; '1' and '2' are cash receipts and payments.
                // Unless the box is ticked, only transfers are listed.
                if (run.option("CheckBox1") != "1")
                    w.add("a.BILL_TYPE = '0'");
                // "WHERE 1=1" gives the collected conditions something to be joined to, even when
                // no condition was added.
                return w.statement("SELECT " + kVoucherColumns + kVoucherJoin + " WHERE 1=1",
                                   "ORDER BY a.DEPART_ID" + kBookOrder);
            },
        .header = {fixedHeader(core::header::Title, "日記帳"), periodHeader(),
                   rangeOnly(core::header::Filter1, ReportPanel::Depart)},
        .layout = {.columns = kBookColumns,
                   .groups = {{"DEPART_ID", "部門", "DEPART_NAME"}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "部門區間：{DBPipeline2.SField_3}"}},
    };
}

/// The general ledger (by the four-character general account) or the detail ledger (by account):
/// the period's lines of the accounts with each account's balance before the period, of every
/// department and voucher type.
core::ReportDescription ledger(bool general)
{
    // This expression is selected, sorted on and joined to the work table's G, so it must yield
    // the same code as key does below. The two differ in form because the book reads the detail
    // table under the alias b and the work table reads it without one.
    const QString account = general ? "CAST(" + head("b.ACCOUNT_ID", 4) + " AS VARCHAR(4))" : "b.ACCOUNT_ID";
    const QString key = general ? head("ACCOUNT_ID", 4) : "ACCOUNT_ID";
    const char* number = general ? "3001002" : "3001003";
    const char* title = general ? "總分類帳" : "明細分類帳";
    // The lambdas below capture general, account and key by value, since they run after this
    // function has returned and its locals are gone.
    return {
        .number = number,
        .title = title,
        .panels = {ReportPanel::Depart, ReportPanel::Account},
        .workTables = {{general ? "GL" : "SL",
                        {"G = ACCOUNTS.ACCOUNT_ID NOT NULL PRIMARY KEY", "NAME = ACCOUNTS.ACCOUNT_NAME",
                         "AMT DOUBLE PRECISION"},
                        {[key](const ReportRun& run) {
                            core::ReportConditions w;
                            const QString pre = before(w, run);
                            // Lines up to the to-date are taken, not just the earlier ones, so
                            // that an account first used within the period also has a work row,
                            // with its name and an opening balance of 0. The name is looked up by
                            // the grouped key, which for the general ledger gives the name of the
                            // four-character account and not that of a sub-account.
                            const QString sql =
                                QStringLiteral("INSERT INTO {WORK} SELECT g.G, (SELECT FIRST 1 ACCOUNT_NAME FROM "
                                               "ACCOUNTS WHERE ACCOUNT_ID = g.G), g.AMT FROM (SELECT %1 AS G, "
                                               "SUM(CASE WHEN %2 THEN R_AMOUNT ELSE 0 END) AS AMT FROM %3 WHERE "
                                               "ACCOUNT_ID IS NOT NULL AND %4 GROUP BY 1) g")
                                    .arg(key, pre, kLines, upToEnd(w, run));
                            return w.statement(sql);
                        }}}},
        .rows =
            [general, account](const ReportRun& run) {
                core::ReportConditions w;
                run.period(w, "a.BILL_DATE");
                departs(w, run, "a.DEPART_ID");
                const core::RangeValue& r = run.range(ReportPanel::Account);
                const QString shortAccount = head("b.ACCOUNT_ID", 4);
                if (general) {
                    // The bounds' general accounts are taken whole, with all their sub-accounts.
                    if (r.choice == core::RangeBetween) {
                        // With bounds of 1101001 and 1102 the general ledger takes everything from
                        // 1101 to 1102, 1102005 included; compared as a full code, "1102005" would
                        // sort after "1102" and be lost. A blank bound leaves its side open.
                        if (!r.from.trimmed().isEmpty())
                            w.add(shortAccount + " >= " + w.bind(r.from.trimmed().left(4)));
                        if (!r.to.trimmed().isEmpty())
                            w.add(shortAccount + " <= " + w.bind(r.to.trimmed().left(4)));
                    }
                } else {
                    run.range(w, ReportPanel::Account, "b.ACCOUNT_ID");
                }
                // The opening balance is repeated on each line of its account. It belongs to the
                // account and must not be added up over the lines. The LEFT JOIN keeps a line even
                // if its account has no work row, with an opening of 0.
                return w.statement("SELECT " + account +
                                       " AS ACCOUNT_SUBJECT, t.NAME AS ACCOUNT_SUBJECTS, "
                                       "COALESCE(t.AMT, 0) AS BEFORE_AMT, " +
                                       kVoucherColumns + kVoucherJoin + " LEFT JOIN {WORK} t ON t.G = " + account +
                                       " WHERE 1=1",
                                   "ORDER BY 1" + kBookOrder);
            },
        .header = {fixedHeader(core::header::Title, title), periodHeader(),
                   rangeOnly(core::header::Filter1, ReportPanel::Depart),
                   rangeOnly(core::header::Filter2, ReportPanel::Account)},
        .showStatement = general,
        .layout = {.columns = kBookColumns,
                   .groups = {{"ACCOUNT_SUBJECT", "科目", "ACCOUNT_SUBJECTS"}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "部門區間：{DBPipeline2.SField_3}",
                                   "科目區間：{DBPipeline2.SField_4}"}},
    };
}

// Works like the trial balance, but by full account code: nothing is rolled up, and an amount
// posted to 1101001 shows on that account and not on 1101. Balances stay on the normal side in one
// column, so one on the other side is negative.
core::ReportDescription accountBalances()
{
    return {
        .number = "3001011",
        .title = "科目餘額表",
        .panels = {ReportPanel::Depart, ReportPanel::Account},
        .workTables = {{"BAL",
                        {"G = ACCOUNTS.ACCOUNT_ID NOT NULL PRIMARY KEY", "BEFORE_RAMT DOUBLE PRECISION",
                         "THIS_AMT DOUBLE PRECISION", "END_AMT DOUBLE PRECISION"},
                        {[](const ReportRun& run) {
                            core::ReportConditions w;
                            // %1 and %3 are used twice, in the sums and in the WHERE, which drops
                            // lines that could add to none of the columns. The select order must
                            // follow the work table's columns, since the INSERT does not name
                            // them.
                            const QString sql =
                                QStringLiteral(
                                    "INSERT INTO {WORK} SELECT ACCOUNT_ID, SUM(CASE WHEN %1 THEN R_AMOUNT "
                                    "ELSE 0 END), SUM(CASE WHEN %2 THEN R_AMOUNT ELSE 0 END), SUM(CASE WHEN "
                                    "%3 THEN R_AMOUNT ELSE 0 END) FROM %4 WHERE ACCOUNT_ID IS NOT NULL AND (%1 OR %3)")
                                    .arg(before(w, run), run.periodPiece(w, "BILL_DATE"), upToEnd(w, run), kLines);
                            departs(w, run, "DEPART_ID");
                            return w.statement(sql, "GROUP BY 1");
                        }}}},
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                run.range(w, ReportPanel::Account, "a.ACCOUNT_ID");
                // Starting from ACCOUNTS lists accounts without movements too, with zeros in place
                // of the missing sums. The department was applied when the work table was filled
                // and has no part here.
                return w.statement("SELECT a.ACCOUNT_ID, a.ACCOUNT_NAME, a.ACCOUNT_ENAME, COALESCE(t.BEFORE_RAMT, 0) "
                                   "AS BEFORE_RAMT, COALESCE(t.THIS_AMT, 0) AS THIS_AMT, COALESCE(t.END_AMT, 0) AS "
                                   "END_AMT FROM ACCOUNTS a LEFT JOIN {WORK} t ON t.G = a.ACCOUNT_ID WHERE 1=1",
                                   "ORDER BY a.ACCOUNT_ID");
            },
        .header = {fixedHeader(core::header::Title, "科目餘額表"), periodHeader(),
                   rangeOnly(core::header::Filter1, ReportPanel::Depart),
                   rangeOnly(core::header::Filter2, ReportPanel::Account)},
        .layout = {.columns = {{"ACCOUNT_ID", "科目代號", 24},
                               {"ACCOUNT_NAME", "科目名稱", 58},
                               {"BEFORE_RAMT", "期初餘額", 32, ColumnKind::Amount},
                               {"THIS_AMT", "本期異動", 32, ColumnKind::Amount, true},
                               {"END_AMT", "期末餘額", 32, ColumnKind::Amount}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "部門區間：{DBPipeline2.SField_3}",
                                   "科目區間：{DBPipeline2.SField_4}"}},
    };
}

/// The cash account is the setting "cash"; without it the book has no lines.
const QString kCashAccount = QStringLiteral("(SELECT FIRST 1 PARAM_VALUE FROM PARAM_DEFINE WHERE PARAM_ID = 'cash')");

// The lines of the one cash account in the period, with the cash balance before it. Unlike the
// ledgers it needs no work table, as there is a single opening balance to find.
core::ReportDescription cashBook()
{
    return {
        .number = "3001012",
        .title = "現金簿",
        .panels = {ReportPanel::Depart},
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                // The opening balance counts the cash lines of every department before the period.
                const QString opening = QStringLiteral("(SELECT COALESCE(SUM(R_AMOUNT), 0) FROM %1 WHERE ACCOUNT_ID = "
                                                       "%2 AND %3)")
                                            .arg(kLines, kCashAccount, before(w, run));
                run.period(w, "a.BILL_DATE");
                departs(w, run, "a.DEPART_ID");
                // RDB$DATABASE is Firebird's system table with exactly one row, so the cross join
                // adds the opening balance to the lines without multiplying them. The header line
                // takes BEFORE_CASH from these rows, so a period without cash lines has no row to
                // carry it. The SQL ends in the account test, to which the period and departments
                // are added.
                return w.statement("SELECT c.BEFORE_CASH, " + kVoucherColumns + " FROM (SELECT " + opening +
                                       " AS BEFORE_CASH FROM RDB$DATABASE) c CROSS JOIN ACCOUNTVOUCHER_MASTER a "
                                       "INNER JOIN ACCOUNTVOUCHER_DETAIL b ON a.MASTERBILLID = b.MASTERBILLID WHERE "
                                       "b.ACCOUNT_ID = " +
                                       kCashAccount,
                                   "ORDER BY a.DEPART_ID" + kBookOrder);
            },
        .header = {fixedHeader(core::header::Title, "現金簿"), periodHeader(),
                   rangeOnly(core::header::Filter1, ReportPanel::Depart)},
        .layout = {.columns = kBookColumns,
                   .groups = {{"DEPART_ID", "部門", "DEPART_NAME"}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "部門區間：{DBPipeline2.SField_3}",
                                   "期初現金：{BEFORE_CASH}"}},
    };
}

// --- costs and expenses --------------------------------------------------------------------------------

core::ReportDescription costsByMonth()
{
    // The month columns are named AMT_01 to AMT_12, padded to two digits, in four places: the work
    // table, the printed columns, and the source and alias in the rows query. The names must agree
    // in all of them.
    QStringList columns{"G = ACCOUNTS.ACCOUNT_ID NOT NULL PRIMARY KEY"};
    for (int m = 1; m <= 12; ++m)
        columns << QStringLiteral("AMT_%1 DOUBLE PRECISION").arg(m, 2, 10, QLatin1Char('0'));
    std::vector<core::ReportColumn> printed{{"ACCOUNT_ID", "科目", 16}, {"ACCOUNT_NAME", "名稱", 29}};
    for (int m = 1; m <= 12; ++m)
        printed.push_back({QStringLiteral("AMT_%1").arg(m, 2, 10, QLatin1Char('0')), QStringLiteral("%1月").arg(m), 19,
                           ColumnKind::Amount, true});
    return {
        .number = "3001013",
        .title = "成本費用統計表",
        .period = false,
        .panels = {ReportPanel::Depart},
        .options = {{.kind = core::ReportOption::Year, .name = "Ed_Year", .caption = "統計年度"}},
        .workTables = {{"CEM", columns, {[](const ReportRun& run) {
                            core::ReportConditions w;
                            // Dates compare as text, so day 31 closes every month; a short year matches nothing.
                            const QString year = run.option("Ed_Year");
                            // The twelve sums are inserted by position behind the account, so the
                            // loop has to run in the order of the work table's columns.
                            QStringList sums;
                            for (int m = 1; m <= 12; ++m) {
                                // Year 2024 and month 3 give "2024/03/", to which the first and
                                // last day are added: 2024/03/01 to 2024/03/31. Without the
                                // padding "2024/3/" would not compare properly with the stored
                                // text.
                                const QString month =
                                    QStringLiteral("%1/%2/").arg(year).arg(m, 2, 10, QLatin1Char('0'));
                                sums << QStringLiteral("SUM(CASE WHEN BILL_DATE BETWEEN %1 AND %2 THEN R_AMOUNT "
                                                       "ELSE 0 END)")
                                            .arg(w.bind(month + "01"), w.bind(month + "31"));
                            }
                            // The yearly bound repeats what the months already test, but it keeps
                            // lines of other years out of the grouping, so that they make no work
                            // rows filled with zeros.
                            const QString sql =
                                QStringLiteral("INSERT INTO {WORK} SELECT ACCOUNT_ID, %1 FROM %2 WHERE ACCOUNT_ID "
                                               "IS NOT NULL AND %3 IN ('5','6') AND BILL_DATE BETWEEN %4 AND %5")
                                    .arg(sums.join(", "), kLines, head("ACCOUNT_ID", 1), w.bind(year + "/01/01"),
                                         w.bind(year + "/12/31"));
                            departs(w, run, "DEPART_ID");
                            return w.statement(sql, "GROUP BY 1");
                        }}}},
        .rows =
            [](const ReportRun&) {
                QStringList months;
                for (int m = 1; m <= 12; ++m)
                    months << QStringLiteral("COALESCE(t.AMT_%1, 0) AS AMT_%1").arg(m, 2, 10, QLatin1Char('0'));
                // Nothing depends on the user's choices here, as year and department are already
                // in the work table, so the statement is built directly with no bound values. The
                // class filter must match the one that fills the table: a class added there alone
                // would not be listed, and one added here alone would show zeros.
                return ReportStatement{"SELECT a.ACCOUNT_ID, a.ACCOUNT_NAME, a.ACCOUNT_ENAME, " + months.join(", ") +
                                           " FROM ACCOUNTS a LEFT JOIN {WORK} t ON t.G = a.ACCOUNT_ID WHERE " +
                                           head("a.ACCOUNT_ID", 1) + " IN ('5','6') ORDER BY a.ACCOUNT_ID",
                                       {}};
            },
        .header = {fixedHeader(core::header::Title, "成本費用統計表"),
                   {core::header::Period, [](const ReportRun& run) { return QVariant(run.option("Ed_Year")); }},
                   rangeOnly(core::header::Filter1, ReportPanel::Depart)},
        .layout = {.columns = printed,
                   .landscape = true,
                   .headerLines = {"統計年度：{DBPipeline2.SField_2}", "部門區間：{DBPipeline2.SField_3}"}},
    };
}

/// Each account's share of the period's total in percent, rounded half to even at two decimals;
/// without a positive total no account has one.
void costShares(data::ClientDataSet& rows, const ReportRun&)
{
    // Two passes are needed, because the total must be known before the first share can be
    // written. It covers all the listed classes together, so the shares are of the whole report
    // and not of the group.
    double total = 0;
    for (rows.first(); !rows.eof(); rows.next())
        total += rows.fieldByName("THIS_AMT")->asFloat();
    // This also avoids a division by zero. THIS_PERS then stays NULL, as the query delivered it,
    // so the column prints empty and not as 0.
    if (total <= 0)
        return;
    for (rows.first(); !rows.eof(); rows.next()) {
        rows.edit();
        // Multiplying by 10000 and dividing by 100 after rounding leaves two decimals: 2469 of
        // 20000 gives 1234.5, which rounds to the even 1234 and so to 12.34. Rounded shares need
        // not add up to 100: three equal accounts get 33.33 each, 99.99 together. nearbyint
        // follows the current rounding mode, which is half to even by default.
        rows.fieldByName("THIS_PERS")
            ->setAsFloat(std::nearbyint(rows.fieldByName("THIS_AMT")->asFloat() * 10000 / total) / 100);
        rows.post();
    }
    // The second pass leaves the cursor behind the last row; it is put back so that whoever reads
    // the rows next starts at the top.
    rows.first();
}

// Three steps: the work table sums the period by account, the rows query lists the accounts of
// classes 5, 6 and 8 with an empty percentage, and costShares() fills that in once the rows are
// loaded. Class 8 is included here, while the monthly table stops at 5 and 6.
core::ReportDescription costsOfPeriod()
{
    return {
        .number = "3001014",
        .title = "期間成本費用分析表",
        .panels = {ReportPanel::Depart},
        .workTables = {{"CEP",
                        {"G = ACCOUNTS.ACCOUNT_ID NOT NULL PRIMARY KEY", "AMT DOUBLE PRECISION"},
                        {[](const ReportRun& run) {
                            core::ReportConditions w;
                            // There is no opening or closing balance to show, so the period can
                            // filter the lines directly instead of standing inside a CASE.
                            const QString sql =
                                QStringLiteral("INSERT INTO {WORK} SELECT ACCOUNT_ID, SUM(R_AMOUNT) "
                                               "FROM %1 WHERE ACCOUNT_ID IS NOT NULL AND %2 IN "
                                               "('5','6','8') AND %3")
                                    .arg(kLines, head("ACCOUNT_ID", 1), run.periodPiece(w, "BILL_DATE"));
                            departs(w, run, "DEPART_ID");
                            return w.statement(sql, "GROUP BY 1");
                        }}}},
        .rows =
            [](const ReportRun&) {
                const QString klass = head("a.ACCOUNT_ID", 1);
                // THIS_PERS is selected as a typed NULL so that the column exists for costShares()
                // to write to. The ELSE in the group name can only mean class 8, as the WHERE
                // admits no other. Sorting by GROUP_ID first keeps each printed group in one
                // piece.
                return ReportStatement{
                    QStringLiteral(
                        "SELECT CAST(%1 AS VARCHAR(10)) AS GROUP_ID, CAST(CASE %1 WHEN '5' THEN '營業成本類' WHEN '6' "
                        "THEN '營業費用類' ELSE '營業外費用' END AS VARCHAR(20)) AS GROUP_NAME, a.ACCOUNT_ID, "
                        "a.ACCOUNT_NAME, CAST(NULL AS VARCHAR(20)) AS ACCOUNT_SUBJECT, CAST(NULL AS VARCHAR(50)) AS "
                        "ACCOUNT_SUBJECTS, CAST(NULL AS DOUBLE PRECISION) AS PRIOR_AMT, CAST(NULL AS DOUBLE "
                        "PRECISION) AS PRIOR_PERS, COALESCE(t.AMT, 0) AS THIS_AMT, CAST(NULL AS DOUBLE PRECISION) AS "
                        "THIS_PERS, CAST(NULL AS DOUBLE PRECISION) AS ADV_AMT, CAST(NULL AS DOUBLE PRECISION) AS "
                        "DIF_AMT, CAST(NULL AS DOUBLE PRECISION) AS COMPLETTION_RATE FROM ACCOUNTS a LEFT JOIN {WORK} "
                        "t ON t.G = a.ACCOUNT_ID WHERE %1 IN ('5','6','8') ORDER BY 1, 3")
                        .arg(klass),
                    {}};
            },
        .finish = costShares,
        .header = {fixedHeader(core::header::Title, "期間成本費用分析表"), periodHeader(),
                   rangeOnly(core::header::Filter1, ReportPanel::Depart)},
        .layout = {.columns = {{"ACCOUNT_ID", "科目代號", 26},
                               {"ACCOUNT_NAME", "科目名稱", 74},
                               {"THIS_AMT", "本期金額", 50, ColumnKind::Amount, true},
                               {"THIS_PERS", "百分比%", 40, ColumnKind::Percent}},
                   .groups = {{"GROUP_ID", "類別", "GROUP_NAME"}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "部門區間：{DBPipeline2.SField_3}"}},
    };
}

} // namespace

// The functions called here read the QString and vector constants defined above. Objects at
// namespace scope are initialised in the order of their definition within a source file, so this
// has to stay below them.
TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    journal(),
    ledger(true),
    ledger(false),
    trialBalance(),
    profitAndLoss(),
    balanceSheet(),
    accountBalances(),
    cashBook(),
    costsByMonth(),
    costsOfPeriod(),
});

} // namespace reports

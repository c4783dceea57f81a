// The cheque registers as reports: lists by date, party or bank account, the ledgers of what is
// outstanding, the collection statistics per account and the aging of each party's cheques. The
// issued and the received side mirror each other; their differences are the data of a Register.
// Amounts of a missing value count as 0, so a sum or a difference is never emptied by one row.
#include "core/report/ReportForm.h"
#include "reports/TradeReports.h"

#include <QDate>

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportPanel;
using core::ReportRun;
using core::ReportStatement;

/// One cheque register: the issued cheques (to suppliers) or the received ones (from customers).
struct Register {
    // The name goes into SQL text as it stands, in the aging and in the ledger's opening; the
    // other selects write CHK_PAY or CHK_RCV out.
    QString table;
    QString partyTable;
    ReportPanel panel;
    QString partyLabel;
    QStringList dateItems;  ///< the date basis items: due, issue or receipt, planned cashing
    QStringList stateItems; ///< the state list's items
    // Parallel to stateItems: the index of the chosen item picks the code, so the two lists must
    // keep the same length and order. The issued side shows that index and code differ: item 1,
    // 未兌, has code 0, and item 2, 已兌, has code 2.
    QStringList stateCodes; ///< their codes, "" for 全部
    int stateStart;         ///< the item the list starts on (全部)
    QString decode;         ///< CHK_STATE of the row "a"
    // Written for the alias "a", which ledger replaces by "o" for the opening. Every column in it
    // therefore needs the "a." prefix, and "a." may not occur in it for another reason.
    QString outstanding;    ///< the ledger's condition of a cheque that adds to what is outstanding
};

// Builds the SQL that turns a state code into its text. The position in texts is the code, so the
// order of the list is data: {"未兌", "托收"} gives 未兌 for '0' and 托收 for '1'. A code beyond the list,
// and a NULL one, takes the text of otherwise.
QString decodeOf(const QStringList& texts, const QString& otherwise)
{
    // Each branch is cast to the same type, so the width of the result does not depend on which
    // text is taken. A text of more than ten characters would not fit the cast.
    QString s = QStringLiteral("CASE a.CHK_TYPE");
    for (qsizetype i = 0; i < texts.size(); ++i)
        s += QStringLiteral(" WHEN '%1' THEN CAST('%2' AS VARCHAR(10))").arg(i).arg(texts[i]);
    return s + QStringLiteral(" ELSE CAST('%1' AS VARCHAR(10)) END").arg(otherwise);
}

// Inline statics of another file are made before these, whatever the order of the files.
const Register& issued()
{
    // Made on the first call and kept until the program ends, which lets the report lambdas hold a
    // reference to it. The side is told by address, as in &r == &issued(), so a Register must be
    // passed by reference: a copy of the issued one would be handled as received.
    static const Register r{"CHK_PAY",
                            "SUPPLIER",
                            ReportPanel::Supplier,
                            "廠商",
                            {"到期日", "開票日", "預兌日"},
                            {"全部", "未兌", "已兌"},
                            {"", "0", "2"},
                            0,
                            decodeOf({"未兌", "托收", "已兌", "轉付"}, "貼現"),
                            "a.CHK_TYPE <> '2'"};
    return r;
}

// The received side has six states of its own and lists 全部 last, hence the start on item 6. Only
// state '0' adds to what is outstanding here, while on the issued side every state but '2' does.
const Register& received()
{
    static const Register r{"CHK_RCV",
                            "CUSTOMER",
                            ReportPanel::Customer,
                            "客戶",
                            {"到期日", "收票日", "預兌日"},
                            {"未兌", "托收", "已兌", "轉付", "貼現", "退票", "全部"},
                            {"0", "1", "2", "3", "4", "5", ""},
                            6,
                            decodeOf({"未兌", "托收", "已兌", "轉付", "貼現", "退票"}, "**"),
                            "a.CHK_TYPE = '0'"};
    return r;
}

// In the order of dateItems of both registers: due, issue or receipt, planned cashing. Both tables
// use these same three column names, so RCVDATE is the issue date on the issued side.
const QStringList kDateColumns{"EXPDATE", "RCVDATE", "ADVDATE"};

/// The column the date range filters on, chosen by the date basis.
QString dateColumn(const ReportRun& run)
{
    // A missing or unreadable option converts to 0 and an index outside the list takes the
    // default, so either way the due date is used. The result is always one of the three fixed
    // names and can be put into SQL text directly.
    return kDateColumns.value(run.option("RadioGroup1").toInt(), kDateColumns[0]);
}

/// The chosen item of the state list; a run that names none takes the item the list starts on.
int stateItem(const Register& r, const ReportRun& run)
{
    const QString chosen = run.option("ComboChkType");
    return chosen.isEmpty() ? r.stateStart : chosen.toInt();
}

// An index outside the list gives an empty code, which stateCondition takes as no restriction, the
// same as 全部.
QString stateCode(const Register& r, const ReportRun& run)
{
    return r.stateCodes.value(stateItem(r, run));
}

QString stateText(const Register& r, const ReportRun& run)
{
    return r.stateItems.value(stateItem(r, run));
}

// Adds the state filter, or nothing for 全部. The difference matters for a cheque whose state is
// NULL: it stays in an unfiltered list, but no comparison with a code can match it.
void stateCondition(core::ReportConditions& w, const Register& r, const ReportRun& run, const QString& column)
{
    if (const QString code = stateCode(r, run); !code.isEmpty())
        w.compare(column, "=", code);
}

// The name RadioGroup1 is the link to dateColumn and dateBasisHeader, which read the chosen index
// back under it.
core::ReportOption dateBasis(const Register& r)
{
    return {.kind = core::ReportOption::Choice, .name = "RadioGroup1", .caption = "過濾日期採", .items = r.dateItems};
}

// The initial item is the same stateStart that stateItem falls back to, so a run without this
// option selects what the untouched form would.
core::ReportOption stateList(const Register& r)
{
    return {.kind = core::ReportOption::List,
            .name = "ComboChkType",
            .caption = "票況",
            .items = r.stateItems,
            .initial = r.stateStart};
}

// Prints the basis next to the date range, since the same range selects other cheques under
// another basis. It reads the same option as dateColumn, so item 1 prints 開票日 or 收票日 while the
// query filters on RCVDATE.
core::HeaderField dateBasisHeader(const Register& r)
{
    return {core::header::Filter2, [&r](const ReportRun& run) {
                return QVariant("日期條件採:" + r.dateItems.value(run.option("RadioGroup1").toInt()));
            }};
}

// Goes to SField_5, the field that the last line of kListHeader prints behind 票況.
core::HeaderField stateHeader(const Register& r)
{
    return {QStringLiteral("SField_5"), [&r](const ReportRun& run) { return QVariant(stateText(r, run)); }};
}

// The lines common to the lists. listReport works on a copy: it inserts the line of the party or
// account range at index 1 and may replace the last one.
const QStringList kListHeader{"日期區間：{DBPipeline2.SField_2}", "{DBPipeline2.SField_4}",
                              "票況：{DBPipeline2.SField_5}"};

// The columns of a list, for both sides. The party name gives up 10 of its width when the state
// column of 12 is added, so the total only goes from 178 to 180. A wider column has to be taken
// from another one in the same way.
std::vector<core::ReportColumn> chequeColumns(const Register& r, bool withState)
{
    // A cheque number may take the register's whole twenty characters. The state stands before the
    // amounts, so that a right-aligned figure never runs into it.
    std::vector<core::ReportColumn> c{{"CHK_ID", "支票號碼", 37},
                                      {"RCVDATE", &r == &issued() ? "開票日" : "收票日", 19, ColumnKind::Date},
                                      {"EXPDATE", "到期日", 19, ColumnKind::Date},
                                      {"CORP_ID", r.partyLabel + "代號", 16},
                                      {"CORP_NAME", r.partyLabel + "名稱", withState ? 31.0 : 41.0}};
    // Only the lists by party and by account select CHK_STATE; the lists by date do not have the
    // field. The flag must therefore agree with the select that chequeList builds.
    if (withState)
        c.push_back({"CHK_STATE", "票況", 12});
    c.push_back({"AMT", "票面金額", 23, ColumnKind::Amount, true});
    c.push_back({"CURR_AMT", "本幣金額", 23, ColumnKind::Amount, true});
    return c;
}

// --- lists ---------------------------------------------------------------------------------------------

/// What a list is grouped by.
enum class ListBy { Date, Party, Account };

// RCVDATE has to stay first: the ledger uses this list too and sorts by position with ORDER BY 1.
const QString kReceivedColumns = QStringLiteral(
    "a.RCVDATE, a.CHK_ID, a.CORP_ID, a.CORP_NAME, a.BANK_ID, a.BANK_NAME, a.CUST_ACNT, a.EXPDATE, a.ADVDATE, "
    "a.MONEY_ID, a.MONEY_RATE, a.AMT, a.CURR_AMT, a.CHK_KIND, a.TITLE_YN, a.BACK_YN, a.DRAW_YN, a.GUESTED_YN, "
    "a.REMARK, a.EMPLOYEE_ID, a.EMPLOYEE_NAME, a.AGREE_YN, a.CHK_TYPE, a.CHG_DATE, a.TRNDATE, a.TRNACNT_ID, "
    "a.TRNSUPP_CORP_ID, a.CHKCASH_DATE, a.CHKRCHG_DATE, a.CHKRCHG_ID, a.CHKRDIS_DATE, a.KEYINTIME, a.DEPART_ID, "
    "a.SOURCE_TYPE, a.SOURCE_ID, a.ACID_TAR");

// Both ends are needed; one alone sets no range. The query and the header line both ask here, so
// the printed range is there exactly when the filter is.
bool numberRange(const ReportRun& run)
{
    return !run.option("Ed_CHK_ID1").isEmpty() && !run.option("Ed_CHK_ID2").isEmpty();
}

// Builds the query of all six lists. Conditions are collected in w while the select and the order
// are chosen by side and grouping, and are joined at the end. Each select closes with WHERE 1=1 so
// that the conditions have a WHERE to follow, even if there are none.
ReportStatement chequeList(const Register& r, ListBy by, const ReportRun& run)
{
    const bool payable = &r == &issued();
    const QString d = "a." + dateColumn(run);
    core::ReportConditions w;
    run.period(w, d);
    QString select, order;
    // The bank account of a cheque has another column on each side. The range, and the order of
    // the list by account, both use this name.
    const QString account = payable ? "a.ACNT_ID" : "a.TRNACNT_ID";
    if (by == ListBy::Account)
        run.range(w, ReportPanel::BankAccount, account);
    else
        run.range(w, r.panel, "a.CORP_ID");
    // The outer join keeps an issued cheque whose account is not found in BANK_ACCOUNT; its bank
    // fields are then NULL.
    if (payable) {
        select = "SELECT a.*, " + QString(by == ListBy::Date ? "" : r.decode + " AS CHK_STATE, ") +
                 "b.BANK_ID, b.BANK_NAME, b.ACNT_NO, b.ACNT_CLASS FROM CHK_PAY a LEFT OUTER JOIN BANK_ACCOUNT b ON "
                 "a.ACNT_ID = b.ACNT_ID WHERE 1=1";
        // Only the issued list by date offers the two number fields, so the other lists do not
        // look at them.
        if (by == ListBy::Date && numberRange(run))
            w.range("a.CHK_ID", core::RangeBetween, run.option("Ed_CHK_ID1"), run.option("Ed_CHK_ID2"));
    } else if (by == ListBy::Date) {
        select = "SELECT " + kReceivedColumns + " FROM CHK_RCV a WHERE 1=1";
    } else if (by == ListBy::Party) {
        select = "SELECT a.*, " + r.decode + " AS CHK_STATE FROM CHK_RCV a WHERE 1=1";
    } else {
        // The account's bank name gets the alias TRNBANK_NAME because CHK_RCV has a BANK_NAME of
        // its own, which a.* brings along. The account group in listReport prints the alias.
        select = "SELECT a.*, " + r.decode +
                 " AS CHK_STATE, b.BANK_ID, b.BANK_NAME AS TRNBANK_NAME, b.ACNT_NO, b.ACNT_CLASS FROM CHK_RCV a LEFT "
                 "OUTER JOIN BANK_ACCOUNT b ON a.TRNACNT_ID = b.ACNT_ID WHERE 1=1";
    }
    stateCondition(w, r, run, "a.CHK_TYPE");
    // The column a list is grouped by leads the order, so that the rows of one party or account
    // stand together. Within it the rows follow the chosen date, and the cheque number settles
    // equal dates.
    switch (by) {
    case ListBy::Date:
        order = "ORDER BY " + d + ", a.CHK_ID";
        break;
    case ListBy::Party:
        order = "ORDER BY a.CORP_ID, " + d + ", a.CHK_ID";
        break;
    case ListBy::Account:
        order = "ORDER BY " + account + ", " + d + ", a.CHK_ID";
        break;
    }
    return w.statement(select, order);
}

// Puts together the form, the query and the layout of one list. The panel chosen here must be the
// one chequeList applies, the account panel for a list by account and otherwise the party's, or
// the form would ask for a range that the query ignores.
core::ReportDescription listReport(const Register& r, ListBy by, const char* number, const QString& title)
{
    const bool payable = &r == &issued();
    const bool byAccount = by == ListBy::Account;
    const ReportPanel panel = byAccount ? ReportPanel::BankAccount : r.panel;
    std::vector<core::ReportOption> options{dateBasis(r), stateList(r)};
    std::vector<core::HeaderField> header{fixedHeader(core::header::Title, title), periodHeader(),
                                          rangeHeader(core::header::Filter1, panel, {}), dateBasisHeader(r)};
    QStringList lines = kListHeader;
    // At index 1 the line stands between the dates and the date basis. For an issued list by party
    // it reads 廠商區間 with the range behind it.
    lines.insert(1, (byAccount ? QStringLiteral("帳戶") : r.partyLabel) + "區間：{DBPipeline2.SField_3}");
    // This list prints the number range in SField_5, where the others print the state. The state
    // list stays among its options and still filters.
    if (payable && by == ListBy::Date) {
        options.push_back({.kind = core::ReportOption::Text, .name = "Ed_CHK_ID1", .caption = "支票號碼"});
        options.push_back(
            {.kind = core::ReportOption::Text, .name = "Ed_CHK_ID2", .caption = "~", .emptyTakes = "Ed_CHK_ID1"});
        header.push_back({QStringLiteral("SField_5"), [](const ReportRun& run) {
                              // Without a full range the field stays empty, so the header does not
                              // show a lone "~".
                              return numberRange(run) ? QVariant("票號範圍:" + run.option("Ed_CHK_ID1") + "~" +
                                                                 run.option("Ed_CHK_ID2"))
                                                      : QVariant();
                          }});
        // The label 票況 goes as well, because the value already brings its own, 票號範圍.
        lines.back() = "{DBPipeline2.SField_5}";
    } else {
        header.push_back(stateHeader(r));
    }
    std::vector<core::ReportColumn> columns = chequeColumns(r, by != ListBy::Date);
    std::vector<core::ReportGroup> groups;
    if (by == ListBy::Party)
        groups.push_back({"CORP_ID", r.partyLabel, "CORP_NAME"});
    // The field names must match the select of chequeList: the issued side takes BANK_NAME from
    // the joined account, the received side its alias TRNBANK_NAME.
    if (byAccount)
        groups.push_back({payable ? "ACNT_ID" : "TRNACNT_ID", "帳戶", payable ? "BANK_NAME" : "TRNBANK_NAME"});
    // The lambda runs long after this function has returned. It may keep r by reference because
    // registers are never destroyed before the program ends, but by is a parameter and has to be
    // copied.
    return {
        .number = number,
        .title = title,
        .panels = {panel},
        .options = options,
        .rows = [&r, by](const ReportRun& run) { return chequeList(r, by, run); },
        .header = header,
        .layout = {.columns = columns, .groups = groups, .headerLines = lines},
    };
}

// --- ledgers -------------------------------------------------------------------------------------------

/// Every cheque with a state in the range, as an increase or a decrease of what is outstanding, with
/// what was outstanding before the range for the same parties.
ReportStatement ledger(const Register& r, const ReportRun& run)
{
    const bool payable = &r == &issued();
    const QString d = dateColumn(run);
    // The ledger adds up CURR_AMT, the amount in local currency, and not the face amount AMT.
    const QString amount = QStringLiteral("COALESCE(%1.CURR_AMT, 0)");
    // The increase of one row. The copy of r.outstanding is needed because replace changes the
    // string it is called on. For the alias "o" the issued condition becomes o.CHK_TYPE <> '2'.
    auto up = [&](const char* alias) {
        return QStringLiteral("CASE WHEN %1 THEN %2 ELSE 0 END")
            .arg(QString(r.outstanding).replace("a.", QLatin1String(alias) + QLatin1Char('.')),
                 amount.arg(QLatin1String(alias)));
    };
    // The decrease: the amount of a cashed cheque, state '2'. Neither side's outstanding condition
    // accepts '2', so a row never fills both columns. An uncashed cheque of 500 gives 500, 0 and a
    // net of 500; a cashed one gives 0, 500 and -500.
    auto down = [&](const char* alias) {
        return QStringLiteral("CASE WHEN %1.CHK_TYPE = '2' THEN %2 ELSE 0 END")
            .arg(QLatin1String(alias), amount.arg(QLatin1String(alias)));
    };
    core::ReportConditions w;
    // The opening: a blank start date has nothing before it.
    QString before = QStringLiteral("CAST(0 AS DOUBLE PRECISION)");
    // Sums increase less decrease over all cheques dated before the start, by the same date basis
    // and party range as the rows. The outer COALESCE turns the NULL of a sum over no rows into 0.
    // No AND stands between %5 and %6, so the range piece has to bring its own.
    if (!core::isBlankDate(run.iniDate))
        before = QStringLiteral("(SELECT COALESCE(SUM(%1 - %2), 0) FROM %3 o WHERE o.CHK_TYPE IS NOT NULL AND o.%4 < "
                                "%5%6)")
                     .arg(up("o"), down("o"), r.table, d, w.bind(run.iniDate), run.rangePiece(w, r.panel, "o.CORP_ID"));
    // Both variants begin with RCVDATE for the sake of ORDER BY 1. On the issued side it is
    // therefore named once more in front of a.*.
    const QString columns =
        payable ? QStringLiteral("a.RCVDATE, a.*, b.BANK_ID, b.BANK_NAME, b.ACNT_NO, b.ACNT_CLASS") : kReceivedColumns;
    // Each text starts with a blank because %5 follows BEFORE_AMT directly in the select.
    const QString from = payable ? QStringLiteral(" FROM CHK_PAY a LEFT OUTER JOIN BANK_ACCOUNT b ON a.ACNT_ID = "
                                                  "b.ACNT_ID")
                                 : QStringLiteral(" FROM CHK_RCV a");
    // RDB$DATABASE is Firebird's table with exactly one row, so the cross join adds the opening to
    // each row without multiplying the rows. If no cheque lies in the range there is no row, and
    // no opening either. All texts go through a single arg call, which does not search inserted
    // text for further place markers.
    const QString select = QStringLiteral("SELECT %1, %2 AS CHK_STATE, %3 AS UP_AMT, %4 AS DOWN_AMT, %3 - %4 AS "
                                          "SURPLUS_AMT, c.BEFORE_AMT%5 CROSS JOIN (SELECT %6 AS BEFORE_AMT FROM "
                                          "RDB$DATABASE) c WHERE a.CHK_TYPE IS NOT NULL")
                               .arg(columns, r.decode, up("a"), down("a"), from, before);
    run.period(w, "a." + d);
    run.range(w, r.panel, "a.CORP_ID");
    // Sorted by issue or receipt date whatever basis the range uses, then by cheque number.
    return w.statement(select, "ORDER BY 1, a.CHK_ID");
}

// Offers no state list, since the ledger needs the cashed cheques beside the outstanding ones. The
// opening in the last header line is read from the rows, where each one carries the same
// BEFORE_AMT.
core::ReportDescription ledgerReport(const Register& r, const char* number, const QString& title)
{
    return {
        .number = number,
        .title = title,
        .panels = {r.panel},
        .options = {dateBasis(r)},
        .rows = [&r](const ReportRun& run) { return ledger(r, run); },
        .header = {fixedHeader(core::header::Title, title), periodHeader(),
                   rangeHeader(core::header::Filter1, r.panel, {}), dateBasisHeader(r)},
        .layout = {.columns = {{"RCVDATE", &r == &issued() ? "開票日" : "收票日", 19, ColumnKind::Date},
                               {"CHK_ID", "支票號碼", 37},
                               {"EXPDATE", "到期日", 19, ColumnKind::Date},
                               {"CORP_NAME", r.partyLabel + "名稱", 30},
                               {"CHK_STATE", "票況", 12},
                               {"UP_AMT", "增加", 21, ColumnKind::Amount, true},
                               {"DOWN_AMT", "減少", 21, ColumnKind::Amount, true},
                               {"SURPLUS_AMT", "淨額", 21, ColumnKind::Amount, true}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", r.partyLabel + "區間：{DBPipeline2.SField_3}",
                                   "{DBPipeline2.SField_4}", "期初未兌：{BEFORE_AMT}"}},
    };
}

// --- collection statistics -----------------------------------------------------------------------------

/// Per bank account, the received cheques in collection on it and those discounted through it.
ReportStatement collectionStatistics(const ReportRun& run)
{
    core::ReportConditions w;
    const QString d = "a." + dateColumn(run);
    // A discounted cheque was never in collection: its account is the discount batch's.
    const QString account = QStringLiteral("CASE WHEN a.CHK_TYPE = '4' THEN (SELECT FIRST 1 x.ACNT_ID FROM "
                                           "CHKRDIS_DETAIL x WHERE x.CHK_ID = a.CHK_ID) ELSE a.TRNACNT_ID END");
    // The argument is a ready piece of an IN list, quotes included, such as '1'. Counting by a sum
    // of 1 and 0 lets one pass over the cheques fill the figures of both states.
    auto count = [](const char* states) {
        return QStringLiteral("SUM(CASE WHEN m.CHK_TYPE IN (%1) THEN 1 ELSE 0 END)").arg(QLatin1String(states));
    };
    auto amount = [](const char* states) {
        return QStringLiteral("SUM(CASE WHEN m.CHK_TYPE IN (%1) THEN m.AMT ELSE 0 END)").arg(QLatin1String(states));
    };
    // Starts from BANK_ACCOUNT, so an account without cheques still gets its row, with zeros. The
    // innermost select works out the account K once per cheque, and the level above groups by it.
    // Two cheques in collection of 300 in all and a discounted one of 100 give 3 and 400 in the
    // total columns. A cheque whose K is NULL joins no account and is not counted.
    const QString select =
        QStringLiteral(
            "SELECT b.ACNT_ID, b.ACNT_NO, b.BANK_ID, b.BANK_NAME, COALESCE(t.Q1, 0) AS STATE1_QTY, "
            "COALESCE(t.A1, 0) AS STATE1_AMT, COALESCE(t.Q4, 0) AS STATE4_QTY, COALESCE(t.A4, 0) AS "
            "STATE4_AMT, COALESCE(t.Q1, 0) + COALESCE(t.Q4, 0) AS STATEALL_QTY, COALESCE(t.A1, 0) + "
            "COALESCE(t.A4, 0) AS STATEALL_AMT FROM BANK_ACCOUNT b LEFT JOIN (SELECT m.K, %1 AS Q1, %2 AS "
            "A1, %3 AS Q4, %4 AS A4 FROM (SELECT %5 AS K, a.CHK_TYPE, COALESCE(a.AMT, 0) AS AMT FROM "
            "CHK_RCV a WHERE a.CHK_TYPE IN ('1', '4') AND %6) m GROUP BY m.K) t ON t.K = b.ACNT_ID WHERE 1=1")
            .arg(count("'1'"), amount("'1'"), count("'4'"), amount("'4'"), account, run.periodPiece(w, d));
    // The account range applies to the outer select, but the period stands inside the subquery.
    // Outside, it would have no cheque column to test; inside, it leaves accounts without cheques
    // in the period on the list.
    run.range(w, ReportPanel::BankAccount, "b.ACNT_ID");
    return w.statement(select, "ORDER BY b.ACNT_ID");
}

// No state list is offered because the query itself is fixed to the states '1' and '4'. The date
// items are those of the received side, the only register read here.
core::ReportDescription collectionReport()
{
    const QString title = QStringLiteral("帳戶別應收票據統計表");
    return {
        .number = "2001016",
        .title = title,
        .panels = {ReportPanel::BankAccount},
        .options = {dateBasis(received())},
        .rows = collectionStatistics,
        .header = {fixedHeader(core::header::Title, title), periodHeader(),
                   rangeHeader(core::header::Filter1, ReportPanel::BankAccount, {}), dateBasisHeader(received())},
        .layout = {.columns = {{"ACNT_ID", "帳戶代號", 22},
                               {"BANK_NAME", "銀行名稱", 36},
                               {"STATE1_QTY", "託收張數", 16, ColumnKind::Quantity, true},
                               {"STATE1_AMT", "託收金額", 24, ColumnKind::Amount, true},
                               {"STATE4_QTY", "貼現張數", 16, ColumnKind::Quantity, true},
                               {"STATE4_AMT", "貼現金額", 24, ColumnKind::Amount, true},
                               {"STATEALL_QTY", "合計張數", 16, ColumnKind::Quantity, true},
                               {"STATEALL_AMT", "合計金額", 26, ColumnKind::Amount, true}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "帳戶區間：{DBPipeline2.SField_3}",
                                   "{DBPipeline2.SField_4}"}},
    };
}

// --- aging ---------------------------------------------------------------------------------------------

/// The base date as typed "YYYY/MM/DD", whatever the locale's own form of a date.
QDate agingBase(const ReportRun& run)
{
    // A text in another form, or a day its month does not have, gives an invalid date, which
    // badAgingBase turns into a refusal.
    return QDate::fromString(run.option("ED_BaseDate"), QStringLiteral("yyyy/MM/dd"));
}

/// Each party's cheques of the chosen state, summed by due date into buckets from the base date:
/// one pass over the register, the names joined afterwards.
ReportStatement aging(const Register& r, const ReportRun& run)
{
    const QDate base = agingBase(run);
    // Year first and padded with zeros, such texts sort in the order of the days they name, as the
    // comparisons with EXPDATE need.
    auto day = [&base](int n) { return base.addDays(n).toString(QStringLiteral("yyyy/MM/dd")); };
    core::ReportConditions w;
    // A cheque without a due date is in no bucket, only in the whole.
    const QString due = QStringLiteral("a.EXPDATE > ''");
    // The bounds adjoin without gap or overlap: a cheque due on the base day is in LEVEL1, one due
    // the day before in LEVEL0, one due 45 days later in LEVEL2. LEVEL0 alone has no lower bound
    // and so needs the test for a due date. ALL_AMT can exceed the sum of the five buckets by the
    // cheques without one.
    const QString buckets =
        QStringLiteral("SUM(CASE WHEN %1 AND a.EXPDATE < %2 THEN COALESCE(a.AMT, 0) ELSE 0 END) AS LEVEL0, "
                       "SUM(CASE WHEN a.EXPDATE BETWEEN %2 AND %3 THEN COALESCE(a.AMT, 0) ELSE 0 END) AS LEVEL1, "
                       "SUM(CASE WHEN a.EXPDATE BETWEEN %4 AND %5 THEN COALESCE(a.AMT, 0) ELSE 0 END) AS LEVEL2, "
                       "SUM(CASE WHEN a.EXPDATE BETWEEN %6 AND %7 THEN COALESCE(a.AMT, 0) ELSE 0 END) AS LEVEL3, "
                       "SUM(CASE WHEN a.EXPDATE >= %8 THEN COALESCE(a.AMT, 0) ELSE 0 END) AS LEVEL4, "
                       "SUM(COALESCE(a.AMT, 0)) AS ALL_AMT")
            .arg(due, w.bind(day(0)), w.bind(day(30)), w.bind(day(31)), w.bind(day(60)), w.bind(day(61)),
                 w.bind(day(90)), w.bind(day(91)));
    stateCondition(w, r, run, "a.CHK_TYPE");
    run.range(w, r.panel, "a.CORP_ID");
    const ReportStatement grouped = w.statement(
        "SELECT a.CORP_ID, " + buckets + " FROM " + r.table + " a WHERE a.CHK_ID IS NOT NULL", "GROUP BY a.CORP_ID");
    // The wrapping adds no parameter of its own, so those of the inner statement are passed on
    // unchanged. The left join keeps a party that is missing from the party table, with its code
    // and sums but no name.
    return {QStringLiteral("SELECT t.CORP_ID, CAST(p.CORP_NAME AS VARCHAR(50)) AS CORP_NAME, CAST(p.CORP_SNAME AS "
                           "VARCHAR(30)) AS CORP_SNAME, t.LEVEL0, t.LEVEL1, t.LEVEL2, t.LEVEL3, t.LEVEL4, t.ALL_AMT "
                           "FROM (%1) t LEFT JOIN %2 p ON p.CORP_ID = t.CORP_ID ORDER BY 1")
                .arg(grouped.sql, r.partyTable),
            grouped.params};
}

// An empty result accepts the run; any text is the reason for refusing it. It uses the same
// conversion as aging, so a base date accepted here is valid there too.
QString badAgingBase(const ReportRun& run)
{
    return agingBase(run).isValid() ? QString() : QStringLiteral("基準日期不正確..!");
}

// The period is switched off because only the base date counts, and the header prints that date in
// the period's field. Filter2 is also put to another use than in the lists: it holds the state, as
// there is no date basis to show.
core::ReportDescription agingReport(const Register& r, const char* number, const QString& title)
{
    return {
        .number = number,
        .title = title,
        .period = false,
        .panels = {r.panel},
        .options = {{.kind = core::ReportOption::Date, .name = "ED_BaseDate", .caption = "基準日期"}, stateList(r)},
        .rows = [&r](const ReportRun& run) { return aging(r, run); },
        .refusal = badAgingBase,
        .header = {fixedHeader(core::header::Title, title),
                   {core::header::Period, [](const ReportRun& run) { return QVariant(run.option("ED_BaseDate")); }},
                   rangeHeader(core::header::Filter1, r.panel, {}),
                   {core::header::Filter2, [&r](const ReportRun& run) { return QVariant(stateText(r, run)); }}},
        .layout = {.columns = {{"CORP_ID", r.partyLabel + "代號", 20},
                               {"CORP_SNAME", r.partyLabel + "簡稱", 26},
                               {"LEVEL0", "已到期", 22, ColumnKind::Amount, true},
                               {"LEVEL1", "0-30天", 22, ColumnKind::Amount, true},
                               {"LEVEL2", "31-60天", 22, ColumnKind::Amount, true},
                               {"LEVEL3", "61-90天", 22, ColumnKind::Amount, true},
                               {"LEVEL4", "91天以上", 22, ColumnKind::Amount, true},
                               {"ALL_AMT", "合計", 24, ColumnKind::Amount, true}},
                   .headerLines = {"基準日期：{DBPipeline2.SField_2}", r.partyLabel + "區間：{DBPipeline2.SField_3}",
                                   "票況：{DBPipeline2.SField_4}"}},
    };
}

} // namespace

// Only the descriptions are built here; the queries are made later, when a report runs. A report
// for either side is one more line with its own number, as the functions above take the side from
// the Register.
TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    listReport(issued(), ListBy::Date, "2001001", "應付票據一覽表"),
    ledgerReport(issued(), "2001002", "應付票據明細帳"),
    listReport(issued(), ListBy::Party, "2001003", "廠商別應付票據一覽表"),
    agingReport(issued(), "2001004", "廠商應付票據帳齡分析表"),
    listReport(issued(), ListBy::Account, "2001005", "帳戶別應付票據一覽表"),
    listReport(received(), ListBy::Date, "2001011", "應收票據一覽表"),
    ledgerReport(received(), "2001012", "應收票據明細帳"),
    listReport(received(), ListBy::Party, "2001013", "客戶別應收票據一覽表"),
    agingReport(received(), "2001014", "客戶應收票據帳齡分析表"),
    listReport(received(), ListBy::Account, "2001015", "帳戶別應收票據一覽表"),
    collectionReport(),
});

} // namespace reports

// The money of the company's own bank accounts: the slip and transfer lists, the balances against
// their safety level, the account statement and the fund forecast.
// The statement counts each movement as the bank balance rule does (home-currency amounts, fees,
// cheques by the batch that cashed or discounted them, on the batch's account and date, a missing
// value as 0), before the period as within it, so that its opening and its rows add up to the
// balance the triggers keep.
#include "core/report/ReportForm.h"
#include "reports/TradeReports.h"

#include <QDate>

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportPanel;
using core::ReportRun;
using core::ReportStatement;

core::HeaderField accountRange()
{
    return rangeHeader(core::header::Filter1, ReportPanel::BankAccount, {});
}

// --- slips, transfers, safety balances -------------------------------------------------------------------

ReportStatement slipList(const QString& table, const ReportRun& run)
{
    core::ReportConditions w;
    run.period(w, "a.BILL_DATE");
    run.range(w, ReportPanel::BankAccount, "a.ACNT_ID");
    return w.statement(QStringLiteral("SELECT a.*, b.BANK_ID, b.BANK_NAME, b.ACNT_NO, b.ACNT_CLASS, CASE WHEN "
                                      "a.CASH_ETYPE = '0' THEN a.AMT ELSE 0 END AS SAVE_AMT, CASE WHEN a.CASH_ETYPE = "
                                      "'1' THEN a.AMT ELSE 0 END AS TAKE_AMT FROM %1 a INNER JOIN BANK_ACCOUNT b ON "
                                      "a.ACNT_ID = b.ACNT_ID WHERE 1=1")
                           .arg(table),
                       "ORDER BY a.MASTERBILLID");
}

core::ReportDescription slipReport(const char* number, const char* table, const QString& title, const char* in,
                                   const char* out)
{
    const QString t = QString::fromLatin1(table);
    return {
        .number = number,
        .title = title,
        .panels = {ReportPanel::BankAccount},
        .rows = [t](const ReportRun& run) { return slipList(t, run); },
        .header = {fixedHeader(core::header::Title, title), periodHeader(), accountRange()},
        .layout = {.columns = {{"BILL_DATE", "日期", 19, ColumnKind::Date},
                               {"MASTERBILLID", "單據編號", 30},
                               {"ACNT_ID", "帳戶代號", 22},
                               {"BANK_NAME", "銀行名稱", 34},
                               {"CASH_TYPE", "類別", 12},
                               {"MONEY_ID", "幣別", 10},
                               {"SAVE_AMT", in, 22, ColumnKind::Amount, true},
                               {"TAKE_AMT", out, 22, ColumnKind::Amount, true},
                               {"CASH_COST", "手續費", 18, ColumnKind::Amount, true}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "帳戶區間：{DBPipeline2.SField_3}"}},
    };
}

core::ReportDescription transferList()
{
    // The menu's name of the report: the remittance list's title would misname the transfers.
    const QString title = QStringLiteral("帳戶轉帳明細表");
    return {
        .number = "2001023",
        .title = title,
        .panels = {ReportPanel::BankAccount},
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                run.period(w, "a.BILL_DATE");
                run.range(w, ReportPanel::BankAccount, "a.OUT_ACNT_ID");
                return w.statement(
                    "SELECT a.MASTERBILLID, a.BILL_DATE, a.OUT_ACNT_ID, a.OUT_MONEY_ID, a.OUT_MONEY_RATE, a.OUT_AMT, "
                    "a.OUT_COST, a.OUT_CURR_AMT, a.IN_ACNT_ID, a.IN_MONEY_ID, a.IN_MONEY_RATE, a.IN_AMT, "
                    "a.IN_CURR_AMT, a.BALC_AMT, a.DIS_AMT, a.EMPLOYEE_ID, a.EMPLOYEE_NAME, a.OUT_DEPART_ID, "
                    "a.IN_DEPART_ID, a.ACID_EXPENSES, a.NOTE, b.BANK_ID, b.BANK_NAME, b.ACNT_NO, b.ACNT_CLASS FROM "
                    "BANK_TRAN a LEFT OUTER JOIN BANK_ACCOUNT b ON a.OUT_ACNT_ID = b.ACNT_ID WHERE 1=1",
                    "ORDER BY a.BILL_DATE, a.MASTERBILLID");
            },
        .header = {fixedHeader(core::header::Title, title), periodHeader(), accountRange()},
        .layout = {.columns = {{"BILL_DATE", "日期", 19, ColumnKind::Date},
                               {"MASTERBILLID", "單據編號", 30},
                               // The texts before the figures: a right-aligned amount would run into them.
                               {"OUT_ACNT_ID", "轉出帳戶", 22},
                               {"IN_ACNT_ID", "轉入帳戶", 22},
                               {"NOTE", "備註", 30},
                               {"OUT_AMT", "轉出金額", 24, ColumnKind::Amount, true},
                               {"OUT_COST", "手續費", 18, ColumnKind::Amount, true},
                               {"IN_AMT", "轉入金額", 24, ColumnKind::Amount, true}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "帳戶區間：{DBPipeline2.SField_3}"}},
    };
}

core::ReportDescription safetyBalances()
{
    const QString title = QStringLiteral("帳戶安全餘額統計表");
    return {
        .number = "2001024",
        .title = title,
        .period = false,
        .panels = {ReportPanel::BankAccount},
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                run.range(w, ReportPanel::BankAccount, "a.ACNT_ID");
                return w.statement("SELECT a.*, COALESCE(a.NOW_AMT, 0) - COALESCE(a.SAFE_AMT, 0) AS NEED_AMT FROM "
                                   "BANK_ACCOUNT a WHERE 1=1",
                                   "ORDER BY a.ACNT_ID");
            },
        .header = {fixedHeader(core::header::Title, title), fixedHeader(core::header::Period, {}), accountRange()},
        .layout = {.columns = {{"ACNT_ID", "帳戶代號", 22},
                               {"ACNT_NAME", "帳戶名稱", 36},
                               {"BANK_NAME", "銀行名稱", 34},
                               {"MONEY_ID", "幣別", 10},
                               {"NOW_AMT", "現有餘額", 28, ColumnKind::Amount, true},
                               {"SAFE_AMT", "安全餘額", 28, ColumnKind::Amount, true},
                               {"NEED_AMT", "差額", 28, ColumnKind::Amount, true}},
                   .headerLines = {"帳戶區間：{DBPipeline2.SField_3}"}},
    };
}

// --- statement and forecast -------------------------------------------------------------------------------

/// A kind of movement: its code and text in a report, the columns of its rows (MASTERBILLID, CHK_ID,
/// CR_TYPE, RCVDATE, EXPDATE, ADVDATE), what it adds to and takes from the account, its source with
/// a fixed WHERE, and the columns of its account and date.
struct Movement {
    const char* flagId;
    const char* flag;
    QString columns;
    QString dr;
    QString cr;
    QString from;
    QString account;
    QString date;
};

const QString kNoCheque = QStringLiteral("CAST(NULL AS VARCHAR(1)), ");
const QString kNoDates = QStringLiteral(", NULL, NULL, NULL");

Movement slip(const char* flagId, const char* flag, const char* table, bool in)
{
    const QString amount = in ? QStringLiteral("COALESCE(x.CURR_AMT, 0)")
                              : QStringLiteral("COALESCE(x.CURR_AMT, 0) + COALESCE(x.CASH_COST, 0)");
    return {flagId,
            flag,
            "x.MASTERBILLID, " + kNoCheque + (in ? "'借'" : "'貸'") + kNoDates,
            in ? amount : QStringLiteral("0"),
            in ? QStringLiteral("0") : amount,
            QStringLiteral("FROM %1 x WHERE x.CASH_ETYPE = '%2'").arg(QLatin1String(table), in ? "0" : "1"),
            "x.ACNT_ID",
            "x.BILL_DATE"};
}

/// A cheque cashed by a batch: on the batch's account and date, for the line's home-currency amount.
Movement cashed(const char* flagId, const char* flag, const char* batch, const char* register_, bool in)
{
    const QString amount = QStringLiteral("COALESCE(d.CURR_AMT, 0)");
    return {flagId,
            flag,
            QStringLiteral("m.MASTERBILLID, d.CHK_ID, %1, c.RCVDATE, c.EXPDATE, c.ADVDATE").arg(in ? "'借'" : "'貸'"),
            in ? amount : QStringLiteral("0"),
            in ? QStringLiteral("0") : amount,
            QStringLiteral("FROM %1_DETAIL d INNER JOIN %1_MASTER m ON m.MASTERBILLID = d.MASTERBILLID LEFT JOIN %2 c "
                           "ON c.CHK_ID = d.CHK_ID WHERE 1=1")
                .arg(QLatin1String(batch), QLatin1String(register_)),
            "m.ACNT_ID",
            "m.BILL_DATE"};
}

/// A cheque still open: on its own account and due date.
Movement open(const char* flagId, const char* flag, const char* register_, const char* state, const char* account,
              bool in)
{
    const QString amount = QStringLiteral("COALESCE(x.CURR_AMT, 0)");
    return {flagId,
            flag,
            QStringLiteral("CAST(NULL AS VARCHAR(1)), x.CHK_ID, %1, x.RCVDATE, x.EXPDATE, x.ADVDATE")
                .arg(in ? "'借'" : "'貸'"),
            in ? amount : QStringLiteral("0"),
            in ? QStringLiteral("0") : amount,
            QStringLiteral("FROM %1 x WHERE x.CHK_TYPE = '%2'").arg(QLatin1String(register_), QLatin1String(state)),
            QLatin1String(account),
            "x.EXPDATE"};
}

/// What moved the balance, kind by kind; the forecast numbers its cheque kinds on after the open issued
/// cheques it adds.
std::vector<Movement> moved(bool forecast)
{
    const char* cashedIn = forecast ? "7" : "6";
    const char* discounted = forecast ? "9" : "7";
    return {
        slip("1", "現金提出", "BANK_CASH", false),
        slip("2", "現金存入", "BANK_CASH", true),
        slip("1", "現金匯出", "BANK_IO", false),
        slip("2", "現金匯入", "BANK_IO", true),
        {"3", "現金轉出", "x.MASTERBILLID, " + kNoCheque + "'貸'" + kNoDates, "0",
         "COALESCE(x.OUT_CURR_AMT, 0) + COALESCE(x.OUT_COST, 0)", "FROM BANK_TRAN x WHERE 1=1", "x.OUT_ACNT_ID",
         "x.BILL_DATE"},
        {"4", "現金轉入", "x.MASTERBILLID, " + kNoCheque + "'借'" + kNoDates, "COALESCE(x.IN_CURR_AMT, 0)", "0",
         "FROM BANK_TRAN x WHERE 1=1", "x.IN_ACNT_ID", "x.BILL_DATE"},
        cashed("5", "應付兌現", "CHKPCSH", "CHK_PAY", false),
        cashed(cashedIn, "應收兌現", "CHKRCSH", "CHK_RCV", true),
        {discounted, "應收貼現", "x.MASTERBILLID, " + kNoCheque + "'借'" + kNoDates, "COALESCE(x.IN_CURR_AMT, 0)", "0",
         "FROM CHKRDIS_MASTER x WHERE 1=1", "x.ACNT_ID", "x.BILL_DATE"},
    };
}

/// The cheques the forecast expects to move the balance: issued ones still open, received ones in collection.
std::vector<Movement> expected()
{
    return {open("6", "應付未兌", "CHK_PAY", "0", "x.ACNT_ID", false),
            open("8", "應收未兌", "CHK_RCV", "1", "x.TRNACNT_ID", true)};
}

const QStringList kMovementColumns{"ACNT_ID = BANK_ACCOUNT.ACNT_ID", "FLAG_ID VARCHAR(10)", "FLAG VARCHAR(10)",
                                   "BILL_DATE = BANK_CASH.BILL_DATE", "MASTERBILLID = BANK_CASH.MASTERBILLID",
                                   // As wide as the registers' numbers, whatever their length.
                                   "CHK_ID = CHK_RCV.CHK_ID", "CR_TYPE VARCHAR(10)", "RCVDATE = CHK_RCV.RCVDATE",
                                   "EXPDATE = CHK_RCV.EXPDATE", "ADVDATE = CHK_RCV.ADVDATE", "DR_AMT DOUBLE PRECISION",
                                   "CR_AMT DOUBLE PRECISION"};

/// The insert of one kind's rows dated within [from, to]; a blank bound leaves that side open. Only
/// the accounts on the list have a statement.
ReportStatement insertMovement(const Movement& m, const ReportRun& run, const QString& from, const QString& to)
{
    core::ReportConditions w;
    const QString sql =
        QStringLiteral("INSERT INTO {WORK} (ACNT_ID, FLAG_ID, FLAG, BILL_DATE, MASTERBILLID, CHK_ID, "
                       "CR_TYPE, RCVDATE, EXPDATE, ADVDATE, DR_AMT, CR_AMT) SELECT %1, '%2', '%3', "
                       "%4, %5, %6, %7 %8 AND %1 IN (SELECT ACNT_ID FROM BANK_ACCOUNT)")
            .arg(m.account, QLatin1String(m.flagId), QString::fromUtf8(m.flag), m.date, m.columns, m.dr, m.cr, m.from);
    w.period(m.date, from, to);
    run.range(w, ReportPanel::BankAccount, m.account);
    return w.statement(sql);
}

/// Each account's net of the kinds dated before `day`, as one grouped select (account K, amount N).
QString netBefore(core::ReportConditions& w, const std::vector<Movement>& kinds, const QString& day)
{
    const QString before = w.bind(day);
    QStringList parts;
    for (const Movement& m : kinds)
        parts << QStringLiteral("SELECT %1 AS K, (%2) - (%3) AS N %4 AND %5 < %6")
                     .arg(m.account, m.dr, m.cr, m.from, m.date, before);
    return QStringLiteral("SELECT u.K, SUM(u.N) AS N FROM (%1) u GROUP BY u.K").arg(parts.join(" UNION ALL "));
}

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
}

QString forecastDate(const ReportRun& run)
{
    return run.option("ED_BaseDate");
}

/// The rows of the statement (`forecast` false: the period) or of the forecast (today to the
/// forecast date; open cheques already due count in the opening as settled).
ReportStatement movementRows(bool forecast, const ReportRun& run)
{
    core::ReportConditions w;
    const QString start = forecast ? today() : run.iniDate;
    std::vector<Movement> opening = moved(forecast);
    if (forecast) {
        const std::vector<Movement> due = expected();
        opening.insert(opening.end(), due.begin(), due.end());
    }
    // A blank start has nothing before it.
    const QString before = core::isBlankDate(start)
                               ? QStringLiteral("SELECT CAST(NULL AS VARCHAR(20)) AS K, 0 AS N FROM RDB$DATABASE "
                                                "WHERE 1=0")
                               : netBefore(w, opening, start);
    // Each account with what moved it before, worked out once for the account and then joined to its
    // rows: joined to each row instead, the sum before is worked out again for every row, reading all
    // that moved before as many times as the period has rows. The accounts lead the join, so that the
    // order holds whatever the engine estimates; only the accounts on the list have rows, and one
    // without rows in the period is not listed.
    return w.statement(
        QStringLiteral("SELECT a.ACNT_ID, k.ACNT_NAME, k.BANK_NAME, k.ACNT_NO, a.BILL_DATE, a.FLAG, a.FLAG_ID, "
                       "a.MASTERBILLID, CAST(NULL AS VARCHAR(10)) AS BILL_TYPE, a.CHK_ID, CAST(NULL AS VARCHAR(10)) AS "
                       "CASH_TYPE, a.CR_TYPE, a.RCVDATE, a.EXPDATE, a.ADVDATE, a.DR_AMT, a.CR_AMT, a.DR_AMT - a.CR_AMT "
                       "AS SURPLUS_AMT, CAST(NULL AS DOUBLE PRECISION) AS DCR_TYPE, k.MOVED AS BEFORE_AMT, "
                       "CAST(NULL AS DOUBLE PRECISION) AS END_SURPLUS, k.OPENING AS ABEFORE_AMT, k.OPENING + k.MOVED "
                       "AS OPEN_AMT FROM (SELECT b.ACNT_ID, b.ACNT_NAME, b.BANK_NAME, b.ACNT_NO, "
                       "COALESCE(b.BEFORE_AMT, 0) AS OPENING, COALESCE(o.N, 0) AS MOVED "
                       "FROM BANK_ACCOUNT b LEFT JOIN (%1) o ON o.K = b.ACNT_ID) k "
                       "LEFT JOIN {WORK} a ON a.ACNT_ID = k.ACNT_ID WHERE a.ACNT_ID IS NOT NULL")
            .arg(before),
        "ORDER BY a.ACNT_ID, a.BILL_DATE, a.FLAG_ID, a.MASTERBILLID, a.CHK_ID");
}

/// The inserts of the statement's period, or of the forecast's days.
std::vector<core::RunStatement> movementInserts(bool forecast)
{
    std::vector<Movement> kinds = moved(forecast);
    if (forecast) {
        const std::vector<Movement> due = expected();
        kinds.insert(kinds.end(), due.begin(), due.end());
    }
    std::vector<core::RunStatement> out;
    out.reserve(kinds.size());
    for (const Movement& m : kinds)
        out.push_back([m, forecast](const ReportRun& run) {
            const QString from = forecast ? today() : run.iniDate;
            const QString to = forecast ? forecastDate(run) : run.endDate;
            // No day lies between today and a blank forecast date.
            if (forecast && core::isBlankDate(to))
                return ReportStatement{QStringLiteral("DELETE FROM {WORK} WHERE 1=0"), {}};
            return insertMovement(m, run, from, to);
        });
    return out;
}

const std::vector<core::ReportColumn> kMovementPrint{{"BILL_DATE", "日期", 19, ColumnKind::Date},
                                                     {"FLAG", "摘要", 18},
                                                     {"MASTERBILLID", "單據編號", 29},
                                                     {"CHK_ID", "支票號碼", 37},
                                                     {"DR_AMT", "存入", 24, ColumnKind::Amount, true},
                                                     {"CR_AMT", "支出", 24, ColumnKind::Amount, true},
                                                     {"SURPLUS_AMT", "淨額", 24, ColumnKind::Amount, true}};

core::ReportDescription statement()
{
    const QString title = QStringLiteral("帳戶往來存款對帳單");
    return {
        .number = "2001025",
        .title = title,
        .panels = {ReportPanel::BankAccount},
        .workTables = {{"BST", kMovementColumns, movementInserts(false)}},
        .rows = [](const ReportRun& run) { return movementRows(false, run); },
        .header = {fixedHeader(core::header::Title, title), periodHeader(), accountRange()},
        .layout = {.columns = kMovementPrint,
                   .groups = {{.field = "ACNT_ID",
                               .caption = "帳戶",
                               .nameField = "BANK_NAME",
                               .more = "期初餘額：{OPEN_AMT}"}},
                   .headerLines = {"日期區間：{DBPipeline2.SField_2}", "帳戶區間：{DBPipeline2.SField_3}"}},
    };
}

core::ReportDescription forecastDetail()
{
    const QString title = QStringLiteral("帳戶資金預估明細表");
    return {
        .number = "2001026",
        .title = title,
        .period = false,
        .panels = {ReportPanel::BankAccount},
        .options = {{.kind = core::ReportOption::Date,
                     .name = "ED_BaseDate",
                     .caption = "預估日期",
                     .onTop = true,
                     .blankAtStart = true}},
        .workTables = {{"BFC", kMovementColumns, movementInserts(true)}},
        .rows = [](const ReportRun& run) { return movementRows(true, run); },
        .header = {fixedHeader(core::header::Title, title),
                   {core::header::Period, [](const ReportRun& run) { return QVariant(forecastDate(run)); }},
                   accountRange()},
        .layout = {.columns = kMovementPrint,
                   .groups = {{.field = "ACNT_ID",
                               .caption = "帳戶",
                               .nameField = "BANK_NAME",
                               .more = "期初餘額：{OPEN_AMT}"}},
                   .headerLines = {"預估日期：{DBPipeline2.SField_2}", "帳戶區間：{DBPipeline2.SField_3}"}},
    };
}

core::ReportDescription forecastStatistics()
{
    const QString title = QStringLiteral("帳戶資金預估統計表");
    return {
        .number = "2001027",
        .title = title,
        .period = false,
        .panels = {ReportPanel::BankAccount},
        .options = {{.kind = core::ReportOption::Date,
                     .name = "ED_BaseDate",
                     .caption = "預估日期",
                     .onTop = true,
                     .blankAtStart = true}},
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                // A blank forecast date expects nothing.
                const QString upTo = core::isBlankDate(forecastDate(run))
                                         ? QStringLiteral("1=0")
                                         : QStringLiteral("x.EXPDATE <= ") + w.bind(forecastDate(run));
                const QString open =
                    QStringLiteral("SELECT x.ACNT_ID AS K, COALESCE(x.CURR_AMT, 0) AS P, 0 AS R FROM CHK_PAY x WHERE "
                                   "x.CHK_TYPE = '0' AND %1 UNION ALL SELECT x.TRNACNT_ID, 0, COALESCE(x.CURR_AMT, 0) "
                                   "FROM CHK_RCV x WHERE x.CHK_TYPE = '1' AND %1")
                        .arg(upTo);
                const QString sql =
                    QStringLiteral("SELECT a.ACNT_ID, a.ACNT_NAME, a.BANK_ID, a.BANK_NAME, a.ACNT_NO, a.ACNT_CLASS, "
                                   "a.MONEY_ID, COALESCE(a.NOW_AMT, 0) AS NOW_AMT, COALESCE(t.P, 0) AS NOT_PAY, "
                                   "COALESCE(t.R, 0) AS NOT_RCV, COALESCE(a.NOW_AMT, 0) + COALESCE(t.R, 0) - "
                                   "COALESCE(t.P, 0) AS ADV_AMT FROM BANK_ACCOUNT a LEFT JOIN (SELECT u.K, SUM(u.P) AS "
                                   "P, SUM(u.R) AS R FROM (%1) u GROUP BY u.K) t ON t.K = a.ACNT_ID WHERE 1=1")
                        .arg(open);
                run.range(w, ReportPanel::BankAccount, "a.ACNT_ID");
                return w.statement(sql, "ORDER BY a.ACNT_ID");
            },
        .header = {fixedHeader(core::header::Title, title),
                   {core::header::Period, [](const ReportRun& run) { return QVariant(forecastDate(run)); }},
                   accountRange()},
        .layout = {.columns = {{"ACNT_ID", "帳戶代號", 22},
                               {"BANK_NAME", "銀行名稱", 38},
                               {"NOW_AMT", "現有餘額", 30, ColumnKind::Amount, true},
                               {"NOT_PAY", "應付未兌", 30, ColumnKind::Amount, true},
                               {"NOT_RCV", "應收未兌", 30, ColumnKind::Amount, true},
                               {"ADV_AMT", "預估餘額", 30, ColumnKind::Amount, true}},
                   .headerLines = {"預估日期：{DBPipeline2.SField_2}", "帳戶區間：{DBPipeline2.SField_3}"}},
    };
}

} // namespace

TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    slipReport("2001021", "BANK_CASH", "帳戶存提款單明細表", "存入", "提出"),
    slipReport("2001022", "BANK_IO", "帳戶匯款明細表", "匯入", "匯出"),
    transferList(),
    safetyBalances(),
    statement(),
    forecastDetail(),
    forecastStatistics(),
});

} // namespace reports

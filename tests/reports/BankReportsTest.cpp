// The cheque and bank reports on a small set of accounts, slips, transfers, cheques in every state and
// the batches that moved them, whose figures are worked out by hand below; and the account statement
// held against the balance the triggers keep, after every movement of the set.
#include "TestReport.h"
#include "core/report/ReportForm.h"
#include "finance/rules/ChequeBatch.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/MaskEdit.h"
#include "preview/Output.h"
#include "preview/Report.h"
#include "preview/Template.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

using core::ReportPanel;
namespace batches = finance::batches;

// The longest numbers run through the whole set, so a list or a filter that cut a cheque number
// short would show it in the expected rows.
const char* const kLongReceived = "RCV-20240102-0000001"; // twenty characters, as wide as the register allows
const char* const kLongIssued = "PAY-20240215-0000004";

// Replaces the three master tables, then fills both cheque registers. The parties have to come
// before the cheques, because each cheque insert looks up its party's name by a subselect.
void setUpMasters(testsupport::ProgramSession& s)
{
    // Reports such as 2001016 and 2001024 print a row for an account that nothing moved, so any
    // account left over here would add rows to their expected lists.
    for (const char* t : {"SUPPLIER", "CUSTOMER", "BANK_ACCOUNT"})
        s.exec(QStringLiteral("DELETE FROM %1").arg(t));
    const char* parties[][4] = {{"SUPPLIER", "S01", "甲供應商", "甲供"},
                                {"SUPPLIER", "S02", "乙供應商", "乙供"},
                                {"CUSTOMER", "C01", "甲客戶", "甲客"},
                                {"CUSTOMER", "C02", "乙客戶", "乙客"}};
    // A table name cannot be a bound parameter, so it goes into the SQL text through arg(), while
    // the values are bound.
    for (const auto& p : parties)
        s.exec(QStringLiteral("INSERT INTO %1 (CORP_ID, CORP_NAME, CORP_SNAME) VALUES (?, ?, ?)").arg(p[0]),
               {p[1], QString::fromUtf8(p[2]), QString::fromUtf8(p[3])});
    // A2's safety amount of 20,000 lies above the 17,500 it ends with, so that 2001024 has one
    // account that falls short. A3 is never moved and stands for the account with nothing to show.
    const struct {
        const char *id, *name, *bank, *bankName, *no, *money;
        double opening, safe;
    } accounts[] = {{"A1", "甲銀行活存", "B1", "甲銀行", "001-1", "NTD", 10000, 5000},
                    {"A2", "乙銀行活存", "B2", "乙銀行", "002-2", "NTD", 0, 20000},
                    {"A3", "丙銀行外幣", "B3", "丙銀行", "003-3", "USD", 0, 0}};
    // The opening amount is bound twice, to BEFORE_AMT and to NOW_AMT: an account without
    // movements has a current balance equal to its opening one.
    for (const auto& a : accounts)
        s.exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, BANK_ID, BANK_NAME, ACNT_NO, ACNT_CLASS, MONEY_ID, "
               "BEFORE_AMT, SAFE_AMT, NOW_AMT) VALUES (?, ?, ?, ?, ?, '活存', ?, ?, ?, ?)",
               {a.id, QString::fromUtf8(a.name), a.bank, QString::fromUtf8(a.bankName), a.no, a.money, a.opening,
                a.safe, a.opening});
    // The cheques as their registers store them, all in hand (or, one issued, already marked 5).
    const struct {
        // The receipt date goes to RCVDATE, the due date to EXPDATE and ADVDATE alike. The lists
        // select by either date, so the two are spread differently: P000002 is issued on 01/05 but
        // due only on 03/10.
        const char *id, *party, *account, *rcv, *exp;
        double amt;
        const char* state;
    } issued[] = {{"P000001", "S01", "A1", "2024/01/03", "2024/01/25", 800, "0"},
                  {"P000002", "S01", "A1", "2024/01/05", "2024/03/10", 600, "0"},
                  {"P000003", "S02", "A2", "2024/01/04", "2024/02/20", 400, "5"},
                  {kLongIssued, "S02", "A1", "2024/02/15", "2024/02/28", 300, "0"}};
    // The party is bound twice, once as CORP_ID and once for the name subselect. The rate is fixed
    // at 1, so AMT and CURR_AMT take the same figure.
    for (const auto& c : issued)
        s.exec("INSERT INTO CHK_PAY (CHK_ID, CORP_ID, CORP_NAME, ACNT_ID, RCVDATE, EXPDATE, ADVDATE, MONEY_ID, "
               "MONEY_RATE, AMT, CURR_AMT, CHK_TYPE) VALUES (?, ?, (SELECT CORP_NAME FROM SUPPLIER WHERE CORP_ID = ?), "
               "?, ?, ?, ?, 'NTD', 1, ?, ?, ?)",
               {c.id, c.party, c.party, c.account, c.rcv, c.exp, c.exp, c.amt, c.amt, c.state});
    const struct {
        // Face amount and rate are kept apart: R000006 is 250 dollars at 30, stored as AMT 250 and
        // CURR_AMT 7,500. The ledger 2001012 counts the 7,500, the aging 2001014 the 250.
        const char *id, *party, *rcv, *exp, *money;
        double amt, rate;
    } received[] = {{kLongReceived, "C01", "2024/01/02", "2024/01/31", "NTD", 1200, 1},
                    {"R000002", "C01", "2024/01/06", "2024/03/15", "NTD", 700, 1},
                    {"R000003", "C02", "2024/01/08", "2024/02/15", "NTD", 500, 1},
                    {"R000004", "C02", "2024/01/09", "2024/04/01", "NTD", 900, 1},
                    {"R000005", "C01", "2024/02/02", "2024/02/20", "NTD", 400, 1},
                    {"R000006", "C02", "2024/02/05", "2024/02/25", "USD", 250, 30}};
    for (const auto& c : received)
        s.exec("INSERT INTO CHK_RCV (CHK_ID, CORP_ID, CORP_NAME, BANK_ID, BANK_NAME, RCVDATE, EXPDATE, ADVDATE, "
               "MONEY_ID, MONEY_RATE, AMT, CURR_AMT, CHK_TYPE) VALUES (?, ?, (SELECT CORP_NAME FROM CUSTOMER WHERE "
               "CORP_ID = ?), '812', '台新', ?, ?, ?, ?, ?, ?, ?, '0')",
               {c.id, c.party, c.party, c.rcv, c.exp, c.exp, c.money, c.rate, c.amt, c.amt * c.rate});
}

// Stores one deposit or withdrawal in BANK_CASH, or one remittance in BANK_IO. The direction sets
// both the code, 0 for in and 1 for out, and the Chinese word, which differs between the two
// tables.
void slip(testsupport::ProgramSession& s, const char* table, const char* number, const char* date, const char* account,
          bool in, double amt, double rate, const QVariant& fee)
{
    const QString type = QString::fromLatin1(table) == "BANK_CASH" ? (in ? "存入" : "提出") : (in ? "匯入" : "匯出");
    // A rate of 1 means NTD and any other rate USD. An empty QVariant as the fee is stored as
    // NULL, which the slip lists show as an empty field, unlike a fee of 0, shown as 0.00.
    s.exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, BILL_DATE, ACNT_ID, CASH_ETYPE, CASH_TYPE, MONEY_ID, "
                          "MONEY_RATE, AMT, CURR_AMT, CASH_COST) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
               .arg(QLatin1String(table)),
           {number, date, account, in ? "0" : "1", type, rate == 1 ? "NTD" : "USD", rate, amt, amt * rate, fee});
}

// Both sides get the same amount at rate 1 and only the outgoing side bears the fee: 1,500 with a
// fee of 10 takes 1,510 from A1 and brings A2 1,500.
void transfer(testsupport::ProgramSession& s, const char* number, const char* date, const char* out, const char* in,
              double amt, double fee)
{
    s.exec("INSERT INTO BANK_TRAN (MASTERBILLID, BILL_DATE, OUT_ACNT_ID, OUT_MONEY_ID, OUT_MONEY_RATE, OUT_AMT, "
           "OUT_COST, OUT_CURR_AMT, IN_ACNT_ID, IN_MONEY_ID, IN_MONEY_RATE, IN_AMT, IN_CURR_AMT) VALUES (?, ?, ?, "
           "'NTD', 1, ?, ?, ?, ?, 'NTD', 1, ?, ?)",
           {number, date, out, amt, fee, amt, in, amt, amt});
}

/// A batch of one cheque, stored as its form stores it.
void batch(testsupport::ProgramSession& s, const batches::BatchKind& kind, const char* number, const char* date,
           const char* cheque, QVariantMap header)
{
    const QString table = kind.chequeTable;
    // Both amounts are read back from the register, so the cheque must already be stored there,
    // and the batch line cannot disagree with it.
    const double amt = s.scalar(QStringLiteral("SELECT AMT FROM %1 WHERE CHK_ID = ?").arg(table), {cheque}).toDouble();
    const double local =
        s.scalar(QStringLiteral("SELECT CURR_AMT FROM %1 WHERE CHK_ID = ?").arg(table), {cheque}).toDouble();
    batches::Batch b;
    b.number = number;
    // The header is taken by value, so adding the date leaves the caller's map alone. The same
    // date goes into the line below, which keeps header and line on one day.
    header.insert("BILL_DATE", date);
    b.header = header;
    b.lines = {{cheque, {{"AMT", amt}, {"CURR_AMT", local}, {"BILL_DATE", date}}}};
    batches::saveBatch(s.connection(), kind, b, true);
}

/// A movement of the set and its day.
struct Movement {
    // Repeats the date that the store function writes. The balance test uses it as the end of the
    // period, so the two have to agree or the statement would miss the movement just stored.
    const char* date;
    std::function<void(testsupport::ProgramSession&)> store;
};

/// The movements of the set, in date order; the final balances are A1 11,825, A2 17,500, A3 0.
std::vector<Movement> movements()
{
    using S = testsupport::ProgramSession;
    // A1: 10,000 + 3,000 - 1,015 + 2,000 - 1,510 + 880 - 800 + 100 - 530 - 300 = 11,825. A2: 1,500
    // + 15,000 + 1,200 - 200 = 17,500. A changed or added movement shifts these sums and the
    // expected rows of most tests below.
    return {
        {"2024/01/05", [](S& s) { slip(s, "BANK_CASH", "CA20240105001", "2024/01/05", "A1", true, 3000, 1, {}); }},
        // An account that is not (or no longer) on the list.
        {"2024/01/07", [](S& s) { slip(s, "BANK_CASH", "CA20240107001", "2024/01/07", "ZZ", true, 100, 1, {}); }},
        {"2024/01/10", [](S& s) { slip(s, "BANK_CASH", "CA20240110001", "2024/01/10", "A1", false, 1000, 1, 15); }},
        {"2024/01/10",
         [](S& s) {
             // Sending a cheque for collection moves no money: the statement has no row for this
             // batch. The 1,200 reaches A2 only with the cashing batch of 02/01.
             batch(s, batches::collection(), "AG20240110001", "2024/01/10", kLongReceived, {{"ACNT_ID", "A2"}});
         }},
        {"2024/01/12",
         [](S& s) {
             // R000002 is never cashed afterwards, so it stays the one cheque of the set in state
             // 1, under collection, and the open amount of 700 that the forecast adds to A1.
             batch(s, batches::collection(), "AG20240112001", "2024/01/12", "R000002", {{"ACNT_ID", "A1"}});
         }},
        {"2024/01/15", [](S& s) { slip(s, "BANK_IO", "IO20240115001", "2024/01/15", "A1", true, 2000, 1, {}); }},
        {"2024/01/20", [](S& s) { transfer(s, "TR20240120001", "2024/01/20", "A1", "A2", 1500, 10); }},
        {"2024/01/20",
         [](S& s) {
             // The cheque is passed on to supplier S01 and no account is named, so it appears in
             // the cheque lists as 轉付 but on no statement.
             batch(s, batches::endorsement(), "CG20240120001", "2024/01/20", "R000003", {{"SUPP_CORP_ID", "S01"}});
         }},
        // Discounted for 900 less 20 of interest.
        {"2024/01/25",
         [](S& s) {
             // IN_AMT is what the account receives, 880, while the cheque keeps its face amount of
             // 900. The statement therefore shows 880 and the collection statistics 900.
             batch(s, batches::discount(), "DS20240125001", "2024/01/25", "R000004",
                   {{"ACNT_ID", "A1"}, {"IN_ACNT_ID", "A1"}, {"IN_AMT", 880}, {"IN_CURR_AMT", 880}});
         }},
        {"2024/01/26",
         [](S& s) {
             batch(s, batches::issuedCashing(), "PC20240126001", "2024/01/26", "P000001", {{"ACNT_ID", "A1"}});
         }},
        {"2024/02/01", [](S& s) { slip(s, "BANK_CASH", "CA20240201001", "2024/02/01", "A2", true, 500, 30, 0); }},
        {"2024/02/01",
         [](S& s) {
             // The same cheque that went out for collection on 01/10 is now cashed into the same
             // account, which takes it from state 1 to state 2.
             batch(s, batches::receivedCashing(), "RS20240201001", "2024/02/01", kLongReceived, {{"ACNT_ID", "A2"}});
         }},
        // Its fee left empty.
        {"2024/02/03", [](S& s) { slip(s, "BANK_CASH", "CA20240203001", "2024/02/03", "A2", false, 200, 1, {}); }},
        {"2024/02/05", [](S& s) { transfer(s, "TR20240205001", "2024/02/05", "ZZ", "A1", 100, 0); }},
        {"2024/02/10", [](S& s) { slip(s, "BANK_IO", "IO20240210001", "2024/02/10", "A1", false, 500, 1, 30); }},
        {"2024/02/20",
         [](S& s) {
             // The return is entered by copying the cheque's row from the register into CHK_RCVBK.
             // The lists below then expect R000005 in state 5, 退票; it moves no account.
             s.exec("INSERT INTO CHK_RCVBK (CHK_ID, CORP_ID, RCVDATE, EXPDATE, AMT, CURR_AMT, CHK_TYPE) SELECT "
                    "CHK_ID, CORP_ID, RCVDATE, EXPDATE, AMT, CURR_AMT, CHK_TYPE FROM CHK_RCV WHERE CHK_ID = "
                    "'R000005'");
         }},
        {"2024/02/28",
         [](S& s) {
             batch(s, batches::issuedCashing(), "PC20240228001", "2024/02/28", kLongIssued, {{"ACNT_ID", "A1"}});
         }},
    };
}

// Builds the values of a run from two dates. The callback comes last, so it can add options and
// ranges or override the dates.
core::ReportRun period(const char* from, const char* to, const std::function<void(core::ReportRun&)>& set = {})
{
    core::ReportRun run;
    run.iniDate = from;
    run.endDate = to;
    // Calling an empty std::function throws, so the default argument has to be tested first.
    if (set)
        set(run);
    return run;
}

// The whole of 2024 holds every movement and every receipt and due date of the set, the latest
// being R000004's on 04/01, so only the callback's ranges and options narrow the result.
core::ReportRun year(const std::function<void(core::ReportRun&)>& set = {})
{
    return period("2024/01/01", "2024/12/31", set);
}

// Runs a report straight from its registered description, without its form. An unknown number
// throws with the number in the message, where using the null description would end the whole test
// program.
core::ReportResult runOn(testsupport::ProgramSession& s, const QString& number, const core::ReportRun& values)
{
    const core::ReportDescription* report = core::findReport(number);
    if (!report)
        throw std::runtime_error(("not registered: " + number).toStdString());
    return core::runReport(*report, values, s.connection());
}

// One run and what it must return. Each expected row is the text of the named fields joined by a
// bar, amounts with two decimals, and the rows stand in the report's own order, so a case checks
// sorting as well as content.
struct Case {
    const char* number;
    core::ReportRun run;
    QStringList fields;
    QStringList rows;
};

// The set is built once and shared by all tests of the fixture, which therefore must leave the
// tables as they found them. The forecast test, which adds two cheques, deletes them again.
class BankReports : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        session = new testsupport::ProgramSession("bank_reports");
        setUpMasters(*session);
        // The movements go in by date, which the batches rely on as well: the cheque cashed on
        // 02/01 has to be under collection from 01/10 first.
        for (const Movement& m : movements())
            m.store(*session);
    }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }
    static core::ReportResult run(const QString& number, const core::ReportRun& values)
    {
        return runOn(*session, number, values);
    }
    // Runs each case and compares its rows. The trace puts the report number into a failure's
    // message, since all cases fail at the same line.
    static void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.number);
            const core::ReportResult result = run(c.number, c.run);
            // Both lists are joined into one text with a row per line, so that gtest prints a
            // readable line-by-line difference. An empty expected list means that the report
            // returns no rows.
            EXPECT_EQ(rowsOf(result.rows, c.fields).join('\n').toStdString(), c.rows.join('\n').toStdString());
        }
    }
    static testsupport::ProgramSession* session;
};
testsupport::ProgramSession* BankReports::session = nullptr;

// Overwrites the whole bank account range. Its list of picked members, which the customer cases
// fill as a fourth value, stays empty here.
void accounts(core::ReportRun& r, int choice, const char* from, const char* to)
{
    r.range(ReportPanel::BankAccount) = {choice, from, to};
}

} // namespace

// Takes each registered 2001 report through the whole chain: run, template, layout, PDF and back
// to text by pdftotext. The checks then read the printed page, not only the result rows.
TEST_F(BankReports, EveryBankAndChequeReportPrintsItsTitleRowsAndTotalsOnTheSet)
{
    // A single file name serves all the reports; each one overwrites the PDF of the one before,
    // which has been read by then.
    const QString pdf = session->folder().file("bank.pdf");
    int reports = 0;
    for (const core::ReportDescription* report : core::registeredReports()) {
        if (!report->number.startsWith("2001"))
            continue;
        SCOPED_TRACE(report->number.toStdString());
        ++reports;
        // Period and base date are both set, so the same run serves the reports that select by a
        // period and those, like the agings, that read ED_BaseDate.
        core::ReportRun r = year();
        r.options["ED_BaseDate"] = "2024/12/31";
        const core::ReportResult result = run(report->number, r);
        // The forecast runs from today, after every movement of the set.
        EXPECT_EQ(result.rows.rowCount() == 0, report->number == "2001026");
        // The rows travel in packet 0 and the header fields in packet 1.
        vellumry::Pipelines pipes;
        pipes.packets[0] = result.rows;
        pipes.packets[1] = core::headerPacket(session->connection(), result.header);
        vellumry::Report printed(
            vellumry::loadTemplate(QStringLiteral(TALLYVO_RTM_DIR "/%1.rtm").arg(result.templateName)), pipes);
        printed.layout();
        vellumry::writePdf(printed, pdf);
        // With the environment variable set, a copy of each PDF is kept in that folder.
        // QFile::copy does not overwrite, so a copy from an earlier run stays as it is.
        if (const QString keep = qEnvironmentVariable("TALLYVO_SCREENSHOTS"); !keep.isEmpty())
            QFile::copy(pdf, keep + "/bank_" + report->number + ".pdf");
        // The dash sends the text to standard output, and -layout keeps the columns in their
        // places, which the patterns below need in order to see figures side by side.
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        // A program that cannot be started makes waitForFinished return false, so a missing
        // pdftotext ends here with a hint and not as a page without its title.
        if (!text.waitForFinished() || text.exitCode() != 0)
            FAIL() << "pdftotext is not available (scripts/setup.sh installs it)";
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(page.contains(report->title)) << page.left(400).toStdString();
        // Each account of the statement opens with its balance before the period.
        if (report->number == "2001025") {
            // The two texts are the openings of A1, 10,000, and of A2, 0.
            EXPECT_TRUE(page.contains("期初餘額：10,000") && page.contains("期初餘額：0")) << page.toStdString();
        }
        // A text column never stands right after a figure, where the two would read as one.
        const std::map<QString, QString> apart{{"2001015", "退票\\s+400\\s+400"},
                                               {"2001023", "A1\\s+A2\\s+1,500\\s+10\\s+1,500"}};
        // The patterns ask for white space between the columns: in 2001015 the state 退票 followed
        // by 400 and 400, in 2001023 the accounts followed by 1,500, the fee of 10 and 1,500.
        if (const auto it = apart.find(report->number); it != apart.end()) {
            EXPECT_TRUE(page.contains(QRegularExpression(it->second))) << page.toStdString();
        }
        // Blanks are taken out of the page first, because the layout may put some between the
        // count and the words around it.
        EXPECT_TRUE(QString(page).remove(' ').contains(QStringLiteral("共%1筆").arg(result.rows.rowCount())))
            << page.toStdString();
        // Each printed total is the sum of its column's rows.
        for (const core::ReportColumn& c : report->layout.columns) {
            // Only amount columns that carry a total are compared; a totalled column of another
            // kind is passed over.
            if (!c.total || c.kind != core::ColumnKind::Amount)
                continue;
            double sum = 0;
            for (int i = 0; i < result.rows.rowCount(); ++i)
                sum += result.rows.value(i, result.rows.indexOf(c.field)).toDouble();
            // A template may print its total with or without thousands separators, and either will
            // do. The C locale writes 3500 and the English one 3,500, the sum of the deposits in
            // 2001021.
            EXPECT_TRUE(QString(page).remove(' ').contains(QLocale::c().toString(sum, 'f', 0)) ||
                        QString(page).remove(' ').contains(QLocale(QLocale::English).toString(sum, 'f', 0)))
                << c.field.toStdString() << " " << sum;
        }
    }
    // Counting the reports keeps the loop honest: one that dropped out of the registry would
    // otherwise just be skipped and the test still pass.
    EXPECT_EQ(reports, 18);
    // After all these runs no report may have left rows behind in the work tables.
    EXPECT_EQ(testsupport::rowsInWorkTables(session->connection()), 0);
}

TEST_F(BankReports, SlipTransferAndSafetyListsJoinTheirAccounts)
{
    // CASH_COST tells an empty fee from a zero one: CA20240203001 was stored without a fee and
    // ends in an empty field, CA20240201001 with 0 and ends in 0.00.
    const QStringList slips{"MASTERBILLID", "ACNT_ID", "BANK_NAME", "SAVE_AMT", "TAKE_AMT", "CASH_COST"};
    const QStringList transfers{"MASTERBILLID", "OUT_ACNT_ID", "IN_ACNT_ID", "OUT_AMT", "OUT_COST", "BANK_NAME"};
    // NEED_AMT in the last case is the balance less the safety amount: A1 11,825 - 5,000 = 6,825,
    // A2 17,500 - 20,000 = -2,500. A period whose end lies before its start, as in the second
    // 2001022 case, gives no rows and no error.
    check({
        // The slip of an account not on the list is left out; a foreign deposit shows its own amount.
        {"2001021",
         year(),
         slips,
         {"CA20240105001|A1|甲銀行|3000.00|0.00|", "CA20240110001|A1|甲銀行|0.00|1000.00|15.00",
          "CA20240201001|A2|乙銀行|500.00|0.00|0.00", "CA20240203001|A2|乙銀行|0.00|200.00|"}},
        {"2001021",
         year([](core::ReportRun& r) { accounts(r, core::RangeBetween, "A2", "A2"); }),
         {"MASTERBILLID"},
         {"CA20240201001", "CA20240203001"}},
        // 指定 has no list on this panel and restricts nothing.
        {"2001022",
         year([](core::ReportRun& r) { accounts(r, core::RangeList, "A2", "A2"); }),
         slips,
         {"IO20240115001|A1|甲銀行|2000.00|0.00|", "IO20240210001|A1|甲銀行|0.00|500.00|30.00"}},
        {"2001022", period("2024/02/11", "2024/02/01"), slips, {}},
        // A transfer from an account not on the list is still listed; the range holds the outgoing side.
        {"2001023",
         year(),
         transfers,
         {"TR20240120001|A1|A2|1500.00|10.00|甲銀行", "TR20240205001|ZZ|A1|100.00|0.00|"}},
        {"2001023", year([](core::ReportRun& r) { accounts(r, core::RangeBetween, "A2", "A3"); }), transfers, {}},
        {"2001024",
         year(),
         {"ACNT_ID", "NOW_AMT", "SAFE_AMT", "NEED_AMT"},
         {"A1|11825.00|5000.00|6825.00", "A2|17500.00|20000.00|-2500.00", "A3|0.00|0.00|0.00"}},
    });
    const core::ReportResult safety = run("2001024", year([](core::ReportRun& r) { accounts(r, 2, "A1", "A2"); }));
    // The safety list shows current balances, so its header has no period even though the run
    // carries the dates of the year.
    EXPECT_EQ(safety.header.value(core::header::Period).toString(), "");
    EXPECT_EQ(safety.header.value(core::header::Filter1).toString(), "A1~A2");
    EXPECT_EQ(run("2001023", year()).header.value(core::header::Title).toString(), "帳戶轉帳明細表");
}

// Covers the cheque lists. Those by party or account sort by that first and by due date within it,
// which is why P000002, due 03/10, follows the cheques due in January and February.
TEST_F(BankReports, ChequeListsFilterByDateBasisPartyStateAndAccount)
{
    const QStringList f{"CHK_ID", "CORP_ID", "EXPDATE", "CHK_STATE"};
    check({
        {"2001001",
         year(),
         {"CHK_ID", "EXPDATE", "ACNT_NO"},
         {"P000001|2024/01/25|001-1", "P000003|2024/02/20|002-2", "PAY-20240215-0000004|2024/02/28|001-1",
          "P000002|2024/03/10|001-1"}},
        {"2001001", year([](core::ReportRun& r) { r.options["ComboChkType"] = "1"; }), {"CHK_ID"}, {"P000002"}},
        {"2001001",
         year([](core::ReportRun& r) {
             // The range of numbers selects P000002 and P000003, but the rows still come by due
             // date: P000003 on 02/20 before P000002 on 03/10.
             r.options["Ed_CHK_ID1"] = "P000002";
             r.options["Ed_CHK_ID2"] = "P000003";
         }),
         {"CHK_ID"},
         {"P000003", "P000002"}},
        // Payable 5 reads 貼現; cashed cheques 已兌.
        {"2001003",
         year(),
         f,
         {"P000001|S01|2024/01/25|已兌", "P000002|S01|2024/03/10|未兌", "P000003|S02|2024/02/20|貼現",
          "PAY-20240215-0000004|S02|2024/02/28|已兌"}},
        // By issue date, 2024/01/04 to 01/05.
        {"2001003",
         period("2024/01/04", "2024/01/05", [](core::ReportRun& r) { r.options["RadioGroup1"] = "1"; }),
         f,
         {"P000002|S01|2024/03/10|未兌", "P000003|S02|2024/02/20|貼現"}},
        {"2001005",
         year([](core::ReportRun& r) { accounts(r, core::RangeList, "A2", "A2"); }),
         {"ACNT_ID", "CHK_ID", "BANK_NAME"},
         {"A1|P000001|甲銀行", "A1|PAY-20240215-0000004|甲銀行", "A1|P000002|甲銀行", "A2|P000003|乙銀行"}},
        {"2001005",
         year([](core::ReportRun& r) { accounts(r, core::RangeBetween, "A2", "A2"); }),
         {"ACNT_ID", "CHK_ID"},
         {"A2|P000003"}},
        {"2001011",
         year(),
         {"CHK_ID", "EXPDATE", "CHK_TYPE", "TRNACNT_ID"},
         {"RCV-20240102-0000001|2024/01/31|2|A2", "R000003|2024/02/15|3|", "R000005|2024/02/20|5|",
          "R000006|2024/02/25|0|", "R000002|2024/03/15|1|A1", "R000004|2024/04/01|4|"}},
        {"2001011", year([](core::ReportRun& r) { r.options["ComboChkType"] = "1"; }), {"CHK_ID"}, {"R000002"}},
        {"2001011",
         year([](core::ReportRun& r) {
             // For customers a list does restrict. The picked members are the fourth value and the
             // two bounds stay empty; compare the bank account range, where the list choice leaves
             // all rows in.
             r.range(ReportPanel::Customer) = {core::RangeList, "", "", {"C02"}};
         }),
         {"CHK_ID"},
         {"R000003", "R000006", "R000004"}},
        {"2001013",
         year(),
         f,
         {"RCV-20240102-0000001|C01|2024/01/31|已兌", "R000005|C01|2024/02/20|退票", "R000002|C01|2024/03/15|托收",
          "R000003|C02|2024/02/15|轉付", "R000006|C02|2024/02/25|未兌", "R000004|C02|2024/04/01|貼現"}},
        // By collection account; the drawer's bank and the account's bank both arrive.
        {"2001015",
         year(),
         {"TRNACNT_ID", "CHK_ID", "CHK_STATE", "BANK_ID", "BANK_ID_1", "TRNBANK_NAME"},
         {"|R000003|轉付|812||", "|R000005|退票|812||", "|R000006|未兌|812||", "|R000004|貼現|812||",
          "A1|R000002|托收|812|B1|甲銀行", "A2|RCV-20240102-0000001|已兌|812|B2|乙銀行"}},
        {"2001015",
         year([](core::ReportRun& r) {
             // Account and state have to hold together. R000004 was discounted into A1 too, but
             // its TRNACNT_ID is empty, so it belongs to no account in this list.
             accounts(r, core::RangeBetween, "A1", "A1");
             r.options["ComboChkType"] = "1";
         }),
         {"CHK_ID"},
         {"R000002"}},
    });
}

// In both ledgers SURPLUS_AMT is UP_AMT less DOWN_AMT for the row, and BEFORE_AMT is the same
// difference summed over the cheques due before the period.
TEST_F(BankReports, LedgersShowIncreasesDecreasesAndWhatTheSamePartiesHadOutstandingBefore)
{
    const QStringList f{"RCVDATE", "CHK_ID", "CHK_STATE", "UP_AMT", "DOWN_AMT", "SURPLUS_AMT", "BEFORE_AMT"};
    // P000001, due 01/25 and cashed, gives 0 - 800 = -800 before February. On the received side it
    // is the cheque due 01/31, 0 - 1,200 = -1,200. The one still in hand counts 250 x 30 = 7,500.
    check({
        // Due from February: in issue-date order; the cheque cashed in January counts before.
        {"2001002",
         period("2024/02/01", "2024/12/31"),
         f,
         {"2024/01/04|P000003|貼現|400.00|0.00|400.00|-800.00", "2024/01/05|P000002|未兌|600.00|0.00|600.00|-800.00",
          "2024/02/15|PAY-20240215-0000004|已兌|0.00|300.00|-300.00|-800.00"}},
        {"2001002",
         period("2024/02/01", "2024/12/31",
                [](core::ReportRun& r) {
                    // P000001 belongs to S01, so with S02 alone the amount before the period drops
                    // from -800 to 0.
                    r.range(ReportPanel::Supplier) = {core::RangeBetween, "S02", "S02"};
                }),
         f,
         {"2024/01/04|P000003|貼現|400.00|0.00|400.00|0.00",
          "2024/02/15|PAY-20240215-0000004|已兌|0.00|300.00|-300.00|0.00"}},
        {"2001002", period("    /  /  ", "2024/01/31"), {"CHK_ID", "BEFORE_AMT"}, {"P000001|0.00"}},
        // Received: only cheques in hand are outstanding, in the home currency.
        {"2001012",
         period("2024/02/01", "2024/12/31"),
         f,
         {"2024/01/06|R000002|托收|0.00|0.00|0.00|-1200.00", "2024/01/08|R000003|轉付|0.00|0.00|0.00|-1200.00",
          "2024/01/09|R000004|貼現|0.00|0.00|0.00|-1200.00", "2024/02/02|R000005|退票|0.00|0.00|0.00|-1200.00",
          "2024/02/05|R000006|未兌|7500.00|0.00|7500.00|-1200.00"}},
    });
}

// Only states 1 and 4 are counted, each under the account its batch named: R000002 with 700 and
// R000004 with 900 make 2 cheques and 1,600 for A1. A2's cheque has been cashed and no longer
// counts.
TEST_F(BankReports, CollectionStatisticsCountCollectedAndDiscountedChequesPerAccount)
{
    const QStringList f{"ACNT_ID",    "STATE1_QTY",   "STATE1_AMT",  "STATE4_QTY",
                        "STATE4_AMT", "STATEALL_QTY", "STATEALL_AMT"};
    // The period goes by due date. From 03/16 R000002, due 03/15, drops out and R000004, due
    // 04/01, remains. A reversed period still lists each account, with zero counts.
    check({
        {"2001016",
         year(),
         f,
         {"A1|1|700.00|1|900.00|2|1600.00", "A2|0|0.00|0|0.00|0|0.00", "A3|0|0.00|0|0.00|0|0.00"}},
        {"2001016",
         period("2024/03/16", "2024/12/31", [](core::ReportRun& r) { accounts(r, core::RangeBetween, "A1", "A2"); }),
         f,
         {"A1|0|0.00|1|900.00|1|900.00", "A2|0|0.00|0|0.00|0|0.00"}},
        {"2001016", period("2024/12/31", "2024/01/01"), {"ACNT_ID", "STATEALL_QTY"}, {"A1|0", "A2|0", "A3|0"}},
    });
}

// LEVEL0 holds what was due before the base date, LEVEL1 to LEVEL4 what falls due from it on. For
// 2024/01/31, S01 has 800 due 01/25 in LEVEL0 and 600 due 03/10 in LEVEL2; S02 has 400 + 300 in
// LEVEL1.
TEST_F(BankReports, AgingSpreadsEachPartysChequesOverDueDateBuckets)
{
    const QStringList f{"CORP_ID", "CORP_SNAME", "LEVEL0", "LEVEL1", "LEVEL2", "LEVEL3", "LEVEL4", "ALL_AMT"};
    // Without a state the option is not set at all and the report takes cheques of every state, as
    // the cashed P000001 in the first case shows.
    auto base = [](const char* date, const char* state = nullptr) {
        core::ReportRun r;
        r.options["ED_BaseDate"] = date;
        if (state)
            r.options["ComboChkType"] = state;
        return r;
    };
    // In the customers' case C01 has 1,200 due on the base date itself plus 400 due 02/20, 1,600
    // in LEVEL1. C02 has 500 + 250 there and the 900 due 04/01 in LEVEL3.
    check({
        // 2024/01/31: 01/31..03/01, 03/02..03/31, 04/01..04/30, from 05/01.
        {"2001004",
         base("2024/01/31"),
         f,
         {"S01|甲供|800.00|0.00|600.00|0.00|0.00|1400.00", "S02|乙供|0.00|700.00|0.00|0.00|0.00|700.00"}},
        {"2001004", base("2024/01/31", "1"), f, {"S01|甲供|0.00|0.00|600.00|0.00|0.00|600.00"}},
        // The base date itself is in the first bucket, the 31st day after it in the second.
        {"2001004",
         base("2024/01/25"),
         f,
         {"S01|甲供|0.00|800.00|600.00|0.00|0.00|1400.00", "S02|乙供|0.00|400.00|300.00|0.00|0.00|700.00"}},
        // Face amounts: the dollar cheque counts 250.
        {"2001014",
         base("2024/01/31", "6"),
         f,
         {"C01|甲客|0.00|1600.00|700.00|0.00|0.00|2300.00", "C02|乙客|0.00|750.00|0.00|900.00|0.00|1650.00"}},
        {"2001014",
         [&] {
             core::ReportRun r = base("2024/01/31", "6");
             r.range(ReportPanel::Customer) = {core::RangeList, "", "", {"C02"}};
             return r;
         }(),
         {"CORP_ID", "ALL_AMT"},
         {"C02|1650.00"}},
    });
    // A blank date mask is refused with this message by the description's own check, which is
    // called here without running the report.
    EXPECT_EQ(core::findReport("2001004")->refusal(base("    /  /  ")), "基準日期不正確..!");
}

// Fees are part of the amount on a statement, 1,000 + 15 = 1,015, and foreign slips stand in home
// currency, 500 x 30 = 15,000. Cheques sent for collection, endorsed or returned have no row.
TEST_F(BankReports, TheStatementListsEveryMovementOnItsAccountInDayAndKindOrder)
{
    // FLAG_ID decides the order within a day: on 02/01 A2's deposit, 2, comes before the cashed
    // cheque, 6. Withdrawals and outgoing remittances share 1, deposits and incoming ones share 2,
    // and only the text in FLAG tells them apart.
    const QStringList f{"ACNT_ID", "BILL_DATE", "FLAG_ID", "FLAG",      "MASTERBILLID",
                        "CHK_ID",  "DR_AMT",    "CR_AMT",  "BEFORE_AMT"};
    // In the February case ABEFORE_AMT is the account's opening of 10,000 and BEFORE_AMT what
    // January moved: 3,000 - 1,015 + 2,000 - 1,510 + 880 - 800 = 2,555. Both repeat on each row of
    // the account.
    check({
        // The withdrawal with its fee, the transfer on both accounts, cheques on their batch's day.
        {"2001025",
         year(),
         f,
         {"A1|2024/01/05|2|現金存入|CA20240105001||3000.00|0.00|0.00",
          "A1|2024/01/10|1|現金提出|CA20240110001||0.00|1015.00|0.00",
          "A1|2024/01/15|2|現金匯入|IO20240115001||2000.00|0.00|0.00",
          "A1|2024/01/20|3|現金轉出|TR20240120001||0.00|1510.00|0.00",
          "A1|2024/01/25|7|應收貼現|DS20240125001||880.00|0.00|0.00",
          "A1|2024/01/26|5|應付兌現|PC20240126001|P000001|0.00|800.00|0.00",
          "A1|2024/02/05|4|現金轉入|TR20240205001||100.00|0.00|0.00",
          "A1|2024/02/10|1|現金匯出|IO20240210001||0.00|530.00|0.00",
          "A1|2024/02/28|5|應付兌現|PC20240228001|PAY-20240215-0000004|0.00|300.00|0.00",
          "A2|2024/01/20|4|現金轉入|TR20240120001||1500.00|0.00|0.00",
          "A2|2024/02/01|2|現金存入|CA20240201001||15000.00|0.00|0.00",
          "A2|2024/02/01|6|應收兌現|RS20240201001|RCV-20240102-0000001|1200.00|0.00|0.00",
          "A2|2024/02/03|1|現金提出|CA20240203001||0.00|200.00|0.00"}},
        // From February on A1 alone: the opening counts January as the rows would have.
        {"2001025",
         period("2024/02/01", "2024/12/31", [](core::ReportRun& r) { accounts(r, core::RangeBetween, "A1", "A1"); }),
         {"ACNT_ID", "MASTERBILLID", "SURPLUS_AMT", "BEFORE_AMT", "ABEFORE_AMT", "ACNT_NAME"},
         {"A1|TR20240205001|100.00|2555.00|10000.00|甲銀行活存", "A1|IO20240210001|-530.00|2555.00|10000.00|甲銀行活存",
          "A1|PC20240228001|-300.00|2555.00|10000.00|甲銀行活存"}},
        {"2001025", period("2024/03/01", "2024/02/01"), f, {}},
    });
}

// 2001027 gives one projected figure per account, 2001026 the cheques that lead to it. The test
// holds both to the same result.
TEST_F(BankReports, TheForecastProjectsTheBalanceWithTheOpenChequesDueByItsDate)
{
    const QStringList stats{"ACNT_ID", "NOW_AMT", "NOT_PAY", "NOT_RCV", "ADV_AMT"};
    auto upTo = [](const QString& date) {
        core::ReportRun r;
        r.options["ED_BaseDate"] = date;
        return r;
    };
    // ADV_AMT is NOW_AMT less the open issued cheques plus those under collection, due by the
    // date: A1 11,825 - 600 + 700 = 11,925. By 03/01 neither is due, as they fall on 03/10 and
    // 03/15, and the balance stays at 11,825.
    check({
        {"2001027",
         upTo("2024/12/31"),
         stats,
         {"A1|11825.00|600.00|700.00|11925.00", "A2|17500.00|0.00|0.00|17500.00", "A3|0.00|0.00|0.00|0.00"}},
        {"2001027", upTo("2024/03/01"), {"ACNT_ID", "ADV_AMT"}, {"A1|11825.00", "A2|17500.00", "A3|0.00"}},
        {"2001027",
         upTo("    /  /  "),
         {"ACNT_ID", "NOT_PAY", "NOT_RCV"},
         {"A1|0.00|0.00", "A2|0.00|0.00", "A3|0.00|0.00"}},
        {"2001026", upTo("    /  /  "), {"ACNT_ID"}, {}},
    });

    // Two cheques due after today: the detail opens each account with what the statistics call its
    // balance today and ends at what they project.
    auto day = [](int n) { return QDate::currentDate().addDays(n).toString("yyyy/MM/dd"); };
    // The due dates are counted from today because the forecast starts today; a fixed date would
    // sooner or later lie in the past and drop out of the detail.
    session->exec("INSERT INTO CHK_PAY (CHK_ID, CORP_ID, ACNT_ID, RCVDATE, EXPDATE, AMT, CURR_AMT, CHK_TYPE) VALUES "
                  "('P000009', 'S01', 'A1', ?, ?, 100, 100, '0')",
                  {day(0), day(10)});
    // State 1 and TRNACNT_ID A2 make this a cheque under collection at A2, so its 50 is expected
    // there.
    session->exec("INSERT INTO CHK_RCV (CHK_ID, CORP_ID, TRNACNT_ID, RCVDATE, EXPDATE, AMT, CURR_AMT, CHK_TYPE) VALUES "
                  "('R000009', 'C01', 'A2', ?, ?, 50, 50, '1')",
                  {day(0), day(20)});
    const core::ReportResult detail = run("2001026", upTo(day(30)));
    // A1's 1,925 is the 1,825 moved so far plus 700 less 600 for the two older open cheques,
    // already past due. So A1 opens at 10,000 + 1,925 = 11,925 and ends, less 100, at the 11,825
    // that the statistics project below.
    EXPECT_EQ(rowsOf(detail.rows,
                     {"ACNT_ID", "BILL_DATE", "FLAG_ID", "FLAG", "CHK_ID", "SURPLUS_AMT", "BEFORE_AMT", "ABEFORE_AMT"}),
              QStringList({"A1|" + day(10) + "|6|應付未兌|P000009|-100.00|1925.00|10000.00",
                           "A2|" + day(20) + "|8|應收未兌|R000009|50.00|17500.00|0.00"}));
    const core::ReportResult projected = run("2001027", upTo(day(30)));
    EXPECT_EQ(rowsOf(projected.rows, {"ACNT_ID", "ADV_AMT"}), QStringList({"A1|11825.00", "A2|17550.00", "A3|0.00"}));
    EXPECT_EQ(detail.header.value(core::header::Period).toString(), day(30));
    // The session is shared, so both cheques must go again, or they would turn up in the lists of
    // other tests. The checks above are EXPECTs, which carry on after a failure, so a wrong figure
    // does not skip the deletes.
    session->exec("DELETE FROM CHK_PAY WHERE CHK_ID = 'P000009'");
    session->exec("DELETE FROM CHK_RCV WHERE CHK_ID = 'R000009'");
}

// The fields hold title, period or base date, range, and then date basis and state. The aging has
// no date basis, so its state moves up into the fourth field.
TEST_F(BankReports, HeadersNameTheRangesDateBasisAndState)
{
    const struct {
        const char* number;
        core::ReportRun run;
        QStringList expected; ///< SField_1 .. SField_5
    } cases[] = {
        {"2001011",
         year([](core::ReportRun& r) {
             // Option 1 of the radio group means the day of receipt for received cheques and the
             // day of issue for issued ones. Where it is left unset, as for 2001016, the header
             // names the due date.
             r.options["RadioGroup1"] = "1";
             r.options["ComboChkType"] = "4";
             r.range(ReportPanel::Customer) = {core::RangeBetween, "C01", "C02"};
         }),
         {"應收票據一覽表", "2024/01/01~2024/12/31", "C01~C02", "日期條件採:收票日", "貼現"}},
        {"2001003",
         year([](core::ReportRun& r) { r.options["RadioGroup1"] = "1"; }),
         {"廠商別應付票據一覽表", "2024/01/01~2024/12/31", "全部", "日期條件採:開票日", "全部"}},
        {"2001016",
         year([](core::ReportRun& r) { accounts(r, core::RangeList, "A1", "A3"); }),
         {"帳戶別應收票據統計表", "2024/01/01~2024/12/31", "A1~A3", "日期條件採:到期日", ""}},
        {"2001014",
         [] {
             core::ReportRun r;
             r.options["ED_BaseDate"] = "2024/01/31";
             r.options["ComboChkType"] = "1";
             return r;
         }(),
         {"客戶應收票據帳齡分析表", "2024/01/31", "全部", "托收", ""}},
        {"2001025",
         year([](core::ReportRun& r) { accounts(r, core::RangeBetween, "A1", "A2"); }),
         {"帳戶往來存款對帳單", "2024/01/01~2024/12/31", "A1~A2", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const core::ReportResult result = run(c.number, c.run);
        QStringList got;
        // A field that the header lacks reads as an empty text, so the empty expected entries
        // accept both a blank field and none.
        for (int i = 1; i <= 5; ++i)
            got << result.header.value(QStringLiteral("SField_%1").arg(i)).toString();
        EXPECT_EQ(got, c.expected);
    }
}

namespace {

// The issued cheques' list (2001001) over 2024, opened as the report center opens it.
core::TFormReport* openIssuedCheques()
{
    // The caller owns the form and deletes it at the end of the test. The static_cast does no
    // checking: the class name has to be that of a report form.
    auto* form = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm2001001"));
    form->show();
    form->ED_IniDate->setText("2024/01/01");
    form->ED_EndDate->setText("2024/12/31");
    return form;
}

// The run button pressed; the preview library is not there, so its message closes the run.
void runToPreview(core::TFormReport& form)
{
    // The script has to be in place before the click, because the message comes up while the click
    // is still being handled.
    testsupport::DialogScript script;
    script.expectMessage("Unable to Load DLL");
    QTest::mouseClick(form.runButton, Qt::LeftButton);
    // Nothing may be left waiting in the script, otherwise the run ended before it reached the
    // preview.
    EXPECT_EQ(script.pending(), 0);
}

} // namespace

TEST_F(BankReports, OneChequeNumberSelectsThatChequeAndARunClearsTheTextsItDoesNotSet)
{
    // The QPointer becomes null should the form be destroyed on its own, and the delete at the end
    // would then do nothing.
    QPointer<core::TFormReport> form = openIssuedCheques();
    auto* first = qobject_cast<QLineEdit*>(form->control("Ed_CHK_ID1"));
    auto* second = qobject_cast<QLineEdit*>(form->control("Ed_CHK_ID2"));
    // qobject_cast gives null for a control that is absent or of another class, and the test stops
    // here before using it.
    ASSERT_TRUE(first && second);
    QTest::keyClicks(first, "P000002");
    runToPreview(*form);
    // The run itself copies the first number into the empty second box, which turns a single
    // number into a range from P000002 to P000002.
    EXPECT_EQ(second->text(), "P000002");
    EXPECT_EQ(rowsOf(form->CDS_DataFill->data(), {"CHK_ID"}), QStringList{"P000002"});
    EXPECT_EQ(form->CDS->fieldByName("SField_5")->asString(), "票號範圍:P000002~P000002");

    // Both boxes are emptied with the keyboard, as a user would do it, the second one too, since
    // the first run filled it.
    for (QLineEdit* e : {first, second}) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
    }
    // The second run uses the same form, so a filter or header text kept from the first would
    // show: all four issued cheques must come back and SField_5 must be empty.
    runToPreview(*form);
    EXPECT_EQ(form->CDS_DataFill->data().rowCount(), 4);
    EXPECT_TRUE(form->CDS->fieldByName("SField_5")->asString().isEmpty());
    delete form.data();
}

// A cheque number typed longer than the register's twenty characters, in letters or in Chinese, finds
// nothing, where the database refused the run before.
TEST_F(BankReports, AChequeNumberLongerThanTheRegisterFindsNothing)
{
    QPointer<core::TFormReport> form = openIssuedCheques();
    auto* first = qobject_cast<QLineEdit*>(form->control("Ed_CHK_ID1"));
    auto* second = qobject_cast<QLineEdit*>(form->control("Ed_CHK_ID2"));
    ASSERT_TRUE(first && second);
    // The first number fills the twenty characters exactly and is found, the second is one longer.
    // The Chinese texts have 22 and 32 characters, which are 66 and 96 bytes in UTF-8.
    const struct {
        QString typed;
        QStringList found;
    } cases[] = {
        {QString::fromLatin1(kLongIssued), {QString::fromLatin1(kLongIssued)}},
        {QString::fromLatin1(kLongIssued) + "1", {}},
        // Longer than the column, and than its bytes too.
        {QStringLiteral("應付票據號碼超過二十個字的一張支票號碼太長了"), {}},
        {QStringLiteral("應付票據號碼超過二十個字的一張支票號碼太長了連它的位元組都放不下"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        testsupport::typeOver(first, c.typed);
        // The previous round's run copied its number into the second box; unless cleared, it would
        // stay the upper bound for this one.
        testsupport::typeOver(second, {});
        runToPreview(*form);
        // The copied number must arrive whole. Were it cut to twenty characters, the number with
        // an extra 1 would become the stored one again as the upper bound.
        EXPECT_EQ(second->text(), c.typed);
        EXPECT_EQ(rowsOf(form->CDS_DataFill->data(), {"CHK_ID"}), c.found);
    }
    delete form.data();
}

TEST_F(BankReports, TheAgingReadsItsBaseDateAsTypedWhateverTheLocale)
{
    // A default-constructed QLocale is a copy of the current default, kept so that it can be put
    // back after the run.
    const QLocale saved;
    // United States English writes the month first, so a base date parsed by the locale and not by
    // its yyyy/MM/dd mask would come out wrong or not at all.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QPointer<core::TFormReport> form = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm2001004"));
    form->show();
    widgets::MaskEdit* base = form->option("ED_BaseDate");
    ASSERT_NE(base, nullptr);
    // The form opens with today as its base date.
    EXPECT_EQ(base->text(), QDate::currentDate().toString("yyyy/MM/dd"));
    base->setFocus();
    // Typing starts at the first position of the mask. Only the digits are typed; the slashes
    // belong to the mask, and the text becomes 2024/01/31.
    QTest::keyClick(base, Qt::Key_Home);
    QTest::keyClicks(base, "20240131");
    auto* state = qobject_cast<QComboBox*>(form->control("ComboChkType"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->currentText(), "全部");
    runToPreview(*form);
    // The default locale counts for the whole program, so it is restored before the results are
    // compared.
    QLocale::setDefault(saved);
    // The same figures as the aging test expects for this date when it sets no state: the form's
    // 全部 and an unset option select alike.
    EXPECT_EQ(rowsOf(form->CDS_DataFill->data(), {"CORP_ID", "LEVEL0", "LEVEL1", "LEVEL2"}),
              QStringList({"S01|800.00|0.00|600.00", "S02|0.00|700.00|0.00"}));
    EXPECT_EQ(form->CDS->fieldByName("SField_2")->asString(), "2024/01/31");
    delete form.data();
}

// The account statement against the balance the triggers keep: after every movement of the set, for
// a period from the start and one from the middle, each account's opening balance, what moved before
// the period and its rows add up to its NOW_AMT at the end date.
TEST(BankStatementBalance, OpeningPlusRowsIsTheAccountsBalanceAfterEveryMovement)
{
    // A session of its own is needed, since the shared one already holds all the movements and
    // this test looks at the balance after each single one.
    testsupport::ProgramSession s("bank_statement_balance");
    setUpMasters(s);
    int step = 0;
    for (const Movement& m : movements()) {
        m.store(s);
        ++step;
        // For the early movements the later starts lie after the end date. The statement is then
        // empty and the account is checked by the other branch below.
        for (const char* start : {"2024/01/01", "2024/01/16", "2024/02/02"}) {
            SCOPED_TRACE(QStringLiteral("after movement %1, from %2").arg(step).arg(start).toStdString());
            const core::ReportResult r = runOn(s, "2001025", period(start, m.date));
            QMap<QString, double> opening, moved;
            for (int i = 0; i < r.rows.rowCount(); ++i) {
                const QString account = r.rows.value(i, r.rows.indexOf("ACNT_ID")).toString();
                // Opening and earlier movements repeat on each row of the account, so they are
                // assigned, while SURPLUS_AMT belongs to the single row and is added up.
                opening[account] = r.rows.value(i, r.rows.indexOf("ABEFORE_AMT")).toDouble() +
                                   r.rows.value(i, r.rows.indexOf("BEFORE_AMT")).toDouble();
                moved[account] += r.rows.value(i, r.rows.indexOf("SURPLUS_AMT")).toDouble();
            }
            for (const char* account : {"A1", "A2", "A3"}) {
                const double now = s.scalar("SELECT NOW_AMT FROM BANK_ACCOUNT WHERE ACNT_ID = ?", {account}).toDouble();
                // An account without rows has no entry here. That holds for A3 throughout, and for
                // A2 until its first money arrives on 01/20.
                if (!opening.contains(account)) {
                    // No rows in the period: everything moved before it.
                    const core::ReportResult all = runOn(s, "2001025", period("    /  /  ", start));
                    // The blank start date sets no lower limit, so this statement lists everything
                    // up to the start. With the account's BEFORE_AMT added it must give the
                    // current balance: for A3, 0 + 0 = 0.
                    double sum =
                        s.scalar("SELECT BEFORE_AMT FROM BANK_ACCOUNT WHERE ACNT_ID = ?", {account}).toDouble();
                    for (int i = 0; i < all.rows.rowCount(); ++i)
                        if (all.rows.value(i, all.rows.indexOf("ACNT_ID")).toString() == account)
                            sum += all.rows.value(i, all.rows.indexOf("SURPLUS_AMT")).toDouble();
                    EXPECT_DOUBLE_EQ(sum, now) << account;
                    continue;
                }
                EXPECT_DOUBLE_EQ(opening[account] + moved[account], now) << account;
            }
        }
    }
    // Fixed figures at the end, because statement and balance could agree with each other and both
    // be wrong.
    EXPECT_DOUBLE_EQ(s.scalar("SELECT NOW_AMT FROM BANK_ACCOUNT WHERE ACNT_ID = 'A1'").toDouble(), 11825);
    EXPECT_DOUBLE_EQ(s.scalar("SELECT NOW_AMT FROM BANK_ACCOUNT WHERE ACNT_ID = 'A2'").toDouble(), 17500);
}

// What moved an account before the period is summed once for the account, not again for each row of
// the period: the statement of a month after half a year of remittances reads that half year about
// once, where summing it for each row read it as many times as the month has rows.
TEST(BankStatementBalance, WhatMovedBeforeThePeriodIsReadOnceForTheAccount)
{
    testsupport::ProgramSession s("bank_statement_reads");
    setUpMasters(s);
    // With these sizes, reading the earlier slips again for each row would cost 300 x 300 = 90,000
    // reads, against some hundreds for reading them once.
    constexpr int kBefore = 300, kWithin = 300;
    s.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN INSERT INTO BANK_IO "
                          "(MASTERBILLID, BILL_DATE, ACNT_ID, CASH_ETYPE, CASH_TYPE, MONEY_ID, MONEY_RATE, AMT, "
                          "CURR_AMT) VALUES ('CI' || LPAD(:I, 8, '0'), IIF(:I < %2, '2023/07/01', '2024/01/15'), "
                          "'A1', '0', '匯入', 'NTD', 1, 10, 10); I = I + 1; END END")
               .arg(kBefore + kWithin)
               .arg(kBefore));
    db::Connection& c = s.connection();
    const auto reads = [&c] {
        // The monitoring tables are a snapshot per transaction.
        c.startTransaction();
        // Adds sequential and indexed record reads of this connection alone. The counters only
        // grow while it is open, so the cost of a run is the difference between two calls.
        const double n = c.scalar(QStringLiteral("SELECT r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS FROM "
                                                 "MON$ATTACHMENTS a JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = "
                                                 "a.MON$STAT_ID WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                             .toDouble();
        // Ends the transaction so that the next call takes a fresh snapshot; within one
        // transaction both calls would return the same figure.
        c.commit();
        return n;
    };
    const double before = reads();
    const core::ReportResult r = runOn(s, "2001025", period("2024/01/01", "2024/01/31"));
    const double read = reads() - before;
    ASSERT_EQ(r.rows.rowCount(), kWithin);
    // The opening of 10,000 plus 300 remittances of 10 makes 13,000, which shows that the earlier
    // slips were counted and not just left unread.
    EXPECT_DOUBLE_EQ(r.rows.value(0, r.rows.indexOf("OPEN_AMT")).toDouble(), 10000 + 10 * kBefore);
    // The limit is 10 x 600 = 6,000 reads: room for joins and sorting, yet far below the 90,000 of
    // a sum taken for each row.
    EXPECT_LT(read, 10 * (kBefore + kWithin));
}

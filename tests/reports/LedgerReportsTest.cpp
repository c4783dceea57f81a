// The accounting statements, books and project reports on a small set of vouchers and documents whose
// figures are worked out by hand below: every report's rows, and the rules that tie the statements
// together (debits equal credits, the sheet balances on the profit of the same span, each ledger's
// opening and movements give its closing and the next period's opening).
#include "TestReport.h"
#include "core/Globals.h"
#include "core/report/ReportForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/MaskEdit.h"
#include "preview/Output.h"
#include "preview/Report.h"
#include "preview/Template.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"
#include "support/TestDatabase.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

using core::ReportPanel;

/// A voucher line: account, debit or credit, amount. R_AMOUNT is signed to the account's normal side.
struct Entry {
    const char* account;
    bool debit;
    // Positive in every entry; the side is in `debit`, and fillLedger derives the signed R_AMOUNT
    // from the two.
    double amount;
};
// The lines of each voucher have equal debits and credits, and a voucher added here must keep
// that, since the trial balance and balance sheet tests rest on it. Dates are yyyy/mm/dd text, so
// comparing them as text gives date order.
struct Voucher {
    const char* number;
    const char* date;
    const char* depart;
    const char* type; ///< 0 transfer, 1 cash receipt, 2 cash payment
    std::vector<Entry> lines;
};

// 1113 is a general account kept in two sub-accounts; 5301 is a cost outside 51 and 52; V0 is of the
// year before, V9 after the first quarter.
const std::vector<Voucher> kVouchers{
    {"V0", "2023/11/01", "D1", "0", {{"1111", true, 70}, {"4101", false, 70}}},
    {"V1", "2023/12/15", "D1", "0", {{"1111", true, 1000}, {"3110", false, 1000}}},
    {"V2", "2024/01/10", "D1", "0", {{"1122", true, 500}, {"4101", false, 500}}},
    {"V3", "2024/01/20", "D2", "1", {{"1111", true, 300}, {"1122", false, 300}}},
    {"V4", "2024/02/05", "D1", "0", {{"5101", true, 200}, {"2122", false, 200}}},
    {"V5", "2024/02/10", "D2", "2", {{"6101", true, 100}, {"111301", false, 100}}},
    {"V6", "2024/02/20", "D1", "0", {{"111302", true, 50}, {"7101", false, 50}}},
    {"V7", "2024/03/03", "D2", "0", {{"8101", true, 30}, {"1111", false, 30}}},
    {"V8", "2024/03/15", "D1", "0", {{"5301", true, 40}, {"1111", false, 40}}},
    {"V9", "2024/04/01", "D1", "0", {{"1111", true, 10}, {"4101", false, 10}}},
};

// Decides by the first character of the code: 1, 5, 6 and 8 are normally in debit, anything else
// in credit. So 1111 gives true, 4101 gives false, and A100, which has a letter in front, gives
// false too.
bool debitSide(const QString& account)
{
    return QStringLiteral("1568").contains(account.left(1));
}

// Replaces the chart of accounts and books kVouchers into it. The accounts go in first because
// each voucher line looks up its ACCOUNT_NAME there while it is inserted. The expected figures in
// the tests below are worked out from these rows, so a changed amount, date or department here
// changes many of them.
void fillLedger(testsupport::ProgramSession& s)
{
    s.exec("DELETE FROM ACCOUNTS");
    const char* accounts[][2] = {{"1111", "現金"},     {"1113", "銀行存款"}, {"111301", "甲銀行"}, {"111302", "乙銀行"},
                                 {"1122", "應收帳款"}, {"2122", "應付帳款"}, {"3110", "資本"},     {"4101", "銷貨收入"},
                                 {"5101", "進貨"},     {"5301", "雜項成本"}, {"6101", "薪資"},     {"7101", "利息收入"},
                                 {"8101", "利息費用"}, {"A100", "備忘"}};
    for (const auto& a : accounts)
        s.exec("INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES (?, ?)", {a[0], QString::fromUtf8(a[1])});
    for (const Voucher& v : kVouchers) {
        s.exec("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, BILL_DATE, BILL_TYPE, DEPART_ID, AGREE_YN, MONEY_ID, "
               "MONEY_RATE) VALUES (?, ?, ?, ?, 'N', 'NTD', 1)",
               {v.number, v.date, v.type, v.depart});
        // Counts the lines within one voucher. The braced value list below is evaluated from left
        // to right, so ++key has run by the time key is read for ITEM_NO: the first line gets K1
        // and 1, the second K2 and 2.
        int key = 0;
        for (const Entry& e : v.lines) {
            const QString account = QString::fromLatin1(e.account);
            // The sign is plus when the line stands on the account's normal side. V3 credits 1122
            // with 300: the line is not a debit but the account is a debit one, so R_AMOUNT is
            // -300. V2 credits 4101 with 500, which is that account's own side, so it is +500.
            const double r = (e.debit == debitSide(account)) ? e.amount : -e.amount;
            s.exec(
                "INSERT INTO ACCOUNTVOUCHER_DETAIL (MASTERBILLID, KEYINTIME, ITEM_NO, CORD_NO, CORD_NAME, ACCOUNT_ID, "
                "ACCOUNT_NAME, D_AMT, C_AMT, MONEY_ID, MONEY_RATE, AMOUNT, R_AMOUNT, BILL_DATE, DEPART_ID) VALUES "
                "(?, ?, ?, ?, ?, ?, (SELECT ACCOUNT_NAME FROM ACCOUNTS WHERE ACCOUNT_ID = ?), ?, ?, 'NTD', 1, ?, ?, "
                "?, ?)",
                {v.number, QStringLiteral("K%1").arg(++key), key, e.debit ? "1" : "2",
                 e.debit ? QStringLiteral("借") : QStringLiteral("貸"), account, account, e.debit ? e.amount : 0.0,
                 e.debit ? 0.0 : e.amount, e.amount, r, v.date, v.depart});
        }
    }
    // The old setting is deleted first so that the insert leaves one value. The cash book test
    // expects 1370 as its opening for February, which is the balance of 1111, the account named
    // here.
    s.exec("DELETE FROM PARAM_DEFINE WHERE PARAM_ID = 'cash'");
    s.exec("INSERT INTO PARAM_DEFINE (PARAM_ID, PARAM_VALUE) VALUES ('cash', '1111')");
}

/// A sales-side or purchase-side header with its figures.
struct Document {
    const char* table;
    const char* number;
    const char* date;
    const char* accDate;
    const char* party;
    const char* project;
    // Net, tax and total are positive in every table, while surplus, the open amount, carries the
    // sign: a sale of 1050 is open with 1050, a return of 105 with -105. A document starts with
    // nothing paid.
    double net, tax, total, paid, surplus;
};

// Stores the sales, purchases, receipts and payments that the project, receivable and payable
// tests count on. The settlement lines in REC_SUB come after the documents they name, because they
// are what brings the stored open amounts down. At the end C01 has 650, 210 and -105 open,
// together 755, C02 has nothing open, and S01 has 630 and -52.5 open, together 577.5, plus the
// expense document of 100.
void fillDocuments(testsupport::ProgramSession& s)
{
    s.exec("DELETE FROM PROJ_ITEM");
    s.exec("DELETE FROM CUSTOMER");
    for (const char* p : {"J1", "J2", "J3"})
        s.exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME, CUST_CORP_ID) VALUES (?, ?, 'C01')",
               {p, QStringLiteral("專案") + p});
    s.exec("DELETE FROM SUPPLIER");
    s.exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, CORP_SNAME) VALUES ('S01', '甲供應商', '甲')");
    s.exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C01', '甲客戶')");
    s.exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C02', '乙客戶')");
    // The documents are stored unsettled; the receipts' settlement lines settle them.
    s.exec("INSERT INTO REC_MASTER (MASTERBILLID, BILL_DATE, PAY_DATE, CUST_CORP_ID, CASH_AMT, BANK_IO, PAGE_AMT, "
           "TOT_DISCOUNT, TOTAL_PLUS, TOT_PATCH) VALUES ('R1', '2024/02/01', '2024/04/03', 'C01', 100, 0, 300, 0, 0, "
           "400)");
    s.exec("INSERT INTO REC_CHK (MASTERBILLID, CHK_ID, EXPDATE, CURR_AMT) VALUES ('R1', 'CH001', '2024/03/01', 300)");
    s.exec("INSERT INTO REC_MASTER (MASTERBILLID, BILL_DATE, PAY_DATE, CUST_CORP_ID, CASH_AMT, BANK_IO, PAGE_AMT, "
           "TOT_DISCOUNT, TOTAL_PLUS, TOT_PATCH) VALUES ('R2', '2024/02/15', '2024/02/15', 'C02', 0, 0, 0, 0, 0, 0)");
    const Document docs[] = {
        {"CUSTSALE_MASTER", "BC20240110001", "2024/01/10", "2024/01/31", "C01", "J1", 1000, 50, 1050, 0, 1050},
        {"CUSTSALE_MASTER", "BC20240305001", "2024/03/05", "2024/04/30", "C01", "J1", 200, 10, 210, 0, 210},
        {"CUSTSALEBK_MASTER", "BD20240120001", "2024/01/20", "2024/01/20", "C01", "J1", 100, 5, 105, 0, -105},
        {"CUSTSALEDIS_MASTER", "BE20240125001", "2024/01/25", "2024/01/25", "C02", "J2", 20, 1, 21, 0, -21},
        {"PURCHASE_MASTER", "AC20240115001", "2024/01/15", "2024/01/15", "S01", "J1", 600, 30, 630, 0, 630},
        {"PURCHASEBK_MASTER", "AD20240118001", "2024/01/18", "2024/01/18", "S01", "J1", 50, 2.5, 52.5, 0, -52.5},
    };
    // One statement serves sales and purchases. The table name decides the party column, and its
    // first four letters become FLAG, CUST or PURC. Names of tables and columns cannot be bound as
    // parameters, so they are put into the text, while the figures are bound. The total is bound
    // twice, for TOTAL_SURPLUS and for TOTAL_MONEY.
    for (const Document& d : docs) {
        const QString table = QString::fromLatin1(d.table);
        const QString party = table.startsWith("CUST") ? "CUST_CORP_ID" : "SUPP_CORP_ID";
        s.exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, BILL_DATE, ACC_DATE, %2, PROJ_ID, FLAG, TOTAL_NETAMT, "
                              "TOTAL_TAXAMT, TOTAL_SURPLUS, TOTAL_MONEY, PAYED_AMT, SURPLUS, NOW_PAY, EMPLOYEE_ID) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'E01')")
                   .arg(table, party),
               {d.number, d.date, d.accDate, d.party, d.project, table.left(4), d.net, d.tax, d.total, d.total, d.paid,
                d.surplus});
        // C02 is a sub-customer of C01, which is charged with its documents.
        if (party == "CUST_CORP_ID")
            s.exec(QStringLiteral("UPDATE %1 SET CUST_CORP_IDAC = 'C01' WHERE MASTERBILLID = ?").arg(table),
                   {d.number});
    }
    // A line for each document; the March sale is the second salesperson's.
    s.exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) VALUES ('E01', '王業務')");
    s.exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) VALUES ('E02', '李業務')");
    // The documents were all inserted for E01. Moving this one to E02 gives the salesperson
    // reports two people who share the customer C01.
    s.exec("UPDATE CUSTSALE_MASTER SET EMPLOYEE_ID = 'E02' WHERE MASTERBILLID = 'BC20240305001'");
    const struct {
        const char *table, *number;
        double qty, price, tax;
    } lines[] = {{"CUSTSALE_DETAIL", "BC20240110001", 10, 100, 50}, {"CUSTSALE_DETAIL", "BC20240305001", 2, 100, 10},
                 {"CUSTSALEBK_DETAIL", "BD20240120001", 1, 100, 5}, {"CUSTSALEDIS_DETAIL", "BE20240125001", 2, 10, 1},
                 {"PURCHASE_DETAIL", "AC20240115001", 6, 100, 30},  {"PURCHASEBK_DETAIL", "AD20240118001", 1, 50, 2.5}};
    // AMT is quantity times price and matches the net amount of the line's header: 10 at 100 is
    // the 1000 of the January sale, 2 at 10 the 20 of the allowance. Keep the two in step, as
    // summaries read the headers and details the lines.
    for (const auto& l : lines)
        s.exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, KEYINTIME, TEMPPRODID, PROD_ID, V_NAME, V_QTY, V_UNIT, "
                              "V_PRICE, AMT, TAX_AMT, QTY) VALUES (?, '1', 'P01', 'P01', '螺絲', ?, 'PCS', ?, ?, ?, ?)")
                   .arg(QLatin1String(l.table)),
               {l.number, l.qty, l.price, l.qty * l.price, l.tax, l.qty});
    // Settles 400 of the January sale, which leaves 1050 - 400 = 650 open. The receipt R1 brought
    // in the same 400, as 100 in cash and 300 by check.
    s.exec("INSERT INTO REC_SUB (MASTERBILLID, TRAN_BILLID, PROJ_ID, FLAG_MARK, PATCH_AMT) VALUES ('R1', "
           "'BC20240110001', 'J1', 'P', 400)");
    // An expense document kept outside the table above. It is entirely open and enters the payable
    // figures when a report is asked to include costs.
    s.exec("INSERT INTO PURCHASECOST_MASTER (MASTERBILLID, BILL_DATE, SUPP_CORP_ID, TOTAL_SURPLUS, SURPLUS) VALUES "
           "('AH20240201001', '2024/02/01', 'S01', 100, 100)");
    // A payment of 500 with no settlement line of its own here, so the supplier's documents stay
    // open in full although the payment shows in the settlement reports.
    s.exec("INSERT INTO PAY_MASTER (MASTERBILLID, BILL_DATE, SUPP_CORP_ID, CASH_AMT, BANK_IO, PAGE_AMT, TOT_PATCH) "
           "VALUES ('P1', '2024/02/20', 'S01', 0, 500, 0, 500)");
    // The patch has the sign of the open amount it settles: -21 against -21 leaves the allowance
    // at 0.
    s.exec("INSERT INTO REC_SUB (MASTERBILLID, TRAN_BILLID, PROJ_ID, FLAG_MARK, PATCH_AMT) VALUES ('R2', "
           "'BE20240125001', 'J2', 'D', -21)");
}

// Reads a cell by column name. A null cell counts as 0, which lets a column be summed over rows
// such as A100 of the trial balance, whose split columns are empty.
double number(const data::DataPacket& rows, int r, const QString& field)
{
    return rows.value(r, rows.indexOf(field)).toDouble();
}

/// A document's `amount` as the receivable and payable reports show it, as SQL: in NT$ at the document's
/// rate, a converted amount rounded to the whole NT$ a new database books (an NT$ amount as stored).
QString bookedSql(const char* amount)
{
    // A rate that is null or 0 is taken as 1, so such an amount passes through unrounded. With a
    // rate of 31.5 an open amount of 362.25 becomes 11,410.875 and is rounded to 11411. The
    // rounding to 0 places is fixed here, so the expression fits a database that books whole NT$.
    return QStringLiteral("IIF(COALESCE(NULLIF(MONEY_RATE, 0), 1) = 1, %1, ROUND(%1 * MONEY_RATE, 0))")
        .arg(QLatin1String(amount));
}

// The dates are taken as they stand, without a check on their order; some tests pass a start after
// the end, or a blank start, on purpose.
core::ReportRun period(const char* from, const char* to)
{
    core::ReportRun run;
    run.iniDate = from;
    run.endDate = to;
    return run;
}

core::ReportRun quarter()
{
    return period("2024/01/01", "2024/03/31");
}

// The tests share one session and one database, filled once before the first of them. A test that
// adds documents or parties must therefore take them out again, or the hand-worked figures of the
// tests after it no longer hold.
class LedgerReports : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        session = new testsupport::ProgramSession("ledger_reports");
        fillLedger(*session);
        fillDocuments(*session);
    }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }
    // Looks a report up by its number and runs it on the shared connection. An unregistered number
    // throws with that number in the text, so the test ends there instead of going on with a null
    // description.
    static core::ReportResult run(const QString& number, const core::ReportRun& values)
    {
        const core::ReportDescription* report = core::findReport(number);
        if (!report)
            throw std::runtime_error(("not registered: " + number).toStdString());
        return core::runReport(*report, values, session->connection());
    }
    static testsupport::ProgramSession* session;
};
testsupport::ProgramSession* LedgerReports::session = nullptr;

// One run of a report and what it should give. Each string in `rows` is one row: the values of
// `fields` in that order, joined by '|', amounts with two decimals and a null left empty. The
// order of the rows counts as well.
struct Case {
    const char* number;
    core::ReportRun run;
    QStringList fields;
    QStringList rows;
    bool third = false; ///< the second rows set
};

// Runs each case and compares its rows as one block of text, so that a failure prints both lists
// line by line. The run is handed in as a function because LedgerReports::run is a protected
// member, which this free function cannot call but a lambda inside a test can.
void check(const std::vector<Case>& cases, const std::function<core::ReportResult(const Case&)>& runCase)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const core::ReportResult result = runCase(c);
        if (c.third) {
            EXPECT_TRUE(result.hasRows3);
        }
        EXPECT_EQ(rowsOf(c.third ? result.rows3 : result.rows, c.fields).join('\n').toStdString(),
                  c.rows.join('\n').toStdString());
    }
}

// Takes the run by value and returns the changed copy, so options can be added to a period within
// an expression.
core::ReportRun with(core::ReportRun run, const std::function<void(core::ReportRun&)>& set)
{
    set(run);
    return run;
}

// Sets both bounds of the department range; the same code twice picks a single department.
void departs(core::ReportRun& r, const char* from, const char* to)
{
    r.range(ReportPanel::Depart) = {core::RangeBetween, from, to};
}

} // namespace

TEST_F(LedgerReports, TrialBalanceSumsSubAccountsIntoTheirGeneralAccountAndSplitsBalancesBySide)
{
    // The columns are opening, movement, number of lines, signed movement and closing. For 1111
    // the opening is 70 + 1000 = 1070 from the two vouchers of 2023. The quarter adds one debit of
    // 300 and takes off credits of 30 and 40, so the signed movement is 230 and the closing 1300.
    // The revenue account 4101 has its 70 and 500 in the credit columns.
    const QStringList f{"ACCOUNT_ID",  "BEFORE_DAMT", "BEFORE_CAMT", "THIS_DAMT", "THIS_CAMT",
                        "THIS_DCOUNT", "THIS_CCOUNT", "THIS_RAMT",   "END_DAMT",  "END_CAMT"};
    check(
        {
            // 1113's credit balance of 50 (its sub-accounts: 100 out, 50 in) stands in the credit column;
            // A100 (no class) has its split columns empty; the four-character codes alone are rows.
            {"3001004",
             quarter(),
             f,
             {"1111|1070.00|0.00|300.00|70.00|1|2|230.00|1300.00|0.00",
              "1113|0.00|0.00|50.00|100.00|1|1|-50.00|0.00|50.00",
              "1122|0.00|0.00|500.00|300.00|1|1|200.00|200.00|0.00",
              "2122|0.00|0.00|0.00|200.00|0|1|200.00|0.00|200.00", "3110|0.00|1000.00|0.00|0.00|0|0|0.00|0.00|1000.00",
              "4101|0.00|70.00|0.00|500.00|0|1|500.00|0.00|570.00", "5101|0.00|0.00|200.00|0.00|1|0|200.00|200.00|0.00",
              "5301|0.00|0.00|40.00|0.00|1|0|40.00|40.00|0.00", "6101|0.00|0.00|100.00|0.00|1|0|100.00|100.00|0.00",
              "7101|0.00|0.00|0.00|50.00|0|1|50.00|0.00|50.00", "8101|0.00|0.00|30.00|0.00|1|0|30.00|30.00|0.00",
              "A100|||0.00|0.00|0|0|0.00||"}},
            // Department D2 only, accounts 1111 to 1122: every sum follows the department.
            {"3001004",
             with(quarter(),
                  [](core::ReportRun& r) {
                      // D2 took 300 into 1111 and paid 30 out of it, which gives 270. Its credits
                      // of 100 to 1113 and 300 to 1122 have no D2 debit against them, so these two
                      // end in the credit column.
                      departs(r, "D2", "D2");
                      r.range(ReportPanel::Account) = {core::RangeBetween, "1111", "1122"};
                  }),
             {"ACCOUNT_ID", "BEFORE_DAMT", "THIS_RAMT", "END_DAMT", "END_CAMT"},
             {"1111|0.00|270.00|270.00|0.00", "1113|0.00|-100.00|0.00|100.00", "1122|0.00|-300.00|0.00|300.00"}},
            // A from-date after the to-date: the opening still counts every line before the from-date.
            {"3001004",
             with(period("2024/02/01", "2024/01/15"),
                  [](core::ReportRun& r) {
                      // Opening and closing are each counted from their own date here. Before 1
                      // February 1111 stands at 1070 + 300 = 1370, while up to 15 January it is
                      // 1070, and no line falls within the span. So closing is not opening plus
                      // movement when the dates are reversed.
                      r.range(ReportPanel::Account) = {core::RangeBetween, "1111", "1122"};
                  }),
             {"ACCOUNT_ID", "BEFORE_DAMT", "THIS_RAMT", "END_DAMT"},
             {"1111|1370.00|0.00|1070.00", "1113|0.00|0.00|0.00", "1122|200.00|0.00|500.00"}},
            {"3001011",
             with(period("2024/02/01", "2024/01/15"),
                  [](core::ReportRun& r) {
                      // The same reversed span on the report that gives sub-accounts rows of their
                      // own, so 111301 and 111302 are listed beside 1113.
                      r.range(ReportPanel::Account) = {core::RangeBetween, "1111", "1122"};
                  }),
             {"ACCOUNT_ID", "BEFORE_RAMT", "THIS_AMT", "END_AMT"},
             {"1111|1370.00|0.00|1070.00", "1113|0.00|0.00|0.00", "111301|0.00|0.00|0.00", "111302|0.00|0.00|0.00",
              "1122|200.00|0.00|500.00"}},
        },
        [](const Case& c) { return run(c.number, c.run); });
}

TEST_F(LedgerReports, StatementsAgree)
{
    // Trial balance: debits equal credits at the start, within and at the end.
    {
        const core::ReportResult tb = run("3001004", quarter());
        // Each debit column is followed by its credit column, so neighbours in this array have to
        // be equal.
        double sums[6] = {};
        const char* columns[6] = {"BEFORE_DAMT", "BEFORE_CAMT", "THIS_DAMT", "THIS_CAMT", "END_DAMT", "END_CAMT"};
        for (int r = 0; r < tb.rows.rowCount(); ++r)
            for (int i = 0; i < 6; ++i)
                sums[i] += number(tb.rows, r, columns[i]);
        EXPECT_DOUBLE_EQ(sums[0], sums[1]);
        EXPECT_DOUBLE_EQ(sums[2], sums[3]);
        EXPECT_DOUBLE_EQ(sums[4], sums[5]);
        // The debit balances of the quarter added by hand: 1300 in 1111, 200 each in 1122 and
        // 5101, 40 in 5301, 100 in 6101 and 30 in 8101. The fixed total keeps the three equalities
        // from passing on empty columns.
        EXPECT_DOUBLE_EQ(sums[4], 1870);
    }
    // Balance sheet: assets equal liabilities and equity with the earnings, which are the profit and
    // loss statement's net income up to the base date (3331 + 3332) and of the base date's month (3332).
    auto netIncome = [](const char* from, const char* to) {
        // THIS_RAMT has income with a plus and costs with a minus, so adding up the rows gives the
        // net income. From the start to 20 March that is 570 + 50 of income less 200, 40, 100 and
        // 30 of costs, which is 250.
        const core::ReportResult pl = run("3001005", period(from, to));
        double net = 0;
        for (int r = 0; r < pl.rows.rowCount(); ++r)
            net += number(pl.rows, r, "THIS_RAMT");
        return net;
    };
    // A day within a month, the last day of a leap February and a year end whose own month has no
    // voucher, so that the month's earnings are tested with and without movements.
    for (const char* base : {"2024/03/20", "2024/02/29", "2024/12/31"}) {
        SCOPED_TRACE(base);
        core::ReportRun r;
        r.options["ED_BaseDate"] = base;
        r.options["RadioGroup1"] = "1";
        const core::ReportResult sheet = run("3001008", r);
        double assets = 0, claims = 0, earnings = 0, month = 0;
        for (int i = 0; i < sheet.rows.rowCount(); ++i) {
            const double amt = number(sheet.rows, i, "AMT");
            // Codes beginning with 1 are assets, and whatever else the sheet lists is on the side
            // of the claims, the two earnings rows included.
            const QString account = sheet.rows.value(i, sheet.rows.indexOf("ACCOUNT_ID")).toString();
            (account.startsWith('1') ? assets : claims) += amt;
            if (account == "3331" || account == "3332")
                earnings += amt;
            if (account == "3332")
                month += amt;
        }
        EXPECT_DOUBLE_EQ(assets, claims);
        // The blank date mask as a start makes the profit and loss statement reach back to the
        // first voucher, which is the span the balance sheet's earnings cover.
        EXPECT_DOUBLE_EQ(earnings, netIncome("    /  /  ", base));
        // The first eight characters keep the year, the month and both slashes: 2024/03/20 becomes
        // 2024/03/01. The temporary byte array lives until the end of the whole statement, so the
        // pointer from constData() is valid during the call.
        EXPECT_DOUBLE_EQ(month, netIncome(QByteArray(base).left(8).append("01").constData(), base));
    }
}

TEST_F(LedgerReports, ProfitAndLossListsTheIncomeStatementAccountsByDepartmentForThePeriodAndTheYear)
{
    // The AMT columns show an amount on the account's normal side, the RAMT columns its effect on
    // the profit, so 5101 has 200 in the first pair and -200 in the second. The second case is
    // empty because D2's one voucher in January, V3, moves cash and receivables and touches no
    // income or cost account.
    const QStringList f{"ACC_GROUP1", "ACC_GROUP2", "ACC_GROUP3", "ACCOUNT_ID", "ACCOUNT_NAME",
                        "DEPART_ID",  "THIS_AMT",   "ALL_AMT",    "THIS_RAMT",  "ALL_RAMT"};
    check(
        {
            // From February: January's sale counts in the year only, last year's in neither.
            {"3001005",
             period("2024/02/01", "2024/03/31"),
             f,
             {"0|00|【營業收入類】|4101|銷貨收入|D1|0.00|500.00|0.00|500.00",
              "0|01|【營業成本類】|5101|進貨|D1|200.00|200.00|-200.00|-200.00",
              "0|01|【營業成本類】|5301|雜項成本|D1|40.00|40.00|-40.00|-40.00",
              "1|00|【營業費用類】|6101|薪資|D2|100.00|100.00|-100.00|-100.00",
              "2|00|【營業外收益類】|7101|利息收入|D1|50.00|50.00|50.00|50.00",
              "2|01|【營業外費用類】|8101|利息費用|D2|30.00|30.00|-30.00|-30.00"}},
            {"3001005",
             with(period("2024/01/01", "2024/01/31"), [](core::ReportRun& r) { departs(r, "D2", "D9"); }),
             f,
             {}},
        },
        [](const Case& c) { return run(c.number, c.run); });
}

TEST_F(LedgerReports, BalanceSheetGroupsAccountsAndAddsTheEarningsInBothFormats)
{
    const QStringList f{"ACC_LR",    "ACC_GROUP1", "ACC_GROUP2", "ACC_GROUP3", "ACC_GROUP3_NAME",
                        "DEPART_ID", "ACCOUNT_ID", "AMT",        "R_AMT"};
    // RadioGroup1 chooses the layout. With "0" the assets are in the first rows set and the claims
    // in the second; with "1" both are in the first set, one after the other.
    auto sheet = [](const char* format) {
        core::ReportRun r;
        r.options["ED_BaseDate"] = "2024/03/20";
        r.options["RadioGroup1"] = format;
        return r;
    };
    // The rows are split by department and use the codes that were booked, so 1113 appears through
    // its sub-accounts. D1 holds 70 + 1000 - 40 = 1030 in 1111 and D2 300 - 30 = 270. A
    // department's balance may be negative, as D2's -300 in 1122, which is set off by D1's 500
    // there.
    const QStringList assets{
        "資產|資產總額|1|11|流動資產|D1|1111|1030.00|1030.00",   "資產|資產總額|1|11|流動資產|D1|111302|50.00|50.00",
        "資產|資產總額|1|11|流動資產|D1|1122|500.00|500.00",     "資產|資產總額|1|11|流動資產|D2|1111|270.00|270.00",
        "資產|資產總額|1|11|流動資產|D2|111301|-100.00|-100.00", "資產|資產總額|1|11|流動資產|D2|1122|-300.00|-300.00"};
    // A payable of 200 owed is listed as 200 in both amounts; the earnings count the cost outside 51
    // and 52 too.
    const QStringList claims{"負債及業主權益|負債總額|2|21|流動負債|D1|2122|200.00|200.00",
                             "負債及業主權益|淨值總額|3|31|資本|D1|3110|1000.00|1000.00",
                             "負債及業主權益|淨值總額|3|33|盈餘|D1|3331|420.00|420.00",
                             "負債及業主權益|淨值總額|3|33|盈餘|D2|3331|-100.00|-100.00",
                             "負債及業主權益|淨值總額|3|33|盈餘|D1|3332|-40.00|-40.00",
                             "負債及業主權益|淨值總額|3|33|盈餘|D2|3332|-30.00|-30.00"};
    // 3331 holds the earnings up to the end of February and 3332 those of March, the base date's
    // month. For D1 the first is 70 + 500 - 200 + 50 = 420 and the second the 40 of V8 as a loss;
    // for D2 they are the 100 of V5 and the 30 of V7.
    check({{"3001008", sheet("0"), f, assets},
           {"3001008", sheet("0"), f, claims, true},
           {"3001008", sheet("1"), f, assets + claims}},
          [](const Case& c) { return run(c.number, c.run); });
    const core::ReportResult report = run("3001008", sheet("1"));
    // The listed amounts balance: assets 1,450 against liabilities 200 and equity 1,250.
    double listed[2] = {};
    // Group 1 is added to the first total; groups 2 and 3, liabilities and equity, both go to the
    // second.
    for (int r = 0; r < report.rows.rowCount(); ++r)
        listed[report.rows.value(r, report.rows.indexOf("ACC_GROUP2")).toString() == "1" ? 0 : 1] +=
            number(report.rows, r, "R_AMT");
    EXPECT_DOUBLE_EQ(listed[0], 1450);
    EXPECT_DOUBLE_EQ(listed[1], 1450);
    EXPECT_FALSE(report.hasRows3);
    EXPECT_EQ(report.templateName, "3001008_1");
    EXPECT_EQ(report.header.value(core::header::Title).toString(), "報告式資產負債表");
    EXPECT_EQ(run("3001008", sheet("0")).templateName, "3001008_0");
    // A blank base date: no line is dated up to it, and there are no earnings.
    core::ReportRun blank = sheet("1");
    // This is the date mask with nothing typed in. Accounts may still be listed, but with an
    // amount of 0, and the rows 3331 and 3332 are absent.
    blank.options["ED_BaseDate"] = "    /  /  ";
    const core::ReportResult none = run("3001008", blank);
    for (int r = 0; r < none.rows.rowCount(); ++r) {
        EXPECT_EQ(number(none.rows, r, "AMT"), 0);
        EXPECT_FALSE(none.rows.value(r, none.rows.indexOf("ACCOUNT_ID")).toString().startsWith("333"));
    }
}

TEST_F(LedgerReports, JournalLedgersAndCashBookListTheLinesWithOpeningBalancesOfEveryDepartment)
{
    // In the journal D1's vouchers come before D2's, so V8 of 15 March stands ahead of V7 of 3
    // March. The first case leaves out V5, a cash payment, and the second brings it in through
    // CheckBox1.
    const QStringList book{"MASTERBILLID", "BILL_CTYPE", "ACCOUNT_ID", "D_AMT", "C_AMT"};
    const QStringList ledger{"ACCOUNT_SUBJECT", "ACCOUNT_SUBJECTS", "BEFORE_AMT",
                             "MASTERBILLID",    "ACCOUNT_ID",       "R_AMOUNT"};
    check(
        {
            {"3001001",
             period("2024/02/01", "2024/03/31"),
             book,
             {"V4|轉帳傳票|5101|200.00|0.00", "V4|轉帳傳票|2122|0.00|200.00", "V6|轉帳傳票|111302|50.00|0.00",
              "V6|轉帳傳票|7101|0.00|50.00", "V8|轉帳傳票|5301|40.00|0.00", "V8|轉帳傳票|1111|0.00|40.00",
              "V7|轉帳傳票|8101|30.00|0.00", "V7|轉帳傳票|1111|0.00|30.00"}},
            // With the cash vouchers; the line's own currency comes under the suffixed name.
            {"3001001",
             with(period("2024/02/01", "2024/02/15"), [](core::ReportRun& r) { r.options["CheckBox1"] = "1"; }),
             {"MASTERBILLID", "BILL_CTYPE", "ACCOUNT_ID", "MONEY_ID", "MONEY_ID_1"},
             {"V4|轉帳傳票|5101|NTD|NTD", "V4|轉帳傳票|2122|NTD|NTD", "V5|現金支出|6101|NTD|NTD",
              "V5|現金支出|111301|NTD|NTD"}},
            // The range 1111 to 1113 takes the upper general account whole.
            {"3001002",
             with(period("2024/02/01", "2024/03/31"),
                  [](core::ReportRun& r) {
                      // The lines of 111301 and 111302 appear under their general account 1113,
                      // with the code that was booked beside it. The opening of 1370 for 1111 is
                      // everything before February, 1070 + 300, and is repeated on each of its
                      // lines.
                      r.range(ReportPanel::Account) = {core::RangeBetween, "1111", "1113"};
                  }),
             ledger,
             {"1111|現金|1370.00|V7|1111|-30.00", "1111|現金|1370.00|V8|1111|-40.00",
              "1113|銀行存款|0.00|V5|111301|-100.00", "1113|銀行存款|0.00|V6|111302|50.00"}},
            // The opening balance counts every department although the lines are D2's.
            {"3001003",
             with(period("2024/01/15", "2024/03/31"),
                  [](core::ReportRun& r) {
                      // The upper bound 111399 compares as text and so takes in the sub-accounts
                      // of 1113. The opening of 1070 comes from V0 and V1, both of D1, while the
                      // lines listed belong to D2.
                      departs(r, "D2", "D2");
                      r.range(ReportPanel::Account) = {core::RangeBetween, "1111", "111399"};
                  }),
             ledger,
             {"1111|現金|1070.00|V3|1111|300.00", "1111|現金|1070.00|V7|1111|-30.00",
              "111301|甲銀行|0.00|V5|111301|-100.00"}},
            {"3001012",
             with(period("2024/02/01", "2024/03/31"), [](core::ReportRun& r) { departs(r, "D2", "D2"); }),
             {"BEFORE_CASH", "MASTERBILLID", "C_AMT"},
             {"1370.00|V7|30.00"}},
            {"3001011",
             with(period("2024/02/01", "2024/03/31"),
                  [](core::ReportRun& r) {
                      // In this report 1113 stands for what was booked on that very code, which is
                      // nothing, and its sub-accounts have rows of their own. The trial balance
                      // differs: there the sub-accounts are summed into 1113.
                      r.range(ReportPanel::Account) = {core::RangeBetween, "1111", "1122"};
                  }),
             {"ACCOUNT_ID", "BEFORE_RAMT", "THIS_AMT", "END_AMT"},
             {"1111|1370.00|-70.00|1300.00", "1113|0.00|0.00|0.00", "111301|0.00|-100.00|-100.00",
              "111302|0.00|50.00|50.00", "1122|200.00|0.00|200.00"}},
        },
        [](const Case& c) { return run(c.number, c.run); });
}

TEST_F(LedgerReports, EveryLedgersOpeningAndMovementsGiveItsClosingAndTheNextPeriodsOpening)
{
    // The second span starts on the day after the first one ends, which is what makes the closing
    // of one the opening of the other.
    const core::ReportRun first = period("2024/01/01", "2024/02/29"), next = period("2024/03/01", "2024/12/31");
    const core::ReportResult balances = run("3001011", first);
    QMap<QString, double> closing;
    for (int r = 0; r < balances.rows.rowCount(); ++r) {
        const QString account = balances.rows.value(r, balances.rows.indexOf("ACCOUNT_ID")).toString();
        closing[account] = number(balances.rows, r, "END_AMT");
        EXPECT_DOUBLE_EQ(number(balances.rows, r, "BEFORE_RAMT") + number(balances.rows, r, "THIS_AMT"),
                         closing[account]);
    }
    // Both ledgers are tied to the balances collected above. The general ledger has one subject
    // for an account and its sub-accounts, the other has one for each code, so the closing to
    // compare with is put together differently.
    for (const char* number3 : {"3001002", "3001003"}) {
        SCOPED_TRACE(number3);
        const bool general = QLatin1String(number3) == QLatin1String("3001002");
        QMap<QString, double> opening, moved, nextOpening;
        const core::ReportResult a = run(number3, first), b = run(number3, next);
        for (int r = 0; r < a.rows.rowCount(); ++r) {
            const QString key = a.rows.value(r, a.rows.indexOf("ACCOUNT_SUBJECT")).toString();
            // The opening is the same on each line of a subject, so it is assigned, while the
            // movements of the lines are added up.
            opening[key] = number(a.rows, r, "BEFORE_AMT");
            moved[key] += number(a.rows, r, "R_AMOUNT");
        }
        for (int r = 0; r < b.rows.rowCount(); ++r)
            nextOpening[b.rows.value(r, b.rows.indexOf("ACCOUNT_SUBJECT")).toString()] =
                number(b.rows, r, "BEFORE_AMT");
        ASSERT_FALSE(opening.isEmpty());
        for (auto it = opening.begin(); it != opening.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            // For the general ledger the sum starts anew at 0 and takes each code that begins with
            // the subject: 1113 gets its own 0, the -100 of 111301 and the 50 of 111302, which is
            // -50. The account's own code matches too, so it is not counted twice.
            double expected = closing.value(it.key());
            if (general) // a general account's closing is that of all its codes
                expected = 0;
            if (general)
                for (auto c = closing.begin(); c != closing.end(); ++c)
                    if (c.key().startsWith(it.key()))
                        expected += c.value();
            EXPECT_DOUBLE_EQ(it.value() + moved.value(it.key()), expected);
            // A subject without a line in the second span has no row there, hence no opening to
            // compare.
            if (nextOpening.contains(it.key())) {
                EXPECT_DOUBLE_EQ(nextOpening.value(it.key()), expected);
            }
        }
    }
    // The cash book's opening for March is February's cash closing.
    const core::ReportResult cash = run("3001012", next);
    ASSERT_GT(cash.rows.rowCount(), 0);
    EXPECT_DOUBLE_EQ(number(cash.rows, 0, "BEFORE_CASH"), closing.value("1111"));
}

TEST_F(LedgerReports, CostReportsSumByMonthAndShareThePeriodsTotal)
{
    // 3001013 takes a year from Ed_Year and spreads it over month columns; 3001014 takes a period.
    // The shares are of the period's total over all groups: 200 of 370 is 54.054, shown as 54.05,
    // and 30 of 370 is 8.108, shown as 8.11. In April nothing was booked on a cost account, so the
    // total is 0 and the share column is empty.
    check(
        {
            {"3001013",
             with({}, [](core::ReportRun& r) { r.options["Ed_Year"] = "2024"; }),
             {"ACCOUNT_ID", "AMT_01", "AMT_02", "AMT_03", "AMT_12"},
             {"5101|0.00|200.00|0.00|0.00", "5301|0.00|0.00|40.00|0.00", "6101|0.00|100.00|0.00|0.00"}},
            // A year too short matches no date.
            {"3001013",
             with({}, [](core::ReportRun& r) { r.options["Ed_Year"] = "24"; }),
             {"ACCOUNT_ID", "AMT_02"},
             {"5101|0.00", "5301|0.00", "6101|0.00"}},
            // 200, 40, 100 and 30 of 370, each rounded to two places.
            {"3001014",
             quarter(),
             {"GROUP_ID", "GROUP_NAME", "ACCOUNT_ID", "THIS_AMT", "THIS_PERS"},
             {"5|營業成本類|5101|200.00|54.05", "5|營業成本類|5301|40.00|10.81", "6|營業費用類|6101|100.00|27.03",
              "8|營業外費用|8101|30.00|8.11"}},
            // Without a positive total there are no shares.
            {"3001014",
             period("2024/04/01", "2024/04/30"),
             {"ACCOUNT_ID", "THIS_AMT", "THIS_PERS"},
             {"5101|0.00|", "5301|0.00|", "6101|0.00|", "8101|0.00|"}},
        },
        [](const Case& c) { return run(c.number, c.run); });
}

TEST_F(LedgerReports, ProjectReportsNetReturnsAgainstSalesAndListWhatTheReceiptsBroughtIn)
{
    // Builds a run for project J1 alone. Rule "0" picks documents by document date and "1" by
    // account date. The sale of 5 March has 30 April as its account date, and the receipt R1 of 1
    // February was paid on 3 April, so both leave the quarter under rule "1".
    auto project = [](core::ReportRun r, const char* rule = "0") {
        r.range(ReportPanel::Project) = {core::RangeBetween, "J1", "J1"};
        r.options["RG_DateRule"] = rule;
        return r;
    };
    // The first rows set has the sales side and the second the purchases or the receipts. Returns
    // are listed with a minus although they are stored as positive amounts. R1 is split into its
    // check of 300 and its cash of 100, together the 400 that were settled on the January sale.
    const QStringList docs{"MASTERBILLID", "PROJ_NAME", "TOTAL_NETAMT"};
    check(
        {
            {"1010005",
             project(quarter()),
             docs,
             {"BC20240110001|專案J1|1000.00", "BD20240120001|專案J1|-100.00", "BC20240305001|專案J1|200.00"}},
            {"1010005",
             project(quarter()),
             {"MASTERBILLID", "SUPP_CORP_ID", "TOTAL_NETAMT"},
             {"AC20240115001|S01|600.00", "AD20240118001|S01|-50.00"},
             true},
            // By account date the March sale booked in April is left out.
            {"1010005",
             project(quarter(), "1"),
             docs,
             {"BC20240110001|專案J1|1000.00", "BD20240120001|專案J1|-100.00"}},
            {"1010006",
             project(quarter()),
             {"MASTERBILLID", "TOTAL_NETAMT", "TOTAL_TAXAMT", "TOTAL_SURPLUS"},
             {"BC20240110001|1000.00|50.00|1050.00", "BD20240120001|-100.00|-5.00|-105.00",
              "BC20240305001|200.00|10.00|210.00"}},
            {"1010006",
             project(quarter()),
             {"FLAG", "CHK_ID", "EXPDATE", "CURR_AMT", "REC_BILLID"},
             {"0|CH001|2024/03/01|300.00|R1", "1|現金||100.00|R1"},
             true},
            // By account date the receipt counts by its payment date, in April.
            {"1010006", project(quarter(), "1"), {"FLAG", "CHK_ID"}, {}, true},
            {"1002010",
             quarter(),
             {"PROJ_ID", "CUST_CORP_NAME", "TOTAL_SURPLUS", "PAYED_AMT", "SURPLUS"},
             {"J1|甲客戶|1155.00|400.00|755.00", "J2|甲客戶|-21.00|-21.00|0.00", "J3|甲客戶|0.00|0.00|0.00"}},
            {"1002011",
             quarter(),
             {"CUST_CORP_ID", "MASTERBILLID", "SURPLUS", "TOTPAYED_AMT", "REC_BILLID", "REC_DATE"},
             {"C01|BC20240110001|650.00|400.00|R1|2024/02/01", "C01|BC20240305001|210.00|0.00||",
              "C01|BD20240120001|-105.00|0.00||"}},
            {"1002011",
             with(quarter(),
                  [](core::ReportRun& r) {
                      // CheckBox1 brings in settled documents. The case before this one has no row
                      // for C02, whose allowance was settled in full, and here it is listed with 0
                      // open and the receipt that settled it.
                      r.options["CheckBox1"] = "1";
                      r.range(ReportPanel::Customer) = {core::RangeList, "", "", {"C02"}};
                  }),
             {"CUST_CORP_ID", "MASTERBILLID", "SURPLUS", "REC_BILLID"},
             {"C02|BE20240125001|0.00|R2"}},
        },
        [](const Case& c) { return run(c.number, c.run); });
    // CheckBox2 changes the printed form, which shows in the template name.
    EXPECT_EQ(run("1002011", with(quarter(), [](core::ReportRun& r) { r.options["CheckBox2"] = "1"; })).templateName,
              "1002011_1");
}

TEST_F(LedgerReports, TwoRunsAtOnceKeepTheirOwnRows)
{
    // The first run's result lives while the second fills the same work table with another period.
    core::ReportResult a = run("3001004", quarter());
    core::ReportResult b = run("3001004", period("2024/04/01", "2024/04/30"));
    // The first result is read after the second run has finished. April adds V9's 10 to the cash
    // account, so the second run ends at 1310 while the first still says 1300.
    EXPECT_EQ(rowsOf(a.rows, {"ACCOUNT_ID", "END_DAMT"}).first(), "1111|1300.00");
    EXPECT_EQ(rowsOf(b.rows, {"ACCOUNT_ID", "END_DAMT"}).first(), "1111|1310.00");
    a.dropWorkTables();
    b.dropWorkTables();
    // Dropping both results must leave no row behind in the work tables on the shared connection.
    EXPECT_EQ(testsupport::rowsInWorkTables(session->connection()), 0);
}

TEST_F(LedgerReports, TheFormsTakeTheirOptionsFromTheScreen)
{
    // The balance sheet: a base date typed, the report format clicked; the project reports refuse a
    // run without a project.
    QPointer<core::TFormReport> form = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm3001008"));
    form->show();
    widgets::MaskEdit* base = form->option("ED_BaseDate");
    ASSERT_NE(base, nullptr);
    // This report takes one base date, so the panel with the from and to dates stays hidden.
    EXPECT_FALSE(form->PanelDate->isVisible());
    base->setFocus();
    // Home puts the cursor at the start of the mask. The eight digits are typed without slashes,
    // and the form's values below hold 2024/03/20.
    QTest::keyClick(base, Qt::Key_Home);
    QTest::keyClicks(base, "20240320");
    // The name is that of the group with the button's index after it: RadioGroup1, button 1. The
    // same pattern gives RG_DateRule1 and RG_CustRule0 further down.
    auto* reportForm = form->findChild<QRadioButton*>("RadioGroup11");
    ASSERT_NE(reportForm, nullptr);
    QTest::mouseClick(reportForm, Qt::LeftButton);
    {
        testsupport::DialogScript script;
        // The run raises one message in this environment. It is announced before the click, and
        // pending() at 0 afterwards shows that it came.
        script.expectMessage("Unable to Load DLL");
        form->runButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
    EXPECT_EQ(form->values().option("ED_BaseDate"), "2024/03/20");
    EXPECT_EQ(form->CDS->fieldByName("SField_1")->asString(), "報告式資產負債表");
    // Six asset rows and six rows of claims, in one set because the report format was chosen.
    EXPECT_EQ(form->CDS_DataFill->recordCount(), 12);
    EXPECT_EQ(testsupport::rowsInWorkTables(session->connection()), 0);
    delete form.data();

    QPointer<core::TFormReport> projects = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm1010006"));
    projects->show();
    // A project report works on a single project: the choice of range is locked and the upper
    // field is hidden, so the lower field decides both bounds.
    const core::ReportRange& panel = projects->range(ReportPanel::Project);
    EXPECT_FALSE(panel.radio->isEnabled());
    EXPECT_FALSE(panel.upper->isVisible());
    {
        testsupport::DialogScript script;
        script.expectMessage("專案代號未指定..!");
        projects->runButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
    panel.lower->setFocus();
    // The first letter drops the list down at the first project; Enter takes it.
    QTest::keyClicks(panel.lower, "J");
    if (panel.lower->view()->isVisible())
        QTest::keyClick(panel.lower->view(), Qt::Key_Return);
    EXPECT_EQ(panel.lower->text().toStdString(), "J1");
    // The hidden upper field follows the lower one, which narrows the range to J1. The heading
    // field SField_4 shows it as J1~J1 after the run.
    EXPECT_EQ(panel.upper->text().toStdString(), "J1");
    QTest::mouseClick(projects->findChild<QRadioButton*>("RG_DateRule1"), Qt::LeftButton);
    projects->ED_IniDate->setText("2024/01/01");
    projects->ED_EndDate->setText("2024/03/31");
    {
        testsupport::DialogScript script;
        script.expectMessage("Unable to Load DLL");
        projects->runButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
    // By account date: January's sale and return; no receipt was paid within.
    EXPECT_EQ(rowsOf(projects->CDS_DataFill->data(), {"MASTERBILLID"}).join(' ').toStdString(),
              "BC20240110001 BD20240120001");
    // The heading text is made from the two bounds, so it also confirms that the upper one was
    // filled.
    EXPECT_EQ(projects->CDS->fieldByName("SField_4")->asString(), "J1~J1");
    delete projects.data();
}

// A department typed longer than its column, in letters or in Chinese, finds nothing on the balance
// sheet, as on every other report, where the database refused the run before.
TEST_F(LedgerReports, ADepartmentLongerThanItsColumnFindsNothingOnTheBalanceSheet)
{
    // The first case is the control: a department that exists finds its rows. The others are
    // longer than the column can hold, one in letters and two in Chinese, where a character takes
    // more than one byte in UTF-8.
    const struct {
        QString typed;
        QStringList departments; ///< of the rows found
    } cases[] = {
        {QStringLiteral("D1"), {"D1"}},
        {QStringLiteral("D1-ACCOUNTS"), {}},
        // Longer than the column, and than its bytes too.
        {QStringLiteral("資產負債表的部門代號太長"), {}},
        {QStringLiteral("資產負債表上打得比部門代號欄位還要長的部門"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QPointer<core::TFormReport> form = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm3001008"));
        form->show();
        testsupport::typeOver(form->option("ED_BaseDate"), "20240320");
        const core::ReportRange& departments = form->range(ReportPanel::Depart);
        // Both bounds get the same text, so the range covers that one code.
        testsupport::typeOver(departments.lower, c.typed);
        testsupport::typeOver(departments.upper, c.typed);
        {
            testsupport::DialogScript script;
            script.expectMessage("Unable to Load DLL");
            QTest::mouseClick(form->runButton, Qt::LeftButton);
            EXPECT_EQ(script.pending(), 0);
        }
        // The form must pass the typed text on in full. Cut to the column's width, D1-ACCOUNTS
        // could match a department that was not asked for.
        EXPECT_EQ(form->values().range(ReportPanel::Depart).from, c.typed);
        // Several accounts share a department, so repeats are removed before comparing. With no
        // rows at all the list is empty, as the last three cases expect.
        QStringList found = rowsOf(form->CDS_DataFill->data(), {"DEPART_ID"});
        found.removeDuplicates();
        EXPECT_EQ(found, c.departments);
        EXPECT_EQ(testsupport::rowsInWorkTables(session->connection()), 0);
        delete form.data();
    }
}

TEST_F(LedgerReports, ThePrintedStatementsShowTheirTitlesRowsAndSecondSets)
{
    // RadioGroup1 is left unset here, and the first balance sheet case expects the account format
    // with its two rows sets. The case after it sets the option on a copy.
    core::ReportRun sheet;
    sheet.options["ED_BaseDate"] = "2024/03/20";
    const struct {
        const char* number;
        core::ReportRun run;
        QStringList printed;      ///< texts the PDF holds
        QStringList inOrder = {}; ///< texts the PDF holds in this order
        QStringList absent = {};  ///< texts the PDF must not hold
    } cases[] = {
        {"3001004", quarter(), {"試算表", "1,870", "銀行存款"}},
        // A second set follows the first set's total under its own title, and ends in its own total.
        {"3001008",
         sheet,
         {"帳戶式資產負債表", "流動資產", "累計盈餘", "本期損益", "1,450"},
         {"流動資產", "總計", "負債及業主權益", "累計盈餘", "負債及業主權益合計"}},
        // The report form totals each side on its own: adding assets to their claims means nothing.
        {"3001008",
         with(sheet, [](core::ReportRun& r) { r.options["RadioGroup1"] = "1"; }),
         {"報告式資產負債表"},
         {"流動資產", "資產合計", "累計盈餘", "負債及業主權益合計"},
         {"總計"}},
        {"3001002", quarter(), {"總分類帳", "現金"}},
        {"1010006",
         with(quarter(),
              [](core::ReportRun& r) {
                  r.range(ReportPanel::Project) = {core::RangeBetween, "J1", "J1"};
              }),
         {"專案收款狀況分析表", "CH001", "現金"},
         {"BC20240305001", "總計", "收款", "CH001", "收款合計 400"}},
        {"1010005",
         with(quarter(),
              [](core::ReportRun& r) {
                  r.range(ReportPanel::Project) = {core::RangeBetween, "J1", "J1"};
              }),
         {"專案利潤分析表"},
         {"BC20240305001", "總計", "進貨", "AC20240115001", "進貨合計 550"}},
        {"3001014", quarter(), {"期間成本費用分析表", "54.05"}},
        // Documents and lines grouped by their party or salesperson, the group's own total after it.
        {"1002002",
         with(quarter(),
              [](core::ReportRun& r) {
                  // Grouped by account customer, with the sub-customers as groups inside. The
                  // grand total is net 1000 + 200 - 100 - 20 = 1,080, tax 50 + 10 - 5 - 1 = 54,
                  // together 1,134, less 379 paid, which leaves 755 open.
                  r.options["RG_CustRule"] = "1";
                  r.options["ChkBox3"] = "1";
              }),
         {"應收帳款簡要表", "帳款歸附別"},
         {"歸附客戶：C01", "BC20240110001", "客戶小計", "BE20240125001", "客戶小計", "歸附客戶小計",
          "總計 1,080 54 1,134 379 755"}},
        {"1002003",
         quarter(),
         {"應收帳款明細表", "螺絲"},
         {"客戶：C01", "BD20240120001", "客戶：C02", "BE20240125001"}},
        {"1002008",
         quarter(),
         {"業務員應收帳款統計表"},
         {"業務：E01 王業務", "乙客戶", "業務小計", "業務：E02 李業務"}},
    };
    // Every case writes to this one file, so a PDF has to be read before the next case replaces
    // it.
    const QString pdf = session->folder().file("ledger.pdf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const core::ReportResult result = run(c.number, c.run);
        // The template finds its data by position: the report's rows first, the heading values
        // second and, if the report has one, the second rows set third. The layout has to be
        // worked out before the PDF is written.
        vellumry::Pipelines pipes;
        pipes.packets[0] = result.rows;
        pipes.packets[1] = core::headerPacket(session->connection(), result.header);
        if (result.hasRows3)
            pipes.packets[2] = result.rows3;
        vellumry::Report printed(
            vellumry::loadTemplate(QStringLiteral(TALLYVO_RTM_DIR "/%1.rtm").arg(result.templateName)), pipes);
        printed.layout();
        vellumry::writePdf(printed, pdf);
        // With the variable set to a folder, the PDFs are copied there to be looked at. It has no
        // effect on what is checked.
        if (const QString keep = qEnvironmentVariable("TALLYVO_SCREENSHOTS"); !keep.isEmpty())
            QFile::copy(pdf, keep + "/ledger_" + c.number + ".pdf");
        QProcess text;
        // The -layout option keeps the values of a printed line on one line of text, and the last
        // "-" sends the text to standard output.
        text.start("pdftotext", {"-layout", pdf, "-"});
        if (!text.waitForFinished() || text.exitCode() != 0)
            FAIL() << "pdftotext is not available (scripts/setup.sh installs it)";
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString& t : c.printed)
            EXPECT_TRUE(out.contains(t)) << t.toStdString() << "\n" << out.toStdString();
        for (const QString& t : c.absent)
            EXPECT_FALSE(out.contains(t)) << t.toStdString() << "\n" << out.toStdString();
        // Turns every run of spaces and line breaks into one space, so that an expected text such
        // as "收款合計 400" matches whatever the gap between the printed columns is.
        const QString spaced = out.simplified();
        qsizetype at = 0;
        for (const QString& t : c.inOrder) {
            // A missing text gives -1, which is below the position reached and fails. The position
            // then stays where it was, so the texts after it are still looked for from the last
            // one found.
            EXPECT_GE(spaced.indexOf(t, at), at) << t.toStdString() << "\n" << out.toStdString();
            at = std::max(at, spaced.indexOf(t, at));
        }
    }
}

TEST_F(LedgerReports, AgingSplitsEachPartysOpenDocumentsByAgeAndTheBucketsAddUpToItsBalance)
{
    const QStringList f{"CORP_ID", "LEVEL1", "LEVEL2", "LEVEL3", "LEVEL4", "END_SURPLUS"};
    // Builds a run with a base date in place of a period. On 31 March the sale of 10 January is 81
    // days old and the return of 20 January 71, so the third bucket holds 650 - 105 = 545, and the
    // sale of 5 March, at 26 days, is in the first. On 10 February the January sale reaches 31
    // days and moves to the second bucket. The expense document of 1 February is 59 days old on 31
    // March, which puts its 100 in the second bucket as well.
    auto at = [](const char* base, bool costs = false) {
        core::ReportRun r;
        r.options["ED_BaseDate"] = base;
        r.options["CheckBoxCostInclude"] = costs ? "1" : "0";
        return r;
    };
    check(
        {
            // C01: the sale of 01/10 and the return of 01/20 are 61-90 days old, the March sale 0-30;
            // C02's settled allowance leaves it nothing open.
            {"1002006", at("2024/03/31"), f, {"C01|210.00|0.00|545.00|0.00|755.00"}},
            // 30 days is still the first bucket, 31 the second; a document after the base date is nowhere.
            {"1002006", at("2024/02/09"), f, {"C01|545.00|0.00|0.00|0.00|545.00"}},
            {"1002006", at("2024/02/10"), f, {"C01|-105.00|650.00|0.00|0.00|545.00"}},
            {"1001006", at("2024/03/31"), f, {"S01|0.00|0.00|577.50|0.00|577.50"}},
            {"1001006", at("2024/03/31", true), f, {"S01|0.00|100.00|577.50|0.00|677.50"}},
        },
        [](const Case& c) { return run(c.number, c.run); });
    EXPECT_EQ(run("1001006", at("2024/03/31", true)).header.value(core::header::Title).toString(),
              "廠商未付帳款(既費用)帳齡分析表");
    // Each party's balance is its documents' open amounts, and its buckets add up to it.
    const core::ReportResult aged = run("1002006", at("2024/12/31"));
    ASSERT_GT(aged.rows.rowCount(), 0);
    for (int r = 0; r < aged.rows.rowCount(); ++r) {
        // The party code is read by position, from the first column.
        const QString party = aged.rows.value(r, 0).toString();
        double open = 0;
        for (const char* t : {"CUSTSALE_MASTER", "CUSTSALEBK_MASTER", "CUSTSALEDIS_MASTER"})
            open += session
                        ->scalar(QStringLiteral("SELECT COALESCE(SUM(SURPLUS), 0) FROM %1 WHERE CUST_CORP_ID = ?")
                                     .arg(QLatin1String(t)),
                                 {party})
                        .toDouble();
        EXPECT_DOUBLE_EQ(number(aged.rows, r, "END_SURPLUS"), open);
        EXPECT_DOUBLE_EQ(number(aged.rows, r, "LEVEL1") + number(aged.rows, r, "LEVEL2") +
                             number(aged.rows, r, "LEVEL3") + number(aged.rows, r, "LEVEL4"),
                         open);
    }
}

// What is owed is what is open: settled documents of earlier years change no figure, a party with
// nothing but settled history has no row, and the open documents are found through their index
// instead of reading every document up to the date, by document date and by account date (帳款日期)
// alike; by account date the period is read through its own index too.
TEST_F(LedgerReports, SettledHistoryChangesNoBalanceAndIsNotRead)
{
    // One run that suits all the reports below: those with a period read its two dates, the aging
    // reports read the base date, which is set to the period's last day.
    auto at = [](const char* rule) {
        core::ReportRun r = quarter();
        r.options["ED_BaseDate"] = r.endDate;
        r.options["CheckBoxCostInclude"] = "1";
        r.options["RG_DateRule"] = rule;
        return r;
    };
    const struct {
        const char* number;
        const char* master; ///< of the sales or the purchases
        bool byRule;        ///< has 日期依據
        bool listsPeriod;   ///< lists the period's documents beside the balances
    } reports[] = {{"1002006", "CUSTSALE_MASTER", false, false},  {"1001006", "PURCHASE_MASTER", false, false},
                   {"1002001", "CUSTSALE_MASTER", true, false},   {"1001001", "PURCHASECOST_MASTER", true, false},
                   {"1002002", "CUSTSALE_MASTER", true, true},    {"1002003", "CUSTSALEDIS_MASTER", true, true},
                   {"1001002", "PURCHASEBK_MASTER", true, true},  {"1001003", "PURCHASE_MASTER", true, true},
                   {"1002009", "CUSTSALE_MASTER", true, true},    {"1002007", "CUSTSALEBK_MASTER", true, false},
                   {"1002008", "CUSTSALEDIS_MASTER", true, false}};
    const char* const rules[] = {"0", "1"};
    // Puts the rows of every report under both date rules into labelled text, so that two states
    // of the database can be compared as a whole and a difference shows which report and rule it
    // belongs to.
    const auto figures = [&] {
        QStringList out;
        for (const char* rule : rules)
            for (const auto& r : reports)
                out << QStringLiteral("%1 by %2: ").arg(QLatin1String(r.number), QLatin1String(rule)) +
                           run(r.number, at(rule)).rows.dump();
        return out;
    };
    const QStringList before = figures();
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C03', '丙客戶')");
    // Three settled documents of May 2023, each with 525 in total, 525 paid and 0 open. C03 gets
    // one of them and nothing else, so it must not gain a row; C01 and S01 have open documents
    // already and must keep their figures.
    for (const auto& [table, party, number] : {std::tuple{"CUSTSALE_MASTER", "CUST_CORP_ID", "BC20230510001"},
                                               {"CUSTSALE_MASTER", "CUST_CORP_ID", "BC20230601001"},
                                               {"PURCHASE_MASTER", "SUPP_CORP_ID", "AC20230301001"}})
        session->exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, BILL_DATE, ACC_DATE, %2, FLAG, TOTAL_NETAMT, "
                                     "TOTAL_TAXAMT, TOTAL_SURPLUS, TOTAL_MONEY, PAYED_AMT, SURPLUS, NOW_PAY, "
                                     "EMPLOYEE_ID) VALUES (?, '2023/05/10', '2023/05/10', ?, 'X', 500, 25, 525, 525, "
                                     "525, 0, 0, 'E01')")
                          .arg(QLatin1String(table), QLatin1String(party)),
                      {number, QString::fromLatin1(number) == "BC20230601001" ? "C03"
                               : QLatin1String(party) == "CUST_CORP_ID"       ? "C01"
                                                                              : "S01"});
    const QStringList after = figures();
    // The added rows are taken out before the comparison, so a difference does not leave them
    // behind for the other tests.
    for (const char* number : {"BC20230510001", "BC20230601001"})
        session->exec("DELETE FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number});
    session->exec("DELETE FROM PURCHASE_MASTER WHERE MASTERBILLID = 'AC20230301001'");
    session->exec("DELETE FROM CUSTOMER WHERE CORP_ID = 'C03'");
    EXPECT_EQ(after.join('\n').toStdString(), before.join('\n').toStdString());
    // An underscore is a word character, so the word boundaries keep a search for an index ending
    // in _OPEN from matching the one ending in _OPEN_ACC.
    const auto uses = [](const QString& plan, const QString& index) {
        return plan.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(index)));
    };
    for (const char* rule : rules)
        for (const auto& r : reports) {
            // A report without a date rule goes by document date in both rounds, so the same index
            // is expected of it each time.
            const bool byAccount = r.byRule && QLatin1String(rule) == "1";
            // Takes the report's own statement with its parameters and asks the database for the
            // plan, so the check covers the SQL the report runs and not a copy of it.
            const core::ReportStatement s = core::findReport(r.number)->rows(at(rule));
            db::Query q(session->connection(), s.sql);
            for (const auto& [name, value] : s.params)
                q.bind(name, value);
            const QString plan = q.plan(), master = QLatin1String(r.master);
            const auto context = [&] { return QStringLiteral("%1 by %2: %3").arg(r.number, rule, plan).toStdString(); };
            // For CUSTSALE_MASTER this is IX_CUSTSALE_MASTER_OPEN by document date and
            // IX_CUSTSALE_MASTER_OPEN_ACC by account date.
            EXPECT_TRUE(uses(plan, QStringLiteral("IX_%1_OPEN%2").arg(master, byAccount ? "_ACC" : ""))) << context();
            if (byAccount && r.listsPeriod) {
                EXPECT_TRUE(uses(plan, QStringLiteral("IX_%1_ACC").arg(master))) << context();
            }
            // NATURAL in a Firebird plan means that a table is read from end to end, which a
            // header table must not be here.
            EXPECT_FALSE(plan.contains(QLatin1String("_MASTER NATURAL"))) << context();
        }
}

// The summaries and details list the period's documents beside their party's balances, summed once for
// every party. Each row's balances are its party's documents' open amounts as stored, a foreign one
// too, with settled and open history before the period; a document whose account customer is not set
// is listed with no balances.
TEST_F(LedgerReports, EveryListedDocumentCarriesItsPartysBalancesSummedOverItsDocuments)
{
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C03', '丙客戶')");
    // Total and surplus are in the document's own currency. Two are older than the period, one
    // settled and one with 300 open; two fall within it, a US$ sale of 100 at a rate of 30 and a
    // settled one of 70. The amount paid is derived as total less surplus.
    const struct {
        const char *number, *date, *money;
        double rate, total, surplus;
    } added[] = {{"BC20231105001", "2023/11/05", "NTD", 1, 800, 0},
                 {"BC20231120001", "2023/11/20", "NTD", 1, 300, 300},
                 {"BC20240212001", "2024/02/12", "USD", 30, 100, 100},
                 {"BC20240318001", "2024/03/18", "NTD", 1, 70, 0}};
    // CUST_CORP_IDAC is not among the columns, so these documents have no account customer. The
    // case grouped by that column depends on this.
    for (const auto& d : added)
        session->exec(
            "INSERT INTO CUSTSALE_MASTER (MASTERBILLID, BILL_DATE, ACC_DATE, CUST_CORP_ID, FLAG, MONEY_ID, "
            "MONEY_RATE, TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_SURPLUS, TOTAL_MONEY, PAYED_AMT, SURPLUS, NOW_PAY, "
            "EMPLOYEE_ID) VALUES (?, ?, ?, 'C03', 'CUST', ?, ?, ?, 0, ?, ?, ?, ?, 0, 'E01')",
            {d.number, d.date, d.date, d.money, d.rate, d.total, d.total, d.total, d.total - d.surplus, d.surplus});
    const auto option = [](core::ReportRun r, const char* name, const char* value) {
        r.options[name] = value;
        return r;
    };
    const core::ReportRun february = period("2024/02/01", "2024/03/31");
    const struct {
        const char* number;
        core::ReportRun run;
        const char* party;  ///< the documents' column the balances are summed by
        const char* listed; ///< the documents of the period a row is listed for, beside the date
    } cases[] = {{"1002002", quarter(), "CUST_CORP_ID", "1=1"},
                 {"1002002", february, "CUST_CORP_ID", "1=1"},
                 {"1002002", option(february, "ChkBox1", "1"), "CUST_CORP_ID", "SURPLUS <> 0"},
                 {"1002002", option(february, "RG_CustRule", "1"), "CUST_CORP_IDAC", "1=1"},
                 {"1002002", option(february, "RG_DateRule", "1"), "CUST_CORP_ID", "1=1"},
                 {"1002009", february, "CUST_CORP_ID", "1=1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " " + c.run.iniDate.toStdString() + " " +
                     c.run.options.keys().join(' ').toStdString());
        const QString date = c.run.option("RG_DateRule") == "1" ? "ACC_DATE" : "BILL_DATE";
        // The expected balance, summed straight from the three tables with foreign amounts
        // converted. The condition is the comparison operator itself: "<" with the first day gives
        // the opening, "<=" with the last day the closing.
        const auto sum = [&](const QString& party, const QString& condition, const QString& day) {
            double total = 0;
            for (const char* t : {"CUSTSALE_MASTER", "CUSTSALEBK_MASTER", "CUSTSALEDIS_MASTER"})
                total += session
                             ->scalar(QStringLiteral("SELECT COALESCE(SUM(%5), 0) FROM %1 WHERE %2 = ? AND %3 %4 ?")
                                          .arg(QLatin1String(t), QLatin1String(c.party), date, condition,
                                               bookedSql("SURPLUS")),
                                      {party, day})
                             .toDouble();
            return total;
        };
        const core::ReportResult result = run(c.number, c.run);
        int listed = 0;
        for (const char* t : {"CUSTSALE_MASTER", "CUSTSALEBK_MASTER", "CUSTSALEDIS_MASTER"})
            listed += session
                          ->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 BETWEEN ? AND ? AND %3")
                                       .arg(QLatin1String(t), date, QLatin1String(c.listed)),
                                   {c.run.iniDate, c.run.endDate})
                          .toInt();
        // One row for each document of the period. Joining the balances in must neither drop a
        // document nor list it twice.
        ASSERT_EQ(result.rows.rowCount(), listed);
        int withoutParty = 0;
        for (int r = 0; r < result.rows.rowCount(); ++r) {
            const int column = result.rows.indexOf(QLatin1String(c.party));
            // A null account customer is kept as a null variant, apart from an empty code, because
            // the balances expected of such a row are 0 and not a sum.
            const QVariant party = result.rows.isNull(r, column) ? QVariant() : result.rows.value(r, column);
            SCOPED_TRACE(result.rows.value(r, result.rows.indexOf("MASTERBILLID")).toString().toStdString());
            withoutParty += party.isNull() ? 1 : 0;
            EXPECT_EQ(number(result.rows, r, "BEFORE_SURPLUS"),
                      party.isNull() ? 0 : sum(party.toString(), "<", c.run.iniDate));
            EXPECT_EQ(number(result.rows, r, "END_SURPLUS"),
                      party.isNull() ? 0 : sum(party.toString(), "<=", c.run.endDate));
        }
        // By account customer C03's documents, which have none, are listed with no balances.
        EXPECT_EQ(withoutParty, QLatin1String(c.party) == "CUST_CORP_IDAC" ? 2 : 0);
    }
    // The USD sale's open 100 is in C03's balance at its rate, beside the open NT$300 of November.
    const core::ReportResult c03 = run("1002002", february);
    int usd = c03.rows.rowCount();
    // Searches from the last row to the first. The index is lowered within the test, so it rests
    // on the row that was found and ends at -1 when there is none, which the assertion below
    // catches.
    while (usd-- > 0 && c03.rows.value(usd, c03.rows.indexOf("MASTERBILLID")).toString() != "BC20240212001") {
    }
    ASSERT_GE(usd, 0);
    EXPECT_EQ(number(c03.rows, usd, "BEFORE_SURPLUS"), 300);
    // The 300 open since November plus 100 at 30, which is 3000; the two settled documents add
    // nothing.
    EXPECT_EQ(number(c03.rows, usd, "END_SURPLUS"), 3300);
    for (const auto& d : added)
        session->exec("DELETE FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {d.number});
    session->exec("DELETE FROM CUSTOMER WHERE CORP_ID = 'C03'");
}

// The receivables summary against each document summed by hand, party by party: open, partly settled
// and settled documents on both sides of the period's edges (by either date), returns and allowances, a
// US$ sale at its rate and NT$ at 0 decimals, a sub-customer, a customer whose history is all settled.
// Every document of the period is listed once, as stored with its sign, beside its party's open
// amounts before the period and at its end.
TEST_F(LedgerReports, TheReceivablesSummaryListsThePeriodBesideBalancesSummedByHand)
{
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C04', '丁客戶')");
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C05', '丁分店')");
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C06', '戊客戶')");
    // Several documents fall on different sides of the period by their two dates: BC20231215101 is
    // from December by document date but from February by account date, and BD20240401101 is from
    // April by the first and from 31 March by the second. C05 is charged to C04. The surplus is
    // stored with its sign, the total without one.
    const struct {
        const char *table, *number, *date, *accDate, *party, *account, *money;
        double rate, total, surplus;
    } added[] = {
        {"CUSTSALE_MASTER", "BC20231201101", "2023/12/01", "2023/12/01", "C04", "C04", "NTD", 1, 1000, 0},
        {"CUSTSALE_MASTER", "BC20231215101", "2023/12/15", "2024/02/05", "C04", "C04", "NTD", 1, 800, 300},
        {"CUSTSALE_MASTER", "BC20240131101", "2024/01/31", "2024/01/31", "C04", "C04", "NTD", 1, 450, 450},
        {"CUSTSALEBK_MASTER", "BD20240201101", "2024/02/01", "2024/02/01", "C04", "C04", "NTD", 1, 120, -70},
        {"CUSTSALE_MASTER", "BC20240203101", "2024/02/03", "2024/01/25", "C04", "C04", "NTD", 1, 260, 260},
        {"CUSTSALEDIS_MASTER", "BE20240215101", "2024/02/15", "2024/02/15", "C05", "C04", "NTD", 1, 30, 0},
        {"CUSTSALE_MASTER", "BC20240220101", "2024/02/20", "2024/02/20", "C04", "C04", "USD", 31.5, 100.25, 60.5},
        {"CUSTSALE_MASTER", "BC20240331101", "2024/03/31", "2024/04/02", "C05", "C04", "NTD", 1, 999, 999},
        {"CUSTSALEBK_MASTER", "BD20240401101", "2024/04/01", "2024/03/31", "C04", "C04", "NTD", 1, 40, -40},
        {"CUSTSALE_MASTER", "BC20231101101", "2023/11/01", "2023/11/01", "C06", "C06", "NTD", 1, 500, 0},
        {"CUSTSALEDIS_MASTER", "BE20231120101", "2023/11/20", "2023/11/20", "C06", "C06", "NTD", 1, 50, -20},
        {"CUSTSALE_MASTER", "BC20240301101", "2024/03/01", "2024/03/01", "C06", "C06", "NTD", 1, 200, 0},
    };
    for (const auto& d : added) {
        // Returns and allowances store their open amount with a minus, so it is turned round
        // before the amount paid is derived: the return of 120 with -70 open has 120 - 70 = 50
        // paid.
        const bool against = QByteArray(d.table) != "CUSTSALE_MASTER";
        session->exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, BILL_DATE, ACC_DATE, CUST_CORP_ID, CUST_CORP_IDAC, "
                                     "FLAG, MONEY_ID, MONEY_RATE, TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_SURPLUS, "
                                     "TOTAL_MONEY, PAYED_AMT, SURPLUS, NOW_PAY, EMPLOYEE_ID) VALUES (?, ?, ?, ?, ?, "
                                     "'CUST', ?, ?, ?, 0, ?, ?, ?, ?, 0, 'E01')")
                          .arg(QLatin1String(d.table)),
                      {d.number, d.date, d.accDate, d.party, d.account, d.money, d.rate, d.total, d.total, d.total,
                       d.total - (against ? -d.surplus : d.surplus), d.surplus});
    }
    // Every document of the three kinds, the fixture's own too: its figures as a listing shows them, local.
    struct Stored {
        // One document as the summary should show it. Both parties and both dates are kept, so
        // that every combination of the report's rules can be worked out from the same list.
        QString number, party, account, date, accDate;
        double money, surplus;
    };
    std::vector<Stored> stored;
    for (const char* t : {"CUSTSALE_MASTER", "CUSTSALEBK_MASTER", "CUSTSALEDIS_MASTER"}) {
        db::Query q(session->connection(),
                    QStringLiteral("SELECT MASTERBILLID, CUST_CORP_ID, CUST_CORP_IDAC, BILL_DATE, ACC_DATE, %2, %3 "
                                   "FROM %1")
                        .arg(QLatin1String(t), bookedSql("TOTAL_MONEY"), bookedSql("SURPLUS")));
        q.open();
        // Totals are stored without a sign and are made negative here for returns and allowances.
        // The surplus has its sign already and is taken as it is. The US$ sale comes to 100.25 at
        // 31.5, or 3157.875, which is 3158, and its open 60.5 to 1906.
        const double sign = QByteArray(t) == "CUSTSALE_MASTER" ? 1 : -1;
        while (q.next())
            stored.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString(), q.value(4).toString(), sign * q.value(5).toDouble(),
                              q.value(6).toDouble()});
    }
    const auto option = [](core::ReportRun r, std::initializer_list<std::pair<const char*, const char*>> options) {
        for (const auto& [name, value] : options)
            r.options[name] = value;
        return r;
    };
    const core::ReportRun february = period("2024/02/01", "2024/03/31");
    // The options are tried one by one and then all together. The run with a blank start has no
    // lower limit and therefore no opening balance, and the last run covers a month after the main
    // period.
    const core::ReportRun runs[] = {
        february,
        option(february, {{"ChkBox1", "1"}}),
        option(february, {{"RG_DateRule", "1"}}),
        option(february, {{"RG_CustRule", "1"}}),
        option(february, {{"RG_CustRule", "1"}, {"RG_DateRule", "1"}, {"ChkBox1", "1"}}),
        period("", "2024/03/31"),
        period("2024/04/01", "2024/04/30"),
    };
    for (const core::ReportRun& r : runs) {
        SCOPED_TRACE(r.iniDate.toStdString() + "~" + r.endDate.toStdString() + " " +
                     QStringList(r.options.keys()).join(' ').toStdString());
        const bool byAccount = r.option("RG_CustRule") == "1", byAccDate = r.option("RG_DateRule") == "1";
        const auto partyOf = [&](const Stored& d) { return byAccount ? d.account : d.party; };
        const auto dateOf = [&](const Stored& d) { return byAccDate ? d.accDate : d.date; };
        // The balance of one party over the days the condition accepts. A document without a party
        // belongs to no balance.
        const auto balance = [&](const QString& party, const std::function<bool(const QString&)>& when) {
            double sum = 0;
            for (const Stored& d : stored)
                sum += !party.isEmpty() && partyOf(d) == party && when(dateOf(d)) ? d.surplus : 0;
            return sum;
        };
        QStringList expected;
        double money = 0, surplus = 0;
        for (const Stored& d : stored) {
            const QString date = dateOf(d);
            // The same choice the report has to make: within the period by the rule's date, no
            // lower limit for a blank start and, with ChkBox1, open documents alone. The dates are
            // text in year, month, day order, so comparing them as text is enough.
            if ((!r.iniDate.isEmpty() && date < r.iniDate) || date > r.endDate ||
                (r.option("ChkBox1") == "1" && d.surplus == 0))
                continue;
            const QString party = partyOf(d);
            expected << QStringList{d.number,
                                    party,
                                    text(d.money),
                                    text(d.surplus),
                                    text(balance(party, [&](const QString& day) { return day < r.iniDate; })),
                                    text(balance(party, [&](const QString& day) { return day <= r.endDate; }))}
                            .join('|');
            money += d.money;
            surplus += d.surplus;
        }
        // Guards against two empty lists being found equal.
        EXPECT_FALSE(expected.isEmpty());
        const QString partyColumn = byAccount ? "CUST_CORP_IDAC" : "CUST_CORP_ID";
        const core::ReportResult result = run("1002002", r);
        QStringList listed = rowsOf(
            result.rows, {"MASTERBILLID", partyColumn, "TOTAL_MONEY", "SURPLUS", "BEFORE_SURPLUS", "END_SURPLUS"});
        double listedMoney = 0, listedSurplus = 0;
        for (int i = 0; i < result.rows.rowCount(); ++i) {
            listedMoney += number(result.rows, i, "TOTAL_MONEY");
            listedSurplus += number(result.rows, i, "SURPLUS");
        }
        // The hand-made list follows the tables and the report its own order, so both are sorted
        // and the order is left out of this comparison.
        listed.sort();
        expected.sort();
        EXPECT_EQ(listed.join('\n').toStdString(), expected.join('\n').toStdString());
        // The totals are compared as numbers too, next to the formatted rows.
        EXPECT_DOUBLE_EQ(listedMoney, money);
        EXPECT_DOUBLE_EQ(listedSurplus, surplus);
    }
    for (const auto& d : added)
        session->exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(QLatin1String(d.table)), {d.number});
    session->exec("DELETE FROM CUSTOMER WHERE CORP_ID IN ('C04', 'C05', 'C06')");
}

TEST_F(LedgerReports, SettlementReportsTotalAndListPaymentsAndReceipts)
{
    // R1 brought in 100 in cash and 300 by check and settled 400. The header of R2 settles 0 in
    // all, although it has a line of -21 against the allowance. That is why C02 is missing from
    // the first case and why the detail listing shows -21 where the plain one shows 0.
    const QStringList totals{"CORP_ID", "CASH_AMT", "BANK_IO", "PAGE_AMT", "TOT_PATCH", "CBP_AMT"};
    check(
        {
            // A customer whose receipts settle nothing in all is left out...
            {"1002004", quarter(), totals, {"C01|100.00|0.00|300.00|400.00|400.00"}},
            // ...unless cash sales are included: then every customer with a receipt or a sale is.
            {"1002004",
             with(quarter(), [](core::ReportRun& r) { r.options["CheckBox1"] = "1"; }),
             QStringList{"NOW_PAY"} + totals,
             {"0.00|C01|100.00|0.00|300.00|400.00|400.00", "0.00|C02|0.00|0.00|0.00|0.00|0.00"}},
            {"1001004", quarter(), totals, {"S01|0.00|500.00|0.00|500.00|500.00"}},
            {"1001005",
             quarter(),
             {"SUPP_CORP_ID", "MASTERBILLID", "CORP_NAME", "CBP_AMT"},
             {"S01|P1|甲供應商|500.00"}},
            {"1002005", quarter(), {"CUST_CORP_ID", "MASTERBILLID", "TOT_PATCH"}, {"C01|R1|400.00", "C02|R2|0.00"}},
            {"1002005",
             with(quarter(), [](core::ReportRun& r) { r.options["ChkBoxDetail"] = "1"; }),
             {"MASTERBILLID", "TRAN_BILLID", "PATCH_AMT", "TRAN_NOTE"},
             {"R1|BC20240110001|400.00|", "R2|BE20240125001|-21.00|"}},
        },
        [](const Case& c) { return run(c.number, c.run); });
    // The detail option changes the printed form and the title together.
    const core::ReportResult detail =
        run("1002005", with(quarter(), [](core::ReportRun& r) { r.options["ChkBoxDetail"] = "1"; }));
    EXPECT_EQ(detail.templateName, "1002005_1");
    EXPECT_EQ(detail.header.value(core::header::Title).toString(), "客戶收款沖帳明細表");
}

TEST_F(LedgerReports, ReceivableAndPayableStatisticsSplitEachPartysFiguresByKind)
{
    // THIS_NETAMT1 to 3 are sales, returns and allowances, and THIS_NETAMT is their sum: 1200 -
    // 100 = 1100 for C01. With tax that is 1155, and 400 paid leaves 755. Charged with C02's
    // allowance of 20 net and 21 gross, which is settled, C01 has 1080, 1134 and 379, and still
    // 755 open.
    const QStringList receivable{"CORP_ID",  "THIS_NETAMT1", "THIS_NETAMT2",   "THIS_NETAMT3", "THIS_NETAMT",
                                 "THIS_AMT", "PAYED_AMT",    "BEFORE_SURPLUS", "THIS_SURPLUS", "END_SURPLUS"};
    // THIS_AMT0 is the expense document and there only when costs are included: 100 + 630 - 52.5 =
    // 677.5.
    const QStringList payable{"CORP_ID", "THIS_AMT0", "THIS_AMT1", "THIS_AMT2", "THIS_AMT", "END_SURPLUS"};
    check(
        {
            // An allowance alone brings no customer in (C02).
            {"1002001", quarter(), receivable, {"C01|1200.00|-100.00|0.00|1100.00|1155.00|400.00|0.00|755.00|755.00"}},
            // By account customer C01 is charged with its sub-customer's allowance too.
            {"1002001",
             with(quarter(), [](core::ReportRun& r) { r.options["RG_CustRule"] = "1"; }),
             receivable,
             {"C01|1200.00|-100.00|-20.00|1080.00|1134.00|379.00|0.00|755.00|755.00"}},
            // What was open before the period and what opened within make up the end.
            {"1002001",
             period("2024/02/01", "2024/03/31"),
             receivable,
             {"C01|200.00|0.00|0.00|200.00|210.00|0.00|545.00|210.00|755.00"}},
            {"1001001",
             with(quarter(), [](core::ReportRun& r) { r.options["CheckBoxCostInclude"] = "1"; }),
             payable,
             {"S01|100.00|630.00|-52.50|677.50|677.50"}},
        },
        [](const Case& c) { return run(c.number, c.run); });
    const core::ReportResult plain = run("1001001", quarter());
    // Without the cost option the column is missing from the result, and not merely filled with 0.
    EXPECT_EQ(plain.rows.indexOf("THIS_AMT0"), -1);
    EXPECT_EQ(rowsOf(plain.rows, {"CORP_ID", "THIS_AMT", "END_SURPLUS"}).join(' ').toStdString(), "S01|577.50|577.50");
    // Each customer's balance is its documents' open amounts.
    const core::ReportResult all = run("1002001", period("2024/01/01", "2024/12/31"));
    // The year covers all documents of the fixture, so the closing balance must equal the plain
    // sum of what is stored as open. The customer's code is read from the first column.
    for (int r = 0; r < all.rows.rowCount(); ++r) {
        double open = 0;
        for (const char* t : {"CUSTSALE_MASTER", "CUSTSALEBK_MASTER", "CUSTSALEDIS_MASTER"})
            open += session
                        ->scalar(QStringLiteral("SELECT COALESCE(SUM(SURPLUS), 0) FROM %1 WHERE CUST_CORP_ID = ?")
                                     .arg(QLatin1String(t)),
                                 {all.rows.value(r, 0)})
                        .toDouble();
        EXPECT_DOUBLE_EQ(number(all.rows, r, "END_SURPLUS"), open);
    }
}

TEST_F(LedgerReports, SummariesAndDetailsListThePeriodsDocumentsWithTheirPartysBalances)
{
    // Sets several options on a copy of a run; they go by the names of the controls on the
    // report's form.
    auto opt = [](core::ReportRun r, std::initializer_list<std::pair<const char*, const char*>> options) {
        for (const auto& [name, value] : options)
            r.options[name] = value;
        return r;
    };
    const QStringList summary{"MASTERBILLID", "CUST_CORP_ID",   "TOTAL_MONEY", "PAYED_AMT",
                              "SURPLUS",      "BEFORE_SURPLUS", "END_SURPLUS"};
    // The BEFORE, THIS and END columns belong to the party and are repeated on each of its lines:
    // C01's 1100 is 1000 + 200 - 100, whichever document the line is of. V_QTY and AMT are the
    // line's own, with a minus for a return. The allowance shows a quantity of 0 although its line
    // is stored with 2.
    const QStringList detail{"MASTERBILLID", "CUST_CORP_ID",  "V_QTY",       "AMT",         "BEFORE_SURPLUS",
                             "THIS_SURPLUS", "THIS_PAYEDAMT", "THIS_NETAMT", "END_SURPLUS", "ADVPAY"};
    check(
        {
            // Returns and allowances count against the balance, their open amounts as stored; C01 is
            // 650 + 210 - 105 open at the end.
            {"1002002",
             quarter(),
             summary,
             {"BC20240110001|C01|1050.00|400.00|650.00|0.00|755.00",
              "BD20240120001|C01|-105.00|0.00|-105.00|0.00|755.00", "BC20240305001|C01|210.00|0.00|210.00|0.00|755.00",
              "BE20240125001|C02|-21.00|-21.00|0.00|0.00|0.00"}},
            // Only what is still open; the older documents make the opening balance.
            {"1002002",
             opt(period("2024/02/01", "2024/03/31"), {{"ChkBox1", "1"}}),
             summary,
             {"BC20240305001|C01|210.00|0.00|210.00|545.00|755.00"}},
            // By account customer the sub-customer's documents are listed and counted with C01's.
            {"1002002",
             opt(quarter(), {{"RG_CustRule", "1"}}),
             {"MASTERBILLID", "CUST_CORP_IDAC", "END_SURPLUS"},
             {"BC20240110001|C01|755.00", "BD20240120001|C01|755.00", "BE20240125001|C01|755.00",
              "BC20240305001|C01|755.00"}},
            {"1002002",
             opt(quarter(), {{"RG_CustRule", "1"}, {"ChkBox3", "1"}}),
             {"MASTERBILLID", "CUST_CORP_ID"},
             {"BC20240110001|C01", "BD20240120001|C01", "BC20240305001|C01", "BE20240125001|C02"}},
            {"1002002",
             with(quarter(),
                  [](core::ReportRun& r) {
                      r.range(ReportPanel::Employee) = {core::RangeBetween, "E02", "E02"};
                  }),
             {"MASTERBILLID", "EMPLOYEE_NAME"},
             {"BC20240305001|"}},
            // The project restricts the balances too.
            {"1002002",
             with(quarter(),
                  [](core::ReportRun& r) {
                      r.range(ReportPanel::Project) = {core::RangeList, "", "", {"J2"}};
                  }),
             {"MASTERBILLID", "PROJ_NAME", "END_SURPLUS"},
             {"BE20240125001|專案J2|0.00"}},
            // An allowance's line moves no goods; C02 paid its allowance back in full.
            {"1002003",
             quarter(),
             detail,
             {"BC20240110001|C01|10.00|1000.00|0.00|755.00|400.00|1100.00|755.00|0.00",
              "BC20240305001|C01|2.00|200.00|0.00|755.00|400.00|1100.00|755.00|0.00",
              "BD20240120001|C01|-1.00|-100.00|0.00|755.00|400.00|1100.00|755.00|0.00",
              "BE20240125001|C02|0.00|-20.00|0.00|0.00|-21.00|-20.00|0.00|0.00"}},
            {"1002003",
             opt(quarter(), {{"RG_CustRule", "1"}}),
             {"MASTERBILLID", "CORP_NAME_AC", "THIS_PAYEDAMT", "THIS_NETAMT", "END_SURPLUS"},
             {"BC20240110001|甲客戶|379.00|1080.00|755.00", "BC20240305001|甲客戶|379.00|1080.00|755.00",
              "BD20240120001|甲客戶|379.00|1080.00|755.00", "BE20240125001|甲客戶|379.00|1080.00|755.00"}},
            {"1001002",
             quarter(),
             {"MASTERBILLID", "SUPP_CORP_ID", "TOTAL_NETAMT", "TOTAL_SURPLUS", "SURPLUS", "BEFORE_SURPLUS",
              "END_SURPLUS"},
             {"AC20240115001|S01|600.00|630.00|630.00|0.00|577.50",
              "AD20240118001|S01|-50.00|-52.50|-52.50|0.00|577.50"}},
            // The expense document (no kind of its own in FLAG) comes first and counts in the balances.
            {"1001002",
             opt(quarter(), {{"CheckBoxCostInclude", "1"}}),
             {"MASTERBILLID", "TOTAL_SURPLUS", "END_SURPLUS"},
             {"AH20240201001|100.00|677.50", "AC20240115001|630.00|677.50", "AD20240118001|-52.50|677.50"}},
            // What was open before the period and what opened within make up the end.
            {"1001003",
             period("2024/01/16", "2024/03/31"),
             {"MASTERBILLID", "V_QTY", "AMT", "BEFORE_SURPLUS", "THIS_SURPLUS", "THIS_NETAMT", "THIS_TSURPLUS",
              "END_SURPLUS"},
             {"AD20240118001|-1.00|-50.00|630.00|-52.50|-50.00|-52.50|577.50"}},
        },
        [](const Case& c) { return run(c.number, c.run); });
    // Which template a choice of options leads to. ChkBox2 adds _2 and the account customer _ac;
    // with ChkBox3 as well the _2 becomes _3. The title stays the same through these, while
    // including costs changes the title and keeps the template.
    struct Chosen {
        const char* number;
        core::ReportRun run;
        const char* templateName;
        const char* title;
    } chosen[] = {
        {"1002002", quarter(), "1002002", "應收帳款簡要表"},
        {"1002002", opt(quarter(), {{"ChkBox2", "1"}}), "1002002_2", "應收帳款簡要表"},
        {"1002002", opt(quarter(), {{"RG_CustRule", "1"}}), "1002002_ac", "應收帳款簡要表"},
        {"1002002", opt(quarter(), {{"RG_CustRule", "1"}, {"ChkBox2", "1"}}), "1002002_2_ac", "應收帳款簡要表"},
        {"1002002", opt(quarter(), {{"RG_CustRule", "1"}, {"ChkBox2", "1"}, {"ChkBox3", "1"}}), "1002002_3_ac",
         "應收帳款簡要表"},
        {"1002003", opt(quarter(), {{"RG_CustRule", "1"}}), "1002003_ac", "應收帳款明細表"},
        {"1001002", opt(quarter(), {{"CheckBoxCostInclude", "1"}}), "1001002", "應付帳款(既費用)簡要表"},
    };
    for (const Chosen& c : chosen) {
        SCOPED_TRACE(c.templateName);
        const core::ReportResult r = run(c.number, c.run);
        EXPECT_EQ(r.templateName, c.templateName);
        EXPECT_EQ(r.header.value(core::header::Title).toString(), c.title);
    }
}

TEST_F(LedgerReports, SalespersonReportsSplitTheReceivablesByTheDocumentsSalesperson)
{
    // E01's net is 1000 - 100 - 20 = 880, and with tax 1050 - 105 - 21 = 924, of which 379 is
    // settled and 545 open. In 1002008 a balance is that of a salesperson and customer together,
    // so C01 has 545 with E01 and 210 with E02. In 1002009 it is the customer's whole balance, 755
    // on the rows of both.
    check(
        {
            // E01: the January sale, its return and C02's allowance; E02: the March sale.
            {"1002007",
             quarter(),
             {"EMPLOYEE_ID", "EMPLOYEE_NAME", "THIS_NETAMT2", "THIS_NETAMT", "THIS_AMT", "PAYED_AMT", "THIS_SURPLUS2",
              "END_SURPLUS"},
             {"E01|王業務|-100.00|880.00|924.00|379.00|-105.00|545.00",
              "E02|李業務|0.00|200.00|210.00|0.00|0.00|210.00"}},
            {"1002007",
             with(period("2024/02/01", "2024/03/31"),
                  [](core::ReportRun& r) {
                      // The opening is split by kind: 650 of the January sale and -105 of its
                      // return make 545. E01 has no document from February on, so the closing
                      // stays the same.
                      r.range(ReportPanel::Employee) = {core::RangeBetween, "E01", "E01"};
                  }),
             {"EMPLOYEE_ID", "BEFORE_SURPLUS", "BEFORE_SURPLUS1", "BEFORE_SURPLUS2", "THIS_AMT", "END_SURPLUS"},
             {"E01|545.00|650.00|-105.00|0.00|545.00"}},
            {"1002008",
             quarter(),
             {"EMPLOYEE_ID", "CORP_ID", "CORP_NAME", "BEFORE_SURPLUS", "THIS_AMT", "PAYED_AMT", "THIS_SURPLUS",
              "END_SURPLUS", "ALL_SURPLUS"},
             {"E01|C01|甲客戶|0.00|945.00|400.00|545.00|545.00|545.00",
              "E01|C02|乙客戶|0.00|-21.00|-21.00|0.00|0.00|0.00",
              "E02|C01|甲客戶|0.00|210.00|0.00|210.00|210.00|210.00"}},
            // By account customer C02's allowance joins C01's row.
            {"1002008",
             with(quarter(), [](core::ReportRun& r) { r.options["RG_CustRule"] = "1"; }),
             {"EMPLOYEE_ID", "CORP_ID", "THIS_AMT", "PAYED_AMT", "END_SURPLUS"},
             {"E01|C01|924.00|379.00|545.00", "E02|C01|210.00|0.00|210.00"}},
            // Older documents still open bring a pair in without a document of the period.
            {"1002008",
             period("2024/02/01", "2024/03/31"),
             {"EMPLOYEE_ID", "CORP_ID", "BEFORE_SURPLUS", "THIS_AMT", "END_SURPLUS"},
             {"E01|C01|545.00|0.00|545.00", "E02|C01|0.00|210.00|210.00"}},
            {"1002009",
             quarter(),
             {"EMPLOYEE_ID", "CUST_CORP_ID", "MASTERBILLID", "TOTAL_MONEY", "SURPLUS", "BEFORE_SURPLUS", "END_SURPLUS",
              "CORP_NAME"},
             {"E01|C01|BC20240110001|1050.00|650.00|0.00|755.00|甲客戶",
              "E01|C01|BD20240120001|-105.00|-105.00|0.00|755.00|甲客戶",
              "E01|C02|BE20240125001|-21.00|0.00|0.00|0.00|乙客戶",
              "E02|C01|BC20240305001|210.00|210.00|0.00|755.00|甲客戶"}},
            // A document before the period is not listed; its open amount opens the balance.
            {"1002009",
             period("2024/02/01", "2024/03/31"),
             {"EMPLOYEE_ID", "MASTERBILLID", "BEFORE_SURPLUS", "END_SURPLUS"},
             {"E02|BC20240305001|545.00|755.00"}},
        },
        [](const Case& c) { return run(c.number, c.run); });

    // An open allowance of the sub-customer C02, before February: by account customer it is part of
    // C01's balances as of its rows, and a customer's balance counts its own allowances.
    session->exec(
        "INSERT INTO CUSTSALEDIS_MASTER (MASTERBILLID, BILL_DATE, ACC_DATE, CUST_CORP_ID, CUST_CORP_IDAC, "
        "PROJ_ID, FLAG, TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_SURPLUS, TOTAL_MONEY, PAYED_AMT, SURPLUS, NOW_PAY, "
        "EMPLOYEE_ID) VALUES ('BE20240105001', '2024/01/05', '2024/01/05', 'C02', 'C01', 'J2', 'CUST', 30, 0, "
        "30, 30, 0, -30, 0, 'E01')");
    // Removes the allowance when the test ends, also when it is left early, because the other
    // tests share this database.
    struct Cleanup {
        ~Cleanup() { session->exec("DELETE FROM CUSTSALEDIS_MASTER WHERE MASTERBILLID = 'BE20240105001'"); }
    } cleanup;
    check(
        {
            {"1002008",
             with(period("2024/02/01", "2024/03/31"), [](core::ReportRun& r) { r.options["RG_CustRule"] = "1"; }),
             {"EMPLOYEE_ID", "CORP_ID", "BEFORE_SURPLUS", "END_SURPLUS", "ALL_SURPLUS"},
             {"E01|C01|515.00|515.00|515.00", "E02|C01|0.00|210.00|210.00"}},
            {"1002009",
             with(quarter(),
                  [](core::ReportRun& r) {
                      // Limiting the list to E01 limits the documents and not the balances: C01
                      // still closes at 755, which includes the 210 of E02's sale. The open
                      // allowance puts C02 at -30, while by account customer it lowered C01's 545
                      // to 515 above.
                      r.range(ReportPanel::Employee) = {core::RangeBetween, "E01", "E01"};
                  }),
             {"CUST_CORP_ID", "MASTERBILLID", "END_SURPLUS"},
             {"C01|BC20240110001|755.00", "C01|BD20240120001|755.00", "C02|BE20240105001|-30.00",
              "C02|BE20240125001|-30.00"}},
        },
        [](const Case& c) { return run(c.number, c.run); });
}

TEST_F(LedgerReports, EveryPartysBalanceIsItsDocumentsOpenAmountsAndItsAgingAddsUpToIt)
{
    // A dollar sale and goods receipt beside the NT$ documents: every figure is local, so that the
    // parties' balances add up and agree with the books, at the whole NT$ a new database books.
    ASSERT_EQ(core::iSal_totdot, 0);
    ASSERT_EQ(core::iIn_totdot, 0);
    // One insert text for both sides, with the table and party columns filled in. The value list
    // has a single 'C01'. The sale doubles it, because it fills two party columns, and the goods
    // receipt changes it to 'S01'.
    const QString dollars = QStringLiteral(
        "INSERT INTO %1 (MASTERBILLID, BILL_DATE, ACC_DATE, %2, FLAG, TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_SURPLUS, "
        "TOTAL_MONEY, PAYED_AMT, SURPLUS, NOW_PAY, EMPLOYEE_ID, MONEY_ID, MONEY_RATE) VALUES (?, '2024/06/01', "
        "'2024/06/01', 'C01', '美金', 345, 17.25, 362.25, 362.25, 0, 362.25, 0, 'E01', 'USD', 31.5)");
    session->exec(dollars.arg("CUSTSALE_MASTER", "CUST_CORP_ID, CUST_CORP_IDAC").replace("'C01',", "'C01', 'C01',"),
                  {"BC20240601001"});
    session->exec(dollars.arg("PURCHASE_MASTER", "SUPP_CORP_ID").replace("'C01'", "'S01'"), {"AC20240601001"});
    struct Cleanup {
        ~Cleanup()
        {
            session->exec("DELETE FROM CUSTSALE_MASTER WHERE MASTERBILLID = 'BC20240601001'");
            session->exec("DELETE FROM PURCHASE_MASTER WHERE MASTERBILLID = 'AC20240601001'");
        }
    } cleanup;
    const QStringList customers{"CUSTSALE_MASTER", "CUSTSALEBK_MASTER", "CUSTSALEDIS_MASTER"};
    const QStringList suppliers{"PURCHASE_MASTER", "PURCHASEBK_MASTER", "PURCHASEDIS_MASTER"};
    // The expected balance of one party: the open amounts of the given tables at the rates of the
    // documents, narrowed to one salesperson if one is given.
    auto open = [](const QStringList& tables, const QString& column, const QVariant& party,
                   const QString& employee = {}) {
        double sum = 0;
        for (const QString& t : tables) {
            QString sql =
                QStringLiteral("SELECT COALESCE(SUM(%3), 0) FROM %1 WHERE %2 = ?").arg(t, column, bookedSql("SURPLUS"));
            QVariantList values{party};
            if (!employee.isEmpty()) {
                sql += " AND EMPLOYEE_ID = ?";
                values << employee;
            }
            sum += session->scalar(sql, values).toDouble();
        }
        return sum;
    };
    // Both the period and the base date end with the year, so reports of either kind cover the
    // dollar documents of June.
    core::ReportRun year = period("2024/01/01", "2024/12/31");
    year.options["ED_BaseDate"] = "2024/12/31";
    // `party` is the column in the report, `column` the one in the document tables it is compared
    // with. `employee` is set for the report whose rows are a salesperson and customer together,
    // and `rule` "1" sums by account customer.
    const struct {
        const char* number;
        const char* party;
        QStringList tables;
        const char* column;
        const char* employee = nullptr;
        const char* rule = "0";
    } cases[] = {
        {"1001001", "CORP_ID", suppliers, "SUPP_CORP_ID"},
        {"1001002", "SUPP_CORP_ID", suppliers, "SUPP_CORP_ID"},
        {"1001003", "SUPP_CORP_ID", suppliers, "SUPP_CORP_ID"},
        {"1001006", "CORP_ID", suppliers, "SUPP_CORP_ID"},
        {"1002001", "CORP_ID", customers, "CUST_CORP_ID"},
        {"1002001", "CORP_ID", customers, "CUST_CORP_IDAC", nullptr, "1"},
        {"1002002", "CUST_CORP_ID", customers, "CUST_CORP_ID"},
        {"1002002", "CUST_CORP_IDAC", customers, "CUST_CORP_IDAC", nullptr, "1"},
        {"1002003", "CUST_CORP_ID", customers, "CUST_CORP_ID"},
        {"1002006", "CORP_ID", customers, "CUST_CORP_ID"},
        {"1002009", "CUST_CORP_ID", customers, "CUST_CORP_ID"},
        {"1002008", "CORP_ID", customers, "CUST_CORP_ID", "EMPLOYEE_ID"},
        {"1002008", "CORP_ID", customers, "CUST_CORP_IDAC", "EMPLOYEE_ID", "1"},
        {"1002007", "EMPLOYEE_ID", customers, "EMPLOYEE_ID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " " + c.column);
        core::ReportRun r = year;
        r.options["RG_CustRule"] = c.rule;
        const core::ReportResult result = run(c.number, r);
        // Without rows the loop below would check nothing and pass.
        ASSERT_GT(result.rows.rowCount(), 0);
        for (int i = 0; i < result.rows.rowCount(); ++i) {
            const QVariant party = result.rows.value(i, result.rows.indexOf(c.party));
            const QString employee =
                c.employee ? result.rows.value(i, result.rows.indexOf(c.employee)).toString() : QString();
            const double balance = open(c.tables, c.column, party, employee);
            EXPECT_DOUBLE_EQ(number(result.rows, i, "END_SURPLUS"), balance) << party.toString().toStdString();
            const int bill = result.rows.indexOf("MASTERBILLID");
            // The two dollar documents share this ending and differ in their prefix, BC and AC, so
            // one test picks out either. A report that lists no documents has no such column, and
            // indexOf gives -1.
            if (bill >= 0 && result.rows.value(i, bill).toString().endsWith("20240601001")) {
                EXPECT_DOUBLE_EQ(number(result.rows, i, "SURPLUS"), 11411); // 11,410.875
                // A report with an AMT column lists document lines; the header totals are checked
                // on those that list the documents themselves.
                if (result.rows.indexOf("AMT") < 0) {
                    EXPECT_DOUBLE_EQ(number(result.rows, i, "TOTAL_SURPLUS"), 11411);
                    // 10,867.5 and 543.375: what is shown adds up.
                    EXPECT_DOUBLE_EQ(number(result.rows, i, "TOTAL_NETAMT") + number(result.rows, i, "TOTAL_TAXAMT"),
                                     11411);
                }
            }
            // Only the aging reports have these columns; their four buckets must add up to the
            // same balance.
            if (result.rows.indexOf("LEVEL1") >= 0) {
                EXPECT_DOUBLE_EQ(number(result.rows, i, "LEVEL1") + number(result.rows, i, "LEVEL2") +
                                     number(result.rows, i, "LEVEL3") + number(result.rows, i, "LEVEL4"),
                                 balance);
            }
        }
    }
}

TEST_F(LedgerReports, TheReceivablesSummaryOffersSubCustomerGroupsOnlyByAccountCustomer)
{
    QPointer<core::TFormReport> form = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm1002002"));
    form->show();
    form->ED_IniDate->setText("2024/01/01");
    form->ED_EndDate->setText("2024/03/31");
    auto* groups = form->findChild<QCheckBox*>("ChkBox3");
    ASSERT_NE(groups, nullptr);
    EXPECT_FALSE(groups->isVisible());
    // A local helper that hides the fixture's run() within this test. It clicks the form's button,
    // expects the one message and returns the document numbers in the order listed, since the
    // order is what the box changes.
    auto run = [&form] {
        testsupport::DialogScript script;
        script.expectMessage("Unable to Load DLL");
        form->runButton->click();
        EXPECT_EQ(script.pending(), 0);
        return rowsOf(form->CDS_DataFill->data(), {"MASTERBILLID"}).join(' ').toStdString();
    };
    // By account customer it shows ticked: C02's allowance comes after C01's own documents.
    QTest::mouseClick(form->findChild<QRadioButton*>("RG_CustRule1"), Qt::LeftButton);
    EXPECT_TRUE(groups->isVisible());
    EXPECT_TRUE(groups->isChecked());
    // Grouped, the sub-customer's allowance of 25 January comes last, after C01's sale of 5 March.
    // Unticked below, it moves to its place by date.
    EXPECT_EQ(run(), "BC20240110001 BD20240120001 BC20240305001 BE20240125001");
    EXPECT_EQ(form->CDS->fieldByName("SField_5")->asString(), "帳款歸附別");
    // Unticked, the account customer's documents go by date.
    QTest::mouseClick(groups, Qt::LeftButton);
    EXPECT_EQ(run(), "BC20240110001 BD20240120001 BE20240125001 BC20240305001");
    // Back to each customer: gone and unticked.
    QTest::mouseClick(groups, Qt::LeftButton);
    // The box was ticked again just before, so finding it unticked afterwards is the effect of
    // this switch and not of the earlier click.
    QTest::mouseClick(form->findChild<QRadioButton*>("RG_CustRule0"), Qt::LeftButton);
    EXPECT_FALSE(groups->isVisible());
    EXPECT_FALSE(groups->isChecked());
    delete form.data();
}

TEST_F(LedgerReports, APurchaseAllowanceCountsAgainstTheSupplierInItsRowsAsInItsBalance)
{
    // An allowance of 10.5 with tax, entirely open. As with the other documents the amounts are
    // stored without a sign and the surplus with a minus.
    session->exec(
        "INSERT INTO PURCHASEDIS_MASTER (MASTERBILLID, BILL_DATE, ACC_DATE, SUPP_CORP_ID, FLAG, TOTAL_NETAMT, "
        "TOTAL_TAXAMT, TOTAL_SURPLUS, TOTAL_MONEY, PAYED_AMT, SURPLUS, NOW_PAY) VALUES ('AE20240125001', "
        "'2024/01/25', '2024/01/25', 'S01', 'PURC', 10, 0.5, 10.5, 10.5, 0, -10.5, 0)");
    // The line is stored with a quantity of 1 and an amount of 10. The detail report is expected
    // to show 0 and -10, as an allowance reduces the debt without moving goods.
    session->exec("INSERT INTO PURCHASEDIS_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, PROD_ID, V_QTY, V_PRICE, AMT, "
                  "TAX_AMT) VALUES ('AE20240125001', '1', 'P01', 'P01', 1, 10, 10, 0.5)");
    // Takes out the line and then its header at the end of the test, however it ends, so the
    // supplier is back at 577.5 for the others.
    struct Cleanup {
        ~Cleanup()
        {
            session->exec("DELETE FROM PURCHASEDIS_DETAIL WHERE MASTERBILLID = 'AE20240125001'");
            session->exec("DELETE FROM PURCHASEDIS_MASTER WHERE MASTERBILLID = 'AE20240125001'");
        }
    } cleanup;
    // The supplier's balance is 630 - 52.5 - 10.5 = 567 on each row, and the net of the period 600
    // - 50 - 10 = 540. The allowance must lower both the rows and the balance, or the two would
    // not agree.
    check(
        {
            {"1001002",
             quarter(),
             {"MASTERBILLID", "TOTAL_NETAMT", "TOTAL_MONEY", "SURPLUS", "END_SURPLUS"},
             {"AC20240115001|600.00|630.00|630.00|567.00", "AD20240118001|-50.00|-52.50|-52.50|567.00",
              "AE20240125001|-10.00|-10.50|-10.50|567.00"}},
            {"1001003",
             quarter(),
             {"MASTERBILLID", "V_QTY", "AMT", "TOTAL_NETAMT", "THIS_NETAMT", "END_SURPLUS"},
             {"AC20240115001|6.00|600.00|600.00|540.00|567.00", "AD20240118001|-1.00|-50.00|-50.00|540.00|567.00",
              "AE20240125001|0.00|-10.00|-10.00|540.00|567.00"}},
        },
        [](const Case& c) { return run(c.number, c.run); });
}

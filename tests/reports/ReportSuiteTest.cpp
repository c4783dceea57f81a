// Every registered report on a small set of known documents: its rows against figures worked out by
// hand, its header, its printed text, and no work table left behind, also when the preview fails.
#include "TestReport.h"
#include "core/report/ReportForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/MaskEdit.h"
#include "preview/Output.h"
#include "preview/Report.h"
#include "preview/Template.h"
#include "reports/FrmReportCenter.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

using core::ReportPanel;

/// A document line: product, quantity in its unit, the unit's size, prices and figures.
struct Line {
    // Must be a PROD_ID that fill() has already inserted, since the line's name and class are
    // looked up by it.
    const char* prod;
    // Counted in the line's own unit, so 2 with unit BOX means two boxes. It goes to V_QTY as it
    // stands.
    double qty;
    const char* unit;
    // Pieces in one unit. The stored QTY is qty times pack: 2 boxes of 12 give 24, while a PCS
    // line has 1 and both quantities agree.
    double pack;
    // Price of one unit in the document's currency, before tax. Stored as list, entry and net
    // price alike, and with 5% on top as TOT_PRICE.
    double price;
    // Stored as written here, not worked out from qty and price, so a changed quantity or price
    // needs this figure changed by hand too.
    double amt;
    // Tax on top of amt, in the same currency; TOT_AMT is stored as amt + tax, for example 1000 +
    // 50 = 1050.
    double tax;
    const char* sourceId = nullptr; ///< the order it takes over
};

// One document with its lines. The stem picks the pair of tables it is written to, such as
// PURCHASE_MASTER and PURCHASE_DETAIL.
struct Document {
    const char* stem; ///< PURCHASE, CUSTSALEBK, ...
    const char* number;
    const char* date;
    // A supplier's or a customer's CORP_ID; which of the two follows from the stem through
    // partyColumn().
    const char* party;
    const char* store;
    std::vector<Line> lines;
    const char* money = "NTD";
    // Factor from the document's currency to NTD. The reports are expected in NTD, so US$40 at 30
    // shows as 1200.00.
    double rate = 1;
};

// Gives the stem of the party columns, to which fill() adds _ID and _NAME. A stem missing from the
// list counts as the supplier side, so a new kind of customer document has to be entered here or
// its insert names the wrong columns.
const char* partyColumn(const QString& stem)
{
    // The loans to customers belong here as well as sales; SUPPBROW and SUPPBROWBK fall through to
    // the supplier side.
    static const QStringList customer{"CUSTSALE",  "CUSTSALEBK", "CUSTSALEDIS", "CUSTQUOTE",
                                      "CUSTORDER", "CUSTLEND",   "CUSTLENDBK"};
    return customer.contains(stem) ? "CUST_CORP" : "SUPP_CORP";
}

// The documents of the suite: receipts with a pack line and a second currency, a return and an
// allowance on each side, orders partly taken over, an inquiry, a quotation, loans and their returns.
const std::vector<Document>& documents()
{
    // Built at the first call and kept, so the returned reference stays valid. The expected rows
    // of the tests below are worked out from these figures together: one changed line moves the
    // listings, the shares of the other products or parties, the monthly sums and what is still
    // open on an order.
    static const std::vector<Document> docs{
        {"PURCHASE",
         "AC20240105001",
         "2024/01/05",
         "S01",
         "A1",
         {{"P01", 10, "PCS", 1, 100, 1000, 50, "AB20240102001"},
          {"P02", 2, "BOX", 12, 600, 1200, 60, "AB20240102001"}}},
        // US$40 and 2 of tax at 30: NT$1,200 and 60.
        {"PURCHASE", "AC20240210001", "2024/02/10", "S02", "A1", {{"P01", 4, "PCS", 1, 10, 40, 2}}, "USD", 30},
        {"PURCHASE", "AC20240302001", "2024/03/02", "S01", "A2", {{"P01", 5, "PCS", 1, 110, 550, 27.5}}},
        {"PURCHASEBK", "AD20240120001", "2024/01/20", "S01", "A1", {{"P01", 3, "PCS", 1, 100, 300, 15}}},
        {"PURCHASEDIS", "AE20240125001", "2024/01/25", "S01", "A1", {{"P01", 1, "PCS", 1, 50, 50, 2.5}}},
        {"CUSTSALE",
         "BC20240110001",
         "2024/01/10",
         "C01",
         "A1",
         {{"P01", 6, "PCS", 1, 200, 1200, 60, "BB20240108001"},
          {"P02", 1, "BOX", 12, 1500, 1500, 75, "BB20240108001"}}},
        {"CUSTSALE", "BC20240215001", "2024/02/15", "C02", "A2", {{"P01", 2, "PCS", 1, 200, 400, 20}}},
        {"CUSTSALEBK", "BD20240118001", "2024/01/18", "C01", "A1", {{"P01", 1, "PCS", 1, 200, 200, 10}}},
        {"CUSTSALEDIS", "BE20240128001", "2024/01/28", "C01", "A1", {{"P01", 1, "PCS", 1, 100, 100, 5}}},
        {"PURCHASEORDER",
         "AB20240102001",
         "2024/01/02",
         "S01",
         "A1",
         {{"P01", 10, "PCS", 1, 100, 1000, 50},
          {"P01", 5, "PCS", 1, 100, 500, 25},
          {"P02", 2, "BOX", 12, 600, 1200, 60}}},
        {"CUSTORDER",
         "BB20240108001",
         "2024/01/08",
         "C01",
         "A1",
         {{"P01", 8, "PCS", 1, 200, 1600, 80}, {"P02", 2, "BOX", 12, 1500, 3000, 150}}},
        {"INQUIRY", "AA20240103001", "2024/01/03", "S02", "A1", {{"P02", 100, "PCS", 1, 45, 4500, 225}}},
        {"CUSTQUOTE",
         "BA20240104001",
         "2024/01/04",
         "C02",
         "A1",
         {{"P01", 20, "PCS", 1, 210, 4200, 210}, {"P03", 5, "PCS", 1, 30, 150, 7.5}}},
        {"SUPPBROW", "AF20240105001", "2024/01/05", "S01", "A1", {{"P01", 10, "PCS", 1, 100, 1000, 50}}},
        {"SUPPBROWBK", "AG20240120001", "2024/01/20", "S01", "A1", {{"P01", 4, "PCS", 1, 100, 400, 20}}},
        {"CUSTLEND", "BF20240106001", "2024/01/06", "C02", "A1", {{"P02", 1, "BOX", 12, 1500, 1500, 75}}},
        {"CUSTLEND", "BF20240212001", "2024/02/12", "C02", "A2", {{"P02", 3, "PCS", 1, 130, 390, 19.5}}},
        {"CUSTLENDBK", "BG20240220001", "2024/02/20", "C02", "A2", {{"P02", 6, "PCS", 1, 125, 750, 37.5}}},
    };
    return docs;
}

// Writes the master data first and the documents after it, because names and classes are read back
// from the masters and copied onto the documents. The order of the steps therefore matters.
void fill(testsupport::ProgramSession& s)
{
    // Statistics such as 1005007 list products and parties without any trade as rows of zeros, so
    // a row left in these tables would turn up as an extra line in the expected results.
    for (const char* t : {"PROD_ITEM", "PRODUCT", "SUPPLIER", "CUSTOMER", "STOCK_ITEM"})
        s.exec(QStringLiteral("DELETE FROM %1").arg(t));
    // K1 holds P01 and P03, K2 holds P02. With P03 never bought or sold, the class K1 has the same
    // figures as P01 alone.
    s.exec("INSERT INTO PROD_ITEM (PD_ITEMID, PD_ITEMNAME) VALUES ('K1', '五金')");
    s.exec("INSERT INTO PROD_ITEM (PD_ITEMID, PD_ITEMNAME) VALUES ('K2', '配件')");
    const char* products[][3] = {{"P01", "螺絲", "K1"}, {"P02", "螺帽", "K2"}, {"P03", "墊片", "K1"}};
    // Long and short name are the same text. PCS is the product's own unit, in which QTY is kept
    // even for lines entered in boxes.
    for (const auto& p : products)
        s.exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, PROD_SNAME, PD_ITEMID, UNIT_ID) VALUES (?, ?, ?, ?, 'PCS')",
               {p[0], QString::fromUtf8(p[1]), QString::fromUtf8(p[1]), p[2]});
    // C03 has no document on purpose of the expected rows: it must still appear with zeros in the
    // customer statistics.
    const char* parties[][3] = {{"SUPPLIER", "S01", "甲供應商"},
                                {"SUPPLIER", "S02", "乙供應商"},
                                {"CUSTOMER", "C01", "甲客戶"},
                                {"CUSTOMER", "C02", "乙客戶"},
                                {"CUSTOMER", "C03", "丙客戶"}};
    // A table name cannot be bound as a parameter, so it is put into the text, while the values
    // are bound. The short name is cut after the conversion from UTF-8, which makes it two
    // characters and not two bytes.
    for (const auto& p : parties)
        s.exec(QStringLiteral("INSERT INTO %1 (CORP_ID, CORP_NAME, CORP_SNAME) VALUES (?, ?, ?)").arg(p[0]),
               {p[1], QString::fromUtf8(p[2]), QString::fromUtf8(p[2]).left(2)});
    s.exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', '總倉')");
    s.exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A2', '門市')");
    for (const Document& d : documents()) {
        const QString stem = QString::fromLatin1(d.stem), party = QString::fromLatin1(partyColumn(stem));
        // The name is looked up in the table that matches the party column, since supplier and
        // customer codes live in separate tables.
        const QString partyName = s.scalar(QStringLiteral("SELECT CORP_NAME FROM %1 WHERE CORP_ID = ?")
                                               .arg(party == "CUST_CORP" ? "CUSTOMER" : "SUPPLIER"),
                                           {d.party})
                                      .toString();
        // FLAG takes the first four letters of the stem, CUST for CUSTSALE. TAX_FLAG '0' stands
        // for tax added on top, which fits amounts given without tax and totals of amt + tax.
        s.exec(QStringLiteral("INSERT INTO %1_MASTER (MASTERBILLID, BILL_DATE, FLAG, %2_ID, %2_NAME, STOCK_ID, "
                              "MONEY_ID, MONEY_RATE, TAX_FLAG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '0')")
                   .arg(stem, party),
               {d.number, d.date, stem.left(4), d.party, partyName, d.store, d.money, d.rate});
        // Starts again for each document, so the line keys are unique within a document but repeat
        // between documents.
        int key = 0;
        for (const Line& l : d.lines) {
            const QString name = s.scalar("SELECT PROD_NAME FROM PRODUCT WHERE PROD_ID = ?", {l.prod}).toString();
            // The product's class is copied onto the line, because the class statistics group by
            // the class stored there and not by the product's present one.
            const QString item = s.scalar("SELECT PD_ITEMID FROM PRODUCT WHERE PROD_ID = ?", {l.prod}).toString();
            // Each line carries its quantity twice: V_QTY with V_UNIT as entered, QTY in the
            // product's unit PCS. KEYINTIME is 2024 and the line's number padded to 13 digits, so
            // the second line gets 20240000000000002; the order reports are checked by that key.
            // Source type and number are filled only for a line that takes over an order, BB on
            // the customer side and AB on the supplier side, and stay null otherwise.
            s.exec(QStringLiteral(
                       "INSERT INTO %1_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_NAME, V_QTY, V_UNIT, B_PRICE, "
                       "U_DIS, V_PRICE, AMT, MONEY_ID, MONEY_RATE, TAX_FLAG, TAX_AMT, NET_PRICE, TOT_PRICE, TOT_AMT, "
                       "V_GIVE_QTY, PROD_ID, PROD_NAME, UNIT_ID, PD_ITEMID, PACK_QTY, QTY, GIVE_QTY, BILL_DATE, "
                       "STOCK_ID, %2_ID, SOURCE_TYPE, SOURCE_ID) VALUES (?, ?, ?, ?, ?, ?, ?, 100, ?, ?, ?, ?, '0', ?, "
                       "?, ?, ?, 0, ?, ?, 'PCS', ?, ?, ?, 0, ?, ?, ?, ?, ?)")
                       .arg(stem, party),
                   {d.number,
                    QStringLiteral("2024%1").arg(++key, 13, 10, QLatin1Char('0')),
                    l.prod,
                    name,
                    l.qty,
                    l.unit,
                    l.price,
                    l.price,
                    l.amt,
                    d.money,
                    d.rate,
                    l.tax,
                    l.price,
                    l.price * 1.05,
                    l.amt + l.tax,
                    l.prod,
                    name,
                    item,
                    l.pack,
                    l.qty * l.pack,
                    d.date,
                    d.store,
                    d.party,
                    l.sourceId ? QVariant(stem.startsWith("CUST") ? "BB" : "AB") : QVariant(),
                    l.sourceId ? QVariant(l.sourceId) : QVariant()});
        }
    }
}

// The starting values of nearly every run here: a period that covers all documents and no range
// set. The yearly statistics go by Ed_Year and not by the two dates, so both have to be given.
core::ReportRun wholeYear()
{
    core::ReportRun run;
    run.iniDate = "2024/01/01";
    run.endDate = "2024/12/31";
    run.options.insert("Ed_Year", "2024");
    return run;
}

/// A printed amount as the templates format it ("#,##0.##").
QString printedAmount(double v)
{
    // Two decimals first, then the trailing zeros go: 1200.00 becomes 1200 and 27.50 becomes 27.5,
    // while 52.25 stays whole.
    QString t = QString::number(v, 'f', 2);
    if (t.endsWith(".00"))
        t.chop(3);
    else if (t.endsWith('0'))
        t.chop(1);
    // The whole-number part ends at the decimal point, or at the end of the text when the decimals
    // were cut off.
    const int point = t.contains('.') ? int(t.indexOf('.')) : int(t.size());
    // Commas go in from right to left, so an insertion does not shift the places still to come. A
    // minus sign moves the limit by one: in -300 the first place would be 1, directly after the
    // sign, and no comma is set, while -1200 gets one at 2 and reads -1,200.
    for (int i = point - 3; i > (t.startsWith('-') ? 1 : 0); i -= 3)
        t.insert(i, ',');
    return t;
}

// TALLYVO_RTM_DIR has to be defined by the build as a string literal, as it is joined to the file
// pattern when compiling.
QString rtmFile(const QString& number)
{
    return QStringLiteral(TALLYVO_RTM_DIR "/%1.rtm").arg(number);
}

// The tests share one database that is filled a single time. They read the documents and leave
// them as they are; a test that changed one would shift the figures of those running after it.
class ReportSuite : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite and not before each one, which keeps the cost
    // of making and filling a database to a single time.
    static void SetUpTestSuite()
    {
        session = new testsupport::ProgramSession("report_suite");
        fill(*session);
    }
    // The pointer is cleared after the delete so that nothing can go on using a closed session.
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }
    // Runs a report straight from its description, without a window. An unknown number throws with
    // the number in the message, so a mistyped case fails by name instead of through a null
    // pointer.
    static core::ReportResult run(const QString& number, const core::ReportRun& values = wholeYear())
    {
        const core::ReportDescription* report = core::findReport(number);
        if (!report)
            throw std::runtime_error(("not registered: " + number).toStdString());
        return core::runReport(*report, values, session->connection());
    }
    // Counts ordinary tables whose name begins with TMP_. In Firebird's system table the relation
    // types 4 and 5 are the global temporary tables, which are there permanently and are left out,
    // so 0 is the expected answer.
    static int workTablesInDatabase()
    {
        // A run makes no table: its work tables are the temporary ones the upgrade made.
        return session
            ->scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'TMP_' "
                     "AND RDB$RELATION_TYPE NOT IN (4, 5)")
            .toInt();
    }
    // Static because SetUpTestSuite() and run() are static; it is valid between set-up and
    // tear-down of the suite.
    static testsupport::ProgramSession* session;
};
testsupport::ProgramSession* ReportSuite::session = nullptr;

// One run and what it must give. The same number may come several times with other values, so a
// failure is told apart by its rows as well as by the number.
struct Case {
    const char* number;
    // The columns to compare, in this order. Columns left out are not checked by the case.
    QStringList fields;
    // One text per expected row, the values joined by | in the order of fields, figures with two
    // decimals. An empty list demands that the report has no rows.
    QStringList rows;
    // Changes the starting values before the run. When left empty the case runs with them
    // unchanged, and since calling an empty std::function throws, the callers test it first.
    std::function<void(core::ReportRun&)> set = {};
    bool anyOrder = false; ///< rows with equal sort keys come in the database's order
};

// Runs the cases one after the other and compares their rows as text. How a case is run is left to
// the caller, because the tests differ in the values they start from.
void check(const std::vector<Case>& cases, const std::function<core::ReportResult(const Case&)>& runCase)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const core::ReportResult result = runCase(c);
        // Both lists are copies, so they can be sorted below without touching the case or the
        // result.
        QStringList got = rowsOf(result.rows, c.fields), expected = c.rows;
        // Sorting both sides drops the order but nothing else: a missing, extra or doubled row
        // still makes the lists differ.
        if (c.anyOrder) {
            got.sort();
            expected.sort();
        }
        // An expectation and not an assertion, so the remaining cases still run after one has
        // failed.
        EXPECT_EQ(got, expected);
    }
}

} // namespace

// For each report the path is: run it, load its template, lay it out with the rows and the header,
// write a PDF, and read the text back out of it. Title, number of rows and the first grand total
// are then looked for in that text.
TEST_F(ReportSuite, EveryReportRunsWithoutAWindowPrintsItsTitleAndCountAndLeavesNoWorkTable)
{
    // Without this lower bound an empty or half-filled registry would let the loop pass with
    // little or nothing checked.
    ASSERT_GE(core::registeredReports().size(), 47u);
    // One file for the whole loop; each report writes over the PDF of the one before.
    const QString pdf = session->folder().file("suite.pdf");
    for (const core::ReportDescription* report : core::registeredReports()) {
        SCOPED_TRACE(report->number.toStdString());
        // Stands before the skip below, so the test report must have its window registered too.
        EXPECT_TRUE(ui::isFormRegistered("TForm" + report->number));
        if (report->number == "1099001")
            continue; // the test report's template is the test's own
        {
            // The inner block ends the life of the rows, the packets and the printed report before
            // the work tables are counted after it.
            const core::ReportResult result = run(report->number);
            EXPECT_EQ(result.header.value(core::header::Title).toString(), report->title);
            // An assertion, as nothing can be loaded without the template; a missing file ends the
            // test under the traced number.
            ASSERT_TRUE(QFile::exists(rtmFile(result.templateName)));
            vellumry::Pipelines pipes;
            // The rows go in as packet 0 and the header values as packet 1. Both are set before
            // the report is built from them.
            pipes.packets[0] = result.rows;
            pipes.packets[1] = core::headerPacket(session->connection(), result.header);
            vellumry::Report printed(vellumry::loadTemplate(rtmFile(result.templateName)), pipes);
            printed.layout();
            vellumry::writePdf(printed, pdf);
            // Keeps a copy to look at when the variable names a folder. QFile::copy does not
            // replace a file that exists, so the folder should be empty beforehand.
            if (const QString keep = qEnvironmentVariable("TALLYVO_SCREENSHOTS"); !keep.isEmpty())
                QFile::copy(pdf, keep + "/report_" + report->number + ".pdf");
            QProcess text;
            // The dash as the target sends the text to standard output, where it is read back;
            // -layout keeps the words placed as on the page.
            text.start("pdftotext", {"-layout", pdf, "-"});
            // Covers a tool that cannot be started, one that does not finish in time and one that
            // ends with an error. It fails the test instead of skipping the check of the printed
            // text.
            if (!text.waitForFinished() || text.exitCode() != 0)
                FAIL() << "pdftotext is not available (scripts/setup.sh installs it)";
            const QString printedText = QString::fromUtf8(text.readAllStandardOutput());
            EXPECT_TRUE(printedText.contains(report->title)) << printedText.left(400).toStdString();
            // Blanks are taken out first, since the text tool may set some between the words and
            // the figure. A report with 5 rows must then contain 共5筆.
            EXPECT_TRUE(QString(printedText).remove(' ').contains(QStringLiteral("共%1筆").arg(result.rows.rowCount())))
                << printedText.toStdString();
            // Looks for the first column with a total and checks that one; the break at the end
            // leaves later ones alone. A report without rows has no total to look for.
            for (const core::ReportColumn& c : report->layout.columns) {
                if (!c.total || result.rows.rowCount() == 0)
                    continue;
                // Summed from the same rows the report was printed from, so this checks the
                // printing of the total and not the figures themselves, which the tests below
                // compare with fixed values.
                double sum = 0;
                for (int r = 0; r < result.rows.rowCount(); ++r)
                    sum += result.rows.value(r, result.rows.indexOf(c.field)).toDouble();
                EXPECT_TRUE(printedText.contains("總計")) << c.field.toStdString();
                EXPECT_TRUE(printedText.contains(printedAmount(sum))) << c.field.toStdString() << " " << sum;
                break;
            }
        }
        // Asked after the result is gone: neither rows may be left in the temporary work tables
        // nor an ordinary table with their prefix.
        EXPECT_EQ(testsupport::rowsInWorkTables(session->connection()), 0);
        EXPECT_EQ(workTablesInDatabase(), 0);
    }
}

// Whatever a clerk types into a report's boxes is bound at its own length: a code longer than any
// column, in Chinese, is compared whole on every report instead of the database refusing the run.
TEST_F(ReportSuite, EveryReportTakesCodesLongerThanTheirColumns)
{
    // Eleven characters six times over make 66 characters, and three times as many bytes in UTF-8.
    const QString longCode = QStringLiteral("一個比每一欄都長的代號").repeated(6);
    core::ReportRun typed = wholeYear();
    // A real date, since the loop below puts the long code into options of the kind Text and
    // leaves the others as they are set here.
    typed.options.insert("ED_BaseDate", "2024/12/31");
    // Both ends and the list get the long code, so it reaches the statement whichever of them a
    // report reads.
    for (core::RangeValue& r : typed.ranges)
        r = {core::RangeBetween, longCode, longCode, {longCode}};
    for (const core::ReportDescription* report : core::registeredReports()) {
        SCOPED_TRACE(report->number.toStdString());
        // A fresh copy for each report, so the text options of one do not travel on to the next.
        core::ReportRun run = typed;
        for (const core::ReportOption& o : report->options)
            if (o.kind == core::ReportOption::Text)
                run.options.insert(o.name, longCode);
        // Caught here so that one refused report is noted under its number and the loop goes on to
        // the others.
        try {
            core::runReport(*report, run, session->connection());
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        // Checked after a failed run too, as a run that breaks off must clear its work rows as
        // well.
        EXPECT_EQ(testsupport::rowsInWorkTables(session->connection()), 0);
    }
}

// The listings differ in what they turn negative for a return: quantity and amount in each, but
// tax, base quantity, prices and total depending on the report. The same return AD20240120001
// stands in several cases to hold these differences fast.
TEST_F(ReportSuite, LineListingsMergeReturnsAndAllowancesWithTheirSigns)
{
    // V_QTY is in the unit of the line and QTY in the product's unit, hence 2.00 beside 24.00 for
    // the two boxes of P02. Amounts are in NTD: the US$40 receipt shows 1200.00.
    const QStringList daily{"MASTERBILLID", "PROD_ID", "V_QTY", "QTY", "AMT", "TAX_AMT"};
    // Adds the price and the total with tax, the columns in which the listings treat a return
    // differently.
    const QStringList detail{"MASTERBILLID", "PROD_ID", "V_QTY", "QTY", "AMT", "TAX_AMT", "NET_PRICE", "TOT_AMT"};
    check(
        {
            // A return is negative in quantity and amount, its tax as stored; an allowance has no quantity.
            {"1005001",
             daily,
             {"AC20240105001|P01|10.00|10.00|1000.00|50.00", "AC20240105001|P02|2.00|24.00|1200.00|60.00",
              "AD20240120001|P01|-3.00|-3.00|-300.00|15.00", "AE20240125001|P01|0.00|0.00|-50.00|2.50",
              "AC20240210001|P01|4.00|4.00|1200.00|60.00", "AC20240302001|P01|5.00|5.00|550.00|27.50"}},
            // The store range holds for receipts, returns and allowances alike.
            {"1005001",
             daily,
             {"AC20240302001|P01|5.00|5.00|550.00|27.50"},
             [](core::ReportRun& r) {
                 // A range with both ends the same picks one store. Just one purchase document
                 // belongs to A2.
                 r.range(ReportPanel::Stock) = {core::RangeBetween, "A2", "A2"};
             }},
            // A store list is no choice of the store panel: every store.
            {"1006001",
             daily,
             {"BC20240110001|P01|6.00|6.00|1200.00|60.00", "BC20240110001|P02|1.00|12.00|1500.00|75.00",
              "BD20240118001|P01|-1.00|-1.00|-200.00|10.00", "BE20240128001|P01|0.00|0.00|-100.00|5.00",
              "BC20240215001|P01|2.00|2.00|400.00|20.00"},
             [](core::ReportRun& r) {
                 // The same store as in the case before but given as a list; the rows of A1 are
                 // expected all the same.
                 r.range(ReportPanel::Stock) = {core::RangeList, "A2", "A2", {"A2"}};
             }},
            {"1005002",
             detail,
             {"AC20240105001|P01|10.00|10.00|1000.00|50.00|100.00|1050.00",
              "AC20240302001|P01|5.00|5.00|550.00|27.50|110.00|577.50",
              "AD20240120001|P01|-3.00|-3.00|-300.00|15.00|100.00|315.00",
              "AC20240105001|P02|2.00|24.00|1200.00|60.00|600.00|1260.00",
              "AC20240210001|P01|4.00|4.00|1200.00|60.00|300.00|1260.00"},
             {},
             true},
            // By product the return's tax, prices and totals turn negative too.
            {"1005003",
             detail,
             {"AC20240105001|P01|10.00|10.00|1000.00|50.00|100.00|1050.00",
              "AC20240210001|P01|4.00|4.00|1200.00|60.00|300.00|1260.00",
              "AC20240302001|P01|5.00|5.00|550.00|27.50|110.00|577.50",
              "AD20240120001|P01|-3.00|-3.00|-300.00|-15.00|-100.00|-315.00",
              "AC20240105001|P02|2.00|24.00|1200.00|60.00|600.00|1260.00"},
             {},
             true},
            // The analysis keeps the return's base quantity and prices, and takes a product list.
            {"1005009",
             detail,
             {"AC20240105001|P01|10.00|10.00|1000.00|50.00|100.00|1050.00",
              "AC20240210001|P01|4.00|4.00|1200.00|60.00|300.00|1260.00",
              "AC20240302001|P01|5.00|5.00|550.00|27.50|110.00|577.50",
              "AD20240120001|P01|-3.00|3.00|-300.00|-15.00|100.00|-315.00"},
             [](core::ReportRun& r) {
                 // P03 is chosen but was never bought, so the list gives the rows of P01 alone and
                 // no empty row for P03.
                 r.range(ReportPanel::Product) = {core::RangeList, "", "", {"P01", "P03"}};
             }},
            {"1006002",
             detail,
             {"BC20240110001|P01|6.00|6.00|1200.00|60.00|200.00|1260.00",
              "BD20240118001|P01|-1.00|-1.00|-200.00|10.00|200.00|210.00"},
             [](core::ReportRun& r) {
                 // The two ranges apply together: customer C01 and product P01 leave one sale line
                 // and one return line.
                 r.range(ReportPanel::Customer) = {core::RangeBetween, "C01", "C01"};
                 r.range(ReportPanel::Product) = {core::RangeBetween, "P01", "P01"};
             },
             true},
            {"1006003",
             detail,
             {"BC20240110001|P02|1.00|12.00|1500.00|75.00|1500.00|1575.00"},
             [](core::ReportRun& r) {
                 // The ends are compared as text and need not exist. P09 is no product; the range
                 // takes in P02 and P03, of which only P02 was sold.
                 r.range(ReportPanel::Product) = {core::RangeBetween, "P02", "P09"};
             }},
            {"1006009",
             {"MASTERBILLID", "V_QTY", "QTY", "TAX_AMT"},
             {"BD20240118001|-1.00|1.00|-10.00"},
             [](core::ReportRun& r) { r.iniDate = r.endDate = "2024/01/18"; }},
        },
        [](const Case& c) {
            // Each case begins with new values, so a range set by one cannot leak into the next.
            core::ReportRun r = wholeYear();
            if (c.set)
                c.set(r);
            return run(c.number, r);
        });
}

// STPV has two meanings here. In most reports it is the share of the period's net: 2,400 of 3,600
// gives 66.67. In 1005010 and 1006010 it is returns against receipts or sales: 300 of 2,750 gives
// 10.91 and 200 of 1,600 gives 12.50.
TEST_F(ReportSuite, PeriodStatisticsSharesAndReturnRatiosNeverDivideByZero)
{
    // The net is the first figure less returns and allowances: 2,750 - 300 - 50 = 2,400. The sales
    // reports by class and product, 1006006 and 1006010, give their figures under these purchase
    // names too.
    const QStringList purchase{"PURCHASE_AMT", "PURCHASEBK_AMT", "PURCHASEDIS_AMT", "PURCHASEALL_AMT", "STPV"};
    // Used by the customer statistics, whose amounts include tax: C01 has 1,260 + 1,575 = 2,835 of
    // sales and a net of 2,520, which is 85.71 of 2,940.
    const QStringList sale{"CUSTSALE_AMT", "CUSTSALEBK_AMT", "CUSTSALEDIS_AMT", "CUSTSALEALL_AMT", "STPV"};
    // Puts the key column of the report, class, product or party, in front of the shared figures.
    auto with = [](const char* key, const QStringList& figures) { return QStringList{key} + figures; };
    // A day after the last document, so that the net of the period, by which the shares are
    // divided, is 0.
    const auto noLines = [](core::ReportRun& r) { r.iniDate = r.endDate = "2025/06/30"; };
    check(
        {
            // Classes by the class stored on the lines; shares of the period's net 3,600.
            {"1005006",
             with("PD_ITEMID", purchase),
             {"K1|2750.00|300.00|50.00|2400.00|66.67", "K2|1200.00|0.00|0.00|1200.00|33.33"}},
            {"1005007",
             with("PROD_ID", purchase),
             {"P01|2750.00|300.00|50.00|2400.00|66.67", "P02|1200.00|0.00|0.00|1200.00|33.33",
              "P03|0.00|0.00|0.00|0.00|0.00"}},
            // A range leaves the share relative to the whole period.
            {"1005007",
             with("PROD_ID", purchase),
             {"P02|1200.00|0.00|0.00|1200.00|33.33"},
             [](core::ReportRun& r) {
                 // Were the share taken within the range, P02 would stand at 100; 33.33 shows that
                 // the divisor is still the whole period's net.
                 r.range(ReportPanel::Product) = {core::RangeBetween, "P02", "P02"};
             }},
            // A period without lines: every share 0.
            {"1005007",
             with("PROD_ID", purchase),
             {"P01|0.00|0.00|0.00|0.00|0.00", "P02|0.00|0.00|0.00|0.00|0.00", "P03|0.00|0.00|0.00|0.00|0.00"},
             noLines},
            // Parties sum the totals with tax: 2,887.5 - 315 - 52.5 of 3,780.
            {"1005008",
             with("CORP_ID", purchase),
             {"S01|2887.50|315.00|52.50|2520.00|66.67", "S02|1260.00|0.00|0.00|1260.00|33.33"}},
            {"1005010", with("PROD_ID", purchase), {"P01|2750.00|300.00|50.00|2400.00|10.91"}},
            // Returns without receipts in the period are set against 1.
            {"1005010",
             with("PROD_ID", purchase),
             {"P01|0.00|300.00|0.00|-300.00|30000.00"},
             [](core::ReportRun& r) { r.iniDate = r.endDate = "2024/01/20"; }},
            {"1006006",
             with("PD_ITEMID", purchase),
             {"K1|1600.00|200.00|100.00|1300.00|46.43", "K2|1500.00|0.00|0.00|1500.00|53.57"}},
            {"1006008",
             with("CORP_ID", sale),
             {"C01|2835.00|210.00|105.00|2520.00|85.71", "C02|420.00|0.00|0.00|420.00|14.29",
              "C03|0.00|0.00|0.00|0.00|0.00"}},
            {"1006010", with("PROD_ID", purchase), {"P01|1600.00|200.00|100.00|1300.00|12.50"}},
            {"1006012",
             with("CORP_ID", sale),
             {"C01|2835.00|210.00|105.00|2520.00|85.71", "C02|420.00|0.00|0.00|420.00|14.29",
              "C03|0.00|0.00|0.00|0.00|0.00"}},
            {"1006012",
             with("CORP_ID", sale),
             {"C01|0.00|0.00|0.00|0.00|0.00", "C02|0.00|0.00|0.00|0.00|0.00", "C03|0.00|0.00|0.00|0.00|0.00"},
             noLines,
             true},
        },
        [](const Case& c) {
            core::ReportRun r = wholeYear();
            if (c.set)
                c.set(r);
            return run(c.number, r);
        });
}

// Here returns and allowances are added to the month and not taken off, unlike in the period
// statistics. Amounts are without tax and quantities in the product's unit: S01 has 1,000 + 1,200
// + 300 + 50 = 2,550 in January and 10 + 24 + 3 = 37 pieces.
TEST_F(ReportSuite, YearlyStatisticsAddReturnsAndAllowancesPerMonth)
{
    // The three months with trade and December, which has none and must show zeros instead of
    // nulls. The months between are not compared.
    const QStringList months{"AMT_01", "QTY_01", "AMT_02", "QTY_02", "AMT_03", "QTY_03", "AMT_12", "QTY_12"};
    check(
        {
            // January: receipts 1,000 (10), a return of 300 (3) and an allowance of 50 without quantity.
            {"1005004",
             QStringList{"PROD_ID"} + months,
             {"P01|1350.00|13.00|1200.00|4.00|550.00|5.00|0.00|0.00", "P02|1200.00|24.00|0.00|0.00|0.00|0.00|0.00|0.00",
              "P03|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"}},
            {"1005005",
             QStringList{"CORP_ID"} + months,
             {"S01|2550.00|37.00|0.00|0.00|550.00|5.00|0.00|0.00", "S02|0.00|0.00|1200.00|4.00|0.00|0.00|0.00|0.00"}},
            {"1006004",
             QStringList{"PROD_ID"} + months,
             {"P02|1500.00|12.00|0.00|0.00|0.00|0.00|0.00|0.00"},
             [](core::ReportRun& r) {
                 // The one box sold counts as 12 in QTY_01, the pieces it holds.
                 r.range(ReportPanel::Product) = {core::RangeBetween, "P02", "P02"};
             }},
            {"1006005",
             QStringList{"CORP_ID"} + months,
             {"C01|3000.00|19.00|0.00|0.00|0.00|0.00|0.00|0.00", "C02|0.00|0.00|400.00|2.00|0.00|0.00|0.00|0.00",
              "C03|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"}},
            // Another year: zeros.
            {"1006005",
             QStringList{"CORP_ID", "AMT_01", "QTY_02"},
             {"C01|0.00|0.00", "C02|0.00|0.00", "C03|0.00|0.00"},
             [](core::ReportRun& r) { r.options["Ed_Year"] = "2023"; }},
        },
        [](const Case& c) {
            // The period of the starting values stays 2024 even in the case for 2023, whose zeros
            // show that the year option decides.
            core::ReportRun r = wholeYear();
            if (c.set)
                c.set(r);
            return run(c.number, r);
        });
}

// S01 bought P01 at 100 in January and at 110 in March, and the March receipt must win. REAL_PRICE
// is the price in NTD: 10 dollars at 30 give 300, while B_PRICE stays in the document's currency.
TEST_F(ReportSuite, LastPricesComeFromEachPairsNewestDocumentWhateverThePeriod)
{
    check(
        {{"1005011",
          {"SUPP_CORP_ID", "PROD_ID", "MASTERBILLID", "B_PRICE", "B_PRICE_1", "REAL_PRICE", "SUPP_CORP_NAME"},
          {"S01|P01|AC20240302001|110.00|110.00|110.00|甲供應商", "S01|P02|AC20240105001|600.00|600.00|600.00|甲供應商",
           "S02|P01|AC20240210001|10.00|10.00|300.00|乙供應商"}},
         {"1006011",
          {"CUST_CORP_ID", "PROD_ID", "MASTERBILLID", "V_QTY", "CUST_CORP_NAME"},
          {"C01|P01|BC20240110001|6.00|甲客戶", "C01|P02|BC20240110001|1.00|甲客戶"},
          [](core::ReportRun& r) {
              // A list with both ends blank chooses by the list alone, which leaves out the pair
              // of C02.
              r.range(ReportPanel::Customer) = {core::RangeList, "", "", {"C01"}};
          }}},
        [](const Case& c) {
            core::ReportRun r = wholeYear();
            // A day before the first document. Rows still come back, which shows that the period
            // does not limit the search for the newest price.
            r.iniDate = r.endDate = "2023/01/01";
            if (c.set)
                c.set(r);
            return run(c.number, r);
        });
}

// The first reports list order, inquiry and quotation lines as entered. 1003007 and 1004007 set
// against each order line what was received or delivered on it, and leave out lines with nothing
// open.
TEST_F(ReportSuite, OrderReportsAndWhatIsStillOpenPerOrderLineInTheProductsUnit)
{
    const QStringList lines{"MASTERBILLID", "PROD_ID", "V_QTY", "AMT"};
    // KEYINTIME tells apart two lines of one order with the same product. All three quantities are
    // in the product's unit, and NOTIN_QTY is QTY less IN_QTY.
    const QStringList open{"MASTERBILLID", "KEYINTIME", "PROD_ID", "QTY", "IN_QTY", "NOTIN_QTY"};
    check(
        {
            {"1003001", lines, {"AA20240103001|P02|100.00|4500.00"}},
            {"1003004",
             lines,
             {"AB20240102001|P01|10.00|1000.00", "AB20240102001|P01|5.00|500.00", "AB20240102001|P02|2.00|1200.00"}},
            {"1003006",
             lines,
             {"AB20240102001|P02|2.00|1200.00"},
             [](core::ReportRun& r) {
                 // Chosen by list; both lines of P01 in the same order drop out, so the choice
                 // works per line and not per order.
                 r.range(ReportPanel::Product) = {core::RangeList, "", "", {"P02"}};
             }},
            // The order's two lines of P01 share the receipt of 10 in their order: the first is full, the
            // second still open; the pack line (2 boxes, 24 pieces received) is full; a receipt not taken
            // over from the order counts for nothing.
            {"1003007", open, {"AB20240102001|20240000000000002|P01|5.00|0.00|5.00"}},
            // Delivered: 6 of 8 pieces, 12 of 24 pieces ordered as 2 boxes.
            {"1004007",
             open,
             {"BB20240108001|20240000000000001|P01|8.00|6.00|2.00",
              "BB20240108001|20240000000000002|P02|24.00|12.00|12.00"}},
            {"1004001", lines, {"BA20240104001|P01|20.00|4200.00", "BA20240104001|P03|5.00|150.00"}},
            {"1004003",
             lines,
             {"BA20240104001|P03|5.00|150.00"},
             [](core::ReportRun& r) {
                 // A blank end sets no upper limit: P03 stays in and P01, below the start, drops
                 // out.
                 r.range(ReportPanel::Product) = {core::RangeBetween, "P03", ""};
             }},
            {"1004005",
             lines,
             {},
             [](core::ReportRun& r) {
                 // The only customer order belongs to C01, so the report must come back empty and
                 // without an error.
                 r.range(ReportPanel::Customer) = {core::RangeBetween, "C02", "C03"};
             }},
        },
        [](const Case& c) {
            core::ReportRun r = wholeYear();
            if (c.set)
                c.set(r);
            return run(c.number, r);
        });
}

// The listings show a loan and its return as lines of opposite sign. The summaries give one row
// per party and product: out before the period, lent within it, returned within it, and what is
// out at the end.
TEST_F(ReportSuite, LoanReportsNetReturnsAndSumUpWhatIsStillOut)
{
    // 1008001 and 1008003 list the same two documents and differ in the tax of the return, 20.00
    // as stored in one and -20.00 in the other.
    const QStringList lines{"MASTERBILLID", "PROD_ID", "V_QTY", "QTY", "AMT", "TAX_AMT"};
    // TOTAL_BROW is BEFORE_BROW + THIS_BROW - THIS_BROWBK, here 0 + 10 - 4 = 6. The count stays 1
    // although a return exists, so returns do not add to it.
    const QStringList borrowed{"SUPP_CORP_ID", "PROD_ID",    "BEFORE_BROW",    "THIS_BROW",
                               "THIS_BROWBK",  "TOTAL_BROW", "BROWRECORDCOUNT"};
    // Quantities are in the product's unit. For February that is 12 before, from one box lent in
    // January, plus 3 less 6, which leaves 9. The expected count of 2 takes in the January loan.
    const QStringList lent{"PROD_ID",    "CUST_CORP_ID",   "BEFORE_LEND", "THIS_LEND", "THIS_LENDBK",
                           "TOTAL_LEND", "LENDECORDCOUNT", "CORP_NAME",   "PROD_NAME"};
    check(
        {
            {"1008001",
             lines,
             {"AF20240105001|P01|10.00|10.00|1000.00|50.00", "AG20240120001|P01|-4.00|-4.00|-400.00|20.00"}},
            {"1008003",
             lines,
             {"AF20240105001|P01|10.00|10.00|1000.00|50.00", "AG20240120001|P01|-4.00|-4.00|-400.00|-20.00"}},
            {"1008013",
             lines,
             {"BF20240106001|P02|1.00|12.00|1500.00|75.00", "BF20240212001|P02|3.00|3.00|390.00|19.50",
              "BG20240220001|P02|-6.00|-6.00|-750.00|37.50"},
             {},
             true},
            {"1008011",
             lines,
             {"BF20240212001|P02|3.00|3.00|390.00|19.50", "BG20240220001|P02|-6.00|-6.00|-750.00|37.50"},
             [](core::ReportRun& r) {
                 // The January loan went out from A1 and drops out; the February loan and the
                 // return are both booked on A2.
                 r.range(ReportPanel::Stock) = {core::RangeBetween, "A2", "A2"};
             }},
            {"1008004", borrowed, {"S01|P01|0.00|10.00|4.00|6.00|1"}},
            // 10 out at the start, 4 back within, 6 out at the end.
            {"1008004",
             borrowed,
             {"S01|P01|10.00|0.00|4.00|6.00|1"},
             [](core::ReportRun& r) {
                 // Begins after the loan of January 5 and before the return of January 20, so the
                 // loan moves from the period's column to the one before it.
                 r.iniDate = "2024/01/10";
                 r.endDate = "2024/01/31";
             }},
            {"1008015",
             lent,
             {"P02|C02|12.00|3.00|6.00|9.00|2|乙客戶|螺帽"},
             [](core::ReportRun& r) {
                 // Covers the second loan and the return, with the first loan lying before the
                 // start.
                 r.iniDate = "2024/02/01";
                 r.endDate = "2024/02/28";
             }},
            // Nothing lent up to the end: no row.
            {"1008014", lent, {}, [](core::ReportRun& r) { r.endDate = "2024/01/05"; }},
        },
        [](const Case& c) {
            core::ReportRun r = wholeYear();
            if (c.set)
                c.set(r);
            return run(c.number, r);
        });
}

// The dates are cleared by key presses in the real windows, so the run gets what a blank box holds
// after typing and not a value set by the test.
TEST_F(ReportSuite, LoanSummariesWithABlankEndDateRunToTodayFromTheirPanels)
{
    // A blank end leaves the period open, a blank start has nothing out before it.
    const QStringList borrowed{"SUPP_CORP_ID", "PROD_ID",    "BEFORE_BROW",    "THIS_BROW",
                               "THIS_BROWBK",  "TOTAL_BROW", "BROWRECORDCOUNT"};
    const QStringList lent{"PROD_ID", "CUST_CORP_ID", "BEFORE_LEND", "THIS_LEND", "THIS_LENDBK", "TOTAL_LEND"};
    // blankStart tells whether the start date is cleared as well. The expected figures take in all
    // loan documents: 12 + 3 = 15 lent, 6 back, 9 still out.
    const struct {
        const char* number;
        bool blankStart;
        QStringList fields, rows;
    } cases[] = {
        {"1008004", false, borrowed, {"S01|P01|0.00|10.00|4.00|6.00|1"}},
        {"1008005", true, borrowed, {"S01|P01|0.00|10.00|4.00|6.00|1"}},
        {"1008014", false, lent, {"P02|C02|0.00|15.00|6.00|9.00"}},
        {"1008015", true, lent, {"P02|C02|0.00|15.00|6.00|9.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // QPointer does not own the window, it only turns null when the window is destroyed. The
        // delete at the end of the loop is therefore needed.
        QPointer<core::TFormReport> form =
            static_cast<core::TFormReport*>(ui::createFormByClassName(QStringLiteral("TForm%1").arg(c.number)));
        form->show();
        // The start date is filled in even where it is to be blank, so that there is something to
        // clear.
        form->ED_IniDate->setText("2024/01/01");
        for (widgets::MaskEdit* edit : {form->ED_IniDate, form->ED_EndDate}) {
            if (edit == form->ED_IniDate && !c.blankStart)
                continue;
            edit->setFocus();
            // End puts the cursor behind the last character; ten backspaces then cover a whole
            // date such as 2024/01/01.
            QTest::keyClick(edit, Qt::Key_End);
            for (int i = 0; i < 10; ++i)
                QTest::keyClick(edit, Qt::Key_Backspace);
            // Makes sure that the box counts as blank before the run. Otherwise the figures could
            // come out right with a date left in it.
            ASSERT_TRUE(core::isBlankDate(edit->text())) << edit->text().toStdString();
        }
        testsupport::DialogScript script;
        // Announced before the click, because the message comes up while the click is still being
        // handled. It is the expected end of a run where the preview library cannot be loaded.
        script.expectMessage("Unable to Load DLL");
        form->runButton->click();
        EXPECT_EQ(script.pending(), 0);
        // The rows are still in the window's data set after the failed preview, which lets the
        // figures be read there.
        EXPECT_EQ(rowsOf(form->CDS_DataFill->data(), c.fields), c.rows);
        delete form.data();
    }
}

// A period typed by keys, start, Enter, end, Enter, and Enter on through the window to 確定, runs the
// report over the typed dates.
TEST_F(ReportSuite, DatesTypedWithEnterBetweenRunTheReportOverThem)
{
    QPointer<core::TFormReport> form = static_cast<core::TFormReport*>(ui::createFormByClassName("TForm1008004"));
    form->show();
    // Focus needs an active window: without it focusWidget() may be null and the keys would have
    // no receiver.
    QApplication::setActiveWindow(form);
    QCoreApplication::processEvents();
    // Sends the keys to whatever has the focus at that moment and not to a named box, so a wrong
    // step of the Enter key shows up as a date in the wrong place.
    const auto typeAndEnter = [](const char* keys) {
        QTest::keyClicks(QApplication::focusWidget(), keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    ASSERT_EQ(QApplication::focusWidget(), form->ED_IniDate) << "the window opens on the start date";
    // Typed as bare digits; the slashes come from the box, as the period text checked further down
    // shows.
    typeAndEnter("20240110");
    EXPECT_EQ(QApplication::focusWidget(), form->ED_EndDate);
    typeAndEnter("20240131");
    // Enter is pressed until the run button has the focus. The limit of 30 ends the loop if the
    // focus goes round without reaching it, and the assertion after it then fails.
    for (int i = 0; i < 30 && QApplication::focusWidget() != form->runButton; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), form->runButton);
    testsupport::DialogScript script;
    script.expectMessage("Unable to Load DLL");
    // The run itself is started by the keyboard too, so the mouse is not used at all on this way
    // through the window.
    QTest::keyClick(form->runButton, Qt::Key_Return);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(form->periodText(), "2024/01/10~2024/01/31");
    // 10 out before the start, 4 back within, 6 out at the end.
    EXPECT_EQ(rowsOf(form->CDS_DataFill->data(), {"SUPP_CORP_ID", "PROD_ID", "BEFORE_BROW", "THIS_BROW", "THIS_BROWBK",
                                                  "TOTAL_BROW", "BROWRECORDCOUNT"}),
              QStringList{"S01|P01|10.00|0.00|4.00|6.00|1"});
    delete form.data();
}

// The same values go to each report, and the header must show the ranges that report names, in its
// own wording. The texts are compared exactly, blanks after the colon included, since these differ
// from report to report.
TEST_F(ReportSuite, HeadersShowTheRangesAsEachReportLabelsThem)
{
    core::ReportRun r = wholeYear();
    r.range(ReportPanel::Supplier) = {core::RangeBetween, "S01", "S02"};
    // A list with a start value: the header is made from the two ends, so it reads C01~ and the
    // listed C02 does not appear.
    r.range(ReportPanel::Customer) = {core::RangeList, "C01", "", {"C02"}};
    r.range(ReportPanel::Product) = {core::RangeBetween, "P01", "P02"};
    // Also a list, but with both ends given, which the header shows like a range.
    r.range(ReportPanel::Stock) = {core::RangeList, "A1", "A2"};
    // The period line holds the dates, or the year for the yearly statistics. An empty second text
    // means that the report fills only one filter line.
    struct Expected {
        const char* number;
        const char* period;
        const char* first;
        const char* second;
    } cases[] = {
        {"1005001", "2024/01/01~2024/12/31", "分倉區間: A1~A2", ""},
        {"1005002", "2024/01/01~2024/12/31", "廠商區間:S01~S02", "商品區間:P01~P02"},
        {"1006003", "2024/01/01~2024/12/31", "商品區間:P01~P02", "客戶區間:C01~"},
        {"1006008", "2024/01/01~2024/12/31", "C01~", ""},
        {"1005006", "2024/01/01~2024/12/31", "全部", ""},
        {"1006004", "統計年度: 2024", "商品區間:P01~P02", ""},
        {"1005005", "統計年度: 2024", "廠商區間:S01~S02", ""},
        {"1006011", "2024/01/01~2024/12/31", "P01~P02", ""},
        {"1003001", "2024/01/01~2024/12/31", "S01~S02", ""},
        {"1004001", "2024/01/01~2024/12/31", "客戶區間: C01~", "商品區間: 全部"},
        {"1004007", "2024/01/01~2024/12/31", "客戶區間:C01~", "商品區間:P01~P02"},
        {"1003003", "2024/01/01~2024/12/31", "商品區間:P01~P02", "廠商區間:S01~S02"},
        {"1008005", "2024/01/01~2024/12/31", "商品區間:P01~P02", ""},
        {"1008011", "2024/01/01~2024/12/31", "分倉區間: A1~A2", ""},
        {"1008012", "2024/01/01~2024/12/31", "客戶區間:C01~", "商品區間:P01~P02"},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.number);
        const core::ReportResult result = run(e.number, r);
        EXPECT_EQ(result.header.value(core::header::Period).toString(), e.period);
        EXPECT_EQ(result.header.value(core::header::Filter1).toString(), e.first);
        EXPECT_EQ(result.header.value(core::header::Filter2).toString(), e.second);
    }
}

// Goes through the windows as a clerk would: open, fill in the period, press the button. The load
// error takes the place of the preview, and what the run leaves behind is checked after it.
TEST_F(ReportSuite, EveryFormRunsFromItsPanelsAndAFailingPreviewLeavesNoWorkTable)
{
    // No preview library in the program folder: every run ends in the load error.
    for (const core::ReportDescription* report : core::registeredReports()) {
        SCOPED_TRACE(report->number.toStdString());
        QPointer<core::TFormReport> form =
            static_cast<core::TFormReport*>(ui::createFormByClassName("TForm" + report->number));
        form->show();
        // Set for each report, also where the date boxes are hidden because the report has no
        // period.
        form->ED_IniDate->setText("2024/01/01");
        form->ED_EndDate->setText("2024/12/31");
        // Each panel named in the description must be visible. This does not look at panels the
        // description leaves out.
        for (core::ReportPanel p : report->panels)
            EXPECT_TRUE(form->range(p).panel->isVisible());
        EXPECT_EQ(form->PanelDate->isVisible(), report->period);
        // The box for the workbook is shown exactly when the description names a kind of export.
        EXPECT_EQ(form->ChkExcel->isVisible(), !report->exportKind.isEmpty());
        testsupport::screenshot(form, "report_form_" + report->number);
        // A report that needs a choice first (a project) says so and runs nothing.
        const QString refusal = report->refusal ? report->refusal(form->values()) : QString();
        testsupport::DialogScript script;
        script.expectMessage(refusal.isEmpty() ? QStringLiteral("Unable to Load DLL") : refusal);
        form->runButton->click();
        EXPECT_EQ(script.pending(), 0);
        // The statements a run is expected to note: one for the rows, one for each fill of a work
        // table, and one for rows3 where it gives a text. A report with one work table filled in
        // three steps and no rows3 comes to 4, a refused one to 0.
        qsizetype statements = refusal.isEmpty() ? 1 : 0;
        for (const core::ReportWorkTable& w : report->workTables)
            statements += refusal.isEmpty() ? qsizetype(w.fill.size()) : 0;
        // rows3 may be missing, and may also give an empty statement for the present values;
        // neither adds to the count.
        if (refusal.isEmpty() && report->rows3 && !report->rows3(form->values()).sql.isEmpty())
            ++statements;
        EXPECT_EQ(form->lastStatements.size(), statements);
        // Only the quotation daily report shows its statement below the panels.
        EXPECT_EQ(form->statementMemo->toPlainText().isEmpty(), !report->showStatement);
        // Whether the run was refused or ended in the load error, its work rows must be gone by
        // now.
        EXPECT_EQ(testsupport::rowsInWorkTables(session->connection()), 0);
        EXPECT_EQ(workTablesInDatabase(), 0);
        delete form.data();
    }
}

// With the box checked the button asks for a file and writes the rows there. A message about the
// preview library would be unexpected and fail the script.
TEST_F(ReportSuite, TheSalesListingsSendTheirLabelledColumnsToAWorkbookInsteadOfThePreview)
{
    for (const char* number : {"1006002", "1006003"}) {
        SCOPED_TRACE(number);
        QPointer<core::TFormReport> form =
            static_cast<core::TFormReport*>(ui::createFormByClassName(QStringLiteral("TForm%1").arg(number)));
        form->show();
        form->ED_IniDate->setText("2024/01/01");
        form->ED_EndDate->setText("2024/12/31");
        form->ChkExcel->setChecked(true);
        // Given without an ending; the program adds .xlsx, as the check for the file shows.
        const QString file = session->folder().file(QStringLiteral("rows%1").arg(number));
        testsupport::DialogScript script;
        script.expectFile(file);
        form->runButton->click(); // no preview: the script fails on one
        EXPECT_EQ(script.pending(), 0);
        EXPECT_TRUE(QFile::exists(file + ".xlsx"));
        // Only the by-party listing labels the gift quantity.
        EXPECT_EQ(form->CDS_DataFill->fieldByName("V_GIVE_QTY")->displayLabel() == "贈量",
                  QLatin1String(number) == QLatin1String("1006002"));
        EXPECT_EQ(form->CDS_DataFill->fieldByName("TAX_FLAG")->displayLabel(), "稅別(0:外加,1:內含,2:免稅,3:零稅)");
        delete form.data();
    }
}

// Checks both directions: each description has its menu row and the rights of ADMIN, and each
// active menu row has a description or is one of the known exceptions.
TEST_F(ReportSuite, ANewDatabaseMenusEveryReportByItsDescriptionAndGivesTheAdministratorEveryRightOnIt)
{
    // Collects the numbers that may stand in the menu, for the reverse check at the end.
    QSet<QString> described;
    for (const core::ReportDescription* report : core::registeredReports()) {
        if (report->number == "1099001")
            continue; // the test report has no menu row of its own here
        SCOPED_TRACE(report->number.toStdString());
        described.insert(report->number);
        // Group and place in the menu follow from the number: 1008011 belongs to group 1008 at
        // place 11, and 1005001 to 1005 at place 1, the leading zeros falling away.
        EXPECT_EQ(
            testsupport::rowText(session->connection(),
                                 "SELECT ITEM_NAME, PARENT_NO, SEQ, U_YN FROM REPORT_MENU WHERE ITEM_NO = ?",
                                 {report->number}),
            QStringLiteral("%1,%2,%3,Y")
                .arg(report->nameInMenu(), report->number.left(4), QString::number(report->number.mid(4).toInt())));
        // Preview, print, export and edit, each granted with 1. A missing row would give a
        // different text and fail here too.
        EXPECT_EQ(testsupport::rowText(session->connection(),
                                       "SELECT S_PREVIEW, S_PRINT, S_EXPORT, S_EDIT FROM ORG_POWER_REPORT "
                                       "WHERE ORG_ID = 'ADMIN' AND ITEM_NO = ?",
                                       {report->number}),
                  "1,1,1,1");
    }
    // and the menu offers no report that has no description to run it, but those it knows have none
    for (int number : reports::TFormReportCenter::reportsWithoutForm())
        described.insert(QString::number(number));
    // Rows with parent 0 are the groups themselves and run nothing, so they are left out along
    // with entries switched off.
    db::Query menu(session->connection(), "SELECT ITEM_NO FROM REPORT_MENU WHERE PARENT_NO <> 0 AND U_YN = 'Y'");
    menu.open();
    while (menu.next())
        EXPECT_TRUE(described.contains(menu.asString(0).trimmed())) << menu.asString(0).toStdString();
}

// Looks up the reports in the tree of the center and then opens one by the mouse, the way from the
// menu row to the report's window.
TEST_F(ReportSuite, TheReportCenterListsEveryReportAndADoubleClickOpensItsWindow)
{
    QPointer<ui::Form> center = ui::createFormByClassName("TFormReportCenter");
    // Gives the tree enough room that a row can be scrolled into view and clicked.
    center->resize(900, 600);
    center->show();
    QTreeWidget* tree = static_cast<reports::TFormReportCenter*>(center.data())->reportTree;
    // Keyed by the text of the third column, which holds the report's number. The tree has two
    // levels, groups and the reports under them.
    QMap<QString, QTreeWidgetItem*> listed;
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        for (int i = 0; i < tree->topLevelItem(g)->childCount(); ++i)
            listed.insert(tree->topLevelItem(g)->child(i)->text(2), tree->topLevelItem(g)->child(i));
    for (const core::ReportDescription* report : core::registeredReports()) {
        if (report->number == "1099001")
            continue; // the test report has no menu row of its own here
        EXPECT_TRUE(listed.contains(report->number)) << report->number.toStdString();
    }

    QTreeWidgetItem* item = listed.value("1008004");
    // Stops here if the row is missing, since the pointer is used in the next steps.
    ASSERT_NE(item, nullptr);
    // The place of a row can be asked for only while its group is open and it is laid out, so
    // expanding, scrolling and handling the events come before visualItemRect().
    item->parent()->setExpanded(true);
    tree->scrollToItem(item);
    QApplication::processEvents();
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at); // the view takes a double click on the pressed row
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    // The center does not hand out the window it opened, so it is searched for among the top-level
    // windows by its object name, and only a visible one counts.
    QWidget* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Form1008004" && w->isVisible())
            opened = w;
    ASSERT_NE(opened, nullptr);
    auto* form = static_cast<core::TFormReport*>(opened);
    // Title and panels show that the window got the description of the clicked report: this
    // summary goes by supplier and offers no product range.
    EXPECT_EQ(form->description().title, "廠商別借入還出匯總表");
    EXPECT_TRUE(form->PanelSupplier->isVisible());
    EXPECT_FALSE(form->PanelProduct->isVisible());
    // Neither window is owned by the test's variables, so both are deleted by hand, the opened
    // report before the center.
    delete opened;
    delete center.data();
}

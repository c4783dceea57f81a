// The import steps against a legacy database of the test's own: master data, documents through
// the document forms, and split settings.
#include "LegacyFixture.h"

#include "core/PasswordHash.h"
#include "platform/Errors.h"
#include "support/DialogScript.h"

namespace legacytest {

using shell::LegacyStep;
using testsupport::DialogScript;

namespace {
// Kinds and classes stand before the products and parties that refer to them; run keeps this
// order.
const std::initializer_list<LegacyStep> kMasterSteps = {
    LegacyStep::ProductKinds,    LegacyStep::Products,  LegacyStep::CustomerClasses, LegacyStep::Customers,
    LegacyStep::SupplierClasses, LegacyStep::Suppliers, LegacyStep::Employees,       LegacyStep::Departments};
}

// Imports all master data, checks how each odd value is converted, then changes two legacy names
// and imports again. The second run must leave both the row counts and the first names as they
// were.
TEST_F(LegacyTest, MasterDataIsCopiedOnceAndNeverOverwritten)
{
    legacyRow("SSTOCKKIND", {"K1", "五金"});
    // Blank barcode, tax marker "2", a name longer than 20 Big5 bytes, padding of fixed-length columns.
    legacyRow("SSTOCK", {"A100  ", "  ", "ABC螺絲起子螺絲起子螺絲起子", "規格", "K1", "S01", "支", "2x", "10", "20",
                         "30", "40", "50"});
    // The quote in the code shows that codes reach the SQL as data. The empty tax marker ends as
    // Y, where "2x" of A100 ends as N, and the price "abc" ends as 0.
    legacyRow("SSTOCK", {"B'200", "471", "尖嘴鉗", "", "K1", "", "支", "", "abc", "", "", "", ""});
    legacyRow("PCUSTKIND", {"C1", "批發"});
    legacyRow("PCUST", {"C01", "0", "大同商行", "大同", "02-1", "02-2", "100", "C1", "1", "12345678", "台北市",
                        "新北市", "桃園市", "王董", "陳小姐", "E01", "3"});
    legacyRow("PCUST", {"S01", "1", "永豐五金", "永豐", "", "", "", "C1", "0", "", "", "", "", "", "", "", ""});
    // X01 has neither a tax marker nor a numeric price level; both fall back to 1 in the customer
    // row, while C01 turns its marker "1" into 0 and keeps level 3.
    legacyRow("PCUST", {"X01", "2", "兩用公司", "兩用", "", "", "", "C1", "", "", "", "", "", "", "", "", "x"});
    legacyRow("pemploye", {"E01", "林業務"});
    legacyRow("pdept", {"D1", "業務部"});

    run(kMasterSteps);

    // The padded code arrives trimmed, and the blank barcode takes the product code. The short
    // name is cut between characters: ABC is 3 bytes and eight Chinese characters are 16, which
    // makes 19; a ninth would make 21.
    EXPECT_EQ(row("SELECT PROD_BARCODE, PROD_SNAME, PROD_SCALE, PD_ITEMID, TAX_KIND, SALE_PRICE, SUPP_CORP_ID, "
                  "STK_QTY_YN, MONEY_ID FROM PRODUCT WHERE PROD_ID = 'A100'"),
              "A100,ABC螺絲起子螺絲起子,規格,K1,N,10,S01,Y,NT")
        << "19 bytes of the short name: the next character would pass 20";
    EXPECT_EQ(row("SELECT PROD_BARCODE, TAX_KIND, SALE_PRICE FROM PRODUCT WHERE PROD_ID = ?", {"B'200"}), "471,Y,0");
    QStringList levels;
    // Price numbers 0 to 4 come from the five legacy prices. Numbers 5 and 6 have no legacy column
    // and come out as 20, the same as the second price.
    for (int i = 0; i < 7; ++i)
        levels << scalar("SELECT DEFINE_PRICE FROM PROD_PRICE WHERE PROD_ID = 'A100' AND PRICE_NO = ?", {i}).toString();
    EXPECT_EQ(levels.join(','), "10,20,30,40,50,20,20");
    EXPECT_EQ(row("SELECT P_LOWQTY, P_CHANGE_YN, NOW_QTY FROM PRODUCT2 WHERE PROD_ID = 'A100'"), "1,Y,0");

    // CT_CLASS 0 is a customer, 1 a supplier, anything else both.
    EXPECT_EQ(row("SELECT LIST(CORP_ID) FROM (SELECT CORP_ID FROM CUSTOMER ORDER BY CORP_ID)"), "C01,X01");
    // The inner ORDER BY gives LIST a fixed order to join, so the text can be compared. X01
    // appears in both tables because its class is neither 0 nor 1.
    EXPECT_EQ(row("SELECT LIST(CORP_ID) FROM (SELECT CORP_ID FROM SUPPLIER ORDER BY CORP_ID)"), "S01,X01");
    EXPECT_EQ(row("SELECT PARANT_CORP, CORP_NAME, TAX_FLAG, PRICE_NO, CLASS_ID, FREI_ADDRESS, INVO_ADDRESS, "
                  "EMPLOYEE_ID FROM CUSTOMER WHERE CORP_ID = 'C01'"),
              "C01,大同商行,0,3,C1,台北市,新北市,E01");
    EXPECT_EQ(row("SELECT TAX_FLAG, PRICE_NO FROM CUSTOMER WHERE CORP_ID = 'X01'"), "1,1");
    EXPECT_EQ(row("SELECT NOTPAY, ADVPAY FROM SUPPLIER_ACCOUNTS WHERE CORP_ID = 'S01'"), "0,0");
    // One accounts row for each customer, C01 and X01.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTOMER_ACCOUNTS").toInt(), 2);
    EXPECT_EQ(row("SELECT CLASS_NAME FROM CUST_CLASS WHERE CLASS_ID = 'C1'"), "批發");
    // The single legacy kind C1 is copied into both class tables, since customers and suppliers
    // share PCUSTKIND.
    EXPECT_EQ(row("SELECT CLASS_NAME FROM SUPP_CLASS WHERE CLASS_ID = 'C1'"), "批發");
    EXPECT_EQ(row("SELECT DEPART_NAME FROM CORP_DEPART WHERE DEPART_ID = 'D1'"), "業務部");

    // The initial password is stored hashed, and the employee gets no role.
    const QString stored = scalar("SELECT PASS_WD FROM EMPLOYEE_SECRET WHERE EMPLOYEE_ID = 'E01'").toString();
    EXPECT_TRUE(core::isPasswordHash(stored));
    EXPECT_TRUE(core::verifyPassword(stored, "8065"));
    EXPECT_EQ(scalar("SELECT COALESCE(ORG_ID, '') FROM EMPLOYEE WHERE EMPLOYEE_ID = 'E01'").toString(), "");

    // A second run adds nothing and keeps the first values, also of a row changed since.
    legacy.exec("UPDATE SSTOCK SET sk_name = '改名' WHERE sk_no = 'A100  '");
    legacy.exec("UPDATE pemploye SET em_name = '改名'");
    // Six row counts joined into one text, so one comparison notices an added row in any of these
    // tables. RDB$DATABASE is Firebird's system table with exactly one row, used here to select an
    // expression.
    const char* counts =
        "SELECT (SELECT COUNT(*) FROM PRODUCT) || '/' || (SELECT COUNT(*) FROM PROD_PRICE) || '/' || "
        "(SELECT COUNT(*) FROM CUSTOMER) || '/' || (SELECT COUNT(*) FROM SUPPLIER_ACCOUNTS) || '/' || "
        "(SELECT COUNT(*) FROM EMPLOYEE) || '/' || (SELECT COUNT(*) FROM CORP_DEPART) FROM RDB$DATABASE";
    const QString before = scalar(counts).toString();
    run(kMasterSteps);
    EXPECT_EQ(scalar(counts).toString(), before);
    EXPECT_EQ(scalar("SELECT PROD_NAME FROM PRODUCT WHERE PROD_ID = 'A100'").toString(), "ABC螺絲起子螺絲起子螺絲起子");
    EXPECT_EQ(scalar("SELECT EMPLOYEE_NAME FROM EMPLOYEE WHERE EMPLOYEE_ID = 'E01'").toString(), "林業務");
}

// Puts a row that cannot be stored between two that can. The rows left afterwards show that the
// step keeps what came before the failure, undoes the failing row in all its tables and does not
// reach the next one.
TEST_F(LegacyTest, ARowThatDoesNotFitEndsTheStepNamingItAndLeavesNoHalfRow)
{
    legacyRow("SSTOCK", {"P1", "", "好", "", "", "", "", "", "1", "", "", "", ""});
    // The name is 300 characters long; everything else in the row would fit.
    legacyRow("SSTOCK", {"P2", "", QString(300, QChar(0x597D)), "", "", "", "", "", "1", "", "", "", ""});
    legacyRow("SSTOCK", {"P3", "", "好", "", "", "", "", "", "1", "", "", "", ""});
    try {
        run({LegacyStep::Products});
        // FAIL leaves the test function at once, so the checks below run only after the expected
        // error.
        FAIL() << "imported a name longer than its column";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().startsWith("商品資料 [P2] 寫入失敗")) << e.message().toStdString();
    }
    EXPECT_EQ(row("SELECT LIST(PROD_ID) FROM PRODUCT"), "P1");
    // A product is spread over PRODUCT, PROD_PRICE and PRODUCT2, so the absence of P2 has to be
    // checked in the side tables too.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_PRICE WHERE PROD_ID = 'P2'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PRODUCT2 WHERE PROD_ID = 'P2'").toInt(), 0);

    // A code longer than the system's is named as well, not lost in the look-up of existing codes.
    legacy.exec("UPDATE SSTOCK SET sk_no = 'P2-0123456789-0123456789', sk_name = '好' WHERE sk_no = 'P2'");
    // The name now fits, so only the 24 characters of the code can cause the error. P1 is already
    // there and is not copied again, so the step gets as far as this row.
    try {
        run({LegacyStep::Products});
        FAIL() << "imported a code longer than its column";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().startsWith("商品資料 [P2-0123456789-0123456789] 寫入失敗"))
            << e.message().toStdString();
    }
}

/// Master data for the document steps: a customer, a supplier and products A100 and B200.
class LegacyDocumentTest : public LegacyTest {
  protected:
    // The base SetUp must run first, because legacyRow and run need its tables and session. The
    // master data then goes through the real import steps, so the parties and products exist on
    // both sides before a test enters its bills.
    void SetUp() override
    {
        LegacyTest::SetUp();
        legacyRow("PCUST", {"C01", "0", "大同商行", "大同", "", "", "", "", "0", "", "", "", "", "", "", "", ""});
        legacyRow("PCUST", {"S01", "1", "永豐五金", "永豐", "", "", "", "", "0", "", "", "", "", "", "", "", ""});
        // No bill in these tests uses the price 99, so a 99 in a document line would mean that the
        // product's own price had replaced the bill's.
        for (const char* code : {"A100", "B200"})
            legacyRow("SSTOCK", {code, "", QStringLiteral("商品") + code, "", "", "", "支", "", "99", "", "", "", ""});
        run({LegacyStep::Products, LegacyStep::Customers, LegacyStep::Suppliers});
    }

    // The kind selects the import step: 0 is a purchase, 1 a purchase return, 2 a sale and 3 a
    // sales return. The party is a supplier code for 0 and 1 and a customer code for 2 and 3. The
    // arguments are not in column order; the row below puts them right.
    void bill(const char* number, const char* kind, const char* date, const char* party)
    {
        legacyRow("SSLIP", {number, date, party, kind});
    }
    /// A legacy line: product, quantity and unit price (purchases), quantity and total (sales).
    void line(const char* number, const char* kind, const char* code, const char* qty, const char* price,
              const char* salesQty, const char* salesTotal)
    {
        // Both pairs of columns are filled, so a test can put misleading values into the pair a
        // step has to ignore, such as 9 and 9 beside a sale of 4 for 100.
        legacyRow("SSLPDT", {number, kind, code, qty, price, salesQty, salesTotal});
    }
    // Returns a document's lines as one text in the order they were keyed in, for example
    // "A100:4:25:100 B200:2:15:30". The casts to INTEGER hide fractions, so the bills use values
    // that divide evenly.
    QString lines(const char* table, const QString& number)
    {
        // The table name is put into the text because it cannot be bound; the document number is
        // bound. The temporary byte array lives until the whole expression ends, so the pointer
        // stays valid during the call to row.
        return row(QStringLiteral("SELECT LIST(PROD_ID || ':' || CAST(QTY AS INTEGER) || ':' || CAST(B_PRICE AS "
                                  "INTEGER) || ':' || CAST(AMT AS INTEGER), ' ') FROM "
                                  "(SELECT * FROM %1 WHERE MASTERBILLID = ? ORDER BY KEYINTIME)")
                       .arg(QLatin1String(table))
                       .toUtf8()
                       .constData(),
                   {number});
    }
};

// Takes the same bills through a first import, a run with nothing changed and a run after a legacy
// change. The document key read after the first import is used again at the end, which shows that
// the sale was updated in place and not replaced.
TEST_F(LegacyDocumentTest, BillsBecomeDocumentsAndAreUpdatedOnlyAfterALaterChange)
{
    // A test announces each message box it expects before the run that raises it; the closing
    // check of pending() shows that none is left waiting. Here no box is expected.
    DialogScript script;
    bill("P001", "0", "2026/12/01", "S01");
    line("P001", "0", "A100", "3", "40", "0", "0");
    line("P001", "0", "B200", "0", "50", "0", "0"); // quantity 0: no line
    // Sales read SD_BYSZ1 and sd_stot; with "Quenby.txt" a code is cut at its first "-".
    bill("S001", "2", "2026-12-01 00:00:00", "C01");
    line("S001", "2", "A100-RED-2", "9", "9", "4", "100");
    // The total of 30 does not help: with quantity 0 in SD_BYSZ1 the line is left out, and it
    // appears only after the change further down.
    line("S001", "2", "B200", "9", "9", "0", "30");
    bill("S002", "2", "2026/12/01", "C01"); // a sale whose lines are all 0 is no sale
    // The purchase columns hold 5 and 5, so this bill would become a sale if the step read those.
    line("S002", "2", "A100", "5", "5", "0", "10");
    bill("P002", "0", "2026/12/01", "S01"); // a receipt without lines is kept
    // NOTE must end up with 10:00, the latest time of class S. That is neither the last row
    // inserted nor the latest time of all, which belongs to the X entry.
    legacyRow("stracer", {"S001", "S", "2026-12-01 10:00:00.000"});
    legacyRow("stracer", {"S001", "S", "2026-12-01 09:00:00.000"});
    legacyRow("stracer", {"S001", "X", "2026-12-09 09:00:00.000"}); // no bill entry

    shell::LegacyImportOptions quenby;
    quenby.quenby = true;
    auto counts = run({LegacyStep::Purchases}, quenby);
    EXPECT_EQ(counts.created, 2);
    counts = run({LegacyStep::Sales}, quenby);
    EXPECT_EQ(counts.created, 1);
    EXPECT_EQ(counts.dropped, 1);

    const QString receipt = scalar("SELECT MASTERBILLID FROM PURCHASE_MASTER WHERE SOURCE_ID = 'P001'").toString();
    // The comma at the end stands before an empty NOTE: P001 has no change-log entry whose time
    // could be kept there.
    EXPECT_EQ(row("SELECT BILL_DATE, SOURCE_TYPE, SUPP_CORP_ID, SUPP_CORP_NAME, NOTE FROM PURCHASE_MASTER WHERE "
                  "MASTERBILLID = ?",
                  {receipt}),
              "2026/12/01,AC,S01,永豐五金,");
    EXPECT_EQ(lines("PURCHASE_DETAIL", receipt), "A100:3:40:120");
    // Zero lines alone would also fit a missing receipt; together with the created count of 2
    // above it shows that P002 exists and is empty.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PURCHASE_DETAIL D JOIN PURCHASE_MASTER M ON M.MASTERBILLID = "
                     "D.MASTERBILLID WHERE M.SOURCE_ID = 'P002'")
                  .toInt(),
              0);
    const QString sale = scalar("SELECT MASTERBILLID FROM CUSTSALE_MASTER WHERE SOURCE_ID = 'S001'").toString();
    // The legacy date came with a time part and dashes and is stored in the same form as the
    // slashed dates.
    EXPECT_EQ(
        row("SELECT BILL_DATE, SOURCE_TYPE, CUST_CORP_ID, NOTE FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {sale}),
        "2026/12/01,BC,C01,2026-12-01 10:00:00.000");
    EXPECT_EQ(lines("CUSTSALE_DETAIL", sale), "A100:4:25:100") << "100 for 4, whatever the price look-up proposes";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER WHERE SOURCE_ID = 'S002'").toInt(), 0);

    // Again: nothing changed in the legacy change log, nothing is saved again.
    counts = run({LegacyStep::Sales}, quenby);
    // This is S001; S002 left no document behind that could count as unchanged.
    EXPECT_EQ(counts.unchanged, 1);
    EXPECT_EQ(counts.created + counts.updated, 0);
    counts = run({LegacyStep::Purchases}, quenby);
    EXPECT_EQ(counts.unchanged, 2) << "bills without change-log entries are imported once";

    // A later change: the same document gets the bill's date and lines now.
    legacy.exec("UPDATE SSLIP SET SP_DATE = '2026/12/02' WHERE SP_NO = 'S001'");
    // B200 goes from quantity 0 to 2, so it gains a line for the first time, at 30 / 2 = 15.
    legacy.exec("UPDATE SSLPDT SET SD_BYSZ1 = '2', sd_stot = '30' WHERE SD_NO = 'S001' AND sd_skno = 'B200'");
    // This entry is later than the time kept in NOTE, and that makes the run update the sale. The
    // changed rows above would not do it by themselves.
    legacyRow("stracer", {"S001", "S", "2026-12-02 08:00:00.000"});
    counts = run({LegacyStep::Sales}, quenby);
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER").toInt(), 1);
    EXPECT_EQ(row("SELECT BILL_DATE, NOTE FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {sale}),
              "2026/12/02,2026-12-02 08:00:00.000");
    EXPECT_EQ(lines("CUSTSALE_DETAIL", sale), "A100:4:25:100 B200:2:15:30");
    EXPECT_EQ(script.pending(), 0);
}

// Does for returns what the test above does for purchases and sales, and also follows the stock of
// A100 from 10 to 9 to 8.
TEST_F(LegacyDocumentTest, ReturnBillsBecomeReturnsThatMoveStockAndFollowLaterChanges)
{
    DialogScript script;
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('A100', 'A1', 10)");
    // Purchase returns read sd_qty and sd_price and keep a bill without lines; sales returns read
    // SD_BYSZ1 and sd_stot, are cut at "-" with "Quenby.txt", and drop a new bill without lines.
    bill("R001", "1", "2026/12/01", "S01");
    line("R001", "1", "A100", "2", "40", "0", "0");
    line("R001", "1", "B200", "0", "40", "0", "0");
    // R002 gets no lines at all; it is the purchase return that is kept empty.
    bill("R002", "1", "2026/12/01", "S01");
    bill("T001", "3", "2026/12/01", "C01");
    line("T001", "3", "A100-RED", "9", "9", "1", "25");
    bill("T002", "3", "2026/12/01", "C01");
    line("T002", "3", "A100", "5", "5", "0", "10");
    bill("X001", "0", "2026/12/01", "S01"); // a purchase: no return step takes it
    line("X001", "0", "A100", "1", "1", "0", "0");
    shell::LegacyImportOptions quenby;
    quenby.quenby = true;

    auto counts = run({LegacyStep::PurchaseReturns}, quenby);
    EXPECT_EQ(counts.created, 2);
    counts = run({LegacyStep::SalesReturns}, quenby);
    EXPECT_EQ(counts.created, 1);
    // T002 is dropped because its SD_BYSZ1 is 0, although sd_qty holds 5.
    EXPECT_EQ(counts.dropped, 1);

    const QString purchaseReturn =
        scalar("SELECT MASTERBILLID FROM PURCHASEBK_MASTER WHERE SOURCE_ID = 'R001'").toString();
    // SOURCE_TYPE tells the kinds apart: AC for purchases, BC for sales, AE for purchase returns
    // and BD for sales returns.
    EXPECT_EQ(row("SELECT SOURCE_TYPE, SUPP_CORP_ID, SUPP_CORP_NAME FROM PURCHASEBK_MASTER WHERE MASTERBILLID = ?",
                  {purchaseReturn}),
              "AE,S01,永豐五金");
    EXPECT_EQ(lines("PURCHASEBK_DETAIL", purchaseReturn), "A100:2:40:80");
    EXPECT_EQ(row("SELECT LIST(SOURCE_ID) FROM (SELECT SOURCE_ID FROM PURCHASEBK_MASTER ORDER BY SOURCE_ID)"),
              "R001,R002");
    const QString saleReturn = scalar("SELECT MASTERBILLID FROM CUSTSALEBK_MASTER WHERE SOURCE_ID = 'T001'").toString();
    EXPECT_EQ(row("SELECT SOURCE_TYPE, CUST_CORP_ID FROM CUSTSALEBK_MASTER WHERE MASTERBILLID = ?", {saleReturn}),
              "BD,C01");
    EXPECT_EQ(lines("CUSTSALEBK_DETAIL", saleReturn), "A100:1:25:25");
    EXPECT_EQ(row("SELECT LIST(SOURCE_ID) FROM CUSTSALEBK_MASTER"), "T001");
    // Two went back to the supplier, one came back from the customer.
    EXPECT_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'A100' AND STOCK_ID = 'A1'").toInt(), 9);

    // Again with nothing changed; then a change-log entry makes the same return follow the bill.
    counts = run({LegacyStep::PurchaseReturns, LegacyStep::SalesReturns}, quenby);
    // After two steps the counts are those of the last one. T001 is the 1 here; R001 and R002 were
    // unchanged as well but belong to the step before.
    EXPECT_EQ(counts.unchanged, 1);
    EXPECT_EQ(counts.created + counts.updated, 0);
    legacy.exec("UPDATE SSLPDT SET sd_qty = '3', sd_price = '30' WHERE SD_NO = 'R001' AND sd_skno = 'A100'");
    legacyRow("stracer", {"R001", "S", "2026-12-03 08:00:00.000"});
    counts = run({LegacyStep::PurchaseReturns}, quenby);
    // R001 is updated because of its new log entry, and R002, which has none, stays as it is.
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(counts.unchanged, 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PURCHASEBK_MASTER").toInt(), 2);
    EXPECT_EQ(lines("PURCHASEBK_DETAIL", purchaseReturn), "A100:3:30:90");
    // 10 less 3 plus 1 is 8: the update replaces the 2 returned earlier. Taking 3 more from the 9
    // would have left 6.
    EXPECT_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'A100' AND STOCK_ID = 'A1'").toInt(), 8);

    // The returns' own refusals end the run: a party of the wrong side, a code that names no product.
    bill("R003", "1", "2026/12/01", "C01");
    // C01 was imported as a customer only, so the purchase return finds no supplier with that
    // code. The box comes first, then the abort reaches the test.
    script.expectMessage(QStringLiteral("廠商代號錯誤..!"));
    EXPECT_THROW(run({LegacyStep::PurchaseReturns}), platform::SilentAbort);
    bill("T003", "3", "2026/12/01", "C01");
    // The sales quantity is 1, since a line of quantity 0 would be left out before its unknown
    // code mattered.
    line("T003", "3", "Z999", "0", "0", "1", "10");
    script.expectMessage(QStringLiteral("商品條碼或編號錯誤...!"));
    EXPECT_THROW(run({LegacyStep::SalesReturns}), platform::SilentAbort);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALEBK_MASTER").toInt(), 1);
    EXPECT_EQ(script.pending(), 0);
}

// Uses one number for two kinds of bill and bills on two days, first with a picked day and then
// without one.
TEST_F(LegacyDocumentTest, KindAndNumberTogetherNameTheDocumentAndTheDatePicksBills)
{
    DialogScript script;
    // A purchase and a sale with the same legacy number are two documents.
    bill("0001", "0", "2026/12/01", "S01");
    line("0001", "0", "A100", "1", "10", "0", "0");
    bill("0001", "2", "2026/12/01", "C01");
    line("0001", "2", "A100", "0", "0", "1", "20");
    bill("0002", "2", "2026/12/02", "C01");
    line("0002", "2", "A100-X", "0", "0", "1", "20"); // without "Quenby.txt" the code stays whole
    shell::LegacyImportOptions day;
    day.billDate = QDate(2026, 12, 1);
    // The purchase is imported first, so the sale numbered 0001 would be taken for an existing
    // document if the number alone were the key.
    run({LegacyStep::Purchases}, day);
    EXPECT_EQ(run({LegacyStep::Sales}, day).created, 1) << "only the bill of the picked day";
    EXPECT_EQ(row("SELECT SOURCE_TYPE FROM PURCHASE_MASTER WHERE SOURCE_ID = '0001'"), "AC");
    EXPECT_EQ(row("SELECT SOURCE_TYPE FROM CUSTSALE_MASTER WHERE SOURCE_ID = '0001'"), "BC");

    // Every day: the unknown code of 0002 is refused by the sale form and ends the run.
    script.expectMessage(QStringLiteral("商品條碼或編號[A100-X]錯誤...!"));
    // No day is given, so 0002 of the next day is read as well. 0001 is already imported, and the
    // count below stays at 1.
    EXPECT_THROW(run({LegacyStep::Sales}), platform::SilentAbort);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER").toInt(), 1);
    EXPECT_EQ(script.pending(), 0);
}

// Each case puts a bill with one overlong value between two good ones. The error must name the
// bill and the field, the bill before it must stay and the one after it must not arrive.
TEST_F(LegacyDocumentTest, AValueTheDocumentWouldCutEndsTheRunNamingTheBill)
{
    // Cut to the field, a number would never be found again and a code could name another product.
    struct Case {
        // In each case one value has 26 characters and the other fits, so the field named in the
        // message can only be the long one.
        const char* number;
        const char* code;
        const char* message;
    } cases[] = {{"S002-0123456789-0123456789", "A100", "「來源單號」的內容太長"},
                 {"S002", "A100-0123456789-0123456789", "「TEMPPRODID」的內容太長"}};
    bill("S001", "2", "2026/12/01", "C01");
    line("S001", "2", "A100", "0", "0", "1", "20");
    for (const Case& c : cases) {
        // Adds the expected message to any failure in this pass, which tells the two cases apart
        // in the output.
        SCOPED_TRACE(c.message);
        // Removes the bills of the previous case; its overlong S002 number would otherwise end the
        // second run before the second case is reached.
        legacy.exec("DELETE FROM SSLIP WHERE SP_NO <> 'S001'");
        bill(c.number, "2", "2026/12/01", "C01");
        line(c.number, "2", c.code, "0", "0", "1", "20");
        bill("S003", "2", "2026/12/01", "C01");
        line("S003", "2", "A100", "0", "0", "1", "20");
        try {
            run({LegacyStep::Sales});
            // Unlike FAIL, ADD_FAILURE does not leave the function, so the other case is still
            // tried.
            ADD_FAILURE() << "imported a value longer than its field";
        } catch (const platform::Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("銷貨單據 [%1] 轉入失敗: ").arg(c.number)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
        EXPECT_EQ(row("SELECT LIST(SOURCE_ID) FROM CUSTSALE_MASTER"), "S001") << "the bills before it stay";
    }
}

// Purchases and purchase returns look up the product codes before a form sees them. An unknown
// code costs its line and adds a note, and a bill that loses all its lines this way is not
// created.
TEST_F(LegacyDocumentTest, APurchaseLineWithAnUnknownProductIsLeftOutAndNamedAndTheRunGoesOn)
{
    DialogScript script; // no box: the forms never meet the unknown codes
    bill("P001", "0", "2026/12/01", "S01");
    line("P001", "0", "A100", "1", "10", "0", "0");
    line("P001", "0", "X999", "2", "5", "0", "0");
    line("P001", "0", "A100-0123456789-0123456789", "1", "5", "0", "0"); // longer than any code
    bill("P001A", "0", "2026/12/01", "S01"); // nothing of it is known: no bill, and the run goes on
    line("P001A", "0", "X998", "4", "5", "0", "0");
    line("P001A", "0", "X999", "1", "5", "0", "0");
    bill("P002", "0", "2026/12/01", "S01");
    line("P002", "0", "B200", "3", "7", "0", "0");
    // A return, so the purchase run passes it by and only the second run reads it.
    bill("R001", "1", "2026/12/02", "S01");
    line("R001", "1", "X999", "1", "5", "0", "0");
    line("R001", "1", "B200", "1", "7", "0", "0");
    QStringList notes;
    // Both runs append to the same list, so the notes of the return follow those of the receipts.
    const auto receipts = run({LegacyStep::Purchases}, {}, &notes);
    // P001 and P002 are created and P001A is dropped. The four skipped lines are X999 and the long
    // code in P001, then X998 and X999 in P001A.
    EXPECT_EQ(receipts.created, 2);
    EXPECT_EQ(receipts.dropped, 1);
    EXPECT_EQ(receipts.skippedLines, 4);
    const auto returns = run({LegacyStep::PurchaseReturns}, {}, &notes);
    EXPECT_EQ(returns.created, 1);
    // The order is part of the check: one note for each skipped line in bill order, and for P001A
    // one more, after its lines, for the bill itself.
    EXPECT_EQ(notes, QStringList({"進貨單據 [P001] 商品 [X999] 不存在，該筆明細未轉入",
                                  "進貨單據 [P001] 商品 [A100-0123456789-0123456789] 不存在，該筆明細未轉入",
                                  "進貨單據 [P001A] 商品 [X998] 不存在，該筆明細未轉入",
                                  "進貨單據 [P001A] 商品 [X999] 不存在，該筆明細未轉入",
                                  "進貨單據 [P001A] 無可轉入的明細，單據未轉入",
                                  "進退單據 [R001] 商品 [X999] 不存在，該筆明細未轉入"}));
    EXPECT_EQ(row("SELECT COUNT(*) FROM PURCHASE_MASTER WHERE SOURCE_ID = 'P001A'"), "0");
    // The known line of P001 survives beside its two unknown ones, with 1 at 10 giving 10.
    EXPECT_EQ(lines("PURCHASE_DETAIL", row("SELECT MASTERBILLID FROM PURCHASE_MASTER WHERE SOURCE_ID = 'P001'")),
              "A100:1:10:10");
    EXPECT_EQ(lines("PURCHASE_DETAIL", row("SELECT MASTERBILLID FROM PURCHASE_MASTER WHERE SOURCE_ID = 'P002'")),
              "B200:3:7:21");
    EXPECT_EQ(lines("PURCHASEBK_DETAIL", row("SELECT MASTERBILLID FROM PURCHASEBK_MASTER WHERE SOURCE_ID = 'R001'")),
              "B200:1:7:7");
    EXPECT_EQ(script.pending(), 0);
}

// The sale form refuses a party it does not know. This ends the run, unlike an unknown product in
// a purchase, which costs only its line.
TEST_F(LegacyDocumentTest, AnUnknownPartyEndsTheRunAfterTheBillsBeforeIt)
{
    DialogScript script;
    bill("S001", "2", "2026/12/01", "C01");
    line("S001", "2", "A100", "0", "0", "1", "20");
    // The empty party code names no customer. S003 after it is a good bill and shows by its
    // absence that the run stopped here.
    bill("S002", "2", "2026/12/01", "");
    line("S002", "2", "A100", "0", "0", "1", "20");
    bill("S003", "2", "2026/12/01", "C01");
    line("S003", "2", "A100", "0", "0", "1", "20");
    script.expectMessage(QStringLiteral("客戶代號錯誤..!"));
    EXPECT_THROW(run({LegacyStep::Sales}), platform::SilentAbort);
    EXPECT_EQ(row("SELECT LIST(SOURCE_ID) FROM CUSTSALE_MASTER"), "S001");
    EXPECT_EQ(script.pending(), 0);
}

// Makes the database itself refuse a bill while the forms accept it. The sales step notes the
// failed bill and goes on; the purchase step stops with the database's error.
TEST_F(LegacyDocumentTest, ASaleThatFailsToSaveIsPassedOverAndTheRunGoesOn)
{
    DialogScript script;
    for (const char* number : {"S001", "S002", "S003"}) {
        bill(number, "2", "2026/12/01", "C01");
        line(number, "2", "A100", "0", "0", "1", "20");
    }
    bill("P001", "0", "2026/12/01", "S01");
    line("P001", "0", "A100", "1", "10", "0", "0");
    bill("P002", "0", "2026/12/01", "S01");
    line("P002", "0", "A100", "1", "10", "0", "0");
    // The database refuses one bill of each kind.
    exec("CREATE EXCEPTION E_TEST_REFUSED 'refused by the test'");
    // One trigger text serves both tables, because S002 occurs only among the sales and P001 only
    // among the purchases. The exception must exist before a trigger can name it.
    for (const char* table : {"CUSTSALE_MASTER", "PURCHASE_MASTER"})
        conn().exec(QStringLiteral("CREATE TRIGGER T_TEST_%1 FOR %1 ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
                                   "IF (NEW.SOURCE_ID IN ('S002', 'P001')) THEN EXCEPTION E_TEST_REFUSED; END")
                        .arg(QLatin1String(table)));

    QStringList notes;
    script.expectMessage(QStringLiteral("資料存檔失敗..!"));
    auto counts = run({LegacyStep::Sales}, {}, &notes);
    // S001 and S003, the bills on either side of the refused one.
    EXPECT_EQ(counts.created, 2);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(notes, QStringList{QStringLiteral("銷貨單據 [S002] 資料存檔失敗..!")});
    EXPECT_EQ(row("SELECT LIST(SOURCE_ID) FROM (SELECT SOURCE_ID FROM CUSTSALE_MASTER ORDER BY SOURCE_ID)"),
              "S001,S003");
    // Each of the two saved sales has one line; a third would be left over from S002.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_DETAIL").toInt(), 2) << "nothing of S002 is kept";

    // The other kinds end the run at a failed save with the database's error; the bills before it stay.
    try {
        run({LegacyStep::Purchases});
        ADD_FAILURE() << "the run went on";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("refused by the test"))) << e.message().toStdString();
    }
    // P001 is the first purchase and fails, so P002 is not reached and the table stays empty.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PURCHASE_MASTER").toInt(), 0);

    // Once the database takes it, the next run imports the passed-over sale.
    exec("DROP TRIGGER T_TEST_CUSTSALE_MASTER");
    // S002 left no row behind, so it counts as new now; S001 and S003 are the two unchanged.
    counts = run({LegacyStep::Sales});
    EXPECT_EQ(counts.created, 1);
    EXPECT_EQ(counts.unchanged, 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER WHERE SOURCE_ID = 'S002'").toInt(), 1);
    EXPECT_EQ(script.pending(), 0);
}

// Lets a failed save, which the sales step passes over, come right before a refusal, which must
// end the run. Passing over S001 must not make the step pass over S002 too.
TEST_F(LegacyDocumentTest, ARefusalAfterAFailedSaveStillEndsTheRun)
{
    DialogScript script;
    // S001 fails to save; S002 sells a kit whose bill cannot be exploded, which the sale refuses
    // before it saves; S003 is fine.
    exec("UPDATE PRODUCT SET MS_YN = 'Y' WHERE PROD_ID = 'B200'");
    // B200 becomes a kit made of A100. The 0 in DIV_C is what the sale objects to, with the
    // message about a zero production ratio that is expected below.
    exec("INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_QTY, DIV_C) VALUES ('B200', 'A100', 1, 0)");
    bill("S001", "2", "2026/12/01", "C01");
    line("S001", "2", "A100", "0", "0", "1", "20");
    bill("S002", "2", "2026/12/01", "C01");
    line("S002", "2", "B200", "0", "0", "1", "20");
    bill("S003", "2", "2026/12/01", "C01");
    line("S003", "2", "A100", "0", "0", "1", "20");
    exec("CREATE EXCEPTION E_TEST_REFUSED 'refused by the test'");
    exec("CREATE TRIGGER T_TEST_SALE FOR CUSTSALE_MASTER ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
         "IF (NEW.SOURCE_ID = 'S001') THEN EXCEPTION E_TEST_REFUSED; END");
    // Two boxes in the order of the bills: the failed save of S001, then the refusal of S002.
    script.expectMessage(QStringLiteral("資料存檔失敗..!"));
    script.expectMessage(QStringLiteral("生產比為零"));
    QStringList notes;
    EXPECT_THROW(run({LegacyStep::Sales}, {}, &notes), platform::SilentAbort);
    // S001 failed, S002 was refused and S003 was not reached, so no sale exists.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER").toInt(), 0) << "nothing after the refused bill";
    // value(0) gives an empty string for an empty list, so a missing note fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(notes.value(0), QStringLiteral("銷貨單據 [S001] 資料存檔失敗..!"));
    EXPECT_EQ(script.pending(), 0);
}

// A code that starts with YY gets a split setting to the product named by the rest of the code,
// provided that product exists.
TEST_F(LegacyDocumentTest, SplitSettingsForYYProductsWhoseBaseExists)
{
    // YYA100 leads to A100, which SetUp imported; YYB300 leads to B300, which does not exist and
    // so gets no setting.
    for (const char* code : {"YYA100", "YYB300"})
        legacyRow("SSTOCK", {code, "", "組合", "", "", "", "支", "", "1", "", "", "", ""});
    // The YY products have to be in the system before the settings step looks for them.
    run({LegacyStep::Products});
    run({LegacyStep::SplitSettings});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_WORK").toInt(), 0) << "only with Quenby.txt";
    shell::LegacyImportOptions quenby;
    quenby.quenby = true;
    run({LegacyStep::SplitSettings}, quenby);
    // Repeated on purpose: the count of 1 at the end shows that a second run adds no further row.
    run({LegacyStep::SplitSettings}, quenby);
    // The component name comes from product A100 as SetUp named it, not from the YY product, whose
    // name is 組合.
    EXPECT_EQ(row("SELECT PROD_ID, SER_NO, DE_PROD_ID, TEMPPRODID, DE_PROD_NAME, PR_VALUE FROM PROD_WORK"),
              "YYA100,001,A100,A100,商品A100,1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_WORK").toInt(), 1);
}

} // namespace legacytest

// The sales and purchase invoice registers entered on their forms: the party's documents without
// invoice are linked and stamped by the database, numbers come from the book block, amounts by
// class, a duplicate number is refused, and the item list writes only what the register's rights
// allow. Every test ends with the books check.
#include "finance/FrmOutvoice.h"
#include "finance/forms/FinanceForms.h"
#include "platform/db/Connection.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "support/Clerk.h"

#include <QDate>
#include <QPushButton>
#include <QToolButton>
#include <chrono>
#include <thread>
#include <tuple>

namespace {

using testsupport::click;
using testsupport::press;

using financetest::FinanceForms;

// Today shifted by offset days, so negative values lie in the past. The text is zero-padded and
// runs from year to day, which makes it sort as the dates do: day(-30) comes before day(0), and
// day(0) before day(30).
QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString("yyyy/MM/dd");
}

// Fixture for both registers: 145 opens the sales side and 144 the purchase side. The helpers
// write and read rows straight through conn(), so a test can compare what the form shows with what
// the database holds.
class InvoiceRegister : public FinanceForms {
  protected:
    // This hides the base class's static function of the same name, so the base has to be called
    // by hand, and first: the grants and inserts below run on the session it provides.
    static void SetUpTestSuite()
    {
        FinanceForms::SetUpTestSuite();
        for (int item : {144, 145})
            session->grantAll(QStringLiteral("CLERK"), item);
        session->exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王會計', 'Y')");
        // The customer's and supplier's codes are what the tests type as the party. The sales test
        // expects this business number to appear in the header once C1 is entered.
        session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, BUSINESS_NUM) VALUES ('C1', '客一', '12345678')");
        session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, BUSINESS_NUM) VALUES ('S1', '大同', '87654321')");
        session->exec("INSERT INTO INVOICE_ITEM (INVOICE_ITEMID, INVOICE_ITEMNAME) VALUES ('01', '貨款')");
        // The first block holds just two numbers, 10000000 and 10000001, so a test can reach its
        // end in two entries. Both blocks share class H2 and a date range around today; what tells
        // them apart is the lead code and the numbers.
        session->exec("INSERT INTO OUTVOICEBOOK (INVOICE_CLASS, INVOICE_INIDATE, INVOICE_ENDDATE, INVOICE_LEADCODE, "
                      "INVOICE_INICODE, INVOICE_ENDCODE) VALUES ('H2', '" +
                      day(-30) + "', '" + day(30) + "', 'AB', '10000000', '10000001')");
        session->exec("INSERT INTO OUTVOICEBOOK (INVOICE_CLASS, INVOICE_INIDATE, INVOICE_ENDDATE, INVOICE_LEADCODE, "
                      "INVOICE_INICODE, INVOICE_ENDCODE) VALUES ('H2', '" +
                      day(-30) + "', '" + day(30) + "', 'CD', '20000000', '20000009')");
    }

    // Inserts one document of 100 directly into a document table. The party argument packs two
    // values at fixed places: the first nine characters name the column and whatever follows the
    // tenth is the code, so "CUST_CORP C1" gives CUST_CORP_ID and C1. An invoice of "" is stored
    // as an empty string and nullptr as NULL, a difference the loading of documents depends on.
    static void document(const char* table, const char* party, const QString& number, const char* flag,
                         const char* invoice)
    {
        // Table and column names cannot be bound as parameters, so they are formatted into the
        // statement while number, flag, date and party are bound. A table with BK_ in its name,
        // such as CUSTSALEBK_MASTER, gets a SURPLUS of -100 instead of 100; TOTAL_SURPLUS is 100
        // for either kind.
        conn().exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, FLAG, BILL_DATE, %2_ID, TOTAL_SURPLUS, "
                                   "SURPLUS, PAYED_AMT, INVOICE_NUM) VALUES (?, ?, ?, ?, 100, %4, 0, %3)")
                        .arg(QLatin1String(table), QLatin1String(party).left(9),
                             invoice ? QStringLiteral("'") + QLatin1String(invoice) + "'" : QStringLiteral("NULL"),
                             QLatin1String(table).contains(QLatin1String("BK_")) ? QStringLiteral("-100")
                                                                                 : QStringLiteral("100")),
                    {number, QString::fromUtf8(flag), day(-1), QLatin1String(party).mid(10)});
    }
    // Returns the stamp on a document as class/number/date. A cleared stamp reads "//", which
    // requires three empty strings: a NULL in one of the columns would turn the whole
    // concatenation into NULL.
    static QString invoiceOf(const char* table, const QString& number)
    {
        return testsupport::rowText(
            conn(),
            QStringLiteral("SELECT INVOICE_CLASS || '/' || INVOICE_NUM || '/' || INVOICE_DATE FROM %1 WHERE "
                           "MASTERBILLID = ?")
                .arg(QLatin1String(table)),
            {number});
    }
    /// One item line by keys: code, amount.
    static void itemLine(finance::TFormInvoiceRegister& f, const char* code, const char* amount)
    {
        f.documentPages->setCurrentIndex(1);
        // A line still being edited from an earlier call is posted before the next one is
        // appended.
        if (f.CDS_DataDetail->isEditing())
            f.CDS_DataDetail->post();
        f.CDS_DataDetail->append();
        f.itemGrid->setFocus();
        // Opening a cell puts an editor in the grid that takes the focus, so the keys go to
        // whichever widget has the focus at that moment. It is asked for again after the second
        // editField because the amount has its own cell.
        f.itemGrid->editField("INVOICE_ITEMID");
        QTest::keyClicks(QApplication::focusWidget(), code);
        press(Qt::Key_Return);
        f.itemGrid->editField("ITEM_AMT");
        QTest::keyClicks(QApplication::focusWidget(), amount);
        press(Qt::Key_Return);
        // The callers read the header's amounts or save right after this, so the line must not
        // stay open in the grid.
        f.CDS_DataDetail->checkBrowseMode();
    }
};

// Follows one sales entry through its life: entered, saved, saved again with a link removed, and
// deleted. A second entry is begun in between to try the number book against the first. The order
// matters, since later steps rely on the number and the links the first save left.
TEST_F(InvoiceRegister, ASalesInvoiceStampsItsDocumentsAndALinkRemovedOrTheEntryDeletedClearsThem)
{
    testsupport::DialogScript script;
    document("CUSTSALE_MASTER", "CUST_CORP C1", "BC-1", "銷貨單", "");
    document("CUSTSALEBK_MASTER", "CUST_CORP C1", "BD-1", "銷貨退回單", "");
    document("CUSTSALE_MASTER", "CUST_CORP C1", "BC-NULL", "銷貨單", nullptr); // never offered

    auto& f = open<finance::TFormInvoiceRegister>(145);
    press(Qt::Key_F5);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    type(f.partyBox, "C1");
    press(Qt::Key_Tab);
    EXPECT_EQ(field(f, "BUSINESS_NUM")->asString(), "12345678");
    // The clerk picks the class by its caption while the field stores the code. H2 is the class
    // both number blocks were set up for, so the number taken next depends on this choice.
    choose(child<QComboBox>(f, "DBLookupInvoiceClass"), QStringLiteral("二聯式發票"));
    EXPECT_EQ(field(f, "INVOICE_CLASS")->asString(), "H2");
    click(f.takeNumberButton);
    EXPECT_EQ(field(f, "INVOICE_NUM")->asString(), "AB10000000");
    click(f.loadButton);
    // Three documents exist for C1 and two are loaded. An empty INVOICE_NUM marks a document as
    // open for invoicing; NULL does not.
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 2);
    // The return was stored with a SURPLUS of -100, so a plain sum of that column would give 0
    // here and not 200.
    EXPECT_EQ(f.Ed_Total->text(), "200") << "at the totals' decimals";

    // The amount typed again: net and tax follow it each time.
    for (const auto& [typed, net, tax] : {std::tuple{"1050", 1000, 50}, std::tuple{"2100", 2000, 100}}) {
        // The amount typed includes tax at 5%: 1050 / 1.05 is 1000 net and 50 tax, and 2100 gives
        // 2000 and 100. The second round shows that the split is worked out anew and not just
        // filled in once.
        type(child(f, "DBEdit21"), QString::fromLatin1(typed));
        press(Qt::Key_Tab);
        EXPECT_DOUBLE_EQ(field(f, "INVOICE_NETAMT")->asFloat(), net) << typed;
        EXPECT_DOUBLE_EQ(field(f, "INVOICE_TAXAMT")->asFloat(), tax) << typed;
    }

    // From the first item line on, the lines decide the total: 105 replaces the 2100 typed above,
    // and net becomes 105 / 1.05 = 100. The second line makes it 105 + 210 = 315, that is 300 net
    // and 15 tax.
    itemLine(f, "01", "105");
    EXPECT_EQ(f.CDS_DataDetail->fieldByName("INVOICE_ITEMNAME")->asString(), QStringLiteral("貨款"));
    EXPECT_DOUBLE_EQ(field(f, "INVOICE_TOTAMT")->asFloat(), 105);
    EXPECT_DOUBLE_EQ(field(f, "INVOICE_NETAMT")->asFloat(), 100);
    itemLine(f, "01", "210");
    // A total-entered class keeps total = net + tax at every line change.
    EXPECT_DOUBLE_EQ(field(f, "INVOICE_TOTAMT")->asFloat(), 315);
    EXPECT_DOUBLE_EQ(field(f, "INVOICE_NETAMT")->asFloat(), 300);
    EXPECT_DOUBLE_EQ(field(f, "INVOICE_TAXAMT")->asFloat(), 15);
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString first = field(f, "MASTERBILLID")->asString();
    // The sequence ends in 0001 as long as no other entry has drawn a number today, so a test that
    // saves an entry must not be put ahead of this one without adjusting it.
    EXPECT_EQ(first, "BG" + QDate::currentDate().toString("yyyyMMdd") + "0001");
    // The documents are dated yesterday and the stamp carries today, so the date comes from the
    // invoice and not from the document.
    EXPECT_EQ(invoiceOf("CUSTSALE_MASTER", "BC-1"), "H2/AB10000000/" + day(0));
    EXPECT_EQ(invoiceOf("CUSTSALEBK_MASTER", "BD-1"), "H2/AB10000000/" + day(0));
    // Lets pending paint and layout events run before the picture is taken.
    QCoreApplication::processEvents();
    testsupport::screenshot(&f, QStringLiteral("outvoice"));

    // Saved again without one link: that document is free for invoicing again.
    press(Qt::Key_F7);
    // The delete button works on the current link, so the cursor has to stand on the return first.
    ASSERT_TRUE(f.CDS_DataSub->locate("TRAN_BILLID", "BD-1"));
    // The answer is queued before the click, because the question opens during the click and waits
    // for it.
    script.expectMessage(QStringLiteral("確定刪除該筆資料.  Exit now?"), ui::Yes);
    click(f.deleteLineButton);
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    // The stamp goes back to empty strings, the same state the document was created in, so it can
    // be loaded again.
    EXPECT_EQ(invoiceOf("CUSTSALEBK_MASTER", "BD-1"), "//");
    // Removing a link leaves the entry's item lines alone: both are still stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM OUTVOICE_DETAIL WHERE MASTERBILLID = ?", {first}), 2);

    // The next number of the block; the block's end moves to the next block, never past it.
    press(Qt::Key_F5);
    type(f.partyBox, "C1");
    press(Qt::Key_Tab);
    field(f, "INVOICE_CLASS")->setAsString("H2");
    click(f.takeNumberButton);
    EXPECT_EQ(field(f, "INVOICE_NUM")->asString(), "AB10000001");
    // Moves the saved entry onto the last number of the AB block. The next number taken is
    // CD20000000, although AB10000000 is no longer held by an entry: numbering goes on from the
    // highest one used and does not fill gaps.
    conn().exec("UPDATE OUTVOICE_MASTER SET INVOICE_NUM = 'AB10000001' WHERE MASTERBILLID = ?", {first});
    click(f.takeNumberButton);
    EXPECT_EQ(field(f, "INVOICE_NUM")->asString(), "CD20000000");
    // A number another entry holds is refused, and what was typed stays.
    field(f, "INVOICE_NUM")->setAsString("ab10000001");
    EXPECT_EQ(field(f, "INVOICE_NUM")->asString(), "AB10000001");
    itemLine(f, "01", "50");
    // The refusal names the entry that holds the number, which is the first one since the update
    // above.
    script.expectMessage(QStringLiteral("發票號碼AB10000001已登錄於") + first);
    press(Qt::Key_F8);
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
    f.CDS_DataMaster->cancel();

    ASSERT_TRUE(f.CDS_DataMaster->locate("MASTERBILLID", first));
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    f.browseGrid->setFocus();
    press(Qt::Key_F6);
    // BC-1 was still linked when the entry was deleted, so this is the stamp the deletion itself
    // had to clear. BD-1 had already lost its stamp with its link.
    EXPECT_EQ(invoiceOf("CUSTSALE_MASTER", "BC-1"), "//");
    EXPECT_EQ(count("SELECT COUNT(*) FROM OUTVOICE_SUB WHERE MASTERBILLID = ?", {first}), 0);
    // Nothing pending means each scripted dialog really came up; a question that was silently
    // skipped would show here.
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(InvoiceRegister, OfTwoClerksSavingOneNumberAtOnceTheSecondIsToldAndKeepsWhatWasTyped)
{
    testsupport::DialogScript script;
    auto& f = open<finance::TFormInvoiceRegister>(145);
    press(Qt::Key_F5);
    type(f.partyBox, "C1");
    press(Qt::Key_Tab);
    choose(child<QComboBox>(f, "DBLookupInvoiceClass"), QStringLiteral("二聯式發票"));
    // Typed by hand with a lead code that neither block has, so the number book plays no part in
    // the clash.
    type(child(f, "DBEdit20"), "EF30000001");
    press(Qt::Key_Tab);
    itemLine(f, "01", "105");
    // The other clerk's entry is stored and not yet kept when this save checks the number; it is
    // kept while this save waits on it.
    db::Connection other(conn().params());
    other.startTransaction();
    other.exec("INSERT INTO OUTVOICE_MASTER (MASTERBILLID, CUST_CORP_ID, INVOICE_CLASS, INVOICE_NUM) "
               "VALUES ('BGOTHER1', 'C1', 'H2', 'EF30000001')");
    // F8 blocks this thread while the save waits, so the commit has to come from another one. The
    // delay must outlast the time the save needs to reach the stored row; with a shorter one the
    // number would already be taken at the first check and no waiting would be tested.
    std::thread keeps([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        other.commit();
    });
    script.expectMessage(QStringLiteral("發票號碼EF30000001已登錄於BGOTHER1..!"));
    press(Qt::Key_F8);
    // Joined before the connection is used here again, and because destroying a thread that is
    // still joinable ends the program.
    keeps.join();
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(field(f, "INVOICE_NUM")->asString(), "EF30000001");
    EXPECT_EQ(f.CDS_DataDetail->recordCount(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM OUTVOICE_MASTER WHERE INVOICE_NUM = 'EF30000001'"), 1);
    script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
    f.CDS_DataMaster->cancel();
    // The row was put in behind the form's back, so it is taken out by hand as well.
    other.exec("DELETE FROM OUTVOICE_MASTER WHERE MASTERBILLID = 'BGOTHER1'");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(InvoiceRegister, APurchaseInvoiceSharesTheDailySequenceAndStampsPurchaseDocuments)
{
    testsupport::DialogScript script;
    document("PURCHASE_MASTER", "SUPP_CORP S1", "BA-1", "進貨單", "");
    // LAST_ID holds the next number to hand out, so the value read before saving is the one this
    // entry must get: 2 leads to 0002, and an empty table counts as 1. Reading it keeps the test
    // independent of how many entries were saved earlier.
    const int drawn = count("SELECT COALESCE(MAX(LAST_ID), 1) FROM INVOICE_NUM");
    auto& f = open<finance::TFormInvoiceRegister>(144);
    EXPECT_EQ(f.takeNumberButton, nullptr) << "no number book on the purchase side";
    press(Qt::Key_F5);
    type(f.partyBox, "S1");
    press(Qt::Key_Tab);
    field(f, "INVOICE_CLASS")->setAsString("H3");
    field(f, "INVOICE_NUM")->setAsString("XY00000001");
    click(f.loadButton);
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 1);
    itemLine(f, "01", "1000");
    // Here the line amount is net and tax comes on top, unlike H2 where the amount includes it.
    // The formula reduces to 1000 plus the tax, so a tax of 50 calls for a total of 1050, and the
    // test need not know the rate.
    EXPECT_DOUBLE_EQ(field(f, "INVOICE_TOTAMT")->asFloat(), 1000 + 1000 * field(f, "INVOICE_TAXAMT")->asFloat() / 1000);
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(field(f, "MASTERBILLID")->asString(),
              "AG" + QDate::currentDate().toString("yyyyMMdd") + QString::asprintf("%04d", drawn));
    EXPECT_EQ(invoiceOf("PURCHASE_MASTER", "BA-1"), "H3/XY00000001/" + day(0));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(InvoiceRegister, TheItemListWritesOnlyWhatTheRegistersRightsAllow)
{
    testsupport::DialogScript script;
    auto& f = open<finance::TFormInvoiceRegister>(145);
    // The right is withdrawn after the register has been opened, so the refusal shows that it is
    // looked up later than that. The message quotes 145: the item list goes by the register's
    // rights and has none of its own here.
    conn().exec("UPDATE ORG_POWER SET S_INSERT = 0 WHERE ORG_ID = 'CLERK' AND ITEM_NO = 145");
    script.expectDialog(QStringLiteral("FormInvoiceItem"), [&](QDialog& d) {
        auto* insert = d.findChild<QPushButton*>("BtnInsert");
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a lambda that returns int.
        EXPECT_NE(insert, nullptr);
        // Queued from inside the dialog's handler, since the message comes up while the dialog is
        // still open.
        script.expectMessage(QStringLiteral("145功能權限不足..!"));
        QTest::mouseClick(insert, Qt::LeftButton);
        return 0;
    });
    f.documentPages->setCurrentIndex(1);
    click(f.SBtnInvoiceItem);
    conn().exec("UPDATE ORG_POWER SET S_INSERT = 1 WHERE ORG_ID = 'CLERK' AND ITEM_NO = 145");
    script.expectDialog(QStringLiteral("FormInvoiceItem"), [&](QDialog& d) {
        auto* item = dynamic_cast<finance::TFormInvoiceItem*>(&d);
        EXPECT_NE(item, nullptr);
        QTest::mouseClick(d.findChild<QPushButton*>("BtnInsert"), Qt::LeftButton);
        item->CDS_InvoiceItem->fieldByName("INVOICE_ITEMID")->setAsString("02");
        item->CDS_InvoiceItem->fieldByName("INVOICE_ITEMNAME")->setAsString(QStringLiteral("運費"));
        QTest::mouseClick(d.findChild<QPushButton*>("BtnPost"), Qt::LeftButton);
        return 0;
    });
    click(f.SBtnInvoiceItem);
    // Read back from the database, so a row that merely sits in the dialog's data set would not
    // pass.
    EXPECT_EQ(value("SELECT INVOICE_ITEMNAME FROM INVOICE_ITEM WHERE INVOICE_ITEMID = '02'").toString(),
              QStringLiteral("運費"));
    EXPECT_EQ(script.pending(), 0);
}

// Each register is worded for its side: the sales register's documents are what is receivable, the
// purchase register's what is payable, in the documents' columns and the footer.
TEST_F(InvoiceRegister, EachRegisterIsWordedForItsSide)
{
    const QStringList payable{"應付金額", "未付金額", "沖帳後未付"};
    const QStringList receivable{"應收金額", "未收金額", "沖帳後未收"};
    // Each case names the words its side must show and the other side's words, which must be
    // absent. The first word of each list is also looked for in the footer, so the order within
    // the lists matters.
    const struct {
        int item;
        QStringList shown, notShown;
    } cases[] = {{145, receivable, payable}, {144, payable, receivable}};
    for (const auto& c : cases) {
        // Adds the item number to a failure's output, as both rounds run the same checks.
        SCOPED_TRACE(c.item);
        auto& f = open<finance::TFormInvoiceRegister>(c.item);
        const QStringList words = testsupport::wordsShown(f);
        for (const QString& word : c.shown)
            EXPECT_TRUE(words.contains(word)) << word.toStdString();
        EXPECT_TRUE(testsupport::wordsShown(*f.PanelTotals).contains(c.shown.first())) << "the footer";
        for (const QString& word : c.notShown)
            EXPECT_FALSE(words.contains(word)) << word.toStdString();
    }
}

// 插入細項 clicked while the clerk is in the header leaves the keys in the new item line's code.
TEST_F(InvoiceRegister, InsertingAnItemFromTheHeaderTypesIntoIt)
{
    testsupport::DialogScript script;
    auto& f = open<finance::TFormInvoiceRegister>(145);
    press(Qt::Key_F5);
    type(f.partyBox, "C1");
    press(Qt::Key_Tab);
    f.documentPages->setCurrentWidget(f.itemGrid->parentWidget());
    // Puts the focus in a header field on purpose; the insert button has to move it to the grid by
    // itself.
    child(f, "DBEdit3")->setFocus();
    click(f.insertItemButton);
    // A hard stop, because the keys below go to whatever has the focus and would otherwise land in
    // the header.
    ASSERT_EQ(QApplication::focusWidget(), f.itemGrid);
    ASSERT_NE(f.itemGrid->selectedField(), nullptr);
    EXPECT_EQ(f.itemGrid->selectedField()->fieldName(), "INVOICE_ITEMID");
    // No widget is named here: the keys follow the focus, as a clerk's would. The looked-up item
    // name then proves they reached the code cell.
    testsupport::type("01");
    press(Qt::Key_Return);
    EXPECT_EQ(f.CDS_DataDetail->fieldByName("INVOICE_ITEMNAME")->asString(), QStringLiteral("貨款"));
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(InvoiceRegister, ItemLinesInsertedBeforeALineAreStoredInTheOrderTheyStand)
{
    testsupport::DialogScript script;
    document("CUSTSALE_MASTER", "CUST_CORP C1", "BC-K", "銷貨單", "");
    auto& f = open<finance::TFormInvoiceRegister>(145);
    press(Qt::Key_F5);
    type(f.partyBox, "C1");
    press(Qt::Key_Tab);
    choose(child<QComboBox>(f, "DBLookupInvoiceClass"), QStringLiteral("二聯式發票"));
    click(f.takeNumberButton);
    click(f.loadButton);
    itemLine(f, "01", "100");
    // Each one inserted before the line typed first: the three share the key just before it.
    for (const char* amount : {"1", "2", "3"}) {
        // The line of 100 stays last as the others go in before it, so its row is the count less
        // one: row 0, then 1, then 2.
        clickRow(f.itemGrid, f.CDS_DataDetail->recordCount() - 1);
        click(f.insertItemButton);
        typeCell(f.itemGrid, "INVOICE_ITEMID", "01");
        typeCell(f.itemGrid, "ITEM_AMT", amount);
        f.CDS_DataDetail->checkBrowseMode();
    }
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(f, "MASTERBILLID")->asString();
    // Each new line goes directly before the 100 and thus after the earlier ones: 1 100, then 1 2
    // 100, then 1 2 3 100.
    EXPECT_EQ(inKeyOrder("OUTVOICE_DETAIL", "ITEM_AMT", number), "1 2 3 100");
    // The shared keys must have been told apart by the save. Four distinct values for four lines
    // leave no tie when the lines are read back in key order.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT KEYINTIME) FROM OUTVOICE_DETAIL WHERE MASTERBILLID = ?", {number}), 4);
    EXPECT_EQ(script.pending(), 0);
}

} // namespace

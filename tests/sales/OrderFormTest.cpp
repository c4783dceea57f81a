// The customer order on a real database: the whole-document save and its cancel, locks and
// approval, delete, line keys, import, search, the handheld merge, delivery addresses and the
// web-order page.
#include "SaleFixture.h"

#include "core/FrmGetDate.h"
#include "core/FrmSearchData.h"
#include "core/MainWindowLink.h"
#include "platform/data/MasterDetail.h"
#include "platform/os/IniFile.h"
#include "platform/ui/Mdi.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "sales/FrmCustOrder.h"
#include "support/DialogScript.h"
#include "support/DocumentDrivers.h"

#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolButton>

namespace saletest {

using testsupport::DialogScript;

/// The sale's customers, products and clerk, with every right on the order's menu item too.
class OrderTest : public SaleTest {
  protected:
    void SetUp() override
    {
        SaleTest::SetUp();
        // Granted on item 41, the number that the caption in openOrder carries.
        session->grantAll(QStringLiteral("CLERK"), 41);
    }
    // Tests call this more than once to get a form that reads the database and the saved settings
    // afresh.
    sales::TFormCustOrder& openOrder()
    {
        return openForm<sales::TFormCustOrder>("TFormCustOrder", "app=41<訂購單據維護>");
    }

    /// A saved order of C01 with two lines (P1 × 2, P2 × 1); the form shows it, browsing.
    sales::TFormCustOrder& savedOrder()
    {
        sales::TFormCustOrder& f = openOrder();
        f.newButton->click();
        f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
        f.enterLine("P1", 2);
        f.enterLine("P2", 1);
        // No box is expected here, so a test that calls this with a DialogScript also checks that
        // a plain save is silent.
        f.saveButton->click();
        return f;
    }

    // Read from the form, not from the table: before the first save this is the placeholder ending
    // in -XXXX.
    static QString number(sales::TFormCustOrder& f) { return text(f.CDS_DataMaster, "MASTERBILLID"); }
};

TEST_F(OrderTest, MenuItem41OpensTheOrder)
{
    const QString form = scalar("SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = 41").toString();
    // The menu table stores the form name without the leading T of the class, so it is added for
    // the lookup. The unique_ptr owns the form, which is created but not shown.
    std::unique_ptr<ui::Form> f(ui::createFormByClassName(QStringLiteral("T") + form));
    // The cast gives null both when no form was created and when the form is of another class, so
    // one check covers both.
    ASSERT_NE(dynamic_cast<sales::TFormCustOrder*>(f.get()), nullptr) << form.toStdString();
}

// Follows one order through its first save, a look at the stored rows, and a second save with a
// line removed. The second save has to replace the stored rows, not add to them.
TEST_F(OrderTest, SaveStoresTheWholeOrderOnceAndKeepsItsNumber)
{
    DialogScript script;
    sales::TFormCustOrder& f = openOrder();
    f.newButton->click();
    data::ClientDataSet* m = f.CDS_DataMaster;
    EXPECT_EQ(number(f), today() + "-XXXX");
    EXPECT_EQ(text(m, "FLAG"), "訂購單");
    EXPECT_EQ(text(m, "CLOSED_YN"), "N");
    m->fieldByName("CUST_CORP_ID")->setAsString("C01");
    f.enterLine("P1", 2);
    f.enterLine("P2", 1);
    f.enterLine("P3", 5);
    // The row counts only after post(). With the sign + its 100 is added after the tax: 500 + 25 +
    // 100 = 625, where a taxed freight would give 630.
    f.CDS_DataPlus->append();
    f.CDS_DataPlus->fieldByName("PLUS_ITEMNAME")->setAsString("運費");
    f.CDS_DataPlus->fieldByName("P_M")->setAsString("+");
    f.CDS_DataPlus->fieldByName("V_PLUS_AMT")->setAsFloat(100);
    f.CDS_DataPlus->post();
    f.resize(1366, 768);
    testsupport::screenshot(&f, "customer_order");
    f.saveButton->click();

    // The first number of the day, as each test expects to start without stored orders.
    const QString bb = "BB" + today() + "0001";
    ASSERT_EQ(number(f), bb);
    EXPECT_EQ(stored("CUSTORDER_MASTER", bb), 1);
    EXPECT_EQ(stored("CUSTORDER_DETAIL", bb), 3);
    EXPECT_EQ(stored("CUSTORDER_PLUS", bb), 1);
    EXPECT_EQ(scalar("SELECT TOTAL_MONEY FROM CUSTORDER_MASTER WHERE MASTERBILLID = ?", {bb}).toDouble(), 625)
        << "500 net, 25 tax and 100 freight";
    // Empty fields are stored as empty text or 0, never as null.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTORDER_MASTER WHERE MASTERBILLID = ? AND NOTE = '' AND "
                     "TOTAL_DISCOUNT = 0 AND CLOSED_YN = 'N'",
                     {bb})
                  .toInt(),
              1);
    // A null never equals '' or 0 in SQL, so a line with a null in one of these fields would drop
    // out of the count of 3. FLAG and the customer are the header's values, repeated on each line.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTORDER_DETAIL WHERE MASTERBILLID = ? AND PH_NO = '' AND "
                     "SOURCE_QTY = 0 AND FLAG = '訂購單' AND CUST_CORP_ID = 'C01'",
                     {bb})
                  .toInt(),
              3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {bb}).toInt(), 0)
        << "an order moves no stock";

    // Editing rewrites it: one header, the current lines; a removed line is gone from the table.
    f.editButton->click();
    // The first line is P1, so P2 and P3 have to remain.
    f.CDS_DataSub->first();
    f.CDS_DataSub->deleteRecord();
    f.saveButton->click();
    EXPECT_EQ(number(f), bb) << "a document keeps its number for life";
    EXPECT_EQ(stored("CUSTORDER_MASTER", bb), 1);
    EXPECT_EQ(stored("CUSTORDER_DETAIL", bb), 2);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM CUSTORDER_DETAIL WHERE MASTERBILLID = ? AND TEMPPRODID = 'P1'", {bb}).toInt(), 0);
    EXPECT_EQ(script.pending(), 0);
}

// Tells two kinds of cancel apart: one that returns to the lines as first stored would show P1 and
// P2, one that returns to the last save shows P2 alone.
TEST_F(OrderTest, CancelBringsBackTheLinesAsLastSaved)
{
    DialogScript script;
    sales::TFormCustOrder& f = savedOrder();
    // Saved without a line: a later cancel must not bring the saved-away line back.
    f.editButton->click();
    f.CDS_DataSub->first();
    f.CDS_DataSub->deleteRecord();
    f.saveButton->click();
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 1);

    f.editButton->click();
    f.enterLine("P3", 4);
    // The first line is P2 by now. Deleting it after adding P3 leaves only P3 on screen, so the
    // cancel has to undo an added line and a removed one together.
    f.CDS_DataSub->first();
    f.CDS_DataSub->deleteRecord();
    script.expectMessage("確定放棄編輯該筆資料", ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(f.CDS_DataSub->recordCount(), 1);
    EXPECT_EQ(text(f.CDS_DataSub, "TEMPPRODID"), "P2");
    // The table is checked too, because a cancel must not write anything: the one line of the last
    // save is still there.
    EXPECT_EQ(stored("CUSTORDER_DETAIL", number(f)), 1);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(OrderTest, SaveInsideAnOpenTransactionIsRefusedAndCanBeRepeated)
{
    DialogScript script;
    sales::TFormCustOrder& f = openOrder();
    f.newButton->click();
    f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
    f.enterLine("P1", 1);
    // The test opens a transaction of its own on the connection, so the save cannot start one and
    // has to refuse before it draws a number or changes the form's state.
    conn().startTransaction();
    script.expectMessage("本單據尚未存檔");
    f.saveButton->click();
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert) << "nothing lost: still being entered";
    EXPECT_EQ(number(f), today() + "-XXXX") << "no number drawn";
    conn().rollback();

    // The same click now succeeds without the order being typed again. Number 0001 shows that the
    // refused attempt used none up.
    f.saveButton->click();
    EXPECT_EQ(number(f), "BB" + today() + "0001");
    EXPECT_EQ(stored("CUSTORDER_DETAIL", number(f)), 1);
    EXPECT_EQ(script.pending(), 0);
}

// Goes through the approval in order: given during an edit, kept by the save, blocking change and
// delete, then withdrawn by a second press of the same button.
TEST_F(OrderTest, ApprovalLocksAndIsKeptByTheSaveThatFollows)
{
    DialogScript script;
    sales::TFormCustOrder& f = savedOrder();
    const QString bb = number(f);
    // Reads the stored value on each call, so the checks see what the database holds and not what
    // the form shows.
    auto agree = [&] {
        return scalar("SELECT AGREE_YN FROM CUSTORDER_MASTER WHERE MASTERBILLID = ?", {bb}).toString();
    };

    // Approved while being edited: the save that follows keeps the approval.
    f.editButton->click();
    // The button is pressed before the note is changed, so the following save writes a header
    // whose approval was set in the middle of the edit.
    f.SBtnAgree->click();
    f.CDS_DataMaster->fieldByName("NOTE")->setAsString("急件");
    f.saveButton->click();
    EXPECT_EQ(agree(), "Y");
    EXPECT_EQ(f.Edit_Agree->text(), "Y");

    const QString lock = "◤" + bb + "單號已覆核◢..!";
    script.expectMessage(lock);
    f.editButton->click();
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    // Two boxes in this order: the delete asks first, and the lock is reported only after the Yes.
    script.expectMessage("確定刪除該筆資料", ui::Yes).expectMessage(lock);
    f.deleteButton->click();
    EXPECT_EQ(stored("CUSTORDER_MASTER", bb), 1);

    // Pressed again: the approval is withdrawn and the order can be changed.
    f.SBtnAgree->click();
    EXPECT_EQ(agree(), "N");
    f.editButton->click();
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(OrderTest, DeleteTakesTheLinesAndTheAddDeductRows)
{
    DialogScript script;
    sales::TFormCustOrder& f = savedOrder();
    const QString bb = number(f);
    f.editButton->click();
    f.CDS_DataPlus->append();
    f.CDS_DataPlus->fieldByName("PLUS_ITEMNAME")->setAsString("折讓");
    // P_M is left unset on purpose. The entered 30 is then stored in PLUS_AMT as -30, while the
    // freight row of the save test, marked +, counts as an addition.
    f.CDS_DataPlus->fieldByName("V_PLUS_AMT")->setAsFloat(30);
    f.CDS_DataPlus->post();
    f.saveButton->click();
    ASSERT_EQ(stored("CUSTORDER_PLUS", bb), 1);
    EXPECT_EQ(scalar("SELECT PLUS_AMT FROM CUSTORDER_PLUS WHERE MASTERBILLID = ?", {bb}).toDouble(), -30)
        << "an empty sign deducts";

    // Both answers are tried on the same order, No first, because the Yes removes it.
    script.expectMessage("確定刪除該筆資料", ui::No);
    f.deleteButton->click();
    EXPECT_EQ(stored("CUSTORDER_MASTER", bb), 1) << "No keeps it";
    script.expectMessage("確定刪除該筆資料", ui::Yes);
    f.deleteButton->click();
    // All three tables are checked, so rows left behind without their header would fail the test.
    for (const char* table : {"CUSTORDER_MASTER", "CUSTORDER_DETAIL", "CUSTORDER_PLUS"})
        EXPECT_EQ(stored(table, bb), 0) << table;
    EXPECT_EQ(script.pending(), 0);
}

// Lines are stored and read back by the text of KEYINTIME, so a line put in front needs a key that
// sorts before its neighbour's. The key is forced to end in 000 to leave no lower counter under
// the same time.
TEST_F(OrderTest, InsertedLinesKeepTheirPlaceWithUniqueKeys)
{
    DialogScript script;
    const QString bb = number(savedOrder());
    // Two lines inserted before the first one, whose key ends in 000.
    conn().exec("UPDATE CUSTORDER_DETAIL SET KEYINTIME = '140421-153012 000' WHERE TEMPPRODID = 'P1'");
    // A second form is opened so that it reads the key just changed in the table; the first form
    // still holds the key it saved.
    sales::TFormCustOrder& f = openOrder();
    f.editButton->click();
    f.CDS_DataSub->first();
    ASSERT_EQ(text(f.CDS_DataSub, "TEMPPRODID"), "P1");
    // Each insert goes in front of the current line: P3 before P1 gives P3, P1, P2, then P2 before
    // P3 gives P2, P3, P1, P2.
    for (const char* code : {"P3", "P2"}) {
        f.insertLineButton->click();
        f.CDS_DataSub->fieldByName("TEMPPRODID")->setAsString(code);
        f.CDS_DataSub->post();
    }
    f.saveButton->click();

    QStringList shown;
    data::forEachRow(*f.CDS_DataSub, [&] { shown << text(f.CDS_DataSub, "TEMPPRODID"); });
    EXPECT_EQ(shown, QStringList({"P2", "P3", "P1", "P2"}));
    // Sorted by the key alone, so the result shows whether the keys carry the order seen in the
    // grid.
    db::Query q(conn(), "SELECT TEMPPRODID, KEYINTIME FROM CUSTORDER_DETAIL WHERE MASTERBILLID = ? ORDER BY KEYINTIME");
    q.bind(0, bb);
    q.open();
    QStringList storedOrder;
    QStringList keys;
    while (q.next()) {
        storedOrder << q.asString(0);
        keys << q.asString(1);
    }
    EXPECT_EQ(storedOrder, shown) << "stored in the order shown";
    // Equal keys would shrink the list below 4, and the order of the two lines would then be left
    // to chance.
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 4) << "no key twice";
    EXPECT_EQ(script.pending(), 0);
}

// Covers which quotations are offered, then what one import takes over. Quotations 0001 to 0003
// belong to C02 and 0004 to C01, so the customer filter has something to leave out.
TEST_F(OrderTest, ImportTakesTheQuotationsPartyAndEachCodeOnce)
{
    DialogScript script;
    for (const char* q : {"BA202601010001", "BA202601010002", "BA202601010003"})
        exec("INSERT INTO CUSTQUOTE_MASTER (MASTERBILLID, CUST_CORP_ID) VALUES (?, 'C02')", {QString(q)});
    exec("INSERT INTO CUSTQUOTE_MASTER (MASTERBILLID, CUST_CORP_ID) VALUES ('BA202601010004', 'C01')");
    // P2 comes twice, with 3 and with 9. The import keeps the first, so the expected quantity is
    // 3, neither 9 nor the sum 12.
    const char* lines[][3] = {{"k1", "P2", "3"}, {"k2", "P1", "4"}, {"k3", "P2", "9"}};
    for (const auto& l : lines)
        exec("INSERT INTO CUSTQUOTE_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_QTY) VALUES ('BA202601010002', "
             "?, ?, ?)",
             {QString(l[0]), QString(l[1]), QString(l[2]).toDouble()});
    // An order already made from the first quotation.
    exec("INSERT INTO CUSTORDER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('BB1', 'BA', "
         "'BA202601010001')");
    // An order without a source number. In SQL a NOT IN over a list holding NULL is not true for
    // any row, so a query built that way would offer no quotation at all.
    exec("INSERT INTO CUSTORDER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('BB2', 'BA', NULL)");

    sales::TFormCustOrder& f = openOrder();
    f.newButton->click();
    data::ClientDataSet* m = f.CDS_DataMaster;
    m->fieldByName("SOURCE_TYPE")->setAsString("BA");
    // No customer is entered yet, so the quotations of both customers are listed.
    EXPECT_EQ(f.SourceNumbers(), QStringList({"BA202601010004", "BA202601010003", "BA202601010002"}))
        << "newest first, without the one already used";
    m->fieldByName("CUST_CORP_ID")->setAsString("C02");
    EXPECT_EQ(f.SourceNumbers(), QStringList({"BA202601010003", "BA202601010002"})) << "the customer's only";

    // The order is set to C01 while the chosen quotation is C02's, so the import has to replace
    // the customer.
    m->fieldByName("CUST_CORP_ID")->setAsString("C01");
    m->fieldByName("SOURCE_ID")->setAsString("BA202601010002");
    f.importSourceButton->click();
    EXPECT_EQ(text(m, "CUST_CORP_ID"), "C02") << "the source's customer";
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 2) << "the repeated code once";
    f.CDS_DataSub->first();
    EXPECT_EQ(text(f.CDS_DataSub, "TEMPPRODID"), "P2");
    EXPECT_EQ(num(f.CDS_DataSub, "V_QTY"), 3);
    EXPECT_EQ(text(f.CDS_DataSub, "SOURCE_TYPE"), "BA");
    f.saveButton->click();
    // Counts by the source number, which shows that each stored line keeps the quotation it came
    // from.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTORDER_DETAIL WHERE SOURCE_ID = 'BA202601010002'").toInt(), 2);

    // A source kind this form does not import from offers nothing.
    f.newButton->click();
    m->fieldByName("SOURCE_TYPE")->setAsString("BC");
    EXPECT_TRUE(f.SourceNumbers().isEmpty());
    EXPECT_EQ(script.pending(), 0);
}

// An import is not undone as a whole when one code fails. The lines taken before it stay and can
// be saved; the refused line and those after it are left out.
TEST_F(OrderTest, ImportStopsAtACodeTheLookUpRefusesKeepingTheLinesBeforeIt)
{
    DialogScript script;
    exec("INSERT INTO CUSTQUOTE_MASTER (MASTERBILLID, CUST_CORP_ID) VALUES ('BA202601010002', 'C02')");
    // The unknown code has the middle key. P1 after it is a valid product, so its absence shows
    // that the import stopped and did not just skip a line.
    const char* lines[][3] = {{"k1", "P2", "3"}, {"k2", "GONE", "4"}, {"k3", "P1", "9"}};
    for (const auto& l : lines)
        exec("INSERT INTO CUSTQUOTE_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_QTY) VALUES ('BA202601010002', "
             "?, ?, ?)",
             {QString(l[0]), QString(l[1]), QString(l[2]).toDouble()});
    sales::TFormCustOrder& f = openOrder();
    f.newButton->click();
    f.CDS_DataMaster->fieldByName("SOURCE_TYPE")->setAsString("BA");
    f.CDS_DataMaster->fieldByName("SOURCE_ID")->setAsString("BA202601010002");
    script.expectMessage("商品條碼或編號[GONE]錯誤...!");
    f.importSourceButton->click();
    // Browse means that the line begun for the refused code was cancelled, neither posted nor left
    // open.
    EXPECT_EQ(f.CDS_DataSub->state(), data::DataSetState::Browse) << "no half-entered line left";
    QStringList taken;
    data::forEachRow(*f.CDS_DataSub, [&] {
        taken << text(f.CDS_DataSub, "TEMPPRODID") + "×" + QString::number(num(f.CDS_DataSub, "V_QTY"));
    });
    EXPECT_EQ(taken, QStringList({"P2×3"})) << "nothing after the refused line";
    f.saveButton->click();
    EXPECT_EQ(stored("CUSTORDER_DETAIL", number(f)), 1);
    EXPECT_EQ(script.pending(), 0);
}

// The note, the price level and one line price are changed first, so that a copy that took its
// values from the customer and the product again would differ from the source.
TEST_F(OrderTest, CopyMakesAnUnsavedOrderWithTheSameLines)
{
    DialogScript script;
    sales::TFormCustOrder& f = savedOrder();
    f.editButton->click();
    f.CDS_DataMaster->fieldByName("NOTE")->setAsString("每月固定");
    f.CDS_DataMaster->fieldByName("PRICE_NO")->setAsInteger(3);
    f.CDS_DataSub->first();
    f.CDS_DataSub->edit();
    // A price typed over the looked-up one. The copy has to carry 88, not look the price up again.
    f.CDS_DataSub->fieldByName("B_PRICE")->setAsFloat(88);
    f.CDS_DataSub->post();
    f.saveButton->click();

    // Meant for the copy button: the edit button opens the order without a box, and the copy is
    // then refused. The loan form stays silent in the same case.
    script.expectMessage("資料正在編輯中..");
    f.editButton->click();
    f.SBtnCopy->click();
    script.expectMessage("確定放棄編輯該筆資料", ui::Yes);
    f.cancelButton->click();

    // Pressed again while browsing. The copy is a new document being entered, with the placeholder
    // number, and is not stored until it is saved.
    f.SBtnCopy->click();
    data::ClientDataSet* m = f.CDS_DataMaster;
    EXPECT_EQ(m->state(), data::DataSetState::Insert);
    EXPECT_EQ(number(f), today() + "-XXXX");
    EXPECT_EQ(text(m, "CUST_CORP_ID"), "C01");
    EXPECT_EQ(text(m, "NOTE"), "每月固定");
    EXPECT_EQ(m->fieldByName("PRICE_NO")->asInteger(), 3) << "the source's level wins over the customer's";
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 2);
    f.CDS_DataSub->first();
    EXPECT_EQ(num(f.CDS_DataSub, "B_PRICE"), 88);
    EXPECT_EQ(num(f.CDS_DataSub, "V_QTY"), 2);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(OrderTest, SearchAsksBeforeDroppingAnEdit)
{
    DialogScript script;
    sales::TFormCustOrder& f = savedOrder();
    f.editButton->click();
    f.CDS_DataMaster->fieldByName("NOTE")->setAsString("未存的備註");
    // After a No the search dialog must not open, as no dialog is expected here.
    script.expectMessage("確定放棄編輯該筆資料", ui::No);
    f.SBtnSearch->click();
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit) << "the edit stays";
    EXPECT_EQ(text(f.CDS_DataMaster, "NOTE"), "未存的備註");

    // Two steps in this order: the Yes drops the edit, then the search opens. The dialog is closed
    // without a choice, so the form goes back to browsing the order.
    script.expectMessage("確定放棄編輯該筆資料", ui::Yes).expectDialog("FormSearchData", [](QDialog&) {
        return int(QDialog::Rejected);
    });
    f.SBtnSearch->click();
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(script.pending(), 0);
}

// First without the tool, which is only reported, then with a small shell script as the tool,
// whose scans are merged into the lines of the order.
TEST_F(OrderTest, HandheldScansAddToTheLines)
{
    DialogScript script;
    sales::TFormCustOrder& f = savedOrder();
    script.expectMessage("手持裝置外掛檔未安裝.!");
    f.SBtnPDT->click();

    // The tool writes what was scanned and ends; a code scanned twice adds up.
    testsupport::writeScans(dir + "/scans.xml", {{"P2", 3.0}, {"P3", 2.0}, {"P3", 1.0}});
    // The script waits 0.3 seconds before it writes the result, so the form has to wait for the
    // tool to end; reading at once would find no file. Its relative paths need the tool to be
    // started in the session folder.
    session->folder().write("brackwell", "#!/bin/sh\nsleep 0.3\ncp scans.xml temppdt.dat\n");
    // Set after the write, since a newly written file is not executable by itself.
    QFile::setPermissions(dir + "/brackwell", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    f.editButton->click();
    f.SBtnPDT->click();
    QStringList lines;
    data::forEachRow(*f.CDS_DataSub, [&] {
        lines << text(f.CDS_DataSub, "TEMPPRODID") + "×" + QString::number(num(f.CDS_DataSub, "V_QTY"));
    });
    // P1 was not scanned and stays at 2, P2 grows from 1 to 1 + 3 = 4, and P3 gets a new line with
    // 2 + 1 = 3.
    EXPECT_EQ(lines, QStringList({"P1×2", "P2×4", "P3×3"}));
    os::IniFile ini(dir + "/Brackwell.ini");
    // The default -1 differs from both expected values, so a missing key cannot pass for a written
    // one.
    EXPECT_EQ(ini.readInt("PDTData", "MODE", -1), 0);
    EXPECT_EQ(ini.readInt("PDTData", "CLASS", -1), 1);
    EXPECT_EQ(script.pending(), 0);
}

// The same address is confirmed twice. The second time must not add a row, so the count stays at
// 1.
TEST_F(OrderTest, DeliveryAddressIsKeptOncePerCustomer)
{
    DialogScript script;
    sales::TFormCustOrder& f = savedOrder();
    f.editButton->click();
    f.CDS_DataMaster->fieldByName("FR_ADDRESS")->setAsString("台北市中山路1號");
    f.CDS_DataMaster->fieldByName("FR_NAME")->setAsString("陳先生");
    for (int i = 0; i < 2; ++i) {
        // Queued inside the loop because each press asks again, also when the address is already
        // kept.
        script.expectMessage("確定該筆資料加入常用送貨資料", ui::Yes);
        f.SBtnSaveFrei->click();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTOMER_FREI WHERE CORP_ID = 'C01'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT FR_NAME FROM CUSTOMER_FREI WHERE CORP_ID = 'C01'").toString(), "陳先生");
    EXPECT_EQ(script.pending(), 0);
}

// The page shows only when the marker file is in the session folder, so one form is opened before
// the file is written and one after it.
TEST_F(OrderTest, WebOrderPageNeedsItsMarkerAndListsThePayment)
{
    DialogScript script;
    {
        sales::TFormCustOrder& f = openOrder();
        EXPECT_FALSE(f.documentPages->isTabVisible(f.documentPages->indexOf(f.webOrderPage)));
    }
    // The file is empty: being there is enough.
    session->folder().write("Venmarch.txt", "");
    sales::TFormCustOrder& f = savedOrder();
    EXPECT_TRUE(f.documentPages->isTabVisible(f.documentPages->indexOf(f.webOrderPage)));
    // The six labels are listed even though no payment is stored yet; the values are put behind
    // them later.
    ASSERT_EQ(f.ListBoxPayed->count(), 6);
    EXPECT_EQ(f.ListBoxPayed->item(0)->text(), "帳號末碼:");
    EXPECT_EQ(f.ListBoxPayed->item(5)->text(), "聯絡電話:");

    // Written behind the form's back once the order has its number, which links the payment and
    // the assembly order to it.
    exec("INSERT INTO CUSTORDER_MASTER2 (MASTERBILLID, LAST5, PAY_AMT) VALUES (?, '12345', '625')", {number(f)});
    exec("INSERT INTO ASMPROD_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('AS1', 'BB', ?)", {number(f)});
    // The refresh and the move to the last record make the form read the payment and the assembly
    // order for the order again.
    f.CDS_DataMaster->refresh();
    f.CDS_DataMaster->last();
    EXPECT_EQ(f.ListBoxPayed->item(0)->text(), "帳號末碼:12345");
    EXPECT_EQ(f.ListBoxPayed->item(2)->text(), "匯款金額:625");
    EXPECT_EQ(f.Ed_AsmBillID->text(), "AS1") << "the assembly order made from it";
    EXPECT_EQ(script.pending(), 0);
}

// The code cell's pickers answer the keyboard and a double click as they answer its ellipsis: a double
// click on a line's code shows the code menu, and so does Ctrl+Enter in the open code cell, where the
// picked pack then replaces the half-typed code and the line goes on at its quantity, as after a code
// typed and entered.
TEST_F(OrderTest, CtrlEnterAndDoubleClickOnTheCodeOpenTheCodeMenu)
{
    DialogScript script;
    sales::TFormCustOrder& f = openOrder();
    // Key presses go to the widget with the focus, so the form has to be a real active window
    // before the grid can open its cell editor.
    f.setKind(ui::FormKind::TopLevel);
    QApplication::setActiveWindow(&f);
    f.activateWindow();
    f.newButton->click();
    f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
    f.enterLine("P2", 1);
    f.enterLine("P3", 1);

    f.CDS_DataSub->first();
    // Row 0, column 1 is the code cell of the P2 line. visualRect is in viewport coordinates, so
    // the click is sent to the viewport and not to the grid.
    const QRect cell = f.linesGrid->visualRect(f.linesGrid->model()->index(0, 1));
    QTest::mouseDClick(f.linesGrid->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.PopupMenuProd->isVisible()) << "a double click on the code";
    // The double click belongs to the menu; it must not open the cell editor as well.
    EXPECT_FALSE(f.linesGrid->isEditingCell());
    f.PopupMenuProd->hide();

    // The clerk starts typing a code, then asks for the pack list instead.
    f.linesGrid->editField("TEMPPRODID");
    ASSERT_TRUE(f.linesGrid->isEditingCell());
    // The typed P goes into the open editor and is not posted. It has to be gone once the pack is
    // picked.
    QTest::keyClicks(QApplication::focusWidget(), "P");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.PopupMenuProd->isVisible()) << "Ctrl+Enter in the open cell";
    script.expectDialog("TFormSearchData", [](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        data::ClientDataSet* packs = d.resultGrid->dataModel()->dataSet();
        EXPECT_TRUE(packs->locate("PACK_BARCODE", "PK-P1-12"));
        // locate moves the data set to the pack; the grid row is then set from the data set's
        // position, so OK returns that row wherever the list puts it.
        d.resultGrid->setCurrentIndex(d.resultGrid->model()->index(packs->currentIndex(), 0));
        d.BTCMDOK->click();
        return d.result();
    });
    f.PopupMenuProd->actions().at(1)->trigger(); // 包裝查詢
    // Triggering the action from code does not close the popup as a click would, and an open popup
    // would keep the keyboard.
    f.PopupMenuProd->hide();
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.linesGrid->isEditingCell());
    EXPECT_EQ(text(f.CDS_DataSub, "TEMPPRODID"), "PK-P1-12") << "the pick replaced the typed P";
    EXPECT_EQ(f.linesGrid->selectedField()->fieldName(), "V_QTY");
    EXPECT_TRUE(f.linesGrid->isAncestorOf(QApplication::focusWidget()));
    // Enter accepts the quantity already on the line, 1, and leaves the cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    f.DBEditBillDate->setFocus(); // leaves the next cell Enter opened
    QCoreApplication::processEvents();
    f.CDS_DataSub->first();
    EXPECT_EQ(text(f.CDS_DataSub, "TEMPPRODID"), "PK-P1-12");
    EXPECT_EQ(text(f.CDS_DataSub, "V_UNIT"), "打");
    // One pack of 12 pieces: the line's quantity of 1 becomes 12 in QTY.
    EXPECT_EQ(num(f.CDS_DataSub, "QTY"), 12);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(OrderTest, HistoryShowsTheTenLatestSalesOfTheLinesProduct)
{
    DialogScript script;
    // Twelve sales, two more than the page shows. The day is padded to two digits, as in
    // 2026/01/03, so the dates also sort correctly as text.
    for (int day = 1; day <= 12; ++day)
        exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, BILL_DATE, CUST_CORP_ID, PROD_ID, TEMPPRODID, V_QTY) "
             "VALUES (?, ?, 'C01', 'P2', 'P2', ?)",
             {QString("BC%1").arg(day), QString("2026/01/%1").arg(day, 2, 10, QChar('0')), day});
    // Another customer's sale, newer than the twelve. Without the customer filter it would come
    // first and fail the date check below.
    exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, BILL_DATE, CUST_CORP_ID, PROD_ID) VALUES ('BCX', '2026/02/01', "
         "'C02', 'P2')");
    sales::TFormCustOrder& f = savedOrder();
    // The last line is P2, the product that the sales above were written for; the page follows the
    // current line.
    f.CDS_DataSub->last();
    f.documentPages->setCurrentWidget(f.historyPage);
    ASSERT_EQ(f.CDS_Story->recordCount(), 10) << "another customer's sale is not shown";
    f.CDS_Story->first();
    EXPECT_EQ(text(f.CDS_Story, "BILL_DATE"), "2026/01/12") << "newest first";
    exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, BILL_DATE, CUST_CORP_ID, PROD_ID) VALUES ('BCY', '2026/03/01', "
         "'C01', 'P2')");
    // The page is left and shown again, because the new sale is looked for when the page comes up,
    // not while it stays open.
    f.documentPages->setCurrentWidget(f.TabSheetLines);
    f.documentPages->setCurrentWidget(f.historyPage);
    f.CDS_Story->first();
    EXPECT_EQ(text(f.CDS_Story, "BILL_DATE"), "2026/03/01") << "read again each time the page shows";
    EXPECT_EQ(script.pending(), 0);
}

// Typed as P1, P2, P3, the lines have the places C-01, A-07 and B-03. After the sort button they
// have to be stored as P2, P3, P1, so the save gives them keys in the sorted order.
TEST_F(OrderTest, StoragePlaceOrderIsTheStoredOrder)
{
    DialogScript script;
    // The places are set before the lines are entered, so that the lines can take them from the
    // product.
    exec("UPDATE PRODUCT2 SET PUT_ID = 'C-01' WHERE PROD_ID = 'P1'");
    exec("UPDATE PRODUCT2 SET PUT_ID = 'A-07' WHERE PROD_ID = 'P2'");
    exec("UPDATE PRODUCT2 SET PUT_ID = 'B-03' WHERE PROD_ID = 'P3'");
    sales::TFormCustOrder& f = openOrder();
    f.newButton->click();
    f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
    for (const char* code : {"P1", "P2", "P3"})
        f.enterLine(code, 1);
    f.SBtnPutReSort->click();
    f.saveButton->click();
    // No document number is needed in the query, since this test stores a single order.
    db::Query q(conn(), "SELECT PUT_ID FROM CUSTORDER_DETAIL ORDER BY KEYINTIME");
    q.open();
    QStringList places;
    while (q.next())
        places << q.asString(0);
    EXPECT_EQ(places, QStringList({"A-07", "B-03", "C-01"}));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(OrderTest, LineGridLayoutIsSavedForTheNextOpeningAndReset)
{
    DialogScript script;
    // Lists the hidden columns of a form's line grid; an empty list means that each column is
    // shown.
    auto hidden = [](sales::TFormCustOrder& f) {
        QStringList fields;
        for (const widgets::ColumnLayout& c : f.linesGrid->layout())
            if (!c.visible)
                fields << c.field;
        return fields;
    };
    sales::TFormCustOrder& first = openOrder();
    ASSERT_EQ(first.lineColumnList->count(), int(first.linesGrid->layout().size()));
    // The position found in the grid layout is used in the check list too, so both have to run in
    // the same order; the equal counts above are the first sign of that.
    int name = 0;
    while (first.linesGrid->layout().at(size_t(name)).field != QLatin1String("V_NAME"))
        ++name;
    first.lineColumnList->item(name)->setCheckState(Qt::Unchecked); // 商品名稱
    // The open grid follows the check mark at once. Saving is needed only for forms opened later,
    // which the next check covers with a second form.
    EXPECT_EQ(hidden(first), QStringList{"V_NAME"});
    script.expectMessage("請離開後重新進入系統..!");
    first.SBtnGridSave->click();
    EXPECT_EQ(hidden(openOrder()), QStringList{"V_NAME"});

    script.expectMessage("請離開後重新進入系統..!");
    // The reset is pressed on the first form, but its effect is checked on a new one, which reads
    // the stored layout.
    first.SBtnGridReset->click();
    sales::TFormCustOrder& reset = openOrder();
    EXPECT_TRUE(hidden(reset).isEmpty());
    EXPECT_EQ(reset.lineColumnList->item(name)->checkState(), Qt::Checked);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(OrderTest, HeaderPickersAndTheProductLink)
{
    exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME, CUST_CORP_ID) VALUES ('PJ1', '新廠工程', 'C02')");
    QStringList opened;
    // Replaces the global link to the main window with one that records the class and title asked
    // for, so that no product form is opened. It refers to the local list, so it is taken out
    // again at the end of the test.
    core::setMainWindowLink(
        {[&](const QString&, const QString&, const QString& cls, const QString& title) { opened << cls + ' ' + title; },
         {}});
    DialogScript script;
    sales::TFormCustOrder& f = savedOrder();
    // Browsing: the pickers do nothing.
    emit f.partyBox->dblClicked();
    f.findChild<QToolButton*>("SpeedButton5")->click();
    f.editButton->click();
    script.expectDialog("FormSearchData", [](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        d.resultGrid->setCurrentIndex(d.resultGrid->model()->index(1, 0)); // C02
        d.BTCMDOK->click();
        return d.result();
    });
    // The customer is chosen before the project, because the project search below lists only that
    // customer's projects.
    emit f.partyBox->dblClicked();
    EXPECT_EQ(text(f.CDS_DataMaster, "CUST_CORP_ID"), "C02");
    EXPECT_EQ(text(f.CDS_DataMaster, "CUST_CORP_NAME"), "小林超市");
    // The project search lists the customer's projects.
    script.expectDialog("FormSearchData", [](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        // PJ1 belongs to C02 and is the only project in the list.
        EXPECT_EQ(d.resultGrid->model()->rowCount(), 1);
        d.resultGrid->setCurrentIndex(d.resultGrid->model()->index(0, 0));
        d.BTCMDOK->click();
        return d.result();
    });
    emit f.DBEditProject->dblClicked();
    EXPECT_EQ(text(f.CDS_DataMaster, "PROJ_ID"), "PJ1");
    script.expectDialog("TFormGetDate", [](QDialog& dlg) {
        auto& d = static_cast<core::TFormGetDate&>(dlg);
        d.calendar->setSelectedDate(QDate(2026, 5, 6));
        d.okButton->click();
        return d.result();
    });
    f.findChild<QToolButton*>("SpeedButton5")->click();
    EXPECT_EQ(text(f.CDS_DataMaster, "BILL_DATE"), "2026/05/06");

    f.CDS_DataSub->first();
    f.SBtnProdQOpen->click();
    // The title carries the target's menu item 28 and, after it, the order's kind BB and the
    // current line's code P1 as parameters.
    EXPECT_EQ(opened, QStringList{"TFormProduct 28<商品基本資料維護>&sourcetype=BB&sourceid=P1&action=5"});
    EXPECT_EQ(script.pending(), 0);
    core::setMainWindowLink({});
}

TEST_F(OrderTest, AddDeductPickerAddsARowPerMarkedItem)
{
    // Emptied first, so that the list holds the three items below and the rows 0, 1 and 2 are
    // known.
    exec("DELETE FROM PLUS_ITEM");
    exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, P_M) VALUES ('01', '運費', '+')");
    exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, P_M) VALUES ('02', '安裝費', '+')");
    exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, P_M) VALUES ('03', '折讓', NULL)");
    DialogScript script;
    sales::TFormCustOrder& f = savedOrder();
    f.editButton->click();
    script.expectDialog("FormSearchData", [](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        // Making each row current in turn marks it, so OK gives back all three and not just the
        // last.
        for (int r : {0, 1, 2})
            d.resultGrid->setCurrentIndex(d.resultGrid->model()->index(r, 0));
        d.BTCMDOK->click();
        return d.result();
    });
    // The clerk asks for the picker from the item cell of the empty add/deduct grid: Down starts a
    // row there, Ctrl+Enter opens the list.
    f.documentPages->setCurrentWidget(f.TabSheetPlus);
    f.DBGridDataPlus->setFocus();
    QTest::keyClick(f.DBGridDataPlus, Qt::Key_Down);
    ASSERT_EQ(f.DBGridDataPlus->currentIndex().column(), 0);
    QTest::keyClick(f.DBGridDataPlus, Qt::Key_Return, Qt::ControlModifier);
    QStringList rows;
    data::forEachRow(*f.CDS_DataPlus,
                     [&] { rows << text(f.CDS_DataPlus, "PLUS_ITEMNAME") + text(f.CDS_DataPlus, "P_M"); });
    // The rows come in the order of the list. The item stored without a sign is shown with a
    // minus, which agrees with an empty sign deducting.
    EXPECT_EQ(rows, QStringList({"運費+", "安裝費+", "折讓-"}));
    EXPECT_EQ(script.pending(), 0);
}

// The file content is split into two literals because a hex escape takes every hex digit that
// follows it: the E would become part of the escape. The length 11 is 1 byte plus the 10
// characters of the second literal.
TEST_F(OrderTest, AHandheldToolThatCannotStartIsReported)
{
    DialogScript script;
    sales::TFormCustOrder& f = savedOrder();
    // Present and executable, but no program the system can start.
    session->folder().write("brackwell", QByteArray("\x7f"
                                                    "ELF broken",
                                                    11));
    QFile::setPermissions(dir + "/brackwell", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f.editButton->click();
    script.expectMessage("Unable to run ");
    f.SBtnPDT->click();
    // A tool that does not start leaves the lines of the order as they were.
    EXPECT_EQ(f.CDS_DataSub->recordCount(), 2);
    EXPECT_EQ(script.pending(), 0);
}

// Ctrl+F4 on a document in the frame with the focus in its lines: the form asks, No keeps it with its
// lines, Yes closes it and nothing of the order is stored.
TEST_F(OrderTest, CtrlF4AsksBeforeClosingAnOrderBeingTyped)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    // Installed before the form is added, so that the area handles the form and its keys from the
    // start.
    ui::installMdiHooks(area);
    main.show();
    QApplication::setActiveWindow(&main);
    // The pointer turns null when the form is destroyed, which is how the test sees the close
    // without touching a deleted object.
    QPointer<sales::TFormCustOrder> f(
        static_cast<sales::TFormCustOrder*>(ui::createFormByClassName(QStringLiteral("TFormCustOrder"))));
    f->setCaption(QStringLiteral("app=41<訂購單據維護>"));
    ui::addMdiChild(area, f);
    // Runs the form's timer step directly, so the test need not wait for it.
    f->fireFormTimer();
    DialogScript script;
    f->newButton->click();
    f->CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
    f->enterLine("P1", 2);
    f->linesGrid->setFocus();
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);

    script.expectMessage("確定關閉", ui::No);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // Asserted, not just expected: the following lines use the form and would fail badly on a null
    // pointer.
    ASSERT_TRUE(f);
    EXPECT_EQ(f->CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_GE(f->CDS_DataSub->recordCount(), 1);

    script.expectMessage("確定關閉", ui::Yes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    // Objects given to deleteLater are not removed by processEvents here, since no event loop is
    // running; the deferred deletes have to be sent explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f);
    // The frame's sub-window has to go with the form, or an empty window would stay behind in the
    // area.
    EXPECT_EQ(area->subWindowList().size(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTORDER_MASTER").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTORDER_DETAIL").toInt(), 0);
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

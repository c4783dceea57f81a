// The sale form's less travelled paths on a database made by the program: a product on several
// lines, a failed save saved again, header changes after the lines, typed quotes, cancel, delete
// and the point row, pack quantities against the stock, lines inserted before others.
#include "SaleFixture.h"

#include "core/document/DocumentForm.h"
#include "platform/Errors.h"
#include "platform/data/MasterDetail.h"
#include "platform/ui/Dispatcher.h"
#include "support/DialogScript.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace saletest {

using testsupport::DialogScript;

// The two saves are told apart by arithmetic: the first takes 2 + 3 + 24 = 29 units from 100, the
// second must give those back and take 5 + 24 = 29 again. A resave that did not undo the first
// would leave 42 instead of 71.
TEST_F(SaleTest, OneProductOnSeveralLinesChainsTheLedgerAndAResaveMovesStockOnce)
{
    // The stock row has to exist with a known quantity before the sale is saved, as the checks
    // below compare against this 100.
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'A1', 100)");
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.enterLine("P1", 2);
    f.enterLine("P1", 3);
    f.enterLine("PK-P1-12", 1);
    // The cursor is still on the pack line just entered, so the free quantity lands there. One
    // sold pack and one free pack of 12 take 24 single units.
    f.CDS_DataSub->edit();
    f.CDS_DataSub->fieldByName("V_GIVE_QTY")->setAsFloat(1);
    f.CDS_DataSub->post();
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    EXPECT_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID='P1' AND STOCK_ID='A1'").toDouble(),
              100 - 2 - 3 - 24);
    // Each line starts from the previous line's end, free goods leave with the sold ones.
    db::Query q(conn(), "SELECT BEFORE_QTY, END_QTY FROM PROD_CHGDATA WHERE MASTERBILLID = ? ORDER BY KEYINTIME");
    // Parameters of this query count from 0, and the value is bound before open() runs the
    // statement.
    q.bind(0, number);
    q.open();
    QStringList chain;
    while (q.next())
        chain << QStringLiteral("%1>%2").arg(q.asFloat(0)).arg(q.asFloat(1));
    // The ledger chain begins at 0 although the stock row holds 100: the first line reads its
    // start from the product's ledger, which has no earlier entry here, and not from NOW_QTY.
    EXPECT_EQ(chain.join(' '), "0>-2 -2>-5 -5>-29");
    f.editButton->click();
    f.CDS_DataSub->first();
    f.CDS_DataSub->edit();
    f.CDS_DataSub->fieldByName("V_QTY")->setAsFloat(5);
    f.CDS_DataSub->post();
    f.CDS_DataSub->next();
    // The answer must be queued before the click, because the question comes up while click() is
    // still running. The cursor stands on the second P1 line, so that is the one removed.
    script.expectMessage("確定刪除該筆資料?", ui::Yes);
    f.deleteLineButton->click();
    f.saveButton->click();
    EXPECT_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID='P1' AND STOCK_ID='A1'").toDouble(), 100 - 5 - 24);
    EXPECT_EQ(stored("CUSTSALE_DETAIL", number), 2);
    // Two ledger rows for two lines show that the resave replaced the three rows of the first save
    // and did not add to them.
    EXPECT_EQ(stored("PROD_CHGDATA", number), 2);
    // Zero pending means that the expected dialog really appeared; without this check a question
    // that was silently skipped would go unnoticed.
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, AFailedSaveStaysOpenAndTheNextSaveStoresEveryLine)
{
    exec("CREATE EXCEPTION E_PROBE 'injected'");
    // The trigger lets the first line through with quantity 1 and raises on the second with 7, so
    // the save breaks halfway, after some rows have already been sent. It needs E_PROBE to exist
    // first.
    exec("CREATE TRIGGER T_PROBE FOR CUSTSALE_DETAIL BEFORE INSERT AS BEGIN IF (NEW.V_QTY = 7) THEN EXCEPTION E_PROBE; "
         "END");
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.enterLine("P1", 1);
    f.enterLine("P2", 7);
    script.expectMessage("資料存檔失敗..!");
    f.saveButton->click();
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert) << "nothing is lost";
    // The header must be gone as well as the lines, which holds only if header and lines are
    // written in one transaction that is rolled back together.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER").toInt(), 0);
    // The failed sale is corrected in place: last() reaches the P2 line, and 6 passes the trigger,
    // which is still active.
    f.CDS_DataSub->last();
    f.CDS_DataSub->edit();
    f.CDS_DataSub->fieldByName("V_QTY")->setAsFloat(6);
    f.CDS_DataSub->post();
    f.saveButton->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER").toInt(), 1);
    // Two rows, not three: the P1 line sent during the failed attempt was rolled back and is
    // stored once by the second save.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_DETAIL").toInt(), 2);
    EXPECT_EQ(script.pending(), 0);
}

// Line and ledger rows carry copies of header values. Here the customer and date change after the
// line is posted, so copies taken when the line was entered would be out of date at the save.
TEST_F(SaleTest, LinesAndLedgerTakeTheHeaderAsSaved)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.enterLine("P1", 1);
    f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C02");
    f.CDS_DataMaster->fieldByName("BILL_DATE")->setAsString("2026/01/05");
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    // The sale has a single line, so MAX simply returns that row's value; the same goes for the
    // two ledger queries below.
    EXPECT_EQ(scalar("SELECT MAX(CUST_CORP_ID) FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ?", {number}).toString(),
              "C02");
    EXPECT_EQ(scalar("SELECT MAX(BILL_DATE) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toString(),
              "2026/01/05");
    EXPECT_EQ(scalar("SELECT MAX(CORP_ID) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toString(), "C02");
    // The document number contains the bill date, 2026/01/05 as 20260105, so it has to be formed
    // from the date as it stands at the save, not from the one the new sale opened with.
    EXPECT_TRUE(number.startsWith("BC20260105")) << number.toStdString();
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, TypedQuotesAreDataAndACancelledSaleLeavesNothing)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    // If the typed code were pasted into the SQL text, its OR '1'='1' would match products and no
    // error would come. The message quoting the whole input shows that it was looked up as one
    // literal code.
    script.expectMessage("商品條碼或編號[P1' OR '1'='1]錯誤...!");
    // guarded() gives false when the action inside ended in an error, which it has by then shown
    // as a message; the search further down expects true, meaning no error.
    EXPECT_FALSE(ui::guarded([&] { f.enterLine("P1' OR '1'='1", 1); }));
    // The refused entry leaves its line open, so it is cancelled before the next product is
    // entered.
    f.CDS_DataSub->cancel();
    f.enterLine("P1", 1);
    script.expectMessage("確定放棄編輯該筆資料  ?", ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_DETAIL").toInt(), 0);
    // A lone quote would end an SQL string early and make the statement fail, so a search that
    // completes shows the text is handled as data.
    f.searchText->setText("x'y");
    ui::Key enter;
    enter.key = Qt::Key_Return;
    EXPECT_TRUE(ui::guarded([&] { f.searchTextKeyDown(enter); }));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, PastedTextLongerThanItsColumnIsRefusedNamingTheField)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.enterLine("P1", 1);
    f.show();
    // Keyboard focus needs a visible, active window; without show() and this call, setFocus() and
    // the simulated Ctrl+V might not reach the box.
    QApplication::setActiveWindow(&f);
    // Each case pairs a control with the header field behind it and that field's length in
    // characters.
    struct Case {
        const char* control;
        const char* field;
        int size;
    };
    // A line edit and an editable combo box: every control writes what was typed the same way.
    const Case cases[] = {{"DBEditNote", "NOTE", 100}, {"DBEditSourceId", "SOURCE_ID", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        auto* combo = f.findChild<QComboBox*>(c.control);
        // An editable combo box keeps its text in an inner line edit, so both kinds of control can
        // be driven as a QLineEdit. The combo is tried first, and lineEdit() is null for a combo
        // that is not editable, which the assertion catches.
        QLineEdit* box = combo ? combo->lineEdit() : f.findChild<QLineEdit*>(c.control);
        ASSERT_NE(box, nullptr);
        box->setFocus();
        // One character more than fits, 101 and 21. The character takes several bytes in UTF-8, so
        // the limit is tested in characters and not in bytes.
        const QString text(c.size + 1, QChar(u'備'));
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), text) << "the paste is shown whole";
        const data::Field* field = f.CDS_DataMaster->fieldByName(c.field);
        // The expected text is built from the field's own label and length, so the message must
        // name the field that refused the paste.
        script.expectMessage(platform::tooLongMessage(field->displayLabel(), c.size));
        // The pasted text is still pending in the box here, and the save has to pass it to the
        // field first. That is where the refusal arises, before anything is written to the
        // database.
        f.saveButton->click();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER").toInt(), 0);
        EXPECT_EQ(script.pending(), 0);
        // The field was empty before the paste, so going back to it empties the box. This also
        // leaves the sale clean for the next case, which uses the same form.
        EXPECT_EQ(box->text(), QString()) << "the box shows the field again";
        EXPECT_EQ(field->asString(), QString()) << "nothing of it was kept";
    }

    // A paste that fits is stored whole.
    auto* note = f.findChild<QLineEdit*>("DBEditNote");
    // Exactly 100 characters, the largest length the column takes, on the same sale that was
    // refused twice above.
    const QString text(100, QChar(u'備'));
    note->setFocus();
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(note, Qt::Key_V, Qt::ControlModifier);
    f.saveButton->click();
    EXPECT_EQ(scalar("SELECT NOTE FROM CUSTSALE_MASTER").toString(), text);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, TheDiscountRateOfAProductWithoutSuggestedPriceCountsItAsOne)
{
    DialogScript script;
    product("P9", "", "無建議售價", 0, 10);
    // P9 gets a NULL price and P0 a price of 0, since the two must give different results.
    exec("UPDATE PRODUCT SET SALE_PRICE = NULL WHERE PROD_ID = 'P9'");
    exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, UNIT_ID, SALE_PRICE) VALUES ('P0', '零售價', '支', 0)");
    sales::TFormCustSale& f = newSale();
    // The rate is price / suggested price * 100. A NULL suggested price counts as 1, so 80 / 1 *
    // 100 = 8000; a price of 0 gives 0 and avoids the division; P1 at 100 gives 80.
    struct Case {
        const char* product;
        double rate; // at a price of 80
    };
    for (const Case& c : {Case{"P9", 8000}, Case{"P0", 0}, Case{"P1", 80}}) {
        f.enterLine(c.product, 1, {{"B_PRICE", 80.0}});
        EXPECT_DOUBLE_EQ(num(f.CDS_DataSub, "DISCOUNT_RATE"), c.rate) << c.product;
    }
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, AResaveKeepsTheCreationStampAndADuplicateInvoiceOnlyWarns)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.CDS_DataMaster->fieldByName("INVOICE_NUM")->setAsString("AB12345678");
    f.enterLine("P1", 1);
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    // The stamp is altered behind the form's back to values the program would not write itself, so
    // a resave that stamped the row anew would show. The refresh that follows brings the form in
    // line with the changed row.
    exec("UPDATE CUSTSALE_MASTER SET CR_DATETIME = '2020/01/01 00:00:00', CR_USER = 'OLD' WHERE MASTERBILLID = ?",
         {number});
    f.CDS_DataMaster->refresh();
    f.editButton->click();
    f.CDS_DataMaster->fieldByName("NOTE")->setAsString("x");
    f.saveButton->click();
    EXPECT_EQ(scalar("SELECT CR_USER FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toString(), "OLD");
    f.newButton->click();
    f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
    // The check runs as soon as the field is set, so the message is queued before the assignment.
    // It names the first sale, which already holds this invoice number.
    script.expectMessage("發票號碼已輸入於銷貨單號" + number);
    f.CDS_DataMaster->fieldByName("INVOICE_NUM")->setAsString("AB12345678");
    // The number stays in the field: the duplicate is reported but not refused.
    EXPECT_EQ(text(f.CDS_DataMaster, "INVOICE_NUM"), "AB12345678");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, CashIsLimitedByTheReceivableAfterTheSubsidy)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.enterLine("P1", 10); // 1050
    f.CDS_DataSub->edit();
    // The subsidy is per unit, 5 * 10 = 50, and is taken off the total: 1050 - 50 = 1000
    // receivable.
    f.CDS_DataSub->fieldByName("G_PRICE")->setAsFloat(5); // subsidy 50
    f.CDS_DataSub->post();
    data::ClientDataSet* m = f.CDS_DataMaster;
    EXPECT_EQ(num(m, "TOTAL_MONEY"), 1050);
    EXPECT_EQ(num(m, "TOTAL_GAMT"), 50);
    EXPECT_EQ(num(m, "TOTAL_SURPLUS"), 1000);
    m->fieldByName("NOW_PAY")->setAsFloat(1000);
    EXPECT_EQ(num(m, "SURPLUS"), 0);
    script.expectMessage("現收金額不可大於應收總額..!");
    // 1001 is still below the total of 1050, so its refusal shows that the limit is the receivable
    // after the subsidy. The 1000 above, exactly at the limit, is accepted and leaves a surplus of
    // 0.
    EXPECT_FALSE(ui::guarded([&] { m->fieldByName("NOW_PAY")->setAsFloat(1001); }));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, AnEmptyStoredApprovalLocksTheSale)
{
    DialogScript script;
    QString number;
    sales::TFormCustSale& f = savedSale(number);
    // The value is an empty string, not NULL, and it counts as approved. It is written straight to
    // the table with no refresh of the form, so the edit button has to look at the stored row.
    exec("UPDATE CUSTSALE_MASTER SET AGREE_YN = '' WHERE MASTERBILLID = ?", {number});
    script.expectMessage("◤" + number + "單號已覆核◢..!");
    f.editButton->click();
    // The refusal must come before the dataset enters edit mode, so the sale stays in browse
    // state.
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, CancelRestoresTheLinesAndDeleteTakesThePointsAndTheStockBack)
{
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P2', 'A1', 50)");
    // These switches are globals that outlive the form and this test, so they are set back to 0 at
    // the end; otherwise later sales would earn points too.
    core::iPoint_Open = 1;
    core::fRate_of_Point = 0.1;
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.enterLine("P2", 2); // profit (250-150)*2 = 200
    // Spent points are rows of a detail dataset of their own, beside the sale lines, and are
    // stored in CUSTSALE_PLUS by the same save.
    data::ClientDataSet* p = f.CDS_DataPlus;
    p->append();
    p->fieldByName("PLUS_ITEMID")->setAsString("ZZ");
    p->fieldByName("V_PLUS_AMT")->setAsFloat(5);
    p->post();
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    EXPECT_EQ(scalar("SELECT I_POINT FROM CUSTSALE_POINT WHERE MASTERBILLID = ?", {number}).toDouble(), 15)
        << "profit 200 at 0.1 a point, less the 5 spent";
    EXPECT_EQ(scalar("SELECT U_POINT FROM CUSTSALE_POINT WHERE MASTERBILLID = ?", {number}).toDouble(), 5);
    EXPECT_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID='P2'").toDouble(), 48);
    f.editButton->click();
    // The edit both adds a line and changes the existing one from 2 to 9, so the cancel has to
    // drop a new row and also restore an old one.
    f.enterLine("P2", 3);
    f.CDS_DataSub->first();
    f.CDS_DataSub->edit();
    f.CDS_DataSub->fieldByName("V_QTY")->setAsFloat(9);
    f.CDS_DataSub->post();
    script.expectMessage("確定放棄編輯該筆資料  ?", ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(f.CDS_DataSub->recordCount(), 1);
    EXPECT_EQ(num(f.CDS_DataSub, "V_QTY"), 2);
    // The header total must follow the restored lines: 2 * 250 = 500.
    EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_NETAMT"), 500);
    script.expectMessage("確定刪除該筆資料  ?", ui::Yes);
    f.deleteButton->click();
    // The delete returns the 2 units sold, 48 + 2 = 50. The point, ledger and spent-point rows of
    // the sale go with it.
    EXPECT_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID='P2'").toDouble(), 50);
    EXPECT_EQ(stored("CUSTSALE_POINT", number), 0);
    EXPECT_EQ(stored("PROD_CHGDATA", number), 0);
    EXPECT_EQ(stored("CUSTSALE_PLUS", number), 0);
    core::iPoint_Open = 0;
    core::fRate_of_Point = 0;
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, PacksCountSingleUnitsAgainstStockAndInsertedLinesKeepTheirPlace)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    // With this setting at 2, a line beyond the stock is refused outright. Nine packs of 12 stand
    // for 108 single units.
    core::iSal_lower_nowqty = 2;
    script.expectMessage("出貨量大於現有數量..!");
    EXPECT_FALSE(ui::guarded([&] { f.enterLine("PK-P1-12", 9); }));
    f.CDS_DataSub->cancel();
    // The global goes back to 0 before the lines below are entered, so the stock check does not
    // stop them.
    core::iSal_lower_nowqty = 0;
    // Copying is turned down while a sale is being edited, and the open sale carries on afterwards
    // as if the button had not been pressed.
    script.expectMessage("資料正在編輯中..");
    f.SBtnCopy->click();
    f.enterLine("P1", 1);
    f.enterLine("P3", 1);
    f.CDS_DataSub->first();
    // The new line goes in before the current one, here P1. Setting TEMPPRODID is what typing a
    // product code does, and the post completes the line.
    f.insertLineButton->click();
    f.CDS_DataSub->fieldByName("TEMPPRODID")->setAsString("P2");
    f.CDS_DataSub->post();
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    db::Query q(conn(), "SELECT PROD_ID FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ? ORDER BY KEYINTIME");
    q.bind(0, number);
    q.open();
    QStringList order;
    while (q.next())
        order << q.asString(0);
    // Lines are read back by KEYINTIME, so the line entered last must be stored with an earlier
    // key than P1. Keys given in order of entry would yield P1,P3,P2.
    EXPECT_EQ(order.join(","), "P2,P1,P3");
    f.CDS_DataSub->first();
    EXPECT_EQ(text(f.CDS_DataSub, "PROD_ID"), "P2");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, EachStockFormMovedToAStoreWithoutARowTakesItsGoodsAlong)
{
    // The clerk needs rights to the purchase, purchase return and sale return forms; the numbers
    // are those after app= in the captions below.
    for (int item : {31, 33, 37})
        session->grantAll(QStringLiteral("CLERK"), item);
    // B1 is set up as a store but gets no STORE_QTY row, so a save that only updated existing rows
    // would lose the goods moved there.
    exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('B1', '分倉')");
    exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, TAX_FLAG) VALUES ('S01', '大華工具', '1')");
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'A1', 100)");
    struct Case {
        const char* className;
        const char* caption;
        const char* partyField;
        const char* party;
        // The pack lines and the loose ones add up to 12 + 12 + 2 = 26 units of P1. Sales and
        // purchase returns take them out, sale returns and purchases bring them in.
        double moved; // a pack of 12, a free pack and 2 units, in (+) or out (-)
    };
    const Case cases[] = {{"TFormCustSale", "app=36<銷貨單據維護>", "CUST_CORP_ID", "C01", -26},
                          {"TFormCustSalebk", "app=37<銷退單據維護>", "CUST_CORP_ID", "C01", 26},
                          {"TFormPurchase", "app=31<進貨單據維護>", "SUPP_CORP_ID", "S01", 26},
                          {"TFormPurchasebk", "app=33<進退單據維護>", "SUPP_CORP_ID", "S01", -26}};
    // Gives the P1 stock as text such as "A1=74 B1=0". A store without a row does not appear, so a
    // missing row and a quantity of 0 can be told apart.
    auto stock = [&] {
        return testsupport::rowText(conn(), "SELECT LIST(STOCK_ID || '=' || CAST(NOW_QTY AS INTEGER), ' ') FROM "
                                            "(SELECT * FROM STORE_QTY WHERE PROD_ID = 'P1' ORDER BY STOCK_ID)");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        DialogScript script;
        // The previous case leaves a B1 row at 0, which would hide the missing-row path. A1 needs
        // no reset, as each case brings it back to 100.
        exec("DELETE FROM STORE_QTY WHERE STOCK_ID = 'B1'");
        auto& f = openForm<document::TFormDocument>(c.className, c.caption);
        f.newButton->click();
        f.CDS_DataMaster->fieldByName(c.partyField)->setAsString(c.party);
        f.enterLine("PK-P1-12", 1);
        f.CDS_DataSub->edit();
        f.CDS_DataSub->fieldByName("V_GIVE_QTY")->setAsFloat(1);
        f.CDS_DataSub->post();
        f.enterLine("P1", 2);
        f.saveButton->click();
        EXPECT_EQ(stock(), QStringLiteral("A1=%1").arg(100 + c.moved));

        // The header's store is the lines' store: the goods leave A1 and appear in B1.
        f.editButton->click();
        f.CDS_DataMaster->fieldByName("STOCK_ID")->setAsString("B1");
        f.saveButton->click();
        // The resave undoes the first posting in the old store and books it in the new one: for a
        // sale A1 goes from 74 to 100, and B1 gets a new row at -26.
        EXPECT_EQ(stock(), QStringLiteral("A1=100 B1=%1").arg(c.moved));

        script.expectMessage("確定刪除該筆資料", ui::Yes);
        f.deleteButton->click();
        // The delete reverses the goods in B1, where they were last booked, and leaves A1 alone;
        // the B1 row stays, at 0.
        EXPECT_EQ(stock(), "A1=100 B1=0");
        EXPECT_EQ(script.pending(), 0);
    }
}

} // namespace saletest

namespace saletest {

TEST_F(SaleTest, AStoredSaleEditedAgainSeesItsCustomersDiscountsAsTheyAreNow)
{
    exec("UPDATE CUSTOMER SET HISTPRICE_YN = 'N' WHERE CORP_ID = 'C01'");
    QString number;
    sales::TFormCustSale& f = savedSale(number);
    // The form has read C01's price facts for that sale; a class discount is given afterwards.
    exec("UPDATE PRODUCT SET PD_CLASSID = 'K' WHERE PROD_ID = 'P2'");
    // The discount reaches the line in two steps: P2 belongs to class K, and C01 has 80 for that
    // class.
    exec("INSERT INTO CUSTOMER_PDCLASS_DIS (CUST_CORP_ID, PD_CLASSID, PER_DIS) VALUES ('C01', 'K', 80)");
    // The same form instance is used again, so facts kept from the first sale would give the line
    // no class discount. Starting the edit has to read them afresh.
    f.editButton->click();
    f.enterLine("P2", 1);
    EXPECT_EQ(text(f.CDS_DataSub, "TEMPPRODID"), "P2");
    EXPECT_EQ(num(f.CDS_DataSub, "U_DIS"), 80);
}

} // namespace saletest

namespace saletest {

// A charge typed by its name alone, with no product code, is a line of the sale like any other: it
// is stored and counted, and moves no stock; only a line nothing was typed on is left out.
TEST_F(SaleTest, ALineWithoutACodeIsStoredAndMovesNoStock)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.enterLine("P1", 1);
    data::ClientDataSet* s = f.CDS_DataSub;
    s->append();
    // TEMPPRODID is left unset on purpose; name, quantity and price are enough for an amount of
    // 50.
    s->fieldByName("V_NAME")->setAsString("運費");
    s->fieldByName("V_QTY")->setAsFloat(1);
    s->fieldByName("B_PRICE")->setAsFloat(50);
    s->post();
    s->append(); // started and left as it was
    // 100 for P1 and 50 for the charge. The line just started adds nothing, and it is still open
    // when the save is clicked.
    EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_NETAMT"), 150);
    f.saveButton->click();
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    // NULLIF and COALESCE turn an empty or NULL code into '-', so either way of storing no code
    // passes. Two entries in the list also prove that the untouched third line was dropped.
    EXPECT_EQ(
        scalar(
            "SELECT LIST(COALESCE(NULLIF(TEMPPRODID, ''), '-') || ':' || V_NAME || ':' || CAST(AMT AS INTEGER), ' ') "
            "FROM "
            "(SELECT * FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ? ORDER BY KEYINTIME)",
            {number})
            .toString(),
        "P1:螺絲起子:100 -:運費:50");
    EXPECT_EQ(scalar("SELECT TOTAL_NETAMT FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 150);
    EXPECT_EQ(scalar("SELECT LIST(PROD_ID) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toString(), "P1");
    // The charge must not create a stock row under a blank product code either.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STORE_QTY WHERE PROD_ID = '' OR PROD_ID IS NULL").toInt(), 0);
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

// After a delete the form shows another document: its lines are that document's own, and a save of it
// stores them, not those of the document just deleted.
namespace saletest {

TEST_F(SaleTest, TheDocumentShownAfterADeleteHasItsOwnLines)
{
    struct Case {
        const char* name;
        bool copy; // the deleted sale was made by the copy button from the first one
    };
    for (const Case& c : {Case{"typed", false}, Case{"copied", true}}) {
        SCOPED_TRACE(c.name);
        // Each round starts without sales, so after the second sale is deleted the first is the
        // one left to show.
        exec("DELETE FROM CUSTSALE_DETAIL");
        exec("DELETE FROM CUSTSALE_MASTER");
        exec("DELETE FROM PROD_CHGDATA");
        testsupport::DialogScript script;
        sales::TFormCustSale& f = newSale(QStringLiteral("C02"));
        f.enterLine(QStringLiteral("P2"), 3);
        f.saveButton->click();
        const QString first = text(f.CDS_DataMaster, "MASTERBILLID");
        if (c.copy) {
            f.SBtnCopy->click();
        } else {
            f.newButton->click();
            f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
        }
        // The first sale holds P2 alone, while these codes belong to the second, so lines left
        // over from the deleted sale can be recognised by code as well as by count.
        f.enterLine(QStringLiteral("P1"), 1);
        f.enterLine(QStringLiteral("P3"), 2);
        f.saveButton->click();
        const QString second = text(f.CDS_DataMaster, "MASTERBILLID");
        // The checks below tell the two sales apart by number, so equal numbers would make them
        // meaningless.
        ASSERT_NE(first, second);

        script.expectMessage("確定刪除該筆資料", ui::Yes);
        f.deleteButton->click();
        ASSERT_EQ(stored("CUSTSALE_MASTER", second), 0);
        const QString shown = text(f.CDS_DataMaster, "MASTERBILLID");
        ASSERT_EQ(shown, first);
        EXPECT_EQ(f.CDS_DataSub->recordCount(), stored("CUSTSALE_DETAIL", shown))
            << "lines on screen under " << shown.toStdString();
        QStringList codes;
        // Comparing the codes covers what the count cannot: the right number of lines belonging to
        // the wrong sale.
        data::forEachRow(*f.CDS_DataSub, [&] { codes << text(f.CDS_DataSub, "TEMPPRODID"); });
        EXPECT_EQ(codes.join(' '), "P2");

        // Edited and saved as it is shown, the first sale keeps its one line and its total.
        f.editButton->click();
        // A save writes the lines the form holds under the number it shows, so stale lines would
        // now be stored as the first sale's own.
        f.saveButton->click();
        EXPECT_EQ(stored("CUSTSALE_DETAIL", first), 1);
        EXPECT_EQ(scalar("SELECT LIST(TEMPPRODID) FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ?", {first}).toString(),
                  "P2");
        EXPECT_EQ(script.pending(), 0);
    }
}

} // namespace saletest

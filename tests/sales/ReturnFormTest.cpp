// The sales return and the sales allowance on a real database: their menu items, totals with the
// outstanding amount below zero, the return's cash, profit, ledger rows, points and disassembly
// orders, and the allowance that moves nothing.
#include "SaleFixture.h"

#include "platform/os/IniFile.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/DataGrid.h"
#include "sales/FrmCustSaleDis.h"
#include "sales/FrmCustSalebk.h"
#include "support/DialogScript.h"

#include <QLineEdit>

namespace saletest {

using testsupport::DialogScript;

// Tests drive the forms through their own buttons and fields, then check the outcome twice: in the
// form's data sets and with SQL on the stored rows. SetUp() gives the clerk the two rights and ten
// P1 in store A1. newReturn() and newAllowance() hand back a form already in a new document with
// its customer set, so a test goes on with its lines, then saves, edits or deletes. TearDown()
// puts back the program-wide settings a test may have switched.
class ReturnTest : public SaleTest {
  protected:
    void SetUp() override
    {
        // The base part goes first, because the grants and the insert below work on the session
        // and database the fixture holds.
        SaleTest::SetUp();
        session->grantAll(QStringLiteral("CLERK"), 37);
        session->grantAll(QStringLiteral("CLERK"), 42);
        // The expected P1 stocks count from this row: a return of 2 must show 12, and a deleted
        // return must show 10 again.
        exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'A1', 10)");
    }
    void TearDown() override
    {
        // These are globals of the program, not of a form, so a value left here would reach the
        // next test.
        core::iPoint_Open = 0;
        core::iV_name_modify = 0;
        SaleTest::TearDown();
    }
    // The 37 in the parameter text is the menu item whose right SetUp() granted. The customer is
    // set through the field, so the form's own check runs on it; an unknown code would be refused
    // here as it is for C99 below.
    sales::TFormCustSalebk& newReturn(const QString& customer = QStringLiteral("C01"))
    {
        auto& f = openForm<sales::TFormCustSalebk>("TFormCustSalebk", "app=37<銷退單據維護>");
        f.newButton->click();
        f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString(customer);
        return f;
    }
    // Works like newReturn() with menu item 42. The form stays in editing, with no line entered
    // yet.
    sales::TFormCustSaleDis& newAllowance(const QString& customer = QStringLiteral("C01"))
    {
        auto& f = openForm<sales::TFormCustSaleDis>("TFormCustSaleDis", "app=42<銷貨折讓維護>");
        f.newButton->click();
        f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString(customer);
        return f;
    }
    // Looks in store A1 only. A test that books into another store has to read STORE_QTY itself,
    // as the one with store B1 does.
    double onHand(const char* product)
    {
        return scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = ? AND STOCK_ID = 'A1'",
                      {QString::fromLatin1(product)})
            .toDouble();
    }
    /// TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_TOTAMT, TOTAL_MONEY, TOTAL_SURPLUS and SURPLUS of the header.
    static QList<double> totals(data::ClientDataSet* m)
    {
        // The order is what the expected lists are written against. SURPLUS must stay last, since
        // the allowance test takes last() of a list as the stored outstanding amount.
        QList<double> v;
        for (const char* f :
             {"TOTAL_NETAMT", "TOTAL_TAXAMT", "TOTAL_TOTAMT", "TOTAL_MONEY", "TOTAL_SURPLUS", "SURPLUS"})
            v << num(m, f);
        return v;
    }
};

TEST_F(ReturnTest, MenuItemsOpenTheReturnAndTheAllowance)
{
    for (auto [item, expected] : {std::pair{37, "TFormCustSalebk"}, std::pair{42, "TFormCustSaleDis"}}) {
        const QString form = scalar("SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = ?", {item}).toString();
        // The menu row holds the name without its leading T, so FormCustSalebk becomes
        // TFormCustSalebk for the factory. className() in turn carries the namespace, which is why
        // the expected name gets "sales::" in front.
        std::unique_ptr<ui::Form> f(ui::createFormByClassName(QStringLiteral("T") + form));
        EXPECT_EQ(f->metaObject()->className(), QStringLiteral("sales::") + QLatin1String(expected)) << item;
        // Settled by later receipts only: no cash or allowance typed on the account page.
        for (const char* box : {"DBEditNowPay", "DBEditDiscount"})
            EXPECT_TRUE(f->findChild<QWidget*>(QLatin1String(box))->isHidden()) << item << box;
        // Neither prints labels; only the return takes goods from the handheld tool.
        EXPECT_TRUE(f->findChild<QWidget*>(QStringLiteral("SBtnBarcode"))->isHidden()) << item;
        // isHidden() reads the widget's own flag. isVisible() would be of no use, since it is
        // false for any child of a form that is not on screen.
        EXPECT_EQ(f->findChild<QWidget*>(QStringLiteral("SBtnPDT"))->isHidden(), item == 42) << item;
    }
}

TEST_F(ReturnTest, OnlyTheSaleLocksTheLineNameBySetting)
{
    core::iV_name_modify = 1; // 否: names are not to be changed
    // Finds the column by field name and not by position, so moving columns in a grid does not
    // upset the test.
    auto nameLocked = [](document::TFormDocument& f) {
        for (const widgets::GridColumn& c : f.linesGrid->dataModel()->columns())
            if (c.field == QLatin1String("V_NAME"))
                return c.readOnly;
        // Without this failure a missing column would return false and pass for an unlocked name
        // on the return and the allowance.
        ADD_FAILURE() << "no V_NAME column";
        return false;
    };
    // The sale is the control: it shows the setting is in force, without which the two unlocked
    // forms would prove nothing.
    EXPECT_TRUE(nameLocked(newSale()));
    EXPECT_FALSE(nameLocked(newReturn()));
    EXPECT_FALSE(nameLocked(newAllowance()));
}

TEST_F(ReturnTest, HandheldStartsUncheckedWithTheReturnsClass)
{
    DialogScript script;
    auto& f = newReturn();
    // No tool beside the program: it is started all the same, and the failed start is told.
    script.expectMessage(QStringLiteral("Unable to run ") + dir);
    // The expected message is registered before the click, because the failed start is reported
    // while click() is still running.
    f.SBtnPDT->click();
    // The default of -1 differs from both expected values. With a default of 0 the MODE check
    // below would pass even if the key had never been written.
    EXPECT_EQ(os::IniFile(dir + "/Brackwell.ini").readInt("PDTData", "CLASS", -1), 5);
    EXPECT_EQ(os::IniFile(dir + "/Brackwell.ini").readInt("PDTData", "MODE", -1), 0);
    EXPECT_EQ(f.CDS_DataSub->recordCount(), 0);
    // pending() counts the expected messages that have not come up, so zero at the end of a test
    // means each one was really shown.
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ReturnTest, ReturnIsACreditSavedWithItsLedgerRowAndCash)
{
    DialogScript script;
    auto& f = newReturn();
    data::ClientDataSet* m = f.CDS_DataMaster;
    EXPECT_EQ(text(m, "FLAG"), "銷貨退回單");
    EXPECT_EQ(text(m, "FLAG_ID"), "BD");
    f.enterLine("P1", 2);
    EXPECT_EQ(num(f.CDS_DataSub, "AMT"), 200);
    // Two P1 at 100 make 200 net, 5% tax adds 10, and the 210 is owed to the customer, so SURPLUS
    // carries it with a minus sign.
    EXPECT_EQ(totals(m), (QList<double>{200, 10, 210, 210, 210, -210}));
    m->fieldByName("NOW_PAY")->setAsFloat(50);
    // Cash lowers what is open and leaves the amounts before it alone: 210 - 50 = 160, again
    // negative in SURPLUS.
    EXPECT_EQ(totals(m), (QList<double>{200, 10, 210, 210, 160, -160}));
    f.saveButton->click();

    const QString number = "BD" + today() + "0001";
    // The number is the kind BD, the day and a four-digit counter. It is asserted because the
    // queries below look their rows up by it.
    ASSERT_EQ(text(m, "MASTERBILLID"), number);
    EXPECT_EQ(scalar("SELECT SURPLUS FROM CUSTSALEBK_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), -160);
    EXPECT_EQ(onHand("P1"), 12) << "the goods are back in the store";
    // Back at the running cost (no ledger yet: 0); the line's cost 60 only values them.
    QList<double> row;
    // A column name cannot be bound as a parameter, so it is put into the text while the number
    // stays bound. The temporary byte array lives until the whole expression ends, so the pointer
    // holds during the call.
    for (const char* column : {"QTY", "OUT_QTY", "NET_AMT", "END_QTY"})
        row << scalar(QStringLiteral("SELECT %1 FROM PROD_CHGDATA WHERE MASTERBILLID = ? AND FLAG_ID = 'BD'")
                          .arg(QLatin1String(column))
                          .toUtf8()
                          .constData(),
                      {number})
                   .toDouble();
    // The return is booked as an outflow of -2. NET_AMT is 2 x 60 = 120, and END_QTY is 2 and not
    // 12, because the ten in STORE_QTY were seeded without a ledger row.
    EXPECT_EQ(row, (QList<double>{2, -2, 120, 2}));

    // The cash paid back may be anything up to the total: 200 of 210, not only the 160 left.
    f.editButton->click();
    m->fieldByName("NOW_PAY")->setAsFloat(200);
    EXPECT_EQ(num(m, "NOW_PAY"), 200);
    script.expectMessage("現收金額不可大於應收總額..!");
    // 211 is one above the total of 210. guarded() gives false for the refused value, and the
    // field must then still hold the 200 set before.
    EXPECT_FALSE(ui::guarded([&] { m->fieldByName("NOW_PAY")->setAsFloat(211); }));
    EXPECT_EQ(num(m, "NOW_PAY"), 200);
    f.saveButton->click();
    // The first save had already brought 10 + 2 = 12. Booking again without taking the old
    // movement back would give 14 and a second ledger row.
    EXPECT_EQ(onHand("P1"), 12) << "a re-save moves the goods once";
    EXPECT_EQ(stored("PROD_CHGDATA", number), 1);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ReturnTest, ReturnRefusesUnknownCodesWithItsOwnTexts)
{
    DialogScript script;
    auto& f = newReturn();
    data::ClientDataSet* m = f.CDS_DataMaster;
    script.expectMessage("客戶代號錯誤..!");
    EXPECT_FALSE(ui::guarded([&] { m->fieldByName("CUST_CORP_ID")->setAsString("C99"); }));
    EXPECT_EQ(text(m, "CUST_CORP_ID"), "C01");
    // The whole text is compared, so a code put in front of it would fail. The sale's message does
    // carry the code, as in "NOBODY客戶代號錯誤..!".
    EXPECT_EQ(script.messages().back().text, "客戶代號錯誤..!") << "without the typed code";
    script.expectMessage("商品條碼或編號錯誤...!");
    EXPECT_FALSE(ui::guarded([&] { f.enterLine("NOPE", 1); }));
    EXPECT_EQ(script.messages().back().text, "商品條碼或編號錯誤...!");
    // The refusal interrupts enterLine(), so whatever line it had begun is dropped before the rows
    // are counted.
    f.CDS_DataSub->cancel();
    EXPECT_EQ(f.CDS_DataSub->recordCount(), 0) << "no line without a product";
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ReturnTest, PackLineProfitAndThePointsItTakesBack)
{
    DialogScript script;
    // Points are switched on and the balance stored before the form opens, so the box can show
    // 1000 from the start. At a rate of 1 a profit of 380 is worth 380 points.
    core::iPoint_Open = 1;
    core::fRate_of_Point = 1;
    exec("INSERT INTO CUSTSALE_POINT (MASTERBILLID, CUST_CORP_ID, I_POINT, U_POINT) VALUES ('BC1', 'C01', 1000, 0)");
    auto& f = newReturn();
    EXPECT_EQ(f.Ed_Point->text(), "1000");
    // A dozen at 1100 with a unit cost of 60: profit as on a sale, 1100 - 12 x 60.
    f.enterLine("PK-P1-12", 1);
    // One pack is entered, but the quantity is kept in single pieces, here 12.
    EXPECT_EQ(num(f.CDS_DataSub, "QTY"), 12);
    EXPECT_EQ(num(f.CDS_DataSub, "STD_PROFIT"), 380);
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    // The return writes a row of its own with negative points and leaves the sale's row BC1 as it
    // is: 1000 - 380 = 620.
    EXPECT_EQ(scalar("SELECT I_POINT FROM CUSTSALE_POINT WHERE MASTERBILLID = ?", {number}).toDouble(), -380);
    EXPECT_EQ(f.pointBalance("C01"), 620);

    // The delete takes the return's rows, its ledger rows and its points away together.
    script.expectMessage("確定刪除該筆資料", ui::Yes);
    f.deleteButton->click();
    for (const char* table : {"CUSTSALEBK_MASTER", "CUSTSALEBK_DETAIL", "CUSTSALE_POINT", "PROD_CHGDATA"})
        EXPECT_EQ(stored(table, number), 0) << table;
    // With the row of -380 gone the balance is 1000 again, and the stock falls from 22 back to 10.
    EXPECT_EQ(f.pointBalance("C01"), 1000);
    EXPECT_EQ(onHand("P1"), 10);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ReturnTest, ReturnedKitsAreTakenApartAndTheirOrdersGoWithTheReturn)
{
    DialogScript script;
    // Saving a return with kit lines makes disassembly orders, which need a right of their own
    // besides 37.
    session->grantAll(QStringLiteral("CLERK"), 130);
    exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, STK_QTY_YN, UNIT_ID, SALE_PRICE, MONEY_ID, MS_YN) VALUES "
         "('KIT', '工具組', 'Y', '組', 500, 'NTD', 'Y')");
    exec("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, AVG_COST) VALUES ('KIT', 300, 300, 300)");
    // One kit comes apart into 2 P1 and 1 P3; the expected stocks below follow from these two
    // rows.
    exec("INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_QTY, DIV_C) VALUES ('KIT', 'P1', 2, 1)");
    exec("INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_QTY, DIV_C) VALUES ('KIT', 'P3', 1, 1)");
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('KIT', 'A1', 0)");
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P3', 'A1', 0)");
    auto& f = newReturn();
    f.enterLine("KIT", 2);
    // enterLine() leaves its line current, so this edit adds one free kit to the two just entered.
    f.CDS_DataSub->edit();
    f.CDS_DataSub->fieldByName("V_GIVE_QTY")->setAsFloat(1);
    f.CDS_DataSub->post();
    // P2 is no kit. It is here to show that an ordinary line makes no order.
    f.enterLine("P2", 1);
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    auto orders = [&] {
        return scalar("SELECT COUNT(*) FROM OPENPROD_MASTER WHERE SOURCE_TYPE = 'BD' AND SOURCE_ID = ?", {number})
            .toInt();
    };
    ASSERT_EQ(orders(), 1) << "one order for the one kit line";
    const QString order = scalar("SELECT MASTERBILLID FROM OPENPROD_MASTER WHERE SOURCE_ID = ?", {number}).toString();
    // The free kit comes back too: 3 kits out of the store, their parts in.
    EXPECT_EQ(scalar("SELECT QTY FROM OPENPROD_SRCSUB WHERE MASTERBILLID = ?", {order}).toDouble(), 3);
    // The return brings 3 kits in and the order takes 3 out, which leaves 0. The parts rise by 3 x
    // 2 = 6 P1, from 10 to 16, and by 3 P3.
    EXPECT_EQ(onHand("KIT"), 0);
    EXPECT_EQ(onHand("P1"), 16);
    EXPECT_EQ(onHand("P3"), 3);

    // A re-save replaces the order; a second kit line gets its own.
    f.editButton->click();
    f.enterLine("KIT", 1);
    f.saveButton->click();
    EXPECT_EQ(orders(), 2);
    // The first order's number must be gone, which shows that the order was made anew and not
    // changed in place.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OPENPROD_MASTER WHERE MASTERBILLID = ?", {order}).toInt(), 0);
    // Four kits are back by now: 10 + 4 x 2 = 18.
    EXPECT_EQ(onHand("P1"), 18);

    // An approved disassembly order locks the return as its own form locks it.
    exec("UPDATE OPENPROD_MASTER SET AGREE_YN = 'Y'");
    // The update approved both orders, and the message names the lower number, hence MIN.
    script.expectMessage("◤" + scalar("SELECT MIN(MASTERBILLID) FROM OPENPROD_MASTER").toString() + "單號已覆核◢..!");
    f.deleteButton->click();
    EXPECT_EQ(orders(), 2);
    exec("UPDATE OPENPROD_MASTER SET AGREE_YN = 'N'");

    script.expectMessage("確定刪除該筆資料", ui::Yes);
    f.deleteButton->click();
    EXPECT_EQ(orders(), 0);
    // The orders' own ledger rows carry the kind AI and must go too, or the ledger would disagree
    // with the stocks below.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE FLAG_ID = 'AI'").toInt(), 0);
    EXPECT_EQ(onHand("KIT"), 0);
    EXPECT_EQ(onHand("P1"), 10);
    EXPECT_EQ(onHand("P3"), 0);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ReturnTest, AReturnedKitsPartsComeBackIntoTheReturnsStoreAndMoveWithIt)
{
    DialogScript script;
    session->grantAll(QStringLiteral("CLERK"), 130);
    exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('B1', '分倉')");
    exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, STK_QTY_YN, UNIT_ID, SALE_PRICE, MONEY_ID, MS_YN) VALUES "
         "('KIT', '工具組', 'Y', '組', 500, 'NTD', 'Y')");
    exec("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, AVG_COST) VALUES ('KIT', 300, 300, 300)");
    exec("INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_QTY, DIV_C) VALUES ('KIT', 'P3', 4, 1)");
    // Puts the stock rows into one text such as "P3@B1=12". Zero rows are left out, so a kit that
    // came in and went out again does not appear. The inner ORDER BY fixes the order, and COALESCE
    // turns the NULL that LIST gives for no rows into an empty text.
    auto stock = [&] {
        return testsupport::rowText(
            conn(), "SELECT COALESCE(LIST(PROD_ID || '@' || STOCK_ID || '=' || CAST(NOW_QTY AS "
                    "INTEGER), ' '), '') FROM (SELECT * FROM STORE_QTY WHERE PROD_ID IN ('KIT', 'P3') AND "
                    "NOW_QTY <> 0 ORDER BY PROD_ID, STOCK_ID)");
    };
    // Two kits and one free kit into a store that holds no row of the kit or its part.
    auto& f = newReturn();
    f.CDS_DataMaster->fieldByName("STOCK_ID")->setAsString("B1");
    f.enterLine("KIT", 2);
    f.CDS_DataSub->edit();
    f.CDS_DataSub->fieldByName("V_GIVE_QTY")->setAsFloat(1);
    f.CDS_DataSub->post();
    f.saveButton->click();
    // Two sold and one free kit of 4 parts each make 12.
    EXPECT_EQ(stock(), "P3@B1=12") << "the kits come back as their parts where they were returned";

    f.editButton->click();
    f.CDS_DataMaster->fieldByName("STOCK_ID")->setAsString("A1");
    f.saveButton->click();
    // Nothing may remain at B1: the re-save has to take the parts out of the old store before it
    // books them into the new one.
    EXPECT_EQ(stock(), "P3@A1=12");

    script.expectMessage("確定刪除該筆資料", ui::Yes);
    f.deleteButton->click();
    EXPECT_EQ(stock(), "");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ReturnTest, AllowanceCreditsAnAmountAndMovesNothing)
{
    DialogScript script;
    struct Case {
        const char* customer; // C01 adds tax, C02 includes it
        double amount;
        QList<double> totals;
    };
    const Case cases[] = {
        {"C01", 1000, {1000, 50, 1050, 1050, 1050, -1050}},
        // Tax included: the credit is the 10 typed, of which 0.48 rounds to no tax.
        {"C02", 10, {10, 0, 10, 10, 10, -10}},
    };
    for (const Case& k : cases) {
        auto& f = newAllowance(QString::fromLatin1(k.customer));
        data::ClientDataSet* s = f.CDS_DataSub;
        EXPECT_EQ(text(f.CDS_DataMaster, "FLAG"), "銷貨折讓單");
        f.enterLine("P1", 1);
        EXPECT_EQ(num(s, "B_PRICE"), 100) << "the customer's price is proposed";
        // An allowance has no quantity to speak of: the line stays at 1 and the amount is typed
        // over the proposed price.
        s->edit();
        s->fieldByName("B_PRICE")->setAsFloat(k.amount);
        s->post();
        EXPECT_EQ(num(s, "AMT"), k.amount);
        EXPECT_EQ(totals(f.CDS_DataMaster), k.totals) << k.customer;
        f.saveButton->click();
        const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
        // Just the start is compared, since the counter moves on with each pass of the loop.
        EXPECT_TRUE(number.startsWith("BE" + today()));
        EXPECT_EQ(stored("CUSTSALEDIS_DETAIL", number), 1);
        EXPECT_EQ(stored("PROD_CHGDATA", number), 0);
        EXPECT_EQ(scalar("SELECT SURPLUS FROM CUSTSALEDIS_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(),
                  k.totals.last());
    }
    // Checked after both cases, so neither allowance may have touched the ten seeded P1.
    EXPECT_EQ(onHand("P1"), 10);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ReturnTest, AllowanceSaveAndDeleteClearTheLedgerRowsOfItsOwnNumberAndKind)
{
    DialogScript script;
    auto& f = newAllowance();
    f.enterLine("P1", 1);
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    // Rows left under the number: the allowance's own kind goes, another kind's row stays.
    auto seed = [&](const char* kind) {
        exec("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID, PROD_ID, STOCK_ID, QTY) VALUES (?, ?, 'P1', 'A1', 1)",
             {QString::fromLatin1(kind), number});
    };
    auto rows = [&](const char* kind) {
        return scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = ? AND FLAG_ID = ?",
                      {number, QString::fromLatin1(kind)})
            .toInt();
    };
    // The rows are planted after the first save, so it is the re-save that has to clear them. BC
    // shares the number and differs in kind alone, which shows that both are part of the
    // condition.
    seed("BE");
    seed("BC");
    f.editButton->click();
    f.saveButton->click();
    EXPECT_EQ(rows("BE"), 0) << "a re-save";
    EXPECT_EQ(rows("BC"), 1);
    // Planted again because the re-save removed the first one; otherwise the delete would have
    // nothing to clear.
    seed("BE");
    script.expectMessage("確定刪除該筆資料  ?", ui::Yes);
    f.deleteButton->click();
    EXPECT_EQ(stored("CUSTSALEDIS_MASTER", number), 0);
    EXPECT_EQ(rows("BE"), 0) << "a delete";
    EXPECT_EQ(rows("BC"), 1);
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

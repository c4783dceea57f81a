// The purchase return and the purchase allowance on a real database: their menu items, the stock and
// ledger rows their saves write against an earlier receipt, the payable below zero, and costs left
// to the receipts.
#include "PurchaseFixture.h"

#include "platform/ui/Dispatcher.h"
#include "purchase/FrmPurchasebk.h"
#include "purchase/FrmPurchasedis.h"
#include "support/DialogScript.h"

namespace purchasetest {

using testsupport::DialogScript;

// Drives the supplier return and the price allowance through their forms, then reads back by SQL
// what their saves wrote to stock, ledger, payable and product costs. SetUp grants the clerk both
// menu items and lays down an opening stock of 10 P1 worth 500, from which the expected averages
// are worked out. A test opens a document, types a line or two, saves, and compares the stored
// figures with that opening. The last test first saves a receipt into a store that has no quantity
// row for the product, then returns part of it.
class SupplierReturnTest : public PurchaseTest {
  protected:
    void SetUp() override
    {
        PurchaseTest::SetUp();
        session->grantAll(QStringLiteral("CLERK"), 33);
        session->grantAll(QStringLiteral("CLERK"), 34);
        // 10 of P1 received long ago at 50.
        exec("UPDATE STORE_QTY SET NOW_QTY = 10 WHERE PROD_ID = 'P1'");
        // The opening ledger row has to agree with the quantity set just above: 10 units at 50
        // make 500. The figures expected later, 470 in 6 units and 400 in 10, start from both, so
        // change them together.
        exec("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID, BILL_DATE, KEYINTIME, PROD_ID, END_QTY, END_COST, "
             "END_AMT) VALUES ('AC', 'AC200001010001', '2000/01/01', '000101-000000 000', 'P1', 10, 50, 500)");
    }
    // The cast to Form is unchecked, so className must name the very class given as the template
    // argument. The form belongs to documents, and the reference returned holds until TearDown
    // clears that list.
    template <class Form> Form& newDocument(const char* className, const char* caption, const char* supplier)
    {
        auto* f = static_cast<Form*>(ui::createFormByClassName(QString::fromLatin1(className)));
        f->setCaption(QString::fromUtf8(caption));
        f->show();
        f->fireFormTimer();
        documents.emplace_back(f);
        f->newButton->click();
        // The supplier decides how tax is taken in these tests: for S02 it is added to the typed
        // price, for S01 it is contained in it.
        f->CDS_DataMaster->fieldByName("SUPP_CORP_ID")->setAsString(QString::fromLatin1(supplier));
        return *f;
    }
    /// The figures of a document's ledger row, in the order asked.
    QList<double> ledger(const QString& number, std::initializer_list<const char*> columns)
    {
        // A column name cannot be a bound parameter, so it goes into the SQL text, while the
        // number is bound. Each column is its own query for a single value, so the document should
        // have just one ledger row, which means one product line.
        QList<double> v;
        for (const char* column : columns)
            v << conn()
                     .scalar(QStringLiteral("SELECT %1 FROM PROD_CHGDATA WHERE MASTERBILLID = ?").arg(column), {number})
                     .toDouble();
        return v;
    }
    // No store is named, so this holds only while P1 has a single STORE_QTY row.
    double stock() { return scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1'").toDouble(); }
    QList<double> costs()
    {
        return {scalar("SELECT LAST_COST FROM PRODUCT2 WHERE PROD_ID = 'P1'").toDouble(),
                scalar("SELECT AVG_COST FROM PRODUCT2 WHERE PROD_ID = 'P1'").toDouble()};
    }
    std::vector<std::unique_ptr<ui::Form>> documents;
    void TearDown() override
    {
        // The forms go while what the base fixture set up still stands. Left to the member's own
        // destruction, they would outlive the base TearDown.
        documents.clear();
        PurchaseTest::TearDown();
    }
};

TEST_F(SupplierReturnTest, MenuItemsOpenTheReturnAndTheAllowance)
{
    for (auto [item, expected] : {std::pair{33, "TFormPurchasebk"}, std::pair{34, "TFormPurchasedis"}}) {
        // The menu stores the class name without its leading T, which is put back before the form
        // is created.
        const QString form = scalar("SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = ?", {item}).toString();
        std::unique_ptr<ui::Form> f(ui::createFormByClassName(QStringLiteral("T") + form));
        EXPECT_EQ(f->metaObject()->className(), QStringLiteral("purchase::") + QLatin1String(expected)) << item;
        // Settled by later payments only: no cash or allowance typed with the document.
        for (const char* box : {"DBEditNowPay", "DBEditDiscount"})
            EXPECT_TRUE(f->findChild<QWidget*>(QLatin1String(box))->isHidden()) << item << box;
        EXPECT_FALSE(f->findChild<QWidget*>(QStringLiteral("DBEditSurplus"))->isHidden()) << item;
    }
}

TEST_F(SupplierReturnTest, ReturnTakesGoodsAndTheirValueOutOfTheAverage)
{
    DialogScript script;
    auto& f = newDocument<purchase::TFormPurchasebk>("TFormPurchasebk", "app=33<進退單據維護>", "S02");
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* l = f.CDS_DataSub;
    EXPECT_EQ(text(m, "FLAG"), "進貨退出單");
    f.enterLine("P1", 3);
    l->edit();
    l->fieldByName("B_PRICE")->setAsFloat(10);
    // The free unit leaves the store but adds no amount: 3 + 1 = 4 units go out, for 3 x 10 = 30.
    l->fieldByName("V_GIVE_QTY")->setAsFloat(1);
    l->post();
    f.saveButton->click();
    const QString number = text(m, "MASTERBILLID");
    EXPECT_EQ(number, "AE" + today() + "0001");
    // 30 untaxed and 2 tax (1.5 rounded) owed back by the supplier.
    EXPECT_EQ(scalar("SELECT TOTAL_SURPLUS FROM PURCHASEBK_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 32);
    EXPECT_EQ(scalar("SELECT SURPLUS FROM PURCHASEBK_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), -32);
    EXPECT_EQ(stock(), 6);
    const QList<double> row = ledger(number, {"IN_QTY", "IN_AMT", "BEFORE_QTY", "END_QTY", "END_AMT"});
    // Quantity and value both come off the opening row: 10 - 4 = 6 and 500 - 30 = 470.
    EXPECT_EQ(row, (QList<double>{-4, -30, 10, 6, 470}));
    // No purchase cost, but the average is the last ledger row's: 470 left in 6 units.
    EXPECT_EQ(costs(), (QList<double>{60, 470.0 / 6})) << "a return sets no purchase cost";
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SupplierReturnTest, AllowanceLowersTheStockValueByItsUntaxedAmount)
{
    DialogScript script;
    // S01 includes tax: 105 credited is 100 and 5 tax.
    auto& f = newDocument<purchase::TFormPurchasedis>("TFormPurchasedis", "app=34<進貨折讓維護>", "S01");
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* l = f.CDS_DataSub;
    script.expectMessage("商品條碼或編號[NOPE]錯誤...!");
    EXPECT_FALSE(ui::guarded([&] { f.enterLine("NOPE", 1); }));
    // The refused code leaves the new line open for editing, and cancel drops it before the next
    // line is entered.
    l->cancel();
    EXPECT_EQ(l->recordCount(), 0) << "an unknown code leaves no line";

    f.enterLine("P1", 1);
    EXPECT_EQ(num(l, "B_PRICE"), 0) << "the amount is typed, never looked up";
    l->edit();
    l->fieldByName("B_PRICE")->setAsFloat(105);
    l->fieldByName("V_QTY")->setAsFloat(3);
    l->post();
    EXPECT_EQ(num(l, "AMT"), 105) << "no quantity enters the amount";
    EXPECT_EQ(num(l, "QTY"), 0);
    EXPECT_EQ(num(l, "NET_PRICE"), 100);
    // The margin uses the price as typed, tax included: 100 - 105 = -5. The net price of 100 would
    // have given 0.
    EXPECT_EQ(num(l, "PRFS"), -5) << "the amount against the suggested price 100";
    EXPECT_EQ(num(m, "TOTAL_NETAMT"), 100);
    EXPECT_EQ(num(m, "TOTAL_TAXAMT"), 5);
    EXPECT_EQ(num(m, "SURPLUS"), -105);
    f.saveButton->click();
    const QString number = text(m, "MASTERBILLID");
    EXPECT_EQ(number, "AF" + today() + "0001");
    EXPECT_EQ(stock(), 10);
    // The stock loses the untaxed 100, as IN_AMT says: 10 units now worth 400.
    const QList<double> row = ledger(number, {"QTY", "IN_QTY", "IN_AMT", "END_QTY", "END_COST", "END_AMT"});
    EXPECT_EQ(row, (QList<double>{0, 0, -100, 10, 40, 400}));
    // The last purchase cost stays at 60, while the average falls from 50 to 400 / 10 = 40.
    EXPECT_EQ(costs(), (QList<double>{60, 40})) << "the average is the last ledger row's";
    EXPECT_EQ(script.pending(), 0);
}

} // namespace purchasetest

namespace purchasetest {

TEST_F(SupplierReturnTest, GoodsMovedInAStoreWithoutARowForTheProductAreCounted)
{
    // A store opened after the product was made: the product has no quantity row there yet.
    DialogScript script;
    exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A2', '門市')");
    purchase::TFormPurchase& receipt = newReceipt("S02");
    receipt.CDS_DataMaster->fieldByName("STOCK_ID")->setAsString("A2");
    receipt.enterLine("P2", 5);
    receipt.saveButton->click();
    auto& back = newDocument<purchase::TFormPurchasebk>("TFormPurchasebk", "app=33<進退單據維護>", "S02");
    // Both documents must name A2, as the quantity row counted below is that store's: 5 received
    // less 2 returned leaves 3.
    back.CDS_DataMaster->fieldByName("STOCK_ID")->setAsString("A2");
    back.enterLine("P2", 2);
    back.saveButton->click();
    EXPECT_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P2' AND STOCK_ID = 'A2'").toDouble(), 3);
    // The product's own total moves along with the store's row, so it shows the same 3.
    EXPECT_EQ(scalar("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = 'P2'").toDouble(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STORE_QTY WHERE PROD_ID = 'P2' AND STOCK_ID = 'A2'").toInt(), 1)
        << "the second save finds the row the first one made";
    EXPECT_EQ(script.pending(), 0);
}

} // namespace purchasetest

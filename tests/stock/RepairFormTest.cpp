// The repair order on a real database: numbering and the call defaults, the customer's and the
// supplier's checks, lines priced for the customer and costed from the purchase side, both sets of
// totals, approval, copy, the sale and goods receipt made from it, the delete a sale blocks and the
// serial number's service history.
#include "core/MainWindowLink.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/StringGrid.h"
#include "sales/SaleFixture.h"
#include "stock/FrmFixBill.h"
#include "support/DialogScript.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace {

using testsupport::DialogScript;

/// The sale's customers and products, a supplier taxed on top, and a clerk with every right on
/// the repair order, the sale and the goods receipt.
class RepairTest : public saletest::SaleTest {
  protected:
    // The base class runs first because the session and the customer rows used here come from it.
    // The rights go by menu item number, 132 for the repair order and 31 for the goods receipt,
    // the same numbers that stand in the "app=" strings.
    void SetUp() override
    {
        SaleTest::SetUp();
        session->grantAll(QStringLiteral("CLERK"), 132);
        session->grantAll(QStringLiteral("CLERK"), 31);
        exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, TAX_FLAG) VALUES ('S01', '精修電子', '0')");
        exec("UPDATE CUSTOMER SET CONT_PEOPLE = '陳先生', CONT_PHONE = '02-2345', CONT_MOBILE = '0912', "
             "CORP_ADDRESS = '台北市中山路1號' WHERE CORP_ID = 'C01'");
        // The purchase side uses 5 percent and totals without decimals. A cost of 60 with tax
        // included thus gives 60 / 1.05 = 57.14, stored as 57 net.
        core::fIn_tax = 0.05;
        core::iIn_totdot = 0;
        core::iIn_sumkind = 0;
    }
    void TearDown() override
    {
        // captureOpenings installs a callback that holds this fixture. Clearing the link first
        // keeps later code from calling into a fixture that is being taken down.
        core::setMainWindowLink({});
        SaleTest::TearDown();
    }

    stock::TFormFixBill& openRepair() { return openForm<stock::TFormFixBill>("TFormFixBill", "app=132<維修單據>"); }
    /// A new repair order of C01 for an item with a serial number, in insert state.
    stock::TFormFixBill& newRepair()
    {
        // The customer is set before any line is entered, because choosing it brings the tax mode
        // and lines are priced for the customer. The supplier stays empty, so a test that needs
        // the purchase tax mode has to set it.
        stock::TFormFixBill& f = openRepair();
        f.newButton->click();
        f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
        f.CDS_DataMaster->fieldByName("PD_SERNO")->setAsString("SN-001");
        return f;
    }
    /// A saved repair order with one line P1 × 2; the form shows it, browsing.
    stock::TFormFixBill& savedRepair()
    {
        // The item under repair is P2 while the line sells P1, so a check can tell the header's
        // product from the line's.
        stock::TFormFixBill& f = newRepair();
        f.CDS_DataMaster->fieldByName("PROD_ID")->setAsString("P2");
        f.CDS_DataMaster->fieldByName("ERR_REMARK")->setAsString("無法開機");
        f.enterLine("P1", 2);
        f.saveButton->click();
        return f;
    }
    // Gives the final number only after the first save; until then it is today's date followed by
    // "-XXXX".
    static QString number(stock::TFormFixBill& f) { return text(f.CDS_DataMaster, "MASTERBILLID"); }

    /// The forms the repair order asks the main window to open: class and title.
    void captureOpenings()
    {
        // Each call starts an empty list, so indexes such as opened[0] count from the latest call.
        // The callback only records class and title and opens no form itself.
        opened.clear();
        core::setMainWindowLink({[this](const QString&, const QString&, const QString& cls, const QString& title) {
                                     opened << cls + QLatin1Char(' ') + title;
                                 },
                                 {}});
    }
    QStringList opened;
};

TEST_F(RepairTest, MenuItem132OpensTheRepairOrder)
{
    // The menu table stores the form's name without the leading "T" that the class factory
    // expects.
    const QString form = scalar("SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = 132").toString();
    std::unique_ptr<ui::Form> f(ui::createFormByClassName(QStringLiteral("T") + form));
    // The cast gives null both when the factory knows no such class and when it builds some other
    // form, so one check covers both mistakes in the menu row.
    ASSERT_NE(dynamic_cast<stock::TFormFixBill*>(f.get()), nullptr) << form.toStdString();
}

TEST_F(RepairTest, NewRepairOrderTakesTheCallDefaultsAndIsNumberedAtItsFirstSave)
{
    DialogScript script;
    stock::TFormFixBill& f = openRepair();
    f.newButton->click();
    data::ClientDataSet* m = f.CDS_DataMaster;
    EXPECT_EQ(number(f), today() + "-XXXX");
    const QString date = QDate::currentDate().toString("yyyy/MM/dd");
    // Both tax modes are still empty at this point, as neither a customer nor a supplier has been
    // chosen.
    const std::pair<const char*, QString> defaults[] = {
        {"FLAG", "維修單"},      {"FLAG_ID", "YA"},           {"AGREE_YN", "N"},     {"BILL_DATE", date},
        {"CALL_DATE", date},     {"AGREED_DATE", date},       {"TAKE_FLAG", "自送"}, {"BUY_FLAG", "自送"},
        {"FIX_STATE", "未處理"}, {"WARRANTY_FLAG", "保固內"}, {"TAX_FLAG1", ""},     {"TAX_FLAG2", ""}};
    for (const auto& [field, value] : defaults)
        EXPECT_EQ(text(m, field), value) << field;
    // The time depends on when the test runs, so only its length is checked.
    EXPECT_EQ(text(m, "AGREED_TIME").size(), 5);

    // The customer brings contact, address, tax mode and salesperson as the engineer.
    m->fieldByName("CUST_CORP_ID")->setAsString("C01");
    const std::pair<const char*, const char*> fromCustomer[] = {
        {"CUST_CORP_NAME", "大同商行"}, {"CONT_PEOPLE", "陳先生"},           {"CONT_PHONE", "02-2345"},
        {"CONT_MOBILE", "0912"},        {"TAKE_ADDRESS", "台北市中山路1號"}, {"TAX_FLAG1", "0"},
        {"EMPLOYEE_ID", "B02"},         {"EMPLOYEE_NAME", "李業務"}};
    for (const auto& [field, value] : fromCustomer)
        EXPECT_EQ(text(m, field), QString::fromUtf8(value)) << field;
    // 他處購買 is stored as the second call-type code.
    f.RadioGroupBuyFlag->findChildren<QRadioButton*>().at(1)->click();
    EXPECT_EQ(text(m, "BUY_FLAG"), "到府");
    f.resize(1366, 768);
    f.documentPages->setCurrentWidget(f.TabSheetLines);
    f.enterLine("P1", 2);
    f.enterLine("P2", 1);
    testsupport::screenshot(&f, "repair_order");
    f.saveButton->click();

    // The number is built from the FLAG_ID "YA", today's date and a four-digit counter, which
    // starts at 0001 in this test's database.
    const QString ya = "YA" + today() + "0001";
    ASSERT_EQ(number(f), ya);
    EXPECT_EQ(stored("FIXBILL_MASTER", ya), 1);
    EXPECT_EQ(stored("FIXBILL_DETAIL", ya), 2);
    EXPECT_EQ(scalar("SELECT BUY_FLAG FROM FIXBILL_MASTER WHERE MASTERBILLID = ?", {ya}).toString(), "到府");
    // Counts only lines that carry the header's type, customer, engineer and sales tax mode. A
    // result of 2 therefore proves that the save copied these values to both lines.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FIXBILL_DETAIL WHERE MASTERBILLID = ? AND FLAG_ID = 'YA' AND FLAG = "
                     "'維修單' AND CUST_CORP_ID = 'C01' AND EMPLOYEE_ID = 'B02' AND TAX_FLAG = '0'",
                     {ya})
                  .toInt(),
              2);
    // The repair order writes no ledger rows and moves no stock.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {ya}).toInt(), 0);
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(RepairTest, HeaderChecksRefuseUnknownPartiesButKeepAnUnknownItem)
{
    stock::TFormFixBill& f = newRepair();
    data::ClientDataSet* m = f.CDS_DataMaster;
    {
        DialogScript script;
        // The three boxes are expected in this order: customer, supplier, product. The first two
        // come from the loop below, the third from the item set after it.
        script.expectMessage("客戶代號錯誤..!").expectMessage("廠商代號錯誤..!").expectMessage("商品編號未建檔..!");
        for (const char* field : {"CUST_CORP_ID", "SUPP_CORP_ID"})
            EXPECT_FALSE(ui::guarded([&] { m->fieldByName(field)->setAsString("NOBODY"); })) << field;
        // Needs no guard, unlike the two parties above: an unknown item is reported, yet the value
        // stays. A customer may bring in something that was never in the product file.
        m->fieldByName("PROD_ID")->setAsString("OLD-TV");
    }
    // A refused value leaves the previous one in place: C01 for the customer and nothing for the
    // supplier.
    EXPECT_EQ(text(m, "CUST_CORP_ID"), "C01");
    EXPECT_EQ(text(m, "SUPP_CORP_ID"), "");
    EXPECT_EQ(text(m, "PROD_ID"), "OLD-TV");
    m->fieldByName("SUPP_CORP_ID")->setAsString("S01");
    EXPECT_EQ(text(m, "SUPP_CORP_NAME"), "精修電子");
    EXPECT_EQ(text(m, "TAX_FLAG2"), "0");
    m->fieldByName("PROD_ID")->setAsString("P2");
    EXPECT_EQ(text(m, "PROD_NAME"), "尖嘴鉗");
    // A customer without a salesperson makes the clerk the engineer.
    m->fieldByName("CUST_CORP_ID")->setAsString("C02");
    // C02 replaces what C01 brought before, both the engineer B02 and the sales tax mode "0".
    EXPECT_EQ(text(m, "EMPLOYEE_ID"), "A01");
    EXPECT_EQ(text(m, "TAX_FLAG1"), "1");
}

// Sales side: the line amounts under TAX_FLAG1 with the sales rate and decimals; purchase side: the
// lines' single units at their unit cost under TAX_FLAG2 with the purchase rate and decimals.
TEST_F(RepairTest, TotalsOfBothSidesFollowTheirOwnTaxModes)
{
    // Each case pairs a sales mode with a purchase mode. Mode "0" adds 5 percent (60 gives 3 and
    // 63), mode "1" takes it out of the amount (60 gives 57 and 3), and "2" and "3" leave the
    // amount untaxed. No row uses the same mode on both sides, so a side that read the other's
    // mode would show.
    struct Case {
        const char* name;
        const char* saleMode;
        const char* supplier; ///< "" leaves the purchase side without a mode
        const char* purchaseMode;
        double price; ///< B_PRICE of the single line P1 × 1 (cost 60)
        double net1, tax1, total1, net2, tax2, total2;
    } cases[] = {
        // 105 with tax included splits into 100 and 5 and stays 105.
        {"included", "1", "S01", "0", 105, 100, 5, 105, 60, 3, 63},
        {"added", "0", "S01", "1", 100, 100, 5, 105, 57, 3, 60},
        {"exempt", "2", "S01", "3", 100, 100, 0, 100, 60, 0, 60},
        // Without a supplier the job's cost stands untaxed.
        {"no supplier", "0", "", "", 100, 100, 5, 105, 60, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stock::TFormFixBill& f = newRepair();
        data::ClientDataSet* m = f.CDS_DataMaster;
        // The supplier is set first because choosing one fills TAX_FLAG2 from its own record. The
        // case's mode is written over it afterwards; in the other order the supplier would win.
        if (*c.supplier)
            m->fieldByName("SUPP_CORP_ID")->setAsString(c.supplier);
        m->fieldByName("TAX_FLAG1")->setAsString(c.saleMode);
        m->fieldByName("TAX_FLAG2")->setAsString(c.purchaseMode);
        f.enterLine("P1", 1);
        // Entering the line fills in the customer's price, so the case's price can be set only
        // after that.
        f.CDS_DataSub->edit();
        f.CDS_DataSub->fieldByName("B_PRICE")->setAsFloat(c.price);
        f.CDS_DataSub->post();
        f.saveButton->click();
        const std::pair<const char*, double> expected[] = {{"TOTAL_NETAMT1", c.net1},   {"TOTAL_TAXAMT1", c.tax1},
                                                           {"TOTAL_TOTAMT1", c.total1}, {"TOTAL_NETAMT2", c.net2},
                                                           {"TOTAL_TAXAMT2", c.tax2},   {"TOTAL_TOTAMT2", c.total2}};
        // The totals are read back from the table, not from the form, so the check covers what the
        // save stored.
        for (const auto& [column, value] : expected)
            EXPECT_DOUBLE_EQ(
                scalar(QString("SELECT %1 FROM FIXBILL_MASTER WHERE MASTERBILLID = ?").arg(column).toUtf8(),
                       {number(f)})
                    .toDouble(),
                value)
                << column;
    }
}

TEST_F(RepairTest, LinesArePricedForTheCustomerAndCostedPerSingleUnit)
{
    // A second cost row of a product must not break its look-up.
    exec("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, AVG_COST, NOW_QTY) VALUES ('P2', 150, 150, 150, 0)");
    stock::TFormFixBill& f = newRepair();
    f.enterLine("PK-P1-12", 2);
    data::ClientDataSet* s = f.CDS_DataSub;
    // Entering the pack code gives a line in dozens: 2 packs of 12 make 24 single units. B_PRICE
    // is per pack, 1100, while STD_COST is per single unit, 60.
    EXPECT_EQ(text(s, "V_UNIT"), "打");
    EXPECT_DOUBLE_EQ(num(s, "PACK_QTY"), 12);
    EXPECT_DOUBLE_EQ(num(s, "QTY"), 24);
    EXPECT_DOUBLE_EQ(num(s, "B_PRICE"), 1100);
    EXPECT_DOUBLE_EQ(num(s, "STD_COST"), 60);
    EXPECT_DOUBLE_EQ(num(s, "T_COST"), 24 * 60);
    // One pack costs 12 × 60 = 720 and sells for 1100, which leaves 380, or 760 for two packs. The
    // same 380 / 1100 is the margin of 34.55 percent checked next.
    EXPECT_DOUBLE_EQ(num(s, "STD_PROFIT"), (1100 - 12 * 60) * 2);
    // The margin compares the price of one single unit (1100 / 12) with its cost.
    EXPECT_DOUBLE_EQ(num(s, "PRFS"), 34.55);
    f.enterLine("P2", 1);
    EXPECT_EQ(text(s, "PROD_ID"), "P2");
    f.CDS_DataSub->edit();
    f.CDS_DataSub->fieldByName("B_PRICE")->setAsFloat(0);
    f.CDS_DataSub->post();
    // A price of 0 has no margin to divide by, so the result must be 0.
    EXPECT_DOUBLE_EQ(num(s, "PRFS"), 0);
    f.saveButton->click();
    // 24 single units of P1 at 60 make 1440, and one P2 adds 150, so 1590 in all. A P2 line
    // doubled by its second cost row would give more.
    EXPECT_DOUBLE_EQ(num(f.CDS_DataMaster, "TOTAL_NETAMT2"), 24 * 60 + 150);
    // The working cost is not stored.
    EXPECT_TRUE(scalar("SELECT FIRST 1 T_COST FROM FIXBILL_DETAIL WHERE MASTERBILLID = ?", {number(f)}).isNull());
}

TEST_F(RepairTest, UnitCostsAndTheJobCostAreHiddenWithoutTheCostRight)
{
    // The right is a global value and is taken away before the form opens, so the form starts
    // without it.
    core::iLoginSeek_cost = 0;
    stock::TFormFixBill& f = newRepair();
    f.enterLine("P1", 1);
    EXPECT_EQ(f.CDS_DataSub->fieldByName("STD_COST")->displayText(), "XXX");
    // isVisibleTo asks whether the panel would show if the form did, so the check holds even while
    // the form itself is not on screen.
    EXPECT_FALSE(f.findChild<QWidget*>("PanelPurchase_TOTAL_TOTAMT2")->isVisibleTo(&f));
    // Other columns pass whatever their state; only STD_COST has to be read-only, so that a hidden
    // cost cannot be typed over.
    for (const widgets::GridColumn& c : f.linesGrid->dataModel()->columns())
        EXPECT_TRUE(c.field != "STD_COST" || c.readOnly);
}

TEST_F(RepairTest, ApprovalLocksTheRepairOrderAndAnEmptyStoredFlagCountsAsApproved)
{
    stock::TFormFixBill& f = savedRepair();
    const QString ya = number(f);
    f.SBtnAgree->click();
    EXPECT_EQ(f.Edit_Agree->text(), "Y");
    {
        DialogScript script;
        script.expectMessage("◤" + ya + "單號已覆核◢..!");
        f.editButton->click();
    }
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    // The flag is emptied directly in the table while the form still shows the order.
    exec("UPDATE FIXBILL_MASTER SET AGREE_YN = '' WHERE MASTERBILLID = ?", {ya});
    {
        DialogScript script;
        // The delete asks first and refuses only after the Yes, so both boxes are expected in that
        // order. The row must still be there afterwards.
        script.expectMessage("確定刪除該筆資料  ?", ui::Yes).expectMessage("單號已覆核");
        f.deleteButton->click();
    }
    EXPECT_EQ(stored("FIXBILL_MASTER", ya), 1);
    // The button toggles the approval. An empty flag counts as approved, so pressing it takes the
    // approval away and stores "N"; treated as not approved, it would have become "Y".
    f.SBtnAgree->click();
    EXPECT_EQ(scalar("SELECT AGREE_YN FROM FIXBILL_MASTER WHERE MASTERBILLID = ?", {ya}).toString(), "N");
}

TEST_F(RepairTest, CopyTakesItemCustomerFaultAndLinesOnly)
{
    stock::TFormFixBill& f = savedRepair();
    // Gives the order a supplier and a state other than the default, so that a copy taking too
    // much would show. The serial number is already set by newRepair for the same reason.
    f.CDS_DataMaster->edit();
    f.CDS_DataMaster->fieldByName("SUPP_CORP_ID")->setAsString("S01");
    f.CDS_DataMaster->fieldByName("FIX_STATE")->setAsString("外修中");
    f.saveButton->click();
    f.SBtnCopy->click();
    data::ClientDataSet* m = f.CDS_DataMaster;
    // The copy is a new, unsaved order. What it does not take over stays empty or falls back to
    // the new order's default, as the state does.
    ASSERT_EQ(m->state(), data::DataSetState::Insert);
    EXPECT_EQ(text(m, "PROD_ID"), "P2");
    EXPECT_EQ(text(m, "PROD_NAME"), "尖嘴鉗");
    EXPECT_EQ(text(m, "CUST_CORP_ID"), "C01");
    EXPECT_EQ(text(m, "ERR_REMARK"), "無法開機");
    EXPECT_EQ(text(m, "SUPP_CORP_ID"), "");
    EXPECT_EQ(text(m, "PD_SERNO"), "");
    EXPECT_EQ(text(m, "FIX_STATE"), "未處理");
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 1);
    EXPECT_EQ(text(f.CDS_DataSub, "TEMPPRODID"), "P1");
    EXPECT_DOUBLE_EQ(num(f.CDS_DataSub, "V_QTY"), 2);
}

TEST_F(RepairTest, SaleAndReceiptAreMadeFromTheRepairOrderAndASaleBlocksItsDelete)
{
    stock::TFormFixBill& f = savedRepair();
    const QString ya = number(f);
    captureOpenings();
    f.newSaleButton->click();
    f.newReceiptButton->click();
    ASSERT_EQ(opened.size(), 2);
    // action=1 asks for a new document and carries the repair order's number as its source.
    // Further down, action=2 opens an existing document, and sourceid is then that document's own
    // number.
    EXPECT_EQ(opened[0], "TFormCustSale 36<銷貨單據維護>&sourcetype=YA&sourceid=" + ya + "&action=1");
    EXPECT_EQ(opened[1], "TFormPurchase 31<進貨單據維護>&sourcetype=YA&sourceid=" + ya + "&action=1");

    // The sale started from the repair order names it as its source and charges the agreed price.
    f.editButton->click();
    // A price of 80 at 90 percent gives 72, the price the sale's line must show after the import.
    f.CDS_DataSub->edit();
    f.CDS_DataSub->fieldByName("B_PRICE")->setAsFloat(80);
    f.CDS_DataSub->fieldByName("U_DIS")->setAsFloat(90);
    f.saveButton->click();
    core::setMainWindowLink({});
    auto& sale = openForm<sales::TFormCustSale>(
        "TFormCustSale", QString("app=36<銷貨單據維護>&sourcetype=YA&sourceid=%1&action=1").arg(ya).toUtf8());
    ASSERT_EQ(sale.CDS_DataMaster->state(), data::DataSetState::Insert);
    // The form opened with action=1 is only in insert state; the customer and the lines arrive
    // with this click.
    sale.importSourceButton->click();
    EXPECT_EQ(text(sale.CDS_DataMaster, "CUST_CORP_ID"), "C01");
    ASSERT_EQ(sale.CDS_DataSub->recordCount(), 1);
    EXPECT_DOUBLE_EQ(num(sale.CDS_DataSub, "V_QTY"), 2);
    EXPECT_DOUBLE_EQ(num(sale.CDS_DataSub, "V_PRICE"), 72);
    sale.saveButton->click();
    const QString bc = text(sale.CDS_DataMaster, "MASTERBILLID");
    EXPECT_EQ(scalar("SELECT SOURCE_TYPE || SOURCE_ID FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {bc}).toString(),
              "YA" + ya);

    // Leaves the sale page and comes back, because selecting the page already shown would signal
    // no change and the new sale's number would not be looked up.
    f.tradeSidePages->setCurrentWidget(f.TabSheetPurchase);
    f.tradeSidePages->setCurrentWidget(f.TabSheetSale);
    EXPECT_EQ(f.Ed_CustSaleBillID->text(), bc);
    captureOpenings();
    f.openSaleButton->click();
    // A second sale may be made; a second receipt may not once one exists.
    exec("INSERT INTO PURCHASE_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('AC-1', 'YA', ?)", {ya});
    // Must add nothing to the list, since a receipt now exists. The two entries expected below are
    // the opened sale and the second new sale.
    f.newReceiptButton->click();
    f.newSaleButton->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], "TFormCustSale 36<銷貨單據維護>&sourcetype=YA&sourceid=" + bc + "&action=2");
    EXPECT_TRUE(opened[1].startsWith("TFormCustSale "));
    EXPECT_EQ(f.Ed_PurchaseBillID->text(), "AC-1");

    {
        // Refused before any question.
        DialogScript script;
        // Only the refusal is listed, so a delete question asked before it would fail the test.
        script.expectMessage("單據已轉銷貨單不可刪除..!");
        f.deleteButton->click();
    }
    EXPECT_EQ(stored("FIXBILL_MASTER", ya), 1);
    // A receipt alone does not keep the repair order.
    exec("DELETE FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {bc});
    {
        DialogScript script;
        script.expectMessage("確定刪除該筆資料  ?", ui::Yes);
        f.deleteButton->click();
    }
    EXPECT_EQ(stored("FIXBILL_MASTER", ya), 0);
    EXPECT_EQ(stored("FIXBILL_DETAIL", ya), 0);
}

TEST_F(RepairTest, ASaveThatFailsOnALineLeavesTheStoredRepairOrderAsItWas)
{
    // The trigger refuses only lines whose TEMPPRODID is P2. The order saved first has a P1 line
    // and P2 only as its header item, so that save still goes through.
    exec("CREATE EXCEPTION E_LINE_REFUSED 'refused'");
    exec("CREATE TRIGGER T_LINE_REFUSED FOR FIXBILL_DETAIL BEFORE INSERT AS BEGIN IF (NEW.TEMPPRODID = 'P2') THEN "
         "EXCEPTION E_LINE_REFUSED; END");
    stock::TFormFixBill& f = savedRepair();
    const QString ya = number(f);
    DialogScript script;
    script.expectMessage("資料存檔失敗..!");
    f.editButton->click();
    f.CDS_DataMaster->fieldByName("ERR_REMARK")->setAsString("螢幕閃爍");
    f.enterLine("P2", 1);
    f.saveButton->click();
    // The header change and the new line were sent by the same save. The old fault text shows that
    // the failing line also undid the header.
    EXPECT_EQ(scalar("SELECT ERR_REMARK FROM FIXBILL_MASTER WHERE MASTERBILLID = ?", {ya}).toString(), "無法開機");
    // LIST joins the product codes of the order's lines, so "P1" alone means that the old line is
    // still there, once, and that P2 was not stored.
    EXPECT_EQ(scalar("SELECT LIST(TEMPPRODID) FROM FIXBILL_DETAIL WHERE MASTERBILLID = ?", {ya}).toString(), "P1");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(RepairTest, DocumentsMadeInAnotherWindowShowWithoutLeavingTheLinesPage)
{
    stock::TFormFixBill& f = savedRepair();
    const QString ya = number(f);
    // With the lines page in front, no change of page can refresh the document numbers. The two
    // open buttons below have to look them up themselves.
    f.documentPages->setCurrentWidget(f.TabSheetLines);
    // The user saved a sale and a receipt for the repair order in their own windows meanwhile.
    exec("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('BC-1', 'YA', ?)", {ya});
    exec("INSERT INTO PURCHASE_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('AC-1', 'YA', ?)", {ya});
    captureOpenings();
    f.openSaleButton->click();
    f.openReceiptButton->click();
    EXPECT_EQ(opened, QStringList({"TFormCustSale 36<銷貨單據維護>&sourcetype=YA&sourceid=BC-1&action=2",
                                   "TFormPurchase 31<進貨單據維護>&sourcetype=YA&sourceid=AC-1&action=2"}));
    exec("DELETE FROM CUSTSALE_MASTER WHERE MASTERBILLID = 'BC-1'");
    // Coming back to the window reads the numbers again: the deleted sale's field is emptied and
    // the receipt's stays.
    f.notifyActivated();
    EXPECT_EQ(f.Ed_CustSaleBillID->text(), "");
    EXPECT_EQ(f.Ed_PurchaseBillID->text(), "AC-1");
}

TEST_F(RepairTest, ServiceHistoryListsTheSerialNumbersDocumentsAndOpensThem)
{
    // The rows are laid out so that each filter has something to leave out: BC1 has the serial
    // number, BC2 is a later sale to the same customer with another one, BC3 has none and belongs
    // to another customer, and AC1 is a purchase with the number.
    exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, KEYINTIME, FLAG, BILL_DATE, CUST_CORP_ID, PD_SERNO, V_QTY) "
         "VALUES ('BC1', 'k1', '銷貨單', '2026/01/05', 'C01', 'SN-001', 1)");
    exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, KEYINTIME, FLAG, BILL_DATE, CUST_CORP_ID, PD_SERNO, V_QTY) "
         "VALUES ('BC2', 'k2', '銷貨單', '2026/02/05', 'C01', 'SN-999', 1)");
    exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, KEYINTIME, FLAG, BILL_DATE, CUST_CORP_ID, PD_SERNO, V_QTY) "
         "VALUES ('BC3', 'k3', '銷貨單', '2026/03/05', 'C02', NULL, 1)");
    exec("INSERT INTO PURCHASE_DETAIL (MASTERBILLID, KEYINTIME, FLAG, BILL_DATE, SUPP_CORP_ID, PD_SERNO, V_QTY) "
         "VALUES ('AC1', 'k1', '進貨單', '2025/12/01', 'S01', 'SN-001', 1)");
    stock::TFormFixBill& f = savedRepair();
    widgets::StringGrid* g = f.historyGrid;
    f.SBTN_SaleSeek->click();
    EXPECT_EQ(f.documentPages->currentWidget(), f.TabSheetStory);

    // Listing by parties first finds who has the serial number in the table, then shows that
    // party's latest line. For the sales that is C01 through BC1, whose latest line is BC2. C02 is
    // left out because BC3 has no serial number.
    struct Case {
        int table;
        bool parties;
        QStringList column2; ///< the numbers listed, in order
    } cases[] = {{0, false, {"AC1"}},
                 {2, false, {"BC1"}},
                 {1, false, {}},
                 // The party's latest line of the table, whatever its serial number.
                 {2, true, {"BC2"}},
                 {0, true, {"AC1"}}};
    for (const Case& c : cases) {
        // Shows the case as one number in a failure: 21 is table 2 listed by parties, 20 the same
        // table listed by lines.
        SCOPED_TRACE(c.table * 10 + c.parties);
        f.historyTableGroup->button(c.table)->setChecked(true);
        (c.parties ? f.listSerialPartiesButton : f.listSerialLinesButton)->click();
        QStringList numbers;
        // Row 0 holds the headings, so the numbers start at row 1. cells takes the column first,
        // and the first empty number ends the list.
        for (int r = 1; r < g->rowCount() && !g->cells(2, r).isEmpty(); ++r)
            numbers << g->cells(2, r);
        EXPECT_EQ(numbers, c.column2);
    }
    // The heading follows the table listed last. The final case is a purchase listing, so the
    // column names the supplier; changing the order of the cases changes this check.
    EXPECT_EQ(g->cells(3, 0), "廠商編號");

    f.historyTableGroup->button(2)->setChecked(true);
    f.listSerialLinesButton->click();
    captureOpenings();
    // Arguments are column and row. The click in column 1 must open nothing, so the list below
    // holds exactly one entry.
    f.openListedDocument(1, 1); // not the number column
    f.openListedDocument(2, 1);
    EXPECT_EQ(opened, QStringList{"TFormCustSale 36<銷貨單據維護>&sourcetype=&sourceid=BC1&action=2"});

    // An item without a serial number lists the lines that have none.
    f.CDS_DataMaster->edit();
    // The blank number is saved as part of the order before listing. It has to match BC3, whose
    // serial number is NULL and not an empty text.
    f.CDS_DataMaster->fieldByName("PD_SERNO")->setAsString("");
    f.saveButton->click();
    f.listSerialLinesButton->click();
    EXPECT_EQ(g->cells(2, 1), "BC3");
}

} // namespace

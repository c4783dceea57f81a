// Goods lent to customers and their return on a real database: defaults, the accounting date, the
// signs of the return and a return made from a loan.
#include "SaleFixture.h"

#include "platform/widgets/RecordButtons.h"
#include "sales/FrmCustLendbk.h"
#include "support/DialogScript.h"

namespace saletest {

using testsupport::DialogScript;

// Opens the loan and the return form under menu items 43 and 44; the clerk needs rights on both,
// because one test walks from a loan to its return.
class LendTest : public SaleTest {
  protected:
    void SetUp() override
    {
        SaleTest::SetUp();
        session->grantAll(QStringLiteral("CLERK"), 43);
        session->grantAll(QStringLiteral("CLERK"), 44);
        // A global, so TearDown clears it again; otherwise the format would leak into tests that
        // run later in the same process.
        core::sCostFormat = QStringLiteral("#,##0.00");
    }
    void TearDown() override
    {
        core::sCostFormat.clear();
        SaleTest::TearDown();
    }

    sales::TFormCustLend& openLend() { return openForm<sales::TFormCustLend>("TFormCustLend", "app=43<借出單據維護>"); }
    sales::TFormCustLendbk& openReturn()
    {
        return openForm<sales::TFormCustLendbk>("TFormCustLendbk", "app=44<借出還入維護>");
    }
};

TEST_F(LendTest, LoanAndReturnKeepTheirSignsAndTheirOwnTables)
{
    // Expected boxes are queued before the click that raises them; pending() being 0 at the end
    // proves that each one was shown.
    DialogScript script;
    sales::TFormCustLend& lend = openLend();
    lend.newButton->click();
    data::ClientDataSet* m = lend.CDS_DataMaster;
    EXPECT_EQ(text(m, "FLAG"), "借出單");
    EXPECT_EQ(text(m, "MASTERBILLID"), today() + "-XXXX");
    EXPECT_EQ(text(m, "ACC_DATE"), text(m, "BILL_DATE"));
    EXPECT_EQ(text(m, "STOCK_ID"), "A1");
    m->fieldByName("BILL_DATE")->setAsString("2026/01/05");
    EXPECT_EQ(text(m, "ACC_DATE"), "2026/01/05") << "a new document's accounting date follows its date";
    // Back to today before the save, since the number expected below is built with today().
    m->fieldByName("BILL_DATE")->setAsString(QDate::currentDate().toString("yyyy/MM/dd"));
    m->fieldByName("CUST_CORP_ID")->setAsString("C01");
    lend.enterLine("P1", 1);
    // Quantity 0 adds nothing to the money, so the 105 comes from P1 alone, yet the line still
    // counts as the second stored one.
    lend.enterLine("P3", 0);
    lend.saveButton->click();
    const QString bh = text(m, "MASTERBILLID");
    ASSERT_EQ(bh, "BH" + today() + "0001");
    EXPECT_EQ(stored("CUSTLEND_DETAIL", bh), 2);
    EXPECT_EQ(scalar("SELECT TOTAL_MONEY FROM CUSTLEND_MASTER WHERE MASTERBILLID = ?", {bh}).toDouble(), 105);
    EXPECT_EQ(scalar("SELECT SURPLUS FROM CUSTLEND_MASTER WHERE MASTERBILLID = ?", {bh}).toDouble(), 105);
    EXPECT_EQ(scalar("SELECT MAX(EMPLOYEE_ID) FROM CUSTLEND_DETAIL WHERE MASTERBILLID = ?", {bh}).toString(), "B02")
        << "lines carry the salesperson";

    // A stored document keeps an accounting date of its own.
    lend.editButton->click();
    // The same change moved the accounting date while the loan was new; now it stays on today. The
    // cancel below leaves the stored loan untouched for the return.
    m->fieldByName("BILL_DATE")->setAsString("2026/01/06");
    EXPECT_EQ(text(m, "ACC_DATE"), QDate::currentDate().toString("yyyy/MM/dd"));
    script.expectMessage("確定放棄編輯該筆資料", ui::Yes);
    lend.cancelButton->click();

    // The return is made from the loan: its customer, its codes and quantities, the sign negated
    // only where the outstanding amount is.
    sales::TFormCustLendbk& back = openReturn();
    back.newButton->click();
    data::ClientDataSet* r = back.CDS_DataMaster;
    EXPECT_EQ(text(r, "FLAG"), "借出還入單");
    // BH is the prefix of loan numbers; the source kind is set before the list of numbers is asked
    // for.
    r->fieldByName("SOURCE_TYPE")->setAsString("BH");
    EXPECT_EQ(back.SourceNumbers(), QStringList({bh}));
    r->fieldByName("SOURCE_ID")->setAsString(bh);
    back.importSourceButton->click();
    EXPECT_EQ(text(r, "CUST_CORP_ID"), "C01");
    ASSERT_EQ(back.CDS_DataSub->recordCount(), 2);
    back.saveButton->click();
    const QString bi = text(r, "MASTERBILLID");
    EXPECT_EQ(bi, "BI" + today() + "0001");
    EXPECT_EQ(scalar("SELECT TOTAL_MONEY FROM CUSTLENDBK_MASTER WHERE MASTERBILLID = ?", {bi}).toDouble(), 105);
    // Only SURPLUS changes sign, 105 on the loan against -105 here; TOTAL_MONEY and the quantities
    // (1 + 0) stay positive.
    EXPECT_EQ(scalar("SELECT SURPLUS FROM CUSTLENDBK_MASTER WHERE MASTERBILLID = ?", {bi}).toDouble(), -105);
    EXPECT_EQ(scalar("SELECT SUM(QTY) FROM CUSTLENDBK_DETAIL WHERE MASTERBILLID = ?", {bi}).toDouble(), 1);
    // Counted over the whole table, so it covers both the loan and the return.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA").toInt(), 0) << "loans move no stock";

    back.newButton->click();
    r->fieldByName("SOURCE_TYPE")->setAsString("BH");
    EXPECT_TRUE(back.SourceNumbers().isEmpty()) << "a loan returned is no longer offered";
    script.expectMessage("確定放棄編輯該筆資料", ui::Yes);
    back.cancelButton->click();

    script.expectMessage("確定刪除該筆資料", ui::Yes);
    // The loan form still shows the loan after its cancelled edit, and the delete goes through
    // although a return made from it is stored.
    lend.deleteButton->click();
    // Counts cannot be negative, so a sum of 0 means both tables are empty for this number.
    EXPECT_EQ(stored("CUSTLEND_MASTER", bh) + stored("CUSTLEND_DETAIL", bh), 0);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(LendTest, ALineTakesOnlyItsPriceFromTheLookUp)
{
    DialogScript script;
    exec("UPDATE CUSTOMER SET HISTPRICE_YN = 'N' WHERE CORP_ID = 'C01'");
    // The validity range spans the day of the run. Price 90 with discount 80 tells the two apart:
    // taking both would give an amount of 72, taking the price alone gives 90.
    exec("INSERT INTO CUSTQUOTE_DETAIL (MASTERBILLID, TEMPPRODID, CUST_CORP_ID, INI_DATE, END_DATE, B_PRICE, U_DIS) "
         "VALUES ('BAQ', 'P1', 'C01', '2000/01/01', '2099/12/31', 90, 80)");
    sales::TFormCustLend& lend = openLend();
    lend.newButton->click();
    lend.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
    lend.enterLine("P1", 1);
    EXPECT_EQ(num(lend.CDS_DataSub, "B_PRICE"), 90);
    EXPECT_EQ(lend.CDS_DataSub->fieldByName("B_PRICE")->displayText(), "90.00") << "the cost decimals of a loan";
    EXPECT_EQ(num(lend.CDS_DataSub, "U_DIS"), 100) << "the quotation's discount is not taken";
    EXPECT_EQ(num(lend.CDS_DataSub, "AMT"), 90);
    script.expectMessage("確定放棄編輯該筆資料", ui::Yes);
    lend.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(LendTest, CopyWhileEditingDoesNothingAndShowsNothing)
{
    DialogScript script; // any box fails the test
    sales::TFormCustLend& lend = openLend();
    lend.newButton->click();
    lend.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
    lend.enterLine("P1", 2);
    // Pressed once on a new document and once on a stored one being edited, as the two states
    // could be handled differently.
    lend.SBtnCopy->click();
    EXPECT_EQ(lend.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(lend.CDS_DataSub->recordCount(), 1);
    lend.saveButton->click();
    lend.editButton->click();
    lend.SBtnCopy->click();
    EXPECT_EQ(lend.CDS_DataMaster->state(), data::DataSetState::Edit);
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

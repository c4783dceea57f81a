// The customer quotation on a real database: its validity period as a price source of later
// documents, the margins of its lines, line moves, and the fields only it has.
#include "SaleFixture.h"

#include "platform/data/MasterDetail.h"
#include "platform/widgets/RecordButtons.h"
#include "sales/FrmCustQuote.h"
#include "support/DialogScript.h"

#include <QAction>
#include <QLabel>

namespace saletest {

using testsupport::DialogScript;

// Fixture for the quotation tests. newQuote() and quoteLine() build a quotation through the form,
// and salePrice() opens a sale to see what that quotation does to later prices.
class QuoteTest : public SaleTest {
  protected:
    void SetUp() override
    {
        SaleTest::SetUp();
        // The 40 granted here is the same number that openQuote() passes in its app=40 argument,
        // so keep the two in step.
        session->grantAll(QStringLiteral("CLERK"), 40);
    }

    sales::TFormCustQuote& openQuote()
    {
        return openForm<sales::TFormCustQuote>("TFormCustQuote", "app=40<報價單據維護>");
    }

    /// A new quotation of C01, in insert state.
    sales::TFormCustQuote& newQuote()
    {
        sales::TFormCustQuote& f = openQuote();
        f.newButton->click();
        f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
        return f;
    }

    /// Enters a line and gives it a price of its own.
    static void quoteLine(sales::TFormCustQuote& f, const char* code, double qty, double price)
    {
        // The line is entered first and its price overwritten in a second edit, so the price given
        // here replaces whatever enterLine() filled in. The post leaves the row current, which
        // lets callers check its computed fields straight away.
        f.enterLine(code, qty);
        f.CDS_DataSub->edit();
        f.CDS_DataSub->fieldByName("B_PRICE")->setAsFloat(price);
        f.CDS_DataSub->post();
    }

    /// The price a new sale to C01 dated `date` gets for a typed code.
    double salePrice(const QString& date, const char* code)
    {
        // BILL_DATE must be set before the code is entered, because the price is chosen for that
        // date. The price is read before cancel() drops the sale. Each call raises one discard
        // question, so a test must script one "Yes" per call beforehand.
        sales::TFormCustSale& s = newSale();
        s.CDS_DataMaster->fieldByName("BILL_DATE")->setAsString(date);
        s.enterLine(code, 1);
        const double price = num(s.CDS_DataSub, "B_PRICE");
        s.CDS_DataMaster->cancel();
        return price;
    }

    // Offsets count from today: day(0) is today, day(1) tomorrow. The yyyy/MM/dd form matches the
    // text of the date fields it is compared with.
    static QString day(int offset)
    {
        return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy/MM/dd"));
    }
};

TEST_F(QuoteTest, ItsPeriodDecidesWhereItPricesLaterDocuments)
{
    DialogScript script;
    sales::TFormCustQuote& f = newQuote();
    data::ClientDataSet* m = f.CDS_DataMaster;
    EXPECT_EQ(text(m, "FLAG"), "報價單");
    // A new quotation is valid for a single day, since both ends of its period start as today.
    EXPECT_EQ(text(m, "INI_DATE"), day(0));
    EXPECT_EQ(text(m, "END_DATE"), day(0));
    // One line is typed by product id and the other by barcode. The barcode belongs to P2, whose
    // list price is 250, so the checks below can tell the two ways of typing apart.
    quoteLine(f, "P1", 1, 77);
    quoteLine(f, "4710000000028", 1, 222);
    f.saveButton->click();
    const QString ba = text(m, "MASTERBILLID");
    // An ASSERT, because the later queries use this number as their key.
    ASSERT_EQ(ba, "BA" + today() + "0001");
    EXPECT_EQ(stored("CUSTQUOTE_DETAIL", ba), 2);

    // In force on its own day only, for the code exactly as typed.
    script.expectMessage("確定放棄編輯該筆資料", ui::Yes).expectMessage("確定放棄編輯該筆資料", ui::Yes);
    EXPECT_EQ(salePrice(day(0), "P1"), 77);
    EXPECT_EQ(salePrice(day(1), "P1"), 100) << "the next day: the list price";
    script.expectMessage("確定放棄編輯該筆資料", ui::Yes).expectMessage("確定放棄編輯該筆資料", ui::Yes);
    EXPECT_EQ(salePrice(day(0), "4710000000028"), 222);
    EXPECT_EQ(salePrice(day(0), "P2"), 250) << "the product's id is another code than its barcode";

    // A later start carries the end along; an end before the start is taken as it is.
    f.editButton->click();
    // The end still stands at day(0), before the new start, so it is pulled up to day(5).
    m->fieldByName("INI_DATE")->setAsString(day(5));
    EXPECT_EQ(text(m, "END_DATE"), day(5));
    m->fieldByName("END_DATE")->setAsString(day(30));
    // Here the end, day(30), lies after the new start, so it stays.
    m->fieldByName("INI_DATE")->setAsString(day(1));
    EXPECT_EQ(text(m, "END_DATE"), day(30));
    f.saveButton->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTQUOTE_DETAIL WHERE MASTERBILLID = ? AND INI_DATE = ? AND END_DATE = ?",
                     {ba, day(1), day(30)})
                  .toInt(),
              2)
        << "every line carries the period of the last save";
    script.expectMessage("確定放棄編輯該筆資料", ui::Yes).expectMessage("確定放棄編輯該筆資料", ui::Yes);
    EXPECT_EQ(salePrice(day(30), "P1"), 77) << "the last day is inside";
    EXPECT_EQ(salePrice(day(31), "P1"), 100);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(QuoteTest, MarginsOfSingleAndPackLines)
{
    DialogScript script;
    sales::TFormCustQuote& f = newQuote();
    // qty is in single units, not in what was typed: one pack gives 12. stdProfit is (unit price -
    // 60) * qty, so a pack at 1200 gives (100 - 60) * 12 = 480. prfs is the margin as a percentage
    // of the price, 40 of 100 here, and is 0 when the price is 0.
    struct Case {
        const char* why;
        const char* code;
        double price;
        double qty, stdProfit, prfs;
    } cases[] = {
        // P1 costs 60 a unit; a pack holds 12.
        {"a single unit at 100", "P1", 100, 1, 40, 40},
        {"a pack of 12 at 1200 is 100 a unit", "PK-P1-12", 1200, 12, 480, 40},
        {"a pack sold at its cost earns nothing", "PK-P1-12", 720, 12, 0, 0},
        {"a free line has no margin", "P1", 0, 1, -60, 0},
    };
    // The cases become successive lines of one quotation, and each check reads the line just
    // posted.
    for (const Case& c : cases) {
        quoteLine(f, c.code, 1, c.price);
        EXPECT_EQ(num(f.CDS_DataSub, "STD_COST"), 60) << c.why;
        EXPECT_EQ(num(f.CDS_DataSub, "QTY"), c.qty) << c.why;
        EXPECT_DOUBLE_EQ(num(f.CDS_DataSub, "STD_PROFIT"), c.stdProfit) << c.why;
        EXPECT_DOUBLE_EQ(num(f.CDS_DataSub, "PRFS"), c.prfs) << c.why;
    }
    f.saveButton->click();
    // 40 + 480 + 0 - 60 = 460, so the free line's loss counts in the stored total.
    EXPECT_EQ(scalar("SELECT SUM(STD_PROFIT) FROM CUSTQUOTE_DETAIL WHERE MASTERBILLID = ?",
                     {text(f.CDS_DataMaster, "MASTERBILLID")})
                  .toDouble(),
              460);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(QuoteTest, MovedLinesAreStoredWhereTheyStand)
{
    DialogScript script;
    sales::TFormCustQuote& f = newQuote();
    for (const char* code : {"P1", "P2", "P3"})
        f.enterLine(code, 1);
    // Lists the codes in display order. The check after the first move also relies on this walk
    // leaving the cursor on the row where it was.
    auto shown = [&] {
        QStringList codes;
        data::forEachRow(*f.CDS_DataSub, [&] { codes << text(f.CDS_DataSub, "TEMPPRODID"); });
        return codes;
    };
    f.CDS_DataSub->last();
    f.moveLineUpAction->trigger();
    EXPECT_EQ(shown(), QStringList({"P1", "P3", "P2"}));
    EXPECT_EQ(text(f.CDS_DataSub, "TEMPPRODID"), "P3") << "the cursor moves with the line";
    // The first of these moves takes P3 to the top; the second finds it there and changes nothing.
    f.moveLineUpAction->trigger();
    f.moveLineUpAction->trigger();
    EXPECT_EQ(shown(), QStringList({"P3", "P1", "P2"})) << "nothing above the first line";
    f.CDS_DataSub->last();
    f.moveLineDownAction->trigger();
    EXPECT_EQ(shown(), QStringList({"P3", "P1", "P2"})) << "nothing below the last line";
    f.resize(1366, 768);
    testsupport::screenshot(&f, "customer_quotation");
    f.saveButton->click();

    const QString ba = text(f.CDS_DataMaster, "MASTERBILLID");
    // KEYINTIME is what gives the stored lines their order, so it has to follow the moves. V_NAME
    // shows that the other fields travelled with their code.
    db::Query q(conn(), "SELECT TEMPPRODID, V_NAME FROM CUSTQUOTE_DETAIL WHERE MASTERBILLID = ? ORDER BY KEYINTIME");
    q.bind(0, ba);
    q.open();
    QStringList storedOrder;
    while (q.next())
        storedOrder << q.asString(0) + ":" + q.asString(1);
    EXPECT_EQ(storedOrder, QStringList({"P3:捲尺", "P1:螺絲起子", "P2:尖嘴鉗"})) << "each line kept its own values";

    // After the save the quotation is no longer being edited, so a move is refused with this
    // message.
    script.expectMessage("請先按修改或新增..!");
    f.moveLineDownAction->trigger();
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(QuoteTest, AccountAndWorksName)
{
    DialogScript script;
    exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, ACNT_NO, BANK_ID, BANK_NAME) VALUES ('B1', '營業戶', "
         "'123-456', '004', '臺灣銀行')");
    {
        // The block ends the first form reference, so the name f can be used again below.
        sales::TFormCustQuote& f = newQuote();
        EXPECT_FALSE(f.worksNameBox->isVisibleTo(&f)) << "without engine.txt";
        f.CDS_DataMaster->fieldByName("ACNT_ID")->setAsString("B1");
        // The account boxes fill as soon as ACNT_ID changes, without a save.
        EXPECT_EQ(f.Ed_ACNT_NO->text(), "123-456");
        EXPECT_EQ(f.Ed_BANK_NAME->text(), "臺灣銀行");
        f.CDS_DataMaster->fieldByName("ACNT_ID")->setAsString("NONE");
        EXPECT_EQ(f.Ed_ACNT_NO->text(), "") << "any text may be stored; nothing is shown for it";
        script.expectMessage("確定放棄編輯該筆資料", ui::Yes);
        f.cancelButton->click();
    }
    session->folder().write("engine.txt", "");
    // The quotation is opened again after engine.txt is written, and now shows the works name box.
    sales::TFormCustQuote& f = newQuote();
    EXPECT_TRUE(f.worksNameBox->isVisibleTo(&f));
    EXPECT_EQ(f.worksNameLabel->text(), "工程名稱");
    f.CDS_DataMaster->fieldByName("FR_NAME")->setAsString("新竹廠房");
    f.enterLine("P1", 1);
    f.saveButton->click();
    // The query has no WHERE, so it counts on the cancelled quotation having left no row.
    EXPECT_EQ(scalar("SELECT FR_NAME FROM CUSTQUOTE_MASTER").toString(), "新竹廠房");
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

// A clerk enters a whole sale with the keyboard only: header, three lines, save.
#include "SaleFixture.h"

#include "core/LocalMoney.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/DataGrid.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/LineGridChecks.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>

namespace saletest {

namespace {

using testsupport::press;
using testsupport::type;

} // namespace

/// The sale form as a window of its own with the keyboard, for tests that go by keys alone.
class SaleKeys : public SaleTest {
  protected:
    sales::TFormCustSale& shown()
    {
        sales::TFormCustSale& f = open();
        f.setKind(ui::FormKind::TopLevel);
        QApplication::setActiveWindow(&f);
        f.activateWindow();
        QCoreApplication::processEvents();
        return f;
    }
    /// A new sale for C01 started by keys, at its first line's code.
    sales::TFormCustSale& atTheLines()
    {
        sales::TFormCustSale& f = shown();
        press(Qt::Key_F5);
        press(Qt::Key_Return);
        type("C01");
        press(Qt::Key_Return);
        return f;
    }
};

TEST_F(SaleKeys, KeyboardOnlyThreeLineSale)
{
    testsupport::DialogScript script;
    sales::TFormCustSale& f = shown();

    press(Qt::Key_F5);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(f.DBEditBillDate));
    press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(f.partyBox));
    type("C01");
    press(Qt::Key_Return);
    EXPECT_EQ(text(f.CDS_DataMaster, "CUST_CORP_NAME"), "大同商行");
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr) << f.CDS_DataSub->recordCount();
    ASSERT_TRUE(f.linesGrid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == f.linesGrid)
        << QApplication::focusWidget()->objectName().toStdString() << " "
        << QApplication::focusWidget()->metaObject()->className();

    const struct {
        const char* code;
        const char* qty;
    } lines[] = {{"P1", "3"}, {"4710000000028", "2"}, {"PK-P1-12", "1"}};
    for (const auto& line : lines) {
        ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "TEMPPRODID");
        type(QString::fromLatin1(line.code));
        press(Qt::Key_Return); // the code: product, name, price
        ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "V_QTY")
            << QApplication::focusWidget()->objectName().toStdString() << " " << f.CDS_DataSub->recordCount();
        type(QString::fromLatin1(line.qty));
        // The rest of the line as given; past its last cell the next line starts.
        int cells = 0;
        while (f.linesGrid->selectedField()->fieldName() != "TEMPPRODID" ||
               f.CDS_DataSub->fieldByName("TEMPPRODID")->asString() == QString::fromLatin1(line.code)) {
            ASSERT_LT(++cells, 30) << f.linesGrid->selectedField()->fieldName().toStdString() << " "
                                   << QApplication::focusWidget()->objectName().toStdString();
            press(Qt::Key_Return);
        }
    }
    press(Qt::Key_F8);

    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    EXPECT_EQ(number, "BC" + today() + "0001");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ?", {number}).toInt(), 3)
        << "the empty line Enter started is not stored";
    // 3 x 100 + 2 x 250 + 1 pack at 1100 = 1900, 5 % tax.
    EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_NETAMT"), 1900);
    EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_TAXAMT"), 95);
    EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_MONEY"), 1995);
    EXPECT_EQ(scalar("SELECT SUM(QTY) FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ?", {number}).toDouble(), 3 + 2 + 12);
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

namespace saletest {

// A project code that names no project is refused as the header's other codes are, and the box
// keeps the focus for the right one; a stored project is taken.
TEST_F(SaleKeys, AProjectThatDoesNotExistIsRefused)
{
    exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME, CUST_CORP_ID) VALUES ('J2', '門市改裝', 'C01')");
    testsupport::DialogScript script;
    sales::TFormCustSale& f = atTheLines();
    ASSERT_TRUE(f.DBEditProject->isVisible());
    f.DBEditProject->setFocus();
    script.expectMessage(QStringLiteral("專案代號錯誤..!"));
    type("J9");
    press(Qt::Key_Return);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(text(f.CDS_DataMaster, "PROJ_ID"), "");
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(f.DBEditProject));
    f.DBEditProject->selectAll();
    type("J2");
    press(Qt::Key_Return);
    EXPECT_EQ(text(f.CDS_DataMaster, "PROJ_ID"), "J2");
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

// A mistyped code is refused and keeps its cell, the typed text in it to be put right: Enter does not
// move on to the name, where the right code typed next would become the line's name.
TEST_F(SaleKeys, AMistypedCodeKeepsItsCellForTheRightOne)
{
    testsupport::DialogScript script;
    sales::TFormCustSale& f = atTheLines();
    ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "TEMPPRODID");
    type("P1X");
    script.expectMessage("商品條碼或編號[P1X]錯誤...!");
    press(Qt::Key_Return);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(f.linesGrid->selectedField()->fieldName(), "TEMPPRODID");
    EXPECT_EQ(f.linesGrid->editorText(), "P1X");
    press(Qt::Key_End);
    press(Qt::Key_Backspace);
    press(Qt::Key_Return);
    EXPECT_EQ(text(f.CDS_DataSub, "PROD_ID"), "P1");
    EXPECT_EQ(text(f.CDS_DataSub, "V_NAME"), "螺絲起子");
    EXPECT_EQ(f.linesGrid->selectedField()->fieldName(), "V_QTY");
}

} // namespace saletest

namespace saletest {

// What is typed in a cell and not yet entered belongs to the line: F8 saves it, or, refused, keeps the
// sale open; a picker opened from a cell with a refused code does not refuse it again.
TEST_F(SaleKeys, TextLeftInACellIsSavedAndAPickerDoesNotWriteIt)
{
    testsupport::DialogScript script;
    sales::TFormCustSale& f = atTheLines();
    type("P1");
    press(Qt::Key_Return);
    ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "V_QTY");
    type("7");
    // A second line whose code is refused, then F2: the picker (closed here) and no second refusal.
    for (int cells = 0; f.CDS_DataSub->recordCount() < 2; ++cells) {
        ASSERT_LT(cells, 30);
        press(Qt::Key_Return);
    }
    EXPECT_EQ(num(f.CDS_DataSub, "V_QTY"), 0) << "on the new line";
    ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "TEMPPRODID");
    type("ZZZ");
    script.expectMessage("商品條碼或編號[ZZZ]錯誤...!");
    press(Qt::Key_Return);
    ASSERT_EQ(f.linesGrid->editorText(), "ZZZ");
    script.expectDialog("TFormSearchProd", [](QDialog&) { return 0; });
    press(Qt::Key_F2);
    EXPECT_EQ(script.pending(), 0);
    // A refused code still open at F8 is told once and keeps the sale in edit.
    type("ZZZ");
    script.expectMessage("商品條碼或編號[ZZZ]錯誤...!");
    press(Qt::Key_F8);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(f.linesGrid->editorText(), "ZZZ");
    f.linesGrid->discardTypedText();
    f.CDS_DataSub->first();
    f.linesGrid->editField("V_QTY");
    type("9");
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    EXPECT_EQ(scalar("SELECT LIST(TEMPPRODID || '=' || CAST(V_QTY AS INTEGER)) FROM CUSTSALE_DETAIL WHERE "
                     "MASTERBILLID = ?",
                     {number})
                  .toString(),
              "P1=9");
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

namespace saletest {

// The margin's cost is what the last purchase paid for one unit without its tax: a dozen bought
// at 63 with the tax included cost 60 net, 5 a unit, not 5.25.
TEST_F(SaleKeys, TheMarginCostsAUnitAtItsLastUntaxedPurchasePrice)
{
    testsupport::DialogScript script;
    exec("INSERT INTO PURCHASE_DETAIL (MASTERBILLID, PROD_ID, BILL_DATE, TAX_FLAG, V_QTY, V_PRICE, NET_PRICE, "
         "PACK_QTY) VALUES ('PA-1', 'P3', '2020/01/01', '1', 1, 63, 60, 12)");
    sales::TFormCustSale& f = atTheLines();
    for (const char* code : {"P3", "4710000000035"}) {
        ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "TEMPPRODID");
        type(QString::fromLatin1(code));
        press(Qt::Key_Return);
        type("2");
        for (int cells = 0; f.linesGrid->selectedField()->fieldName() != "TEMPPRODID" ||
                            f.CDS_DataSub->fieldByName("TEMPPRODID")->asString() == QString::fromLatin1(code);
             ++cells) {
            ASSERT_LT(cells, 30);
            press(Qt::Key_Return);
        }
    }
    for (int r = 0; r < 2; ++r) {
        data::ClientDataSet::RowScope row(*f.CDS_DataSub, r);
        EXPECT_DOUBLE_EQ(num(f.CDS_DataSub, "STD_COST"), 5) << r;
        EXPECT_DOUBLE_EQ(num(f.CDS_DataSub, "STD_PROFIT"), (10 - 5) * 2.0) << r;
    }
    EXPECT_EQ(f.Ed_Profit->text(), "20");
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

namespace saletest {

// A sale in dollars earns in local money: its price at the rate against the product's NT$ cost,
// which the line holds from its code on, before it is posted; a cost bought in dollars is counted
// at its receipt's rate too. At the shipped 0 decimals.
TEST_F(SaleKeys, ADollarSaleCountsItsMarginInLocalMoney)
{
    testsupport::DialogScript script;
    exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5)");
    exec("INSERT INTO PURCHASE_DETAIL (MASTERBILLID, PROD_ID, BILL_DATE, TAX_FLAG, V_QTY, V_PRICE, NET_PRICE, "
         "PACK_QTY, MONEY_ID, MONEY_RATE) VALUES ('PA-1', 'P2', '2020/01/01', '0', 1, 4, 4, 1, 'USD', 31.5)");
    sales::TFormCustSale& f = shown();
    press(Qt::Key_F5);
    // The currency box holds the firm's own; the clerk types over it.
    QTest::mouseClick(f.currencyBox, Qt::LeftButton);
    press(Qt::Key_A, Qt::ControlModifier);
    type("USD");
    press(Qt::Key_Return);
    ASSERT_EQ(num(f.CDS_DataMaster, "MONEY_RATE"), 31.5);
    QTest::mouseClick(f.partyBox, Qt::LeftButton);
    type("C01");
    press(Qt::Key_Return);
    // 2 at US$5 are NT$157.5 a unit against 60; one at US$10 is NT$315 against US$4 bought, NT$126;
    // a dozen at US$40 is NT$105 a unit.
    const struct {
        const char* code;
        const char* qty;
        const char* price;
        double stdCost, stdProfit, prfs;
    } lines[] = {{"P1", "2", "5", 60, (157.5 - 60) * 2, 61.9},
                 {"P2", "1", "10", 126, 315 - 126, 60},
                 {"PK-P1-12", "1", "40", 60, 1260 - 12 * 60, 42.86}};
    for (const auto& line : lines) {
        ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "TEMPPRODID");
        type(QString::fromLatin1(line.code));
        press(Qt::Key_Return);
        EXPECT_EQ(num(f.CDS_DataSub, "STD_COST"), line.stdCost) << line.code << ": the cost from the code on";
        type(QString::fromLatin1(line.qty));
        press(Qt::Key_Return);
        ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "B_PRICE");
        type(QString::fromLatin1(line.price));
        press(Qt::Key_Return);
        EXPECT_DOUBLE_EQ(num(f.CDS_DataSub, "STD_PROFIT"), line.stdProfit) << line.code;
        EXPECT_DOUBLE_EQ(num(f.CDS_DataSub, "PRFS"), line.prfs) << line.code;
        for (int cells = 0; f.linesGrid->selectedField()->fieldName() != "TEMPPRODID" ||
                            f.CDS_DataSub->fieldByName("TEMPPRODID")->asString() == QString::fromLatin1(line.code);
             ++cells) {
            ASSERT_LT(cells, 30);
            press(Qt::Key_Return);
        }
    }
    EXPECT_EQ(f.Ed_Profit->text(), "924");
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    db::Query stored(conn(), QStringLiteral("SELECT STD_COST, STD_PROFIT, PRFS, MONEY_RATE FROM CUSTSALE_DETAIL "
                                            "WHERE MASTERBILLID = ? ORDER BY KEYINTIME"));
    stored.bind(0, text(f.CDS_DataMaster, "MASTERBILLID"));
    stored.open();
    for (const auto& line : lines) {
        ASSERT_TRUE(stored.next()) << line.code;
        EXPECT_EQ(stored.asFloat(0), line.stdCost) << line.code;
        EXPECT_DOUBLE_EQ(stored.asFloat(1), line.stdProfit) << line.code;
        EXPECT_DOUBLE_EQ(stored.asFloat(2), line.prfs) << line.code;
        EXPECT_EQ(stored.asFloat(3), 31.5) << line.code;
    }
    EXPECT_EQ(script.pending(), 0);
}

// A line's default price is NT$ from the product's list and the quotation's own currency from a
// quotation; a sale takes each at its rates, at the shipped 0 decimals, and its cost stays NT$.
TEST_F(SaleKeys, ADefaultPriceIsInTheSalesCurrency)
{
    testsupport::DialogScript script;
    exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5)");
    exec("UPDATE CUSTOMER SET HISTPRICE_YN = 'N' WHERE CORP_ID = 'C01'");
    product("E1", "4710000000101", "馬達", 3150, 1000);
    product("E2", "4710000000102", "齒輪", 3000, 1000);
    product("E3", "4710000000103", "軸承", 3000, 1000);
    const char* quote = "INSERT INTO CUSTQUOTE_DETAIL (MASTERBILLID, TEMPPRODID, CUST_CORP_ID, INI_DATE, END_DATE, "
                        "B_PRICE, U_DIS, MONEY_ID, MONEY_RATE) VALUES (?, ?, 'C01', '2000/01/01', '2099/12/31', ?, "
                        "100, ?, ?)";
    exec(quote, {"BAQ1", "E2", 90, "USD", 31.5});
    exec(quote, {"BAQ2", "E3", 640, "NTD", 1});
    sales::TFormCustSale& f = shown();
    const struct {
        const char* money;
        QList<std::pair<const char*, double>> lines;
    } sales[] = {
        // 3,150 and 640 NT$ at 31.5, a dollar price keeping its cents; a quotation in dollars as it is.
        {"USD", {{"E1", 100}, {"E2", 90}, {"E3", 20.32}}},
        // A quotation in dollars is NT$ at its own rate on a sale in NT$.
        {"NTD", {{"E1", 3150}, {"E2", 2835}, {"E3", 640}}},
    };
    for (const auto& sale : sales) {
        press(Qt::Key_F5);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        QTest::mouseClick(f.currencyBox, Qt::LeftButton);
        press(Qt::Key_A, Qt::ControlModifier);
        type(QString::fromLatin1(sale.money));
        press(Qt::Key_Return);
        ASSERT_EQ(text(f.CDS_DataMaster, "MONEY_ID"), sale.money);
        QTest::mouseClick(f.partyBox, Qt::LeftButton);
        type("C01");
        press(Qt::Key_Return);
        for (const auto& [code, price] : sale.lines) {
            ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "TEMPPRODID");
            type(QString::fromLatin1(code));
            press(Qt::Key_Return);
            EXPECT_EQ(num(f.CDS_DataSub, "B_PRICE"), price) << sale.money << " " << code;
            EXPECT_EQ(num(f.CDS_DataSub, "STD_COST"), 1000) << sale.money << " " << code;
            for (int cells = 0; f.linesGrid->selectedField()->fieldName() != "TEMPPRODID" ||
                                f.CDS_DataSub->fieldByName("TEMPPRODID")->asString() == QString::fromLatin1(code);
                 ++cells) {
                ASSERT_LT(cells, 30);
                press(Qt::Key_Return);
            }
        }
        press(Qt::Key_F8);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    }
    EXPECT_EQ(script.pending(), 0);
}

// A dollar sale's lines show the cents they are stored with, at the shipped 0 decimals, also when
// the dollar's rate is 1: the currency makes them foreign, not the rate.
TEST_F(SaleKeys, ADollarSalesLinesShowTheCentsTheyAreStoredWith)
{
    testsupport::DialogScript script;
    sales::TFormCustSale& f = shown();
    for (const double rate : {31.5, 1.0}) {
        SCOPED_TRACE(rate);
        exec("UPDATE OR INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', ?) "
             "MATCHING (MONEY_ID)",
             {rate});
        press(Qt::Key_F5);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        QTest::mouseClick(f.currencyBox, Qt::LeftButton);
        press(Qt::Key_A, Qt::ControlModifier);
        type("USD");
        press(Qt::Key_Return);
        ASSERT_EQ(num(f.CDS_DataMaster, "MONEY_RATE"), rate);
        QTest::mouseClick(f.partyBox, Qt::LeftButton);
        type("C01");
        press(Qt::Key_Return);
        ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "TEMPPRODID");
        type("P1");
        press(Qt::Key_Return);
        type("3");
        press(Qt::Key_Return);
        ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "B_PRICE");
        type("1.3");
        press(Qt::Key_Return);
        press(Qt::Key_F8);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        db::Query stored(conn(),
                         QStringLiteral("SELECT B_PRICE, V_PRICE, AMT FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ?"));
        stored.bind(0, text(f.CDS_DataMaster, "MASTERBILLID"));
        stored.open();
        ASSERT_TRUE(stored.next());
        EXPECT_DOUBLE_EQ(stored.asFloat(0), 1.3);
        EXPECT_DOUBLE_EQ(stored.asFloat(1), 1.3);
        EXPECT_DOUBLE_EQ(stored.asFloat(2), 3.9);
        testsupport::screenshot(&f, QStringLiteral("dollar_sale_at_%1").arg(rate));
        for (const auto& [column, shownText] :
             {std::pair{"B_PRICE", "1.30"}, std::pair{"V_PRICE", "1.30"}, std::pair{"AMT", "3.90"}}) {
            const int c = testsupport::columnOf(*f.linesGrid, column);
            ASSERT_GE(c, 0) << column;
            EXPECT_EQ(f.linesGrid->model()->index(0, c).data(Qt::DisplayRole).toString(), QLatin1String(shownText))
                << column;
        }
    }
    EXPECT_EQ(script.pending(), 0);
}

// The rate follows the currency while the box still has the focus, as it does when a code typed
// is left by Enter: a row of its list clicked, a code pasted. A sale saved at once by a click on the
// save button books that rate on its header and its line.
TEST_F(SaleKeys, TheRateFollowsTheCurrencyHoweverItIsChosen)
{
    testsupport::DialogScript script;
    exec("UPDATE OR INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5) "
         "MATCHING (MONEY_ID)");
    sales::TFormCustSale& f = shown();
    const auto typeOverCurrency = [&] {
        QTest::mouseClick(f.currencyBox->lineEdit(), Qt::LeftButton);
        press(Qt::Key_A, Qt::ControlModifier);
    };
    const struct {
        const char* way;
        std::function<void()> choose;
        const char* money;
        const char* rate;
        bool staysInBox;
    } ways[] = {
        {"mouse", [&] { testsupport::pickWithMouse(f.currencyBox, QStringLiteral("USD")); }, "USD", "31.5", true},
        {"paste",
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("USD"));
             typeOverCurrency();
             press(Qt::Key_V, Qt::ControlModifier);
         },
         "USD", "31.5", true},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        press(Qt::Key_F5);
        press(Qt::Key_Return);
        type("C01");
        press(Qt::Key_Return);
        type("P1");
        press(Qt::Key_Return);
        ASSERT_EQ(text(f.CDS_DataMaster, "MONEY_ID"), core::homeMoneyId());
        w.choose();
        EXPECT_EQ(f.currencyBox->hasFocus(), w.staysInBox);
        EXPECT_EQ(text(f.CDS_DataMaster, "MONEY_ID"), w.money);
        EXPECT_EQ(f.DBEditMoneyRate->text(), w.rate);
        testsupport::click(f.saveButton);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        db::Query stored(conn(), QStringLiteral("SELECT M.MONEY_RATE, D.MONEY_RATE FROM CUSTSALE_MASTER M JOIN "
                                                "CUSTSALE_DETAIL D ON D.MASTERBILLID = M.MASTERBILLID WHERE "
                                                "M.MASTERBILLID = ?"));
        stored.bind(0, text(f.CDS_DataMaster, "MASTERBILLID"));
        stored.open();
        ASSERT_TRUE(stored.next());
        EXPECT_EQ(stored.asFloat(0), QString::fromLatin1(w.rate).toDouble());
        EXPECT_EQ(stored.asFloat(1), QString::fromLatin1(w.rate).toDouble());
    }
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

namespace saletest {

// The footer follows an add/deduct row as its amount is typed, before the row is posted: at the
// whole NT$ a new database ships with, and in dollars at their cents.
TEST_F(SaleKeys, TheTotalsFollowAnAddDeductAmountAsItIsTyped)
{
    exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, P_M) VALUES ('D1', '現金折扣', '-')");
    exec("UPDATE OR INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5) "
         "MATCHING (MONEY_ID)");
    const struct {
        const char* currency; ///< none: the sale's own NT$
        const char* amount;   ///< typed
        double plus;
        const char* shownPlus;
    } cases[] = {{nullptr, "45", -45, "-45"}, {"USD", "2.5", -2.5, "-2.50"}};
    testsupport::DialogScript script;
    sales::TFormCustSale& f = shown();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currency ? c.currency : "NTD");
        press(Qt::Key_F5);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        if (c.currency) {
            QTest::mouseClick(f.currencyBox, Qt::LeftButton);
            press(Qt::Key_A, Qt::ControlModifier);
            type(QString::fromLatin1(c.currency));
            press(Qt::Key_Return);
        }
        QTest::mouseClick(f.partyBox, Qt::LeftButton);
        type("C01");
        press(Qt::Key_Return);
        type("P1");
        press(Qt::Key_Return);
        type("3");
        press(Qt::Key_Return);
        const double before = num(f.CDS_DataMaster, "TOTAL_MONEY");
        ASSERT_GT(before, 0);

        f.documentPages->setCurrentWidget(f.TabSheetPlus);
        auto* shownPlus = f.findChild<QLineEdit*>(QStringLiteral("PanelTotals1_TOTAL_PLUS"));
        ASSERT_NE(shownPlus, nullptr);
        const auto typeRow = [&] {
            f.DBGridDataPlus->setFocus();
            press(Qt::Key_Down);
            ASSERT_EQ(f.CDS_DataPlus->state(), data::DataSetState::Insert);
            type("D1");
            press(Qt::Key_Return);
            f.DBGridDataPlus->editField(QStringLiteral("V_PLUS_AMT"));
            type(QString::fromLatin1(c.amount));
            press(Qt::Key_Tab); // on to the row's remark
            ASSERT_EQ(f.CDS_DataPlus->state(), data::DataSetState::Insert) << "the row is still being typed";
            ASSERT_EQ(f.CDS_DataPlus->recordCount(), 1);
            ASSERT_EQ(f.DBGridDataPlus->selectedField()->fieldName(), "PLUS_REMARK");
            EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_PLUS"), c.plus);
            EXPECT_DOUBLE_EQ(num(f.CDS_DataMaster, "TOTAL_MONEY"), before + c.plus);
            EXPECT_EQ(shownPlus->text(), QLatin1String(c.shownPlus));
        };
        typeRow();
        // Removed before it was posted, the row leaves the totals as they were.
        script.expectMessage(QString::fromUtf8(ui::text::removeLine), ui::Yes);
        QTest::mouseClick(f.SbtnPlusDelete, Qt::LeftButton);
        EXPECT_EQ(f.CDS_DataPlus->recordCount(), 0);
        EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_PLUS"), 0);
        EXPECT_DOUBLE_EQ(num(f.CDS_DataMaster, "TOTAL_MONEY"), before);
        typeRow();
        testsupport::screenshot(&f, QStringLiteral("sale_plus_typed_%1").arg(c.currency ? "usd" : "ntd"));

        press(Qt::Key_F8);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        EXPECT_DOUBLE_EQ(scalar("SELECT TOTAL_PLUS FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?",
                                {text(f.CDS_DataMaster, "MASTERBILLID")})
                             .toDouble(),
                         c.plus);
    }
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

namespace saletest {

// Add/deduct rows taken by keys go after the last one, as the lines do, and a new row shows the
// sign the footer counts it with; a row started and left blank is no part of the stored sale.
TEST_F(SaleKeys, AddDeductRowsByKeysFollowTheLastAndOneLeftBlankIsNotStored)
{
    exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, P_M) VALUES ('D1', '現金折扣', '-')");
    exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, P_M) VALUES ('D2', '運費', '+')");
    testsupport::DialogScript script;
    sales::TFormCustSale& f = atTheLines();
    type("P1");
    press(Qt::Key_Return);
    type("3");
    press(Qt::Key_Return);

    f.documentPages->setCurrentWidget(f.TabSheetPlus);
    widgets::DataGrid& grid = *f.DBGridDataPlus;
    const auto shown = [&](const char* field) { return testsupport::shownColumn(grid, field); };
    grid.setFocus();
    press(Qt::Key_Down);
    ASSERT_EQ(f.CDS_DataPlus->recordCount(), 1);
    EXPECT_EQ(shown("P_M"), "-") << "a new row deducts, and says so";
    for (const char* item : {"D1", "D2"}) {
        ASSERT_EQ(grid.selectedField()->fieldName(), "PLUS_ITEMID");
        type(QString::fromLatin1(item));
        press(Qt::Key_Return);
        grid.editField(QStringLiteral("V_PLUS_AMT"));
        type(item == QLatin1String("D1") ? "10" : "20");
        press(Qt::Key_Return); // on to the remark
        press(Qt::Key_Return); // past it: the next row
    }
    EXPECT_EQ(shown("PLUS_ITEMID"), "D1 D2 ");
    EXPECT_EQ(shown("P_M"), "- + -");
    EXPECT_EQ(f.CDS_DataPlus->currentIndex(), 2);
    EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_PLUS"), 10);

    // Up gives up the row started at the end and stands on the one above it; Insert starts a row
    // before that one, which, left as it is, the save leaves out.
    press(Qt::Key_Up);
    ASSERT_EQ(f.CDS_DataPlus->recordCount(), 2);
    EXPECT_EQ(f.CDS_DataPlus->currentIndex(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    press(Qt::Key_Insert);
    ASSERT_EQ(f.CDS_DataPlus->recordCount(), 3);
    EXPECT_EQ(shown("PLUS_ITEMID"), "D1  D2");
    testsupport::screenshot(&f, QStringLiteral("sale_plus_rows_by_keys"));
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    db::Query stored(conn(), QStringLiteral("SELECT PLUS_ITEMID, PLUS_AMT FROM CUSTSALE_PLUS WHERE MASTERBILLID = ? "
                                            "ORDER BY KEYINTIME"));
    stored.bind(0, number);
    stored.open();
    QStringList rows;
    while (stored.next())
        rows << stored.asString(0) + ':' + QString::number(stored.asFloat(1));
    EXPECT_EQ(rows.join(' '), "D1:-10 D2:20");
    EXPECT_EQ(scalar("SELECT TOTAL_PLUS FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 10);
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

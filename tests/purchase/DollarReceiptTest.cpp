// A receipt in US dollars typed by a clerk at the decimals a new database ships with: the goods
// enter the ledger and the costs in NT$ at the receipt's rate, and the average-cost recalculation
// afterwards finds nothing to change.
#include "PurchaseFixture.h"

#include "core/document/CostRecalculation.h"
#include "finance/BooksCheck.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace purchasetest {

namespace {

using testsupport::press;
using testsupport::type;

/// The receipt form as a window of its own holding the keyboard, a new receipt begun by F5.
void beginByKeys(purchase::TFormPurchase& f)
{
    f.setKind(ui::FormKind::TopLevel);
    QApplication::setActiveWindow(&f);
    f.activateWindow();
    QCoreApplication::processEvents();
    press(Qt::Key_F5);
}

/// The clerk types a currency over whatever the currency box holds.
void typeCurrency(purchase::TFormPurchase& f, const QString& money)
{
    testsupport::typeOver(f.currencyBox, money);
}

} // namespace

TEST_F(PurchaseTest, ADollarReceiptTypedByTheClerkCostsItsGoodsInNT)
{
    testsupport::DialogScript script;
    // E001: 10 in stock at NT$1,600; E002: 8 at NT$1,100. The supplier's goods carry no tax.
    exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5)");
    exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, TAX_FLAG, PRICE_NO) VALUES ('S03', '美商', '2', 1)");
    for (auto [id, qty, cost] : {std::tuple{"E001", 10, 1600}, std::tuple{"E002", 8, 1100}}) {
        exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, STK_QTY_YN, UNIT_ID, SALE_PRICE, MONEY_ID, STOP_IN_YN) "
             "VALUES (?, ?, 'Y', '台', 3000, 'NTD', 'N')",
             {id, id});
        exec("INSERT INTO PRODUCT2 (PROD_ID, BEFORE_QTY, FIRST_COST, STD_COST, LAST_COST, AVG_COST, NOW_QTY) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {id, qty, cost, cost, cost, cost, qty});
        exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES (?, 'A1', ?, ?)", {id, qty, qty});
    }
    ASSERT_EQ(core::iIn_totdot, 0);

    purchase::TFormPurchase& f = open();
    beginByKeys(f);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    // The currency first: the clerk picks dollars, and the rate comes with them.
    typeCurrency(f, "USD");
    press(Qt::Key_Tab);
    ASSERT_EQ(text(f.CDS_DataMaster, "MONEY_ID"), "USD");
    ASSERT_EQ(num(f.CDS_DataMaster, "MONEY_RATE"), 31.5);
    f.partyBox->setFocus();
    type("S03");
    press(Qt::Key_Return);
    ASSERT_TRUE(f.linesGrid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == f.linesGrid);

    // The margin against the suggested NT$3,000 counts the price at the rate: 1,417.5 and 945.
    const struct {
        const char* code;
        const char* qty;
        const char* price;
        double margin;
    } lines[] = {{"E001", "5", "45", 52.75}, {"E002", "4", "30", 68.5}};
    for (const auto& line : lines) {
        ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "TEMPPRODID");
        type(QString::fromLatin1(line.code));
        press(Qt::Key_Return);
        ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "V_QTY");
        type(QString::fromLatin1(line.qty));
        press(Qt::Key_Return);
        ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "B_PRICE");
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            editor->selectAll();
        type(QString::fromLatin1(line.price));
        press(Qt::Key_Return);
        EXPECT_EQ(num(f.CDS_DataSub, "PRFS"), line.margin) << line.code;
        int cells = 0;
        while (f.linesGrid->selectedField()->fieldName() != "TEMPPRODID" ||
               f.CDS_DataSub->fieldByName("TEMPPRODID")->asString() == QString::fromLatin1(line.code)) {
            ASSERT_LT(++cells, 30) << f.linesGrid->selectedField()->fieldName().toStdString();
            press(Qt::Key_Return);
        }
    }
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");

    // The receipt and what it owes stay in dollars.
    EXPECT_EQ(scalar("SELECT TOTAL_NETAMT FROM PURCHASE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 345);
    EXPECT_EQ(scalar("SELECT SURPLUS FROM PURCHASE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 345);
    // The goods come in at 45 x 31.5 and 30 x 31.5 a unit: (16,000 + 7,087.5) / 15 and (8,800 + 3,780) / 12.
    const auto cost = [&](const char* column, const char* product) {
        return scalar(QStringLiteral("SELECT %1 FROM PRODUCT2 WHERE PROD_ID = ?")
                          .arg(QLatin1String(column))
                          .toUtf8()
                          .constData(),
                      {product})
            .toDouble();
    };
    EXPECT_EQ(scalar("SELECT SUM(IN_AMT) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toDouble(), 10867.5);
    EXPECT_NEAR(cost("AVG_COST", "E001"), 1539.17, 0.005);
    EXPECT_NEAR(cost("AVG_COST", "E002"), 1048.33, 0.005);
    EXPECT_EQ(cost("LAST_COST", "E001"), 1417.5);
    EXPECT_EQ(cost("LAST_COST", "E002"), 945);

    const auto everything = [&] {
        return testsupport::rowText(conn(), "SELECT LIST(PROD_ID || ':' || END_QTY || ':' || END_COST || ':' || "
                                            "IN_AMT, ' ') FROM PROD_CHGDATA") +
               testsupport::rowText(conn(), "SELECT LIST(PROD_ID || ':' || AVG_COST || ':' || LAST_COST, ' ') "
                                            "FROM PRODUCT2 WHERE PROD_ID STARTING WITH 'E'");
    };
    const QString saved = everything();
    ASSERT_TRUE(document::recalculateCosts(conn()));
    EXPECT_EQ(everything(), saved);
    EXPECT_BOOKS(conn());
    EXPECT_EQ(script.pending(), 0);
}

// F8 pressed while the clerk is still in a line's cell saves what the cell holds and leaves a receipt
// in browse whose grid holds no open box to type into.
TEST_F(PurchaseTest, TheSaveKeyInALineCellClosesItsEditor)
{
    testsupport::DialogScript script;
    purchase::TFormPurchase& f = open();
    beginByKeys(f);
    f.partyBox->setFocus();
    type("S02");
    press(Qt::Key_Return);
    ASSERT_TRUE(f.linesGrid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == f.linesGrid);
    type("P2");
    press(Qt::Key_Return);
    type("3");
    int cells = 0;
    while (f.linesGrid->selectedField()->fieldName() != "U_DIS") {
        ASSERT_LT(++cells, 10) << f.linesGrid->selectedField()->fieldName().toStdString();
        press(Qt::Key_Return);
    }
    ASSERT_TRUE(f.linesGrid->isEditingCell());
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        editor->selectAll();
    type("90");
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_FALSE(f.linesGrid->isEditingCell());
    EXPECT_EQ(
        scalar("SELECT U_DIS FROM PURCHASE_DETAIL WHERE MASTERBILLID = ?", {text(f.CDS_DataMaster, "MASTERBILLID")})
            .toDouble(),
        90);
    EXPECT_EQ(script.pending(), 0);
}

// After the currency the clerk goes on by Enter through the rest of the header to the lines, not
// round to the source boxes at its top, where the code typed next would land.
TEST_F(PurchaseTest, EnterFromTheHeadersLastBoxGoesOnToTheLines)
{
    testsupport::DialogScript script;
    exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5)");
    exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, PRICE_NO) VALUES ('S03', '美商', 1)");
    purchase::TFormPurchase& f = open();
    beginByKeys(f);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    f.CDS_DataMaster->fieldByName("SUPP_CORP_ID")->setAsString("S03");
    typeCurrency(f, "USD");
    const auto inLines = [&f] {
        QWidget* at = QApplication::focusWidget();
        return at == f.linesGrid || f.linesGrid->isAncestorOf(at);
    };
    int presses = 0;
    while (!inLines() && presses < 6) {
        ASSERT_FALSE(f.sourceKindBox->isAncestorOf(QApplication::focusWidget()) ||
                     QApplication::focusWidget() == f.sourceKindBox)
            << "Enter went round to the source boxes after " << presses << " presses";
        press(Qt::Key_Return);
        ++presses;
    }
    EXPECT_TRUE(inLines());
    EXPECT_EQ(text(f.CDS_DataMaster, "MONEY_ID"), "USD");
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
    press(Qt::Key_F9);
}

// A line's default price is NT$ where the product's costs give it and the inquiry's own where an
// inquiry does; a receipt in dollars takes the former at its rate, at the price decimals.
TEST_F(PurchaseTest, ADollarReceiptTakesItsDefaultPricesInDollars)
{
    testsupport::DialogScript script;
    core::iPrice_dot = 0;
    exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5)");
    // S01 buys at the last cost.
    product("E1", "4710000000101", "馬達", 3000, 1600);
    product("E2", "4710000000102", "齒輪", 3000, 900);
    product("E3", "4710000000103", "軸承", 3000, 900);
    const char* inquiry =
        "INSERT INTO INQUIRY_DETAIL (MASTERBILLID, KEYINTIME, PROD_ID, SUPP_CORP_ID, INI_DATE, "
        "END_DATE, B_PRICE, U_DIS, MONEY_ID, MONEY_RATE) VALUES (?, '1', ?, 'S01', ?, ?, ?, 100, ?, ?)";
    exec(inquiry, {"AA1", "E2", todayText(), todayText(), 48, "USD", 31.5});
    exec(inquiry, {"AA2", "E3", todayText(), todayText(), 3150, "NTD", 1});

    purchase::TFormPurchase& f = open();
    f.setKind(ui::FormKind::TopLevel);
    QApplication::setActiveWindow(&f);
    f.activateWindow();
    QCoreApplication::processEvents();
    const struct {
        const char* money;
        QList<std::pair<const char*, double>> lines;
    } receipts[] = {
        // 1,600 / 31.5 is 50.79 (a dollar price keeps its cents at any decimals the firm sets); an
        // inquiry in dollars as it is; one in NT$ at the rate.
        {"USD", {{"E1", 50.79}, {"E2", 48}, {"E3", 100}}},
        {"NTD", {{"E1", 1600}, {"E3", 3150}}},
    };
    for (const auto& receipt : receipts) {
        press(Qt::Key_F5);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        typeCurrency(f, QString::fromLatin1(receipt.money));
        press(Qt::Key_Tab);
        ASSERT_EQ(text(f.CDS_DataMaster, "MONEY_ID"), receipt.money);
        f.partyBox->setFocus();
        type("S01");
        press(Qt::Key_Return);
        for (const auto& [code, price] : receipt.lines) {
            ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "TEMPPRODID");
            type(QString::fromLatin1(code));
            press(Qt::Key_Return);
            EXPECT_EQ(num(f.CDS_DataSub, "B_PRICE"), price) << receipt.money << " " << code;
            int cells = 0;
            while (f.linesGrid->selectedField()->fieldName() != "TEMPPRODID" ||
                   f.CDS_DataSub->fieldByName("TEMPPRODID")->asString() == QString::fromLatin1(code)) {
                ASSERT_LT(++cells, 30) << f.linesGrid->selectedField()->fieldName().toStdString();
                press(Qt::Key_Return);
            }
        }
        press(Qt::Key_F8);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        // The next receipt starts from the same costs.
        exec("UPDATE PRODUCT2 SET LAST_COST = STD_COST");
    }
    EXPECT_EQ(script.pending(), 0);
}

// A dollar receipt with its tax added stores its line's tax and total at the totals' decimals, as its
// header, and never fewer than the cents of its currency: 1 x 40.11 is 2.0055 of tax and 42.1155 in all.
TEST_F(PurchaseTest, ADollarReceiptStoresItsLineAtTheTotalsDecimalsAsItsHeader)
{
    testsupport::DialogScript script;
    exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5)");
    exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, TAX_FLAG, PRICE_NO) VALUES ('S03', '美商', '0', 1)");
    product("E1", "4710000000101", "馬達", 3000, 1600);
    purchase::TFormPurchase& f = open();
    const struct {
        int decimals;
        const char* stored; ///< AMT TAX_AMT TOT_AMT of the line, TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT
        const char* shown;  ///< the footer's net, tax, total, document total and amount due
    } cases[] = {
        // The firm's decimals are those of NT$: a dollar price keeps its cents even at the shipped 0,
        // and the footer shows the cents stored.
        {2, "40.11,2.01,42.12,40.11,2.01,42.12", "40.11 2.01 42.12 42.12 42.12"},
        {0, "40.11,2.01,42.12,40.11,2.01,42.12", "40.11 2.01 42.12 42.12 42.12"},
        {4, "40.11,2.0055,42.1155,40.11,2.0055,42.1155", "40.1100 2.0055 42.1155 42.1155 42.1155"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decimals);
        core::iIn_totdot = c.decimals;
        beginByKeys(f);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        typeCurrency(f, "USD");
        press(Qt::Key_Tab);
        f.partyBox->setFocus();
        type("S03");
        press(Qt::Key_Return);
        ASSERT_EQ(text(f.CDS_DataMaster, "TAX_FLAG"), "0");
        ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "TEMPPRODID");
        type("E1");
        press(Qt::Key_Return);
        type("1");
        press(Qt::Key_Return);
        ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "B_PRICE");
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            editor->selectAll();
        type("40.11");
        press(Qt::Key_Return);
        press(Qt::Key_F8);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
        EXPECT_EQ(testsupport::rowText(conn(),
                                       QStringLiteral("SELECT d.AMT, d.TAX_AMT, d.TOT_AMT, m.TOTAL_NETAMT, "
                                                      "m.TOTAL_TAXAMT, m.TOTAL_TOTAMT FROM PURCHASE_DETAIL d JOIN "
                                                      "PURCHASE_MASTER m ON m.MASTERBILLID = d.MASTERBILLID WHERE "
                                                      "m.MASTERBILLID = ?"),
                                       {number}),
                  c.stored);
        QStringList footer;
        for (const char* box : {"TOTAL_NETAMT", "TOTAL_TAXAMT", "TOTAL_TOTAMT", "TOTAL_MONEY", "TOTAL_SURPLUS"})
            footer << f.findChild<QLineEdit*>(QStringLiteral("PanelTotals1_") + QLatin1String(box))->text();
        EXPECT_EQ(footer.join(QLatin1Char(' ')), c.shown);
    }
    EXPECT_BOOKS(conn());
    EXPECT_EQ(script.pending(), 0);
}

} // namespace purchasetest

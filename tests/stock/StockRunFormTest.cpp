// The recount and recalculation windows: the right of their menu items, a run over every product,
// a stopped run, and the product form's opening for one product.
#include "core/Globals.h"
#include "masterdata/FrmProduct.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/StatementFault.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataGrid.h"
#include "shell/FrmMainErp.h"
#include "stock/FrmBeforeQty.h"
#include "stock/FrmStockRun.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testsupport::DialogScript;

// Each test gets its own database session and opens its windows through open(), so the tests share
// no rows and no forms. The two products start alike: 10 pieces before the books at a first cost
// of 4, and a current quantity of 0. A recount that reaches a product is therefore seen as a
// change from 0 to 10.
class StockRunTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The running test's name goes into the session's name, which keeps the sessions of
        // different tests apart.
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("run_") + name, QString(),
                                                                QStringLiteral("A01"), QStringLiteral("CLERK"));
        // The clerk starts with no rights at all, so each test grants just the menu items it needs
        // and a refusal can be tested.
        session->exec(QStringLiteral("DELETE FROM ORG_POWER WHERE ORG_ID = 'CLERK'"));
        for (const char* p : {"P1", "P2"}) {
            session->exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES (?, ?)"),
                          {QString::fromLatin1(p), QString::fromLatin1(p)});
            session->exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, FIRST_COST, NOW_QTY) VALUES (?, 4, 0)"),
                          {QString::fromLatin1(p)});
            session->exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES "
                                         "(?, 'A1', 10, 0)"),
                          {QString::fromLatin1(p)});
        }
    }
    void TearDown() override
    {
        // The forms go first, while the session they were opened in still exists.
        forms.clear();
        session.reset();
    }
    // The cast is unchecked, so className must name the same form class as the template argument.
    // The fixture owns the form, and the returned reference holds until forms.clear().
    template <class Form> Form& open(const char* className, const QString& caption)
    {
        auto* form = static_cast<Form*>(ui::createFormByClassName(QString::fromLatin1(className)));
        // The caption is set before the form is shown because it carries the menu item number and,
        // in some tests, an action and a product which the form acts on while opening.
        form->setCaption(caption);
        forms.emplace_back(form);
        form->show();
        return *form;
    }
    // Reads the product's total in PRODUCT2, not the store's row in STORE_QTY. SetUp puts the 10
    // only into BEFORE_QTY, so a total of 10 must have come from a run.
    double nowQty(const char* p)
    {
        return session
            ->scalar(QStringLiteral("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = ?"), {QString::fromLatin1(p)})
            .toDouble();
    }
    std::unique_ptr<testsupport::ProgramSession> session;
    std::vector<std::unique_ptr<ui::Form>> forms;
};

TEST_F(StockRunTest, RunsNeedTheEditRightOfTheirItem)
{
    // An expected message is queued before the click that raises it, as the dialog comes up inside
    // that click. A pending() of 0 at the end shows that no queued message was left out.
    DialogScript script;
    auto& f = open<stock::TFormQtyReset>("TFormQtyReset", QStringLiteral("app=49<庫存量較正分析>"));
    script.expectMessage("49功能權限不足..!");
    f.resetAllButton->click();
    EXPECT_DOUBLE_EQ(nowQty("P1"), 0) << "nothing ran";

    // The right is granted while the window is already open, and the next click succeeds. The
    // right must therefore be looked up at the click, not remembered from the opening.
    session->grantAll(QStringLiteral("CLERK"), 49);
    script.expectMessage("資料重置完成..!");
    f.resetAllButton->click();
    EXPECT_DOUBLE_EQ(nowQty("P1"), 10);
    EXPECT_DOUBLE_EQ(nowQty("P2"), 10);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(StockRunTest, ProductFormOpensItForOneProduct)
{
    DialogScript script;
    session->grantAll(QStringLiteral("CLERK"), 50);
    // With both averages at 0, the 4 found on P2 must come from this run, and the 0 left on P1
    // shows it was passed over.
    session->exec(QStringLiteral("UPDATE PRODUCT2 SET AVG_COST = 0"));
    // Queued before the form is opened, because action=5 in the caption starts the run for
    // sourceid without any click.
    script.expectMessage("資料重置完成..!");
    auto& f = open<stock::TFormAvgReset>("TFormAvgReset",
                                         QStringLiteral("app=50<平均成本重算>&sourcetype=Z1&sourceid=P2&action=5"));
    EXPECT_EQ(f.Ed_Prodid->text(), "P2");
    // P2 has no ledger rows, so its average is that of the opening stock alone: 10 pieces at 4.
    EXPECT_DOUBLE_EQ(session->scalar(QStringLiteral("SELECT AVG_COST FROM PRODUCT2 WHERE PROD_ID = 'P2'")).toDouble(),
                     4);
    EXPECT_DOUBLE_EQ(session->scalar(QStringLiteral("SELECT AVG_COST FROM PRODUCT2 WHERE PROD_ID = 'P1'")).toDouble(),
                     0);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(StockRunTest, TheCostWindowShowsTheLedgerOfItsProductAndAsksBeforeClosing)
{
    DialogScript script;
    session->grantAll(QStringLiteral("CLERK"), 50);
    // The only ledger row belongs to P2, so the ledger's record count tells which product the
    // window stands on.
    session->exec(QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, FLAG, MASTERBILLID, BILL_DATE, PROD_ID, IN_QTY, "
                                 "IN_AMT) VALUES ('AC', '進貨單', 'AC1', '2014/01/01', 'P2', 10, 60)"));
    auto& f = open<stock::TFormAvgReset>("TFormAvgReset", QStringLiteral("app=50<平均成本重算>"));
    EXPECT_EQ(f.CDS_DataChg->recordCount(), 0) << "P1 has no ledger rows";
    // Moving to the last product, P2, must bring its ledger along without a further call.
    f.CDS_DataProd->last();
    ASSERT_EQ(f.CDS_DataChg->recordCount(), 1);
    script.expectMessage("資料重置完成..!");
    f.resetOneButton->click();
    // Opening 10 at 4, then 10 at 6: the grid shows the row as the run wrote it.
    EXPECT_DOUBLE_EQ(f.CDS_DataChg->fieldByName(QStringLiteral("END_COST"))->asFloat(), 5);

    // The close question is answered with No, so close() has to leave the window visible. TearDown
    // then destroys it.
    script.expectMessage("確定關閉平均成本重算?", ui::No);
    f.close();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(script.pending(), 0);
}

// A clerk without the cost right runs the recalculation of a product picked on the list, and reads
// its ledger's quantities but none of its costs or amounts; with the right they show.
TEST_F(StockRunTest, TheCostWindowShowsCostsOnlyWithTheCostRight)
{
    session->grantAll(QStringLiteral("CLERK"), 50);
    session->exec(QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, FLAG, MASTERBILLID, BILL_DATE, PROD_ID, IN_QTY, "
                                 "IN_AMT, IN_COST) VALUES ('AC', '進貨單', 'AC1', '2014/01/01', 'P2', 10, 60, 6)"));
    // The cost right is a global, set before the window of each pass is opened. The second pass
    // repeats the run on the same ledger row and must arrive at the same average.
    for (const int seesCost : {0, 1}) {
        SCOPED_TRACE(seesCost);
        core::iLoginSeek_cost = seesCost;
        DialogScript script;
        auto& f = open<stock::TFormAvgReset>("TFormAvgReset", QStringLiteral("app=50<平均成本重算>"));
        f.resize(1366, 768);
        // A real mouse click on the second row picks P2, so the grid's own selection is tested and
        // not just the data set. The form is resized first to give the row a place on the screen.
        testsupport::click(f.productsGrid->viewport(),
                           f.productsGrid->visualRect(f.productsGrid->model()->index(1, 0)).center());
        ASSERT_EQ(f.Ed_Prodid->text(), "P2");
        script.expectMessage("資料重置完成..!");
        testsupport::click(f.resetOneButton);
        // The stored average is 5 in both passes: the right hides the figures from the clerk but
        // does not change what the run writes.
        EXPECT_DOUBLE_EQ(
            session->scalar(QStringLiteral("SELECT AVG_COST FROM PRODUCT2 WHERE PROD_ID = 'P2'")).toDouble(), 5);
        // Opening 10 at 4, then 10 in for 60: 20 at 5.
        const QStringList headings = testsupport::shownHeadings(*f.ledgerGrid);
        const QStringList row = testsupport::shownRow(*f.ledgerGrid, 0);
        // Finds a cell by its column heading. A heading that is not shown gives index -1, for
        // which value() returns an empty string.
        const auto cell = [&](const char* heading) { return row.value(headings.indexOf(QString::fromUtf8(heading))); };
        EXPECT_EQ(cell("期末數量"), "20");
        // Comparing the two conditions checks both directions: the cell is masked without the
        // right and not masked with it.
        for (const char* figure : {"期初成本", "期初金額", "入庫金額", "入庫成本", "期末金額", "期末成本"})
            EXPECT_EQ(cell(figure) == QStringLiteral("*****"), seesCost == 0)
                << figure << ' ' << cell(figure).toStdString();
        // An empty cell would also count as unmasked above, so the closing cost must read exactly
        // 5 when the right is there.
        EXPECT_EQ(cell("期末成本") == QStringLiteral("5"), seesCost == 1) << cell("期末成本").toStdString();
        testsupport::screenshot(&f, QStringLiteral("avgreset_cost_%1").arg(seesCost));
        EXPECT_EQ(script.pending(), 0);
        // Destroys this pass's window, so that the next one opens under the other setting. The
        // reference f is not valid after this.
        forms.clear();
    }
}

TEST_F(StockRunTest, AStoppedCostRunSaysNothingWasWritten)
{
    DialogScript script;
    session->grantAll(QStringLiteral("CLERK"), 50);
    // Starting from 0 makes the later sum a proof: one written average would lift it above 0.
    session->exec(QStringLiteral("UPDATE PRODUCT2 SET AVG_COST = 0"));
    auto& f = open<stock::TFormAvgReset>("TFormAvgReset", QStringLiteral("app=50<平均成本重算>"));
    // "停止" is pressed as soon as the window answers, at the run's first report.
    QTimer::singleShot(0, f.SBtnStop, [&f] { f.SBtnStop->click(); });
    script.expectMessage("已停止, 成本資料未變更..!");
    // click() returns only after the run has ended, so the timer for the stop button has to be
    // armed before it. The timer fires once the run lets events through.
    f.resetAllButton->click();
    EXPECT_DOUBLE_EQ(session->scalar(QStringLiteral("SELECT SUM(AVG_COST) FROM PRODUCT2")).toDouble(), 0);
    // After a stop the window must be ready for another run.
    EXPECT_TRUE(f.resetAllButton->isEnabled());
    EXPECT_EQ(script.pending(), 0);
}

// The recount commits a batch of products at a time: a failure in a later batch says the
// products done keep their count.
TEST_F(StockRunTest, ARecountFailingAfterItsFirstBatchSaysWhatItKept)
{
    session->grantAll(QStringLiteral("CLERK"), 49);
    // Adds Q000 to Q499 to P1 and P2, 502 products in all, so that the recount needs more than one
    // batch.
    session->exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 500) DO BEGIN "
                                 "INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES ('Q' || LPAD(:I, 3, '0'), 'Q'); "
                                 "I = I + 1; END END"));
    auto& f = open<stock::TFormQtyReset>("TFormQtyReset", QStringLiteral("app=49<庫存量較正分析>"));
    DialogScript script;
    script.expectMessage("已完成的商品保留新的數值, 其餘未重置..!");
    {
        // The first batch's two updates go through; the second batch's first fails.
        db::StatementFault fault(session->connection(), 3, true);
        f.resetAllButton->click();
        // Without this check a run that never reached its third statement could not be told from
        // one that failed there. The fault ends with the block, before the quantity is read.
        EXPECT_TRUE(fault.fired());
    }
    EXPECT_DOUBLE_EQ(nowQty("P1"), 10) << "the first batch is kept";
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(StockRunTest, TheProductFormRecountsItsProductThroughTheRecountWindow)
{
    DialogScript script;
    // Two rights are needed: 28 for the product form itself and 49 for the recount it starts.
    session->grantAll(QStringLiteral("CLERK"), 28);
    session->grantAll(QStringLiteral("CLERK"), 49);
    auto& product = open<masterdata::TFormProduct>("TFormProduct", QStringLiteral("app=28<商品基本資料維護>"));
    // Fires the form's timer by hand instead of waiting for it, before the product is looked up.
    product.fireFormTimer();
    ASSERT_TRUE(product.CDS_DataMaster->locate(QStringLiteral("PROD_ID"), QStringLiteral("P2")));
    script.expectMessage("資料重置完成..!");
    product.SBtnQtyReSet->click();
    EXPECT_DOUBLE_EQ(nowQty("P2"), 10);
    EXPECT_DOUBLE_EQ(nowQty("P1"), 0) << "only the product on the form";
    // The product form opens the recount window itself, so it is not in forms and is searched for
    // among the top-level widgets. Finding none passes too; one that is still visible fails.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* recount = qobject_cast<stock::TFormQtyReset*>(w)) {
            EXPECT_FALSE(recount->isVisible()) << "the window closes after its run";
        }
    }
    EXPECT_EQ(script.pending(), 0);
}

// Menu 48 fills the work area with its two entry columns marked; the recount is a small window
// centred over the main window.
TEST_F(StockRunTest, TheToolsOpenMaximisedOrCentredFromTheMenu)
{
    DialogScript script;
    session->grantAll(QStringLiteral("CLERK"), 48);
    session->grantAll(QStringLiteral("CLERK"), 49);
    session->exec(QStringLiteral("DELETE FROM STOCK_ITEM"));
    session->exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', '總倉')"));
    auto window = std::make_unique<shell::TFormMainErp>();
    window->setGeometry(0, 0, 1366, 768);
    window->show();
    // The number is matched together with the '<' after it, so 48 cannot match an item such as
    // 480. A missing item gives a null pointer, which the callers check before they trigger it.
    auto item = [&](int number) {
        for (QAction* a : window->menuItems())
            if (shell::TFormMainErp::itemCaption(a).startsWith(QString::number(number) + QLatin1Char('<')))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(item(48), nullptr);
    item(48)->trigger();
    QMdiSubWindow* sub = window->MDIClient->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto* batch = qobject_cast<stock::TFormBeforeQty*>(sub->widget());
    ASSERT_NE(batch, nullptr);
    EXPECT_TRUE(sub->isMaximized());
    batch->loadStockButton->click();
    const QAbstractItemModel* model = batch->entryGrid->model();
    // The marking is read from the cells of row 0, so loading the stock must have produced at
    // least one row.
    ASSERT_GT(model->rowCount(), 0);
    QStringList marked;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->index(0, c).data(Qt::BackgroundRole).isValid())
            marked << model->headerData(c, Qt::Horizontal).toString();
    // The columns are collected from left to right and compared as a list, so an extra marked
    // column or another order fails as well.
    EXPECT_EQ(marked, (QStringList{QStringLiteral("期初數量"), QStringLiteral("期初成本")}));

    // With the main window away from the origin, the recount window has to follow it to come out
    // centred.
    window->move(200, 100);
    ASSERT_NE(item(49), nullptr);
    item(49)->trigger();
    stock::TFormQtyReset* recount = nullptr;
    // Hidden recount windows are passed over, so only the one just opened is taken.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<stock::TFormQtyReset*>(w); r && r->isVisible())
            recount = r;
    ASSERT_NE(recount, nullptr);
    EXPECT_FALSE(window->MDIClient->isAncestorOf(recount));
    // Centres are whole pixels, so sizes that do not halve evenly may leave them a little apart; 2
    // pixels in all are allowed.
    EXPECT_LE((recount->frameGeometry().center() - window->frameGeometry().center()).manhattanLength(), 2);
    recount->close();
    // Leaving the opening quantities window reminds the clerk that a reset is still to be done, so
    // the message is queued before the leave button is clicked.
    script.expectMessage("離開後請別忘記做庫存重置或平均成本重置作業..!");
    batch->leaveButton->click();
    window->close();
    EXPECT_EQ(script.pending(), 0);
}

} // namespace

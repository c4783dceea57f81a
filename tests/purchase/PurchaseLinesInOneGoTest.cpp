// A receipt's lines made in one go and what the clerk does next, in the same turn or the next: the
// grid shows the set's lines in the set's order, stands on the set's line and has it selected.
#include "PurchaseFixture.h"

#include "platform/widgets/DataGrid.h"
#include "support/DialogScript.h"
#include "support/LineGridChecks.h"

#include <QApplication>
#include <QTest>
#include <functional>

namespace purchasetest {

TEST_F(PurchaseTest, LinesMadeInOneGoMeetWhatComesNext)
{
    struct Case {
        const char* then;
        int expectRow; // -1: not checked
        std::function<void(purchase::TFormPurchase&)> act;
    };
    const Case cases[] = {
        {"nothing", 29, [](purchase::TFormPurchase&) {}},
        {"arrow up", 28, [](purchase::TFormPurchase& f) { QTest::keyClick(f.linesGrid, Qt::Key_Up); }},
        {"page up", -1, [](purchase::TFormPurchase& f) { QTest::keyClick(f.linesGrid, Qt::Key_PageUp); }},
        {"a click on the first visible row", -1,
         [](purchase::TFormPurchase& f) {
             widgets::DataGrid* g = f.linesGrid;
             const QModelIndex at = g->indexAt(QPoint(5, 5));
             const QModelIndex cell = g->model()->index(at.isValid() ? at.row() : 0, 1);
             QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
         }},
        {"a line inserted in the middle", 3,
         [](purchase::TFormPurchase& f) {
             f.CDS_DataSub->setRecNo(4);
             f.insertLineButton->click();
             f.CDS_DataSub->fieldByName("TEMPPRODID")->setAsString("P2");
             f.CDS_DataSub->post();
         }},
        {"more lines in one go", 34,
         [](purchase::TFormPurchase& f) {
             for (int i = 0; i < 5; ++i)
                 f.enterLine("P3", 1);
         }},
        {"the list page and back", 29,
         [](purchase::TFormPurchase& f) {
             f.formPages->setCurrentWidget(f.browsePage);
             f.formPages->setCurrentWidget(f.editPage);
         }},
        {"saved", -1, [](purchase::TFormPurchase& f) { f.saveButton->click(); }},
    };
    for (bool nextTurn : {false, true}) {
        for (const Case& c : cases) {
            const std::string step = std::string(c.then) + (nextTurn ? " (next turn)" : " (same turn)");
            SCOPED_TRACE(step);
            testsupport::DialogScript script;
            purchase::TFormPurchase& f = newReceipt();
            testsupport::showAsOnScreen(f, false);
            testsupport::enterLinesInOneGo(f, 30);
            if (nextTurn)
                QCoreApplication::processEvents();
            c.act(f);
            // The grid tells the rows it holds to what asks it; the selection follows before it paints.
            EXPECT_EQ(f.linesGrid->selectedRowsInOrder(), QList<int>{f.CDS_DataSub->currentIndex()});
            testsupport::expectAfterTheStep(
                f, script, step, c.expectRow,
                QStringLiteral("receipt_%1_%2.png").arg(int(&c - cases)).arg(int(nextTurn)));
            forms.clear();
        }
    }
}

// Thirty lines taken in one go (picked, imported) while the clerk is in the header: the grid stands on
// the last line and shows it, though it scrolls before it has laid out the rows that came; the same
// after the list page and back.
TEST_F(PurchaseTest, LinesTakenInOneGoScrollTheGridToTheLast)
{
    testsupport::DialogScript script;
    purchase::TFormPurchase& f = newReceipt();
    testsupport::showAsOnScreen(f, false);
    for (int i = 0; i < 30; ++i)
        f.enterLine(QStringLiteral("P1"), i + 1);
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    widgets::DataGrid* g = f.linesGrid;
    ASSERT_EQ(g->currentIndex().row(), 29);
    EXPECT_TRUE(g->viewport()->rect().contains(g->visualRect(g->currentIndex()).center()));
    f.formPages->setCurrentWidget(f.browsePage);
    QCoreApplication::processEvents();
    f.formPages->setCurrentWidget(f.editPage);
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(g->viewport()->rect().contains(g->visualRect(g->currentIndex()).center())) << "back from the list";
    script.expectMessage("確定放棄", ui::Yes);
    f.cancelButton->click();
}

} // namespace purchasetest

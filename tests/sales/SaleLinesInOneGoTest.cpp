// Lines made in one go (entered, picked or copied with no turn of the event loop between them) and
// whatever the clerk does next, in the same turn or the next: the grid shows the set's lines in the
// set's order, stands on the set's line and has it selected.
#include "SaleFixture.h"

#include "platform/widgets/DataGrid.h"
#include "support/DialogScript.h"
#include "support/LineGridChecks.h"

#include <QApplication>
#include <QTest>
#include <functional>

namespace saletest {

using testsupport::columnOf;
using testsupport::expectGridShowsTheSet;

TEST_F(SaleTest, LinesMadeInOneGoMeetWhatComesNext)
{
    struct Case {
        const char* then;
        int expectRow; // the set's line afterwards; -1: not checked
        std::function<void(sales::TFormCustSale&, testsupport::DialogScript&)> act;
    };
    const Case cases[] = {
        {"nothing", 34, [](sales::TFormCustSale&, testsupport::DialogScript&) {}},
        {"arrow up", 33,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) { QTest::keyClick(f.linesGrid, Qt::Key_Up); }},
        {"arrow up twice", 32,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) {
             QTest::keyClick(f.linesGrid, Qt::Key_Up);
             QTest::keyClick(f.linesGrid, Qt::Key_Up);
         }},
        {"home key", 0,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) {
             QTest::keyClick(f.linesGrid, Qt::Key_Home, Qt::ControlModifier);
         }},
        {"a click on the first visible row", -1,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) {
             widgets::DataGrid* g = f.linesGrid;
             const QModelIndex at = g->indexAt(QPoint(5, 5));
             const QModelIndex cell = g->model()->index(at.isValid() ? at.row() : 0, 1);
             QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
         }},
        {"a line inserted in the middle", 5,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) {
             f.CDS_DataSub->setRecNo(6);
             f.insertLineButton->click();
             f.CDS_DataSub->fieldByName("TEMPPRODID")->setAsString("P3");
             f.CDS_DataSub->post();
         }},
        {"a line copied", 35,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) {
             f.SBtnDetailCopy->click();
             f.CDS_DataSub->post();
         }},
        {"a line more by the keyboard", 35,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) {
             f.CDS_DataSub->append();
             f.linesGrid->editField("TEMPPRODID");
         }},
        {"the cell editor opened", 34,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) { f.linesGrid->editField("V_QTY"); }},
        {"the list page and back", 34,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) {
             f.formPages->setCurrentWidget(f.browsePage);
             f.formPages->setCurrentWidget(f.editPage);
         }},
        {"saved", -1, [](sales::TFormCustSale& f, testsupport::DialogScript&) { f.saveButton->click(); }},
    };
    for (bool nextTurn : {false, true}) {
        for (const Case& c : cases) {
            const std::string step = std::string(c.then) + (nextTurn ? " (next turn)" : " (same turn)");
            SCOPED_TRACE(step);
            testsupport::DialogScript script;
            sales::TFormCustSale& f = newSale();
            testsupport::showAsOnScreen(f, true);
            testsupport::enterLinesInOneGo(f, 35);
            if (nextTurn)
                QCoreApplication::processEvents();
            c.act(f, script);
            // What the form asks of the grid sees the set's rows, in the same turn too.
            f.linesGrid->selectedRowsInOrder();
            testsupport::expectAfterTheStep(f, script, step, c.expectRow,
                                            QStringLiteral("lines_%1_%2.png").arg(int(&c - cases)).arg(int(nextTurn)));
            forms.clear();
        }
    }
}

// A line deleted while the line grid has its cell editor open (as it has once the clerk is in the
// lines): the grid lays out its rows again and the editor goes; its focus stays on the grid rather
// than passing on as a Tab that would move the grid, and with it the set, onto the first line. The
// clerk stays on the line after the one deleted.
TEST_F(SaleTest, ALineDeletedWithTheCellEditorOpenKeepsThePlace)
{
    testsupport::DialogScript script;
    sales::TFormCustSale& f = newSale();
    testsupport::showAsOnScreen(f, true);
    ASSERT_TRUE(f.linesGrid->isEditingCell());
    for (int i = 0; i < 5; ++i)
        f.enterLine("P1", i + 1);
    QCoreApplication::processEvents();
    f.CDS_DataSub->setRecNo(3);
    script.expectMessage("確定刪除", ui::Yes);
    f.deleteLineButton->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.CDS_DataSub->recordCount(), 4);
    EXPECT_EQ(f.CDS_DataSub->currentIndex(), 2) << "the line after the one deleted";
    expectGridShowsTheSet(f, "a line deleted");

    // Saved, another begun and given up: the saved lines come back, one of them selected.
    f.saveButton->click();
    f.newButton->click();
    f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
    f.enterLine("P2", 1);
    script.expectMessage("確定放棄", ui::Yes);
    f.cancelButton->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 4);
    expectGridShowsTheSet(f, "the saved sale again");
    EXPECT_EQ(script.pending(), 0);
}

// Saved with the lines grid focused: the document is browsed, so no cell of it is open for typing and
// the grid still shows the line's code. Neither the rows laid out again nor an editor left for
// another row may walk on to the next cell as Enter does.
TEST_F(SaleTest, SavedWithTheGridFocusedLeavesNoCellOpen)
{
    testsupport::DialogScript script;
    sales::TFormCustSale& f = newSale();
    testsupport::showAsOnScreen(f, true);
    for (int i = 0; i < 3; ++i)
        f.enterLine("P1", i + 1);
    QCoreApplication::processEvents();
    f.saveButton->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_FALSE(f.linesGrid->isEditingCell());
    const QRect code = f.linesGrid->visualRect(f.linesGrid->model()->index(0, columnOf(*f.linesGrid, "TEMPPRODID")));
    EXPECT_TRUE(f.linesGrid->viewport()->rect().intersects(code)) << "the code column in view";
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

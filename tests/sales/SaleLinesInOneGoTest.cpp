// Lines made in one go (entered, picked or copied with no turn of the event loop between them) and
// whatever the clerk does next, in the same turn or the next: the grid shows the set's lines in the
// set's order, stands on the set's line and has it selected.
#include "SaleFixture.h"

#include "platform/widgets/DataGrid.h"
#include "support/DialogScript.h"

#include <QApplication>
#include <QTest>
#include <functional>

namespace saletest {

namespace {

int columnOf(widgets::DataGrid& g, const char* field)
{
    for (int c = 0; c < g.model()->columnCount(); ++c)
        if (const data::Field* f = g.dataModel()->fieldAt(c); f && f->fieldName() == QLatin1String(field))
            return c;
    return -1;
}

/// The set's lines as code:quantity, and what the grid shows of them.
void expectGridShowsTheSet(sales::TFormCustSale& f, const std::string& step)
{
    data::ClientDataSet* s = f.CDS_DataSub;
    widgets::DataGrid* g = f.DBGrid2;
    const int code = columnOf(*g, "TEMPPRODID");
    const int qty = columnOf(*g, "V_QTY");
    ASSERT_GE(code, 0);
    ASSERT_GE(qty, 0);
    QStringList set, shown;
    for (int r = 0; r < s->recordCount(); ++r) {
        data::ClientDataSet::RowScope row(*s, r);
        set << s->fieldByName("TEMPPRODID")->displayText() + ':' + s->fieldByName("V_QTY")->displayText();
    }
    for (int r = 0; r < g->model()->rowCount(); ++r)
        shown << g->model()->index(r, code).data().toString() + ':' + g->model()->index(r, qty).data().toString();
    EXPECT_EQ(shown, set) << step;
    EXPECT_EQ(g->currentIndex().row(), s->currentIndex()) << step;
    // The selection as the clerk sees it: the grid selects a row it moved to by its next paint.
    g->viewport()->repaint();
    QList<int> selected;
    for (const QModelIndex& i : g->selectionModel()->selectedIndexes())
        if (!selected.contains(i.row()))
            selected << i.row();
    if (s->currentIndex() >= 0) {
        EXPECT_EQ(selected, QList<int>{s->currentIndex()}) << step;
    }
}

void expectCurrentInView(widgets::DataGrid& g, const std::string& step)
{
    const QRect cell = g.visualRect(g.currentIndex());
    EXPECT_TRUE(cell.isValid() && g.viewport()->rect().contains(cell.center())) << step;
}

} // namespace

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
         [](sales::TFormCustSale& f, testsupport::DialogScript&) { QTest::keyClick(f.DBGrid2, Qt::Key_Up); }},
        {"arrow up twice", 32,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) {
             QTest::keyClick(f.DBGrid2, Qt::Key_Up);
             QTest::keyClick(f.DBGrid2, Qt::Key_Up);
         }},
        {"home key", 0,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) {
             QTest::keyClick(f.DBGrid2, Qt::Key_Home, Qt::ControlModifier);
         }},
        {"a click on the first visible row", -1,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) {
             widgets::DataGrid* g = f.DBGrid2;
             const QModelIndex at = g->indexAt(QPoint(5, 5));
             const QModelIndex cell = g->model()->index(at.isValid() ? at.row() : 0, 1);
             QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
         }},
        {"a line inserted in the middle", 5,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) {
             f.CDS_DataSub->setRecNo(6);
             f.SpeedButton3->click();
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
             f.DBGrid2->editField("TEMPPRODID");
         }},
        {"the cell editor opened", 34,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) { f.DBGrid2->editField("V_QTY"); }},
        {"the list page and back", 34,
         [](sales::TFormCustSale& f, testsupport::DialogScript&) {
             f.PageControl1->setCurrentWidget(f.TabSheet1);
             f.PageControl1->setCurrentWidget(f.TabSheet2);
         }},
        {"saved", -1, [](sales::TFormCustSale& f, testsupport::DialogScript&) { f.dbSBtnSave->click(); }},
    };
    for (bool nextTurn : {false, true}) {
        for (const Case& c : cases) {
            const std::string step = std::string(c.then) + (nextTurn ? " (next turn)" : " (same turn)");
            SCOPED_TRACE(step);
            testsupport::DialogScript script;
            sales::TFormCustSale& f = newSale();
            f.setKind(ui::FormKind::TopLevel);
            f.resize(1366 - 161, 768 - 120);
            f.showEditPage();
            QApplication::setActiveWindow(&f);
            f.DBGrid2->setFocus();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            for (int i = 0; i < 35; ++i)
                f.enterLine(i % 3 == 0   ? QStringLiteral("P1")
                            : i % 3 == 1 ? QStringLiteral("4710000000028")
                                         : QStringLiteral("PK-P1-12"),
                            i + 1);
            if (nextTurn)
                QCoreApplication::processEvents();
            c.act(f, script);
            // What the form asks of the grid sees the set's rows, in the same turn too.
            f.DBGrid2->selectedRowsInOrder();
            expectGridShowsTheSet(f, step);
            if (c.expectRow >= 0) {
                EXPECT_EQ(f.CDS_DataSub->currentIndex(), c.expectRow);
            }
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            expectGridShowsTheSet(f, step + ", a turn later");
            expectCurrentInView(*f.DBGrid2, step);
            if (const QString shots = qEnvironmentVariable("TALLYVO_SCREENSHOT_DIR"); !shots.isEmpty())
                f.grab().save(shots + QStringLiteral("/lines_%1_%2.png").arg(int(&c - cases)).arg(int(nextTurn)));
            EXPECT_EQ(script.pending(), 0);
            if (f.CDS_DataMaster->state() != data::DataSetState::Browse) {
                script.expectMessage("確定放棄", ui::Yes);
                f.dbSBtnCancel->click();
            }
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
    f.setKind(ui::FormKind::TopLevel);
    f.resize(1366 - 161, 768 - 120);
    f.showEditPage();
    QApplication::setActiveWindow(&f);
    f.DBGrid2->setFocus(); // the grid opens the code cell of a first line
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.DBGrid2->isEditingCell());
    for (int i = 0; i < 5; ++i)
        f.enterLine("P1", i + 1);
    QCoreApplication::processEvents();
    f.CDS_DataSub->setRecNo(3);
    script.expectMessage("確定刪除", ui::Yes);
    f.SpeedButton4->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.CDS_DataSub->recordCount(), 4);
    EXPECT_EQ(f.CDS_DataSub->currentIndex(), 2) << "the line after the one deleted";
    expectGridShowsTheSet(f, "a line deleted");

    // Saved, another begun and given up: the saved lines come back, one of them selected.
    f.dbSBtnSave->click();
    f.dbSBtnNew1->click();
    f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
    f.enterLine("P2", 1);
    script.expectMessage("確定放棄", ui::Yes);
    f.dbSBtnCancel->click();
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
    f.setKind(ui::FormKind::TopLevel);
    f.resize(1366 - 161, 768 - 120);
    f.showEditPage();
    QApplication::setActiveWindow(&f);
    f.DBGrid2->setFocus();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    for (int i = 0; i < 3; ++i)
        f.enterLine("P1", i + 1);
    QCoreApplication::processEvents();
    f.dbSBtnSave->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_FALSE(f.DBGrid2->isEditingCell());
    const QRect code = f.DBGrid2->visualRect(f.DBGrid2->model()->index(0, columnOf(*f.DBGrid2, "TEMPPRODID")));
    EXPECT_TRUE(f.DBGrid2->viewport()->rect().intersects(code)) << "the code column in view";
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

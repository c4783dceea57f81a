#pragma once

#include "core/document/DocumentForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "support/DialogScript.h"

#include <QApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

/// The form as a clerk has it: its own window at 1366 × 768 less the main window's frame, on its edit
/// page, active; with `gridFocused` the clerk is in the lines (the grid opens a first line's code cell).
inline void showAsOnScreen(document::TFormDocument& f, bool gridFocused)
{
    f.setKind(ui::FormKind::TopLevel);
    f.resize(1366 - 161, 768 - 120);
    f.showEditPage();
    QApplication::setActiveWindow(&f);
    if (gridFocused)
        f.linesGrid->setFocus();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

/// `count` lines in one go, by code, barcode and pack barcode in turn, quantities 1, 2, 3 ...
inline void enterLinesInOneGo(document::TFormDocument& f, int count)
{
    for (int i = 0; i < count; ++i)
        f.enterLine(i % 3 == 0   ? QStringLiteral("P1")
                    : i % 3 == 1 ? QStringLiteral("4710000000028")
                                 : QStringLiteral("PK-P1-12"),
                    i + 1);
}

/// The grid's column of a field, or -1.
inline int columnOf(widgets::DataGrid& g, const char* field)
{
    for (int c = 0; c < g.model()->columnCount(); ++c)
        if (const data::Field* f = g.dataModel()->fieldAt(c); f && f->fieldName() == QLatin1String(field))
            return c;
    return -1;
}

/// What the grid shows in a field's column, row by row, separated by spaces.
inline QString shownColumn(widgets::DataGrid& g, const char* field)
{
    const int column = columnOf(g, field);
    QStringList out;
    for (int r = 0; r < g.model()->rowCount(); ++r)
        out << g.model()->index(r, column).data().toString();
    return out.join(QLatin1Char(' '));
}

/// A document's line grid shows the set's lines (as code:quantity) in the set's order, stands on the
/// set's line and has it selected.
inline void expectGridShowsTheSet(document::TFormDocument& f, const std::string& step)
{
    data::ClientDataSet* s = f.CDS_DataSub;
    widgets::DataGrid* g = f.linesGrid;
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

/// The grid's current cell is in view.
inline void expectCurrentInView(widgets::DataGrid& g, const std::string& step)
{
    const QRect cell = g.visualRect(g.currentIndex());
    EXPECT_TRUE(cell.isValid() && g.viewport()->rect().contains(cell.center())) << step;
}

/// After a step of the clerk's: the grid shows the set at once and a turn later (the set on
/// `expectRow` unless -1), with a screenshot as `shot` where TALLYVO_SCREENSHOT_DIR asks; then the
/// document is given up.
inline void expectAfterTheStep(document::TFormDocument& f, DialogScript& script, const std::string& step, int expectRow,
                               const QString& shot)
{
    expectGridShowsTheSet(f, step);
    if (expectRow >= 0) {
        EXPECT_EQ(f.CDS_DataSub->currentIndex(), expectRow) << step;
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    expectGridShowsTheSet(f, step + ", a turn later");
    expectCurrentInView(*f.linesGrid, step);
    if (const QString shots = qEnvironmentVariable("TALLYVO_SCREENSHOT_DIR"); !shots.isEmpty())
        f.grab().save(shots + QLatin1Char('/') + shot);
    EXPECT_EQ(script.pending(), 0) << step;
    if (f.CDS_DataMaster->state() != data::DataSetState::Browse) {
        script.expectMessage("確定放棄", ui::Yes);
        f.cancelButton->click();
    }
}

} // namespace testsupport

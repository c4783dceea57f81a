/*
 * Checks cell storage, grouping and row expansion of a string grid, with each test working on its
 * own fresh Grid. Cells are addressed column first, then row, and row 0 is the header. Grouping
 * and collapsing renumber columns and rows, so an index in an expectation holds only for the state
 * left by the calls before it.
 */
#include "platform/widgets/StringGrid.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

/// Rows (A,1), (A,2), (B,3) with a check box in column 1 of each row and of the header.
struct Grid {
    widgets::StringGrid g;
    Grid()
    {
        g.setColCount(3);
        g.setRowCount(4);
        g.setCells(0, 0, "Group");
        g.setCells(1, 0, "Value");
        const char* rows[][2] = {{"A", "1"}, {"A", "2"}, {"B", "3"}};
        for (int r = 0; r < 3; ++r) {
            g.setCells(0, r + 1, rows[r][0]);
            g.setCells(1, r + 1, rows[r][1]);
            g.addCheckBox(1, r + 1);
        }
        g.addCheckBox(1, 0);
        g.resize(400, 300);
    }
    // Reads column 0, which after groupColumn(0) holds the former column 1, so data rows then list
    // as "1", "2", "3"; brackets mark the group rows.
    QStringList rows() const
    {
        QStringList out;
        for (int r = 1; r < g.rowCount(); ++r)
            out << (g.isGroupRow(r) ? "[" + g.cells(0, r) + "]" : g.cells(0, r));
        return out;
    }
};

TEST(StringGrid, CellsCountsWidthsAndClear)
{
    Grid t;
    EXPECT_EQ(t.g.rowCount(), 4);
    EXPECT_EQ(t.g.cells(1, 2), "2");
    EXPECT_EQ(t.g.cells(0, 0), "Group");
    t.g.setColWidth(2, 0);
    EXPECT_EQ(t.g.colWidth(2), 0);
    EXPECT_TRUE(t.g.isColumnHidden(2));
    t.g.insertCol(0);
    EXPECT_EQ(t.g.colCount(), 4);
    EXPECT_EQ(t.g.cells(1, 1), "A");
    t.g.clear();
    EXPECT_EQ(t.g.cells(1, 1), "");
    EXPECT_EQ(t.g.rowCount(), 4);
}

TEST(StringGrid, GroupsHideCollapsedRowsFromTheGridsRows)
{
    Grid t;
    t.g.groupColumn(0);
    EXPECT_EQ(t.g.colCount(), 2); // the grouped column is gone
    EXPECT_EQ(t.rows(), QStringList({"[A]", "1", "2", "[B]", "3"}));
    t.g.collapseRow(1);
    EXPECT_EQ(t.rows(), QStringList({"[A]", "[B]", "3"}));

    int clicks = 0;
    QObject::connect(&t.g, &widgets::StringGrid::checkBoxClick, [&](int col, int row, bool state) {
        EXPECT_EQ(col, 0);
        EXPECT_EQ(row, 0);
        EXPECT_TRUE(state);
        ++clicks;
    });
    emit t.g.horizontalHeader()->sectionClicked(0); // the header check box
    EXPECT_EQ(clicks, 1);
    // While A is collapsed the rows are 1 [A], 2 [B], 3 "3". Expanding A puts its two rows at 2
    // and 3 and moves B's row from 3 to 5.
    EXPECT_TRUE(t.g.isChecked(0, 3)); // B's row
    t.g.expandRow(1);
    EXPECT_FALSE(t.g.isChecked(0, 2)); // A's rows were hidden: untouched
    EXPECT_FALSE(t.g.isChecked(0, 3));
    EXPECT_TRUE(t.g.isChecked(0, 5));
}

TEST(StringGrid, ReportTreeExpandsOneGroupAtATime)
{
    Grid t;
    t.g.groupColumn(0);
    t.g.setSingleExpand(true);
    t.g.expandFirst();
    EXPECT_EQ(t.rows(), QStringList({"[A]", "1", "2", "[B]"}));
    t.g.expandRow(4);
    EXPECT_EQ(t.rows(), QStringList({"[A]", "[B]", "3"}));
    // A click on a group row toggles it and selects nothing.
    t.g.show();
    // Model row 0 is grid row 1, the [A] group, since the header is not a model row. Opening it
    // closes B, as single expand is still on.
    QTest::mouseClick(t.g.viewport(), Qt::LeftButton, {}, t.g.visualRect(t.g.model()->index(0, 0)).center());
    EXPECT_EQ(t.rows(), QStringList({"[A]", "1", "2", "[B]"}));
    EXPECT_FALSE(t.g.selectionModel()->hasSelection());
}

} // namespace

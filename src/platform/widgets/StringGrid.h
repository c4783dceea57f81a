#pragma once

#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

class QMenu;

namespace widgets {

class StringGridModel;

/// A grid of text cells with one fixed header row (row 0), explicit column and row counts,
/// optional check boxes per cell (also in the header), and rows grouped on a column into
/// expandable group rows. Rows of a collapsed group are not among the grid's rows, so loops over
/// the rows, header toggles and saves skip them. A click on a group row only expands or collapses it.
class StringGrid : public QTableView {
    Q_OBJECT
  public:
    explicit StringGrid(QWidget* parent = nullptr);
    ~StringGrid() override;

    int colCount() const;
    void setColCount(int count);
    /// Rows including the header row.
    int rowCount() const;
    void setRowCount(int count);

    /// Text of a cell; row 0 is the header.
    QString cells(int col, int row) const;
    void setCells(int col, int row, const QString& text);
    /// Empties every cell (header included) and drops check boxes; counts stay.
    void clear();

    /// Width in pixels; 0 hides the column.
    int colWidth(int col) const;
    void setColWidth(int col, int width);

    /// Inserts an empty column before `col`.
    void insertCol(int col);

    /// What a column's texts are, for exports: numbers and dates go out as such, not as text.
    enum class ColumnKind { Text, Number, Date };
    void setColumnKinds(std::vector<ColumnKind> kinds) { m_kinds = std::move(kinds); }
    /// Writes the grid into a workbook: row 0 as the header, then every row; a Number column's
    /// cell as a number ("1,234.5" too), a Date column's "YYYY/MM/DD" as a date, anything else as text.
    void exportSpreadsheet(const QString& path) const;

    // Check boxes
    void addCheckBox(int col, int row, bool checked = false);
    void removeCheckBox(int col, int row);
    bool hasCheckBox(int col, int row) const;
    bool isChecked(int col, int row) const;
    void setChecked(int col, int row, bool checked);

    // Groups
    /// Groups consecutive equal values of `col` under group rows and removes the column.
    void groupColumn(int col);
    /// The grouped column's original index, -1 when not grouped.
    int groupedColumn() const;
    bool isGroupRow(int row) const;
    bool isExpanded(int row) const;
    void expandRow(int row);
    void collapseRow(int row);
    void expandAll();
    void collapseAll();
    /// Report tree: collapses all and expands the first group.
    void expandFirst();
    /// Expanding one group collapses the others.
    void setSingleExpand(bool on);
    /// Whole-row selection without the highlight colour.
    void setQuietRowSelection(bool on);

    /// Pop-up menu shown at the mouse on a right click.
    void setPopupMenu(QMenu* menu) { m_popup = menu; }

    int currentCol() const;
    /// Current row in grid numbering (1 = first data row), 0 when none.
    int currentRow() const;

  signals:
    void dblClickCell(int col, int row);
    void clickCell(int col, int row);
    void checkBoxClick(int col, int row, bool state);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void refreshSpans();

    StringGridModel* m_model;
    QMenu* m_popup = nullptr;
    std::vector<ColumnKind> m_kinds;
};

} // namespace widgets

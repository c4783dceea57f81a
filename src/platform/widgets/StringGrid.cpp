/*
 * Implements a text grid addressed by column and row, where row 0 is the header and data rows
 * start at 1. The model keeps all rows in one list and a second list of the indexes now shown, so
 * collapsing a group hides rows without losing them. Public row numbers are view rows plus one and
 * therefore shift when groups open or close. Changes to which rows are shown go through rebuild()
 * and then refreshSpans(), in that order, because spans belong to view rows.
 */
#include "platform/widgets/StringGrid.h"

#include "platform/os/Spreadsheet.h"

#include <QAbstractTableModel>
#include <QContextMenuEvent>
#include <QDate>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace widgets {

namespace {
struct Cell {
    QString text;
    qint8 check = -1; // -1: no check box, 0 unchecked, 1 checked
};
// For a group row the caption is in cell 0 and expanded governs the rows up to the next group row.
// Data rows ignore expanded.
struct GridRow {
    std::vector<Cell> cells;
    bool group = false;
    bool expanded = true;
};
} // namespace

// Holds the cells for StringGrid, which edits the members directly. The reset calls are made
// public for that reason. Each row must have exactly cols cells, since data() and flags() index
// them without a check of their own.
class StringGridModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endResetModel;
    int cols = 5;
    std::vector<Cell> header = std::vector<Cell>(5);
    std::vector<GridRow> rows; // every data row, group rows included
    std::vector<int> visible;  // rows shown, in order
    // Position the grouped column had before it was taken out, or -1 while the grid is not
    // grouped.
    int groupedCol = -1;
    bool singleExpand = false;
    std::function<void(int col, int row, bool state)> onCheck;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(visible.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols; }

    // Translates a view row, counted from 0, to its stored row. The caller must pass a row below
    // visible.size(); rows in collapsed groups cannot be reached this way.
    GridRow& row(int viewRow) { return rows[size_t(visible[size_t(viewRow)])]; }
    const GridRow& row(int viewRow) const { return rows[size_t(visible[size_t(viewRow)])]; }

    void rebuild()
    {
        beginResetModel();
        visible.clear();
        // Rows ahead of the first group, or all rows of an ungrouped grid, are shown. With a
        // collapsed group at 0, its rows at 1 and 2, an expanded group at 3 and its row at 4,
        // visible becomes 0, 3, 4.
        bool shown = true;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].group) {
                visible.push_back(int(i));
                shown = rows[i].expanded;
            } else if (shown) {
                visible.push_back(int(i));
            }
        }
        endResetModel();
    }

    void fit(GridRow& r) { r.cells.resize(size_t(cols)); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const GridRow& r = row(index.row());
        const Cell& c = r.cells[size_t(index.column())];
        // Group rows answer only with a bold caption, led by an arrow for open or closed. Check
        // boxes in their cells are not offered to the view.
        if (r.group) {
            if (role == Qt::DisplayRole && index.column() == 0)
                return QString((r.expanded ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + c.text);
            if (role == Qt::FontRole) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        }
        if (role == Qt::DisplayRole)
            return c.text;
        if (role == Qt::CheckStateRole && c.check >= 0)
            return c.check ? Qt::Checked : Qt::Unchecked;
        return {};
    }

    // Only check states can be written through the view; text changes come through
    // StringGrid::setCells().
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || !index.isValid())
            return false;
        Cell& c = row(index.row()).cells[size_t(index.column())];
        if (c.check < 0)
            return false;
        c.check = value.toInt() == Qt::Checked ? 1 : 0;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        // The callback runs for toggles made in the view, not for setChecked(), so code that sets
        // boxes does not trigger click handling. Row is passed in public numbering, where view row
        // 0 is row 1.
        if (onCheck)
            onCheck(index.column(), index.row() + 1, c.check == 1);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const GridRow& r = row(index.row());
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (!r.group && r.cells[size_t(index.column())].check >= 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || section >= cols)
            return {};
        if (role == Qt::DisplayRole)
            return header[size_t(section)].text;
        if (role == Qt::CheckStateRole && header[size_t(section)].check >= 0)
            return header[size_t(section)].check ? Qt::Checked : Qt::Unchecked;
        return {};
    }

    void setColCount(int n)
    {
        beginResetModel();
        cols = qMax(0, n);
        // Header and rows are resized together inside the reset, so the view never sees a row with
        // too few cells. Shrinking discards the text of the cut columns.
        header.resize(size_t(cols));
        for (GridRow& r : rows)
            fit(r);
        endResetModel();
    }
};

namespace {
/// A header that draws a check box in sections that have one.
class CheckHeader : public QHeaderView {
  public:
    explicit CheckHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override
    {
        // The box is driven by the model's check state for the section; sections without one are
        // painted the usual way.
        const QVariant check = model() ? model()->headerData(section, Qt::Horizontal, Qt::CheckStateRole) : QVariant();
        if (!check.isValid()) {
            QHeaderView::paintSection(painter, rect, section);
            return;
        }
        painter->save();
        // The box starts 3 pixels in and is 14 wide, so it ends at 17; moving the section's
        // content by 18 keeps the caption clear of it.
        QHeaderView::paintSection(painter, rect.adjusted(18, 0, 0, 0), section);
        painter->restore();
        QStyleOptionButton box;
        box.rect = QRect(rect.left() + 3, rect.center().y() - 7, 14, 14);
        box.state = QStyle::State_Enabled | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
    }
};
} // namespace

StringGrid::StringGrid(QWidget* parent) : QTableView(parent), m_model(new StringGridModel)
{
    // The grid owns the model as its parent, so no explicit delete is needed.
    m_model->setParent(this);
    setModel(m_model);
    setHorizontalHeader(new CheckHeader(this));
    // A header set by hand is not clickable by default, and sectionClicked below depends on it.
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // No cell editor opens, but check boxes still toggle, because the delegate handles those
    // clicks apart from editing.
    setEditTriggers(NoEditTriggers);
    setAlternatingRowColors(true);
    // Five rows include the header, which leaves four data rows.
    setRowCount(5);
    m_model->onCheck = [this](int col, int row, bool state) { emit checkBoxClick(col, row, state); };
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        if (!hasCheckBox(col, 0))
            return;
        // Clicking a header box flips it and gives its new state to the boxes of the numbered data
        // rows. Cells without a box stay without one. setChecked() emits no click signal, so
        // listeners get a single checkBoxClick with row 0 for the whole action.
        const bool state = !isChecked(col, 0);
        setChecked(col, 0, state);
        for (int r = 1; r < rowCount(); ++r)
            if (!isGroupRow(r) && hasCheckBox(col, r))
                setChecked(col, r, state);
        emit checkBoxClick(col, 0, state);
    });
}

StringGrid::~StringGrid() = default;

int StringGrid::colCount() const
{
    return m_model->cols;
}

void StringGrid::setColCount(int count)
{
    m_model->setColCount(count);
    refreshSpans();
}

int StringGrid::rowCount() const
{
    // Counts the header and the rows now shown, so collapsing a group lowers the result.
    return int(m_model->visible.size()) + 1;
}

void StringGrid::setRowCount(int count)
{
    // Counts are set on an ungrouped grid: resizing drops any grouping.
    auto& rows = m_model->rows;
    // Removes the group rows and keeps the data rows, including those in collapsed groups. The
    // column taken out by groupColumn() is not put back.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const GridRow& r) { return r.group; }), rows.end());
    m_model->groupedCol = -1;
    // The header takes one of the count, so 0 and 1 both leave no data rows. Remaining rows keep
    // their text and new ones start blank.
    rows.resize(size_t(qMax(0, count - 1)));
    for (GridRow& r : rows)
        m_model->fit(r);
    m_model->rebuild();
    refreshSpans();
}

QString StringGrid::cells(int col, int row) const
{
    // Positions outside the grid read as an empty string, and setCells() ignores them, so callers
    // need not check bounds first.
    if (col < 0 || col >= colCount() || row < 0 || row >= rowCount())
        return {};
    if (row == 0)
        return m_model->header[size_t(col)].text;
    return m_model->row(row - 1).cells[size_t(col)].text;
}

void StringGrid::setCells(int col, int row, const QString& text)
{
    if (col < 0 || col >= colCount() || row < 0 || row >= rowCount())
        return;
    if (row == 0) {
        m_model->header[size_t(col)].text = text;
        emit m_model->headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    m_model->row(row - 1).cells[size_t(col)].text = text;
    const QModelIndex i = m_model->index(row - 1, col);
    emit m_model->dataChanged(i, i);
}

void StringGrid::clear()
{
    // Blanks texts and removes check boxes, but keeps the number of rows and columns and the
    // grouping.
    for (Cell& c : m_model->header)
        c = Cell{};
    for (GridRow& r : m_model->rows)
        for (Cell& c : r.cells)
            c = Cell{};
    m_model->rebuild();
    refreshSpans();
}

int StringGrid::colWidth(int col) const
{
    return isColumnHidden(col) ? 0 : columnWidth(col);
}

void StringGrid::setColWidth(int col, int width)
{
    // A width of 0 or less hides the column, and colWidth() reports 0 for a hidden one, so the two
    // agree.
    setColumnHidden(col, width <= 0);
    if (width > 0)
        setColumnWidth(col, width);
}

void StringGrid::insertCol(int col)
{
    // Out-of-range positions are moved to the nearest end instead of being ignored; a position
    // equal to colCount() appends.
    col = qBound(0, col, colCount());
    m_model->beginResetModel();
    m_model->cols += 1;
    m_model->header.insert(m_model->header.begin() + col, Cell{});
    for (GridRow& r : m_model->rows)
        r.cells.insert(r.cells.begin() + col, Cell{});
    m_model->endResetModel();
    refreshSpans();
}

void StringGrid::addCheckBox(int col, int row, bool checked)
{
    if (col < 0 || col >= colCount() || row < 0 || row >= rowCount())
        return;
    // Calling this on a cell that already has a box just sets its state.
    Cell& c = row == 0 ? m_model->header[size_t(col)] : m_model->row(row - 1).cells[size_t(col)];
    c.check = checked ? 1 : 0;
    if (row == 0)
        emit m_model->headerDataChanged(Qt::Horizontal, col, col);
    else
        emit m_model->dataChanged(m_model->index(row - 1, col), m_model->index(row - 1, col));
}

void StringGrid::removeCheckBox(int col, int row)
{
    if (!hasCheckBox(col, row))
        return;
    Cell& c = row == 0 ? m_model->header[size_t(col)] : m_model->row(row - 1).cells[size_t(col)];
    c.check = -1;
    m_model->rebuild();
    refreshSpans();
}

bool StringGrid::hasCheckBox(int col, int row) const
{
    // removeCheckBox(), isChecked() and setChecked() rely on this bounds check before they index a
    // cell.
    if (col < 0 || col >= colCount() || row < 0 || row >= rowCount())
        return false;
    return (row == 0 ? m_model->header[size_t(col)] : m_model->row(row - 1).cells[size_t(col)]).check >= 0;
}

bool StringGrid::isChecked(int col, int row) const
{
    if (!hasCheckBox(col, row))
        return false;
    return (row == 0 ? m_model->header[size_t(col)] : m_model->row(row - 1).cells[size_t(col)]).check == 1;
}

void StringGrid::setChecked(int col, int row, bool checked)
{
    if (!hasCheckBox(col, row))
        return;
    if (row == 0) {
        m_model->header[size_t(col)].check = checked ? 1 : 0;
        emit m_model->headerDataChanged(Qt::Horizontal, col, col);
        horizontalHeader()->viewport()->update();
        return;
    }
    m_model->row(row - 1).cells[size_t(col)].check = checked ? 1 : 0;
    const QModelIndex i = m_model->index(row - 1, col);
    emit m_model->dataChanged(i, i, {Qt::CheckStateRole});
}

void StringGrid::groupColumn(int col)
{
    // Only one grouping can exist at a time; setRowCount() clears it.
    if (col < 0 || col >= colCount() || m_model->groupedCol >= 0)
        return;
    std::vector<GridRow> grouped;
    QString current;
    bool first = true;
    for (GridRow& r : m_model->rows) {
        const QString value = r.cells[size_t(col)].text;
        // A new group starts whenever the value differs from the row before, so only neighbouring
        // rows are joined: A, A, B, A gives three groups. Rows should arrive sorted by this
        // column. The first flag opens a group even when the first value is empty.
        if (first || value != current) {
            GridRow g;
            g.group = true;
            // One cell fewer than now, to match the column count after the grouped column is
            // removed. A grid with a single column leaves no cell for the caption.
            g.cells.resize(size_t(colCount() - 1));
            if (!g.cells.empty())
                g.cells[0].text = value;
            grouped.push_back(std::move(g));
            current = value;
            first = false;
        }
        // The value moves to the group caption, so the column is cut from each data row and,
        // below, from the header.
        r.cells.erase(r.cells.begin() + col);
        grouped.push_back(std::move(r));
    }
    m_model->beginResetModel();
    m_model->header.erase(m_model->header.begin() + col);
    m_model->cols -= 1;
    m_model->rows = std::move(grouped);
    m_model->groupedCol = col;
    m_model->endResetModel();
    // The shown list still describes the old rows at this point and has to be computed again with
    // the group rows in it.
    m_model->rebuild();
    refreshSpans();
}

int StringGrid::groupedColumn() const
{
    return m_model->groupedCol;
}

bool StringGrid::isGroupRow(int row) const
{
    return row >= 1 && row < rowCount() && m_model->row(row - 1).group;
}

bool StringGrid::isExpanded(int row) const
{
    return isGroupRow(row) && m_model->row(row - 1).expanded;
}

void StringGrid::expandRow(int row)
{
    if (!isGroupRow(row))
        return;
    // Taken before any flag changes. The pointer stays good because the loop alters flags only and
    // does not resize the row list.
    GridRow* target = &m_model->row(row - 1);
    // In single-expand mode every group is closed first, and the target is opened afterwards so
    // that it is not closed with the rest.
    if (m_model->singleExpand)
        for (GridRow& r : m_model->rows)
            if (r.group)
                r.expanded = false;
    target->expanded = true;
    m_model->rebuild();
    refreshSpans();
}

void StringGrid::collapseRow(int row)
{
    if (!isGroupRow(row))
        return;
    m_model->row(row - 1).expanded = false;
    m_model->rebuild();
    refreshSpans();
}

void StringGrid::expandAll()
{
    for (GridRow& r : m_model->rows)
        if (r.group)
            r.expanded = true;
    m_model->rebuild();
    refreshSpans();
}

void StringGrid::collapseAll()
{
    for (GridRow& r : m_model->rows)
        if (r.group)
            r.expanded = false;
    m_model->rebuild();
    refreshSpans();
}

void StringGrid::expandFirst()
{
    // Opens the first group and closes all others, whatever the single-expand setting.
    bool first = true;
    for (GridRow& r : m_model->rows)
        if (r.group) {
            r.expanded = first;
            first = false;
        }
    m_model->rebuild();
    refreshSpans();
}

void StringGrid::setSingleExpand(bool on)
{
    m_model->singleExpand = on;
}

void StringGrid::setQuietRowSelection(bool on)
{
    setSelectionBehavior(on ? SelectRows : SelectItems);
    if (on) {
        // Rows are still selected, but the highlight takes the normal background and text colours
        // so the selection does not stand out. Turning this off resets the grid's whole palette,
        // not just these two colours.
        QPalette p = palette();
        p.setColor(QPalette::Highlight, p.color(QPalette::Base));
        p.setColor(QPalette::HighlightedText, p.color(QPalette::Text));
        setPalette(p);
    } else {
        setPalette(QPalette());
    }
}

int StringGrid::currentCol() const
{
    return currentIndex().isValid() ? currentIndex().column() : 0;
}

int StringGrid::currentRow() const
{
    // Returns 0 when there is no current cell, which cannot be mistaken for a data row.
    // currentCol() also returns 0 then, so test the row first.
    return currentIndex().isValid() ? currentIndex().row() + 1 : 0;
}

void StringGrid::refreshSpans()
{
    clearSpans();
    // Each group row is stretched over all columns so its caption has room. A one-column grid is
    // left out, as Qt does not accept a span of a single cell.
    for (int r = 0; r < int(m_model->visible.size()); ++r)
        if (m_model->row(r).group && colCount() > 1)
            setSpan(r, 0, 1, colCount());
}

void StringGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex i = indexAt(event->position().toPoint());
    if (i.isValid() && isGroupRow(i.row() + 1)) {
        const int row = i.row() + 1;
        // Toggling rebuilds the model, so the index found above is stale afterwards and must not
        // be used again.
        isExpanded(row) ? collapseRow(row) : expandRow(row);
        return; // a group row is its own expand button: it selects nothing
    }
    QTableView::mousePressEvent(event);
    // Sent after Qt has handled the press, so the current cell and selection are already updated
    // when listeners run.
    if (i.isValid())
        emit clickCell(i.column(), i.row() + 1);
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex i = indexAt(event->position().toPoint());
    // The first press of the double click has already toggled the group, so the second is
    // swallowed here and no signal goes out.
    if (i.isValid() && isGroupRow(i.row() + 1))
        return;
    QTableView::mouseDoubleClickEvent(event);
    if (i.isValid())
        emit dblClickCell(i.column(), i.row() + 1);
}

void StringGrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_popup)
        m_popup->popup(event->globalPos());
}

void StringGrid::exportSpreadsheet(const QString& path) const
{
    QStringList header;
    for (int c = 0; c < colCount(); ++c)
        header << cells(c, 0);
    // Data rows are counted from 0 here, hence r + 1 to skip the header. Rows come from cells(),
    // so the sheet holds what the grid shows: group captions included, rows of collapsed groups
    // not.
    os::writeTypedSpreadsheet(path, header, rowCount() - 1, [this](int r) {
        std::vector<os::SheetCell> out;
        for (int c = 0; c < colCount(); ++c) {
            const QString text = cells(c, r + 1);
            // Columns beyond the end of the kinds list are written as text.
            const ColumnKind kind = size_t(c) < m_kinds.size() ? m_kinds[size_t(c)] : ColumnKind::Text;
            QVariant value = text;
            QString format;
            if (kind == ColumnKind::Number) {
                bool ok = false;
                // Thousands commas are removed first, so "1,234.50" is written as the number
                // 1234.5. Text that does not parse, such as "n/a" or an empty cell, stays text.
                const double number = QString(text).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
                if (ok)
                    value = number;
            } else if (kind == ColumnKind::Date) {
                const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy/MM/dd"));
                if (date.isValid()) {
                    value = date;
                    // Spreadsheet formats write the month as lower-case mm, unlike the MM that Qt
                    // needs for parsing above. A value that is no valid date, such as 2023/02/30,
                    // stays text without a format.
                    format = QStringLiteral("yyyy/mm/dd");
                }
            }
            out.push_back({value, format});
        }
        return out;
    });
}

} // namespace widgets

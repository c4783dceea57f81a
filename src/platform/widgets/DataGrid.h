#pragma once

#include "platform/data/DataSource.h"
#include "platform/ui/Form.h"
#include "platform/widgets/GridLayout.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace widgets {

/// One column of a data grid.
struct GridColumn {
    GridColumn() = default;
    GridColumn(const QString& fieldName, const QString& columnTitle = {}, int widthPx = 0)
        : field(fieldName), title(columnTitle), width(widthPx)
    {
    }
    GridColumn& withPickList(const QStringList& items)
    {
        pickList = items;
        return *this;
    }
    /// Keys that choose an entry of the pick list: given the cell's text and a typed key, the entry
    /// that key stands for ("1" for "借"), or nothing to let the key through as typed.
    GridColumn& withPickKeys(std::function<QString(const QString& shown, const QString& key)> choose)
    {
        pickKey = std::move(choose);
        return *this;
    }
    GridColumn& withMask(const QString& mask)
    {
        editMask = mask;
        return *this;
    }
    GridColumn& withButton()
    {
        button = true;
        return *this;
    }
    GridColumn& asCheckBox()
    {
        checkBox = true;
        return *this;
    }
    GridColumn& asReadOnly()
    {
        readOnly = true;
        return *this;
    }
    GridColumn& asHidden()
    {
        visible = false;
        return *this;
    }
    GridColumn& withColor(const QColor& background)
    {
        color = background;
        return *this;
    }

    QString field;
    QString title; ///< empty: the field's display label
    int width = 0; ///< pixels; 0: from the field size
    bool readOnly = false;
    bool visible = true;
    QStringList pickList; ///< a fixed list to choose from ("+"/"-", "借"/"貸")
    std::function<QString(const QString&, const QString&)> pickKey; ///< see withPickKeys
    bool button = false;   ///< an ellipsis button in the cell editor (editButtonClick)
    QString editMask;      ///< the platform's edit mask for the cell editor
    bool checkBox = false; ///< a Y/N field drawn and toggled as a check box
    QColor color;          ///< the cells' background; invalid: the grid's own
};

/// A table model that reads the data set's rows where they are (no copy): each cell reads its
/// row through a RowScope. It follows the set through a data link.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;

    data::DataSource* dataSource() const;
    void setDataSource(data::DataSource* source);
    data::ClientDataSet* dataSet() const;

    /// The columns shown; empty means every visible field of the set.
    const std::vector<GridColumn>& columns() const { return m_columns; }
    void setColumns(std::vector<GridColumn> columns);
    /// The field of a model column, or null.
    data::Field* fieldAt(int column) const;
    /// The name of a model column's field, known before the set opens; empty when there is none.
    QString fieldNameAt(int column) const;
    QString titleAt(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    /// A set read by packets gives its next packet when the view scrolls to its end.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    /// The text colour of a row, asked with that row readable through the set's fields; an
    /// invalid colour keeps the grid's own.
    std::function<QColor()> rowTextColor;

    /// On: changed values of rows are only noted, and told as one change of every row when it goes
    /// off again (for a view that is hidden meanwhile). Rows that come or go are told at once.
    void holdValueChanges(bool on);

    /// The grid is read-only as a whole.
    void setReadOnly(bool on) { m_readOnly = on; }
    bool readOnly() const { return m_readOnly; }

    /// Rows made in one go at the end of the set are told on the model's next turn; this tells them
    /// now, for what must see them at once (a key, a click, a paint, a cell to edit).
    void tellHeldRows();

    /// Asked before the set's current row is posted: the view writes what its open editor holds.
    std::function<void()> onUpdateData;

    /// The text the last setData wrote when the set refused it (its check raised); asking clears it.
    std::optional<QString> takeRefusedText() { return std::exchange(m_refusedText, std::nullopt); }

  signals:
    /// The set's current row moved (or the rows were rebuilt).
    void currentRowChanged(int row);
    /// The set's state changed.
    void stateChanged();
    /// Rows came that are told on the next turn (tellHeldRows).
    void rowsHeld();

  private:
    class Link;
    friend class Link;
    void reset();
    /// Rows first to last came in the set.
    void insertRowsAt(int first, int last);
    /// The set's rows, told or not.
    int setRows() const;
    /// The rows told, and those held back to be told.
    int countedRows() const { return m_heldRows >= 0 ? m_heldRows : m_rows; }
    /// The set has `rows` rows, those beyond the ones told held back until the next turn.
    void holdRows(int rows);
    /// The values of rows first to last changed.
    void valuesChanged(int first, int last);
    /// A change of the field shows in the grid: a column of it, a calculated column or the row colour.
    bool shows(const data::Field& field) const;
    std::vector<GridColumn> effectiveColumns() const;

    std::unique_ptr<Link> m_link;
    std::vector<GridColumn> m_columns;
    std::vector<GridColumn> m_shown;
    int m_rows = 0;      ///< rows the view was told of: the set's first rows
    int m_heldRows = -1; ///< the set's count when rows were last held back; -1: none held
    bool m_tellQueued = false;
    bool m_readOnly = false;
    bool m_announcing = false;            ///< rows that came are being announced
    std::optional<QString> m_refusedText; ///< the last text written, when it was refused
    bool m_valuesHeld = false;
    bool m_valuesStale = false;                            ///< values changed while held
    mutable std::vector<const data::Field*> m_shownFields; ///< the fields of the columns shown
    mutable bool m_showsCalculated = false;
    mutable quint64 m_shownOf = 0; ///< the set's field generation they were found for
};

/// The data grid: columns over a data set with titles, widths, pick lists, masks and check boxes;
/// in-place editing (typing in browse starts an edit); whole-row and multi-row selection; a saved
/// layout; Ctrl+Del deletes after a confirmation.
class DataGrid : public QTableView {
    Q_OBJECT
  public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    DataSetModel* dataModel() const { return m_model; }
    data::DataSource* dataSource() const { return m_model->dataSource(); }
    void setDataSource(data::DataSource* source);

    /// The design columns (the layout's reset goes back to them).
    void setColumns(std::vector<GridColumn> columns);
    /// The columns in display order with their current titles, widths and visibility.
    std::vector<ColumnLayout> layout() const;
    void applyLayout(const std::vector<ColumnLayout>& layout);

    void saveLayout(const GridLayoutFile& file) const;
    /// Applies a saved layout when there is one; a missing file changes nothing.
    void loadLayout(const GridLayoutFile& file);
    /// Deletes the saved layout and goes back to the design columns.
    void resetLayout(const GridLayoutFile& file);

    void setRowSelect(bool on);
    void setMultiSelect(bool on);
    /// Rows (0-based) in the order they were selected.
    QList<int> selectedRowsInOrder() const;
    /// The field's text for each selected row, in selection order.
    QStringList selectedValues(const QString& fieldName) const;

    /// Rows are added from the grid itself: Insert adds one at the current row, Down on the last
    /// row and a key or a click in an empty grid add one at the end (the set's own checks may
    /// refuse). A row added and not typed on yet is not doubled. onAddRow, when set, adds it instead
    /// (a document adds its lines its own way).
    void setRowsAddable(bool on) { m_rowsAddable = on; }
    bool rowsAddable() const { return m_rowsAddable; }
    std::function<void(bool atEnd)> onAddRow;
    /// Adds a row as Insert (atEnd false) or Down on the last row does, and makes its first
    /// editable cell current; false when none was added.
    bool addRow(bool atEnd);

    /// Ctrl+Del asks "確定刪除該筆資料  ?" and deletes (on by default).
    void setCtrlDeleteEnabled(bool on) { m_ctrlDelete = on; }

    /// Enter, in a cell or its editor, moves to the next editable cell to the right and opens its
    /// editor; past the row's last one onEnterPastRowEnd runs (a document grid adds a line there).
    void setEnterWalksCells(bool on) { m_enterWalks = on; }
    /// Enter goes to the next cell as Tab does, in a grid that neither walks its cells nor takes rows
    /// by keys (there Enter walks as above).
    void setEnterActsAsTab(bool on) { m_enterActsAsTab = on; }
    /// The fields a clerk types on every row, in the order typed: the default layout puts them
    /// together where the first of them stands, and Enter from one of them walks only them (Tab and
    /// the mouse reach the rest). Set before setColumns.
    void setEntryFields(const QStringList& fields) { m_entryFields = fields; }
    std::function<void()> onEnterPastRowEnd;
    /// A cell editor is open.
    bool isEditingCell() const { return state() == EditingState; }
    /// Writes what the open cell editor holds into its field (a row about to be posted); a refused
    /// value, told already, raises SilentAbort and stays in the editor.
    void writeOpenEditor();
    /// Closes a cell editor left open when the set's edit ended.
    void closeEditorOfEndedEdit();
    /// What was typed in the open cell editor is not written when it closes (a picker fills the cell
    /// instead); a value that comes into the field shows in it.
    void discardTypedText();
    /// Takes the focus on the current row's first column open to typing, as a row added by keys
    /// does: what is typed next goes into the row.
    void enterCurrentRow();
    /// Makes a column (by field name) of the current row current and opens its editor.
    void editField(const QString& fieldName);
    /// Goes on from a column (by field name) of the current row as Enter in its cell goes on: to
    /// the next cell to type, its editor open and the keys in the grid. A value put into the cell
    /// from elsewhere (a picker's) leads on as one typed there does.
    void walkOnFrom(const QString& fieldName);

    /// Text in the cell editor before it is written; the current row's field text when no editor.
    QString editorText() const;
    /// The field of the current column, or null.
    data::Field* selectedField() const;
    /// The current column's index in display order.
    int selectedIndex() const;

    /// Whether the column (model index) has an ellipsis button. Ctrl+Enter in its cell, editor open
    /// or not, and a double click on it click the button (editButtonClick).
    bool hasEllipsis(int column) const;
    /// Clicks a column's ellipsis (editButtonClick). The keys come back to the grid afterwards,
    /// whatever the picker behind it did with the focus.
    void clickEllipsis(int column);
    /// The design column shown at a view column, or null.
    const GridColumn* columnAt(int column) const;
    /// Where a picker of the current cell pops up: at the mouse over the grid, else below the cell.
    QPoint pickerPosition() const;

    /// The grid asks for the width that shows its columns up to this field's without scrolling; the
    /// columns after it may need a scroll. Empty: the view's own size hint.
    void setWidthHintThrough(const QString& fieldName);
    QSize sizeHint() const override;

    /// Keys before the grid handles them; the handler may swallow or replace a key.
    std::function<void(ui::Key&)> onKeyDown;
    std::function<void(ui::Key&)> onKeyPress;

  signals:
    void titleClicked(int column);
    void columnMoved(int from, int to);
    void cellClicked(int column);
    void dblClicked();
    void editButtonClick(int column);

  protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    friend class GridDelegate;
    void followSet(int row);
    void showCurrent();
    void queueShowCurrent();
    /// Tells the rows held back, then selects the current row as followSet left it to do.
    void applyPendingSelection();
    void applyColumnWidths();

    DataSetModel* m_model = nullptr;
    std::vector<GridColumn> m_design;
    QList<int> m_selectionOrder;
    void walkToNextCell();

    bool m_ctrlDelete = true;
    bool m_rowsAddable = false;
    QStringList m_entryFields;
    int m_addedRow = -1;        ///< the row addRow added last
    QVariantList m_addedValues; ///< its values as added
    mutable int m_typedAt = -1; ///< the row a cell editor wrote to last
    bool m_enterWalks = false;
    bool m_enterActsAsTab = false;
    bool m_following = false;
    bool m_rowsArrived = false; ///< rows came since the view last laid itself out
    bool m_showQueued = false;
    bool m_selectionPending = false; ///< the current row is still to be selected
    bool m_resetting = false;        ///< the model is being reset
    bool m_movingCurrent = false;    ///< the view is moving its current cell
    int m_lastColumn = 0;
    QString m_widthHintThrough;
};

} // namespace widgets

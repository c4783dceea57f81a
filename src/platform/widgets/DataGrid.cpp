#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataControls.h"

#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/text/DateText.h"
#include "platform/ui/Components.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/MaskEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace widgets {

// --- model -----------------------------------------------------------------------------------

class DataSetModel::Link : public data::DataLink {
  public:
    explicit Link(DataSetModel& m) : m_model(m) {}

  protected:
    void activeChanged() override { m_model.reset(); }
    void dataSetChanged() override
    {
        // A reset makes the view lay out every row again: an edited or posted row keeps the count
        // and is only repainted.
        if (m_model.setRows() == m_model.countedRows()) {
            if (m_model.m_rows > 0)
                m_model.valuesChanged(0, m_model.m_rows - 1);
            emit m_model.currentRowChanged(currentRow());
            return;
        }
        if (!rowAppeared())
            m_model.reset();
    }
    void layoutChanged() override { m_model.reset(); }
    void updateData() override
    {
        if (m_model.onUpdateData)
            m_model.onUpdateData();
    }
    void dataSetScrolled(int) override
    {
        m_model.tellHeldRows();
        emit m_model.currentRowChanged(currentRow());
    }
    void recordChanged(data::Field* field) override
    {
        if (m_model.m_valuesHeld) {
            m_model.m_valuesStale = true;
            return;
        }
        // A row not told yet is painted when it is.
        const int row = currentRow();
        if (row >= 0 && row < m_model.m_rows && (!field || m_model.shows(*field)))
            m_model.valuesChanged(row, row);
    }
    void rowsFetched(int count) override
    {
        m_model.tellHeldRows();
        if (count <= 0 || m_model.m_rows + count != m_model.setRows()) {
            m_model.reset();
            return;
        }
        m_model.insertRowsAt(m_model.m_rows, m_model.m_rows + count - 1);
    }
    void editingChanged() override
    {
        // Rows that came or went arrive as DataSetChange; a reset here would close the cell editor.
        if (m_model.setRows() == m_model.countedRows())
            recordChanged(nullptr);
        else if (!rowAppeared())
            m_model.reset();
        emit m_model.stateChanged();
    }

  private:
    /// One row more, at the current position (an append or insert): the view only makes room for it.
    bool rowAppeared()
    {
        const int rows = m_model.setRows();
        const int current = currentRow();
        if (rows != m_model.countedRows() + 1 || current < 0 || current >= rows)
            return false;
        // Lines made in one go (a document's lines entered or copied) come at the end, each as its
        // controls are enabled again: the view makes room for them once, on its next turn. The
        // rows it knows stay as they are meanwhile.
        const bool held = m_model.m_heldRows >= 0;
        if (current >= m_model.m_rows && (held || (current == rows - 1 && dataSet()->controlsReleasing()))) {
            m_model.holdRows(rows);
            return true;
        }
        m_model.insertRowsAt(current, current);
        if (held)
            m_model.m_heldRows = rows;
        emit m_model.currentRowChanged(current);
        return true;
    }

    int currentRow() const { return dataSet() && active() ? dataSet()->currentIndex() : -1; }
    DataSetModel& m_model;
};

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent), m_link(std::make_unique<Link>(*this)) {}

DataSetModel::~DataSetModel() = default;

data::DataSource* DataSetModel::dataSource() const
{
    return m_link->dataSource();
}

void DataSetModel::setDataSource(data::DataSource* source)
{
    m_link->setDataSource(source);
    reset();
}

data::ClientDataSet* DataSetModel::dataSet() const
{
    return m_link->active() ? m_link->dataSet() : nullptr;
}

void DataSetModel::setColumns(std::vector<GridColumn> columns)
{
    m_columns = std::move(columns);
    reset();
}

std::vector<GridColumn> DataSetModel::effectiveColumns() const
{
    if (!m_columns.empty())
        return m_columns;
    std::vector<GridColumn> out;
    if (data::ClientDataSet* set = dataSet())
        for (data::Field* f : set->fields())
            if (f->visible())
                out.emplace_back(f->fieldName());
    return out;
}

bool DataSetModel::shows(const data::Field& field) const
{
    // A row colour may follow any field.
    const data::ClientDataSet* set = dataSet();
    if (rowTextColor || !set)
        return true;
    if (m_shownOf != set->fieldsGeneration()) {
        m_shownFields.clear();
        m_showsCalculated = false;
        for (int c = 0; c < int(m_shown.size()); ++c)
            if (data::Field* f = fieldAt(c)) {
                m_shownFields.push_back(f);
                m_showsCalculated = m_showsCalculated || f->isCalculated();
            }
        m_shownOf = set->fieldsGeneration();
    }
    // A calculated column follows the fields it is worked out from.
    return m_showsCalculated || std::find(m_shownFields.begin(), m_shownFields.end(), &field) != m_shownFields.end();
}

void DataSetModel::insertRowsAt(int first, int last)
{
    // The set holds the rows already; those told that they are about to come still count the rows
    // as they were, so that a row added at the end moves no kept index.
    m_announcing = true;
    beginInsertRows({}, first, last);
    m_announcing = false;
    m_rows += last - first + 1;
    endInsertRows();
}

int DataSetModel::setRows() const
{
    data::ClientDataSet* set = dataSet();
    return set ? set->recordCount() : 0;
}

void DataSetModel::holdRows(int rows)
{
    m_heldRows = rows;
    if (m_tellQueued)
        return;
    m_tellQueued = true;
    emit rowsHeld();
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_tellQueued = false;
            tellHeldRows();
        },
        Qt::QueuedConnection);
}

void DataSetModel::tellHeldRows()
{
    if (m_heldRows < 0 || m_announcing)
        return;
    const int rows = std::exchange(m_heldRows, -1);
    // Anything but rows added after those known would have come as an event of its own.
    if (rows != setRows() || rows < m_rows) {
        reset();
        return;
    }
    if (rows > m_rows)
        insertRowsAt(m_rows, rows - 1);
    emit currentRowChanged(dataSet() ? dataSet()->currentIndex() : -1);
}

void DataSetModel::valuesChanged(int first, int last)
{
    if (m_valuesHeld) {
        m_valuesStale = true;
        return;
    }
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void DataSetModel::holdValueChanges(bool on)
{
    m_valuesHeld = on;
    if (on || !std::exchange(m_valuesStale, false))
        return;
    if (const int rows = rowCount(); rows > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
}

void DataSetModel::reset()
{
    m_shownOf = 0;
    m_heldRows = -1;
    beginResetModel();
    m_shown = effectiveColumns();
    m_rows = setRows();
    endResetModel();
    emit currentRowChanged(dataSet() ? dataSet()->currentIndex() : -1);
}

data::Field* DataSetModel::fieldAt(int column) const
{
    data::ClientDataSet* set = dataSet();
    if (!set || column < 0 || column >= int(m_shown.size()))
        return nullptr;
    return set->findField(m_shown[size_t(column)].field);
}

QString DataSetModel::fieldNameAt(int column) const
{
    return column < 0 || column >= int(m_shown.size()) ? QString() : m_shown[size_t(column)].field;
}

QString DataSetModel::titleAt(int column) const
{
    if (column < 0 || column >= int(m_shown.size()))
        return {};
    if (!m_shown[size_t(column)].title.isEmpty())
        return m_shown[size_t(column)].title;
    const data::Field* f = fieldAt(column);
    return f ? f->displayLabel() : m_shown[size_t(column)].field;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    data::ClientDataSet* set = dataSet();
    return !parent.isValid() && set && set->hasMoreRows();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    if (data::ClientDataSet* set = dataSet(); set && !parent.isValid())
        set->fetchMore();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    data::Field* f = fieldAt(index.column());
    if (f && role == Qt::ForegroundRole && rowTextColor) {
        try {
            data::ClientDataSet::RowScope scope(*dataSet(), index.row());
            const QColor color = rowTextColor();
            return color.isValid() ? QVariant(color) : QVariant();
        } catch (...) {
            return {};
        }
    }
    if (f && role == Qt::BackgroundRole) {
        const QColor& color = m_shown[size_t(index.column())].color;
        return color.isValid() ? QVariant(color) : QVariant();
    }
    if (!f || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole &&
               role != Qt::TextAlignmentRole))
        return {};
    const GridColumn& col = m_shown[size_t(index.column())];
    if (role == Qt::TextAlignmentRole)
        return f->isNumeric() ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    try {
        data::ClientDataSet::RowScope scope(*dataSet(), index.row());
        if (col.checkBox) {
            if (role == Qt::CheckStateRole)
                return f->asString() == QLatin1String("Y") ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        if (role == Qt::CheckStateRole)
            return {};
        return role == Qt::EditRole ? f->editText() : f->displayText();
    } catch (...) {
        return {}; // a row that went away while painting
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    data::Field* f = fieldAt(index.column());
    data::ClientDataSet* set = dataSet();
    if (!f || !set || index.row() != set->currentIndex())
        return false;
    bool written = false;
    const bool taken = ui::guarded([&] {
        if (!f->personMayEdit() || !m_link->edit())
            return;
        const auto* view = qobject_cast<const QWidget*>(QObject::parent());
        if (view && boundControlLocked(view->window(), *f))
            return;
        if (m_shown[size_t(index.column())].checkBox && role == Qt::CheckStateRole)
            f->setAsString(value.toInt() == Qt::Checked ? QStringLiteral("Y") : QStringLiteral("N"));
        else if (role == Qt::EditRole) {
            // A refused text names the cell as the grid captions it, not by its column name.
            if (const QString& title = m_shown[size_t(index.column())].title;
                !title.isEmpty() && f->displayLabel() == f->fieldName())
                f->setDisplayLabel(title);
            f->setEditText(value.toString(), m_shown[size_t(index.column())].editMask);
        }
        written = true;
    });
    m_refusedText = taken || role != Qt::EditRole ? std::nullopt : std::optional<QString>(value.toString());
    return written;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const data::Field* f = fieldAt(index.column());
    const GridColumn& col = m_shown[size_t(index.column())];
    const bool writable = f && !m_readOnly && !col.readOnly && f->personMayEdit() && dataSet()->canModify();
    if (writable)
        flags |= col.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return titleAt(section);
    return {};
}

// --- cell editors ----------------------------------------------------------------------------

namespace {

bool isEllipsisKey(const QKeyEvent* e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

class GridDelegate : public QStyledItemDelegate {
  public:
    explicit GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto& cols = m_grid->m_model->columns();
        const GridColumn* col = nullptr;
        const data::Field* f = m_grid->m_model->fieldAt(index.column());
        for (const GridColumn& c : cols)
            if (f && c.field.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                col = &c;
        if (col && !col->pickList.isEmpty()) {
            auto* combo = new QComboBox(parent);
            combo->addItems(col->pickList);
            combo->setEditable(true);
            if (col->pickKey) {
                // The typed key reaches the combo's line; the choice is made there.
                combo->setProperty("pickKeyColumn", index.column());
                combo->lineEdit()->setProperty("pickKeyColumn", index.column());
                combo->lineEdit()->installEventFilter(const_cast<GridDelegate*>(this));
            }
            return combo;
        }
        auto* edit = new MaskEdit(parent);
        edit->setObjectName(QStringLiteral("InplaceEditor"));
        const QString mask = col && !col->editMask.isEmpty() ? col->editMask : (f ? f->editMask() : QString());
        // No length limit from the field: the cell's write refuses an over-long paste by name.
        if (!mask.isEmpty())
            edit->setEditMask(mask);
        if (col && col->button) {
            auto* button = new QToolButton(edit);
            button->setText(QStringLiteral("…"));
            button->setCursor(Qt::ArrowCursor);
            auto* layout = new QHBoxLayout(edit);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addStretch(1);
            layout->addWidget(button);
            const int column = index.column();
            QObject::connect(button, &QToolButton::clicked, m_grid, [this, column] { m_grid->clickEllipsis(column); });
            edit->setProperty("ellipsisColumn", column);
        }
        Q_UNUSED(option);
        return edit;
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The focus going to a dialog or a pop-up (a picker, a message) leaves the typed text in the
        // editor unwritten: a picker fills the cell itself, and the row's post writes what is left.
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return false;
        }
        // A key of a pick list's choices puts its entry in place of what the cell shows.
        if (event->type() == QEvent::KeyPress && object->property("pickKeyColumn").isValid()) {
            auto* combo = qobject_cast<QComboBox*>(object);
            if (!combo && object->parent())
                combo = qobject_cast<QComboBox*>(object->parent());
            const GridColumn* col = m_grid->columnAt(object->property("pickKeyColumn").toInt());
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            if (combo && col && col->pickKey && !typed.isEmpty()) {
                const QString entry = col->pickKey(combo->currentText(), typed);
                if (!entry.isEmpty()) {
                    combo->setEditText(entry);
                    return true;
                }
            }
        }
        // Ctrl+Enter clicks the editor's ellipsis; the typed text stays in the editor unwritten.
        if (event->type() == QEvent::KeyPress && isEllipsisKey(static_cast<QKeyEvent*>(event))) {
            const QVariant column = object->property("ellipsisColumn");
            if (column.isValid()) {
                m_grid->clickEllipsis(column.toInt());
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(text);
        else if (auto* edit = qobject_cast<MaskEdit*>(editor))
            edit->setText(text);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // A cell left as it was writes nothing: closing an untouched editor, also one left open on
        // a row that has been posted since, must not start an edit.
        QString text;
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (combo->currentText() == index.data(Qt::EditRole).toString())
                return;
            text = combo->currentText();
        } else if (auto* edit = qobject_cast<MaskEdit*>(editor)) {
            if (!edit->isModified())
                return;
            text = edit->text();
        } else {
            return;
        }
        m_grid->m_typedAt = index.row();
        model->setData(index, text, Qt::EditRole);
    }

  private:
    DataGrid* m_grid;
};

// --- grid ------------------------------------------------------------------------------------

namespace {

/// A header whose size hint does not measure the labels at every layout: the table asks for it
/// whenever a row comes or goes, and Qt's own header then measures up to 200 labels.
class GridHeader : public QHeaderView {
  public:
    GridHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    QSize sizeHint() const override
    {
        // The row indicator is a fixed strip.
        if (orientation() == Qt::Vertical)
            return {maximumWidth(), length()};
        if (m_height < 0)
            m_height = QHeaderView::sizeHint().height();
        return {length(), m_height};
    }
    /// The titles, their font or style changed.
    void forgetHint() { m_height = -1; }

  protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
            forgetHint();
        return QHeaderView::event(e);
    }

  private:
    mutable int m_height = -1;
};

} // namespace

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    // Made here, not in the list above: the grid hears the model's arrival as a child.
    m_model = new DataSetModel(this);
    m_model->onUpdateData = [this] { writeOpenEditor(); };
    auto* titles = new GridHeader(Qt::Horizontal, this);
    setHorizontalHeader(titles);
    setVerticalHeader(new GridHeader(Qt::Vertical, this));
    setModel(m_model);
    const auto forget = [titles] { titles->forgetHint(); };
    connect(m_model, &QAbstractItemModel::modelReset, titles, forget);
    connect(m_model, &QAbstractItemModel::columnsInserted, titles, forget);
    connect(m_model, &QAbstractItemModel::columnsRemoved, titles, forget);
    connect(m_model, &QAbstractItemModel::headerDataChanged, titles, forget);
    setItemDelegate(new GridDelegate(this));
    setAlternatingRowColors(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(AnyKeyPressed | EditKeyPressed | DoubleClicked);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setProperty("enterStopsHere", true);
    connect(m_model, &DataSetModel::currentRowChanged, this, &DataGrid::followSet);
    connect(m_model, &DataSetModel::stateChanged, this, &DataGrid::closeEditorOfEndedEdit);
    connect(m_model, &DataSetModel::rowsHeld, this, &DataGrid::queueShowCurrent);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::applyColumnWidths);
    // After the view's own handling of the reset, which closes an open cell editor.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_resetting = true; });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_resetting = false; });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, ui::guard([this](int c) { emit titleClicked(c); }));
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this,
            ui::guard([this](int, int from, int to) { emit columnMoved(from, to); }));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // Whatever changed the selection since has taken the place of the one waiting.
                m_selectionPending = false;
                for (const QModelIndex& i : deselected.indexes())
                    m_selectionOrder.removeAll(i.row());
                for (const QModelIndex& i : selected.indexes())
                    if (!m_selectionOrder.contains(i.row()))
                        m_selectionOrder << i.row();
            });
    connect(this, &QTableView::clicked, this,
            ui::guard([this](const QModelIndex& i) { emit cellClicked(i.column()); }));
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataSource(data::DataSource* source)
{
    m_model->setDataSource(source);
}

void DataGrid::setColumns(std::vector<GridColumn> columns)
{
    // Designed widths were measured for a smaller font: a title is never cut. A saved layout may
    // still make a column narrower.
    for (GridColumn& c : columns)
        if (c.width > 0 && !c.title.isEmpty())
            c.width = qMax(c.width, fontMetrics().horizontalAdvance(c.title) + 12);
    if (!m_entryFields.isEmpty()) {
        const auto rank = [this](const GridColumn& c) { return int(m_entryFields.indexOf(c.field.toUpper())); };
        const auto first =
            std::find_if(columns.begin(), columns.end(), [&](const GridColumn& c) { return rank(c) >= 0; });
        std::stable_partition(first, columns.end(), [&](const GridColumn& c) { return rank(c) >= 0; });
        const auto typed = std::find_if(first, columns.end(), [&](const GridColumn& c) { return rank(c) < 0; });
        std::stable_sort(first, typed, [&](const GridColumn& a, const GridColumn& b) { return rank(a) < rank(b); });
    }
    m_design = columns;
    m_model->setColumns(std::move(columns));
    horizontalHeader()->reset();
}

void DataGrid::applyColumnWidths()
{
    m_selectionOrder.clear();
    const auto& cols = m_model->columns();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        int width = c < int(cols.size()) ? cols[size_t(c)].width : 0;
        if (width <= 0) {
            const data::Field* f = m_model->fieldAt(c);
            const int chars = f && f->isText() && f->size() > 0 ? qMin(f->size(), 30) : 10;
            // A digit's width, not the font's average: a fallback CJK font's average is a full-width
            // character, which made a 20-character code column as wide as half a screen.
            width = qMax(fontMetrics().horizontalAdvance(m_model->titleAt(c)) + 12,
                         fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 8);
        }
        // A date shows and is typed whole, whatever width was designed or saved for it.
        if (const data::Field* f = m_model->fieldAt(c); f && platform::isDateMask(f->editMask()))
            width = qMax(width, fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00")) + 12);
        setColumnWidth(c, width);
        setColumnHidden(c, c < int(cols.size()) && !cols[size_t(c)].visible);
    }
}

std::vector<ColumnLayout> DataGrid::layout() const
{
    std::vector<ColumnLayout> out;
    const QHeaderView* h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        const data::Field* f = m_model->fieldAt(c);
        const QString field =
            c < int(m_model->columns().size()) ? m_model->columns()[size_t(c)].field : (f ? f->fieldName() : QString());
        out.push_back({field, m_model->titleAt(c), columnWidth(c), !isColumnHidden(c)});
    }
    return out;
}

void DataGrid::applyLayout(const std::vector<ColumnLayout>& layout)
{
    std::vector<GridColumn> design = m_design;
    if (design.empty())
        for (const ColumnLayout& c : this->layout())
            design.emplace_back(c.field, QString(), c.width);
    std::vector<ColumnLayout> base;
    base.reserve(design.size());
    for (const GridColumn& g : design)
        base.push_back({g.field, g.title, g.width, g.visible});
    const std::vector<ColumnLayout> merged = mergeGridLayout(base, layout);
    std::vector<GridColumn> columns;
    for (const ColumnLayout& l : merged) {
        for (const GridColumn& g : design) {
            if (g.field.compare(l.field, Qt::CaseInsensitive) != 0)
                continue;
            GridColumn c = g;
            // A title that is only the column's name, saved before the column had a caption, gives way to it.
            c.title = l.title.compare(g.field, Qt::CaseInsensitive) == 0 && !g.title.isEmpty() ? g.title : l.title;
            c.width = l.width;
            c.visible = l.visible;
            columns.push_back(c);
            break;
        }
    }
    horizontalHeader()->reset(); // visual order back to logical before the new order applies
    m_model->setColumns(std::move(columns));
    for (int v = 0; v < horizontalHeader()->count(); ++v)
        horizontalHeader()->moveSection(horizontalHeader()->visualIndex(v), v);
}

void DataGrid::saveLayout(const GridLayoutFile& file) const
{
    // A column this grid leaves out for the user now (a cost for a clerk without the right) keeps its
    // place in the file, for the next user of the PC who sees it.
    std::vector<ColumnLayout> columns = layout();
    const std::vector<ColumnLayout> before = readGridLayout(file);
    const auto has = [&](const QString& field) {
        return std::any_of(columns.begin(), columns.end(),
                           [&](const ColumnLayout& c) { return c.field.compare(field, Qt::CaseInsensitive) == 0; });
    };
    for (size_t i = 0; i < before.size(); ++i) {
        if (has(before[i].field))
            continue;
        auto at = columns.begin();
        if (i > 0) {
            const QString& previous = before[i - 1].field;
            at = std::find_if(columns.begin(), columns.end(), [&](const ColumnLayout& c) {
                return c.field.compare(previous, Qt::CaseInsensitive) == 0;
            });
            at = at == columns.end() ? columns.end() : at + 1;
        }
        columns.insert(at, before[i]);
    }
    saveGridLayout(file, columns);
}

void DataGrid::loadLayout(const GridLayoutFile& file)
{
    const std::vector<ColumnLayout> saved = readGridLayout(file);
    if (!saved.empty())
        applyLayout(saved);
}

void DataGrid::resetLayout(const GridLayoutFile& file)
{
    resetGridLayout(file);
    horizontalHeader()->reset();
    m_model->setColumns(m_design);
    for (int v = 0; v < horizontalHeader()->count(); ++v)
        horizontalHeader()->moveSection(horizontalHeader()->visualIndex(v), v);
}

void DataGrid::setWidthHintThrough(const QString& fieldName)
{
    m_widthHintThrough = fieldName;
    updateGeometry();
}

QSize DataGrid::sizeHint() const
{
    QSize hint = QTableView::sizeHint();
    if (m_widthHintThrough.isEmpty())
        return hint;
    const QHeaderView* header = horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_model->fieldNameAt(c).compare(m_widthHintThrough, Qt::CaseInsensitive) != 0 || isColumnHidden(c))
            continue;
        // Room for the row numbers, the frame and a vertical scroll bar once the rows fill the grid.
        const int rowHeader = verticalHeader()->isHidden() ? 0 : verticalHeader()->sizeHint().width();
        const int through = header->sectionPosition(c) + header->sectionSize(c) + rowHeader + 2 * frameWidth() +
                            verticalScrollBar()->sizeHint().width();
        hint.setWidth(std::max(hint.width(), through));
        break;
    }
    return hint;
}

void DataGrid::setRowSelect(bool on)
{
    applyPendingSelection();
    setSelectionBehavior(on ? SelectRows : SelectItems);
}

void DataGrid::setMultiSelect(bool on)
{
    applyPendingSelection();
    setSelectionMode(on ? MultiSelection : SingleSelection);
}

QList<int> DataGrid::selectedRowsInOrder() const
{
    m_model->tellHeldRows();
    return m_selectionOrder;
}

QStringList DataGrid::selectedValues(const QString& fieldName) const
{
    m_model->tellHeldRows();
    QStringList out;
    data::ClientDataSet* set = m_model->dataSet();
    data::Field* f = set ? set->findField(fieldName) : nullptr;
    if (!f)
        return out;
    for (int row : m_selectionOrder) {
        data::ClientDataSet::RowScope scope(*set, row);
        out << f->asString();
    }
    return out;
}

QString DataGrid::editorText() const
{
    if (state() == EditingState)
        if (QWidget* editor = indexWidget(currentIndex()) ? indexWidget(currentIndex()) : focusWidget()) {
            if (auto* e = qobject_cast<MaskEdit*>(editor))
                return e->text();
            if (auto* c = qobject_cast<QComboBox*>(editor))
                return c->currentText();
        }
    const data::Field* f = selectedField();
    return f ? f->editText() : QString();
}

data::Field* DataGrid::selectedField() const
{
    return m_model->fieldAt(currentIndex().column());
}

int DataGrid::selectedIndex() const
{
    return currentIndex().isValid() ? horizontalHeader()->visualIndex(currentIndex().column()) : -1;
}

void DataGrid::followSet(int row)
{
    if (m_following || row < 0 || row >= m_model->rowCount())
        return;
    m_following = true;
    const int col = currentIndex().isValid()                ? currentIndex().column()
                    : m_lastColumn < m_model->columnCount() ? m_lastColumn
                                                            : horizontalHeader()->logicalIndex(0);
    const QModelIndex index = m_model->index(row, qMax(0, col));
    const QItemSelectionModel::SelectionFlags flags =
        selectionMode() == MultiSelection ? QItemSelectionModel::NoUpdate
                                          : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    // The view lays out all its rows again before it paints or scrolls to a row that just came:
    // lines entered one after another would pay that once each. The current row is set at once;
    // the view shows it once per event-loop turn. An open editor takes the usual way, which closes it.
    // The row's selection follows before the view next paints or takes a key or a click: lines
    // entered one after another move it once, not once each.
    if (m_rowsArrived && isVisible() && state() != EditingState) {
        {
            const QSignalBlocker quiet(selectionModel());
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
        if (selectionMode() != MultiSelection) {
            if (m_selectionOrder.size() == 1)
                m_selectionOrder[0] = row;
            else
                m_selectionOrder = {row};
            m_selectionPending = true;
        }
        m_lastColumn = index.column();
        queueShowCurrent();
    } else {
        m_selectionPending = false;
        selectionModel()->setCurrentIndex(index, flags);
    }
    m_following = false;
}

void DataGrid::applyPendingSelection()
{
    m_model->tellHeldRows();
    if (!std::exchange(m_selectionPending, false))
        return;
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const QSignalBlocker quiet(selectionModel());
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DataGrid::queueShowCurrent()
{
    if (!m_showQueued) {
        m_showQueued = true;
        QMetaObject::invokeMethod(this, &DataGrid::showCurrent, Qt::QueuedConnection);
    }
}

void DataGrid::showCurrent()
{
    // Rows held back come first, their current row moved to here rather than to another turn.
    applyPendingSelection();
    m_showQueued = false;
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    if (hasAutoScroll()) {
        // Rows that came since the view last laid itself out are not in its scroll range yet.
        if (m_rowsArrived)
            updateGeometries();
        scrollTo(current);
    }
    viewport()->update();
    verticalHeader()->viewport()->update();
    setAttribute(Qt::WA_InputMethodEnabled, bool(current.flags() & Qt::ItemIsEditable));
    if (current.row() == m_model->rowCount() - 1 && m_model->canFetchMore({}))
        m_model->fetchMore({});
}

void DataGrid::showEvent(QShowEvent* event)
{
    m_model->holdValueChanges(false);
    QTableView::showEvent(event);
}

void DataGrid::hideEvent(QHideEvent* event)
{
    QTableView::hideEvent(event);
    // A list behind the edit page hears every total that changes as lines are entered; it paints
    // them when it shows again.
    m_model->holdValueChanges(true);
}

void DataGrid::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QTableView::rowsInserted(parent, start, end);
    m_rowsArrived = true;
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    m_rowsArrived = false;
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    m_selectionPending = false;
    {
        // An editor left on another row closes as a submit, as Enter closes it: not a walk.
        const QScopedValueRollback<bool> moving(m_movingCurrent, true);
        QTableView::currentChanged(current, previous);
    }
    if (current.isValid())
        m_lastColumn = current.column();
    data::ClientDataSet* set = m_model->dataSet();
    if (m_following || !set || !current.isValid() || current.row() == set->currentIndex())
        return;
    // Leaving the row posts or cancels it; a refused post keeps the set, and the grid, where they were.
    m_following = true;
    const bool moved = ui::guarded([&] { set->setRecNo(current.row() + 1); });
    m_following = false;
    // A row given up on the way (a new row left untouched) lays the rows out again, losing the cell
    // just moved to: the grid stands on the set's row once more.
    if (!moved || currentIndex().row() != set->currentIndex())
        followSet(set->currentIndex());
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (trigger == AnyKeyPressed || trigger == EditKeyPressed || trigger == DoubleClicked ||
        trigger == AllEditTriggers) {
        if (!(m_model->flags(index) & Qt::ItemIsEditable))
            return false;
        data::ClientDataSet* set = m_model->dataSet();
        // Typing in browse starts the edit; a refused edit drops the key.
        if (set && !set->isEditing() && !ui::guarded([&] { m_model->dataSource()->edit(); }))
            return false;
        if (set && !set->isEditing())
            return false;
        // The edit's own rules (a locked code, a read-only box on the edit page) hold in the grid too.
        const data::Field* f = m_model->fieldAt(index.column());
        if (!(m_model->flags(index) & Qt::ItemIsEditable) || (f && boundControlLocked(window(), *f)))
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

bool DataGrid::focusNextPrevChild(bool next)
{
    // A cell editor closed as the rows are laid out again hands its focus on as if Tab were pressed,
    // which would move the grid, and its set, to another cell: the focus stays on the grid instead.
    if (m_resetting) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

bool DataGrid::event(QEvent* event)
{
    // Whatever reaches the grid sees the rows the set has.
    if (m_model)
        m_model->tellHeldRows();
    return QTableView::event(event);
}

bool DataGrid::viewportEvent(QEvent* event)
{
    // A paint, a click or a drag acts on the rows and the selection as the set has them.
    applyPendingSelection();
    return QTableView::viewportEvent(event);
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    applyPendingSelection();
    ui::Key key{event->key(), event->modifiers(), event->text()};
    if (onKeyDown)
        ui::guarded([&] { onKeyDown(key); });
    // Ctrl+Enter on a cell with a picker opens it, before a form's Enter-as-Tab can take the Enter.
    if (!key.swallowed && !key.replaced && isEllipsisKey(event) && currentIndex().isValid() &&
        hasEllipsis(currentIndex().column())) {
        clickEllipsis(currentIndex().column());
        return;
    }
    if (!key.swallowed && !key.replaced && onKeyPress && !event->text().isEmpty())
        ui::guarded([&] { onKeyPress(key); });
    if (key.swallowed)
        return;
    if (key.replaced) {
        QKeyEvent replacement(QEvent::KeyPress, key.key, key.modifiers, key.text);
        QTableView::keyPressEvent(&replacement);
        return;
    }
    if (m_enterActsAsTab && !m_enterWalks && !m_rowsAddable && key.isEnter() && event->modifiers() == Qt::NoModifier) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(this, &tab);
        return;
    }
    // A key of a pick list's choices, typed on a cell with no editor open, writes its entry at once.
    if (state() != EditingState && !event->text().isEmpty() && currentIndex().isValid()) {
        const GridColumn* col = columnAt(currentIndex().column());
        if (col && col->pickKey && !col->readOnly) {
            const QString entry = col->pickKey(currentIndex().data(Qt::EditRole).toString(), event->text());
            if (!entry.isEmpty()) {
                m_model->setData(currentIndex(), entry, Qt::EditRole);
                return;
            }
        }
    }
    if (isEllipsisKey(event) && hasEllipsis(currentIndex().column())) {
        clickEllipsis(currentIndex().column());
        return;
    }
    if ((m_enterWalks || m_rowsAddable) && key.isEnter() && event->modifiers() == Qt::NoModifier) {
        // A grid that takes rows by keys walks as a document's lines do. From an open editor the key
        // arrives here too; its close walks on.
        if (state() != EditingState)
            walkToNextCell();
        return;
    }
    if (m_rowsAddable && event->modifiers() == Qt::NoModifier) {
        data::ClientDataSet* set = m_model->dataSet();
        const bool empty = !set || set->isEmpty();
        const bool onLastRow = set && !empty && currentIndex().row() == m_model->rowCount() - 1;
        if (event->key() == Qt::Key_Insert) {
            addRow(false);
            return;
        }
        if (event->key() == Qt::Key_Down && (empty || onLastRow)) {
            addRow(true);
            return;
        }
        // The first key typed into an empty grid is the first cell's text.
        if (empty && state() != EditingState && !event->text().isEmpty() && event->text().at(0).isPrint()) {
            if (addRow(true) && currentIndex().isValid())
                edit(currentIndex(), AnyKeyPressed, event);
            return;
        }
    }
    if (m_ctrlDelete && event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        ui::guarded([&] {
            data::ClientDataSet* set = m_model->dataSet();
            if (!set || set->isEmpty())
                return;
            const ui::MessageRequest ask{ui::Icon::Question, QStringLiteral("確認"), ui::text::removeRecord,
                                         ui::Ok | ui::Cancel, ui::Cancel};
            if (ui::ask(ask) == ui::Ok)
                set->deleteRecord();
        });
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // A value the set refused keeps its cell: rather than Enter or Tab moving on from a cell left
    // as it was, its editor opens again with the text typed, to be put right or typed over.
    if (std::optional<QString> refused = m_model->takeRefusedText(); refused && hint != QAbstractItemDelegate::NoHint &&
                                                                     hint != QAbstractItemDelegate::RevertModelCache &&
                                                                     !m_movingCurrent) {
        const QModelIndex here = currentIndex();
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (!here.isValid() || !edit(here, EditKeyPressed, nullptr))
            return;
        if (auto* line = qobject_cast<MaskEdit*>(indexWidget(here))) {
            line->setText(*refused);
            line->setModified(true);
            line->selectAll();
        } else if (auto* combo = qobject_cast<QComboBox*>(indexWidget(here))) {
            combo->setCurrentText(*refused);
        }
        return;
    }
    // Enter in an editor arrives as a submit; the value is written by now.
    if ((m_enterWalks || m_rowsAddable) && hint == QAbstractItemDelegate::SubmitModelCache && !m_movingCurrent) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        walkToNextCell();
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void DataGrid::closeEditorOfEndedEdit()
{
    // A cell editor belongs to the row's edit: once the row is posted or cancelled from elsewhere (the
    // form saved by its key while the editor held the focus) it closes, and a grid in browse shows
    // what is stored rather than a box that takes typing.
    const data::ClientDataSet* set = m_model->dataSet();
    const QModelIndex here = currentIndex();
    QWidget* editor = state() == EditingState && here.isValid() ? indexWidget(here) : nullptr;
    if (editor && (!set || !set->isEditing()))
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DataGrid::writeOpenEditor()
{
    const QModelIndex here = currentIndex();
    QWidget* editor = state() == EditingState && here.isValid() ? indexWidget(here) : nullptr;
    if (!editor)
        return;
    m_model->takeRefusedText();
    commitData(editor);
    if (m_model->takeRefusedText())
        throw platform::SilentAbort(); // told already; the text stays in the editor, to be put right
    if (auto* line = qobject_cast<MaskEdit*>(editor))
        line->setModified(false);
}

void DataGrid::discardTypedText()
{
    const QModelIndex here = currentIndex();
    if (auto* line = qobject_cast<MaskEdit*>(state() == EditingState && here.isValid() ? indexWidget(here) : nullptr))
        line->setModified(false);
}

void DataGrid::walkToNextCell()
{
    const QModelIndex here = currentIndex();
    if (!here.isValid()) {
        if (onEnterPastRowEnd)
            ui::guarded([&] { onEnterPastRowEnd(); });
        return;
    }
    QHeaderView* header = horizontalHeader();
    // From a typed field Enter goes to the next one; from a cell clicked among the rest, to its neighbour.
    const data::Field* from = m_model->fieldAt(here.column());
    const bool fromEntry = from && m_entryFields.contains(from->fieldName().toUpper());
    for (int visual = header->visualIndex(here.column()) + 1; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (isColumnHidden(column) || !(m_model->flags(m_model->index(here.row(), column)) & Qt::ItemIsEditable))
            continue;
        if (const data::Field* f = m_model->fieldAt(column);
            fromEntry && (!f || !m_entryFields.contains(f->fieldName().toUpper())))
            continue;
        const QModelIndex next = m_model->index(here.row(), column);
        setCurrentIndex(next);
        edit(next, EditKeyPressed, nullptr);
        return;
    }
    if (onEnterPastRowEnd) {
        ui::guarded([&] { onEnterPastRowEnd(); });
        return;
    }
    if (!m_rowsAddable)
        return;
    // Past a row's last cell the typing goes on in the next row, as in a document's lines: its
    // first cell to type, or a new row after the last one.
    if (here.row() + 1 < m_model->rowCount()) {
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            const QModelIndex next = m_model->index(here.row() + 1, column);
            if (isColumnHidden(column) || !(m_model->flags(next) & Qt::ItemIsEditable))
                continue;
            setCurrentIndex(next);
            edit(next, EditKeyPressed, nullptr);
            return;
        }
        return;
    }
    ui::guarded([&] {
        if (addRow(true) && currentIndex().isValid())
            edit(currentIndex(), EditKeyPressed, nullptr);
    });
}

void DataGrid::editField(const QString& fieldName)
{
    m_model->tellHeldRows();
    data::ClientDataSet* set = m_model->dataSet();
    if (!set || set->currentIndex() < 0)
        return;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const data::Field* f = m_model->fieldAt(column);
        if (f && f->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0) {
            const QModelIndex index = m_model->index(set->currentIndex(), column);
            setCurrentIndex(index);
            setFocus();
            edit(index, EditKeyPressed, nullptr);
            return;
        }
    }
}

void DataGrid::walkOnFrom(const QString& fieldName)
{
    m_model->tellHeldRows();
    const data::ClientDataSet* set = m_model->dataSet();
    if (!set || set->currentIndex() < 0 || !isVisible() || !isEnabled())
        return;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const data::Field* f = m_model->fieldAt(column);
        if (f && f->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(m_model->index(set->currentIndex(), column));
            // The keys stay in the grid where no cell after it opens.
            setFocus(Qt::OtherFocusReason);
            walkToNextCell();
            return;
        }
    }
}

bool DataGrid::addRow(bool atEnd)
{
    data::ClientDataSet* set = m_model->dataSet();
    if (!set || !set->active() || m_model->readOnly() || !isEnabled())
        return false;
    const auto values = [set] {
        QVariantList out;
        for (const data::Field* f : set->fields())
            out << f->value();
        return out;
    };
    // A new row nobody typed on yet is not added again.
    if (set->state() == data::DataSetState::Insert && m_typedAt != set->currentIndex() &&
        (set->currentIndex() != m_addedRow || values() == m_addedValues))
        return false;
    const bool added = ui::guarded([&] {
        writeOpenEditor();
        if (onAddRow)
            onAddRow(atEnd);
        else if (atEnd)
            set->append();
        else
            set->insert();
    });
    m_model->tellHeldRows();
    if (!added || set->currentIndex() < 0)
        return false;
    m_addedRow = set->currentIndex();
    m_addedValues = values();
    m_typedAt = -1;
    enterCurrentRow();
    return true;
}

void DataGrid::enterCurrentRow()
{
    data::ClientDataSet* set = m_model->dataSet();
    if (!set || set->currentIndex() < 0 || state() == EditingState)
        return;
    m_model->tellHeldRows();
    for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
        const int column = horizontalHeader()->logicalIndex(visual);
        const QModelIndex index = m_model->index(set->currentIndex(), column);
        if (!isColumnHidden(column) && (m_model->flags(index) & Qt::ItemIsEditable)) {
            setCurrentIndex(index);
            break;
        }
    }
    setFocus();
}

void DataGrid::mousePressEvent(QMouseEvent* event)
{
    // A click in an empty grid that takes rows starts its first one.
    data::ClientDataSet* set = m_model->dataSet();
    if (m_rowsAddable && event->button() == Qt::LeftButton && set && set->active() && set->isEmpty()) {
        QTableView::mousePressEvent(event);
        addRow(true);
        return;
    }
    QTableView::mousePressEvent(event);
}

void DataGrid::clickEllipsis(int column)
{
    QPointer<DataGrid> self(this);
    ui::guarded([&] { emit editButtonClick(column); });
    // A picker's dialog hands the focus back to the cell editor its pick closed, so the window's
    // focus would fall to whatever comes next in its chain and the clerk's Tab would leave the grid.
    if (!self || !isVisible() || !isEnabled())
        return;
    const QWidget* focus = window()->focusWidget();
    if (!focus || !ui::isInside(focus, this))
        setFocus(Qt::OtherFocusReason);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on a cell with an ellipsis opens its picker rather than its editor.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && hasEllipsis(index.column())) {
        setCurrentIndex(index);
        clickEllipsis(index.column());
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
    ui::guarded([&] { emit dblClicked(); });
}

const GridColumn* DataGrid::columnAt(int column) const
{
    const data::Field* f = m_model->fieldAt(column);
    if (!f)
        return nullptr;
    for (const GridColumn& c : m_model->columns())
        if (c.field.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool DataGrid::hasEllipsis(int column) const
{
    const data::Field* f = m_model->fieldAt(column);
    if (!f)
        return false;
    for (const GridColumn& c : m_model->columns())
        if (c.button && c.field.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QPoint DataGrid::pickerPosition() const
{
    // Where the mouse clicked, or below the current cell when the key asked.
    const QPoint mouse = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(mouse))
        return QCursor::pos();
    const QRect cell = visualRect(currentIndex());
    return viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint());
}

} // namespace widgets

/*
 * Shows a three-level menu tree in three linked grids and writes edits back through the store.
 * load reads one level, notes the stored code of each row, draws it through fill and goes on to
 * the level below, so one call refreshes everything under a row. An edited cell passes through
 * cellChanged into the row list and, once the row has a code, into the store. m_rows and m_former
 * run parallel to the grid rows, so code that adds or removes a row must change both and then call
 * fill. While fill draws, m_filling keeps its signals from counting as user input.
 */
#include "shell/FrmMenuEditor.h"

#include "platform/os/ProgramFolder.h"
#include "platform/ui/Components.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Messages.h"

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

namespace {

using Column = TFormMenuEditor::Column;

// Maps a column to the row member behind it and returns a reference, so cellChanged can assign
// through it. The two numeric columns have no text member and end up at the scratch string below.
QString& fieldOf(MenuClassRow& r, Column c)
{
    switch (c) {
    case Column::ItemId:
        return r.itemId;
    case Column::ItemName:
        return r.itemName;
    case Column::MainItem:
        return r.mainItem;
    case Column::FileName:
        return r.fileName;
    case Column::FormName:
        return r.formName;
    case Column::ClassType:
        return r.classType;
    case Column::Kind:
        return r.kind;
    case Column::UYn:
        return r.uYn;
    case Column::WuYn:
        return r.wuYn;
    case Column::ChgDate:
        return r.chgDate;
    case Column::IdLength:
    case Column::IdLevel:
        break;
    }
    // The scratch string is shared and emptied on each use, so anything written to it is lost.
    // That is harmless only while the length and level columns stay read-only in m_columns.
    static QString none;
    none.clear();
    return none;
}

// Gives the cell text for fill. The numeric columns are formatted here because fieldOf has no
// string for them.
QString textOf(const MenuClassRow& r, Column c)
{
    if (c == Column::IdLength)
        return QString::number(r.idLength);
    if (c == Column::IdLevel)
        return QString::number(r.idLevel);
    // The const_cast only lets the one switch in fieldOf serve reading too; the result is copied
    // out and the row is not changed.
    return fieldOf(const_cast<MenuClassRow&>(r), c);
}

/// Text columns keep to their SYS_CLASS widths, so a typed value never fails on length.
int widthOf(Column c)
{
    // Values are the character limits that cellChanged applies with left(), so longer input is cut
    // without a message: a 25-character code keeps its first 20, and "10" typed as the kind
    // becomes "1".
    switch (c) {
    case Column::ItemId:
    case Column::MainItem:
    case Column::FormName:
        return 20;
    case Column::ItemName:
        return 100;
    case Column::FileName:
        return 50;
    case Column::ClassType:
        return 2;
    case Column::Kind:
    case Column::UYn:
    case Column::WuYn:
        return 1;
    default:
        return 10;
    }
}

} // namespace

TFormMenuEditor::TFormMenuEditor(db::Connection& connection, QWidget* owner)
    : ui::Form(owner, ui::FormKind::Modal), m_store(connection)
{
    setObjectName(QStringLiteral("FormMenuEditor"));
    setWindowTitle(QStringLiteral("Menu Editor"));
    resize(1100, 640);

    // After the title and the field, the third value makes a check box column and the fourth a
    // read-only one. The position in the list is also the column index in the grid: cellChanged
    // looks the field up by it, and newRow expects the code at index 1 here and at index 2 in the
    // other two lists.
    m_columns[0] = {{QStringLiteral("選"), Column::UYn, true},
                    {QStringLiteral("代號"), Column::ItemId},
                    {QStringLiteral("名稱"), Column::ItemName},
                    {QStringLiteral("異動日期"), Column::ChgDate, false, true}};
    m_columns[1] = {{QStringLiteral("選"), Column::UYn, true},
                    {QStringLiteral("WEB開放"), Column::WuYn, true},
                    {QStringLiteral("選單號碼"), Column::ItemId},
                    {QStringLiteral("選單名稱"), Column::ItemName},
                    {QStringLiteral("FILE_NAME"), Column::FileName},
                    {QStringLiteral("FORM_NAME"), Column::FormName},
                    {QStringLiteral("CLASS_TYPE"), Column::ClassType},
                    {QStringLiteral("CHG_DATE"), Column::ChgDate, false, true},
                    {QStringLiteral("KIND"), Column::Kind},
                    {QStringLiteral("ID_LENGTH"), Column::IdLength, false, true},
                    {QStringLiteral("ID_LEVEL"), Column::IdLevel, false, true},
                    {QStringLiteral("上層選單"), Column::MainItem}};
    m_columns[2] = {
        {QStringLiteral("選"), Column::UYn, true},      {QStringLiteral("WEB開放"), Column::WuYn, true},
        {QStringLiteral("代碼"), Column::ItemId},       {QStringLiteral("功能名稱"), Column::ItemName},
        {QStringLiteral("檔案名稱"), Column::FileName}, {QStringLiteral("FORM_NAME"), Column::FormName},
        {QStringLiteral("TYPE"), Column::ClassType},    {QStringLiteral("異動日期"), Column::ChgDate, false, true},
        {QStringLiteral("KIND"), Column::Kind}};

    // The column lists must be filled before this point, because makeGrid takes the column count,
    // titles and widths from them.
    mainMenuGrid = makeGrid(QStringLiteral("DBGrid1"), m_columns[0]);
    subMenuGrid = makeGrid(QStringLiteral("DBGrid2"), m_columns[1]);
    itemMenuGrid = makeGrid(QStringLiteral("DBGrid3"), m_columns[2]);

    auto boxed = [this](const QString& caption, QTableWidget* grid) {
        auto* box = new QGroupBox(caption, this);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(grid);
        return box;
    };
    auto* rightSplit = new QSplitter(Qt::Vertical, this);
    rightSplit->addWidget(boxed(QStringLiteral("子選單"), subMenuGrid));
    rightSplit->addWidget(boxed(QStringLiteral("次選單"), itemMenuGrid));
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(boxed(QStringLiteral("主選單"), mainMenuGrid));
    split->addWidget(rightSplit);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    // The two sizes add up to the 1100 pixels set by resize. When the window grows, the stretch
    // factors share the extra width 1 to 3 in favour of the right side.
    split->setSizes({330, 770});

    exportButton = new QToolButton(this);
    exportButton->setObjectName(QStringLiteral("SpeedButton1"));
    exportButton->setText(QStringLiteral("EXPORT"));
    importButton = new QToolButton(this);
    importButton->setObjectName(QStringLiteral("SpeedButton2"));
    importButton->setText(QStringLiteral("IMPORT"));
    cleanUpButton = new QToolButton(this);
    cleanUpButton->setObjectName(QStringLiteral("SpeedButton3"));
    cleanUpButton->setFixedSize(14, 14);
    for (QToolButton* b : {exportButton, importButton, cleanUpButton})
        ui::setKind(b, ui::Kind::SpeedButton);
    typeLegend = new QLabel(QStringLiteral("TYPE  0: *.bpl   1:*.dll(showdlg)   2:*.exe  3:*.dll(ShowForm)"), this);
    typeLegend->setObjectName(QStringLiteral("Label1"));
    kindLegend = new QLabel(QStringLiteral("KIND  0: Program   1:Report"), this);
    kindLegend->setObjectName(QStringLiteral("Label2"));
    ui::setKind(typeLegend, ui::Kind::Label);
    ui::setKind(kindLegend, ui::Kind::Label);

    auto* bar = new QHBoxLayout;
    bar->addWidget(exportButton);
    bar->addWidget(importButton);
    bar->addSpacing(16);
    bar->addWidget(typeLegend);
    bar->addSpacing(16);
    bar->addWidget(kindLegend);
    bar->addStretch(1);
    bar->addWidget(cleanUpButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bar);

    connect(exportButton, &QToolButton::clicked, this, ui::guard([this] { exportMenus(); }));
    connect(importButton, &QToolButton::clicked, this, ui::guard([this] { importMenus(); }));
    connect(cleanUpButton, &QToolButton::clicked, this, ui::guard([this] { cleanUpMenus(); }));
    for (int level = 0; level < 3; ++level) {
        QTableWidget* g = grid(level);
        // The level is captured by value, since the loop variable is gone by the time a signal
        // arrives.
        connect(g, &QTableWidget::itemChanged, this,
                ui::guard([this, level](QTableWidgetItem* item) { cellChanged(level, item); }));
        g->installEventFilter(this);
        // With this policy the actions added to the grid below form its context menu. They call
        // the same methods as the keys in eventFilter.
        g->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* add = new QAction(QStringLiteral("新增"), g);
        auto* del = new QAction(QStringLiteral("刪除"), g);
        connect(add, &QAction::triggered, this, ui::guard([this, level] { newRow(level); }));
        connect(del, &QAction::triggered, this, ui::guard([this, level] { deleteRow(level); }));
        g->addAction(add);
        g->addAction(del);
    }
    // A move in a parent grid reopens the grid below it.
    connect(mainMenuGrid, &QTableWidget::currentCellChanged, this, ui::guard([this](int row, int, int previous, int) {
                // The signal also comes when only the column changes, hence the row comparison;
                // without it each step sideways would read the children again. Moves made by fill
                // are skipped, because load reads the next level itself.
                if (!m_filling && row != previous)
                    load(1);
            }));
    connect(subMenuGrid, &QTableWidget::currentCellChanged, this, ui::guard([this](int row, int, int previous, int) {
                if (!m_filling && row != previous)
                    load(2);
            }));
}

QTableWidget* TFormMenuEditor::makeGrid(const QString& name, const std::vector<GridColumn>& columns)
{
    auto* g = new QTableWidget(0, int(columns.size()), this);
    g->setObjectName(name);
    QStringList titles;
    for (const GridColumn& c : columns)
        titles << c.title;
    g->setHorizontalHeaderLabels(titles);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->setSelectionBehavior(QAbstractItemView::SelectItems);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < int(columns.size()); ++c) {
        const GridColumn& col = columns[size_t(c)];
        // Check columns are narrow, 32 for the selection flag and 64 for the other one, whose
        // title is longer. The last column stretches whatever width it is given here.
        const int width = col.check                       ? (col.field == Column::UYn ? 32 : 64)
                          : col.field == Column::ItemName ? 150
                          : col.field == Column::ItemId   ? 80
                                                          : 90;
        g->setColumnWidth(c, width);
    }
    return g;
}

QTableWidget* TFormMenuEditor::grid(int level) const
{
    return level == 0 ? mainMenuGrid : level == 1 ? subMenuGrid : itemMenuGrid;
}

// Returns the selected row, or -1 when nothing is selected or the grid row has no entry in m_rows.
// Callers can index m_rows and m_former with any result that is not negative.
int TFormMenuEditor::currentRow(int level) const
{
    const int row = grid(level)->currentRow();
    return row >= 0 && row < int(m_rows[level].size()) ? row : -1;
}

// Returns the code under which the children of this level are looked up, or an empty string for
// the top level and when no parent is selected.
QString TFormMenuEditor::parentId(int level) const
{
    if (level == 0)
        return {};
    const int row = currentRow(level - 1);
    // The stored code is used instead of the one in m_rows, which may hold an edit that has not
    // been saved. A new parent has an empty stored code, so it shows no children and newRow adds
    // none under it.
    return row < 0 ? QString() : m_former[level - 1][size_t(row)];
}

void TFormMenuEditor::onShow()
{
    ui::guarded([this] { FormShow(); });
}

void TFormMenuEditor::FormShow()
{
    load(0);
}

// Reads one level again and then each level below it: load(1) replaces the second and third grids
// and leaves the main one alone. Rows that have not been stored yet are dropped from the levels it
// reads.
void TFormMenuEditor::load(int level)
{
    if (level == 0) {
        m_rows[0] = m_store.mainMenus();
    } else {
        const QString parent = parentId(level);
        // Without a parent code the level is emptied rather than queried, which also clears the
        // grids further down.
        m_rows[level] = parent.isEmpty() ? std::vector<MenuClassRow>{} : m_store.children(parent);
    }
    m_former[level].clear();
    for (const MenuClassRow& r : m_rows[level])
        m_former[level].push_back(r.itemId);
    // The grid must be filled before the next level loads, since fill sets the current row from
    // which parentId finds the parent.
    fill(level);
    if (level < 2)
        load(level + 1);
}

// Redraws a grid from m_rows without touching the store. Since the move handlers are silent
// meanwhile, a caller whose current row or code may have changed has to call load for the next
// level itself.
void TFormMenuEditor::fill(int level)
{
    QTableWidget* g = grid(level);
    const std::vector<GridColumn>& columns = m_columns[level];
    const int keep = g->currentRow();
    m_filling = true;
    g->setRowCount(int(m_rows[level].size()));
    for (int r = 0; r < int(m_rows[level].size()); ++r) {
        for (int c = 0; c < int(columns.size()); ++c) {
            const GridColumn& col = columns[size_t(c)];
            auto* item = new QTableWidgetItem;
            const QString value = textOf(m_rows[level][size_t(r)], col.field);
            if (col.check) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                // Only "Y", in either case, counts as checked; an empty or any other value shows
                // unchecked.
                item->setCheckState(value.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 ? Qt::Checked
                                                                                                : Qt::Unchecked);
            } else {
                item->setText(value);
                if (col.readOnly)
                    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            }
            g->setItem(r, c, item);
        }
    }
    if (g->rowCount() > 0)
        g->setCurrentCell(qBound(0, keep, g->rowCount() - 1), qMax(0, g->currentColumn()));
    m_filling = false;
}

// Takes an edit into the row and stores the whole row, not just the cell. m_former gets the new
// code only after save has returned, so if save throws, the next edit still refers to the row by
// its old code.
void TFormMenuEditor::cellChanged(int level, QTableWidgetItem* item)
{
    if (m_filling)
        return;
    const int row = item->row();
    const GridColumn& col = m_columns[level][size_t(item->column())];
    MenuClassRow& r = m_rows[level][size_t(row)];
    if (col.check)
        fieldOf(r, col.field) = item->checkState() == Qt::Checked ? QStringLiteral("Y") : QStringLiteral("N");
    else
        fieldOf(r, col.field) = item->text().trimmed().left(widthOf(col.field));
    if (r.itemId.isEmpty())
        return; // a new row is written once it has its code

    // Works on a copy, so the changes made by prepare reach m_rows only when the save has
    // succeeded.
    MenuClassRow stored = r;
    MenuClassStore::prepare(stored, level);
    m_store.save(stored, m_former[level][size_t(row)]);
    // Must be worked out before m_former is overwritten below. A changed code means that the
    // children have to be looked up under the new one.
    const bool codeChanged = m_former[level][size_t(row)] != stored.itemId;
    stored.uYn = stored.uYn.toUpper();
    stored.wuYn = stored.wuYn.toUpper();
    stored.chgDate = MenuClassStore::today();
    r = stored;
    m_former[level][size_t(row)] = stored.itemId;
    // Show what was stored (flags, date, length); queued so the edit that caused it is finished.
    QMetaObject::invokeMethod(
        this,
        [this, level, codeChanged] {
            ui::guarded([&] {
                fill(level);
                if (codeChanged && level < 2)
                    load(level + 1);
            });
        },
        Qt::QueuedConnection);
}

// Adds the row to the lists and the grid only; cellChanged writes it once a code has been typed.
// The empty string in m_former marks it as not stored.
void TFormMenuEditor::newRow(int level)
{
    MenuClassRow r;
    if (level > 0) {
        r.mainItem = parentId(level);
        if (r.mainItem.isEmpty())
            return; // no parent to add under
        r.wuYn = QStringLiteral("N");
    }
    r.idLevel = level;
    m_rows[level].push_back(r);
    m_former[level].push_back(QString());
    fill(level);
    QTableWidget* g = grid(level);
    const int idColumn = level == 0 ? 1 : 2;
    // This move happens outside fill, so the handler for the row change runs and empties the grids
    // below a new parent.
    g->setCurrentCell(g->rowCount() - 1, idColumn);
    g->editItem(g->item(g->rowCount() - 1, idColumn));
}

void TFormMenuEditor::deleteRow(int level)
{
    const int row = currentRow(level);
    if (row < 0)
        return;
    if (!ui::confirm(ui::text::removeRecord, ui::No))
        return;
    const QString former = m_former[level][size_t(row)];
    // A row that was never stored has no former code and is only taken off the lists.
    if (!former.isEmpty())
        m_store.remove(former);
    m_rows[level].erase(m_rows[level].begin() + row);
    m_former[level].erase(m_former[level].begin() + row);
    fill(level);
    // fill has already moved the current row to a neighbour without a signal, so the levels below
    // must be read for it here.
    if (level < 2)
        load(level + 1);
}

// Handles the keys of the three grids and passes everything else on. Returning true keeps the grid
// from also acting on the key; Delete without Ctrl is not taken.
bool TFormMenuEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        for (int level = 0; level < 3; ++level) {
            if (watched != grid(level))
                continue;
            if (key->key() == Qt::Key_Insert) {
                ui::guarded([&] { newRow(level); });
                return true;
            }
            if (key->key() == Qt::Key_Delete && key->modifiers().testFlag(Qt::ControlModifier)) {
                ui::guarded([&] { deleteRow(level); });
                return true;
            }
        }
    }
    return ui::Form::eventFilter(watched, event);
}

// Writes the files to the sys_class folder under the program path and reports their number and
// place, or that there was nothing to export.
void TFormMenuEditor::exportMenus()
{
    const QString folder = os::programPath(QStringLiteral("sys_class"));
    const QStringList written = m_store.exportFiles(folder);
    if (written.isEmpty())
        ui::showInformation(QStringLiteral("沒有可匯出的選單資料..!"));
    else
        ui::showInformation(QStringLiteral("選單資料已匯出 %1 個檔案至\r\n%2").arg(written.size()).arg(folder));
}

void TFormMenuEditor::importMenus()
{
    const QString path = os::programPath(QStringLiteral("sys_class/Sys_Class.dat"));
    if (!QFileInfo(path).isFile()) {
        ui::showWarning(QStringLiteral("找不到匯入檔案..!\r\n%1").arg(path));
        return;
    }
    // The grids are read again from the top only if rows came in. With a count of 0 they stay as
    // they are, and the message still reports the 0.
    const int read = m_store.importFile(path);
    if (read > 0)
        load(0);
    ui::showInformation(QStringLiteral("已匯入 %1 筆選單資料").arg(read));
}

// Writes the current second-level row first, under its stored code, and then starts the clean-up.
// It prepares a copy, so the row in m_rows stays as shown, and the grids are not read again. A row
// without a code is skipped, as in cellChanged.
void TFormMenuEditor::cleanUpMenus()
{
    const int row = currentRow(1);
    if (row >= 0 && !m_rows[1][size_t(row)].itemId.isEmpty()) {
        MenuClassRow r = m_rows[1][size_t(row)];
        MenuClassStore::prepare(r, 1);
        m_store.save(r, m_former[1][size_t(row)]);
    }
    m_store.cleanUp();
}

void TFormMenuEditor::onClose(ui::CloseAction& action)
{
    action = ui::CloseAction::Free;
}

} // namespace shell

/*
 * Gives a document form its common body: a master record, its lines in one or more tables, the
 * pages that show them and the path that saves them. Building goes from data to header, line page,
 * totals and handlers, and each step uses what an earlier one created. The line sets follow the
 * master through links on MASTERBILLID. Posting the master drives the save: its before-post closes
 * open rows, numbers the bill, stamps the lines and totals them, and its after-post stores
 * everything. While m_stamping is set, changes to lines do not recalculate the total.
 */
#include "core/document/LineBillForm.h"

#include "core/Globals.h"
#include "core/LocalMoney.h"
#include "core/document/DocumentRules.h"
#include "core/document/DocumentSave.h"
#include "core/document/DocumentSettings.h"
#include "core/document/FormParts.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/MasterDetail.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/os/ProgramFolder.h"
#include "platform/text/DateText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridLayout.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace document {

using namespace formparts;

namespace {

using data::ClientDataSet;
using data::DataSetState;
using data::Field;

// The button takes no focus, so a click does not pull it away from the grid, and it widens to the
// column it stands in.
QToolButton* lineButton(const char* name, const QString& text, QWidget* parent)
{
    QToolButton* b = widgets::toolButton(parent, QString::fromLatin1(name), text);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Decides whether a value counts as typed. Null, a text of blanks and a number of 0 do not; 0.5 or
// a single letter does.
bool holdsSomething(const Field& f)
{
    if (f.isNull())
        return false;
    switch (f.kind()) {
    case data::FieldKind::WideString:
    case data::FieldKind::String:
        return !f.asString().trimmed().isEmpty();
    default:
        return f.asFloat() != 0;
    }
}

} // namespace

// Stops after the header, for a form that lays out its own pages. Such a form still has to call
// buildLinePage, buildTotalsPanel and bindBillHandlers, in that order, since the handlers reach
// for the grid and its buttons.
TFormBillBase::TFormBillBase(QWidget* owner, const BillKind& kind, const DocumentKind* trade, HeaderOnly)
    : TFormBill(owner, kind, trade)
{
    buildData();
    buildHeader();
}

TFormBillBase::TFormBillBase(QWidget* owner, const BillKind& kind) : TFormBillBase(owner, kind, nullptr, HeaderOnly{})
{
    buildLinePage(kindGridColumns());
    LineButtons->addStretch();
    buildTotalsPanel();
    // addTotals counts on this stretch being the last item and inserts in front of it. A form that
    // builds the totals panel itself has to close the row in the same way.
    static_cast<QHBoxLayout*>(PanelTotals->layout())->addStretch();
    bindBillHandlers();
}

TFormBillBase::~TFormBillBase()
{
    // A cell editor still open would write into the lines while the form is half gone.
    if (linesGrid)
        linesGrid->reset();
    // The links listen to data sources that QObject children of this form own.
    m_lineLink.reset();
    m_setLinks.clear();
}

// Used without a null test, so it is meant for columns known to be in the lines; lineField serves
// those that a kind may lack.
Field* TFormBillBase::L(const char* name) const
{
    return CDS_DataSub->fieldByName(QLatin1String(name));
}

// The result is null when the kind's master table has no such column, and callers test for that.
Field* TFormBillBase::masterField(const char* name) const
{
    return CDS_DataMaster->findField(QLatin1String(name));
}

// Null when the line table lacks the column, which lets one stamping routine serve kinds with
// different tables.
Field* TFormBillBase::lineField(const char* name) const
{
    return CDS_DataSub->findField(QLatin1String(name));
}

// --- creation ----------------------------------------------------------------------------------------

void TFormBillBase::buildData()
{
    // The search, sort and quick search of the base form browse the kind's master table.
    setBrowseTable({kind().masterTable(), kind().masterColumns, QStringLiteral("MASTERBILLID"),
                    core::BrowseTable::KeyEntry::Drawn});
    // The delete runs its own statements; the list only drops the row.
    CDS_DataMaster->setLogDeletes(false);

    linesProvider = new data::Provider(&connection(), this);
    CDS_DataSub = new ClientDataSet(this);
    CDS_DataSub->setObjectName(QStringLiteral("CDS_DataSub"));
    CDS_DataSub->setProvider(linesProvider);
    // A kind that lists no line tables still has its detail table, ordered by the time key.
    const QString order = kind().lineSets.isEmpty() ? QStringLiteral("KEYINTIME") : kind().lineSets.first().order;
    CDS_DataSub->setCommandText(QStringLiteral("SELECT * FROM %1 WHERE MASTERBILLID = :MASTERBILLID ORDER BY %2")
                                    .arg(kind().detailTable(), order));
    // Not a column of the table: CDS_DataSubCalcFields fills it with the row's position.
    CDS_DataSub->addField(QStringLiteral("RECNO"), data::FieldKind::Integer, 0, data::FieldRole::Calculated);
    linesSource = new data::DataSource(this);
    linesSource->setDataSet(CDS_DataSub);
    m_lineLink = std::make_unique<data::MasterDetailLink>(masterSource, CDS_DataSub, QStringList{"MASTERBILLID"},
                                                          QStringList{"MASTERBILLID"});
    // Starts at 1 because CDS_DataSub already stands for the first table. A kind with three tables
    // gets two sets here, so LineSets[0] belongs to lineSets[1].
    for (int i = 1; i < kind().lineSets.size(); ++i) {
        const LineTable& table = kind().lineSets.at(i);
        auto* set = new ClientDataSet(this);
        set->setObjectName(QStringLiteral("CDS_Lines") + table.suffix);
        set->setProvider(new data::Provider(&connection(), this));
        set->setCommandText(QStringLiteral("SELECT * FROM %1%2 WHERE MASTERBILLID = :MASTERBILLID ORDER BY %3")
                                .arg(kind().stem, table.suffix, table.order));
        LineSets.append(set);
        m_setLinks.push_back(std::make_unique<data::MasterDetailLink>(masterSource, set, QStringList{"MASTERBILLID"},
                                                                      QStringList{"MASTERBILLID"}));
    }
}

void TFormBillBase::buildHeader()
{
    // buildLinePage and buildTotalsPanel add to this layout and cast it to QVBoxLayout, so the
    // header must be built first and the type must stay.
    auto* layout = new QVBoxLayout(editPanel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    editPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* header = new QFrame(editPanel);
    header->setObjectName(QStringLiteral("PanelHeader"));
    HeaderLayout = new QGridLayout(header);
    HeaderLayout->setContentsMargins(0, 0, 0, 0);
    HeaderLayout->setHorizontalSpacing(6);
    HeaderLayout->setVerticalSpacing(3);
    layout->addWidget(header);

    auto edit = [this, header](const char* name, const char* field, int width, bool readOnly) {
        return widgets::boundEdit(header, name, masterSource, field, width, readOnly);
    };
    DBEditBillDate = edit("DBEditBillDate", "BILL_DATE", 100, false);
    // Read-only because the number is given by the save; until then a new bill shows a
    // placeholder.
    DBEditBillId = edit("DBEditBillId", "MASTERBILLID", 150, true);
    HeaderLayout->addWidget(label(QStringLiteral("單據日期"), header), 0, 0);
    HeaderLayout->addWidget(row(header, {DBEditBillDate}), 0, 1);
    HeaderLayout->addWidget(label(QStringLiteral("單據號碼"), header), 0, 2);
    HeaderLayout->addWidget(row(header, {DBEditBillId, Edit_Agree}), 0, 3);
    // The two pairs of caption and box end in column 3. Column 6 takes the spare width, which
    // leaves 4 and 5 for one more pair beside them.
    HeaderLayout->setColumnStretch(6, 1);
}

std::vector<widgets::GridColumn> TFormBillBase::kindGridColumns() const
{
    std::vector<widgets::GridColumn> columns;
    for (const LineColumn& c : kind().lineGrid) {
        widgets::GridColumn g(c.field, c.caption, c.width);
        g.readOnly = c.readOnly;
        g.button = c.button;
        columns.push_back(g);
    }
    return columns;
}

void TFormBillBase::buildLinePage(const std::vector<widgets::GridColumn>& columns, const QStringList& entryFields)
{
    // Needs the layout made by buildHeader. The page takes all the height left over, and
    // LineButtons is left open at the end so that more buttons can be added before a stretch
    // closes it.
    documentPages = new widgets::PageControl(editPanel);
    documentPages->setObjectName(QStringLiteral("PageControl2"));
    static_cast<QVBoxLayout*>(editPanel->layout())->addWidget(documentPages, 1);

    TabSheetLines = documentPages->addPage(QStringLiteral("TabSheetLines"), QStringLiteral("單據明細"));
    // The grid and its buttons on top; a form may add its own parts below them.
    LinesLayout = new QVBoxLayout(TabSheetLines);
    LinesLayout->setContentsMargins(2, 2, 2, 2);
    auto* lines = new QHBoxLayout;
    LinesLayout->addLayout(lines, 1);
    linesGrid = new widgets::DataGrid(TabSheetLines);
    linesGrid->setObjectName(QStringLiteral("DBGrid2"));
    linesGrid->setDataSource(linesSource);
    linesGrid->setRowSelect(false);
    linesGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Ctrl+Delete in the grid would go past the question that deleteLine asks before it removes a
    // line.
    linesGrid->setCtrlDeleteEnabled(false);
    linesGrid->setEnterWalksCells(true);
    linesGrid->setEntryFields(entryFields);
    linesGrid->setColumns(columns);
    // The window opens wide enough to show a line up to its amount, the figure each line is checked by.
    linesGrid->setWidthHintThrough(QStringLiteral("AMT"));
    lines->addWidget(linesGrid, 1);
    LineButtons = new QVBoxLayout;
    insertLineButton = lineButton("SpeedButton3", QStringLiteral("插入細項"), TabSheetLines);
    deleteLineButton = lineButton("SpeedButton4", QStringLiteral("刪除細項"), TabSheetLines);
    LineButtons->addWidget(insertLineButton);
    LineButtons->addWidget(deleteLineButton);
    lines->addLayout(LineButtons);
}

void TFormBillBase::buildTotalsPanel()
{
    // No stretch is added here; whoever calls this closes the row after it.
    PanelTotals = new QFrame(editPanel);
    PanelTotals->setObjectName(QStringLiteral("PanelTotals"));
    PanelTotals->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(PanelTotals);
    layout->setContentsMargins(4, 2, 4, 2);
    static_cast<QVBoxLayout*>(editPanel->layout())->addWidget(PanelTotals);
}

// Each box is named after panel and field, so panel P with field AMT gives P_AMT. The order of the
// list is the order on screen, and fields missing from the kind's master columns are passed over.
QFrame* TFormBillBase::totalsPanel(const char* name, const QList<std::pair<const char*, QString>>& boxes)
{
    auto* panel = new QFrame(PanelTotals);
    panel->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto& [field, text] : boxes) {
        // A kind without the column (a return's cash, a receipt's subsidy) shows no box for it.
        if (!kind().masterColumns.contains(QLatin1String(field)))
            continue;
        auto* e = new widgets::DBEdit(panel);
        e->setObjectName(QString::fromLatin1(name) + QLatin1Char('_') + QString::fromLatin1(field));
        e->setDataSource(masterSource);
        e->setDataField(QString::fromLatin1(field));
        // The cash taken is typed where the cashier reads the totals.
        totalCell(layout, text, e, qstrcmp(field, "NOW_PAY") == 0);
    }
    return panel;
}

QFrame* TFormBillBase::addTotals(const char* name, const QList<std::pair<const char*, QString>>& boxes)
{
    QFrame* panel = totalsPanel(name, boxes);
    auto* row = static_cast<QHBoxLayout*>(PanelTotals->layout());
    // Before the closing stretch.
    row->insertWidget(row->count() - 1, panel);
    return panel;
}

void TFormBillBase::showAmountsMoney(const QString& moneyId)
{
    // The label is made once and found again by its object name, wherever in the panel it was
    // placed. Local currency hides it and keeps it for the next foreign bill.
    auto* shown = PanelTotals->findChild<QLabel*>(QStringLiteral("LabelAmountsMoney"));
    const QString money = moneyId.trimmed();
    if (!core::isForeignMoney(money)) {
        if (shown)
            shown->hide();
        return;
    }
    if (!shown) {
        // Before the first group of totals, on their row.
        QWidget* first = PanelTotals->layout()->count() ? PanelTotals->layout()->itemAt(0)->widget() : nullptr;
        // A first item that is a group with its own layout takes the label inside it. Without one,
        // as when only the stretch is there, the label goes straight into the panel.
        QWidget* row = first && first->layout() ? first : PanelTotals;
        shown = new QLabel(row);
        shown->setObjectName(QStringLiteral("LabelAmountsMoney"));
        static_cast<QBoxLayout*>(row->layout())->insertWidget(0, shown);
    }
    // A currency without a name in MONEY_ITEM is shown by its code alone; otherwise code and name
    // are joined by a space.
    const QString name =
        connection()
            .scalar(QStringLiteral("SELECT FIRST 1 MONEY_NAME FROM MONEY_ITEM WHERE MONEY_ID = ?"), {money})
            .toString()
            .trimmed();
    shown->setText(QStringLiteral("幣別 %1").arg(name.isEmpty() ? money : money + QLatin1Char(' ') + name));
    shown->show();
}

// Optional for a form: FormShow tests lineColumnList to learn whether these tools were built.
QGroupBox* TFormBillBase::buildLineLayoutTools(QWidget* page)
{
    auto* box = new QGroupBox(QStringLiteral("明細設定"), page);
    box->setObjectName(QStringLiteral("PanelGridLayout"));
    auto* layout = new QGridLayout(box);
    auto button = [box](const char* name, const QString& text) {
        QToolButton* b = toolButton(name, text, box);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    SBtnGridSave = button("SBtnGridSave", QStringLiteral("明細設定存檔"));
    SBtnGridLoad = button("SBtnGridLoad", QStringLiteral("明細設定讀取"));
    SBtnGridReset = button("SBtnGridReset", QStringLiteral("明細設定還原"));
    lineColumnList = new QListWidget(box);
    lineColumnList->setObjectName(QStringLiteral("CheckListBox2"));
    lineColumnList->setMinimumHeight(160);
    layout->addWidget(SBtnGridSave, 0, 0);
    layout->addWidget(SBtnGridLoad, 1, 0);
    layout->addWidget(SBtnGridReset, 2, 0);
    // The list spans four rows beside three buttons, and the empty fourth row stretches, which
    // keeps the buttons together at the top.
    layout->addWidget(lineColumnList, 0, 1, 4, 1);
    layout->setRowStretch(3, 1);
    connect(SBtnGridSave, &QToolButton::clicked, this, ui::guard([this] { SBtnGridSaveClick(); }));
    connect(SBtnGridLoad, &QToolButton::clicked, this, ui::guard([this] { SBtnGridLoadClick(); }));
    connect(SBtnGridReset, &QToolButton::clicked, this, ui::guard([this] { SBtnGridResetClick(); }));
    connect(lineColumnList, &QListWidget::itemChanged, this, ui::guard([this](QListWidgetItem* item) {
                // A ticked column shows, an unticked one hides, until the layout is saved or reloaded.
                std::vector<widgets::ColumnLayout> columns = linesGrid->layout();
                // The row in the list serves as the index into the grid's columns, because
                // SBtnGridLoadClick fills the list from the same layout in the same order. The
                // range test guards against a list that no longer matches.
                const int row = lineColumnList->row(item);
                if (row < 0 || row >= int(columns.size()))
                    return;
                columns[size_t(row)].visible = item->checkState() == Qt::Checked;
                linesGrid->applyLayout(columns);
            }));
    return box;
}

// Form and grid names together make the path, so each form keeps its own layout: form F with grid
// DBGrid2 gives component/F_DBGrid2.
QString TFormBillBase::lineGridLayoutPath() const
{
    return os::programPath(QStringLiteral("component/%1_%2").arg(objectName(), linesGrid->objectName()));
}

void TFormBillBase::SBtnGridSaveClick()
{
    // The folder may not exist before the first save, so it is made before the layout is written.
    QDir().mkpath(QFileInfo(lineGridLayoutPath()).absolutePath());
    linesGrid->saveLayout({lineGridLayoutPath(), {}});
    ui::showInformation(QStringLiteral("請離開後重新進入系統..!"));
}

void TFormBillBase::SBtnGridLoadClick()
{
    linesGrid->loadLayout({lineGridLayoutPath(), {}});
    // Setting the flags or the check state of an item raises itemChanged. Unblocked, the handler
    // would apply a layout to the grid for each item while the list is still being filled.
    const QSignalBlocker quiet(lineColumnList);
    lineColumnList->clear();
    // A column saved hidden is listed unticked: ticked, it could never be ticked to show again.
    for (const widgets::ColumnLayout& c : linesGrid->layout()) {
        auto* item = new QListWidgetItem(c.title, lineColumnList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
    }
}

void TFormBillBase::SBtnGridResetClick()
{
    // Only the stored layout is addressed here, not the grid, so the columns on screen stay until
    // the form is opened again; the message asks the user to leave and come back.
    widgets::resetGridLayout({lineGridLayoutPath(), {}});
    ui::showInformation(QStringLiteral("請離開後重新進入系統..!"));
}

void TFormBillBase::bindBillHandlers()
{
    // Needs the datasets, the grid and both line buttons to exist already.
    ClientDataSet& m = *CDS_DataMaster;
    m.onNewRecord = [this](ClientDataSet&) {
        // Marks the time in which a new record is given its defaults, so code reacting to field
        // changes can tell them from typing. The old value returns even if a default throws.
        const QScopedValueRollback<bool> defaulting(m_defaulting, true);
        CDS_DataMasterNewRecord();
    };
    m.afterInsert = [this](ClientDataSet&) { CDS_DataMasterAfterInsert(); };
    m.afterScroll = [this](ClientDataSet&) { CDS_DataMasterAfterScroll(); };
    // Cleared before any override's checks run, so a post they refuse never reads as a failed save.
    m.beforePost = [this](ClientDataSet&) {
        m_saveFailed = false;
        CDS_DataMasterBeforePost();
    };
    m.afterPost = [this](ClientDataSet&) { CDS_DataMasterAfterPost(); };
    m.afterCancel = [this](ClientDataSet&) { CDS_DataMasterAfterCancel(); };

    // These handlers serve CDS_DataSub alone; the further sets in LineSets get none here, so a
    // form that edits them has to attach its own.
    ClientDataSet& s = *CDS_DataSub;
    s.onNewRecord = [this](ClientDataSet&) { CDS_DataSubNewRecord(); };
    s.beforeInsert = [this](ClientDataSet&) { CDS_DataSubBeforeInsert(); };
    s.beforeEdit = [this](ClientDataSet&) { CDS_DataSubBeforeChange(); };
    s.beforeDelete = [this](ClientDataSet&) { CDS_DataSubBeforeChange(); };
    s.beforePost = [this](ClientDataSet&) { CDS_DataSubBeforePost(); };
    s.afterPost = [this](ClientDataSet&) { CDS_DataSubAfterChange(); };
    s.afterDelete = [this](ClientDataSet&) { CDS_DataSubAfterChange(); };
    s.onCalcFields = [this](ClientDataSet&) { CDS_DataSubCalcFields(); };

    connect(insertLineButton, &QToolButton::clicked, this, ui::guard([this] {
                insertLine();
                // The clerk goes on typing in the new line, wherever the focus was.
                if (CDS_DataSub->state() == data::DataSetState::Insert)
                    linesGrid->enterCurrentRow();
            }));
    connect(deleteLineButton, &QToolButton::clicked, this, ui::guard([this] { deleteLine(); }));
    // Lets eventFilter see the grid gaining focus, which is what starts the first line of an empty
    // bill.
    linesGrid->installEventFilter(this);
    enterWalksToNextLine(*linesGrid, *CDS_DataSub, firstTypedColumn());
}

bool TFormBillBase::eventFilter(QObject* watched, QEvent* event)
{
    // Queued so that linesEntered runs after the grid has finished taking the focus; opening an
    // editor inside the focus event would move the focus again halfway through. The event itself
    // goes on to the base class.
    if (watched == linesGrid && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(
            this, [this] { ui::guarded([this] { linesEntered(); }); }, Qt::QueuedConnection);
    return TFormBill::eventFilter(watched, event);
}

// The first column of the kind that is not read-only, in grid order. The result is empty when all
// of them are read-only.
QString TFormBillBase::firstTypedColumn() const
{
    for (const LineColumn& c : kind().lineGrid)
        if (!c.readOnly)
            return c.field;
    return {};
}

void TFormBillBase::linesEntered()
{
    // The call arrives through the event queue, so the state is tested now and not when the focus
    // came. A row or cell already being edited is left alone.
    if (browsing() || !CDS_DataSub->active() || CDS_DataSub->isEditing() || linesGrid->isEditingCell())
        return;
    // An empty bill gets its first line as soon as the grid is entered.
    if (CDS_DataSub->isEmpty())
        CDS_DataSub->append();
    const Field* f = linesGrid->selectedField();
    // A new line, no chosen cell or the row-number column sends the cursor to the first column to
    // type in. Any other chosen cell, such as one picked with the mouse, is kept.
    if (CDS_DataSub->state() == DataSetState::Insert || !f || f->fieldName() == QLatin1String("RECNO"))
        linesGrid->editField(firstTypedColumn());
}

// --- form events -------------------------------------------------------------------------------------

void TFormBillBase::FormCreate()
{
    TFormBill::FormCreate();
    std::vector<widgets::GridColumn> columns;
    for (const QString& field : kind().browseColumns) {
        const QString caption = listCaption(field);
        // Wide enough for the caption and the usual values of the column.
        const int width = field == QLatin1String("NOTE")           ? 200
                          : field.endsWith(QLatin1String("_NAME")) ? 140
                          : field == QLatin1String("AGREE_YN")     ? 45
                          : field == QLatin1String("MASTERBILLID") ? 130
                                                                   : 95;
        // The width was chosen by the first matching case: NOTE gets 200, a field ending in _NAME
        // gets 140, and a field that matches nothing gets 95.
        columns.emplace_back(field, caption, width);
    }
    browseGrid->setColumns(std::move(columns));
    // Opened last, when the list already has its columns.
    CDS_DataMaster->open();
}

QString TFormBillBase::listCaption(const QString& field) const
{
    return masterCaption(field, PartySide::None);
}

void TFormBillBase::FormShow()
{
    // The base runs first, then the lines page is brought forward. Loading the layout here also
    // fills the list of columns, so it is done even if nobody presses the button.
    TFormBill::FormShow();
    documentPages->setCurrentWidget(TabSheetLines);
    if (lineColumnList)
        SBtnGridLoadClick();
}

void TFormBillBase::newPressed()
{
    TFormBill::newPressed();
    // The date is made typeable again for the new bill and takes the focus as the first thing to
    // enter.
    DBEditBillDate->setReadOnly(false);
    DBEditBillDate->setFocus();
}

// --- master ------------------------------------------------------------------------------------------

void TFormBillBase::CDS_DataMasterAfterOpen()
{
    TFormBill::CDS_DataMasterAfterOpen();
    // Run directly for the row the open lands on; with no rows it clears the approval box.
    CDS_DataMasterAfterScroll();
}

void TFormBillBase::CDS_DataMasterAfterScroll()
{
    refreshVoucher();
    // The approval is asked for by bill number and not taken from the row in memory. An empty list
    // shows a blank, since there is no number to ask with.
    Edit_Agree->setText(CDS_DataMaster->isEmpty() ? QString() : storedApproval(M("MASTERBILLID")->asString()));
}

void TFormBillBase::CDS_DataMasterNewRecord()
{
    M("BILL_DATE")->setAsString(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    M("MASTERBILLID")->setAsString(placeholderNumber());
    // The flag columns are filled where the table has them. The date, number and approval set
    // beside them are taken as present in every kind.
    if (Field* f = masterField("FLAG"))
        f->setAsString(kind().name);
    if (Field* f = masterField("FLAG_ID"))
        f->setAsString(sMainFlag);
    M("AGREE_YN")->setAsString(QStringLiteral("N"));
}

void TFormBillBase::CDS_DataMasterAfterInsert()
{
    // A new bill has no stored lines, so all the links start empty and none of the previous bill's
    // rows stay on screen.
    m_lineLink->startEmpty();
    for (const auto& link : m_setLinks)
        link->startEmpty();
    Edit_Agree->setText(QStringLiteral("N"));
    refreshVoucher();
    documentPages->setCurrentWidget(TabSheetLines);
}

void TFormBillBase::postOpenRows()
{
    // A row still being edited holds values that the checks and the total would otherwise miss.
    if (CDS_DataSub->isEditing())
        CDS_DataSub->checkBrowseMode();
    for (ClientDataSet* set : LineSets)
        if (set->isEditing())
            set->checkBrowseMode();
}

void TFormBillBase::CDS_DataMasterBeforePost()
{
    // The order matters. Open rows are posted before the test for an empty bill, and that test
    // comes before numbering, so a refused bill draws no number. Stamping follows numbering
    // because it copies the number to the lines. The total comes last, after blank lines are gone
    // and with the recalculation held back during stamping.
    TFormBill::CDS_DataMasterBeforePost();
    postOpenRows();
    refuseEmptyDocument();
    numberIfNew();
    stampLines();
    CalcBillTotal();
}

// Looks at columns the user can type in. Keys and defaults set by the program do not count unless
// they stand in such a column, while one typed value is enough to keep the line.
bool TFormBillBase::lineLeftBlank() const
{
    for (const LineColumn& c : kind().lineGrid)
        if (const Field* f = CDS_DataSub->findField(c.field);
            f && !c.readOnly && !f->isCalculated() && holdsSomething(*f))
            return false;
    return true;
}

void TFormBillBase::stampLines()
{
    // Every post below would otherwise trigger a recalculation through CDS_DataSubAfterChange;
    // CDS_DataMasterBeforePost totals once afterwards.
    const QScopedValueRollback<bool> stamping(m_stamping, true);
    dropBlankLines();
    // Keys in the order the lines stand, never repeated, so the stored order is the one shown; lines
    // ordered by what they name (settlement rows) have no key.
    const bool keyed = lineField("KEYINTIME") != nullptr;
    // Taken after the blank lines are dropped, so that the key at index 0 belongs to the first
    // remaining row and the list is as long as the set.
    const QStringList keys = keyed ? lineKeysInOrder(*CDS_DataSub) : QStringList();
    int line = 0;
    data::forEachRow(*CDS_DataSub, [&] {
        CDS_DataSub->edit();
        // A key that is already right is not written again.
        if (keyed && L("KEYINTIME")->asString() != keys.at(line))
            L("KEYINTIME")->setAsString(keys.at(line));
        ++line;
        if (Field* f = lineField("FLAG_ID"))
            f->setAsString(sMainFlag);
        stampLine();
        CDS_DataSub->post();
    });
}

void TFormBillBase::dropBlankLines()
{
    // When called from stampLines the flag is already set, and the rollback puts it back to true,
    // not false, so the caller stays protected.
    const QScopedValueRollback<bool> stamping(m_stamping, true);
    // A line left as it was started (the empty line Enter adds at the end) is not part of the bill.
    for (int i = CDS_DataSub->recordCount(); i >= 1; --i) {
        // Record numbers start at 1. Going from the end keeps the unvisited ones valid: deleting
        // row 3 of 4 leaves 1 and 2 where they were.
        CDS_DataSub->setRecNo(i);
        if (lineLeftBlank())
            CDS_DataSub->deleteRecord();
    }
}

// Collects the keys in the order the rows stand and hands them to renumberKeys, so the result has
// to be used with the same rows in the same order. The set itself is not changed.
QStringList TFormBillBase::lineKeysInOrder(ClientDataSet& set)
{
    Field* key = set.fieldByName(QStringLiteral("KEYINTIME"));
    QStringList keys;
    data::forEachRow(set, [&] { keys << key->asString(); });
    return renumberKeys(keys, QDateTime::currentDateTime());
}

void TFormBillBase::insertLineBefore(ClientDataSet& set)
{
    Field* key = set.fieldByName(QStringLiteral("KEYINTIME"));
    // Read before the insert, because afterwards the field shows the new row. An empty set has no
    // neighbour and passes an empty text.
    const QString before = set.isEmpty() ? QString() : key->asString();
    set.insert();
    // Replaces the key that a new-record handler may have set from the present time, which would
    // sort the line at the end and not where it was inserted.
    key->setAsString(keyBefore(before, QDateTime::currentDateTime()));
}

void TFormBillBase::stampLine()
{
    // Copies from the master where both sides have the column, so a date or number changed on the
    // bill reaches every line at the save.
    for (const char* name : {"MASTERBILLID", "BILL_DATE", "FLAG"})
        if (Field* f = lineField(name); f && masterField(name))
            f->setValue(masterField(name)->value());
}

void TFormBillBase::saveDocument()
{
    // With one line table the plain form of SaveBill is enough. With more, CDS_DataSub goes first
    // and LineSets follow, matching the order of the kind's tables.
    if (LineSets.isEmpty()) {
        SaveBill(connection(), kind(), *CDS_DataMaster, *CDS_DataSub, Edit_Agree->text());
        return;
    }
    SaveBill(connection(), kind(), *CDS_DataMaster, QList<ClientDataSet*>{CDS_DataSub} + LineSets, Edit_Agree->text(),
             [this](db::Connection& c) { checkWithinSave(c); });
}

// Empty by default. saveDocument passes it on when there are further line sets, so a kind with one
// table does not reach it unless its form saves in its own way.
void TFormBillBase::checkWithinSave(db::Connection&) {}

void TFormBillBase::CDS_DataMasterAfterPost()
{
    // The last function holds what must wait until the save has succeeded.
    storeDocument([this] { saveDocument(); }, {CDS_DataMaster, CDS_DataSub},
                  [this] {
                      // The further sets are not in the list given to storeDocument, so their
                      // pending changes are merged here; left pending, they would still count as
                      // unsaved. A closed set has nothing to merge.
                      for (ClientDataSet* set : LineSets)
                          if (set->active())
                              set->mergeChangeLog();
                      showStored();
                      afterStored();
                  });
}

void TFormBillBase::showStored()
{
    refreshVoucher();
}

// Empty here; a form puts work in it that has to follow a completed save and the refreshed
// display.
void TFormBillBase::afterStored() {}

void TFormBillBase::CDS_DataMasterAfterCancel()
{
    // Every line set is reopened for the bill now current, which drops the lines typed during the
    // cancelled edit. The scroll handler then restores the approval and voucher that a new bill
    // had overwritten.
    m_lineLink->reopen();
    for (const auto& link : m_setLinks)
        link->reopen();
    CDS_DataMasterAfterScroll();
}

// --- lines -----------------------------------------------------------------------------------------------

void TFormBillBase::CDS_DataSubBeforeChange()
{
    // Callers test no result, so the change is stopped only because refuse leaves by an exception.
    if (browsing())
        ui::refuse(QStringLiteral("請先按修改或新增程序.."));
}

void TFormBillBase::CDS_DataSubBeforeInsert()
{
    CDS_DataSubBeforeChange();
}

void TFormBillBase::CDS_DataSubNewRecord()
{
    // The present time places a new line after the earlier ones. insertLineBefore overwrites it
    // when the line belongs in the middle.
    if (Field* key = lineField("KEYINTIME"))
        key->setAsString(keyInTime(platform::wallClock()));
    // The line belongs to the bill on screen; the save stamps the number it is given.
    for (const char* name : {"MASTERBILLID", "BILL_DATE"})
        if (Field* f = lineField(name); f && masterField(name))
            f->setValue(masterField(name)->value());
}

void TFormBillBase::CDS_DataSubAfterChange()
{
    // Posts and deletions made while stamping are passed over, because the total is worked out
    // once when they are done.
    if (!m_stamping)
        CalcBillTotal();
}

void TFormBillBase::CDS_DataSubCalcFields()
{
    // The number follows the position and is not stored, so lines after an inserted or deleted one
    // are numbered anew.
    L("RECNO")->setAsInteger(CDS_DataSub->recNo());
}

void TFormBillBase::insertLine()
{
    // Checked here first, so that in browse mode the refusal comes before the set or its keys are
    // touched.
    CDS_DataSubBeforeChange();
    insertLineBefore(*CDS_DataSub);
}

void TFormBillBase::deleteLine()
{
    CDS_DataSubBeforeChange();
    // Tested before the question, so the user is not asked about a line that is not there.
    if (CDS_DataSub->isEmpty())
        return;
    // The deletion raises afterDelete, which recalculates the bill's total, so nothing more is
    // needed here.
    if (ui::confirm(ui::text::removeLine, ui::No))
        CDS_DataSub->deleteRecord();
}

} // namespace document

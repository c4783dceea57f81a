/*
 * Builds and runs a record-keeping window over one master dataset: side bar, record toolbar,
 * browse grid and edit page. The constructor makes the dataset chain, then the widgets, then the
 * handlers, as each stage uses pointers set by the one before. Rows reach the grid and toolbar
 * through masterSource, while the dataset's own events check rights, stamp records and settle
 * conflicts. The window caption names the menu item and perhaps an action; ApplyCaptionParams
 * reads it, and the rights are looked up under that item. A refusal shows its message first and
 * then leaves as SilentAbort.
 */
#include "core/FrmDataClass.h"

#include "core/CaptionParams.h"
#include "core/FormLanguage.h"
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/ListColumns.h"
#include "core/MainWindowLink.h"
#include "core/MorvaneDataMod.h"
#include "core/Rights.h"
#include "core/search/ContainsSearch.h"
#include "core/upgrade/Indexes.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Conditions.h"
#include "platform/os/Process.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Components.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Mdi.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace core {

namespace {

// The $ form puts the blue byte first: $FDDBDD is blue FD, green DB, red DD, hence the reversed
// order in the constructor.
const QColor kFormColor(0xDD, 0xDB, 0xFD); // $FDDBDD, a light lavender

// Fails with a named error when a form is made before the data module, where using the pointer
// would crash.
db::Connection& sharedConnection()
{
    if (!MorvaneDataMod)
        throw platform::Error(QStringLiteral("MorvaneDataMod is not created"));
    return MorvaneDataMod->connection;
}

// The Panel kind matters as much as the frame: FormCreate finds the panels to colour by kind, so a
// frame made without it keeps its own background.
QFrame* panel(const QString& name, QWidget* parent)
{
    auto* p = new QFrame(parent);
    p->setObjectName(name);
    ui::setKind(p, ui::Kind::Panel);
    return p;
}

// Expanding across and Fixed down lets the button fill the side bar's width while keeping its own
// height.
QToolButton* sideButton(const QString& name, const QString& caption, const QString& hint, QWidget* parent)
{
    QToolButton* b = widgets::toolButton(parent, name, caption, hint);
    ui::setKind(b, ui::Kind::SpeedButton);
    b->setAutoRaise(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// Local time of this machine, to the second. With no AM/PM mark in the pattern, hh counts 00 to
// 23, so these texts sort in time order.
QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

// A table without the column is passed over silently, which lets one BeforePost serve tables that
// carry only some of the stamp columns.
void setIfPresent(data::ClientDataSet& set, const char* field, const QString& value)
{
    if (data::Field* f = set.findField(QLatin1String(field)))
        f->setAsString(value);
}

} // namespace

// Virtual calls made in here reach this class's versions, not a descendant's, since the descendant
// part does not exist yet. The handlers bound by bindHandlers run later and do reach the
// overrides.
TFormDataClass::TFormDataClass(QWidget* owner) : ui::Form(owner)
{
    QFont f(QStringLiteral("新細明體"));
    f.setPixelSize(15);
    setFont(f);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kFormColor);
    setPalette(pal);

    // The order is fixed: buildToolbar and buildPages hand masterSource to their widgets, and
    // bindHandlers dereferences the dataset, the buttons and the grid.
    buildMasterChain();
    buildLayout();
    bindHandlers();
    // The caption, set once the form is made, says who opened it under which item (eventFilter).
    installEventFilter(this);
}

TFormDataClass::~TFormDataClass() = default;

// Made at the first rights lookup and kept with the form, so later lookups share one cache.
// DSP_Master must exist and have a connection by then, because the pointer is dereferenced
// unchecked.
db::StatementCache& TFormDataClass::statements()
{
    if (!m_statements)
        m_statements = std::make_unique<db::StatementCache>(*DSP_Master->connection());
    return *m_statements;
}

// Two data sources stand over the same dataset. masterSource feeds the grid and toolbar for good;
// DS_Search is lent to the search dialog, so whatever is done to it there leaves the grid's link
// alone.
void TFormDataClass::buildMasterChain()
{
    DSP_Master = new data::Provider(&sharedConnection(), this);
    DSP_Master->setObjectName(QStringLiteral("DSP_Master"));
    CDS_DataMaster = new data::ClientDataSet(this);
    CDS_DataMaster->setObjectName(QStringLiteral("CDS_DataMaster"));
    CDS_DataMaster->setProvider(DSP_Master);
    // Every list, a document kind's as a product's, reads a screen at a time: opening it costs the
    // same at a hundred rows as at a million.
    CDS_DataMaster->setPacketRecords(data::kListPacketRecords);
    masterSource = new data::DataSource(this);
    masterSource->setObjectName(QStringLiteral("DataSource1"));
    masterSource->setDataSet(CDS_DataMaster);
    DS_Search = new data::DataSource(this);
    DS_Search->setObjectName(QStringLiteral("DS_Search"));
    DS_Search->setDataSet(CDS_DataMaster);
}

// Sets up the frames from the outside in. recordToolbar must exist before buildToolbar and
// formPages before buildPages. The widgets have Qt parents, which own and delete them.
void TFormDataClass::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    topStrip = panel(QStringLiteral("Panel1"), this);
    topStrip->setFixedHeight(17);
    root->addWidget(topStrip);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    root->addLayout(body, 1);
    sideBar = new widgets::CategoryPanelGroup(this);
    sideBar->setObjectName(QStringLiteral("CategoryPanelGroup1"));
    sideBar->setFixedWidth(161);
    body->addWidget(sideBar);
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    body->addLayout(right, 1);

    buildSideBar();
    QFrame* panel3 = panel(QStringLiteral("Panel3"), this);
    auto* toolbarLayout = new QHBoxLayout(panel3);
    toolbarLayout->setContentsMargins(0, 0, 0, 0);
    recordToolbar = new widgets::RecordToolbar(panel3);
    recordToolbar->setObjectName(QStringLiteral("Panel4"));
    ui::setKind(recordToolbar, ui::Kind::Panel);
    toolbarLayout->addWidget(recordToolbar);
    right->addWidget(panel3);
    buildToolbar();
    QFrame* panel5 = panel(QStringLiteral("Panel5"), this);
    auto* pagesLayout = new QVBoxLayout(panel5);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    formPages = new widgets::PageControl(panel5);
    formPages->setObjectName(QStringLiteral("PageControl1"));
    pagesLayout->addWidget(formPages);
    right->addWidget(panel5, 1);
    buildPages();
}

// Fills the four side bar groups. The two column lists start empty: fillColumnLists fills them
// after an open, when the grid's columns are known.
void TFormDataClass::buildSideBar()
{
    widgets::CategoryPanel* sort = sideBar->addCategory(QStringLiteral("CategoryPanel1"), QStringLiteral("排序選擇"));
    auto* sortLayout = new QVBoxLayout(sort->content());
    sortLayout->setContentsMargins(2, 2, 2, 2);
    sortList = new QListWidget(sort->content());
    sortList->setObjectName(QStringLiteral("ListBox1"));
    sortLayout->addWidget(sortList);

    widgets::CategoryPanel* search = sideBar->addCategory(QStringLiteral("CategoryPanel2"), QStringLiteral("搜尋選擇"));
    auto* searchLayout = new QVBoxLayout(search->content());
    searchLayout->setContentsMargins(2, 2, 2, 2);
    QFrame* panel2 = panel(QStringLiteral("Panel2"), search->content());
    panel2->setAutoFillBackground(true);
    QPalette pal = panel2->palette();
    pal.setColor(QPalette::Window, QColor(0x40, 0x80, 0x80)); // 8421440 = $808040
    panel2->setPalette(pal);
    auto* panel2Layout = new QVBoxLayout(panel2);
    searchColumn = new QComboBox(panel2);
    searchColumn->setObjectName(QStringLiteral("ComboBox1"));
    // The leading two dots mark the text as a prompt. searchTextClick tests for them to tell the
    // prompt from something the user typed.
    searchText = new QLineEdit(QStringLiteral("..關鍵字"), panel2);
    searchText->setObjectName(QStringLiteral("Edit1"));
    // The form watches the box itself: eventFilter turns a mouse press into searchTextClick and a
    // key press into searchTextKeyDown.
    searchText->installEventFilter(this);
    panel2Layout->addWidget(searchColumn);
    panel2Layout->addWidget(searchText);
    searchLayout->addWidget(panel2);

    widgets::CategoryPanel* settings =
        sideBar->addCategory(QStringLiteral("CategoryPanel3"), QStringLiteral("介面參數"));
    auto* settingsLayout = new QVBoxLayout(settings->content());
    settingsLayout->setContentsMargins(2, 2, 2, 2);
    saveLayoutButton = sideButton(QStringLiteral("SpeedButton1"), QStringLiteral("存檔"),
                                  QStringLiteral("資料瀏覽表格定義存檔"), settings->content());
    loadLayoutButton = sideButton(QStringLiteral("SpeedButton2"), QStringLiteral("讀取"),
                                  QStringLiteral("資料瀏覽表格定義讀取"), settings->content());
    progressBar = new QProgressBar(settings->content());
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar->setValue(0);
    settingsLayout->addWidget(saveLayoutButton);
    settingsLayout->addWidget(loadLayoutButton);
    settingsLayout->addWidget(progressBar);

    widgets::CategoryPanel* other = sideBar->addCategory(QStringLiteral("CategoryPanel4"), QStringLiteral("其他功能"));
    auto* otherLayout = new QVBoxLayout(other->content());
    otherLayout->setContentsMargins(2, 2, 2, 2);
    SBtnQuery = sideButton(QStringLiteral("SBtnQuery"), QStringLiteral("子檔查詢"), QStringLiteral("子檔查詢"),
                           other->content());
    SBtnBarcode = sideButton(QStringLiteral("SBtnBarcode"), QStringLiteral("條碼標籤"), QStringLiteral("條碼標籤"),
                             other->content());
    SBtnExport = sideButton(QStringLiteral("SBtnExport"), QStringLiteral("資料輸出"), QStringLiteral("資料輸出"),
                            other->content());
    SBtnPDT =
        sideButton(QStringLiteral("SBtnPDT"), QStringLiteral("手持設備"), QStringLiteral("手持設備"), other->content());
    for (QToolButton* b : {SBtnQuery, SBtnBarcode, SBtnExport, SBtnPDT})
        otherLayout->addWidget(b);
}

// Record buttons carry a RecordAction and work on masterSource; plain buttons do nothing until
// bindHandlers connects them. Save and cancel get no click handler there, so their checks sit in
// the dataset's BeforePost and BeforeCancel.
void TFormDataClass::buildToolbar()
{
    using widgets::RecordAction;
    recordToolbar->setDataSource(masterSource);
    newButton = recordToolbar->addButton(RecordAction::Insert, QStringLiteral("dbSBtnNew1"), QStringLiteral("新增F5"),
                                         QStringLiteral("Insert"));
    deleteButton = recordToolbar->addButton(RecordAction::Delete, QStringLiteral("dbSBtnDelete1"),
                                            QStringLiteral("刪除F6"), QStringLiteral("Delete"));
    editButton = recordToolbar->addButton(RecordAction::Edit, QStringLiteral("dbSBtnEdit"), QStringLiteral("修改F7"),
                                          QStringLiteral("Edit"));
    saveButton = recordToolbar->addButton(RecordAction::Post, QStringLiteral("dbSBtnSave"), QStringLiteral("儲存F8"),
                                          QStringLiteral("Post"));
    cancelButton = recordToolbar->addButton(RecordAction::Cancel, QStringLiteral("dbSBtnCancel"),
                                            QStringLiteral("還原F9"), QStringLiteral("Cancel"));
    recordToolbar->addSeparator();
    firstButton = recordToolbar->addButton(RecordAction::First, QStringLiteral("dbSBtnFirst"), QStringLiteral("首筆"),
                                           QStringLiteral("首筆記錄"));
    priorButton = recordToolbar->addButton(RecordAction::Prior, QStringLiteral("dbSBtnPrior"), QStringLiteral("前筆"),
                                           QStringLiteral("前筆記錄"));
    nextButton = recordToolbar->addButton(RecordAction::Next, QStringLiteral("dbSBtnNext"), QStringLiteral("次筆"),
                                          QStringLiteral("次筆記錄"));
    lastButton = recordToolbar->addButton(RecordAction::Last, QStringLiteral("dbSBtnLast"), QStringLiteral("末筆"),
                                          QStringLiteral("末筆記錄"));
    recordToolbar->addSeparator();
    SBtnSearch =
        recordToolbar->addPlainButton(QStringLiteral("SBtnSearch"), QStringLiteral("查詢"), QStringLiteral("查詢"));
    SBtnPrint =
        recordToolbar->addPlainButton(QStringLiteral("SBtnPrint"), QStringLiteral("印表"), QStringLiteral("印表"));
    SBtnAgree =
        recordToolbar->addPlainButton(QStringLiteral("SBtnAgree"), QStringLiteral("覆核"), QStringLiteral("覆核"));
    SBtnCopy =
        recordToolbar->addPlainButton(QStringLiteral("SBtnCopy"), QStringLiteral("複製"), QStringLiteral("複製"));
    SBtnExit =
        recordToolbar->addPlainButton(QStringLiteral("SBtnExit"), QStringLiteral("離開"), QStringLiteral("離開"));
    // What the role may not do shows disabled; F5..F7 still ask and are told why.
    enableByRight(newButton, QStringLiteral("S_INSERT"));
    enableByRight(editButton, QStringLiteral("S_EDIT"));
    enableByRight(deleteButton, QStringLiteral("S_DELETE"));
    enableByRight(SBtnPrint, QStringLiteral("S_PRINT"));
    enableByRight(SBtnAgree, QStringLiteral("S_AGREE"));
    // A copy is a new record, and a label a print.
    enableByRight(SBtnCopy, QStringLiteral("S_INSERT"));
    enableByRight(SBtnBarcode, QStringLiteral("S_PRINT"));
}

// Both pages are made here, the grid with its limit line on the first and a scrolling editPanel on
// the second. The limit line stays hidden until openBrowseList finds a list that was cut.
void TFormDataClass::buildPages()
{
    browsePage = formPages->addPage(QStringLiteral("TabSheet1"), QStringLiteral("資料瀏覽"));
    editPage = formPages->addPage(QStringLiteral("TabSheet2"), QStringLiteral("檢視編輯"));
    auto* browse = new QVBoxLayout(browsePage);
    browse->setContentsMargins(0, 0, 0, 0);
    browseGrid = new widgets::DataGrid(browsePage);
    browseGrid->setObjectName(QStringLiteral("DBGrid1"));
    browseGrid->setDataSource(masterSource);
    browse->addWidget(browseGrid);
    listLimitLabel = new QLabel(browsePage);
    listLimitLabel->setObjectName(QStringLiteral("listLimitLabel"));
    listLimitLabel->hide();
    browse->addWidget(listLimitLabel);
    auto* edit = new QVBoxLayout(editPage);
    edit->setContentsMargins(0, 0, 0, 0);
    editPanel = panel(QStringLiteral("Panel7"), editPage);
    // A record larger than the window (more contacts opened on a small screen) scrolls rather than
    // squashing its groups.
    auto* scroll = new widgets::ScrollPage(editPanel, editPage);
    scroll->setObjectName(QStringLiteral("ScrollBox7"));
    edit->addWidget(scroll);
}

// Every binding goes through the virtual handler, so a descendant's override takes its place.
void TFormDataClass::bindHandlers()
{
    // The right is settled before the open, not after it, so that rows a clerk may not browse are
    // already marked as withheld when the read starts.
    CDS_DataMaster->beforeOpen = [this](data::ClientDataSet&) { withholdRowsWithoutBrowseRight(); };
    CDS_DataMaster->afterOpen = [this](data::ClientDataSet&) { CDS_DataMasterAfterOpen(); };
    // The Before handlers have no return value: they stop the operation by throwing SilentAbort.
    // An override that swallows that exception lets the insert, edit, delete or cancel go ahead.
    CDS_DataMaster->beforeInsert = [this](data::ClientDataSet&) { CDS_DataMasterBeforeInsert(); };
    CDS_DataMaster->beforeEdit = [this](data::ClientDataSet&) { CDS_DataMasterBeforeEdit(); };
    CDS_DataMaster->beforeDelete = [this](data::ClientDataSet&) { CDS_DataMasterBeforeDelete(); };
    CDS_DataMaster->beforePost = [this](data::ClientDataSet&) { CDS_DataMasterBeforePost(); };
    CDS_DataMaster->beforeCancel = [this](data::ClientDataSet&) { CDS_DataMasterBeforeCancel(); };
    CDS_DataMaster->onPostError = [this](data::ClientDataSet&, const std::exception_ptr& e) {
        CDS_DataMasterPostError(e);
    };

    newButton->onClick = [this] { newPressed(); };
    deleteButton->onClick = [this] { deletePressed(); };
    editButton->onClick = [this] { editPressed(); };
    firstButton->onClick = [this] { firstPressed(); };
    priorButton->onClick = [this] { priorPressed(); };
    nextButton->onClick = [this] { nextPressed(); };
    lastButton->onClick = [this] { lastPressed(); };
    // Calling through a pointer to a virtual member still picks the override of the object's real
    // class, so listing the base names here does not bypass descendants.
    const std::pair<QToolButton*, void (TFormDataClass::*)()> plain[] = {
        {SBtnSearch, &TFormDataClass::SBtnSearchClick},      {SBtnPrint, &TFormDataClass::SBtnPrintClick},
        {SBtnAgree, &TFormDataClass::SBtnAgreeClick},        {SBtnCopy, &TFormDataClass::SBtnCopyClick},
        {SBtnExit, &TFormDataClass::SBtnExitClick},          {saveLayoutButton, &TFormDataClass::saveLayoutClick},
        {loadLayoutButton, &TFormDataClass::loadLayoutClick}};
    // The member pointer is copied into the closure by handler = handler. A reference to the array
    // element would dangle, as the array is gone once this function returns.
    for (const auto& [button, handler] : plain)
        connect(button, &QToolButton::clicked, this, ui::guard([this, handler = handler] { (this->*handler)(); }));
    // The item is turned into its row number because sortListClick looks the field up by position
    // in m_sortFields.
    connect(sortList, &QListWidget::itemClicked, this,
            ui::guard([this](QListWidgetItem* item) { sortListClick(sortList->row(item)); }));
    connect(browseGrid, &widgets::DataGrid::dblClicked, this, ui::guard([this] { browseGridDoubleClicked(); }));
    connect(browseGrid, &widgets::DataGrid::columnMoved, this, ui::guard([this] { browseColumnsMoved(); }));
    // Enter in the grid moves to the next cell.
    browseGrid->onKeyPress = [](ui::Key& key) {
        if (key.isEnter())
            key.replace(Qt::Key_Tab);
    };

    // F5 to F9 click the buttons directly, so they act even while a button shows itself off.
    setKeyAction(Qt::Key_F5, [this] { newButton->click(); });
    setKeyAction(Qt::Key_F6, [this] { deleteButton->click(); });
    setKeyAction(Qt::Key_F7, [this] { editButton->click(); });
    setKeyAction(Qt::Key_F8, [this] { saveButton->click(); });
    setKeyAction(Qt::Key_F9, [this] { cancelButton->click(); });
}

// --- form events -----------------------------------------------------------------------------------

void TFormDataClass::FormCreate()
{
    // Works by kind, so panels that a descendant tagged before this runs are coloured too. Without
    // autoFillBackground a child widget would not paint its Window colour.
    for (QObject* p : ui::componentsOfKind(this, ui::Kind::Panel)) {
        auto* w = static_cast<QWidget*>(p);
        w->setAutoFillBackground(true);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, kFormColor);
        w->setPalette(pal);
    }
    // Reaches the edits and memos that exist by now; one created later has to install its own
    // highlight.
    for (ui::Kind kind : {ui::Kind::DataEdit, ui::Kind::Memo})
        for (QObject* c : ui::componentsOfKind(this, kind))
            ui::installFocusHighlight(static_cast<QWidget*>(c));
    // Named labels of the descendants take part in translation and capture.
    for (QLabel* label : findChildren<QLabel*>())
        if (!label->objectName().isEmpty() && ui::kindOf(label) == ui::Kind::None)
            ui::setKind(label, ui::Kind::Label);
}

// Applies the saved grid layout after the form has its size, then starts on the edit page,
// whatever page the list was built on.
void TFormDataClass::FormShow()
{
    ui::resizeForm(this, {1000, 600});
    loadLayoutClick();
    showEditPage();
    ui::setHint(searchText, QStringLiteral("快速查詢區\r請選擇查詢欄及輸入關鍵字元\r空白表示全部資料重開啟"));
}

// Runs again whenever the form comes to the front, and OpenLinkedForm calls it directly too.
// Repeating it is harmless to the caption's action, which m_actionState lets through once.
void TFormDataClass::FormActivate()
{
    ApplyCaptionParams();
}

// Releases the caption's action. Until this has moved the state from BeforeTimer to Pending, an
// earlier activation can read the caption but not act on it. The timer is stopped first so that it
// does not fire again, and a state already past BeforeTimer is kept.
void TFormDataClass::afterOpening()
{
    formTimer()->stop();
    if (m_actionState == ActionState::BeforeTimer)
        m_actionState = ActionState::Pending;
    ApplyCaptionParams();
}

// Asks before closing in any state but Browse, with No as the preset answer. None keeps the window
// and its edit; Free lets the form go.
void TFormDataClass::FormClose(ui::CloseAction& action)
{
    // Comes before the question, so with the marker present the captions are captured even if the
    // user then decides to stay.
    if (os::markerExists(QStringLiteral("lang_src")))
        captureCaptions(this, &MorvaneDataMod->CDS_LANG_SRC);
    if (CDS_DataMaster->state() != data::DataSetState::Browse) {
        if (!ui::confirm(QStringLiteral("確定關閉") + windowTitle() + QLatin1Char('?'), ui::No)) {
            action = ui::CloseAction::None;
            return;
        }
        QToolTip::hideText();
    }
    action = ui::CloseAction::Free;
}

void TFormDataClass::FormKeyPress(ui::Key& key)
{
    // Enter and Esc move the focus through the form's own navigation; descendants add keys here.
    Q_UNUSED(key);
}

// The form filters both itself and the search box. A handled event is still passed on to the base
// class, except a key that searchTextKeyDown swallowed: returning true there keeps Enter from also
// moving the focus.
bool TFormDataClass::eventFilter(QObject* watched, QEvent* event)
{
    // A form reads its list as it is made, before its caption names the item it was opened under:
    // the list is read again when the caption brings a different browse right.
    if (watched == this && event->type() == QEvent::WindowTitleChange && CDS_DataMaster->active() &&
        CDS_DataMaster->state() == data::DataSetState::Browse) {
        // The old answer is kept for comparison, so a caption change that leaves the browse right
        // as it was costs no second read. An edit in progress is not touched either, because the
        // test above requires Browse.
        const bool withheld = CDS_DataMaster->rowsWithheld();
        // The work runs guarded because Qt does not support exceptions that escape an event
        // handler.
        ui::guarded([this, withheld] {
            withholdRowsWithoutBrowseRight();
            if (CDS_DataMaster->rowsWithheld() != withheld)
                CDS_DataMaster->refresh();
        });
    }
    if (watched == searchText && event->type() == QEvent::MouseButtonPress)
        ui::guarded([this] { searchTextClick(); });
    if (watched == searchText && event->type() == QEvent::KeyPress) {
        const auto* e = static_cast<QKeyEvent*>(event);
        ui::Key key{e->key(), e->modifiers(), e->text()};
        ui::guarded([&] { searchTextKeyDown(key); });
        if (key.swallowed)
            return true;
    }
    return ui::Form::eventFilter(watched, event);
}

// --- master events ---------------------------------------------------------------------------------

void TFormDataClass::CDS_DataMasterAfterOpen()
{
    // The order counts: fillColumnLists takes its columns and titles from the grid's layout, so
    // the saved layout must be in place first or the lists would follow the unsaved order.
    loadLayoutClick();
    fillColumnLists();
    requireTypedKey();
}

// Applies to tables whose key the user types in. It runs after each open, on the field the dataset
// has at that time, and does nothing if the key column was not selected.
void TFormDataClass::requireTypedKey()
{
    if (m_browse.keyEntry != BrowseTable::KeyEntry::Typed || m_browse.key.isEmpty())
        return;
    data::Field* key = CDS_DataMaster->findField(m_browse.key);
    if (!key)
        return;
    // A row without its code could be neither found nor told apart from the next one saved so.
    key->setRequired(true);
    // A display label equal to the field name means that no caption was given. The caption of the
    // control bound to the field is borrowed, so a message about the missing key can use the words
    // seen on the form.
    if (key->displayLabel() == key->fieldName())
        if (const QString caption = widgets::boundCaption(this, *key); !caption.isEmpty())
            key->setDisplayLabel(caption);
}

// Turns a key of blanks into null, so that three typed spaces count as missing, as if nothing had
// been typed. The required flag set by requireTypedKey can then catch it. A key with a visible
// character is kept as typed, outer spaces included.
void TFormDataClass::clearBlankTypedKey()
{
    if (m_browse.keyEntry != BrowseTable::KeyEntry::Typed || m_browse.key.isEmpty())
        return;
    data::Field* key = CDS_DataMaster->findField(m_browse.key);
    if (key && !key->isNull() && key->asString().trimmed().isEmpty())
        key->clear();
}

// Accepts the check newPressed has just made, while an append that came without the button is
// looked up here.
void TFormDataClass::CDS_DataMasterBeforeInsert()
{
    requireRight(QStringLiteral("S_INSERT"));
}

// Checks directly instead of through requireRight, since editPressed makes no rights check of its
// own that could be reused.
void TFormDataClass::CDS_DataMasterBeforeEdit()
{
    CheckRight(QStringLiteral("S_EDIT"));
}

// Works as for an insert, with the check made by deletePressed.
void TFormDataClass::CDS_DataMasterBeforeDelete()
{
    requireRight(QStringLiteral("S_DELETE"));
}

// Stamps who, where and when on the record. The CHG fields are written at each post, the CR fields
// only while inserting, so a later edit keeps the creator. The key is cleaned first. An override
// that does not call this version loses both the stamps and the cleaning.
void TFormDataClass::CDS_DataMasterBeforePost()
{
    clearBlankTypedKey();
    data::ClientDataSet& m = *CDS_DataMaster;
    setIfPresent(m, "WUID", MorvaneDataMod->wuid());
    setIfPresent(m, "CHG_USER", sLoginUser_id);
    setIfPresent(m, "CHG_HOST", MorvaneDataMod->LocalIP());
    setIfPresent(m, "CHG_DATETIME", now());
    if (m.state() == data::DataSetState::Insert) {
        setIfPresent(m, "CR_USER", sLoginUser_id);
        setIfPresent(m, "CR_HOST", MorvaneDataMod->LocalIP());
        setIfPresent(m, "CR_DATETIME", now());
    }
}

// Answering No throws, which stops the cancel and keeps the edit. cancelQuietly sets the flag to
// skip the question where the program itself gives the edit up.
void TFormDataClass::CDS_DataMasterBeforeCancel()
{
    if (m_quietCancel)
        return;
    if (!ui::confirm(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::No))
        throw platform::SilentAbort();
}

// An exception_ptr can only be examined by throwing it again, hence the try around the rethrow.
// The SilentAbort thrown inside the first handler is not caught by the catch (...) beside it, so
// it reaches the caller.
void TFormDataClass::CDS_DataMasterPostError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const data::RecordChanged&) {
        // Read again first, so the message stands over what is stored now rather than over the
        // edit it gives up; a colleague may have deleted the record as well as changed it.
        reloadAfterConflict();
        ui::showWarning(QStringLiteral("此筆資料已被其他使用者修改或刪除..!\n已重新讀取最新資料, 請重新編輯後再存檔."));
        throw platform::SilentAbort();
    } catch (...) {
        // any other failure is reported as it is, with the edit kept
    }
}

// Puts the flag back to its former value on both ways out. Left set after a failure, it would let
// the user's next cancel discard an edit without asking; restoring the old value rather than false
// also keeps nested calls right.
void TFormDataClass::cancelQuietly()
{
    const bool was = std::exchange(m_quietCancel, true);
    try {
        CDS_DataMaster->cancel();
    } catch (...) {
        m_quietCancel = was;
        throw;
    }
    m_quietCancel = was;
}

// Gives up the local edit, reads the list again and returns to the same record if it still exists.
// The first key field identifies it, or the first column when no field is marked as key.
void TFormDataClass::reloadAfterConflict()
{
    data::ClientDataSet& m = *CDS_DataMaster;
    data::Field* key = nullptr;
    for (data::Field* f : m.fields())
        if (f->isKey() && !key)
            key = f;
    if (!key && m.fieldCount() > 0)
        key = m.field(0);
    const QString keyName = key ? key->fieldName() : QString();
    // The old value is the one in the database: if the user changed code A1 to A2, the stored row
    // is still found under A1. It is copied before the cancel and close below, which change or
    // drop the field's contents. A null value skips the locate.
    const QVariant code = key ? key->oldValue() : QVariant();
    // The open edit has to end first, quietly, before cancelUpdates drops the pending changes and
    // the list is closed.
    cancelQuietly();
    m.cancelUpdates();
    m.close();
    m.open();
    if (!keyName.isEmpty() && !code.isNull())
        m.locate(keyName, code);
}

// --- toolbar ---------------------------------------------------------------------------------------

void TFormDataClass::newPressed()
{
    // The caption is read before the check, because CheckRight looks the right up under the item
    // the caption supplies. The page is turned first, so a refusal also leaves the edit page
    // showing.
    ApplyCaptionParams();
    showEditPage();
    CheckRight(QStringLiteral("S_INSERT"));
}

// Stays on the current page, so a row can be deleted from the grid. The successful check is
// remembered for CDS_DataMasterBeforeDelete.
void TFormDataClass::deletePressed()
{
    ApplyCaptionParams();
    CheckRight(QStringLiteral("S_DELETE"));
}

// Passing true holds back a pending caption action, which could otherwise append a row or move to
// another record just as this one is to be edited. The edit right is checked in
// CDS_DataMasterBeforeEdit.
void TFormDataClass::editPressed()
{
    ApplyCaptionParams(true);
    showEditPage();
}

// The four navigation handlers share this pattern: refresh the item from the caption, then check
// the browse right, with SilentAbort as the way out for a clerk who lacks it.
void TFormDataClass::firstPressed()
{
    ApplyCaptionParams();
    CheckRight(QStringLiteral("S_BROWSE"));
}

void TFormDataClass::priorPressed()
{
    ApplyCaptionParams();
    CheckRight(QStringLiteral("S_BROWSE"));
}

void TFormDataClass::nextPressed()
{
    ApplyCaptionParams();
    CheckRight(QStringLiteral("S_BROWSE"));
}

void TFormDataClass::lastPressed()
{
    ApplyCaptionParams();
    CheckRight(QStringLiteral("S_BROWSE"));
}

// Checks the right and opens nothing. An override that calls this first is stopped by the
// SilentAbort before it reaches its own search.
void TFormDataClass::SBtnSearchClick()
{
    ApplyCaptionParams();
    CheckRight(QStringLiteral("S_BROWSE"));
}

// Only the check is made here; no field of the record is changed.
void TFormDataClass::SBtnAgreeClick()
{
    ApplyCaptionParams();
    CheckRight(QStringLiteral("S_AGREE"));
}

// Holds back a pending caption action so the current record stays put. The started program gets
// the form name and document number, plus a third argument when this user may not see costs.
void TFormDataClass::SBtnPrintClick()
{
    ApplyCaptionParams(true);
    CheckRight(QStringLiteral("S_PRINT"));
    // The report-list program gets the form and the document; an open one is only brought forward.
    if (os::windowExists(QStringLiteral("TFormMorrowick")))
        os::raiseWindow(QStringLiteral("TFormMorrowick"));
    else
        os::startProgram(QStringLiteral("morrowick"),
                         seesCosts() ? QStringList{objectName(), sPrintBillID}
                                     : QStringList{objectName(), sPrintBillID, costMaskArgument()});
    // The number is a global meant for one print. Left set, it would go along with the next print,
    // even one started from another form.
    sPrintBillID.clear();
}

void TFormDataClass::SBtnExitClick()
{
    close();
}

// --- grid and side bar -------------------------------------------------------------------------------

void TFormDataClass::browseGridDoubleClicked()
{
    // Only turns the page. The dataset keeps its state, so a double-click alone needs no edit
    // right.
    showEditPage();
}

// Brings the sort and search lists into the grid's new column order. The rebuild puts the search
// column back on the first entry and leaves no sort row chosen.
void TFormDataClass::browseColumnsMoved()
{
    fillColumnLists();
}

// Clears the box only while it holds the prompt, so a click into typed text does not wipe it.
void TFormDataClass::searchTextClick()
{
    if (!searchText->text().startsWith(QLatin1String("..")))
        return;
    searchText->clear();
    loadLayoutClick();
}

// On Enter, searches the chosen column for the typed text. A text typed for the key column is
// first tried as the start of a code; an empty result, another column or an empty box goes on to
// the contains search.
void TFormDataClass::searchTextKeyDown(ui::Key& key)
{
    if (!key.isEnter() || m_browse.table.isEmpty())
        return;
    // Swallowed before the checks, so even a refused search does not let Enter move the focus out
    // of the box.
    key.swallow();
    refuseWhileTyping();
    // The combo shows the column's title but carries its field name as data, as fillColumnLists
    // stored it. With no column chosen the name is empty and nothing is searched.
    const QString field = searchColumn->currentData().toString();
    const data::Field* f = field.isEmpty() ? nullptr : CDS_DataMaster->findField(field);
    if (!f)
        return;
    // The column comes from the grid's own fields, the typed text is a bound value.
    const QString column =
        f->isText() ? sqlIdentifier(field) : QStringLiteral("CAST(%1 AS VARCHAR(64))").arg(sqlIdentifier(field));
    // A code typed whole or in part is looked for at the start of the codes first, through the key's
    // index; only a text that begins no code is looked for inside every code, which reads the table.
    if (f->isText() && field.compare(m_browse.key, Qt::CaseInsensitive) == 0 && !searchText->text().isEmpty()) {
        // Typing A1 lists codes such as A1, A10 and A1-X, sorted by the key. Any hit ends the
        // search here, so a code with A1 in its middle shows only when no code begins with it.
        openBrowseList(column + QStringLiteral(" STARTING WITH :TEXT"), {{QStringLiteral("TEXT"), searchText->text()}},
                       field);
        if (!CDS_DataMaster->isEmpty()) {
            showBrowseList();
            return;
        }
    }
    // A filter marked none becomes a limit of 0, which opens an empty list instead of leaving the
    // old rows on screen. When filter.order is filled it takes the place of the usual column
    // order.
    const ContainsFilter filter =
        containsFilter(*DSP_Master->connection(), m_browse.table, field, column, searchText->text());
    openBrowseList(filter.where, filter.params, field, filter.none ? std::optional<int>(0) : std::nullopt,
                   filter.order);
    showBrowseList();
}

// Reopens the list in the clicked column's order. The statement has no condition, so sorting also
// ends an earlier search and shows the whole table again.
void TFormDataClass::sortListClick(int row)
{
    if (m_browse.table.isEmpty())
        return;
    refuseWhileTyping();
    if (row < 0 || row >= m_sortFields.size())
        return;
    // This has to be a copy: the reopening below runs fillColumnLists, which clears m_sortFields,
    // and a reference into it would dangle.
    const QString field = m_sortFields[row];
    openBrowseList({}, {}, field);
    sortList->setCurrentRow(row);
    showBrowseList();
}

// Callers go straight on to close the dataset, so they depend on the refusal leaving by an
// exception rather than returning.
void TFormDataClass::refuseWhileTyping()
{
    // The user's tools read the list anew; a new or changed record on screen is never dropped unasked.
    if (const data::DataSetState state = CDS_DataMaster->state();
        state == data::DataSetState::Insert || state == data::DataSetState::Edit)
        ui::refuse(QStringLiteral("資料編輯中, 請先儲存或還原..!"));
}

void TFormDataClass::saveLayoutClick()
{
    browseGrid->saveLayout({gridLayoutPath(), {}});
}

// Runs on showing the form, after each open and from the button. With no saved file the grid keeps
// its present columns, so nothing has to exist on the first run.
void TFormDataClass::loadLayoutClick()
{
    if (QFileInfo::exists(gridLayoutPath()))
        browseGrid->loadLayout({gridLayoutPath(), {}});
}

void TFormDataClass::showBrowseList()
{
    formPages->setCurrentWidget(browsePage);
    browseListShown();
}

// --- browse tools ----------------------------------------------------------------------------------

void TFormDataClass::setBrowseTable(BrowseTable table)
{
    // Sets the first statement without opening it. Columns CODE and NAME of table T with key CODE
    // give SELECT CODE,NAME FROM T ORDER BY CODE. The text is built from m_browse because the
    // parameter is empty once moved from.
    m_browse = std::move(table);
    DSP_Master->setSql(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                           .arg(m_browse.columns.join(QLatin1Char(',')), m_browse.table, m_browse.key));
}

// Replaces the list with a new SELECT over the browse table. The condition and its named
// parameters must match, since the values are bound and not written into the text.
// orderExpression, if given, wins over orderColumn. A limit of 50 puts FIRST 50 before the
// columns, 0 opens an empty list, and no limit reads the whole result packet by packet. The caller
// makes sure no edit is open, as the dataset is closed at once.
void TFormDataClass::openBrowseList(const QString& where, const QList<QPair<QString, QVariant>>& params,
                                    const QString& orderColumn, std::optional<int> limit,
                                    const QString& orderExpression)
{
    // Reopening refills both column lists; each keeps the position the user chose.
    const int search = searchColumn->currentIndex();
    const int sort = sortList->currentRow();
    CDS_DataMaster->close();
    CDS_DataMaster->clearIndexDefs(); // a sort left by the search dialog would hide the statement's order
    // One arg call with all the parts replaces the markers in a single pass. Chained calls would
    // search the inserted text too, and a %2 inside a condition would be filled by mistake.
    CDS_DataMaster->setCommandText(
        QStringLiteral("SELECT %1%2 FROM %3%4 ORDER BY %5")
            .arg(limit ? QStringLiteral("FIRST %1 ").arg(*limit) : QString(), m_browse.columns.join(QLatin1Char(',')),
                 m_browse.table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                 orderExpression.isEmpty() ? sortOrder(sqlIdentifier(orderColumn), sqlIdentifier(m_browse.key))
                                           : orderExpression));
    // Names differ between searches, TEXT in one and K1, K2 in another, so the old ones go before
    // the new ones are set.
    CDS_DataMaster->clearParams();
    for (const auto& p : params)
        CDS_DataMaster->setParam(p.first, p.second);
    CDS_DataMaster->open();
    // A list cut at its limit says so, with how many there are: rows past it are reached by a search.
    // A list without a limit, or asked for none, is never cut.
    const bool limited = limit.has_value() && *limit > 0;
    int total = 0;
    // Counting is a second query, so it runs only if the rows in hand, plus one when more are
    // waiting, reach the limit. With a limit of 200, a finished list of 40 rows skips it. At 200
    // rows it runs: a total of 200 means nothing was cut, 201 means one row is missing.
    if (limited && CDS_DataMaster->recordCount() + (CDS_DataMaster->hasMoreRows() ? 1 : 0) >= *limit) {
        db::Query count(*DSP_Master->connection(),
                        QStringLiteral("SELECT COUNT(*) FROM %1%2")
                            .arg(m_browse.table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
        // The count repeats the list's condition, so it needs the same names bound again on its
        // own query.
        for (const auto& p : params)
            count.bind(p.first, p.second);
        count.open();
        total = count.next() ? count.value(0).toInt() : 0;
    }
    const bool cut = limited && total > *limit;
    listLimitLabel->setVisible(cut);
    // The English locale groups the digits, so 12345 shows as 12,345 whatever the system's
    // settings.
    listLimitLabel->setText(cut ? QStringLiteral("共 %1 筆，列出前 %2 筆；其餘請以快速查詢或查詢找出")
                                      .arg(QLocale(QLocale::English).toString(total))
                                      .arg(QLocale(QLocale::English).toString(*limit))
                                : QString());
    // The first opening has no choice to keep: the search column then stays on the first column.
    if (search >= 0)
        searchColumn->setCurrentIndex(search);
    // A row of -1 means no sort was chosen, and setting it leaves the list without a selection.
    sortList->setCurrentRow(sort);
}

// Lists exactly the records with these keys, in key order. The keys are bound as parameters, so a
// quote inside a code cannot break the statement.
void TFormDataClass::openBrowseKeys(const QStringList& keys)
{
    // No keys is an empty list, as a new record's form opens it, without reading the table.
    if (keys.isEmpty()) {
        openBrowseList({}, {}, m_browse.key, 0);
        return;
    }
    QList<QPair<QString, QVariant>> params;
    // The callback adds the value and returns its marker in one step, which keeps text and
    // parameters together: three keys give :K1, :K2 and :K3. The number is worked out before the
    // append, so it starts at 1.
    const QString where = db::inCondition(m_browse.key, QVariantList(keys.begin(), keys.end()), [&](const QVariant& v) {
        params.append({QStringLiteral("K%1").arg(params.size() + 1), v});
        return QLatin1Char(':') + params.last().first;
    });
    openBrowseList(where, params, m_browse.key);
}

// Lets the user search the table in a dialog and shows the outcome in the list. Several picked
// records become a list of just those; otherwise the full list is reopened with the cursor on the
// dialog's current record. Closing the dialog without a choice leaves the list without a reopening
// here.
void TFormDataClass::searchBrowseTable()
{
    DS_Search->setDataSet(CDS_DataMaster);
    TFormSearchData* search = TFormSearchData::init(this);
    search->setConnection(DSP_Master->connection());
    SearchRequest request;
    request.table = m_browse.table;
    request.columns = m_browse.columns;
    request.order = {m_browse.key};
    request.list = CDS_DataMaster;
    request.source = DS_Search;
    if (!search->SHOW(request))
        return;
    // Both answers are read before the list is reopened, because the dialog was given this same
    // dataset and its current row is lost at the close.
    const QStringList picked = search->pickedValues(m_browse.key);
    const QVariant current = search->GetValue(m_browse.key);
    // The dialog had DS_Search as its source, so it is pointed at the master again before the list
    // is used.
    DS_Search->setDataSet(CDS_DataMaster);
    if (!picked.isEmpty()) {
        openBrowseKeys(picked);
        return;
    }
    openBrowseList({}, {}, m_browse.key);
    if (!current.toString().isEmpty())
        CDS_DataMaster->locate(m_browse.key, current);
}

// Rebuilds both lists from the grid's columns in their present order. A title goes into sortList
// and its field into m_sortFields together, so a row number means the same column in both;
// sortListClick depends on that.
void TFormDataClass::fillColumnLists()
{
    sortList->clear();
    searchColumn->clear();
    m_sortFields.clear();
    // Only the orders an index serves are offered: any other would sort the whole table first.
    const QStringList sortable = m_browse.table.isEmpty() ? QStringList() : sortColumns(m_browse.table, m_browse.key);
    for (const widgets::ColumnLayout& column : browseGrid->layout()) {
        // A column is skipped when its field exists but is hidden. One without a field in the
        // dataset still gets its title listed, and choosing it for a search finds no field and
        // does nothing.
        if (const data::Field* f = CDS_DataMaster->findField(column.field); f && !core::columnShown(*f))
            continue;
        if (sortable.contains(column.field, Qt::CaseInsensitive)) {
            sortList->addItem(column.title);
            m_sortFields << column.field;
        }
        searchColumn->addItem(column.title, column.field);
    }
    searchColumn->setCurrentIndex(searchColumn->count() > 0 ? 0 : -1);
}

// --- caption protocol and rights -------------------------------------------------------------------------

void TFormDataClass::ApplyCaptionParams(bool skipAction)
{
    // Reads the caption afresh at each call, since it is set after the form is made. Without an
    // app part only the language is applied, and the item and the globals stay as they were.
    const CaptionParams p = parseCaption(caption());
    if (p.hasApp) {
        // Comes before applyAction, whose rights checks look at the item decided here.
        takeItemCaption(p.app);
        // These globals are shared by the open forms, so the form in use writes its own values
        // again at each activation or toolbar step.
        sCurApp = p.app;
        sCurSourceID = p.sourceId;
        // Once per opening: later activations and toolbar steps must not repeat it.
        if (!skipAction && m_actionState == ActionState::Pending) {
            // Marked done before the action runs: an action that throws, or that leads back into
            // this method, is then not started a second time.
            m_actionState = ActionState::Done;
            applyAction(p.actionNumber(), p.sourceType, p.sourceId);
        }
    }
    applyLanguage(this, &MorvaneDataMod->CDS_LANG, iGBMode == 1, sortList);
}

// Decides whether the caption's item belongs to this form, and keeps the answer in one of two
// fields so the same caption is not looked up twice. If a form is opened under item 66 but does
// not serve it, m_itemCaption becomes empty and m_refusedCaption holds the caption. Rights are
// then asked for an empty item, and CheckRight can still name 66 in its message. Without a
// connection a numbered item is refused.
void TFormDataClass::takeItemCaption(const QString& app)
{
    if (app == m_itemCaption || app == m_refusedCaption)
        return;
    const QString item = menuItemNumber(app);
    db::Connection* c = DSP_Master->connection();
    const bool own = item.isEmpty() || (c && windowOpensItem(*c, objectName(), item));
    m_itemCaption = own ? app : QString();
    m_refusedCaption = own ? QString() : app;
}

// Runs before each open and after a caption change. It sets only the flag; a list already open
// changes when eventFilter refreshes it.
void TFormDataClass::withholdRowsWithoutBrowseRight()
{
    // A form the program's code makes for itself, with no caption of how it was opened, is not one a
    // clerk opened: the toolbar's checks still guard what the clerk does with it.
    const CaptionParams p = parseCaption(caption());
    if (!p.hasApp) {
        CDS_DataMaster->setRowsWithheld(false);
        return;
    }
    takeItemCaption(p.app);
    CDS_DataMaster->setRowsWithheld(
        !GetOrgPowerState(statements(), sLoginOrg_id, itemNumber(), QStringLiteral("S_BROWSE"), &ui::showMessage));
    showRightsOnControls();
}

// Only notes the pair. The control changes when showRightsOnControls runs, so it must be
// registered before the first open under a caption with an app part; later additions wait until
// the role or item changes.
void TFormDataClass::enableByRight(QObject* control, const QString& rightColumn)
{
    m_rightControls.push_back({control, rightColumn});
}

void TFormDataClass::showRightsOnControls()
{
    // Read once for the item and role the form stands for, not at every reopening of its list.
    const QString item = itemNumber();
    // The line break keeps the two parts apart. Role 1 with item 23 and role 12 with item 3 would
    // otherwise both read 123, and the second would keep the first one's buttons.
    const QString shownFor = sLoginOrg_id + QLatin1Char('\n') + item;
    if (m_rightsShownFor == shownFor)
        return;
    m_rightsShownFor = shownFor;
    for (RightControl& c : m_rightControls) {
        if (!c.control)
            continue;
        // A value that is neither 0 nor 1 is told when the control is pressed, not at every opening.
        const bool allowed = GetOrgPowerState(statements(), sLoginOrg_id, item, c.right);
        // Record buttons switch themselves on and off with the dataset, so the right is given to
        // them as a separate condition. A plain setEnabled could be undone by the next change of
        // state.
        if (auto* record = qobject_cast<widgets::RecordButton*>(c.control)) {
            record->setAllowed(allowed);
            continue;
        }
        // A control the form switched off itself stays off when the right is there.
        if (!allowed || c.disabledByRight) {
            if (auto* action = qobject_cast<QAction*>(c.control))
                action->setEnabled(allowed);
            else if (auto* widget = qobject_cast<QWidget*>(c.control))
                widget->setEnabled(allowed);
        }
        // Remembers who switched the control off. When a right is lost the control goes off and
        // this becomes true; when it returns the control goes on and this becomes false. A control
        // the form itself disabled never had it set and is therefore left off.
        c.disabledByRight = !allowed;
    }
}

// Carries out the action number from the caption: 1 starts a new record with its source noted, 2
// goes to a document, and 5, 6 and 7 show one product, supplier or customer. Other numbers do
// nothing. A refused right ends the action quietly, as CheckRight has already told the user, and
// the window stays open.
void TFormDataClass::applyAction(int action, const QString& sourceType, const QString& sourceId)
{
    switch (action) {
    case 1:
        // A new row made from another form is still a new row of this one: its insert right holds.
        try {
            CheckRight(QStringLiteral("S_INSERT"));
        } catch (const platform::SilentAbort&) {
            return;
        }
        // The insert event raised here uses up the check made just above, so the right is not
        // looked up twice.
        CDS_DataMaster->append();
        CDS_DataMaster->fieldByName(QStringLiteral("SOURCE_TYPE"))->setAsString(sourceType);
        CDS_DataMaster->fieldByName(QStringLiteral("SOURCE_ID"))->setAsString(sourceId);
        break;
    case 2:
        // Another form handed over a document to show: a clerk who may not browse is told why none shows.
        if (CDS_DataMaster->rowsWithheld()) {
            try {
                CheckRight(QStringLiteral("S_BROWSE"));
            } catch (const platform::SilentAbort&) {
                return;
            }
        }
        CDS_DataMaster->locate(QStringLiteral("MASTERBILLID"), sourceId);
        break;
    case 5:
        reloadMaster(QStringLiteral("PRODUCT"), QStringLiteral("PROD_ID"), sourceId);
        break;
    case 6:
        reloadMaster(QStringLiteral("SUPPLIER"), QStringLiteral("CORP_ID"), sourceId);
        break;
    case 7:
        reloadMaster(QStringLiteral("CUSTOMER"), QStringLiteral("CORP_ID"), sourceId);
        break;
    default:
        break;
    }
}

// Replaces the list by the one record with this key. Action 6 with S01 runs SELECT * FROM SUPPLIER
// WHERE CORP_ID = :KEY with KEY bound to S01. Table and column go into the text unquoted, so they
// must be fixed names from the code, as in applyAction. An unknown key gives an empty list.
void TFormDataClass::reloadMaster(const QString& table, const QString& keyColumn, const QString& key)
{
    CDS_DataMaster->close();
    CDS_DataMaster->setCommandText(QStringLiteral("SELECT * FROM %1 WHERE %2 = :KEY").arg(table, keyColumn));
    CDS_DataMaster->setParam(QStringLiteral("KEY"), key);
    CDS_DataMaster->open();
}

// Opens another form with its instructions packed into the caption, which that form's
// ApplyCaptionParams unpacks: target item, kind code, source document and action number.
void TFormDataClass::OpenLinkedForm(const QString& className, const QString& targetItem, const QString& kindCode,
                                    const QString& sourceId, int action)
{
    // Refused here rather than by the window it would open: no empty window for a clerk who may not add.
    if (action == 1) {
        const QString item = menuItemNumber(targetItem);
        if (!GetOrgPowerState(statements(), sLoginOrg_id, item, QStringLiteral("S_INSERT"), &ui::showMessage)) {
            ui::showWarning(item + QStringLiteral("功能權限不足..!"));
            throw platform::SilentAbort();
        }
    }
    sCurApp = targetItem;
    sSourceID = sourceId;
    sOpenAction = QString::number(action);
    const QString title = captionTitle(sCurApp, kindCode, sSourceID, sOpenAction);
    // The document number is in the title by now. Clearing the global keeps it out of the next
    // form opened.
    sSourceID.clear();
    OpenForm({}, {}, className, title);
    // Closed, the opened form hands back to this one, not to whichever window stood behind it, and
    // this one shows what was done there (a voucher made from it).
    ui::Form* opened = ui::findOpenForm(QStringLiteral("app=") + title);
    if (!opened || opened == this)
        return;
    connect(opened, &ui::Form::formClosed, this, [this](ui::CloseAction) {
        // The zero timer waits until the closing form has finished its own event, so that the
        // focus change comes last. With this form as context, neither the connection nor the timer
        // fires once it is destroyed.
        QTimer::singleShot(0, this, ui::guard([this] {
                               ui::activateForm(this);
                               FormActivate();
                           }));
    });
}

// A gate to pass before deleting a document that has a voucher; it deletes nothing itself.
// Returning normally means go ahead, and SilentAbort means stop. The user must agree, the role
// must hold the delete right, and the voucher must not be approved. An empty number passes at
// once.
void TFormDataClass::confirmVoucherDeletion(const QString& voucher)
{
    if (voucher.isEmpty())
        return;
    if (!ui::confirm(QStringLiteral("該單已轉傳票是否一並刪除傳票"), ui::No))
        throw platform::SilentAbort();
    // The voucher goes by the voucher form's rights, whichever form deletes it.
    const QString voucherItem = QStringLiteral("66");
    if (!GetOrgPowerState(statements(), sLoginOrg_id, voucherItem, QStringLiteral("S_DELETE"), &ui::showMessage)) {
        ui::showWarning(voucherItem + QStringLiteral("功能權限不足..!"));
        throw platform::SilentAbort();
    }
    // Trimmed because a fixed-width column pads its text with spaces, and "Y " would not equal Y.
    // A voucher that is not found gives an empty text and so does not block the deletion.
    const QString agree =
        DSP_Master->connection()
            ->scalar(QStringLiteral("SELECT AGREE_YN FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?"), {voucher})
            .toString()
            .trimmed();
    if (agree == QLatin1String("Y")) {
        ui::showWarning(QStringLiteral("◤") + voucher + QStringLiteral("單號已覆核") + QStringLiteral("◢..!"));
        throw platform::SilentAbort();
    }
}

// Stays without a number while no caption was accepted, which is how CheckRight knows to take the
// refused caption for its message.
QString TFormDataClass::itemNumber() const
{
    return menuItemNumber(m_itemCaption);
}

// Looks the right up under the form's item and throws SilentAbort after telling the user when it
// is missing. The mark is cleared first and set only on success, so a failed check cannot leave an
// earlier one standing.
void TFormDataClass::CheckRight(const QString& rightColumn)
{
    m_rightChecked.clear();
    const QString item = itemNumber();
    if (!GetOrgPowerState(statements(), sLoginOrg_id, item, rightColumn, &ui::showMessage)) {
        ui::showWarning((item.isEmpty() ? menuItemNumber(m_refusedCaption) : item) + QStringLiteral("功能權限不足..!"));
        throw platform::SilentAbort();
    }
    m_rightChecked = rightColumn;
}

// Avoids a second lookup when a button has just checked the same right. F5 marks S_INSERT in
// newPressed, and the insert event takes the mark and passes. Taking it empties it, and the final
// clear drops the one CheckRight may set, so a check serves one operation and the next is looked
// up anew.
void TFormDataClass::requireRight(const QString& rightColumn)
{
    if (std::exchange(m_rightChecked, QString()) != rightColumn)
        CheckRight(rightColumn);
    m_rightChecked.clear();
}

// Built from the object names, as in component/ followed by the form's name and _DBGrid1. Renaming
// the form or grid object therefore loses the layouts users have saved.
QString TFormDataClass::gridLayoutPath() const
{
    return os::programPath(QStringLiteral("component/%1_%2").arg(objectName(), browseGrid->objectName()));
}

void TFormDataClass::showEditPage()
{
    formPages->setCurrentWidget(editPage);
}

} // namespace core

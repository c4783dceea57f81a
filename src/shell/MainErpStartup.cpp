/*
 * Builds the tool strip and the docked favourites panel around a main window handed in through
 * MainErpParts, and runs the steps of its first show and its close. The constructor makes and
 * wires the widgets and restores the lock flag; FormShow comes after the log-in, since favourites
 * and the main store are read through core::MorvaneDataMod for the logged-in user. Menu building,
 * child windows and menu clicks go out through callbacks in the parts, which are tested before
 * use. The menu caption in status bar panel 4 decides which favourite is added or deleted.
 */
#include "shell/MainErpStartup.h"

#include "core/ConnectionConfig.h"
#include "core/FormLanguage.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/Rights.h"
#include "core/upgrade/Upgrade.h"
#include "platform/Errors.h"
#include "platform/os/Files.h"
#include "platform/os/IniFile.h"
#include "platform/os/Process.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Components.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Mdi.h"
#include "platform/widgets/Controls.h"
#include "shell/Backup.h"
#include "shell/FrmMenuEditor.h"
#include "shell/MainErpFavourites.h"

#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

namespace {

const QString kMainErpIni = QStringLiteral("MainErp.ini");
// startUpdater() looks for a window of this class to tell whether the updater is already running.
const QString kUpdaterClass = QStringLiteral("TFormTidelark");

// Turns a data module that is not there into a platform::Error instead of a null dereference.
core::TMorvaneDataMod& dataModule()
{
    if (!core::MorvaneDataMod)
        throw platform::Error(QStringLiteral("MorvaneDataMod is not created"));
    return *core::MorvaneDataMod;
}

// For shown text alone: captions that go back to the menu or the database must stay unconverted.
QString gb(const QString& text)
{
    return core::iGBMode ? core::TMorvaneDataMod::Big2GB(text) : text;
}

} // namespace

// --- files and programs ---------------------------------------------------------------------------

int readDockFlag()
{
    return os::IniFile(os::programPath(kMainErpIni)).readInt(QStringLiteral("BASE"), QStringLiteral("DOCK"), 0);
}

void writeDockFlag(int flag)
{
    os::IniFile(os::programPath(kMainErpIni)).writeInt(QStringLiteral("BASE"), QStringLiteral("DOCK"), flag);
}

QString autoUpdateStatusText()
{
    const QString value =
        os::IniFile(os::programPath(QStringLiteral("Pyrvale.ini")))
            .readString(QStringLiteral("privite"), QStringLiteral("AUTO_UPDATE"), QStringLiteral("0"));
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    // "0" and text that is no number both give the notice; "1" gives an empty text, which leaves
    // the status bar panel free for toggleMakerAddress().
    return (!ok || n == 0) ? QStringLiteral("自動更新模式..") : QString();
}

QString backgroundPicturePath()
{
    const QString own = os::programPath(QStringLiteral("bg_image/watermrk.jpg"));
    return QFileInfo::exists(own) ? own : os::programPath(QStringLiteral("watermrk.jpg"));
}

void createProgramFolders()
{
    // Folders already there are left alone. A platform::Error raised here is caught in FormShow(),
    // which warns and goes on.
    for (const char* folder : {"log", "rtm/modify"}) {
        const QString path = os::programPath(QString::fromLatin1(folder));
        if (!QFileInfo(path).isDir())
            os::makePath(path);
    }
}

// Puts a waiting updater in place of the installed one. The staged file is removed last, so a
// failed copy leaves it there for the next call; with nothing staged the installed updater stays
// as it is.
bool installStagedUpdater()
{
    const QString staged = os::programPath(QStringLiteral("tidelarkbk/tidelark"));
    if (!QFileInfo(staged).isFile())
        return false;
    const QString target = os::programPath(QStringLiteral("tidelark"));
    if (!os::copyFileOver(staged, target))
        return false;
    // The staged file's own permissions are kept, with read and execute added for the owner, so
    // the updater can be started even when the staged file had no execute bit.
    QFile::setPermissions(target, QFile::permissions(staged) | QFile::ExeOwner | QFile::ReadOwner);
    os::removeFile(staged);
    return true;
}

bool startUpdater(bool onRequest)
{
    // One updater runs at a time; false here means that it is up already, not that a start failed.
    if (os::windowExists(kUpdaterClass))
        return false;
    // The argument "h" marks a start the user asked for with the update button; the start from
    // FormShow() passes none.
    return os::startProgram(QStringLiteral("tidelark"), onRequest ? QStringList{QStringLiteral("h")} : QStringList{});
}

bool isWorkshopEdition()
{
    return os::edition() == QLatin1String("ostrovane");
}

bool menuEditorCodeMatches(const QString& typed)
{
    const QString code = os::IniFile(os::programPath(kMainErpIni))
                             .readString(QStringLiteral("BASE"), QStringLiteral("MENU_EDITOR_CODE"));
    // An empty code matches nothing, not even an empty entry, so the editor stays shut until a
    // code is set. The comparison is exact, including case and blanks.
    return !code.isEmpty() && typed == code;
}

void closeLaunchedPrograms(const QStringList& windowClasses)
{
    for (const QString& windowClass : windowClasses) {
        if (!os::windowExists(windowClass))
            continue;
        // Raised before it is asked to close, so a program that has a question first puts it in
        // front of the user.
        os::raiseWindow(windowClass);
        os::requestClose(windowClass);
    }
}

QString makerAddress()
{
    return QStringLiteral("https://www.tallyvo.com.tw");
}

// --- main window ----------------------------------------------------------------------------------

MainErpStartup::MainErpStartup(const MainErpParts& parts, QObject* parent) : QObject(parent), m_parts(parts)
{
    setObjectName(QStringLiteral("MainErpStartup"));
    QMainWindow* window = m_parts.window;

    toolStrip = new QToolBar(window);
    toolStrip->setObjectName(QStringLiteral("Panel2"));
    toolStrip->setMovable(false);
    toolStrip->setFloatable(false);
    toolStrip->setOrientation(Qt::Vertical);
    // Without this policy Qt does not emit customContextMenuRequested, and the editor's popup menu
    // below would not open.
    toolStrip->setContextMenuPolicy(Qt::CustomContextMenu);
    window->addToolBar(Qt::LeftToolBarArea, toolStrip);

    SBtn = addButton("SBtn", {});
    SBtn->setMinimumHeight(96);
    releaseButton = addButton("SpeedButton2", {});
    setButtonShown(releaseButton, false);
    SbtnBackUp = addButton("SbtnBackUp", QStringLiteral("資料備份"));
    homeButton = addButton("SpeedButton7", QStringLiteral("提示畫面"));
    addFavouriteButton = addButton("SpeedButton8", QStringLiteral("加入常用選單"));
    deleteFavouriteButton = addButton("SpeedButton9", QStringLiteral("刪除常用選單"));
    updateButton = addButton("SpeedButton5", QStringLiteral("系統更新"));
    SBtnQSearch = addButton("SBtnQSearch", QStringLiteral("報價快查"));
    SBtnQImport = addButton("SBtnQImport", QStringLiteral("資料匯入"));
    // Short captions stand in for the pictures of the strip.
    SbtnBackUp->setText(QStringLiteral("備份"));
    homeButton->setText(QStringLiteral("首頁"));
    addFavouriteButton->setText(QStringLiteral("加入"));
    deleteFavouriteButton->setText(QStringLiteral("刪除"));
    updateButton->setText(QStringLiteral("更新"));
    SBtnQSearch->setText(QStringLiteral("報價"));
    SBtnQImport->setText(QStringLiteral("匯入"));

    auto* popup = new QMenu(window);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* editorEntry = popup->addAction(QStringLiteral("MenuEditor"));
    editorEntry->setObjectName(QStringLiteral("MenuEditor1"));
    connect(editorEntry, &QAction::triggered, this, ui::guard([this] { openMenuEditor(); }));
    // The signal gives the position in the strip's own coordinates, while popup() wants screen
    // coordinates.
    connect(toolStrip, &QWidget::customContextMenuRequested, popup,
            [this, popup](const QPoint& at) { popup->popup(toolStrip->mapToGlobal(at)); });

    PanelWall = new QDockWidget(window);
    PanelWall->setObjectName(QStringLiteral("PanelWall"));
    // With no dock features the user cannot drag, float or close the panel, and the empty title
    // bar widget takes away the dock's own title. Showing and hiding is left to
    // setSidePanelVisible().
    PanelWall->setFeatures(QDockWidget::NoDockWidgetFeatures);
    PanelWall->setTitleBarWidget(new QWidget(PanelWall));
    auto* wall = new QWidget(PanelWall);
    wall->setFixedWidth(208);
    auto* wallLayout = new QHBoxLayout(wall);
    wallLayout->setContentsMargins(0, 0, 0, 0);
    wallLayout->setSpacing(0);
    auto* column = new QWidget(wall);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(2, 2, 2, 2);
    auto* header = new QWidget(column);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Hi-Speed Palette"), header);
    title->setObjectName(QStringLiteral("Label1"));
    ui::setKind(title, ui::Kind::Label);
    lockButton = new QToolButton(header);
    lockButton->setObjectName(QStringLiteral("SpeedBtn2"));
    lockButton->setToolTip(QStringLiteral("鎖定與否"));
    lockButton->setCheckable(true);
    ui::setKind(lockButton, ui::Kind::SpeedButton);
    hidePanelButton = new QToolButton(header);
    hidePanelButton->setObjectName(QStringLiteral("SpeedButton3"));
    hidePanelButton->setText(QStringLiteral("×"));
    ui::setKind(hidePanelButton, ui::Kind::SpeedButton);
    headerLayout->addWidget(title, 1);
    headerLayout->addWidget(lockButton);
    headerLayout->addWidget(hidePanelButton);
    columnLayout->addWidget(header);
    auto* group = new widgets::CategoryPanel(QStringLiteral("常用選單"), column);
    group->setObjectName(QStringLiteral("dxNavBar1Group1"));
    favouritesBar = new widgets::FavouritesBar(group->content());
    favouritesBar->setObjectName(QStringLiteral("dxNavBar1"));
    auto* groupLayout = new QVBoxLayout(group->content());
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->addWidget(favouritesBar);
    columnLayout->addWidget(group, 1);
    panelEdge = new QWidget(wall);
    panelEdge->setObjectName(QStringLiteral("Panel5"));
    panelEdge->setFixedWidth(4);
    panelEdge->setAutoFillBackground(true);
    panelEdge->setStyleSheet(QStringLiteral("background-color: #1E4FA0;"));
    // Without tracking, Qt reports mouse moves just while a button is held down; eventFilter()
    // needs the plain moves to hide the panel.
    panelEdge->setMouseTracking(true);
    panelEdge->installEventFilter(this);
    wallLayout->addWidget(column, 1);
    wallLayout->addWidget(panelEdge);
    PanelWall->setWidget(wall);
    window->addDockWidget(Qt::LeftDockWidgetArea, PanelWall);

    connect(SBtn, &QToolButton::clicked, this, ui::guard([this] { SBtnClick(); }));
    connect(hidePanelButton, &QToolButton::clicked, this, ui::guard([this] { hideSidePanel(); }));
    connect(lockButton, &QToolButton::clicked, this, ui::guard([this] { toggleLock(); }));
    connect(SbtnBackUp, &QToolButton::clicked, this, ui::guard([this] { SbtnBackUpClick(); }));
    connect(homeButton, &QToolButton::clicked, this, ui::guard([this] { openHomePage(); }));
    connect(addFavouriteButton, &QToolButton::clicked, this, ui::guard([this] { AddFavourite(); }));
    connect(deleteFavouriteButton, &QToolButton::clicked, this, ui::guard([this] { DeleteFavourite(); }));
    connect(updateButton, &QToolButton::clicked, this, ui::guard([this] { runUpdate(); }));
    connect(SBtnQSearch, &QToolButton::clicked, this, ui::guard([this] { SBtnQSearchClick(); }));
    connect(SBtnQImport, &QToolButton::clicked, this, ui::guard([this] { SBtnQImportClick(); }));
    connect(favouritesBar, &widgets::FavouritesBar::itemClicked, this,
            ui::guard([this](const QString& caption) { dxNavBarItemclick(caption); }));
    if (m_parts.statusBar)
        connect(m_parts.statusBar, &widgets::PanelStatusBar::panelDoubleClicked, this,
                ui::guard([this] { toggleMakerAddress(); }));
    if (m_parts.mdi) {
        // The mouse events of a QMdiArea arrive at its viewport, so tracking and the filter go
        // there; eventFilter() compares with the viewport too.
        m_parts.mdi->viewport()->setMouseTracking(true);
        m_parts.mdi->viewport()->installEventFilter(this);
    }

    // Creation steps
    if (m_parts.mdi)
        ui::setMdiBackground(m_parts.mdi, backgroundPicturePath());
    // Any value other than 0 counts as locked: DOCK=5 gives 1, and 1 is what FormClose() writes
    // back.
    m_lock = readDockFlag() != 0 ? 1 : 0;
    showLockState();
    // Panel 3 is shared: the update notice stands here first, and a double click on the status bar
    // swaps it out.
    if (m_parts.statusBar)
        m_parts.statusBar->setPanelText(3, autoUpdateStatusText());
}

// Makes a button of the strip. addWidget() wraps it in a QAction that governs whether it is seen,
// which is why showing and hiding go through setButtonShown() and not through the button itself.
QToolButton* MainErpStartup::addButton(const char* name, const QString& hint)
{
    auto* b = new QToolButton(toolStrip);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setMinimumSize(36, 36);
    ui::setKind(b, ui::Kind::SpeedButton);
    toolStrip->addWidget(b);
    return b;
}

// Reads the visible flag of the button's action, which holds before the window is on screen as
// well. A button that is not on the strip gives false.
bool MainErpStartup::isButtonShown(QToolButton* button) const
{
    for (QAction* a : toolStrip->actions())
        if (toolStrip->widgetForAction(a) == button)
            return a->isVisible();
    return false;
}

void MainErpStartup::setButtonShown(QToolButton* button, bool shown)
{
    // A tool bar ignores setVisible() on a widget it holds, so the action around the button is
    // looked up and switched. A button that is not on the strip changes nothing.
    for (QAction* a : toolStrip->actions())
        if (toolStrip->widgetForAction(a) == button)
            a->setVisible(shown);
}

bool MainErpStartup::sidePanelVisible() const
{
    // isHidden() tells whether the panel itself was hidden. isVisible() would also be false while
    // the main window is not shown, and SBtnClick() would then toggle the wrong way.
    return !PanelWall->isHidden();
}

void MainErpStartup::setSidePanelVisible(bool visible)
{
    PanelWall->setVisible(visible);
}

void MainErpStartup::showLockState()
{
    lockButton->setChecked(m_lock != 0);
    // A locked panel takes DOCK1.BMP, an unlocked one DOCK0.BMP. The file is looked for on each
    // call, and without it the button shows a character instead.
    const QString picture = os::programPath(m_lock ? QStringLiteral("DOCK1.BMP") : QStringLiteral("DOCK0.BMP"));
    if (QFileInfo::exists(picture))
        lockButton->setIcon(QIcon(picture));
    else
        lockButton->setText(m_lock ? QStringLiteral("鎖") : QStringLiteral("開"));
}

QString MainErpStartup::lastMenuCaption() const
{
    // Without a status bar the caption is empty: AddFavourite() then adds nothing, and
    // DeleteFavourite() asks for item 0, which is never stored.
    return m_parts.statusBar ? m_parts.statusBar->panelText(4) : QString();
}

// --- first show -----------------------------------------------------------------------------------

void MainErpStartup::FormShow()
{
    setButtonShown(SBtnQSearch, false);
    // The workshop edition shows the quote search and leaves out the updater and the program
    // folders. The other editions install a staged updater here, so that startUpdater() further
    // down starts the new one.
    const bool workshop = isWorkshopEdition();
    if (workshop)
        setButtonShown(SBtnQSearch, true);
    else
        installStagedUpdater();
    SBtn->setText(QStringLiteral("常\n用\n選\n單"));
    releaseButton->setToolTip(QStringLiteral("資\n源\n釋\n放"));
    setButtonShown(releaseButton, false);

    // A provisional title: it stays when a menu error ends the show below, and gives way to the
    // program's title once the start has come through.
    m_parts.window->setWindowTitle(QStringLiteral("Morvane100 >> "));
    // The favourites are built also when the menu fails; its error then ends the first show.
    std::exception_ptr menuFailure;
    try {
        if (m_parts.buildMenu)
            m_parts.buildMenu();
    } catch (...) {
        menuFailure = std::current_exception();
    }
    BuildFavourites();
    // The menu's error skips everything below: the program folders, the updater, the panel's
    // state, the home page and the check of the main store.
    if (menuFailure)
        std::rethrow_exception(menuFailure);

    if (!workshop) {
        try {
            createProgramFolders();
        } catch (const platform::Error& e) {
            // A program folder the user may not write to: say which, and start without its files.
            ui::showWarning(e.message() + QStringLiteral("\r\n請讓目前的使用者可以寫入程式資料夾 ") + os::programDir() +
                            QStringLiteral("；在此之前，記錄檔與修改過的報表樣式無法儲存。"));
        }
        startUpdater(false);
    }
    // A locked panel stays open from the start; otherwise it opens on request.
    setSidePanelVisible(m_lock != 0);
    // Until the home page is part of the program, the start goes on without it.
    if (ui::isFormRegistered(QStringLiteral("TFormFlow")))
        openHomePage();

    m_parts.window->setWindowTitle(core::programTitle());
    warnOfMissingMainStore();
    setButtonShown(SBtnQImport, false);
    // The import button is shown just where this marker file exists, and there the import window
    // also opens at once, without a click.
    if (os::markerExists(QStringLiteral("dblink.udl"))) {
        setButtonShown(SBtnQImport, true);
        SBtnQImportClick();
    }
}

void MainErpStartup::warnOfMissingMainStore()
{
    // New documents start in the main store; one that is gone leaves every stock document to be
    // refused at its save, so the one who can set it is told at once.
    if (!core::isAdministrator(core::sLoginUser_id, core::sLoginOrg_id))
        return;
    // A blank setting needs no query and goes straight to the warning, which then shows empty
    // brackets. For the rest, the query returns the value 1 from at most one row, so an invalid
    // result means that no such store exists.
    const QString store = core::sMain_stockid.trimmed();
    if (!store.isEmpty() &&
        dataModule()
            .connection.scalar(QStringLiteral("SELECT FIRST 1 1 FROM STOCK_ITEM WHERE STOCK_ID = ?"), {store})
            .isValid())
        return;
    ui::showWarning(QStringLiteral("主倉設定(main_stockid)的分倉代號[") + store +
                    QStringLiteral("]不存在，庫存單據將無法存檔，請至系統參數設定主倉..!"));
}

// --- favourites -----------------------------------------------------------------------------------

void MainErpStartup::BuildFavourites()
{
    // Emptied first, because this runs again after each add or delete and would otherwise list the
    // favourites twice. When the query fails, the bar stays empty.
    favouritesBar->clearItems();
    Favourites favourites(dataModule().connection);
    for (const Favourite& f : favourites.list(core::sLoginUser_id))
        favouritesBar->addItem(gb(f.caption()), gb(f.itemName), f.caption());
}

void MainErpStartup::AddFavourite()
{
    const QString caption = lastMenuCaption();
    // An item the user has already is turned down by add(), and the bar is rebuilt all the same.
    if (!caption.trimmed().isEmpty())
        Favourites(dataModule().connection).add(core::sLoginUser_id, caption);
    BuildFavourites();
}

void MainErpStartup::DeleteFavourite()
{
    if (!ui::confirm(QStringLiteral("確認刪除常用選單.?"), ui::Yes))
        return;
    // Deletes the favourite that matches the caption in panel 4, not an entry picked in the bar.
    Favourites(dataModule().connection).remove(core::sLoginUser_id, lastMenuCaption());
    BuildFavourites();
}

void MainErpStartup::dxNavBarItemclick(const QString& caption)
{
    if (m_parts.directClick)
        m_parts.directClick(caption);
}

// --- side panel -----------------------------------------------------------------------------------

void MainErpStartup::SBtnClick()
{
    // Leaves the lock alone: a panel opened unlocked closes again as soon as the mouse reaches the
    // work area.
    setSidePanelVisible(!sidePanelVisible());
}

void MainErpStartup::hideSidePanel()
{
    setSidePanelVisible(false);
    // Closing the panel by hand also releases the lock. Left at 1, the flag would be saved by
    // FormClose() and open the panel again at the next start.
    m_lock = 0;
    showLockState();
}

void MainErpStartup::toggleLock()
{
    // Changes the state in memory and the button; the ini file is written in FormClose(), and the
    // panel stays shown or hidden as it was.
    m_lock = m_lock ? 0 : 1;
    showLockState();
}

bool MainErpStartup::eventFilter(QObject* watched, QEvent* event)
{
    // Hides an unlocked panel once the mouse moves onto its edge strip or into the MDI area; a
    // locked one stays. The event is not swallowed but goes on to its widget, so work in the MDI
    // area is undisturbed.
    if ((event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) && !m_lock && sidePanelVisible() &&
        (watched == panelEdge || (m_parts.mdi && watched == m_parts.mdi->viewport())))
        setSidePanelVisible(false);
    return QObject::eventFilter(watched, event);
}

// --- tools ----------------------------------------------------------------------------------------

void MainErpStartup::runUpdate()
{
    // Installed before the start, or the old updater would run once more. With nothing staged, the
    // updater already in place is started.
    installStagedUpdater();
    ui::pause(500);
    startUpdater(true);
}

void MainErpStartup::SbtnBackUpClick()
{
    // The server backs up for the owner only: a clerk's PC connected as the clients' user asks for
    // the owner's password, unless the administrator's file is here.
    db::Connection& connection = dataModule().connection;
    // Three sources are tried in order: the administrator's file, the program's own connection,
    // and a password typed here. The first that serves ends the method.
    if (const std::optional<db::Params> owner = core::ownerConnectionParams(os::programDir())) {
        backupDatabase(*owner);
        return;
    }
    // Without a connection neither the rights nor the owner's name can be queried, so the present
    // parameters are used as they stand.
    if (!connection.connected() || core::mayChangeSchema(connection)) {
        backupDatabase(connection.params());
        return;
    }
    // MON$DATABASE is Firebird's monitoring table with one row for the current database. Its name
    // columns are padded with blanks, which must go before the name serves as a user name.
    const QString ownerName =
        connection.scalar(QStringLiteral("SELECT TRIM(MON$OWNER) FROM MON$DATABASE")).toString().trimmed();
    const std::optional<QString> password =
        ui::inputSecret(QStringLiteral("資料備份"), QStringLiteral("資料庫擁有者 %1 的密碼:").arg(ownerName));
    // Cancelling and an empty password both end here, without a backup and without a message.
    if (!password || password->isEmpty())
        return;
    db::Params params = connection.params();
    params.setValue(QStringLiteral("User_Name"), ownerName);
    params.setValue(QStringLiteral("Password"), *password);
    // The role set for the clients' user is emptied, so it is not asked for under the owner's
    // name. The new parameters go to backupDatabase() alone; the program's connection is not
    // reopened with them.
    params.setValue(QStringLiteral("RoleName"), QString());
    backupDatabase(params);
}

void MainErpStartup::openHomePage()
{
    // The home page opens into an empty work area; while a child window is open, the button does
    // nothing.
    if (m_parts.mdi && ui::mdiChildCount(m_parts.mdi) > 0)
        return;
    if (m_parts.createChildForm)
        m_parts.createChildForm(QStringLiteral("TFormFlow"), QStringLiteral("Flow"));
}

void MainErpStartup::SBtnQSearchClick()
{
    // An open window is recognised by its caption alone, so the text compared below must stay the
    // one the window carries; if the two differ, each click makes another window. A sub-window
    // without a widget is passed over.
    bool found = false;
    if (m_parts.mdi)
        for (QMdiSubWindow* sub : m_parts.mdi->subWindowList())
            if (sub->widget() && ui::captionOf(sub->widget()) == QLatin1String("app=QuotBillShow")) {
                ui::bringToFront(sub);
                found = true;
            }
    if (!found && m_parts.createChildForm)
        m_parts.createChildForm(QStringLiteral("TFormQuotBillShow"), QStringLiteral("QuotBillShow"));
}

void MainErpStartup::SBtnQImportClick()
{
    // One import window runs at a time: two would import the same bills twice.
    if (ui::raiseTopLevelForm(QStringLiteral("FormZentroSQLToTallyvo")))
        return;
    // Made without a parent, so it is a top-level window, the kind the check above looks for. It
    // is shown without blocking the main window.
    ui::Form* form = ui::createFormByClassName(QStringLiteral("TFormZentroSQLToTallyvo"), nullptr);
    form->show();
}

void MainErpStartup::openMenuEditor()
{
    // The code in the local ini is not enough: anyone can edit that file.
    if (!core::isAdministrator(core::sLoginUser_id, core::sLoginOrg_id)) {
        ui::showWarning(QStringLiteral("選單編輯限系統管理者使用..!"));
        return;
    }
    // The box starts with a placeholder that is not the code, shown masked.
    QString typed;
    const QString placeholder = QStringLiteral("00000000");
    bool ok = false;
    // A callback in the parts takes the place of the dialog: it returns whether an entry was made
    // and puts the text into typed.
    if (m_parts.inputPassword) {
        ok = m_parts.inputPassword(QStringLiteral("密碼確認"), QStringLiteral("輸入密碼"), placeholder, typed);
    } else if (const auto answer =
                   ui::inputQuery(QStringLiteral("密碼確認"), QStringLiteral("輸入密碼"), placeholder)) {
        typed = *answer;
        ok = true;
    }
    // A cancelled entry and a wrong code end alike, without a message.
    if (!ok || !menuEditorCodeMatches(typed))
        return;
    auto* editor = new TFormMenuEditor(dataModule().connection);
    ui::execModal(editor);
}

void MainErpStartup::toggleMakerAddress()
{
    if (!m_parts.statusBar)
        return;
    // Any text in panel 3 is cleared, and an empty panel gets the address. Starting from the
    // update notice, the first double click clears it, the second shows the address and the third
    // clears that; the notice does not come back in this run.
    m_parts.statusBar->setPanelText(3, m_parts.statusBar->panelText(3).isEmpty() ? makerAddress() : QString());
}

// --- close ----------------------------------------------------------------------------------------

void MainErpStartup::FormClose()
{
    // Captions are captured when the language data set is open and the marker exists. Each part
    // that may fail on a file runs guarded, so an error there does not keep the later steps of the
    // close from running.
    if (core::MorvaneDataMod && core::MorvaneDataMod->CDS_LANG_SRC.active() &&
        os::markerExists(QStringLiteral("lang_src")))
        ui::guarded([this] {
            data::ClientDataSet& capture = core::MorvaneDataMod->CDS_LANG_SRC;
            core::captureCaptions(m_parts.window, &capture);
            capture.saveToFile(os::resolveCaseInsensitive(os::programDir(), QStringLiteral("lang_src/lang_zhtw.xml")));
        });
    if (m_parts.launchedPrograms)
        closeLaunchedPrograms(m_parts.launchedPrograms());
    // Saves the lock for the next start, where the constructor reads it and FormShow() opens the
    // panel by it.
    ui::guarded([this] { writeDockFlag(m_lock); });
}

} // namespace shell

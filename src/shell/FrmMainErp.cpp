#include "shell/FrmMainErp.h"

#include "core/CaptionParams.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/MorvaneDataMod.h"
#include "platform/Errors.h"
#include "platform/db/Error.h"
#include "platform/os/IniFile.h"
#include "platform/os/Library.h"
#include "platform/os/Process.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Mdi.h"
#include "platform/widgets/Controls.h"
#include "shell/MainErpStartup.h"
#include "shell/SysMenu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace shell {

namespace {

const char* const kCaptionProperty = "menuCaption";

core::TMorvaneDataMod& dataModule()
{
    if (!core::MorvaneDataMod)
        throw platform::Error(QStringLiteral("MorvaneDataMod is not created"));
    return *core::MorvaneDataMod;
}

/// Menu texts take "&" as a mnemonic marker; captions from the table are shown as written.
QString menuText(const QString& caption)
{
    return QString(caption).replace(QLatin1Char('&'), QLatin1String("&&"));
}

/// The file part of a SYS_MENU file name: everything up to and including the extension, so that
/// arguments after it ("Tool.exe 2024/01/01") are not taken for folders.
QString fileNamePart(const QString& file, const QString& extension)
{
    const qsizetype at = file.indexOf(extension, 0, Qt::CaseInsensitive);
    return (at < 0 ? file : file.left(at + extension.size())).trimmed();
}

/// Programs and libraries named in the menu table come from the program folder only.
void refusePath(const QString& name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        ui::showWarning(QStringLiteral("檔案名稱不可包含路徑..!\r\n") + name);
        throw platform::SilentAbort();
    }
}

void warnMissing(const QString& program)
{
    ui::showWarning(QStringLiteral("請下載 ") + program + QStringLiteral(" 到 ") + os::programDir() + QLatin1Char(' '));
}

/// Restores the outside program's window of that class, or starts the program: false when it is missing.
bool raiseOrStart(const QString& windowClass, const QString& commandLine)
{
    if (os::windowExists(windowClass)) {
        os::raiseWindow(windowClass);
        return true;
    }
    const os::Command command = os::splitCommandLine(commandLine);
    return os::programExists(command.program) && os::startProgram(command.program, command.arguments);
}

int mulDiv(int number, int numerator, int denominator)
{
    return qRound(double(number) * numerator / denominator);
}

/// The dialog units of the input box: average width and height of the 52 letters.
QSize averageCharSize(const QFontMetrics& metrics)
{
    QString letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c)
        letters += QLatin1Char(c);
    return {metrics.horizontalAdvance(letters) / 52, metrics.height()};
}

} // namespace

TFormMainErp::TFormMainErp(QWidget* parent)
    : QMainWindow(parent), MDIClient(new QMdiArea(this)), statusPanels(new widgets::PanelStatusBar(this, 6)),
      FileMenu(menuBar()->addMenu(QStringLiteral("檔案")))
{
    setObjectName(QStringLiteral("FormMainErp"));
    setWindowTitle(QStringLiteral("Morvane100"));
    QApplication::setWindowIcon(ui::programIcon());
    // The update program finds the running program by this class, brings it up without taking the
    // focus before its offer, and waits for it to end before unpacking.
    auto* windowClass = new os::WindowClassServer(QStringLiteral("TFormMainErp"), this, this);
    windowClass->setRaiseHandler([this] {
        os::showUnminimised(*this);
        raise();
    });
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    ui::installMdiHooks(MDIClient);
    setCentralWidget(MDIClient);

    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    FileMenu->addAction(QStringLiteral("視窗"));
    FileMenu->addSeparator();
    m_windowListEnd = FileMenu->addSeparator();
    QAction* closeChild = FileMenu->addAction(QStringLiteral("關閉視窗"));
    closeChild->setObjectName(QStringLiteral("CloseChildItem"));
    // The child forms take Ctrl+F4 themselves; the menu only shows the key.
    closeChild->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    closeChild->setShortcutContext(Qt::WidgetShortcut);
    connect(closeChild, &QAction::triggered, MDIClient, &QMdiArea::closeActiveSubWindow);
    QAction* exit = FileMenu->addAction(QStringLiteral("結束"));
    exit->setObjectName(QStringLiteral("ExitItem"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    connect(FileMenu, &QMenu::aboutToShow, this, &TFormMainErp::updateWindowList);
    // The area loses its active child also when a window of its own (a report) comes in front: that
    // window's item stays named.
    connect(MDIClient, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub || MDIClient->subWindowList().isEmpty())
            showFrontItem();
    });

    statusPanels->setObjectName(QStringLiteral("StatusBar1"));
    const int widths[] = {200, 50, 50, 200, 200, 50};
    for (int i = 0; i < 6; ++i)
        statusPanels->setPanelWidth(i, widths[i]);
    setStatusBar(statusPanels);
    resize(1024, 700);

    MainErpParts parts;
    parts.window = this;
    parts.mdi = MDIClient;
    parts.statusBar = statusPanels;
    parts.buildMenu = [this] { BuildMenu(); };
    parts.directClick = [this](const QString& caption) { DirectClick(caption); };
    parts.createChildForm = [this](const QString& className, const QString& title) {
        CreateChildForm(className, title);
    };
    parts.launchedPrograms = [this] { return m_launched; };
    parts.inputPassword = [this](const QString& caption, const QString& prompt, const QString& defaultText,
                                 QString& value) { return InputPasswordBox(caption, prompt, defaultText, value); };
    Startup = new MainErpStartup(parts, this);

    FormMainErp = this;
    core::setMainWindowLink({[this](const QString& package, const QString& dll, const QString& cls,
                                    const QString& title) { OpenForm(package, dll, cls, title); },
                             [this](const QString& s) { DirectClick(s); }});
}

TFormMainErp::~TFormMainErp()
{
    if (FormMainErp == this) {
        FormMainErp = nullptr;
        core::setMainWindowLink({});
    }
}

void TFormMainErp::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    ui::guarded([this] { FormShow(); });
}

namespace {

const QString kWindowSection = QStringLiteral("WINDOW");
const QString kLeftKey = QStringLiteral("LEFT");
const QString kTopKey = QStringLiteral("TOP");
const QString kWidthKey = QStringLiteral("WIDTH");
const QString kHeightKey = QStringLiteral("HEIGHT");
const QString kMaximizedKey = QStringLiteral("MAXIMIZED");

QString windowIniPath()
{
    return os::programPath(QStringLiteral("MainErp.ini"));
}

} // namespace

void TFormMainErp::showAsLastLeft()
{
    // The window's own area is kept, not its frame's: the frame is the window manager's, of a size
    // not known before the window shows, and none at all without one, so that a place taken with
    // the frame and given back as the window's own moved it down by the title bar at every start.
    const os::IniFile ini(windowIniPath());
    const QRect left(ini.readInt(kWindowSection, kLeftKey), ini.readInt(kWindowSection, kTopKey),
                     ini.readInt(kWindowSection, kWidthKey), ini.readInt(kWindowSection, kHeightKey));
    if (left.width() <= 0 || left.height() <= 0) {
        // Maximised alone leaves the window at its made size where nothing manages the windows.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            setGeometry(screen->availableGeometry());
        showMaximized();
        return;
    }
    setGeometry(left);
    ui::keepWithinWorkArea(this);
    if (ini.readBool(kWindowSection, kMaximizedKey)) {
        showMaximized();
        return;
    }
    show();
    ui::keepWithinWorkArea(this); // now with its frame
}

void TFormMainErp::saveWindowPlace()
{
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    os::IniFile ini(windowIniPath());
    ini.writeInt(kWindowSection, kLeftKey, normal.x());
    ini.writeInt(kWindowSection, kTopKey, normal.y());
    ini.writeInt(kWindowSection, kWidthKey, normal.width());
    ini.writeInt(kWindowSection, kHeightKey, normal.height());
    ini.writeBool(kWindowSection, kMaximizedKey, isMaximized());
}

void TFormMainErp::FormShow()
{
    Startup->FormShow();
}

void TFormMainErp::closeEvent(QCloseEvent* event)
{
    // Each child and each window of its own asks as its own close does; one that stays keeps the program open.
    if (!ui::closeMdiChildren(MDIClient) || !ui::closeTopLevelForms()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    ui::guarded([this] { saveWindowPlace(); });
    FormClose();
}

void TFormMainErp::FormClose()
{
    Startup->FormClose();
}

// --- menu ---------------------------------------------------------------------------------------

void TFormMainErp::BuildMenu()
{
    const std::vector<MenuGroupRow> menu = loadMenu(dataModule().connection, core::sLoginUser_id, core::sLoginOrg_id);
    if (menu.empty())
        return;
    for (const MenuGroupRow& group : menu) {
        QMenu* m = menuBar()->addMenu(menuText(group.name));
        m->setObjectName(QStringLiteral("Menu%1").arg(group.itemNo));
        for (const MenuItemRow& item : group.items)
            addItem(m, core::menuItemCaption(item.itemNo, item.name), &TFormMainErp::MenuItemClick)
                ->setProperty("menuItem", true);
    }
    QMenu* about = menuBar()->addMenu(QStringLiteral("關於"));
    about->setObjectName(QStringLiteral("AboutMenu"));
    addItem(about, QStringLiteral("關於 Tallyvo"), &TFormMainErp::AboutItemClick);
    addItem(about, QStringLiteral("資料庫還原"), &TFormMainErp::RestoreItemClick);
    addItem(about, QStringLiteral("遠端幫助"), &TFormMainErp::RemoteHelpItemClick);
}

QAction* TFormMainErp::addItem(QMenu* menu, const QString& caption, void (TFormMainErp::*handler)(QAction*))
{
    QAction* item = menu->addAction(menuText(caption));
    item->setProperty(kCaptionProperty, caption);
    connect(item, &QAction::triggered, this, ui::guard([this, item, handler] { (this->*handler)(item); }));
    return item;
}

QString TFormMainErp::itemCaption(const QAction* item)
{
    return item ? item->property(kCaptionProperty).toString() : QString();
}

QList<QAction*> TFormMainErp::menuItems() const
{
    QList<QAction*> items;
    for (QAction* menuAction : menuBar()->actions())
        if (QMenu* m = menuAction->menu())
            for (QAction* item : m->actions())
                if (item->property("menuItem").toBool())
                    items << item;
    return items;
}

void TFormMainErp::DirectClick(const QString& s)
{
    const QString key = core::menuItemKey(s);
    if (key.isEmpty())
        return;
    for (QAction* item : menuItems()) {
        if (core::menuItemKey(itemCaption(item)) != key)
            continue;
        // Clicked as the menu clicks it, leaving no check mark: an item that opens a window has no
        // state to show.
        item->trigger();
    }
}

// --- dispatch -----------------------------------------------------------------------------------

void TFormMainErp::MenuItemClick(QAction* item)
{
    const QString caption = itemCaption(item);
    try {
        statusPanels->setPanelText(4, caption);
        core::TMorvaneDataMod& dm = dataModule();
        bool numeric = false;
        int itemNo = core::menuItemNumber(caption).toInt(&numeric);
        if (!numeric)
            itemNo = 0;
        logMenuClick(dm.connection, itemNo, core::sLoginUser_id, dm.LocalIP(), dm.wuid());
        const MenuTarget target = loadMenuTarget(dm.connection, itemNo);
        const QString className = QLatin1Char('T') + target.formName;
        const QString file = target.fileName;
        if (file.isEmpty()) {
            OpenForm({}, {}, className, caption);
            return;
        }
        // Each test stands on its own: a name holding two extensions runs both steps.
        const QString lower = file.toLower();
        if (lower.contains(QLatin1String(".bpl")))
            OpenForm(file.section(QLatin1Char('.'), 0, 0), file, className, caption);
        if (lower.contains(QLatin1String(".dll")))
            ShowDllForm(file);
        if (lower.contains(QLatin1String(".exe"))) {
            const QString program = fileNamePart(file, QStringLiteral(".exe"));
            refusePath(program);
            if (!m_launched.contains(className))
                m_launched << className;
            if (!raiseOrStart(className, file))
                warnMissing(program);
        }
    } catch (const db::Error& e) {
        const bool lost = e.connectionLost();
        ui::handleException(std::current_exception());
        if (lost && core::MorvaneDataMod)
            ui::guarded([] {
                core::MorvaneDataMod->connection.close();
                core::MorvaneDataMod->connection.open();
            });
    } catch (...) {
        ui::handleException(std::current_exception());
    }
}

void TFormMainErp::ShowDllForm(const QString& file)
{
    const QString name = fileNamePart(file, QStringLiteral(".dll"));
    refusePath(name);
    // "X.dll" is "libX.so" here; a library shipped as "X.so" is taken too.
    QString library = name;
    if (!QFileInfo(os::programPath(os::libraryFileName(name))).isFile()) {
        const QString plain = QFileInfo(name).completeBaseName() + QStringLiteral(".so");
        if (QFileInfo(os::programPath(plain)).isFile())
            library = plain;
    }
    os::callLibraryExport(library, QStringLiteral("ShowForm"));
}

// --- forms --------------------------------------------------------------------------------------

void TFormMainErp::OpenForm(const QString& sPackageID, const QString& sDll, const QString& sClass_Name,
                            const QString& sTitle)
{
    Q_UNUSED(sPackageID);
    Q_UNUSED(sDll);
    const QString caption = QStringLiteral("app=") + sTitle;
    bool found = false;
    for (QMdiSubWindow* sub : MDIClient->subWindowList()) {
        if (sub->widget() && ui::captionOf(sub->widget()) == caption) {
            ui::bringToFront(sub);
            found = true;
        }
    }
    if (!found)
        CreateChildForm(sClass_Name, sTitle);
    showWindowCount();
    keepInFront(ui::findMdiChild(MDIClient, caption));
}

namespace {

/// Where the focus goes in a window that comes in front: the control it had last, else its first.
QWidget* firstFocus(QWidget* form)
{
    if (QWidget* last = form->focusWidget())
        return last;
    for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain())
        if (form->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return form;
}

} // namespace

void TFormMainErp::keepInFront(QMdiSubWindow* child)
{
    if (!child)
        return;
    // Opened by a link inside another child (the home page), the click ends by giving that child the
    // focus back, which would bring it over the window just opened: the last one opened is made
    // active again once the click is over, with the focus in it.
    m_openedLast = child;
    QTimer::singleShot(0, child, [this, child] {
        if (m_openedLast != child)
            return;
        // Opened while a window of its own had the keyboard (a report's criteria), the child takes
        // the keys at once: its window comes forward with it.
        if (!isActiveWindow())
            activateWindow();
        if (MDIClient->activeSubWindow() != child)
            MDIClient->setActiveSubWindow(child);
        if (QWidget* form = child->widget(); form && !form->isAncestorOf(QApplication::focusWidget()))
            firstFocus(form)->setFocus(Qt::ActiveWindowFocusReason);
    });
}

void TFormMainErp::showWindowCount()
{
    statusPanels->setPanelText(0, QStringLiteral("共開啟%1子視窗").arg(MDIClient->subWindowList().size()));
}

void TFormMainErp::showFrontItem()
{
    // A closed window's item does not stay named: the panel follows the window in front. A window no
    // menu item opened (the home page) names none, so that no favourite is made of it.
    QMdiSubWindow* front = MDIClient->currentSubWindow();
    QString title = front && front->widget() ? ui::captionOf(front->widget()) : QString();
    if (title.startsWith(QLatin1String("app=")))
        title = title.mid(4);
    const qsizetype end = title.indexOf(QLatin1Char('>'));
    statusPanels->setPanelText(4, core::menuItemKey(title).isEmpty() || end < 0 ? QString() : title.left(end + 1));
}

void TFormMainErp::CreateChildForm(const QString& className, const QString& title)
{
    ui::Form* form = ui::createFormByClassName(className, nullptr);
    form->setCaption(QStringLiteral("app=") + title);
    if (form->kind() == ui::FormKind::MdiChild) {
        QMdiSubWindow* sub = ui::addMdiChild(MDIClient, form);
        // The area lets a child go only after its destruction has begun, so the count waits for the loop.
        connect(sub, &QObject::destroyed, this, [this] {
            QTimer::singleShot(0, this, [this] {
                showWindowCount();
                showFrontItem();
            });
        });
        showWindowCount();
        return;
    }
    form->show();
    // Opened from another window of its own (the report center), it comes in front of that one,
    // also when that window takes the focus back as the click that opened it ends.
    auto toFront = [form] {
        form->raise();
        form->activateWindow();
    };
    toFront();
    QTimer::singleShot(0, form, toFront);
}

void TFormMainErp::updateWindowList()
{
    qDeleteAll(m_windowActions);
    m_windowActions.clear();
    for (QMdiSubWindow* sub : MDIClient->subWindowList()) {
        auto* a = new QAction(menuText(sub->windowTitle()), FileMenu);
        FileMenu->insertAction(m_windowListEnd, a);
        a->setCheckable(true);
        a->setChecked(sub == MDIClient->activeSubWindow());
        connect(a, &QAction::triggered, sub, [this, sub] {
            if (sub->isMinimized())
                sub->showNormal();
            MDIClient->setActiveSubWindow(sub);
        });
        m_windowActions << a;
    }
}

// --- the fixed menu "關於" ------------------------------------------------------------------------

void TFormMainErp::AboutItemClick(QAction* item)
{
    statusPanels->setPanelText(4, itemCaption(item));
    OpenForm({}, {}, QStringLiteral("TFormAbout"), itemCaption(item));
}

void TFormMainErp::RestoreItemClick(QAction* item)
{
    startTool(item, QStringLiteral("Carnholm.exe"), QStringLiteral("TCarnholm"));
}

void TFormMainErp::RemoteHelpItemClick(QAction* item)
{
    startTool(item, QStringLiteral("TeamViewerQS.exe"), QStringLiteral("TTeamViewerQS"));
}

void TFormMainErp::startTool(QAction* item, const QString& file, const QString& windowClass)
{
    if (!os::programExists(os::splitCommandLine(file).program)) {
        warnMissing(file);
        return;
    }
    statusPanels->setPanelText(4, itemCaption(item));
    raiseOrStart(windowClass, file);
}

// --- masked input box ---------------------------------------------------------------------------

bool TFormMainErp::InputPasswordBox(const QString& caption, const QString& prompt, const QString& defaultText,
                                    QString& value)
{
    value = defaultText;
    return InputPasswordBox(caption, prompt, value);
}

bool TFormMainErp::InputPasswordBox(const QString& caption, const QString& prompt, QString& value)
{
    auto* dialog = new QDialog(this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setObjectName(QStringLiteral("PasswordBox"));
    dialog->setWindowTitle(caption);
    dialog->setFont(font());
    const QSize unit = averageCharSize(dialog->fontMetrics());
    const int x = unit.width();
    const int y = unit.height();

    auto* label = new QLabel(prompt, dialog);
    label->setObjectName(QStringLiteral("Prompt"));
    label->setWordWrap(true);
    label->setMaximumWidth(mulDiv(164, x, 4));
    label->move(mulDiv(8, x, 4), mulDiv(8, y, 8));
    label->adjustSize();

    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(QStringLiteral("Edit"));
    edit->setMaxLength(255);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    edit->setGeometry(label->x(), label->geometry().bottom() + 5, mulDiv(164, x, 4), edit->sizeHint().height());
    edit->setText(value);
    edit->selectAll();

    const int buttonTop = edit->geometry().bottom() + 15;
    const QSize buttonSize(mulDiv(50, x, 4), mulDiv(14, y, 8));
    auto* ok = new QPushButton(QStringLiteral("確定"), dialog);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    ok->setGeometry(QRect(QPoint(mulDiv(38, x, 4), buttonTop), buttonSize));
    auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setGeometry(QRect(QPoint(mulDiv(92, x, 4), buttonTop), buttonSize));
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    dialog->setFixedSize(mulDiv(180, x, 4), buttonTop + buttonSize.height() + 13);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog->move(screen->geometry().center() - dialog->rect().center());
    edit->setFocus();

    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;
    value = edit->text();
    return true;
}

} // namespace shell

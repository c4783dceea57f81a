// The main window's files beside the program, outside programs, first show and close.
#include "StartupSupport.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "platform/Errors.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Busy.h"
#include "platform/widgets/Controls.h"
#include "shell/MainErpStartup.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using startuptest::ProgramFolder;

// Puts the stub program under the given name in the folder, creating subfolders such as
// "tidelarkbk" first. A failed ASSERT_TRUE returns only from this helper, so the calling test
// carries on and fails again at its own checks.
void installStub(const ProgramFolder& folder, const QString& name)
{
    QDir().mkpath(QFileInfo(folder.file(name)).path());
    // QFile::copy refuses to overwrite, so a file already standing under the name has to go first.
    QFile::remove(folder.file(name));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOOLSTUB_PATH), folder.file(name)));
}

/// A started program needs a moment to register its window.
bool waitForWindow(const QString& windowClass)
{
    // At most 200 rounds of 50 ms, so about 10 seconds before giving up. The check comes before
    // the sleep, so a window that already exists costs no wait.
    for (int i = 0; i < 200; ++i) {
        if (os::windowExists(windowClass))
            return true;
        // Keeps this process's own events moving while it waits, since msleep blocks the thread.
        ui::processPendingEvents();
        QThread::msleep(50);
    }
    return false;
}

// The text disappears only for a key that reads as a number other than 0: "1" and "2" hide it,
// while a missing file, a missing key, "0" and "abc" show it. The last case also shows that
// section and key match in either letter case and with CRLF line ends.
TEST(StartupFiles, AutoUpdateModeShowsUnlessTheKeySaysOtherwise)
{
    ProgramFolder folder(QStringLiteral("pyrvale"));
    EXPECT_EQ(shell::autoUpdateStatusText(), QStringLiteral("自動更新模式..")); // no file
    const struct {
        const char* content;
        const char* text;
    } cases[] = {
        {"[privite]\nAUTO_UPDATE=0\n", "自動更新模式.."},   {"[privite]\nAUTO_UPDATE=1\n", ""},
        {"[privite]\nAUTO_UPDATE=abc\n", "自動更新模式.."}, // not a number reads as 0
        {"[privite]\nOTHER=1\n", "自動更新模式.."},         {"[PRIVITE]\r\nauto_update=2\r\n", ""},
    };
    for (const auto& c : cases) {
        folder.write(QStringLiteral("Pyrvale.ini"), c.content);
        EXPECT_EQ(shell::autoUpdateStatusText(), QString::fromUtf8(c.text)) << c.content;
    }
    // The loop leaves the last case's bytes in the file. Any rewrite by the reader would show here
    // as a changed line end or letter case.
    EXPECT_EQ(folder.read(QStringLiteral("Pyrvale.ini")),
              QByteArray("[PRIVITE]\r\nauto_update=2\r\n")); // never written
}

// A missing file reads as flag 0. Writing the flag must change its own key and leave the others,
// because the menu editor's code lives in the same section.
TEST(StartupFiles, DockFlagKeepsTheRestOfMainErpIni)
{
    ProgramFolder folder(QStringLiteral("dock"));
    EXPECT_EQ(shell::readDockFlag(), 0);
    folder.write(QStringLiteral("MainErp.ini"), "[BASE]\nEDITION=\nMENU_EDITOR_CODE=3980752\n");
    shell::writeDockFlag(1);
    EXPECT_EQ(shell::readDockFlag(), 1);
    EXPECT_TRUE(folder.read(QStringLiteral("MainErp.ini")).contains("MENU_EDITOR_CODE=3980752"));
}

TEST(StartupFiles, FoldersAreCreatedWithEveryMissingLevel)
{
    ProgramFolder folder(QStringLiteral("folders"));
    shell::createProgramFolders();
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("log"))).isDir());
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("rtm/modify"))).isDir()); // "rtm" was missing too
    shell::createProgramFolders();                                             // present: nothing to do
    // A file in the way cannot become a folder.
    QDir(folder.file(QStringLiteral("log"))).removeRecursively();
    folder.write(QStringLiteral("log"), "x");
    // FAIL returns from the test and throws nothing by default, so reaching it means the call
    // accepted the file in the way. The handler accepts only platform::Error; another exception
    // type fails the test.
    try {
        shell::createProgramFolders();
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create "))) << e.message().toStdString();
    }
}

// Walks through the updater's life in order: nothing there, staged copy moved over the old one,
// started, refused a second start, closed. Each step relies on the files or the running window
// left by the step before.
TEST(StartupPrograms, StagedUpdaterReplacesTheOldOneAndStartsOnce)
{
    ProgramFolder folder(QStringLiteral("updater"));
    EXPECT_FALSE(shell::installStagedUpdater()); // nothing staged
    EXPECT_FALSE(shell::startUpdater(true));     // nothing to start: the start simply fails

    // Plain text stands in for the old program, so a changed content afterwards proves the
    // replacement without comparing whole binaries.
    folder.write(QStringLiteral("tidelark"), "old copy");
    installStub(folder, QStringLiteral("tidelarkbk/tidelark"));
    EXPECT_TRUE(shell::installStagedUpdater());
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("tidelarkbk/tidelark"))));
    EXPECT_NE(folder.read(QStringLiteral("tidelark")), QByteArray("old copy"));

    ASSERT_TRUE(shell::startUpdater(true));
    // The second start is refused because the window exists, so the window must be up before that
    // is tried. Without the wait the refusal would depend on how fast the program starts.
    ASSERT_TRUE(waitForWindow(QStringLiteral("TFormTidelark")));
    EXPECT_FALSE(shell::startUpdater(false)); // its window runs: no second copy
    // The stub logs its argument list: startUpdater(true) passes one argument, "h". A second copy
    // would have added a line and broken the comparison.
    EXPECT_EQ(folder.read(QStringLiteral("tidelark.log")).trimmed(), QByteArray("[\"h\"]"));

    // The close asks it to end and waits for it.
    shell::closeLaunchedPrograms({QStringLiteral("TFormTidelark"), QStringLiteral("TFormNotRunning")});
    // Checked once with no waiting loop, so closeLaunchedPrograms may return only after the window
    // is gone. The second class name in its list has no window and must be passed over without
    // trouble.
    EXPECT_FALSE(os::windowExists(QStringLiteral("TFormTidelark")));
    EXPECT_TRUE(folder.read(QStringLiteral("tidelark.log")).contains("close"));
}

TEST(StartupPrograms, MenuEditorCodeIsASetting)
{
    ProgramFolder folder(QStringLiteral("code"));
    EXPECT_FALSE(shell::menuEditorCodeMatches(QStringLiteral("3980752"))); // no setting, no entry
    folder.write(QStringLiteral("MainErp.ini"), "[BASE]\nMENU_EDITOR_CODE=3980752\n");
    EXPECT_TRUE(shell::menuEditorCodeMatches(QStringLiteral("3980752")));
    // The code has to match as exact text: one digit short, one digit more and a leading space are
    // all refused, so the input is neither trimmed nor compared by prefix.
    for (const char* wrong : {"", "398075", "39807520", " 3980752", "00000000"})
        EXPECT_FALSE(shell::menuEditorCodeMatches(QString::fromLatin1(wrong))) << wrong;
}

/// A main window of plain parts with the start-up attached.
struct MainWindow {
    // Declaration order matters here. The window comes first because the next two members take it
    // as parent, and it deletes them as a Qt parent does. The start-up comes last, so it is
    // destroyed before the widgets, the log and the values its callbacks read.
    QMainWindow window;
    QMdiArea* mdi = new QMdiArea(&window);
    widgets::PanelStatusBar* status = new widgets::PanelStatusBar(&window, 6);
    // Collects the callbacks in the order they are called, so tests can check both what was asked
    // for and what came first.
    QStringList log;
    QStringList launched;
    std::function<void()> menu;
    // A null string stands for cancelling the password box. An empty but non-null string would
    // count as typed input, hence isNull and not isEmpty below.
    QString typedCode;
    std::unique_ptr<shell::MainErpStartup> startup;

    MainWindow()
    {
        window.setCentralWidget(mdi);
        window.setStatusBar(status);
        shell::MainErpParts parts;
        parts.window = &window;
        parts.mdi = mdi;
        parts.statusBar = status;
        // The entry is logged before the hook runs, so a hook that throws still leaves its "menu"
        // entry. An empty std::function would throw when called, which is why it is tested first.
        parts.buildMenu = [this] {
            log << QStringLiteral("menu");
            if (menu)
                menu();
        };
        parts.createChildForm = [this](const QString& cls, const QString& title) { log << cls + '/' + title; };
        // The list is read when the callback runs, so a test can fill it long after the start-up
        // was built.
        parts.launchedPrograms = [this] { return launched; };
        parts.inputPassword = [this](const QString& caption, const QString& prompt, const QString& def,
                                     QString& value) {
            log << caption + '/' + prompt + '/' + def;
            if (typedCode.isNull())
                return false;
            value = typedCode;
            return true;
        };
        startup = std::make_unique<shell::MainErpStartup>(parts);
    }
};

TEST(StartupWindow, FirstShowOfTheOrdinaryEdition)
{
    ProgramFolder folder(QStringLiteral("firstshow"));
    folder.write(QStringLiteral("MainErp.ini"), "[BASE]\nDOCK=1\n");
    folder.write(QStringLiteral("Pyrvale.ini"), "[privite]\nAUTO_UPDATE=1\n");
    installStub(folder, QStringLiteral("tidelark"));
    startuptest::DataModule module(folder, testsupport::freshDatabase(QStringLiteral("startup_show")));
    module.dm().connection.exec(QStringLiteral("INSERT INTO EMPLOYEE_MENU (EMPLOYEE_ID, ITEM_NO) VALUES ('SA', 15)"));
    core::sCorp_title = QStringLiteral("泰利沃商行");

    MainWindow w;
    // The flag is already read from MainErp.ini when the start-up is constructed, before the first
    // show.
    EXPECT_EQ(w.startup->lockFlag(), 1);
    EXPECT_TRUE(w.status->panelText(3).isEmpty());
    w.startup->FormShow();
    EXPECT_EQ(w.log, QStringList{QStringLiteral("menu")});
    EXPECT_EQ(w.startup->favouritesBar->itemCount(), 1);
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("rtm/modify"))).isDir());
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("log"))).isDir());
    EXPECT_TRUE(w.startup->sidePanelVisible()); // locked open
    EXPECT_FALSE(w.startup->isButtonShown(w.startup->SBtnQSearch));
    EXPECT_FALSE(w.startup->isButtonShown(w.startup->SBtnQImport));
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Harrowby商用整合管理系統[泰利沃商行]"));
    EXPECT_TRUE(waitForWindow(QStringLiteral("TFormTidelark")));
    // The start at first show passes no argument, so the stub logs an empty list, unlike
    // startUpdater(true), which logs "h".
    EXPECT_EQ(folder.read(QStringLiteral("tidelark.log")).trimmed(), QByteArray("[]")); // no argument at start

    // Side panel: unlock, then a mouse move over the client area hides it; the close keeps the flag.
    w.startup->lockButton->click();
    EXPECT_EQ(w.startup->lockFlag(), 0);
    QEvent enter(QEvent::Enter);
    // The mouse is imitated by an Enter event sent to the viewport, the widget that covers the
    // client area of a QMdiArea. sendEvent delivers it before returning, so the panel can be
    // checked at once.
    QCoreApplication::sendEvent(w.mdi->viewport(), &enter);
    EXPECT_FALSE(w.startup->sidePanelVisible());
    w.startup->SBtn->click();
    EXPECT_TRUE(w.startup->sidePanelVisible());

    // Status bar double click toggles the maker's address.
    emit w.status->panelDoubleClicked(2);
    EXPECT_EQ(w.status->panelText(3), shell::makerAddress());
    // The double click works on panel 2 as well as on panel 3, while the text appears in panel 3
    // both times.
    emit w.status->panelDoubleClicked(3);
    EXPECT_TRUE(w.status->panelText(3).isEmpty());

    // Close: the launched programs are asked to end, DOCK written.
    w.launched = {QStringLiteral("TFormTidelark")};
    w.startup->FormClose();
    EXPECT_FALSE(os::windowExists(QStringLiteral("TFormTidelark")));
    // The file started with DOCK=1 and the lock was released above, so reading 0 proves that the
    // close wrote the flag.
    EXPECT_EQ(shell::readDockFlag(), 0);
}

TEST(StartupWindow, AFolderThatCannotBeCreatedIsNamedAndTheStartGoesOn)
{
    ProgramFolder folder(QStringLiteral("readonly"));
    folder.write(QStringLiteral("log"), "a file where the folder belongs"); // fails even for root
    startuptest::DataModule module(folder, testsupport::freshDatabase(QStringLiteral("startup_readonly")));
    MainWindow w;
    testsupport::DialogScript script;
    // The expected box must be listed before FormShow, which raises it while running. Its text is
    // the error's own message, then CRLF, then the request naming the program folder.
    script.expectMessage(QStringLiteral("Cannot create ") + folder.file(QStringLiteral("log")) +
                         QStringLiteral("\r\n請讓目前的使用者可以寫入程式資料夾 ") + folder.path());
    w.startup->FormShow();
    EXPECT_EQ(script.pending(), 0);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::Icon::Warning);
    // The title is set although a folder failed, so FormShow reports the error and does not let it
    // end the start.
    EXPECT_TRUE(w.window.windowTitle().startsWith(QStringLiteral("Harrowby商用整合管理系統["))); // not stuck
}

// With this EDITION value the quick search button is shown, the log folder is not created and the
// staged updater stays where it is. The ordinary edition's first show does the opposite for the
// button and the folder.
TEST(StartupWindow, WorkshopEditionSkipsFoldersAndUpdater)
{
    ProgramFolder folder(QStringLiteral("workshop"));
    folder.write(QStringLiteral("MainErp.ini"), "[BASE]\nEDITION=Ostrovane\n");
    installStub(folder, QStringLiteral("tidelark"));
    installStub(folder, QStringLiteral("tidelarkbk/tidelark"));
    startuptest::DataModule module(folder, testsupport::freshDatabase(QStringLiteral("startup_workshop")));

    MainWindow w;
    w.startup->FormShow();
    EXPECT_TRUE(w.startup->isButtonShown(w.startup->SBtnQSearch));
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("log"))));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("tidelarkbk/tidelark")))); // not copied
    // No DOCK key was written, so the flag reads 0 and the panel starts closed.
    EXPECT_FALSE(w.startup->sidePanelVisible());

    // Quick quotation: its form belongs to the workshop's own programs.
    w.startup->SBtnQSearch->click();
    EXPECT_EQ(w.log.last(), QStringLiteral("TFormQuotBillShow/QuotBillShow"));
}

TEST(StartupWindow, AFailedMenuStillBuildsTheFavouritesAndStopsTheRest)
{
    ProgramFolder folder(QStringLiteral("menufail"));
    startuptest::DataModule module(folder, testsupport::freshDatabase(QStringLiteral("startup_menufail")));
    module.dm().connection.exec(QStringLiteral("INSERT INTO EMPLOYEE_MENU (EMPLOYEE_ID, ITEM_NO) VALUES ('SA', 16)"));
    MainWindow w;
    w.menu = [] { throw platform::Error(QStringLiteral("menu failed")); };
    // The menu's error leaves FormShow, but the favourites bar is filled on the way out. The
    // missing log folder shows that the folder step, which follows the menu, was not reached.
    EXPECT_THROW(w.startup->FormShow(), platform::Error);
    EXPECT_EQ(w.startup->favouritesBar->itemCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("log"))));
}

TEST(StartupWindow, MenuEditorOpensOnlyForTheCode)
{
    ProgramFolder folder(QStringLiteral("editor-entry"));
    folder.write(QStringLiteral("MainErp.ini"), "[BASE]\nMENU_EDITOR_CODE=3980752\n");
    startuptest::DataModule module(folder, testsupport::freshDatabase(QStringLiteral("startup_editor")));
    MainWindow w;

    testsupport::DialogScript script; // any box or dialog not listed fails the test
    // The code alone is not enough: anyone can edit the ini file.
    core::sLoginUser_id = QStringLiteral("E100");
    core::sLoginOrg_id = QStringLiteral("CLERK");
    // The right code is offered on purpose, so the refusal below can come only from who is logged
    // in.
    w.typedCode = QStringLiteral("3980752");
    script.expectMessage(QStringLiteral("選單編輯限系統管理者使用..!"));
    w.startup->openMenuEditor();
    // The password callback logs itself before it answers, so an empty log proves that the box was
    // never asked. FormShow is not called in this test, so no "menu" entry can be there either.
    EXPECT_TRUE(w.log.isEmpty()) << "no code is asked";
    core::sLoginUser_id = QStringLiteral("SA");

    // The cancelled and the wrong attempt list no dialog with the script, so an editor opened by
    // either of them would fail the test.
    w.typedCode = QString(); // cancel
    w.startup->openMenuEditor();
    w.typedCode = QStringLiteral("1234567");
    w.startup->openMenuEditor();
    EXPECT_EQ(w.log.first(), QStringLiteral("密碼確認/輸入密碼/00000000"));

    w.typedCode = QStringLiteral("3980752");
    // The handler runs inside openMenuEditor and captures this variable by reference, so it must
    // outlive that call.
    bool opened = false;
    script.expectDialog(QStringLiteral("FormMenuEditor"), [&](QDialog&) {
        opened = true;
        return 0;
    });
    w.startup->openMenuEditor();
    EXPECT_TRUE(opened);
}

} // namespace

// The About box and the menu editor as a user meets them. With TALLYVO_SCREENSHOTS set to a
// folder, each window is also saved there as a picture.
#include "StartupSupport.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/upgrade/Upgrade.h"
#include "core/upgrade/WorkTableShapes.h"
#include "platform/db/Connection.h"
#include "platform/os/IniFile.h"
#include "platform/ui/Busy.h"
#include "platform/widgets/Controls.h"
#include "shell/FrmAbout.h"
#include "shell/FrmMainErp.h"
#include "shell/FrmMenuEditor.h"
#include "shell/MainErpStartup.h"
#include "shell/MenuClass.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Does nothing unless TALLYVO_SCREENSHOTS is set, so ordinary runs write no files.
void screenshot(QWidget& w, const char* name)
{
    const QString dir = qEnvironmentVariable("TALLYVO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Lets pending layout and paint events run first, otherwise the picture could show a
    // half-built window.
    ui::processPendingEvents();
    w.grab().save(dir + '/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

TEST(AboutBox, ShowsTheVersionAndTunesTheDatabase)
{
    db::Connection c(testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("about"))));
    // The index must be missing at the start, or its presence further down would prove nothing
    // about the button.
    ASSERT_FALSE(c.indexExists(QStringLiteral("IX_CUSTSALE_DET1")));
    // Created on the heap without a matching delete, because closing the box through its OK button
    // frees it, which the end of the test checks.
    auto* about = new shell::TFormAbout(nullptr, &c);
    about->create();
    about->show();
    EXPECT_TRUE(about->LabelVersion->text().startsWith(QStringLiteral(" Ver ")));
    // Three dots mean a version of four parts, as in 1.2.3.4.
    EXPECT_EQ(about->LabelVersion->text().count('.'), 3);
    screenshot(*about, "about");

    // Only an administrator tunes the database.
    core::sLoginUser_id = QStringLiteral("E100");
    core::sLoginOrg_id = QStringLiteral("CLERK");
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("索引更新限系統管理者執行..!"));
        about->tuneUpButton->click();
    }
    EXPECT_FALSE(c.indexExists(QStringLiteral("IX_CUSTSALE_DET1")));
    // The organisation is still CLERK, so the user id SA alone is enough to pass as administrator.
    core::sLoginUser_id = QStringLiteral("SA");
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("索引更新完成..!"));
        about->tuneUpButton->click();
    }
    EXPECT_TRUE(c.indexExists(QStringLiteral("IX_CUSTSALE_DET1")));
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("索引更新完成..!"));
        about->tuneUpButton->click(); // again: nothing to do, the same message
    }
    // A QPointer turns null when its object is destroyed, so it can be asked after the raw pointer
    // has become invalid.
    QPointer<shell::TFormAbout> watch(about);
    about->okButton->click();
    // A deleteLater() is carried out by an event loop, and none runs here, so the deferred deletes
    // are flushed by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull()); // closing frees it
}

// Needs a real server, since the point is what the database lets a user with only the client role
// do. Two connections share one database: the owner prepares and inspects it, the clerk's is the
// one the About box works with.
TEST(AboutBox, AtAClerksPCTheTuneUpLeavesTheStructureToTheAdministrator)
{
    if (testsupport::serverHost().isEmpty())
        GTEST_SKIP() << "no test server";
    const QString path = testsupport::upgradedDatabase(QStringLiteral("about-clerk"));
    db::Connection owner(testsupport::serverParams(path));
    // The upgraded database already has this index. Dropping it gives the tune-up something to
    // create, and lets the last check show that it did not.
    owner.exec(QStringLiteral("DROP INDEX IX_CUSTSALE_DET1"));
    const QString password = testsupport::createServerUser(QStringLiteral("TALLYVO_ABOUT_CLERK"));
    owner.exec(QStringLiteral("GRANT %1 TO USER TALLYVO_ABOUT_CLERK").arg(QLatin1String(core::kClientRole)));
    db::Params params = testsupport::serverParams(path, QStringLiteral("TALLYVO_ABOUT_CLERK"), password);
    // The role has to be named when connecting as well: a role that is merely granted is not
    // active in the session by itself.
    params.setValue(QStringLiteral("RoleName"), QLatin1String(core::kClientRole));
    db::Connection clerk(params);

    auto* about = new shell::TFormAbout(nullptr, &clerk);
    about->create();
    about->show();
    // SA passes the program's own administrator check, so what stops the tune-up here is the
    // clerk's database connection and not the login name.
    core::sLoginUser_id = QStringLiteral("SA");
    {
        testsupport::DialogScript script;
        script.expectMessage(core::askAdministratorToUpgrade());
        about->tuneUpButton->click();
    }
    EXPECT_FALSE(owner.indexExists(QStringLiteral("IX_CUSTSALE_DET1")));
    // The box was never closed through OK, so the test frees it itself.
    delete about;
}

// Reads one column from top to bottom as text. Every row must hold an item in that column, since
// the item is used without a null check.
QStringList column(QTableWidget* grid, int col)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, col)->text();
    return out;
}

TEST(MenuEditor, EditsOfTheGridsReachTheDatabase)
{
    db::Connection c(testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("menu_editor"))));
    shell::MenuClassStore store(c);
    // Stores one row the way the editor would: prepare() sets the values that depend on the level,
    // then save() gets an empty former code, which marks the row as new.
    const auto add = [&](const char* id, const char* name, int level, const char* parent) {
        shell::MenuClassRow r;
        r.itemId = QString::fromLatin1(id);
        r.itemName = QString::fromUtf8(name);
        r.mainItem = QString::fromLatin1(parent);
        r.fileName = QStringLiteral("Sales.bpl");
        r.formName = QStringLiteral("FormCustSale");
        r.classType = QStringLiteral("0");
        r.kind = QStringLiteral("0");
        r.uYn = QStringLiteral("Y");
        r.wuYn = QStringLiteral("N");
        shell::MenuClassStore::prepare(r, level);
        store.save(r, {});
    };
    add("A1", "銷貨作業", 0, "");
    add("A2", "進貨作業", 0, "");
    add("B01", "銷貨單據維護", 1, "A1");
    add("B02", "銷退單據維護", 1, "A1");
    add("C001", "銷貨明細表", 2, "B01");

    shell::TFormMenuEditor editor(c);
    editor.create();
    editor.show();
    ui::processPendingEvents();
    // With nothing clicked yet, the first row of each grid decides what the next one shows: A1
    // brings B01 and B02, and B01 brings C001. The code is in column 1 of the main grid and in
    // column 2 of the other two.
    EXPECT_EQ(column(editor.mainMenuGrid, 1), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    EXPECT_EQ(column(editor.subMenuGrid, 2), (QStringList{QStringLiteral("B01"), QStringLiteral("B02")}));
    EXPECT_EQ(column(editor.itemMenuGrid, 2), QStringList{QStringLiteral("C001")});
    screenshot(editor, "menu_editor");

    // A sub-menu's code typed over: the stored row changes, its child follows.
    editor.subMenuGrid->item(0, 2)->setText(QStringLiteral("B09"));
    ui::processPendingEvents();
    EXPECT_FALSE(store.find(QStringLiteral("B01")));
    shell::MenuClassRow moved;
    ASSERT_TRUE(store.find(QStringLiteral("B09"), &moved));
    EXPECT_EQ(moved.itemName, QStringLiteral("銷貨單據維護"));
    // C001 hangs below its parent by code, so it would be orphaned if the change of code did not
    // reach it too.
    EXPECT_EQ(store.children(QStringLiteral("B09")).size(), 1u);
    // Typed again: the row is found by the code it has now.
    editor.subMenuGrid->item(0, 3)->setText(QStringLiteral("銷貨單"));
    ui::processPendingEvents();
    ASSERT_TRUE(store.find(QStringLiteral("B09"), &moved));
    EXPECT_EQ(moved.itemName, QStringLiteral("銷貨單"));

    // The check box stores "N" at one click.
    editor.subMenuGrid->item(0, 0)->setCheckState(Qt::Unchecked);
    ui::processPendingEvents();
    store.find(QStringLiteral("B09"), &moved);
    EXPECT_EQ(moved.uYn, QStringLiteral("N"));

    // A new main menu is written once it has its code.
    editor.newRow(0);
    const int last = editor.mainMenuGrid->rowCount() - 1;
    editor.mainMenuGrid->item(last, 2)->setText(QStringLiteral("其他"));
    // The name alone stores nothing: the new row is in the grid, yet the table still has only A1
    // and A2. The code typed next completes it, and the name typed earlier is saved along with it.
    EXPECT_EQ(store.mainMenus().size(), 2u);
    editor.mainMenuGrid->item(last, 1)->setText(QStringLiteral("A3"));
    ui::processPendingEvents();
    shell::MenuClassRow a3;
    ASSERT_TRUE(store.find(QStringLiteral("A3"), &a3));
    EXPECT_EQ(a3.itemName, QStringLiteral("其他"));
    EXPECT_EQ(a3.mainItem, QStringLiteral("*"));

    // Deleting B02 after the question: gone, also when the grids are read again.
    editor.mainMenuGrid->setCurrentCell(0, 1);
    // Looked up by code, so the test does not depend on where the earlier edits left the row.
    const int b02 = int(column(editor.subMenuGrid, 2).indexOf(QStringLiteral("B02")));
    ASSERT_GE(b02, 0);
    editor.subMenuGrid->setCurrentCell(b02, 2);
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("確定刪除該筆資料"), ui::Yes);
        editor.deleteRow(1);
        // No is the default, so pressing Enter by habit keeps the row.
        EXPECT_EQ(script.messages().at(0).defaultButton, ui::No);
    }
    EXPECT_FALSE(store.find(QStringLiteral("B02")));
    // Showing the form again reads the grids from the database, so a row removed from the grid
    // alone would come back here.
    editor.FormShow();
    editor.mainMenuGrid->setCurrentCell(0, 1);
    EXPECT_EQ(column(editor.subMenuGrid, 2), QStringList{QStringLiteral("B09")});
    screenshot(editor, "menu_editor_after");

    // Export and import say what they did; an import without its file says which file is missing.
    startuptest::ProgramFolder folder(QStringLiteral("menu-editor"));
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("找不到匯入檔案..!"));
    editor.importMenus();
    script.expectMessage(QStringLiteral("選單資料已匯出"));
    editor.exportMenus();
    // Five rows are left at this point: A1, A2, A3, B09 and C001. The import counts them all
    // although each one is already in the table.
    const int rows = c.scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_CLASS")).toInt();
    script.expectMessage(QStringLiteral("已匯入 %1 筆選單資料").arg(rows));
    editor.importMenus();
    // Zero pending means that every expected message was really shown.
    EXPECT_EQ(script.pending(), 0);
}

} // namespace

namespace {

// Runs the real main window from start to close. The ini file, the database and one favourite must
// be in place before the window is constructed, since the checks right after show() already depend
// on them.
TEST(MainWindowStartup, TheRealWindowShowsTheStripAndKeepsFavourites)
{
    startuptest::ProgramFolder folder(QStringLiteral("real-window"));
    folder.write(QStringLiteral("MainErp.ini"), "[BASE]\nDOCK=1\n");
    startuptest::DataModule module(folder, testsupport::freshDatabase(QStringLiteral("real_window")),
                                   QStringLiteral("sa"));
    core::sLoginOrg_id = QStringLiteral("ADMIN");
    // Stored directly in the table, so the single item on the bar shows that the window loads
    // saved favourites at startup.
    module.dm().connection.exec(QStringLiteral("INSERT INTO EMPLOYEE_MENU (EMPLOYEE_ID, ITEM_NO) VALUES ('sa', 15)"));

    auto window = std::make_unique<shell::TFormMainErp>();
    window->show();
    ui::processPendingEvents();
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Harrowby商用整合管理系統[")));
    EXPECT_EQ(window->Startup->favouritesBar->itemCount(), 1);
    EXPECT_TRUE(window->Startup->sidePanelVisible());
    EXPECT_FALSE(window->Startup->isButtonShown(window->Startup->SBtnQSearch));
    EXPECT_FALSE(window->Startup->isButtonShown(window->Startup->SBtnQImport));
    EXPECT_TRUE(window->Startup->isButtonShown(window->Startup->SbtnBackUp));
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("rtm/modify"))).isDir());
    screenshot(*window, "main_window");

    // The last item clicked becomes a favourite; the close writes the lock state and the window's size.
    window->statusPanels->setPanelText(4, QStringLiteral("16<商品單位維護>"));
    window->Startup->addFavouriteButton->click();
    EXPECT_EQ(window->Startup->favouritesBar->itemCount(), 2);
    // DOCK was 1 in the ini file, so one click on the lock must leave 0 there after the close.
    window->Startup->lockButton->click();
    window->close();
    // Opened only after close(), because the closing is what writes the values.
    const os::IniFile ini(folder.file(QStringLiteral("MainErp.ini")));
    EXPECT_EQ(ini.readString(QStringLiteral("BASE"), QStringLiteral("DOCK")), QStringLiteral("0"));
    // normalGeometry() is the size of the window when it is not maximised, so the check holds in
    // either state. The unique_ptr keeps the closed window alive for it.
    EXPECT_EQ(ini.readInt(QStringLiteral("WINDOW"), QStringLiteral("WIDTH")), window->normalGeometry().width());
}

} // namespace

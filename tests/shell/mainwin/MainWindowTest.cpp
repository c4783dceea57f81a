// The main window against the fixture database: the menu a user sees, the dispatcher, form opening.
#include "TestDataForm.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/MorvaneDataMod.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/Mdi.h"
#include "platform/widgets/Controls.h"
#include "shell/FrmMainErp.h"
#include "shell/SysMenu.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

/// A business form stand-in: an MDI child.
class TFormProdItem : public ui::Form {
  public:
    using ui::Form::Form;
};
TALLYVO_REGISTER_FORM(TFormProdItem);

/// A report-like form: a window of its own, created anew at every opening.
class TFormReportStub : public ui::Form {
  public:
    explicit TFormReportStub(QWidget* owner) : ui::Form(owner, ui::FormKind::TopLevel) {}
};
TALLYVO_REGISTER_FORM(TFormReportStub);

class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("mainwin_") + name, QString(),
                                                                QStringLiteral("sa"), QStringLiteral("ADMIN"));
        dir = session->dir();
        dbPath = session->database();
    }

    void TearDown() override
    {
        window.reset();
        session.reset();
    }

    db::Connection& conn() { return session->connection(); }

    shell::TFormMainErp& openWindow()
    {
        window = std::make_unique<shell::TFormMainErp>();
        window->BuildMenu();
        return *window;
    }

    /// Top-level menus and their item captions, as the menu bar shows them.
    std::vector<std::pair<QString, QStringList>> menuBar() const
    {
        std::vector<std::pair<QString, QStringList>> out;
        for (QAction* a : window->menuBar()->actions()) {
            QStringList items;
            if (a->menu() && a->menu() != window->FileMenu)
                for (QAction* i : a->menu()->actions())
                    items << shell::TFormMainErp::itemCaption(i);
            out.emplace_back(a->text(), items);
        }
        return out;
    }

    QAction* item(const QString& caption) const
    {
        for (QAction* a : window->findChildren<QAction*>())
            if (shell::TFormMainErp::itemCaption(a) == caption)
                return a;
        ADD_FAILURE() << "no menu item " << caption.toStdString();
        return nullptr;
    }

    QStringList childCaptions() const
    {
        QStringList out;
        for (QMdiSubWindow* sub : window->MDIClient->subWindowList())
            out << ui::captionOf(sub->widget());
        return out;
    }

    QList<int> loggedItems()
    {
        db::Query q(conn(),
                    QStringLiteral("SELECT SYS_NO, CR_USER, CR_DATETIME FROM LOGIN_STORY ORDER BY CR_DATETIME"));
        q.open();
        QList<int> out;
        while (q.next()) {
            EXPECT_EQ(q.asString(1), core::sLoginUser_id);
            EXPECT_EQ(q.asString(2).size(), 19); // yyyy/mm/dd hh:nn:ss
            out << q.asInteger(0);
        }
        return out;
    }

    void addMenuRow(int itemNo, const QString& name, int parent, const QString& form, const QVariant& file)
    {
        conn().exec(QStringLiteral("INSERT INTO SYS_MENU (ITEM_NO, ITEM_NAME, PARENT_NO, SEQ, U_YN, WINFORMNAME, "
                                   "WINFILENAME) VALUES (?, ?, ?, ?, 'Y', ?, ?)"),
                    {itemNo, name, parent, itemNo, form, file});
    }

    QString dir;
    QString dbPath;
    std::unique_ptr<testsupport::ProgramSession> session;
    std::unique_ptr<shell::TFormMainErp> window;
};

TEST_F(MainWindow, AdministratorSeesEveryEnabledItemInNumberOrder)
{
    openWindow();
    const auto bar = menuBar();
    // "檔案" first, then the enabled groups of the shipped table, then "關於".
    ASSERT_GE(bar.size(), 3u);
    EXPECT_EQ(bar.front().first, QStringLiteral("檔案"));
    EXPECT_EQ(bar.back().first, QStringLiteral("關於"));
    EXPECT_EQ(bar.back().second, (QStringList{"關於 Tallyvo", "資料庫還原", "遠端幫助"}));

    const int groups = conn().scalar("SELECT COUNT(*) FROM SYS_MENU WHERE PARENT_NO = 0 AND U_YN = 'Y'").toInt();
    const int items = conn()
                          .scalar("SELECT COUNT(*) FROM SYS_MENU i WHERE i.PARENT_NO <> 0 AND i.U_YN = 'Y' AND EXISTS "
                                  "(SELECT 1 FROM SYS_MENU g WHERE g.ITEM_NO = i.PARENT_NO AND g.PARENT_NO = 0 "
                                  "AND g.U_YN = 'Y')")
                          .toInt();
    EXPECT_EQ(int(bar.size()), groups + 2);
    EXPECT_EQ(window->menuItems().size(), items);
    EXPECT_GT(items, 20);

    // Disabled groups (維修系統, 生產管理) are hidden; the first group lists its items by number.
    for (const auto& [title, captions] : bar)
        EXPECT_NE(title, QStringLiteral("維修系統"));
    EXPECT_EQ(bar[1].first, QStringLiteral("基本資料"));
    EXPECT_EQ(bar[1].second.front(), QStringLiteral("15<商品分類維護>"));
    int previous = 0;
    for (const QString& c : bar[1].second) {
        EXPECT_GT(c.section('<', 0, 0).toInt(), previous) << c.toStdString();
        previous = c.section('<', 0, 0).toInt();
    }
}

TEST_F(MainWindow, RoleSeesItsBrowsableItemsInSeqOrderAndEveryEnabledGroup)
{
    core::sLoginUser_id = QStringLiteral("A01");
    core::sLoginOrg_id = QStringLiteral("CLERK");
    const char* rights[][2] = {{"26", "1"}, {"29", "1"}, {"17", "0"}, {"15", "1"}};
    for (const auto& r : rights)
        conn().exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_BROWSE) VALUES ('CLERK', ?, ?)"),
                    {QString::fromLatin1(r[0]).toInt(), QString::fromLatin1(r[1]).toInt()});
    conn().exec(QStringLiteral("UPDATE SYS_MENU SET U_YN = 'N' WHERE ITEM_NO = 15"));
    conn().exec(QStringLiteral("UPDATE SYS_MENU SET SEQ = 0 WHERE ITEM_NO = 29"));
    openWindow();

    QStringList all;
    int emptyGroups = 0;
    for (const auto& [title, captions] : menuBar()) {
        all += captions;
        emptyGroups += captions.isEmpty() && title != QStringLiteral("檔案");
    }
    all.removeAll(QStringLiteral("關於 Tallyvo"));
    all.removeAll(QStringLiteral("資料庫還原"));
    all.removeAll(QStringLiteral("遠端幫助"));
    EXPECT_EQ(all, (QStringList{"29<商品庫存總覽>", "26<廠商基本資料維護>"}));
    const int groups = conn().scalar("SELECT COUNT(*) FROM SYS_MENU WHERE PARENT_NO = 0 AND U_YN = 'Y'").toInt();
    EXPECT_EQ(emptyGroups, groups - 1);
}

TEST_F(MainWindow, TheProgramOffersOnlyItemsItCanOpen)
{
    // A row whose form this build does not have, and which names no file, could only fail.
    addMenuRow(900, QStringLiteral("測試表單"), 1, QStringLiteral("FormTestData"), {});
    addMenuRow(901, QStringLiteral("沒有的表單"), 1, QStringLiteral("FormNoSuchForm"), {});
    addMenuRow(902, QStringLiteral("外部程式"), 1, QStringLiteral("TFormNoSuchTool"), QStringLiteral("tool.exe"));
    shell::offerOpenableItemsOnly(true);
    openWindow();
    shell::offerOpenableItemsOnly(false);
    QStringList all;
    for (const auto& [title, captions] : menuBar())
        all += captions;
    EXPECT_TRUE(all.contains(QStringLiteral("900<測試表單>")));
    EXPECT_FALSE(all.contains(QStringLiteral("901<沒有的表單>")));
    EXPECT_TRUE(all.contains(QStringLiteral("902<外部程式>")));
}

TEST_F(MainWindow, NoTopLevelRowMeansNoMenuAtAll)
{
    conn().exec(QStringLiteral("DELETE FROM SYS_MENU WHERE PARENT_NO = 0"));
    openWindow();
    ASSERT_EQ(menuBar().size(), 1u);
    EXPECT_EQ(menuBar().front().first, QStringLiteral("檔案"));
}

TEST_F(MainWindow, ClickLogsOpensAndSecondClickBringsTheWindowForward)
{
    openWindow();
    window->show();
    QAction* prodItem = item(QStringLiteral("15<商品分類維護>"));
    prodItem->trigger();
    ASSERT_EQ(childCaptions(), QStringList{"app=15<商品分類維護>"});
    EXPECT_EQ(window->statusPanels->panelText(0), QStringLiteral("共開啟1子視窗"));
    EXPECT_EQ(window->statusPanels->panelText(4), QStringLiteral("15<商品分類維護>"));
    QMdiSubWindow* sub = window->MDIClient->subWindowList().front();
    EXPECT_EQ(sub->widget()->objectName(), QStringLiteral("FormProdItem"));

    // A second window on top, the first moved away and minimised: the click restores it at 0,0.
    core::OpenForm({}, {}, QStringLiteral("TFormProdItem"), QStringLiteral("15<商品分類維護>&sourceid=X&action=2"));
    EXPECT_EQ(childCaptions().size(), 2);
    sub->move(120, 80);
    sub->showMinimized();
    prodItem->trigger();
    EXPECT_EQ(childCaptions().size(), 2);
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    EXPECT_EQ(window->MDIClient->activeSubWindow(), sub);
    EXPECT_EQ(loggedItems(), (QList<int>{15, 15}));
}

// A second click on an open form's item brings it forward restored at the corner, and leaves the
// window the clerk maximised behind it maximised.
TEST_F(MainWindow, ASecondClickLeavesAMaximisedWindowMaximised)
{
    openWindow();
    window->show();
    QAction* prodItem = item(QStringLiteral("15<商品分類維護>"));
    prodItem->trigger();
    core::OpenForm({}, {}, QStringLiteral("TFormProdItem"), QStringLiteral("16<商品單位維護>"));
    QMdiSubWindow* first = ui::findMdiChild(window->MDIClient, QStringLiteral("app=15<商品分類維護>"));
    QMdiSubWindow* second = ui::findMdiChild(window->MDIClient, QStringLiteral("app=16<商品單位維護>"));
    ASSERT_TRUE(first && second);
    second->showMaximized();
    QCoreApplication::processEvents();
    prodItem->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->MDIClient->activeSubWindow(), first);
    EXPECT_FALSE(first->isMaximized());
    EXPECT_EQ(first->pos(), QPoint(0, 0));
    EXPECT_TRUE(second->isMaximized()) << "the window behind is left as it was";
}

// The update program brings the running program up before its offer: a window the clerk maximised
// comes back maximised, also from the task bar, rather than restored to a size it is then saved at.
TEST_F(MainWindow, ARaiseFromTheUpdaterLeavesAMaximisedWindowMaximised)
{
    openWindow();
    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "on the screen");
        window->showMaximized();
        if (minimised)
            window->setWindowState(window->windowState() | Qt::WindowMinimized);
        QCoreApplication::processEvents();
        QLocalSocket updater;
        updater.connectToServer(os::windowSocketName(QStringLiteral("TFormMainErp")));
        ASSERT_TRUE(updater.waitForConnected(1000));
        updater.write("raise\n");
        updater.flush();
        QDeadlineTimer deadline(5000);
        while (!updater.canReadLine() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(updater.readLine().trimmed(), "ok");
        EXPECT_TRUE(window->isMaximized());
        EXPECT_FALSE(window->isMinimized());
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(MainWindow, FormsOfTheirOwnWindowAreCreatedAtEveryOpening)
{
    openWindow();
    core::OpenForm({}, {}, QStringLiteral("tformreportstub"), QStringLiteral("1003001<報表>"));
    core::OpenForm({}, {}, QStringLiteral("TFormReportStub"), QStringLiteral("1003001<報表>"));
    int reports = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (ui::captionOf(w) == QStringLiteral("app=1003001<報表>")) {
            ++reports;
            w->deleteLater();
        }
    EXPECT_EQ(reports, 2);
    EXPECT_TRUE(childCaptions().isEmpty());
    EXPECT_EQ(window->statusPanels->panelText(0), QStringLiteral("共開啟0子視窗"));
}

TEST_F(MainWindow, ErrorsOfADispatchReachTheErrorBox)
{
    openWindow();
    testsupport::DialogScript script;
    // A form class not built yet.
    script.expectMessage(QStringLiteral("無法建立視窗!\r\n類別 TFormProdUnit 尚未註冊"));
    item(QStringLiteral("16<商品單位維護>"))->trigger();
    EXPECT_TRUE(childCaptions().isEmpty());
    EXPECT_EQ(window->statusPanels->panelText(0), QString());
    EXPECT_EQ(loggedItems(), QList<int>{16});

    // A database error (here: the usage log is gone, with the log-in check that writes it) is shown,
    // and the connection stays usable.
    for (const char* sql : {"DROP TRIGGER LOGIN_STORY_GUARD", "DROP PROCEDURE LOGIN_CHECK", "DROP TABLE LOGIN_STORY"})
        conn().exec(QString::fromLatin1(sql));
    script.expectMessage(QStringLiteral("LOGIN_STORY"));
    item(QStringLiteral("15<商品分類維護>"))->trigger();
    EXPECT_TRUE(childCaptions().isEmpty());
    EXPECT_TRUE(conn().connected());
    EXPECT_EQ(script.messages().back().icon, ui::Icon::Error);

    // The fixed items write no log row; the About box is a window of its own.
    item(QStringLiteral("關於 Tallyvo"))->trigger();
    EXPECT_EQ(window->statusPanels->panelText(4), QStringLiteral("關於 Tallyvo"));
    QWidget* about = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FormAbout") && w->isVisible())
            about = w;
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(ui::captionOf(about), QStringLiteral("app=關於 Tallyvo"));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("關於 Tallyvo"));
    about->close();
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(MainWindow, DirectClickMatchesTheItemNumberOnly)
{
    addMenuRow(115, QStringLiteral("其他"), 1, QStringLiteral("FormProdItem"), {});
    openWindow();
    window->DirectClick(QStringLiteral("15<whatever name"));
    EXPECT_EQ(childCaptions(), QStringList{"app=15<商品分類維護>"});
    // A menu item that only opens a window shows no check mark, clicked by number or not.
    for (QAction* a : window->menuItems())
        EXPECT_FALSE(a->isCheckable() || a->isChecked()) << a->text().toStdString();
    window->DirectClick(QStringLiteral("no item number")); // no "<": nothing
    core::DirectClick(QStringLiteral("115<"));
    EXPECT_EQ(loggedItems(), (QList<int>{15, 115}));
}

TEST_F(MainWindow, OutsideProgramsStartOnceFromTheProgramFolder)
{
    // The tool stub registers the window class "TFormTembrook" and logs its starts and requests.
    QFile::copy(QStringLiteral(TOOLSTUB_PATH), dir + QStringLiteral("/tembrook"));
    QFile::setPermissions(dir + QStringLiteral("/tembrook"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    addMenuRow(990, QStringLiteral("匯出"), 1, QStringLiteral("FormTembrook"), QStringLiteral("Tembrook.exe 客戶 A"));
    addMenuRow(991, QStringLiteral("結轉"), 1, QStringLiteral("FormWenstow"), QStringLiteral("Wenstow.exe"));
    addMenuRow(992, QStringLiteral("路徑"), 1, QStringLiteral("FormEvil"), QStringLiteral("../bin/evil.exe"));
    addMenuRow(993, QStringLiteral("程式庫"), 1, QStringLiteral("FormLib"), QStringLiteral("NoSuch.dll"));
    openWindow();
    testsupport::DialogScript script;
    EXPECT_TRUE(os::windowExists(QStringLiteral("TFormMainErp"))); // how the update program sees it run

    item(QStringLiteral("990<匯出>"))->trigger();
    QDeadlineTimer deadline(10000);
    while (!os::windowExists(QStringLiteral("TFormTembrook")) && !deadline.hasExpired())
        QTest::qWait(50);
    ASSERT_TRUE(os::windowExists(QStringLiteral("TFormTembrook")));
    item(QStringLiteral("990<匯出>"))->trigger(); // running: brought forward, not started again
    QFile log(dir + QStringLiteral("/tembrook.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), QStringLiteral("[\"客戶\",\"A\"]\nraise\n"));

    script.expectMessage(QStringLiteral("請下載 Wenstow.exe 到 ") + dir);
    item(QStringLiteral("991<結轉>"))->trigger();
    script.expectMessage(QStringLiteral("檔案名稱不可包含路徑..!\r\n../bin/evil.exe"));
    item(QStringLiteral("992<路徑>"))->trigger();
    script.expectMessage(QStringLiteral("Unable to Load DLL"));
    item(QStringLiteral("993<程式庫>"))->trigger();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(window->launchedPrograms(), (QStringList{"TFormTembrook", "TFormWenstow"}));
    os::requestClose(QStringLiteral("TFormTembrook"), 3000);
}

TEST_F(MainWindow, LibraryRowsCallShowFormAndFreeTheLibrary)
{
    QFile::copy(QStringLiteral(TESTLIB_PATH), dir + QStringLiteral("/libtestexports.so"));
    const QString lifetime = dir + QStringLiteral("/lifetime.log");
    qputenv("TALLYVO_TESTLIB_LOG", lifetime.toUtf8());
    addMenuRow(990, QStringLiteral("外掛"), 1, QStringLiteral("FormX"), QStringLiteral("TestExports.dll"));
    openWindow();
    item(QStringLiteral("990<外掛>"))->trigger();
    QFile log(lifetime);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("load\nunload\n"));
    qunsetenv("TALLYVO_TESTLIB_LOG");
}

TEST_F(MainWindow, PasswordBoxGivesTheTypedValueOnlyOnOk)
{
    openWindow();
    testsupport::DialogScript script;
    script.expectDialog(QStringLiteral("PasswordBox"), [](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("Edit"));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit->selectedText(), QStringLiteral("12345678"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("密碼確認"));
        edit->setText(QStringLiteral("3980752"));
        return int(QDialog::Accepted);
    });
    QString value;
    EXPECT_TRUE(window->InputPasswordBox(QStringLiteral("密碼確認"), QStringLiteral("輸入密碼"),
                                         QStringLiteral("12345678"), value));
    EXPECT_EQ(value, QStringLiteral("3980752"));

    script.expectDialog(QStringLiteral("PasswordBox"), [](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Edit"))->setText(QStringLiteral("typed"));
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(window->InputPasswordBox(QStringLiteral("密碼確認"), QStringLiteral("輸入密碼"), value));
    EXPECT_EQ(value, QStringLiteral("3980752"));
}

TEST_F(MainWindow, BusinessFormOpensAsAChildWithItsToolbar)
{
    TFormTestData::createTable(conn());
    conn().exec(QStringLiteral("INSERT INTO TEST_MASTER (MASTERBILLID, NOTE) VALUES ('B001', '第一筆')"));
    addMenuRow(900, QStringLiteral("測試表單"), 1, QStringLiteral("FormTestData"), {});
    session->grantAll(QStringLiteral("ADMIN"), 900);
    window = std::make_unique<shell::TFormMainErp>();
    window->resize(1280, 800);
    window->show(); // the first show builds the menu
    item(QStringLiteral("900<測試表單>"))->trigger();
    ASSERT_EQ(childCaptions(), QStringList{"app=900<測試表單>"});
    auto* form = qobject_cast<TFormTestData*>(window->MDIClient->subWindowList().front()->widget());
    ASSERT_TRUE(form);
    form->fireFormTimer();
    EXPECT_EQ(form->itemCaption(), QStringLiteral("900<測試表單>"));
    EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("dbSBtnNew1"))->text(), QStringLiteral("新增F5"));
    EXPECT_EQ(window->statusPanels->panelText(0), QStringLiteral("共開啟1子視窗"));
    // Set TALLYVO_SCREENSHOT to a file name to look at the window.
    if (const QString shot = qEnvironmentVariable("TALLYVO_SCREENSHOT"); !shot.isEmpty()) {
        QTest::qWait(200);
        window->grab().save(shot);
    }
}

// A form shows its rows only to a role that may browse its item, whatever opened it: the menu (the
// user SA sees every item, rights or not), a favourite or the flow chart (both click the menu
// item), another form's hand-over of a document to show or of a source for a new one, or a
// caption naming another item, which lends the form no rights at all. A clerk handed a document
// to look at is told why none shows; one handed a source may begin the new record with the insert
// right alone, and sees none of the stored ones beside it.
TEST_F(MainWindow, AFormShowsRowsOnlyToARoleThatMayBrowseItWhateverOpenedIt)
{
    TFormTestData::createTable(conn());
    for (const char* number : {"B001", "B002"})
        conn().exec(QStringLiteral("INSERT INTO TEST_MASTER (MASTERBILLID) VALUES (?)"), {QString::fromLatin1(number)});
    addMenuRow(900, QStringLiteral("測試表單"), 1, QStringLiteral("FormTestData"), {});
    session->grantAll(QStringLiteral("ADMIN"), 900);
    openWindow();
    const QString menu = QStringLiteral("900<測試表單>");
    enum class Road { Menu, FavouriteOrFlowChart, HandOver, HandOverForNew, OtherItemsCaption };
    const auto open = [&](Road road) {
        switch (road) {
        case Road::Menu:
            item(menu)->trigger();
            break;
        case Road::FavouriteOrFlowChart:
            core::DirectClick(menu);
            break;
        case Road::HandOver:
            core::OpenForm({}, {}, QStringLiteral("TFormTestData"), menu + QStringLiteral("&sourceid=B002&action=2"));
            break;
        case Road::HandOverForNew:
            core::OpenForm({}, {}, QStringLiteral("TFormTestData"),
                           menu + QStringLiteral("&sourcetype=BC&sourceid=BC001&action=1"));
            break;
        case Road::OtherItemsCaption:
            core::OpenForm({}, {}, QStringLiteral("TFormTestData"), QStringLiteral("36<銷貨單據維護>"));
            break;
        }
    };
    struct Case {
        Road road;
        bool mayBrowse;
        QString shown; ///< the stored record on screen; empty: no stored rows at all
        QString warning;
        bool mayInsert = true;
        bool begun = false; ///< a new record from the handed-over source is being typed
    };
    const Case cases[] = {
        {Road::Menu, true, QStringLiteral("B001"), {}},
        {Road::Menu, false, {}, {}},
        {Road::FavouriteOrFlowChart, true, QStringLiteral("B001"), {}},
        {Road::FavouriteOrFlowChart, false, {}, {}},
        {Road::HandOver, true, QStringLiteral("B002"), {}},
        {Road::HandOver, false, {}, QStringLiteral("900功能權限不足..!")},
        {Road::HandOverForNew, true, QStringLiteral("B001"), {}, true, true},
        {Road::HandOverForNew, false, {}, {}, true, true},
        {Road::HandOverForNew, true, QStringLiteral("B001"), QStringLiteral("900功能權限不足..!"), false},
        {Road::HandOverForNew, false, {}, QStringLiteral("900功能權限不足..!"), false},
        {Road::OtherItemsCaption, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "road " << int(c.road) << (c.mayBrowse ? " with" : " without")
                                        << (c.mayInsert ? "" : ", no insert"));
        conn().exec(QStringLiteral("UPDATE ORG_POWER SET S_BROWSE = ?, S_INSERT = ? WHERE ORG_ID = 'ADMIN' AND "
                                   "ITEM_NO = 900"),
                    {c.mayBrowse ? 1 : 0, c.mayInsert ? 1 : 0});
        testsupport::DialogScript script;
        if (!c.warning.isEmpty())
            script.expectMessage(c.warning);
        open(c.road);
        ASSERT_EQ(window->MDIClient->subWindowList().size(), 1);
        auto* form = qobject_cast<TFormTestData*>(window->MDIClient->subWindowList().front()->widget());
        ASSERT_TRUE(form);
        form->fireFormTimer();
        const int rows = c.shown.isEmpty() ? 0 : 2;
        if (c.begun) {
            EXPECT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
            EXPECT_EQ(form->CDS_DataMaster->fieldByName(QStringLiteral("SOURCE_ID"))->asString(),
                      QStringLiteral("BC001"));
            EXPECT_EQ(form->CDS_DataMaster->recordCount(), rows + 1);
            form->cancelQuietly();
        } else {
            EXPECT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Browse);
        }
        EXPECT_EQ(form->CDS_DataMaster->recordCount(), rows);
        if (rows > 0 && !c.begun) {
            EXPECT_EQ(form->CDS_DataMaster->fieldByName(QStringLiteral("MASTERBILLID"))->asString(), c.shown);
        }
        // Read again, the list is still what the right allows.
        form->CDS_DataMaster->refresh();
        EXPECT_EQ(form->CDS_DataMaster->recordCount(), rows);
        EXPECT_EQ(script.pending(), 0);
        for (QMdiSubWindow* sub : window->MDIClient->subWindowList())
            delete sub;
    }
}

// Closing the program asks each child as the child's own close does; a child that stays keeps the
// program open, and the lang_src capture is written on the way out.
TEST_F(MainWindow, ClosingAsksEveryChildAndAChildThatStaysKeepsTheProgram)
{
    TFormTestData::createTable(conn());
    conn().exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE) "
                               "VALUES ('ADMIN', 900, 1, 1, 1, 1)"));
    addMenuRow(900, QStringLiteral("測試表單"), 1, QStringLiteral("FormTestData"), {});
    QDir(dir).mkpath(QStringLiteral("lang_src"));
    // Capture mode starts with the data module.
    auto capturing = std::make_unique<core::TMorvaneDataMod>(nullptr, dir);
    core::MorvaneDataMod = capturing.get();
    window = std::make_unique<shell::TFormMainErp>();
    window->show();
    item(QStringLiteral("900<測試表單>"))->trigger();
    auto* form = qobject_cast<TFormTestData*>(window->MDIClient->subWindowList().front()->widget());
    ASSERT_TRUE(form);
    form->CDS_DataMaster->append(); // an unsaved new record
    // A window beside the frame, as a report window is, goes with the program.
    auto beside = std::make_unique<ui::Form>(nullptr, ui::FormKind::TopLevel);
    beside->show();
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("確定關閉測試表單?"), ui::No);
        EXPECT_FALSE(window->close());
        EXPECT_EQ(script.pending(), 0);
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(beside->isVisible());
    EXPECT_EQ(childCaptions().size(), 1);
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("確定關閉測試表單?"), ui::Yes);
        EXPECT_TRUE(window->close());
    }
    EXPECT_FALSE(beside->isVisible());
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/lang_src/lang_zhtw.xml")));
    window.reset();
    core::MorvaneDataMod = &session->dataModule();
}

} // namespace

// Ctrl+F4 closes the active child and 結束 closes the program; the window count follows each close.
TEST_F(MainWindow, CtrlF4ClosesAChildAndExitClosesTheProgram)
{
    openWindow();
    window->show();
    QApplication::setActiveWindow(window.get());
    core::OpenForm({}, {}, QStringLiteral("TFormProdItem"), QStringLiteral("15<商品分類維護>"));
    core::OpenForm({}, {}, QStringLiteral("TFormProdItem"), QStringLiteral("16<商品單位維護>"));
    ASSERT_EQ(childCaptions().size(), 2);
    EXPECT_EQ(window->statusPanels->panelText(0), QStringLiteral("共開啟2子視窗"));
    EXPECT_EQ(window->statusPanels->panelText(4), QStringLiteral("16<商品單位維護>"));

    // The item named is the window's in front, never one closed.
    auto closeFront = [this] {
        QWidget* active = window->MDIClient->activeSubWindow()->widget();
        active->setFocus();
        ui::sendKey(active, Qt::Key_F4, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    closeFront();
    EXPECT_EQ(childCaptions(), QStringList{"app=15<商品分類維護>"});
    EXPECT_EQ(window->statusPanels->panelText(0), QStringLiteral("共開啟1子視窗"));
    EXPECT_EQ(window->statusPanels->panelText(4), QStringLiteral("15<商品分類維護>"));
    closeFront();
    EXPECT_EQ(window->statusPanels->panelText(0), QStringLiteral("共開啟0子視窗"));
    EXPECT_EQ(window->statusPanels->panelText(4), QString());

    QAction* exit = window->FileMenu->findChild<QAction*>(QStringLiteral("ExitItem"));
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->text(), QStringLiteral("結束"));
    exit->trigger();
    EXPECT_FALSE(window->isVisible());
}

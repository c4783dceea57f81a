#include "platform/ui/Dialogs.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FileDialog.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TEST(Dialogs, BoxesCarryTheirTitlesIconsButtonsAndDefaults)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Tallyvo"));
    testsupport::DialogScript script;
    script.expectMessage("saved")
        .expectMessage("careful")
        .expectMessage("broken")
        .expectMessage("Unable to run x")
        .expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::No)
        .expectMessage("確定結束?", ui::Yes);
    ui::showInformation("saved");
    ui::showWarning("careful");
    ui::showError("broken");
    ui::showMessage("Unable to run x");
    EXPECT_FALSE(ui::confirm(QStringLiteral("確定放棄編輯該筆資料  ?")));
    EXPECT_TRUE(ui::confirm(QStringLiteral("確定結束?"), ui::Yes, QStringLiteral("結束")));

    struct Expected {
        ui::Icon icon;
        const char* title;
        int buttons;
        ui::Button def;
    } expected[] = {
        {ui::Icon::Information, "訊息", ui::Ok, ui::Ok},
        {ui::Icon::Warning, "警告", ui::Ok, ui::Ok},
        {ui::Icon::Error, "錯誤", ui::Ok, ui::Ok},
        {ui::Icon::None, "Tallyvo", ui::Ok, ui::Ok}, // the plain box has the application's title
        {ui::Icon::Question, "確認", ui::Yes | ui::No, ui::No},
        {ui::Icon::Question, "結束", ui::Yes | ui::No, ui::Yes},
    };
    ASSERT_EQ(script.messages().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ui::MessageRequest& m = script.messages()[i];
        EXPECT_EQ(m.icon, expected[i].icon) << i;
        EXPECT_EQ(m.title, QString::fromUtf8(expected[i].title)) << i;
        EXPECT_EQ(m.buttons, expected[i].buttons) << i;
        EXPECT_EQ(m.defaultButton, expected[i].def) << i;
    }
}

TEST(Dialogs, AnUnscriptedBoxOrAnUnusedExpectationFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::DialogScript script;
            ui::showWarning("nobody expected this");
        },
        "Unexpected message box");
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::DialogScript script;
            script.expectMessage("A");
            ui::showWarning("B");
        },
        "Expected message box \"A\"");
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::DialogScript script;
            script.expectMessage("never");
        },
        "was never shown");
}

/// The program folder in a scratch folder of the test's own, for what a dialog remembers.
class ProgramFolder {
  public:
    ProgramFolder() { os::setProgramDir(m_dir.path()); }
    ~ProgramFolder() { os::setProgramDir({}); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

  private:
    QTemporaryDir m_dir;
};

TEST(Dialogs, InputFileAndModalDialogsFromTheScript)
{
    const ProgramFolder program;
    testsupport::DialogScript script;
    script.expectInput(QStringLiteral("請輸入日期"), QStringLiteral("2024/01/05"))
        .expectInput("again", std::nullopt)
        .expectFile("/tmp/out.xls")
        .expectFile("")
        .expectDialog("TFormPick", [](QDialog& d) {
            d.findChild<QLineEdit*>("Edit1")->setText("picked");
            d.accept();
            return d.result();
        });
    EXPECT_EQ(ui::inputQuery(QStringLiteral("日期"), QStringLiteral("請輸入日期"), "", "!0000/99/99;1;_"),
              QStringLiteral("2024/01/05"));
    EXPECT_EQ(script.inputs()[0].mask, "!0000/99/99;1;_");
    EXPECT_EQ(ui::inputQuery("c", "again"), std::nullopt);
    EXPECT_EQ(ui::saveFileName("Save", "Excel (*.xls)", "xls"), "/tmp/out.xls");
    EXPECT_EQ(script.files()[0].mode, ui::FileRequest::Save);
    EXPECT_EQ(ui::openFileName("Open", "*"), "");

    QPointer<QDialog> dialog = new QDialog;
    dialog->setObjectName("TFormPick");
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName("Edit1");
    EXPECT_EQ(ui::execModal(dialog), QDialog::Accepted);
    ASSERT_TRUE(dialog); // results stay readable after return...
    EXPECT_EQ(dialog->findChild<QLineEdit*>("Edit1")->text(), "picked");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog); // ...and the dialog is gone once the loop is idle
}

// Qt's own save dialog speaks Chinese: its captions, its buttons, and the kind of a folder in its
// list, which the distribution's translation leaves in English.
// A window kept above the others (the updater's) would otherwise hide its own box under a window manager.
TEST(Dialogs, ARealBoxOfAWindowKeptAboveTheOthersIsKeptAboveToo)
{
    ui::DialogService& scripted = ui::dialogs();
    for (const bool above : {true, false}) {
        SCOPED_TRACE(above ? "kept above" : "a plain window");
        QWidget owner(nullptr, above ? Qt::Window | Qt::WindowStaysOnTopHint : Qt::Window);
        owner.show();
        QApplication::setActiveWindow(&owner);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        QPointer<QMessageBox> seen;
        bool keptAbove = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = box;
                keptAbove = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                box->done(QMessageBox::Ok);
            }
        });
        closer.start(20);
        ui::setDialogService(nullptr);
        ui::showWarning(QStringLiteral("更新檔下載失敗"));
        ui::setDialogService(&scripted);
        closer.stop();
        EXPECT_TRUE(seen.isNull()) << "the box was shown and closed";
        EXPECT_EQ(keptAbove, above);
    }
}

TEST(Dialogs, TheToolkitsSaveDialogReadsInChinese)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("報表")));
    QFileDialog dialog(nullptr, QStringLiteral("另存檔案"), dir.path(), QStringLiteral("Adobe PDF 文件 (*.pdf)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    QString kind;
    for (int tries = 0; tries < 100 && kind.isEmpty(); ++tries) {
        QTest::qWait(20);
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
            if (model->index(row, 0, list->rootIndex()).data().toString() == QStringLiteral("報表"))
                kind = model->index(row, 2, list->rootIndex()).data().toString();
    }
    EXPECT_EQ(kind, QStringLiteral("資料夾"));
    QStringList english;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().contains(word))
            english << b->text();
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        if (l->isVisible() && l->text().contains(word))
            english << l->text();
    for (int c = 0; c < list->model()->columnCount(list->rootIndex()); ++c)
        if (const QString heading = list->model()->headerData(c, Qt::Horizontal).toString(); heading.contains(word))
            english << heading;
    EXPECT_EQ(english, QStringList());
    dialog.reject();
}

// A file dialog opens in the folder last chosen for its purpose, kept over starts in MainErp.ini;
// another purpose, or a folder since removed, starts at home.
TEST(Dialogs, FileDialogsStartInTheFolderLastUsedForTheirPurpose)
{
    const ProgramFolder program;
    ASSERT_TRUE(QDir().mkpath(program.path("exports")) && QDir().mkpath(program.path("backups")));
    testsupport::DialogScript script;
    script.expectFile(program.path("exports/a.xlsx"))
        .expectFile(program.path("backups/b.fbk"))
        .expectFile("") // cancelled: the folder stays
        .expectFile(program.path("exports/c.xlsx"))
        .expectFile("")
        .expectFile("");
    ui::saveFileName("匯出到Excel", "Excel (*.xlsx)", {}, {}, "EXPORT");
    ui::saveFileName("資料備份", "*.fbk", {}, {}, "BACKUP");
    ui::saveFileName("資料輸出到Excel", "Excel (*.xlsx)", {}, {}, "EXPORT");
    ui::saveFileName("匯出到Excel", "Excel (*.xlsx)", {}, {}, "EXPORT");
    ui::openFileName("圖檔", "*.png", {}, "PICTURE");
    ASSERT_TRUE(QDir(program.path("backups")).removeRecursively());
    ui::saveFileName("資料備份", "*.fbk", {}, {}, "BACKUP");
    QStringList folders;
    for (const ui::FileRequest& r : script.files())
        folders << QDir(program.path({})).relativeFilePath(r.directory);
    const QString home = QDir(program.path({})).relativeFilePath(QDir::homePath());
    EXPECT_EQ(folders, QStringList({home, home, "exports", "exports", home, home}));
    EXPECT_EQ(os::IniFile(program.path("MainErp.ini")).readString("FOLDERS", "EXPORT"), program.path("exports"));
    EXPECT_EQ(script.pending(), 0);
}

// The dialog's list shows every column of a file whole: its long name, its size and its date as
// this locale writes them.
TEST(Dialogs, TheFileListShowsEveryColumnWhole)
{
    const ProgramFolder program;
    QFile file(program.path("報表匯出_2026年12月.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(22'318, 'x'));
    file.close();
    ui::FileDialog dialog(nullptr, QStringLiteral("匯出到Excel"), QStringLiteral("EXPORT"));
    dialog.setDirectory(program.path({}));
    dialog.show();
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    QStringList shown;
    for (int tries = 0; tries < 100 && shown.isEmpty(); ++tries) {
        QTest::qWait(20);
        const QAbstractItemModel* model = list->model();
        if (model->rowCount(list->rootIndex()) > 0)
            for (int c = 0; c < 4; ++c)
                shown << model->index(0, c, list->rootIndex()).data().toString();
    }
    ASSERT_EQ(shown.size(), 4);
    const QFontMetrics metrics(list->font());
    // The cell's text and its margins: the header's width less the style's padding (the name also
    // has its icon). The kind's column widens once the folder is read.
    const auto whole = [&](int c) {
        return list->header()->sectionSize(c) >= metrics.horizontalAdvance(shown[c]) + (c == 0 ? 40 : 12);
    };
    for (int tries = 0; tries < 50 && !whole(2); ++tries)
        QTest::qWait(20);
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(whole(c)) << shown[c].toStdString() << ": " << list->header()->sectionSize(c);
    QCoreApplication::processEvents();
    EXPECT_LE(list->header()->length(), list->viewport()->width()) << "the last column is within the list";
    EXPECT_TRUE(QRect(0, 0, 1366, 768).contains(QRect(QPoint(0, 0), dialog.size())));
    if (const QString shots = qEnvironmentVariable("TALLYVO_SCREENSHOTS"); !shots.isEmpty())
        dialog.grab().save(shots + QStringLiteral("/file_dialog.png"));
    dialog.reject();
}

// A modal dialog run by the real service and closed by Esc gives the keyboard back where the clerk
// was, whatever happened under it meanwhile, and no window is left without a focused control (with no
// window manager nothing else would give it back): to the control that had it; to the nearest parent
// that takes keys when that control went away (a grid's cell editor closed by the pick); to a control
// the window gave the keys meanwhile (a refused box taking them back); to the control of an outer
// dialog when the dialog was opened from it; and nowhere when the window itself closed meanwhile.
TEST(Dialogs, ARealDialogGivesTheKeyboardBackWhereTheClerkWas)
{
    enum class Meanwhile { Nothing, EditorGone, BoxChosen, InsideADialog, WindowGone };
    const struct {
        const char* name;
        Meanwhile meanwhile;
        const char* focused; // the control with the keys afterwards; "" none
    } cases[] = {
        {"the control that had the keys", Meanwhile::Nothing, "second"},
        {"its editor gone, the grid", Meanwhile::EditorGone, "grid"},
        {"a box the window gave the keys meanwhile", Meanwhile::BoxChosen, "first"},
        {"opened from an outer dialog", Meanwhile::InsideADialog, "outerBox"},
        {"the window gone meanwhile", Meanwhile::WindowGone, ""},
    };
    ui::DialogService& scripted = ui::dialogs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> window = new QWidget;
        auto* layout = new QVBoxLayout(window);
        QLineEdit* first = nullptr;
        for (const char* name : {"first", "second"}) {
            auto* box = new QLineEdit(window);
            box->setObjectName(QLatin1String(name));
            layout->addWidget(box);
            first = first ? first : box;
        }
        auto* grid = new QWidget(window);
        grid->setObjectName(QStringLiteral("grid"));
        grid->setFocusPolicy(Qt::StrongFocus);
        auto* viewport = new QWidget(grid); // as a view's viewport, takes no keys itself
        QPointer<QLineEdit> editor = new QLineEdit(viewport);
        layout->addWidget(grid);
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        if (c.meanwhile == Meanwhile::EditorGone)
            editor->setFocus();
        else
            window->findChild<QLineEdit*>(QStringLiteral("second"))->setFocus();

        // The outer dialog, when there is one, is where the inner one is opened from.
        QPointer<QDialog> outer;
        if (c.meanwhile == Meanwhile::InsideADialog) {
            outer = new QDialog(window);
            auto* outerBox = new QLineEdit(outer);
            outerBox->setObjectName(QStringLiteral("outerBox"));
        }
        QWidget* owner = outer                                  ? static_cast<QWidget*>(outer)
                         : c.meanwhile == Meanwhile::WindowGone ? nullptr
                                                                : window.data();
        QPointer<QDialog> dialog = new QDialog(owner);
        new QLineEdit(dialog);
        QString afterInner;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isActiveWindow() || !QApplication::focusWidget())
                return;
            if (modal == outer && dialog && !dialog->isVisible() && afterInner.isEmpty()) {
                afterInner = QStringLiteral("-");
                QTimer::singleShot(0, outer, [&] {
                    ui::execModal(dialog);
                    QTest::qWait(20);
                    afterInner = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : outer.data(),
                                    Qt::Key_Escape);
                });
                return;
            }
            if (modal != dialog)
                return;
            switch (c.meanwhile) {
            case Meanwhile::EditorGone:
                delete editor;
                break;
            case Meanwhile::BoxChosen:
                first->setFocus();
                break;
            case Meanwhile::WindowGone:
                delete window;
                break;
            default:
                break;
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        closer.start(20);
        ui::setDialogService(nullptr);
        if (outer) {
            outer->findChild<QLineEdit*>()->setFocus();
            ui::execModal(outer);
        } else {
            ui::execModal(dialog);
        }
        QTest::qWait(20);
        ui::setDialogService(&scripted);
        closer.stop();
        if (c.meanwhile == Meanwhile::InsideADialog) {
            EXPECT_EQ(afterInner, c.focused) << "after the inner dialog";
            EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), "second")
                << "after the outer one";
        } else {
            EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), c.focused);
        }
        EXPECT_EQ(window.isNull(), c.meanwhile == Meanwhile::WindowGone);
        delete window;
    }
}

// A window system activates the window under a dialog only some time after the dialog closed (a
// window manager hands the keys back), and what follows the dialog runs before that: a record
// cancelled takes its line's cell editor away. Once the window is active the keys are where the clerk
// was, as the dialog left them: the grid of the editor gone, not the window's first control; a control
// the program gave the keys meanwhile keeps them.
TEST(Dialogs, TheKeysStayWhereTheyWereUntilTheWindowIsActiveAgain)
{
    enum class After { Nothing, EditorGone, BoxChosen };
    const struct {
        const char* name;
        After after;
        const char* focused;
    } cases[] = {
        {"nothing", After::Nothing, "editor"},
        {"the editor gone", After::EditorGone, "grid"},
        {"a box given the keys", After::BoxChosen, "second"},
    };
    ui::DialogService& scripted = ui::dialogs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // The first control of the window, where the toolkit sends the keys of a window activated
        // without a focused control (the main window's side strip).
        for (const char* name : {"first", "second"}) {
            auto* box = new QLineEdit(&window);
            box->setObjectName(QLatin1String(name));
            layout->addWidget(box);
        }
        auto* grid = new QWidget(&window);
        grid->setObjectName(QStringLiteral("grid"));
        grid->setFocusPolicy(Qt::StrongFocus);
        auto* viewport = new QWidget(grid);
        QPointer<QLineEdit> editor = new QLineEdit(viewport);
        editor->setObjectName(QStringLiteral("editor"));
        layout->addWidget(grid);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        editor->setFocus();

        // A dialog run as the forms run theirs: it frees itself once closed.
        auto* dialog = new QDialog(&window);
        auto* dialogBox = new QLineEdit(dialog);
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != dialog || !dialog->isActiveWindow())
                return;
            closer.stop();
            // The dialog's window goes; no window has the keys until the window manager hands them on.
            QApplication::setActiveWindow(nullptr);
            QTest::keyClick(dialogBox, Qt::Key_Escape);
        });
        closer.start(20);
        ui::setDialogService(nullptr);
        ui::execModal(dialog);
        ui::setDialogService(&scripted);
        switch (c.after) {
        case After::EditorGone:
            editor->hide();
            delete editor;
            break;
        case After::BoxChosen:
            window.findChild<QLineEdit*>(QStringLiteral("second"))->setFocus();
            break;
        case After::Nothing:
            break;
        }
        QApplication::setActiveWindow(&window);
        QTest::qWait(20);
        const QWidget* at = QApplication::focusWidget();
        EXPECT_EQ(at ? at->objectName().toStdString() : std::string(), c.focused);
    }
}

TEST(Dispatcher, SilentAbortShowsNothingAndErrorsShowOneBoxThenTheLoopGoesOn)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Tallyvo"));
    db::Connection connection(testsupport::embeddedParams(testsupport::freshDatabase("dispatcher")));
    testsupport::DialogScript script;
    script.expectMessage("NO_SUCH");
    QStringList ran;
    // Unguarded slots: the exception leaves through the event loop and reaches the application.
    QTimer::singleShot(0, qApp, [&] {
        ran << "abort";
        throw platform::SilentAbort();
    });
    QTimer::singleShot(0, qApp, [&] {
        ran << "query";
        connection.exec("SELECT * FROM NO_SUCH");
    });
    QTimer::singleShot(0, qApp, [&] { ran << "next"; });
    for (int i = 0; i < 5 && ran.size() < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList({"abort", "query", "next"}));
    ASSERT_EQ(script.messages().size(), 1u);
    const ui::MessageRequest& box = script.messages()[0];
    EXPECT_TRUE(box.text.contains("Table unknown")) << box.text.toStdString();
    EXPECT_EQ(box.icon, ui::Icon::Error);
    EXPECT_EQ(box.title, "Tallyvo");
    EXPECT_EQ(box.buttons, ui::Ok);
    connection.close();
}

TEST(Dispatcher, GuardedSlotsTakeOnlyTheArgumentsTheyWant)
{
    testsupport::DialogScript script;
    script.expectMessage("clicked failed");
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, ui::guard([&] {
        ++clicks;
        throw platform::Error("clicked failed");
    }));
    QObject::connect(&button, &QPushButton::toggled, &button, ui::guard([&](bool on) { clicks += on ? 10 : 0; }));
    button.setCheckable(true);
    button.click(); // the exception stays inside the slot's guard
    EXPECT_EQ(clicks, 11);
}

TEST(Busy, CursorComesBackAfterAnExceptionAndPausesAreReplaceable)
{
    try {
        ui::BusyCursor busy;
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        throw platform::SilentAbort();
    } catch (const platform::SilentAbort&) {
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    std::vector<int> waited;
    ui::setPauseFunction([&](int ms) { waited.push_back(ms); });
    ui::pause(1000);
    ui::pause(500);
    ui::setPauseFunction({});
    EXPECT_EQ(waited, (std::vector<int>{1000, 500}));
}

// A quick task shows nothing; a step announced as long shows the notice at once, named.
TEST(Busy, ANoticeWaitsItsDelayUnlessAStepIsAnnouncedAsLong)
{
    const auto visibleNotice = []() -> QProgressDialog* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
                return d;
        return nullptr;
    };
    ui::WorkNotice notice(QStringLiteral("更新中"), 60000);
    notice.step(QStringLiteral("已執行 20 個指令"));
    EXPECT_EQ(visibleNotice(), nullptr);
    notice.announce(QStringLiteral("建立排序索引 PRODUCT"));
    QProgressDialog* shown = visibleNotice();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->labelText(), QStringLiteral("更新中\n建立排序索引 PRODUCT"));
    notice.announce(QStringLiteral("建立排序索引 CUSTOMER"));
    EXPECT_EQ(shown->labelText(), QStringLiteral("更新中\n建立排序索引 CUSTOMER")) << "the next table at once too";
}

} // namespace

// The log-in dialog and the program body on a program folder of their own.
#include "shell/LoginForm.h"
#include "core/ConnectionConfig.h"
#include "core/Globals.h"
#include "core/HostInfo.h"
#include "core/MorvaneDataMod.h"
#include "core/PasswordHash.h"
#include "core/upgrade/Catalogue.h"
#include "core/upgrade/Upgrade.h"
#include "core/upgrade/WorkTableShapes.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/os/Host.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/WindowClass.h"
#include "shell/FrmMainErp.h"
#include "shell/Program.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The administrator's password as a QString, shared by the tests below that log in as SA.
const QString kPassword = QString::fromLatin1(testsupport::kAdminPassword);

/// Owner, group and other bits of a file, without Qt's bits for the calling user.
QFile::Permissions fileMode(const QString& path)
{
    // Qt fills the User bits from the rights of the calling process, so a file set to
    // ReadOwner|WriteOwner reads back with ReadUser|WriteUser added. Masking them out lets the
    // tests compare the result directly with the mode they passed to setPermissions.
    return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

/// What a person meets who starts the program: each box really shown, read and closed with Enter;
/// a log-in window, where none should come, noted and closed.
struct Started {
    // A flag and not the window itself, because the window is already destroyed when the helper
    // returns.
    bool window = false;
    // The texts of the message boxes in the order they came up, one entry for each box.
    QStringList told;
    bool logInShown = false;
};
// Runs startProgram() with real modal boxes instead of a DialogScript. The call blocks inside each
// box's own event loop, and those loops keep the timer firing, so the timer's lambda can read and
// close whatever is on top. The timer therefore has to be running before the start, and is stopped
// before the result is returned.
Started startAsAPersonDoes(const QStringList& arguments)
{
    Started started;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        // Between two boxes there may be no modal widget. qobject_cast gives null for null, so
        // such a tick does nothing and the next one looks again 50 ms later.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            started.told << box->text();
            // The text is noted before the key is sent, since Enter closes the box. A box that
            // follows it is met by a later tick and becomes the next entry in told.
            QTest::keyClick(box, Qt::Key_Return);
        } else if (auto* logIn = qobject_cast<shell::TLoginForm*>(modal)) {
            // The log-in window is rejected so that startProgram() can return. Left open it would
            // block the test, as nobody types into it here.
            started.logInShown = true;
            logIn->reject();
        }
    });
    person.start(50);
    // Without a dialog service the boxes come up as real widgets, which is what
    // activeModalWidget() needs in order to find them.
    ui::setDialogService(nullptr);
    // startProgram() hands over ownership of the window. The temporary is destroyed at the end of
    // this statement, so a start that succeeds also closes its window here.
    started.window = shell::startProgram(arguments) != nullptr;
    person.stop();
    // The upgrade request is static state of the data module. Left on after a start with "u", it
    // would carry over into the next start in this process.
    core::TMorvaneDataMod::setUpgradeRequested(false);
    return started;
}

/// A stock adjustment row whose document is gone, as the connect's clean-up deletes it.
void plantOrphanAdjustment(db::Connection& owner)
{
    // The flag and the bill number are the pair that orphanAdjustments() counts, so the two
    // helpers must change together. No document with that number is inserted, which is what makes
    // the row an orphan.
    owner.exec(QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID) VALUES ('EB', 'EB201404210009')"));
}

// Tells whether the connect's clean-up has run: 1 while the planted row is still there, 0 once it
// has been deleted. It reads through a connection of its own, opened for the call and closed on
// return, so it depends on no connection the test holds.
int orphanAdjustments(const QString& database)
{
    db::Connection check(testsupport::embeddedParams(database));
    return check
        .scalar(QStringLiteral("SELECT COUNT(*) FROM PROD_CHGDATA WHERE FLAG_ID = 'EB' AND "
                               "MASTERBILLID = 'EB201404210009'"))
        .toInt();
}

/// A PC on a database awaiting the administrator's upgrade: told so, no log-in window, a refusal's
/// status, and the planted row still there.
void expectToldToAwaitTheUpgrade(const Started& started, const QString& database)
{
    EXPECT_FALSE(started.window);
    EXPECT_FALSE(started.logInShown);
    // Comparing the joined texts checks the number of boxes as well as the wording: a second box
    // would add a line break and its text, and no box would give an empty string.
    EXPECT_EQ(started.told.join('\n').toStdString(), core::askAdministratorToUpgrade().toStdString());
    EXPECT_EQ(shell::exitStatus(), 1);
    EXPECT_EQ(orphanAdjustments(database), 1);
}

// Gives each test a program folder of its own with a connection file, and an upgraded database
// that the file names. The database is reached through the embedded engine, so the file needs no
// password unless a test is about one. Tests that need another user, role or server overwrite
// dbconfig.txt before they make the form or start the program.
class LoginForm : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The log-in writes its user, role and title into globals. They are cleared first because
        // tests check them afterwards, for instance that sLoginUser_id is still empty after three
        // wrong attempts.
        core::resetGlobals();
        dir = testsupport::tempDir() + QStringLiteral("/login_program");
        // Clears what an earlier test left in the folder, such as dbadmin.txt, dbdefaults.ini or
        // version.info, which would otherwise change the warnings and files the next test looks
        // at.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        database = testsupport::upgradedDatabase(QStringLiteral("login_form"));
        db::Connection c(testsupport::embeddedParams(database));
        // The seeded title is a placeholder, and a set-up reminder shows while it stands. A real
        // title avoids that extra box and gives the caption test a text to look for.
        c.exec(QStringLiteral("UPDATE PARAM_DEFINE SET PARAM_VALUE = '泰利沃商行' WHERE PARAM_ID = 'corp_title'"));
        writeConfig(database);
        os::setProgramDir(dir);
    }
    void TearDown() override
    {
        os::setProgramDir({});
        // Objects released with deleteLater() wait for an event loop, and none runs between two
        // tests. Sending the deferred deletions by hand ends them with the test that made them.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Replaces the whole connection file. A failed ASSERT returns from this helper alone, and the
    // calling test goes on with the failure recorded.
    void writeConfig(const QString& db)
    {
        QFile cfg(dir + QStringLiteral("/dbconfig.txt"));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cfg.write(QStringLiteral("Database=%1\nUser_Name=SYSDBA\n").arg(db).toUtf8());
    }
    // Fills the boxes directly and clicks the button, so the form need not be shown or have the
    // focus. click() returns after the whole attempt has run, boxes included, so a test has to
    // queue the expected messages in its DialogScript before calling this.
    static void attempt(shell::TLoginForm& form, const QString& user, const QString& password)
    {
        form.Ed_Userid->setText(user);
        form.Ed_Password->setText(password);
        form.LogInButton->click();
    }
    QString dir, database;
};

TEST_F(LoginForm, ShowsTitleAndVersionAndLogsIn)
{
    std::unique_ptr<shell::TLoginForm> form(ui::makeForm<shell::TLoginForm>());
    EXPECT_EQ(form->caption(), QStringLiteral("Harrowby商用整合管理系統[泰利沃商行]"));
    EXPECT_EQ(core::MorvaneDataMod, form->dataModule());
    // Making the form has already connected once to read the title shown in the caption. The
    // connection is closed again while the dialog waits for somebody to type.
    EXPECT_FALSE(form->dataModule()->connection.connected()); // connected once, then closed

    form->show();
    const QString version = QStringLiteral(" Ver ") + core::GetExeVersion();
    EXPECT_EQ(form->versionLabel->text(), version);
    EXPECT_EQ(core::sVersionText, version);
    QFile info(dir + QStringLiteral("/version.info"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // The file holds the same text as the label, leading blank included, followed by a single line
    // feed.
    EXPECT_EQ(QString::fromUtf8(info.readAll()), version + '\n');

    EXPECT_TRUE(os::windowExists(QStringLiteral("TLoginForm"))); // how the update program sees a restart

    attempt(*form, QStringLiteral("SA"), kPassword);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(core::sLoginUser_id, QStringLiteral("SA"));
    EXPECT_EQ(core::sLoginOrg_id, QStringLiteral("ADMIN"));
    EXPECT_EQ(core::iLoginSeek_cost, 1);
    EXPECT_TRUE(form->dataModule()->connection.connected()) << "kept for the program to go on with";
}

TEST_F(LoginForm, TwoWrongAttemptsThenARightOne)
{
    testsupport::DialogScript script;
    // A wrong password and an unknown id are answered with the same text, so the box does not tell
    // which of the two was wrong.
    script.expectMessage(QStringLiteral("帳號或密碼錯誤!")).expectMessage(QStringLiteral("帳號或密碼錯誤!"));
    std::unique_ptr<shell::TLoginForm> form(ui::makeForm<shell::TLoginForm>());
    attempt(*form, QStringLiteral("SA"), QStringLiteral("wrong"));
    attempt(*form, QStringLiteral("nobody"), kPassword);
    EXPECT_EQ(form->failures(), 2);
    // Rejected is also the value a QDialog starts with. Here it means that the dialog has been
    // neither accepted nor aborted, so a further attempt is possible.
    EXPECT_EQ(form->result(), QDialog::Rejected); // still open
    attempt(*form, QStringLiteral("SA"), kPassword);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(LoginForm, TheInitialPasswordMustBeReplacedBeforeTheLogInCompletes)
{
    {
        // The inner scope closes this connection before the form is made. The employee's stored
        // hash is that of the initial password, which is what makes the log-in ask for a new one.
        db::Connection c(testsupport::embeddedParams(database));
        c.exec(QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, PASS_WD) VALUES ('E01', '林', ?)"),
               {core::hashPassword(QStringLiteral("8065"))});
    }
    testsupport::DialogScript script;
    std::unique_ptr<shell::TLoginForm> form(ui::makeForm<shell::TLoginForm>());
    // Cancelled, the initial one again, typed differently: each leaves the log-in open.
    script.expectInput(QStringLiteral("首次登入請設定新密碼"), std::nullopt);
    // An input answered with nullopt is a cancelled one. No message is expected after it: the
    // log-in is simply not completed.
    attempt(*form, QStringLiteral("E01"), QStringLiteral("8065"));
    // Both entries agree here, so it is the comparison with the initial password that refuses
    // them, and only after the second input.
    script.expectInput(QStringLiteral("首次登入請設定新密碼"), QStringLiteral("8065"))
        .expectInput(QStringLiteral("請再輸入一次新密碼"), QStringLiteral("8065"))
        .expectMessage(QStringLiteral("不可與預設密碼相同"));
    attempt(*form, QStringLiteral("E01"), QStringLiteral("8065"));
    // The two entries differ, so this round stops at the mismatch, and the stored password remains
    // the initial one for the last round.
    script.expectInput(QStringLiteral("首次登入請設定新密碼"), QStringLiteral("n3w-pass"))
        .expectInput(QStringLiteral("請再輸入一次新密碼"), QStringLiteral("other"))
        .expectMessage(QStringLiteral("兩次輸入的密碼不相同"));
    attempt(*form, QStringLiteral("E01"), QStringLiteral("8065"));
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(form->failures(), 0) << "the right password is no failed attempt";

    script.expectInput(QStringLiteral("首次登入請設定新密碼"), QStringLiteral("n3w-pass"))
        .expectInput(QStringLiteral("請再輸入一次新密碼"), QStringLiteral("n3w-pass"));
    attempt(*form, QStringLiteral("E01"), QStringLiteral("8065"));
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // Reads the hash back through a separate connection, to show that the new password reached the
    // database and was not merely accepted by the dialog.
    db::Connection c(testsupport::embeddedParams(database));
    EXPECT_TRUE(core::verifyPassword(
        c.scalar(QStringLiteral("SELECT PASS_WD FROM EMPLOYEE_SECRET WHERE EMPLOYEE_ID = 'E01'")).toString(),
        QStringLiteral("n3w-pass")));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(LoginForm, ThirdWrongAttemptEndsTheProgram)
{
    testsupport::DialogScript script;
    // Enter in the id box moves on; Enter in the password box tries to log in.
    bool loggedIn = false;
    // The handler runs when Execute() brings up the dialog, and the value it returns stands as the
    // dialog's result. It therefore has to do everything a person would do before the dialog
    // closes.
    script.expectDialog(QStringLiteral("TLoginForm"), [&](QDialog& dialog) {
        auto& form = static_cast<shell::TLoginForm&>(dialog);
        form.show();
        // focusWidget() belongs to the active window, so the form has to be made active before the
        // focus can be followed from one box to the next.
        QApplication::setActiveWindow(&form);
        // Tries bad0, bad1 and bad2. The first two leave the dialog open for another round; the
        // third brings failures() to 3 and ends the dialog with kAbort.
        for (int i = 0; i < 3; ++i) {
            form.Ed_Userid->setText(QStringLiteral("SA"));
            form.Ed_Userid->setFocus();
            ui::sendKey(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), form.Ed_Password);
            form.Ed_Password->setText(QStringLiteral("bad") + QString::number(i));
            ui::sendKey(form.Ed_Password, Qt::Key_Return);
        }
        EXPECT_EQ(form.failures(), 3);
        EXPECT_EQ(form.result(), shell::TLoginForm::kAbort);
        return form.result();
    });
    // Queued after the dialog because the three messages come up while its handler is already
    // running.
    for (int i = 0; i < 3; ++i)
        script.expectMessage(QStringLiteral("帳號或密碼錯誤!"));
    loggedIn = shell::TLoginForm::Execute();
    EXPECT_FALSE(loggedIn);
    EXPECT_EQ(script.pending(), 0);
    // SetUp cleared the global, so an empty id shows that none of the three attempts stored a
    // user.
    EXPECT_EQ(core::sLoginUser_id, QString());
}

TEST_F(LoginForm, TypedThroughTheWindowSystemTheRightPasswordLogsInOnEnter)
{
    // Keys travel as a keyboard sends them: to the window that has the focus, then to its control.
    bool loggedIn = false;
    testsupport::DialogScript script;
    script.expectDialog(QStringLiteral("TLoginForm"), [&](QDialog& dialog) {
        auto& form = static_cast<shell::TLoginForm&>(dialog);
        form.show();
        // The keys go to whichever window is active, so typing has to wait until the window system
        // has activated the form. Typed earlier they would not reach its boxes.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form)); // the log-in takes the keyboard when it shows
        testsupport::typeAtWindow(QStringLiteral("SA"));
        testsupport::pressAtWindow(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form.Ed_Password);
        testsupport::typeAtWindow(kPassword);
        testsupport::pressAtWindow(Qt::Key_Enter); // the keypad's Enter too
        return form.result();
    });
    loggedIn = shell::TLoginForm::Execute();
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(core::sLoginUser_id, QStringLiteral("SA"));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(LoginForm, AttemptsAreRecordedAndRepeatedFailuresMakeThatUserWait)
{
    testsupport::DialogScript script;
    for (int i = 0; i < 3; ++i)
        script.expectMessage(QStringLiteral("帳號或密碼錯誤!"));
    {
        std::unique_ptr<shell::TLoginForm> form(ui::makeForm<shell::TLoginForm>());
        // Attempt 0 has an empty password, the others are guess1 and guess2. The empty one counts
        // like the rest: three attempts end the dialog and leave three rows.
        for (int i = 0; i < 3; ++i)
            attempt(*form, QStringLiteral("SA"), i == 0 ? QString() : QStringLiteral("guess%1").arg(i));
        EXPECT_EQ(form->result(), shell::TLoginForm::kAbort);
    }
    {
        // The failures are dated a minute ahead, so that the wait is still on however slowly a busy
        // machine hashes the next attempt.
        db::Connection c(testsupport::embeddedParams(database));
        // SYS_NO -1 marks a failed attempt in LOGIN_STORY, and -2, used further down, a successful
        // one.
        c.exec(QStringLiteral("UPDATE LOGIN_STORY SET CR_DATETIME = ? WHERE CR_USER = 'SA' AND SYS_NO = -1"),
               {QDateTime::currentDateTime().addSecs(60).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))});
    }
    // The program started again: even the right password waits, and the wait is no failure.
    script.expectMessage(QStringLiteral("此帳號登入失敗次數過多，請於 ")); // counted from the last failure
    // A new form starts with its own failures() at 0. What holds the user back now comes from the
    // rows in the database, so restarting the program does not shorten the wait.
    std::unique_ptr<shell::TLoginForm> form(ui::makeForm<shell::TLoginForm>());
    attempt(*form, QStringLiteral("SA"), kPassword);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(form->failures(), 0);
    EXPECT_EQ(script.pending(), 0);

    db::Connection c(testsupport::embeddedParams(database));
    // Still the three rows of the first form: the attempt that was told to wait added none. If it
    // did, each impatient try would lengthen the wait.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM LOGIN_STORY WHERE CR_USER = 'SA' AND SYS_NO = -1")).toInt(),
              3);
    // Once the wait is over the right password gets in, and that is recorded too.
    c.exec(QStringLiteral("UPDATE LOGIN_STORY SET CR_DATETIME = '2000/01/01 00:00:00'"));
    c.close();
    // The same form can be used again because the refusal for waiting left it open. The rows now
    // dated 2000 lie outside the hour that counts, so nothing holds the user back.
    attempt(*form, QStringLiteral("SA"), kPassword);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM LOGIN_STORY WHERE CR_USER = 'SA' AND SYS_NO = -2")).toInt(),
              1);
}

// Two separate conditions each bring a warning: a password that is a known shipped default, and a
// file with a password in it that other users can read. The cases cross them, so a file with both
// faults gives two boxes and a file without a password gives none. Each case logs in an ordinary
// user first and then the administrator, on the same file.
TEST_F(LoginForm, TheAdministratorIsWarnedWhileTheDatabasePasswordIsKnownOrReadable)
{
    const QString config = dir + QStringLiteral("/dbconfig.txt");
    const QString readable = QStringLiteral("%1 含有資料庫密碼，但本機其他使用者也能讀取。").arg(config);
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    constexpr QFile::Permissions everyone = ownerOnly | QFile::ReadGroup | QFile::ReadOther;
    struct Case {
        const char* password; // in dbconfig.txt
        QFile::Permissions mode;
        QStringList warnings; // the administrator's, in order
    } cases[] = {
        {"masterkey", ownerOnly, {core::shippedPasswordWarning()}},
        {"masterkey", everyone, {core::shippedPasswordWarning(), readable}},
        {"s3cret-Of-This-Office", everyone, {readable}},
        {"s3cret-Of-This-Office", ownerOnly, {}},
        {"", everyone, {}}, // no password in the file: nothing to hide
    };
    // The temporary connection ends with the statement. The employee belongs to SALES and not to
    // ADMIN, which is why the warnings are not expected for this log-in.
    db::Connection(testsupport::embeddedParams(database))
        .exec(QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID, PASS_WD) "
                             "VALUES ('E01', '王小明', 'SALES', 'pw123')"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + " " + std::to_string(int(c.mode)));
        // The embedded engine does not check the password, so the connection works with any.
        QFile cfg(config);
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cfg.write(QStringLiteral("Database=%1\nUser_Name=SYSDBA\n").arg(database).toUtf8());
        // An empty password leaves the line out altogether, so the last case tests a file without
        // a Password entry.
        if (*c.password)
            cfg.write(QByteArray("Password=") + c.password + '\n');
        // Closing writes the buffered text to disk, so the program reads a complete file.
        cfg.close();
        // Set again for each case, because truncating an existing file keeps the mode the previous
        // case gave it.
        QFile::setPermissions(config, c.mode);
        {
            testsupport::DialogScript script; // an ordinary user gets no warning
            std::unique_ptr<shell::TLoginForm> form(ui::makeForm<shell::TLoginForm>());
            attempt(*form, QStringLiteral("E01"), QStringLiteral("pw123"));
            EXPECT_EQ(form->result(), QDialog::Accepted);
        }
        // A new script for the administrator's log-in, holding exactly this case's warnings in
        // order. With none queued, pending() is 0 from the start.
        testsupport::DialogScript script;
        for (const QString& warning : c.warnings)
            script.expectMessage(warning);
        std::unique_ptr<shell::TLoginForm> form(ui::makeForm<shell::TLoginForm>());
        attempt(*form, QStringLiteral("SA"), kPassword);
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(fileMode(config), c.mode); // the administrator's to change
    }
}

// As the launcher of an installed program leaves them: the clerks' connection file and the owner's,
// each the user's own file linked from the program folder. Either one readable by others is named
// where it was written.
TEST_F(LoginForm, AReadablePasswordFileIsNamedWhereTheProgramFoldersLinkPointsTo)
{
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    constexpr QFile::Permissions everyone = ownerOnly | QFile::ReadGroup | QFile::ReadOther;
    const struct Case {
        const char* file;
        QFile::Permissions mode;
        bool warned;
    } cases[] = {
        {"dbconfig.txt", everyone, true},
        {"dbadmin.txt", everyone, true},
        {"dbadmin.txt", ownerOnly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(int(c.mode)));
        // The real file lies outside the program folder, so the path in the warning shows whether
        // the link was followed. For dbadmin.txt the program folder's own dbconfig.txt holds no
        // password, so any warning is due to the linked file.
        const QString written = testsupport::tempDir() + QStringLiteral("/login_config/tallyvo/") + c.file;
        QDir().mkpath(QFileInfo(written).path());
        QFile cfg(written);
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cfg.write(
            QStringLiteral("Database=%1\nUser_Name=SYSDBA\nPassword=s3cret-Of-This-Office\n").arg(database).toUtf8());
        cfg.close();
        QFile::setPermissions(written, c.mode);
        const QString link = dir + QLatin1Char('/') + c.file;
        // QFile::link() does not replace an existing name, and SetUp has already written a plain
        // dbconfig.txt there.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(written, link));

        testsupport::DialogScript script;
        if (c.warned)
            script.expectMessage(QStringLiteral("%1 含有資料庫密碼，但本機其他使用者也能讀取。\r\n"
                                                "請將它設為只有擁有者可讀寫（chmod 600 %1）。")
                                     .arg(written));
        std::unique_ptr<shell::TLoginForm> form(ui::makeForm<shell::TLoginForm>());
        attempt(*form, QStringLiteral("SA"), kPassword);
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_EQ(script.pending(), 0);
        form.reset();
        // Removes the link and leaves the file it points to. It has to go before writeConfig(),
        // which would otherwise write through the link into that file.
        QFile::remove(link);
        writeConfig(database);
    }
}

// "u" connects as the owner with the password of the administrator's file (or TALLYVO_DB_PASSWORD),
// which a set-up that gave the owner a new password leaves old. The server's refusal names where
// that password was read, at the start and at each log-in typed into the form; the clerks' file
// is named only for the clerks' connection.
TEST_F(LoginForm, ARefusedPasswordNamesTheFileItWasReadFrom)
{
    if (testsupport::serverHost().isEmpty())
        GTEST_SKIP() << "no test server";
    // The host:path form makes the client go through the server, which does check passwords. The
    // embedded engine would accept any and no case would be refused.
    const QString served = testsupport::serverHost() + QLatin1Char(':') +
                           testsupport::upgradedDatabase(QStringLiteral("login_owner_file"));
    // Each case is refused as a user of its own: the server holds back a user refused again and again.
    const QString ownerPassword = testsupport::createServerUser(QStringLiteral("TALLYVO_LF_OWNER"));
    // The returned password is not kept, because this user is meant to be refused with an old one.
    testsupport::createServerUser(QStringLiteral("TALLYVO_LF_ENV_OWNER"));
    const QString sysdba = qEnvironmentVariable("TALLYVO_TEST_SERVER_PASSWORD");
    // Writes a complete connection file for either role. The three values are passed to one arg()
    // call, so a percent sign with a digit inside a password is not taken for a further
    // placeholder.
    const auto write = [&served](const QString& path, const QString& user, const QString& password) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("Database=%1\nUser_Name=%2\nPassword=%3\n").arg(served, user, password).toUtf8());
    };
    // The administrator's own file, linked from the program folder as the launcher leaves it.
    const QString adminWritten = testsupport::tempDir() + QStringLiteral("/login_owner_config/tallyvo/dbadmin.txt");
    QDir().mkpath(QFileInfo(adminWritten).path());
    // %1 is the owner's name and %2 the place the password was read from, which is either the path
    // of the linked file's target or the name of the environment variable.
    const QString ownerRefused = QStringLiteral("資料庫擁有者 %1 的密碼不正確，無法連線。\r\n擁有者的密碼取自 %2：");
    const QString clerksRefused =
        QStringLiteral("資料庫使用者 TALLYVO_LF_CLERK 的密碼不正確，無法連線。\r\n"
                       "請以正確的密碼再試一次；連線設定 (dbconfig.txt) 的密碼不對時請洽系統管理員。");
    const struct Case {
        const char* what;
        QStringList arguments;
        // These two go into dbconfig.txt in each case. In the "u" cases they are right, so a
        // refusal there can come only from the owner's connection.
        QString clerksUser, clerksPassword;
        QString adminPassword;       // empty: no administrator's file
        QByteArray environmentOwner; // with the password "the-old-one"
        QString said;
    } cases[] = {
        {"u with the old password in the administrator's file",
         {QStringLiteral("tallyvo"), QStringLiteral("u")},
         QStringLiteral("SYSDBA"),
         sysdba,
         QStringLiteral("the-old-one"),
         {},
         ownerRefused.arg(QStringLiteral("TALLYVO_LF_OWNER"), adminWritten)},
        {"u with the old password in TALLYVO_DB_PASSWORD",
         {QStringLiteral("tallyvo"), QStringLiteral("u")},
         QStringLiteral("SYSDBA"),
         sysdba,
         {},
         "TALLYVO_LF_ENV_OWNER",
         ownerRefused.arg(QStringLiteral("TALLYVO_LF_ENV_OWNER"), QStringLiteral("TALLYVO_DB_PASSWORD"))},
        {"the clerks' connection beside a right administrator's file",
         {QStringLiteral("tallyvo")},
         QStringLiteral("TALLYVO_LF_CLERK"),
         QStringLiteral("wrong"),
         ownerPassword,
         {},
         clerksRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(dir + QStringLiteral("/dbconfig.txt"), c.clerksUser, c.clerksPassword);
        // Clears the link of the previous case, both for cases without an administrator's file and
        // because linking again needs the name to be free.
        QFile::remove(dir + QStringLiteral("/dbadmin.txt"));
        if (!c.adminPassword.isEmpty()) {
            write(adminWritten, QStringLiteral("TALLYVO_LF_OWNER"), c.adminPassword);
            ASSERT_TRUE(QFile::link(adminWritten, dir + QStringLiteral("/dbadmin.txt")));
        }
        if (!c.environmentOwner.isEmpty()) {
            // The variables hold for the whole process. They are unset after the start, so that
            // the next case reads its password from the files alone.
            qputenv("TALLYVO_DB_USER", c.environmentOwner);
            qputenv("TALLYVO_DB_PASSWORD", "the-old-one");
        }

        testsupport::DialogScript script;
        script.expectMessage(c.said); // the program's own connect, before the log-in shows
        script.expectDialog(QStringLiteral("TLoginForm"), [](QDialog& dialog) {
            auto& form = static_cast<shell::TLoginForm&>(dialog);
            form.show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            testsupport::typeAtWindow(QStringLiteral("SA"));
            testsupport::pressAtWindow(Qt::Key_Return);
            testsupport::typeAtWindow(kPassword);
            testsupport::pressAtWindow(Qt::Key_Return);
            // The database refused the connection before the employee's password could be checked,
            // so the attempt must not count towards the three.
            EXPECT_EQ(form.failures(), 0) << "no wrong attempt of the employee";
            return form.result();
        });
        script.expectMessage(c.said); // the log-in's connect
        EXPECT_FALSE(shell::startProgram(c.arguments));
        core::TMorvaneDataMod::setUpgradeRequested(false);
        qunsetenv("TALLYVO_DB_USER");
        qunsetenv("TALLYVO_DB_PASSWORD");
        EXPECT_EQ(script.pending(), 0);
        // Looks at both messages, the one from the start and the one from the log-in. The last
        // check works in both directions: dbconfig.txt has to be named in the clerks' case and
        // must not be named in the owner's, where it would send the administrator to the wrong
        // file.
        for (const ui::MessageRequest& m : script.messages()) {
            EXPECT_TRUE(m.text.contains(c.said)) << m.text.toStdString();
            EXPECT_TRUE(m.text.endsWith(QStringLiteral("資料庫: ") + served)) << m.text.toStdString();
            EXPECT_EQ(m.text.contains(QStringLiteral("dbconfig.txt")), c.said == clerksRefused) << m.text.toStdString();
        }
    }
    QFile::remove(dir + QStringLiteral("/dbadmin.txt"));
}

TEST_F(LoginForm, AClerksPCEndsOnADatabaseAwaitingTheAdministratorsUpgrade)
{
    db::Connection owner(testsupport::embeddedParams(database));
    // No user is created on a server here. The embedded engine takes the name from dbconfig.txt
    // without checking a password, so granting the role to the name is enough.
    owner.exec(QStringLiteral("GRANT %1 TO USER TALLYVO_T_CLERK").arg(QLatin1String(core::kClientRole)));
    // Kept so that the upgrade can be imitated later by putting the current stamp back, without
    // running one.
    const QString current = owner.scalar(QStringLiteral("SELECT STAMP FROM UPGRADE_STAMP")).toString();
    QFile cfg(dir + QStringLiteral("/dbconfig.txt"));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cfg.write(QStringLiteral("Database=%1\nUser_Name=TALLYVO_T_CLERK\nRoleName=%2\n")
                  .arg(database, QLatin1String(core::kClientRole))
                  .toUtf8());
    cfg.close();

    // An older program's database: told to ask for "u" (or, started with it, asked for the owner's
    // password and cancelled), the program ends without a log-in window, with the status of a
    // refusal, and leaves the database to the administrator's upgrade as it found it.
    owner.exec(QStringLiteral("UPDATE UPGRADE_STAMP SET STAMP = 'older/0.9.0.0/---'"));
    plantOrphanAdjustment(owner);
    {
        expectToldToAwaitTheUpgrade(startAsAPersonDoes({QStringLiteral("tallyvo")}), database);
    }
    {
        testsupport::DialogScript script;
        // With "u" the program asks for the owner's password, since the clerk's user may not
        // upgrade. nullopt cancels the question, and the start has to end as it does without "u".
        script.expectInput(QStringLiteral("資料庫擁有者"), std::nullopt);
        EXPECT_FALSE(shell::startProgram({QStringLiteral("tallyvo"), QStringLiteral("u")}));
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(shell::exitStatus(), 1);
        core::TMorvaneDataMod::setUpgradeRequested(false);
        // The planted row is still there, so the cancelled start did not run the clean-up either.
        EXPECT_EQ(orphanAdjustments(database), 1);
    }
    // Once the administrator has brought it up to date, the same PC goes on to the log-in.
    owner.exec(QStringLiteral("UPDATE UPGRADE_STAMP SET STAMP = ?"), {current});
    owner.close();
    testsupport::DialogScript script;
    script.expectDialog(QStringLiteral("TLoginForm"), [](QDialog& dialog) {
        auto& form = static_cast<shell::TLoginForm&>(dialog);
        attempt(form, QStringLiteral("SA"), kPassword);
        return form.result();
    });
    const auto window = shell::startProgram({QStringLiteral("tallyvo")});
    EXPECT_TRUE(window);
    EXPECT_EQ(script.pending(), 0);
    // The two refused starts left the status at 1. A start that succeeds has to set it back to 0.
    EXPECT_EQ(shell::exitStatus(), 0);
    // The module of a successful start belongs to the application object, so it would outlive the
    // test if it were not deleted here.
    delete core::MorvaneDataMod;
}

// A clerk's PC reaches the office's server by its name: only the administrator's "u" upgrades the
// database there, and until it has, the PC ends as it does on a database it may not change.
TEST_F(LoginForm, AClerksPCOnTheServerEndsWithARefusalsStatusOnADatabaseAwaitingTheUpgrade)
{
    if (testsupport::serverHost().isEmpty())
        GTEST_SKIP() << "no Firebird server (TALLYVO_TEST_SERVER)";
    db::Connection owner(testsupport::embeddedParams(database));
    const QString password = testsupport::createServerUser(QStringLiteral("TALLYVO_T_SERVER_CLERK"));
    owner.exec(QStringLiteral("GRANT %1 TO USER TALLYVO_T_SERVER_CLERK").arg(QLatin1String(core::kClientRole)));
    owner.exec(QStringLiteral("UPDATE UPGRADE_STAMP SET STAMP = 'older/0.9.0.0/---'"));
    plantOrphanAdjustment(owner);
    // Closed so that the embedded engine lets go of the file before the server opens it for the
    // clerk.
    owner.close();
    // The server of this machine by a name the program does not take for this machine's ("127.1"
    // is 127.0.0.1 written short), as a PC of the office names the server.
    const QString server = testsupport::serverHost().replace(QStringLiteral("127.0.0.1"), QStringLiteral("127.1"));
    QFile cfg(dir + QStringLiteral("/dbconfig.txt"));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cfg.write(QStringLiteral("Database=%1:%2\nUser_Name=TALLYVO_T_SERVER_CLERK\nPassword=%3\nRoleName=%4\n")
                  .arg(server, database, password, QLatin1String(core::kClientRole))
                  .toUtf8());
    cfg.close();
    expectToldToAwaitTheUpgrade(startAsAPersonDoes({QStringLiteral("tallyvo")}), database);
    db::Connection check(testsupport::embeddedParams(database));
    // The stamp is still the old one, so the start did not upgrade the database before it refused.
    EXPECT_EQ(check.scalar(QStringLiteral("SELECT STAMP FROM UPGRADE_STAMP")).toString(),
              QStringLiteral("older/0.9.0.0/---"))
        << "not this PC's to upgrade";
}

TEST_F(LoginForm, AProgramOlderThanTheDatabaseSaysSoAndEndsWithoutTouchingIt)
{
    const auto v = os::programVersion();
    const QString newer = QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3] + 1);
    // The version is the middle one of the three parts between the slashes.
    const QString stamp = QStringLiteral("newer/%1/---").arg(newer);
    db::Connection owner(testsupport::embeddedParams(database));
    owner.exec(QStringLiteral("GRANT %1 TO USER TALLYVO_T_CLERK").arg(QLatin1String(core::kClientRole)));
    // The newer program's structure differs from this one's: it has no such index.
    owner.exec(QStringLiteral("DROP INDEX IX_PROD_CHGDATA_BILL"));
    // A row the connect's clean-up would delete: the box says the database was not changed.
    plantOrphanAdjustment(owner);
    owner.exec(QStringLiteral("UPDATE UPGRADE_STAMP SET STAMP = ?"), {stamp});
    // The expected wording comes from the program's own function, with the database's version
    // first and this program's second.
    const QString said = core::updateProgramFirst(newer, core::GetExeVersion());
    struct Case {
        QString what;
        QString database; // the connection file's
        QString user;
        QString password;
        bool u;
    };
    // A vector, because the cases that need a server are added only when there is one. The four
    // embedded ones run anyway, and cover the owner and a clerk, each with and without "u".
    std::vector<Case> cases = {
        {QStringLiteral("the embedded database at connect"), database, QStringLiteral("SYSDBA"), {}, false},
        {QStringLiteral("the administrator's u"), database, QStringLiteral("SYSDBA"), {}, true},
        {QStringLiteral("a clerk's PC"), database, QStringLiteral("TALLYVO_T_CLERK"), {}, false},
        {QStringLiteral("a clerk's u"), database, QStringLiteral("TALLYVO_T_CLERK"), {}, true},
    };
    if (!testsupport::serverHost().isEmpty()) {
        const QString served = testsupport::serverHost() + QLatin1Char(':') + database;
        const QString sysdba = qEnvironmentVariable("TALLYVO_TEST_SERVER_PASSWORD");
        const QString clerk = testsupport::createServerUser(QStringLiteral("TALLYVO_T_OLDER_CLERK"));
        owner.exec(QStringLiteral("GRANT %1 TO USER TALLYVO_T_OLDER_CLERK").arg(QLatin1String(core::kClientRole)));
        cases.push_back(
            {QStringLiteral("the server's database at connect"), served, QStringLiteral("SYSDBA"), sysdba, false});
        cases.push_back(
            {QStringLiteral("the administrator's u on the server"), served, QStringLiteral("SYSDBA"), sysdba, true});
        cases.push_back({QStringLiteral("a clerk's PC on the server"), served, QStringLiteral("TALLYVO_T_OLDER_CLERK"),
                         clerk, false});
    }
    owner.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        QFile cfg(dir + QStringLiteral("/dbconfig.txt"));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cfg.write(QStringLiteral("Database=%1\nUser_Name=%2\nRoleName=%3\n")
                      .arg(c.database, c.user, QLatin1String(core::kClientRole))
                      .toUtf8());
        if (!c.password.isEmpty())
            cfg.write(QStringLiteral("Password=%1\n").arg(c.password).toUtf8());
        cfg.close();
        // Empties sCorp_title before each start. A title found there afterwards means that the
        // program read the settings of a database it should have left alone.
        core::resetGlobals();
        QStringList arguments{QStringLiteral("tallyvo")};
        if (c.u)
            arguments << QStringLiteral("u");
        // No log-in window, no owner's password asked: the box, and the program ends.
        const Started started = startAsAPersonDoes(arguments);
        EXPECT_FALSE(started.window);
        EXPECT_FALSE(started.logInShown);
        // An ASSERT, since front() on an empty list in the next check would be undefined. The
        // count also rules out a second box after the refusal.
        ASSERT_EQ(started.told.size(), 1) << started.told.join('\n').toStdString();
        EXPECT_TRUE(started.told.front().contains(said)) << started.told.front().toStdString();
        EXPECT_EQ(shell::exitStatus(), 1);
        EXPECT_TRUE(core::sCorp_title.isEmpty()) << "the settings were read: " << core::sCorp_title.toStdString();
        db::Connection check(testsupport::embeddedParams(database));
        EXPECT_EQ(check.scalar(QStringLiteral("SELECT STAMP FROM UPGRADE_STAMP")).toString(), stamp);
        // The index dropped above must not come back. If it did, the older program would have
        // applied its own structure to the newer database.
        EXPECT_FALSE(core::searchIndex(check, QStringLiteral("IX_PROD_CHGDATA_BILL")));
        check.close();
        EXPECT_EQ(orphanAdjustments(database), 1) << "a row was deleted after the box said nothing was changed";
    }
}

TEST_F(LoginForm, AnUpgradeByUThatLeavesWorkUndoneSaysSoFirstAndEndsNonZero)
{
    {
        db::Connection c(testsupport::embeddedParams(database));
        // With the unique index gone a second account 1111 can be inserted, and the upgrade then
        // cannot build the index again. That is the work left undone which the report has to name.
        c.exec(QStringLiteral("DROP INDEX UX_ACCOUNTS"));
        c.exec(QStringLiteral("INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES ('1111', '零用金')"));
    }
    // One start with "u": the given message has to come before the log-in window, which is then
    // cancelled. Returns the full text of the first message, or an empty string if none came, so
    // that the callers can check more than the part they expected.
    const auto run = [](const QString& said) {
        testsupport::DialogScript script;
        script.expectMessage(said);
        // The administrator still logs in, to mend what the report names.
        script.expectDialog(QStringLiteral("TLoginForm"), [](QDialog&) { return int(QDialog::Rejected); });
        // No window comes back because the log-in was cancelled. How the upgrade went is told by
        // the exit status, which the callers check after run().
        EXPECT_FALSE(shell::startProgram({QStringLiteral("tallyvo"), QStringLiteral("u")}));
        EXPECT_EQ(script.pending(), 0);
        core::TMorvaneDataMod::setUpgradeRequested(false);
        return script.messages().empty() ? QString() : script.messages().front().text;
    };
    {
        // On this machine's database the program works on, and says what holds the upgrade back.
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("資料庫 %1 更新未完成").arg(database));
        script.expectDialog(QStringLiteral("TLoginForm"), [](QDialog&) { return int(QDialog::Rejected); });
        // Started without "u", the program attempts the upgrade of a local database all the same,
        // and still reaches the log-in window after the report.
        EXPECT_FALSE(shell::startProgram({QStringLiteral("tallyvo")}));
        EXPECT_EQ(script.pending(), 0);
    }
    const QString report = run(QStringLiteral("更新未完成"));
    EXPECT_TRUE(report.startsWith(QStringLiteral("資料庫 %1 更新未完成").arg(database))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("ACCOUNTS: 1111"))) << report.toStdString();
    EXPECT_EQ(shell::exitStatus(), 1);

    {
        db::Connection c(testsupport::embeddedParams(database));
        // Giving the second account another number removes the duplicate, so the next "u" can
        // build the unique index and finish.
        c.exec(QStringLiteral("UPDATE ACCOUNTS SET ACCOUNT_ID = '1119' WHERE ACCOUNT_NAME = '零用金'"));
    }
    EXPECT_TRUE(run(QStringLiteral("已更新")).startsWith(QStringLiteral("資料庫 %1 已更新").arg(database)));
    // 0 although the log-in was cancelled again: after a start with "u" the status follows the
    // upgrade.
    EXPECT_EQ(shell::exitStatus(), 0);
}

TEST_F(LoginForm, AnOldDefaultsFileReadableByEveryoneIsMadeTheOwnersOnly)
{
    const QString defaults = dir + QStringLiteral("/dbdefaults.ini");
    os::IniFile(defaults).writeString(QStringLiteral("Connection"), QStringLiteral("Password"), QStringLiteral("x"));
    QFile::setPermissions(defaults, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Making the form is enough to correct the file's mode; nobody has to log in.
    std::unique_ptr<shell::TLoginForm> form(ui::makeForm<shell::TLoginForm>());
    EXPECT_EQ(fileMode(defaults), QFile::ReadOwner | QFile::WriteOwner);
}

TEST(ShippedPassword, KnownDefaultsOnly)
{
    EXPECT_TRUE(core::isShippedDefaultPassword(QStringLiteral("masterkey")));
    EXPECT_FALSE(core::isShippedDefaultPassword(QStringLiteral("masterkey2")));
    EXPECT_FALSE(core::isShippedDefaultPassword(QString()));
    // Whatever the defaults file beside the source ships is known too.
    const os::IniFile shipped(QStringLiteral(TALLYVO_SOURCE_DIR "/src/shell/dbdefaults.ini"));
    const QString password = shipped.readString(QStringLiteral("Connection"), QStringLiteral("Password"));
    // An empty password passes, as nothing is shipped then. Any other value in the file has to be
    // on the list of known defaults, so changing the file without the list fails here.
    EXPECT_TRUE(password.isEmpty() || core::isShippedDefaultPassword(password));
}

TEST_F(LoginForm, UnreachableDatabaseShowsTheErrorAndDoesNotCountAsAWrongAttempt)
{
    writeConfig(dir + QStringLiteral("/missing.fdb"));
    testsupport::DialogScript script;
    // Two messages, one from the connect while the form is made and one from the attempt below.
    script.expectMessage(QStringLiteral("missing.fdb")).expectMessage(QStringLiteral("missing.fdb"));
    std::unique_ptr<shell::TLoginForm> form(ui::makeForm<shell::TLoginForm>());
    // Without a database there is no company title to read, so the caption remains the plain one.
    EXPECT_EQ(form->caption(), QStringLiteral("系統登入"));
    attempt(*form, QStringLiteral("SA"), kPassword);
    EXPECT_EQ(form->failures(), 0);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(script.pending(), 0);
    // Whatever the server says, the message names the database that was tried.
    for (const ui::MessageRequest& m : script.messages())
        EXPECT_TRUE(m.text.contains(QStringLiteral("資料庫: ") + dir + QStringLiteral("/missing.fdb")))
            << m.text.toStdString();
}

TEST_F(LoginForm, ProgramBodyOpensTheMainWindowAfterALogIn)
{
    testsupport::DialogScript script;
    script.expectDialog(QStringLiteral("TLoginForm"), [](QDialog& dialog) {
        auto& form = static_cast<shell::TLoginForm&>(dialog);
        attempt(form, QStringLiteral("SA"), kPassword);
        return form.result();
    });
    const auto window = shell::startProgram({QStringLiteral("tallyvo")});
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(core::MorvaneDataMod, nullptr);
    EXPECT_EQ(core::MorvaneDataMod->parent(), qApp); // the program's own module, not the dialog's
    EXPECT_EQ(core::MorvaneDataMod->GetEmployeeName(QStringLiteral("SA")), QStringLiteral("系統管理者"));
    // The first start's module is deleted before the program is started a second time in the same
    // process.
    delete core::MorvaneDataMod;

    // A cancelled log-in ends the program before anything else is made.
    script.expectDialog(QStringLiteral("TLoginForm"), [](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(shell::startProgram({QStringLiteral("tallyvo")}));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(LoginForm, StartedWithUItSaysWhatTheUpgradeDid)
{
    const QString version = core::GetExeVersion();
    struct Case {
        // Runs in order on the same database. Each start with "u" leaves it up to date, so the
        // next case begins from a current structure and changes just the stamp. The old version in
        // the message is the middle part of the stamp, and without a stamp row the text says that
        // it was not recorded.
        const char* what;
        const char* before; // run on the database first
        QString said;
    } cases[] = {
        {"nothing to do", nullptr, QStringLiteral("已是最新結構 (版本 %1)，不需更新。").arg(version)},
        {"an older program's database", "UPDATE UPGRADE_STAMP SET STAMP = 'older/0.9.0.0/---'",
         QStringLiteral("已更新：版本 0.9.0.0 → %1").arg(version)},
        {"a schema changed by hand", "DELETE FROM UPGRADE_STAMP",
         QStringLiteral("已更新：版本 未記錄 → %1").arg(version)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before) {
            // The block closes this connection before the program starts on the same database.
            db::Connection conn(testsupport::embeddedParams(database));
            conn.exec(QString::fromLatin1(c.before));
        }
        testsupport::DialogScript script;
        script.expectMessage(c.said);
        script.expectDialog(QStringLiteral("TLoginForm"), [](QDialog&) { return int(QDialog::Rejected); });
        EXPECT_FALSE(shell::startProgram({QStringLiteral("tallyvo"), QStringLiteral("u")}));
        EXPECT_EQ(script.pending(), 0);
        // Stops here if no message came, since front() in the next check needs one.
        ASSERT_FALSE(script.messages().empty());
        EXPECT_TRUE(script.messages().front().text.contains(database)) << script.messages().front().text.toStdString();
    }
    // Once after the loop is enough, because each case asks for the upgrade anyway.
    core::TMorvaneDataMod::setUpgradeRequested(false);
}

TEST(FormRegistry, UnknownOrUnregisteredClassNamesFail)
{
    // The first two are real classes that are not registered for creation by name, and the third
    // does not exist. The caller gets the same error for both kinds, with the name it asked for.
    for (const char* name : {"TFormMainErp", "TLoginForm", "TNoSuchForm"}) {
        try {
            shell::CreateFormByClassName(QString::fromLatin1(name));
            ADD_FAILURE() << name << " was created";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("無法建立視窗!\r\n類別 %1 尚未註冊").arg(QString::fromLatin1(name)));
        }
    }
}

} // namespace

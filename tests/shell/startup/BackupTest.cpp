// The backup runs the real gbak on the embedded test database while this process keeps it open.
#include "shell/Backup.h"
#include "StartupSupport.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"
#include "platform/ui/Busy.h"
#include "shell/FrmMainErp.h"
#include "shell/MainErpStartup.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// True when the file exists and neither its group nor others have any right on it: mode 0600
// passes, 0640 does not. The existence check is needed because a missing file has no permission
// bits and would otherwise pass.
bool ownerOnly(const QString& path)
{
    constexpr QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return QFileInfo::exists(path) && !(QFileInfo(path).permissions() & others);
}

// The extension is added only when the chosen name does not contain it yet, so /tmp/daily becomes
// /tmp/daily.fbk and a second pass would leave it alone.
TEST(Backup, FileNameGetsTheExtensionOnce)
{
    const struct {
        const char* chosen;
        const char* expected;
    } cases[] = {
        {"/tmp/daily", "/tmp/daily.fbk"},
        {"/tmp/daily.fbk", "/tmp/daily.fbk"},
        {"/tmp/DAILY.FBK", "/tmp/DAILY.FBK"}, // any letter case counts
        {"/tmp/a.fbk.old", "/tmp/a.fbk.old"}, // held anywhere in the name, as the save dialog's filter sees it
        {"  ", ""},                           // nothing chosen: the action ends
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::backupFileName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.expected)) << c.chosen;
}

TEST(Backup, SucceedsWhileOpenAndTheFileRestores)
{
    // The test needs the real tool, so a machine without it fails here with a hint instead of
    // later with an unclear backup error.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("gbak")).isEmpty()) << "firebird3.0-utils is needed";
    startuptest::ProgramFolder folder(QStringLiteral("backup-ok"));
    const QString dbPath = testsupport::freshDatabase(QStringLiteral("backup_ok"));
    // This connection stays open to the end of the test, so the backup runs beside it as it does
    // in the running program. The row added next is what the restored copy is checked for.
    db::Connection open(testsupport::embeddedParams(dbPath));
    open.exec(QStringLiteral("INSERT INTO EMPLOYEE_MENU (EMPLOYEE_ID, ITEM_NO) VALUES ('SA', 36)"));

    const QString target = folder.file(QStringLiteral("saved/daily"));
    // The target folder has to exist beforehand; as the failure test below shows, a backup into a
    // missing folder fails.
    QDir().mkpath(QFileInfo(target).path());
    {
        testsupport::DialogScript script;
        // The name is given without an extension, so the checks below also show that the file ends
        // up as daily.fbk.
        script.expectFile(target).expectMessage(QStringLiteral("資料備份完成"));
        shell::backupDatabase(testsupport::embeddedParams(dbPath));
        EXPECT_EQ(script.pending(), 0);
        ASSERT_EQ(script.files().size(), 1u);
        EXPECT_TRUE(script.files()[0].filter.contains(QStringLiteral("*.fbk")));
    }
    ASSERT_TRUE(QFileInfo(target + ".fbk").size() > 0);
    // No partly written file may stay beside a finished backup.
    EXPECT_FALSE(QFileInfo::exists(target + ".fbk.part"));
    EXPECT_TRUE(ownerOnly(target + ".fbk")); // it holds every record and the password hashes

    // gbak restores what it wrote, with the row added before the backup.
    const QString restored = testsupport::tempDir() + QStringLiteral("/backup_restored.fdb");
    // gbak -c creates a new database and refuses to write over an existing one, so a copy left by
    // an earlier run has to go first.
    QFile::remove(restored);
    QProcess gbak;
    gbak.start(QStringLiteral("gbak"), {QStringLiteral("-c"), target + ".fbk", restored});
    // Waits up to two minutes. The exit code is read only after the process has ended.
    ASSERT_TRUE(gbak.waitForFinished(120000));
    ASSERT_EQ(gbak.exitCode(), 0) << gbak.readAll().toStdString();
    db::Connection check(testsupport::embeddedParams(restored));
    EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEE_MENU WHERE ITEM_NO = 36")).toInt(), 1);
}

TEST(Backup, FailureSaysWhatWentWrongAndKeepsAnOlderFile)
{
    startuptest::ProgramFolder folder(QStringLiteral("backup-fail"));
    const QString dbPath = testsupport::freshDatabase(QStringLiteral("backup_fail"));

    // A folder that cannot be written to (a missing one, which also holds for root).
    const QString unwritable = folder.file(QStringLiteral("no/such/folder/x.fbk"));
    shell::BackupOutcome outcome = shell::runBackup(testsupport::embeddedParams(dbPath), unwritable);
    // started and ok are separate: here the tool did run and then failed, which is not the same as
    // a tool that could not be started.
    EXPECT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(unwritable));
    EXPECT_EQ(
        shell::backupFailureText(outcome, testsupport::embeddedParams(dbPath)),
        QStringLiteral("資料備份失敗..!\r\n無法寫入備份檔 %1。\r\n請選擇可以寫入的資料夾後再試一次。").arg(unwritable));

    // A database that does not exist fails too, and the older backup of that name survives.
    folder.write(QStringLiteral("old.fbk"), "older backup");
    {
        testsupport::DialogScript script;
        // The file dialog picks a backup that already exists, while the database to be saved does
        // not. The older file may be replaced only by a backup that succeeded, so its bytes are
        // compared afterwards.
        script.expectFile(folder.file(QStringLiteral("old.fbk")))
            .expectMessage(
                QStringLiteral("資料備份失敗..!\r\n找不到資料庫 %1。").arg(folder.file(QStringLiteral("missing.fdb"))));
        shell::backupDatabase(testsupport::embeddedParams(folder.file(QStringLiteral("missing.fdb"))));
        EXPECT_EQ(script.pending(), 0);
        // One box in all, with the error icon, so the failure is not followed by a second message.
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].icon, ui::Icon::Error);
    }
    EXPECT_EQ(folder.read(QStringLiteral("old.fbk")), QByteArray("older backup"));

    // A text the program does not know is shown as the tool wrote it.
    shell::BackupOutcome odd;
    odd.started = true;
    odd.exitCode = 1;
    odd.output = QStringLiteral("gbak: ERROR:something new");
    EXPECT_EQ(shell::backupFailureText(odd, {}), QStringLiteral("資料備份失敗..!\r\ngbak: ERROR:something new"));
}

TEST(Backup, OnTheServerTheFailuresAPersonMeetsAreToldPlainly)
{
    // These failures need a real server with users and passwords, so the test is skipped when none
    // is set up.
    if (testsupport::serverHost().isEmpty())
        GTEST_SKIP() << "no test server";
    startuptest::ProgramFolder folder(QStringLiteral("backup-server-fail"));
    const QString path = testsupport::tempDir() + QStringLiteral("/backup_server_fail.fdb");
    // QFile::copy does not overwrite, so an old copy has to be removed or the test would go on
    // with the earlier database.
    QFile::remove(path);
    QFile::copy(testsupport::freshDatabase(QStringLiteral("backup_server_fail_source")), path);
    // Creates a second server account that does not own the database; the returned text is its
    // password, used in the second case.
    const QString other = testsupport::createServerUser(QStringLiteral("TALLYVO_BACKUP_OTHER"));
    const QString sysdba = qEnvironmentVariable("TALLYVO_TEST_SERVER_PASSWORD");
    db::Params noServer = testsupport::serverParams(path);
    // Port 1 on the local machine stands for a server that does not answer. The expected message
    // names the host without the port.
    noServer.setValue(QStringLiteral("Database"), QStringLiteral("127.0.0.1/1:") + path);

    // Each case has the connection to use and the sentence expected right after the heading. The
    // missing database is named with its host, as host:path.gone, so the user can see which server
    // was asked.
    const struct {
        const char* what;
        db::Params params;
        QString said;
    } cases[] = {
        {"wrong password", testsupport::serverParams(path, QStringLiteral("SYSDBA"), QStringLiteral("wrong")),
         QStringLiteral("資料庫使用者 SYSDBA 的密碼不正確。")},
        {"not the owner", testsupport::serverParams(path, QStringLiteral("TALLYVO_BACKUP_OTHER"), other),
         QStringLiteral("只有資料庫的擁有者能備份，TALLYVO_BACKUP_OTHER 不是擁有者。")},
        {"no database", testsupport::serverParams(path + QStringLiteral(".gone"), QStringLiteral("SYSDBA"), sysdba),
         QStringLiteral("找不到資料庫 %1:%2.gone。").arg(testsupport::serverHost(), path)},
        {"no server", noServer, QStringLiteral("無法連線到資料庫伺服器 127.0.0.1。")},
    };
    for (const auto& c : cases) {
        const shell::BackupOutcome outcome = shell::runBackup(c.params, folder.file(QStringLiteral("x.fbk")));
        EXPECT_FALSE(outcome.ok) << c.what;
        const QString text = shell::backupFailureText(outcome, c.params);
        // Only the beginning has to match, so advice may follow the sentence. The tool's name must
        // not appear anywhere in the text, which shows that its raw output was not passed on.
        EXPECT_TRUE(text.startsWith(QStringLiteral("資料備份失敗..!\r\n") + c.said))
            << c.what << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("gbak"))) << c.what << ": " << text.toStdString();
    }
    // The cases share one target name, and after all of them no file may be there.
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("x.fbk"))));
}

// A clerk's account does not own the database, so the side bar button asks for the owner's
// password. The test first gives a wrong one, then the right one, in the same window.
TEST(Backup, AClerksSideBarBackupWithAWrongOwnersPasswordSaysSoAndKeepsTheOlderFile)
{
    if (testsupport::serverHost().isEmpty())
        GTEST_SKIP() << "no test server";
    const QString path = testsupport::upgradedDatabase(QStringLiteral("backup_clerk"));
    db::Connection owner(testsupport::serverParams(path));
    // MON$OWNER is padded with blanks, and the name has to fit exactly into the texts expected
    // below.
    const QString ownerName = owner.scalar(QStringLiteral("SELECT TRIM(MON$OWNER) FROM MON$DATABASE")).toString();
    const QString password = testsupport::createServerUser(QStringLiteral("TALLYVO_BACKUP_CLERK"));
    // The clerk's settings name this role at log-in, so the account has to be granted it first.
    // The owner's connection is closed before the program's own is opened.
    owner.exec(QStringLiteral("GRANT %1 TO USER TALLYVO_BACKUP_CLERK").arg(QLatin1String(core::kClientRole)));
    owner.close();

    startuptest::ProgramFolder folder(QStringLiteral("backup-clerk"));
    // The settings file has to be in the folder before the data module is built on that folder, so
    // that the module connects as the clerk.
    folder.write(QStringLiteral("dbconfig.txt"),
                 QStringLiteral("Database=%1:%2\nUser_Name=TALLYVO_BACKUP_CLERK\nPassword=%3\nRoleName=%4\n")
                     .arg(testsupport::serverHost(), path, password, QLatin1String(core::kClientRole))
                     .toUtf8());
    folder.write(QStringLiteral("daily.fbk"), "older backup");
    // Clears what an earlier test may have left in the globals. The module pointer and the
    // signed-in user and role are then set before the window is built, so they are in place when
    // it starts.
    core::resetGlobals();
    auto module = std::make_unique<core::TMorvaneDataMod>(nullptr, folder.path());
    core::MorvaneDataMod = module.get();
    core::sLoginUser_id = QStringLiteral("SA");
    core::sLoginOrg_id = QStringLiteral("ADMIN");
    auto window = std::make_unique<shell::TFormMainErp>();
    {
        testsupport::DialogScript script; // the clerk's start shows no box
        window->show();
        // Lets the work queued by show() run while the script is still watching, so a box opened
        // late in the start would be noticed too.
        ui::processPendingEvents();
    }

    {
        testsupport::DialogScript script;
        // The order is password, file, message: a wrong password comes to light only when the
        // backup runs, after the file has been chosen.
        script.expectInput(QStringLiteral("資料庫擁有者 %1 的密碼").arg(ownerName), QStringLiteral("not-the-password"))
            .expectFile(folder.file(QStringLiteral("daily.fbk")))
            .expectMessage(QStringLiteral("資料備份失敗..!\r\n資料庫使用者 %1 的密碼不正確。").arg(ownerName));
        window->Startup->SbtnBackUp->click();
        EXPECT_EQ(script.pending(), 0);
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_FALSE(script.messages()[0].text.contains(QLatin1String("gbak")));
    }
    EXPECT_EQ(folder.read(QStringLiteral("daily.fbk")), QByteArray("older backup"));
    {
        testsupport::DialogScript script;
        // The password is asked again on the second click, so the wrong one was not remembered.
        // This time the older file is replaced.
        script
            .expectInput(QStringLiteral("資料庫擁有者 %1 的密碼").arg(ownerName),
                         qEnvironmentVariable("TALLYVO_TEST_SERVER_PASSWORD"))
            .expectFile(folder.file(QStringLiteral("daily.fbk")))
            .expectMessage(QStringLiteral("資料備份完成"));
        window->Startup->SbtnBackUp->click();
        EXPECT_EQ(script.pending(), 0);
    }
    EXPECT_NE(folder.read(QStringLiteral("daily.fbk")), QByteArray("older backup"));

    // Taken down in reverse order: the window goes while the module still exists, and the global
    // pointer is cleared before the module it points to is destroyed.
    window->close();
    window.reset();
    core::MorvaneDataMod = nullptr;
    module->connection.close();
    module.reset();
    core::resetGlobals();
}

// The command line of a running process can usually be read by other users of the machine, so
// neither the user name nor the password may be among the arguments.
TEST(Backup, UserAndPasswordTravelInTheEnvironment)
{
    // A stand-in gbak beside the program records what it was given.
    startuptest::ProgramFolder folder(QStringLiteral("backup-env"));
    // Writes its arguments to args.txt and the two Firebird login variables to env.txt. The empty
    // loop leaves the last argument in $last, which is the output file, and the script puts some
    // data there so that the backup counts as done.
    folder.write(QStringLiteral("gbak"), "#!/bin/sh\n"
                                         "echo \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
                                         "echo \"$ISC_USER/$ISC_PASSWORD\" > \"$(dirname \"$0\")/env.txt\"\n"
                                         "for last; do :; done\n"
                                         "echo data > \"$last\"\n");
    // Without the execute right for the owner the script could not be started.
    QFile::setPermissions(folder.file(QStringLiteral("gbak")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    db::Params params;
    // The host is never contacted, because the script does not connect to anything; the name only
    // has to turn up in the arguments.
    params.setValue(QStringLiteral("Database"), QStringLiteral("dbhost:/srv/erp.fdb"));
    params.setValue(QStringLiteral("User_Name"), QStringLiteral("CLERK"));
    params.setValue(QStringLiteral("Password"), QStringLiteral("s3cret"));
    const shell::BackupOutcome outcome = shell::runBackup(params, folder.file(QStringLiteral("b.fbk")));
    EXPECT_TRUE(outcome.ok) << outcome.output.toStdString();
    const QByteArray args = folder.read(QStringLiteral("args.txt"));
    EXPECT_TRUE(args.contains("dbhost:/srv/erp.fdb"));
    EXPECT_FALSE(args.contains("s3cret"));
    EXPECT_FALSE(args.contains("CLERK"));
    EXPECT_EQ(folder.read(QStringLiteral("env.txt")).trimmed(), QByteArray("CLERK/s3cret"));
    // The script sets no file rights itself, yet the finished backup has to be closed to group and
    // others.
    EXPECT_TRUE(ownerOnly(folder.file(QStringLiteral("b.fbk"))));
}

} // namespace

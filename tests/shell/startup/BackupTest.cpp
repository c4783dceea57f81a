// The backup runs the real gbak on the embedded test database while this process keeps it open.
#include "shell/Backup.h"
#include "StartupSupport.h"
#include "platform/db/Connection.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

bool ownerOnly(const QString& path)
{
    constexpr QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return QFileInfo::exists(path) && !(QFileInfo(path).permissions() & others);
}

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
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("gbak")).isEmpty()) << "firebird3.0-utils is needed";
    startuptest::ProgramFolder folder(QStringLiteral("backup-ok"));
    const QString dbPath = testsupport::freshDatabase(QStringLiteral("backup_ok"));
    db::Connection open(testsupport::embeddedParams(dbPath));
    open.exec(QStringLiteral("INSERT INTO EMPLOYEE_MENU (EMPLOYEE_ID, ITEM_NO) VALUES ('SA', 36)"));

    const QString target = folder.file(QStringLiteral("saved/daily"));
    QDir().mkpath(QFileInfo(target).path());
    {
        testsupport::DialogScript script;
        script.expectFile(target).expectMessage(QStringLiteral("資料備份完成"));
        shell::backupDatabase(testsupport::embeddedParams(dbPath));
        EXPECT_EQ(script.pending(), 0);
        ASSERT_EQ(script.files().size(), 1u);
        EXPECT_TRUE(script.files()[0].filter.contains(QStringLiteral("*.fbk")));
    }
    ASSERT_TRUE(QFileInfo(target + ".fbk").size() > 0);
    EXPECT_FALSE(QFileInfo::exists(target + ".fbk.part"));
    EXPECT_TRUE(ownerOnly(target + ".fbk")); // it holds every record and the password hashes

    // gbak restores what it wrote, with the row added before the backup.
    const QString restored = testsupport::tempDir() + QStringLiteral("/backup_restored.fdb");
    QFile::remove(restored);
    QProcess gbak;
    gbak.start(QStringLiteral("gbak"), {QStringLiteral("-c"), target + ".fbk", restored});
    ASSERT_TRUE(gbak.waitForFinished(120000));
    ASSERT_EQ(gbak.exitCode(), 0) << gbak.readAll().toStdString();
    db::Connection check(testsupport::embeddedParams(restored));
    EXPECT_EQ(check.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEE_MENU WHERE ITEM_NO = 36")).toInt(), 1);
}

TEST(Backup, FailureShowsTheToolsTextAndKeepsAnOlderFile)
{
    startuptest::ProgramFolder folder(QStringLiteral("backup-fail"));
    const QString dbPath = testsupport::freshDatabase(QStringLiteral("backup_fail"));

    // A folder that cannot be written to (a missing one, which also holds for root).
    const QString unwritable = folder.file(QStringLiteral("no/such/folder/x.fbk"));
    shell::BackupOutcome outcome = shell::runBackup(testsupport::embeddedParams(dbPath), unwritable);
    EXPECT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_FALSE(outcome.output.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(unwritable));

    // A database that does not exist fails too, and the older backup of that name survives.
    folder.write(QStringLiteral("old.fbk"), "older backup");
    {
        testsupport::DialogScript script;
        script.expectFile(folder.file(QStringLiteral("old.fbk"))).expectMessage(QStringLiteral("資料備份失敗"));
        shell::backupDatabase(testsupport::embeddedParams(folder.file(QStringLiteral("missing.fdb"))));
        EXPECT_EQ(script.pending(), 0);
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].icon, ui::Icon::Error);
        EXPECT_GT(script.messages()[0].text.size(),
                  QStringLiteral("資料備份失敗..!\r\n").size()); // the tool's own text
    }
    EXPECT_EQ(folder.read(QStringLiteral("old.fbk")), QByteArray("older backup"));
}

TEST(Backup, UserAndPasswordTravelInTheEnvironment)
{
    // A stand-in gbak beside the program records what it was given.
    startuptest::ProgramFolder folder(QStringLiteral("backup-env"));
    folder.write(QStringLiteral("gbak"), "#!/bin/sh\n"
                                         "echo \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
                                         "echo \"$ISC_USER/$ISC_PASSWORD\" > \"$(dirname \"$0\")/env.txt\"\n"
                                         "for last; do :; done\n"
                                         "echo data > \"$last\"\n");
    QFile::setPermissions(folder.file(QStringLiteral("gbak")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    db::Params params;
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
    EXPECT_TRUE(ownerOnly(folder.file(QStringLiteral("b.fbk"))));
}

} // namespace

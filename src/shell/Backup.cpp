/*
 * Backs up the connection's database by running gbak as a child process and reports the result to
 * the user. backupDatabase asks for the target, runBackup does the work, and its BackupOutcome
 * decides which message follows. The outcome has three cases: not started, started but failed, and
 * ok. The tool writes to a ".part" file that takes the target's name only at the very end.
 */
#include "shell/Backup.h"

#include "core/ConnectionConfig.h"
#include "platform/os/Process.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <sys/stat.h>

namespace shell {

// "daily" becomes "daily.fbk" and " Daily.FBK " becomes "Daily.FBK". The ending is looked for
// anywhere in the name, so "a.fbk.old" stays as it is.
QString backupFileName(const QString& chosen)
{
    QString name = chosen.trimmed();
    if (name.isEmpty())
        return {};
    if (name.toLower().contains(QLatin1String(".fbk")))
        return name;
    return name + QStringLiteral(".fbk");
}

QString backupTool()
{
    // The copy in the program's folder wins over one on the search path; an empty result means
    // neither was found, and runBackup tests for that.
    if (os::programExists(QStringLiteral("gbak")))
        return os::programFile(QStringLiteral("gbak"));
    return QStandardPaths::findExecutable(QStringLiteral("gbak"));
}

QStringList backupArguments(const QString& database, const QString& target)
{
    return {QStringLiteral("-b"), QStringLiteral("-g"), database, target};
}

BackupOutcome runBackup(const db::Params& params, const QString& target)
{
    BackupOutcome outcome;
    outcome.target = target;
    const QString tool = backupTool();
    if (tool.isEmpty()) {
        outcome.output = QStringLiteral("gbak");
        return outcome;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), params.value(QStringLiteral("User_Name"), QStringLiteral("SYSDBA")));
    const QString password = params.value(QStringLiteral("Password"));
    // The child starts from this program's environment, so an ISC_PASSWORD already set there would
    // be used in place of the empty one if it were not removed.
    if (password.isEmpty())
        env.remove(QStringLiteral("ISC_PASSWORD"));
    else
        env.insert(QStringLiteral("ISC_PASSWORD"), password);

    // The tool writes beside the target and the file takes its name only after a clean end, so a
    // failed run neither looks like a result nor destroys an older backup of that name.
    const QString partial = target + QStringLiteral(".part");
    // A leftover of an earlier run must go first, or it could pass the file check below as this
    // run's result.
    QFile::remove(partial);

    QProcess process;
    process.setProcessEnvironment(env);
    // The backup holds every record and the password hashes: only its owner may read it, from
    // the moment the tool creates it.
    process.setChildProcessModifier([] { ::umask(077); });
    process.setWorkingDirectory(os::programDir());
    // One merged channel lets the single readAll below return the error lines too, which
    // backupFailureText searches.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const ui::BusyCursor busy;
    process.start(tool, backupArguments(params.value(QStringLiteral("Database")), partial));
    if (!process.waitForStarted()) {
        outcome.output = process.errorString();
        return outcome;
    }
    outcome.started = true;
    // Each round waits up to 50 ms, then lets the windows paint. User input is held back, so the
    // backup button cannot be pressed again meanwhile. waitForFinished also returns false for a
    // process that has already ended, hence the state check that leaves the loop.
    while (!process.waitForFinished(50)) {
        if (process.state() == QProcess::NotRunning)
            break;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    }
    outcome.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    // A crashed tool has no usable exit code; -1 makes it fail the test below.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QFileInfo written(partial);
    // Exit code 0 alone is not enough: the file must also exist and hold something.
    if (outcome.exitCode != 0 || !written.isFile() || written.size() == 0) {
        QFile::remove(partial);
        return outcome;
    }
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    // QFile::rename does not overwrite, so an older backup of that name has to be removed before
    // the new one can take its place.
    if ((QFileInfo::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        outcome.output = QStringLiteral("Cannot create ") + target;
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

QString backupFailureText(const BackupOutcome& outcome, const db::Params& params)
{
    const QString& text = outcome.output;
    // The tool's text is matched by fragments, ignoring case; the first match below decides the
    // message.
    const auto says = [&text](const char* words) { return text.contains(QLatin1String(words), Qt::CaseInsensitive); };
    const QString failed = QStringLiteral("資料備份失敗..!\r\n");
    const QString database = params.value(QStringLiteral("Database"));
    const QString user = params.value(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    if (says("user name and password are not defined"))
        return failed +
               QStringLiteral("資料庫使用者 %1 的密碼不正確。\r\n請以正確的密碼再試一次；不知道密碼請洽系統管理員。")
                   .arg(user);
    if (says("must be either SYSDBA or owner"))
        return failed +
               QStringLiteral("只有資料庫的擁有者能備份，%1 不是擁有者。\r\n請輸入擁有者的密碼，或請系統管理員備份。")
                   .arg(user);
    if (says("Unable to complete network request"))
        return failed + QStringLiteral("無法連線到資料庫伺服器 %1。\r\n請確認伺服器已開啟、網路正常後再試一次。")
                            .arg(core::serverAddress(database).host);
    if (says("cannot open backup file"))
        return failed + QStringLiteral("無法寫入備份檔 %1。\r\n請選擇可以寫入的資料夾後再試一次。").arg(outcome.target);
    // "No such file or directory" could concern other files, so it counts only together with the
    // failed open.
    if ((says("Error while trying to open file") && says("No such file or directory")) ||
        says("is not allowed by server configuration"))
        return failed + QStringLiteral("找不到資料庫 %1。\r\n請系統管理員確認連線設定 (dbconfig.txt) 的 Database。")
                            .arg(database);
    // Nothing matched: the user gets the tool's own words or, if it wrote none, the exit code.
    return failed + (text.isEmpty() ? QStringLiteral("exit code %1").arg(outcome.exitCode) : text);
}

void backupDatabase(const db::Params& params)
{
    const QString target =
        backupFileName(ui::saveFileName(QStringLiteral("資料備份"), QStringLiteral("Firebird 備份檔 (*.fbk)"),
                                        QStringLiteral("fbk"), {}, QStringLiteral("BACKUP")));
    if (target.isEmpty())
        return;
    const BackupOutcome outcome = runBackup(params, target);
    if (outcome.ok) {
        ui::showInformation(QStringLiteral("資料備份完成..!\r\n") + target);
        return;
    }
    // Without a start there is no tool text to interpret, so the message names the program and the
    // system's error instead.
    if (!outcome.started) {
        ui::showError(QStringLiteral("Unable to run ") +
                      (backupTool().isEmpty() ? QStringLiteral("gbak") : backupTool()) +
                      (outcome.output.isEmpty() ? QString() : QStringLiteral("\r\n") + outcome.output));
        return;
    }
    ui::showError(backupFailureText(outcome, params));
}

} // namespace shell

// A program told to end (SIGTERM, SIGINT, SIGHUP) really ends, and lets go of the database it held.
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace {

struct StubRun {
    QProcess process;
    explicit StubRun(const QStringList& arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(SIGNALSTUB_PATH), arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        while (!process.readAllStandardOutput().contains("ready") && process.state() == QProcess::Running)
            process.waitForReadyRead(10000);
    }
    ~StubRun()
    {
        if (process.state() != QProcess::NotRunning)
            process.kill();
        process.waitForFinished(5000);
    }
    /// The exit code after the signal; -1 when the stub did not end.
    int endOn(int signal)
    {
        const qint64 pid = process.processId();
        if (pid <= 0) { // kill(0) would signal the whole process group
            ADD_FAILURE() << "the stub is not running";
            return -1;
        }
        ::kill(pid_t(pid), signal);
        if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }
};

TEST(TerminationSignal, EndsTheProgramEvenWhenItsUiThreadIsStuck)
{
    struct Case {
        const char* mode;
        int signal;
    } cases[] = {
        {"idle", SIGTERM},
        {"idle", SIGINT},
        {"idle", SIGHUP},
        {"stuck", SIGTERM}, // the UI thread never comes back to its loop
    };
    for (const Case& c : cases) {
        StubRun run({QString::fromLatin1(c.mode)});
        EXPECT_EQ(run.endOn(c.signal), 128 + c.signal) << c.mode << " " << c.signal;
    }
}

TEST(TerminationSignal, TheDatabaseOfAnEndedProgramIsFreeAndItsWorkRolledBack)
{
    const QString database = testsupport::upgradedDatabase(QStringLiteral("signals"));
    {
        // The engine's own handler detaches and would leave the process running, the row held.
        StubRun run({QStringLiteral("engine"), database});
        EXPECT_EQ(run.endOn(SIGTERM), 128 + SIGTERM);
    }
    db::Params params = testsupport::embeddedParams(database);
    params.setValue(QStringLiteral("LockTimeout"), QStringLiteral("2"));
    db::Connection c(params);
    c.startTransaction();
    EXPECT_NO_THROW(c.exec(QStringLiteral("UPDATE EMPLOYEE SET EMPLOYEE_NAME = 'mine' WHERE EMPLOYEE_ID = 'SA'")));
    c.rollback();
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT EMPLOYEE_NAME FROM EMPLOYEE WHERE EMPLOYEE_ID = 'SA'")).toString(),
              QStringLiteral("系統管理者"));
}

} // namespace

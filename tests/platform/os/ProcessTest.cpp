/*
 * Starts real programs and scripts from throwaway program folders and checks how they are found,
 * waited for, raised and ended. Windows are looked up by class name within the current program
 * folder, so the tests switch folders with setProgramDir to act as different installations. What a
 * tool did is learned from its log, its exit code or a file it leaves. Every wait has a deadline,
 * so a tool that hangs fails the test and does not block it.
 */
#include "platform/os/Process.h"
#include "platform/os/Files.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Dialogs.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(CommandLine, SplitsIntoProgramAndArguments)
{
    // The program loses its folder and .exe and is lowercased, while arguments keep their case.
    // Runs of blanks separate arguments without producing empty ones.
    struct Case {
        const char* line;
        const char* program;
        QStringList args;
    } cases[] = {
        {"Morrowick.exe FormCustSale 2024010001", "morrowick", {"FormCustSale", "2024010001"}},
        {"C:\\Tallyvo\\Labelmoor.EXE", "labelmoor", {}},
        {"/opt/tallyvo/Brackwell.exe  A   B ", "brackwell", {"A", "B"}},
        {"gbak -b \"a b.fdb\" \"\"", "gbak", {"-b", "a b.fdb", ""}}, // quotes group, an empty pair is an argument
        {"Sheetwick.exe 客戶", "sheetwick", {QStringLiteral("客戶")}},
    };
    for (const Case& c : cases) {
        const os::Command cmd = os::splitCommandLine(QString::fromUtf8(c.line));
        EXPECT_EQ(cmd.program, c.program) << c.line;
        EXPECT_EQ(cmd.arguments, c.args) << c.line;
    }
}

/// A program folder with the tool stub installed as "tembrook".
class OutsideProgram : public ::testing::Test {
  protected:
    // The folder starts empty apart from the stub. It is not added to folders, so a test that
    // starts the stub must do that itself to have it closed afterwards.
    QString makeFolder(const QString& name)
    {
        QString dir = testsupport::tempDir() + '/' + name;
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        QFile::copy(QStringLiteral(TOOLSTUB_PATH), dir + "/tembrook");
        QFile::setPermissions(dir + "/tembrook", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return dir;
    }
    void TearDown() override
    {
        // A window can be found only while its own program folder is set, so each folder is
        // selected before its tool is asked to close. This also cleans up when an assertion ended
        // the test early.
        for (const QString& d : folders) {
            os::setProgramDir(d);
            os::requestClose("TFormTembrook", 3000);
        }
        os::setProgramDir({});
    }
    QStringList folders;
};

// Returns as soon as enough lines are there, or after ten seconds with whatever there is. Callers
// read with value(), which gives an empty string for a missing line.
QStringList waitForLog(const QString& path, int lines)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QStringList l = os::readLines(path);
        if (l.size() >= lines)
            return l;
        QThread::msleep(50);
    }
    return os::readLines(path);
}

bool waitForWindow(const QString& cls)
{
    QDeadlineTimer deadline(10000);
    while (!os::windowExists(cls))
        if (deadline.hasExpired())
            return false;
        else
            QThread::msleep(50);
    return true;
}

TEST_F(OutsideProgram, StartFindRaiseAndCloseByWindowClass)
{
    const QString a = makeFolder("install-a");
    const QString b = makeFolder("install-b");
    folders << a << b;

    os::setProgramDir(a);
    EXPECT_FALSE(os::windowExists("TFormTembrook"));
    ASSERT_TRUE(os::startCommandLine("Tembrook.exe A B"));
    ASSERT_TRUE(waitForWindow("TFormTembrook"));
    // The stub's first log line is its argument list as JSON, and a raise request adds the next
    // line.
    EXPECT_EQ(waitForLog(a + "/tembrook.log", 1).value(0), "[\"A\",\"B\"]");
    EXPECT_TRUE(os::raiseWindow("TFormTembrook"));
    EXPECT_EQ(os::readLines(a + "/tembrook.log").value(1), "raise");

    // The same tool of another installation is a different window.
    os::setProgramDir(b);
    // The tool of folder a is still running here, so a lookup by class name alone would find it.
    EXPECT_FALSE(os::windowExists("TFormTembrook"));
    ASSERT_TRUE(os::startProgram("tembrook", {QStringLiteral("客戶")}));
    ASSERT_TRUE(waitForWindow("TFormTembrook"));
    EXPECT_EQ(waitForLog(b + "/tembrook.log", 1).value(0), QStringLiteral("[\"客戶\"]"));

    os::setProgramDir(a);
    EXPECT_TRUE(os::requestClose("TFormTembrook", 5000));
    EXPECT_FALSE(os::windowExists("TFormTembrook"));
    os::setProgramDir(b);
    // Closing the tool of folder a must leave the one of folder b running.
    EXPECT_TRUE(os::windowExists("TFormTembrook"));
    EXPECT_TRUE(os::requestClose("TFormTembrook", 5000));
    EXPECT_TRUE(os::waitUntilGone("TFormTembrook", 2000));
}

TEST_F(OutsideProgram, AStaleSocketDoesNotBlockTheNextStart)
{
    const QString dir = makeFolder("install-stale");
    folders << dir;
    os::setProgramDir(dir);
    // A crashed program leaves its socket file behind: nothing answers on it.
    const QString socketPath = QDir::tempPath() + '/' + os::windowSocketName("TFormTembrook");
    // An ordinary file at the socket's path stands in for the leftover. Its mere existence must
    // not pass for a running window, nor keep the new program from taking the name.
    QFile(socketPath).open(QIODevice::WriteOnly);
    EXPECT_FALSE(os::windowExists("TFormTembrook"));
    ASSERT_TRUE(os::startProgram("tembrook"));
    EXPECT_TRUE(waitForWindow("TFormTembrook"));
}

TEST_F(OutsideProgram, AMissingToolGoesBackToTheCaller)
{
    // The folder holds only the stub, so Labelmoor cannot be found. Nothing gets started, and the
    // folder need not be listed for closing.
    os::setProgramDir(makeFolder("install-missing"));
    testsupport::DialogScript script;
    script.expectMessage("Unable to run Labelmoor.exe 12");
    const QString line = QStringLiteral("Labelmoor.exe 12");
    // startCommandLine only returns false. The single box counted below is the caller's own, with
    // the plain icon of showMessage.
    if (!os::startCommandLine(line))
        ui::showMessage("Unable to run " + line);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::Icon::None);
}

TEST_F(OutsideProgram, ExitStatusAndEnvironmentOfAWaitedProgram)
{
    const QString dir = makeFolder("install-gbak");
    os::setProgramDir(dir);
    // The script exits with 0 only if the variable equals its first argument, and with 5
    // otherwise, so the exit code proves that both the environment and the arguments arrived.
    os::writeText(dir + "/gbak", "#!/bin/sh\n[ \"$ISC_PASSWORD\" = \"$1\" ] && exit 0\nexit 5\n");
    QFile::setPermissions(dir + "/gbak", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The value -100 marks that no callback has come yet, as no outcome tested here produces it.
    int result = -100;
    QProcessEnvironment env;
    env.insert("ISC_PASSWORD", "secret");
    os::runWithCallback("gbak", {"secret"}, env, [&](int code) { result = code; });
    QDeadlineTimer deadline(10000);
    // The result is delivered through the event loop, so the test must process events while it
    // waits.
    while (result == -100 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(result, 0);
    os::runWithCallback("gbak", {"other"}, env, [&](int code) { result = code; });
    deadline = QDeadlineTimer(10000);
    // The 0 left by the first run now serves as the mark for not yet called.
    while (result == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(result, 5);
    os::runWithCallback("nosuch", {}, env, [&](int code) { result = code; });
    // There is no waiting here: a program that cannot start must report -1 before runWithCallback
    // returns.
    EXPECT_EQ(result, -1);

    EXPECT_EQ(os::runAndWait("gbak", {"x"}), 5);
    EXPECT_EQ(os::runAndWait("nosuch", {}), -1);
}

TEST_F(OutsideProgram, AWaitEndsWithTheToolOrWhenTheClerkStopsWaiting)
{
    const QString dir = makeFolder("install-wait");
    os::setProgramDir(dir);
    auto script = [&](const char* name, const char* body) {
        os::writeText(dir + '/' + name, QStringLiteral("#!/bin/sh\n") + body);
        QFile::setPermissions(dir + '/' + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    script("quick", "sleep 0.2\n");
    script("slow", "sleep 20\n");
    // The marker is created by relative name and looked for in the program folder, so tools must
    // start with that folder as working directory. With exec the sleep takes over the shell's
    // process id, so ending the tracked process ends the sleep too.
    script("marks", "sleep 0.2\ntouch done.txt\nexec sleep 20\n");
    int asked = 0;
    // A tool that ends within the interval is never asked about.
    EXPECT_EQ(os::startAndWait("quick", {}, 5000, [&] { return ++asked < 0; }), os::WaitEnd::Ended);
    EXPECT_EQ(asked, 0);
    // Asked at each interval: waiting on once, then giving up while it still runs.
    QDeadlineTimer limit(10000);
    // After 150 ms the count becomes 1 and the wait goes on; at the next interval it becomes 2,
    // which is not below 2, so the wait ends.
    EXPECT_EQ(os::startAndWait("slow", {}, 150, [&] { return ++asked < 2; }), os::WaitEnd::GivenUp);
    EXPECT_EQ(asked, 2);
    // The limit of 10 seconds is shorter than the script's 20, so passing shows that the wait did
    // not last until the tool ended.
    EXPECT_FALSE(limit.hasExpired());
    EXPECT_EQ(os::startAndWait("nosuch", {}, 150, [&] { return true; }), os::WaitEnd::NotStarted);
    EXPECT_FALSE(os::startTracked("nosuch").has_value());

    // A wait may end on what the tool leaves behind while it runs on.
    const std::optional<os::ProcessIdentity> marks = os::startTracked("marks");
    ASSERT_TRUE(marks.has_value());
    // The condition also holds if the tool dies early, which saves a pointless wait. The two
    // checks that follow tell which of the two happened.
    EXPECT_TRUE(os::waitUntil([&] { return QFile::exists(dir + "/done.txt") || !os::isRunning(*marks); }, 5000,
                              [] { return false; }));
    EXPECT_TRUE(QFile::exists(dir + "/done.txt"));
    EXPECT_TRUE(os::isRunning(*marks));
    EXPECT_TRUE(os::terminateProcess(*marks));
    QDeadlineTimer gone(5000);
    // Termination takes a moment to take effect, so the process is polled and not checked just
    // once.
    while (os::isRunning(*marks) && !gone.hasExpired())
        QThread::msleep(20);
    EXPECT_FALSE(os::isRunning(*marks));
    EXPECT_FALSE(limit.hasExpired());
    os::closeStartedPrograms();
}

} // namespace

TEST(ProcessIdentity, OnlyTheProcessItselfIsTerminatedNotOneThatReusedItsId)
{
    QProcess child;
    child.start("sleep", {"30"});
    ASSERT_TRUE(child.waitForStarted());
    const os::ProcessIdentity id = os::processIdentity(child.processId());
    // A start time of 0 stands for no such process, as the check after its end shows.
    ASSERT_NE(id.startTicks, 0u);
    EXPECT_EQ(os::processIdentity(child.processId()).startTicks, id.startTicks);

    // The same id with another start time stands for a process that came later.
    EXPECT_FALSE(os::terminateProcess({id.pid, id.startTicks + 1}));
    // False means the child was still running after 300 ms, so the mismatched identity did it no
    // harm.
    EXPECT_FALSE(child.waitForFinished(300));
    EXPECT_TRUE(os::terminateProcess(id));
    // Waiting also collects the ended child. Until then its entry would stay in the process table
    // and its id would still be found.
    EXPECT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(os::processIdentity(id.pid).startTicks, 0u);
    EXPECT_FALSE(os::terminateProcess(id));
}

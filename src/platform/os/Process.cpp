/*
 * Starts programs from the program folder, waits for them and ends them. Detached starts go
 * through startTracked, which remembers a ProcessIdentity; isRunning and terminateProcess compare
 * that identity with a fresh reading from /proc, so a reused id is not mistaken for the old
 * process. closeStartedPrograms walks the remembered list at the end. runWithCallback and
 * runAndWait use a QProcess instead, because they need the exit code. The waiting functions pump
 * events without user input between their checks.
 */
#include "platform/os/Process.h"

#include "platform/os/ProgramFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <csignal>
#include <vector>

namespace os {

namespace {
// The list lives for the whole run; entries of ended programs stay until closeStartedPrograms
// clears it.
std::vector<ProcessIdentity>& startedPrograms()
{
    static std::vector<ProcessIdentity> started;
    return started;
}

QStringList splitWords(const QString& line)
{
    QStringList words;
    QString cur;
    // The flag any tells an empty quoted word from no word: a "" "b c" gives a, an empty word and
    // b c, while repeated spaces give nothing. Quotes are dropped, and an unclosed one runs to the
    // end of the line.
    bool quoted = false, any = false;
    for (const QChar c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any)
                words << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any)
        words << cur;
    return words;
}
} // namespace

Command splitCommandLine(const QString& commandLine)
{
    QStringList words = splitWords(commandLine);
    Command c;
    // An empty line leaves the program name empty, which startTracked refuses.
    if (words.isEmpty())
        return c;
    QString program = words.takeFirst();
    program.replace('\\', '/');
    program = program.mid(program.lastIndexOf('/') + 1).toLower();
    if (program.endsWith(QLatin1String(".exe")))
        program.chop(4);
    c.program = program;
    c.arguments = words;
    return c;
}

QString programFile(const QString& program)
{
    return programPath(program);
}

bool programExists(const QString& program)
{
    const QFileInfo fi(programFile(program));
    return fi.isFile() && fi.isExecutable();
}

bool startProgram(const QString& program, const QStringList& arguments)
{
    return startTracked(program, arguments).has_value();
}

bool startCommandLine(const QString& commandLine)
{
    const Command c = splitCommandLine(commandLine);
    return startProgram(c.program, c.arguments);
}

void closeStartedPrograms()
{
    // Programs that have ended fail the identity check in terminateProcess and are passed over.
    for (const ProcessIdentity& p : startedPrograms())
        terminateProcess(p);
    startedPrograms().clear();
}

ProcessIdentity processIdentity(qint64 pid)
{
    ProcessIdentity id;
    id.pid = pid;
    if (pid <= 0)
        return id;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return id;
    // The command name in parentheses may hold spaces; the fields are counted after it.
    const QByteArray line = stat.readAll();
    // The last closing parenthesis is searched because the name may contain one itself. Adding 2
    // skips it and the space, so index 0 is field 3, the state, and field 22 lands at index 19.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    constexpr int kStartTime = 22 - 3; // field 22 of the line, the first after the name being 3
    // State Z is a process that has ended but whose parent has not collected it yet; leaving
    // startTicks at 0 makes it count as ended.
    if (fields.size() > kStartTime && fields.at(0) != "Z")
        id.startTicks = fields.at(kStartTime).toULongLong();
    return id;
}

bool terminateProcess(const ProcessIdentity& process)
{
    // An id of 0 or below would make kill address whole groups of processes, and startTicks 0
    // means there was no process to identify.
    if (process.pid <= 0 || process.startTicks == 0 || processIdentity(process.pid).startTicks != process.startTicks)
        return false;
    return ::kill(pid_t(process.pid), SIGTERM) == 0;
}

bool openUrl(const QString& url)
{
    return QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

void runWithCallback(const QString& program, const QStringList& arguments, const QProcessEnvironment& extraEnv,
                     const std::function<void(int)>& done, QObject* context)
{
    // The parent owns the process object: if the context is destroyed first, the program is killed
    // with it and done is not called.
    auto* p = new QProcess(context ? context : QCoreApplication::instance());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Entries of extraEnv replace inherited ones of the same name.
    env.insert(extraEnv);
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(programDir());
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    // Shared because each connection holds its own copy of report; the flag lets only the first
    // call through.
    auto finish = std::make_shared<bool>(false);
    auto report = [p, done, finish](int code) {
        if (*finish)
            return;
        *finish = true;
        // Deletion is deferred since report can run inside a signal of p itself.
        p->deleteLater();
        if (done)
            done(code);
    };
    QObject::connect(p, &QProcess::finished, p, [p, report](int code, QProcess::ExitStatus status) {
        Q_UNUSED(p);
        report(status == QProcess::NormalExit ? code : -1);
    });
    // Only a failed start is reported here, as finished is not emitted then. A crash raises both
    // signals and is left to finished.
    QObject::connect(p, &QProcess::errorOccurred, p, [report](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            report(-1);
    });
    if (!programExists(program)) {
        // Here done runs before runWithCallback returns, so callers must be ready for it at once.
        report(-1);
        return;
    }
    p->start(programFile(program), arguments);
}

int runAndWait(const QString& program, const QStringList& arguments, int limitMs,
               const std::function<bool()>& cancelled)
{
    if (!programExists(program))
        return -1;
    QProcess p;
    p.setWorkingDirectory(programDir());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(programFile(program), arguments);
    if (!p.waitForStarted())
        return -1;
    // A QDeadlineTimer set to -1 never expires, which is how a limit of 0 comes to mean none.
    QDeadlineTimer deadline(limitMs > 0 ? limitMs : -1);
    while (!p.waitForFinished(100)) {
        // waitForFinished also returns false when the process is no longer running, for example
        // because processEvents handled its end. Without this test the loop would go on.
        if (p.state() == QProcess::NotRunning)
            break;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        if (deadline.hasExpired() || (cancelled && cancelled())) {
            p.kill();
            // Gives the killed process up to two seconds to be collected before p is destroyed.
            p.waitForFinished(2000);
            return -1;
        }
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

WaitEnd startAndWait(const QString& program, const QStringList& arguments, int intervalMs,
                     const std::function<bool()>& keepWaiting)
{
    const std::optional<ProcessIdentity> started = startTracked(program, arguments);
    if (!started)
        return WaitEnd::NotStarted;
    // The program is detached, so its end is seen by polling its identity and no exit code is
    // available.
    return waitUntil([&] { return !isRunning(*started); }, intervalMs, keepWaiting) ? WaitEnd::Ended : WaitEnd::GivenUp;
}

std::optional<ProcessIdentity> startTracked(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty() || !programExists(program))
        return std::nullopt;
    qint64 pid = 0;
    if (!QProcess::startDetached(programFile(program), arguments, programDir(), &pid))
        return std::nullopt;
    // A program that has already ended has no start time left to read, and counts as ended.
    const ProcessIdentity started = processIdentity(pid);
    startedPrograms().push_back(started);
    return started;
}

bool isRunning(const ProcessIdentity& process)
{
    // Without the test for 0, an identity that never named a process would match a fresh reading
    // of 0 and count as running.
    return process.startTicks != 0 && processIdentity(process.pid).startTicks == process.startTicks;
}

// done is tested before the deadline, so a condition that already holds returns at once. An empty
// keepWaiting gives up after the first interval.
bool waitUntil(const std::function<bool()>& done, int intervalMs, const std::function<bool()>& keepWaiting)
{
    QDeadlineTimer deadline(intervalMs);
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QThread::msleep(20);
        if (deadline.hasExpired()) {
            if (!keepWaiting || !keepWaiting())
                return false;
            // The next interval starts after keepWaiting has answered, so time spent in a question
            // to the user is not counted.
            deadline.setRemainingTime(intervalMs);
        }
    }
    return true;
}

} // namespace os

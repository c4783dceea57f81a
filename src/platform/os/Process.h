#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QObject;

namespace os {

/// A program of the program folder and its arguments, never a shell command line.
struct Command {
    QString program; ///< file name in the program folder, lower case, without ".exe"
    QStringList arguments;
};

/// Splits a one-string command line as the system composes it ("Morrowick.exe FormX 12"): the first
/// word loses any folder and ".exe" and is lower-cased; the rest are arguments, double quotes group.
Command splitCommandLine(const QString& commandLine);

/// The path of a program file in the program folder (matched case-insensitively).
QString programFile(const QString& program);

/// True when the program file exists beside the program.
bool programExists(const QString& program);

/// Starts a program of the program folder detached, with the program folder as working folder.
/// The file-exists check comes first; false when it is missing or cannot start. Started
/// programs are remembered so that closeStartedPrograms() can end them at exit.
bool startProgram(const QString& program, const QStringList& arguments = {});

/// splitCommandLine() then startProgram().
bool startCommandLine(const QString& commandLine);

/// Asks every program started here that still runs to end (SIGTERM); an id the system has since
/// given to another process is left alone.
void closeStartedPrograms();

/// A process as seen at one moment: its id and when it started, so that a later process that
/// reuses the id is not taken for it.
struct ProcessIdentity {
    qint64 pid = 0;
    quint64 startTicks = 0; ///< start time in clock ticks after boot; 0: no such process
};

/// The identity of a running process; startTicks is 0 when there is none with that id.
ProcessIdentity processIdentity(qint64 pid);

/// Sends SIGTERM when the process is still the one identified; true when it was sent.
bool terminateProcess(const ProcessIdentity& process);

/// Opens a web address or a file with the desktop's handler.
bool openUrl(const QString& url);

/// Starts a program of the program folder and reports its end through done(exitCode) on the UI
/// thread; exitCode is -1 when it could not start or crashed. Extra environment entries are added
/// to the inherited environment (passwords go there, never on the command line).
void runWithCallback(const QString& program, const QStringList& arguments, const QProcessEnvironment& extraEnv,
                     const std::function<void(int exitCode)>& done, QObject* context = nullptr);

/// Runs a program of the program folder and waits while the window keeps painting; returns its
/// exit code, or -1 when it cannot start, crashes, runs past limitMs (0: no limit) or is cancelled.
int runAndWait(const QString& program, const QStringList& arguments, int limitMs = 0,
               const std::function<bool()>& cancelled = {});

/// How a wait for a started program ended.
enum class WaitEnd {
    Ended,      ///< the program has ended
    GivenUp,    ///< the caller stopped waiting; the program runs on
    NotStarted, ///< the program is missing or could not start
};

/// Starts a program of the program folder detached and waits for its end while the window keeps
/// painting; each time intervalMs pass, keepWaiting decides whether to wait on.
WaitEnd startAndWait(const QString& program, const QStringList& arguments, int intervalMs,
                     const std::function<bool()>& keepWaiting);

/// Starts a program of the program folder detached, remembered as startProgram() does; the
/// process to ask isRunning() about, or nothing when it is missing or could not start.
std::optional<ProcessIdentity> startTracked(const QString& program, const QStringList& arguments = {});

/// True while the identified process runs; one that has ended (or whose id now names another
/// process) is not running.
bool isRunning(const ProcessIdentity& process);

/// Waits while the window keeps painting until done() holds; each time intervalMs pass,
/// keepWaiting decides whether to wait on. False when the wait was given up.
bool waitUntil(const std::function<bool()>& done, int intervalMs, const std::function<bool()>& keepWaiting);

} // namespace os

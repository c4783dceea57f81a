#pragma once

#include "platform/db/Params.h"

#include <QString>
#include <QStringList>

namespace shell {

/// What a backup run ended with; `ok` only when the tool ended cleanly and the file is there.
struct BackupOutcome {
    bool ok = false;
    bool started = false;
    int exitCode = -1;
    QString output; ///< what the tool wrote, standard output and errors together
    QString target;
};

/// The file name the backup goes to: ".fbk" is appended unless the name holds it in any case;
/// an empty name stays empty (the action ends).
QString backupFileName(const QString& chosen);

/// The backup tool: a gbak beside the program when there is one, else the system's.
QString backupTool();

/// The tool's arguments: backup, no garbage collection, the database and the file. The user and
/// the password are not among them: they go through the environment.
QStringList backupArguments(const QString& database, const QString& target);

/// Backs up the database of these connection parameters into `target` with the connection's own
/// user and password (ISC_USER, ISC_PASSWORD). Waits for the tool while the windows keep painting,
/// with the busy cursor; the embedded engine's configuration is inherited from this program.
BackupOutcome runBackup(const db::Params& params, const QString& target);

/// What the user is told of a failed backup: for the failures a person meets (a wrong password, a
/// user who is not the database's owner, a server out of reach, a database or folder that is not
/// there) what went wrong and what to do, in plain words; else the tool's own text.
QString backupFailureText(const BackupOutcome& outcome, const db::Params& params);

/// The backup button: asks for the ".fbk" file, runs the backup and reports success, or what
/// went wrong when it failed.
void backupDatabase(const db::Params& params);

} // namespace shell

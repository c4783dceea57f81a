#pragma once

#include "platform/db/Params.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace core {

/// File beside the program with the built-in connection's user and password (section
/// [Connection], keys User_Name and Password) and the installation-help address (key
/// [Server] InstallHelpUrl).
inline constexpr const char* kConnectionDefaultsFile = "dbdefaults.ini";

/// The database user that owns Tallyvo's objects unless the set-up names another.
inline constexpr const char* kOwnDatabaseUser = "TALLYVO";

/// The connection parameters: the lines of "dbconfig.txt" beside the program when it exists
/// (nothing else is added but Tallyvo's own user where they name none), otherwise the built-in list
/// on "localhost:<program>/data/Dunmorel.fdb" with the user and password of the defaults file.
db::Params connectionParams(const QString& programDir);

/// The owner's connection for the administrator's steps (the upgrade "u", the backup): the
/// connection parameters with the Database, User_Name and Password of "dbadmin.txt" beside the
/// program, else the user and password of TALLYVO_DB_USER and TALLYVO_DB_PASSWORD, and no role.
/// Empty when neither gives a password.
std::optional<db::Params> ownerConnectionParams(const QString& programDir);

/// Where ownerConnectionParams takes the owner's password, for a message naming what to mend: the
/// administrator's file (the file a link beside the program points to) or "TALLYVO_DB_PASSWORD";
/// empty when neither gives one.
QString ownerPasswordSource(const QString& programDir);

/// Whether something serves the database named by the parameters: for "host:path" a listener
/// on the host's Firebird port (3050 unless "host/port:" names another), for a path without
/// host the embedded engine's library.
bool databaseServed(const db::Params& params, int timeoutMs = 1500);

/// Host and port of a "host:path", "host/port:path" or "inet://host:port/path" name; empty host for
/// a local path.
struct ServerAddress {
    QString host;
    quint16 port = 3050;
};
ServerAddress serverAddress(const QString& database);

/// True for a password that everyone can know: the one the program's defaults file ships with,
/// or Firebird's own well-known default.
bool isShippedDefaultPassword(const QString& password);

/// The warning shown to the administrator at log-in while the connection uses such a password.
QString shippedPasswordWarning();

/// Makes the defaults file readable by its owner only: it holds a password, and an older build left
/// its copy readable by everyone.
void restrictDefaultsFile(const QString& programDir);

/// The warnings shown to the administrator at log-in, one for each of "dbconfig.txt" and "dbadmin.txt"
/// beside the program that holds a password other users of the machine can read, naming the file a
/// link there points to. The files are left as they are: the administrator may share the program
/// folder on purpose.
QStringList readablePasswordFileWarnings(const QString& programDir);

/// True when the Firebird embedded engine is installed on this machine.
bool embeddedEngineInstalled();

/// What the log-in does when no server is there: opens the installation-help page and starts
/// the guardian ("Firebird/bin/fbguard") or the installer ("firebird-install") beside the
/// program when one is there. Starts nothing else and waits for nothing.
void offerServerInstallation(const QString& programDir);

} // namespace core

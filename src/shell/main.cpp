#include "core/ConnectionConfig.h"
#include "core/DatabaseCreate.h"
#include "core/HostInfo.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/Signals.h"
#include "platform/ui/Dispatcher.h"
#include "shell/FrmMainErp.h" // complete type for the window the body returns
#include "shell/LoginCheck.h"
#include "shell/Program.h"

#include <QFile>
#include <cstdio>
#include <cstring>

namespace {

/// "--create-db <database>": builds a new database from the base schema, as a path on this
/// machine or "host:path" on a Firebird server. It is created by Tallyvo's own database user
/// (TALLYVO_DB_USER, default TALLYVO, password TALLYVO_DB_PASSWORD on a server), which thereby owns
/// it and every object in it; never by SYSDBA. The administrator SA's password comes from
/// TALLYVO_ADMIN_PASSWORD. Passwords travel in the environment, never on a command line.
int createDatabaseCommand(const QString& database)
{
    const QString password = qEnvironmentVariable("TALLYVO_ADMIN_PASSWORD");
    if (password.isEmpty()) {
        std::fprintf(stderr, "TALLYVO_ADMIN_PASSWORD must hold the administrator's password\n");
        return 2;
    }
    const QString owner = qEnvironmentVariable("TALLYVO_DB_USER", QLatin1String(core::kOwnDatabaseUser)).trimmed();
    if (owner.isEmpty() || owner.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0) {
        std::fprintf(stderr, "TALLYVO_DB_USER must name Tallyvo's own database user, not SYSDBA\n");
        return 2;
    }
    db::Params params;
    params.setValue(QStringLiteral("Database"), database);
    params.setValue(QStringLiteral("User_Name"), owner);
    if (const QString ownerPassword = qEnvironmentVariable("TALLYVO_DB_PASSWORD"); !ownerPassword.isEmpty())
        params.setValue(QStringLiteral("Password"), ownerPassword);
    db::Connection connection(params);
    core::UpgradeOptions options;
    options.programDir = os::programDir();
    options.programVersion = core::GetExeVersion();
    const core::DatabaseCreation created = core::createCompleteDatabase(connection, password, options);
    if (!created.created) {
        std::fprintf(stderr, "%s\n", qPrintable(created.report));
        return 1;
    }
    std::printf("%s\n%s\n", qPrintable(QStringLiteral("已建立資料庫 %1，擁有者 %2。").arg(database, owner)),
                qPrintable(created.report));
    return 0;
}

/// "--upgrade-db <database>": brings a database up to date as its owner (TALLYVO_DB_USER, default
/// TALLYVO, password TALLYVO_DB_PASSWORD) and says what it did; the set-up's step for a database an
/// earlier version made.
int upgradeDatabaseCommand(const QString& database)
{
    const QString owner = qEnvironmentVariable("TALLYVO_DB_USER", QLatin1String(core::kOwnDatabaseUser)).trimmed();
    db::Params params;
    params.setValue(QStringLiteral("Database"), database);
    params.setValue(QStringLiteral("User_Name"), owner);
    if (const QString ownerPassword = qEnvironmentVariable("TALLYVO_DB_PASSWORD"); !ownerPassword.isEmpty())
        params.setValue(QStringLiteral("Password"), ownerPassword);
    db::Connection connection(params);
    try {
        connection.open();
    } catch (const db::Error& e) {
        // In the log-in's words, naming where this command read the owner's password.
        QString said =
            shell::connectFailureText(e, owner, connection.databasePath(), QStringLiteral("TALLYVO_DB_PASSWORD"));
        std::fprintf(stderr, "%s\n", qPrintable(said.replace(QLatin1String("\r\n"), QLatin1String("\n"))));
        return 1;
    }
    core::UpgradeOptions options;
    options.programDir = os::programDir();
    options.programVersion = core::GetExeVersion();
    options.argumentU = true;
    core::UpgradeResult upgraded;
    try {
        upgraded = core::upgradeDatabase(connection, options);
        connection.close();
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("%s\n", qPrintable(core::upgradeReport(upgraded, database)));
    // A set-up script goes on only with a database this program may work on as it is.
    return upgraded.undone() ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // The tool command needs no display, so it runs before any window system is touched.
    if (argc > 2 && std::strcmp(argv[1], "--create-db") == 0) {
        QCoreApplication tool(argc, argv);
        db::configureClient(os::programDir());
        return createDatabaseCommand(QString::fromLocal8Bit(argv[2]));
    }
    if (argc > 2 && std::strcmp(argv[1], "--upgrade-db") == 0) {
        QCoreApplication tool(argc, argv);
        db::configureClient(os::programDir());
        return upgradeDatabaseCommand(QString::fromLocal8Bit(argv[2]));
    }

    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallyvo"));
    db::configureClient(os::programDir());
    // The engine's own handler only detaches and leaves the program running, the database held.
    os::endOnTerminationSignals();
    const auto window = shell::startProgram(QApplication::arguments());
    if (!window)
        return shell::exitStatus();
    const int status = QApplication::exec();
    return status != 0 ? status : shell::exitStatus();
}

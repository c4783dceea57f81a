#include "core/DatabaseCreate.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dispatcher.h"
#include "shell/FrmMainErp.h" // complete type for the window the body returns
#include "shell/Program.h"

#include <QFile>
#include <cstdio>

namespace {

/// "--create-db <path>": builds a new database from the base schema. The administrator's
/// password comes from TALLYVO_ADMIN_PASSWORD so that it never appears on a command line.
int createDatabaseCommand(const QString& path)
{
    const QString password = qEnvironmentVariable("TALLYVO_ADMIN_PASSWORD");
    if (password.isEmpty()) {
        std::fprintf(stderr, "TALLYVO_ADMIN_PASSWORD must hold the administrator's password\n");
        return 2;
    }
    if (QFile::exists(path)) {
        std::fprintf(stderr, "%s already exists\n", qPrintable(path));
        return 2;
    }
    db::Params params;
    params.setValue(QStringLiteral("Database"), path);
    params.setValue(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    db::Connection connection(params);
    try {
        core::createDatabase(connection, password);
        connection.close();
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        connection.close();
        QFile::remove(path); // half a database is worse than none
        return 1;
    }
    std::printf("Created %s\n", qPrintable(path));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallyvo"));
    db::configureClient(os::programDir());

    // Only the tool command is parsed; anything else (such as "u") belongs to the program body.
    const QStringList args = QApplication::arguments();
    if (args.size() > 2 && args.at(1) == QLatin1String("--create-db"))
        return createDatabaseCommand(args.at(2));

    const auto window = shell::startProgram(args);
    if (!window)
        return 0;
    return QApplication::exec();
}

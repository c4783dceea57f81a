#include "core/DatabaseCreate.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dispatcher.h"
#include "shell/FrmMainErp.h" // complete type for the window the body returns
#include "shell/Program.h"

#include <QFile>
#include <cstdio>
#include <cstring>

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
    // The tool command needs no display, so it runs before any window system is touched.
    if (argc > 2 && std::strcmp(argv[1], "--create-db") == 0) {
        QCoreApplication tool(argc, argv);
        db::configureClient(os::programDir());
        return createDatabaseCommand(QString::fromLocal8Bit(argv[2]));
    }

    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallyvo"));
    db::configureClient(os::programDir());
    const auto window = shell::startProgram(QApplication::arguments());
    if (!window)
        return 0;
    return QApplication::exec();
}

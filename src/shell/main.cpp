#include "core/DatabaseCreate.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallyvo"));
    db::configureClient(QApplication::applicationDirPath());

    QCommandLineParser parser;
    QCommandLineOption createDb(QStringLiteral("create-db"), QStringLiteral("Create a new database at <path>."),
                                QStringLiteral("path"));
    parser.addOption(createDb);
    parser.addHelpOption();
    parser.parse(QApplication::arguments());
    if (parser.isSet(createDb))
        return createDatabaseCommand(parser.value(createDb));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tallyvo"));
    window.setCentralWidget(new QMdiArea(&window));
    window.resize(1024, 700);
    window.show();
    return QApplication::exec();
}

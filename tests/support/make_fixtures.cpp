// Builds the fixture databases of one test run: "fixture.fdb" from schema/ and "upgraded.fdb"
// after the schema upgrade, both with forced writes off. Test programs copy them per test.
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    try {
        QDir().mkpath(dir);
        testsupport::configureEngine(dir);
        // Built under temporary names and renamed, so a failed step never leaves a template behind.
        const QString base = dir + QStringLiteral("/fixture.fdb");
        const QString upgraded = dir + QStringLiteral("/upgraded.fdb");
        QFile::remove(base);
        QFile::remove(upgraded);
        testsupport::buildFixtureDatabase(base + QStringLiteral(".part"));
        testsupport::buildUpgradedFixtureDatabase(base + QStringLiteral(".part"), upgraded + QStringLiteral(".part"));
        if (!QFile::rename(base + QStringLiteral(".part"), base) ||
            !QFile::rename(upgraded + QStringLiteral(".part"), upgraded))
            throw std::runtime_error("cannot rename the fixture databases");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fixture databases: %s\n", e.what());
        return 1;
    }
    return 0;
}

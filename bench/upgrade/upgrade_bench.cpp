// The schema upgrade on a database fresh from the base schema, then again on the same, now
// up-to-date database: the second connect should cost a small fraction of the first.
#include "core/DatabaseCreate.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::configureClient(dir.path());

    db::Params params;
    params.setValue(QStringLiteral("Database"), dir.path() + QStringLiteral("/bench.fdb"));
    params.setValue(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    db::Connection c(params);
    core::createDatabase(c, QStringLiteral("bench"));

    core::UpgradeOptions options;
    options.localDatabase = true;
    options.programVersion = QStringLiteral("1.0.0.0");

    auto timed = [&](const char* label) {
        QElapsedTimer t;
        t.start();
        const core::UpgradeResult r = core::upgradeDatabase(c, options);
        const double ms = t.nsecsElapsed() / 1e6;
        if (r.failed()) {
            std::fprintf(stderr, "%s failed: %s\n%s\n", label, qPrintable(r.failedStatement),
                         qPrintable(r.serverMessage));
            std::exit(1);
        }
        std::printf("%-10s %9.1f ms  %4d statements  %4d DDL\n", label, ms, r.statements, r.ddlStatements);
        return ms;
    };
    const double first = timed("first run");
    const double again = timed("re-run");
    std::printf("re-run/first run ratio: %.4f\n", again / first);
    c.dropDatabase();
    return 0;
}

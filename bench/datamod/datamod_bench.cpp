// A connect of the data module (upgrade check, settings load, orphan clean-up) next to a bare
// attach of the same database, in the same run.
#include "core/DatabaseCreate.h"
#include "core/HostInfo.h"
#include "core/MorvaneDataMod.h"
#include "core/Settings.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 30;

template <typename F> double medianMs(F&& run, int rounds = kRounds)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::configureClient(dir.path());
    // A database given on the command line is used as it is; else a new one is made as shipped.
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.path() + QStringLiteral("/bench.fdb");
    if (argc <= 1) {
        db::Params p;
        p.setValue(QStringLiteral("Database"), path);
        p.setValue(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
        db::Connection c(p);
        core::createDatabase(c, QStringLiteral("bench"));
    }
    QFile cfg(dir.path() + QStringLiteral("/dbconfig.txt"));
    cfg.open(QIODevice::WriteOnly);
    cfg.write(QStringLiteral("Database=%1\nUser_Name=SYSDBA\n").arg(path).toUtf8());
    cfg.close();

    core::TMorvaneDataMod dm(nullptr, dir.path());
    QElapsedTimer first;
    first.start();
    dm.connection.open(); // the first connect brings the schema up to date
    dm.connection.close();
    const double firstMs = first.nsecsElapsed() / 1e6;

    db::Connection bare(dm.connection.params());
    // The two sides take turns, so that a change in the machine's load meets both alike.
    std::vector<double> attachMs, moduleMs;
    for (int i = 0; i < kRounds; ++i) {
        attachMs.push_back(medianMs(
            [&] {
                bare.open();
                bare.close();
            },
            1));
        moduleMs.push_back(medianMs(
            [&] {
                dm.connection.open();
                dm.connection.close();
            },
            1));
    }
    std::sort(attachMs.begin(), attachMs.end());
    std::sort(moduleMs.begin(), moduleMs.end());
    const double attach = attachMs[attachMs.size() / 2], module = moduleMs[moduleMs.size() / 2];
    // The two parts of the steps on an open connection, to see where the time goes.
    bare.open();
    core::UpgradeOptions options;
    options.programDir = dir.path();
    options.programVersion = core::GetExeVersion();
    options.localDatabase = true;
    const double upgrade = medianMs([&] { core::upgradeDatabase(bare, options); });
    const double settings = medianMs([&] {
        core::loadSettings(bare);
        core::removeOrphanAdjustmentRows(bare);
    });
    bare.close();

    std::printf("first connect (runs the upgrade):          %8.1f ms\n", firstMs);
    std::printf("median of %d rounds, embedded engine\n", kRounds);
    std::printf("  bare attach + detach:                    %8.2f ms\n", attach);
    std::printf("  data module connect (steps) + detach:    %8.2f ms\n", module);
    std::printf("  connect-time steps alone:                %8.2f ms\n", module - attach);
    std::printf("    of which the upgrade check (up to date): %6.2f ms\n", upgrade);
    std::printf("    of which settings load + clean-up:      %6.2f ms\n", settings);
    std::printf("ratio data module connect/bare attach (target at most 3): %.2f\n", module / attach);
    return 0;
}

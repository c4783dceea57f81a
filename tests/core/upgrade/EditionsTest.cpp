// Each edition's database as the shipped program makes it: every registered report's work table and
// every trigger the upgrade builds, on the tables that edition's branch creates.
#include "core/HostInfo.h"
#include "core/settlement/SettledKinds.h"
#include "core/upgrade/Upgrade.h"
#include "core/upgrade/WorkTableShapes.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

QString programFolder(const QString& name, bool workshop)
{
    const QString dir = tempDir() + QStringLiteral("/editions/") + name;
    QDir().mkpath(dir);
    if (workshop)
        QDir().mkpath(dir + QStringLiteral("/ostrovane"));
    return dir + QLatin1Char('/');
}

QString storedTrigger(db::Connection& c, const QString& name)
{
    QString source =
        c.scalar(QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?"), {name})
            .toString()
            .trimmed();
    return source.simplified();
}

bool hasTable(db::Connection& c, const QString& table)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {table})
               .toInt() == 1;
}

TEST(Editions, EachEditionMakesItsDatabaseAndBringsAnOlderOneUpToDate)
{
    ASSERT_FALSE(core::workTableShapes().empty()) << "the reports' work tables are registered";
    struct Case {
        const char* folder;
        bool workshop;
    } cases[] = {
        {"Cobrisk Pro", false}, // its own branch, without the standard branch's tables
        {"rimlode", true},      // the standard branch with the Rimlode steps and the workshop folder's
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.folder);
        core::UpgradeOptions options;
        options.programDir = programFolder(QString::fromLatin1(k.folder), k.workshop);
        options.programVersion = core::GetExeVersion();
        options.localDatabase = true;
        db::Connection c(embeddedParams(freshDatabase(QStringLiteral("edition"))));

        core::UpgradeResult r = core::upgradeDatabase(c, options);
        ASSERT_FALSE(r.failed()) << r.failedStatement.toStdString() << "\n" << r.serverMessage.toStdString();
        for (const core::WorkTableShape& shape : core::workTableShapes())
            EXPECT_TRUE(hasTable(c, shape.name)) << shape.name.toStdString();
        // The settlement triggers settle what this edition's tables hold.
        const core::TablePresent present = [&c](const QString& table) { return hasTable(c, table); };
        for (const core::SettleSide side : {core::SettleSide::Payment, core::SettleSide::Receipt})
            for (const core::SettlementTrigger& t : core::settlementTriggers(side, present))
                EXPECT_EQ(storedTrigger(c, t.name), t.body.simplified()) << t.name.toStdString();
        EXPECT_TRUE(core::upgradeDatabase(c, options).upToDate) << "the run was complete and stamped";

        // An older database of the edition: a report's work table missing and the stamp gone with it.
        const QString workTable = core::workTableShapes().front().name;
        c.exec(QStringLiteral("DROP TABLE ") + workTable);
        r = core::upgradeDatabase(c, options);
        ASSERT_FALSE(r.failed()) << r.failedStatement.toStdString() << "\n" << r.serverMessage.toStdString();
        EXPECT_FALSE(r.upToDate);
        EXPECT_TRUE(hasTable(c, workTable));
        EXPECT_TRUE(core::upgradeDatabase(c, options).upToDate);
    }
}

} // namespace

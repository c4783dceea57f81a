// The data module's creation and connect-time steps on a program folder of its own.
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString programFolder(const QString& name, const QString& database)
{
    const QString dir = testsupport::tempDir() + '/' + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile cfg(dir + QStringLiteral("/dbconfig.txt"));
    cfg.open(QIODevice::WriteOnly);
    cfg.write(QStringLiteral("Database=%1\nUser_Name=SYSDBA\n").arg(database).toUtf8());
    return dir;
}

TEST(DataModule, ConnectLoadsSettingsAndRemovesOrphans)
{
    core::resetGlobals();
    const QString dbPath = testsupport::freshDatabase(QStringLiteral("datamod_connect"));
    {
        db::Connection setup(testsupport::embeddedParams(dbPath));
        setup.exec(QStringLiteral("UPDATE PARAM_DEFINE SET PARAM_VALUE = '泰利沃商行' WHERE PARAM_ID = 'corp_title'"));
        setup.exec(QStringLiteral("UPDATE PARAM_DEFINE SET PARAM_VALUE = 'a@b.tw' WHERE PARAM_ID = 'corp_email'"));
        setup.exec(QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID) VALUES ('EB', 'EB201404210009')"));
    }
    const QString dir = programFolder(QStringLiteral("datamod_connect"), dbPath);
    QFile(dir + QStringLiteral("/zh_cn.txt")).open(QIODevice::WriteOnly);

    core::TMorvaneDataMod dm(nullptr, dir);
    EXPECT_EQ(core::iGBMode, 1);
    EXPECT_FALSE(dm.SQLConnection1.connected()); // parameters only; no connect at creation
    EXPECT_EQ(dm.SQLConnection1.params().value(QStringLiteral("Database")), dbPath);

    dm.SQLConnection1.open();
    EXPECT_EQ(core::sCorp_title, QStringLiteral("泰利沃商行"));
    EXPECT_EQ(dm.wuid(), QStringLiteral("a@b.tw"));
    EXPECT_EQ(core::sCostFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(dm.lastConnect().orphansRemoved, 1);

    // Every reconnect runs the steps again and picks up changed settings.
    dm.SQLConnection1.exec(QStringLiteral("UPDATE PARAM_DEFINE SET PARAM_VALUE = '3' WHERE PARAM_ID = 'price_dot'"));
    dm.SQLConnection1.close();
    EXPECT_EQ(core::iPrice_dot, 0);
    EXPECT_EQ(dm.GetEmployeeName(QStringLiteral("SA")), QStringLiteral("系統管理者")); // reconnects
    EXPECT_EQ(core::iPrice_dot, 3);
    EXPECT_DOUBLE_EQ(dm.RoundPrice(1.23456), 1.235);
    EXPECT_EQ(dm.lastConnect().orphansRemoved, 0);
}

TEST(DataModule, NoMarkerFileMeansNoSimplifiedMode)
{
    core::iGBMode = 1;
    const QString dir = programFolder(QStringLiteral("datamod_plain"), QStringLiteral("/nowhere.fdb"));
    core::TMorvaneDataMod dm(nullptr, dir);
    EXPECT_EQ(core::iGBMode, 0);
}

} // namespace

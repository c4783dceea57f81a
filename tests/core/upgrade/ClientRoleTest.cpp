#include "core/HostInfo.h"
#include "core/upgrade/Upgrade.h"
#include "core/upgrade/WorkTableShapes.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

core::UpgradeOptions localOptions()
{
    core::UpgradeOptions o;
    o.programVersion = core::GetExeVersion();
    o.localDatabase = true;
    return o;
}

int count(db::Connection& c, const QString& sql)
{
    return c.scalar(sql).toInt();
}

/// A report registered for one test only: the other tests' databases never had it.
struct RegisteredForTheTest {
    explicit RegisteredForTheTest(const core::WorkTableShape& shape) : name(shape.name)
    {
        core::registerWorkTableShape(shape);
    }
    ~RegisteredForTheTest() { core::unregisterWorkTableShape(name); }
    QString name;
};

} // namespace

TEST(ReportWorkTables, ARegisteredReportGetsItsTableRowsStayWithTheirConnectionAndAChangedOneIsMadeAgain)
{
    const QString path = upgradedDatabase(QStringLiteral("work-tables"));
    db::Connection c(embeddedParams(path));
    ASSERT_TRUE(core::upgradeDatabase(c, localOptions()).ran);
    ASSERT_TRUE(core::upgradeDatabase(c, localOptions()).upToDate);

    // A report registered since: its table is missing, so the database is not up to date.
    const RegisteredForTheTest report(
        {"TMP_9990001", {"CODE = CUSTOMER.CORP_ID NOT NULL PRIMARY KEY", "AMT DOUBLE PRECISION"}});
    core::UpgradeResult r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    EXPECT_FALSE(r.upToDate);
    EXPECT_EQ(count(c, "SELECT RDB$RELATION_TYPE FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TMP_9990001'"), 4)
        << "a temporary table whose rows last as long as their connection";
    EXPECT_EQ(count(c, "SELECT RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON "
                       "f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = 'TMP_9990001' AND "
                       "rf.RDB$FIELD_NAME = 'CODE'"),
              count(c, "SELECT RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON "
                       "f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = 'CUSTOMER' AND "
                       "rf.RDB$FIELD_NAME = 'CORP_ID'"));
    EXPECT_TRUE(core::upgradeDatabase(c, localOptions()).upToDate);

    // Two connections fill the same table and each sees its own rows, past their commits.
    db::Connection other(embeddedParams(path));
    c.exec("INSERT INTO TMP_9990001 (CODE, AMT) VALUES ('A', 1)");
    other.exec("INSERT INTO TMP_9990001 (CODE, AMT) VALUES ('A', 2)");
    other.exec("INSERT INTO TMP_9990001 (CODE, AMT) VALUES ('B', 3)");
    EXPECT_EQ(count(c, "SELECT SUM(AMT) FROM TMP_9990001"), 1);
    EXPECT_EQ(count(other, "SELECT SUM(AMT) FROM TMP_9990001"), 5);
    other.close();

    // The report's columns change with a new version: the next full run makes the table again.
    core::registerWorkTableShape({"TMP_9990001", {"CODE = CUSTOMER.CORP_ID", "QTY DOUBLE PRECISION"}});
    c.exec("DELETE FROM UPGRADE_STAMP");
    r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    EXPECT_TRUE(c.columnExists("TMP_9990001", "QTY"));
    EXPECT_FALSE(c.columnExists("TMP_9990001", "AMT"));
    // A table an older version left behind at a run that did not end goes; the run stamps the database.
    c.exec("CREATE TABLE TMP_SALES_1A_2 (A INTEGER)");
    c.exec("DELETE FROM UPGRADE_STAMP");
    r = core::upgradeDatabase(c, localOptions());
    EXPECT_FALSE(c.tableExists("TMP_SALES_1A_2"));
    EXPECT_TRUE(core::upgradeDatabase(c, localOptions()).upToDate);
}

TEST(ClientRole, TheClerksUserWorksTheTablesAndChangesNoSchema)
{
    if (serverHost().isEmpty())
        GTEST_SKIP() << "no test server";
    const QString path = upgradedDatabase(QStringLiteral("client-role"));
    db::Connection owner(serverParams(path));
    const QString password = createServerUser(QStringLiteral("TALLYVO_T_CLERK"));
    owner.exec(QStringLiteral("GRANT %1 TO USER TALLYVO_T_CLERK").arg(QLatin1String(core::kClientRole)));
    EXPECT_TRUE(core::mayChangeSchema(owner));

    db::Params params = serverParams(path, QStringLiteral("TALLYVO_T_CLERK"), password);
    params.setValue(QStringLiteral("RoleName"), QLatin1String(core::kClientRole));
    db::Connection clerk(params);
    EXPECT_FALSE(core::mayChangeSchema(clerk));
    // Plain work: reading, writing, a generator, a report's work table.
    EXPECT_GE(count(clerk, "SELECT COUNT(*) FROM EMPLOYEE"), 1);
    clerk.exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('ROLE1', 'x')");
    clerk.exec("UPDATE CUSTOMER SET CORP_NAME = 'y' WHERE CORP_ID = 'ROLE1'");
    clerk.exec("DELETE FROM CUSTOMER WHERE CORP_ID = 'ROLE1'");
    for (const core::WorkTableShape& shape : core::workTableShapes())
        clerk.exec("DELETE FROM " + shape.name);
    // Nothing past it.
    for (const char* sql : {"CREATE TABLE X_NEW (A INTEGER)", "ALTER TABLE CUSTOMER ADD X_NEW INTEGER",
                            "DROP TABLE CUSTOMER", "CREATE TRIGGER X_TRG FOR BANK_ACCOUNT BEFORE UPDATE AS BEGIN END",
                            "GRANT ALL ON EMPLOYEE TO USER TALLYVO_T_OTHER", "DELETE FROM UPGRADE_STAMP"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(clerk.exec(QString::fromLatin1(sql)), db::Error);
    }
    // A database that needs the upgrade: the clerk's connect says so and sends nothing that changes it.
    owner.exec("DELETE FROM UPGRADE_STAMP");
    QStringList sent;
    core::UpgradeOptions o = localOptions();
    o.onStatement = [&](const QString& sql) { sent << sql; };
    const core::UpgradeResult r = core::upgradeDatabase(clerk, o);
    EXPECT_TRUE(r.needsOwner);
    EXPECT_EQ(r.ddlStatements, 0);
    EXPECT_EQ(sent.size(), 1) << sent.join('\n').toStdString(); // the stamp's read
    EXPECT_EQ(r.serverMessage, core::askAdministratorToUpgrade());
    EXPECT_TRUE(core::upgradeReport(r, path).contains("請系統管理員執行 tallyvo u"));
    // The owner's run brings it up to date; the clerk's next start finds nothing to do.
    const core::UpgradeResult byOwner = core::upgradeDatabase(owner, localOptions());
    EXPECT_FALSE(byOwner.failed()) << byOwner.serverMessage.toStdString();
    clerk.close(); // the clerk's next start
    EXPECT_TRUE(core::upgradeDatabase(clerk, localOptions()).upToDate);
}

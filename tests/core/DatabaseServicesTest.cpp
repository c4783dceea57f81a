// Services over the fixture database: settings, clean-up, rights, look-ups, connection parameters.
#include "core/ConnectionConfig.h"
#include "core/DatabaseCreate.h"
#include "core/Globals.h"
#include "core/HostInfo.h"
#include "core/Lookups.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/upgrade/Upgrade.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Exercises the core services on real databases and configuration files: settings, orphan
// clean-up, rights, name look-ups, connection parameters and database creation. The fixture
// creates one database for the whole suite, while each test gets its own connection and freshly
// reset globals. Rows written by one test therefore stay for the next, and tests delete what would
// disturb them before inserting their own. The connection tests need only a temporary folder, and
// the last test works on a Firebird server and is skipped without one.
class CoreDb : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, as creating a database for every test is not
    // needed here.
    static void SetUpTestSuite() { path = testsupport::freshDatabase(QStringLiteral("core_services")); }
    void SetUp() override
    {
        // loadSettings writes to process-wide variables, so values from an earlier test must not
        // be there to be mistaken for loaded ones.
        core::resetGlobals();
        conn = std::make_unique<db::Connection>(testsupport::embeddedParams(path));
    }
    // Deleting first lets one call serve for both new and existing keys. A null value leaves the
    // row missing, which is how tests reach the defaults; an empty but non-null text would be
    // stored as a row.
    void setParam(const QString& key, const QString& value)
    {
        conn->exec(QStringLiteral("DELETE FROM PARAM_DEFINE WHERE PARAM_ID = ?"), {key});
        if (!value.isNull())
            conn->exec(QStringLiteral("INSERT INTO PARAM_DEFINE (PARAM_ID, PARAM_VALUE) VALUES (?, ?)"), {key, value});
    }
    // Static because SetUpTestSuite runs without a fixture object, and inline so that it needs no
    // separate definition.
    static inline QString path;
    std::unique_ptr<db::Connection> conn;
};

TEST_F(CoreDb, SettingsLoadIntoVariablesAndFormats)
{
    // The rows cover each way a setting can arrive: usable, missing, not a number, at the upper
    // limit of 5, beyond it, and padded with blanks.
    setParam(QStringLiteral("corp_title"), QStringLiteral("泰利沃貿易有限公司"));
    setParam(QStringLiteral("corp_email"), QStringLiteral("office@example.tw"));
    setParam(QStringLiteral("in_tax"), QStringLiteral("0.1"));
    setParam(QStringLiteral("sal_tax"), QString()); // missing row: default 0.05
    setParam(QStringLiteral("price_dot"), QStringLiteral("2"));
    setParam(QStringLiteral("cost_dot"), QStringLiteral("abc")); // not a number: default 0
    setParam(QStringLiteral("sal_totdot"), QStringLiteral("5"));
    setParam(QStringLiteral("account_amtdot"), QStringLiteral("7")); // outside 0..5: format untouched
    // Another missing row, but with a default of 1 rather than 0.
    setParam(QStringLiteral("Rate_of_Point"), QString());
    setParam(QStringLiteral("sal_lower_nowqty"), QStringLiteral(" 2 "));

    core::loadSettings(*conn);
    EXPECT_EQ(core::sCorp_title, QStringLiteral("泰利沃貿易有限公司"));
    EXPECT_EQ(core::sCorp_email, QStringLiteral("office@example.tw"));
    EXPECT_DOUBLE_EQ(core::fIn_tax, 0.1);
    EXPECT_DOUBLE_EQ(core::fSal_tax, 0.05);
    EXPECT_DOUBLE_EQ(core::fRate_of_Point, 1);
    EXPECT_EQ(core::iPrice_dot, 2);
    EXPECT_EQ(core::iCost_dot, 0);
    EXPECT_EQ(core::iSal_lower_nowqty, 2);
    EXPECT_EQ(core::sMain_stockid, QStringLiteral("001")); // a seeded setting
    // The number of decimals becomes the number of zeros after the point: 2 gives "0.00", the
    // unreadable cost_dot counts as 0 and gives no point at all, and 5 gives five zeros.
    EXPECT_EQ(core::sPriceFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(core::sCostFormat, QStringLiteral("#,##0"));
    EXPECT_EQ(core::sSalTotFormat, QStringLiteral("#,##0.00000"));
    // The number itself is stored even when it lies outside the range; only the format is left as
    // it was.
    EXPECT_EQ(core::iAccount_amtdot, 7);
    EXPECT_EQ(core::sAmtFormat, QString()); // fresh start with 7 decimals: no format yet
    EXPECT_EQ(core::sRateFormat, QStringLiteral("#,##0.00"));

    // Changing 2 to 7 and loading again keeps the previous format.
    setParam(QStringLiteral("price_dot"), QStringLiteral("7"));
    core::loadSettings(*conn);
    EXPECT_EQ(core::iPrice_dot, 7);
    EXPECT_EQ(core::sPriceFormat, QStringLiteral("#,##0.00"));

    // LoadParam returns the stored text unconverted, and an empty one for an unknown key.
    EXPECT_EQ(core::LoadParam(*conn, QStringLiteral("in_tax")), QStringLiteral("0.1"));
    EXPECT_EQ(core::LoadParam(*conn, QStringLiteral("no such key")), QString());
    // Spliced into the statement, this key would match every row and return some value. The empty
    // answer shows that it is compared as plain text.
    EXPECT_EQ(core::LoadParam(*conn, QStringLiteral("x' OR '1'='1")), QString());
}

TEST_F(CoreDb, OrphanCleanUpRemovesOnlyAdjustmentRowsWithoutTheirDocument)
{
    // Both tables are emptied because the database is shared and the row counts below are exact.
    conn->exec(QStringLiteral("DELETE FROM PROD_CHGDATA"));
    conn->exec(QStringLiteral("DELETE FROM CHGQTY_MASTER"));
    conn->exec(QStringLiteral("INSERT INTO CHGQTY_MASTER (MASTERBILLID) VALUES ('EB201404210001')"));
    // The number is passed as a QVariant so that a row can also be given a NULL one.
    const auto ledger = [&](const char* kind, const QVariant& bill) {
        conn->exec(QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID, PROD_ID) VALUES (?, ?, 'P1')"),
                   {QString::fromLatin1(kind), bill});
    };
    ledger("EB", QStringLiteral("EB201404210001")); // its document exists
    ledger("EB", QStringLiteral("EB201404210002")); // orphan
    ledger("EB", QVariant());                       // null number: never deleted
    ledger("BC", QStringLiteral("BC201404210002")); // another kind
    // Of the four rows only EB201404210002 goes: it is of kind EB, has a number, and no document
    // bears that number.
    EXPECT_EQ(core::removeOrphanAdjustmentRows(*conn), 1);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM PROD_CHGDATA")).toInt(), 3);
    // With no row found, scalar() returns an invalid value, which is told apart here from a row
    // that exists.
    EXPECT_FALSE(
        conn->scalar(QStringLiteral("SELECT 1 FROM PROD_CHGDATA WHERE MASTERBILLID = 'EB201404210002'")).isValid());

    // A null number among the adjustments makes NOT IN unknown: nothing is deleted.
    ledger("EB", QStringLiteral("EB201404210003"));
    conn->exec(QStringLiteral("INSERT INTO CHGQTY_MASTER (MASTERBILLID) VALUES (NULL)"));
    // EB201404210003 has no document, so without the NULL among the documents the count would be
    // 1.
    EXPECT_EQ(core::removeOrphanAdjustmentRows(*conn), 0);
}

TEST_F(CoreDb, RightsOfARole)
{
    conn->exec(QStringLiteral("DELETE FROM ORG_POWER WHERE ORG_ID = 'CLERK'"));
    // The row holds each kind of value the check has to deal with: 1 grants, 0 and NULL deny, and
    // the 2 in S_PRINT is neither and is kept for the warning below.
    conn->exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_BROWSE, S_INSERT, S_EDIT, S_DELETE, S_PRINT, "
                              "S_EXPORT, S_AGREE) VALUES ('CLERK', 36, 1, 1, 0, 0, 2, NULL, 1)"));
    conn->exec(QStringLiteral("DELETE FROM ORG_POWER_REPORT WHERE ORG_ID = 'CLERK'"));
    conn->exec(QStringLiteral("INSERT INTO ORG_POWER_REPORT (ORG_ID, ITEM_NO, S_PREVIEW, S_PRINT, S_EXPORT, S_EDIT) "
                              "VALUES ('CLERK', 1001001, 1, 0, 0, 0)"));
    QStringList warnings;
    // The callback collects the messages, so the test can tell a silent denial from one with a
    // warning.
    const core::RightsWarning warn = [&](const QString& m) { warnings << m; };
    struct Case {
        const char* item;
        const char* right;
        bool granted;
    };
    // The second entry also shows that the case of the right's name does not matter. The last one
    // has an item that is not a plain number and is denied although item 36 has the right.
    const Case cases[] = {
        {"36", "S_BROWSE", true},         {"36", "s_insert", true},  {"36", "S_EDIT", false},
        {"36", "S_DELETE", false},        {"36", "S_EXPORT", false}, // null counts as 0
        {"37", "S_BROWSE", false},                                   // no row for the item
        {"", "S_BROWSE", false}, // caption without "<": no item number, no statement
        {"36 OR 1=1", "S_BROWSE", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::GetOrgPowerState(*conn, QStringLiteral("CLERK"), QString::fromLatin1(c.item),
                                         QString::fromLatin1(c.right), warn),
                  c.granted)
            << c.item << ' ' << c.right;
    // Missing rows, NULL and malformed item numbers are all denied silently; only an odd stored
    // value is worth a warning.
    EXPECT_TRUE(warnings.isEmpty());

    // A stored value other than 0 or 1 warns and denies.
    EXPECT_FALSE(
        core::GetOrgPowerState(*conn, QStringLiteral("CLERK"), QStringLiteral("36"), QStringLiteral("S_PRINT"), warn));
    EXPECT_EQ(warnings, QStringList{QStringLiteral("輸入異常..!")});

    // Report rights come from a table of their own, ORG_POWER_REPORT, with its own set of columns.
    EXPECT_TRUE(core::GetOrgPowerReportState(*conn, QStringLiteral("CLERK"), QStringLiteral("1001001"),
                                             QStringLiteral("S_PREVIEW")));
    EXPECT_FALSE(core::GetOrgPowerReportState(*conn, QStringLiteral("CLERK"), QStringLiteral("1001001"),
                                              QStringLiteral("S_PRINT")));
    EXPECT_TRUE(
        core::GetOrgPowerState(*conn, QStringLiteral("ADMIN"), QStringLiteral("15"), QStringLiteral("S_AGREE")));
    // S_PREVIEW is a right of reports, not of items. Asking for a right that does not exist here
    // throws, so that a misspelt name is not taken for a denial.
    EXPECT_THROW(
        core::GetOrgPowerState(*conn, QStringLiteral("CLERK"), QStringLiteral("36"), QStringLiteral("S_PREVIEW")),
        platform::Error);
}

TEST_F(CoreDb, NameLookUpsAndEmptyTables)
{
    using core::CodeList;
    EXPECT_EQ(core::codeName(*conn, CodeList::Employee, QStringLiteral("SA")), QStringLiteral("系統管理者"));
    EXPECT_EQ(core::codeName(*conn, CodeList::Employee, QStringLiteral("nobody")), QString());
    // The quote in the code must not end the text in the statement, or the condition would hold
    // for every employee and a name would come back.
    EXPECT_EQ(core::codeName(*conn, CodeList::Employee, QStringLiteral("x' OR ''='")), QString());
    // A code too long for the column cannot match, and it gives an empty name like any unknown
    // code rather than an error.
    EXPECT_EQ(core::codeName(*conn, CodeList::Employee, QStringLiteral("a code longer than the column")), QString());
    conn->exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C01', '新店商行')"));
    EXPECT_EQ(core::codeName(*conn, CodeList::Customer, QStringLiteral("C01")), QStringLiteral("新店商行"));
    for (CodeList list : {CodeList::Freight, CodeList::CustPay, CodeList::Material})
        EXPECT_EQ(core::codeName(*conn, list, QStringLiteral("none")), QString());

    // Emptied first, so the answer does not depend on what the database was seeded with.
    conn->exec(QStringLiteral("DELETE FROM FR_ITEM"));
    EXPECT_TRUE(core::TableIsEmpty(*conn, QStringLiteral("FR_ITEM")));
    conn->exec(QStringLiteral("INSERT INTO FR_ITEM (FR_ID, FR_NAME) VALUES ('F1', '宅配')"));
    EXPECT_FALSE(core::TableIsEmpty(*conn, QStringLiteral("FR_ITEM")));
    EXPECT_EQ(core::codeName(*conn, CodeList::Freight, QStringLiteral("F1")), QStringLiteral("宅配"));
    // A table name cannot be bound as a parameter and becomes part of the statement, so a text
    // that is not a plain name is refused with an exception.
    EXPECT_THROW(core::TableIsEmpty(*conn, QStringLiteral("FR_ITEM; DELETE FROM EMPLOYEE")), platform::Error);
}

TEST(ConnectionConfig, DbconfigReplacesTheDefaults)
{
    const QString dir = testsupport::tempDir() + QStringLiteral("/config");
    // A dbconfig.txt from an earlier run would replace the defaults that are checked first.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);

    // Without dbconfig.txt: the built-in list, user and password from the defaults file.
    QFile ini(dir + QStringLiteral("/dbdefaults.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Connection]\nUser_Name=sysdba\nPassword=plumtrove\n");
    ini.close();
    db::Params p = core::connectionParams(dir);
    // The built-in database lies in the data folder below the program folder and is reached
    // through the server on localhost.
    EXPECT_EQ(p.value(QStringLiteral("Database")),
              QStringLiteral("localhost:") + dir + QStringLiteral("/data/Dunmorel.fdb"));
    // Keys are found whatever their case: the file says User_Name.
    EXPECT_EQ(p.value(QStringLiteral("user_name")), QStringLiteral("sysdba"));
    EXPECT_EQ(p.value(QStringLiteral("password")), QStringLiteral("plumtrove"));
    EXPECT_EQ(p.value(QStringLiteral("servercharset")), QStringLiteral("UTF8"));
    EXPECT_EQ(p.items().size(), 13);
    // The parameters keep their order, so the list can be checked by position as well as by key.
    EXPECT_EQ(p.items().first().first, QStringLiteral("drivername"));

    // Without the defaults file there is no built-in password at all, and the user is Tallyvo's own,
    // never the engine's fallback SYSDBA.
    QFile::remove(ini.fileName());
    p = core::connectionParams(dir);
    EXPECT_FALSE(p.contains(QStringLiteral("password")));
    EXPECT_EQ(p.value(QStringLiteral("User_Name")), QStringLiteral("TALLYVO"));

    // With dbconfig.txt: exactly its lines, not even the character set added.
    QFile cfg(dir + QStringLiteral("/dbconfig.txt"));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    // The text starts with a UTF-8 byte order mark, uses CRLF and ends with a blank line. The
    // literal is split after the mark because the D and a of "Database" are hex digits and would
    // be read as part of the last escape.
    cfg.write("\xEF\xBB\xBF"
              "Database=srv/3051:/data/店.fdb\r\nUser_Name=SYSDBA\r\nPassword=secret\r\n\r\n");
    cfg.close();
    p = core::connectionParams(dir);
    // Three entries mean that the blank line added none. The look-up of Database below works only
    // if the mark was not kept as part of the first key.
    ASSERT_EQ(p.items().size(), 3);
    EXPECT_EQ(p.value(QStringLiteral("Database")), QStringLiteral("srv/3051:/data/店.fdb"));
    EXPECT_FALSE(p.contains(QStringLiteral("servercharset")));

    // A configuration that names no user (or an empty one) still connects as Tallyvo's own user.
    for (const char* text : {"Database=/data/a.fdb\n", "Database=/data/a.fdb\nUser_Name= \n"}) {
        // Truncation is needed because the same file is rewritten for each text; dbdefaults.ini is
        // already gone, so no user can come from there.
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cfg.write(text);
        cfg.close();
        // The second text has only a blank after the equals sign, which counts as no user.
        EXPECT_EQ(core::connectionParams(dir).value(QStringLiteral("User_Name")), QStringLiteral("TALLYVO")) << text;
    }
}

TEST(ConnectionConfig, ServerAddressOfADatabaseName)
{
    struct Case {
        const char* database;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"/srv/data/Dunmorel.fdb", "", 3050},
        {"C:\\data\\Dunmorel.fdb", "", 3050},
        {"localhost:/srv/Dunmorel.fdb", "localhost", 3050},
        {"dbhost/3051:/srv/Dunmorel.fdb", "dbhost", 3051},
        {"inet://10.0.0.5:3052//srv/Dunmorel.fdb", "10.0.0.5", 3052},
        {"inet://dbhost/srv/Dunmorel.fdb", "dbhost", 3050},
    };
    for (const Case& c : cases) {
        const core::ServerAddress a = core::serverAddress(QString::fromLatin1(c.database));
        EXPECT_EQ(a.host, QString::fromLatin1(c.host)) << c.database;
        EXPECT_EQ(a.port, c.port) << c.database;
    }
    // A bare path is served by the embedded engine, which the test machine has.
    EXPECT_TRUE(core::databaseServed(testsupport::embeddedParams(QStringLiteral("/tmp/x.fdb"))));
    db::Params closed;
    // Port 1 of the local machine stands for a server that does not answer; the address is split
    // as in the dbhost/3051 case above.
    closed.setValue(QStringLiteral("Database"), QStringLiteral("127.0.0.1/1:/x.fdb"));
    EXPECT_FALSE(core::databaseServed(closed, 500));
}

TEST(DedicatedUser, OwnsWhatItCreatesAndNeedsNoMoreToRunTheUpgrade)
{
    if (testsupport::serverHost().isEmpty())
        GTEST_SKIP() << "no Firebird server (scripts/test.sh starts one)";
    const QString path = testsupport::tempDir() + QStringLiteral("/owned.fdb");
    const QString password = testsupport::createServerUser(QStringLiteral("TALLYVO_OWNER"));
    // The database file does not exist yet: the connection only carries the parameters until
    // createDatabase creates it, which makes this user its owner.
    db::Connection owner(testsupport::serverParams(path, QStringLiteral("TALLYVO_OWNER"), password));
    core::createDatabase(owner, QString::fromLatin1(testsupport::kAdminPassword));
    // Firebird pads system names with blanks to a fixed width, hence the TRIM here and in the next
    // query.
    EXPECT_EQ(owner.scalar(QStringLiteral("SELECT TRIM(MON$OWNER) FROM MON$DATABASE")).toString(),
              QStringLiteral("TALLYVO_OWNER"));
    // Counts the tables and views that are not the system's own but belong to someone else. The
    // flag can be NULL for user tables, so COALESCE turns that into 0.
    EXPECT_EQ(owner
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                         "AND TRIM(RDB$OWNER_NAME) <> 'TALLYVO_OWNER'"))
                  .toInt(),
              0);

    core::UpgradeOptions options;
    options.programVersion = core::GetExeVersion();
    options.localDatabase = true;
    // Runs over the owner's connection, so a step that needed the rights of SYSDBA would fail
    // here.
    const core::UpgradeResult r = core::upgradeDatabase(owner, options);
    EXPECT_FALSE(r.failed()) << r.serverMessage.toStdString();

    // Any other user of the same server reads nothing of it.
    const QString strangerPassword = testsupport::createServerUser(QStringLiteral("TALLYVO_STRANGER"));
    // A valid log-in to the same server, so the refusal below comes from missing rights and not
    // from a wrong password.
    db::Connection stranger(testsupport::serverParams(path, QStringLiteral("TALLYVO_STRANGER"), strangerPassword));
    EXPECT_THROW(stranger.scalar(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEE")), db::Error);
    // Firebird does not drop a database that others are still attached to, so the stranger has to
    // leave first.
    stranger.close();
    owner.dropDatabase();
}

} // namespace

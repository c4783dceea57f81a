#include "core/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class SchemaTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { conn = new db::Connection(embeddedParams(freshDatabase("schema"))); }
    static void TearDownTestSuite() { delete conn; }
    static db::Connection* conn;
};

db::Connection* SchemaTest::conn = nullptr;

// Every shipped table with its columns in the declared order: later forms and the upgrade
// rely on the exact layout (the payment form's UNION ALL lines up whole purchase masters).
TEST_F(SchemaTest, EveryShippedTableHasItsColumnsInOrder)
{
    QFile f(QStringLiteral(TABLES_FILE));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int tables = 0;
    db::Query q(*conn, "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE TRIM(RDB$RELATION_NAME) = ? "
                       "ORDER BY RDB$FIELD_POSITION");
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        const QString table = line.section(':', 0, 0).trimmed();
        const QStringList expected = line.section(':', 1).split(' ', Qt::SkipEmptyParts);
        q.bind(0, table);
        q.open();
        QStringList actual;
        while (q.next())
            actual << q.asString(0);
        EXPECT_EQ(actual, expected) << qPrintable(table);
        ++tables;
    }
    EXPECT_GT(tables, 100);
}

// Every table and column that a window, report or rule of the system reads or writes, in a database
// the program made itself and brought up to date: a missing one fails only when a user gets there.
TEST(UpgradedSchema, EveryNamedTableAndColumnExists)
{
    db::Connection c(embeddedParams(upgradedDatabase("schema_named")));
    QSet<QString> present;
    db::Query q(c, "SELECT TRIM(RDB$RELATION_NAME) || ' ' || TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS");
    q.open();
    while (q.next())
        present.insert(q.asString(0));
    QFile f(QStringLiteral(NAMED_COLUMNS_FILE));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList missing;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).simplified();
        if (!line.isEmpty() && !present.contains(line))
            missing << line;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}

TEST_F(SchemaTest, SeedRowsTheProgramReadsAtStart)
{
    EXPECT_GE(conn->scalar("SELECT COUNT(*) FROM SYS_MENU WHERE PARENT_NO = 0").toInt(), 7) << "menu groups";
    EXPECT_EQ(conn->scalar("SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = 36").toString(), "FormCustSale");

    const QString hash = conn->scalar("SELECT PASS_WD FROM EMPLOYEE_SECRET WHERE EMPLOYEE_ID = 'SA'").toString();
    EXPECT_TRUE(core::isPasswordHash(hash));
    EXPECT_TRUE(core::verifyPassword(hash, QString::fromLatin1(kAdminPassword)));
    EXPECT_FALSE(core::verifyPassword(hash, "wrong"));

    const char* settings[] = {"cost_rule",    "price_dot",  "in_tax",      "sal_tax",
                              "main_stockid", "corp_title", "in_money_id", "LEGACY_INIT_PASSWD"};
    for (const char* key : settings)
        EXPECT_TRUE(conn->scalar("SELECT 1 FROM PARAM_DEFINE WHERE PARAM_ID = ?", {QString::fromLatin1(key)}).isValid())
            << key;
    EXPECT_EQ(conn->scalar("SELECT PARAM_VALUE FROM PARAM_DEFINE WHERE PARAM_ID = 'in_tax'").toString(), "0.05");
    // The set-up reminder shows while the company title is the placeholder.
    EXPECT_EQ(conn->scalar("SELECT PARAM_VALUE FROM PARAM_DEFINE WHERE PARAM_ID = 'corp_title'").toString(),
              "請輸入公司名稱");
}

TEST_F(SchemaTest, ReportFunctionsBehaveAsTheOldLibrary)
{
    struct Case {
        const char* sql;
        QVariant expected;
    } cases[] = {
        {"SELECT SUBSTR('110101', 1, 4) FROM RDB$DATABASE", "1101"},
        {"SELECT SUBSTR('台北門市', 2, 3) FROM RDB$DATABASE", "北門"},
        {"SELECT SUBSTR('abc', 3, 2) FROM RDB$DATABASE", ""},
        {"SELECT STRLEN('台北ab') FROM RDB$DATABASE", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(conn->scalar(c.sql).toString(), c.expected.toString()) << c.sql;
}

} // namespace

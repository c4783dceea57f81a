// The indexes behind the lists' orders: a database from before them gets one for every order every
// list offers, also when two programs upgrade it at once, and each order is then read down its
// index; the one-column list indexes the older version made go, an index someone else made stays.
#include "core/HostInfo.h"
#include "core/upgrade/Catalogue.h"
#include "core/upgrade/Indexes.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

core::UpgradeOptions localOptions()
{
    core::UpgradeOptions o;
    o.programVersion = core::GetExeVersion();
    o.localDatabase = true;
    return o;
}

/// Every (table, column, key) the lists offer in this database.
struct Order {
    QString table, column, key;
};

std::vector<Order> offeredOrders(db::Connection& c)
{
    core::Catalogue catalogue;
    catalogue.load(c);
    std::vector<Order> out;
    for (const core::ListSort& s : core::listSorts()) {
        QStringList tables;
        if (s.table.startsWith(QLatin1Char('*'))) {
            for (const QString& t : catalogue.relationsWithColumn(s.key))
                if (t.endsWith(s.table.mid(1)) && !t.startsWith(QLatin1String("TMP_")) && !catalogue.isView(t))
                    tables << t;
        } else if (catalogue.hasColumn(s.table, s.key)) {
            tables << s.table;
        }
        for (const QString& t : tables)
            for (const QString& column : core::sortColumns(t, s.key))
                if (catalogue.hasColumn(t, column))
                    out.push_back({t, column, s.key});
    }
    return out;
}

/// The orders the server would sort rather than read down an index.
QStringList sortedOrders(db::Connection& c)
{
    QStringList out;
    for (const Order& o : offeredOrders(c)) {
        db::Query q(
            c, QStringLiteral("SELECT FIRST 50 * FROM %1 ORDER BY %2").arg(o.table, core::sortOrder(o.column, o.key)));
        const QString plan = q.plan();
        if (plan.contains(QLatin1String("SORT")) || !plan.contains(QLatin1String("ORDER")))
            out << o.table + '.' + o.column + QStringLiteral(": ") + plan;
    }
    return out;
}

/// Takes the database back to before the sort indexes: none of them, two of the one-column indexes
/// an older version made on list columns, and one of the same shape that the firm made itself.
void undoSortIndexes(db::Connection& c)
{
    QStringList names;
    {
        db::Query q(c, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$INDEX_NAME LIKE "
                                      "'IX\\_%\\_O%' ESCAPE '\\'"));
        q.open();
        while (q.next())
            names << q.asString(0);
    }
    ASSERT_GT(names.size(), 100);
    for (const QString& n : names)
        c.exec(QStringLiteral("DROP INDEX ") + n);
    c.exec(QStringLiteral("CREATE INDEX IX_CUSTOMER_TEL ON CUSTOMER (CORP_TEL)"));
    c.exec(QStringLiteral("CREATE INDEX IX_CUSTSALE_MASTER_L9 ON CUSTSALE_MASTER (TOTAL_MONEY)"));
    c.exec(QStringLiteral("CREATE INDEX IX_OWN_TEL ON CUSTOMER (CORP_TEL)"));
}

int indexCount(db::Connection& c)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")).toInt();
}

TEST(SortIndexes, AnOlderDatabaseGetsOneForEveryOfferedOrder)
{
    db::Connection c(testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("sort-indexes"))));
    EXPECT_EQ(sortedOrders(c), QStringList());
    const int shipped = indexCount(c);
    undoSortIndexes(c);
    EXPECT_GT(sortedOrders(c).size(), 100);
    const core::UpgradeResult r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    c.renewReadTransaction();
    EXPECT_EQ(sortedOrders(c), QStringList());
    EXPECT_EQ(indexCount(c), shipped + 1) << "the older version's indexes go, the firm's stays, nothing is made twice";
    EXPECT_TRUE(c.scalar(QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_OWN_TEL'")).isValid());
}

// The engine builds a new index when its transaction commits: each table's sort indexes are built
// while that table is the one named on screen, not all of them after the last name.
TEST(SortIndexes, EachTablesIndexesAreBuiltWhileItIsNamed)
{
    const QString path = testsupport::upgradedDatabase(QStringLiteral("sort-indexes-named"));
    db::Connection c(testsupport::embeddedParams(path));
    undoSortIndexes(c);
    db::Connection other(testsupport::embeddedParams(path));
    const auto built = [&] {
        other.renewReadTransaction();
        return other
            .scalar(
                QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME LIKE 'IX\\_%\\_O%' ESCAPE '\\'"))
            .toInt();
    };
    core::UpgradeOptions options = localOptions();
    QStringList named;
    std::vector<int> builtWhenNamed;
    options.onStep = [&](const QString& what) {
        if (!what.startsWith(QStringLiteral("建立排序索引 ")))
            return;
        named << what;
        builtWhenNamed.push_back(built());
    };
    const core::UpgradeResult r = core::upgradeDatabase(c, options);
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    ASSERT_GT(named.size(), 20);
    EXPECT_TRUE(named.contains(QStringLiteral("建立排序索引 CUSTSALE_MASTER")));
    // By the time a table is named, every table named before it has its indexes.
    QStringList namedBeforeTheirBuild;
    for (size_t i = 1; i < builtWhenNamed.size(); ++i)
        if (builtWhenNamed[i] <= builtWhenNamed[i - 1])
            namedBeforeTheirBuild << named[qsizetype(i - 1)];
    EXPECT_EQ(namedBeforeTheirBuild, QStringList());
}

TEST(SortIndexes, NoMadeIndexDuplicatesTheStartOfAnother)
{
    // The key and look-up indexes are made only where no unique or sort index starts with their
    // column; built before those, each would cost a read of its table and every later write.
    db::Connection c(testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("sort-indexes-once"))));
    struct Index {
        QString name, table, first;
        int segments;
    };
    std::vector<Index> all;
    {
        db::Query q(c,
                    QStringLiteral("SELECT TRIM(i.RDB$INDEX_NAME), TRIM(i.RDB$RELATION_NAME), TRIM(s.RDB$FIELD_NAME), "
                                   "i.RDB$SEGMENT_COUNT FROM RDB$INDICES i JOIN RDB$INDEX_SEGMENTS s ON "
                                   "s.RDB$INDEX_NAME = i.RDB$INDEX_NAME AND s.RDB$FIELD_POSITION = 0 "
                                   "WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0"));
        q.open();
        while (q.next())
            all.push_back({q.asString(0), q.asString(1), q.asString(2), q.value(3).toInt()});
    }
    QStringList twice;
    for (const Index& made : all) {
        const bool generated = made.name.endsWith(QLatin1String("_O0")) ||
                               made.name == QStringLiteral("IX_%1_MB").arg(made.table) ||
                               made.name == QStringLiteral("IX_%1_%2").arg(made.table, made.first.section('_', 0, 0));
        if (!generated || made.segments != 1)
            continue;
        for (const Index& other : all)
            if (other.name != made.name && other.table == made.table && other.first == made.first)
                twice << made.name + QStringLiteral(" and ") + other.name;
    }
    EXPECT_EQ(twice, QStringList());
}

TEST(SortIndexes, TwoProgramsUpgradingAtOnceBothSucceed)
{
    if (testsupport::serverHost().isEmpty())
        GTEST_SKIP() << "no private server in this run";
    const db::Params params = testsupport::serverParams(testsupport::upgradedDatabase(QStringLiteral("sort-twice")));
    db::Connection c(params);
    const int shipped = indexCount(c);
    undoSortIndexes(c);
    core::UpgradeResult results[2];
    std::exception_ptr failures[2];
    const auto program = [&](int who) {
        try {
            db::Connection own(params);
            results[who] = core::upgradeDatabase(own, localOptions());
        } catch (...) {
            failures[who] = std::current_exception();
        }
    };
    std::thread a(program, 0), b(program, 1);
    a.join();
    b.join();
    for (int who = 0; who < 2; ++who) {
        ASSERT_FALSE(failures[who]);
        EXPECT_FALSE(results[who].failed()) << who << ": " << results[who].serverMessage.toStdString();
    }
    c.renewReadTransaction();
    EXPECT_EQ(sortedOrders(c), QStringList());
    EXPECT_EQ(indexCount(c), shipped + 1);
}

} // namespace

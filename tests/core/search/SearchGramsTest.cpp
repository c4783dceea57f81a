// A search narrowed by the character-pair table must find exactly the rows the plain LIKE finds,
// whatever was written before and in whichever transaction; the pairs are kept by triggers alone.
#include "core/upgrade/SearchGrams.h"
#include "core/FrmSearchData.h"
#include "core/HostInfo.h"
#include "core/search/ContainsSearch.h"
#include "core/upgrade/Catalogue.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using testsupport::embeddedParams;

// The options for upgrading a local database to the version of the running program; the tests that
// need a hook on the statements add it to their own copy.
core::UpgradeOptions localOptions()
{
    core::UpgradeOptions o;
    o.programVersion = core::GetExeVersion();
    o.localDatabase = true;
    return o;
}

// Runs a query and joins its first two columns as "key|text". The rows stay in the order they
// came, so comparing two such lists checks the sorting as well as the content.
QStringList keysOf(db::Connection& c, const QString& sql, const QList<QPair<QString, QVariant>>& params)
{
    db::Query q(c, sql);
    for (const auto& [name, value] : params)
        q.bind(name, value);
    q.open();
    QStringList keys;
    while (q.next())
        keys << q.asString(0) + QLatin1Char('|') + q.asString(1);
    return keys;
}

// The narrowed search against the plain one, on one table; whether the narrowing took part.
struct Outcome {
    QStringList narrowed, plain;
    // Set when the filter brought its own order or said that no row can match. A test looks at it
    // because equal lists alone would also come from a search that never narrowed.
    bool used = false;
};

// Runs the same search twice, once with the filter's condition and once as a plain LIKE, both
// sorted by text and then key. The caller compares the two lists.
Outcome search(db::Connection& c, const QString& table, const QString& key, const QString& column, const QString& text)
{
    const core::ContainsFilter f = core::containsFilter(c, table, column, column, text);
    // The six values go into one call of arg, which replaces them in a single pass, so a percent
    // sign inside the condition is not mistaken for a place marker. When the filter knows that
    // nothing matches, FIRST 0 lets the server return no rows.
    const QString sql = QStringLiteral("SELECT %6%1, %2 FROM %3 WHERE %4 ORDER BY %5, %1")
                            .arg(key, column, table, f.where, f.order.isEmpty() ? column : f.order,
                                 f.none ? QStringLiteral("FIRST 0 ") : QString());
    const QString plain =
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 LIKE :TEXT ESCAPE '\\' ORDER BY %2, %1").arg(key, column, table);
    // The plain search binds the filter's own pattern, so both sides look for the same text with
    // the same escapes. This needs the pattern to be the first parameter of the filter and to be
    // named as the plain query names it.
    return {keysOf(c, sql, f.params), keysOf(c, plain, {f.params.first()}), !f.order.isEmpty() || f.none};
}

// The position of a name decides its key: the first is P01, 孤品 is P15, the last is P20. The tests
// below change rows by these keys, so add new names at the end. The set covers wildcards as plain
// characters, a backslash, upper and lower case, a trailing blank, an empty name, names of one
// character and one character that takes two UTF-16 units.
const char* const kNames[] = {
    "台北商行", "台中商行",      "新台北貿易", "50% 折扣", "50%折扣",    "A_B 公司", "AB 公司",
    "abc",      "ABC",           "a",          "商",       "",           "尾空白 ",  "𠀋字行",
    "孤品",     "商品名稱 孤品", "100_000",    "x%y",      "反斜線\\字", "重重重重"};

// Includes texts too short to form a pair, a run of five equal characters where the longest name
// has four, and a word that no name holds. The empty text is left out because it is checked on its
// own.
const char* const kSearches[] = {
    "台北", "北商", "商行", "50%", "% 折", "_", "A_B", "AB", "ab",   "abc",  "a",          "A",      "商",       "孤品",
    "品名", "𠀋",   "𠀋字", "白 ", " ",    "%", "0_",  "\\", "\\字", "重重", "重重重重重", "無此字", "台北商行",
};

void insertProducts(db::Connection& c)
{
    // Counts up before use and pads to two digits, giving P01 and so on. P99 is added afterwards
    // with a NULL name, well away from the counted keys.
    int n = 0;
    for (const char* name : kNames)
        c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES (?, ?)"),
               {QStringLiteral("P%1").arg(++n, 2, 10, QLatin1Char('0')), QString::fromUtf8(name)});
    c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES ('P99', NULL)"));
}

// Compares both searches for each text in the list. The label says at which stage a difference
// appeared, since one test calls this many times over changing rows.
void expectSameAsLike(db::Connection& c, const char* when)
{
    for (const char* s : kSearches) {
        const Outcome o = search(c, QStringLiteral("PRODUCT"), QStringLiteral("PROD_ID"), QStringLiteral("PROD_NAME"),
                                 QString::fromUtf8(s));
        EXPECT_EQ(o.narrowed, o.plain) << when << ": " << s;
    }
}

TEST(SearchGrams, NarrowedSearchFindsWhatLikeFinds)
{
    db::Connection c(embeddedParams(testsupport::upgradedDatabase(QStringLiteral("grams-like"))));
    // The database is already upgraded, so these rows get their pairs from the triggers as they
    // are written and not from a later fill.
    insertProducts(c);
    expectSameAsLike(c, "inserted");
    // The pairs narrow: a rare word, a word no row holds, one character.
    for (const char* s : {"孤品", "無此字", "商", "𠀋"})
        EXPECT_TRUE(search(c, QStringLiteral("PRODUCT"), QStringLiteral("PROD_ID"), QStringLiteral("PROD_NAME"),
                           QString::fromUtf8(s))
                        .used)
            << s;
    // An empty text lists every row with a name; a column the table does not cover is read plainly.
    EXPECT_FALSE(search(c, QStringLiteral("PRODUCT"), QStringLiteral("PROD_ID"), QStringLiteral("PROD_NAME"), {}).used);
    const Outcome other = search(c, QStringLiteral("PRODUCT"), QStringLiteral("PROD_ID"), QStringLiteral("PROD_SNAME"),
                                 QStringLiteral("x"));
    EXPECT_FALSE(other.used);
    EXPECT_EQ(other.narrowed, other.plain);
}

TEST(SearchGrams, WritesKeepThePairsInTheirTransaction)
{
    db::Connection c(embeddedParams(testsupport::upgradedDatabase(QStringLiteral("grams-writes"))));
    insertProducts(c);
    // Rows sharing a key: removing one leaves the other's pairs.
    c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES ('P01', '台北商行')"));
    // Two rows now have the key P01 and the same name, so it does not matter which one ROWS 1
    // takes. If the pairs were dropped by key alone, the row that stays could no longer be found
    // by them.
    c.exec(QStringLiteral("DELETE FROM PRODUCT WHERE PROD_ID = 'P01' ROWS 1"));
    expectSameAsLike(c, "shared key");

    // The steps build on each other. P03 first gets a trailing blank and then a new key; P04 loses
    // its name and P99 gains one; the price update touches neither key nor name. When P15 goes at
    // the end, 孤品 must still be found in P16 and P99.
    const char* const steps[] = {
        "UPDATE PRODUCT SET PROD_NAME = '台北分行' WHERE PROD_ID = 'P02'",
        "UPDATE PRODUCT SET PROD_NAME = PROD_NAME || ' ' WHERE PROD_ID = 'P03'",
        "UPDATE PRODUCT SET PROD_ID = 'Q03' WHERE PROD_ID = 'P03'",
        "UPDATE PRODUCT SET PROD_NAME = NULL WHERE PROD_ID = 'P04'",
        "UPDATE PRODUCT SET PROD_NAME = '孤品' WHERE PROD_ID = 'P99'",
        "UPDATE PRODUCT SET SALE_PRICE = 5",
        "DELETE FROM PRODUCT WHERE PROD_ID = 'P15'",
    };
    // Compares after each statement and uses it as the label, so a failure names the write that
    // broke the pairs.
    for (const char* sql : steps) {
        c.exec(QString::fromUtf8(sql));
        expectSameAsLike(c, sql);
    }
    // Undone writes take their pairs with them.
    c.startTransaction();
    c.exec(QStringLiteral("UPDATE PRODUCT SET PROD_NAME = '全新名稱' WHERE PROD_ID = 'P05'"));
    c.exec(QStringLiteral("DELETE FROM PRODUCT WHERE PROD_ID = 'P16'"));
    c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES ('P50', '台北新店')"));
    // Uses the same connection, so the search sees the open changes: P05 renamed, P16 gone, P50
    // added. The pairs have to show the same state before any commit.
    expectSameAsLike(c, "inside the transaction");
    c.rollback();
    // P16 is back and P50 is gone. Pairs written outside the transaction would now be wrong for
    // both.
    expectSameAsLike(c, "rolled back");
}

TEST(SearchGrams, TheUpgradeFillsThePairsOfRowsWrittenBefore)
{
    db::Connection c(embeddedParams(testsupport::freshDatabase(QStringLiteral("grams-upgrade"))));
    // This database has not been through the upgrade, so the rows are written with nothing keeping
    // their pairs. The upgrade has to read them all afterwards.
    insertProducts(c);
    c.exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C1', '台北商行')"));
    c.exec(QStringLiteral("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, NOTE) VALUES ('BC1', '急件 台北')"));
    // Before any upgrade there is nothing to narrow by, and the search stands alone.
    EXPECT_FALSE(search(c, QStringLiteral("PRODUCT"), QStringLiteral("PROD_ID"), QStringLiteral("PROD_NAME"),
                        QStringLiteral("台北"))
                     .used);
    const core::UpgradeResult r = core::upgradeDatabase(c, localOptions());
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    expectSameAsLike(c, "upgraded");
    // Each of the two tables got one row with 台北 above, which is why the plain search must find
    // exactly one.
    for (const auto& [table, key, column] :
         {std::tuple{"CUSTOMER", "CORP_ID", "CORP_NAME"}, std::tuple{"CUSTSALE_MASTER", "MASTERBILLID", "NOTE"}}) {
        const Outcome o =
            search(c, QLatin1String(table), QLatin1String(key), QLatin1String(column), QStringLiteral("台北"));
        EXPECT_TRUE(o.used) << table;
        EXPECT_EQ(o.narrowed, o.plain) << table;
        EXPECT_EQ(o.plain.size(), 1) << table;
    }
    // A trigger altered by hand is put back and the pairs made again from the rows.
    c.exec(QStringLiteral("ALTER TRIGGER SG_PRODUCT INACTIVE"));
    // The trigger is off, so the pairs of P01 still describe its old name after this update. Only
    // making them again from the rows can bring them into line.
    c.exec(QStringLiteral("UPDATE PRODUCT SET PROD_NAME = '新北商行' WHERE PROD_ID = 'P01'"));
    // Leaves a trigger that is active and has the right name but fires on inserts alone. An
    // upgrade that only looked for the name would keep it, and later updates and deletes would go
    // unnoticed.
    c.exec(QStringLiteral("CREATE OR ALTER TRIGGER SG_PRODUCT FOR PRODUCT ACTIVE AFTER INSERT POSITION 91 AS"
                          " BEGIN EXECUTE PROCEDURE SEARCH_GRAM_PUT(1, NEW.PROD_ID, NEW.PROD_NAME); END"));
    ASSERT_FALSE(core::upgradeDatabase(c, localOptions()).failed());
    expectSameAsLike(c, "upgraded again");
}

int count(db::Connection& c, const QString& sql, const QVariantList& values = {})
{
    return c.scalar(sql, values).toInt();
}

TEST(SearchGrams, PairsTooCommonToNarrowKeepNoRows)
{
    db::Connection c(embeddedParams(testsupport::freshDatabase(QStringLiteral("grams-common"))));
    // The rows are written before the upgrade on purpose, so the fill itself has to find out which
    // pairs are too common.
    insertProducts(c);
    // More rows hold 常見 and 見品 than a narrowing may take; one of them holds a rare word too.
    c.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 300) DO BEGIN"
                          " INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES ('M' || :I, '常見品 ' || :I ||"
                          " IIF(:I = 150, ' 稀有', '')); I = I + 1; END END"));
    ASSERT_FALSE(core::upgradeDatabase(c, localOptions()).failed());
    // The pair tables know a column by this number. The result is used without a check, so the
    // column has to be one that the pairs cover.
    const int field = core::gramColumn(QStringLiteral("PRODUCT"), QStringLiteral("PROD_NAME"))->field;
    // A common pair has no rows in the pair table and a single entry in the list of common ones.
    // That entry is how a search can tell "too common" from "in no row".
    for (const char* pair : {"常見", "見品"}) {
        EXPECT_EQ(count(c, QStringLiteral("SELECT COUNT(*) FROM SEARCH_GRAM WHERE FIELD = ? AND GRAM = ?"),
                        {field, QString::fromUtf8(pair)}),
                  0)
            << pair;
        EXPECT_EQ(count(c, QStringLiteral("SELECT COUNT(*) FROM SEARCH_GRAM_COMMON WHERE FIELD = ? AND GRAM = ?"),
                        {field, QString::fromUtf8(pair)}),
                  1)
            << pair;
    }
    // Common pairs and characters fall back to the plain search; rare ones still narrow, beside them too.
    const auto same = [&c](const char* when) {
        // The texts mix common and rare parts. "常見品 15" fits M15 and M150 to M159, eleven rows,
        // while "見品 150 稀" fits M150 alone.
        for (const char* s : {"常見", "常", "見", "品 1", "常見品 15", "稀有", "見品 150 稀", "孤品", "商行"}) {
            const Outcome o = search(c, QStringLiteral("PRODUCT"), QStringLiteral("PROD_ID"),
                                     QStringLiteral("PROD_NAME"), QString::fromUtf8(s));
            EXPECT_EQ(o.narrowed, o.plain) << when << ": " << s;
        }
    };
    same("filled");
    // Holds 常見 and 見品, which cannot narrow, next to 稀有, which can. One rare pair is enough.
    EXPECT_TRUE(search(c, QStringLiteral("PRODUCT"), QStringLiteral("PROD_ID"), QStringLiteral("PROD_NAME"),
                       QString::fromUtf8("常見品 150 稀有"))
                    .used);
    EXPECT_FALSE(search(c, QStringLiteral("PRODUCT"), QStringLiteral("PROD_ID"), QStringLiteral("PROD_NAME"),
                        QStringLiteral("常見"))
                     .used);
    // Rows written later keep only the pairs that are not common.
    c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES ('N1', '常見新品')"));
    // Gives the rare word to M7, and the next statement removes M150, its only holder so far. A
    // search for 稀有 must now find M7 and nothing else.
    c.exec(QStringLiteral("UPDATE PRODUCT SET PROD_NAME = '稀有常見' WHERE PROD_ID = 'M7'"));
    c.exec(QStringLiteral("DELETE FROM PRODUCT WHERE PROD_ID = 'M150'"));
    same("written");
    // N1 and the renamed M7 both hold 常見 and were written after the fill, so this shows that the
    // triggers leave common pairs out as well.
    EXPECT_EQ(count(c, QStringLiteral("SELECT COUNT(*) FROM SEARCH_GRAM WHERE FIELD = ? AND GRAM = ?"),
                    {field, QString::fromUtf8("常見")}),
              0);
}

// The state of a database upgraded by a program from before the search pairs.
void undoSearchGrams(db::Connection& c)
{
    // The names are collected first and the query ends with its block, so no open cursor is
    // reading the triggers while they are dropped. STARTING WITH takes the underscore literally,
    // where LIKE would let it stand for any character.
    QStringList triggers;
    {
        db::Query q(c, QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME"
                                      " STARTING WITH 'SG_'"));
        q.open();
        while (q.next())
            triggers << q.asString(0);
    }
    c.renewReadTransaction();
    // Triggers go first, then procedures, then tables, because the server refuses to drop an
    // object that another one still uses.
    for (const QString& t : triggers)
        c.exec(QStringLiteral("DROP TRIGGER ") + t);
    for (const char* p : {"SEARCH_GRAM_PUT", "SEARCH_GRAM_DROP", "SEARCH_GRAMS"})
        c.exec(QStringLiteral("DROP PROCEDURE ") + QLatin1String(p));
    for (const char* t : {"SEARCH_GRAM", "SEARCH_GRAM_COMMON", "SEARCH_GRAM_FIELD"})
        c.exec(QStringLiteral("DROP TABLE ") + QLatin1String(t));
}

TEST(SearchGrams, TwoProgramsUpgradingAtOnceBothSucceed)
{
    // Two connections have to upgrade the same database at the same time, which this test does
    // through a server; without one it is skipped, not failed.
    if (testsupport::serverHost().isEmpty())
        GTEST_SKIP() << "no private server in this run";
    const db::Params params = testsupport::serverParams(testsupport::upgradedDatabase(QStringLiteral("grams-twice")));
    db::Connection c(params);
    insertProducts(c);
    undoSearchGrams(c);
    // First the second program reaches the step while the first is filling (uncommitted), then
    // both run freely.
    for (const bool staged : {true, false}) {
        // The first round has built the pairs again, so they are removed once more to give the
        // second round something to do.
        if (!staged)
            undoSearchGrams(c);
        // Written by one thread and read by the other, hence atomic. It lives outside both threads
        // and they are joined before it goes out of scope.
        std::atomic<bool> firstFilling{false};
        core::UpgradeResult results[2];
        std::exception_ptr failures[2];
        const auto program = [&](int who) {
            // An exception that leaves a thread function ends the whole process, so it is kept
            // here and checked after the join.
            try {
                db::Connection own(params);
                core::UpgradeOptions o = localOptions();
                if (staged && who == 0)
                    o.onStatement = [&](const QString& sql) {
                        // Its columns' records are written, not yet committed.
                        if (!firstFilling && sql.startsWith(QLatin1String("DELETE FROM SEARCH_GRAM_COMMON"))) {
                            // The flag is raised before the pause. The other program then goes on
                            // while this one sleeps for a second and a half with its transaction
                            // still open.
                            firstFilling = true;
                            QThread::msleep(1500);
                        }
                    };
                if (staged && who == 1)
                    o.onStatement = [&](const QString& sql) {
                        // Holds the second program at its first statement on the pair tables until
                        // the first is filling. The wait ends after 3000 rounds of 5 ms, about 15
                        // seconds, so a first program that fails cannot hang the test.
                        if (sql.contains(QLatin1String("SEARCH_GRAM")))
                            for (int i = 0; i < 3000 && !firstFilling; ++i)
                                QThread::msleep(5);
                    };
                results[who] = core::upgradeDatabase(own, o);
            } catch (...) {
                failures[who] = std::current_exception();
            }
        };
        std::thread a(program, 0), b(program, 1);
        // Both threads must have ended before their results and failures are read, as nothing else
        // guards those arrays.
        a.join();
        b.join();
        for (int who = 0; who < 2; ++who) {
            ASSERT_FALSE(failures[who]);
            EXPECT_FALSE(results[who].failed())
                << (staged ? "staged, " : "free, ") << who << ": " << results[who].serverMessage.toStdString();
        }
        // In the staged round this proves that the first program really reached the fill. In the
        // free round no hook is set, so the flag must still be down.
        EXPECT_EQ(firstFilling, staged);
        // One fill's rows, not two.
        c.renewReadTransaction();
        expectSameAsLike(c, staged ? "staged" : "free");
        // Taken as the result of the two upgrades and compared below with one more fill made by a
        // single program. Pairs stored twice would show as a different count.
        const int rows = count(c, QStringLiteral("SELECT COUNT(*) FROM SEARCH_GRAM"));
        core::Catalogue catalogue;
        catalogue.load(c);
        // The fill runs in one transaction of its own. It has to replace the pairs and not add to
        // them, otherwise the count would grow each time.
        c.startTransaction();
        core::fillSearchGrams(core::gramColumns(catalogue),
                              [&c](const QString& sql, const QVariantList& values) { c.exec(sql, values); });
        c.commit();
        EXPECT_EQ(count(c, QStringLiteral("SELECT COUNT(*) FROM SEARCH_GRAM")), rows);
    }
}

TEST(SearchGrams, TheSearchDialogNarrowsOnlyWhatItMay)
{
    db::Connection c(embeddedParams(testsupport::upgradedDatabase(QStringLiteral("grams-dialog"))));
    insertProducts(c);
    // Sets the four members that matter here and leaves the others at their defaults.
    const auto cond = [](const char* joiner, const char* field, core::SearchMatch match, const char* keyword) {
        core::SearchCondition k;
        k.joiner = QLatin1String(joiner);
        k.field = QLatin1String(field);
        k.match = match;
        k.keyword = QString::fromUtf8(keyword);
        return k;
    };
    using M = core::SearchMatch;
    struct Case {
        QList<core::SearchCondition> conditions;
        // Whether the statement may change at all. An OR must not be narrowed: P01 fits by its key
        // but does not hold 孤品, so the pairs would lose it. "%_%" leaves no part to look up, and a
        // prefix search is left as it is.
        bool narrowed;
    };
    // The dialog's keyword keeps its wildcards: the parts between them are what the pairs look up.
    const Case cases[] = {
        {{cond("WHERE", "PROD_NAME", M::Contains, "台_商")}, true},
        {{cond("WHERE", "PROD_NAME", M::Contains, "50%折")}, true},
        {{cond("WHERE", "PROD_NAME", M::Contains, "孤品"), cond("AND", "PROD_ID", M::Prefix, "P1")}, true},
        {{cond("WHERE", "PROD_NAME", M::Contains, "無此字")}, true}, // in no name: read nothing
        {{cond("WHERE", "PROD_NAME", M::Contains, "孤品"), cond("OR", "PROD_ID", M::Exact, "P01")}, false},
        {{cond("WHERE", "PROD_NAME", M::Contains, "%_%")}, false},
        {{cond("WHERE", "PROD_NAME", M::Prefix, "台")}, false},
    };
    for (const Case& k : cases) {
        // Composed without the narrowing argument, this is the statement that the other one is
        // measured against.
        const core::SearchStatement plain = core::composeSearch(
            QStringLiteral("PROD_ID, PROD_NAME"), QStringLiteral("PRODUCT"), k.conditions, " ORDER BY PROD_ID");
        const core::SearchStatement narrowed =
            core::composeSearch(QStringLiteral("PROD_ID, PROD_NAME"), QStringLiteral("PRODUCT"), k.conditions,
                                " ORDER BY PROD_ID", core::gramNarrowing(&c, QStringLiteral("PRODUCT")));
        const QString why = plain.sql.simplified();
        // Compares the texts, because equal rows alone would not show whether the pairs took part.
        EXPECT_EQ(narrowed.sql != plain.sql, k.narrowed) << why.toStdString();
        // Narrowed or not, both statements must give the same rows in the same order. For 台_商
        // these are 台北商行 and 台中商行, where the underscore stands for one character.
        EXPECT_EQ(keysOf(c, narrowed.sql, narrowed.params), keysOf(c, plain.sql, plain.params)) << why.toStdString();
    }
}

} // namespace

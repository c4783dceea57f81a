/*
 * Checks the SQL condition builders and the no-row rewrite by running their text on a real
 * embedded Firebird database, so the server judges the syntax and the test judges the rows. The
 * fixture makes table T and a connection; select() turns a condition into a whole query and
 * returns the matching IDs. The builders receive a binder callback, which collects values and
 * hands back placeholders, so values reach the server apart from the SQL text.
 */
#include "platform/db/Conditions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class Conditions : public ::testing::Test {
  protected:
    void SetUp() override
    {
        path = testsupport::freshDatabase(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        conn = std::make_unique<db::Connection>(testsupport::embeddedParams(path));
        conn->exec("CREATE TABLE T (ID VARCHAR(20), NAME VARCHAR(20))");
    }

    /// The IDs the condition selects, in ID order; `build` gets the binder and gives the condition.
    QStringList select(const std::function<QString(const db::BindValue&)>& build)
    {
        // Filled in the order the condition asks for placeholders. That order has to be the order
        // of the question marks in the text, because the values are bound by position below.
        QVariantList values;
        const QString where = build([&](const QVariant& v) {
            values << v;
            return QStringLiteral("?");
        });
        db::Query q(*conn, QStringLiteral("SELECT ID FROM T WHERE %1 ORDER BY ID").arg(where));
        for (int i = 0; i < values.size(); ++i)
            q.bind(i, values.at(i));
        q.open();
        QStringList ids;
        while (q.next())
            ids << q.asString(0);
        return ids;
    }

    QString path;
    std::unique_ptr<db::Connection> conn;
};

TEST_F(Conditions, AnInListLongerThanTheServerTakesSelectsEveryValue)
{
    // One transaction around the 2,000 inserts; outside one, each insert would commit on its own.
    conn->startTransaction();
    db::Query ins(*conn, "INSERT INTO T (ID) VALUES (?)");
    for (int i = 0; i < 2000; ++i) {
        // Padding to four digits makes text order equal number order, so ORDER BY ID runs from
        // K0000 to K1999.
        ins.bind(0, QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')));
        ins.exec();
    }
    conn->commit();
    // 1,600 crosses the server's limit of 1,500 values in one list; the last one stands alone.
    QVariantList wanted;
    // Spreads 1,600 distinct values over the 2,000 rows with gaps: i = 3 gives 3, i = 4 gives 5,
    // and i = 1599 gives 1999. Rows such as K0004 must therefore stay out of the result.
    for (int i = 0; i < 1600; ++i)
        wanted << QStringLiteral("K%1").arg(i * 1999 / 1599, 4, 10, QLatin1Char('0'));
    const QStringList ids = select([&](const db::BindValue& bind) { return db::inCondition("ID", wanted, bind); });
    ASSERT_EQ(ids.size(), 1600);
    EXPECT_EQ(ids.first(), "K0000");
    EXPECT_EQ(ids.last(), "K1999");
    // An empty list must still give valid SQL, since the query really runs, and it selects none of
    // the 2,000 rows.
    EXPECT_TRUE(select([](const db::BindValue& bind) { return db::inCondition("ID", {}, bind); }).isEmpty());
}

TEST_F(Conditions, TypedWildcardsAndTheEscapeCharacterMatchThemselves)
{
    const std::pair<const char*, const char*> rows[] = {{"1", "50%off"}, {"2", "500off"}, {"3", "a_b"},
                                                        {"4", "axb"},    {"5", "c\\d"},   {"6", "cd"}};
    for (const auto& [id, name] : rows)
        conn->exec("INSERT INTO T (ID, NAME) VALUES (?, ?)", {QString::fromUtf8(id), QString::fromUtf8(name)});
    // LIKE on a null is neither true nor false, so this row stays out even when the typed text is
    // empty.
    conn->exec("INSERT INTO T (ID, NAME) VALUES ('7', NULL)");
    struct Case {
        const char* typed;
        QStringList found;
    };
    const Case cases[] = {
        {"0%", {"1"}},                        // not "500off": % is no wildcard
        {"_", {"3"}},                         // not every row with a character
        {"a_b", {"3"}},                       // not "axb"
        {"c\\d", {"5"}},                      // the escape character itself
        {"0o", {"2"}},                        // plain text as ever
        {"", {"1", "2", "3", "4", "5", "6"}}, // everything but a null
    };
    for (const Case& c : cases) {
        const QStringList ids = select([&](const db::BindValue& bind) {
            // The pattern is bound as a value; likeEscaped sees only the placeholder that bind
            // returns.
            return db::likeEscaped("NAME", bind(db::containsPattern(QString::fromUtf8(c.typed))));
        });
        EXPECT_EQ(ids, c.found) << c.typed;
    }
}

TEST_F(Conditions, AStatementMadeToReadNoRowStillRunsAndReadsNone)
{
    conn->exec("CREATE TABLE P (FIRST_COST INTEGER)");
    conn->exec("INSERT INTO P (FIRST_COST) VALUES (1)");
    // With rows in both tables, an empty result can only come from the rewritten statement.
    for (const char* id : {"1", "2", "3"})
        conn->exec("INSERT INTO T (ID, NAME) VALUES (?, 'n')", {QString::fromLatin1(id)});
    struct Case {
        const char* select;
        const char* made;
    };
    // White space before and right after SELECT goes and the keyword comes out in capitals; the
    // rest of the text, line breaks included, stays as written.
    const Case cases[] = {
        {"SELECT ID FROM T", "SELECT FIRST 0 ID FROM T"},
        {"SELECT  *  FROM \nT ", "SELECT FIRST 0 *  FROM \nT "}, // as the search dialog writes it
        {"\n  select ID FROM T", "SELECT FIRST 0 ID FROM T"},
        {"SELECT DISTINCT NAME FROM T", "SELECT FIRST 0 DISTINCT NAME FROM T"}, // FIRST comes first
        {"SELECT FIRST 2 SKIP 1 ID FROM T", "SELECT FIRST 0 SKIP 1 ID FROM T"}, // one FIRST only
        {"SELECT FIRST_COST FROM P", "SELECT FIRST 0 FIRST_COST FROM P"},       // a column, no count
    };
    for (const Case& c : cases) {
        const QString made = db::readingNoRow(QString::fromLatin1(c.select));
        EXPECT_EQ(made, QString::fromLatin1(c.made)) << c.select;
        db::Query q(*conn, made);
        q.open();
        EXPECT_FALSE(q.next()) << c.select;
    }
    // Anything but a SELECT is a mistake in the calling program, hence std::logic_error and not a
    // database error.
    EXPECT_THROW(db::readingNoRow("UPDATE T SET NAME = 'x'"), std::logic_error);
}

} // namespace

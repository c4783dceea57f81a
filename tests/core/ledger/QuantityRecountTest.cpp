// The quantity recount: what each kind of line adds or takes, how empty quantities count, and what
// it leaves alone.
#include "core/document/QuantityRecount.h"
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks that recountQuantities rebuilds on-hand quantities from the opening quantity and the
// stored detail lines. The fixture gives each test a database with two products, P1 with two store
// rows and P2 with none. One test inserts lines with known effects, spoils the stored quantities
// and compares the recount with a hand-kept sum. The other lets the database triggers move the
// stock through inserts, updates and deletes, then expects the recount to arrive at the same
// figures.
class QuantityRecount : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The running test's name goes into the database name, so the two tests ask for different
        // databases.
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        c = std::make_unique<db::Connection>(
            testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("recount_") + name)));
        for (const QString& p : {QStringLiteral("P1"), QStringLiteral("P2")}) {
            exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES (?, ?)", {p, p});
            // 999 is deliberately wrong in both columns: a figure the recount failed to write
            // shows up in the checks, also for P2, which has no store row to sum.
            exec("INSERT INTO PRODUCT2 (PROD_ID, NOW_QTY, BEFORE_QTY) VALUES (?, 999, 999)", {p});
        }
        exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY) VALUES ('P1', 'S1', 100)");
        // The NULL opening must not turn the whole sum for S2 into NULL once lines are added to
        // it.
        exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY) VALUES ('P1', 'S2', NULL)");
    }
    void exec(const char* sql, const QVariantList& values = {}) { c->exec(QString::fromUtf8(sql), values); }
    // An SQL NULL reads as 0 here, so S2's expected figure of 1 tells a counted result from an
    // empty one.
    double scalar(const char* sql) { return c->scalar(QString::fromUtf8(sql)).toDouble(); }
    std::unique_ptr<db::Connection> c;
};

TEST_F(QuantityRecount, CountsEveryLineTheTriggersMove)
{
    // The columns named in one entry must match its values in number and order; the insert below
    // handles one or two of them.
    struct Line {
        const char* table;
        const char* columns;
        QVariantList values;
        double effect; // on S1, from its opening of 100
    };
    // clang-format off
    const Line lines[] = {
        {"PURCHASE_DETAIL", "QTY, GIVE_QTY", {10, 2}, +12},
        {"PURCHASEBK_DETAIL", "QTY, GIVE_QTY", {1, 0}, -1},
        {"CUSTSALE_DETAIL", "QTY, GIVE_QTY", {3, 1}, -4},
        {"CUSTSALEBK_DETAIL", "QTY, GIVE_QTY", {2, 0}, +2},
        // An empty quantity counts as 0, so the free goods of the line still count.
        {"CUSTSALE_DETAIL", "QTY, GIVE_QTY", {QVariant(), 5}, -5},
        {"ASMPROD_TARSUB", "QTY", {7}, +7},
        {"ASMPROD_SRCSUB", "QTY", {6}, -6},
        {"OPENPROD_TARSUB", "QTY", {4}, +4},
        {"OPENPROD_SRCSUB", "QTY", {1}, -1},
        {"POS_DETAIL", "QTY, STK_QTY_YN", {2, "Y"}, -2},
        {"STOCKVOID_DETAIL", "QTY", {3}, -3},
        {"CHGQTY_DETAIL", "E_QTY, STK_QTY_YN", {-8, "Y"}, -8},
    };
    // clang-format on
    double expected = 100;
    // Running the effects through in order takes the expected S1 quantity from 100 to 95.
    for (const Line& l : lines) {
        const int n = int(l.values.size());
        // The fixed columns are literals, so only the quantities and the optional mark are bound;
        // the second placeholder appears only for entries with two values.
        c->exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, PROD_ID, STOCK_ID, %2) VALUES ('X', 'P1', 'S1', ?%3)")
                    .arg(QLatin1String(l.table), QLatin1String(l.columns), n == 2 ? QStringLiteral(", ?") : QString()),
                l.values);
        expected += l.effect;
    }
    // Lines of a store the product has no row for count nowhere.
    exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, PROD_ID, STOCK_ID, QTY) VALUES ('X', 'P1', 'S9', 50)");
    exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, PROD_ID, STOCK_ID, QTY) VALUES ('X', 'P1', 'S2', 4)");
    // Transfers leave their source store and reach their target store, as their triggers move them.
    exec("INSERT INTO STOCKMOVE_DETAIL (MASTERBILLID, KEYINTIME, PROD_ID, SRC_STOCK_ID, TAR_STOCK_ID, QTY) "
         "VALUES ('T', '1', 'P1', 'S1', 'S2', 5)");
    // The NULL transfer counts as 0 at both ends, so neither S1 nor S2 changes.
    exec("INSERT INTO STOCKMOVE_DETAIL (MASTERBILLID, KEYINTIME, PROD_ID, SRC_STOCK_ID, TAR_STOCK_ID, QTY) "
         "VALUES ('T', '2', 'P1', 'S2', 'S1', NULL)");
    // Only the first transfer counts: S1 goes from 95 to 90, and S2 from -4 to 1.
    expected -= 5;
    // Overwrites whatever the triggers left in the store rows, so the right figures can only come
    // from the recount.
    exec("UPDATE STORE_QTY SET NOW_QTY = 12345");

    ASSERT_TRUE(document::recountQuantities(*c));
    EXPECT_DOUBLE_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'S1'"), expected);
    EXPECT_DOUBLE_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'S2'"), -4 + 5)
        << "an empty opening quantity counts as 0, not as an empty result";
    // The product total is the sum of its store rows, 90 + 1 = 91; the 50 sold from S9 would show
    // here if it were counted.
    EXPECT_DOUBLE_EQ(scalar("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = 'P1'"), expected + 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT BEFORE_QTY FROM PRODUCT2 WHERE PROD_ID = 'P1'"), 100);
    EXPECT_DOUBLE_EQ(scalar("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = 'P2'"), 0) << "no store row";
    EXPECT_DOUBLE_EQ(scalar("SELECT BEFORE_QTY FROM PRODUCT2 WHERE PROD_ID = 'P2'"), 0);

    // One product alone gives the same, and a second run changes nothing.
    exec("UPDATE STORE_QTY SET NOW_QTY = 0");
    // Only the store rows were reset to 0, so this run has to rebuild them from the same openings
    // and lines.
    ASSERT_TRUE(document::recountQuantities(*c, QStringLiteral("P1")));
    EXPECT_DOUBLE_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'S1'"), expected);
}

// Lines of every stock-moving table, marked as counted in stock, not counted and unmarked, then
// changed and deleted: what the triggers did, the recount must find again.
TEST_F(QuantityRecount, AgreesWithTheTriggersForEveryTableAndMark)
{
    struct Table {
        const char* name;
        const char* quantities; // one or two columns, each given the line's quantity
        // Transfers name two columns here, source first; the insert then fills them with S1 and
        // S2.
        const char* store = "STOCK_ID";
    };
    const Table tables[] = {
        {"PURCHASE_DETAIL", "QTY, GIVE_QTY"},
        {"PURCHASEBK_DETAIL", "QTY, GIVE_QTY"},
        {"CUSTSALE_DETAIL", "QTY, GIVE_QTY"},
        {"CUSTSALEBK_DETAIL", "QTY, GIVE_QTY"},
        {"STOCKVOID_DETAIL", "QTY"},
        {"CHGQTY_DETAIL", "E_QTY"},
        {"POS_DETAIL", "QTY"},
        {"REWORKORDER_DETAIL", "QTY, GIVE_QTY"},
        {"ASMPROD_TARSUB", "QTY"},
        {"ASMPROD_SRCSUB", "QTY"},
        {"OPENPROD_TARSUB", "QTY"},
        {"OPENPROD_SRCSUB", "QTY"},
        {"STOCKMOVE_DETAIL", "QTY", "SRC_STOCK_ID, TAR_STOCK_ID"},
    };
    // P2 gets its store rows here and not in SetUp, because the other test needs it without any.
    // Opening and current quantity start equal, so every later difference comes from the lines.
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('P2', 'S1', 5, 5)");
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('P2', 'S2', 5, 5)");
    const QVariant marks[] = {QStringLiteral("Y"), QStringLiteral("N"), QVariant()};
    int key = 0;
    for (const Table& t : tables) {
        const QString table = QLatin1String(t.name);
        const QStringList quantities = QString::fromLatin1(t.quantities).split(QStringLiteral(", "));
        const QStringList stores = QString::fromLatin1(t.store).split(QStringLiteral(", "));
        // Tables without the mark column still get three lines, but the mark is neither inserted
        // nor changed.
        const bool marked = c->columnExists(table, QStringLiteral("STK_QTY_YN"));
        // The optional pieces on the column side and the value side must appear under the same
        // conditions, or the two lists differ in length.
        const QString sql = QStringLiteral("INSERT INTO %1 (MASTERBILLID, KEYINTIME, PROD_ID, %2, %3%4) VALUES "
                                           "('X', ?, 'P2', 'S1'%5, ?%6%7)")
                                .arg(table, stores.join(QStringLiteral(", ")), quantities.join(QStringLiteral(", ")),
                                     marked ? QStringLiteral(", STK_QTY_YN") : QString(),
                                     stores.size() > 1 ? QStringLiteral(", 'S2'") : QString(),
                                     quantities.size() > 1 ? QStringLiteral(", ?") : QString(),
                                     marked ? QStringLiteral(", ?") : QString());
        for (const QVariant& mark : marks) {
            // The key is raised first, as a braced list is evaluated left to right. Quantities
            // cycle through -2 to 2: key 1 gives -1, key 2 gives 0, key 5 gives -2.
            QVariantList values{QString::number(++key), -2 + key % 5};
            if (quantities.size() > 1)
                values << 1;
            // Values are bound by position: key, quantity, the optional second quantity, then the
            // mark.
            if (marked)
                values << mark;
            c->exec(sql, values);
        }
        // After the three inserts key belongs to the unmarked-by-NULL line, so key - 2 is the 'Y'
        // line and key - 1 the 'N' line; for the first table these are 1 and 2.
        const QString keys = QStringLiteral("KEYINTIME IN ('%1', '%2')").arg(key - 2).arg(key - 1);
        // The marked line loses its mark and the unmarked one gains it; the third goes.
        if (marked)
            c->exec(QStringLiteral("UPDATE %1 SET STK_QTY_YN = CASE WHEN STK_QTY_YN = 'Y' THEN 'N' ELSE 'Y' END, "
                                   "%2 = %2 + 3 WHERE %3")
                        .arg(table, quantities.first(), keys));
        else
            c->exec(QStringLiteral("UPDATE %1 SET %2 = %2 + 3 WHERE %3").arg(table, quantities.first(), keys));
        c->exec(QStringLiteral("DELETE FROM %1 WHERE KEYINTIME = ?").arg(table), {QString::number(key)});
    }
    const auto stores = [&] {
        return QStringLiteral("%1 %2 %3")
            .arg(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P2' AND STOCK_ID = 'S1'"))
            .arg(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P2' AND STOCK_ID = 'S2'"))
            .arg(scalar("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = 'P2'"))
            .toStdString();
    };
    // Had the triggers moved nothing, the recount could agree with them trivially.
    ASSERT_NE(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P2' AND STOCK_ID = 'S1'"), 5)
        << "the lines moved something";
    // The product total began at 999, so it is set to the sum of the store rows before the figures
    // are saved for comparison.
    exec("UPDATE PRODUCT2 SET NOW_QTY = (SELECT SUM(NOW_QTY) FROM STORE_QTY WHERE PROD_ID = 'P2') "
         "WHERE PROD_ID = 'P2'");
    // Must be taken before the recount, which overwrites the quantities the triggers left.
    const std::string saved = stores();
    ASSERT_TRUE(document::recountQuantities(*c, QStringLiteral("P2")));
    EXPECT_EQ(stores(), saved);
}

} // namespace

// The average-cost recalculation against a real ledger: the walk's figures for each kind of row,
// the order of one day's rows, the opening state, and a second run that finds nothing to change.
#include "core/document/CostRecalculation.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CostRecalculation : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        c = std::make_unique<db::Connection>(
            testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("recalc_") + name)));
    }
    void product(const char* id, double firstCost, std::initializer_list<double> storeOpenings)
    {
        const QString p = QString::fromLatin1(id);
        c->exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES (?, ?)"), {p, p});
        c->exec(
            QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, FIRST_COST, BEFORE_QTY, AVG_COST) VALUES (?, ?, 999, 0)"),
            {p, firstCost});
        int n = 0;
        for (double q : storeOpenings)
            c->exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY) VALUES (?, ?, ?)"),
                    {p, QStringLiteral("S%1").arg(++n), q});
    }
    /// A ledger row as a save left it; the stored before and end figures are stale on purpose.
    void row(const char* product, const char* date, const char* kind, const char* number, const QVariant& inQty,
             const QVariant& inAmt, const QVariant& outQty, const QVariant& chgQty)
    {
        c->exec(QStringLiteral("INSERT INTO PROD_CHGDATA (PROD_ID, BILL_DATE, FLAG_ID, MASTERBILLID, IN_QTY, IN_AMT, "
                               "OUT_QTY, CHG_QTY, BEFORE_QTY, END_QTY, END_COST) VALUES (?, ?, ?, ?, ?, ?, ?, ?, -1, "
                               "-1, -1)"),
                {QString::fromLatin1(product), QString::fromLatin1(date), QString::fromLatin1(kind),
                 QString::fromLatin1(number), inQty, inAmt, outQty, chgQty});
    }
    /// "before qty/cost > end qty/cost/amount [out cost/amount] [chg cost/amount]" of a document's row.
    QString figures(const char* number)
    {
        db::Query q(*c, QStringLiteral("SELECT BEFORE_QTY, BEFORE_COST, END_QTY, END_COST, END_AMT, OUT_COST, "
                                       "OUT_AMT, CHG_COST, CHG_AMT FROM PROD_CHGDATA WHERE MASTERBILLID = ?"));
        q.bind(0, QString::fromLatin1(number));
        q.open();
        if (!q.next())
            return QStringLiteral("missing");
        QStringList v;
        for (int i = 0; i < 9; ++i)
            v << (q.isNull(i) ? QStringLiteral("-") : QString::number(q.asFloat(i), 'g', 10));
        return QStringLiteral("%1/%2 > %3/%4/%5 out %6/%7 chg %8/%9")
            .arg(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    }
    double avgCost(const char* product)
    {
        return c
            ->scalar(QStringLiteral("SELECT AVG_COST FROM PRODUCT2 WHERE PROD_ID = ?"), {QString::fromLatin1(product)})
            .toDouble();
    }
    std::unique_ptr<db::Connection> c;
};

TEST_F(CostRecalculation, WalksEveryRowFromTheOpening)
{
    // Opening 6 + 4 = 10 units at 5 over two stores.
    product("P1", 5, {6, 4});
    // Entered out of order: the sale of 01/02 was saved before the receipt of the same day.
    row("P1", "2014/01/02", "BC", "BC1", {}, {}, 5, {});
    row("P1", "2014/01/02", "AC", "AC1", 10, 70, {}, {});
    row("P1", "2014/01/03", "EB", "EB1", {}, {}, {}, 2);
    row("P1", "2014/01/04", "AE", "AE1", -3, -24, {}, {});
    ASSERT_TRUE(document::recalculateCosts(*c));

    // The receipt comes first on its day: (50 + 70) / 20 = 6. A row's outgoing or change cost is
    // set where it has that quantity; the group it does not fill stays empty, as the saves leave it.
    EXPECT_EQ(figures("AC1"), "10/5 > 20/6/120 out -/- chg -/-");
    EXPECT_EQ(figures("BC1"), "20/6 > 15/6/90 out 6/30 chg -/-");
    EXPECT_EQ(figures("EB1"), "15/6 > 17/6/102 out -/- chg 6/12");
    // A return to the supplier takes its own value out: (102 - 24) / 14.
    EXPECT_EQ(figures("AE1"), QStringLiteral("17/6 > 14/%1/78 out -/- chg -/-").arg(78.0 / 14, 0, 'g', 10));
    EXPECT_NEAR(avgCost("P1"), 78.0 / 14, 1e-12);
    EXPECT_DOUBLE_EQ(c->scalar(QStringLiteral("SELECT BEFORE_QTY FROM PRODUCT2 WHERE PROD_ID = 'P1'")).toDouble(), 10);
}

TEST_F(CostRecalculation, StockBroughtToZeroKeepsItsCost)
{
    // 5 short at 3; a receipt of exactly 5 empties the shortfall, and the cost stays 3, not 0.
    product("P1", 3, {-5});
    row("P1", "2014/01/01", "AC", "AC1", 5, 20, {}, {});
    row("P1", "2014/01/02", "BC", "BC1", {}, {}, 1, {});
    ASSERT_TRUE(document::recalculateCosts(*c));
    EXPECT_EQ(figures("AC1"), "-5/3 > 0/3/0 out -/- chg -/-");
    EXPECT_EQ(figures("BC1"), "0/3 > -1/3/-3 out 3/3 chg -/-");
}

TEST_F(CostRecalculation, ProductsWithoutRowsTakeTheirOpening)
{
    product("P1", 7, {2, 3});
    product("P2", 4, {1});
    row("P2", "2014/01/01", "AC", "AC2", 1, 6, {}, {});
    // A ledger row whose code has no product is left as it stands.
    row("PX", "2014/01/01", "AC", "AC9", 1, 6, {}, {});
    const QString orphan = figures("AC9");
    ASSERT_TRUE(document::recalculateCosts(*c));
    EXPECT_EQ(figures("AC9"), orphan);
    EXPECT_DOUBLE_EQ(avgCost("P1"), 7);
    EXPECT_DOUBLE_EQ(c->scalar(QStringLiteral("SELECT BEFORE_QTY FROM PRODUCT2 WHERE PROD_ID = 'P1'")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(avgCost("P2"), 5);
    // One product alone gives the same.
    ASSERT_TRUE(document::recalculateCosts(*c, QStringLiteral("P2")));
    EXPECT_EQ(figures("AC2"), "1/4 > 2/5/10 out -/- chg -/-");
}

// A run over a ledger already in order, products with rows and without, writes no row at all: on a
// firm's ledger each row written is a page the engine must write back.
TEST_F(CostRecalculation, ASecondRunWritesNoRow)
{
    product("P1", 7, {2, 3});
    product("P2", 4, {1});
    row("P2", "2014/01/01", "AC", "AC2", 1, 6, {}, {});
    row("P2", "2014/01/02", "BC", "BC2", {}, {}, 1, {});
    const auto updates = [&] {
        // The monitoring tables are a snapshot per transaction.
        c->startTransaction();
        const int n =
            c->scalar(QStringLiteral("SELECT r.MON$RECORD_UPDATES FROM MON$ATTACHMENTS a JOIN MON$RECORD_STATS"
                                     " r ON r.MON$STAT_ID = a.MON$STAT_ID"
                                     " WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                .toInt();
        c->commit();
        return n;
    };
    ASSERT_TRUE(document::recalculateCosts(*c));
    const int before = updates();
    ASSERT_TRUE(document::recalculateCosts(*c));
    EXPECT_EQ(updates(), before);
    EXPECT_DOUBLE_EQ(avgCost("P1"), 7);
    EXPECT_DOUBLE_EQ(avgCost("P2"), 5);

    // A changed opening is written again, and the product's rows follow it.
    c->exec(QStringLiteral("UPDATE STORE_QTY SET BEFORE_QTY = 3 WHERE PROD_ID = 'P2'"));
    ASSERT_TRUE(document::recalculateCosts(*c));
    EXPECT_EQ(figures("AC2"), "3/4 > 4/4.5/18 out -/- chg -/-");
    EXPECT_DOUBLE_EQ(avgCost("P2"), 4.5);
}

TEST_F(CostRecalculation, AStopWritesNothingAndAFullRunReportsToTheEnd)
{
    product("P1", 5, {10});
    product("P2", 7, {1});
    row("P1", "2014/01/02", "AC", "AC1", 10, 70, {}, {});
    row("P1", "2014/01/03", "BC", "BC1", {}, {}, 5, {});
    const QString stale = figures("AC1");
    // Reports come at the start of the walk, at its end and at the end of the write; a stop at
    // any of them, the last one included, leaves every figure as it was.
    for (int stopAt = 1; stopAt <= 3; ++stopAt) {
        int calls = 0;
        EXPECT_FALSE(document::recalculateCosts(*c, {}, [&](int, int) { return ++calls < stopAt; }));
        EXPECT_EQ(calls, stopAt);
        EXPECT_EQ(figures("AC1"), stale) << "stopped at report " << stopAt;
        EXPECT_DOUBLE_EQ(avgCost("P1"), 0);
        EXPECT_DOUBLE_EQ(avgCost("P2"), 0);
    }
    QList<int> done;
    ASSERT_TRUE(document::recalculateCosts(*c, {}, [&](int count, int total) {
        EXPECT_EQ(total, 4) << "two rows, walked and written";
        done << count;
        return true;
    }));
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.last(), 4);
    EXPECT_EQ(figures("AC1"), "10/5 > 20/6/120 out -/- chg -/-");
    EXPECT_DOUBLE_EQ(avgCost("P2"), 7);
}

TEST_F(CostRecalculation, ADocumentsRowsFollowTheOrderOfItsLines)
{
    // Two receipt lines of one product in one document, stored in the reverse of their order.
    product("P1", 0, {0});
    for (const auto& [key, qty, amount] : {std::tuple{"K2", 10, 200}, std::tuple{"K1", 10, 100}})
        c->exec(
            QStringLiteral("INSERT INTO PROD_CHGDATA (PROD_ID, BILL_DATE, FLAG_ID, MASTERBILLID, KEYINTIME, IN_QTY, "
                           "IN_AMT) VALUES ('P1', '2014/01/01', 'AC', 'AC1', ?, ?, ?)"),
            {QString::fromLatin1(key), qty, amount});
    ASSERT_TRUE(document::recalculateCosts(*c));
    EXPECT_DOUBLE_EQ(c->scalar(QStringLiteral("SELECT END_COST FROM PROD_CHGDATA WHERE KEYINTIME = 'K1'")).toDouble(),
                     10);
    EXPECT_DOUBLE_EQ(c->scalar(QStringLiteral("SELECT END_COST FROM PROD_CHGDATA WHERE KEYINTIME = 'K2'")).toDouble(),
                     15);
}

} // namespace

// On-hand quantities per store kept by the database from the lines of every stock-moving table.
#include "core/HostInfo.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives both sides of the test: the names are spliced into its SQL, while sign and
// onlyWhenStocked decide the quantities it expects. A further table of this shape needs only a row
// in kTables.
struct LineTable {
    const char* table;
    const char* qty;      ///< the quantity column that moves stock
    const char* giveQty;  ///< the free quantity counted with it, or null
    int sign;             ///< +1 brings stock in, -1 takes it out
    bool onlyWhenStocked; ///< moves only lines marked STK_QTY_YN "Y"
};

// The table name also becomes the name of the test case, so it must be unique here and hold only
// letters, digits and underscores.
const LineTable kTables[] = {
    {"PURCHASE_DETAIL", "QTY", "GIVE_QTY", +1, false}, {"PURCHASEBK_DETAIL", "QTY", "GIVE_QTY", -1, false},
    {"CUSTSALE_DETAIL", "QTY", "GIVE_QTY", -1, false}, {"CUSTSALEBK_DETAIL", "QTY", "GIVE_QTY", +1, false},
    {"STOCKVOID_DETAIL", "QTY", nullptr, -1, false},   {"CHGQTY_DETAIL", "E_QTY", nullptr, +1, true},
    {"POS_DETAIL", "QTY", nullptr, -1, true},          {"ASMPROD_TARSUB", "QTY", nullptr, +1, false},
    {"OPENPROD_TARSUB", "QTY", nullptr, +1, false},    {"ASMPROD_SRCSUB", "QTY", nullptr, -1, false},
    {"OPENPROD_SRCSUB", "QTY", nullptr, -1, false},    {"REWORKORDER_DETAIL", "QTY", "GIVE_QTY", -1, true},
};

// All cases share one database file, and each opens its own connection and transaction on it, so
// no case may commit.
class StockTriggers : public ::testing::TestWithParam<LineTable> {
  protected:
    static void SetUpTestSuite() { s_path = testsupport::upgradedDatabase(QStringLiteral("triggers")); }

    void SetUp() override
    {
        c = std::make_unique<db::Connection>(testsupport::embeddedParams(s_path));
        c->startTransaction(); // each case rolls back what it did
        // S2 holds an empty quantity: a line must still move it from 0.
        c->exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'S1', 100)"));
        c->exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'S2', NULL)"));
        c->exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, NOW_QTY) VALUES ('P1', 100)"));
    }
    // Undoes the rows of SetUp as well, so the next case can start again from the same quantities.
    // It also runs after a skipped case.
    void TearDown() override { c->rollback(); }

    double store(const char* stock)
    {
        const QVariant v =
            c->scalar(QStringLiteral("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = ?"),
                      {QString::fromLatin1(stock)});
        EXPECT_FALSE(v.isNull()) << stock;
        return v.toDouble();
    }
    double total() { return c->scalar(QStringLiteral("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = 'P1'")).toDouble(); }

    std::unique_ptr<db::Connection> c;
    static QString s_path;
};

QString StockTriggers::s_path;

TEST_P(StockTriggers, LinesMoveTheirStoreAndTheProductTotal)
{
    const LineTable& t = GetParam();
    const QString table = QString::fromLatin1(t.table);
    const QString qty = QString::fromLatin1(t.qty);
    const QString give = t.giveQty ? QString::fromLatin1(t.giveQty) : QString();
    const double s = t.sign;
    // The free part of the expected move: 1 where the table has a free quantity, else 0.
    const double free = t.giveQty ? 1 : 0;

    // Insert: 3 (and 1 free) at S1.
    c->exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, KEYINTIME, PROD_ID, STOCK_ID, STK_QTY_YN, %2) "
                           "VALUES ('X1', 'K1', 'P1', 'S1', 'Y', 3)")
                .arg(table, qty));
    // Set by a separate update, so the next check also covers an update that leaves the store and
    // the quantity alone and changes only the free quantity.
    if (t.giveQty)
        c->exec(QStringLiteral("UPDATE %1 SET %2 = 1 WHERE KEYINTIME = 'K1'").arg(table, give));
    // PURCHASE_DETAIL gives 100 + (3 + 1) = 104, PURCHASEBK_DETAIL 100 - 4 = 96, and POS_DETAIL,
    // without a free quantity, 100 - 3 = 97.
    EXPECT_DOUBLE_EQ(store("S1"), 100 + s * (3 + free));
    EXPECT_DOUBLE_EQ(total(), 100 + s * (3 + free));

    // The update rule of counted lines ships with the settlement and voucher triggers.
    if (table == QLatin1String("CHGQTY_DETAIL") && !c->triggerExists(QStringLiteral("CHGQTY_DET_EDIT1")))
        GTEST_SKIP() << "CHGQTY_DET_EDIT1 is not in this schema yet";

    // Update to another store and quantity: the old line goes back, the new one applies; empty counts as 0.
    c->exec(QStringLiteral("UPDATE %1 SET STOCK_ID = 'S2', %2 = 5 WHERE KEYINTIME = 'K1'").arg(table, qty));
    EXPECT_DOUBLE_EQ(store("S1"), 100);
    // S2 started empty, so only the new line counts: 6 or -6 with a free unit, 5 or -5 without.
    // Stock may go below zero.
    EXPECT_DOUBLE_EQ(store("S2"), s * (5 + free));
    c->exec(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE KEYINTIME = 'K1'").arg(table, qty));
    // Only the free unit is left, because an empty quantity must not turn the whole sum into NULL.
    EXPECT_DOUBLE_EQ(store("S2"), s * free);
    EXPECT_DOUBLE_EQ(total(), 100 + s * free);

    // Delete takes it back.
    c->exec(QStringLiteral("DELETE FROM %1 WHERE KEYINTIME = 'K1'").arg(table));
    // A plain 0, not the NULL that S2 began with; store() would report a null.
    EXPECT_DOUBLE_EQ(store("S2"), 0);
    EXPECT_DOUBLE_EQ(total(), 100);

    // A line of a product not counted in stock.
    c->exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, KEYINTIME, PROD_ID, STOCK_ID, STK_QTY_YN, %2) "
                           "VALUES ('X1', 'K2', 'P1', 'S1', 'N', 2)")
                .arg(table, qty));
    // Tables that ignore the mark move by 2, to 102 or 98; the others must stay at 100.
    EXPECT_DOUBLE_EQ(store("S1"), t.onlyWhenStocked ? 100 : 100 + s * 2);
    c->exec(QStringLiteral("DELETE FROM %1 WHERE KEYINTIME = 'K2'").arg(table));
    // The delete has to follow the same mark as the insert: giving back 2 that were never moved
    // would miss 100.
    EXPECT_DOUBLE_EQ(store("S1"), 100);

    // No store row: nothing is created.
    c->exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, KEYINTIME, PROD_ID, STOCK_ID, STK_QTY_YN, %2) "
                           "VALUES ('X1', 'K3', 'P1', 'S9', 'Y', 2)")
                .arg(table, qty));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM STORE_QTY WHERE STOCK_ID = 'S9'")).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(LineTables, StockTriggers, ::testing::ValuesIn(kTables),
                         [](const auto& info) { return std::string(info.param.table); });

TEST(StockTriggersElsewhere, AllowancesAndLoansLeaveStockAlone)
{
    db::Connection c(testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("no_triggers"))));
    c.exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'S1', 100)"));
    for (const char* table : {"CUSTSALEDIS_DETAIL", "PURCHASEDIS_DETAIL", "CUSTLEND_DETAIL", "CUSTLENDBK_DETAIL",
                              "SUPPBROW_DETAIL", "SUPPBROWBK_DETAIL"})
        c.exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, PROD_ID, STOCK_ID, QTY) VALUES ('X1', 'P1', 'S1', 3)")
                   .arg(QLatin1String(table)));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1'")).toDouble(), 100);
}

TEST(StockTriggersElsewhere, TransfersMoveBetweenTheirStoresAlsoInAnOlderDatabase)
{
    // A database made before transfers moved stock gets their triggers from the upgrade.
    db::Connection c(testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("transfer_triggers"))));
    // The fresh database already has these triggers; without the drop the upgrade would have
    // nothing to put back and the test would prove nothing about it.
    for (const char* name : {"STOCKMOVE_DET_INS1", "STOCKMOVE_DET_DEL1", "STOCKMOVE_DET_EDIT1"})
        c.exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(name)));
    core::UpgradeOptions o;
    o.programVersion = core::GetExeVersion();
    o.localDatabase = true;
    const core::UpgradeResult r = core::upgradeDatabase(c, o);
    // Stops here on failure, as the quantities below depend on the triggers the upgrade makes.
    ASSERT_TRUE(r.failedStatement.isEmpty()) << r.serverMessage.toStdString();

    // 100 in S1 plus 10 in S2; S3 is empty.
    c.exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, NOW_QTY) VALUES ('P1', 110)"));
    for (const char* store : {"S1", "S2", "S3"})
        c.exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', ?, ?)"),
               {QString::fromLatin1(store), store[1] == '1'   ? 100
                                            : store[1] == '2' ? QVariant(10)
                                                              : QVariant()});
    // Shows the three quantities as one text, with "-" for NULL, so that a store never touched
    // differs from one brought back to 0.
    auto stores = [&] {
        QStringList v;
        for (const char* store : {"S1", "S2", "S3"}) {
            const QVariant q = c.scalar(QStringLiteral("SELECT NOW_QTY FROM STORE_QTY WHERE STOCK_ID = ?"),
                                        {QString::fromLatin1(store)});
            v << (q.isNull() ? QStringLiteral("-") : QString::number(q.toDouble()));
        }
        return v.join(QLatin1Char('/'));
    };
    auto total = [&] {
        return c.scalar(QStringLiteral("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = 'P1'")).toDouble();
    };
    c.exec(QStringLiteral("INSERT INTO STOCKMOVE_DETAIL (MASTERBILLID, KEYINTIME, PROD_ID, SRC_STOCK_ID, TAR_STOCK_ID, "
                          "QTY) VALUES ('T1', 'K1', 'P1', 'S1', 'S2', 30)"));
    // 30 leave S1 (100 - 30) and reach S2 (10 + 30); S3 is not touched.
    EXPECT_EQ(stores(), "70/40/-");
    // Another target and quantity: the old move is taken back first; an empty quantity moves nothing.
    c.exec(QStringLiteral("UPDATE STOCKMOVE_DETAIL SET TAR_STOCK_ID = 'S3', QTY = 5 WHERE KEYINTIME = 'K1'"));
    // Taking back the 30 restores 100 and 10, then 5 go from S1 to S3, whose NULL counts as 0.
    EXPECT_EQ(stores(), "95/10/5");
    c.exec(QStringLiteral("UPDATE STOCKMOVE_DETAIL SET QTY = NULL WHERE KEYINTIME = 'K1'"));
    // The 5 return to S1. S3 now holds 0 and no longer NULL.
    EXPECT_EQ(stores(), "100/10/0");
    c.exec(QStringLiteral("UPDATE STOCKMOVE_DETAIL SET QTY = 8 WHERE KEYINTIME = 'K1'"));
    // The stores stand at 92, 10 and 8 here, which still sum to 110.
    EXPECT_DOUBLE_EQ(total(), 110) << "a transfer leaves the product's total as it is";
    c.exec(QStringLiteral("DELETE FROM STOCKMOVE_DETAIL WHERE KEYINTIME = 'K1'"));
    EXPECT_EQ(stores(), "100/10/0");
}

} // namespace

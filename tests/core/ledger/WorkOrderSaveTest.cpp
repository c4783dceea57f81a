// The work orders without a window: the requirement explosion against real bills of materials, and
// what a save stores (both line tables, the ledger rows of each, the stock the triggers move).
#include "core/document/DocumentKind.h"
#include "core/document/DocumentSave.h"
#include "core/document/WorkOrder.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MasterDetail.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets a database file named after itself, so what it saves is never rolled back and
// cannot meet the rows of another test.
class WorkOrderDb : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        c = std::make_unique<db::Connection>(
            testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("workorder_") + name)));
        // The stores the documents move goods in.
        c->exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', 'A1')"));
        c->exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('B1', 'B1')"));
        c->exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('B2', 'B2')"));
    }
    // Adds one component row: a unit of kit needs deQty / divC units of part. A null QVariant
    // stores NULL.
    void bom(const char* kit, const char* part, const QVariant& deQty, const QVariant& divC)
    {
        c->exec(QStringLiteral("INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_QTY, DIV_C) VALUES (?, ?, ?, ?)"),
                {QString::fromLatin1(kit), QString::fromLatin1(part), deQty, divC});
    }
    QVariant scalar(const char* sql, const QVariantList& values = {})
    {
        return c->scalar(QString::fromUtf8(sql), values);
    }
    std::unique_ptr<db::Connection> c;
};

TEST_F(WorkOrderDb, ExplosionSumsProductsAndKeepsOneLevel)
{
    bom("KIT", "SCREW", 4, 1);
    bom("KIT", "BOARD", 1, QVariant()); // an empty DIV_C counts as 1
    bom("KIT", "SCREW", 4, 1);          // a repeated row adds up
    bom("SET", "SCREW", 2, 3);
    bom("SET", "KIT", 1, 1); // a component with a bill of its own is not exploded
    // SET comes twice to show that its quantities are summed first, and NONE has no bill, so it
    // yields neither a need nor a refusal. The 10 KIT that SET needs are not added to the 2
    // ordered here.
    const document::Explosion e = document::explodeBom(*c, {{"SET", 6}, {"KIT", 2}, {"SET", 4}, {"NONE", 5}});
    ASSERT_TRUE(e.refusal.isEmpty()) << e.refusal.toStdString();
    struct Want {
        const char* main;
        const char* part;
        double need;
        bool own;
    };
    // Ordered by product, then component; SET's quantities (6 + 4) are summed: 10 x 2 / 3 = 6.667.
    const Want want[] = {{"KIT", "BOARD", 2, false},
                         {"KIT", "SCREW", 16, false},
                         {"SET", "KIT", 10, true},
                         {"SET", "SCREW", 6.667, false}};
    // Must stop the test on a mismatch, because the loop uses the index of a need to read want,
    // which has only four entries.
    ASSERT_EQ(e.needs.size(), std::size(want));
    for (size_t i = 0; i < e.needs.size(); ++i) {
        EXPECT_EQ(e.needs[i].mainProd, want[i].main) << i;
        EXPECT_EQ(e.needs[i].prodId, want[i].part) << i;
        // KIT needs 2 x (4 + 4) = 16 screws from its two equal rows. The comparison allows only a
        // few units in the last place, so 6.667 means the need itself is rounded to three
        // decimals.
        EXPECT_DOUBLE_EQ(e.needs[i].needQty, want[i].need) << i;
        EXPECT_EQ(e.needs[i].ownBom, want[i].own) << i;
    }
    // In Firebird's system tables, types 4 and 5 are global temporary tables; those are allowed,
    // while any other TMP_ relation fails the test.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'TMP_' "
                     "AND RDB$RELATION_TYPE NOT IN (4, 5)")
                  .toInt(),
              0)
        << "no work table made";
}

TEST_F(WorkOrderDb, ZeroProductionRatioRefusesTheExplosion)
{
    // A valid row beside the one with ratio 0: the refusal must drop its need too, not only that
    // of GLUE.
    bom("KIT", "SCREW", 4, 1);
    // Unlike an empty ratio, which counts as 1, a 0 would be a divisor.
    bom("KIT", "GLUE", 1, 0);
    const document::Explosion e = document::explodeBom(*c, {{"KIT", 2}});
    EXPECT_TRUE(e.needs.empty());
    EXPECT_TRUE(e.refusal.contains("KIT") && e.refusal.contains("GLUE") && e.refusal.contains("生產比"))
        << e.refusal.toStdString();
}

/// An assembly order as its form holds it after the post: master, consumed and produced lines.
struct Order {
    // Keeps a pointer to the connection, which must outlive the order. The master row is posted
    // here because line() copies its number, date and flags into each line.
    Order(db::Connection& c, const QString& number) : provider(&c)
    {
        const std::pair<data::ClientDataSet*, const char*> sets[] = {
            {&master, "ASMPROD_MASTER"}, {&consumed, "ASMPROD_SRCSUB"}, {&produced, "ASMPROD_TARSUB"}};
        for (auto [set, table] : sets) {
            set->setProvider(&provider);
            // The false condition fetches the columns and no rows, so each set starts empty
            // whatever its table holds.
            set->setCommandText(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(QLatin1String(table)));
            set->open();
        }
        master.append();
        text(master, "MASTERBILLID", number);
        text(master, "BILL_DATE", "2014/04/22");
        text(master, "FLAG", "組合加工");
        text(master, "FLAG_ID", "AJ");
        text(master, "AGREE_YN", "N");
        text(master, "WUID", "shop@example.com");
        master.post();
    }
    // Adds a line to either set. key becomes KEYINTIME, and valueField names the cost column,
    // since the callers fill COST for consumed lines and U_COST for produced ones.
    void line(data::ClientDataSet& set, const char* key, const char* product, double qty, const char* valueField,
              double value)
    {
        set.append();
        for (const char* f : {"MASTERBILLID", "BILL_DATE", "FLAG", "FLAG_ID"})
            text(set, f, master.fieldByName(QLatin1String(f))->asString());
        text(set, "KEYINTIME", key);
        text(set, "PROD_ID", product);
        // Taken at the time of the call, so store must be changed before the line is added.
        text(set, "STOCK_ID", store);
        set.fieldByName(QStringLiteral("QTY"))->setAsFloat(qty);
        // Compares addresses to learn which set it was given; RU_QTY is filled for consumed lines
        // only.
        if (&set == &consumed)
            set.fieldByName(QStringLiteral("RU_QTY"))->setAsFloat(qty);
        set.fieldByName(QLatin1String(valueField))->setAsFloat(value);
        set.post();
    }
    static void text(data::ClientDataSet& set, const char* field, const QString& value)
    {
        set.fieldByName(QLatin1String(field))->setAsString(value);
    }
    // Call this anew before each save: newUnlessStored gets the connection, and after the first
    // save the same order is already in the database. consumed stands in it twice, as the detail
    // set and in the list of both line sets.
    document::DocumentRows rows()
    {
        return document::DocumentRows{document::asmWorkKind(), master, consumed, nullptr, QStringLiteral("N"), 0,
                                      {&consumed, &produced}}
            .newUnlessStored(*provider.connection());
    }
    // Declared before the sets so that it is destroyed after them; they are given its address.
    data::Provider provider;
    data::ClientDataSet master, consumed, produced;
    QString store = QStringLiteral("A1");
};

TEST_F(WorkOrderDb, SaveStoresBothLineSetsWithTheirLedgerRowsOnce)
{
    for (const char* p : {"SCREW", "KIT"})
        c->exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (?, 'A1', 10)"),
                {QString::fromLatin1(p)});
    // SCREW stands at 10 units worth 5 each after an earlier receipt.
    c->exec(
        QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID, BILL_DATE, PROD_ID, KEYINTIME, END_QTY, "
                       "END_COST, END_AMT) VALUES ('AC', 'AC201404200001', '2014/04/20', 'SCREW', '1', 10, 5, 50)"));
    for (const char* p : {"SCREW", "KIT"})
        c->exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, AVG_COST, LAST_COST) VALUES (?, 5, 7)"),
                {QString::fromLatin1(p)});
    const QString number = QStringLiteral("AJ201404220001");
    Order order(*c, number);
    // Consumed at 6 while the stock stands at 5, so the average has to move.
    order.line(order.consumed, "1", "SCREW", 4, "COST", 6);
    order.line(order.produced, "2", "KIT", 2, "U_COST", 12.5);
    const document::DocumentSettings settings;
    // The second save must replace the first. If it added to it, SCREW would fall to 2 instead of
    // 6 and KIT rise to 14 instead of 12.
    for (int save = 0; save < 2; ++save)
        document::SaveBill(*c, order.rows(), settings);

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ASMPROD_MASTER WHERE MASTERBILLID = ?", {number}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ASMPROD_SRCSUB WHERE MASTERBILLID = ?", {number}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ASMPROD_TARSUB WHERE MASTERBILLID = ?", {number}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toInt(), 2);
    EXPECT_DOUBLE_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'SCREW'").toDouble(), 6) << "taken out once";
    EXPECT_DOUBLE_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'KIT'").toDouble(), 12) << "put in once";

    // The goods made come in at their cost, as goods bought do; nothing of them was bought.
    EXPECT_DOUBLE_EQ(scalar("SELECT AVG_COST FROM PRODUCT2 WHERE PROD_ID = 'KIT'").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(scalar("SELECT LAST_COST FROM PRODUCT2 WHERE PROD_ID = 'KIT'").toDouble(), 7);
    // A part consumed at its own cost moves its average, as the recalculation moves it.
    EXPECT_DOUBLE_EQ(
        scalar("SELECT AVG_COST FROM PRODUCT2 WHERE PROD_ID = 'SCREW'").toDouble(),
        scalar("SELECT END_COST FROM PROD_CHGDATA WHERE PROD_ID = 'SCREW' AND MASTERBILLID = ?", {number}).toDouble());

    struct Want {
        const char* product;
        const char* corp;
        double qty, inQty, inCost, inAmt, endQty, endCost, endAmt;
    };
    // SCREW: 10 units worth 50 less 4 x 6 = 24 leaves 6 units worth 26, or 4.333 each. KIT has no
    // earlier ledger row, so it ends at its own 2 x 12.5 = 25, although its store holds 12.
    const Want want[] = {{"SCREW", "拆解耗用", -4, -4, 6, -24, 6, 26.0 / 6, 26},
                         {"KIT", "拆解產出", 2, 2, 12.5, 25, 2, 12.5, 25}};
    for (const Want& w : want) {
        const QString p = QString::fromLatin1(w.product);
        auto col = [&](const char* column) {
            return c->scalar(QStringLiteral("SELECT %1 FROM PROD_CHGDATA WHERE MASTERBILLID = ? AND PROD_ID = ?")
                                 .arg(QLatin1String(column)),
                             {number, p});
        };
        EXPECT_EQ(col("CORP_ID").toString(), QString::fromUtf8(w.corp)) << w.product;
        EXPECT_EQ(col("FLAG_ID").toString(), "AJ") << w.product;
        EXPECT_DOUBLE_EQ(col("QTY").toDouble(), w.qty) << w.product;
        EXPECT_DOUBLE_EQ(col("IN_QTY").toDouble(), w.inQty) << w.product;
        EXPECT_DOUBLE_EQ(col("IN_COST").toDouble(), w.inCost) << w.product;
        EXPECT_DOUBLE_EQ(col("IN_AMT").toDouble(), w.inAmt) << w.product;
        EXPECT_DOUBLE_EQ(col("END_QTY").toDouble(), w.endQty) << w.product;
        EXPECT_NEAR(col("END_COST").toDouble(), w.endCost, 1e-9) << w.product;
        EXPECT_NEAR(col("END_AMT").toDouble(), w.endAmt, 1e-9) << w.product;
        // Consumption is booked as a negative IN_QTY, so the outgoing column stays empty even for
        // SCREW.
        EXPECT_TRUE(col("OUT_QTY").isNull()) << w.product;
    }
}

// The triggers change existing STORE_QTY rows and create none, so the rows for B1 have to come
// from the save itself.
TEST_F(WorkOrderDb, LinesInAStoreWithoutRowsGetThemAndMoveWithTheOrder)
{
    Order order(*c, QStringLiteral("AJ201404220001"));
    order.store = QStringLiteral("B1");
    order.line(order.consumed, "1", "SCREW", 4, "COST", 6);
    order.line(order.produced, "2", "KIT", 2, "U_COST", 12.5);
    document::SaveBill(*c, order.rows(), {});
    auto qty = [&](const char* product, const char* store) {
        return scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = ? AND STOCK_ID = ?",
                      {QString::fromLatin1(product), QString::fromLatin1(store)});
    };
    EXPECT_DOUBLE_EQ(qty("SCREW", "B1").toDouble(), -4);
    EXPECT_DOUBLE_EQ(qty("KIT", "B1").toDouble(), 2);

    // Both lines move to B2 while the order keeps its number, so the next save changes a stored
    // document.
    for (data::ClientDataSet* set : {&order.consumed, &order.produced})
        data::forEachRow(*set, [&] {
            set->edit();
            Order::text(*set, "STOCK_ID", QStringLiteral("B2"));
            set->post();
        });
    document::SaveBill(*c, order.rows(), {});
    // The old lines are given back to B1: -4 + 4 and 2 - 2. Left in place they would count in both
    // stores.
    EXPECT_DOUBLE_EQ(qty("SCREW", "B1").toDouble(), 0);
    EXPECT_DOUBLE_EQ(qty("KIT", "B1").toDouble(), 0);
    EXPECT_DOUBLE_EQ(qty("SCREW", "B2").toDouble(), -4);
    EXPECT_DOUBLE_EQ(qty("KIT", "B2").toDouble(), 2);
}

} // namespace

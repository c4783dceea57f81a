// Stock-ledger rows of every move from the documents' worked examples, and the look-up of the state
// before a movement against a real ledger.
#include "core/document/StockLedger.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <optional>
#include <thread>

using document::LedgerLine;
using document::LedgerMove;
using document::LedgerRow;
using document::LedgerState;
using document::StockLedger;

namespace {

using Opt = std::optional<double>;
const Opt None;

struct Case {
    const char* name;
    LedgerMove move;
    LedgerState before;
    double qty, giveQty, price;
    // expected
    double rowQty, rowGive, netAmt;
    Opt inQty, inCost, inAmt, outQty, outCost, outAmt, chgQty;
    LedgerState end;
    double bookQty = 0, countedQty = 0;
};

// clang-format off
const Case kCases[] = {
    // name, move, before, qty, give, price; QTY, GIVE_QTY, NET_AMT; IN qty/cost/amt, OUT qty/cost/amt, CHG_QTY; end
    // Sale: 3 sold and 1 free leave at the running cost 5; only the sold ones carry the line's cost.
    {"sale", LedgerMove::Out, {10, 5, 50}, 3, 1, 4.5, -3, -1, -13.5, None, None, None, 4, 5, 20, None, {6, 5, 30}},
    {"sale beyond stock", LedgerMove::Out, {2, 5, 10}, 5, 0, 4, -5, 0, -20, None, None, None, 5, 5, 25, None, {-3, 5, -15}},
    // Returned goods come back at the running cost, priced as the recalculation prices them. Before
    // amount is carried as read, even when it is not quantity x cost.
    {"sales return", LedgerMove::OutReturned, {10, 50, 480}, 2, 1, 48, 2, 1, 96, None, None, None, -3, 50, -150, None, {13, 50, 650}},
    {"sales return from opening", LedgerMove::OutReturned, {5, 20, 100}, 1, 0, 20, 1, 0, 20, None, None, None, -1, 20, -20, None, {6, 20, 120}},
    // Free goods come in at no cost: (60 + 50) / 22.
    {"receipt", LedgerMove::In, {10, 5, 50}, 10, 2, 6, 10, 2, 60, 12, 5, 60, None, None, None, None, {22, 5, 110}},
    {"first receipt", LedgerMove::In, {5, 4, 20}, 5, 0, 6, 5, 0, 30, 5, 6, 30, None, None, None, None, {10, 5, 50}},
    {"receipt of nothing", LedgerMove::In, {0, 7, 0}, 0, 0, 6, 0, 0, 0, 0, 0, 0, None, None, None, None, {0, 7, 0}},
    {"free goods only", LedgerMove::In, {0, 0, 0}, 0, 5, 6, 0, 5, 0, 5, 0, 0, None, None, None, None, {5, 0, 0}},
    {"priced 0 lowers the cost", LedgerMove::In, {10, 5, 50}, 10, 0, 0, 10, 0, 0, 10, 0, 0, None, None, None, None, {20, 2.5, 50}},
    // Negative stock filled up exactly keeps the cost before; a negative sum divides as it is.
    {"stock back to zero", LedgerMove::In, {-5, 3, -15}, 5, 0, 4, 5, 0, 20, 5, 4, 20, None, None, None, None, {0, 3, 0}},
    {"still negative", LedgerMove::In, {-5, 3, -15}, 3, 0, 4, 3, 0, 12, 3, 4, 12, None, None, None, None, {-2, 1.5, -3}},
    {"purchase return", LedgerMove::InReversed, {10, 10, 100}, 3, 1, 10, -3, -1, -30, -4, 7.5, -30, None, None, None, None, {6, 70.0 / 6, 70}},
    {"purchase return of everything", LedgerMove::InReversed, {4, 10, 40}, 4, 0, 10, -4, 0, -40, -4, 10, -40, None, None, None, None, {0, 10, 0}},
    {"consumed", LedgerMove::InReversed, {10, 5, 50}, 4, 0, 6, -4, 0, -24, -4, 6, -24, None, None, None, None, {6, 26.0 / 6, 26}},
    {"produced", LedgerMove::In, {0, 0, 0}, 2, 0, 12.5, 2, 0, 25, 2, 12.5, 25, None, None, None, None, {2, 12.5, 25}},
    {"allowance", LedgerMove::ValueOnly, {10, 50, 500}, 0, 0, 100, 0, 0, -100, 0, 0, -100, None, None, None, None, {10, 40, 400}},
    {"allowance without stock", LedgerMove::ValueOnly, {0, 7, 0}, 0, 0, 100, 0, 0, -100, 0, 0, -100, None, None, None, None, {0, 7, 0}},
    // A store counted 10 where 8 were booked: the chain of all stores goes on from 30 by the difference,
    // at its running cost; the entered cost 6 values only the difference.
    {"adjustment", LedgerMove::Counted, {30, 5, 150}, 0, 0, 6, 2, 0, 12, None, None, None, None, None, None, 2, {32, 5, 160}, 8, 10},
    {"adjustment of a store without stock", LedgerMove::Counted, {30, 5, 150}, 0, 0, 6, 4, 0, 24, None, None, None, None, None, None, 4, {34, 5, 170}, 0, 4},
    // 12 scrapped at 10 are recorded as negative incoming goods but leave at the running cost 5.
    {"scrapped", LedgerMove::Scrapped, {30, 5, 150}, 12, 0, 10, -12, 0, -120, -12, 10, -120, None, None, None, None, {18, 5, 90}},
    {"scrapped nothing", LedgerMove::Scrapped, {30, 5, 150}, 0, 0, 10, 0, 0, 0, 0, 0, 0, None, None, None, None, {30, 5, 150}},
};
// clang-format on

class LedgerRows : public ::testing::TestWithParam<Case> {};

TEST_P(LedgerRows, MatchTheWorkedExamples)
{
    const Case& k = GetParam();
    LedgerLine line;
    line.qty = k.qty;
    line.giveQty = k.giveQty;
    line.price = k.price;
    line.bookQty = k.bookQty;
    line.countedQty = k.countedQty;
    const LedgerRow r = document::ledgerRow(k.move, line, k.before);
    EXPECT_DOUBLE_EQ(r.qty, k.rowQty);
    EXPECT_DOUBLE_EQ(r.giveQty, k.rowGive);
    EXPECT_DOUBLE_EQ(r.netPrice, k.price);
    EXPECT_DOUBLE_EQ(r.netAmt, k.netAmt);
    EXPECT_DOUBLE_EQ(r.costAmt, k.netAmt);
    auto same = [](const Opt& got, const Opt& want, const char* what) {
        ASSERT_EQ(got.has_value(), want.has_value()) << what;
        if (want) {
            EXPECT_DOUBLE_EQ(*got, *want) << what;
        }
    };
    same(r.inQty, k.inQty, "IN_QTY");
    same(r.inCost, k.inCost, "IN_COST");
    same(r.inAmt, k.inAmt, "IN_AMT");
    same(r.outQty, k.outQty, "OUT_QTY");
    same(r.outCost, k.outCost, "OUT_COST");
    same(r.outAmt, k.outAmt, "OUT_AMT");
    same(r.chgQty, k.chgQty, "CHG_QTY");
    EXPECT_DOUBLE_EQ(r.end.qty, k.end.qty);
    EXPECT_NEAR(r.end.cost, k.end.cost, 1e-12);
    EXPECT_NEAR(r.end.amount, k.end.amount, 1e-9);
    // Every row balances: end = before + in - out + change.
    EXPECT_NEAR(r.end.qty, r.before.qty + r.inQty.value_or(0) - r.outQty.value_or(0) + r.chgQty.value_or(0), 1e-12);
    EXPECT_EQ(r.before, k.before);
}

INSTANTIATE_TEST_SUITE_P(Moves, LedgerRows, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// A ledger with rows of other documents around 2014/04/21.
class LedgerLookUp : public ::testing::Test {
  protected:
    void SetUp() override
    {
        c = std::make_unique<db::Connection>(
            testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("ledger"))));
        c->exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, BEFORE_QTY, FIRST_COST) VALUES ('P1', 5, 4)"));
        c->exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, BEFORE_QTY, FIRST_COST) VALUES ('P2', NULL, NULL)"));
        row("AC", "AC201404200001", "2014/04/20", "S1", 20, 5, 100);
        row("AC", "AC201404210001", "2014/04/21", "S1", 30, 6, 180);
        row("BC", "BC201404210001", "2014/04/21", "S2", 28, 6, 168);
        row("AC", "AC201404250001", "2014/04/25", "S1", 50, 7, 350);
        // Another kind's row that happens to carry a sale's number.
        c->exec(QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID, BILL_DATE, PROD_ID) VALUES ('EB', "
                               "'BC201404220001', '2014/04/22', 'P3')"));
    }
    void row(const char* kind, const char* number, const char* date, const char* store, double q, double cost,
             double amount)
    {
        c->exec(QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID, BILL_DATE, STOCK_ID, KEYINTIME, "
                               "PROD_ID, END_QTY, END_COST, END_AMT) VALUES (?, ?, ?, ?, '140421-120000 000', 'P1', "
                               "?, ?, ?)"),
                {QString::fromLatin1(kind), QString::fromLatin1(number), QString::fromLatin1(date),
                 QString::fromLatin1(store), q, cost, amount});
    }
    static LedgerLine sale(const char* number, const char* date, const char* product, double q)
    {
        LedgerLine l;
        l.flagId = QStringLiteral("BC");
        l.flag = QStringLiteral("銷貨單");
        l.masterBillId = QString::fromLatin1(number);
        l.billDate = QString::fromLatin1(date);
        l.corpId = QStringLiteral("C1");
        l.stockId = QStringLiteral("S1");
        l.keyInTime = QStringLiteral("140422-090000 000");
        l.prodId = QString::fromLatin1(product);
        l.qty = q;
        l.price = 4;
        return l;
    }
    std::unique_ptr<db::Connection> c;
};

TEST_F(LedgerLookUp, StateBeforeAMovement)
{
    StockLedger ledger(*c);
    // Same date: the sale's kind code sorts after the receipt's.
    EXPECT_EQ(ledger.stateBefore(QStringLiteral("P1"), QStringLiteral("2014/04/21")), (LedgerState{28, 6, 168}));
    // Dated before later rows: the latest row on or before the date; the later rows do not count.
    EXPECT_EQ(ledger.stateBefore(QStringLiteral("P1"), QStringLiteral("2014/04/24")), (LedgerState{28, 6, 168}));
    EXPECT_EQ(ledger.stateBefore(QStringLiteral("P1"), QStringLiteral("2014/04/20")), (LedgerState{20, 5, 100}));
    // Before the first row: the product's opening quantity and cost; empty values and no product give 0.
    EXPECT_EQ(ledger.stateBefore(QStringLiteral("P1"), QStringLiteral("2014/01/01")), (LedgerState{5, 4, 20}));
    EXPECT_EQ(ledger.stateBefore(QStringLiteral("P2"), QStringLiteral("2014/04/21")), (LedgerState{}));
    EXPECT_EQ(ledger.stateBefore(QStringLiteral("P9"), QStringLiteral("2014/04/21")), (LedgerState{}));
    // One store: the store's latest row.
    EXPECT_EQ(ledger.stateBefore(QStringLiteral("P1"), QStringLiteral("2014/04/24"), QStringLiteral("S1")),
              (LedgerState{30, 6, 180}));

    // Read together, as a save reads them before its lines, the states are the same.
    const std::pair<const char*, LedgerState> dates[] = {
        {"2014/04/21", {28, 6, 168}}, {"2014/04/20", {20, 5, 100}}, {"2014/01/01", {5, 4, 20}}};
    for (const auto& [date, state] : dates) {
        StockLedger together(*c);
        together.prepareStates(
            {{QStringLiteral("P1"), QString::fromLatin1(date)}, {QStringLiteral("P2"), QString::fromLatin1(date)}},
            QStringLiteral("BC"), QStringLiteral("BC9"));
        together.readStates();
        EXPECT_EQ(together.write(LedgerMove::Out, sale("BC9", date, "P1", 0)).before, state) << date;
        EXPECT_EQ(together.write(LedgerMove::Out, sale("BC9", date, "P2", 0)).before, LedgerState{}) << date;
    }
    // A sale whose number comes before a stored sale of its day starts before that sale's row.
    {
        StockLedger ledger(*c);
        EXPECT_EQ(ledger.write(LedgerMove::Out, sale("BC0", "2014/04/21", "P1", 0)).before, (LedgerState{30, 6, 180}));
    }
}

TEST_F(LedgerLookUp, ASaveWritesItsLinesInOrderAndReplacesItsOldRows)
{
    StockLedger ledger(*c);
    const char* number = "BC201404220001";
    for (int pass = 0; pass < 2; ++pass) {
        ledger.removeDocument(QString::fromLatin1(number), QStringLiteral("BC"));
        // Two lines of one product: the second continues from the first (28 - 3 - 2).
        const LedgerRow first = ledger.write(LedgerMove::Out, sale(number, "2014/04/22", "P1", 3));
        const LedgerRow second = ledger.write(LedgerMove::Out, sale(number, "2014/04/22", "P1", 2));
        const LedgerRow other = ledger.write(LedgerMove::Out, sale(number, "2014/04/22", "P2", 1));
        EXPECT_EQ(first.before, (LedgerState{28, 6, 168}));
        EXPECT_EQ(second.before, first.end);
        EXPECT_EQ(second.end, (LedgerState{23, 6, 138}));
        EXPECT_EQ(other.end, (LedgerState{-1, 0, 0}));
    }
    // Saved twice, stored once; a row of another kind with the same number stays.
    EXPECT_EQ(
        c->scalar(QStringLiteral("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = 'BC201404220001'")).toInt(),
        4);
    db::Query q(
        *c, QStringLiteral(
                "SELECT QTY, OUT_QTY, OUT_COST, IN_QTY, CHG_QTY, END_QTY, BEFORE_AMT, CORP_ID, "
                "FLAG FROM PROD_CHGDATA WHERE MASTERBILLID = 'BC201404220001' AND FLAG_ID = 'BC' ORDER BY END_QTY"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.asFloat(0), -1);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.asFloat(0), -2);
    EXPECT_EQ(q.asFloat(1), 2);
    EXPECT_EQ(q.asFloat(2), 6);
    EXPECT_TRUE(q.isNull(3)); // groups a move does not fill stay empty
    EXPECT_TRUE(q.isNull(4));
    EXPECT_EQ(q.asFloat(5), 23);
    EXPECT_EQ(q.asFloat(6), 150);
    EXPECT_EQ(q.asString(7), QStringLiteral("C1"));
    EXPECT_EQ(q.asString(8), QStringLiteral("銷貨單"));
    q.close();
    // The rows of later dates keep what they were written with.
    EXPECT_EQ(
        c->scalar(QStringLiteral("SELECT END_QTY FROM PROD_CHGDATA WHERE MASTERBILLID = 'AC201404250001'")).toDouble(),
        50);
}

TEST_F(LedgerLookUp, LookUpsWalkTheShippedIndexes)
{
    // Whatever the ledger's size, the previous row is the first entry of a descending index walk,
    // and a document finds its own rows by index.
    const std::pair<const char*, const char*> plans[] = {
        {"SELECT FIRST 1 END_QTY FROM PROD_CHGDATA WHERE PROD_ID = ? AND BILL_DATE <= ? ORDER BY PROD_ID DESC, "
         "BILL_DATE DESC, FLAG_ID DESC, MASTERBILLID DESC, KEYINTIME DESC",
         "ORDER IX_PROD_CHGDATA_PREV"},
        {"SELECT FIRST 1 END_QTY FROM PROD_CHGDATA WHERE PROD_ID = ? AND STOCK_ID = ? AND BILL_DATE <= ? ORDER BY "
         "PROD_ID DESC, STOCK_ID DESC, BILL_DATE DESC, FLAG_ID DESC",
         "ORDER IX_PROD_CHGDATA_STORE"},
        {"DELETE FROM PROD_CHGDATA WHERE MASTERBILLID = ? AND FLAG_ID = ?", "INDEX (IX_PROD_CHGDATA_BILL)"},
        // the clean-up at every connect
        {"SELECT FIRST 1 1 FROM PROD_CHGDATA WHERE FLAG_ID = 'EB' "
         "AND MASTERBILLID NOT IN (SELECT MASTERBILLID FROM CHGQTY_MASTER)",
         "PROD_CHGDATA INDEX (IX_PROD_CHGDATA_FLAG)"},
    };
    for (const auto& [sql, walk] : plans) {
        db::Query q(*c, QString::fromLatin1(sql));
        EXPECT_TRUE(q.plan().contains(QLatin1String(walk))) << q.plan().toStdString();
    }
    // A save reads its products' states together, each by three walks down from its place.
    db::Query together(*c, StockLedger::statesSql(3));
    EXPECT_EQ(together.plan().count(QLatin1String("ORDER IX_PROD_CHGDATA_PREV")), 9) << together.plan().toStdString();
}

TEST(StoreRows, TwoSavesMakingTheSameMissingRowLeaveOneRow)
{
    // Without a unique key on the table, two transactions that both find the row missing would
    // each add one, and every later movement would count twice in the store's total.
    const QString path = testsupport::upgradedDatabase(QStringLiteral("storerows"));
    db::Connection first(testsupport::embeddedParams(path)), second(testsupport::embeddedParams(path));
    first.exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, NOW_QTY) VALUES ('P1', 0)"));
    first.startTransaction();
    document::StoreRows(first).ensure(QStringLiteral("P1"), QStringLiteral("B1"));
    // The second waits for the first and then finds its row (a save told "in use" tries again).
    std::thread other([&] {
        for (int attempt = 1; attempt <= 2; ++attempt) {
            second.startTransaction();
            try {
                document::StoreRows(second).ensure(QStringLiteral("P1"), QStringLiteral("B1"));
                second.commit();
                return;
            } catch (const db::Error& e) {
                second.rollback();
                if (!e.inUse())
                    return;
            }
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    first.commit();
    other.join();
    EXPECT_EQ(
        first.scalar(QStringLiteral("SELECT COUNT(*) FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'B1'")).toInt(),
        1);
}

} // namespace

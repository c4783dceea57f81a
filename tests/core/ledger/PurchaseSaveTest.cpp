// The goods receipt's save without a window: incoming ledger rows at the moving-average cost from
// the state before each line, the product's last and average cost, and what a re-save and a failed
// save leave.
#include "core/document/CostRecalculation.h"
#include "core/document/DocumentKind.h"
#include "core/document/DocumentSave.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace {

struct Line {
    double qty, giveQty, netPrice, packQty = 1;
};

/// A receipt of P1 (and P2) as the form holds it after the master post.
class Receipt {
  public:
    Receipt(db::Connection& c, const QString& number, const QString& date, const QList<Line>& lines,
            const char* product = "P1")
        : provider(&c)
    {
        for (auto [set, table] : {std::pair{&master, "PURCHASE_MASTER"}, std::pair{&detail, "PURCHASE_DETAIL"}}) {
            set->setProvider(&provider);
            set->setCommandText(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(QLatin1String(table)));
            set->open();
        }
        master.append();
        set(master, "MASTERBILLID", number);
        set(master, "BILL_DATE", date);
        set(master, "FLAG", QStringLiteral("進貨單"));
        set(master, "FLAG_ID", QStringLiteral("AC"));
        set(master, "SUPP_CORP_ID", QStringLiteral("S01"));
        set(master, "STOCK_ID", QStringLiteral("A1"));
        set(master, "AGREE_YN", QStringLiteral("N"));
        master.post();
        int key = 0;
        for (const Line& l : lines) {
            detail.append();
            for (const char* f : {"MASTERBILLID", "BILL_DATE", "FLAG", "FLAG_ID", "SUPP_CORP_ID", "STOCK_ID"})
                set(detail, f, master.fieldByName(QLatin1String(f))->asString());
            set(detail, "KEYINTIME", QStringLiteral("140422-090000 %1").arg(++key, 3, 10, QLatin1Char('0')));
            set(detail, "PROD_ID", QString::fromLatin1(product));
            set(detail, "TEMPPRODID", QString::fromLatin1(product));
            num(detail, "PACK_QTY", l.packQty);
            num(detail, "QTY", l.qty);
            num(detail, "GIVE_QTY", l.giveQty);
            num(detail, "NET_PRICE", l.netPrice);
            detail.post();
        }
    }
    document::DocumentRows rows()
    {
        return document::DocumentRows{document::purchaseKind(), master, detail, nullptr, QStringLiteral("N")}
            .newUnlessStored(*provider.connection());
    }
    static void set(data::ClientDataSet& ds, const char* field, const QString& value)
    {
        ds.fieldByName(QLatin1String(field))->setAsString(value);
    }
    static void num(data::ClientDataSet& ds, const char* field, double value)
    {
        ds.fieldByName(QLatin1String(field))->setAsFloat(value);
    }

    data::Provider provider;
    data::ClientDataSet master, detail;
};

class PurchaseSave : public ::testing::Test {
  protected:
    void SetUp() override
    {
        QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        c = std::make_unique<db::Connection>(
            testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("purchasesave_") + name)));
        // The stores the documents move goods in.
        c->exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', 'A1')"));
    }
    void product(double openingQty, double firstCost)
    {
        c->exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, BEFORE_QTY, FIRST_COST, LAST_COST, AVG_COST, NOW_QTY) "
                               "VALUES ('P1', ?, ?, 9, 9, 0)"),
                {openingQty, firstCost});
        c->exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'A1', 0)"));
    }
    void ledgerRow(const char* kind, const char* number, const char* date, double q, double cost, double amount)
    {
        c->exec(QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID, BILL_DATE, KEYINTIME, PROD_ID, "
                               "END_QTY, END_COST, END_AMT) VALUES (?, ?, ?, '140401-000000 000', 'P1', ?, ?, ?)"),
                {QString::fromLatin1(kind), QString::fromLatin1(number), QString::fromLatin1(date), q, cost, amount});
    }
    double value(const QString& sql, const QVariantList& params = {}) { return c->scalar(sql, params).toDouble(); }
    double cost(const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM PRODUCT2 WHERE PROD_ID = 'P1'").arg(QLatin1String(column)));
    }
    int count(const char* table, const char* number)
    {
        return c
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MASTERBILLID = ?").arg(QLatin1String(table)),
                     {QString::fromLatin1(number)})
            .toInt();
    }
    std::unique_ptr<db::Connection> c;
};

struct Prior {
    const char* kind;
    const char* number;
    const char* date;
    double qty, cost, amount;
};

struct Case {
    const char* name;
    double openingQty, firstCost;
    QList<Prior> prior;
    const char* date;
    QList<Line> lines;
    // the last line's row
    double beforeQty, beforeCost, beforeAmt, inQty, inCost, inAmt, endQty, endCost, endAmt;
    double lastCost, avgCost; // PRODUCT2 afterwards (9 before)
};

// clang-format off
const Case kCases[] = {
    // Another document ends at 10 x 5; 10 bought at 6 and 2 free: (60 + 50) / 22.
    {"worked example", 0, 0, {{"BC", "BC201404210001", "2014/04/21", 10, 5, 50}}, "2014/04/22", {{10, 2, 6}},
     10, 5, 50, 12, 5, 60, 22, 5, 110, 6, 5},
    // Without ledger rows the opening quantity and cost are the state before: 5 x 4.
    {"first receipt from the opening", 5, 4, {}, "2014/04/22", {{5, 0, 6}},
     5, 4, 20, 5, 6, 30, 10, 5, 50, 6, 5},
    // Nothing received on an empty product keeps the cost before.
    {"nothing received", 0, 7, {}, "2014/04/22", {{0, 0, 6}},
     0, 7, 0, 0, 0, 0, 0, 7, 0, 6, 7},
    // A line priced 0 lowers the average and leaves the last purchase cost alone.
    {"priced 0", 0, 0, {{"BC", "BC201404210001", "2014/04/21", 10, 5, 50}}, "2014/04/22", {{10, 0, 0}},
     10, 5, 50, 10, 0, 0, 20, 2.5, 50, 9, 2.5},
    {"free goods only", 0, 0, {}, "2014/04/22", {{0, 5, 6}},
     0, 0, 0, 5, 0, 0, 5, 0, 0, 6, 0},
    // Negative stock filled up to exactly 0 keeps the cost before.
    {"back to zero", 0, 0, {{"BC", "BC201404210001", "2014/04/21", -5, 3, -15}}, "2014/04/22", {{5, 0, 4}},
     -5, 3, -15, 5, 4, 20, 0, 3, 0, 4, 3},
    // Back-dated: starts from the row before it; the later row goes on from its end.
    {"back-dated", 0, 0, {{"AC", "AC201404200001", "2014/04/20", 20, 5, 100}, {"AC", "AC201404250001", "2014/04/25", 50, 7, 350}},
     "2014/04/22", {{10, 0, 8}}, 20, 5, 100, 10, 8, 80, 30, 6, 180, 8, 6},
    // On one date the receipts come before a sale ("AC" sorts before "BC"), in number order.
    {"same-day sale comes after", 0, 0, {{"AC", "AC201404220001", "2014/04/22", 10, 5, 50}, {"BC", "BC201404220001", "2014/04/22", 8, 5, 40}},
     "2014/04/22", {{2, 0, 5}}, 10, 5, 50, 2, 5, 10, 12, 5, 60, 5, 5},
    // Two packs of 12 at 120 a pack: single units at 10 each, in the ledger and in the costs.
    {"pack line", 0, 0, {}, "2014/04/22", {{24, 0, 120, 12}},
     0, 0, 0, 24, 10, 240, 24, 10, 240, 10, 10},
    // The second line of a product continues from the first: (110 + 80) / 30.
    {"two lines of one product", 0, 0, {{"BC", "BC201404210001", "2014/04/21", 10, 5, 50}}, "2014/04/22", {{10, 0, 6}, {10, 0, 8}},
     20, 5.5, 110, 10, 8, 80, 30, 190.0 / 30, 190, 8, 190.0 / 30},
};
// clang-format on

class ReceiptRows : public PurchaseSave, public ::testing::WithParamInterface<Case> {};

TEST_P(ReceiptRows, MovingAverage)
{
    const Case& k = GetParam();
    product(k.openingQty, k.firstCost);
    for (const Prior& p : k.prior)
        ledgerRow(p.kind, p.number, p.date, p.qty, p.cost, p.amount);
    Receipt receipt(*c, QStringLiteral("AC201404220009"), QString::fromLatin1(k.date), k.lines);
    document::SaveBill(*c, receipt.rows(), {});

    const QString last = QStringLiteral("140422-090000 %1").arg(k.lines.size(), 3, 10, QLatin1Char('0'));
    auto row = [&](const char* column) {
        return value(
            QStringLiteral("SELECT %1 FROM PROD_CHGDATA WHERE FLAG_ID = 'AC' AND MASTERBILLID = 'AC201404220009' "
                           "AND KEYINTIME = ?")
                .arg(QLatin1String(column)),
            {last});
    };
    EXPECT_DOUBLE_EQ(row("BEFORE_QTY"), k.beforeQty);
    EXPECT_DOUBLE_EQ(row("BEFORE_COST"), k.beforeCost);
    EXPECT_DOUBLE_EQ(row("BEFORE_AMT"), k.beforeAmt);
    EXPECT_DOUBLE_EQ(row("IN_QTY"), k.inQty);
    EXPECT_DOUBLE_EQ(row("IN_COST"), k.inCost);
    EXPECT_DOUBLE_EQ(row("IN_AMT"), k.inAmt);
    EXPECT_DOUBLE_EQ(row("NET_AMT"), k.inAmt);
    EXPECT_DOUBLE_EQ(row("COST_AMT"), k.inAmt);
    EXPECT_DOUBLE_EQ(row("END_QTY"), k.endQty);
    EXPECT_NEAR(row("END_COST"), k.endCost, 1e-12);
    EXPECT_NEAR(row("END_AMT"), k.endAmt, 1e-9);
    EXPECT_DOUBLE_EQ(cost("LAST_COST"), k.lastCost);
    EXPECT_NEAR(cost("AVG_COST"), k.avgCost, 1e-12);
    // Rows before the receipt in ledger order keep their figures; a row after it goes on from its end.
    for (const Prior& p : k.prior) {
        const bool before =
            std::tuple{QString::fromLatin1(p.date), QString::fromLatin1(p.kind), QString::fromLatin1(p.number)} <
            std::tuple{QString::fromLatin1(k.date), QStringLiteral("AC"), QStringLiteral("AC201404220009")};
        const QString number = QString::fromLatin1(p.number);
        if (before)
            EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT END_AMT FROM PROD_CHGDATA WHERE MASTERBILLID = ?"), {number}),
                             p.amount);
        else
            EXPECT_DOUBLE_EQ(
                value(QStringLiteral("SELECT BEFORE_QTY FROM PROD_CHGDATA WHERE MASTERBILLID = ?"), {number}),
                k.endQty);
    }
}

INSTANTIATE_TEST_SUITE_P(Receipts, ReceiptRows, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST_F(PurchaseSave, ResaveStoresOnceAndAFailureLeavesTheStoredReceipt)
{
    product(0, 0);
    auto onHand = [&] { return value(QStringLiteral("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1'")); };
    Receipt first(*c, QStringLiteral("AC201404220001"), QStringLiteral("2014/04/22"), {{10, 2, 6}, {5, 0, 6}});
    for (int pass = 0; pass < 2; ++pass)
        document::SaveBill(*c, first.rows(), {});
    EXPECT_EQ(count("PURCHASE_MASTER", "AC201404220001"), 1);
    EXPECT_EQ(count("PURCHASE_DETAIL", "AC201404220001"), 2);
    EXPECT_EQ(count("PROD_CHGDATA", "AC201404220001"), 2);
    // The store gains QTY + GIVE_QTY of every line, once; the re-save starts from the opening again.
    EXPECT_DOUBLE_EQ(onHand(), 17);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT MAX(END_QTY) FROM PROD_CHGDATA")), 17);

    // A third line whose ledger row fails: the stored receipt and the costs stay as they were.
    c->exec(QStringLiteral("UPDATE PRODUCT2 SET LAST_COST = 9, AVG_COST = 9"));
    c->exec(QStringLiteral("CREATE EXCEPTION E_TEST_FAIL 'injected failure'"));
    c->exec(QStringLiteral("CREATE TRIGGER T_TEST_FAIL FOR PROD_CHGDATA ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
                           "IF (NEW.KEYINTIME = '140422-090000 003') THEN EXCEPTION E_TEST_FAIL; END"));
    Receipt edited(*c, QStringLiteral("AC201404220001"), QStringLiteral("2014/04/22"),
                   {{10, 2, 6}, {5, 0, 7}, {1, 0, 8}});
    EXPECT_THROW(document::SaveBill(*c, edited.rows(), {}), db::Error);
    EXPECT_EQ(count("PURCHASE_DETAIL", "AC201404220001"), 2);
    EXPECT_EQ(count("PROD_CHGDATA", "AC201404220001"), 2);
    EXPECT_DOUBLE_EQ(onHand(), 17);
    EXPECT_DOUBLE_EQ(cost("LAST_COST"), 9);
    EXPECT_DOUBLE_EQ(cost("AVG_COST"), 9);
}

// The last purchase cost is the newest receipt's price (by date, then number), whichever receipt
// was saved last; a receipt in dollars gives its price at its rate.
TEST_F(PurchaseSave, TheLastCostIsTheNewestReceiptsPriceWhicheverIsSavedLast)
{
    product(0, 0);
    struct Step {
        const char *number, *date;
        double price, rate;
        double lastCost; // afterwards
    };
    const Step steps[] = {
        {"AC201404200001", "2014/04/20", 5, 1, 5},
        {"AC201404250001", "2014/04/25", 7, 1, 7},
        // An older receipt saved after the newer one, and saved again at another price.
        {"AC201404220001", "2014/04/22", 6, 1, 7},
        {"AC201404220001", "2014/04/22", 6.5, 1, 7},
        // Same day, the higher number is the newer.
        {"AC201404250002", "2014/04/25", 0.3, 31.5, 0.3 * 31.5},
        {"AC201404250001", "2014/04/25", 8, 1, 0.3 * 31.5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.number);
        Receipt r(*c, QString::fromLatin1(s.number), QString::fromLatin1(s.date), {{10, 0, s.price}});
        if (s.rate != 1)
            for (auto* set : {&r.master, &r.detail}) {
                set->edit();
                Receipt::set(*set, "MONEY_ID", QStringLiteral("USD"));
                Receipt::num(*set, "MONEY_RATE", s.rate);
                set->post();
            }
        document::SaveBill(*c, r.rows(), {});
        EXPECT_DOUBLE_EQ(cost("LAST_COST"), s.lastCost);
    }
    // The recalculation gives it back from the receipts, whatever it was.
    c->exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES ('P1', 'P1')"));
    c->exec(QStringLiteral("UPDATE PRODUCT2 SET LAST_COST = 1"));
    ASSERT_TRUE(document::recalculateCosts(*c));
    EXPECT_DOUBLE_EQ(cost("LAST_COST"), 0.3 * 31.5);
}

} // namespace

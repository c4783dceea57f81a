// The saves of returns and allowances without a window: the ledger rows of the worked examples, the
// points a sales return takes back, and a ledger of every kind that the average-cost recalculation
// walks again to the figures the saves wrote.
#include "core/document/CostRecalculation.h"
#include "core/document/DocumentKind.h"
#include "core/document/DocumentSave.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MasterDetail.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using document::DocumentKind;

struct Line {
    double qty, giveQty, price; ///< price: STD_COST of a sales return, NET_PRICE of the supplier side
    double packQty = 1;
};

/// A document of P1 as its form holds it after the master post.
class Document {
  public:
    Document(db::Connection& c, const DocumentKind& kind, const QString& number, const QString& date,
             const QList<Line>& lines)
        : kind(kind), provider(&c)
    {
        for (auto [set, table] : {std::pair{&master, kind.masterTable()}, std::pair{&detail, kind.detailTable()}}) {
            set->setProvider(&provider);
            set->setCommandText(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
            set->open();
        }
        if (kind.hasPlusRows) {
            plus.setProvider(&provider);
            plus.setCommandText(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(kind.plusTable()));
            plus.open();
        }
        const QString party = kind.partyIdColumn();
        master.append();
        set(master, "MASTERBILLID", number);
        set(master, "BILL_DATE", date);
        set(master, "FLAG", kind.name);
        set(master, "FLAG_ID", kind.kindCode);
        master.fieldByName(party)->setAsString(QStringLiteral("X01"));
        set(master, "STOCK_ID", QStringLiteral("A1"));
        set(master, "AGREE_YN", QStringLiteral("N"));
        master.post();
        const bool sale = kind.party == document::PartySide::Customer;
        int key = 0;
        for (const Line& l : lines) {
            detail.append();
            for (const QString& f :
                 {QStringLiteral("MASTERBILLID"), QStringLiteral("BILL_DATE"), QStringLiteral("FLAG"),
                  QStringLiteral("FLAG_ID"), QStringLiteral("STOCK_ID"), party})
                detail.fieldByName(f)->setAsString(master.fieldByName(f)->asString());
            set(detail, "KEYINTIME", QStringLiteral("140422-090000 %1").arg(++key, 3, 10, QLatin1Char('0')));
            set(detail, "PROD_ID", QStringLiteral("P1"));
            set(detail, "TEMPPRODID", QStringLiteral("P1"));
            num(detail, "PACK_QTY", l.packQty);
            num(detail, "QTY", l.qty);
            num(detail, "GIVE_QTY", l.giveQty);
            num(detail, sale ? "STD_COST" : "NET_PRICE", l.price);
            detail.post();
        }
    }
    void plusRow(const char* item, double amount)
    {
        plus.append();
        set(plus, "MASTERBILLID", master.fieldByName(QStringLiteral("MASTERBILLID"))->asString());
        set(plus, "KEYINTIME", QStringLiteral("140422-090000 %1").arg(plus.recordCount() + 1, 3, 10, QLatin1Char('0')));
        set(plus, "PLUS_ITEMID", QString::fromLatin1(item));
        num(plus, "V_PLUS_AMT", amount);
        plus.post();
    }
    /// The store of the header and of every line, as the form copies it at the post.
    void moveTo(const QString& store)
    {
        master.edit();
        set(master, "STOCK_ID", store);
        master.post();
        data::forEachRow(detail, [&] {
            detail.edit();
            set(detail, "STOCK_ID", store);
            detail.post();
        });
    }
    document::DocumentRows rows(double profit = 0)
    {
        return document::DocumentRows{kind,  master, detail, kind.hasPlusRows ? &plus : nullptr, QStringLiteral("N"),
                                      profit}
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

    const DocumentKind& kind;
    data::Provider provider;
    data::ClientDataSet master, detail, plus;
};

class ReturnSave : public ::testing::Test {
  protected:
    void SetUp() override
    {
        QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        c = std::make_unique<db::Connection>(
            testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("returnsave_") + name)));
        // The stores the documents move goods in.
        c->exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', 'A1')"));
        c->exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('Z9', 'Z9')"));
    }
    /// P1 with its opening quantity and cost, in store A1; its last and average cost are 9.
    void product(double openingQty, double firstCost)
    {
        c->exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES ('P1', 'P1')"));
        c->exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, BEFORE_QTY, FIRST_COST, LAST_COST, AVG_COST, NOW_QTY) "
                               "VALUES ('P1', ?, ?, 9, 9, 0)"),
                {openingQty, firstCost});
        c->exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('P1', 'A1', "
                               "?, 0)"),
                {openingQty});
    }
    double value(const QString& sql, const QVariantList& params = {}) { return c->scalar(sql, params).toDouble(); }
    std::unique_ptr<db::Connection> c;
};

struct Row {
    double qty, giveQty, netAmt;
    double inQty, inAmt, outQty; // 0 where the row leaves the group empty
    double beforeQty, beforeCost, beforeAmt, endQty, endCost, endAmt;
};

struct Case {
    const char* name;
    const DocumentKind& (*kind)();
    double openingQty, firstCost;
    /// A receipt dated before the document that ends at these figures (qty 0: none).
    double priorQty, priorCost;
    QList<Line> lines;
    Row last; ///< the last line's row
};

// clang-format off
const Case kCases[] = {
    // Goods back from a customer at the running cost 50; STD_COST only values the line: 13 x 50.
    {"sales return", document::saleReturnKind, 0, 0, 10, 50, {{2, 1, 48}},
     {2, 1, 96, 0, 0, -3, 10, 50, 500, 13, 50, 650}},
    {"sales return from the opening", document::saleReturnKind, 5, 20, 0, 0, {{1, 0, 20}},
     {1, 0, 20, 0, 0, -1, 5, 20, 100, 6, 20, 120}},
    // 3 returned at 10 and 1 free leave 6 units worth 70.
    {"purchase return", document::purchaseReturnKind, 0, 0, 10, 10, {{3, 1, 10}},
     {-3, -1, -30, -4, -30, 0, 10, 10, 100, 6, 70.0 / 6, 70}},
    {"purchase return of everything", document::purchaseReturnKind, 0, 0, 4, 10, {{4, 0, 10}},
     {-4, 0, -40, -4, -40, 0, 4, 10, 40, 0, 10, 0}},
    // Two packs of 12 at 120 a pack go back as 24 single units at 10.
    {"purchase return in packs", document::purchaseReturnKind, 0, 0, 30, 10, {{24, 0, 120, 12}},
     {-24, 0, -240, -24, -240, 0, 30, 10, 300, 6, 10, 60}},
    // The second line of a product continues from the first: 10 - 3 - 2.
    {"purchase return of two lines", document::purchaseReturnKind, 0, 0, 10, 10, {{3, 0, 10}, {2, 0, 10}},
     {-2, 0, -20, -2, -20, 0, 7, 10, 70, 5, 10, 50}},
    // 100 off the 10 units on hand lowers their cost from 50 to 40; no quantity moves.
    {"purchase allowance", document::purchaseAllowanceKind, 0, 0, 10, 50, {{0, 0, 100}},
     {0, 0, -100, 0, -100, 0, 10, 50, 500, 10, 40, 400}},
    {"purchase allowance on nothing", document::purchaseAllowanceKind, 0, 7, 0, 0, {{0, 0, 100}},
     {0, 0, -100, 0, -100, 0, 0, 7, 0, 0, 7, 0}},
};
// clang-format on

class ReturnRows : public ReturnSave, public ::testing::WithParamInterface<Case> {};

TEST_P(ReturnRows, MatchTheWorkedExamplesAndTheRecalculation)
{
    const Case& k = GetParam();
    const DocumentKind& kind = k.kind();
    product(k.openingQty, k.firstCost);
    if (k.priorQty != 0) {
        Document receipt(*c, document::purchaseKind(), QStringLiteral("AC201404200001"), QStringLiteral("2014/04/20"),
                         {{k.priorQty, 0, k.priorCost}});
        document::SaveBill(*c, receipt.rows(), {});
    }
    const QString number = kind.kindCode + QStringLiteral("201404220001");
    Document doc(*c, kind, number, QStringLiteral("2014/04/22"), k.lines);
    document::SaveBill(*c, doc.rows(), {});

    const QString last = QStringLiteral("140422-090000 %1").arg(k.lines.size(), 3, 10, QLatin1Char('0'));
    auto row = [&](const char* column) {
        return value(QStringLiteral("SELECT COALESCE(%1, 0) FROM PROD_CHGDATA WHERE FLAG_ID = ? AND MASTERBILLID = ? "
                                    "AND KEYINTIME = ?")
                         .arg(QLatin1String(column)),
                     {kind.kindCode, number, last});
    };
    const Row& w = k.last;
    EXPECT_DOUBLE_EQ(row("QTY"), w.qty);
    EXPECT_DOUBLE_EQ(row("GIVE_QTY"), w.giveQty);
    EXPECT_DOUBLE_EQ(row("NET_AMT"), w.netAmt);
    EXPECT_DOUBLE_EQ(row("COST_AMT"), w.netAmt);
    EXPECT_DOUBLE_EQ(row("IN_QTY"), w.inQty);
    EXPECT_DOUBLE_EQ(row("IN_AMT"), w.inAmt);
    EXPECT_DOUBLE_EQ(row("OUT_QTY"), w.outQty);
    EXPECT_DOUBLE_EQ(row("BEFORE_QTY"), w.beforeQty);
    EXPECT_DOUBLE_EQ(row("BEFORE_COST"), w.beforeCost);
    EXPECT_DOUBLE_EQ(row("BEFORE_AMT"), w.beforeAmt);
    EXPECT_DOUBLE_EQ(row("END_QTY"), w.endQty);
    EXPECT_NEAR(row("END_COST"), w.endCost, 1e-12);
    EXPECT_NEAR(row("END_AMT"), w.endAmt, 1e-9);
    // Returns and allowances leave the product's costs to the receipts and the recalculation.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT LAST_COST FROM PRODUCT2 WHERE PROD_ID = 'P1'")),
                     k.priorQty != 0 ? k.priorCost : 9);

    // Walking the whole ledger again arrives at the figures the saves wrote.
    auto ends = [&] {
        QStringList v;
        db::Query q(*c, QStringLiteral("SELECT BEFORE_QTY, BEFORE_COST, END_QTY, END_COST, END_AMT FROM PROD_CHGDATA "
                                       "ORDER BY BILL_DATE, FLAG_ID, KEYINTIME"));
        q.open();
        while (q.next())
            for (int i = 0; i < 5; ++i)
                v << QString::number(q.asFloat(i), 'g', 10);
        return v.join(QLatin1Char('/'));
    };
    const QString saved = ends();
    ASSERT_TRUE(document::recalculateCosts(*c));
    EXPECT_EQ(ends(), saved);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReturnRows, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST_F(ReturnSave, StockMovesByKindAndAResaveMovesItOnce)
{
    product(0, 0);
    auto onHand = [&] { return value(QStringLiteral("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1'")); };
    struct Step {
        const DocumentKind& kind;
        double change; // on hand after 3 units and 1 free
    };
    double expected = 0;
    for (const Step& s : {Step{document::saleReturnKind(), 4}, Step{document::purchaseReturnKind(), -4},
                          Step{document::purchaseAllowanceKind(), 0}, Step{document::saleAllowanceKind(), 0}}) {
        Document doc(*c, s.kind, s.kind.kindCode + QStringLiteral("201404220001"), QStringLiteral("2014/04/22"),
                     {{3, 1, 10}});
        for (int pass = 0; pass < 2; ++pass)
            document::SaveBill(*c, doc.rows(), {});
        expected += s.change;
        EXPECT_DOUBLE_EQ(onHand(), expected) << s.kind.kindCode.toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PROD_CHGDATA WHERE FLAG_ID = ?"), {s.kind.kindCode}),
                  s.kind.ledger == document::LedgerRows::None ? 0 : 1)
            << s.kind.kindCode.toStdString();
    }
}

TEST_F(ReturnSave, AStoreWithoutARowOfTheProductGetsOneAndKeepsTheTotalOnHand)
{
    // P1 has a row in A1 only; each kind saves into a store of its own and then moves there again.
    product(0, 0);
    auto storeQty = [&](const QString& store) {
        return c->scalar(QStringLiteral("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = ?"),
                         {store});
    };
    auto total = [&] { return value(QStringLiteral("SELECT SUM(NOW_QTY) FROM STORE_QTY WHERE PROD_ID = 'P1'")); };
    struct Case {
        const DocumentKind& (*kind)();
        double moved; // 3 units and 1 free, in (+) or out (-)
    };
    const Case cases[] = {{document::saleKind, -4},
                          {document::purchaseKind, 4},
                          {document::saleReturnKind, 4},
                          {document::purchaseReturnKind, -4}};
    double expected = 0;
    for (const Case& k : cases) {
        const DocumentKind& kind = k.kind();
        SCOPED_TRACE(kind.kindCode.toStdString());
        const QString first = kind.kindCode + QStringLiteral("-1"), second = kind.kindCode + QStringLiteral("-2");
        for (const QString& store : {first, second})
            c->exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES (?, ?)"), {store, store});
        Document doc(*c, kind, kind.kindCode + QStringLiteral("201404220001"), QStringLiteral("2014/04/22"),
                     {{3, 1, 10}});
        doc.moveTo(first);
        document::SaveBill(*c, doc.rows(), {});
        expected += k.moved;
        EXPECT_DOUBLE_EQ(storeQty(first).toDouble(), k.moved);
        EXPECT_DOUBLE_EQ(total(), expected);

        // Moved to another store without a row: the first gives the goods back, the second takes them.
        doc.moveTo(second);
        document::SaveBill(*c, doc.rows(), {});
        EXPECT_DOUBLE_EQ(storeQty(first).toDouble(), 0);
        EXPECT_DOUBLE_EQ(storeQty(second).toDouble(), k.moved);
        EXPECT_DOUBLE_EQ(total(), expected);
    }
    // Allowances move no stock and make no rows.
    for (const DocumentKind& (*kind)() : {document::saleAllowanceKind, document::purchaseAllowanceKind}) {
        Document doc(*c, kind(), kind().kindCode + QStringLiteral("201404220001"), QStringLiteral("2014/04/22"),
                     {{3, 1, 10}});
        doc.moveTo(QStringLiteral("Z9"));
        document::SaveBill(*c, doc.rows(), {});
    }
    EXPECT_FALSE(storeQty(QStringLiteral("Z9")).isValid());
}

TEST_F(ReturnSave, SalesReturnTakesBackThePointsItsProfitEarned)
{
    product(0, 0);
    struct Case {
        bool open;
        double profit, redeemed;
        int rows;
        double earned, spent;
    };
    const Case cases[] = {
        {true, 120, 0, 1, -120, 0},
        // A redemption row lowers what is taken back; the customer keeps what it spent.
        {true, 120, 30, 1, -90, 30},
        {true, 0, 0, 1, 0, 0},
        // With the point system off no row is written, and the earlier one is gone.
        {false, 120, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        Document doc(*c, document::saleReturnKind(), QStringLiteral("BD201404220001"), QStringLiteral("2014/04/22"),
                     {{1, 0, 10}});
        if (k.redeemed != 0)
            doc.plusRow("ZZ", k.redeemed);
        document::DocumentSettings s;
        s.pointOpen = k.open;
        s.rateOfPoint = 1;
        document::SaveBill(*c, doc.rows(k.profit), s);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CUSTSALE_POINT")), k.rows) << k.profit;
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SUM(I_POINT) FROM CUSTSALE_POINT")), k.earned) << k.profit;
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SUM(U_POINT) FROM CUSTSALE_POINT")), k.spent) << k.profit;
    }
}

} // namespace

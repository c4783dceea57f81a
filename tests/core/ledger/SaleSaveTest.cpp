// The sale's save without a window: what one save stores, what a re-save and a failed save leave,
// and two clients saving sales of the same day and product at once.
#include "core/Numbering.h"
#include "core/document/DocumentKind.h"
#include "core/document/DocumentSave.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <QSet>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <tuple>

namespace {

struct Line {
    const char* key;
    const char* product;
    double qty, giveQty, cost;
};

/// A sale as its form holds it after the master post: master, lines and add/deduct rows in data
/// sets shaped like the tables.
class Sale {
  public:
    Sale(db::Connection& c, const QString& number, const QList<Line>& lines, double zz = -1) : provider(&c)
    {
        for (auto [set, table] : {std::pair{&master, "CUSTSALE_MASTER"}, std::pair{&detail, "CUSTSALE_DETAIL"},
                                  std::pair{&plus, "CUSTSALE_PLUS"}}) {
            set->setProvider(&provider);
            set->setCommandText(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(QLatin1String(table)));
            set->open();
        }
        master.append();
        set(master, "MASTERBILLID", number);
        set(master, "BILL_DATE", QStringLiteral("2014/04/22"));
        set(master, "FLAG", QStringLiteral("銷貨單"));
        set(master, "FLAG_ID", QStringLiteral("BC"));
        set(master, "CUST_CORP_ID", QStringLiteral("C01"));
        set(master, "STOCK_ID", QStringLiteral("A1"));
        set(master, "AGREE_YN", QStringLiteral("Y"));
        set(master, "CR_USER", QStringLiteral("A01"));
        set(master, "WUID", QStringLiteral("shop@example.com"));
        master.fieldByName(QStringLiteral("TOTAL_MONEY"))->setAsFloat(1000);
        master.post();
        for (const Line& l : lines) {
            detail.append();
            for (const char* f : {"MASTERBILLID", "BILL_DATE", "FLAG", "FLAG_ID", "CUST_CORP_ID", "STOCK_ID"})
                set(detail, f, master.fieldByName(QLatin1String(f))->asString());
            set(detail, "KEYINTIME", QString::fromLatin1(l.key));
            set(detail, "PROD_ID", QString::fromLatin1(l.product));
            set(detail, "TEMPPRODID", QStringLiteral("  %1  ").arg(QLatin1String(l.product))); // stored trimmed
            detail.fieldByName(QStringLiteral("QTY"))->setAsFloat(l.qty);
            detail.fieldByName(QStringLiteral("GIVE_QTY"))->setAsFloat(l.giveQty);
            detail.fieldByName(QStringLiteral("STD_COST"))->setAsFloat(l.cost);
            detail.post();
        }
        if (zz >= 0) {
            plus.append();
            set(plus, "MASTERBILLID", number);
            set(plus, "KEYINTIME", QStringLiteral("140422-100000 000"));
            set(plus, "PLUS_ITEMID", QStringLiteral("ZZ"));
            plus.fieldByName(QStringLiteral("V_PLUS_AMT"))->setAsFloat(zz);
            plus.post();
        }
    }

    document::DocumentRows rows(double profit = 0, const QString& approval = QStringLiteral("Y"))
    {
        return document::DocumentRows{document::saleKind(), master, detail, &plus, approval, profit}.newUnlessStored(
            *provider.connection());
    }

    static void set(data::ClientDataSet& ds, const char* field, const QString& value)
    {
        ds.fieldByName(QLatin1String(field))->setAsString(value);
    }

    data::Provider provider;
    data::ClientDataSet master, detail, plus;
};

document::DocumentSettings pointsOn(double rate = 1)
{
    document::DocumentSettings s;
    s.pointOpen = true;
    s.rateOfPoint = rate;
    return s;
}

class SaleSave : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        path = testsupport::upgradedDatabase(QStringLiteral("salesave_") + name);
        c = std::make_unique<db::Connection>(testsupport::embeddedParams(path));
        // The stores the documents move goods in.
        c->exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', 'A1')"));
        prepare(*c);
    }
    static void prepare(db::Connection& c)
    {
        c.exec(QStringLiteral(
            "INSERT INTO PRODUCT2 (PROD_ID, BEFORE_QTY, FIRST_COST, NOW_QTY) VALUES ('P1', 50, 10, 50)"));
        c.exec(
            QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, BEFORE_QTY, FIRST_COST, NOW_QTY) VALUES ('P2', 20, 4, 20)"));
        c.exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', 'A1', 50)"));
        c.exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P2', 'A1', 20)"));
        // A receipt of P1 the day before: the first line of P1 starts from its end.
        c.exec(QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID, BILL_DATE, PROD_ID, END_QTY, END_COST, "
                              "END_AMT) VALUES ('AC', 'AC201404210001', '2014/04/21', 'P1', 60, 12, 720)"));
    }
    int count(const QString& sql) { return c->scalar(sql).toInt(); }
    int rowsOf(const char* table, const char* number)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MASTERBILLID = '%2'")
                         .arg(QLatin1String(table), QLatin1String(number)));
    }
    double onHand(const char* product)
    {
        return c
            ->scalar(QStringLiteral("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = ? AND STOCK_ID = 'A1'"),
                     {QString::fromLatin1(product)})
            .toDouble();
    }
    std::pair<double, double> points()
    {
        return {c->scalar(QStringLiteral("SELECT I_POINT FROM CUSTSALE_POINT")).toDouble(),
                c->scalar(QStringLiteral("SELECT U_POINT FROM CUSTSALE_POINT")).toDouble()};
    }
    QString path;
    std::unique_ptr<db::Connection> c;
};

const QList<Line> kThreeLines = {
    {"140422-090000 001", "P1", 3, 1, 11},
    {"140422-090000 002", "P2", 2, 0, 4},
    {"140422-090000 003", "P1", 5, 0, 11},
};

TEST_F(SaleSave, StoresEveryRowOnceAndMovesStockOnce)
{
    Sale sale(*c, QStringLiteral("BC201404220001"), kThreeLines, 30);
    for (int pass = 0; pass < 2; ++pass)
        document::SaveBill(*c, sale.rows(120.4, QStringLiteral("N")), pointsOn());

    EXPECT_EQ(rowsOf("CUSTSALE_MASTER", "BC201404220001"), 1);
    EXPECT_EQ(rowsOf("CUSTSALE_DETAIL", "BC201404220001"), 3);
    EXPECT_EQ(rowsOf("CUSTSALE_PLUS", "BC201404220001"), 1);
    EXPECT_EQ(rowsOf("PROD_CHGDATA", "BC201404220001"), 3);
    EXPECT_EQ(rowsOf("CUSTSALE_POINT", "BC201404220001"), 1);
    // The stores lose QTY + GIVE_QTY of every line, once.
    EXPECT_EQ(onHand("P1"), 50 - 4 - 5);
    EXPECT_EQ(onHand("P2"), 20 - 2);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = 'P1'")).toDouble(), 41);

    // The approval the form shows wins; the creation stamp is written back as loaded; texts trimmed.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT AGREE_YN || CR_USER FROM CUSTSALE_MASTER")).toString(),
              QStringLiteral("NA01"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTSALE_DETAIL WHERE TEMPPRODID = 'P1'")), 2);
    // Points: round(120.4 x 1 - 30) earned, 30 spent.
    EXPECT_EQ(points(), (std::pair<double, double>{90, 30}));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT CUST_CORP_ID FROM CUSTSALE_POINT")).toString(), QStringLiteral("C01"));

    // Ledger: the re-save started from the receipt, not from its own earlier rows; the second line
    // of P1 continues from the first.
    const auto ledger = [&](const char* key, const char* column) {
        return c
            ->scalar(QStringLiteral("SELECT %1 FROM PROD_CHGDATA WHERE FLAG_ID = 'BC' AND KEYINTIME = ?")
                         .arg(QLatin1String(column)),
                     {QString::fromLatin1(key)})
            .toDouble();
    };
    EXPECT_EQ(ledger("140422-090000 001", "BEFORE_QTY"), 60);
    EXPECT_EQ(ledger("140422-090000 001", "END_QTY"), 56);
    EXPECT_EQ(ledger("140422-090000 001", "OUT_AMT"), 48);
    EXPECT_EQ(ledger("140422-090000 001", "NET_AMT"), -33);
    EXPECT_EQ(ledger("140422-090000 003", "BEFORE_QTY"), 56);
    EXPECT_EQ(ledger("140422-090000 003", "END_AMT"), 51 * 12);
    EXPECT_EQ(ledger("140422-090000 002", "BEFORE_QTY"), 20); // P2 starts from its opening quantity
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT CORP_ID || WUID FROM PROD_CHGDATA WHERE KEYINTIME = '140422-090000 "
                                       "002'"))
                  .toString(),
              QStringLiteral("C01shop@example.com"));
}

TEST_F(SaleSave, PointsAndEmptyDocuments)
{
    // No lines: the master and the point row only; without a redemption row nothing is spent.
    Sale empty(*c, QStringLiteral("BC201404220002"), {});
    document::SaveBill(*c, empty.rows(7.5), pointsOn(2));
    EXPECT_EQ(rowsOf("CUSTSALE_MASTER", "BC201404220002"), 1);
    EXPECT_EQ(rowsOf("CUSTSALE_DETAIL", "BC201404220002"), 0);
    EXPECT_EQ(points(), (std::pair<double, double>{15, 0}));
    // With the point system off the row is not written again, and the old one goes.
    document::SaveBill(*c, empty.rows(7.5), document::DocumentSettings{});
    EXPECT_EQ(rowsOf("CUSTSALE_POINT", "BC201404220002"), 0);
}

TEST_F(SaleSave, AFailureLeavesTheStoredVersionAndASecondTryStoresEveryLine)
{
    // The stored version: the first two lines.
    Sale old(*c, QStringLiteral("BC201404220003"), kThreeLines.mid(0, 2));
    document::SaveBill(*c, old.rows(), pointsOn());
    const double p1 = onHand("P1"), p2 = onHand("P2");

    c->exec(QStringLiteral("CREATE EXCEPTION E_TEST_FAIL 'injected failure'"));
    c->exec(QStringLiteral("CREATE TRIGGER T_TEST_FAIL FOR PROD_CHGDATA ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
                           "IF (NEW.KEYINTIME = '140422-090000 003') THEN EXCEPTION E_TEST_FAIL; END"));
    // An edit that fails on its third line, and a new sale that fails the same way.
    Sale edited(*c, QStringLiteral("BC201404220003"), kThreeLines);
    EXPECT_THROW(document::SaveBill(*c, edited.rows(), pointsOn()), db::Error);
    Sale fresh(*c, QStringLiteral("BC201404220004"), kThreeLines);
    EXPECT_THROW(document::SaveBill(*c, fresh.rows(), pointsOn()), db::Error);
    EXPECT_FALSE(c->inTransaction());

    EXPECT_EQ(rowsOf("CUSTSALE_MASTER", "BC201404220003"), 1);
    EXPECT_EQ(rowsOf("CUSTSALE_DETAIL", "BC201404220003"), 2);
    EXPECT_EQ(rowsOf("PROD_CHGDATA", "BC201404220003"), 2);
    EXPECT_EQ(rowsOf("CUSTSALE_POINT", "BC201404220003"), 1);
    for (const char* table : {"CUSTSALE_MASTER", "CUSTSALE_DETAIL", "PROD_CHGDATA", "CUSTSALE_POINT"})
        EXPECT_EQ(rowsOf(table, "BC201404220004"), 0) << table;
    EXPECT_EQ(onHand("P1"), p1);
    EXPECT_EQ(onHand("P2"), p2);

    // Once the fault is gone the same document stores every line.
    c->exec(QStringLiteral("DROP TRIGGER T_TEST_FAIL"));
    document::SaveBill(*c, edited.rows(), pointsOn());
    EXPECT_EQ(rowsOf("CUSTSALE_DETAIL", "BC201404220003"), 3);
    EXPECT_EQ(rowsOf("PROD_CHGDATA", "BC201404220003"), 3);
    EXPECT_EQ(onHand("P1"), 50 - 4 - 5);
}

// A sale saved before the sale of an earlier number, of a product whose first rows they are (P2
// has no row before them, nor a product row: the save starts it from PRODUCT2's opening all the
// same), follows the earlier one once that is saved.
TEST_F(SaleSave, ASaleSavedBeforeOneOfAnEarlierNumberFollowsIt)
{
    Sale later(*c, QStringLiteral("BC201404220002"), {{"140422-090000 001", "P2", 3, 0, 4}});
    document::SaveBill(*c, later.rows(), pointsOn());
    Sale earlier(*c, QStringLiteral("BC201404220001"), {{"140422-090000 001", "P2", 2, 0, 4}});
    document::SaveBill(*c, earlier.rows(), pointsOn());
    db::Query q(*c, QStringLiteral("SELECT MASTERBILLID, BEFORE_QTY, END_QTY FROM PROD_CHGDATA WHERE PROD_ID = 'P2' "
                                   "ORDER BY BILL_DATE, FLAG_ID, MASTERBILLID, KEYINTIME"));
    q.open();
    for (const auto& [number, before, end] :
         {std::tuple{"BC201404220001", 20.0, 18.0}, std::tuple{"BC201404220002", 18.0, 15.0}}) {
        ASSERT_TRUE(q.next()) << number;
        EXPECT_EQ(q.asString(0), QLatin1String(number));
        EXPECT_EQ(q.asFloat(1), before) << number;
        EXPECT_EQ(q.asFloat(2), end) << number;
    }
    EXPECT_FALSE(q.next());
}

/// Two clients each number and save sales of the same day and product at the same time.
void saveConcurrently(const db::Params& params)
{
    constexpr int kEach = 8;
    {
        // A third product with its product row and no earlier ledger row: its first rows start from
        // its opening, as P2's do without a product row.
        db::Connection c(params);
        c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES ('P3', 'P3')"));
        c.exec(
            QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, BEFORE_QTY, FIRST_COST, NOW_QTY) VALUES ('P3', 30, 2, 30)"));
        c.exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P3', 'A1', 30)"));
    }
    QStringList numbers[2];
    QString failure[2];
    auto worker = [&](int w) {
        try {
            db::Connection c(params);
            for (int i = 0; i < kEach; ++i) {
                const QString number = core::GetMaxBillID(c, QStringLiteral("CUSTSALE_NUM"),
                                                          QStringLiteral("2014/04/22"), QStringLiteral("BC"));
                Sale sale(c, number,
                          {{"140422-090000 001", "P1", 1, 0, 11},
                           {"140422-090000 002", "P2", 1, 0, 4},
                           {"140422-090000 003", "P3", 1, 0, 2}});
                document::SaveBill(c, sale.rows(), pointsOn());
                numbers[w] << number;
            }
        } catch (const std::exception& e) {
            failure[w] = QString::fromUtf8(e.what());
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    ASSERT_TRUE(failure[0].isEmpty()) << failure[0].toStdString();
    ASSERT_TRUE(failure[1].isEmpty()) << failure[1].toStdString();
    const QSet<QString> all =
        QSet<QString>(numbers[0].begin(), numbers[0].end()) + QSet<QString>(numbers[1].begin(), numbers[1].end());
    EXPECT_EQ(all.size(), 2 * kEach);
    db::Connection c(params);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTSALE_MASTER")).toInt(), 2 * kEach);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTSALE_DETAIL")).toInt(), 6 * kEach);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PROD_CHGDATA WHERE FLAG_ID = 'BC'")).toInt(), 6 * kEach);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1'")).toDouble(),
              50 - 2 * kEach);
    // Whichever save drew its number first or committed first, the rows of each product form one
    // chain in number order from the receipt's end (P1) or the opening (P2, P3).
    for (const auto& [product, start] : {std::pair{"P1", 60.0}, std::pair{"P2", 20.0}, std::pair{"P3", 30.0}}) {
        db::Query q(c, QStringLiteral("SELECT MASTERBILLID, BEFORE_QTY, END_QTY FROM PROD_CHGDATA WHERE PROD_ID = ? "
                                      "AND FLAG_ID = 'BC' ORDER BY BILL_DATE, FLAG_ID, MASTERBILLID, KEYINTIME"));
        q.bind(0, QString::fromLatin1(product));
        q.open();
        double running = start;
        while (q.next()) {
            EXPECT_EQ(q.asFloat(1), running) << product << " " << q.asString(0).toStdString();
            running = q.asFloat(2);
        }
        EXPECT_EQ(running, start - 2 * kEach) << product;
    }
}

TEST_F(SaleSave, TwoEmbeddedClientsSaveAtOnce)
{
    c.reset();
    saveConcurrently(testsupport::embeddedParams(path));
}

TEST_F(SaleSave, TwoServerClientsSaveAtOnce)
{
    if (testsupport::serverHost().isEmpty())
        GTEST_SKIP() << "no Firebird server (TALLYVO_TEST_SERVER)";
    c.reset();
    saveConcurrently(testsupport::serverParams(path));
}

} // namespace

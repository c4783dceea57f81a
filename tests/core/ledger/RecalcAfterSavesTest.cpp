// Documents of every stock-moving kind stored by the real save, in date order: walking the whole
// ledger again must arrive where the saves did, row for row, and at the same average cost.
#include "core/document/CostRecalculation.h"
#include "core/document/DocumentKind.h"
#include "core/document/DocumentSave.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

struct Line {
    const char* product;
    const char* store;
    double qty, price;
};

void store(db::Connection& c, const document::DocumentKind& kind, const QString& number, const QString& date,
           const QList<Line>& lines, bool isNew = true)
{
    data::Provider provider(&c);
    data::ClientDataSet master, detail;
    for (auto [set, table] : {std::pair{&master, kind.stem + "_MASTER"}, std::pair{&detail, kind.stem + "_DETAIL"}}) {
        set->setProvider(&provider);
        set->setCommandText(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
        set->open();
    }
    const QString party = kind.partyIdColumn();
    master.append();
    const QList<std::pair<QString, QString>> head = {{"MASTERBILLID", number}, {"BILL_DATE", date},
                                                     {"FLAG", kind.name},      {"FLAG_ID", kind.kindCode},
                                                     {"STOCK_ID", "A1"},       {"AGREE_YN", "N"}};
    for (const auto& [f, v] : head)
        master.fieldByName(f)->setAsString(v);
    if (!party.isEmpty())
        master.fieldByName(party)->setAsString(QStringLiteral("X01"));
    master.post();
    int key = 0;
    for (const Line& l : lines) {
        detail.append();
        for (const auto& [f, v] : head)
            if (detail.findField(f) && f != QLatin1String("AGREE_YN"))
                detail.fieldByName(f)->setAsString(v);
        if (!party.isEmpty())
            detail.fieldByName(party)->setAsString(QStringLiteral("X01"));
        detail.fieldByName(QStringLiteral("STOCK_ID"))->setAsString(QString::fromLatin1(l.store));
        detail.fieldByName(QStringLiteral("KEYINTIME"))
            ->setAsString(QStringLiteral("%1-090000 %2").arg(date.mid(2).remove('/')).arg(++key, 3, 10, QChar('0')));
        for (const char* f : {"PROD_ID", "TEMPPRODID"})
            detail.fieldByName(QLatin1String(f))->setAsString(QString::fromLatin1(l.product));
        for (const char* f : {"QTY", "PACK_QTY", "GIVE_QTY", "NET_PRICE", "STD_COST"})
            if (data::Field* fld = detail.findField(QLatin1String(f)))
                fld->setAsFloat(QByteArray(f) == "QTY"        ? l.qty
                                : QByteArray(f) == "PACK_QTY" ? 1
                                : QByteArray(f) == "GIVE_QTY" ? 0
                                                              : l.price);
        detail.post();
    }
    document::DocumentRows rows{kind, master, detail, nullptr, QStringLiteral("N")};
    rows.isNew = isNew;
    document::SaveBill(c, rows, {});
}

/// Every figure of the ledger and the products' costs, to see that a recalculation finds nothing to do.
std::string everything(db::Connection& c)
{
    QStringList v;
    for (const char* sql : {"SELECT * FROM PROD_CHGDATA ORDER BY PROD_ID, BILL_DATE, FLAG_ID, MASTERBILLID, KEYINTIME",
                            "SELECT PROD_ID, AVG_COST, BEFORE_QTY FROM PRODUCT2 ORDER BY PROD_ID"}) {
        db::Query q(c, QString::fromLatin1(sql));
        q.open();
        while (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                v << q.asString(i);
    }
    return v.join('|').toStdString();
}

QString ledger(db::Connection& c)
{
    QStringList v;
    db::Query q(c, QStringLiteral("SELECT MASTERBILLID, KEYINTIME, BEFORE_QTY, BEFORE_COST, BEFORE_AMT, END_QTY, "
                                  "END_COST, END_AMT FROM PROD_CHGDATA ORDER BY PROD_ID, BILL_DATE, FLAG_ID, "
                                  "MASTERBILLID, KEYINTIME"));
    q.open();
    while (q.next()) {
        QStringList r{q.asString(0), q.asString(1)};
        for (int i = 2; i < 8; ++i)
            r << QString::number(q.asFloat(i), 'g', 12);
        v << r.join(' ');
    }
    return v.join('\n');
}

struct Document {
    const document::DocumentKind& (*kind)();
    const char* number;
    const char* date;
    QList<Line> lines;
};

// Two products over two stores: two lines of one product in one document, a customer's return,
// value-only allowances, a return to the supplier, a shortfall that a receipt fills to exactly 0.
const QList<Document> kDocuments = {
    {document::purchaseKind, "AC1", "2014/01/02", {{"P1", "A1", 10, 7}, {"P1", "A2", 5, 9}, {"P2", "A1", 3, 2}}},
    {document::saleKind, "BC1", "2014/01/03", {{"P1", "A1", 12, 30}, {"P1", "A2", 1, 30}}},
    {document::saleReturnKind, "BD1", "2014/01/04", {{"P1", "A2", 2, 7}}},
    {document::purchaseAllowanceKind, "AF1", "2014/01/05", {{"P1", "A1", 0, 11}}},
    {document::purchaseReturnKind, "AE1", "2014/01/06", {{"P1", "A1", 4, 8}}},
    {document::saleKind, "BC2", "2014/01/07", {{"P2", "A1", 20, 3}}},
    {document::purchaseKind, "AC2", "2014/01/08", {{"P2", "A1", 7, 6}}},
    {document::saleKind, "BC3", "2014/01/09", {{"P2", "A2", 1, 3}}},
    {document::purchaseAllowanceKind, "AF2", "2014/01/10", {{"P2", "A1", 0, 4}}},
};

/// A database with the products, their store openings and the documents stored in `order`.
std::unique_ptr<db::Connection> storedInOrder(const QString& name, const QList<int>& order)
{
    auto c = std::make_unique<db::Connection>(testsupport::embeddedParams(testsupport::upgradedDatabase(name)));
    // The stores the documents move goods in.
    c->exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', 'A1')"));
    c->exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A2', 'A2')"));
    for (const char* p : {"P1", "P2"}) {
        c->exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES (?, ?)"), {p, p});
        c->exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, FIRST_COST, AVG_COST, BEFORE_QTY) VALUES (?, 5, 5, 10)"),
                {p});
        c->exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY) VALUES (?, 'A1', 4)"), {p});
        c->exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY) VALUES (?, 'A2', 6)"), {p});
    }
    for (int i : order) {
        const Document& d = kDocuments[i];
        store(*c, d.kind(), QString::fromLatin1(d.number), QString::fromLatin1(d.date), d.lines);
    }
    return c;
}

QList<int> dateOrder()
{
    QList<int> order;
    for (int i = 0; i < kDocuments.size(); ++i)
        order << i;
    return order;
}

TEST(RecalcAfterSaves, ChangesNothingTheSavesWroteInDateOrder)
{
    const auto db = storedInOrder(QStringLiteral("recalc_after_saves"), dateOrder());
    db::Connection& c = *db;

    const std::string saved = ledger(c).toStdString();
    ASSERT_TRUE(document::recalculateCosts(c));
    EXPECT_EQ(ledger(c).toStdString(), saved);
    // Returns and allowances leave the average to the recalculation: the last row's cost.
    EXPECT_DOUBLE_EQ(c.scalar(QStringLiteral("SELECT AVG_COST FROM PRODUCT2 WHERE PROD_ID = 'P1'")).toDouble(), 4.94);

    // Figures spoiled by hand come back, whether one product or all are walked.
    c.exec(
        QStringLiteral("UPDATE PROD_CHGDATA SET BEFORE_QTY = 99, END_COST = NULL, END_AMT = -1 WHERE PROD_ID = 'P2'"));
    c.exec(QStringLiteral("UPDATE PROD_CHGDATA SET BEFORE_COST = 0 WHERE MASTERBILLID = 'BC1'"));
    // A run stopped at any report, the last one too, leaves every figure as it found it.
    const std::string spoiled = everything(c);
    for (int stopAt = 1;; ++stopAt) {
        int calls = 0;
        if (document::recalculateCosts(c, {}, [&](int, int) { return ++calls < stopAt; }))
            break;
        EXPECT_EQ(everything(c), spoiled) << "stopped at report " << stopAt;
    }
    ASSERT_TRUE(document::recalculateCosts(c, QStringLiteral("P2")));
    ASSERT_TRUE(document::recalculateCosts(c));
    EXPECT_EQ(ledger(c).toStdString(), saved);
}

TEST(RecalcAfterSaves, DocumentsSavedOutOfDateOrderEndWhereDateOrderWould)
{
    const std::string inOrder = ledger(*storedInOrder(QStringLiteral("recalc_in_order"), dateOrder())).toStdString();
    // The first receipt and the filling receipt are entered last, after the rows that follow them:
    // their saves chain the later rows, and the recalculation finds them as it would write them.
    const auto late = storedInOrder(QStringLiteral("recalc_back_dated"), {1, 2, 3, 4, 5, 7, 8, 0, 6});
    EXPECT_EQ(ledger(*late).toStdString(), inOrder);
    ASSERT_TRUE(document::recalculateCosts(*late));
    EXPECT_EQ(ledger(*late).toStdString(), inOrder);
}

/// A step of a worked example: a document saved (new or again) with its lines.
struct Step {
    const document::DocumentKind& (*kind)();
    const char* number;
    const char* date;
    QList<Line> lines;
    bool again = false;
};

/// A ledger row as the example expects it: product, number, quantities before and after, end cost.
struct Row {
    const char *product, *number;
    double beforeQty, endQty, endCost;
};

struct ChainCase {
    const char* name;
    QList<Step> steps;
    QList<Row> rows; ///< in ledger order
};

// Openings are P1 and P2 at 10 units (4 and 6 in two stores) at 5.
const QList<ChainCase> kChainCases = {
    // A receipt edited after a later sale (10 -> 6): the sale counts the 6, and the receipt's row
    // starts from the opening, not from the sale's row.
    {"edited receipt",
     {{document::purchaseKind, "AC1", "2014/01/02", {{"P1", "A1", 10, 5}}},
      {document::saleKind, "BC1", "2014/01/03", {{"P1", "A1", 3, 0}}},
      {document::purchaseKind, "AC1", "2014/01/02", {{"P1", "A1", 6, 14.6}}, true}},
     {{"P1", "AC1", 10, 16, 8.6}, {"P1", "BC1", 16, 13, 8.6}}},
    // The clerk's example: 20 at 60, a receipt of 10 at 72 cut to 6 after a sale of 3 leaves 23 at
    // 62.7692 (1632 / 26).
    {"twenty at sixty",
     {{document::purchaseKind, "AC0", "2014/01/01", {{"P2", "A1", 10, 115}}},
      {document::purchaseKind, "AC1", "2014/01/02", {{"P2", "A1", 10, 72}}},
      {document::saleKind, "BC1", "2014/01/03", {{"P2", "A1", 3, 0}}},
      {document::purchaseKind, "AC1", "2014/01/02", {{"P2", "A1", 6, 72}}, true}},
     {{"P2", "AC0", 10, 20, 60}, {"P2", "AC1", 20, 26, 1632.0 / 26}, {"P2", "BC1", 26, 23, 1632.0 / 26}}},
    // Sales of one day saved in another order than their numbers: one chain in number order.
    {"sales out of number order",
     {{document::saleKind, "BC0003", "2014/01/03", {{"P1", "A1", 3, 0}}},
      {document::saleKind, "BC0002", "2014/01/03", {{"P1", "A1", 3, 0}}},
      {document::saleKind, "BC0004", "2014/01/03", {{"P1", "A1", 3, 0}}},
      {document::purchaseKind, "AC0001", "2014/01/03", {{"P1", "A1", 10, 8}}}},
     {{"P1", "AC0001", 10, 20, 6.5},
      {"P1", "BC0002", 20, 17, 6.5},
      {"P1", "BC0003", 17, 14, 6.5},
      {"P1", "BC0004", 14, 11, 6.5}}},
    // A re-save moving a receipt to a later date: the rows it passes go on without it.
    {"receipt moved later",
     {{document::purchaseKind, "AC1", "2014/01/02", {{"P1", "A1", 10, 8}}},
      {document::saleKind, "BC1", "2014/01/03", {{"P1", "A1", 4, 0}}},
      {document::purchaseKind, "AC1", "2014/01/05", {{"P1", "A1", 10, 8}}, true}},
     {{"P1", "BC1", 10, 6, 5}, {"P1", "AC1", 6, 16, 6.875}}},
};

TEST(LedgerChain, SavesKeepEveryProductsRowsOneChain)
{
    for (const ChainCase& k : kChainCases) {
        SCOPED_TRACE(k.name);
        const auto db = storedInOrder(QStringLiteral("ledger_chain"), {});
        db::Connection& c = *db;
        for (const Step& s : k.steps)
            store(c, s.kind(), QString::fromLatin1(s.number), QString::fromLatin1(s.date), s.lines, !s.again);
        db::Query q(c, QStringLiteral("SELECT PROD_ID, MASTERBILLID, BEFORE_QTY, END_QTY, END_COST FROM PROD_CHGDATA "
                                      "ORDER BY PROD_ID, BILL_DATE, FLAG_ID, MASTERBILLID, KEYINTIME"));
        q.open();
        double lastCost = 0;
        for (const Row& r : k.rows) {
            ASSERT_TRUE(q.next()) << r.number;
            EXPECT_EQ(q.asString(0), QLatin1String(r.product));
            EXPECT_EQ(q.asString(1), QLatin1String(r.number));
            EXPECT_DOUBLE_EQ(q.asFloat(2), r.beforeQty) << r.number;
            EXPECT_DOUBLE_EQ(q.asFloat(3), r.endQty) << r.number;
            EXPECT_NEAR(q.asFloat(4), r.endCost, 1e-9) << r.number;
            lastCost = r.endCost;
        }
        EXPECT_FALSE(q.next());
        q.close();
        EXPECT_NEAR(c.scalar(QStringLiteral("SELECT AVG_COST FROM PRODUCT2 WHERE PROD_ID = ?"), {k.rows.last().product})
                        .toDouble(),
                    lastCost, 1e-9);
        // The recalculation is a repair that finds nothing to do.
        const std::string saved = everything(c);
        ASSERT_TRUE(document::recalculateCosts(c));
        EXPECT_EQ(everything(c), saved);
    }
}

TEST(LedgerChain, ASaveStopsWhereTheRowsComeOutAsStored)
{
    // A back-dated receipt saved again unchanged writes no row after its own, and leaves the newer
    // receipt's price as the last cost; changed, it writes every later row.
    const auto db = storedInOrder(QStringLiteral("ledger_chain_stop"), {});
    db::Connection& c = *db;
    const QList<Step> steps = {{document::purchaseKind, "AC1", "2014/01/02", {{"P1", "A1", 10, 8}}},
                               {document::saleKind, "BC1", "2014/01/03", {{"P1", "A1", 3, 0}}},
                               {document::saleKind, "BC2", "2014/01/04", {{"P1", "A1", 2, 0}}},
                               {document::purchaseKind, "AC2", "2014/01/05", {{"P1", "A1", 5, 9}}}};
    for (const Step& s : steps)
        store(c, s.kind(), QString::fromLatin1(s.number), QString::fromLatin1(s.date), s.lines);
    const auto laterVersions = [&] {
        QStringList v;
        db::Query q(c, QStringLiteral("SELECT MASTERBILLID, RDB$RECORD_VERSION FROM PROD_CHGDATA "
                                      "WHERE MASTERBILLID <> 'AC1' ORDER BY BILL_DATE"));
        q.open();
        while (q.next())
            v << q.asString(0) + QLatin1Char(' ') + q.asString(1);
        return v;
    };
    const auto lastCost = [&] {
        return c.scalar(QStringLiteral("SELECT LAST_COST FROM PRODUCT2 WHERE PROD_ID = 'P1'")).toDouble();
    };
    const QStringList before = laterVersions();
    ASSERT_EQ(before.size(), 3);
    const Step& first = steps.first();
    store(c, first.kind(), QStringLiteral("AC1"), QString::fromLatin1(first.date), first.lines, false);
    EXPECT_EQ(laterVersions(), before);
    EXPECT_DOUBLE_EQ(lastCost(), 9);

    store(c, first.kind(), QStringLiteral("AC1"), QString::fromLatin1(first.date), {{"P1", "A1", 6, 8}}, false);
    const QStringList after = laterVersions();
    ASSERT_EQ(after.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(after[i], before[i]);
    EXPECT_DOUBLE_EQ(lastCost(), 9);
    const std::string saved = everything(c);
    ASSERT_TRUE(document::recalculateCosts(c));
    EXPECT_EQ(everything(c), saved);
}

TEST(LedgerChain, EverySaveOrderOfTheDocumentsIsTheRecalculationsChain)
{
    // Returns, allowances, returns to the supplier and filling to exactly 0, saved in reverse and
    // in a shuffled order: every row written is the one a recalculation would write.
    for (const QList<int>& order : {QList<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}, QList<int>{4, 0, 7, 2, 8, 1, 6, 3, 5}}) {
        const auto db = storedInOrder(QStringLiteral("ledger_chain_orders"), order);
        const std::string saved = everything(*db);
        ASSERT_TRUE(document::recalculateCosts(*db));
        EXPECT_EQ(everything(*db), saved);
    }
}

} // namespace

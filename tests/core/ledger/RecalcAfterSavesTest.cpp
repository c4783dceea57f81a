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
           const QList<Line>& lines)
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
    document::SaveBill(c, {kind, master, detail, nullptr, QStringLiteral("N")}, {});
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
        c->exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, FIRST_COST, BEFORE_QTY) VALUES (?, 5, 10)"), {p});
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
    const auto everything = [&] {
        QStringList v;
        for (const char* sql : {"SELECT * FROM PROD_CHGDATA ORDER BY MASTERBILLID, KEYINTIME",
                                "SELECT PROD_ID, AVG_COST, BEFORE_QTY FROM PRODUCT2 ORDER BY PROD_ID"}) {
            db::Query q(c, QString::fromLatin1(sql));
            q.open();
            while (q.next())
                for (int i = 0; i < q.columnCount(); ++i)
                    v << q.asString(i);
        }
        return v.join('|').toStdString();
    };
    const std::string spoiled = everything();
    for (int stopAt = 1;; ++stopAt) {
        int calls = 0;
        if (document::recalculateCosts(c, {}, [&](int, int) { return ++calls < stopAt; }))
            break;
        EXPECT_EQ(everything(), spoiled) << "stopped at report " << stopAt;
    }
    ASSERT_TRUE(document::recalculateCosts(c, QStringLiteral("P2")));
    ASSERT_TRUE(document::recalculateCosts(c));
    EXPECT_EQ(ledger(c).toStdString(), saved);
}

TEST(RecalcAfterSaves, DocumentsSavedOutOfDateOrderEndWhereDateOrderWould)
{
    const std::string inOrder = ledger(*storedInOrder(QStringLiteral("recalc_in_order"), dateOrder())).toStdString();
    // The first receipt and the filling receipt are entered last, after the rows that follow them.
    const auto late = storedInOrder(QStringLiteral("recalc_back_dated"), {1, 2, 3, 4, 5, 7, 8, 0, 6});
    ASSERT_NE(ledger(*late).toStdString(), inOrder);
    ASSERT_TRUE(document::recalculateCosts(*late));
    EXPECT_EQ(ledger(*late).toStdString(), inOrder);
}

} // namespace

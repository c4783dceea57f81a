// Goods bought in a foreign currency by the real save: the ledger rows and the product's costs are
// in NT$ at the document's rate, the recalculation afterwards finds nothing to change, and rows an
// earlier program wrote in the document's currency are put right by it.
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
#include <tuple>

namespace {

struct Line {
    const char* product;
    double qty, netPrice, packQty = 1;
};

struct Document {
    const document::DocumentKind& (*kind)();
    double rate;
    QList<Line> lines;
};

void store(db::Connection& c, const Document& d)
{
    const document::DocumentKind& kind = d.kind();
    data::Provider provider(&c);
    data::ClientDataSet master, detail;
    for (auto [set, table] : {std::pair{&master, kind.stem + "_MASTER"}, std::pair{&detail, kind.stem + "_DETAIL"}}) {
        set->setProvider(&provider);
        set->setCommandText(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
        set->open();
    }
    const QList<std::pair<QString, QString>> head = {{"MASTERBILLID", kind.kindCode + "1"},
                                                     {"BILL_DATE", "2026/12/01"},
                                                     {"FLAG", kind.name},
                                                     {"FLAG_ID", kind.kindCode},
                                                     {"STOCK_ID", "A1"},
                                                     {"SUPP_CORP_ID", "S01"},
                                                     {"MONEY_ID", "USD"}};
    master.append();
    for (const auto& [f, v] : head)
        master.fieldByName(f)->setAsString(v);
    master.fieldByName(QStringLiteral("MONEY_RATE"))->setAsFloat(d.rate);
    master.post();
    int key = 0;
    for (const Line& l : d.lines) {
        detail.append();
        for (const auto& [f, v] : head)
            detail.fieldByName(f)->setAsString(v);
        detail.fieldByName(QStringLiteral("MONEY_RATE"))->setAsFloat(d.rate);
        detail.fieldByName(QStringLiteral("KEYINTIME"))->setAsString(QStringLiteral("261201-090000 %1").arg(++key));
        for (const char* f : {"PROD_ID", "TEMPPRODID"})
            detail.fieldByName(QLatin1String(f))->setAsString(QString::fromLatin1(l.product));
        detail.fieldByName(QStringLiteral("QTY"))->setAsFloat(l.qty * l.packQty);
        detail.fieldByName(QStringLiteral("PACK_QTY"))->setAsFloat(l.packQty);
        detail.fieldByName(QStringLiteral("NET_PRICE"))->setAsFloat(l.netPrice);
        detail.post();
    }
    document::SaveBill(c, document::DocumentRows{kind, master, detail, nullptr, QStringLiteral("N")}.newUnlessStored(c),
                       {});
}

/// Rows of a statement as text to compare whole.
std::string rows(db::Connection& c, const char* sql)
{
    QStringList v;
    db::Query q(c, QString::fromLatin1(sql));
    q.open();
    while (q.next()) {
        QStringList r;
        for (int i = 0; i < q.columnCount(); ++i) {
            const QVariant x = q.value(i);
            r << (x.isNull()                        ? QStringLiteral("-")
                  : x.typeId() == QMetaType::Double ? QString::number(x.toDouble(), 'g', 12)
                                                    : x.toString().trimmed());
        }
        v << r.join(' ');
    }
    return v.join('\n').toStdString();
}

std::string ledgerRows(db::Connection& c)
{
    return rows(c, "SELECT MASTERBILLID, PROD_ID, NET_PRICE, NET_AMT, COST_AMT, IN_QTY, IN_COST, IN_AMT, BEFORE_QTY, "
                   "BEFORE_COST, END_QTY, END_COST, END_AMT FROM PROD_CHGDATA ORDER BY KEYINTIME");
}

/// The ledger rows and the products' costs.
std::string books(db::Connection& c)
{
    return ledgerRows(c) + "\n" + rows(c, "SELECT PROD_ID, LAST_COST, AVG_COST FROM PRODUCT2 ORDER BY PROD_ID");
}

struct Case {
    const char* name;
    Document document;
    double inAmt[2];   ///< IN_AMT of the document's rows: the line at the rate, in NT$
    double average[2]; ///< AVG_COST of E001 and E002 afterwards
    double lastCost;   ///< LAST_COST of E001 afterwards
};

// E001 starts with 10 at NT$1,600, E002 with 8 at NT$1,100; both last cost NT$1,000.
const Case kCases[] = {
    // (16,000 + 5 x 45 x 31.5) / 15 and (8,800 + 4 x 30 x 31.5) / 12; the last cost is 45 x 31.5.
    {"receipt",
     {document::purchaseKind, 31.5, {{"E001", 5, 45}, {"E002", 4, 30}}},
     {7087.5, 3780},
     {23087.5 / 15, 12580.0 / 12},
     1417.5},
    // A dozen at 540 dollars is 12 units at 1,417.5.
    {"receipt by the dozen",
     {document::purchaseKind, 31.5, {{"E001", 1, 540, 12}}},
     {17010, 0},
     {33010.0 / 22, 1100},
     1417.5},
    // Two back at 45 dollars take out 2,835 of the 16,000; the last cost is a purchase's only.
    {"return to the supplier",
     {document::purchaseReturnKind, 31.5, {{"E001", 2, 45}}},
     {-2835, 0},
     {13165.0 / 8, 1100},
     1000},
    // 100 dollars off lowers the value by 3,150.
    {"allowance", {document::purchaseAllowanceKind, 31.5, {{"E001", 0, 100}}}, {-3150, 0}, {12850.0 / 10, 1100}, 1000},
    // A rate left at 0 is the local currency.
    {"no rate", {document::purchaseKind, 0, {{"E001", 5, 45}}}, {225, 0}, {16225.0 / 15, 1100}, 45},
};

TEST(LocalBooks, ForeignGoodsEnterTheLedgerAndCostsAtTheRateAndTheRecalculationAgrees)
{
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        db::Connection c(testsupport::embeddedParams(
            testsupport::upgradedDatabase(QStringLiteral("localbooks_%1").arg(int(&k - kCases)))));
        c.exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', 'A1')"));
        for (auto [p, qty, cost] : {std::tuple{"E001", 10, 1600}, std::tuple{"E002", 8, 1100}}) {
            c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES (?, ?)"), {p, p});
            c.exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, BEFORE_QTY, FIRST_COST, AVG_COST, LAST_COST) "
                                  "VALUES (?, ?, ?, ?, 1000)"),
                   {p, qty, cost, cost});
            c.exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY) VALUES (?, 'A1', ?)"),
                   {p, qty});
        }
        store(c, k.document);

        for (int i = 0; i < k.document.lines.size(); ++i)
            EXPECT_DOUBLE_EQ(c.scalar(QStringLiteral("SELECT IN_AMT FROM PROD_CHGDATA WHERE PROD_ID = ?"),
                                      {QString::fromLatin1(k.document.lines[i].product)})
                                 .toDouble(),
                             k.inAmt[i]);
        const std::string written = ledgerRows(c);
        const std::string receiptCosts = books(c);
        ASSERT_TRUE(document::recalculateCosts(c));
        EXPECT_EQ(ledgerRows(c), written) << "the recalculation finds the rows as the save wrote them";
        // Returns and allowances leave the average to the recalculation.
        if (k.document.kind == document::purchaseKind) {
            EXPECT_EQ(books(c), receiptCosts);
        }
        const std::string saved = books(c);
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(
                c.scalar(QStringLiteral("SELECT AVG_COST FROM PRODUCT2 WHERE PROD_ID = ?"), {i == 0 ? "E001" : "E002"})
                    .toDouble(),
                k.average[i], 1e-9);
        EXPECT_DOUBLE_EQ(c.scalar(QStringLiteral("SELECT LAST_COST FROM PRODUCT2 WHERE PROD_ID = 'E001'")).toDouble(),
                         k.lastCost);

        // The rows and last cost as an earlier program wrote them, in dollars: the recalculation of
        // the whole ledger or of one product puts them right.
        const double rate = k.document.rate != 0 ? k.document.rate : 1;
        c.exec(QStringLiteral("UPDATE PROD_CHGDATA SET NET_PRICE = NET_PRICE / ?, NET_AMT = NET_AMT / ?, "
                              "COST_AMT = COST_AMT / ?, IN_COST = IN_COST / ?, IN_AMT = IN_AMT / ?, END_COST = 0"),
               {rate, rate, rate, rate, rate});
        if (k.document.kind == document::purchaseKind)
            c.exec(QStringLiteral("UPDATE PRODUCT2 SET LAST_COST = LAST_COST / ? WHERE PROD_ID IN "
                                  "(SELECT PROD_ID FROM PROD_CHGDATA)"),
                   {rate});
        if (rate != 1) {
            ASSERT_NE(books(c), saved);
        }
        ASSERT_TRUE(document::recalculateCosts(c, QStringLiteral("E001")));
        ASSERT_TRUE(document::recalculateCosts(c));
        EXPECT_EQ(books(c), saved);
    }
}

} // namespace

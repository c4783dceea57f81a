#include "core/document/QuantityRecount.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace document {

namespace {

constexpr int kBatch = 500;

QString storeStatement(db::Connection& c)
{
    QString sum = QStringLiteral("COALESCE(A.BEFORE_QTY, 0)");
    for (const StockTerm& t : stockTerms()) {
        const QString& table = t.table;
        const QString& store = t.store;
        // A document kind this database does not hold moves nothing.
        if (!c.tableExists(table) || !c.columnExists(table, store))
            continue;
        sum += QStringLiteral("\n  %1 COALESCE((SELECT SUM(%2) FROM %3 D WHERE D.PROD_ID = A.PROD_ID AND "
                              "D.%4 = A.STOCK_ID%5), 0)")
                   .arg(QChar(t.sign), t.quantity, table, store,
                        t.stockedOnly ? QStringLiteral(" AND D.STK_QTY_YN = 'Y'") : QString());
    }
    return QStringLiteral("UPDATE STORE_QTY A SET NOW_QTY = ") + sum +
           QStringLiteral("\nWHERE A.PROD_ID BETWEEN ? AND ?");
}

} // namespace

const std::vector<StockTerm>& stockTerms()
{
    // The tables and quantities the line triggers move, with the same condition; the recount is
    // their reference, so a recount after any save changes nothing.
    static const std::vector<StockTerm> terms{
        {"PURCHASE_DETAIL", "COALESCE(D.QTY, 0) + COALESCE(D.GIVE_QTY, 0)", '+'},
        {"PURCHASEBK_DETAIL", "COALESCE(D.QTY, 0) + COALESCE(D.GIVE_QTY, 0)", '-'},
        {"OPENPROD_TARSUB", "COALESCE(D.QTY, 0)", '+'},
        {"OPENPROD_SRCSUB", "COALESCE(D.QTY, 0)", '-'},
        {"ASMPROD_TARSUB", "COALESCE(D.QTY, 0)", '+'},
        {"ASMPROD_SRCSUB", "COALESCE(D.QTY, 0)", '-'},
        {"POS_DETAIL", "COALESCE(D.QTY, 0)", '-', "STOCK_ID", true, "SAL_DATE"},
        {"CUSTSALE_DETAIL", "COALESCE(D.QTY, 0) + COALESCE(D.GIVE_QTY, 0)", '-'},
        {"CUSTSALEBK_DETAIL", "COALESCE(D.QTY, 0) + COALESCE(D.GIVE_QTY, 0)", '+'},
        {"STOCKVOID_DETAIL", "COALESCE(D.QTY, 0)", '-'},
        // An adjustment of a product not counted in stock is taken but moves nothing.
        {"CHGQTY_DETAIL", "COALESCE(D.E_QTY, 0)", '+', "STOCK_ID", true},
        {"REWORKORDER_DETAIL", "COALESCE(D.QTY, 0) + COALESCE(D.GIVE_QTY, 0)", '-', "STOCK_ID", true},
        // A transfer's triggers move its quantity from one store to the other; a recount that left
        // them out would send the goods back.
        {"STOCKMOVE_DETAIL", "COALESCE(D.QTY, 0)", '-', "SRC_STOCK_ID"},
        {"STOCKMOVE_DETAIL", "COALESCE(D.QTY, 0)", '+', "TAR_STOCK_ID"},
    };
    return terms;
}

bool recountQuantities(db::Connection& connection, const QString& prodId, const RunProgress& progress)
{
    db::Query stores(connection, storeStatement(connection));
    db::Query totals(
        connection, QStringLiteral("UPDATE PRODUCT2 P SET "
                                   "NOW_QTY = COALESCE((SELECT SUM(S.NOW_QTY) FROM STORE_QTY S WHERE S.PROD_ID = "
                                   "P.PROD_ID), 0), "
                                   "BEFORE_QTY = COALESCE((SELECT SUM(S.BEFORE_QTY) FROM STORE_QTY S WHERE S.PROD_ID = "
                                   "P.PROD_ID), 0) "
                                   "WHERE P.PROD_ID BETWEEN ? AND ?"));
    return runByProductBatches(connection, prodId, kBatch, progress, [&](const QString& first, const QString& last) {
        for (db::Query* q : {&stores, &totals}) {
            q->bind(0, first);
            q->bind(1, last);
            q->exec();
        }
    });
}

} // namespace document

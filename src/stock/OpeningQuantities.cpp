/*
 * Writes a batch of opening figures through three statements built once and bound again for each
 * row. A row first gets its PRODUCT2 and store rows where they are absent, then the quantity and
 * the cost are updated. The commit follows the last row, so an exception on the way skips it.
 */
#include "stock/OpeningQuantities.h"

#include "core/MorvaneDataMod.h"
#include "core/document/StockLedger.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

namespace stock {

void saveOpeningQuantities(db::Connection& connection, const QList<OpeningRow>& rows, bool alsoStdCost,
                           const Author& author, const std::function<void(int done)>& progress)
{
    db::Transaction transaction(connection);
    // RDB$DATABASE is Firebird's one-row system table: the SELECT gives one row to insert, or none
    // when the product already has its PRODUCT2 row. The product code is bound twice, first and
    // last.
    db::Query product(
        connection, QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, PUT_ID, FIRST_COST, STD_COST, AVG_COST, MAVG_COST, "
                                   "LAST_COST, NETAVG_COST, SAFE_DAY, SAFE_QTY, BEFORE_QTY, NOW_QTY, BEFORE_LENDQTY, "
                                   "LENDQTY, P_LOWQTY, P_CHANGE_YN, P_LENGTH, P_WIDTH, P_HEIGHT, CHG_DATETIME, "
                                   "CHG_USER, CHG_HOST, CR_DATETIME, CR_USER, CR_HOST, WUID) "
                                   "SELECT ?, '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'Y', 0, 0, 0, ?, ?, ?, ?, "
                                   "?, ?, ? FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM PRODUCT2 WHERE "
                                   "PROD_ID = ?)"));
    db::Query store(connection,
                    QStringLiteral("UPDATE STORE_QTY SET BEFORE_QTY = ? WHERE STOCK_ID = ? AND PROD_ID = ?"));
    db::Query cost(connection,
                   alsoStdCost ? QStringLiteral("UPDATE PRODUCT2 SET FIRST_COST = ?, STD_COST = ? WHERE PROD_ID = ?")
                               : QStringLiteral("UPDATE PRODUCT2 SET FIRST_COST = ? WHERE PROD_ID = ?"));
    document::StoreRows stores(connection);
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    int done = 0;
    for (const OpeningRow& row : rows) {
        product.bindAll({row.prodId, now, author.user, author.host, now, author.user, author.host,
                         core::TMorvaneDataMod::wuid(), row.prodId});
        product.exec();
        // Must come before the UPDATE below, which would change nothing where the store row is
        // absent.
        stores.ensure(row.prodId, row.stockId);
        store.bindAll({row.beforeQty.value_or(0), row.stockId, row.prodId});
        store.exec();
        // The cost belongs to the product, not the store: with rows for one product in two stores
        // at 10 and 12, the later row leaves 12.
        const double firstCost = row.firstCost.value_or(0);
        cost.bindAll(alsoStdCost ? QVariantList{firstCost, firstCost, row.prodId}
                                 : QVariantList{firstCost, row.prodId});
        cost.exec();
        if (progress)
            progress(++done);
    }
    transaction.commit();
}

} // namespace stock

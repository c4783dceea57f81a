/*
 * Walks product codes in batches: the whole code list is read into memory first, then each batch
 * runs step inside a transaction and reports progress after the commit.
 */
#include "core/document/StockRun.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QStringList>

namespace document {

bool runByProductBatches(db::Connection& connection, const QString& prodId, int batch, const RunProgress& progress,
                         const std::function<void(const QString& first, const QString& last)>& step)
{
    QStringList products;
    {
        db::Query list(connection, prodId.isEmpty() ? QStringLiteral("SELECT DISTINCT PROD_ID FROM PRODUCT ORDER BY 1")
                                                    : QStringLiteral("SELECT PROD_ID FROM PRODUCT WHERE PROD_ID = ?"));
        if (!prodId.isEmpty())
            list.bind(0, prodId);
        list.open();
        while (list.next())
            products.append(list.asString(0));
    }
    for (qsizetype first = 0; first < products.size(); first += batch) {
        // Index of the batch's last product: 5 products in batches of 2 give 0 to 1, 2 to 3 and 4
        // to 4.
        const qsizetype last = std::min<qsizetype>(first + batch, products.size()) - 1;
        db::Transaction transaction(connection);
        step(products[first], products[last]);
        transaction.commit();
        // Progress is asked after the commit, so a stop after the last batch still returns true:
        // nothing was left to do.
        if (progress && !progress(int(last + 1), int(products.size())))
            return last + 1 == products.size();
    }
    return true;
}

} // namespace document

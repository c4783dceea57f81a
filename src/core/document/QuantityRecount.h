#pragma once

#include "core/document/StockRun.h"

#include <QString>
#include <vector>

namespace db {
class Connection;
}

namespace document {

/// One way a line table moves the quantity on hand: the line's quantity (an expression on the
/// alias D) leaves (-) or reaches (+) the store named by `store`. Every count of stock (the recount,
/// the stock reports) reads this one list.
struct StockTerm {
    QString table;
    QString quantity;
    char sign;
    QString store = QStringLiteral("STOCK_ID");
    /// Only lines marked as counted in stock move it, as the table's triggers decide.
    bool stockedOnly = false;
    QString date = QStringLiteral("BILL_DATE");
};
const std::vector<StockTerm>& stockTerms();

/// Rebuilds the on-hand quantities from the opening quantities and every stock-moving line, as
/// the line triggers move them: each store row's NOW_QTY is its BEFORE_QTY plus the lines of its
/// product and store (receipts, returns, work orders, sales, point-of-sale, scrapping,
/// adjustments, transfers out of and into the store), an empty quantity counting as 0; then each
/// product's NOW_QTY and BEFORE_QTY are the sums of its stores. Loans are not counted. Products go in batches that
/// commit on their own, so a stop never leaves a product half counted. `prodId` empty: every product. Returns false
/// when `progress` stopped the run.
bool recountQuantities(db::Connection& connection, const QString& prodId = {}, const RunProgress& progress = {});

} // namespace document

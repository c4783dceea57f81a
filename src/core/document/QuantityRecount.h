#pragma once

#include "core/document/StockRun.h"

#include <QString>

namespace db {
class Connection;
}

namespace document {

/// Rebuilds the on-hand quantities from the opening quantities and every stock-moving line, as
/// the line triggers move them: each store row's NOW_QTY is its BEFORE_QTY plus the lines of its
/// product and store (receipts, returns, work orders, sales, point-of-sale, scrapping,
/// adjustments, transfers out of and into the store), an empty quantity counting as 0; then each
/// product's NOW_QTY and BEFORE_QTY are the sums of its stores. Loans are not counted. Products go in batches that
/// commit on their own, so a stop never leaves a product half counted. `prodId` empty: every product. Returns false
/// when `progress` stopped the run.
bool recountQuantities(db::Connection& connection, const QString& prodId = {}, const RunProgress& progress = {});

} // namespace document

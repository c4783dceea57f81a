#pragma once

#include "core/document/StockLedger.h"
#include "core/document/StockRun.h"

#include <QString>
#include <map>

namespace db {
class Connection;
}

namespace document {

/// Walks the stock ledger again in ledger order (date, kind code, number, line) from each product's
/// opening quantity (the sum of its stores') and opening cost, and rewrites every row's before,
/// end and outgoing or change cost, then the product's AVG_COST. Rows of the kinds that bring
/// goods in ("EA", "AC", "AE", "AF", "AI", "AJ") average what comes in; a row that brings the
/// quantity to exactly 0 keeps the cost before it, as the saves do. The walk runs in the server:
/// one sorted pass over the rows, then one pass in storage order that writes only the rows whose
/// figures change, then the product's AVG_COST and its LAST_COST, the local price of its newest
/// goods-receipt line priced above nothing (a product without one keeps its own). Before the walk,
/// the rows of foreign-currency receipts, returns and allowances get their document lines' amounts
/// at the rate, as the saves now write them. The run is one transaction, so a stop or an error
/// writes nothing.
/// `prodId` empty: every product. `progress` counts ledger rows, each once walked and once written
/// (the total is twice the rows). Returns false when `progress` stopped the run.
bool recalculateCosts(db::Connection& connection, const QString& prodId = {}, const RunProgress& progress = {});

/// Chains again, inside the caller's transaction (which holds the products' rows), each product's
/// ledger rows from the place of the document (`flagId`, `number`) on the product's earliest date
/// in `dates` (product -> dates): from the latest row before that place, every row from there on,
/// the document's own among them, by the recalculation's rules, and the product's AVG_COST is the
/// last row's end cost. Past the document's own rows, the first row that comes out as stored ends
/// the walk, as every committed chain is whole. A save or delete calls it after writing or removing its rows, so that
/// rows dated after a back-dated change, or saved by a colleague a moment before, follow it. The product's LAST_COST
/// becomes the recalculation's in the same write when the document is a goods receipt (or the walk meets a later one),
/// so that an older receipt saved again, or the newest one deleted, leaves the newest receipt's price.
void chainFrom(db::Connection& connection, const QString& flagId, const QString& number,
               const std::map<QString, ChainDates>& dates);
/// Prepares the chaining statement now, before the rows a save moves are taken.
void prepareChain(db::Connection& connection);

} // namespace document

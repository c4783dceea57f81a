#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace db {
class Connection;
}

namespace stock {

/// One product's opening figures in one store as the batch entry holds them; an empty cell is
/// no value.
struct OpeningRow {
    QString stockId;
    QString prodId;
    std::optional<double> beforeQty;
    std::optional<double> firstCost;
};

/// Who writes: the audit columns of a PRODUCT2 row the batch has to create.
struct Author {
    QString user;
    QString host;
};

/// Writes the opening quantity of each row's store row and its product's opening cost (and
/// standard cost with `alsoStdCost`), all in one transaction; an empty cell writes 0. A product
/// without a PRODUCT2 row gets one first, with zero costs and quantities, and one without a row
/// in the store gets that. On-hand quantities and
/// the ledger are left to the recount and the recalculation. `progress` is told each row done.
void saveOpeningQuantities(db::Connection& connection, const QList<OpeningRow>& rows, bool alsoStdCost,
                           const Author& author, const std::function<void(int done)>& progress = {});

} // namespace stock

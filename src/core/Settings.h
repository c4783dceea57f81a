#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace core {

/// PARAM_VALUE of the setting with that key; empty when there is no such row.
QString LoadParam(db::Connection& connection, const QString& key);

/// Reads every program-wide setting into the variables of Globals.h and chooses the display
/// formats. Runs after each connect, so a changed setting takes effect at the next connect.
void loadSettings(db::Connection& connection);

/// "#,##0" ... "#,##0.00000" for 0 to 5 decimals; empty for any other count.
QString decimalsFormat(int decimals);

/// Deletes stock-ledger rows of stock adjustments ("EB") whose adjustment document is gone.
/// Returns the number of rows removed.
int removeOrphanAdjustmentRows(db::Connection& connection);

} // namespace core

#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace core {

/// Draws the next document number of a kind for a date: kind code + "YYYYMMDD" + the day's
/// counter with at least four digits (BC201404210007). The counter table (for example
/// "CUSTSALE_NUM") is advanced and read in one statement that commits on its own, even when the
/// connection is inside a transaction, so two users never draw the same number and a rolled-back
/// save does not hand its number out again.
QString GetMaxBillID(db::Connection& connection, const QString& counterTable, const QString& billDate,
                     const QString& kindCode);

/// The counter part alone (1 for the first document of a day).
int drawCounter(db::Connection& connection, const QString& counterTable, const QString& billDate);

} // namespace core

#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace core {

/// Which rows the second pass of the spread takes: the purchase side settles goods receipts and
/// cost documents, the sales side sales only.
enum class SettleSide { Payment, Receipt };

/// A kind of document a payment's (PAY_SUB) or receipt's (REC_SUB) row settles, by its FLAG_MARK:
/// the table it lives in, and whether settling it lowers its paid amount (returns and allowances,
/// whose open amounts run the other way) or raises it (goods and costs). The database's settlement
/// triggers, the settlement statements and the spread all read this one list.
struct SettledKind {
    const char* mark;
    const char* table;
    bool lowersPaid;
};

/// The kinds of a side in the order their open documents are listed.
const std::vector<SettledKind>& settledKinds(SettleSide side);

/// The table of a side's settlement rows: PAY_SUB or REC_SUB.
QString settlementRowsTable(SettleSide side);

/// Whether the database holds a table; every table when not given.
using TablePresent = std::function<bool(const QString& table)>;

/// The body (BEGIN ... END) of the trigger by which a settlement row (`row` "NEW" or "OLD") moves
/// its document's open amount into its paid amount; `reverse` takes a row's effect back. A kind
/// whose table the database lacks (an edition without it) is left out.
QString settlementTriggerBody(SettleSide side, const char* row, bool reverse, const TablePresent& present = {});

/// A trigger of a side's settlement rows as the database holds it.
struct SettlementTrigger {
    QString name;
    QString table;
    QString event; ///< "AFTER INSERT", "BEFORE DELETE"
    int type = 0;  ///< RDB$TRIGGER_TYPE of that event
    QString body;  ///< "AS" to the final "END"
};

/// The two triggers of a side: a row's insert settles, its delete takes that back.
std::vector<SettlementTrigger> settlementTriggers(SettleSide side, const TablePresent& present = {});

} // namespace core

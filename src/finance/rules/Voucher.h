#pragma once

#include "finance/rules/Ledger.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace db {
class Connection;
}

namespace finance {

/// The stored columns of a voucher's header and lines, in the order the save writes them.
const QStringList& voucherMasterColumns();
const QStringList& voucherLineColumns();

/// The header table of the documents of a source kind a voucher can be made from; empty for a
/// kind that has none. Table names come from this fixed list only, never from the database.
QString voucherSourceTable(const QString& kindCode);
/// The column that numbers a source kind's documents in that table (a cheque is known by its number).
QString voucherSourceKey(const QString& kindCode);

/// The newest documents of a source kind that no voucher of that kind names yet, at most `limit`.
QStringList unvouchedSources(db::Connection& connection, const QString& kindCode, int limit = 500);

/// The hidden cash line of a cash voucher as stored: from the header's values (number, date,
/// currency, department, level, audit columns), the cash account and the lines' count.
QVariantMap cashLineRow(const QVariantMap& header, const CashLine& line, const QString& cashAccount,
                        const QString& keyInTime);

} // namespace finance

#pragma once

#include "core/Globals.h"

#include <QString>
#include <cmath>

// Inline, so that the upgrade's and the look-ups' statements share it without linking the core.
namespace core {

/// Amounts of a document are in its currency; the stock ledger, the products' costs and the
/// vouchers are in the local one. The document's rate (MONEY_RATE) turns one into the other, and a
/// rate that is empty or 0 counts as 1: the document is in the local currency.
inline double localRate(double rate)
{
    return rate == 0 || !std::isfinite(rate) ? 1 : rate;
}

/// Whether an amount in the currency `moneyId` is foreign to a firm whose books are in `homeId`. An
/// amount without a currency is the firm's own. Its rate says nothing here: a dollar document may be
/// typed at 1 and still keeps its cents.
inline bool isForeignMoney(const QString& moneyId, const QString& homeId)
{
    const QString id = moneyId.trimmed();
    return !id.isEmpty() && id != homeId.trimmed();
}

/// The firm's own currency, that of its books: the setting main_money_id; a database without it keeps
/// its books in the currency it was first made with.
inline QString homeMoneyId()
{
    return sMain_money_id.isEmpty() ? QStringLiteral("NTD") : sMain_money_id;
}

/// isForeignMoney against the firm's own currency.
inline bool isForeignMoney(const QString& moneyId)
{
    return isForeignMoney(moneyId, homeMoneyId());
}

/// What a document's price of one entered unit (a pack of `pack` base units) makes one base unit
/// cost in the local currency: price x rate / pack, in this order, as the SQL below computes it, so
/// that the save and the statements over stored lines arrive at the same double.
inline double localUnitPrice(double price, double rate, double pack = 1)
{
    return price * localRate(rate) / pack;
}

/// The rate of a row as SQL: `rateColumn` (an expression) with empty and 0 as 1.
inline QString localRateSql(const QString& rateColumn)
{
    return QStringLiteral("COALESCE(NULLIF(%1, 0), 1)").arg(rateColumn);
}

/// An amount of a row in the local currency as SQL: `amount` (an expression) at the rate `rateColumn`.
inline QString localAmountSql(const QString& amount, const QString& rateColumn)
{
    return QStringLiteral("%1 * %2").arg(amount, localRateSql(rateColumn));
}

/// localAmountSql for an amount booked at `decimals`: a converted amount rounded there, as the vouchers
/// book it, so that figures summed over documents add up as the books do; one in the local currency
/// stays as stored.
inline QString localAmountSql(const QString& amount, const QString& rateColumn, int decimals)
{
    return QStringLiteral("IIF(%1 = 1, %2, ROUND(%2 * %1, %3))").arg(localRateSql(rateColumn), amount).arg(decimals);
}

/// localUnitPrice as SQL over expressions for the price, the rate column and the pack quantity; the
/// pack expression decides itself what a pack of 0 gives.
inline QString localUnitPriceSql(const QString& price, const QString& rateColumn, const QString& pack)
{
    return QStringLiteral("%1 * %2 / %3").arg(price, localRateSql(rateColumn), pack);
}

} // namespace core

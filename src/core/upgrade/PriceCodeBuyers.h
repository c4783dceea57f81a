#pragma once

#include "core/LocalMoney.h"

#include <QString>

namespace core::upgrade {

/// The bit of a customer in a code's set of buyers (`PRICE_CODE.SOLD_TO`), as SQL over `customer`:
/// one of 61 by a hash of its code without trailing blanks, which no comparison counts. The code
/// table's triggers set it and the sale price tests it, so both must compute it alike.
inline QString buyerBit(const QString& customer)
{
    return QStringLiteral("BIN_SHL(CAST(1 AS BIGINT), MOD(HASH(TRIM(TRAILING FROM %1)), 61))").arg(customer);
}

/// What one base unit of a purchase line cost, untaxed and in the local currency, as SQL over the
/// line's columns (`prefix` names its table, "pd." or empty): the margin's cost basis. A line stored
/// before the untaxed price was kept counts its price as it is; a pack quantity of 0 gives none.
inline QString unitBuyCost(const QString& prefix)
{
    return localUnitPriceSql(QStringLiteral("COALESCE(%1NET_PRICE, %1V_PRICE)").arg(prefix),
                             prefix + QStringLiteral("MONEY_RATE"),
                             QStringLiteral("NULLIF(%1PACK_QTY, 0)").arg(prefix));
}

} // namespace core::upgrade

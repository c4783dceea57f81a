#pragma once

#include <QDate>
#include <QString>

namespace masterdata {

/// Customer orders that no sale names as its source, by order number. NOT EXISTS rather than
/// NOT IN: a sale without a source has a NULL SOURCE_ID, which would empty a NOT IN list.
QString openOrdersSql();

/// Work-order lines that no sales line carries (the workshop edition), newest order first.
QString openWorkOrdersSql();

/// At most 100 products whose safety quantity exceeds the current one, by code.
QString lowStockSql();

/// The customers' to-dos dated :D_FROM to :D_TO ("YYYY/MM/DD" text, inclusive), by date.
QString toDoSql();

/// The date text the database stores: "YYYY/MM/DD".
QString dateText(const QDate& date);

} // namespace masterdata

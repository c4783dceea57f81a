#pragma once

// Contains-searches narrowed by the search-gram table where the database covers the column.

#include "core/search/GramRules.h"
#include "platform/db/Conditions.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace db {
class Connection;
}

namespace core {

/// The keys of the rows of `table` whose `column` may hold every text of `pieces` (each is a
/// necessary part of what is sought; the caller's LIKE makes the answer exact). Nothing when the
/// database does not cover the column, or every pair of some piece is too common to narrow the
/// search: reading the table is then no slower.
std::optional<QStringList> gramCandidates(db::Connection& connection, const QString& table, const QString& column,
                                          const QStringList& pieces);

/// A contains-search narrowed by the grams.
struct GramNarrowing {
    QString condition; ///< "KEY IN (...)", the keys bound through `bind`; empty where `none`
    QString order;     ///< the column's order as an expression, so that the server sorts the few rows
                       ///< instead of walking the column's whole index in order
    bool none = false; ///< no row holds the text: the search reads nothing
};

/// The narrowing of a search for rows whose `column` holds `text` anywhere, or nothing when the
/// grams cannot narrow it (the plain search then stands alone).
std::optional<GramNarrowing> narrowContains(db::Connection& connection, const QString& table, const QString& column,
                                            const QString& text, const db::BindValue& bind);
/// The same for rows whose `column` holds every one of `pieces`.
std::optional<GramNarrowing> narrowContains(db::Connection& connection, const QString& table, const QString& column,
                                            const QStringList& pieces, const db::BindValue& bind);

/// A list's quick filter: the rows whose column holds `text` anywhere, narrowed by the grams where
/// they can. `columnSql` is the column as the statement names it (an identifier, or a cast of it).
struct ContainsFilter {
    QString where;
    QList<QPair<QString, QVariant>> params;
    QString order;     ///< the order expression the narrowing needs, empty for the column's own
    bool none = false; ///< the grams show no row holds the text: the list reads nothing (FIRST 0)
};
ContainsFilter containsFilter(db::Connection& connection, const QString& table, const QString& column,
                              const QString& columnSql, const QString& text);

} // namespace core

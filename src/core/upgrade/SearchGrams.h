#pragma once

// The search-gram table: every pair of neighbouring characters (and the last character alone) of
// the list texts a clerk searches inside, with the key of the row that holds it. A search for a
// word inside a name reads the rows holding the word's pairs instead of every row of the table.
// Triggers keep it in the writing transaction; the upgrade fills it for rows written before.

#include "platform/db/Conditions.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace core {

class Catalogue;

/// A text column the table covers; its rows are found again by `key`.
struct GramColumn {
    QString table;
    QString column;
    QString key;
    int field = 0; ///< the number that stands for the column in the table
};

/// The column's entry when the rules cover it (names upper-case as the catalogue spells them).
std::optional<GramColumn> gramColumn(const QString& table, const QString& column);

/// The covered columns the catalogue holds: base tables with the key and a text column of the rule.
std::vector<GramColumn> gramColumns(const Catalogue& catalogue);

/// Runs `exec` on each statement that makes the table's rows again from the covered columns, one
/// statement per column as a bulk load would, and records which columns the rows stand for. The
/// caller holds the transaction; `onColumn` is told each column before its statement.
using GramExec = std::function<void(const QString& sql, const QVariantList& values)>;
void fillSearchGrams(const std::vector<GramColumn>& columns, const GramExec& exec,
                     const std::function<void(const GramColumn&)>& onColumn = {});

/// The keys of the rows of `table` whose `column` may hold every text of `pieces` (each is a
/// necessary part of what is sought; the caller's LIKE makes the answer exact). Nothing when the
/// database does not cover the column, or every pair of some piece is too common to narrow the
/// search: reading the table is then no slower.
std::optional<QStringList> gramCandidates(db::Connection& connection, const QString& table, const QString& column,
                                          const QStringList& pieces);

/// A contains-search narrowed by the grams.
struct GramNarrowing {
    QString condition; ///< "KEY IN (...)", the keys bound through `bind`
    QString order;     ///< the column's order as an expression, so that the server sorts the few rows
                       ///< instead of walking the column's whole index in order
};

/// The narrowing of a search for rows whose `column` holds `text` anywhere, or nothing when the
/// grams cannot narrow it (the plain search then stands alone).
std::optional<GramNarrowing> narrowContains(db::Connection& connection, const QString& table, const QString& column,
                                            const QString& text, const db::BindValue& bind);

/// A list's quick filter: the rows whose column holds `text` anywhere, narrowed by the grams where
/// they can. `columnSql` is the column as the statement names it (an identifier, or a cast of it).
struct ContainsFilter {
    QString where;
    QList<QPair<QString, QVariant>> params;
    QString order; ///< the order expression the narrowing needs, empty for the column's own
};
ContainsFilter containsFilter(db::Connection& connection, const QString& table, const QString& column,
                              const QString& columnSql, const QString& text);

} // namespace core

#pragma once

// The search-gram table: every pair of neighbouring characters (and the last character alone) of
// the list texts a clerk searches inside, with the key of the row that holds it. A search for a
// word inside a name reads the rows holding the word's pairs instead of every row of the table.
// These rules say which columns it covers; the upgrade makes the table and its triggers from them.

#include <QSet>
#include <QString>
#include <optional>

namespace core {

/// A pair this common narrows nothing: the plain search reads the table as fast as the keys would.
/// The fill keeps no rows for such pairs, only the pair itself as common. The keys also travel as
/// bound values, which must fit one message.
constexpr int kMostGramKeys = 256;

/// A text column the table covers; its rows are found again by `key`.
struct GramColumn {
    QString table;
    QString column;
    QString key;
    int field = 0; ///< the number that stands for the column in the table
};

/// The column's entry when the rules cover it (names upper-case as the catalogue spells them).
std::optional<GramColumn> gramColumn(const QString& table, const QString& column);

/// The names of the columns the rules cover, in whichever tables hold them.
QSet<QString> gramRuleColumnNames();

} // namespace core

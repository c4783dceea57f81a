#pragma once

// The search-gram table: every pair of neighbouring characters (and the last character alone) of
// the list texts a clerk searches inside, with the key of the row that holds it. A search for a
// word inside a name reads the rows holding the word's pairs instead of every row of the table.
// Triggers keep it in the writing transaction; the upgrade fills it for rows written before. The
// searches that read it are in core/search.

#include "core/search/GramRules.h"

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

/// The covered columns the catalogue holds: base tables with the key and a text column of the rule.
std::vector<GramColumn> gramColumns(const Catalogue& catalogue);

/// Runs `exec` on each statement that makes the table's rows again from the covered columns, one
/// statement per column as a bulk load would, and records which columns the rows stand for. The
/// caller holds the transaction; `onColumn` is told each column before its statement.
using GramExec = std::function<void(const QString& sql, const QVariantList& values)>;
void fillSearchGrams(const std::vector<GramColumn>& columns, const GramExec& exec,
                     const std::function<void(const GramColumn&)>& onColumn = {});

} // namespace core

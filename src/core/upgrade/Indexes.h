#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace core {

/// An index the program ships: not unique, ascending.
struct IndexDef {
    QString name;
    QString table;
    QStringList columns;
};

/// The tune-up's indexes in the order it tests them.
const std::vector<IndexDef>& tuneUpIndexes();

/// Indexes named here besides the tune-up's: sort and search columns of the lists.
const std::vector<IndexDef>& listIndexes();

/// Columns that look-ups, triggers and line queries find rows by, in every table that has them:
/// each such table gets an index that starts with the column.
const QStringList& lookupColumns();

} // namespace core

#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace core {

/// An index the program ships: not unique, ascending unless said.
struct IndexDef {
    QString name;
    QString table;
    QStringList columns;
    bool descending = false;
};

/// The tune-up's indexes in the order it tests them.
const std::vector<IndexDef>& tuneUpIndexes();

/// Indexes named here besides the tune-up's: sort and search columns of the lists, and the stock
/// ledger's look-ups, which a database made by an older version lacks.
const std::vector<IndexDef>& listIndexes();

/// Descending indexes of the sale price look-up: a product's newest purchase and a customer's
/// newest sale of a code are the first entry of a walk, however long their history.
const std::vector<IndexDef>& priceIndexes();

/// Columns a document list shows: every "_MASTER" table that has one gets an index that starts
/// with it, so that the list's sort and quick search read its first screen, not the whole table.
const QStringList& documentListColumns();

/// Columns that look-ups, triggers and line queries find rows by, in every table that has them:
/// each such table gets an index that starts with the column.
const QStringList& lookupColumns();

} // namespace core

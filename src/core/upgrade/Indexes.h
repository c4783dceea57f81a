#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace core {

/// An index the program ships: not unique, ascending unless said; on `expression` instead of
/// columns where one is given (the columns then name what the expression reads).
struct IndexDef {
    QString name;
    QString table;
    QStringList columns;
    bool descending = false;
    QString expression;
};

/// The tune-up's indexes in the order it tests them.
const std::vector<IndexDef>& tuneUpIndexes();

/// Indexes named here besides the tune-up's: sort and search columns of the lists, and the stock
/// ledger's look-ups, which a database made by an older version lacks.
const std::vector<IndexDef>& listIndexes();

/// Descending indexes of the sale price look-up: a product's newest purchase and a customer's
/// newest sale of a code are the first entry of a walk, however long their history.
const std::vector<IndexDef>& priceIndexes();

/// A document's date while it is open (its SURPLUS not 0), else NULL: compared with a date, it
/// finds the open documents up to it through the masters' open-documents index when `dateColumn`
/// is BILL_DATE or ACC_DATE, however many settled ones lie beside them. The statement must name the
/// columns without a table alias, as the index does.
QString openDocumentDate(const QString& dateColumn = QStringLiteral("BILL_DATE"));

/// The document masters' open-documents indexes, on openDocumentDate() of BILL_DATE and of ACC_DATE.
const std::vector<IndexDef>& openDocumentIndexes();

/// The document masters' indexes on ACC_DATE, the period of a balance report by 帳款日期.
const std::vector<IndexDef>& accountDateIndexes();

/// A product's code while its quantity is under its safety quantity, else NULL: compared with '' and
/// ordered by, it reads the products short of stock in code order through their own index, however
/// large the catalogue.
QString shortOfStockCode();

/// Every index on an expression: the open documents' and the products' short of stock.
std::vector<IndexDef> expressionIndexes();

/// The orders a list offers: the table it browses, its key and the columns a clerk may sort it by.
/// A list sorted by a column is ordered by that column and then the key, ascending; an index that
/// starts with the two serves the order, so the first screen is read without sorting the table.
/// The table "*_MASTER" stands for every document master; a table names its own list.
struct ListSort {
    QString table;
    QString key;
    QStringList columns;
};

/// Every list's offered orders.
const std::vector<ListSort>& listSorts();

/// The columns a list of `table` keyed by `key` may be sorted by: the key and its listed columns.
QStringList sortColumns(const QString& table, const QString& key);

/// The ORDER BY of a list sorted by `column`: the column, then the key unless it is the key.
QString sortOrder(const QString& column, const QString& key);

/// Columns that look-ups, triggers and line queries find rows by, in every table that has them:
/// each such table gets an index that starts with the column.
const QStringList& lookupColumns();

} // namespace core

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace db {
class Connection;
}

namespace masterdata {

struct Store {
    QString id;
    QString name;
};

/// Every store of STOCK_ITEM by code.
QList<Store> readStores(db::Connection& connection);

/// How a condition compares: "完全" whole value, "字首" prefix, "其中有" contained.
enum class MatchMode { Whole = 0, Prefix = 1, Contains = 2 };

/// One condition of the stock overview: a product column compared with a value.
struct StockCondition {
    QString join;   ///< "WHERE", "AND" or "OR"
    QString column; ///< a product column's field name
    QString displayName;
    bool equals = false; ///< " = " rather than " like "
    QString value;       ///< compared as is: the keyword with its wildcards

    /// A condition from the user's inputs: the match mode puts the wildcards around the keyword.
    static StockCondition make(const QString& join, const QString& column, const QString& displayName, MatchMode mode,
                               const QString& keyword);
    /// " = " or " like ".
    QString op() const;
    /// The value as the user reads it, in single quotes.
    QString shownValue() const;
};

/// A result column: field name, title and width (0 hides it).
struct StockColumn {
    QString field;
    QString title;
    int width = 0;
};

/// The statement of the stock overview with its parameters and the result columns.
struct StockQuery {
    QString sql;
    QList<std::pair<QString, QVariant>> params;
    QList<StockColumn> columns;
};

/// Products that have a cost record, each with its quantity in every store ("<store>_QTY", empty
/// without a STORE_QTY row) and its total, by code. Conditions narrow the products; their columns
/// must be plain names (they come from the product set's fields) and their keywords are bound.
/// `tail` is the caller's own text after the conditions (" ORDER BY PROD_ID").
StockQuery buildStockQuery(const QList<Store>& stores, const QList<StockCondition>& conditions,
                           const QString& tail = {});

/// The alias of a store's quantity column.
QString storeColumn(const QString& storeId);

} // namespace masterdata

/*
 * Builds the statement that lists products with their quantity in each store, along with its
 * parameters and grid columns. The stores read first become one subquery column apiece, and the
 * user's conditions become a joined subquery that narrows the products. Store codes and keywords
 * travel as parameters; column names and aliases cannot, so they are checked or quoted instead.
 * Nothing is run here except the reading of the stores.
 */
#include "masterdata/StockOverview.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace masterdata {

// The order by code carries through to the order of the store columns in the overview.
QList<Store> readStores(db::Connection& connection)
{
    db::Query q(connection, QStringLiteral("SELECT STOCK_ID, STOCK_NAME FROM STOCK_ITEM ORDER BY STOCK_ID"));
    q.open();
    QList<Store> stores;
    while (q.next())
        stores.append({q.asString(0), q.asString(1)});
    return stores;
}

// The keyword "AB" becomes "AB" for Whole, "AB%" for Prefix and "%AB%" for Contains; only Whole
// compares with equals.
StockCondition StockCondition::make(const QString& join, const QString& column, const QString& displayName,
                                    MatchMode mode, const QString& keyword)
{
    StockCondition c{join, column, displayName, mode == MatchMode::Whole, keyword};
    if (mode == MatchMode::Prefix)
        c.value = keyword + QLatin1Char('%');
    else if (mode == MatchMode::Contains)
        c.value = QLatin1Char('%') + keyword + QLatin1Char('%');
    return c;
}

// The surrounding spaces matter, as the text is set directly between the column name and the CAST.
QString StockCondition::op() const
{
    return equals ? QStringLiteral(" = ") : QStringLiteral(" like ");
}

// For display only; the statement binds the bare value.
QString StockCondition::shownValue() const
{
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Serves as both the SQL alias and the grid's field name, which have to agree for the column to
// find its data.
QString storeColumn(const QString& storeId)
{
    return storeId + QStringLiteral("_QTY");
}

namespace {

// Doubles inner quotes, the SQL way to keep them inside a quoted name: A"B becomes "A""B".
QString quotedAlias(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Accepts PROD_NAME but not an empty name, a leading digit or a dotted name such as B.PROD_NAME.
bool plainName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch();
}

} // namespace

// SQL columns, grid columns and parameters are appended side by side and must stay in step.
// Without conditions the narrowing join is left out and the tail is not used.
StockQuery buildStockQuery(const QList<Store>& stores, const QList<StockCondition>& conditions, const QString& tail)
{
    StockQuery q;
    QStringList lines;
    lines << QStringLiteral("SELECT A.PROD_ID, B.PROD_NAME, B.PROD_BARCODE, A.BEFORE_QTY,");
    q.columns << StockColumn{QStringLiteral("PROD_ID"), QStringLiteral("商品編號"), 110}
              << StockColumn{QStringLiteral("PROD_NAME"), QStringLiteral("商品名稱"), 250}
              << StockColumn{QStringLiteral("PROD_BARCODE"), QStringLiteral("商品條碼"), 110}
              << StockColumn{QStringLiteral("BEFORE_QTY"), QStringLiteral("期初數量"), 0};
    // Each subquery must yield at most one row, so it relies on a single STORE_QTY row per product
    // and store.
    for (int i = 0; i < stores.size(); ++i) {
        const QString param = QStringLiteral("S%1").arg(i + 1);
        // A store code need not be a valid name, so its column alias is quoted.
        lines << QStringLiteral("(SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = A.PROD_ID AND STOCK_ID = :%1) AS %2,")
                     .arg(param, quotedAlias(storeColumn(stores[i].id)));
        q.params.append({param, stores[i].id});
        q.columns << StockColumn{storeColumn(stores[i].id), stores[i].name + QStringLiteral("數量"), 80};
    }
    lines << QStringLiteral(" A.NOW_QTY");
    q.columns << StockColumn{QStringLiteral("NOW_QTY"), QStringLiteral("現有數量"), 80};
    lines << QStringLiteral(" FROM PRODUCT2 A INNER JOIN PRODUCT B ON A.PROD_ID = B.PROD_ID");
    if (!conditions.isEmpty()) {
        // The chosen products drive the join: as an IN test the server would probe the narrowing
        // once for every cost record of the catalogue.
        QString where = QStringLiteral(" INNER JOIN (SELECT DISTINCT PROD_ID FROM PRODUCT");
        // Conditions are chained without brackets, so AND binds before OR: a OR b AND c means a OR
        // (b AND c).
        for (int i = 0; i < conditions.size(); ++i) {
            const StockCondition& c = conditions[i];
            if (!plainName(c.column))
                throw platform::Error(QStringLiteral("Invalid column name: ") + c.column);
            // The first condition always opens the WHERE, whatever join it was added with.
            const QString join = i == 0
                                     ? QStringLiteral("WHERE")
                                     : (c.join == QLatin1String("OR") ? QStringLiteral("OR") : QStringLiteral("AND"));
            // The V prefix keeps these names apart from the stores' S1, S2 and so on.
            const QString param = QStringLiteral("V%1").arg(i + 1);
            where += QStringLiteral(" %1 %2%3CAST(:%4 AS VARCHAR(200))").arg(join, c.column, c.op(), param);
            q.params.append({param, c.value});
        }
        where += QLatin1Char(' ') + tail + QStringLiteral(" ) C ON C.PROD_ID = A.PROD_ID");
        lines << where;
    }
    lines << QStringLiteral(" ORDER BY A.PROD_ID");
    q.sql = lines.join(QLatin1Char('\n'));
    return q;
}

} // namespace masterdata

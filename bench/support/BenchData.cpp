/*
 * Makes the fixed-prefix codes that number the benchmark rows, and refreshes index statistics. The
 * pad width is a minimum: prodId(42) gives "P00042", while prodId(123456) keeps all its digits as
 * "P123456".
 */
#include "BenchData.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QStringList>

namespace benchdata {

QString prodId(int n)
{
    return QStringLiteral("P%1").arg(n, 5, 10, QLatin1Char('0'));
}

QString barcode(int n)
{
    return QStringLiteral("471%1").arg(n, 7, 10, QLatin1Char('0'));
}

QString packBarcode(int n)
{
    return QStringLiteral("PK%1").arg(n, 5, 10, QLatin1Char('0'));
}

QString custId(int n)
{
    return QStringLiteral("C%1").arg(n, 4, 10, QLatin1Char('0'));
}

void refreshIndexStatistics(db::Connection& c)
{
    // The names are gathered and the query closed first, because SET STATISTICS writes to the
    // table being read.
    QStringList indexes;
    db::Query list(
        c, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    list.open();
    while (list.next())
        indexes << list.asString(0);
    list.close();
    for (const QString& index : indexes)
        c.exec(QStringLiteral("SET STATISTICS INDEX ") + index);
}

} // namespace benchdata

#include "core/Lookups.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace core {

QString codeName(db::Connection& connection, CodeList list, const QString& code)
{
    // Table, key and name of each list; the statement is made of these names only.
    struct Names {
        const char* table;
        const char* key;
        const char* name;
    };
    static constexpr Names names[] = {
        {"EMPLOYEE", "EMPLOYEE_ID", "EMPLOYEE_NAME"},
        {"PROJ_ITEM", "PROJ_ID", "PROJ_NAME"},
        {"FR_ITEM", "FR_ID", "FR_NAME"},
        {"CUSTPAY_ITEM", "CUSTPAY_ID", "CUSTPAY_NAME"},
        {"CUSTOMER", "CORP_ID", "CORP_NAME"},
        {"MATERIAL", "MATERIAL_ID", "MATERIAL_NAME"},
    };
    const Names& n = names[size_t(list)];
    // The cast lets a typed text longer than the column compare as "no match" instead of failing.
    return connection.firstText(QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE %3 = CAST(? AS VARCHAR(255))")
                                    .arg(QLatin1String(n.name), QLatin1String(n.table), QLatin1String(n.key)),
                                {code});
}

bool TableIsEmpty(db::Connection& connection, const QString& table)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!identifier.match(table).hasMatch())
        throw platform::Error(QStringLiteral("Invalid table name: %1").arg(table));
    db::Query q(connection, QStringLiteral("SELECT FIRST 1 1 FROM %1").arg(table));
    q.open();
    const bool empty = !q.next();
    q.close();
    return empty;
}

} // namespace core

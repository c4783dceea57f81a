#include "core/Lookups.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace core {

namespace {

QString nameOf(db::Connection& connection, const char* table, const char* key, const char* name, const QString& code)
{
    // The cast lets a typed text longer than the column compare as "no match" instead of failing.
    db::Query q(connection, QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE %3 = CAST(? AS VARCHAR(255))")
                                .arg(QLatin1String(name), QLatin1String(table), QLatin1String(key)));
    q.bind(0, code);
    q.open();
    if (!q.next())
        return {};
    QString value = q.asString(0);
    q.close();
    return value;
}

} // namespace

QString GetEmployeeName(db::Connection& c, const QString& code)
{
    return nameOf(c, "EMPLOYEE", "EMPLOYEE_ID", "EMPLOYEE_NAME", code);
}

QString GetProjName(db::Connection& c, const QString& code)
{
    return nameOf(c, "PROJ_ITEM", "PROJ_ID", "PROJ_NAME", code);
}

QString GetFrName(db::Connection& c, const QString& code)
{
    return nameOf(c, "FR_ITEM", "FR_ID", "FR_NAME", code);
}

QString GetCustPayName(db::Connection& c, const QString& code)
{
    return nameOf(c, "CUSTPAY_ITEM", "CUSTPAY_ID", "CUSTPAY_NAME", code);
}

QString GetCustName(db::Connection& c, const QString& code)
{
    return nameOf(c, "CUSTOMER", "CORP_ID", "CORP_NAME", code);
}

QString GetMaterialName(db::Connection& c, const QString& code)
{
    return nameOf(c, "MATERIAL", "MATERIAL_ID", "MATERIAL_NAME", code);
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

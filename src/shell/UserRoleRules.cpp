/*
 * Answers the lookups that the role and user windows need about codes, holders and sales, and
 * carries out the deletion of roles and users. Lookups of a single value share one helper that
 * turns the first column of the first row into an optional, so an empty optional means that no row
 * matched. The last-sale lookup needs two columns and therefore runs its own query.
 */
#include "shell/UserRoleRules.h"

#include "core/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace shell {

namespace {

// Keeps "no row" apart from "a row whose text is empty", so callers test for a value and not for
// empty text. Values bind to the question marks in list order.
std::optional<QString> firstText(db::Connection& connection, const QString& sql, const QVariantList& values)
{
    db::Query q(connection, sql);
    q.bindAll(values);
    q.open();
    std::optional<QString> result;
    if (q.next())
        result = q.asString(0);
    q.close();
    return result;
}

} // namespace

std::optional<QString> roleNameOf(db::Connection& connection, const QString& orgId)
{
    return firstText(connection, QStringLiteral("SELECT FIRST 1 ORG_NAME FROM ORG_ITEM WHERE ORG_ID = ?"), {orgId});
}

bool roleHasRights(db::Connection& connection, const QString& orgId)
{
    return firstText(connection, QStringLiteral("SELECT FIRST 1 ORG_ID FROM ORG_POWER WHERE ORG_ID = ?"), {orgId})
        .has_value();
}

std::optional<QString> roleHolder(db::Connection& connection, const QString& orgId)
{
    return firstText(connection, QStringLiteral("SELECT FIRST 1 EMPLOYEE_ID FROM EMPLOYEE WHERE ORG_ID = ?"), {orgId});
}

void deleteRole(db::Connection& connection, const QString& orgId)
{
    // The three deletes take effect together: an exception from one of them leaves the function
    // before the commit is reached.
    db::Transaction transaction(connection);
    connection.exec(QStringLiteral("DELETE FROM ORG_POWER WHERE ORG_ID = ?"), {orgId});
    connection.exec(QStringLiteral("DELETE FROM ORG_POWER_REPORT WHERE ORG_ID = ?"), {orgId});
    connection.exec(QStringLiteral("DELETE FROM ORG_ITEM WHERE ORG_ID = ?"), {orgId});
    transaction.commit();
}

QString codeTakenMessage(const QString& code, const QString& name)
{
    return code + QStringLiteral("代號已被◤") + name + QStringLiteral("◢使用..!");
}

std::optional<QString> employeeNameOf(db::Connection& connection, const QString& employeeId)
{
    return firstText(connection, QStringLiteral("SELECT FIRST 1 EMPLOYEE_NAME FROM EMPLOYEE WHERE EMPLOYEE_ID = ?"),
                     {employeeId});
}

std::optional<SaleReference> lastSaleOf(db::Connection& connection, const QString& employeeId)
{
    // ORDER BY 2 means the second selected column, MASTERBILLID.
    db::Query q(connection, QStringLiteral("SELECT FIRST 1 FLAG, MASTERBILLID FROM CUSTSALE_MASTER "
                                           "WHERE EMPLOYEE_ID = ? ORDER BY 2 DESC"));
    q.bind(0, employeeId);
    q.open();
    std::optional<SaleReference> sale;
    if (q.next())
        sale = SaleReference{q.asString(0), q.asString(1)};
    q.close();
    return sale;
}

bool isProtectedAccount(const QString& employeeId)
{
    // Outer spaces and case are ignored: " sa " matches, "SA1" does not.
    return employeeId.trimmed().compare(QLatin1String("SA"), Qt::CaseInsensitive) == 0;
}

void deleteEmployee(db::Connection& connection, const QString& employeeId)
{
    connection.exec(QStringLiteral("DELETE FROM EMPLOYEE WHERE EMPLOYEE_ID = ?"), {employeeId});
}

} // namespace shell

#pragma once

#include "core/PasswordHash.h"

#include <QString>
#include <optional>

namespace db {
class Connection;
}

// Window-free rules of the role and user windows. Every value is a bound parameter.
namespace shell {

// Roles ---------------------------------------------------------------------------------------

/// The name of the role that already uses this code, if any.
std::optional<QString> roleNameOf(db::Connection& connection, const QString& orgId);
/// Whether any function-rights row names the role; such a role keeps its code.
bool roleHasRights(db::Connection& connection, const QString& orgId);
/// The first user who holds the role, if any; such a role cannot be deleted.
std::optional<QString> roleHolder(db::Connection& connection, const QString& orgId);
/// Deletes the role with its function and report rights in one transaction, so a role created
/// later with the same code starts without rights.
void deleteRole(db::Connection& connection, const QString& orgId);

/// code + "代號已被◤" + name + "◢使用..!"
QString codeTakenMessage(const QString& code, const QString& name);

// Users ---------------------------------------------------------------------------------------

/// The name of the user that already has this id, if any.
std::optional<QString> employeeNameOf(db::Connection& connection, const QString& employeeId);

/// The sale with the highest number that names the user as its salesperson.
struct SaleReference {
    QString flag;
    QString billId;
};
std::optional<SaleReference> lastSaleOf(db::Connection& connection, const QString& employeeId);

/// The administrator account "SA" (any case), which may be neither deleted nor renamed.
bool isProtectedAccount(const QString& employeeId);

void deleteEmployee(db::Connection& connection, const QString& employeeId);

using core::setEmployeePassword;

} // namespace shell

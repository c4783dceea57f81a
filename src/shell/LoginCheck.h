#pragma once

#include <QString>
#include <optional>

namespace db {
class Connection;
}

namespace shell {

struct LoginUser {
    QString orgId;    ///< the employee's role
    int seekCost = 1; ///< SEEK_COST; 1 when empty
};

/// Checks a user id and password against EMPLOYEE (both bound, never pasted into the SQL).
/// Passwords are Argon2id hashes; a row that still holds the password as plain text is accepted
/// when it matches and rewritten as a hash on the spot. Empty result: wrong id or password.
std::optional<LoginUser> checkLogin(db::Connection& connection, const QString& userId, const QString& password);

} // namespace shell

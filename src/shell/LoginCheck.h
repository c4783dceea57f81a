#pragma once

#include <QString>
#include <optional>

namespace db {
class Error;
class Connection;
} // namespace db

namespace shell {

struct LoginUser {
    QString orgId;      ///< the employee's role
    int seekCost = 1;   ///< SEEK_COST; 1 when empty
    QString employeeId; ///< as stored
    /// Logged in with the well-known initial password: a new one is chosen before work starts.
    bool mustChangePassword = false;
};

/// What one log-in attempt came to.
struct LoginAttempt {
    std::optional<LoginUser> user; ///< empty: wrong id or password, or not checked
    int waitSeconds = 0;           ///< above 0: the user id must wait this long; nothing was checked
};

/// Checks a user id and password in the database, which keeps the hashes out of the client's
/// reach: the client hashes the typed password under the stored settings and salt, the database
/// compares, records the attempt in LOGIN_STORY (from `host`), holds a user id back after its
/// failed attempts, and on success marks this connection as logged in as the employee. A password
/// an older version kept as plain text is accepted when it matches and rewritten as a hash on the
/// spot. An empty password never passes.
LoginAttempt attemptLogin(db::Connection& connection, const QString& userId, const QString& password,
                          const QString& host);

/// attemptLogin's user, from no host in particular.
std::optional<LoginUser> checkLogin(db::Connection& connection, const QString& userId, const QString& password);

/// Asks the user for a new password twice and stores its hash. False when cancelled; an empty text,
/// two different texts or the initial password again are refused (platform::SilentAbort).
bool chooseNewPassword(db::Connection& connection, const QString& employeeId);

/// Log-in attempts are kept in LOGIN_STORY beside the menu clicks, told apart by SYS_NO.
inline constexpr int kLoginFailedSysNo = -1;
inline constexpr int kLoginSucceededSysNo = -2;

/// What a person is told when the database refuses the connection: a wrong database user or
/// password in plain words (the server's own text is English), otherwise the server's reason; both
/// with the database that was tried, so a wrong path or host shows at once. A refused password of
/// the owner's connection names where it was read (`ownerPasswordSource`), not the clerks' file.
QString connectFailureText(const db::Error& e, const QString& user, const QString& databasePath,
                           const QString& ownerPasswordSource = {});

} // namespace shell

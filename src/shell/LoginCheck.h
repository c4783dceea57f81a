#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace db {
class Connection;
}

namespace shell {

struct LoginUser {
    QString orgId;      ///< the employee's role
    int seekCost = 1;   ///< SEEK_COST; 1 when empty
    QString employeeId; ///< as stored
    /// Logged in with the well-known initial password: a new one is chosen before work starts.
    bool mustChangePassword = false;
};

/// Checks a user id and password against EMPLOYEE (both bound, never pasted into the SQL).
/// Passwords are Argon2id hashes; a row that still holds the password as plain text is accepted
/// when it matches and rewritten as a hash on the spot. An empty password never passes, whatever
/// the row holds. Empty result: wrong id or password.
std::optional<LoginUser> checkLogin(db::Connection& connection, const QString& userId, const QString& password);

/// Asks the user for a new password twice and stores its hash. False when cancelled; an empty text,
/// two different texts or the initial password again are refused (platform::SilentAbort).
bool chooseNewPassword(db::Connection& connection, const QString& employeeId);

/// Log-in attempts are kept in LOGIN_STORY beside the menu clicks, told apart by SYS_NO.
inline constexpr int kLoginFailedSysNo = -1;
inline constexpr int kLoginSucceededSysNo = -2;

/// Records one log-in attempt of a typed user id from a host. A database without LOGIN_STORY
/// (never upgraded) records nothing.
void recordLoginAttempt(db::Connection& connection, const QString& userId, const QString& host, bool succeeded,
                        const QDateTime& at = QDateTime::currentDateTime());

/// Seconds to wait after `failures` failed attempts in a row: none for the first two, then 5,
/// doubling up to five minutes.
int loginDelayAfter(int failures);

/// Seconds this user id must still wait before the next attempt is checked: the failed attempts
/// since its last successful log-in, within the last hour, set the delay counted from the last
/// of them. 0 when it may try now.
int loginWaitSeconds(db::Connection& connection, const QString& userId,
                     const QDateTime& now = QDateTime::currentDateTime());

} // namespace shell

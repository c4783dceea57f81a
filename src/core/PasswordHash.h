#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace core {

/// Argon2id hash in libsodium's text form ("$argon2id$...").
QString hashPassword(const QString& password);
/// True when the password matches a stored hash.
bool verifyPassword(const QString& stored, const QString& password);
/// True when a stored value is a hash rather than a legacy plain password.
bool isPasswordHash(const QString& stored);

/// Stores the Argon2id hash of a new password; an empty text leaves the stored one as it is.
/// Returns whether a password was written.
bool setEmployeePassword(db::Connection& connection, const QString& employeeId, const QString& typed);
/// Whether the employee has any password stored.
bool hasEmployeePassword(db::Connection& connection, const QString& employeeId);

/// The setting that holds the password new employees from the legacy import start with.
inline const char* const kInitialPasswordParam = "LEGACY_INIT_PASSWD";
/// Its shipped value, which the firm is to change.
inline const char* const kInitialPasswordDefault = "8065";
/// That password: the setting, the shipped value when it is unset. Whoever logs in with it must change it.
QString initialEmployeePassword(db::Connection& connection);

} // namespace core

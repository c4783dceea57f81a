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
/// The whole hash string of a password under a stored hash's settings and salt (the stored string
/// up to its digest): what the database compares with the stored hash, so that the digest never
/// leaves it. Empty when the settings are not an Argon2id hash's.
QString passwordProof(const QString& settings, const QString& password);

/// Stores the Argon2id hash of a new password; an empty text leaves the stored one as it is.
/// Returns whether a password was written. The database takes it only from the employee's own
/// log-in on this connection or from whoever may maintain employees.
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

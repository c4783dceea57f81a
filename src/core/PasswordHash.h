#pragma once

#include <QString>

namespace core {

/// Argon2id hash in libsodium's text form ("$argon2id$...").
QString hashPassword(const QString& password);
/// True when the password matches a stored hash.
bool verifyPassword(const QString& stored, const QString& password);
/// True when a stored value is a hash rather than a legacy plain password.
bool isPasswordHash(const QString& stored);

} // namespace core

/*
 * Makes and checks Argon2id password hashes with libsodium and reads or writes the employee
 * password data through the database connection. A new password goes through hashPassword before
 * it is stored. A log-in can be checked against a full hash with verifyPassword, or by
 * passwordProof, which rebuilds the hash string from the settings and salt alone.
 */
#include "core/PasswordHash.h"

#include "core/Settings.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"

#include <QRegularExpression>
#include <sodium.h>

namespace core {

namespace {

void ensureSodium()
{
    // The static runs sodium_init once, on the first call. A negative result is remembered, so
    // every later call throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw platform::Error(QStringLiteral("Unable to initialise libsodium"));
}

// The common safe floor for Argon2id (19 MiB, two passes, one lane): a log-in waits for one hash, and
// more memory buys little against that wait. A stored hash carries its own settings and is checked
// under them, so hashes made with other settings keep working.
constexpr unsigned long long kHashPasses = 2;
constexpr size_t kHashMemoryKiB = 19456;

} // namespace

QString hashPassword(const QString& password)
{
    ensureSodium();
    // The same UTF-8 encoding is used in hashing, verifying and proving; changing it in one place
    // would make non-ASCII passwords stop matching.
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // libsodium draws a random salt here, so hashing one password twice gives two different
    // strings. Compare through verifyPassword, not by string equality.
    if (crypto_pwhash_str_alg(out, pw.constData(), pw.size(), kHashPasses, kHashMemoryKiB * 1024,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw platform::Error(QStringLiteral("Out of memory while hashing a password"));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& stored, const QString& password)
{
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), pw.constData(), pw.size()) == 0;
}

bool isPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

QString passwordProof(const QString& settings, const QString& password)
{
    ensureSodium();
    // $argon2id$v=19$m=<KiB>,t=<passes>,p=1$<salt>$
    static const QRegularExpression shape(
        QStringLiteral("^\\$argon2id\\$v=19\\$m=(\\d+),t=(\\d+),p=1\\$([A-Za-z0-9+/]+)\\$$"));
    const QRegularExpressionMatch m = shape.match(settings);
    if (!m.hasMatch())
        return {};
    const QByteArray salt64 = m.captured(3).toLatin1();
    unsigned char salt[crypto_pwhash_SALTBYTES];
    size_t saltLength = 0;
    // The unpadded Base64 salt must decode to exactly the size crypto_pwhash reads; a shorter or
    // longer one yields an empty proof.
    if (sodium_base642bin(salt, sizeof salt, salt64.constData(), size_t(salt64.size()), nullptr, &saltLength, nullptr,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        saltLength != sizeof salt)
        return {};
    // Passes and memory come from the given settings, not from the constants above, because any
    // difference would change the digest.
    const unsigned long long passes = m.captured(2).toULongLong();
    const size_t memory = size_t(m.captured(1).toULongLong()) * 1024;
    const QByteArray pw = password.toUtf8();
    unsigned char digest[32]; // the length libsodium's hash strings carry
    if (crypto_pwhash(digest, sizeof digest, pw.constData(), size_t(pw.size()), salt, passes, memory,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    // 32 bytes become 43 unpadded characters plus the terminating zero. The settings already end
    // in "$", so the digest is appended directly.
    char digest64[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
    sodium_bin2base64(digest64, sizeof digest64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    return settings + QString::fromLatin1(digest64);
}

bool setEmployeePassword(db::Connection& connection, const QString& employeeId, const QString& typed)
{
    if (typed.isEmpty())
        return false;
    // Only the hash is sent as the parameter, never the typed text.
    connection.exec(QStringLiteral("UPDATE EMPLOYEE SET PASS_WD = ? WHERE EMPLOYEE_ID = ?"),
                    {hashPassword(typed), employeeId});
    return true;
}

bool hasEmployeePassword(db::Connection& connection, const QString& employeeId)
{
    return connection.scalar(QStringLiteral("SELECT HAS_PASSWORD FROM EMPLOYEE_HAS_PASSWORD(?)"), {employeeId})
               .toInt() == 1;
}

QString initialEmployeePassword(db::Connection& connection)
{
    const QString value = LoadParam(connection, QLatin1String(kInitialPasswordParam));
    return value.isEmpty() ? QString::fromLatin1(kInitialPasswordDefault) : value;
}

} // namespace core

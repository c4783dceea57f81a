#include "core/PasswordHash.h"

#include "core/Settings.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"

#include <sodium.h>

namespace core {

namespace {

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw platform::Error(QStringLiteral("Unable to initialise libsodium"));
}

} // namespace

QString hashPassword(const QString& password)
{
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pw.constData(), pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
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

bool setEmployeePassword(db::Connection& connection, const QString& employeeId, const QString& typed)
{
    if (typed.isEmpty())
        return false;
    connection.exec(QStringLiteral("UPDATE EMPLOYEE SET PASS_WD = ? WHERE EMPLOYEE_ID = ?"),
                    {hashPassword(typed), employeeId});
    return true;
}

bool hasEmployeePassword(db::Connection& connection, const QString& employeeId)
{
    return !connection
                .scalar(QStringLiteral("SELECT COALESCE(PASS_WD, '') FROM EMPLOYEE WHERE EMPLOYEE_ID = ?"),
                        {employeeId})
                .toString()
                .isEmpty();
}

QString initialEmployeePassword(db::Connection& connection)
{
    const QString value = LoadParam(connection, QLatin1String(kInitialPasswordParam));
    return value.isEmpty() ? QString::fromLatin1(kInitialPasswordDefault) : value;
}

} // namespace core

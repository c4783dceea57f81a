#include "shell/LoginCheck.h"

#include "core/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace shell {

std::optional<LoginUser> checkLogin(db::Connection& connection, const QString& userId, const QString& password)
{
    // The cast lets a typed text longer than the column compare as "no match" instead of failing.
    db::Query q(connection,
                QStringLiteral("SELECT EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID, SEEK_COST, PASS_WD FROM EMPLOYEE "
                               "WHERE EMPLOYEE_ID = CAST(? AS VARCHAR(255))"));
    q.bind(0, userId);
    q.open();
    std::optional<LoginUser> user;
    QString storedId, plainToRehash;
    while (q.next()) {
        if (q.isNull(4))
            continue; // no password set: nobody logs in with this row
        const QString stored = q.asString(4);
        bool match = false;
        if (core::isPasswordHash(stored)) {
            match = core::verifyPassword(stored, password);
        } else if (stored == password) {
            match = true;
            plainToRehash = stored;
        }
        if (!match)
            continue;
        LoginUser u;
        u.orgId = q.asString(2);
        u.seekCost = q.isNull(3) ? 1 : q.asInteger(3, 1);
        storedId = q.asString(0);
        user = u;
        break;
    }
    q.close();
    if (user && !plainToRehash.isNull()) {
        // Only the row that still holds that plain text is rewritten, so a concurrent change wins.
        connection.exec(QStringLiteral("UPDATE EMPLOYEE SET PASS_WD = ? WHERE EMPLOYEE_ID = ? AND PASS_WD = ?"),
                        {core::hashPassword(password), storedId, plainToRehash});
    }
    return user;
}

} // namespace shell

#include "shell/LoginCheck.h"

#include "core/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>

namespace shell {

std::optional<LoginUser> checkLogin(db::Connection& connection, const QString& userId, const QString& password)
{
    if (password.isEmpty())
        return std::nullopt;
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
        u.employeeId = storedId;
        user = u;
        break;
    }
    q.close();
    if (user && !plainToRehash.isNull()) {
        // Only the row that still holds that plain text is rewritten, so a concurrent change wins.
        connection.exec(QStringLiteral("UPDATE EMPLOYEE SET PASS_WD = ? WHERE EMPLOYEE_ID = ? AND PASS_WD = ?"),
                        {core::hashPassword(password), storedId, plainToRehash});
    }
    if (user)
        user->mustChangePassword = password == core::initialEmployeePassword(connection);
    return user;
}

bool chooseNewPassword(db::Connection& connection, const QString& employeeId)
{
    const auto typed = ui::inputNewSecret(QStringLiteral("變更密碼"), QStringLiteral("首次登入請設定新密碼:"),
                                          QStringLiteral("請再輸入一次新密碼:"));
    if (!typed)
        return false;
    if (*typed == core::initialEmployeePassword(connection))
        ui::refuse(QStringLiteral("新密碼不可與預設密碼相同..!"));
    core::setEmployeePassword(connection, employeeId, *typed);
    return true;
}

namespace {

constexpr int kUserColumnWidth = 10; // LOGIN_STORY.CR_USER
const QString kTimeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");

} // namespace

void recordLoginAttempt(db::Connection& connection, const QString& userId, const QString& host, bool succeeded,
                        const QDateTime& at)
{
    try {
        connection.exec(QStringLiteral("INSERT INTO LOGIN_STORY (CR_DATETIME, CR_USER, CR_HOST, SYS_NO, WUID) "
                                       "VALUES (?, ?, ?, ?, ?)"),
                        {at.toString(kTimeFormat), userId.left(kUserColumnWidth), host.left(20),
                         succeeded ? kLoginSucceededSysNo : kLoginFailedSysNo, QString()});
    } catch (const db::Error&) {
        // A database the upgrade has not reached yet has no LOGIN_STORY; the log-in goes on.
    }
}

int loginDelayAfter(int failures)
{
    if (failures < 3)
        return 0;
    return std::min(5 << std::min(failures - 3, 6), 300);
}

int loginWaitSeconds(db::Connection& connection, const QString& userId, const QDateTime& now)
{
    QList<QDateTime> failures;
    try {
        db::Query q(connection, QStringLiteral("SELECT CR_DATETIME, SYS_NO FROM LOGIN_STORY "
                                               "WHERE CR_USER = ? AND SYS_NO IN (?, ?) AND CR_DATETIME >= ? "
                                               "ORDER BY CR_DATETIME DESC"));
        q.bindAll({userId.left(kUserColumnWidth), kLoginFailedSysNo, kLoginSucceededSysNo,
                   now.addSecs(-3600).toString(kTimeFormat)});
        q.open();
        while (q.next() && q.asInteger(1) == kLoginFailedSysNo)
            failures.append(QDateTime::fromString(q.asString(0), kTimeFormat));
        q.close();
    } catch (const db::Error&) {
        return 0;
    }
    if (failures.isEmpty())
        return 0;
    const qint64 since = failures.first().secsTo(now);
    return int(std::max<qint64>(0, loginDelayAfter(int(failures.size())) - since));
}

} // namespace shell

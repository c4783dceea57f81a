#include "shell/LoginCheck.h"

#include "core/PasswordHash.h"
#include "core/upgrade/WorkTableShapes.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"

namespace shell {

namespace {

/// The server's code for a table or procedure it does not know.
constexpr int kUnknownObject = -204;

} // namespace

LoginAttempt attemptLogin(db::Connection& connection, const QString& userId, const QString& password,
                          const QString& host)
{
    LoginAttempt attempt;
    QString settings;
    try {
        settings =
            connection.scalar(QStringLiteral("SELECT SETTINGS FROM LOGIN_SETTINGS(CAST(? AS VARCHAR(255)))"), {userId})
                .toString();
    } catch (const db::Error& e) {
        // A clerk's program on a server database an older version made: only its owner can bring it up to
        // date, and the clerk is told so rather than shown the server's words.
        if (e.sqlCode() == kUnknownObject)
            throw platform::Error(core::askAdministratorToUpgrade());
        throw;
    }
    const bool plain = settings == QLatin1String("PLAIN");
    // No settings (no such user, or no password): an empty proof, which the check always fails.
    const QString proof = password.isEmpty() ? QString() : (plain ? password : core::passwordProof(settings, password));
    // The check writes the attempt and the session: both kept, whatever the outcome.
    db::Transaction transaction(connection);
    db::Query q(connection,
                QStringLiteral("SELECT EMPLOYEE_ID, ORG_ID, SEEK_COST, WAIT_SECONDS FROM LOGIN_CHECK("
                               "CAST(? AS VARCHAR(255)), CAST(? AS VARCHAR(255)), CAST(? AS VARCHAR(255)))"));
    q.bindAll({userId, proof.left(255), host.left(255)});
    q.open();
    if (q.next()) {
        attempt.waitSeconds = q.asInteger(3, 0);
        if (!q.isNull(0)) {
            LoginUser u;
            u.employeeId = q.asString(0);
            u.orgId = q.asString(1);
            u.seekCost = q.isNull(2) ? 1 : q.asInteger(2, 1);
            attempt.user = u;
        }
    }
    q.close();
    transaction.commit();
    if (attempt.user && plain)
        core::setEmployeePassword(connection, attempt.user->employeeId, password);
    if (attempt.user)
        attempt.user->mustChangePassword = password == core::initialEmployeePassword(connection);
    return attempt;
}

std::optional<LoginUser> checkLogin(db::Connection& connection, const QString& userId, const QString& password)
{
    return attemptLogin(connection, userId, password, QString()).user;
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

QString connectFailureText(const db::Error& e, const QString& user, const QString& databasePath,
                           const QString& ownerPasswordSource)
{
    constexpr long kLoginRefused = 335544472; // isc_login: an unknown user or a wrong password
    QString reason = e.message();
    if (e.gdsCode() == kLoginRefused && ownerPasswordSource.isEmpty())
        reason = QStringLiteral("資料庫使用者 %1 的密碼不正確，無法連線。\r\n請以正確的密碼再試一次；"
                                "連線設定 (dbconfig.txt) 的密碼不對時請洽系統管理員。")
                     .arg(user);
    else if (e.gdsCode() == kLoginRefused)
        // Most often a set-up gave the owner a new password that only its new file holds.
        reason = QStringLiteral("資料庫擁有者 %1 的密碼不正確，無法連線。\r\n擁有者的密碼取自 %2："
                                "請以擁有者現在的密碼改正它；辦公室設定 (dbserver-setup.sh) 換過擁有者的密碼時，"
                                "新密碼在它寫出的 dbadmin.txt。")
                     .arg(user, ownerPasswordSource);
    return reason + QStringLiteral("\r\n資料庫: ") + databasePath;
}

} // namespace shell

/*
 * Answers whether a role may do something by reading one flag column for the role and a menu item,
 * and links window classes to menu items through SYS_MENU. The ORG_POWER and ORG_POWER_REPORT
 * checks share one look-up and differ in the table and the rights it accepts. A missing row, an
 * unreadable item number or an odd flag ends in a refusal; an unknown right name throws instead.
 */
#include "core/Rights.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QStringList>

namespace core {

bool PowerFlagToBool(int flag, const RightsWarning& warn)
{
    if (flag == 1)
        return true;
    // An empty warn must be skipped, since calling an empty std::function throws. A flag of 2 thus
    // warns when it can and is denied either way.
    if (flag != 0 && warn)
        warn(QStringLiteral("輸入異常..!"));
    return false;
}

namespace {

const QStringList& orgRights()
{
    static const QStringList rights{QStringLiteral("S_BROWSE"), QStringLiteral("S_INSERT"), QStringLiteral("S_EDIT"),
                                    QStringLiteral("S_DELETE"), QStringLiteral("S_PRINT"),  QStringLiteral("S_EXPORT"),
                                    QStringLiteral("S_AGREE")};
    return rights;
}

bool powerState(db::StatementCache& statements, const QString& table, const QStringList& rights, const QString& role,
                const QString& itemNo, const QString& right, const RightsWarning& warn)
{
    // The column name becomes part of the statement, so it must be one of the table's rights.
    const QString column = right.trimmed().toUpper();
    // Case and outer blanks are already gone, so " s_edit " passes as S_EDIT. An unlisted name
    // throws rather than denies, before any SQL is built.
    if (!rights.contains(column))
        throw platform::Error(QStringLiteral("Unknown right column %1 of %2").arg(right, table));
    bool ok = false;
    // " 12 " becomes 12, while "12<" or a number beyond 64 bits clears ok and is refused without a
    // query.
    const qlonglong item = itemNo.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    const db::StatementCache::Use q =
        statements.use(QStringLiteral("SELECT %1 FROM %2 WHERE ORG_ID = ? AND ITEM_NO = ?").arg(column, table));
    q->bind(0, role);
    q->bind(1, item);
    q->open();
    const int flag = q->next() ? q->asInteger(0, 0) : 0;
    // Closed before any warning, which may wait on the user with the read transaction open.
    q->close();
    return PowerFlagToBool(flag, warn);
}

} // namespace

bool GetOrgPowerState(db::Connection& connection, const QString& role, const QString& itemNo, const QString& right,
                      const RightsWarning& warn)
{
    db::StatementCache once(connection);
    return powerState(once, QStringLiteral("ORG_POWER"), orgRights(), role, itemNo, right, warn);
}

bool GetOrgPowerState(db::StatementCache& statements, const QString& role, const QString& itemNo, const QString& right,
                      const RightsWarning& warn)
{
    return powerState(statements, QStringLiteral("ORG_POWER"), orgRights(), role, itemNo, right, warn);
}

bool GetOrgPowerReportState(db::Connection& connection, const QString& role, const QString& itemNo,
                            const QString& right, const RightsWarning& warn)
{
    static const QStringList rights{QStringLiteral("S_PREVIEW"), QStringLiteral("S_PRINT"), QStringLiteral("S_EXPORT"),
                                    QStringLiteral("S_EDIT")};
    db::StatementCache once(connection);
    return powerState(once, QStringLiteral("ORG_POWER_REPORT"), rights, role, itemNo, right, warn);
}

bool isAdministrator(const QString& userId, const QString& roleId)
{
    return userId.trimmed().compare(QLatin1String("SA"), Qt::CaseInsensitive) == 0 ||
           roleId.trimmed().compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0;
}

QString windowItemNumber(db::Connection& connection, const QString& winFormName)
{
    // When several menu items open the same window, the lowest ITEM_NO is the one returned.
    const QVariant item = connection.scalar(
        QStringLiteral("SELECT FIRST 1 ITEM_NO FROM SYS_MENU WHERE WINFORMNAME = ? ORDER BY ITEM_NO"), {winFormName});
    return item.isValid() ? item.toString() : QString();
}

bool windowOpensItem(db::Connection& connection, const QString& winFormName, const QString& itemNo)
{
    bool ok = false;
    const qlonglong item = itemNo.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    const QString form =
        connection.scalar(QStringLiteral("SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = ?"), {item}).toString();
    // Without the first test an empty window name would match an item with no row, whose form is
    // also empty. Only the stored name is trimmed.
    return !winFormName.isEmpty() && form.trimmed().compare(winFormName, Qt::CaseInsensitive) == 0;
}

} // namespace core

/*
 * Empties a report's temporary table when the object is made and again at drop() or destruction,
 * whichever comes first.
 */
#include "core/report/WorkTable.h"

#include "core/upgrade/WorkTableShapes.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QRegularExpression>

namespace core {

WorkTable::WorkTable(db::Connection& connection, const QString& name) : m_connection(connection), m_name(name)
{
    // The name is joined into the SQL text, where a bound value cannot stand, so only this form
    // passes: at most 31 characters in all.
    static const QRegularExpression identifier(QStringLiteral("^TMP_[A-Z0-9_]{1,27}$"));
    if (!identifier.match(name).hasMatch())
        throw platform::Error(QStringLiteral("工作表名稱不正確：%1").arg(name));
    try {
        connection.exec(QStringLiteral("DELETE FROM ") + m_name);
    } catch (const db::Error&) {
        if (connection.tableExists(m_name))
            throw;
        throw platform::Error(QStringLiteral("報表工作表 %1 尚未建立。\r\n").arg(m_name) + askAdministratorToUpgrade());
    }
}

WorkTable::~WorkTable()
{
    try {
        drop();
    } catch (const std::exception&) {
        // The rows are this connection's alone and go with it at the latest.
    }
}

void WorkTable::drop()
{
    if (m_dropped)
        return;
    // Set before the delete, so a failed one is not tried again by the destructor.
    m_dropped = true;
    m_connection.exec(QStringLiteral("DELETE FROM ") + m_name);
}

} // namespace core

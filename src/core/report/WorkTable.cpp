#include "core/report/WorkTable.h"

#include "core/WorkTables.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"

#include <QRegularExpression>
#include <atomic>

namespace core {

namespace {
std::atomic<quint32> runCounter{0};
}

WorkTable::WorkTable(db::Connection& connection, const QString& stem, const QString& columns) : m_connection(connection)
{
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9]{0,8}$"));
    if (!word.match(stem).hasMatch())
        throw platform::Error(QStringLiteral("工作表名稱不正確：%1").arg(stem));
    // The attachment number is unique in the database for as long as it exists, the counter
    // within this program: together they keep every run's table apart.
    const qint64 attachment =
        connection.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toLongLong();
    m_name = QStringLiteral("TMP_%1_%2_%3")
                 .arg(stem.toUpper(), QString::number(attachment, 36).toUpper(),
                      QString::number(++runCounter, 36).toUpper());
    noteWorkTable(m_name);
    try {
        connection.exec(QStringLiteral("CREATE TABLE ") + m_name + QStringLiteral(" (") + columns + QLatin1Char(')'));
    } catch (...) {
        forgetWorkTable(m_name);
        throw;
    }
}

WorkTable::~WorkTable()
{
    try {
        drop();
    } catch (const std::exception&) {
        // Still noted: the main window drops it when it closes.
    }
}

void WorkTable::drop()
{
    if (m_dropped)
        return;
    if (m_connection.tableExists(m_name))
        m_connection.exec(QStringLiteral("DROP TABLE ") + m_name);
    m_dropped = true;
    forgetWorkTable(m_name);
}

} // namespace core

#include "platform/db/StatementFault.h"

#include "platform/db/Connection.h"

namespace db {

StatementFault::StatementFault(Connection& connection, int failAt, bool onlyWrites)
    : m_connection(connection), m_failAt(failAt), m_onlyWrites(onlyWrites)
{
    m_connection.setBeforeStatement([this](const QString& sql) {
        if (m_onlyWrites && sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
            return;
        if (++m_seen == m_failAt) {
            m_failed = sql;
            throw error();
        }
    });
}

StatementFault::~StatementFault()
{
    m_connection.setBeforeStatement({});
}

Error StatementFault::error()
{
    // An exception raised by the server: a code no refusal of the forms gives its own meaning to.
    return Error(QStringLiteral("exception 1 E_FAULT statement made to fail"), -836, 335544517);
}

} // namespace db

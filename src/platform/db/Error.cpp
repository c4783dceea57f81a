#include "platform/db/Error.h"

namespace db {

Error::Error(const QString& message, int sqlCode, long gdsCode, const QString& sql)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlCode(sqlCode), m_gdsCode(gdsCode), m_sql(sql)
{
}

bool Error::connectionLost() const
{
    switch (m_gdsCode) {
    case 335544721: // network_error
    case 335544726: // net_read_err
    case 335544727: // net_write_err
    case 335544741: // lost_db_connection
    case 335544856: // att_shutdown
    case 335544528: // shutdown
    case 335545106: // connection closed
        return true;
    default:
        return false;
    }
}

bool Error::concurrentUpdate() const
{
    switch (m_gdsCode) {
    case 335544451: // update_conflict
    case 335544336: // deadlock
    case 335544345: // lock_conflict
        return true;
    default:
        // Raised inside a trigger or block, the code may arrive behind a wrapper; the text names it.
        return m_message.contains(QLatin1String("update conflicts with concurrent update"), Qt::CaseInsensitive) ||
               m_message.contains(QLatin1String("deadlock"), Qt::CaseInsensitive);
    }
}

} // namespace db

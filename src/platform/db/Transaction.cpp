/*
 * Ties a connection's transaction to a scope, acting only in the scope that found none open.
 */
#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"

namespace db {

Transaction::Transaction(Connection& connection, int lockTimeoutSeconds)
    : m_connection(connection), m_owns(!connection.inTransaction())
{
    if (m_owns)
        m_connection.startTransaction(lockTimeoutSeconds);
}

Transaction::~Transaction()
{
    if (m_done || !m_owns || !m_connection.inTransaction())
        return;
    try {
        m_connection.rollback();
    } catch (...) {
        // the error that unwound the scope is the one to report
    }
}

void Transaction::commit()
{
    if (m_owns && !m_done)
        m_connection.commit();
    // Set only after the connection's commit returns, so when that throws, the destructor still
    // rolls back.
    m_done = true;
}

void Transaction::rollback()
{
    m_done = true;
    if (m_owns && m_connection.inTransaction())
        m_connection.rollback();
}

} // namespace db

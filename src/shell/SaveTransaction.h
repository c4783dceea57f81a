#pragma once

#include "platform/db/Connection.h"

namespace shell {

/// One save as one transaction: rolls back unless committed, so an error half-way leaves the rows
/// as they were before the save.
class SaveTransaction {
  public:
    explicit SaveTransaction(db::Connection& connection) : m_connection(connection) { m_connection.startTransaction(); }
    ~SaveTransaction()
    {
        if (!m_committed && m_connection.inTransaction()) {
            try {
                m_connection.rollback();
            } catch (...) {
                // the error that brought us here is the one to report
            }
        }
    }
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;

    void commit()
    {
        m_connection.commit();
        m_committed = true;
    }

  private:
    db::Connection& m_connection;
    bool m_committed = false;
};

} // namespace shell

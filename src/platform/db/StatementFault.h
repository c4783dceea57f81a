#pragma once

#include "platform/db/Error.h"

#include <QString>

namespace db {

class Connection;

/// Makes the n-th statement run on a connection from now on fail as an error of the server would,
/// while it lives: lets a test fail each step of a piece of work in turn. Only one at a time on a
/// connection; it takes the connection's before-statement probe and clears it when it goes.
class StatementFault {
  public:
    /// `failAt` counts from 1; 0 fails nothing and only counts. `onlyWrites`: reads pass uncounted.
    StatementFault(Connection& connection, int failAt, bool onlyWrites = false);
    ~StatementFault();
    StatementFault(const StatementFault&) = delete;
    StatementFault& operator=(const StatementFault&) = delete;

    /// The statements counted so far, the failing one included.
    int seen() const { return m_seen; }
    /// Whether the n-th statement came, and so failed.
    bool fired() const { return m_failAt > 0 && m_seen >= m_failAt; }
    /// The text of the statement that failed; empty while none has.
    const QString& failedStatement() const { return m_failed; }
    /// The error thrown: it reads as a failure of the database and names itself in the server's text.
    static Error error();

  private:
    Connection& m_connection;
    int m_failAt;
    bool m_onlyWrites;
    int m_seen = 0;
    QString m_failed;
};

} // namespace db

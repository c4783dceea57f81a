#pragma once

namespace db {

class Connection;

/// One all-or-nothing unit of work on a connection: starts its transaction, or joins the one already
/// open, and rolls back on unwind unless committed. A joined scope leaves the commit and the rollback
/// to the scope that started the transaction, so a save can call other saves inside its own.
class Transaction {
  public:
    /// A transaction started here waits for another user's rows up to lockTimeoutSeconds (0: the
    /// connection's lock time-out).
    explicit Transaction(Connection& connection, int lockTimeoutSeconds = 0);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    /// Commits when this scope started the transaction; a joined scope only marks itself done.
    void commit();
    /// Rolls back at once when this scope started the transaction.
    void rollback();
    /// True when this scope started the transaction (false when it joined an open one).
    bool owns() const { return m_owns; }

  private:
    Connection& m_connection;
    bool m_owns;
    bool m_done = false;
};

} // namespace db

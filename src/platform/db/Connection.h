#pragma once

#include "platform/db/Params.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IMaster;
class IUtil;
} // namespace Firebird

namespace db {

class Query;

/// Points the Firebird client at the program's own configuration folder (embedded engine in
/// SuperClassic mode, so other processes can open the same file). Call before the first attach.
void configureClient(const QString& programDir);

/// One attachment to a Firebird database ("host:path" through a server, a bare path embedded).
/// Connects lazily. Outside an explicit transaction, reads share one read-only read-committed
/// transaction kept for the connection and every other statement commits on its own.
class Connection {
  public:
    Connection();
    explicit Connection(const Params& params);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Params& params() { return m_params; }
    const Params& params() const { return m_params; }
    /// Replaces the parameters; they take effect at the next connect.
    void setParams(const Params& params) { m_params = params; }

    void open();
    void close();
    bool connected() const { return m_attachment != nullptr; }
    /// Runs after every successful attach, before the statement that caused it.
    void setAfterConnect(std::function<void(Connection&)> hook) { m_afterConnect = std::move(hook); }

    bool inTransaction() const { return m_transaction != nullptr; }
    /// Seconds a transaction waits for a record another user holds before it fails with an
    /// "in use" error: the "LockTimeout" parameter, else kDefaultLockTimeout. A process that died
    /// holding a lock then never stalls the others for long.
    int lockTimeout() const;
    static constexpr int kDefaultLockTimeout = 10;
    /// Read committed, record version, wait on locks (up to lockTimeout(), or the seconds given),
    /// read-write.
    void startTransaction(int lockTimeoutSeconds = 0);
    void commit();
    void rollback();
    /// Runs once when the explicit transaction now open ends: true after its commit, false after a
    /// rollback (or a close that drops it). Lets work done inside it settle only when it is kept.
    void onTransactionEnd(std::function<void(bool committed)> hook);

    /// Runs before every statement of this connection with its text; what it throws fails the
    /// statement as an error of the server would. Lets a test fail any one step of a piece of work.
    void setBeforeStatement(std::function<void(const QString& sql)> probe) { m_beforeStatement = std::move(probe); }
    void beforeStatement(const QString& sql) const
    {
        if (m_beforeStatement)
            m_beforeStatement(sql);
    }

    /// Runs one statement with optional positional values; returns rows affected.
    int exec(const QString& sql, const QVariantList& values = {});
    /// First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    /// First column of the first row as Query::asString gives it; empty when there is no row.
    QString firstText(const QString& sql, const QVariantList& values = {});

    /// A statement kept prepared while the connection lives, for work that runs it again and again:
    /// the server compiles it once, not at every use. Texts come from a fixed set of shapes (they
    /// are kept until the connection goes); run it to its end before the next use.
    Query& kept(const QString& sql);

    /// Creates a new database (UTF8 default character set, dialect 3) and leaves this connection on it.
    void createDatabase(int pageSize = 8192);
    /// Drops the attached database file.
    void dropDatabase();

    // Catalogue probes; names are compared upper-cased and trimmed.
    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);
    bool indexExists(const QString& index);
    bool triggerExists(const QString& trigger);

    QString databasePath() const;
    /// True for an embedded path or a "localhost:" / "127.0.0.1:" path.
    bool isLocal() const;

    // For Query: the live handles.
    Firebird::IAttachment* attachment();
    Firebird::ITransaction* transaction() const { return m_transaction; }
    /// The transaction reads outside an explicit one run in. Read-only read committed: the server
    /// treats it as committed from its start, so keeping it holds back no garbage collection.
    Firebird::ITransaction* readTransaction();
    /// Ends the read transaction unless a cursor still reads in it; the next read starts a new one.
    /// Run before DDL: a transaction keeps the tables its statements used in use until it ends.
    void renewReadTransaction();
    /// A read-only transaction for a cursor kept open long: the spare one a closed cursor gave
    /// back, else a new one (each start writes the database header, on a busy disk milliseconds).
    Firebird::ITransaction* takeCursorTransaction();
    /// A closed cursor's transaction: kept as the spare, or ended when there is one already.
    void returnCursorTransaction(Firebird::ITransaction* t);

  private:
    friend class Query;
    void attach(bool create, int pageSize);
    void registerQuery(Query* q) { m_queries.insert(q); }
    void unregisterQuery(Query* q) { m_queries.erase(q); }
    void transactionEnded(bool committed);
    void endTransaction(Firebird::ITransaction*& t, bool commit);

    Params m_params;
    Firebird::IAttachment* m_attachment = nullptr;
    Firebird::ITransaction* m_transaction = nullptr;
    Firebird::ITransaction* m_readTransaction = nullptr;
    Firebird::ITransaction* m_spareCursorTransaction = nullptr;
    std::function<void(Connection&)> m_afterConnect;
    std::function<void(const QString&)> m_beforeStatement;
    std::vector<std::function<void(bool)>> m_endHooks;
    std::set<Query*> m_queries;
    std::map<QString, std::unique_ptr<Query>> m_kept;
};

} // namespace db

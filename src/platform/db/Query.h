#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Firebird {
class ITransaction;
}

namespace db {

/// A text parameter as wide as any keyword: "CAST(<marker> AS VARCHAR(1000))". The server types a
/// bare parameter like the column it meets and refuses a longer value, even a LIKE pattern.
inline QString wideText(const QString& marker)
{
    return QStringLiteral("CAST(%1 AS VARCHAR(1000))").arg(marker);
}

class Connection;

enum class Type {
    Text,
    FixedText,
    SmallInt,
    Integer,
    BigInt,
    Numeric,
    Float,
    Double,
    Date,
    Time,
    Timestamp,
    TextBlob,
    Blob,
    Boolean,
    Null
};

/// One result column as the server describes it.
struct Column {
    QString name;     ///< alias as the server gives it; repeats get "_1", "_2"
    QString relation; ///< origin table, empty for expressions
    QString field;    ///< origin column, empty for expressions
    Type type = Type::Text;
    int charLength = 0; ///< declared length in characters (text)
    int byteLength = 0;
    int scale = 0; ///< negative for NUMERIC/DECIMAL decimals
    bool nullable = true;
};

/// A statement on a connection: ":NAME" or "?" parameters, a cursor over its rows.
class Query {
  public:
    explicit Query(Connection& connection, const QString& sql = {});
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(const QString& sql);
    void setSql(const QStringList& lines) { setSql(lines.join('\n')); }
    const QString& sql() const { return m_sql; }
    Connection& connection() const { return conn(); }

    /// Binds the n-th parameter marker (0-based) or every marker of a name. QVariant() binds NULL.
    void bind(int index, const QVariant& value);
    void bind(const QString& name, const QVariant& value);
    void bindAll(const QVariantList& values);
    void clearBindings();
    /// Parameter names in marker order ("" for "?").
    QStringList parameterNames();

    /// Prepares the statement now (in the connection's transaction when one is open), so that a
    /// later open or exec only runs it.
    void prepare();
    /// Runs a SELECT (or a procedure with rows) and positions before the first row. This and exec
    /// run a statement again that the engine undid to break a wait for database pages.
    void open();
    /// Outside an explicit transaction, the cursor reads in a read-only transaction of its own that
    /// ends with the cursor, rather than in the connection's shared one: for cursors kept open
    /// long, which would otherwise keep every table the connection reads in use.
    void setOwnReadTransaction(bool on) { m_ownReadTransaction = on; }
    /// Moves to the next row; false at the end (the cursor then closes).
    bool next();
    /// Runs a statement without a cursor; returns rows affected. RETURNING fills the current row.
    int exec();
    void close();
    bool active() const { return m_cursor != nullptr; }

    /// The server's plan for the statement (prepared when needed), as the server words it.
    QString plan();

    int columnCount();
    const std::vector<Column>& columns();
    /// Column position by name without regard to case, -1 when absent.
    int indexOf(const QString& name);

    bool isNull(int column) const;
    bool isNull(const QString& name) const { return isNull(checkedIndex(name)); }
    /// Typed value: QString, qint64, double, QDate, QTime, QDateTime, QByteArray, bool; NULL as QVariant().
    QVariant value(int column) const;
    QVariant value(const QString& name) const { return value(checkedIndex(name)); }
    /// Text of a value: NULL gives "", dates "yyyy/MM/dd", numerics exactly, CHAR keeps padding.
    QString asString(int column) const;
    QString asString(const QString& name) const { return asString(checkedIndex(name)); }
    qint64 asInt64(int column, qint64 fallback = 0) const;
    int asInteger(int column, int fallback = 0) const { return int(asInt64(column, fallback)); }
    int asInteger(const QString& name, int fallback = 0) const { return asInteger(checkedIndex(name), fallback); }
    double asFloat(int column, double fallback = 0) const;
    double asFloat(const QString& name, double fallback = 0) const { return asFloat(checkedIndex(name), fallback); }
    /// The UTF-8 bytes of a VARCHAR value of the current row, without conversion, for readers that
    /// decode many rows in place; false for NULL and for columns of other types.
    bool varcharBytes(int column, QByteArrayView& bytes) const;

    /// Called by the connection when it closes: statements and cursors are gone.
    void detach();
    /// Called by the connection when it is destroyed before this statement: any further use fails
    /// with an error instead of touching freed memory.
    void orphan();
    /// An open cursor of this statement reads in the transaction.
    bool readsIn(const Firebird::ITransaction* transaction) const;

  public:
    struct Impl; // opaque; public so the statement helpers in Query.cpp can reach it

  private:
    int checkedIndex(const QString& name) const;
    Connection& conn() const;
    void prepare(Firebird::ITransaction* transaction);
    void describeOutput();
    void finishImplicit(bool commit);
    void openOnce();
    int execOnce();

    Connection* m_conn;
    QString m_sql;
    std::unique_ptr<Impl> d;
    void* m_cursor = nullptr; // Firebird::IResultSet*
    bool m_ownReadTransaction = false;
};

/// Statements an owner runs again and again (a form's field checks), kept prepared by their text
/// for as long as the owner lives. Each use starts closed and without values and closes when its
/// handle goes, so no cursor keeps a read transaction, and its tables, in use between uses.
class StatementCache {
  public:
    explicit StatementCache(Connection& connection) : m_connection(connection) {}

    class Use {
      public:
        explicit Use(Query& query) : m_query(query) {}
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        Query& operator*() const { return m_query; }
        Query* operator->() const { return &m_query; }

      private:
        Query& m_query;
    };

    Use use(const QString& sql);

  private:
    Connection& m_connection;
    std::unordered_map<QString, std::unique_ptr<Query>> m_queries;
};

} // namespace db

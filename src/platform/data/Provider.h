#pragma once

#include "platform/data/Row.h"
#include "platform/db/Error.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class Connection;
class Query;
} // namespace db

namespace data {

class ClientDataSet;

/// Rows of an open statement that a set has not read yet; the statement's cursor stays open in
/// the connection's read transaction until the last row is read or the set closes.
class PendingRows {
  public:
    ~PendingRows();
    PendingRows(const PendingRows&) = delete;
    PendingRows& operator=(const PendingRows&) = delete;
    /// Reads up to `limit` more rows (every row when negative) into the set's load order and
    /// returns them; `more` tells whether rows are left.
    std::vector<Row*> read(ClientDataSet& set, int limit, bool& more);

  private:
    friend class Provider;
    PendingRows() = default;
    enum Read : quint8 { Missing, Utf8, Integer, Real, AsIs, FromDate, FromTime, Convert };
    std::unique_ptr<db::Query> m_query;
    std::vector<int> m_source;
    std::vector<Read> m_how;
    RowArena m_arena;
};

/// An update or delete found no row as it was read: another user changed or deleted it since.
class RecordChanged : public db::Error {
  public:
    explicit RecordChanged(const QString& sql);
};

/// Fills client data sets from a statement on a connection and writes their change logs back to
/// one table as INSERT, UPDATE and DELETE statements with bound values. An update finds its row by
/// every column as read (or, when key fields are set, by the key and the columns it changes), so a
/// row another user changed meanwhile is refused with RecordChanged rather than overwritten. Inside a
/// transaction the caller owns, the change log settles when that transaction ends: merged on commit,
/// back as it was on rollback.
class Provider : public QObject {
    Q_OBJECT
  public:
    explicit Provider(db::Connection* connection = nullptr, QObject* parent = nullptr);

    db::Connection* connection() const { return m_connection; }
    void setConnection(db::Connection* connection) { m_connection = connection; }
    /// The statement sets get unless they give their own command text.
    const QString& sql() const { return m_sql; }
    void setSql(const QString& sql) { m_sql = sql; }

    /// The table changes go to; empty means the first table after FROM.
    const QString& updateTable() const { return m_updateTable; }
    void setUpdateTable(const QString& table) { m_updateTable = table; }
    /// UPDATE and DELETE touch the first matching row only (ROWS 1), for tables with duplicate rows.
    bool firstMatchOnly() const { return m_firstMatchOnly; }
    void setFirstMatchOnly(bool on) { m_firstMatchOnly = on; }

    /// Sees every statement an apply sends, with its values, before it runs (logs and tests).
    std::function<void(const QString& sql, const QVariantList& values)> onStatement;

    /// The first table named after the top-level FROM of a SELECT, upper-cased; empty when none.
    static QString firstTableAfterFrom(const QString& sql);

  private:
    friend class ClientDataSet;
    /// Runs the statement with the named parameter values and reads its first `limit` rows into
    /// the set (every row when negative). Returns the rest when some are left; else the statement
    /// is released at once, so that the table can be dropped.
    std::unique_ptr<PendingRows> fetchInto(ClientDataSet& set, const QString& sql,
                                           const QList<QPair<QString, QVariant>>& params, int limit = -1);
    /// Writes the set's change log in log order (see ClientDataSet::applyUpdates).
    void apply(ClientDataSet& set);
    db::Connection& checkedConnection() const;

    db::Connection* m_connection;
    QString m_sql;
    QString m_updateTable;
    bool m_firstMatchOnly = false;
};

/// Fills each named parameter of the statement from the same-named field of the set's current
/// row: text as is (trimmed when asked), integers from their text (0 when not a number), floats
/// by value, memos as blob text. Parameters without such a field are left alone.
void bindFromFields(db::Query& query, const ClientDataSet& set, bool trimText = false);

} // namespace data

#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace db {

/// The rows of one ODBC result: every value as the text the driver gives (a null is a null
/// QVariant), columns found by name without regard to case.
class OdbcRows {
  public:
    QStringList columns;
    QList<QVariantList> rows;

    int size() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    /// Column position by name, any case; -1 when there is none.
    int column(const QString& name) const;
    /// The text of a column of a row; empty for a null or a column the result lacks.
    QString text(int row, const QString& name) const;
};

/// One connection to a database through unixODBC. Values are always bound as parameters and
/// texts travel as UTF-16, so the driver converts the database's own code page. Errors throw
/// platform::Error with the driver's diagnostics, never the connection string (it may hold a
/// password).
class OdbcConnection {
  public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    /// Connects with a full ODBC connection string ("DRIVER=...;..."); an open connection is closed first.
    void open(const QString& connectionString);
    void close();
    bool isOpen() const;

    /// Runs a statement with `?` parameters and returns its rows (none for a statement without a result).
    OdbcRows query(const QString& sql, const QVariantList& params = {});
    /// Runs a statement with `?` parameters that returns no rows.
    void exec(const QString& sql, const QVariantList& params = {});

  private:
    struct Handles;
    std::unique_ptr<Handles> d;
};

/// Quotes a connection-string value in braces when it holds characters the syntax uses.
QString odbcValue(const QString& value);

} // namespace db

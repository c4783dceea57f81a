#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace core {

/// A report's work table during one run: the global temporary table the upgrade made, its rows
/// private to this connection, emptied when the run starts and again when the object goes, however
/// the run ends.
class WorkTable {
  public:
    /// Empties the table `name`; a database that lacks it (not brought up to date since the report
    /// came) is told in words for the user.
    WorkTable(db::Connection& connection, const QString& name);
    ~WorkTable();
    WorkTable(const WorkTable&) = delete;
    WorkTable& operator=(const WorkTable&) = delete;

    const QString& name() const { return m_name; }
    /// Empties the table now; an error is raised.
    void drop();

  private:
    db::Connection& m_connection;
    QString m_name;
    bool m_dropped = false;
};

} // namespace core

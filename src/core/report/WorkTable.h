#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace core {

/// A work table of one report run. Its name is unique to the run and to the connection (so two
/// workstations, or two runs in the same second, never share one); it is noted for the main
/// window's clean-up while it exists and dropped when the object goes, however the run ends.
class WorkTable {
  public:
    /// Creates "TMP_" + stem + a suffix of its own with the column list ("A VARCHAR(20), B DOUBLE
    /// PRECISION"); the stem is a short word of the report's code.
    WorkTable(db::Connection& connection, const QString& stem, const QString& columns);
    ~WorkTable();
    WorkTable(const WorkTable&) = delete;
    WorkTable& operator=(const WorkTable&) = delete;

    const QString& name() const { return m_name; }
    /// Drops the table now; an error is raised, and the table stays noted for the close.
    void drop();

  private:
    db::Connection& m_connection;
    QString m_name;
    bool m_dropped = false;
};

} // namespace core

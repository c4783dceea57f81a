#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace core {

/// A report's work table as the database keeps it: a global temporary table made once by the
/// upgrade, whose rows each connection sees alone and which a run empties before and after it, so
/// that no report needs the right to change the schema.
struct WorkTableShape {
    QString name;
    /// "NAME TYPE", or "NAME [TYPE] = TABLE.COLUMN [NOT NULL PRIMARY KEY]": that column's type, or
    /// the declared TYPE in a database without the table (an edition that lacks it).
    QStringList columns;
};

/// A work table's column that takes the type of a stored column.
struct SourcedColumn {
    QString name;
    QString declared; ///< the type where the database lacks the source; may be empty
    QString table;
    QString column;
    QString rest; ///< " NOT NULL PRIMARY KEY", or empty
};
/// The parts of a "NAME [TYPE] = TABLE.COLUMN [...]" column; nothing for a column of its own type.
std::optional<SourcedColumn> sourcedColumn(const QString& notation);

/// Adds (or replaces, by name) a work table the upgrade makes; a report registers its own.
void registerWorkTableShape(WorkTableShape shape);
/// Takes a registered work table back (a report that goes); the database keeps its table.
void unregisterWorkTableShape(const QString& name);
/// Every registered work table, in the order registered.
const std::vector<WorkTableShape>& workTableShapes();

/// A work table's column list as CREATE TABLE takes it, each "NAME [TYPE] = TABLE.COLUMN" given that
/// column's type, or its declared type where the table or column is missing; an error without one.
QString workTableColumns(db::Connection& connection, const QStringList& columns);

/// The text a connection shows where the database lacks what this program needs and only the owner may add it.
QString askAdministratorToUpgrade();

} // namespace core

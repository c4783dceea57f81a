#pragma once

#include <QString>
#include <QStringList>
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
    QStringList columns; ///< "NAME TYPE" or "NAME = TABLE.COLUMN [NOT NULL PRIMARY KEY]"
};

/// Adds (or replaces, by name) a work table the upgrade makes; a report registers its own.
void registerWorkTableShape(WorkTableShape shape);
/// Takes a registered work table back (a report that goes); the database keeps its table.
void unregisterWorkTableShape(const QString& name);
/// Every registered work table, in the order registered.
const std::vector<WorkTableShape>& workTableShapes();

/// A work table's column list as CREATE TABLE takes it, each "NAME = TABLE.COLUMN" given that column's type.
QString workTableColumns(db::Connection& connection, const QStringList& columns);

/// The text a connection shows where the database lacks what this program needs and only the owner may add it.
QString askAdministratorToUpgrade();

} // namespace core

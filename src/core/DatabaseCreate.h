#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace core {

/// Names of the base-schema scripts compiled into the program, in the order they run.
QStringList schemaScripts();

/// Creates a new database at the connection's path from the base schema and gives the
/// administrator "SA" the password (stored hashed). The connection is left attached to it.
void createDatabase(db::Connection& connection, const QString& adminPassword);

} // namespace core

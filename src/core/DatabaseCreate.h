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

/// The definition ("AS" to the final "END") of a trigger the shipped schema creates; empty when the
/// schema has no such trigger. Rewrites of shipped triggers use it, so they never drift apart.
QString shippedTriggerBody(const QString& name);

} // namespace core

#pragma once

#include <QString>
#include <QStringList>

namespace db {

class Connection;

/// Splits an SQL script by isql's rules: statements end with the terminator (";" unless
/// "SET TERM" changes it), never inside literals or comments; comment-only pieces are dropped.
QStringList splitScript(const QString& script);

/// Runs every statement of a script; each commits on its own unless a transaction is open.
void runScript(Connection& connection, const QString& script);

} // namespace db

#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace core {

/// Work tables this program instance created and has not dropped yet. A report that makes a
/// table notes it here and forgets it when it drops it; the main window's close drops what is
/// left, and nothing else, so another workstation's tables are never touched.
void noteWorkTable(const QString& table);
void forgetWorkTable(const QString& table);
QStringList workTables();

/// Drops the noted tables that still exist; one that cannot be dropped stays noted. Returns the tables dropped.
QStringList dropWorkTables(db::Connection& connection);

} // namespace core

#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>
#include <ostream>

// Readable QString values in failure messages.
void PrintTo(const QString& s, std::ostream* os);

namespace rightstest {

/// A fresh copy of a database that went through the schema upgrade (menu and settings seed rows),
/// upgraded once per test program.
QString upgradedDatabase(const QString& name);

/// One row as "v1,v2,...": a compact way to compare stored rows.
QString rowText(db::Connection& c, const QString& sql, const QVariantList& values = {});

} // namespace rightstest

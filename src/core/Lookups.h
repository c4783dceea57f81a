#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace core {

// Name of a code in its code list; empty when the code is unknown.
QString GetEmployeeName(db::Connection& connection, const QString& code);
QString GetProjName(db::Connection& connection, const QString& code);
QString GetFrName(db::Connection& connection, const QString& code);
QString GetCustPayName(db::Connection& connection, const QString& code);
QString GetCustName(db::Connection& connection, const QString& code);
QString GetMaterialName(db::Connection& connection, const QString& code);

/// True when the table has no row. The name must be a plain identifier.
bool TableIsEmpty(db::Connection& connection, const QString& table);

} // namespace core

#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace core {

/// The code lists whose names are looked up by code.
enum class CodeList { Employee, Project, Freight, CustPay, Customer, Material };

/// Name of a code in its code list; empty when the code is unknown.
QString codeName(db::Connection& connection, CodeList list, const QString& code);

/// True when the table has no row. The name must be a plain identifier.
bool TableIsEmpty(db::Connection& connection, const QString& table);

} // namespace core

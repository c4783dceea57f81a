#include "core/CodeLookup.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

namespace core {

std::optional<QString> lookUpName(db::Connection& connection, const CodeLookup& lookup, const QString& code)
{
    db::Query q(connection, QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE %3 = ?")
                                .arg(lookup.nameColumn, lookup.table, lookup.keyColumn));
    q.bind(0, code.trimmed());
    q.open();
    if (!q.next())
        return std::nullopt;
    return q.asString(0).trimmed();
}

void applyCodeLookup(data::Field& field, db::Connection& connection, const CodeLookup& lookup)
{
    data::Field* name = lookup.nameField.isEmpty() ? nullptr : field.dataSet()->fieldByName(lookup.nameField);
    if (field.asString().trimmed().isEmpty() && lookup.empty == CodeLookup::Empty::ClearsName) {
        if (name)
            name->clear();
        return;
    }
    const std::optional<QString> found = lookUpName(connection, lookup, field.asString());
    if (!found)
        ui::refuse(lookup.refusal);
    if (name)
        name->setAsString(*found);
}

void bindCodeLookup(data::Field& field, db::Connection& connection, const CodeLookup& lookup)
{
    field.onValidate = [&connection, lookup](data::Field& f) { applyCodeLookup(f, connection, lookup); };
}

} // namespace core

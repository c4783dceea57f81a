/*
 * Turns a typed code into the name its code list holds, and refuses codes the list lacks. The
 * field rule cleans the code first, then asks lookUpName, then fills the name field. The overloads
 * taking a connection wrap it in a statement cache that lasts for one call, so the logic exists
 * once.
 */
#include "core/CodeLookup.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

namespace core {

std::optional<QString> lookUpName(db::StatementCache& statements, const CodeLookup& lookup, const QString& code)
{
    // Only the column and table names go into the text, so one look-up always yields the same
    // statement; the code is bound.
    const db::StatementCache::Use q = statements.use(QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE %3 = ?")
                                                         .arg(lookup.nameColumn, lookup.table, lookup.keyColumn));
    q->bind(0, code.trimmed());
    q->open();
    if (!q->next())
        return std::nullopt;
    return q->asString(0).trimmed();
}

std::optional<QString> lookUpName(db::Connection& connection, const CodeLookup& lookup, const QString& code)
{
    db::StatementCache once(connection);
    return lookUpName(once, lookup, code);
}

void applyCodeLookup(data::Field& field, db::StatementCache& statements, const CodeLookup& lookup)
{
    data::Field* name = lookup.nameField.isEmpty() ? nullptr : field.dataSet()->fieldByName(lookup.nameField);
    // Spaces around a typed code would be stored and miss the row in later joins.
    const QString code = field.asString().trimmed();
    if (code != field.asString() && !field.isNull()) {
        // This call ends with the trimmed code stored; it neither looks it up nor touches the
        // name.
        field.setAsString(code);
        return;
    }
    // Reached with an empty code only when nothing needed trimming. With Refused, the empty code
    // goes on to the look-up like any other.
    if (code.isEmpty() && lookup.empty == CodeLookup::Empty::ClearsName) {
        if (name)
            name->clear();
        return;
    }
    const std::optional<QString> found = lookUpName(statements, lookup, field.asString());
    // The refusal has to leave this function by aborting, because the lines below read *found
    // without another test.
    if (!found)
        ui::refuse(lookup.refusal);
    if (name)
        name->setAsString(*found);
}

void applyCodeLookup(data::Field& field, db::Connection& connection, const CodeLookup& lookup)
{
    db::StatementCache once(connection);
    applyCodeLookup(field, once, lookup);
}

void bindCodeLookup(data::Field& field, db::Connection& connection, const CodeLookup& lookup)
{
    // The look-up is copied into the handler, but the connection is held by reference and must
    // outlive it.
    field.onValidate = [&connection, lookup](data::Field& f) { applyCodeLookup(f, connection, lookup); };
}

widgets::LookupCombo* codeLookupCombo(QWidget* parent, const QString& objectName, data::DataSource* source,
                                      const QString& field, db::Connection& connection, const CodeLookup& lookup)
{
    // Builds the combo with its own list data set, provider and source, all given the combo as
    // parent. Only the table and the two columns of the look-up are used here; the refusal and the
    // name field take effect through bindCodeLookup, which the caller sets up separately.
    auto* combo = new widgets::LookupCombo(parent);
    combo->setObjectName(objectName);
    combo->setDataSource(source);
    combo->setDataField(field);
    auto* list = new data::ClientDataSet(combo);
    list->setProvider(new data::Provider(&connection, combo));
    list->setCommandText(
        QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(lookup.keyColumn, lookup.nameColumn, lookup.table));
    auto* listSource = new data::DataSource(combo);
    listSource->setDataSet(list);
    combo->setLookup(listSource, lookup.keyColumn, {{lookup.keyColumn, {}, 12}, {lookup.nameColumn, {}, 30}});
    // A typed code and Enter is the fast way; the list drops down on Alt+Down or a click.
    combo->setAutoDropDown(false);
    combo->readListBeforeDropDown(list, widgets::LookupCombo::ListRead::EachDropDown);
    return combo;
}

} // namespace core

#pragma once

#include <QString>
#include <optional>

namespace db {
class Connection;
class StatementCache;
} // namespace db
namespace data {
class DataSource;
class Field;
} // namespace data
namespace widgets {
class LookupCombo;
}
class QWidget;

namespace core {

/// A code field that must name a row of a code list, whose name is then copied beside the code.
/// The same rule serves header fields and line fields.
struct CodeLookup {
    QString table; ///< table and columns come from the form's code, never from typed text
    QString keyColumn;
    QString nameColumn;
    QString nameField = {}; ///< the field of the same data set that takes the name; empty: none
    QString refusal = {};   ///< the warning when no row has the code ("分類代號錯誤..!")
    /// An empty code is refused like an unknown one, or accepted with the name cleared.
    enum class Empty { Refused, ClearsName } empty = Empty::Refused;
};

/// The trimmed name of the row with the trimmed code; nullopt when there is none.
std::optional<QString> lookUpName(db::Connection& connection, const CodeLookup& lookup, const QString& code);
/// The same through statements an owner keeps prepared (a form's checks, run at every new document).
std::optional<QString> lookUpName(db::StatementCache& statements, const CodeLookup& lookup, const QString& code);

/// Checks the field's code by the look-up and fills the name; a refusal warns with the look-up's
/// text and aborts silently, so the field keeps its value from before the typing.
void applyCodeLookup(data::Field& field, db::Connection& connection, const CodeLookup& lookup);
void applyCodeLookup(data::Field& field, db::StatementCache& statements, const CodeLookup& lookup);

/// Hooks applyCodeLookup to the field's validate event.
void bindCodeLookup(data::Field& field, db::Connection& connection, const CodeLookup& lookup);

/// A look-up combo on the code field `field` of `source`: a typed code goes to the field (and its
/// rule) as from an edit box, and the list drops down the codes and names of the look-up's table,
/// read again at each drop-down so codes added meanwhile are there.
widgets::LookupCombo* codeLookupCombo(QWidget* parent, const QString& objectName, data::DataSource* source,
                                      const QString& field, db::Connection& connection, const CodeLookup& lookup);

} // namespace core

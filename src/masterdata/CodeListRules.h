#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace masterdata {

/// A table whose key column refers to a code: a document (flag and number) or a product.
struct CodeReference {
    QString table;
    QString column;     ///< the column holding the code
    QString flagColumn; ///< the document kind shown in a refusal; empty for products
    QString idColumn;   ///< the document number or product code shown in a refusal
};

/// A code list kept by one of the small master-data windows and the rules that keep it sound.
struct CodeListRules {
    QString table;
    QString keyColumn;
    QString nameColumn;
    QStringList columns; ///< the window's list, in order
    /// While any of these refers to the code, the code box is locked at an edit.
    std::vector<CodeReference> editLocks;
    /// Any of these stops a delete (projects consult only sales here).
    std::vector<CodeReference> deleteBlocks;

    /// "SELECT <columns> FROM <table>".
    QString selectPart() const;
};

const CodeListRules& projectCodeList();
const CodeListRules& prodClassCodeList();
const CodeListRules& prodBrandCodeList();
const CodeListRules& conItemCodeList();

/// What refers to a code: the document's kind and number, or the product's code.
struct CodeUse {
    bool document = false;
    QString flag;
    QString id;
};

/// The name of the row that already has this code, if one has.
std::optional<QString> codeTakenBy(db::Connection& connection, const CodeListRules& table, const QString& code);
/// The warning for a code already taken: code + "代號已被◤" + name + "◢使用..!".
QString codeTakenMessage(const QString& code, const QString& name);

/// The first reference of the list that names the code, in list order.
std::optional<CodeUse> findUse(db::Connection& connection, const std::vector<CodeReference>& references,
                               const QString& code);
/// The refusal of a delete: documents name kind and number, products their code.
QString deleteRefusal(const QString& code, const CodeUse& use);

/// Deletes the code's row(s) at once, on its own statement.
void deleteCode(db::Connection& connection, const CodeListRules& table, const QString& code);

} // namespace masterdata

/*
 * Holds the rules for four small code lists as data and runs the SQL that checks or deletes a
 * code. Each list is built once by make and handed out as a constant reference, so the query
 * functions work on whichever list they are given. codeTakenBy looks in the list's own table for a
 * duplicate, while findUse looks in other tables for rows that refer to the code. The CodeUse it
 * returns feeds deleteRefusal, and deleteCode runs once no use was found.
 */
#include "masterdata/CodeListRules.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace masterdata {

namespace {

// Appended by make to each list's columns, so the lists below name only their own.
const QStringList kAudit{QStringLiteral("CHG_DATETIME"), QStringLiteral("CHG_USER"), QStringLiteral("CHG_HOST"),
                         QStringLiteral("CR_DATETIME"),  QStringLiteral("CR_USER"),  QStringLiteral("CR_HOST"),
                         QStringLiteral("WUID")};

CodeReference document(const char* table)
{
    return {QString::fromLatin1(table), QStringLiteral("PROJ_ID"), QStringLiteral("FLAG"),
            QStringLiteral("MASTERBILLID")};
}

CodeReference product(const char* table, const char* column)
{
    // The empty flag column is what makes findUse treat the reference as a product.
    return {QString::fromLatin1(table), QString::fromLatin1(column), QString(), QStringLiteral("PROD_ID")};
}

// PROD_CLASS, for example, passes two columns and ends up with nine, its own first and the audit
// columns after them.
CodeListRules make(const char* table, const char* key, const char* name, const QStringList& columns,
                   std::vector<CodeReference> locks, std::vector<CodeReference> blocks)
{
    CodeListRules t;
    t.table = QString::fromLatin1(table);
    t.keyColumn = QString::fromLatin1(key);
    t.nameColumn = QString::fromLatin1(name);
    t.columns = columns + kAudit;
    t.editLocks = std::move(locks);
    t.deleteBlocks = std::move(blocks);
    return t;
}

} // namespace

QString CodeListRules::selectPart() const
{
    return QStringLiteral("SELECT ") + columns.join(',') + QStringLiteral(" FROM ") + table;
}

const CodeListRules& projectCodeList()
{
    // Built at the first call and kept until the program ends, so callers may hold the reference.
    static const CodeListRules t =
        make("PROJ_ITEM", "PROJ_ID", "PROJ_NAME",
             {"PROJ_ID", "PROJ_NAME", "REMARK", "CUST_CORP_ID", "INI_DATE", "END_DATE", "PROJ_AMT"},
             {document("CUSTORDER_MASTER"), document("CUSTSALE_MASTER"), document("CUSTSALEBK_MASTER")},
             {document("CUSTSALE_MASTER")});
    return t;
}

const CodeListRules& prodClassCodeList()
{
    static const CodeListRules t = make("PROD_CLASS", "PD_CLASSID", "PD_CLASSNAME", {"PD_CLASSID", "PD_CLASSNAME"},
                                        {product("PRODUCT", "PD_CLASSID")}, {product("PRODUCT", "PD_CLASSID")});
    return t;
}

const CodeListRules& prodBrandCodeList()
{
    static const CodeListRules t = make("PROD_BRAND", "BRAND_ID", "BRAND_NAME", {"BRAND_ID", "BRAND_NAME"},
                                        {product("PRODUCT", "BRAND_ID")}, {product("PRODUCT", "BRAND_ID")});
    return t;
}

const CodeListRules& conItemCodeList()
{
    static const CodeListRules t =
        make("PROD_CONITEM", "CON_ITEMID", "CON_ITEMNAME", {"CON_ITEMID", "CON_ITEMNAME", "WEBSHOW_YN"},
             {product("PROD_CON", "CON_ITEMID")}, {product("PROD_CON", "CON_ITEMID")});
    return t;
}

std::optional<QString> codeTakenBy(db::Connection& connection, const CodeListRules& table, const QString& code)
{
    // Table and column names cannot be bound as parameters, so they are joined into the text; only
    // the code is bound.
    db::Query q(connection, QStringLiteral("SELECT FIRST 1 ") + table.nameColumn + QStringLiteral(" FROM ") +
                                table.table + QStringLiteral(" WHERE ") + table.keyColumn + QStringLiteral(" = ?"));
    q.bind(0, code);
    q.open();
    // No value means the code is free; a row with an empty name still counts as taken.
    if (!q.next())
        return std::nullopt;
    const QString name = q.asString(0);
    q.close();
    return name;
}

QString codeTakenMessage(const QString& code, const QString& name)
{
    return code + QStringLiteral("代號已被◤") + name + QStringLiteral("◢使用..!");
}

// Runs one query per reference and stops at the first hit, so the list order decides which use is
// reported.
std::optional<CodeUse> findUse(db::Connection& connection, const std::vector<CodeReference>& references,
                               const QString& code)
{
    for (const CodeReference& r : references) {
        // A literal stands in for the missing flag column, which keeps the id at index 1 for
        // products and documents alike.
        const QString flag = r.flagColumn.isEmpty() ? QStringLiteral("''") : r.flagColumn;
        db::Query q(connection, QStringLiteral("SELECT FIRST 1 ") + flag + ',' + r.idColumn + QStringLiteral(" FROM ") +
                                    r.table + QStringLiteral(" WHERE ") + r.column + QStringLiteral(" = ?"));
        q.bind(0, code);
        q.open();
        if (q.next()) {
            const bool isDocument = !r.flagColumn.isEmpty();
            CodeUse use{isDocument, isDocument ? q.asString(0) : QString(), q.asString(1)};
            q.close();
            return use;
        }
    }
    return std::nullopt;
}

QString deleteRefusal(const QString& code, const CodeUse& use)
{
    if (!use.document)
        return code + QStringLiteral("代號已關聯於商品檔◤") + use.id + QStringLiteral("◢..!");
    return code + QStringLiteral("代號已關聯於") + use.flag + QStringLiteral("檔◤") + use.id + QStringLiteral("◢..!");
}

// Checks no references itself: the caller must first run findUse over deleteBlocks, as the form's
// before-delete step does.
void deleteCode(db::Connection& connection, const CodeListRules& table, const QString& code)
{
    connection.exec(QStringLiteral("DELETE FROM ") + table.table + QStringLiteral(" WHERE ") + table.keyColumn +
                        QStringLiteral(" = ?"),
                    {code});
}

} // namespace masterdata

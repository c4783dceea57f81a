#include "core/search/GramRules.h"

namespace core {

namespace {

struct Rule {
    const char* table; // a name, or "_MASTER" for every document master
    const char* key;
    std::initializer_list<const char*> columns;
};

const Rule kRules[] = {
    {"PRODUCT", "PROD_ID", {"PROD_NAME"}},
    {"CUSTOMER", "CORP_ID", {"CORP_NAME", "CORP_SNAME"}},
    {"SUPPLIER", "CORP_ID", {"CORP_NAME", "CORP_SNAME"}},
    {"_MASTER", "MASTERBILLID", {"NOTE", "CUST_CORP_NAME", "SUPP_CORP_NAME", "PROD_NAME"}},
};

// A fixed number for "TABLE.COLUMN" (FNV-1a): the same in every database and program. Two columns
// meeting on one number would only give the search more rows to check, never fewer.
int fieldNumber(const QString& table, const QString& column)
{
    quint32 h = 2166136261u;
    for (const char c : (table + QLatin1Char('.') + column).toLatin1()) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return int(h & 0x7fffffffu);
}

} // namespace

std::optional<GramColumn> gramColumn(const QString& tableName, const QString& columnName)
{
    const QString table = tableName.trimmed().toUpper();
    const QString column = columnName.trimmed().toUpper();
    for (const Rule& r : kRules) {
        const QString name = QLatin1String(r.table);
        const bool applies = name.startsWith(QLatin1Char('_')) ? table.endsWith(name) : table == name;
        if (!applies)
            continue;
        for (const char* c : r.columns)
            if (column == QLatin1String(c))
                return GramColumn{table, column, QLatin1String(r.key), fieldNumber(table, column)};
    }
    return std::nullopt;
}

QSet<QString> gramRuleColumnNames()
{
    QSet<QString> names;
    for (const Rule& r : kRules)
        for (const char* c : r.columns)
            names.insert(QLatin1String(c));
    return names;
}

} // namespace core

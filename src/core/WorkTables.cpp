#include "core/WorkTables.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QRegularExpression>

namespace core {

namespace {
QStringList& noted()
{
    static QStringList tables;
    return tables;
}

QString key(const QString& table)
{
    return table.trimmed().toUpper();
}
} // namespace

void noteWorkTable(const QString& table)
{
    if (!noted().contains(key(table)))
        noted() << key(table);
}

void forgetWorkTable(const QString& table)
{
    noted().removeAll(key(table));
}

QStringList workTables()
{
    return noted();
}

QStringList dropWorkTables(db::Connection& connection)
{
    // Names come from our own reports, but only plain identifiers are pasted into DDL.
    static const QRegularExpression identifier(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    QStringList dropped;
    const QStringList tables = noted();
    for (const QString& table : tables) {
        if (!identifier.match(table).hasMatch()) {
            forgetWorkTable(table);
            continue;
        }
        try {
            if (connection.tableExists(table)) {
                connection.exec(QStringLiteral("DROP TABLE ") + table);
                dropped << table;
            }
            forgetWorkTable(table);
        } catch (const db::Error&) {
            // Still in use by a statement of ours: left for the next run's report to replace.
        }
    }
    return dropped;
}

} // namespace core

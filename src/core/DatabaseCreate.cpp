/*
 * Creates a database from the SQL scripts in the program's resources and reads single trigger
 * definitions back out of the same scripts.
 */
#include "core/DatabaseCreate.h"

#include "core/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Script.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace core {

QStringList schemaScripts()
{
    // Sorting by file name sets the run order, so a script must sort after those whose objects it
    // uses.
    QStringList names = QDir(QStringLiteral(":/schema")).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (QString& n : names)
        n.prepend(QStringLiteral(":/schema/"));
    return names;
}

QString shippedTriggerBody(const QString& name)
{
    // Skips leading "--" lines, then captures the name and everything from AS onward. "CREATE
    // TRIGGER T1 FOR X BEFORE INSERT POSITION 0 AS BEGIN END" gives "T1" and "AS BEGIN END". A
    // header without POSITION does not match.
    static const QRegularExpression header(
        QStringLiteral("^(?:\\s*--[^\\n]*\\n)*\\s*CREATE\\s+TRIGGER\\s+(\\w+)\\s.*?\\bPOSITION\\s+\\d+\\s+(AS\\b.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (const QString& script : schemaScripts()) {
        QFile f(script);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QString& statement : db::splitScript(QString::fromUtf8(f.readAll()))) {
            const QRegularExpressionMatch m = header.match(statement);
            if (m.hasMatch() && m.captured(1).compare(name, Qt::CaseInsensitive) == 0)
                return m.captured(2).trimmed();
        }
    }
    return {};
}

void createDatabase(db::Connection& connection, const QString& adminPassword)
{
    connection.createDatabase();
    for (const QString& name : schemaScripts()) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            throw db::Error(QStringLiteral("Cannot read schema script %1").arg(name));
        try {
            db::runScript(connection, QString::fromUtf8(f.readAll()));
        } catch (const db::Error& e) {
            // Rethrown with the script's file name in front, keeping the codes and statement of
            // the original error.
            throw db::Error(QFileInfo(name).fileName() + QStringLiteral(": ") + e.message(), e.sqlCode(), e.gdsCode(),
                            e.sql());
        }
    }
    // Has to follow the scripts, since it updates an existing SA row and inserts none. An empty
    // password leaves that row as the scripts made it.
    if (connection.tableExists(QStringLiteral("EMPLOYEE")) && !adminPassword.isEmpty())
        connection.exec(QStringLiteral("UPDATE EMPLOYEE SET PASS_WD = ? WHERE EMPLOYEE_ID = 'SA'"),
                        {hashPassword(adminPassword)});
}

} // namespace core

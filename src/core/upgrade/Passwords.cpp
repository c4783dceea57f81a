/*
 * Brings the database's password tables, exceptions, routines and their rights in line with an SQL
 * script compiled into the program. It reads once what the database holds, then goes through the
 * script in order and sends just the statements whose result is lacking or differs. A last update
 * rewrites the stored EMPLOYEE passwords so that the trigger, by then in place, can move them.
 */
#include "core/upgrade/Upgrader.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <stdexcept>

namespace core::upgrade {

namespace {

const QString kScript = QStringLiteral(":/upgrade/12_passwords.sql");

// The patterns that sort the statements are anchored at the start, so a comment above a statement
// would hide its kind. Comments further inside stay, as they are part of a routine's source.
QString withoutLeadingComments(const QString& statement)
{
    QStringList lines = statement.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && (lines.first().trimmed().isEmpty() || lines.first().trimmed().startsWith("--")))
        lines.removeFirst();
    return lines.join(QLatin1Char('\n')).trimmed();
}

/// The source as the server keeps it: a procedure's from after its header's AS, a trigger's with it.
QString storedSource(const QString& sql, bool trigger)
{
    // Relies on the script writing the header's AS alone on its line. From "\nAS\nBEGIN" an offset
    // of 4 leaves "BEGIN" for a procedure, and 1 leaves "AS\nBEGIN" for a trigger.
    return sql.mid(sql.indexOf(QLatin1String("\nAS\n")) + (trigger ? 1 : 4)).trimmed();
}

} // namespace

void Upgrader::shipPasswordKeeping()
{
    for (const char* table : {"EMPLOYEE", "ORG_ITEM", "ORG_POWER", "ORG_POWER_REPORT"})
        if (!m_cat.hasTable(QLatin1String(table)))
            return;
    QFile f(kScript);
    if (!f.open(QIODevice::ReadOnly))
        throw std::logic_error("the password schema is not compiled in");
    const QStringList statements = db::splitScript(QString::fromUtf8(f.readAll()));

    // What the database holds: routine sources, exceptions, and the rights given to routines.
    QHash<QString, QString> sources;
    // Rights are held as "GRANTEE|OBJECT|LETTER", the form the query builds and the grant branch
    // below looks up.
    QSet<QString> exceptions, held;
    {
        // Inactive triggers are left out, so one that was switched off counts as absent and its
        // statement is sent again. The block ends the query before the script's first statement
        // goes out.
        db::Query q(m_conn,
                    QStringLiteral("SELECT 'P', TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                                   "WHERE RDB$PACKAGE_NAME IS NULL "
                                   "UNION ALL SELECT 'T', TRIM(RDB$TRIGGER_NAME), RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0 "
                                   "UNION ALL SELECT 'E', TRIM(RDB$EXCEPTION_NAME), NULL FROM RDB$EXCEPTIONS "
                                   "UNION ALL SELECT 'G', TRIM(RDB$USER) || '|' || TRIM(RDB$RELATION_NAME) || '|' || "
                                   "TRIM(RDB$PRIVILEGE), NULL FROM RDB$USER_PRIVILEGES WHERE RDB$USER_TYPE IN (2, 5)"));
        ++m_result.statements;
        q.open();
        while (q.next()) {
            const QString kind = q.asString(0);
            if (kind == QLatin1String("E"))
                exceptions.insert(q.asString(1));
            else if (kind == QLatin1String("G"))
                held.insert(q.asString(1));
            else
                sources.insert(q.asString(1), q.asString(2).trimmed());
        }
    }

    static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\w+)"));
    static const QRegularExpression exception(QStringLiteral("^CREATE EXCEPTION (\\w+)"));
    static const QRegularExpression routine(QStringLiteral("^CREATE OR ALTER (PROCEDURE|TRIGGER) (\\w+)"));
    static const QRegularExpression grant(
        QStringLiteral("^GRANT (.+) ON (?:PROCEDURE )?(\\w+) TO (?:PROCEDURE|TRIGGER) (\\w+)$"));
    static const QHash<QString, QChar> letters{{QStringLiteral("SELECT"), 'S'},
                                               {QStringLiteral("INSERT"), 'I'},
                                               {QStringLiteral("UPDATE"), 'U'},
                                               {QStringLiteral("DELETE"), 'D'},
                                               {QStringLiteral("EXECUTE"), 'X'}};
    for (const QString& raw : statements) {
        const QString sql = withoutLeadingComments(raw);
        if (sql.isEmpty())
            continue;
        // An existing table is left as it is: a column added to the script's CREATE TABLE reaches
        // new databases only.
        if (const auto m = table.match(sql); m.hasMatch()) {
            if (!m_cat.hasTable(m.captured(1))) {
                ddl(sql);
                m_cat.noteTable(m.captured(1));
            }
        } else if (const auto m = exception.match(sql); m.hasMatch()) {
            if (!exceptions.contains(m.captured(1)))
                ddl(sql);
        } else if (const auto m = routine.match(sql); m.hasMatch()) {
            // Both sides are trimmed, and a routine the database lacks gives an empty string,
            // which differs from any real source. The header takes no part in the comparison.
            const QString source = storedSource(sql, m.captured(1) == QLatin1String("TRIGGER"));
            if (sources.value(m.captured(2)) != source)
                ddl(sql);
        } else if (const auto m = grant.match(sql); m.hasMatch()) {
            // SELECT, UPDATE on EMPLOYEE for a trigger T looks for "T|EMPLOYEE|S" and
            // "T|EMPLOYEE|U"; if either is lacking, the whole statement is sent.
            bool missing = false;
            for (const QString& word : m.captured(1).split(QLatin1Char(',')))
                missing = missing || !held.contains(QStringLiteral("%1|%2|%3")
                                                        .arg(m.captured(3), m.captured(2))
                                                        .arg(letters.value(word.trimmed())));
            if (missing)
                ddl(sql);
        } else {
            // Every statement in the script must fit one of the four patterns; a new kind needs a
            // branch here first.
            throw std::logic_error("unknown statement in the password schema: " + sql.left(60).toStdString());
        }
    }
    // Hashes an older version kept in EMPLOYEE: the trigger moves them as they are rewritten.
    exec(QStringLiteral("UPDATE EMPLOYEE SET PASS_WD = PASS_WD WHERE PASS_WD IS NOT NULL"));
}

} // namespace core::upgrade

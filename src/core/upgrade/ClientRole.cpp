#include "core/upgrade/Upgrader.h"
#include "core/upgrade/WorkTableShapes.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QMap>
#include <QRegularExpression>

namespace core {

bool mayChangeSchema(db::Connection& connection)
{
    // SYSDBA and the server's administrators may act as the owner; nobody else may change the schema.
    return connection
               .scalar(QStringLiteral("SELECT IIF(CURRENT_USER = TRIM(MON$OWNER) OR CURRENT_USER = 'SYSDBA' OR "
                                      "CURRENT_ROLE = 'RDB$ADMIN', 1, 0) FROM MON$DATABASE"))
               .toInt() == 1;
}

namespace upgrade {

namespace {

QString firstColumn(const WorkTableShape& shape)
{
    return shape.columns.value(0).trimmed().section(QRegularExpression(QStringLiteral("[\\s=]")), 0, 0).toUpper();
}

QString quoted(const QString& text)
{
    return '\'' + QString(text).replace('\'', QLatin1String("''")) + '\'';
}

/// What the client role may do with a relation: privileges as RDB$USER_PRIVILEGES writes them
/// ("S", "I", "U", "D"), and for a table whose some columns stay the procedures' own, the columns
/// it may update.
struct RelationRights {
    QString privileges = QStringLiteral("SIUD");
    QStringList updatable = {};
};

RelationRights rightsOn(const QString& relation)
{
    // The stamp tells every client whether the schema is whole; only the upgrade writes it.
    if (relation == QLatin1String("UPGRADE_STAMP"))
        return {QStringLiteral("S")};
    // Log-in attempts are kept, never changed or deleted: they drive the log-in delay.
    if (relation == QLatin1String("LOGIN_STORY"))
        return {QStringLiteral("SI")};
    // Reached only through the log-in procedures and the password trigger.
    if (relation == QLatin1String("EMPLOYEE_SECRET") || relation == QLatin1String("LOGIN_SESSION") ||
        relation == QLatin1String("LOGIN_MARK"))
        return {QString()};
    return {};
}

} // namespace

QString Upgrader::workTableSignature(const WorkTableShape& shape) const
{
    // The notation, and the widths of the text columns the work table copies: a widened source
    // column makes the table again, so that no value is cut.
    QString signature = shape.columns.join(QStringLiteral(", "));
    for (const QString& c : shape.columns)
        if (const std::optional<SourcedColumn> sourced = sourcedColumn(c))
            if (const Catalogue::Column* source = m_cat.column(sourced->table, sourced->column))
                signature += QStringLiteral("|%1.%2:%3").arg(sourced->table, sourced->column).arg(source->charLength);
    return signature;
}

void Upgrader::shipReportWorkTables()
{
    QStringList registered;
    for (const WorkTableShape& shape : workTableShapes()) {
        registered << shape.name;
        const QString first = firstColumn(shape);
        if (!isIdentifier(shape.name) || !shape.name.startsWith(QLatin1String("TMP_")) || !isIdentifier(first))
            continue;
        const QString signature = workTableSignature(shape);
        const Catalogue::Column* c = m_cat.column(shape.name, first);
        if (m_cat.isTemporary(shape.name) && c && c->description == signature)
            continue;
        // Typed before the old table goes: a source this database lacks leaves that table as it is.
        const QString columns = workTableColumns(m_conn, shape.columns);
        try {
            if (m_cat.hasTable(shape.name)) {
                ddl(QStringLiteral("DROP TABLE ") + shape.name);
                m_cat.forgetTable(shape.name);
            }
            // Rows outlive the statements that fill them (each commits on its own) and stay this
            // connection's; a run empties the table before and after.
            ddl(QStringLiteral("CREATE GLOBAL TEMPORARY TABLE %1 (%2) ON COMMIT PRESERVE ROWS")
                    .arg(shape.name, columns));
            ddl(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3").arg(shape.name, first, quoted(signature)));
        } catch (const db::Error&) {
            // In use by a report of another connection: made the next time, and no stamp till then.
            m_refused = true;
            continue;
        }
        m_cat.noteTable(shape.name, false, true);
        m_cat.noteColumn(shape.name, first, 0);
        m_cat.noteDescription(shape.name, first, signature);
    }
    // Work tables that older versions made and left behind at every run that did not end cleanly.
    for (const QString& relation : m_cat.relations()) {
        if (!relation.startsWith(QLatin1String("TMP_")) || m_cat.isTemporary(relation) || m_cat.isView(relation) ||
            registered.contains(relation) || !isIdentifier(relation))
            continue;
        try {
            ddl(QStringLiteral("DROP TABLE ") + relation);
            m_cat.forgetTable(relation);
        } catch (const db::Error&) {
            // Still used by an older program's report: dropped by a later run, and no stamp till
            // then. Already gone with another program's run: nothing left to do.
            if (scalar(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {relation}).isValid())
                m_refused = true;
        }
    }
}

void Upgrader::grantClientRole()
{
    const QString role = QLatin1String(kClientRole);
    if (scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = ?"), {role}).toInt() == 0)
        ddl(QStringLiteral("CREATE ROLE ") + role);

    // "TYPE|OBJECT|PRIVILEGE|COLUMN" of every right the role should have, and of every one it has.
    QSet<QString> wanted, held;
    auto want = [&](int type, const QString& object, QChar privilege, const QString& column = {}) {
        wanted.insert(QStringLiteral("%1|%2|%3|%4").arg(type).arg(object).arg(privilege).arg(column));
    };
    for (const QString& relation : m_cat.relations()) {
        const RelationRights rights = rightsOn(relation);
        for (const QChar p : rights.privileges)
            want(0, relation, p);
        for (const QString& column : rights.updatable)
            want(0, relation, QLatin1Char('U'), column);
    }
    db::Query q(m_conn);
    ++m_result.statements;
    q.setSql(QStringLiteral(
        "SELECT 5, TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$PACKAGE_NAME IS NULL "
        "UNION ALL SELECT 15, TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$PACKAGE_NAME IS NULL AND COALESCE(RDB$LEGACY_FLAG, 0) = 0 "
        "UNION ALL SELECT 18, TRIM(RDB$PACKAGE_NAME) FROM RDB$PACKAGES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "UNION ALL SELECT 14, TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "UNION ALL SELECT 7, TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    q.open();
    while (q.next()) {
        const int type = q.asInteger(0);
        want(type, q.asString(1), type == 14 || type == 7 ? QLatin1Char('G') : QLatin1Char('X'));
    }
    ++m_result.statements;
    q.setSql(QStringLiteral("SELECT RDB$OBJECT_TYPE, TRIM(RDB$RELATION_NAME), TRIM(RDB$PRIVILEGE), "
                            "TRIM(RDB$FIELD_NAME) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = ? AND RDB$USER_TYPE = 13"));
    q.bind(0, role);
    q.open();
    while (q.next())
        held.insert(QStringLiteral("%1|%2|%3|%4")
                        .arg(q.asInteger(0) == 1 ? 0 : q.asInteger(0)) // a view's rights are a table's
                        .arg(q.asString(1), q.asString(2), q.isNull(3) ? QString() : q.asString(3)));
    q.close();

    // One statement per object and kind of change, so a new database's thousand rights take a moment.
    struct Change {
        QStringList privileges;
        QStringList columns;
    };
    QMap<QString, Change> grants, revokes; // keyed by "TYPE|OBJECT|U" for column rights, "TYPE|OBJECT" else
    auto collect = [](QMap<QString, Change>& into, const QString& right) {
        const QStringList part = right.split(QLatin1Char('|'));
        static const QMap<QString, QString> words{
            {QStringLiteral("S"), QStringLiteral("SELECT")},     {QStringLiteral("I"), QStringLiteral("INSERT")},
            {QStringLiteral("U"), QStringLiteral("UPDATE")},     {QStringLiteral("D"), QStringLiteral("DELETE")},
            {QStringLiteral("R"), QStringLiteral("REFERENCES")}, {QStringLiteral("X"), QStringLiteral("EXECUTE")},
            {QStringLiteral("G"), QStringLiteral("USAGE")}};
        if (!words.contains(part[2]) || !isIdentifier(part[1]))
            return; // a role membership or a right the program never gives: not the upgrade's to change
        if (!part[3].isEmpty())
            into[part[0] + '|' + part[1] + QStringLiteral("|U")].columns << part[3];
        else
            into[part[0] + '|' + part[1]].privileges << words.value(part[2]);
    };
    for (const QString& right : wanted)
        if (!held.contains(right))
            collect(grants, right);
    for (const QString& right : held)
        if (!wanted.contains(right))
            collect(revokes, right);

    auto on = [](const QString& key) {
        const QString type = key.section(QLatin1Char('|'), 0, 0), object = key.section(QLatin1Char('|'), 1, 1);
        static const QMap<QString, QString> kinds{{QStringLiteral("5"), QStringLiteral("PROCEDURE ")},
                                                  {QStringLiteral("15"), QStringLiteral("FUNCTION ")},
                                                  {QStringLiteral("18"), QStringLiteral("PACKAGE ")},
                                                  {QStringLiteral("14"), QStringLiteral("SEQUENCE ")},
                                                  {QStringLiteral("7"), QStringLiteral("EXCEPTION ")}};
        return kinds.value(type) + object;
    };
    auto what = [](const Change& c) {
        return c.columns.isEmpty() ? c.privileges.join(QStringLiteral(", "))
                                   : QStringLiteral("UPDATE (%1)").arg(c.columns.join(QStringLiteral(", ")));
    };
    for (auto it = revokes.cbegin(); it != revokes.cend(); ++it)
        ddl(QStringLiteral("REVOKE %1 ON %2 FROM ROLE %3").arg(what(it.value()), on(it.key()), role));
    for (auto it = grants.cbegin(); it != grants.cend(); ++it)
        ddl(QStringLiteral("GRANT %1 ON %2 TO ROLE %3").arg(what(it.value()), on(it.key()), role));
}

} // namespace upgrade

} // namespace core

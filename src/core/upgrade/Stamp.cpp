#include "core/upgrade/Upgrader.h"

#include "UpgradeFingerprint.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace core {

QString upgradeStamp(const UpgradeOptions& options)
{
    const Editions e = editionsFor(options.programDir);
    return QStringLiteral("%1/%2/%3%4%5")
        .arg(QLatin1String(TALLYVO_UPGRADE_FINGERPRINT), options.programVersion.left(40))
        .arg(e.cobrisk ? 'c' : '-')
        .arg(e.rimlode ? 'r' : '-')
        .arg(e.workshop ? 'w' : '-');
}

namespace {

/// The numbers of a version as digits without leading zeros, of any length; empty when a part is
/// not a number.
QStringList versionParts(const QString& version)
{
    // Leading zeros dropped, at least one digit kept.
    static const QRegularExpression number(QStringLiteral("^0*([0-9]+)$"));
    QStringList parts;
    for (const QString& part : version.split(QLatin1Char('.'))) {
        const QRegularExpressionMatch m = number.match(part.trimmed());
        if (!m.hasMatch())
            return {};
        parts << m.captured(1);
    }
    return parts;
}

} // namespace

int compareVersions(const QString& a, const QString& b)
{
    const QStringList x = versionParts(a), y = versionParts(b);
    if (x.isEmpty() || y.isEmpty())
        return 0;
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const QString p = x.value(i, QStringLiteral("0")), q = y.value(i, QStringLiteral("0"));
        // Digits without leading zeros: the longer is the larger, else the first digit that differs.
        if (p.size() != q.size())
            return p.size() < q.size() ? -1 : 1;
        if (const int order = p.compare(q); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

QString updateProgramFirst(const QString& databaseVersion, const QString& programVersion)
{
    return QStringLiteral("資料庫已由較新的程式更新至版本 %1，本電腦的程式是較舊的版本 %2，"
                          "不能使用此資料庫，也未變更它。請先將本電腦的 Tallyvo 更新至版本 %1 或更新的版本。")
        .arg(databaseVersion, programVersion);
}

namespace upgrade {

namespace {

const QString kStampTrigger = QStringLiteral("UPGRADE_STAMP_DDL");

// Work tables come and go with reports, and a user's password changes with no structure: neither
// concerns the upgrade. Any other change takes the mark of completion away but keeps the version,
// so that no older program takes the structure for its own.
const QString kStampTriggerSource =
    QStringLiteral("AS\n"
                   "BEGIN\n"
                   "  IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') NOT STARTING WITH 'TMP_' AND\n"
                   "      RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_TYPE') <> 'USER') THEN\n"
                   "    UPDATE UPGRADE_STAMP SET STAMP = '-' || SUBSTRING(STAMP FROM POSITION('/' IN STAMP))\n"
                   "      WHERE STAMP NOT STARTING WITH '-/';\n"
                   "END");

} // namespace

bool stampMatches(db::Connection& connection, const QString& stamp, const UpgradeOptions& options,
                  UpgradeResult& result)
{
    // A report registered since the last run needs its work table: counted with the stamp, in one read.
    QStringList names;
    for (const WorkTableShape& shape : workTableShapes())
        if (isIdentifier(shape.name))
            names << QLatin1Char('\'') + shape.name + QLatin1Char('\'');
    const QString sql =
        names.isEmpty()
            ? QStringLiteral("SELECT FIRST 1 STAMP, 0 FROM UPGRADE_STAMP")
            : QStringLiteral("SELECT FIRST 1 STAMP, (SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                             "(%1)) FROM UPGRADE_STAMP")
                  .arg(names.join(QStringLiteral(", ")));
    if (options.onStatement)
        options.onStatement(sql);
    ++result.statements;
    QString stored;
    int workTables = 0;
    try {
        db::Query q(connection, sql);
        q.open();
        if (q.next()) {
            stored = q.asString(0);
            workTables = q.asInteger(1);
        }
    } catch (const db::Error&) {
        return false; // no run has stamped this database yet
    }
    // The stamp is fingerprint/version/editions: the version of the last program that ran the upgrade;
    // "-" for the fingerprint when that run did not complete or the structure changed since.
    result.previousVersion = stored.section(QLatin1Char('/'), 1, 1);
    return !stored.isEmpty() && stored == stamp && workTables == names.size();
}

void Upgrader::writeStamp(const QString& stamp)
{
    createTable({"UPGRADE_STAMP", "STAMP V100"});
    // The trigger, its rights and the stamp change in one transaction: an older trigger clears the
    // stamp at the trigger's own replacement, and a run stopped in between would leave the
    // structure without a version, for any older program to take back to its own.
    db::Transaction transaction(m_conn);
    const Catalogue::Trigger* t = m_cat.trigger(kStampTrigger);
    const bool rewrite = !t || !t->relation.isEmpty() || t->source.trimmed() != kStampTriggerSource;
    if (rewrite)
        ddl(QStringLiteral("CREATE OR ALTER TRIGGER %1 ACTIVE AFTER ANY DDL STATEMENT POSITION 0\n%2")
                .arg(kStampTrigger, kStampTriggerSource));
    grantStampTrigger();
    // The upgrade's own bookkeeping, not rows of the firm's that the report counts. Changed in place:
    // a second program writing it at the same moment meets an update conflict, which it waits out
    // and tries again, where the row deleted under it would fail it.
    const int rows = m_result.rowsChanged;
    exec(QStringLiteral("EXECUTE BLOCK (STAMP VARCHAR(100) = ?) AS BEGIN UPDATE UPGRADE_STAMP SET STAMP = :STAMP; "
                        "IF (ROW_COUNT = 0) THEN INSERT INTO UPGRADE_STAMP (STAMP) VALUES (:STAMP); END"),
         {stamp});
    m_result.rowsChanged = rows;
    transaction.commit();
    if (rewrite)
        m_cat.noteTrigger(QString(), kStampTrigger, {{}, kStampTriggerSource, 0, 0, true});
}

void Upgrader::grantStampTrigger()
{
    // Users other than the owner may change the schema too: the trigger marks the stamp for them
    // with rights of its own, those a new database gives it and no others. They are checked on
    // their own, whatever the trigger's text: a run stopped after the text may have left them.
    static const QStringList wanted{QStringLiteral("S"), QStringLiteral("U")};
    static const QMap<QString, QString> words{{QStringLiteral("S"), QStringLiteral("SELECT")},
                                              {QStringLiteral("I"), QStringLiteral("INSERT")},
                                              {QStringLiteral("U"), QStringLiteral("UPDATE")},
                                              {QStringLiteral("D"), QStringLiteral("DELETE")},
                                              {QStringLiteral("R"), QStringLiteral("REFERENCES")}};
    const QString sql = QStringLiteral("SELECT DISTINCT TRIM(RDB$PRIVILEGE) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = "
                                       "? AND RDB$USER_TYPE = 2 AND RDB$RELATION_NAME = 'UPGRADE_STAMP'");
    if (m_options.onStatement)
        m_options.onStatement(sql);
    ++m_result.statements;
    QSet<QString> held;
    {
        db::Query q(m_conn, sql);
        q.bind(0, kStampTrigger);
        q.open();
        while (q.next())
            held.insert(q.asString(0));
    }
    QStringList revoked, granted;
    for (const QString& p : std::as_const(held))
        if (!wanted.contains(p) && words.contains(p))
            revoked << words.value(p);
    for (const QString& p : wanted)
        if (!held.contains(p))
            granted << words.value(p);
    if (!revoked.isEmpty())
        ddl(QStringLiteral("REVOKE %1 ON UPGRADE_STAMP FROM TRIGGER %2")
                .arg(revoked.join(QStringLiteral(", ")), kStampTrigger));
    if (!granted.isEmpty())
        ddl(QStringLiteral("GRANT %1 ON UPGRADE_STAMP TO TRIGGER %2")
                .arg(granted.join(QStringLiteral(", ")), kStampTrigger));
}

void Upgrader::stampRunStarted()
{
    // Before the first change, and no change without it: whatever stops this run, no older program
    // takes back what it made. A second program starting at once writes the same.
    alongsideOthers([this] { writeStamp(QStringLiteral("-/") + upgradeStamp(m_options).section(QLatin1Char('/'), 1)); },
                    [this] { loadCatalogue(); });
}

void Upgrader::stampCompletedRun()
{
    if (m_refused) {
        m_result.incomplete = true;
        return;
    }
    try {
        writeStamp(upgradeStamp(m_options));
    } catch (const db::Error&) {
        // A user who may not create database triggers leaves no stamp: without the trigger none
        // would be safe, and every connect checks in full as before.
    }
}

} // namespace upgrade

} // namespace core

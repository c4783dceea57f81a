#include "core/upgrade/Upgrader.h"

#include "UpgradeFingerprint.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QRegularExpression>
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
    const Catalogue::Trigger* t = m_cat.trigger(kStampTrigger);
    if (!t || !t->relation.isEmpty() || t->source.trimmed() != kStampTriggerSource) {
        const bool replaced = t != nullptr;
        ddl(QStringLiteral("CREATE OR ALTER TRIGGER %1 ACTIVE AFTER ANY DDL STATEMENT POSITION 0\n%2")
                .arg(kStampTrigger, kStampTriggerSource));
        // Users other than the owner may change the schema too; the trigger marks the stamp for them.
        ddl(QStringLiteral("GRANT SELECT, UPDATE ON UPGRADE_STAMP TO TRIGGER %1").arg(kStampTrigger));
        if (replaced) {
            try {
                ddl(QStringLiteral("REVOKE DELETE ON UPGRADE_STAMP FROM TRIGGER %1").arg(kStampTrigger));
            } catch (const db::Error&) {
                // never given: nothing to take back
            }
        }
        m_cat.noteTrigger(QString(), kStampTrigger, {{}, kStampTriggerSource, 0, 0, true});
    }
    // The upgrade's own bookkeeping, not rows of the firm's that the report counts.
    const int rows = m_result.rowsChanged;
    exec(QStringLiteral("EXECUTE BLOCK (STAMP VARCHAR(100) = ?) AS BEGIN DELETE FROM UPGRADE_STAMP; "
                        "INSERT INTO UPGRADE_STAMP (STAMP) VALUES (:STAMP); END"),
         {stamp});
    m_result.rowsChanged = rows;
}

void Upgrader::stampRunStarted()
{
    // Before the first change: whatever stops this run, no older program reverts what it made.
    try {
        writeStamp(QStringLiteral("-/") + upgradeStamp(m_options).section(QLatin1Char('/'), 1));
    } catch (const db::Error&) {
        // As below: without the trigger no stamp would be safe.
    }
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

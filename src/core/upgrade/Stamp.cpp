#include "core/upgrade/Upgrader.h"

#include "UpgradeFingerprint.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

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

namespace upgrade {

namespace {

const QString kStampTrigger = QStringLiteral("UPGRADE_STAMP_DDL");

// Work tables come and go with reports, and a user's password changes with no structure: neither
// concerns the upgrade.
const QString kStampTriggerSource =
    QStringLiteral("AS\n"
                   "BEGIN\n"
                   "  IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') NOT STARTING WITH 'TMP_' AND\n"
                   "      RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_TYPE') <> 'USER') THEN\n"
                   "    DELETE FROM UPGRADE_STAMP;\n"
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
    // The stamp is fingerprint/version/editions: the version of the last program that completed a run.
    result.previousVersion = stored.section(QLatin1Char('/'), 1, 1);
    return !stored.isEmpty() && stored == stamp && workTables == names.size();
}

void Upgrader::stampCompletedRun()
{
    if (m_refused)
        return;
    try {
        createTable({"UPGRADE_STAMP", "STAMP V100"});
        const Catalogue::Trigger* t = m_cat.trigger(kStampTrigger);
        if (!t || !t->relation.isEmpty() || t->source.trimmed() != kStampTriggerSource) {
            ddl(QStringLiteral("CREATE OR ALTER TRIGGER %1 ACTIVE AFTER ANY DDL STATEMENT POSITION 0\n%2")
                    .arg(kStampTrigger, kStampTriggerSource));
            // Users other than the owner may change the schema too; the trigger clears the stamp for them.
            ddl(QStringLiteral("GRANT DELETE ON UPGRADE_STAMP TO TRIGGER %1").arg(kStampTrigger));
            m_cat.noteTrigger(QString(), kStampTrigger, {{}, kStampTriggerSource, 0, 0, true});
        }
        exec(QStringLiteral("EXECUTE BLOCK (STAMP VARCHAR(100) = ?) AS BEGIN DELETE FROM UPGRADE_STAMP; "
                            "INSERT INTO UPGRADE_STAMP (STAMP) VALUES (:STAMP); END"),
             {upgradeStamp(m_options)});
    } catch (const db::Error&) {
        // A user who may not create database triggers leaves no stamp: without the trigger none
        // would be safe, and every connect checks in full as before.
    }
}

} // namespace upgrade

} // namespace core

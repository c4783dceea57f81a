/*
 * Brings a database's indexes and triggers in line with the wanted definitions, sending only the
 * statements that are needed. The catalogue is read once up front, and each step compares one
 * definition with it before anything is sent. All statements pass through one helper, which checks
 * the right to change the schema and reports each statement before running it. An error from a
 * statement is not caught here and ends the run.
 */
#include "shell/TuneUp.h"

#include "core/DatabaseCreate.h"
#include "core/settlement/SettledKinds.h"
#include "core/upgrade/Catalogue.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"

#include <QRegularExpression>
#include <optional>

namespace shell {

namespace {

QString createIndexSql(const TuneUpIndex& index)
{
    return QStringLiteral("CREATE INDEX ") + index.name + QStringLiteral(" ON ") + index.table + QLatin1Char('(') +
           index.columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString alterTriggerSql(const TuneUpTrigger& trigger)
{
    return QStringLiteral("ALTER TRIGGER ") + trigger.name + QStringLiteral(" ACTIVE ") + trigger.event +
           QStringLiteral(" POSITION 0\n") + trigger.body;
}

/// Stored trigger sources differ from ours only in layout when they are the same definition.
QString normalised(const QString& source)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Line breaks, indentation and letter case drop out of the comparison: "AS  begin" and "as"
    // with "BEGIN" on the next line both become "AS BEGIN".
    return source.simplified().replace(space, QStringLiteral(" ")).toUpper();
}

} // namespace

const std::vector<TuneUpTrigger>& tuneUpTriggers()
{
    // The definitions a new database has, so a tune-up puts back exactly those: the schema's, and
    // the receipts' settlement triggers as the settled kinds give them.
    static const std::vector<TuneUpTrigger> triggers = [] {
        // The event text goes into the ALTER statement while the number is compared with the
        // catalogue's type, so the two must change together.
        std::vector<TuneUpTrigger> out = {{QStringLiteral("CHGQTY_DET_EDIT1"), QStringLiteral("CHGQTY_DETAIL"),
                                           QStringLiteral("AFTER UPDATE"), 4,
                                           core::shippedTriggerBody(QStringLiteral("CHGQTY_DET_EDIT1"))}};
        for (const core::SettlementTrigger& t : core::settlementTriggers(core::SettleSide::Receipt))
            out.push_back({t.name, t.table, t.event, t.type, t.body});
        return out;
    }();
    return triggers;
}

TuneUpResult tuneUpDatabase(db::Connection& connection, const std::function<void(const QString&)>& onStatement)
{
    TuneUpResult result;
    core::Catalogue catalogue;
    QStringList triggerTables;
    for (const TuneUpTrigger& t : tuneUpTriggers())
        triggerTables << t.table;
    catalogue.load(connection, triggerTables);

    // Stays empty until the first statement is due, so a database that needs nothing is never
    // asked about its owner. The answer then holds for the whole run.
    std::optional<bool> owner;
    auto send = [&](const QString& sql) {
        if (!owner)
            owner = core::mayChangeSchema(connection);
        if (!*owner) {
            // Nothing is sent, but the remaining steps still run, so unusable indexes are still
            // collected. The callers test needsOwner so as not to report work that was not done.
            result.needsOwner = true;
            return;
        }
        if (onStatement)
            onStatement(sql);
        connection.exec(sql);
    };
    auto indexStep = [&](const TuneUpIndex& index) {
        // Present by name, on whatever table: the name is what the programs ask for.
        if (catalogue.hasIndex(index.name))
            return;
        // The table must exist, be no view and have every listed column; otherwise the index is
        // reported as skipped and the run goes on.
        bool usable = catalogue.hasTable(index.table) && !catalogue.isView(index.table);
        for (const QString& c : index.columns)
            usable = usable && catalogue.hasColumn(index.table, c);
        if (!usable) {
            result.skippedIndexes << index.name;
            return;
        }
        send(createIndexSql(index));
        if (result.needsOwner)
            return;
        // Keeps the loaded catalogue in step, so the same name later in the list is not created
        // twice.
        catalogue.noteIndex(index.name);
        result.createdIndexes << index.name;
    };
    auto triggerStep = [&](const TuneUpTrigger& trigger) {
        // A missing trigger is left missing: ALTER TRIGGER only changes one that exists.
        if (!catalogue.hasTrigger(trigger.table, trigger.name))
            return;
        // Same body, event, position and state: re-sending it would only take a metadata lock.
        const core::Catalogue::Trigger* stored = catalogue.trigger(trigger.name);
        if (stored && stored->active && stored->type == trigger.type && stored->position == 0 &&
            normalised(stored->source) == normalised(trigger.body))
            return;
        send(alterTriggerSql(trigger));
        if (!result.needsOwner)
            result.alteredTriggers << trigger.name;
    };

    // The list is split at kIndexesBeforeTriggers: that many indexes first, then the triggers,
    // then the rest. The list must hold at least that many entries, as the access is unchecked.
    const std::vector<TuneUpIndex>& indexes = tuneUpIndexes();
    for (int i = 0; i < kIndexesBeforeTriggers; ++i)
        indexStep(indexes[size_t(i)]);
    for (const TuneUpTrigger& t : tuneUpTriggers())
        triggerStep(t);
    for (size_t i = kIndexesBeforeTriggers; i < indexes.size(); ++i)
        indexStep(indexes[i]);
    return result;
}

} // namespace shell

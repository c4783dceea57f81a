#include "core/upgrade/SearchGrams.h"

#include "core/upgrade/Upgrader.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <tuple>

namespace core {

namespace {

// The widest text the routines take; wider columns are searched by reading the table.
constexpr int kWidestText = 8191;
constexpr int kWidestKey = 40;
// How long a fill waits for another program's fill of the same database to end.
constexpr int kFillWaitSeconds = 1800;

QString triggerName(const QString& table)
{
    return QStringLiteral("SG_") + table;
}

struct Routine {
    QString name;
    QString sql;
    bool trigger = false;

    // The source as the server keeps it: a procedure's from after its header's AS, a trigger's with it.
    QString source() const { return sql.mid(sql.indexOf(QLatin1String("\nAS\n")) + (trigger ? 1 : 4)).trimmed(); }
};

std::vector<Routine> procedures()
{
    return {
        // Each character with the one after it, and the last alone: a word of one character is found
        // by the pairs that start with it.
        {QStringLiteral("SEARCH_GRAMS"), QStringLiteral("CREATE OR ALTER PROCEDURE SEARCH_GRAMS (T VARCHAR(%1))\n"
                                                        "RETURNS (GRAM VARCHAR(2))\n"
                                                        "AS\n"
                                                        "DECLARE I INTEGER = 1;\n"
                                                        "DECLARE N INTEGER;\n"
                                                        "BEGIN\n"
                                                        "  N = COALESCE(CHAR_LENGTH(T), 0);\n"
                                                        "  WHILE (I <= N) DO\n"
                                                        "  BEGIN\n"
                                                        "    GRAM = SUBSTRING(T FROM I FOR 2);\n"
                                                        "    SUSPEND;\n"
                                                        "    I = I + 1;\n"
                                                        "  END\n"
                                                        "END")
                                             .arg(kWidestText)},
        {QStringLiteral("SEARCH_GRAM_PUT"),
         QStringLiteral(
             "CREATE OR ALTER PROCEDURE SEARCH_GRAM_PUT (F INTEGER, K VARCHAR(%1), T VARCHAR(%2))\n"
             "AS\n"
             "BEGIN\n"
             "  IF (K IS NOT NULL) THEN\n"
             "    INSERT INTO SEARCH_GRAM (FIELD, GRAM, ROW_KEY) SELECT :F, s.GRAM, :K FROM SEARCH_GRAMS(:T) s\n"
             "      WHERE NOT EXISTS (SELECT 1 FROM SEARCH_GRAM_COMMON c WHERE c.FIELD = :F AND c.GRAM = s.GRAM);\n"
             "END")
             .arg(kWidestKey)
             .arg(kWidestText)},
        // One row per pair the text held: rows sharing a key (no table here forbids it) keep theirs.
        {QStringLiteral("SEARCH_GRAM_DROP"),
         QStringLiteral("CREATE OR ALTER PROCEDURE SEARCH_GRAM_DROP (F INTEGER, K VARCHAR(%1), T VARCHAR(%2))\n"
                        "AS\n"
                        "DECLARE G VARCHAR(2);\n"
                        "BEGIN\n"
                        "  IF (K IS NOT NULL) THEN\n"
                        "    FOR SELECT GRAM FROM SEARCH_GRAMS(:T) INTO :G DO\n"
                        "      DELETE FROM SEARCH_GRAM WHERE RDB$DB_KEY = (SELECT FIRST 1 RDB$DB_KEY FROM SEARCH_GRAM\n"
                        "        WHERE FIELD = :F AND GRAM = :G AND ROW_KEY = :K);\n"
                        "END")
             .arg(kWidestKey)
             .arg(kWidestText)},
    };
}

// The pairs of a row go when its text or key changes or it is deleted, and come back for the row
// as it is. Trailing blanks count: they are characters a search may hold.
Routine trigger(const QString& table, const std::vector<GramColumn>& columns)
{
    const QString key = columns.front().key;
    const auto changed = [](const QString& c) {
        return QStringLiteral("OLD.%1 IS DISTINCT FROM NEW.%1 OR OCTET_LENGTH(OLD.%1) IS DISTINCT FROM "
                              "OCTET_LENGTH(NEW.%1)")
            .arg(c);
    };
    QString onOld, onNew;
    for (const GramColumn& c : columns) {
        const QString moved = changed(key) + QStringLiteral(" OR ") + changed(c.column);
        onOld += QStringLiteral(
                     "    IF (DELETING OR %1) THEN\n      EXECUTE PROCEDURE SEARCH_GRAM_DROP(%2, OLD.%3, OLD.%4);\n")
                     .arg(moved)
                     .arg(c.field)
                     .arg(key, c.column);
        onNew += QStringLiteral(
                     "    IF (INSERTING OR %1) THEN\n      EXECUTE PROCEDURE SEARCH_GRAM_PUT(%2, NEW.%3, NEW.%4);\n")
                     .arg(moved)
                     .arg(c.field)
                     .arg(key, c.column);
    }
    return {triggerName(table),
            QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 91\n"
                           "AS\n"
                           "BEGIN\n"
                           "  IF (NOT INSERTING) THEN\n"
                           "  BEGIN\n"
                           "%3"
                           "  END\n"
                           "  IF (NOT DELETING) THEN\n"
                           "  BEGIN\n"
                           "%4"
                           "  END\n"
                           "END")
                .arg(triggerName(table), table, onOld, onNew),
            true};
}

} // namespace

std::vector<GramColumn> gramColumns(const Catalogue& catalogue)
{
    std::vector<GramColumn> out;
    for (const QString& column : gramRuleColumnNames()) {
        for (const QString& table : catalogue.relationsWithColumn(column)) {
            const std::optional<GramColumn> g = gramColumn(table, column);
            if (!g || catalogue.isView(table) || triggerName(table).size() > 31)
                continue;
            const Catalogue::Column* text = catalogue.column(table, column);
            const Catalogue::Column* key = catalogue.column(table, g->key);
            if (text && key && text->charLength > 0 && text->charLength <= kWidestText && key->charLength > 0 &&
                key->charLength <= kWidestKey)
                out.push_back(*g);
        }
    }
    std::sort(out.begin(), out.end(), [](const GramColumn& a, const GramColumn& b) {
        return std::tie(a.table, a.column) < std::tie(b.table, b.column);
    });
    return out;
}

void fillSearchGrams(const std::vector<GramColumn>& columns, const GramExec& exec,
                     const std::function<void(const GramColumn&)>& onColumn)
{
    // The columns' records come first: a second program filling at the same time waits on them
    // here, before it does the work twice.
    exec(QStringLiteral("DELETE FROM SEARCH_GRAM_FIELD"), {});
    for (const GramColumn& c : columns)
        exec(QStringLiteral("INSERT INTO SEARCH_GRAM_FIELD (FIELD, TABLE_NAME, COLUMN_NAME) VALUES (?, ?, ?)"),
             {c.field, c.table, c.column});
    exec(QStringLiteral("DELETE FROM SEARCH_GRAM_COMMON"), {});
    exec(QStringLiteral("DELETE FROM SEARCH_GRAM"), {});
    for (const GramColumn& c : columns) {
        if (onColumn)
            onColumn(c);
        // Names come from the fixed rules and the catalogue, the numbers from them.
        const QString pairs = QStringLiteral("FROM %1 t CROSS JOIN SEARCH_GRAMS(t.%2) g WHERE t.%3 IS NOT NULL")
                                  .arg(c.table, c.column, c.key);
        exec(QStringLiteral("INSERT INTO SEARCH_GRAM_COMMON (FIELD, GRAM) SELECT %1, g.GRAM %2 GROUP BY g.GRAM"
                            " HAVING COUNT(*) > %3")
                 .arg(c.field)
                 .arg(pairs)
                 .arg(kMostGramKeys),
             {});
        exec(QStringLiteral("INSERT INTO SEARCH_GRAM (FIELD, GRAM, ROW_KEY) SELECT %1, g.GRAM, t.%2 %3 AND NOT EXISTS"
                            " (SELECT 1 FROM SEARCH_GRAM_COMMON c WHERE c.FIELD = %1 AND c.GRAM = g.GRAM)")
                 .arg(c.field)
                 .arg(c.key, pairs),
             {});
    }
}

namespace upgrade {

void Upgrader::shipSearchGrams()
{
    // Two programs starting on one database may meet here: the second waits for the first's fill,
    // or trips over a table or routine the first is making; each look mostly finds the step done.
    alongsideOthers([this] { searchGramsOnce(); });
}

void Upgrader::searchGramsOnce()
{
    const std::vector<GramColumn> columns = gramColumns(m_cat);
    std::vector<Routine> routines = procedures();
    QHash<QString, std::vector<GramColumn>> byTable;
    for (const GramColumn& c : columns)
        byTable[c.table].push_back(c);
    QStringList tables = byTable.keys();
    tables.sort();
    for (const QString& t : tables)
        routines.push_back(trigger(t, byTable.value(t)));

    // What the database holds now, not what the catalogue held at the start: another program may
    // have made it since.
    const TableDef defs[] = {
        {"SEARCH_GRAM",
         QStringLiteral("FIELD I NN, GRAM V2 NN, ROW_KEY V%1 NN").arg(kWidestKey),
         {"IX_SEARCH_GRAM(FIELD, GRAM, ROW_KEY)"}},
        {"SEARCH_GRAM_COMMON", QStringLiteral("FIELD I NN, GRAM V2 NN"), {}, "FIELD, GRAM"},
        {"SEARCH_GRAM_FIELD", QStringLiteral("FIELD I NN, TABLE_NAME V31 NN, COLUMN_NAME V31 NN"), {}, "FIELD"},
    };
    for (const TableDef& def : defs) {
        ++m_result.statements;
        if (m_conn.tableExists(QLatin1String(def.name)))
            m_cat.noteTable(QLatin1String(def.name));
        else
            createTable(def);
    }
    if (!m_conn.indexExists(QStringLiteral("IX_SEARCH_GRAM")))
        ddl(QStringLiteral("CREATE INDEX IX_SEARCH_GRAM ON SEARCH_GRAM (FIELD, GRAM, ROW_KEY)"));

    // Routines as this program ships them keep the rows right; any other may not have. An
    // inactive trigger keeps nothing.
    QHash<QString, QString> stored;
    QStringList retired[2]; // procedures, triggers
    {
        db::Query q(m_conn,
                    QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE, 0, 0 FROM RDB$PROCEDURES"
                                   " WHERE RDB$PROCEDURE_NAME STARTING WITH 'SEARCH_GRAM'"
                                   " UNION ALL SELECT TRIM(RDB$TRIGGER_NAME), RDB$TRIGGER_SOURCE, 1,"
                                   " COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS"
                                   " WHERE RDB$TRIGGER_NAME STARTING WITH 'SG_'"));
        ++m_result.statements;
        q.open();
        while (q.next()) {
            const QString name = q.asString(0);
            const QString source = q.asString(1).trimmed();
            const int kind = q.asInteger(2);
            // A trigger of that name that is not ours is left alone.
            if (kind == 1 && !source.contains(QLatin1String("SEARCH_GRAM_")))
                continue;
            stored.insert(name, q.asInteger(3) == 0 ? source : QString());
            if (std::none_of(routines.begin(), routines.end(), [&](const Routine& r) { return r.name == name; }))
                retired[kind] << name;
        }
    }
    QSet<QString> filled;
    {
        db::Query q(m_conn, QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, FIELD FROM SEARCH_GRAM_FIELD"));
        ++m_result.statements;
        q.open();
        while (q.next())
            filled.insert(QStringLiteral("%1.%2:%3").arg(q.asString(0), q.asString(1)).arg(q.asInteger(2)));
    }
    QSet<QString> expected;
    for (const GramColumn& c : columns)
        expected.insert(QStringLiteral("%1.%2:%3").arg(c.table, c.column).arg(c.field));
    bool current = retired[0].isEmpty() && retired[1].isEmpty() && filled == expected;
    for (const Routine& r : routines)
        current = current && stored.value(r.name) == r.source();
    if (current)
        return;

    // Only what differs is made again: a routine another program's fill is running stays as it is.
    for (const Routine& r : routines)
        if (stored.value(r.name) != r.source())
            ddl(r.sql);
    for (const QString& name : retired[1])
        ddl(QStringLiteral("DROP TRIGGER ") + name);
    for (const QString& name : retired[0])
        ddl(QStringLiteral("DROP PROCEDURE ") + name);
    // All of it or none: a half-filled table would hide rows from a search. A fill at a firm's
    // size takes minutes, which a second program's fill waits out rather than failing.
    db::Transaction transaction(m_conn, std::max(m_conn.lockTimeout(), kFillWaitSeconds));
    fillSearchGrams(
        columns, [this](const QString& sql, const QVariantList& values) { exec(sql, values); },
        [this](const GramColumn& c) {
            if (m_options.onStep)
                m_options.onStep(QStringLiteral("建立搜尋索引 %1.%2").arg(c.table, c.column));
        });
    transaction.commit();
}

} // namespace upgrade

} // namespace core

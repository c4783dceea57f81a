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

// A pair this common narrows nothing: the plain search reads the table as fast as the keys would.
// The fill keeps no rows for such pairs, only the pair itself as common: in a firm's names most
// rows of pairs are of a few hundred common ones. The keys also travel as bound values, which must
// fit one message.
constexpr int kMostKeys = 256;
// The widest text the routines take; wider columns are searched by reading the table.
constexpr int kWidestText = 8191;
constexpr int kWidestKey = 40;
// How long a fill waits for another program's fill of the same database to end.
constexpr int kFillWaitSeconds = 1800;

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

QStringList readKeys(db::Connection& connection, const QString& sql, const QVariantList& values)
{
    db::Query q(connection, sql);
    for (int i = 0; i < values.size(); ++i)
        q.bind(i, values[i]);
    q.open();
    QStringList keys;
    while (q.next())
        keys << q.asString(0);
    return keys;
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

std::vector<GramColumn> gramColumns(const Catalogue& catalogue)
{
    std::vector<GramColumn> out;
    QSet<QString> names;
    for (const Rule& r : kRules)
        for (const char* c : r.columns)
            names.insert(QLatin1String(c));
    for (const QString& column : names) {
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
                 .arg(kMostKeys),
             {});
        exec(QStringLiteral("INSERT INTO SEARCH_GRAM (FIELD, GRAM, ROW_KEY) SELECT %1, g.GRAM, t.%2 %3 AND NOT EXISTS"
                            " (SELECT 1 FROM SEARCH_GRAM_COMMON c WHERE c.FIELD = %1 AND c.GRAM = g.GRAM)")
                 .arg(c.field)
                 .arg(c.key, pairs),
             {});
    }
}

std::optional<QStringList> gramCandidates(db::Connection& connection, const QString& table, const QString& column,
                                          const QStringList& pieces)
{
    const std::optional<GramColumn> g = gramColumn(table, column);
    if (!g || !connection.tableExists(QStringLiteral("SEARCH_GRAM_FIELD")) ||
        !connection.tableExists(QStringLiteral("SEARCH_GRAM_COMMON")))
        return std::nullopt;
    // Only what the database's own fill recorded is covered: the rules of an older program may differ.
    if (!connection
             .scalar(QStringLiteral("SELECT 1 FROM SEARCH_GRAM_FIELD WHERE FIELD = ? AND TABLE_NAME = ? AND"
                                    " COLUMN_NAME = ?"),
                     {g->field, g->table, g->column})
             .isValid())
        return std::nullopt;
    const QString first =
        QStringLiteral("SELECT FIRST %1 ROW_KEY FROM SEARCH_GRAM WHERE FIELD = ? AND GRAM ").arg(kMostKeys + 1);
    std::optional<QSet<QString>> keys;
    QSet<QString> asked;
    for (const QString& piece : pieces) {
        const QList<uint> chars = piece.toUcs4();
        // A piece of one character is found by the pairs that start with it.
        QStringList grams;
        if (chars.size() == 1)
            grams << piece;
        for (qsizetype i = 0; i + 1 < chars.size(); ++i)
            grams << QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData() + i), 2);
        const QString match = chars.size() == 1 ? QStringLiteral("STARTING WITH ?") : QStringLiteral("= ?");
        for (const QString& gram : grams) {
            if (asked.contains(gram))
                continue;
            asked.insert(gram);
            // A common pair has no rows to read; a character that starts one is as common.
            if (connection
                    .scalar(QStringLiteral("SELECT FIRST 1 1 FROM SEARCH_GRAM_COMMON WHERE FIELD = ? AND GRAM ") +
                                match,
                            {g->field, gram})
                    .isValid())
                continue;
            const QStringList found = readKeys(connection, first + match, {g->field, gram});
            if (found.size() > kMostKeys)
                continue;
            QSet<QString> these(found.begin(), found.end());
            if (keys)
                these.intersect(*keys);
            keys = std::move(these);
            if (keys->isEmpty())
                return QStringList();
        }
    }
    if (!keys)
        return std::nullopt;
    QStringList out(keys->begin(), keys->end());
    out.sort();
    return out;
}

std::optional<GramNarrowing> narrowContains(db::Connection& connection, const QString& table, const QString& column,
                                            const QString& text, const db::BindValue& bind)
{
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<QStringList> keys = gramCandidates(connection, table, column, {text});
    if (!keys)
        return std::nullopt;
    const std::optional<GramColumn> g = gramColumn(table, column);
    return GramNarrowing{db::inCondition(g->key, QVariantList(keys->begin(), keys->end()), bind),
                         g->column + QStringLiteral(" || ''")};
}

ContainsFilter containsFilter(db::Connection& connection, const QString& table, const QString& column,
                              const QString& columnSql, const QString& text)
{
    ContainsFilter f;
    f.where = db::likeEscaped(columnSql, QStringLiteral(":TEXT"));
    f.params.append({QStringLiteral("TEXT"), db::containsPattern(text)});
    const std::optional<GramNarrowing> n = narrowContains(connection, table, column, text, [&f](const QVariant& key) {
        f.params.append({QStringLiteral("G%1").arg(f.params.size()), key});
        return QLatin1Char(':') + f.params.last().first;
    });
    if (n) {
        f.where += QStringLiteral(" AND ") + n->condition;
        f.order = n->order;
    }
    return f;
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

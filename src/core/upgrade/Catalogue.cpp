/*
 * Keeps a copy of the Firebird schema in memory and answers from it whether tables, columns,
 * indexes and triggers exist. load reads the system tables and replaces the copy. The note and
 * forget methods then change the copy alone and send nothing to the database, so a caller that
 * alters the schema must call them for later answers to hold. Names pass through key before a
 * lookup. The three search functions stand apart and ask the database itself.
 */
#include "core/upgrade/Catalogue.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <algorithm>

namespace core {

namespace {

// Firebird stores unquoted names in upper case, so callers may write them in any case.
QString key(const QString& name)
{
    return name.trimmed().toUpper();
}

} // namespace

// True for views too, as RDB$RELATIONS lists both. SELECT 1 gives a valid value only when a row is
// found.
bool searchTable(db::Connection& connection, const QString& table)
{
    return connection.scalar(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {key(table)})
        .isValid();
}

bool searchIndex(db::Connection& connection, const QString& index)
{
    return connection.scalar(QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"), {key(index)})
        .isValid();
}

bool searchTrigger(db::Connection& connection, const QString& table, const QString& trigger)
{
    return connection
        .scalar(QStringLiteral("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = ? AND RDB$TRIGGER_NAME = ?"),
                {key(table), key(trigger)})
        .isValid();
}

int Catalogue::load(db::Connection& connection, const QStringList& sourceRelations)
{
    // A second load starts from nothing, so anything noted since the first counts only if the
    // database shows it.
    m_relations.clear();
    m_indexes.clear();
    m_leading.clear();
    m_unique.clear();
    m_pairs.clear();
    m_triggers.clear();

    db::Query q(connection);
    // A relation with view BLR is a view; types 4 and 5 are the two kinds of global temporary
    // table. TRIM takes off the padding of the fixed-width name columns, which would otherwise
    // spoil the lookups.
    q.setSql(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), IIF(RDB$VIEW_BLR IS NULL, 0, 1), "
                            "IIF(RDB$RELATION_TYPE IN (4, 5), 1, 0) FROM RDB$RELATIONS "
                            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    q.open();
    while (q.next()) {
        Relation& r = m_relations[q.asString(0)];
        r.view = q.asInteger(1) != 0;
        r.temporary = q.asInteger(2) != 0;
    }

    // Descriptions are read too: the upgrade rewrites one only when its text differs.
    q.setSql(QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), "
                            "COALESCE(F.RDB$CHARACTER_LENGTH, 0), RF.RDB$DESCRIPTION "
                            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                            "WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0"));
    q.open();
    while (q.next()) {
        // Relations have to be read first: a column whose relation is not among them is dropped
        // instead of creating an entry.
        auto it = m_relations.find(q.asString(0));
        if (it != m_relations.end())
            it->columns.insert(q.asString(1), Column{q.asInteger(2), q.asString(3)});
    }

    // The left joins keep an index without column segments, such as one on an expression, so its
    // name is still known. An index on (A, B, C) gives A as leading column and A.B as pair; C is
    // not kept. Unique is asked together with a single segment because a unique (A, B) says
    // nothing of A alone. Only the pairs also require an ascending, active index.
    q.setSql(QStringLiteral("SELECT TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME), TRIM(S.RDB$FIELD_NAME), "
                            "IIF(I.RDB$UNIQUE_FLAG = 1 AND I.RDB$SEGMENT_COUNT = 1, 1, 0), TRIM(S2.RDB$FIELD_NAME), "
                            "IIF(COALESCE(I.RDB$INDEX_TYPE, 0) = 0 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0, 1, 0) "
                            "FROM RDB$INDICES I LEFT JOIN RDB$INDEX_SEGMENTS S "
                            "ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME AND S.RDB$FIELD_POSITION = 0 "
                            "LEFT JOIN RDB$INDEX_SEGMENTS S2 "
                            "ON S2.RDB$INDEX_NAME = I.RDB$INDEX_NAME AND S2.RDB$FIELD_POSITION = 1"));
    q.open();
    while (q.next()) {
        m_indexes.insert(q.asString(0));
        if (!q.isNull(2))
            m_leading.insert(q.asString(1) + '.' + q.asString(2));
        if (!q.isNull(2) && q.asInteger(3) == 1)
            m_unique.insert(q.asString(1) + '.' + q.asString(2));
        if (!q.isNull(4) && q.asInteger(5) == 1)
            m_pairs.insert(q.asString(1) + '.' + q.asString(2) + '.' + q.asString(4));
    }

    // Database-level triggers (no relation) always come with their source.
    QString sourceFilter = QStringLiteral("IIF(RDB$RELATION_NAME IS NULL, RDB$TRIGGER_SOURCE, NULL)");
    QVariantList values;
    // Sources are blobs, so those of table triggers are fetched just for the relations asked for;
    // for the rest relationTriggerMentions has no text to search. Two relations give IN (?,?) with
    // two values in the same order.
    if (!sourceRelations.isEmpty()) {
        QStringList marks;
        for (const QString& r : sourceRelations) {
            marks << QStringLiteral("?");
            values << key(r);
        }
        sourceFilter = QStringLiteral("IIF(RDB$RELATION_NAME IS NULL OR RDB$RELATION_NAME IN (%1), "
                                      "RDB$TRIGGER_SOURCE, NULL)")
                           .arg(marks.join(','));
    }
    q.setSql(QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), %1, RDB$TRIGGER_TYPE, "
                            "RDB$TRIGGER_SEQUENCE, COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS "
                            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
                 .arg(sourceFilter));
    q.bindAll(values);
    q.open();
    while (q.next())
        m_triggers.insert(q.asString(0),
                          Trigger{q.asString(1), q.asString(2), q.asInteger(3), q.asInteger(4), q.asInteger(5) == 0});
    return 4;
}

bool Catalogue::hasTable(const QString& table) const
{
    return m_relations.contains(key(table));
}

bool Catalogue::isView(const QString& table) const
{
    auto it = m_relations.constFind(key(table));
    return it != m_relations.cend() && it->view;
}

bool Catalogue::isTemporary(const QString& table) const
{
    auto it = m_relations.constFind(key(table));
    return it != m_relations.cend() && it->temporary;
}

QStringList Catalogue::relations() const
{
    return m_relations.keys();
}

bool Catalogue::hasColumn(const QString& table, const QString& column) const
{
    return this->column(table, column) != nullptr;
}

// Gives null for an unknown table as well as an unknown column. The pointer leads into the
// catalogue's own storage, so use it before the next load, note or forget call.
const Catalogue::Column* Catalogue::column(const QString& table, const QString& column) const
{
    auto it = m_relations.constFind(key(table));
    if (it == m_relations.cend())
        return nullptr;
    auto c = it->columns.constFind(key(column));
    return c == it->columns.cend() ? nullptr : &*c;
}

bool Catalogue::hasIndex(const QString& index) const
{
    return m_indexes.contains(key(index));
}

bool Catalogue::hasTrigger(const QString& table, const QString& trigger) const
{
    auto it = m_triggers.constFind(key(trigger));
    // Trigger names are unique in the whole database, so the table is compared as well: a name
    // found on another table counts as not there.
    return it != m_triggers.cend() && it->relation == key(table);
}

bool Catalogue::relationTriggerMentions(const QString& table, const QString& text) const
{
    const QString relation = key(table);
    for (const Trigger& t : m_triggers)
        if (t.relation == relation && t.source.contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

const Catalogue::Trigger* Catalogue::trigger(const QString& name) const
{
    auto it = m_triggers.constFind(key(name));
    return it == m_triggers.cend() ? nullptr : &*it;
}

QStringList Catalogue::relationsWithColumn(const QString& column) const
{
    const QString c = key(column);
    QStringList out;
    for (auto it = m_relations.cbegin(); it != m_relations.cend(); ++it)
        if (it->columns.contains(c))
            out << it.key();
    std::sort(out.begin(), out.end());
    return out;
}

void Catalogue::noteTable(const QString& table, bool view, bool temporary)
{
    // An entry already there keeps its columns; only the two flags are set anew.
    Relation& r = m_relations[key(table)];
    r.view = view;
    r.temporary = temporary;
}

void Catalogue::forgetTable(const QString& table)
{
    m_relations.remove(key(table));
}

void Catalogue::noteColumn(const QString& table, const QString& column, int charLength)
{
    // The brackets create the table or column when unknown, so after this hasTable is true too. A
    // description already held stays.
    m_relations[key(table)].columns[key(column)].charLength = charLength;
}

void Catalogue::noteDescription(const QString& table, const QString& column, const QString& text)
{
    m_relations[key(table)].columns[key(column)].description = text;
}

void Catalogue::noteIndex(const QString& index)
{
    m_indexes.insert(key(index));
}

void Catalogue::noteIndex(const QString& index, const QString& table, const QString& firstColumn, bool unique)
{
    noteIndex(index);
    m_leading.insert(key(table) + '.' + key(firstColumn));
    if (unique)
        m_unique.insert(key(table) + '.' + key(firstColumn));
}

void Catalogue::noteIndexPair(const QString& index, const QString& table, const QString& first, const QString& second)
{
    noteIndex(index, table, first);
    m_pairs.insert(key(table) + '.' + key(first) + '.' + key(second));
}

// Takes no index name, so hasIndex learns nothing from it. A key on (A) marks A as leading and
// unique; one on (A, B, C) marks A as leading and A.B as pair, the same as load would.
void Catalogue::notePrimaryKey(const QString& table, const QStringList& columns)
{
    if (columns.isEmpty())
        return;
    m_leading.insert(key(table) + '.' + key(columns[0]));
    if (columns.size() == 1)
        m_unique.insert(key(table) + '.' + key(columns[0]));
    else
        m_pairs.insert(key(table) + '.' + key(columns[0]) + '.' + key(columns[1]));
}

bool Catalogue::hasIndexStartingWith(const QString& table, const QString& first, const QString& second) const
{
    return m_pairs.contains(key(table) + '.' + key(first) + '.' + key(second));
}

bool Catalogue::hasUniqueIndexOn(const QString& table, const QString& column) const
{
    return m_unique.contains(key(table) + '.' + key(column));
}

bool Catalogue::hasIndexLeadingWith(const QString& table, const QString& column) const
{
    return m_leading.contains(key(table) + '.' + key(column));
}

void Catalogue::noteTrigger(const QString& table, const QString& trigger)
{
    noteTrigger(table, trigger, Trigger{});
}

void Catalogue::noteTrigger(const QString& table, const QString& trigger, const Trigger& info)
{
    Trigger t = info;
    // The table given wins over whatever relation info carries, in the spelling hasTrigger
    // compares with.
    t.relation = key(table);
    m_triggers.insert(key(trigger), t);
}

} // namespace core

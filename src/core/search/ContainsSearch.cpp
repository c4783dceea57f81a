/*
 * Narrows a contains-search to the rows that hold the character pairs of the sought text.
 * gramCandidates reads the keys for the pairs and intersects them, narrowContains turns the keys
 * into a condition, and containsFilter joins that to a LIKE. The keys may include rows that do not
 * match, so the LIKE must stay in the statement. Throughout, no value means the grams cannot help,
 * while an empty key list means no row can match.
 */
#include "core/search/ContainsSearch.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QSet>

namespace core {

namespace {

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
    // One row more than the limit is asked for, so 257 rows back mean too many while 256 are still
    // a full set.
    const QString first =
        QStringLiteral("SELECT FIRST %1 ROW_KEY FROM SEARCH_GRAM WHERE FIELD = ? AND GRAM ").arg(kMostGramKeys + 1);
    // Unset until a pair has narrowed something, which keeps "nothing usable" apart from "no key
    // left".
    std::optional<QSet<QString>> keys;
    QSet<QString> asked;
    for (const QString& piece : pieces) {
        // Counted in code points, so a character stored as a surrogate pair is one character and
        // is not cut in half.
        const QList<uint> chars = piece.toUcs4();
        // A piece of one character is found by the pairs that start with it.
        QStringList grams;
        if (chars.size() == 1)
            grams << piece;
        // ABCD gives AB, BC and CD; an empty piece gives nothing and leaves the result as it was.
        for (qsizetype i = 0; i + 1 < chars.size(); ++i)
            grams << QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData() + i), 2);
        const QString match = chars.size() == 1 ? QStringLiteral("STARTING WITH ?") : QStringLiteral("= ?");
        for (const QString& gram : grams) {
            // ABAB gives AB twice, and the second reading could not shrink the set.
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
            // Leaving a pair out only lets more rows through to the LIKE; a cut-off list would
            // lose matches.
            if (found.size() > kMostGramKeys)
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
    return narrowContains(connection, table, column, QStringList{text}, bind);
}

std::optional<GramNarrowing> narrowContains(db::Connection& connection, const QString& table, const QString& column,
                                            const QStringList& pieces, const db::BindValue& bind)
{
    if (pieces.isEmpty())
        return std::nullopt;
    const std::optional<QStringList> keys = gramCandidates(connection, table, column, pieces);
    if (!keys)
        return std::nullopt;
    // Has a value here, since gramCandidates gives keys only for a covered column.
    const std::optional<GramColumn> g = gramColumn(table, column);
    if (keys->isEmpty())
        return GramNarrowing{{}, {}, true};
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
        // TEXT is already in the list, so the size taken before the append numbers the keys G1, G2
        // and so on.
        f.params.append({QStringLiteral("G%1").arg(f.params.size()), key});
        return QLatin1Char(':') + f.params.last().first;
    });
    if (n && n->none) {
        // The where text stays the plain LIKE with no key condition, so the caller has to look at
        // none to skip the reading.
        f.none = true;
    } else if (n) {
        f.where += QStringLiteral(" AND ") + n->condition;
        f.order = n->order;
    }
    return f;
}

} // namespace core

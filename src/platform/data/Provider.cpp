/*
 * Moves rows between a database connection and a client data set, in both directions. Reading runs
 * a statement, derives field definitions from its columns, settles once per slot how its value is
 * fetched, and packs the rows into the arena of a PendingRows, which lives on while its cursor may
 * have more. Writing walks the set's change log and turns the changed rows into statements on one
 * table, all inside one transaction scope. Both need a connection and raise an error without one.
 * Two helpers find a statement's table and fill its parameters from a row.
 */
#include "platform/data/Provider.h"

#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/text/Identifiers.h"
#include "platform/text/NumberText.h"

#include <map>
#include <memory>

namespace data {

namespace {

// Types without a case of their own, text among them, become WideString. Numeric goes to Float, so
// a field made from it keeps its values as doubles.
FieldKind kindOf(db::Type type)
{
    switch (type) {
    case db::Type::SmallInt:
    case db::Type::Integer:
        return FieldKind::Integer;
    case db::Type::BigInt:
        return FieldKind::LargeInt;
    case db::Type::Numeric:
    case db::Type::Float:
    case db::Type::Double:
        return FieldKind::Float;
    case db::Type::Date:
    case db::Type::Time:
    case db::Type::Timestamp:
        return FieldKind::DateTime;
    case db::Type::TextBlob:
        return FieldKind::Memo;
    case db::Type::Blob:
        return FieldKind::Blob;
    case db::Type::Boolean:
        return FieldKind::Boolean;
    default:
        return FieldKind::WideString;
    }
}

// An inner double quote is doubled, so a name holding one stays a single identifier in the
// statement text.
QString quoted(const QString& name)
{
    return '"' + platform::upperAscii(name).replace('"', QLatin1String("\"\"")) + '"';
}

// Letters and digits of any script count. firstTableAfterFrom relies on this both for the borders
// of FROM and for the end of an unquoted name.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '$';
}

} // namespace

// Thrown by apply when an UPDATE or DELETE reports no affected row. A caller that treats this case
// apart must catch it before db::Error, its base.
RecordChanged::RecordChanged(const QString& sql)
    : db::Error(QStringLiteral("此筆資料已被其他使用者修改或刪除..!"), 0, 0, sql)
{
}

Provider::Provider(db::Connection* connection, QObject* parent) : QObject(parent), m_connection(connection) {}

// Raises before a query or a transaction is made, so a missing connection leaves the set as it
// was.
db::Connection& Provider::checkedConnection() const
{
    if (!m_connection)
        throw platform::Error(QStringLiteral("Provider has no connection"));
    return *m_connection;
}

std::unique_ptr<PendingRows> Provider::fetchInto(ClientDataSet& set, const QString& sql,
                                                 const QList<QPair<QString, QVariant>>& params, int limit)
{
    // Plain new, since the constructor is private and open to this friend class but not to
    // std::make_unique.
    std::unique_ptr<PendingRows> pending(new PendingRows);
    pending->m_query = std::make_unique<db::Query>(checkedConnection(), sql);
    db::Query& q = *pending->m_query;
    if (!params.isEmpty()) {
        const QStringList names = q.parameterNames();
        // Values whose name the statement does not use are skipped silently; names are compared in
        // upper case.
        for (const auto& p : params)
            if (names.contains(platform::upperAscii(p.first)))
                q.bind(p.first, p.second);
    }
    // A cursor of an explicit transaction ends with it: such a set reads every row now (or none).
    if (limit != 0 && q.connection().inTransaction())
        limit = -1;
    // A limit of 0 or more may leave the cursor open after this call, so it reads in a transaction
    // of its own. A limit of 500 inside an explicit transaction was turned into -1 above and
    // therefore does not.
    q.setOwnReadTransaction(limit >= 0);
    q.open();
    const std::vector<db::Column>& columns = q.columns();
    QList<FieldDef> defs;
    defs.reserve(qsizetype(columns.size()));
    for (const db::Column& c : columns) {
        FieldDef d;
        d.name = c.name;
        d.kind = kindOf(c.type);
        d.size = (c.type == db::Type::Text || c.type == db::Type::FixedText) ? c.charLength : 0;
        // A computed column has no relation, so it is never required, even when the server reports
        // it as not nullable.
        d.required = !c.nullable && !c.relation.isEmpty();
        // The origin names come back in apply, which writes only fields whose origin table is the
        // one being updated.
        d.originTable = c.relation;
        d.originColumn = c.field;
        defs.append(d);
    }
    // The set's slots are bound to these columns first; the reading plan below is built from the
    // set's slot arrays as they stand afterwards.
    set.bindFields(defs, ClientDataSet::BindMode::Database);

    // How each slot reads its column: straight from the fetch buffer where the types allow,
    // else as a value (dates and times widened, other kinds converted by the field).
    using Read = PendingRows::Read;
    const size_t n = set.m_stored.size();
    // A copy, because later reads use it after this function has returned.
    pending->m_source = set.m_slotSource;
    pending->m_how.assign(n, Read::AsIs);
    for (size_t s = 0; s < n; ++s) {
        const int c = pending->m_source[s];
        Read& how = pending->m_how[s];
        // A negative source marks a slot that no column feeds; it reads as null in every row.
        if (c < 0) {
            how = Read::Missing;
            continue;
        }
        const db::Type t = columns[size_t(c)].type;
        // Conversion goes before the column's type: the direct reads below would store the value
        // unconverted. Types that match no branch, such as Numeric or Timestamp, stay AsIs and go
        // through a QVariant.
        if (set.m_slotConvert[s])
            how = Read::Convert;
        else if (t == db::Type::Text)
            how = Read::Utf8;
        else if (t == db::Type::SmallInt || t == db::Type::Integer || t == db::Type::BigInt)
            how = Read::Integer;
        else if (t == db::Type::Double)
            how = Read::Real;
        else if (t == db::Type::Date)
            how = Read::FromDate;
        else if (t == db::Type::Time)
            how = Read::FromTime;
    }
    bool more = false;
    std::vector<Row*> rows = pending->read(set, limit, more);
    set.adoptRows(rows);
    // Dropping the object here destroys the query, and so releases the statement, before the
    // caller goes on.
    if (!more)
        pending.reset();
    return pending;
}

// Defined here, where db::Query is a complete type; the header only declares it, which is not
// enough to destroy the unique_ptr member.
PendingRows::~PendingRows() = default;

// Packs one row per fetched record, slot by slot in the order of the set's layout, following the
// plan made by fetchInto. The rows are not yet part of the set: the caller has to adopt them.
std::vector<Row*> PendingRows::read(ClientDataSet& set, int limit, bool& more)
{
    db::Query& q = *m_query;
    const size_t n = m_how.size();
    // One builder serves all rows, since take() empties it but keeps its buffer.
    RowBuilder b{int(n)};
    std::vector<Row*> rows;
    more = false;
    try {
        while (limit < 0 || int(rows.size()) < limit) {
            // The end of the cursor returns with `more` still false, which tells the caller to let
            // the statement go.
            if (!q.next())
                return rows;
            for (size_t s = 0; s < n; ++s) {
                const int c = m_source[s];
                switch (m_how[s]) {
                case Missing:
                    b.null();
                    break;
                case Utf8: {
                    QByteArrayView bytes;
                    if (q.varcharBytes(c, bytes))
                        b.utf8(bytes);
                    else
                        b.null();
                    break;
                }
                case Integer:
                    if (q.isNull(c))
                        b.null();
                    else
                        b.integer(q.asInt64(c));
                    break;
                case Real:
                    if (q.isNull(c))
                        b.null();
                    else
                        b.real(q.asFloat(c));
                    break;
                default: {
                    QVariant v = q.value(c);
                    if (!v.isNull()) {
                        // Date slots hold a day and a time together, so a date gets midnight and a
                        // time gets the fixed day 1899-12-30: 08:30 is kept as 1899-12-30 08:30. A
                        // null skips all three conversions and is packed as null.
                        if (m_how[s] == FromDate)
                            v = QDateTime(v.toDate(), QTime(0, 0));
                        else if (m_how[s] == FromTime)
                            v = QDateTime(QDate(1899, 12, 30), v.toTime());
                        else if (m_how[s] == Convert)
                            v = set.m_stored[s]->convert(v);
                    }
                    b.value(v, set.m_layout[s]);
                    break;
                }
                }
            }
            // The Row is taken from the pool only once all its slots have been read, so a fetch
            // that fails halfway through a record leaves no half-filled Row behind.
            Row* r = set.m_pool.make();
            // The arena belongs to this object, so rows of a later read go on filling the same
            // block.
            r->data = b.take(&m_arena);
            rows.push_back(r);
        }
    } catch (...) {
        // Nobody else knows these rows yet; without the release their places in the pool would
        // stay taken until it is cleared.
        for (Row* r : rows)
            set.m_pool.release(r);
        throw;
    }
    // The cursor may be gone with its connection; then nothing is left to read.
    more = q.active();
    return rows;
}

// Sends the change log row by row and settles it only after the last statement has succeeded. Any
// exception leaves through the catch block, and the log is then not merged.
void Provider::apply(ClientDataSet& set)
{
    db::Connection& conn = checkedConnection();
    QString table = m_updateTable.trimmed();
    if (table.isEmpty())
        table = firstTableAfterFrom(set.commandText());
    if (table.isEmpty())
        throw platform::Error(QStringLiteral("Unable to find the table to update"));
    const QString quotedTable = quoted(table);

    struct Col {
        QString name; // quoted column
        int slot;
        Storage storage;
        bool key;
        bool blob;
        bool difference;
    };
    std::vector<Col> cols;
    for (Field* f : set.m_stored) {
        // Calculated and other non-data fields, and columns that a join brought from another
        // table, are neither written nor used to find the row.
        if (f->role() != FieldRole::Data || !platform::sameText(f->originTable(), table))
            continue;
        const QString column = f->originColumn().isEmpty() ? f->fieldName() : f->originColumn();
        cols.push_back({quoted(column), f->m_slot, set.m_layout[f->m_slot], f->isKey(),
                        f->kind() == FieldKind::Memo || f->kind() == FieldKind::Blob, f->appliesAsDifference()});
    }
    // A single key field among the columns switches the whole set from matching on every column to
    // matching on keys.
    const bool whereKey = std::any_of(cols.begin(), cols.end(), [](const Col& c) { return c.key; });
    const QString rows1 = m_firstMatchOnly ? QStringLiteral(" ROWS 1") : QString();

    // With key fields a row is found by its key and, for an update, by the columns it changes.
    auto whereClause = [&](const Row& row, QStringList& parts, QVariantList& values) {
        const PackedRow& original = row.original;
        for (const Col& c : cols) {
            // Only updates have changed columns here. A deleted row with key fields is therefore
            // found by its key alone.
            const bool changed = row.status == RowStatus::Modified && !rowcodec::sameValue(row.data, original, c.slot);
            // Say ID is the key with value 7, QTY went from 3 to 5 and NAME is untouched: the row
            // is sought by ID=7 and QTY=3. Without a key field NAME would be compared too. Memo,
            // blob and difference columns never take part.
            if (c.blob || c.difference || (whereKey && !c.key && !changed))
                continue;
            // In SQL a comparison with NULL is never true, so a null needs IS NULL, and no value
            // is added for it.
            if (rowcodec::isNull(original, c.slot)) {
                parts << c.name + QStringLiteral(" IS NULL");
            } else {
                parts << c.name + QStringLiteral("=?");
                values << rowcodec::value(original, c.slot, c.storage);
            }
        }
        // Without this check the statement would have an empty WHERE clause.
        if (parts.isEmpty())
            throw platform::Error(QStringLiteral("No fields to find the row in table %1").arg(table));
    };

    std::map<QString, std::unique_ptr<db::Query>> statements;
    auto run = [&](const QString& sql, const QVariantList& values) {
        if (onStatement)
            onStatement(sql, values);
        // Statements are kept by their text, so rows that change the same columns reuse one query
        // and only bind new values.
        auto& q = statements[sql];
        if (!q)
            q = std::make_unique<db::Query>(conn, sql);
        q->bindAll(values);
        return q->exec();
    };
    auto checkOne = [&](int affected, const QString& sql) {
        // Both errors end the loop, so earlier statements of this apply are not committed either.
        if (affected == 0)
            throw RecordChanged(sql);
        if (affected > 1)
            throw db::Error(QStringLiteral("Update affected more than 1 record."), 0, 0, sql);
    };

    db::Transaction transaction(conn);
    try {
        // Log order matters when rows depend on each other, as when a deleted key is inserted
        // again.
        for (Row* r : set.logOrder()) {
            switch (r->status) {
            case RowStatus::Inserted: {
                // NULLs are left out so that column defaults apply.
                QStringList names, marks;
                QVariantList values;
                for (const Col& c : cols) {
                    if (rowcodec::isNull(r->data, c.slot))
                        continue;
                    names << c.name;
                    marks << QStringLiteral("?");
                    values << rowcodec::value(r->data, c.slot, c.storage);
                }
                const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedTable)
                                                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                          .arg(quotedTable, names.join(','), marks.join(','));
                run(sql, values);
                break;
            }
            case RowStatus::Modified: {
                QStringList sets, where;
                QVariantList values, whereValues;
                for (const Col& c : cols) {
                    // Compares packed bytes, so an edit that was set back to its old value sends
                    // nothing.
                    if (rowcodec::sameValue(r->data, r->original, c.slot))
                        continue;
                    // Sends the change instead of the result: 10 edited to 7 sends -3, and a
                    // stored 12 becomes 9, so another user's change is kept. A null counts as 0 on
                    // either side.
                    if (c.difference) {
                        sets << QStringLiteral("%1=COALESCE(%1,0)+?").arg(c.name);
                        values << rowcodec::value(r->data, c.slot, c.storage).toDouble() -
                                      rowcodec::value(r->original, c.slot, c.storage).toDouble();
                        continue;
                    }
                    sets << c.name + QStringLiteral("=?");
                    values << rowcodec::value(r->data, c.slot, c.storage);
                }
                // No column of this table changed, and an UPDATE needs at least one assignment.
                if (sets.isEmpty())
                    break;
                whereClause(*r, where, whereValues);
                // All pieces go through one arg call, so a percent sign inside a name is not taken
                // for a placeholder.
                const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3%4")
                                        .arg(quotedTable, sets.join(','), where.join(QStringLiteral(" AND ")), rows1);
                // Values follow the order of the question marks: the SET part first, then the
                // WHERE part.
                checkOne(run(sql, values + whereValues), sql);
                break;
            }
            case RowStatus::Deleted: {
                QStringList where;
                QVariantList values;
                whereClause(*r, where, values);
                const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2%3")
                                        .arg(quotedTable, where.join(QStringLiteral(" AND ")), rows1);
                checkOne(run(sql, values), sql);
                break;
            }
            case RowStatus::Unchanged:
                break;
            }
        }
    } catch (...) {
        statements.clear(); // before the rollback that unwinding brings
        throw;
    }
    // Released before the commit, so that nothing keeps the table in use.
    statements.clear();
    // The log is merged after the commit, so that an exception from the commit leaves the changes
    // in the set.
    transaction.commit();
    if (transaction.owns())
        set.mergeChangeLog();
    else
        set.mergeAppliedIn(conn);
}

// Scans the text once, passing over strings, quoted names, comments and anything in parentheses.
// For SELECT (SELECT MAX(X) FROM B) FROM A the inner FROM sits at depth 1, so the answer is A.
QString Provider::firstTableAfterFrom(const QString& sql)
{
    const int n = int(sql.size());
    int depth = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            int j = i + 1;
            // A doubled quote is part of the text, so the scan steps over both: in 'it''s' it
            // stops at the last quote only.
            while (j < n && !(sql[j] == c && !(j + 1 < n && sql[j + 1] == c)))
                j += (sql[j] == c) ? 2 : 1;
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const int j = int(sql.indexOf('\n', i));
            i = j < 0 ? n : j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            // Lands on the closing slash, which the loop's own increment then passes. An unclosed
            // comment ends the scan.
            i = j < 0 ? n : j + 1;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && (c == 'f' || c == 'F') && (i == 0 || !isIdentChar(sql[i - 1])) &&
                   platform::sameText(QStringView(sql).mid(i, 4), u"FROM") &&
                   (i + 4 >= n || !isIdentChar(sql[i + 4]))) {
            int j = i + 4;
            while (j < n && sql[j].isSpace())
                ++j;
            // A quoted name may hold spaces and other signs, so it runs to the next quote; without
            // one the result is empty.
            if (j < n && sql[j] == '"') {
                const int end = int(sql.indexOf('"', j + 1));
                return end < 0 ? QString() : sql.mid(j + 1, end - j - 1);
            }
            const int start = j;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            // Empty when FROM is followed by a parenthesis, as with a derived table; apply then
            // raises its error unless an update table was set.
            return platform::upperAscii(QStringView(sql).mid(start, j - start));
        }
    }
    return {};
}

// Reads the current row through the fields and picks the bound type by the field's kind, not by
// the parameter's type.
void bindFromFields(db::Query& query, const ClientDataSet& set, bool trimText)
{
    QStringList done;
    for (const QString& name : query.parameterNames()) {
        // A name used twice in the statement is bound once, and parameters without a name are
        // passed over.
        if (name.isEmpty() || done.contains(name))
            continue;
        done << name;
        Field* f = set.findField(name);
        if (!f)
            continue;
        switch (f->kind()) {
        case FieldKind::WideString:
        case FieldKind::String: {
            const QString s = f->asString();
            query.bind(name, trimText ? s.trimmed() : s);
            break;
        }
        case FieldKind::Integer:
        case FieldKind::LargeInt:
            query.bind(name, platform::strToInt64Def(f->asString(), 0));
            break;
        case FieldKind::Float:
            query.bind(name, f->asFloat());
            break;
        case FieldKind::Memo:
            // Bound as UTF-8 bytes and never trimmed, whatever trimText says.
            query.bind(name, f->asString().toUtf8());
            break;
        case FieldKind::Blob:
            query.bind(name, f->value().toByteArray());
            break;
        case FieldKind::DateTime:
            // A null date is bound as an empty QVariant, so the parameter is null and not some
            // default date.
            query.bind(name, f->isNull() ? QVariant() : QVariant(f->asDateTime()));
            break;
        case FieldKind::Boolean:
            query.bind(name, f->asBoolean());
            break;
        }
    }
}

} // namespace data

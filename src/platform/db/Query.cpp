/*
 * Runs SQL through the Firebird client API, from marker text to decoded column values. Setting the
 * SQL turns named markers into '?' and sizes the value list; binding fills that list; preparing
 * swaps the statement handle when the text to send differs from the prepared one. The column
 * layout and the input message are both derived from that handle, so they are built after it and
 * dropped with it. Opening leaves a cursor that is fetched row by row into one raw buffer, while
 * exec runs to the end and keeps at most one row; the getters decode from that buffer. Both entry
 * points retry on page lock conflicts, and a cache keeps one query object per SQL text.
 */
#include "platform/db/Query.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Fb.h"
#include "platform/text/NumberText.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <ibase.h>
#include <utility>

using namespace Firebird;

namespace db {

namespace {

// One entry per '?' of the rewritten text, in text order, so its position is the parameter index.
// A name used twice gives two entries.
struct Marker {
    QString name; // "" for '?'
};

/// True for statements with a PSQL body, where ":NAME" is a variable, not a parameter marker.
bool hasPsqlBody(const QString& sql)
{
    // EXECUTE PROCEDURE is not in the pattern, so ":NAME" in such a call still counts as a
    // parameter marker.
    static const QRegularExpression head(QStringLiteral("^\\s*(EXECUTE\\s+BLOCK|(CREATE(\\s+OR\\s+ALTER)?|ALTER|"
                                                        "RECREATE)\\s+(PROCEDURE|TRIGGER|FUNCTION|PACKAGE))\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return head.match(sql).hasMatch();
}

/// Replaces ":NAME" markers with '?' outside literals, quoted names and comments.
QString rewriteMarkers(const QString& sql, std::vector<Marker>& markers)
{
    // In a PSQL body just '?' is a marker; ":NAME" is copied through unchanged.
    const bool named = !hasPsqlBody(sql);
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // Copies a quoted run whole. A doubled quote does not end it, so 'it''s :x' stays one
        // literal and its :x is no marker. Without a closing quote j reaches n, mid() stops at the
        // end of the text and the loop ends.
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // The copy includes the line break that ends the comment; without one the rest of the
            // text belongs to it.
            int j = sql.indexOf('\n', i);
            if (j < 0)
                j = n - 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n - 1 : j + 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == '?') {
            markers.push_back({});
            out += c;
        } else if (named && c == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_') &&
                   (i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == '_' || sql[i - 1] == ':'))) {
            // A letter or '_' must follow the colon, and no identifier character or colon may
            // precede it, so "a:b", "::x" and "12:30" stay as written. "A = :id OR B = :Id"
            // becomes "A = ? OR B = ?" with two markers, both named ID.
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_' || sql[j] == '$'))
                ++j;
            markers.push_back({sql.mid(i + 1, j - i - 1).toUpper()});
            out += '?';
            // The loop's own increment then lands on the first character after the name.
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

// Divides a column's byte length into characters: with charset 4, 40 bytes are 10 characters. A
// charset id not listed counts as one byte per character.
int bytesPerChar(unsigned charset)
{
    switch (charset) {
    case 3:
        return 3; // UNICODE_FSS
    case 4:
        return 4; // UTF8
    default:
        return 1;
    }
}

// Expects the type code with its nullable bit already cleared, as describeOutput does. An integer
// storage type with a nonzero scale is reported as Numeric, and an unlisted code as Null.
Type typeOf(unsigned sqlType, int subType, int scale)
{
    switch (sqlType) {
    case SQL_VARYING:
        return Type::Text;
    case SQL_TEXT:
        return Type::FixedText;
    case SQL_SHORT:
        return scale ? Type::Numeric : Type::SmallInt;
    case SQL_LONG:
        return scale ? Type::Numeric : Type::Integer;
    case SQL_INT64:
        return scale ? Type::Numeric : Type::BigInt;
    case SQL_FLOAT:
        return Type::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return Type::Double;
    case SQL_TYPE_DATE:
        return Type::Date;
    case SQL_TYPE_TIME:
        return Type::Time;
    case SQL_TIMESTAMP:
        return Type::Timestamp;
    case SQL_BLOB:
        return subType == 1 ? Type::TextBlob : Type::Blob;
    case SQL_BOOLEAN:
        return Type::Boolean;
    default:
        return Type::Null;
    }
}

// Formats a scaled integer without going through floating point, so no digit is lost. For v = -5
// and scale -2, "5" is padded to "005", split into "0" and "05", and returned as "-0.05".
QString scaledToText(qint64 v, int scale)
{
    if (scale >= 0)
        return QString::number(v);
    const bool neg = v < 0;
    // Negating in unsigned arithmetic keeps the smallest qint64 defined; negating it as a signed
    // number would overflow.
    QString digits = QString::number(neg ? -(quint64)v : (quint64)v);
    const int decimals = -scale;
    // Padding guarantees at least one digit before the decimal point.
    if (digits.size() <= decimals)
        digits = QString(decimals - digits.size() + 1, '0') + digits;
    QString s = digits.left(digits.size() - decimals) + '.' + digits.right(decimals);
    return neg ? '-' + s : s;
}

// Returns 1 for n of zero or less. The products stay exact in a double up to 10^22, so dividing by
// them rounds just once.
double pow10(int n)
{
    double p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

namespace {

/// The input message of a statement, kept while the bound types and widths stay the same.
struct Input {
    // Owned reference. Null means there is no valid layout, whatever the buffer still holds.
    IMessageMetadata* meta = nullptr;
    // One whole message laid out by meta; its values are overwritten in place on every run.
    std::vector<unsigned char> buffer;
    std::vector<std::pair<int, unsigned>> signature; // per marker: type id (-1 NULL), text width
    void reset()
    {
        if (meta)
            meta->release();
        meta = nullptr;
        signature.clear();
    }
    ~Input() { reset(); }
};

} // namespace

// Keeps the Firebird handles as raw pointers. Apart from the input message, which releases itself,
// they are given up by Query::detach and not by a destructor here, so detach must run before this
// object goes.
struct Query::Impl {
    Input input;
    // Empty means not read yet. Once read it has one slot more than there are parameters, so a
    // statement without parameters is not asked again.
    std::vector<unsigned> declaredWidth; // byte width of text parameters as prepared
    IStatement* stmt = nullptr;
    // The exact text behind stmt, either raw or rewritten; prepare compares against it to decide
    // whether the handle can stay.
    QString preparedText;
    unsigned stmtType = 0;
    ITransaction* implicitTx = nullptr; // exec's own transaction outside an explicit one
    ITransaction* ownReadTx = nullptr;  // a long-kept cursor's own read transaction
    ITransaction* rowTx = nullptr;      // where the current row came from, for its blobs
    // Chooses between the raw and the rewritten text in prepare, and lets fillInput build a
    // message for a statement with markers. Once set it stays set until setSql takes a different
    // text.
    bool bindingsUsed = false;
    std::vector<Marker> markers;
    QString rewritten;
    std::vector<QVariant> values; // by marker position
    // output
    IMessageMetadata* outMeta = nullptr;
    std::vector<Column> columns;
    struct OutSlot {
        unsigned type;
        int scale;
        unsigned offset;
        unsigned nullOffset;
        int chars;
    };
    std::vector<OutSlot> outSlots;
    // Upper-cased column name to position; the names are made unique before they go in.
    QHash<QString, int> byName;
    std::vector<unsigned char> row;
    // While false, isNull reports every column as null, which keeps the getters away from stale
    // bytes in row.
    bool hasRow = false;
    bool described = false;

    // Leaves the row buffer allocated; clearing hasRow is enough to stop reads from it.
    void releaseOutput()
    {
        if (outMeta)
            outMeta->release();
        outMeta = nullptr;
        described = false;
        columns.clear();
        outSlots.clear();
        byName.clear();
        hasRow = false;
    }
};

Query::Query(Connection& connection, const QString& sql) : m_conn(&connection), d(std::make_unique<Impl>())
{
    // Paired with unregisterQuery in the destructor, which is skipped once orphan() has cleared
    // m_conn.
    m_conn->registerQuery(this);
    setSql(sql);
}

Query::~Query()
{
    // A destructor must not let an error out. Whatever close() could not finish is released by
    // detach().
    try {
        close();
    } catch (...) {
    }
    detach();
    if (m_conn)
        m_conn->unregisterQuery(this);
}

Connection& Query::conn() const
{
    if (!m_conn)
        throw Error(QStringLiteral("The statement's connection no longer exists."), 0, 0, m_sql);
    return *m_conn;
}

// Cuts the query loose from its connection. detach() also nulls the cursor and the borrowed
// transaction, so a later close() finds nothing that needs the connection, while opening or
// executing throws through conn().
void Query::orphan()
{
    detach();
    m_conn = nullptr;
}

void Query::setSql(const QString& sql)
{
    // The same text keeps its bindings and its prepared handle. The null test lets the
    // constructor's call through, because rewritten is not filled yet.
    if (sql == m_sql && !d->rewritten.isNull())
        return;
    close();
    m_sql = sql;
    d->markers.clear();
    d->rewritten = rewriteMarkers(sql, d->markers);
    // One value per marker, all NULL at first; the range check in bind relies on this size.
    d->values.assign(d->markers.size(), QVariant());
    d->bindingsUsed = false;
}

// Lists names in marker order, upper-cased, with repeats, and empty for a plain '?'.
QStringList Query::parameterNames()
{
    QStringList names;
    for (const Marker& m : d->markers)
        names << m.name;
    return names;
}

// The index is zero-based and counts markers, not distinct names. The value is just stored here
// and is sent with the next open or exec.
void Query::bind(int index, const QVariant& value)
{
    if (index < 0 || index >= int(d->values.size()))
        throw Error(QStringLiteral("Parameter index %1 out of range").arg(index), 0, 0, m_sql);
    d->values[index] = value;
    d->bindingsUsed = true;
}

// Gives the value to every marker with this name, so one call fills both places of "A = :ID OR B =
// :ID". Marker names are stored in upper case, which makes the match ignore case.
void Query::bind(const QString& name, const QVariant& value)
{
    const QString upper = name.toUpper();
    bool found = false;
    for (size_t i = 0; i < d->markers.size(); ++i)
        if (d->markers[i].name == upper) {
            d->values[i] = value;
            found = true;
        }
    if (!found)
        throw Error(QStringLiteral("Parameter '%1' not found").arg(name), 0, 0, m_sql);
    d->bindingsUsed = true;
}

// A shorter list leaves the remaining markers as they were; a longer one throws at the first extra
// value, after the earlier ones have been stored.
void Query::bindAll(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i, values[i]);
}

// Sets all values to NULL but leaves bindingsUsed alone, so the text to send, and with it the
// prepared handle, does not change.
void Query::clearBindings()
{
    std::fill(d->values.begin(), d->values.end(), QVariant());
}

void Query::prepare()
{
    conn().open();
    // As it will run: with its values bound.
    if (!d->markers.empty())
        d->bindingsUsed = true;
    // An explicit transaction takes precedence over the connection's read transaction.
    prepare(conn().transaction() ? conn().transaction() : conn().readTransaction());
}

// Keeps the handle while the text to send is the same, which makes repeated runs cheap. The first
// bind on a statement with ":NAME" markers switches from the raw to the rewritten text and so
// forces a new prepare.
void Query::prepare(ITransaction* tx)
{
    // Without bindings the text goes raw, so PSQL bodies keep their ":var" references.
    const QString& text = (d->bindingsUsed || d->markers.empty()) ? d->rewritten : m_sql;
    if (d->stmt && d->preparedText == text)
        return;
    if (d->stmt) {
        d->stmt->release();
        d->stmt = nullptr;
    }
    // Column layout, input message and declared widths all describe the old handle, so they must
    // go with it.
    d->releaseOutput();
    d->input.reset();
    d->declaredWidth.clear();
    const QByteArray utf8 = text.toUtf8();
    IAttachment* att = conn().attachment();
    d->stmt = fb::call(
        [&](fb::Status* st) {
            return att->prepare(st, tx, utf8.size(), utf8.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        },
        m_sql);
    // Recorded after the prepare succeeded. If that call throws, stmt is still null and the next
    // call tries again.
    d->preparedText = text;
    d->stmtType = fb::call([&](fb::Status* st) { return d->stmt->getType(st); }, m_sql);
}

// Needs a prepared statement. It sets described as its last step, so a failure part way makes the
// next call start over from releaseOutput.
void Query::describeOutput()
{
    if (d->described)
        return;
    d->releaseOutput();
    fb::call(
        [&](fb::Status* st) {
            d->outMeta = d->stmt->getOutputMetadata(st);
            const unsigned count = d->outMeta->getCount(st);
            d->columns.resize(count);
            d->outSlots.resize(count);
            for (unsigned i = 0; i < count; ++i) {
                Column& c = d->columns[i];
                // The low bit of a Firebird type code marks a nullable column; with it cleared,
                // the code compares equal to the SQL_* constants.
                const unsigned type = d->outMeta->getType(st, i) & ~1u;
                const int scale = d->outMeta->getScale(st, i);
                const unsigned len = d->outMeta->getLength(st, i);
                const unsigned cs = d->outMeta->getCharSet(st, i);
                c.name = QString::fromUtf8(d->outMeta->getAlias(st, i));
                c.relation = QString::fromUtf8(d->outMeta->getRelation(st, i));
                c.field = QString::fromUtf8(d->outMeta->getField(st, i));
                c.type = typeOf(type, d->outMeta->getSubType(st, i), scale);
                c.byteLength = int(len);
                // Type lengths come in bytes. A UTF8 text column of 40 bytes gets a charLength of
                // 10, and a column that is not text gets 0.
                c.charLength = (type == SQL_VARYING || type == SQL_TEXT) ? int(len) / bytesPerChar(cs) : 0;
                c.scale = scale;
                c.nullable = d->outMeta->isNullable(st, i);
                d->outSlots[i] = {type, scale, d->outMeta->getOffset(st, i), d->outMeta->getNullOffset(st, i),
                                  c.charLength};
            }
            // The slot offsets point into this buffer, so it has to hold one complete output
            // message.
            d->row.assign(d->outMeta->getMessageLength(st), 0);
            return 0;
        },
        m_sql);
    // Repeated names: the first keeps the plain name, the next take the first free "_n".
    QHash<QString, int> taken;
    // Three columns named ID become ID, ID_1 and ID_2: the third finds ID_1 taken and moves on. A
    // later column whose real alias is ID_1 then becomes ID_1_1. Names are compared in upper case
    // because indexOf looks them up that way.
    for (Column& c : d->columns) {
        const QString upper = c.name.toUpper();
        if (taken.contains(upper)) {
            for (int k = 1;; ++k) {
                const QString candidate = c.name + '_' + QString::number(k);
                if (!taken.contains(candidate.toUpper())) {
                    c.name = candidate;
                    break;
                }
            }
        }
        taken.insert(c.name.toUpper(), 1);
    }
    for (int i = 0; i < int(d->columns.size()); ++i)
        d->byName.insert(d->columns[i].name.toUpper(), i);
    d->described = true;
}

static Input* fillInput(Query::Impl* d, IAttachment* att, ITransaction* tx, const QString& sql);

namespace {

// Connections that keep their own page caches can wait on each other's pages in a circle; the
// engine then fails one statement, undone whole, and another try finds the pages free. Nothing of
// another user's stands in its way, so the try is made at once and bounded by the lock time-out.
template <class Run> auto againOnPageLock(const Connection& connection, Run run)
{
    // Started once, so the time-out bounds all attempts together and not each one.
    QElapsedTimer waited;
    waited.start();
    for (unsigned attempt = 1;; ++attempt) {
        try {
            return run();
        } catch (const Error& e) {
            // Other errors go straight to the caller. elapsed() counts milliseconds, hence the
            // factor 1000 on a time-out held in seconds. With a time-out of 0 the first failure is
            // final.
            if (!e.pageLockDenied() || waited.elapsed() >= connection.lockTimeout() * 1000LL)
                throw;
            // The pause grows by 100 microseconds per attempt and stops growing at 5 milliseconds,
            // from the 50th attempt on.
            QThread::usleep(100 * std::min(attempt, 50u));
        }
    }
}

} // namespace

// Can simply repeat openOnce, because a failed attempt closes what it had opened before the error
// arrives here.
void Query::open()
{
    againOnPageLock(conn(), [this] { openOnce(); });
}

// Each attempt outside an explicit transaction starts a new one of its own, the failed one having
// been rolled back.
int Query::exec()
{
    return againOnPageLock(conn(), [this] { return execOnce(); });
}

void Query::openOnce()
{
    close();
    conn().open();
    // Picks the transaction: the explicit one if there is any, else one borrowed for this cursor
    // when m_ownReadTransaction is set, else the shared read transaction.
    ITransaction* tx = conn().transaction();
    if (!tx && m_ownReadTransaction)
        tx = d->ownReadTx = conn().takeCursorTransaction();
    else if (!tx)
        tx = conn().readTransaction();
    try {
        conn().beforeStatement(m_sql);
        // The order matters: prepare may replace the handle, and both the column layout and the
        // input message are read from it.
        prepare(tx);
        describeOutput();
        Input* in = fillInput(d.get(), conn().attachment(), tx, m_sql);
        m_cursor = fb::call(
            [&](fb::Status* st) {
                return d->stmt->openCursor(st, tx, in ? in->meta : nullptr, in ? in->buffer.data() : nullptr,
                                           d->outMeta, 0);
            },
            m_sql);
    } catch (...) {
        // Hands back the borrowed transaction if one was taken; otherwise a failed open would keep
        // it.
        close();
        throw;
    }
    // Remembered for readBlob, which must open blobs in the transaction that produced the row.
    d->rowTx = tx;
}

// True while a cursor is open in the given transaction; a null argument gives false.
bool Query::readsIn(const ITransaction* transaction) const
{
    return m_cursor && transaction && d->rowTx == transaction;
}

// Overwrites the single row buffer, so views and offsets into the previous row are stale after
// each call. Reaching the end closes the cursor, and further calls then return false without going
// to the server.
bool Query::next()
{
    if (!m_cursor) {
        d->hasRow = false;
        return false;
    }
    auto* rs = static_cast<IResultSet*>(m_cursor);
    int r;
    try {
        r = fb::call([&](fb::Status* st) { return rs->fetchNext(st, d->row.data()); }, m_sql);
    } catch (...) {
        // A failed fetch ends the cursor too, so a borrowed transaction is not held on to after
        // the error.
        close();
        throw;
    }
    if (r == IStatus::RESULT_OK) {
        d->hasRow = true;
        return true;
    }
    d->hasRow = false;
    close();
    return false;
}

int Query::execOnce()
{
    close();
    conn().open();
    ITransaction* tx = conn().transaction();
    // Outside an explicit transaction the statement runs in its own, which is committed on success
    // and rolled back on an error.
    if (!tx) {
        d->implicitTx = fb::startTransaction(conn().attachment(), false, conn().lockTimeout());
        tx = d->implicitTx;
    }
    // Stays 0 for a SELECT, which goes through a cursor and not through execute.
    int affected = 0;
    try {
        conn().beforeStatement(m_sql);
        prepare(tx);
        // The statement type is known only after prepare, so this test cannot move further up.
        if (d->stmtType == isc_info_sql_stmt_ddl)
            conn().renewReadTransaction();
        describeOutput();
        Input* in = fillInput(d.get(), conn().attachment(), tx, m_sql);
        void* inBuf = in ? in->buffer.data() : nullptr;
        IMessageMetadata* inMeta = in ? in->meta : nullptr;
        if (d->stmtType == isc_info_sql_stmt_select || d->stmtType == isc_info_sql_stmt_select_for_upd) {
            // A SELECT given to exec: keep its first row current.
            IResultSet* rs = fb::call(
                [&](fb::Status* st) { return d->stmt->openCursor(st, tx, inMeta, inBuf, d->outMeta, 0); }, m_sql);
            fb::call(
                [&](fb::Status* st) {
                    // An empty result leaves no current row. The cursor is closed either way, so
                    // next() does not continue from here.
                    d->hasRow = rs->fetchNext(st, d->row.data()) == IStatus::RESULT_OK;
                    rs->close(st);
                    return 0;
                },
                m_sql);
        } else {
            // A statement with output columns, such as an INSERT with RETURNING, writes its row
            // into the buffer during execute itself; the others pass null for both output
            // arguments.
            const bool hasOutput = !d->columns.empty();
            fb::call(
                [&](fb::Status* st) {
                    d->stmt->execute(st, tx, inMeta, inBuf, hasOutput ? d->outMeta : nullptr,
                                     hasOutput ? d->row.data() : nullptr);
                    affected = int(d->stmt->getAffectedRecords(st));
                    return 0;
                },
                m_sql);
            d->hasRow = hasOutput;
        }
    } catch (...) {
        finishImplicit(false);
        throw;
    }
    // Must precede finishImplicit, which clears rowTx again if the transaction was the statement's
    // own. After such an exec the plain columns can still be read from the buffer, but reading a
    // blob column throws.
    d->rowTx = tx;
    finishImplicit(true);
    return affected;
}

// Ends the transaction execOnce started, and does nothing under an explicit one.
void Query::finishImplicit(bool commit)
{
    if (!d->implicitTx)
        return;
    ITransaction* t = d->implicitTx;
    // Cleared before anything can throw, so a second call cannot end the same transaction twice.
    d->implicitTx = nullptr;
    d->rowTx = nullptr;
    if (commit) {
        // A successful commit or rollback also gives up the interface, so release() is left for
        // the case where both fail.
        try {
            fb::call(
                [&](fb::Status* st) {
                    t->commit(st);
                    return 0;
                },
                m_sql);
        } catch (...) {
            try {
                fb::call([&](fb::Status* st) {
                    t->rollback(st);
                    return 0;
                });
            } catch (...) {
                t->release();
            }
            // The inner handler has ended by now, so this passes on the commit error and not one
            // from the rollback. The caller must learn that the change was not committed.
            throw;
        }
    } else {
        // Errors are dropped here because execOnce is already handling the exception the caller
        // needs to see.
        try {
            fb::call([&](fb::Status* st) {
                t->rollback(st);
                return 0;
            });
        } catch (...) {
            t->release();
        }
    }
}

// Ends the run but keeps the prepared handle, the bindings and the column layout for the next one.
// Calling it with nothing open has no effect.
void Query::close()
{
    if (m_cursor) {
        auto* rs = static_cast<IResultSet*>(m_cursor);
        // Cleared first, so the cursor is not closed again whatever happens below.
        m_cursor = nullptr;
        try {
            fb::call(
                [&](fb::Status* st) {
                    rs->close(st);
                    return 0;
                },
                m_sql);
        } catch (const Error&) {
            // A close that failed leaves the reference with us, so it is dropped here and the
            // error goes no further.
            rs->release();
        }
    }
    // Comes after the cursor is closed, since the cursor runs in this transaction. The exchange
    // empties the member before the call, so a throw cannot lead to a second return.
    if (d->ownReadTx)
        conn().returnCursorTransaction(std::exchange(d->ownReadTx, nullptr));
    finishImplicit(true);
}

// Drops every handle with a plain release(), without a close, commit or rollback that could report
// an error. It does not touch m_conn, so it also works while the connection is going away.
void Query::detach()
{
    if (m_cursor) {
        static_cast<IResultSet*>(m_cursor)->release();
        m_cursor = nullptr;
    }
    for (ITransaction** t : {&d->implicitTx, &d->ownReadTx})
        if (*t) {
            (*t)->release();
            *t = nullptr;
        }
    d->rowTx = nullptr;
    d->releaseOutput();
    d->input.reset();
    d->declaredWidth.clear();
    if (d->stmt) {
        d->stmt->release();
        d->stmt = nullptr;
    }
    // Keeps the text in step with stmt, which is null from here on.
    d->preparedText.clear();
}

int Query::columnCount()
{
    return int(columns().size());
}

// Describes the statement without running it, connecting and preparing first if needed. The
// reference holds until the output layout is released, for example by a prepare with another text.
const std::vector<Column>& Query::columns()
{
    if (!d->described) {
        conn().open();
        prepare(conn().transaction() ? conn().transaction() : conn().readTransaction());
        describeOutput();
    }
    return d->columns;
}

QString Query::plan()
{
    // Makes sure there is a prepared handle: described is true only while stmt is set.
    columns();
    return fb::call(
               [&](fb::Status* st) {
                   const char* text = d->stmt->getPlan(st, false);
                   return QString::fromUtf8(text ? text : "");
               },
               m_sql)
        .trimmed();
}

// Returns -1 for an unknown name. A repeated column is found under its "_n" name, not under the
// plain one.
int Query::indexOf(const QString& name)
{
    columns();
    return d->byName.value(name.toUpper(), -1);
}

int Query::checkedIndex(const QString& name) const
{
    // The lookup may have to prepare the statement first, which changes internal state although
    // the getters are const.
    const int i = const_cast<Query*>(this)->indexOf(name);
    if (i < 0)
        throw Error(QStringLiteral("Column '%1' not found").arg(name), 0, 0, m_sql);
    return i;
}

// Also true when there is no current row or the index is out of range, so the getters that start
// with this test need no checks of their own.
bool Query::isNull(int column) const
{
    if (!d->hasRow || column < 0 || column >= int(d->outSlots.size()))
        return true;
    return *reinterpret_cast<const short*>(d->row.data() + d->outSlots[column].nullOffset) != 0;
}

namespace {

QString readBlob(IAttachment* att, ITransaction* tx, ISC_QUAD id, QByteArray* binary)
{
    QByteArray data;
    fb::call([&](fb::Status* st) {
        IBlob* blob = att->openBlob(st, tx, &id, 0, nullptr);
        char buf[32768];
        for (;;) {
            unsigned got = 0;
            // RESULT_SEGMENT means the segment is longer than the buffer and its rest follows with
            // the next call. Anything else that is not RESULT_OK ends the loop.
            const int r = blob->getSegment(st, sizeof buf, buf, &got);
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                data.append(buf, int(got));
            else
                break;
        }
        blob->close(st);
        return 0;
    });
    if (binary) {
        *binary = data;
        return {};
    }
    // Decoded once, after all pieces are joined, because a multi-byte character may be split
    // between two reads.
    return QString::fromUtf8(data);
}

} // namespace

// Decodes one column straight from the row buffer. Unscaled integers of every width come back as
// qint64, scaled ones as double; asString is the way to get their exact digits.
QVariant Query::value(int column) const
{
    if (isNull(column))
        return {};
    const Impl::OutSlot& s = d->outSlots[column];
    const unsigned char* p = d->row.data() + s.offset;
    switch (s.type) {
    case SQL_VARYING: {
        // A varying text starts with its two-byte length, followed by that many bytes.
        const auto len = *reinterpret_cast<const unsigned short*>(p);
        return QString::fromUtf8(reinterpret_cast<const char*>(p + 2), len);
    }
    case SQL_TEXT: {
        // A CHAR(10) in UTF8 holding "abc" arrives as 40 bytes, which decode to 40 characters; the
        // cut below leaves 10, that is "abc" and seven blanks.
        QString v = QString::fromUtf8(reinterpret_cast<const char*>(p), d->columns[column].byteLength);
        // The buffer is padded to the byte width; keep the declared character width.
        if (s.chars > 0 && v.size() > s.chars)
            v.truncate(s.chars);
        return v;
    }
    case SQL_SHORT: {
        const qint64 v = *reinterpret_cast<const short*>(p);
        // 1234 with scale -2 gives 12.34.
        return s.scale ? QVariant(double(v) / pow10(-s.scale)) : QVariant(v);
    }
    case SQL_LONG: {
        const qint64 v = *reinterpret_cast<const ISC_LONG*>(p);
        return s.scale ? QVariant(double(v) / pow10(-s.scale)) : QVariant(v);
    }
    case SQL_INT64: {
        const qint64 v = *reinterpret_cast<const ISC_INT64*>(p);
        // Goes through decimal text because a 64-bit value above 2^53 may not fit a double
        // exactly; dividing it afterwards would round twice.
        return s.scale ? QVariant(scaledToText(v, s.scale).toDouble()) : QVariant(v);
    }
    case SQL_FLOAT:
        return double(*reinterpret_cast<const float*>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return *reinterpret_cast<const double*>(p);
    case SQL_TYPE_DATE: {
        unsigned y, m, dd;
        fb::util()->decodeDate(*reinterpret_cast<const ISC_DATE*>(p), &y, &m, &dd);
        return QDate(int(y), int(m), int(dd));
    }
    case SQL_TYPE_TIME: {
        unsigned h, mi, sec, frac;
        fb::util()->decodeTime(*reinterpret_cast<const ISC_TIME*>(p), &h, &mi, &sec, &frac);
        // Firebird counts fractions in ten-thousandths of a second, so 1234 becomes 123
        // milliseconds.
        return QTime(int(h), int(mi), int(sec), int(frac / 10));
    }
    case SQL_TIMESTAMP: {
        const auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(p);
        unsigned y, m, dd, h, mi, sec, frac;
        fb::util()->decodeDate(ts->timestamp_date, &y, &m, &dd);
        fb::util()->decodeTime(ts->timestamp_time, &h, &mi, &sec, &frac);
        return QDateTime(QDate(int(y), int(m), int(dd)), QTime(int(h), int(mi), int(sec), int(frac / 10)));
    }
    case SQL_BLOB: {
        const ISC_QUAD id = *reinterpret_cast<const ISC_QUAD*>(p);
        ITransaction* tx = d->rowTx;
        // rowTx is null after an exec that ran in its own transaction; the blob id alone is of no
        // use then.
        if (!tx)
            throw Error(QStringLiteral("Blob read outside an open cursor"), 0, 0, m_sql);
        // Text blobs return a QString and other blobs a QByteArray; asString tells them apart by
        // that type.
        if (d->columns[column].type == Type::TextBlob)
            return readBlob(conn().m_attachment, tx, id, nullptr);
        QByteArray bytes;
        readBlob(conn().m_attachment, tx, id, &bytes);
        return bytes;
    }
    case SQL_BOOLEAN:
        return *reinterpret_cast<const FB_BOOLEAN*>(p) != 0;
    default:
        return {};
    }
}

// Formats a column for display, with an empty result for NULL. Scaled integers are formatted from
// their raw value, so trailing zeros survive: 1250 with scale -2 gives "12.50". Times and
// timestamps lose their fraction of a second.
QString Query::asString(int column) const
{
    if (isNull(column))
        return {};
    const Impl::OutSlot& s = d->outSlots[column];
    const unsigned char* p = d->row.data() + s.offset;
    switch (s.type) {
    case SQL_SHORT:
        return scaledToText(*reinterpret_cast<const short*>(p), s.scale);
    case SQL_LONG:
        return scaledToText(*reinterpret_cast<const ISC_LONG*>(p), s.scale);
    case SQL_INT64:
        return scaledToText(*reinterpret_cast<const ISC_INT64*>(p), s.scale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return platform::floatToStr(value(column).toDouble());
    case SQL_TYPE_DATE:
        return value(column).toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case SQL_TYPE_TIME:
        return value(column).toTime().toString(QStringLiteral("hh:mm:ss"));
    case SQL_TIMESTAMP:
        return value(column).toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    case SQL_BOOLEAN:
        return value(column).toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case SQL_BLOB: {
        const QVariant v = value(column);
        return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    }
    default:
        return value(column).toString();
    }
}

// Gives the bytes without copying or decoding them. The view points into the row buffer and holds
// only until the next fetch, open or exec. On false, bytes is left as it was.
bool Query::varcharBytes(int column, QByteArrayView& bytes) const
{
    if (isNull(column) || d->outSlots[column].type != SQL_VARYING)
        return false;
    const unsigned char* p = d->row.data() + d->outSlots[column].offset;
    bytes = QByteArrayView(reinterpret_cast<const char*>(p + 2), *reinterpret_cast<const unsigned short*>(p));
    return true;
}

qint64 Query::asInt64(int column, qint64 fallback) const
{
    if (isNull(column))
        return fallback;
    const Impl::OutSlot& s = d->outSlots[column];
    const unsigned char* p = d->row.data() + s.offset;
    // Unscaled integers are read directly, so large 64-bit values do not pass through text or
    // double.
    if (s.scale == 0) {
        switch (s.type) {
        case SQL_SHORT:
            return *reinterpret_cast<const short*>(p);
        case SQL_LONG:
            return *reinterpret_cast<const ISC_LONG*>(p);
        case SQL_INT64:
            return *reinterpret_cast<const ISC_INT64*>(p);
        default:
            break;
        }
    }
    const QVariant v = value(column);
    bool ok = false;
    // Scaled and floating columns are cut towards zero: 12.99 gives 12 and -2.7 gives -2.
    if (v.typeId() == QMetaType::Double)
        return qint64(v.toDouble());
    // Text such as " 42 " gives 42; text that is not entirely a whole number gives the fallback.
    const qint64 r = v.toString().trimmed().toLongLong(&ok);
    return ok ? r : fallback;
}

double Query::asFloat(int column, double fallback) const
{
    if (isNull(column))
        return fallback;
    const Impl::OutSlot& s = d->outSlots[column];
    if (s.type == SQL_DOUBLE || s.type == SQL_D_FLOAT)
        return *reinterpret_cast<const double*>(d->row.data() + s.offset);
    const QVariant v = value(column);
    bool ok = false;
    // Text is trimmed before conversion; a value that does not convert, such as a date, gives the
    // fallback.
    const double r = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok ? r : fallback;
}

// A null QString or QByteArray still counts as a value and is bound as empty text or an empty
// blob. An invalid QVariant is SQL NULL.
static bool isNullValue(const QVariant& v)
{
    return v.isNull() && v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray;
}

// Builds or refills the input message and returns null when none is to be passed. Needs the
// prepared handle. The result belongs to d->input and stays valid until that is reset.
static Input* fillInput(Query::Impl* d, IAttachment* att, ITransaction* tx, const QString& sql)
{
    if (!(d->bindingsUsed || d->markers.empty()))
        return nullptr;
    return fb::call(
        [&](fb::Status* st) -> Input* {
            // Read once per prepared handle; prepare empties the list when it replaces the handle.
            if (d->declaredWidth.empty()) {
                IMessageMetadata* declared = d->stmt->getInputMetadata(st);
                const unsigned count = declared->getCount(st);
                d->declaredWidth.assign(count + 1, 0); // one spare slot marks "read"
                for (unsigned i = 0; i < count; ++i) {
                    const unsigned t = declared->getType(st, i) & ~1u;
                    if (t == SQL_VARYING || t == SQL_TEXT)
                        d->declaredWidth[i] = declared->getLength(st, i);
                }
                declared->release();
            }
            const unsigned count = unsigned(d->declaredWidth.size() - 1);
            if (count == 0)
                return nullptr;
            // Values are matched to parameters purely by position, so the server's count and ours
            // must agree before anything is filled.
            if (count != d->values.size())
                throw Error(QStringLiteral("Statement has %1 parameters, %2 markers").arg(count).arg(d->values.size()),
                            0, 0, sql);

            // The first pass settles the type and width of each value, and the signature decides
            // whether the old layout still fits. Converted texts are kept for the copying pass
            // below.
            std::vector<QByteArray> texts(count);
            std::vector<std::pair<int, unsigned>> signature(count);
            for (unsigned i = 0; i < count; ++i) {
                const QVariant& v = d->values[i];
                if (isNullValue(v)) {
                    signature[i] = {-1, 0};
                    continue;
                }
                if (platform::isIntegerValue(v)) {
                    signature[i] = {QMetaType::LongLong, 0};
                    continue;
                }
                switch (v.typeId()) {
                case QMetaType::Double:
                case QMetaType::Float:
                    signature[i] = {QMetaType::Double, 0};
                    break;
                case QMetaType::Bool:
                case QMetaType::QDate:
                case QMetaType::QDateTime:
                case QMetaType::QByteArray:
                    signature[i] = {v.typeId(), 0};
                    break;
                default:
                    // With a declared width of 40 bytes, "abc" and "hello" both get 40 and share
                    // one layout. A text of 60 bytes gets 60 and forces a new layout, as does
                    // going back to a short one afterwards.
                    texts[i] = v.toString().toUtf8();
                    // The declared width keeps one message layout for every value that fits.
                    signature[i] = {QMetaType::QString, std::max({1u, d->declaredWidth[i], unsigned(texts[i].size())})};
                    break;
                }
            }

            Input& in = d->input;
            if (!in.meta || in.signature != signature) {
                in.reset();
                IMessageMetadata* declared = d->stmt->getInputMetadata(st);
                // The builder starts from the declared layout, so a parameter that is NULL in this
                // run needs no changes.
                IMetadataBuilder* b = declared->getBuilder(st);
                declared->release();
                for (unsigned i = 0; i < count; ++i) {
                    switch (signature[i].first) {
                    case -1:
                        break; // NULL keeps the declared type
                    case QMetaType::LongLong:
                        // The added low bit marks the parameter as nullable, here and in the cases
                        // below.
                        b->setType(st, i, SQL_INT64 | 1);
                        b->setScale(st, i, 0);
                        b->setLength(st, i, 8);
                        break;
                    case QMetaType::Double:
                        b->setType(st, i, SQL_DOUBLE | 1);
                        b->setScale(st, i, 0);
                        b->setLength(st, i, 8);
                        break;
                    case QMetaType::Bool:
                        b->setType(st, i, SQL_BOOLEAN | 1);
                        b->setLength(st, i, 1);
                        break;
                    case QMetaType::QDate:
                        b->setType(st, i, SQL_TYPE_DATE | 1);
                        b->setLength(st, i, 4);
                        break;
                    case QMetaType::QDateTime:
                        b->setType(st, i, SQL_TIMESTAMP | 1);
                        b->setLength(st, i, 8);
                        break;
                    case QMetaType::QByteArray:
                        b->setType(st, i, SQL_BLOB | 1);
                        b->setSubType(st, i, 0);
                        // The message carries just the 8-byte blob id; the content is written
                        // separately below.
                        b->setLength(st, i, 8);
                        break;
                    default:
                        b->setType(st, i, SQL_VARYING | 1);
                        // The same charset id that bytesPerChar lists as UTF8, matching the
                        // toUtf8() conversion above.
                        b->setCharSet(st, i, 4);
                        b->setLength(st, i, signature[i].second);
                        break;
                    }
                }
                in.meta = b->getMetadata(st);
                b->release();
                in.signature = signature;
                // Offsets and message length depend on the finished metadata, so the buffer is
                // sized only now.
                in.buffer.assign(in.meta->getMessageLength(st), 0);
            }
            // The second pass runs on every call, even when the layout is reused, because the
            // values may have changed.
            for (unsigned i = 0; i < count; ++i) {
                const QVariant& v = d->values[i];
                unsigned char* p = in.buffer.data() + in.meta->getOffset(st, i);
                auto* nullFlag = reinterpret_cast<short*>(in.buffer.data() + in.meta->getNullOffset(st, i));
                if (signature[i].first == -1) {
                    *nullFlag = -1;
                    // The data bytes may still hold an earlier value; the null flag makes them
                    // irrelevant.
                    continue;
                }
                *nullFlag = 0;
                switch (signature[i].first) {
                case QMetaType::LongLong: {
                    const ISC_INT64 x = v.toLongLong();
                    std::memcpy(p, &x, 8);
                    break;
                }
                case QMetaType::Double: {
                    const double x = v.toDouble();
                    std::memcpy(p, &x, 8);
                    break;
                }
                case QMetaType::Bool:
                    *p = v.toBool() ? 1 : 0;
                    break;
                case QMetaType::QDate: {
                    const QDate dt = v.toDate();
                    const ISC_DATE x =
                        fb::util()->encodeDate(unsigned(dt.year()), unsigned(dt.month()), unsigned(dt.day()));
                    std::memcpy(p, &x, 4);
                    break;
                }
                case QMetaType::QDateTime: {
                    const QDateTime dt = v.toDateTime();
                    ISC_TIMESTAMP x;
                    x.timestamp_date = fb::util()->encodeDate(unsigned(dt.date().year()), unsigned(dt.date().month()),
                                                              unsigned(dt.date().day()));
                    // Milliseconds times ten give the ten-thousandths that Firebird counts, the
                    // reverse of the division in value().
                    x.timestamp_time =
                        fb::util()->encodeTime(unsigned(dt.time().hour()), unsigned(dt.time().minute()),
                                               unsigned(dt.time().second()), unsigned(dt.time().msec() * 10));
                    std::memcpy(p, &x, sizeof x);
                    break;
                }
                case QMetaType::QByteArray: {
                    const QByteArray bytes = v.toByteArray();
                    ISC_QUAD id{};
                    // Created in the transaction the statement will run in, and anew on each run,
                    // since the message refers to the blob by its id.
                    IBlob* blob = att->createBlob(st, tx, &id, 0, nullptr);
                    // 70000 bytes go out as 32768, 32768 and 4464. An empty array writes no
                    // segment but still yields an empty blob, not NULL.
                    for (qsizetype off = 0; off < bytes.size(); off += 32768)
                        blob->putSegment(st, unsigned(std::min<qsizetype>(32768, bytes.size() - off)),
                                         bytes.constData() + off);
                    blob->close(st);
                    std::memcpy(p, &id, sizeof id);
                    break;
                }
                default: {
                    const QByteArray& t = texts[i];
                    // Same form as value() reads: a two-byte length, then the bytes without a
                    // terminator.
                    const auto len = static_cast<unsigned short>(t.size());
                    std::memcpy(p, &len, 2);
                    std::memcpy(p + 2, t.constData(), t.size());
                    break;
                }
                }
            }
            return &in;
        },
        sql);
}

// Closes the cursor at the end of the use but leaves the Query and its prepared handle in the
// cache. Errors are dropped because a destructor must not throw.
StatementCache::Use::~Use()
{
    try {
        m_query.close();
    } catch (...) {
    }
}

// The key is the exact SQL text, so a difference in spacing makes a separate entry. Two uses of
// the same text share one Query: the second closes the first one's cursor and clears its values,
// so they must not overlap.
StatementCache::Use StatementCache::use(const QString& sql)
{
    std::unique_ptr<Query>& q = m_queries[sql];
    // Also covers an entry left empty because creating the Query threw an exception earlier.
    if (!q)
        q = std::make_unique<Query>(m_connection, sql);
    q->close();
    q->clearBindings();
    return Use(*q);
}

} // namespace db

/*
 * Runs SQL through the unixODBC handle API and returns whole results as text. Opening allocates
 * the environment and connection handles that closing and querying share; a query needs an open
 * connection, then prepares, binds, executes and fetches with a statement handle of its own.
 * Return codes passed to check() become exceptions carrying the driver's diagnostics. The quoting
 * helper at the end stands apart and serves code that builds connection strings.
 */
#include "platform/db/Odbc.h"

#include "platform/Errors.h"

#include <sql.h>
#include <sqlext.h>
#include <vector>

namespace db {

// The casts between SQLWCHAR and char16_t below rely on this; a build with four-byte wide
// characters stops here.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's wide characters are UTF-16");

namespace {

// Diagnostic records are numbered from 1, and the call stops succeeding past the last one. Each
// becomes a line of state and message; a message longer than the buffer is cut.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList parts;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[8] = {};
        SQLWCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text, SQLSMALLINT(std::size(text)), &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        parts << QString::fromUtf16(reinterpret_cast<const char16_t*>(state)) + QLatin1Char(' ') +
                     QString::fromUtf16(reinterpret_cast<const char16_t*>(text));
    }
    return parts.join(QLatin1Char('\n'));
}

// SQL_NO_DATA passes because executing an update or delete that touches no row reports it. Call
// this before any other ODBC call on the same handle, as the next call discards the diagnostics.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const QString& what)
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    const QString detail = handle ? diagnostics(type, handle) : QString();
    throw platform::Error(detail.isEmpty() ? what : what + QLatin1Char('\n') + detail);
}

/// A statement handle freed on every path.
struct Statement {
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~Statement()
    {
        if (h)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
};

/// What a bound parameter points at; it must live until the statement has run.
struct Bound {
    std::u16string text;
    double number = 0;
    qint64 integer = 0;
    // Length of the text in bytes, or SQL_NULL_DATA; the driver reads it when the statement runs,
    // not when it is bound.
    SQLLEN indicator = 0;
};

} // namespace

struct OdbcConnection::Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    // Kept apart from dbc, since that handle exists before the connect succeeds and only a
    // connected one may be disconnected.
    bool connected = false;
};

// With duplicate column names the first one is found.
int OdbcRows::column(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The row must lie within the result; only the column may be missing.
QString OdbcRows::text(int row, const QString& name) const
{
    const int c = column(name);
    return c < 0 ? QString() : rows.at(row).at(c).toString();
}

OdbcConnection::OdbcConnection() : d(std::make_unique<Handles>()) {}

OdbcConnection::~OdbcConnection()
{
    close();
}

// A failure midway leaves the handles allocated in d with connected still false; the next open(),
// close() or the destructor frees them.
void OdbcConnection::open(const QString& connectionString)
{
    close();
    check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &d->env), 0, nullptr, QStringLiteral("ODBC 環境無法建立"));
    // The version has to be declared before a connection handle can be allocated from the
    // environment.
    SQLSetEnvAttr(d->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    check(SQLAllocHandle(SQL_HANDLE_DBC, d->env, &d->dbc), SQL_HANDLE_ENV, d->env, QStringLiteral("ODBC 連線無法建立"));
    std::u16string text = connectionString.toStdU16String();
    SQLWCHAR out[1024];
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc =
        SQLDriverConnectW(d->dbc, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()), SQLSMALLINT(text.size()), out,
                          SQLSMALLINT(std::size(out)), &outLen, SQL_DRIVER_NOPROMPT);
    // Wiped before the check, because a failed connect throws there and would skip it.
    std::fill(text.begin(), text.end(), u'\0'); // the string may hold a password
    check(rc, SQL_HANDLE_DBC, d->dbc, QStringLiteral("無法連線至資料來源"));
    d->connected = true;
}

// Goes from the inside out: disconnect, free the connection, then the environment, which cannot be
// freed while it still has connections. Resetting the handles makes a second call do nothing.
void OdbcConnection::close()
{
    if (d->dbc) {
        if (d->connected)
            SQLDisconnect(d->dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, d->dbc);
    }
    if (d->env)
        SQLFreeHandle(SQL_HANDLE_ENV, d->env);
    *d = Handles{};
}

bool OdbcConnection::isOpen() const
{
    return d->connected;
}

OdbcRows OdbcConnection::query(const QString& sql, const QVariantList& params)
{
    if (!d->connected)
        throw platform::Error(QStringLiteral("資料來源尚未連線"));
    Statement st;
    check(SQLAllocHandle(SQL_HANDLE_STMT, d->dbc, &st.h), SQL_HANDLE_DBC, d->dbc, QStringLiteral("ODBC 指令無法建立"));
    std::u16string text = sql.toStdU16String();
    check(SQLPrepareW(st.h, reinterpret_cast<SQLWCHAR*>(text.data()), SQLINTEGER(text.size())), SQL_HANDLE_STMT, st.h,
          sql);
    // Sized once before binding: the driver keeps pointers into these elements until SQLExecute,
    // so the vector must not grow or move in between.
    std::vector<Bound> bound(size_t(params.size()));
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        Bound& b = bound[size_t(i)];
        SQLRETURN rc;
        const auto n = SQLUSMALLINT(i + 1);
        if (v.isNull()) {
            b.indicator = SQL_NULL_DATA;
            // The indicator alone carries the null; the wide-text type and size of 1 only fill the
            // required arguments.
            rc = SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, nullptr, 0, &b.indicator);
        } else if (v.typeId() == QMetaType::Double) {
            b.number = v.toDouble();
            rc = SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &b.number, 0, nullptr);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            b.integer = v.toLongLong();
            rc = SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &b.integer, 0, nullptr);
        } else {
            // Every other type, such as dates and booleans, travels as the text QVariant makes of
            // it.
            b.text = v.toString().toStdU16String();
            b.indicator = SQLLEN(b.text.size() * sizeof(char16_t));
            // The column size counts characters while the indicator counts bytes: "AB" gives 2 and
            // 4. An empty text declares size 1 with 0 bytes.
            rc = SQLBindParameter(st.h, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                  std::max<SQLULEN>(1, b.text.size()), 0, b.text.data(), b.indicator, &b.indicator);
        }
        check(rc, SQL_HANDLE_STMT, st.h, sql);
    }
    check(SQLExecute(st.h), SQL_HANDLE_STMT, st.h, sql);

    OdbcRows result;
    SQLSMALLINT count = 0;
    SQLNumResultCols(st.h, &count);
    for (SQLUSMALLINT c = 1; c <= count; ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT len = 0;
        SQLDescribeColW(st.h, c, name, SQLSMALLINT(std::size(name)), &len, nullptr, nullptr, nullptr, nullptr);
        result.columns << QString::fromUtf16(reinterpret_cast<const char16_t*>(name));
    }
    // Without result columns there is no cursor, and fetching would be an error.
    if (count == 0)
        return result;
    for (;;) {
        const SQLRETURN rc = SQLFetch(st.h);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, st.h, sql);
        QVariantList row;
        for (SQLUSMALLINT c = 1; c <= count; ++c) {
            // Read in pieces: a long text arrives over several calls.
            std::u16string value;
            bool isNull = false;
            for (;;) {
                char16_t buffer[512];
                SQLLEN got = 0;
                const SQLRETURN r = SQLGetData(st.h, c, SQL_C_WCHAR, buffer, sizeof buffer, &got);
                if (r == SQL_NO_DATA)
                    break;
                check(r, SQL_HANDLE_STMT, st.h, sql);
                if (got == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                // The driver reports the length still to come, not what fitted, and ends each
                // piece with a terminator. A text of 1000 characters first reports 2000 bytes, of
                // which 511 characters are taken; the second call reports 978 bytes, the remaining
                // 489.
                const size_t chars = (got == SQL_NO_TOTAL || got >= SQLLEN(sizeof buffer))
                                         ? std::size(buffer) - 1
                                         : size_t(got) / sizeof(char16_t);
                value.append(buffer, chars);
                // Plain success marks the last piece; a cut one returns success with info, and the
                // loop asks again.
                if (r == SQL_SUCCESS)
                    break;
            }
            row << (isNull ? QVariant() : QVariant(QString::fromStdU16String(value)));
        }
        result.rows << row;
    }
    return result;
}

void OdbcConnection::exec(const QString& sql, const QVariantList& params)
{
    query(sql, params);
}

// An empty value is braced as well, giving {}. A closing brace inside is doubled so that it does
// not end the value: a}b becomes {a}}b}.
QString odbcValue(const QString& value)
{
    static const QString special = QStringLiteral(";{}=[]()?*,!@ \t");
    bool plain = !value.isEmpty();
    for (QChar ch : value)
        if (special.contains(ch))
            plain = false;
    if (plain)
        return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

} // namespace db

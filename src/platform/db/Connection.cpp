/*
 * Manages a Firebird attachment, the transactions on it and the queries that use it. A Connection
 * keeps up to three transactions: the explicit one for writing, a shared read-only one started on
 * first use, and a spare read-only one handed from cursor to cursor. Opening attaches and then
 * runs the after-connect hook. Closing goes the other way: queries let go first, then the
 * transactions end, then the attachment, since each depends on the next. configureClient prepares
 * the client's settings directory and has to run before the client library reads its
 * configuration.
 */
#include "platform/db/Connection.h"

#include "platform/db/Fb.h"
#include "platform/db/Query.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ibase.h>
#include <utility>

using namespace Firebird;

namespace db {

namespace fb {

IMaster* master()
{
    // Fetched on first use and kept for the life of the process; util() and provider() are
    // obtained through it in the same way.
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util()
{
    static IUtil* u = master()->getUtilInterface();
    return u;
}

IProvider* provider()
{
    static IProvider* p = master()->getDispatcher();
    return p;
}

// Does not return: throws an Error with the server's message, the SQL code, the list of gds codes
// and the statement that failed.
void raise(const IStatus* status, const QString& sql)
{
    char buf[2048] = {};
    // The size given leaves out the last byte of the zeroed buffer, so a message that fills it
    // still ends in a zero.
    util()->formatStatus(buf, sizeof buf - 1, const_cast<IStatus*>(status));
    const intptr_t* errors = status->getErrors();
    QList<long> gds;
    // The vector is (kind, value) pairs; strings and numbers between the codes are skipped.
    for (const intptr_t* p = errors; p && *p != isc_arg_end; p += 2) {
        // A cstring entry takes three slots where the others take two; without the extra step the
        // walk would take a text pointer for the next kind.
        if (*p == isc_arg_gds)
            gds.append(long(p[1]));
        else if (*p == isc_arg_cstring)
            ++p; // length, then the text
    }
    const int sqlCode = errors ? int(isc_sqlcode(reinterpret_cast<const ISC_STATUS*>(errors))) : 0;
    throw Error::fromServer(QString::fromUtf8(buf).trimmed(), sqlCode, gds, sql);
}

// Read committed with record versions: a reader gets the last committed version of a row instead
// of waiting for a writer. On a write conflict the transaction waits, for at most
// lockTimeoutSeconds when that is above 0 and otherwise until the other transaction ends.
ITransaction* startTransaction(IAttachment* att, bool readOnly, int lockTimeoutSeconds)
{
    return call([&](Status* st) {
        IXpbBuilder* tpb = util()->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(st, readOnly ? isc_tpb_read : isc_tpb_write);
        tpb->insertTag(st, isc_tpb_read_committed);
        tpb->insertTag(st, isc_tpb_rec_version);
        tpb->insertTag(st, isc_tpb_wait);
        if (lockTimeoutSeconds > 0)
            tpb->insertInt(st, isc_tpb_lock_timeout, lockTimeoutSeconds);
        ITransaction* t = nullptr;
        try {
            t = att->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
        } catch (...) {
            // The parameter builder is freed by hand, so both the failing and the normal path need
            // their own dispose().
            tpb->dispose();
            throw;
        }
        tpb->dispose();
        return t;
    });
}

} // namespace fb

namespace {

// Gives the first of the usual install directories that has a plugins entry, or an empty string
// when none has.
QString systemFirebirdRoot()
{
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                            "/usr/lib/firebird/3.0", "/opt/firebird"})
        if (QFileInfo::exists(QString::fromLatin1(dir) + "/plugins"))
            return QString::fromLatin1(dir);
    return {};
}

// The embedded engine's settings, chosen by measurement on a firm's size of data.
const QByteArray kEmbeddedConf =
    "# Written by Tallyvo; edit it and Tallyvo leaves it as it is.\n"
    "# SuperClassic lets gbak, isql-fb or a second copy of the program share the file.\n"
    "ServerMode = SuperClassic\n"
    "Providers = Remote, Engine12, Loopback\n"
    "WireCrypt = Enabled\n"
    "# Pages of 8 kB each connection keeps in memory (64 MB at most, taken as pages are read).\n"
    "# With the default of 256 a 50,000-row insert took 1.3-1.6 times as long (6.1-6.7 s against\n"
    "# 4.0-5.2 s with 2048 to 16384, which were alike on it); 8192 also holds the index pages of\n"
    "# the product and price-code tables of 100,000 products that a list or a first start walks.\n"
    "DefaultDbCachePages = 8192\n";

void writeIfMissing(const QString& path, const QByteArray& content)
{
    if (QFileInfo::exists(path))
        return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

} // namespace

// Sets up a private Firebird root under programDir: its own configuration files, and links to the
// system installation for plugins, character sets and messages. It can run at each start, as it
// creates only what is not there yet.
void configureClient(const QString& programDir)
{
    const QString root = programDir + "/firebird";
    const QString system = systemFirebirdRoot();
    if (system.isEmpty())
        return; // no local Firebird: the client library's own defaults apply
    QDir().mkpath(root);
    // A configuration an earlier program wrote is replaced; one edited by hand is left alone.
    const QString conf = root + "/firebird.conf";
    // The whole content must match, so a single changed character counts as an edit and keeps the
    // file.
    if (QFile old(conf); old.open(QIODevice::ReadOnly) && old.readAll() == "ServerMode = SuperClassic\n"
                                                                           "Providers = Remote, Engine12, Loopback\n"
                                                                           "WireCrypt = Enabled\n") {
        old.close();
        QFile::remove(conf);
    }
    writeIfMissing(conf, kEmbeddedConf);
    writeIfMissing(root + "/databases.conf", "");
    for (const char* entry : {"plugins", "intl", "UDF", "firebird.msg", "plugins.conf"}) {
        const QString link = root + '/' + entry;
        // exists() follows links and is false for one whose target is gone; isSymLink() catches
        // that case, where the name is taken and a new link could not be made.
        if (!QFileInfo(link).exists() && !QFileInfo(link).isSymLink())
            QFile::link(system + '/' + entry, link);
    }
    // Points the client library at the private root; set after the files are in place, and of use
    // only before the library looks the variable up.
    qputenv("FIREBIRD", QFile::encodeName(root));
}

Connection::Connection() = default;

Connection::Connection(const Params& params) : m_params(params) {}

Connection::~Connection()
{
    // An exception leaving a destructor would end the program, so errors from closing stop here.
    try {
        close();
    } catch (...) {
    }
    // A statement that outlives its connection must not reach back into it.
    for (Query* q : std::set<Query*>(m_queries))
        q->orphan();
}

Query& Connection::kept(const QString& sql)
{
    // The exact SQL text is the key. Callers with the same text share one Query, including
    // whatever state it is in, while a text that differs by one blank gets its own.
    std::unique_ptr<Query>& q = m_kept[sql];
    if (!q)
        q = std::make_unique<Query>(*this, sql);
    return *q;
}

int Connection::lockTimeout() const
{
    bool ok = false;
    // " 30 " gives 30; a missing value, "abc", 0 or a negative number gives the default.
    const int seconds = m_params.value(QStringLiteral("LockTimeout")).trimmed().toInt(&ok);
    return ok && seconds > 0 ? seconds : kDefaultLockTimeout;
}

QString Connection::databasePath() const
{
    return m_params.value(QStringLiteral("Database"));
}

// "localhost/3051:/data/a.fdb" is cut at the colon to "localhost/3051" and then at the slash to
// "localhost", so it is local. Any other host name counts as remote, even if it is this machine's
// own.
bool Connection::isLocal() const
{
    const QString db = databasePath();
    const int colon = db.indexOf(':');
    // "C:..." style drive letters and bare paths have no host part.
    if (colon <= 1)
        return true;
    // "host/port:path" names the server's port after the host.
    const QString host = db.left(colon).section('/', 0, 0).toLower();
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1");
}

// Attaches to the database, or creates it when create is set; pageSize matters only then. The
// parameters are turned into byte arrays first, so that the pointers given to the builder stay
// valid throughout the call.
void Connection::attach(bool create, int pageSize)
{
    const QByteArray path = databasePath().toUtf8();
    if (path.isEmpty())
        throw Error(QStringLiteral("Database name is missing"));
    const QByteArray user = m_params.value(QStringLiteral("User_Name"), QStringLiteral("SYSDBA")).toUtf8();
    const QByteArray password = m_params.value(QStringLiteral("Password")).toUtf8();
    const QByteArray role = m_params.value(QStringLiteral("RoleName")).toUtf8();
    const int timeout = m_params.value(QStringLiteral("ConnectTimeout")).toInt();
    const QByteArray forcedWrites = m_params.value(QStringLiteral("ForcedWrites")).toLower().toUtf8();

    // Assigned only when the call succeeds: after a failure m_attachment is still null and open()
    // can be tried again.
    m_attachment = fb::call([&](fb::Status* st) {
        IXpbBuilder* dpb = fb::util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(st, isc_dpb_user_name, user.constData());
        if (!password.isEmpty())
            dpb->insertString(st, isc_dpb_password, password.constData());
        if (!role.isEmpty())
            dpb->insertString(st, isc_dpb_sql_role_name, role.constData());
        // Text passes as UTF-8 in both directions, whatever character set the columns have.
        dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertInt(st, isc_dpb_sql_dialect, 3);
        if (timeout > 0)
            dpb->insertInt(st, isc_dpb_connect_timeout, timeout);
        // Stored in the database header: a file attached once with it keeps the mode.
        if (!forcedWrites.isEmpty())
            dpb->insertInt(st, isc_dpb_force_write, forcedWrites == "0" || forcedWrites == "false" ? 0 : 1);
        if (create) {
            dpb->insertString(st, isc_dpb_set_db_charset, "UTF8");
            dpb->insertInt(st, isc_dpb_page_size, pageSize);
        }
        IAttachment* att = nullptr;
        try {
            att = create ? fb::provider()->createDatabase(st, path.constData(), dpb->getBufferLength(st),
                                                          dpb->getBuffer(st))
                         : fb::provider()->attachDatabase(st, path.constData(), dpb->getBufferLength(st),
                                                          dpb->getBuffer(st));
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
        return att;
    });
}

// Does nothing when already attached, so methods that need the attachment can call it freely.
void Connection::open()
{
    if (m_attachment)
        return;
    attach(false, 0);
    // The hook's own statements find the connection open and do not call it again.
    if (m_afterConnect)
        m_afterConnect(*this);
}

void Connection::createDatabase(int pageSize)
{
    // Any earlier attachment goes first, along with its transactions, since attach() would
    // overwrite the handle.
    close();
    attach(true, pageSize);
    if (m_afterConnect)
        m_afterConnect(*this);
}

// Ends a transaction without reporting a server error, for clean-up and read-only work where
// nobody could act on it. The caller's pointer is cleared before the call, so it cannot be used
// again whatever happens. A successful commit or rollback frees the handle itself; after a failure
// it has to be released here.
void Connection::endTransaction(ITransaction*& t, bool commit)
{
    if (!t)
        return;
    ITransaction* ending = t;
    t = nullptr;
    try {
        fb::call([&](fb::Status* st) { commit ? ending->commit(st) : ending->rollback(st); });
    } catch (const Error&) {
        ending->release();
    }
}

// Rolls back the explicit transaction and commits the read-only ones, which have nothing to undo.
// Queries detach first, so that no cursor is left on a transaction being ended. The loop walks a
// copy of the set, which lets queries leave the original meanwhile.
void Connection::close()
{
    for (Query* q : std::set<Query*>(m_queries))
        q->detach();
    // Noted now because endTransaction clears the pointer, and the hooks are to run only if a
    // transaction was open.
    const bool hadTransaction = m_transaction != nullptr;
    endTransaction(m_transaction, false);
    endTransaction(m_readTransaction, true);
    endTransaction(m_spareCursorTransaction, true);
    if (hadTransaction)
        transactionEnded(false);
    if (m_attachment) {
        try {
            fb::call([&](fb::Status* st) { m_attachment->detach(st); });
            m_attachment = nullptr;
        } catch (const Error&) {
            // A lost server leaves only the handle to release.
            m_attachment->release();
            m_attachment = nullptr;
        }
    }
}

void Connection::dropDatabase()
{
    // Dropping goes through an attachment, so a closed connection is opened first, after-connect
    // hook included.
    open();
    for (Query* q : std::set<Query*>(m_queries))
        q->detach();
    // Goes through rollback() rather than endTransaction so that the end hooks hear of it.
    if (m_transaction)
        rollback();
    endTransaction(m_readTransaction, true);
    endTransaction(m_spareCursorTransaction, true);
    fb::call([&](fb::Status* st) { m_attachment->dropDatabase(st); });
    m_attachment = nullptr;
}

IAttachment* Connection::attachment()
{
    open();
    return m_attachment;
}

// Started on first use, opening the connection if need be, and then shared until
// renewReadTransaction or a close ends it.
ITransaction* Connection::readTransaction()
{
    if (!m_readTransaction)
        m_readTransaction = fb::startTransaction(attachment(), true);
    return m_readTransaction;
}

// Ends the shared read transaction so that the next reader starts a new one. As long as one query
// still reads in it, it stays, because ending it would take that query's cursor away.
void Connection::renewReadTransaction()
{
    // No cursor reads in the spare; it holds the tables of the cursors that used it.
    endTransaction(m_spareCursorTransaction, true);
    if (!m_readTransaction)
        return;
    for (const Query* q : m_queries)
        if (q->readsIn(m_readTransaction))
            return;
    endTransaction(m_readTransaction, true);
}

// Hands over the spare if there is one, which saves a start on the server. The member is emptied
// at once, so two cursors cannot get the same transaction; the caller gives it back through
// returnCursorTransaction.
ITransaction* Connection::takeCursorTransaction()
{
    if (m_spareCursorTransaction)
        return std::exchange(m_spareCursorTransaction, nullptr);
    return fb::startTransaction(attachment(), true);
}

void Connection::returnCursorTransaction(ITransaction* t)
{
    // One spare is kept at most. A second one, or one given back after the attachment is gone, is
    // ended.
    if (!m_spareCursorTransaction && m_attachment)
        m_spareCursorTransaction = t;
    else
        endTransaction(t, true);
}

void Connection::startTransaction(int lockTimeoutSeconds)
{
    if (m_transaction)
        throw Error(QStringLiteral("A transaction is already active"));
    // A timeout of 0 or less means the one from the connection's parameters.
    m_transaction =
        fb::startTransaction(attachment(), false, lockTimeoutSeconds > 0 ? lockTimeoutSeconds : lockTimeout());
}

void Connection::commit()
{
    if (!m_transaction)
        throw Error(QStringLiteral("No transaction is active"));
    ITransaction* t = m_transaction;
    // The member is cleared only after this succeeds: if the commit fails, the transaction is
    // still the active one and the caller can roll it back. The hooks have not run by then.
    fb::call([&](fb::Status* st) { t->commit(st); });
    m_transaction = nullptr;
    transactionEnded(true);
}

void Connection::rollback()
{
    if (!m_transaction)
        throw Error(QStringLiteral("No transaction is active"));
    ITransaction* t = m_transaction;
    // Cleared before the call, unlike in commit(): even when the rollback fails, the connection
    // counts as having no transaction, the hooks are told false and the error goes on to the
    // caller.
    m_transaction = nullptr;
    // Cursors of the read transaction outlive the explicit one.
    for (Query* q : std::set<Query*>(m_queries))
        if (q->readsIn(t))
            q->close();
    try {
        fb::call([&](fb::Status* st) { t->rollback(st); });
    } catch (...) {
        transactionEnded(false);
        throw;
    }
    transactionEnded(false);
}

// The hook runs once, when the current transaction ends, and learns whether it was committed.
// Hooks run in the order they were added.
void Connection::onTransactionEnd(std::function<void(bool committed)> hook)
{
    if (!m_transaction)
        throw Error(QStringLiteral("No transaction is active"));
    m_endHooks.push_back(std::move(hook));
}

void Connection::transactionEnded(bool committed)
{
    std::vector<std::function<void(bool)>> hooks;
    // The list is emptied before the first hook runs, so a hook may start a new transaction and
    // add hooks for that one without their being called now.
    hooks.swap(m_endHooks);
    for (auto& h : hooks)
        h(committed);
}

// The Query lives only for this call; kept() is the way to hold on to one for a statement that is
// run often.
int Connection::exec(const QString& sql, const QVariantList& values)
{
    Query q(*this, sql);
    q.bindAll(values);
    return q.exec();
}

// Gives the first column of the first row, or an invalid variant when there is no row; the
// look-ups below tell the two apart by isValid().
QVariant Connection::scalar(const QString& sql, const QVariantList& values)
{
    Query q(*this, sql);
    q.bindAll(values);
    q.open();
    if (!q.next())
        return {};
    // Read before the cursor closes, as the value comes from the current row.
    QVariant v = q.value(0);
    q.close();
    return v;
}

// No row gives an empty string, so a caller cannot tell it from a row whose text is empty.
QString Connection::firstText(const QString& sql, const QVariantList& values)
{
    Query q(*this, sql);
    q.bindAll(values);
    q.open();
    return q.next() ? q.asString(0) : QString();
}

// The catalogue's names are blank-padded CHAR columns, equal to the bare name as they are; a TRIM
// around them would keep the catalogue's index from serving the look-up.
bool Connection::tableExists(const QString& table)
{
    // Firebird stores unquoted names in upper case, so "customer" is looked up as CUSTOMER; a name
    // created in quotes with small letters is not found. Views are listed in this catalogue table
    // too and count as existing.
    return scalar(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                  {table.trimmed().toUpper()})
        .isValid();
}

bool Connection::columnExists(const QString& table, const QString& column)
{
    return scalar(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                 "AND RDB$FIELD_NAME = ?"),
                  {table.trimmed().toUpper(), column.trimmed().toUpper()})
        .isValid();
}

bool Connection::indexExists(const QString& index)
{
    // Index names are unique in the whole database, so no table name is needed.
    return scalar(QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"), {index.trimmed().toUpper()})
        .isValid();
}

bool Connection::triggerExists(const QString& trigger)
{
    return scalar(QStringLiteral("SELECT 1 FROM RDB$TRIGGERS WHERE TRIM(RDB$TRIGGER_NAME) = ?"),
                  {trigger.trimmed().toUpper()})
        .isValid();
}

} // namespace db

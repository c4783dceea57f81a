// Fetch and insert through db::Query against the bare Firebird object API, same database, same run.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <firebird/Interface.h>
#include <ibase.h>

using namespace Firebird;

namespace {

// No loop runs to this number; main only prints it as the target. It has to stay twice
// kInsertRows, because each side inserts kInsertRows rows in all: 2 x 100000 = 200000.
constexpr int kFetchRows = 200000;
constexpr int kInsertRows = 100000;

const char* kCreate = "CREATE TABLE B (ID INTEGER, CODE VARCHAR(20), NAME VARCHAR(50), UNIT VARCHAR(10), "
                      "QTY DOUBLE PRECISION, PRICE DOUBLE PRECISION, COST DOUBLE PRECISION, D VARCHAR(10), "
                      "FLAG VARCHAR(1), NOTE VARCHAR(100))";
// The order of these ten names sets the parameter numbers 0 to 9 that layerInsert and Bare::insert
// both fill, so a column added or moved here changes both functions.
const char* kInsert =
    "INSERT INTO B (ID, CODE, NAME, UNIT, QTY, PRICE, COST, D, FLAG, NOTE) VALUES (?,?,?,?,?,?,?,?,?,?)";
// Without ORDER BY the server may return the rows in whatever order it likes. The checksums are
// plain sums, so the order does not alter them.
const char* kSelect = "SELECT ID, CODE, NAME, UNIT, QTY, PRICE, COST, D, FLAG, NOTE FROM B";

// Inserts the IDs first to first + count - 1 in one transaction and returns the milliseconds
// taken. The query is made once and only its values are bound anew for each row. Starting the
// transaction and committing are inside the timed span, as in Bare::insert, and the values must
// stay the same as there for the ratio to compare equal work.
double layerInsert(db::Connection& c, int first, int count)
{
    QElapsedTimer t;
    t.start();
    c.startTransaction();
    db::Query q(c, kInsert);
    for (int i = first; i < first + count; ++i) {
        q.bind(0, i);
        q.bind(1, QStringLiteral("P%1").arg(i));
        q.bind(2, QStringLiteral("產品名稱 %1").arg(i));
        q.bind(3, QStringLiteral("個"));
        q.bind(4, i * 1.5);
        q.bind(5, 99.5);
        q.bind(6, 42.25);
        q.bind(7, QStringLiteral("2026/12/13"));
        q.bind(8, QStringLiteral("Y"));
        q.bind(9, QStringLiteral("備註"));
        q.exec();
    }
    c.commit();
    return t.nsecsElapsed() / 1e6;
}

// One attachment driven directly through the object API. Members are initialised in the order they
// are declared, so master has to stand above status, which is made from it. ThrowStatusWrapper
// turns an API error into a C++ exception, which is why the calls below are not followed by a
// status check.
struct Bare {
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper status{master->getStatus()};
    IAttachment* att = nullptr;

    explicit Bare(const QByteArray& path)
    {
        IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        // Text then crosses this attachment as UTF-8, which is what insert writes and fetch
        // decodes.
        dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
        att = master->getDispatcher()->attachDatabase(&status, path.constData(), dpb->getBufferLength(&status),
                                                      dpb->getBuffer(&status));
        dpb->dispose();
    }
    ~Bare()
    {
        // The detach reports through status, so the wrapper can be disposed of only after it.
        att->detach(&status);
        status.dispose();
    }

    double insert(int first, int count)
    {
        QElapsedTimer t;
        t.start();
        ITransaction* tra = att->startTransaction(&status, 0, nullptr);
        // Length 0 means that the SQL text ends at its null character, and 3 is the SQL dialect.
        IStatement* stmt = att->prepare(&status, tra, 0, kInsert, 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = stmt->getInputMetadata(&status);
        // The vector starts zeroed, and in a Firebird message a null indicator of 0 means "not
        // null". The indicators are not written below, so each column counts as having a value.
        std::vector<unsigned char> buf(meta->getMessageLength(&status));
        // A VARCHAR field in a message is a two-byte length followed by the characters, with no
        // terminator. The length counts bytes: 個 is one character but goes out as 3.
        auto text = [&](unsigned i, const QString& s) {
            const QByteArray u = s.toUtf8();
            unsigned char* p = buf.data() + meta->getOffset(&status, i);
            const auto len = static_cast<unsigned short>(u.size());
            memcpy(p, &len, 2);
            memcpy(p + 2, u.constData(), u.size());
        };
        auto dbl = [&](unsigned i, double v) { memcpy(buf.data() + meta->getOffset(&status, i), &v, 8); };
        for (int i = first; i < first + count; ++i) {
            const ISC_LONG id = i;
            memcpy(buf.data() + meta->getOffset(&status, 0), &id, 4);
            text(1, QStringLiteral("P%1").arg(i));
            text(2, QStringLiteral("產品名稱 %1").arg(i));
            text(3, QStringLiteral("個"));
            dbl(4, i * 1.5);
            dbl(5, 99.5);
            dbl(6, 42.25);
            text(7, QStringLiteral("2026/12/13"));
            text(8, QStringLiteral("Y"));
            text(9, QStringLiteral("備註"));
            stmt->execute(&status, tra, meta, buf.data(), nullptr, nullptr);
        }
        // The metadata holds its own reference and needs its own release. A successful free or
        // commit gives up its interface as well, so stmt and tra must not be used after these
        // lines.
        meta->release();
        stmt->free(&status);
        tra->commit(&status);
        return t.nsecsElapsed() / 1e6;
    }

    // Adds to checksum without resetting it, so the caller's sum runs on over several calls.
    double fetch(qint64& checksum)
    {
        QElapsedTimer t;
        t.start();
        ITransaction* tra = att->startTransaction(&status, 0, nullptr);
        IStatement* stmt = att->prepare(&status, tra, 0, kSelect, 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = stmt->getOutputMetadata(&status);
        const unsigned n = meta->getCount(&status);
        std::vector<unsigned char> buf(meta->getMessageLength(&status));
        IResultSet* rs = stmt->openCursor(&status, tra, nullptr, nullptr, meta, 0);
        while (rs->fetchNext(&status, buf.data()) == IStatus::RESULT_OK) {
            // Same work as a caller of the layer: every value read into a Qt value.
            for (unsigned i = 0; i < n; ++i) {
                const unsigned char* p = buf.data() + meta->getOffset(&status, i);
                // In the SQL type codes the lowest bit marks a nullable column. Masking it lets
                // 448 and 449 both match SQL_VARYING.
                switch (meta->getType(&status, i) & ~1u) {
                case SQL_VARYING: {
                    unsigned short len;
                    memcpy(&len, p, 2);
                    // size() counts UTF-16 units, not the stored bytes: 備註 has a len of 6 and adds
                    // 2.
                    checksum += QString::fromUtf8(reinterpret_cast<const char*>(p + 2), len).size();
                    break;
                }
                case SQL_LONG:
                    checksum += *reinterpret_cast<const ISC_LONG*>(p);
                    break;
                case SQL_DOUBLE:
                    checksum += qint64(*reinterpret_cast<const double*>(p));
                    break;
                }
            }
        }
        rs->close(&status);
        meta->release();
        stmt->free(&status);
        tra->commit(&status);
        return t.nsecsElapsed() / 1e6;
    }
};

// The time runs from making the query to the end of the rows, with each value taken out as a
// QVariant.
double layerFetch(db::Connection& c, qint64& checksum)
{
    QElapsedTimer t;
    t.start();
    db::Query q(c, kSelect);
    q.open();
    const int n = q.columnCount();
    while (q.next())
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            checksum += v.typeId() == QMetaType::QString ? v.toString().size() : v.toLongLong();
        }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared ahead of c and bare, the directory is destroyed after both, so the database file is
    // not removed under an open attachment.
    QTemporaryDir dir;
    db::configureClient(dir.path());
    const QString path = dir.path() + "/bench.fdb";
    db::Params p;
    p.setValue("Database", path);
    p.setValue("User_Name", "SYSDBA");
    db::Connection c(p);
    c.createDatabase();
    // The table has to exist before Bare::insert prepares its statement against it.
    c.exec(kCreate);

    // Fill to the fetch size first, alternating so neither side meets a warmer table.
    Bare bare(path.toUtf8());
    double layerIns = 0, bareIns = 0;
    for (int round = 0; round < 2; ++round) {
        // Round 0 gives IDs 0 to 49999 to the layer and 50000 to 99999 to the bare side; round 1
        // starts again at 100000. No ID is used twice.
        layerIns += layerInsert(c, round * kInsertRows, kInsertRows / 2);
        bareIns += bare.insert(round * kInsertRows + kInsertRows / 2, kInsertRows / 2);
    }
    qint64 s1 = 0, s2 = 0;
    double layerF = 0, bareF = 0;
    // The times and checksums printed below are sums over the three rounds, not averages.
    for (int round = 0; round < 3; ++round) {
        bareF += bare.fetch(s2);
        layerF += layerFetch(c, s1);
    }
    const int rows = c.scalar("SELECT COUNT(*) FROM B").toInt();
    std::printf("rows in table: %d (fetch target %d)\n", rows, kFetchRows);
    std::printf("insert %d rows: layer %.1f ms, bare %.1f ms\n", kInsertRows, layerIns, bareIns);
    std::printf("fetch %d rows x3: layer %.1f ms, bare %.1f ms (checksums %lld %lld)\n", rows, layerF, bareF,
                (long long)s1, (long long)s2);
    // Above 1 the layer is the slower side.
    std::printf("ratio layer/bare: fetch %.2f, insert %.2f\n", layerF / bareF, layerIns / bareIns);
    return 0;
}

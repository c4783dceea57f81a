// The average-cost recalculation over 1,000,000 ledger rows of 100,000 products, the database with
// forced writes as the program leaves them. The kept ledger's figures are all stale, so the run must
// read every row in ledger order and rewrite every row; its bare form is the same work by bare
// statements: an ordered read of every row on one copy and one UPDATE of the same rows on another,
// both cold (a new connection, the file out of the system's cache). A second run, with nothing
// stale, must write nothing. The ordered read alone is printed beside it.
// The filled database is made once and kept (see ScaleData.h); each round recalculates a fresh copy.
// Usage: bench_cost_recalc [rounds, default 2]
#include "LedgerBench.h"
#include "ScaleData.h"

#include "core/document/CostRecalculation.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 1000000;
constexpr int kProducts = 100000;

// The attachment's page reads, writes and fetches and the rows it updated so far.
struct Io {
    qint64 reads = 0, writes = 0, fetches = 0, updates = 0;
    Io operator-(const Io& o) const
    {
        return {reads - o.reads, writes - o.writes, fetches - o.fetches, updates - o.updates};
    }
    QString text() const
    {
        return QStringLiteral("%1 rows updated, %2 page writes, %3 page reads, %4 fetches")
            .arg(updates)
            .arg(writes)
            .arg(reads)
            .arg(fetches);
    }
};

Io io(db::Connection& c)
{
    c.renewReadTransaction(); // the monitoring tables hold still for a transaction's life
    db::Query q(c, QStringLiteral("SELECT io.MON$PAGE_READS, io.MON$PAGE_WRITES, io.MON$PAGE_FETCHES,"
                                  " r.MON$RECORD_UPDATES FROM MON$ATTACHMENTS a"
                                  " JOIN MON$IO_STATS io ON io.MON$STAT_ID = a.MON$STAT_ID"
                                  " JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = a.MON$STAT_ID"
                                  " WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    q.open();
    q.next();
    return {q.asString(0).toLongLong(), q.asString(1).toLongLong(), q.asString(2).toLongLong(),
            q.asString(3).toLongLong()};
}

/// Every column of every ledger row, fetched in ledger order: what any walk of the ledger must read.
double bareRead(db::Connection& c)
{
    QElapsedTimer t;
    t.start();
    db::Query q(c, QStringLiteral("SELECT * FROM PROD_CHGDATA ORDER BY PROD_ID, BILL_DATE, FLAG_ID, MASTERBILLID"));
    q.open();
    double sink = 0;
    int rows = 0;
    while (q.next()) {
        sink += q.asFloat(QStringLiteral("END_QTY"));
        ++rows;
    }
    return t.nsecsElapsed() / 1e9 + (sink < -1e300 || rows < 0 ? 1 : 0);
}

// The same rows rewritten by one bare UPDATE of the figures a recalculation writes, cold, on a copy
// of its own: when nearly every row's figures are stale, no walk can write less than this. With
// forced writes each changed page is a synchronous write, which an ordered read never pays.
double bareRewrite(const QString& path)
{
    benchdata::dropFromSystemCache(path);
    db::Connection c(benchdata::paramsFor(path));
    const Io before = io(c);
    QElapsedTimer t;
    t.start();
    c.exec(QStringLiteral("UPDATE PROD_CHGDATA SET BEFORE_QTY = BEFORE_QTY + 1, BEFORE_AMT = BEFORE_AMT + 1,"
                          " BEFORE_COST = BEFORE_COST + 1, END_QTY = END_QTY + 1, END_COST = END_COST + 1,"
                          " END_AMT = END_AMT + 1, OUT_COST = OUT_COST + 1, OUT_AMT = OUT_AMT + 1,"
                          " CHG_COST = CHG_COST + 1, CHG_AMT = CHG_AMT + 1"));
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("    bare rewrite: %s\n", qPrintable((io(c) - before).text()));
    return s;
}

// The run, with where its time went: the openings until the walk's first report, the walk's
// first packet of rows (the sort), the rest of the walk, the write.
double recalculation(db::Connection& c)
{
    const Io before = io(c);
    QElapsedTimer t;
    t.start();
    std::vector<double> marks;
    int last = -1;
    document::recalculateCosts(c, {}, [&](int done, int total) {
        if (marks.empty() || (marks.size() == 1 && done > 0) || (marks.size() == 2 && done >= total / 2))
            marks.push_back(t.nsecsElapsed() / 1e9);
        last = done;
        return true;
    });
    const double s = t.nsecsElapsed() / 1e9;
    marks.resize(3, s);
    // Three statements, each one round trip to open and one per progress row.
    std::printf("    openings %.2f s, sort and first rows %.2f s, rest of the walk %.2f s, write %.2f s (%d): %s\n",
                marks[0], marks[1] - marks[0], marks[2] - marks[1], s - marks[2], last,
                qPrintable((io(c) - before).text()));
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 2;
    const QString kept = benchdata::kept(QStringLiteral("ledger-1m"), {},
                                         [](db::Connection& c) { ledgerbench::fillLedger(c, kRows, kProducts); });
    QTemporaryDir dir(benchdata::cacheDir() + QStringLiteral("/recalc-XXXXXX"));
    std::vector<double> coldRead, warmRead, rewrite, firstRun, againRun;
    for (int i = 0; i < rounds; ++i) {
        const QString path = benchdata::copyOf(kept, dir.path());
        benchdata::dropFromSystemCache(path);
        double cold, warm, first, again;
        {
            db::Connection c(benchdata::paramsFor(path));
            cold = bareRead(c);
            warm = bareRead(c);
        }
        benchdata::dropFromSystemCache(path);
        {
            // The kept ledger's figures are stale, so the first run rewrites nearly every row.
            db::Connection c(benchdata::paramsFor(path));
            first = recalculation(c);
            again = recalculation(c);
        }
        QFile::remove(path);
        const QString other = benchdata::copyOf(kept, dir.path());
        const double bare = bareRewrite(other);
        QFile::remove(other);
        rewrite.push_back(bare);
        std::printf("round %d (%s): bare read cold %.2f s warm %.2f s, bare rewrite of every row cold %.2f s"
                    "   recalculation cold, every row rewritten %.2f s; again, ledger in order %.2f s\n",
                    i + 1, qPrintable(benchdata::load()), cold, warm, bare, first, again);
        std::fflush(stdout);
        coldRead.push_back(cold);
        warmRead.push_back(warm);
        firstRun.push_back(first);
        againRun.push_back(again);
    }
    const double bare = median(coldRead) + median(rewrite);
    const double ratio = median(firstRun) / bare;
    std::printf("medians: read cold %.2f s warm %.2f s, rewrite %.2f s, recalculation %.2f s, again %.2f s;"
                " again / warm read %.2f; recalculation / bare read alone, cold %.2f\n",
                median(coldRead), median(warmRead), median(rewrite), median(firstRun), median(againRun),
                median(againRun) / median(warmRead), median(firstRun) / median(coldRead));
    std::printf("ratio recalculation / bare read and rewrite of the same rows, all cold, %d rows of %d products"
                " (target at most 5): %.2f\n",
                kRows, kProducts, ratio);
    return ratio <= 5 ? 0 : 1;
}

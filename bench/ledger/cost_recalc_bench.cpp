// The average-cost recalculation over 1,000,000 ledger rows of 100,000 products, the database with
// forced writes as the program leaves them, against a bare read of the same rows in ledger order on
// the same copy. Cold (a new connection, the file out of the system's cache) and warm side by side.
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

// The run, with where its time went: the openings until the walk's first report, the walk's
// first packet of rows (the sort), the rest of the walk, the write.
double recalculation(db::Connection& c)
{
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
    std::printf("    openings %.2f s, sort and first rows %.2f s, rest of the walk %.2f s, write %.2f s (%d)\n",
                marks[0], marks[1] - marks[0], marks[2] - marks[1], s - marks[2], last);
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
    std::vector<double> coldRead, warmRead, firstRun, againRun;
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
        std::printf("round %d (%s): bare read cold %.2f s warm %.2f s   recalculation cold, every row rewritten"
                    " %.2f s; again, ledger in order %.2f s\n",
                    i + 1, qPrintable(benchdata::load()), cold, warm, first, again);
        std::fflush(stdout);
        coldRead.push_back(cold);
        warmRead.push_back(warm);
        firstRun.push_back(first);
        againRun.push_back(again);
    }
    const double ratio = median(firstRun) / median(coldRead);
    std::printf("medians: read cold %.2f s warm %.2f s, recalculation %.2f s, again %.2f s; again / warm read %.2f\n",
                median(coldRead), median(warmRead), median(firstRun), median(againRun),
                median(againRun) / median(warmRead));
    std::printf("ratio recalculation / bare read, both cold, %d rows of %d products (target at most 5): %.2f\n", kRows,
                kProducts, ratio);
    return ratio <= 5 ? 0 : 1;
}

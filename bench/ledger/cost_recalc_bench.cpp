// The average-cost recalculation over 1,000,000 ledger rows of 5,000 products, against a bare read
// of the same rows in ledger order.
#include "LedgerBench.h"

#include "core/document/CostRecalculation.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRows = 1000000;
constexpr int kProducts = 5000;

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
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("bare read of %d rows in ledger order: %.2f s (checksum %.0f)\n", rows, s, sink);
    return s;
}

double recalculation(db::Connection& c, const char* what)
{
    QElapsedTimer t;
    t.start();
    document::recalculateCosts(c);
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("recalculation, %s: %.2f s\n", what, s);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::configureClient(dir.path());
    db::Connection c;
    QElapsedTimer setup;
    setup.start();
    if (!ledgerbench::createFilled(c, dir.path() + QStringLiteral("/ledger.fdb"), kRows, kProducts))
        return 1;
    std::printf("set-up %.1f s; %d ledger rows of %d products\n", setup.elapsed() / 1000.0, kRows, kProducts);
    const double read = std::min(bareRead(c), bareRead(c));
    // The filled ledger's figures are stale, so the first run rewrites nearly every row.
    const double first = recalculation(c, "every row rewritten");
    recalculation(c, "ledger already in order");
    std::printf("ratio recalculation / bare read: %.2f (target at most 5)\n", first / read);
    return 0;
}

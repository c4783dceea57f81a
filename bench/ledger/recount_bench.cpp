// The quantity recount of every product over 200,000 document lines, against a bare SUM of the
// same lines per product and store.
#include "BenchData.h"
#include "LedgerBench.h"

#include "core/document/QuantityRecount.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Twice ledgerbench::kLines would be easy to read here: this constant is a count of table rows,
// 100,000 of them sales and 100,000 receipts, while the header's is 20 lines to one sale.
constexpr int kLines = 200000;
constexpr int kProducts = 5000;

/// The sums a recount needs, grouped by product and store, fetched: sales and receipts.
double bareSums(db::Connection& c)
{
    QElapsedTimer t;
    t.start();
    // Every group is fetched and its sum added up. From the lines inserted below the sums come to
    // 100,000 × 2 + 100,000 × (3 + 1) = 600,000.
    double sink = 0;
    int groups = 0;
    for (const char* table : {"CUSTSALE_DETAIL", "PURCHASE_DETAIL"}) {
        // A NULL in either column would make the whole addition NULL, and SUM would then skip that
        // line, so each column is turned into zero first.
        db::Query q(c, QStringLiteral("SELECT PROD_ID, STOCK_ID, SUM(COALESCE(QTY, 0) + COALESCE(GIVE_QTY, 0)) FROM "
                                      "%1 GROUP BY PROD_ID, STOCK_ID")
                           .arg(QLatin1String(table)));
        q.open();
        while (q.next()) {
            sink += q.asFloat(2);
            ++groups;
        }
    }
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("bare SUM of the lines: %.3f s (%d groups, checksum %.0f)\n", s, groups, sink);
    return s;
}

double recount(db::Connection& c)
{
    QElapsedTimer t;
    t.start();
    document::recountQuantities(c);
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("recount of %d products: %.3f s\n", kProducts, s);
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
    // The product count is passed because the header's default is 1,000. No ledger rows are asked
    // for.
    if (!ledgerbench::createFilled(c, dir.path() + QStringLiteral("/recount.fdb"), 0, kProducts))
        return 1;
    // Half sales, half receipts, spread over the products; the figures are constants of this program.
    c.exec(QStringLiteral("EXECUTE BLOCK AS\n"
                          "DECLARE I INTEGER = 0;\n"
                          "BEGIN\n"
                          "  WHILE (I < %1) DO\n"
                          "  BEGIN\n"
                          "    IF (MOD(I, 2) = 0) THEN\n"
                          "      INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, PROD_ID, STOCK_ID, QTY, GIVE_QTY)\n"
                          "      VALUES ('BC' || LPAD(:I / 20, 12, '0'), 'P' || LPAD(MOD(:I * 7919, %2), 5, '0'),\n"
                          "          'A1', 2, 0);\n"
                          "    ELSE\n"
                          "      INSERT INTO PURCHASE_DETAIL (MASTERBILLID, PROD_ID, STOCK_ID, QTY, GIVE_QTY)\n"
                          "      VALUES ('AC' || LPAD(:I / 20, 12, '0'), 'P' || LPAD(MOD(:I * 7919, %2), 5, '0'),\n"
                          "          'A1', 3, 1);\n"
                          "    I = I + 1;\n"
                          "  END\n"
                          "END")
               .arg(kLines)
               .arg(kProducts));
    // The statistics createFilled refreshed predate these 200,000 lines, so they are renewed
    // before the timing.
    benchdata::refreshIndexStatistics(c);
    std::printf("set-up %.1f s; %d lines of %d products\n", setup.elapsed() / 1000.0, kLines, kProducts);
    // Each side runs twice and the faster run counts, which drops the cost of a first run on cold
    // pages.
    const double bare = std::min(bareSums(c), bareSums(c));
    const double run = std::min(recount(c), recount(c));
    std::printf("ratio recount / bare SUM: %.2f\n", run / bare);
    // The ratio is printed without a target, so a slow recount does not change the exit code.
    return 0;
}

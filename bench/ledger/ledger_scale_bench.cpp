// The previous-row look-up and a 20-line sale save on a ledger of 10,000 and of 1,000,000 rows.
// Targeted: the look-ups a save makes, at its own date after the ledger's rows, which the shipped
// indexes serve at about the same cost at either size. Printed beside it: the look-up at a random
// date, bounded by one page read from a file a hundred times larger, and the whole save.
#include "LedgerBench.h"

#include "core/document/StockLedger.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kBlocks = 20;
constexpr int kBlockLookUps = 500;
constexpr int kSaves = 60;

// Pages the connection has read from the file so far, as opposed to found in its own page cache.
double pageReads(db::Connection& c)
{
    c.renewReadTransaction(); // the monitoring tables hold still for a transaction's lifetime
    return c
        .scalar(QStringLiteral("SELECT I.MON$PAGE_READS FROM MON$IO_STATS I JOIN MON$ATTACHMENTS A "
                               "ON A.MON$STAT_ID = I.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
        .toDouble();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Ledger {
    Ledger(db::Connection& c, int rows) : conn(c), ledger(c), rows(rows) {}
    db::Connection& conn;
    document::StockLedger ledger;
    int rows;
    std::vector<double> blockUs;    ///< per look-up, one figure per block
    std::vector<double> saveDateUs; ///< per look-up at a save's date, one figure per block
    double reads = 0;               ///< pages read from the file over all blocks
    double sink = 0;

    // The seed gives both ledgers the same look-ups; every block draws new ones, as a repeat
    // would find its pages still in a large enough page cache and time the cache, not the ledger.
    // `atSaveDate` asks what a save asks for each line: the state before the sale's own date, after
    // every row; otherwise each look-up is at a random date.
    double lookUps(quint32 seed, int n, bool atSaveDate = false)
    {
        QRandomGenerator rnd(seed);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            const QString product = ledgerbench::prodId(int(rnd.bounded(ledgerbench::kProducts)));
            const QString date =
                atSaveDate ? QStringLiteral("2025/01/02") : ledgerbench::day(int(rnd.bounded(1826)), 1826);
            sink += ledger.stateBefore(product, date).qty;
        }
        return t.nsecsElapsed() / 1e3 / n;
    }

    double saveMs()
    {
        auto sales = ledgerbench::sales(conn, kSaves + 5, 1);
        const document::DocumentSettings settings;
        for (int i = 0; i < 5; ++i)
            document::SaveBill(conn, sales[size_t(i)]->rows(), settings);
        QElapsedTimer t;
        t.start();
        for (int i = 5; i < kSaves + 5; ++i)
            document::SaveBill(conn, sales[size_t(i)]->rows(), settings);
        return t.nsecsElapsed() / 1e6 / kSaves;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::configureClient(dir.path());
    db::Connection smallConn, largeConn;
    QElapsedTimer setup;
    setup.start();
    if (!ledgerbench::createFilled(smallConn, dir.path() + QStringLiteral("/small.fdb"), 10000) ||
        !ledgerbench::createFilled(largeConn, dir.path() + QStringLiteral("/large.fdb"), 1000000))
        return 1;
    std::printf("set-up %.1f s; %d products, look-ups at random dates, saves dated after the ledger\n",
                setup.elapsed() / 1000.0, ledgerbench::kProducts);
    Ledger small(smallConn, 10000), large(largeConn, 1000000);
    for (Ledger* l : {&small, &large}) { // warm-up
        l->lookUps(1, kBlockLookUps);
        l->lookUps(1, kBlockLookUps, true);
    }
    // Short blocks taken in turns, and the median block of each side: a change in the machine's
    // load meets both ledgers alike.
    for (int b = 0; b < kBlocks; ++b)
        for (Ledger* l : {&small, &large}) {
            const double before = pageReads(l->conn);
            l->blockUs.push_back(l->lookUps(quint32(100 + b), kBlockLookUps));
            l->reads += pageReads(l->conn) - before;
            l->saveDateUs.push_back(l->lookUps(quint32(100 + b), kBlockLookUps, true));
        }
    // The saves as before: each side twice, interleaved, the better run counts.
    double saveMs[2] = {1e9, 1e9};
    for (int round = 0; round < 2; ++round)
        for (int i : {0, 1})
            saveMs[i] = std::min(saveMs[i], (i == 0 ? small : large).saveMs());
    for (int i : {0, 1}) {
        const Ledger& l = i == 0 ? small : large;
        std::vector<double> sorted = l.blockUs;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%9d ledger rows: look-up at a random date %.1f us (blocks %.1f-%.1f, %.2f pages read from the "
                    "file), at a save's date %.1f us, 20-line save %.2f ms (checksum %.0f)\n",
                    l.rows, median(l.blockUs), sorted.front(), sorted.back(), l.reads / (kBlocks * kBlockLookUps),
                    median(l.saveDateUs), saveMs[i], l.sink);
    }
    const double targeted = median(large.saveDateUs) / median(small.saveDateUs);
    std::printf("ratio 1,000,000 / 10,000 ledger rows: look-up at a random date %.2f and 20-line save %.2f (printed); "
                "look-ups a save makes %.2f (target at most 1.5)\n",
                median(large.blockUs) / median(small.blockUs), saveMs[1] / saveMs[0], targeted);
    return targeted <= 1.5 ? 0 : 1;
}

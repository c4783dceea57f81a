// The previous-row look-up and a 20-line sale save on a ledger of 10,000 and of 1,000,000 rows:
// served by the shipped indexes, both should cost about the same.
#include "LedgerBench.h"

#include "core/document/StockLedger.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kLookUps = 5000;
constexpr int kSaves = 60;

struct Figures {
    double lookUpUs = 0; ///< per look-up
    double saveMs = 0;   ///< per 20-line save
};

// Pages the connection has read from the file so far, as opposed to found in its own page cache.
double pageReads(db::Connection& c)
{
    c.renewReadTransaction(); // the monitoring tables hold still for a transaction's lifetime
    return c
        .scalar(QStringLiteral("SELECT I.MON$PAGE_READS FROM MON$IO_STATS I JOIN MON$ATTACHMENTS A "
                               "ON A.MON$STAT_ID = I.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
        .toDouble();
}

// Each round draws new look-ups, the same for both ledgers: a repeat of the last round's look-ups
// would find their pages still in a large enough page cache and time the cache, not the ledger.
Figures measure(db::Connection& c, int ledgerRows, int round)
{
    Figures f;
    document::StockLedger ledger(c);
    QRandomGenerator rnd(7 + quint32(round));
    double sink = 0;
    auto lookUps = [&](int n) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            sink += ledger
                        .stateBefore(ledgerbench::prodId(int(rnd.bounded(ledgerbench::kProducts))),
                                     ledgerbench::day(int(rnd.bounded(1826)), 1826))
                        .qty;
        return t.nsecsElapsed() / 1e3;
    };
    lookUps(500); // warm-up
    const double readsBefore = pageReads(c);
    f.lookUpUs = lookUps(kLookUps) / kLookUps;
    const double reads = (pageReads(c) - readsBefore) / kLookUps;

    auto sales = ledgerbench::sales(c, kSaves + 5, 1);
    const document::DocumentSettings settings;
    for (int i = 0; i < 5; ++i)
        document::SaveBill(c, sales[size_t(i)]->rows(), settings);
    QElapsedTimer t;
    t.start();
    for (int i = 5; i < kSaves + 5; ++i)
        document::SaveBill(c, sales[size_t(i)]->rows(), settings);
    f.saveMs = t.nsecsElapsed() / 1e6 / kSaves;
    std::printf("%9d ledger rows: look-up %.1f us (%.2f pages read from the file), 20-line save %.2f ms "
                "(checksum %.0f)\n",
                ledgerRows, f.lookUpUs, reads, f.saveMs, sink);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::configureClient(dir.path());
    db::Connection small, large;
    QElapsedTimer setup;
    setup.start();
    if (!ledgerbench::createFilled(small, dir.path() + QStringLiteral("/small.fdb"), 10000) ||
        !ledgerbench::createFilled(large, dir.path() + QStringLiteral("/large.fdb"), 1000000))
        return 1;
    std::printf("set-up %.1f s; %d products, look-ups at random dates, saves dated after the ledger\n",
                setup.elapsed() / 1000.0, ledgerbench::kProducts);
    // Each side twice, interleaved, so that neither meets a colder machine; the better run counts.
    Figures s = measure(small, 10000, 0), l = measure(large, 1000000, 0);
    const Figures s2 = measure(small, 10000, 1), l2 = measure(large, 1000000, 1);
    s = {std::min(s.lookUpUs, s2.lookUpUs), std::min(s.saveMs, s2.saveMs)};
    l = {std::min(l.lookUpUs, l2.lookUpUs), std::min(l.saveMs, l2.saveMs)};
    std::printf("ratio 1,000,000 / 10,000 ledger rows: look-up %.2f, 20-line save %.2f (target at most 1.5)\n",
                l.lookUpUs / s.lookUpUs, l.saveMs / s.saveMs);
    return 0;
}

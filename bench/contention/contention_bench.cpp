// Six clerks saving sales, goods receipts and transfers of the same six products on one Firebird
// server at once, against one clerk alone on the same server and data: what each save waits.
//
// The benchmark starts its own server (scripts/fbserver.sh, a free port, a random password, its
// own folder), set up as the README's office server (Super, 16384 cache pages), and stops it at
// the end; the database is the scale one of the ledger benchmarks
// (1000 products, 100000 ledger rows), with forced writes on as a new database has them. Every
// client draws its numbers and saves 5-line documents, each over five of the six products in an
// order of its own, all dated one day, a new day for each run. A run saves a fixed number of
// documents (TALLYVO_BENCH_SAVES, default 360): the lone clerk all of them, the six together as
// many, each taking the next while any are left, so that both meet the same day. A run of a fixed
// time did not: a receipt rewrites the sales saved before it that day, so its cost grows with the
// day, and the day grew with the machine's speed (in 15 s the six saved 490-1,190 documents where
// the lone clerk saved 360-520): at one load, 1.88 over days of about 110 documents, 2.57-2.82 over 360.
// Cold: the first save of the lone clerk. Three rounds, each the lone clerk then
// the six, once with the saves re-chaining their products' later ledger rows and once without, in
// turns; the last line is the median of the rounds' ratios of the mean save with six clerks to the
// mean alone, with the re-chain and beside it without; the program fails when the first is above
// 3, when a save took the lock time-out or longer, or when a save was refused. A build configured
// with TALLYVO_SAVE_PHASES also prints, for each kind, where the mean save's time went and the
// server's page writes, record updates, lock waits and conflicts for it.
//
// Why the re-chain stays above the saves without it: a goods receipt sorts before all of its day's
// sales (ledger order: date, kind code, number), so its save rewrites every later row of its
// products that day while it holds the products, and the other clerks wait that long. Measured
// with the phases counted, load 18 on eight cores: the receipt's re-chain 13-31 ms over 90-130
// rows and its commit 75-123 ms (39-48 page writes) against 56-70 ms (30-40) without, the other
// clerks' wait for the products 136-286 ms against 56-138 ms; ratio 2.61 (rounds 3.67, 2.61,
// 2.23) against 1.86 (2.33, 1.71, 1.86) without. Looked at again with more counts, load 20-28,
// 8-10 s runs: ratios 2.28 (2.30, 2.28, 2.25) against 1.56 (1.55, 1.61, 1.56), then 2.13 (2.03,
// 2.13, 2.17) against 2.49 (2.49, 2.56, 1.64): at that load a round's spread is larger than the
// re-chain's share. What does not depend on the load: no lock retries, 0-0.2 update conflicts a
// save; the oldest snapshot stays 1-56 transactions behind (each connection's read-only read
// transaction, open all run, does not hold it back) and 2-9 old versions are purged a receipt,
// so no back versions pile up; the re-chain fetches about 19 pages a row it rewrites, where one
// set-wise UPDATE of the same rows fetches 13-16, so a set-wise form would save little. What read
// far more than it needed: with index statistics from the empty tables, as a new database has
// them (this benchmark's are fresh, so it never met this), the walk read the whole ledger through the kind-code or
// number index (1.1 million page fetches for a receipt of five products on 100,000 rows, 43,000 with its plan named);
// and the look-ups of the state before a document's place passed every row of the product's day (a strict bound on the
// descending index walks the entries equal to it: 2,600-4,600 fetches a product on a day of 500
// rows, 40-43 with the inclusive bound below it), in every save's ledger phase. With both bounded
// (load 21-22, 8 s runs): ratio 2.15 (2.15, 2.03, 2.75) against 2.36 (2.36, 3.01, 1.88) without;
// a sale's rows read through an index 400 against 550 before on a day of about 30 rows a
// product, the gap growing with the day; the re-chain's own time under the six 10-19 ms against
// 1.5-2.2 ms alone for a receipt, the part still above its share. Over days of the same 360
// documents, load 15-19: ratio 4.20 (4.31, 3.75, 4.20) against 2.65 (2.07, 2.65, 2.89) without,
// the worst save 6.1-7.0 s against 1.6-2.8 s. With the phases counted (load 20): a receipt rewrites about 250 rows
// either way, in 5.8-6.5 ms alone and 124-155 ms under the six, its commit 96-105 ms for 105-108 page writes (78-80
// alone); the other clerks wait 390-500 ms for the products against 90-120 ms without the re-chain. The rows and the
// page fetches (5,100-6,700 alone, 7,000-8,500 under the six) hardly differ; what differs is what the others do
// meanwhile: their transactions are open and have written their own ledger rows into the same day's pages, and the
// receipt meets 120-130 back versions and 17-25 purges against 11-13 and none alone. Those rows are not the cause: with
// each document's ledger rows written after its products are taken instead of before, the receipt's re-chain under the
// six took 170 ms and the round's ratio was 4.37 (1.59 without the re-chain), as before. Nor are the old versions the
// others' open transactions keep: with a writing transaction held beside the lone clerk and begun anew every second
// (TALLYVO_BENCH_HOLD_MS=1000), load 17-22, the lone clerk's warm mean save was 170-221 ms with the re-chain against
// 168-197 ms without it, as without the held transaction (130-201 ms against 96-170 ms), and the ratio 4.87 (4.87,
// 5.59, 4.35) against 2.61 (1.91, 3.03, 2.61). Nor who removes them: with the server's old versions removed by its
// background thread alone (FBSERVER_GC_POLICY=background), load 18-22, ratio 4.42 (4.42, 2.57, 5.57) against 2.15
// (1.93, 2.15, 2.22), where the default gave 4.74 (6.55, 4.74, 3.92) against 2.55 (2.03, 2.75, 2.55) at load 15-16.
// What is left is the queue itself: the six take the same products, so each save waits for the saves ahead of it to
// hold them, and the re-chain and its larger commit lengthen every such hold; at load 15-22 a save waited up to
// 9.5-11 s, so that some met the lock time-out.
// Timed again by phase without the server's counts (TALLYVO_BENCH_COUNTS=0; the monitoring snapshots had not changed
// them), load 7-10: a receipt's re-chain under the six took 60-78 ms against 6 ms alone, its lines 10 ms against 3.7,
// its commit 28-38 ms against 37; the same with old versions removed by the reading saves only (cooperative). With the
// six made to save one at a time (a lock in the benchmark around each whole document), the re-chain under them took
// 6.3 ms and the lines 2.9: what slows the holder is what the other clerks do meanwhile, not the rows it meets. The
// server then ran at about 0.4 of a processor (perf), its threads waiting on each other and on the disk (about 1,200
// synchronous page writes a second). Part of what the others did was this benchmark's own: its documents' data sets
// opened with "WHERE 1 = 0", which the server answers by reading the whole table (111,000 fetches on 100,000 rows), so
// each document read every earlier run's documents of its kind while others saved (a save's fetches grew by about
// 1,600 a run); they open with FIRST 0 now (2 fetches), as a form opens a new document's. Before that change, load
// 7-10: 4.12 (4.12, 3.99, 5.68) against 3.31 (3.19, 3.31, 3.99); after it, load 6.5-14: 3.65 at load 6.5, then 7.88
// and 7.43 as the machine's load rose to 11-14, against 3.36, 1.75 and 2.22 without the re-chain. The re-chain's cost
// grows with the machine's load far faster than the rest of a save. The time-outs are the queue's order: when the
// holder commits, every clerk waiting for a product is woken and the first to ask again takes it, so a clerk can lose
// turn after turn; at load 11, with the holds three times as long, five saves of one round gave up after 10 s.
// What the re-chain adds to the hold, by phase at load 4.5-6: alone a receipt's re-chain takes 4-6 ms and its commit
// 13-27 ms for 82-86 page writes (10-13 ms for 59-67 without); under the six the re-chain takes 18-31 ms and the commit
// 17-24 ms for 101-105 page writes, so a receipt holds the products about 50 ms against 18 without, while a sale's and
// a transfer's holds hardly change; the others' wait for the products is 55-100 ms against 15-30. The work is the
// re-chain itself, not the order the saves meet: the six made to save one at a time (a lock in the benchmark around
// each document, load 2.4-4) gave 6.77 and 5.49 with the re-chain against 7.12, 5.63 and 7.08 without, and waiting for
// the products outside the writing transaction (a read-only wait on the products' rows, then the save without waiting,
// given up and begun again when a colleague was first; load 7-11) gave 5.05-14.71 against 3.52-5.75.
#include "LedgerBench.h"

#include "core/document/DocumentKind.h"
#include "core/document/DocumentSave.h"
#include "core/document/SavePhases.h"
#include "core/document/StockLedger.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 6;
constexpr int kRounds = 3;
constexpr int kLines = 5;
// Each run (a side's lone clerk or its six, in each round) saves on a day of its own after the days
// before it, so that every run starts from the same empty day: a run on a day earlier runs had
// filled would re-chain their rows, and each round would meet a longer day than the one before.
QString day(int run)
{
    return QDate(2025, 1, 2).addDays(run).toString(QStringLiteral("yyyy/MM/dd"));
}

QString product(int n)
{
    return ledgerbench::prodId(n);
}

/// The private server of this run; stopped when it goes.
class Server {
  public:
    explicit Server(const QString& dir)
        : m_dir(dir + QStringLiteral("/server")), m_databases(dir + QStringLiteral("/db"))
    {
        QDir().mkpath(m_databases);
        QProcess p;
        // Set up as the README's office server: one process with one shared page cache.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FBSERVER_MODE"), QStringLiteral("Super"));
        env.insert(QStringLiteral("FBSERVER_CACHE_PAGES"), QStringLiteral("16384"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {script(), QStringLiteral("start"), m_dir, m_databases});
        p.waitForFinished(120000);
        m_host = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        if (p.exitCode() != 0 || m_host.isEmpty()) {
            std::fprintf(stderr, "server did not start: %s\n", p.readAllStandardError().constData());
            m_host.clear();
            return;
        }
        QFile f(m_dir + QStringLiteral("/password"));
        if (f.open(QIODevice::ReadOnly))
            m_password = QString::fromUtf8(f.readAll()).trimmed();
    }
    ~Server()
    {
        if (m_host.isEmpty())
            return;
        QProcess p;
        p.start(QStringLiteral("bash"), {script(), QStringLiteral("stop"), m_dir});
        p.waitForFinished(60000);
    }
    bool running() const { return !m_host.isEmpty(); }
    QString databaseFolder() const { return m_databases; }
    db::Params params(const QString& path) const
    {
        db::Params p;
        p.setValue(QStringLiteral("Database"), m_host + QLatin1Char(':') + path);
        p.setValue(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
        p.setValue(QStringLiteral("Password"), m_password);
        return p;
    }

  private:
    static QString script() { return QStringLiteral(TALLYVO_SOURCE_DIR "/scripts/fbserver.sh"); }
    QString m_dir, m_databases, m_host, m_password;
};

/// One new document of a kind as its form holds it after the master's post.
struct Document {
    Document(db::Connection& c, const document::DocumentKind& kind, const QString& date, int client, int serial)
        : kind(kind), provider(&c)
    {
        // Empty as a new document's form opens them: "WHERE 1 = 0" would read every row of the table, the documents
        // of the earlier runs among them, while the other clerks save.
        for (auto [set, table] : {std::pair{&master, kind.masterTable()}, std::pair{&lines, kind.detailTable()}}) {
            set->setProvider(&provider);
            set->setCommandText(QStringLiteral("SELECT FIRST 0 * FROM %1").arg(table));
            set->open();
        }
        const QString number = document::freeNumber(c, kind, date, kind.kindCode);
        const bool transfer = kind.storeColumns.size() > 1;
        master.append();
        text(master, "MASTERBILLID", number);
        text(master, "BILL_DATE", date);
        text(master, "FLAG", kind.name);
        text(master, "FLAG_ID", kind.kindCode);
        if (!kind.partyIdColumn().isEmpty())
            text(master, kind.partyIdColumn().toLatin1().constData(),
                 kind.party == document::PartySide::Customer ? QStringLiteral("C01") : QStringLiteral("S01"));
        if (transfer) {
            text(master, "SRC_STOCK_ID", QStringLiteral("A1"));
            text(master, "TAR_STOCK_ID", QStringLiteral("A2"));
        } else {
            text(master, "STOCK_ID", QStringLiteral("A1"));
        }
        text(master, "WUID", QStringLiteral("bench"));
        master.post();
        // Five of the six products, in an order of the clerk's own: typed orders that cross.
        for (int i = 0; i < kLines; ++i) {
            const int p = (client * 5 + (client % 2 ? -i : i) + serial + 12) % 6;
            lines.append();
            for (const QString& f : QStringList{QStringLiteral("MASTERBILLID"), QStringLiteral("BILL_DATE"),
                                                QStringLiteral("FLAG"), QStringLiteral("FLAG_ID")} +
                                        kind.storeColumns)
                if (lines.findField(f) && master.findField(f))
                    lines.fieldByName(f)->setValue(master.fieldByName(f)->value());
            if (!kind.partyIdColumn().isEmpty())
                lines.fieldByName(kind.partyIdColumn())->setValue(master.fieldByName(kind.partyIdColumn())->value());
            text(lines, "KEYINTIME", QStringLiteral("250102-0900%1 000").arg(i, 2, 10, QLatin1Char('0')));
            text(lines, "PROD_ID", product(p));
            text(lines, "TEMPPRODID", product(p));
            for (const char* f : {"QTY", "V_QTY"})
                lines.fieldByName(QLatin1String(f))->setAsFloat(1);
            for (const char* f : {"B_PRICE", "V_PRICE", "AMT", "NET_PRICE", "STD_COST"})
                if (data::Field* field = lines.findField(QLatin1String(f)))
                    field->setAsFloat(30);
            lines.post();
        }
    }
    static void text(data::ClientDataSet& ds, const char* field, const QString& value)
    {
        ds.fieldByName(QLatin1String(field))->setAsString(value);
    }
    document::DocumentRows rows()
    {
        document::DocumentRows r{kind, master, lines, nullptr, QStringLiteral("N"), 0};
        r.isNew = true;
        return r;
    }

    const document::DocumentKind& kind;
    data::Provider provider;
    data::ClientDataSet master, lines;
};

/// The server's counts of one attachment, in a build that counts the save's phases: pages written
/// and marked dirty, records updated, record lock waits and update conflicts, back versions read,
/// pages fetched from the cache (the work of reading), old versions removed, fragments and rows
/// read through an index.
constexpr int kCounts = 11;
const char* const kCountNames[kCounts] = {"page writes", "page marks",    "updates",    "waits",
                                          "conflicts",   "back versions", "fetches",    "purges",
                                          "expunges",    "fragments",     "index reads"};
using Counts = std::array<double, kCounts>;

Counts serverCounts(db::Connection& c)
{
    Counts n{};
    // The monitoring tables are one snapshot per transaction: a new one each time.
    db::Transaction t(c);
    db::Query q(
        c, QStringLiteral("SELECT I.MON$PAGE_WRITES, I.MON$PAGE_MARKS, R.MON$RECORD_UPDATES, "
                          "R.MON$RECORD_WAITS, R.MON$RECORD_CONFLICTS, R.MON$BACKVERSION_READS, I.MON$PAGE_FETCHES, "
                          "R.MON$RECORD_PURGES, R.MON$RECORD_EXPUNGES, R.MON$FRAGMENT_READS, R.MON$RECORD_IDX_READS "
                          "FROM MON$ATTACHMENTS A JOIN MON$IO_STATS I ON I.MON$STAT_ID = A.MON$STAT_ID "
                          "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                          "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    q.open();
    if (q.next())
        for (int i = 0; i < kCounts; ++i)
            n[i] = q.asFloat(i);
    q.close();
    t.commit();
    return n;
}

/// Whether the server's counts are taken beside the phases: each count is a snapshot of the monitoring tables, which
/// asks every attachment for its figures while the others save, so TALLYVO_BENCH_COUNTS=0 times the phases without.
bool counting()
{
    static const bool on =
        document::savephases::kCounted && qEnvironmentVariable("TALLYVO_BENCH_COUNTS") != QLatin1String("0");
    return on;
}

struct Figures {
    std::vector<double> ms; ///< each save, from the number to the commit
    int refused = 0;
    QString firstRefusal;
    std::map<QString, Counts> counts; ///< by kind code, summed over the saves
};

/// One clerk saving while the run has documents left to save; the kinds take turns.
void clerk(const db::Params& params, int client, const QString& date, std::atomic<int>& left, Figures& out,
           std::mutex& lock)
{
    const document::DocumentKind* kinds[] = {&document::saleKind(), &document::purchaseKind(),
                                             &document::transferKind()};
    db::Connection c(params);
    document::DocumentSettings settings;
    std::vector<double> ms;
    int refused = 0;
    QString firstRefusal;
    std::map<QString, Counts> counts;
    for (int serial = 0; left.fetch_sub(1) > 0; ++serial) {
        const document::DocumentKind& kind = *kinds[(client + serial) % 3];
        const Counts before = counting() ? serverCounts(c) : Counts{};
        QElapsedTimer t;
        t.start();
        try {
            Document d(c, kind, date, client, serial);
            document::SaveBill(c, d.rows(), settings);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        } catch (const std::exception& e) {
            if (!refused++)
                firstRefusal = QString::fromUtf8(e.what());
        }
        if (counting()) {
            const Counts after = serverCounts(c);
            Counts& sum = counts[kind.kindCode];
            for (int i = 0; i < kCounts; ++i)
                sum[i] += after[i] - before[i];
        }
    }
    const std::lock_guard<std::mutex> guard(lock);
    out.ms.insert(out.ms.end(), ms.begin(), ms.end());
    out.refused += refused;
    if (out.firstRefusal.isEmpty())
        out.firstRefusal = firstRefusal;
    for (const auto& [kind, sum] : counts)
        for (int i = 0; i < kCounts; ++i)
            out.counts[kind][i] += sum[i];
}

/// A build that counts the save's phases prints, for each kind, the mean save's milliseconds in each
/// phase and the server's counts for it.
void printPhases(const char* who, const Figures& figures)
{
    static const char* const names[] = {"prepare", "ledger", "locks", "lines", "chain", "commit", "retry"};
    for (const auto& [kind, totals] : document::savephases::take()) {
        if (!totals.saves)
            continue;
        std::printf("    %s %s: %d saves, mean ms", who, qPrintable(kind), totals.saves);
        for (int p = 0; p < document::savephases::kPhases; ++p)
            std::printf(" %s %.1f", names[p], totals.ms[p] / totals.saves);
        const auto it = figures.counts.find(kind);
        if (it != figures.counts.end())
            for (int i = 0; i < kCounts; ++i)
                std::printf(", %s %.1f", kCountNames[i], it->second[i] / totals.saves);
        std::printf("\n");
    }
}

/// The ledger rows a product has on the day, the most of the six: what a receipt saved last rewrites.
int dayRows(const db::Params& params, const QString& date)
{
    db::Connection c(params);
    return c
        .scalar(QStringLiteral("SELECT MAX(N) FROM (SELECT COUNT(*) AS N FROM PROD_CHGDATA WHERE BILL_DATE = ? "
                               "GROUP BY PROD_ID)"),
                {date})
        .toInt();
}

double mean(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return v.empty() ? 0 : s / double(v.size());
}

double worst(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

/// Who removes old record versions on the server (FBSERVER_GC_POLICY, the server's own default
/// otherwise), printed beside the figure.
QString gcPolicy()
{
    const QString policy = qEnvironmentVariable("FBSERVER_GC_POLICY");
    return policy.isEmpty() ? QStringLiteral("combined") : policy;
}

QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::configureClient(dir.path());
    const int saves = qEnvironmentVariableIsSet("TALLYVO_BENCH_SAVES")
                          ? std::max(kClients, qEnvironmentVariableIntValue("TALLYVO_BENCH_SAVES"))
                          : 360;
    Server server(dir.path());
    if (!server.running())
        return 2;
    const QString path = server.databaseFolder() + QStringLiteral("/contention.fdb");
    {
        // Filled through the embedded engine, then handed to the server as a new database is made:
        // with forced writes.
        db::Connection c;
        if (!ledgerbench::createFilled(c, path, 100000))
            return 2;
        c.exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A2', '門市')"));
        for (int p = 0; p < 6; ++p)
            c.exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (?, 'A2', 100)"),
                   {product(p)});
        c.close();
    }
    db::Params params = server.params(path);
    {
        db::Params forced = params;
        forced.setValue(QStringLiteral("ForcedWrites"), QStringLiteral("1"));
        db::Connection c(forced);
        c.open();
    }
    const int lockTimeout = db::Connection(params).lockTimeout();
    std::mutex lock;

    // The machine is shared: one round can meet another program's burst, so each figure is the
    // median of the rounds' ratios, each ratio the six clerks' mean save over the lone clerk's on the
    // same data. The saves without the re-chain of their products' later rows take turns with the
    // saves with it inside every round, so that both meet the same load.
    struct Side {
        const char* name;
        bool chaining;
        std::vector<double> ratios;
    };
    Side sides[] = {{"with the re-chain", true, {}}, {"without the re-chain", false, {}}};
    bool ok = true;
    for (int round = 1; round <= kRounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            Side& side = sides[(round + turn) % 2];
            document::StockLedger::setChaining(side.chaining);
            // One clerk alone: the first save is cold, the rest warm.
            const int run = 2 * (2 * (round - 1) + turn);
            Figures alone;
            std::atomic<int> left{saves};
            {
                // TALLYVO_BENCH_HOLD_MS=N: beside the lone clerk a writing transaction stays open, begun
                // anew every N ms, as a colleague's save waiting for the products keeps one open: what
                // that alone does to the clerk's saves, without anyone else taking the products.
                std::atomic<bool> done{false};
                std::thread holder;
                if (const int holdMs = qEnvironmentVariableIntValue("TALLYVO_BENCH_HOLD_MS"); holdMs > 0)
                    holder = std::thread([&params, &done, holdMs] {
                        db::Connection c(params);
                        while (!done) {
                            db::Transaction t(c);
                            c.scalar(QStringLiteral("SELECT COUNT(*) FROM STOCK_ITEM"));
                            for (int waited = 0; waited < holdMs && !done; waited += 10)
                                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                            t.commit();
                        }
                    });
                clerk(params, 0, day(run), left, alone, lock);
                done = true;
                if (holder.joinable())
                    holder.join();
            }
            printPhases("alone", alone);
            const double cold = alone.ms.empty() ? 0 : alone.ms.front();
            std::vector<double> warm(alone.ms.begin() + (alone.ms.empty() ? 0 : 1), alone.ms.end());

            Figures together;
            std::vector<std::thread> clerks;
            clerks.reserve(kClients);
            left = saves;
            for (int n = 0; n < kClients; ++n)
                clerks.emplace_back(clerk, params, n, day(run + 1), std::ref(left), std::ref(together), std::ref(lock));
            for (std::thread& t : clerks)
                t.join();
            printPhases("together", together);

            const double ratio = mean(warm) > 0 ? mean(together.ms) / mean(warm) : 0;
            std::printf("round %d %s, load average: %s\n", round, side.name, qPrintable(load()));
            std::printf("  alone: %zu saves, cold %.1f ms, warm mean %.1f ms, worst %.1f ms, refused %d, the day's "
                        "rows a product %d\n",
                        alone.ms.size(), cold, mean(warm), worst(warm), alone.refused, dayRows(params, day(run)));
            std::printf("  %d clerks: %zu saves, mean %.1f ms, worst %.1f ms (lock time-out %d s), refused %d, the "
                        "day's rows a product %d%s%s\n",
                        kClients, together.ms.size(), mean(together.ms), worst(together.ms), lockTimeout,
                        together.refused, dayRows(params, day(run + 1)), together.refused ? ": " : "",
                        qPrintable(together.firstRefusal));
            std::printf("  ratio %.2f\n", ratio);
            std::fflush(stdout);
            side.ratios.push_back(ratio);
            ok = ok && worst(together.ms) < lockTimeout * 1000.0 && together.refused == 0 && alone.refused == 0 &&
                 !together.ms.empty();
        }
    }
    document::StockLedger::setChaining(true);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double ratio = median(sides[0].ratios);
    const double without = median(sides[1].ratios);
    if (ratio > without) {
        std::printf("the re-chain's floor: %.2f against %.2f without it, %.2f above\n", ratio, without,
                    ratio - without);
        std::printf("its cause: a goods receipt sorts before its day's sales, so its save rewrites every later row of "
                    "its products that day and commits those pages with forced writes while the other clerks wait "
                    "for the same products\n");
    }
    std::printf("ratio %.2f, without the re-chain %.2f (median of %d rounds of the mean save, %d clerks against one "
                "alone, load %s, old versions removed %s; target 3)\n",
                ratio, without, kRounds, kClients, qPrintable(load()), qPrintable(gcPolicy()));
    ok = ok && ratio <= 3;
    return ok ? 0 : 1;
}

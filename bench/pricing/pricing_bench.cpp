// GetSalePrice against a bare single-row select on the product table: same database as shipped
// (created and upgraded, no index of its own), same run, same transaction pattern on both sides.
#include "BenchData.h"
#include "core/DatabaseCreate.h"
#include "core/HostInfo.h"
#include "core/pricing/PriceLookup.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Generates a catalogue with customers, sales, purchases, quotes and promotions, then times price
// lookups grouped into sales documents against selects of random products by key. Both sides run
// under two transaction patterns, and the worse ratio is the one reported. A last section times
// one customer and product with a long history. The database must be created and upgraded before
// fill runs, and fill must be done before anything is timed. All random generators have fixed
// seeds, so data and calls repeat from run to run.
constexpr int kProducts = 50000;
constexpr int kSaleLines = 200000;
constexpr int kPurchaseLines = 50000;
constexpr int kCustomers = 500;
constexpr int kPacks = 5000;
constexpr int kQuoteLines = 5000;
constexpr int kPromoLines = 1000;
constexpr int kCalls = 10000;
// One regular customer has bought one product this often, and it was purchased as often.
constexpr int kHistory = 300;
constexpr int kHistoryCalls = 1000;

using benchdata::barcode;
using benchdata::custId;
using benchdata::packBarcode;
using benchdata::prodId;
// Turns a day number from 0 up into text, with 28 days to each month so that every result is a
// valid date: 60 gives 2024/03/05. Fixed widths make text order equal date order. Day 336 wraps
// back to 2024/01/01, so callers stay below it.
QString date(int day)
{
    return QStringLiteral("2024/%1/%2")
        .arg(day / 28 % 12 + 1, 2, 10, QLatin1Char('0'))
        .arg(day % 28 + 1, 2, 10, QLatin1Char('0'));
}

// Loads everything in one transaction, so the flush at commit is paid once and not for each row.
// The statements are prepared once and bound again for each row.
void fill(db::Connection& c)
{
    QRandomGenerator rnd(12);
    c.startTransaction();
    db::Query prod(
        c,
        QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_ID2, PROD_BARCODE, PROD_NAME, SALE_PRICE, PD_CLASSID, MS_YN)"
                       " VALUES (?, ?, ?, ?, ?, ?, 'N')"));
    db::Query prod2(c,
                    QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, NOW_QTY) VALUES (?, ?, ?, ?)"));
    db::Query level(
        c,
        QStringLiteral("INSERT INTO PROD_PRICE (PROD_ID, PRICE_NO, DEFINE_PRICE, MONEY_ID) VALUES (?, ?, ?, 'NTD')"));
    for (int n = 0; n < kProducts; ++n) {
        // Prices run from 10 to 909 and repeat every 900 products.
        const double price = 10 + n % 900;
        prod.bindAll({prodId(n), QStringLiteral("X%1").arg(n), barcode(n), QStringLiteral("商品名稱 %1").arg(n), price,
                      QStringLiteral("K%1").arg(n % 20)});
        prod.exec();
        prod2.bindAll({prodId(n), price * 0.6, price * 0.65, double(n % 50)});
        prod2.exec();
        // Level 1 is 5% and level 2 is 10% below the list price: 100 gives 95 and 90. There is no
        // row for level 0, which calls() also asks for.
        for (int l = 1; l <= 2; ++l) {
            level.bindAll({prodId(n), l, price * (1 - 0.05 * l)});
            level.exec();
        }
    }
    db::Query pack(
        c, QStringLiteral("INSERT INTO PROD_PACK (PACK_BARCODE, PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_INPRICE,"
                          " PACK_SALEPRICE) VALUES (?, ?, '箱', 12, 100, 150)"));
    for (int n = 0; n < kPacks; ++n) {
        // Pack n belongs to product n * 10, so 5,000 packs reach products 0 to 49990. Raising
        // kPacks above a tenth of kProducts would point packs at products that do not exist.
        pack.bindAll({packBarcode(n), prodId(n * 10)});
        pack.exec();
    }
    db::Query cust(
        c,
        QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, PRICE_NO, HISTPRICE_YN) VALUES (?, '客戶', ?, ?)"));
    db::Query dis(
        c, QStringLiteral("INSERT INTO CUSTOMER_PDCLASS_DIS (CUST_CORP_ID, PD_CLASSID, PER_DIS) VALUES (?, ?, 90)"));
    for (int n = 0; n < kCustomers; ++n) {
        // Customers cycle through price numbers 0 to 2, and the odd ones get HISTPRICE_YN 'Y'.
        cust.bindAll({custId(n), n % 3, n % 2 ? QStringLiteral("Y") : QStringLiteral("N")});
        cust.exec();
        // The steps 0, 3, 6, 9 and 12 stay distinct modulo 20, so a customer gets no class twice:
        // customer 10 has K10, K13, K16, K19 and K2.
        for (int k = 0; k < 5; ++k) {
            dis.bindAll({custId(n), QStringLiteral("K%1").arg((n + k * 3) % 20)});
            dis.exec();
        }
    }
    db::Query sale(
        c, QStringLiteral("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, CUST_CORP_ID, TEMPPRODID, PROD_ID, BILL_DATE,"
                          " B_PRICE, U_DIS) VALUES (?, ?, ?, ?, ?, ?, 100)"));
    for (int n = 0; n < kSaleLines; ++n) {
        const int p = int(rnd.bounded(kProducts));
        // 600 lines a day spread 200,000 over days 0 to 333, ending at 2024/12/26, just short of
        // the wrap in date(). Raising kSaleLines past 201,600 would start the dates over.
        sale.bindAll({QStringLiteral("S%1").arg(n, 8, 10, QLatin1Char('0')), custId(int(rnd.bounded(kCustomers))),
                      prodId(p), prodId(p), date(n / 600), 10.0 + p % 900});
        sale.exec();
    }
    db::Query purchase(
        c, QStringLiteral("INSERT INTO PURCHASE_DETAIL (MASTERBILLID, PROD_ID, BILL_DATE, V_PRICE, PACK_QTY)"
                          " VALUES (?, ?, ?, ?, 1)"));
    for (int n = 0; n < kPurchaseLines; ++n) {
        const int p = int(rnd.bounded(kProducts));
        // 150 lines a day give purchases the same span of days as the sales.
        purchase.bindAll(
            {QStringLiteral("B%1").arg(n, 8, 10, QLatin1Char('0')), prodId(p), date(n / 150), 5.0 + p % 500});
        purchase.exec();
    }
    db::Query quote(
        c, QStringLiteral("INSERT INTO CUSTQUOTE_DETAIL (MASTERBILLID, CUST_CORP_ID, TEMPPRODID, INI_DATE, END_DATE,"
                          " B_PRICE, U_DIS) VALUES (?, ?, ?, '2024/01/01', '2024/12/31', 8, 95)"));
    for (int n = 0; n < kQuoteLines; ++n) {
        // A customer and product pair may be drawn more than once; the running number keeps the
        // bill numbers apart. The braces fix the order of the two draws, left to right.
        quote.bindAll({QStringLiteral("Q%1").arg(n, 8, 10, QLatin1Char('0')), custId(int(rnd.bounded(kCustomers))),
                       prodId(int(rnd.bounded(kProducts)))});
        quote.exec();
    }
    db::Query promo(
        c, QStringLiteral("INSERT INTO PSALE_DETAIL (MASTERBILLID, TEMPPRODID, INI_DATE, END_DATE, PSALE_PRICE, U_DIS)"
                          " VALUES (?, ?, '2024/03/01', '2024/09/30', 7, 100)"));
    for (int n = 0; n < kPromoLines; ++n) {
        // These promotions cover March to September only, so calls dated outside those months fall
        // beyond them.
        promo.bindAll({QStringLiteral("PS%1").arg(n, 6, 10, QLatin1Char('0')), prodId(int(rnd.bounded(kProducts)))});
        promo.exec();
    }
    // Index kCustomers is one past the range of the random draws, so this customer has no sales
    // but the ones added below and appears in none of the mixed calls.
    cust.bindAll({custId(kCustomers), 1, QStringLiteral("Y")});
    cust.exec();
    // One sale and one purchase a day, from 2024/01/01 to 2024/11/20. The prefixes R and RB keep
    // the bill numbers apart from those of the random lines.
    for (int n = 0; n < kHistory; ++n) {
        sale.bindAll({QStringLiteral("R%1").arg(n, 8, 10, QLatin1Char('0')), custId(kCustomers), prodId(1), prodId(1),
                      date(n), 12.0});
        sale.exec();
        purchase.bindAll({QStringLiteral("RB%1").arg(n, 8, 10, QLatin1Char('0')), prodId(1), date(n), 6.0});
        purchase.exec();
    }
    c.commit();
}

struct Call {
    QString cust, code, date;
    int level;
    // True unless asDocuments clears it, so a plain list from calls() treats each call as a
    // document of its own.
    bool newDocument = true;
};

std::vector<Call> calls()
{
    // Mostly product codes, some barcodes and pack barcodes, as a sales clerk types or scans them.
    QRandomGenerator rnd(34);
    std::vector<Call> out;
    for (int i = 0; i < kCalls; ++i) {
        const int p = int(rnd.bounded(kProducts));
        const int kind = int(rnd.bounded(10));
        // Six in ten are product codes, three barcodes and one a pack barcode. The modulo keeps
        // the pack number among those filled: product 12345 becomes pack 2345.
        const QString code = kind < 6 ? prodId(p) : kind < 9 ? barcode(p) : packBarcode(p % kPacks);
        // Days 0 to 329 end at 2024/12/22, inside the span of the sales, so for most calls some
        // sales are dated later than the call.
        out.push_back({custId(int(rnd.bounded(kCustomers))), code, date(int(rnd.bounded(330))), int(rnd.bounded(3))});
    }
    return out;
}

// The calls as a sale form makes them: documents of 10 to 20 lines, each for one customer at one
// price level (its first call's), the lines' codes and dates as they come.
std::vector<Call> asDocuments(const std::vector<Call>& work)
{
    QRandomGenerator rnd(78);
    std::vector<Call> out = work;
    for (size_t first = 0; first < out.size();) {
        // Adds 10 to 20 lines, cut off at the end of the list, so the last document may be shorter
        // than 10.
        const size_t end = std::min(out.size(), first + 10 + rnd.bounded(11));
        // Starts at the second line: the first keeps its own customer and level, and its
        // newDocument flag stays true.
        for (size_t i = first + 1; i < end; ++i) {
            out[i].cust = out[first].cust;
            out[i].level = out[first].level;
            out[i].newDocument = false;
        }
        first = end;
    }
    return out;
}

// Each document reads its customer's facts once, as the form does when its customer is entered.
double runLookups(pricing::PriceLookup& lookup, const std::vector<Call>& work, qint64& checksum)
{
    QElapsedTimer t;
    t.start();
    std::optional<pricing::CustomerFacts> customer;
    for (const Call& k : work) {
        // The second condition matters when a list starts in the middle of a document, as the
        // second half in main can: its first call has newDocument false, yet no facts have been
        // read.
        if (k.newDocument || !customer)
            customer = lookup.customer(k.cust);
        // Summing the sizes makes use of every result and gives a figure to compare between runs.
        checksum += lookup.GetSalePrice(*customer, k.code, k.level, k.date).size();
    }
    return t.nsecsElapsed() / 1e6;
}

// Takes only the number of calls from work; the products come from its own generator. That
// generator starts afresh at each call, so every run walks the same sequence of products from its
// beginning.
double runBare(db::Query& q, const std::vector<Call>& work, qint64& checksum)
{
    QElapsedTimer t;
    t.start();
    QRandomGenerator rnd(56);
    for (size_t i = 0; i < work.size(); ++i) {
        q.bind(0, prodId(int(rnd.bounded(kProducts))));
        q.open();
        // Reads the code and the price out of the row, so fetching is part of the time and not
        // just execution.
        if (q.next())
            checksum += q.asString(0).size() + qint64(q.asFloat(2));
        // Ends this result before the same prepared statement is bound and opened again.
        q.close();
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

struct Pattern {
    const char* name;
    bool explicitTransaction;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::configureClient(dir.path());
    db::Params p;
    // A database named on the command line is kept: filled on the first run, used as it is after.
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.path() + QStringLiteral("/pricing.fdb");
    // A named file that does not exist yet counts as new: it is created and filled like the
    // temporary one.
    const bool reuse = argc > 1 && QFile::exists(path);
    p.setValue(QStringLiteral("Database"), path);
    p.setValue(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    // Measured as shipped, with the flush at every commit the program's databases have; a database
    // named on the command line keeps its fill (slow with that flush) for later runs.
    db::Connection c(p);
    QElapsedTimer setup;
    setup.start();
    if (!reuse)
        core::createDatabase(c, QStringLiteral("bench-admin"));
    core::UpgradeOptions options;
    options.programDir = dir.path();
    options.programVersion = core::GetExeVersion();
    options.localDatabase = true;
    // Runs for a kept database too, so an older file is brought up to date before use.
    const core::UpgradeResult upgraded = core::upgradeDatabase(c, options);
    if (upgraded.failed()) {
        std::printf("upgrade failed: %s\n", qPrintable(upgraded.serverMessage));
        return 1;
    }
    if (!reuse)
        fill(c);
    // The counts are the constants above, not read from the database. After changing a constant, a
    // kept file has to be made anew for this line to be true.
    std::printf("catalogue: %d products, %d sale lines, %d purchase lines, %d packs, %d customers (set-up %.1f s)\n",
                kProducts, kSaleLines, kPurchaseLines, kPacks, kCustomers, setup.elapsed() / 1000.0);
    std::printf("database as shipped: created and upgraded, no index made by this benchmark\n");

    pricing::PriceLookup lookup(c);
    db::Query bare(c, QStringLiteral("SELECT PROD_ID, PROD_NAME, SALE_PRICE FROM PRODUCT WHERE PROD_ID = ?"));
    const std::vector<Call> work = asDocuments(calls());
    // 5,000 calls each. The cut ignores document borders, which runLookups allows for.
    const size_t half = work.size() / 2;
    const std::vector<Call> a(work.begin(), work.begin() + half), b(work.begin() + half, work.end());
    double worst = 0;
    // The first pattern leaves transactions to the connection; the second holds one open around
    // the warm-up and all four timed runs.
    for (const Pattern& pattern :
         {Pattern{"statements outside a transaction", false}, Pattern{"both sides inside one transaction", true}}) {
        if (pattern.explicitTransaction)
            c.startTransaction();
        // The checksums also take in the 500 warm-up calls, while the times below leave them out.
        qint64 s1 = 0, s2 = 0;
        // Warm both up, then alternate so neither meets a colder cache.
        runLookups(lookup, std::vector<Call>(work.begin(), work.begin() + 500), s1);
        runBare(bare, std::vector<Call>(work.begin(), work.begin() + 500), s2);
        double lookupMs = 0, bareMs = 0;
        // The order is lookup, bare, bare, lookup, so a steady drift in machine speed weighs on
        // both sums alike.
        lookupMs += runLookups(lookup, a, s1);
        bareMs += runBare(bare, a, s2);
        bareMs += runBare(bare, b, s2);
        lookupMs += runLookups(lookup, b, s1);
        if (pattern.explicitTransaction)
            c.commit();
        // Both sums cover 10,000 calls, so their quotient is also the ratio per call. The commit
        // above is in neither.
        const double ratio = lookupMs / bareMs;
        worst = std::max(worst, ratio);
        std::printf("%s:\n", pattern.name);
        std::printf("  GetSalePrice: %d calls in %.1f ms, %.1f us/call (checksum %lld)\n", kCalls, lookupMs,
                    lookupMs * 1000 / kCalls, (long long)s1);
        std::printf("  bare single-row select on PRODUCT: %d in %.1f ms, %.1f us/call (checksum %lld)\n", kCalls,
                    bareMs, bareMs * 1000 / kCalls, (long long)s2);
        std::printf("  ratio: %.2f\n", ratio);
    }
    {
        // The newest sale and purchase of a long history are read first, not sorted out of it.
        c.startTransaction();
        qint64 s = 0;
        QElapsedTimer t;
        t.start();
        // Day 310 is 2024/12/03, after the last sale of this history, so all 300 lines are dated
        // before the call.
        for (int i = 0; i < kHistoryCalls; ++i)
            s += lookup.GetSalePrice(custId(kCustomers), prodId(1), 1, date(kHistory + 10)).size();
        // Read before the commit, which therefore stays out of the figure.
        const double ms = t.nsecsElapsed() / 1e6;
        c.commit();
        std::printf("a product sold %d times to one customer and purchased %d times: GetSalePrice %.1f us/call"
                    " (checksum %lld)\n",
                    kHistory, kHistory, ms * 1000 / kHistoryCalls, (long long)s);
    }
    std::printf("ratio GetSalePrice/bare select (worse pattern, target at most 3): %.2f\n", worst);
    // The target is only printed; a ratio above it does not change the exit status, while a failed
    // upgrade returns 1 earlier.
    return 0;
}

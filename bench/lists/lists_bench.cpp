// The product list as the forms open it (first screen shown), sorted by a column click and
// narrowed by the quick search, at 100,000 and at 1,000 products, against the bare statement
// of the first screen of rows on the same database and connection.
// Usage: bench_lists [existing 100,000-product database]; without one, both databases are made
// here as shipped (created, upgraded, then filled as the scale tool fills them).
#include "core/DatabaseCreate.h"
#include "core/HostInfo.h"
#include "core/upgrade/Upgrade.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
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

constexpr int kScreenRows = 40;
constexpr int kRounds = 7;
// The product form's list columns.
const char* const kColumns =
    "PROD_ID, PROD_BARCODE, PROD_NAME, PROD_SNAME, PROD_SCALE, PROD_ID2, PROD_ENAME, PD_ITEMID, PD_ITEMNAME, "
    "PD_CLASSID, PD_CLASSNAME, SUPP_CORP_ID, SUPP_CORP_NAME, UNIT_ID, BRAND_ID, BRAND_NAME, TAX_KIND, STK_QTY_YN, "
    "MS_YN, WEBSHOW_YN, STOP_IN_YN, STOP_SALE_YN, DEL_FLAG_YN, SALE_PRICE, PRODUCTION_PLACE, MONEY_ID, "
    "ORIGINAL_PRICE, PR_VALUE, COMMI_ID, CHG_DATETIME, CHG_USER, CHG_HOST, CR_DATETIME, CR_USER, CR_HOST, WUID";

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void fill(db::Connection& c, int products)
{
    c.exec(QStringLiteral(
               "EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 0; BEGIN"
               "  WHILE (I < N) DO BEGIN"
               "    INSERT INTO PRODUCT (PROD_ID, PROD_BARCODE, PROD_NAME, PROD_SNAME, PROD_ID2, UNIT_ID, PD_ITEMID,"
               "      PD_CLASSID, STK_QTY_YN, DEL_FLAG_YN, STOP_IN_YN, STOP_SALE_YN, SALE_PRICE, TAX_KIND)"
               "    VALUES ('P' || LPAD(:I, 6, '0'), '471' || LPAD(:I, 10, '0'),"
               "      '商品名稱 ' || :I || IIF(MOD(:I, 10) = 0, ' 螺絲', ''), '品' || :I, 'X' || :I, 'PCS',"
               "      'C' || MOD(:I, 50), 'K' || MOD(:I, 20), 'Y', 'N', 'N', 'N', 10 + MOD(:I, 900), '1');"
               "    I = I + 1;"
               "  END"
               " END"),
           {products});
}

void makeDatabase(db::Connection& c, const QString& dir, int products)
{
    core::createDatabase(c, QStringLiteral("bench-admin"));
    core::UpgradeOptions options;
    options.programDir = dir;
    options.programVersion = core::GetExeVersion();
    options.localDatabase = true;
    core::upgradeDatabase(c, options);
    fill(c, products);
}

// What the list costs a user: the statement opened and the first screen of rows in the set, as
// the form opens it (reading by packets).
double openList(data::ClientDataSet& set, const QString& sql, const QString& text = {})
{
    QElapsedTimer t;
    t.start();
    set.close();
    set.setCommandText(sql);
    set.clearParams();
    if (!text.isNull())
        set.setParam(QStringLiteral("TEXT"), text);
    set.open();
    for (int i = 0; i < kScreenRows && !set.eof(); ++i)
        set.next();
    return t.nsecsElapsed() / 1e6;
}

double bareScreen(db::Connection& c, const QString& sql, const QString& text = {})
{
    QElapsedTimer t;
    t.start();
    db::Query q(c, sql);
    if (!text.isNull())
        q.bind(QStringLiteral("TEXT"), text);
    q.open();
    qint64 sum = 0;
    for (int i = 0; i < kScreenRows && q.next(); ++i)
        sum += q.asString(0).size();
    q.close();
    return t.nsecsElapsed() / 1e6 + (sum < 0 ? 1 : 0);
}

template <typename F> double median(F&& run)
{
    std::vector<double> ms;
    ms.reserve(kRounds);
    for (int i = 0; i < kRounds; ++i)
        ms.push_back(run());
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

struct Figures {
    double open, sort, filter;             // the list, ms
    double bareOpen, bareSort, bareFilter; // the first screen by a bare statement, ms
    long sortKb;                           // memory the sort click added
};

Figures measure(db::Connection& c)
{
    const QString cols = QLatin1String(kColumns);
    const QString openSql = QStringLiteral("SELECT FIRST 5000 %1 FROM PRODUCT ORDER BY PROD_ID").arg(cols);
    const QString sortSql = QStringLiteral("SELECT %1 FROM PRODUCT ORDER BY PROD_NAME").arg(cols);
    const QString filterSql =
        QStringLiteral("SELECT %1 FROM PRODUCT WHERE PROD_NAME LIKE :TEXT ORDER BY PROD_ID").arg(cols);
    const QString screen = QStringLiteral("SELECT FIRST %1 %2 FROM PRODUCT ").arg(kScreenRows).arg(cols);
    const QString text = QStringLiteral("%螺絲%");

    data::Provider provider(&c);
    data::ClientDataSet set;
    set.setProvider(&provider);
    set.setPacketRecords(data::kListPacketRecords); // as the product form reads its list
    Figures f{};
    openList(set, openSql); // warm the caches
    bareScreen(c, screen + QStringLiteral("ORDER BY PROD_ID"));
    f.open = median([&] { return openList(set, openSql); });
    f.bareOpen = median([&] { return bareScreen(c, screen + QStringLiteral("ORDER BY PROD_ID")); });
    set.close();
    const long before = rssKb();
    f.sort = median([&] { return openList(set, sortSql); });
    f.sortKb = rssKb() - before;
    f.bareSort = median([&] { return bareScreen(c, screen + QStringLiteral("ORDER BY PROD_NAME")); });
    f.filter = median([&] { return openList(set, filterSql, text); });
    f.bareFilter = median(
        [&] { return bareScreen(c, screen + QStringLiteral("WHERE PROD_NAME LIKE :TEXT ORDER BY PROD_ID"), text); });
    set.close();
    return f;
}

db::Params paramsFor(const QString& path)
{
    db::Params p;
    p.setValue(QStringLiteral("Database"), path);
    p.setValue(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    return p;
}

void print(const char* name, const Figures& f)
{
    std::printf("%s\n", name);
    std::printf("  open (first screen):   list %8.2f ms   bare %7.2f ms   ratio %6.2f\n", f.open, f.bareOpen,
                f.open / f.bareOpen);
    std::printf("  sort click (name):     list %8.2f ms   bare %7.2f ms   ratio %6.2f   memory +%ld kB\n", f.sort,
                f.bareSort, f.sort / f.bareSort, f.sortKb);
    std::printf("  quick filter (name):   list %8.2f ms   bare %7.2f ms   ratio %6.2f\n", f.filter, f.bareFilter,
                f.filter / f.bareFilter);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::configureClient(dir.path());
    Figures large{}, small{};
    {
        db::Connection c(paramsFor(argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.path() + "/large.fdb"));
        if (argc <= 1)
            makeDatabase(c, dir.path(), 100000);
        large = measure(c);
    }
    {
        db::Connection c(paramsFor(dir.path() + "/small.fdb"));
        makeDatabase(c, dir.path(), 1000);
        small = measure(c);
    }
    print("100,000 products", large);
    print("1,000 products", small);
    const double vsBare =
        std::max({large.open / large.bareOpen, large.sort / large.bareSort, large.filter / large.bareFilter});
    const double vsSmall = std::max({large.open / small.open, large.sort / small.sort, large.filter / small.filter});
    std::printf("worst list/bare at 100,000 (target at most 2): %.2f\n", vsBare);
    std::printf("ratio list at 100,000 / list at 1,000, worst of open, sort, filter (target at most 2): %.2f\n",
                vsSmall);
    return 0;
}

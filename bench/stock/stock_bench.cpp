// The per-store stock overview of the whole catalogue as its form opens it: the stores read, the
// statement built, the set opened in packets and the first screen of rows in it, on the shared scale
// database (100,000 products in 5 stores), against the bare first 40 rows of the same statement.
// Cold (a new connection, the file out of the system's cache) and warm, side by side.
// Usage: bench_stock [rounds, default 5]
#include "ScaleData.h"

#include "masterdata/StockOverview.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kScreenRows = 40;

// What the form does when it opens: the stores, the statement, the set read by packets.
double overview(db::Connection& c, data::Provider& provider)
{
    QElapsedTimer t;
    t.start();
    const masterdata::StockQuery q = masterdata::buildStockQuery(masterdata::readStores(c), {});
    data::ClientDataSet set;
    set.setProvider(&provider);
    set.setReadOnly(true);
    set.setPacketRecords(data::kListPacketRecords);
    set.setCommandText(q.sql);
    for (const auto& [name, value] : q.params)
        set.setParam(name, value);
    set.open();
    double sink = 0;
    for (int i = 0; i < kScreenRows && !set.eof(); ++i, set.next())
        sink += set.fieldByName(QStringLiteral("NOW_QTY"))->asFloat();
    return t.nsecsElapsed() / 1e6 + (sink < -1 ? 1 : 0);
}

double bare(db::Connection& c)
{
    QElapsedTimer t;
    t.start();
    const masterdata::StockQuery q = masterdata::buildStockQuery(masterdata::readStores(c), {});
    QString sql = q.sql;
    sql.replace(0, 6, QStringLiteral("SELECT FIRST %1").arg(kScreenRows));
    db::Query b(c, sql);
    for (const auto& [name, value] : q.params)
        b.bind(name, value);
    b.open();
    double sink = 0;
    while (b.next())
        sink += b.asFloat(b.columnCount() - 1);
    return t.nsecsElapsed() / 1e6 + (sink < -1 ? 1 : 0);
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
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString path = benchdata::kept(QStringLiteral("scale"), benchdata::scaleBase(), {});
    std::vector<double> coldForm, coldBare, warmForm, warmBare;
    for (int i = 0; i < rounds; ++i) {
        // Each side cold in turn, then warm, alternating which goes first.
        for (int side = 0; side < 2; ++side) {
            const bool form = (side + i) % 2 == 0;
            benchdata::dropFromSystemCache(path);
            db::Connection c(benchdata::paramsFor(path));
            data::Provider provider(&c);
            (form ? coldForm : coldBare).push_back(form ? overview(c, provider) : bare(c));
            for (int w = 0; w < 3; ++w)
                (form ? warmForm : warmBare).push_back(form ? overview(c, provider) : bare(c));
        }
        std::printf("round %d (%s): cold form %8.1f ms bare %7.1f ms   warm form %7.1f ms bare %7.1f ms\n", i + 1,
                    qPrintable(benchdata::load()), coldForm.back(), coldBare.back(), warmForm.back(), warmBare.back());
    }
    const double cold = median(coldForm) / median(coldBare);
    const double warm = median(warmForm) / median(warmBare);
    std::printf("median cold: form %.1f ms, bare %.1f ms, ratio %.2f; warm: form %.1f ms, bare %.1f ms, ratio %.2f\n",
                median(coldForm), median(coldBare), cold, median(warmForm), median(warmBare), warm);
    const double worst = std::max(cold, warm);
    std::printf("ratio overview / bare first 40 rows, worse of cold and warm (target at most 3): %.2f\n", worst);
    return worst <= 3 ? 0 : 1;
}

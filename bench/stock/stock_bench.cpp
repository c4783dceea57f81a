// Reads and writes of a busy shop's database: a single-row read outside any transaction against
// the same read inside one, the store-quantity update every stock trigger makes per document
// line, and the per-store stock overview of one product.
// Usage: bench_stock <database>, best the 100,000-product database of the scale tool.
#include "masterdata/StockOverview.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

double perCallUs(int calls, const std::function<void(int)>& run)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < calls; ++i)
        run(i);
    return t.nsecsElapsed() / 1e3 / calls;
}

QString prodId(int n)
{
    return QStringLiteral("P%1").arg(n * 7919 % 100000, 6, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_stock <database>\n");
        return 2;
    }
    QTemporaryDir dir;
    db::configureClient(dir.path());
    db::Params p;
    p.setValue(QStringLiteral("Database"), QString::fromLocal8Bit(argv[1]));
    p.setValue(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    db::Connection c(p);
    c.open();

    const QString one = QStringLiteral("SELECT 1 FROM RDB$DATABASE");
    db::Query q(c, one);
    const auto read = [&](int) {
        q.open();
        q.next();
        q.close();
    };
    perCallUs(200, read);
    const double outside = perCallUs(2000, read);
    c.startTransaction();
    const double inside = perCallUs(2000, read);
    c.commit();
    std::printf("SELECT 1 FROM RDB$DATABASE: outside a transaction %.1f us, inside one %.1f us\n", outside, inside);

    // The trigger's statement, inside a document's transaction, rolled back so the data stay.
    db::Query upd(c, QStringLiteral("UPDATE STORE_QTY SET NOW_QTY = COALESCE(NOW_QTY, 0) + 1"
                                    " WHERE PROD_ID = ? AND STOCK_ID = ?"));
    c.startTransaction();
    const int lines = 20;
    const double update = perCallUs(lines, [&](int i) {
        upd.bindAll({prodId(i), QStringLiteral("S%1").arg(i % 5 + 1)});
        upd.exec();
    });
    c.rollback();
    std::printf("store-quantity update per document line: %.2f ms\n", update / 1000);

    const QList<masterdata::Store> stores = masterdata::readStores(c);
    const masterdata::StockQuery sq = masterdata::buildStockQuery(
        stores, {masterdata::StockCondition::make(QStringLiteral("WHERE"), QStringLiteral("PROD_ID"), {},
                                                  masterdata::MatchMode::Whole, QStringLiteral("P000123"))});
    db::Query ov(c, sq.sql);
    const double overview = perCallUs(5, [&](int) {
        for (const auto& [name, value] : sq.params)
            ov.bind(name, value);
        ov.open();
        while (ov.next()) {
        }
    });
    std::printf("per-store stock overview of one product: %.2f ms\n", overview / 1000);
    std::printf("ratio single-row read outside/inside a transaction: %.2f\n", outside / inside);
    return 0;
}

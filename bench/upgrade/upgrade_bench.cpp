// The first start after an install or upgrade on a populated database: the schema upgrade on the
// shared scale database (100,000 products, 500,000 store rows, 30,000 customers) as the scale tool
// leaves it, with forced writes as the program leaves them, from a cold file. The baseline is the
// bare set-wise statements that make the same derived rows (one row per code a clerk may type, and
// the search pairs of the names) on the upgraded copy, in the same run. Then the connect of a
// database already up to date.
// Usage: bench_upgrade [rounds, default 2]
#include "ScaleData.h"

#include "core/HostInfo.h"
#include "core/upgrade/Catalogue.h"
#include "core/upgrade/SearchGrams.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

core::UpgradeOptions options()
{
    core::UpgradeOptions o;
    o.programDir = benchdata::programDir();
    o.programVersion = core::GetExeVersion();
    o.localDatabase = true;
    return o;
}

struct FirstRun {
    double ms = 0;
    double rowsMs = 0; // the derived rows' steps within it
    int statements = 0;
    std::vector<std::pair<double, QString>> slowest;  // statements by their time, slowest first
    std::map<QString, std::pair<int, double>> byKind; // count and time by the statement's first words
};

FirstRun firstRun(const QString& path)
{
    benchdata::dropFromSystemCache(path);
    db::Connection c(benchdata::paramsFor(path));
    core::UpgradeOptions o = options();
    QElapsedTimer t, step;
    bool inRows = false;
    FirstRun r;
    // The derived rows' steps are told by name; every statement after the first of them belongs to
    // them until the next DDL.
    o.onStep = [&](const QString&) {
        if (!inRows)
            step.start();
        inRows = true;
    };
    QElapsedTimer since;
    QString last;
    const auto close = [&] {
        if (last.isEmpty())
            return;
        const double ms = since.nsecsElapsed() / 1e6;
        r.slowest.emplace_back(ms, last.simplified().left(90));
        const QStringList words = last.simplified().split(QLatin1Char(' '));
        auto& kind = r.byKind[words.mid(0, words.value(0) == QLatin1String("SELECT") ? 1 : 2).join(QLatin1Char(' '))];
        ++kind.first;
        kind.second += ms;
    };
    o.onStatement = [&](const QString& sql) {
        close();
        last = sql;
        since.start();
        if (inRows && (sql.startsWith(QLatin1String("CREATE")) || sql.startsWith(QLatin1String("ALTER")))) {
            r.rowsMs += step.nsecsElapsed() / 1e6;
            inRows = false;
        }
    };
    t.start();
    const core::UpgradeResult u = core::upgradeDatabase(c, o);
    r.ms = t.nsecsElapsed() / 1e6;
    close();
    std::sort(r.slowest.begin(), r.slowest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    r.slowest.resize(std::min<size_t>(r.slowest.size(), 8));
    if (inRows)
        r.rowsMs += step.nsecsElapsed() / 1e6;
    if (u.failed()) {
        std::fprintf(stderr, "upgrade failed: %s\n%s\n", qPrintable(u.serverMessage), qPrintable(u.failedStatement));
        std::exit(1);
    }
    r.statements = u.statements;
    return r;
}

// The same rows as a bulk load would make them on clean data: each code resolved by a plain join,
// one statement per kind of code, then the figures each source adds; then the search pairs.
double bareRows(const QString& path)
{
    db::Connection c(benchdata::paramsFor(path));
    c.exec(QStringLiteral("DELETE FROM PRICE_CODE"));
    c.scalar(QStringLiteral("SELECT COUNT(*) FROM PRICE_CODE")); // the deleted versions go now, not in the timing
    c.exec(QStringLiteral("DELETE FROM SEARCH_GRAM"));
    c.exec(QStringLiteral("DELETE FROM SEARCH_GRAM_COMMON"));
    c.scalar(QStringLiteral("SELECT COUNT(*) FROM SEARCH_GRAM"));
    core::Catalogue catalogue;
    catalogue.load(c);
    const std::vector<core::GramColumn> grams = core::gramColumns(catalogue);
    benchdata::dropFromSystemCache(path);
    c.close();
    c.open();
    const QString columns = QStringLiteral(
        "CODE, PROD_ID, PACK_YN, PACK_SALEPRICE, SALE_PRICE, MS_YN, PD_CLASSID, STD_COST, NOW_QTY, PK_PROD_ID,"
        " PACK_UNITNAME, PACK_RATE, PACK_BARCODE, PACK_REMARK, PACK_INPRICE, P_PROD_ID, UNIT_ID, PROD_NAME, TAX_KIND,"
        " PROD_BARCODE, PROD_SCALE, STK_QTY_YN, PD_ITEMID, PUT_ID, LINE_TEXT");
    const auto text = [](const char* v, int w) {
        return QStringLiteral("COALESCE(OCTET_LENGTH(CAST(%1 AS VARCHAR(%2))) || ':' || CAST(%1 AS VARCHAR(%2)), '-')")
            .arg(QLatin1String(v))
            .arg(w);
    };
    const auto number = [](const char* v) {
        return QStringLiteral("COALESCE(OCTET_LENGTH(CAST(CAST(ROUND(%1 * 1000000) AS BIGINT) AS VARCHAR(20))) || ':'"
                              " || CAST(CAST(ROUND(%1 * 1000000) AS BIGINT) AS VARCHAR(20)), '-')")
            .arg(QLatin1String(v));
    };
    const auto lineText = [&](bool pack) {
        QStringList parts{pack ? text("k.PROD_ID", 20) : text("NULL", 20),
                          pack ? text("k.PACK_UNITNAME", 10) : text("NULL", 10),
                          pack ? text("k.PACK_BARCODE", 20) : text("NULL", 20),
                          pack ? text("k.PACK_REMARK", 100) : text("NULL", 100),
                          text("p.PROD_ID", 20),
                          text("p.UNIT_ID", 10),
                          text("p.PROD_NAME", 100),
                          text("p.TAX_KIND", 1),
                          text("p.PROD_BARCODE", 20),
                          text("p.PROD_SCALE", 100),
                          text("p.STK_QTY_YN", 1),
                          text("p.PD_ITEMID", 10),
                          pack ? number("k.PACK_RATE") : text("NULL", 1),
                          pack ? number("k.PACK_INPRICE") : text("NULL", 1),
                          text("p.MS_YN", 1),
                          text("p.PD_CLASSID", 10),
                          text("s.PUT_ID", 10)};
        return parts.join(QStringLiteral(" || "));
    };
    const QString product = QStringLiteral(
        " p.SALE_PRICE, p.MS_YN, p.PD_CLASSID, s.STD_COST, s.NOW_QTY, %1, p.PROD_ID, p.UNIT_ID, p.PROD_NAME,"
        " p.TAX_KIND, p.PROD_BARCODE, p.PROD_SCALE, p.STK_QTY_YN, p.PD_ITEMID, s.PUT_ID, %2");
    const QString noPack = QStringLiteral("NULL, NULL, NULL, NULL, NULL, NULL");
    const QStringList steps = {
        QStringLiteral("INSERT INTO PRICE_CODE (%1) SELECT k.PACK_BARCODE, k.PROD_ID, 'Y', k.PACK_SALEPRICE,%2"
                       " FROM PROD_PACK k JOIN PRODUCT p ON p.PROD_ID = k.PROD_ID LEFT JOIN PRODUCT2 s ON"
                       " s.PROD_ID = p.PROD_ID")
            .arg(columns,
                 product.arg(QStringLiteral("k.PROD_ID, k.PACK_UNITNAME, k.PACK_RATE, k.PACK_BARCODE, k.PACK_REMARK,"
                                            " k.PACK_INPRICE"),
                             lineText(true))),
        QStringLiteral("INSERT INTO PRICE_CODE (%1) SELECT p.PROD_ID, p.PROD_ID, NULL, NULL,%2 FROM PRODUCT p"
                       " LEFT JOIN PRODUCT2 s ON s.PROD_ID = p.PROD_ID")
            .arg(columns, product.arg(noPack, lineText(false))),
        QStringLiteral("INSERT INTO PRICE_CODE (%1) SELECT p.PROD_ID2, p.PROD_ID, NULL, NULL,%2 FROM PRODUCT p"
                       " LEFT JOIN PRODUCT2 s ON s.PROD_ID = p.PROD_ID WHERE p.PROD_ID2 <> ''")
            .arg(columns, product.arg(noPack, lineText(false))),
        QStringLiteral("INSERT INTO PRICE_CODE (%1) SELECT p.PROD_BARCODE, p.PROD_ID, NULL, NULL,%2 FROM PRODUCT p"
                       " LEFT JOIN PRODUCT2 s ON s.PROD_ID = p.PROD_ID WHERE p.PROD_BARCODE <> ''")
            .arg(columns, product.arg(noPack, lineText(false))),
        QStringLiteral("MERGE INTO PRICE_CODE c USING (SELECT PROD_ID, MIN(BILL_DATE) AS F FROM PURCHASE_DETAIL"
                       " GROUP BY PROD_ID) s ON c.PROD_ID = s.PROD_ID WHEN MATCHED THEN UPDATE SET BUY_FIRST = s.F"),
        QStringLiteral("MERGE INTO PRICE_CODE c USING (SELECT DISTINCT TEMPPRODID FROM CUSTQUOTE_DETAIL) s"
                       " ON c.CODE = s.TEMPPRODID WHEN MATCHED THEN UPDATE SET QUOTE_YN = 'Y'"),
        QStringLiteral("MERGE INTO PRICE_CODE c USING (SELECT DISTINCT TEMPPRODID FROM PSALE_DETAIL) s"
                       " ON c.CODE = s.TEMPPRODID WHEN MATCHED THEN UPDATE SET PROMO_YN = 'Y'"),
    };
    QElapsedTimer t;
    t.start();
    for (const QString& sql : steps)
        c.exec(sql);
    // The search pairs: per covered column, the pairs too common to keep, then the rest, in one transaction.
    {
        db::Transaction transaction(c);
        for (const core::GramColumn& g : grams) {
            const QString pairs = QStringLiteral("FROM %1 t CROSS JOIN SEARCH_GRAMS(t.%2) g WHERE t.%3 IS NOT NULL")
                                      .arg(g.table, g.column, g.key);
            c.exec(QStringLiteral("INSERT INTO SEARCH_GRAM_COMMON (FIELD, GRAM) SELECT %1, g.GRAM %2 GROUP BY g.GRAM"
                                  " HAVING COUNT(*) > 256")
                       .arg(g.field)
                       .arg(pairs));
            c.exec(QStringLiteral("INSERT INTO SEARCH_GRAM (FIELD, GRAM, ROW_KEY) SELECT %1, g.GRAM, t.%2 %3 AND NOT"
                                  " EXISTS (SELECT 1 FROM SEARCH_GRAM_COMMON c WHERE c.FIELD = %1 AND c.GRAM = g.GRAM)")
                       .arg(g.field)
                       .arg(g.key, pairs));
        }
        transaction.commit();
    }
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("  bare rows: %d codes, %d search pairs\n",
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM PRICE_CODE")).toInt(),
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM SEARCH_GRAM")).toInt());
    return ms;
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
    QTemporaryDir dir(benchdata::cacheDir() + QStringLiteral("/upgrade-XXXXXX"));
    db::configureClient(benchdata::programDir());
    const QString base = benchdata::scaleBase();

    std::vector<double> runs, bares, agains;
    for (int i = 0; i < rounds; ++i) {
        const QString first = benchdata::copyOf(base, dir.path());
        const FirstRun r = firstRun(first);
        QElapsedTimer t;
        t.start();
        {
            db::Connection c(benchdata::paramsFor(first));
            core::upgradeDatabase(c, options());
        }
        const double again = t.nsecsElapsed() / 1e6;
        // The bare rows on the upgraded copy, the program's own rows taken out first.
        const double bare = bareRows(first);
        QFile::remove(first);
        std::printf("round %d (%s): first run %8.0f ms (%d statements; derived rows %7.0f ms)   bare rows %7.0f ms"
                    "   connect when up to date %5.0f ms\n",
                    i + 1, qPrintable(benchdata::load()), r.ms, r.statements, r.rowsMs, bare, again);
        for (const auto& [ms, sql] : r.slowest)
            std::printf("    %7.0f ms  %s\n", ms, qPrintable(sql));
        for (const auto& [kind, figures] : r.byKind)
            if (figures.second > r.ms / 100)
                std::printf("    %-28s %5d statements %8.0f ms\n", qPrintable(kind), figures.first, figures.second);
        std::fflush(stdout);
        runs.push_back(r.ms);
        bares.push_back(bare);
        agains.push_back(again);
    }
    const double ratio = median(runs) / median(bares);
    std::printf("ratio first run / bare set-wise rows, median of %d (target at most 2): %.2f\n", rounds, ratio);
    return ratio <= 2 ? 0 : 1;
}

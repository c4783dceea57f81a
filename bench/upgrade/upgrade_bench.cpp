// The first start after an install or upgrade on a populated database: the schema upgrade on a
// database made as an older version made it (the base schema alone, then the shared scale tool's data:
// 100,000 products, 500,000 store rows, 30,000 customers), with forced writes as the program leaves
// them, from a cold file. The baseline is the
// bare statements of the same work on the upgraded copy, in the same run, from a cold file: a plain
// CREATE INDEX for each order a list offers (the program's own sort indexes dropped first), then
// the set-wise statements that make the same derived rows (one row per code a clerk may type, and
// the search pairs of the names). Then the connect of a database already up to date.
// Usage: bench_upgrade [rounds, default 3]
#include "ScaleData.h"

#include "core/DatabaseCreate.h"
#include "core/HostInfo.h"
#include "core/upgrade/Catalogue.h"
#include "core/upgrade/Indexes.h"
#include "core/upgrade/SearchGrams.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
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

// A list's sort index: its table and its columns as the CREATE INDEX names them.
using SortIndex = std::pair<QString, QString>;

struct FirstRun {
    double ms = 0;
    double rowsMs = 0;                                // the derived rows' steps within it
    double sortsMs = 0;                               // the sort indexes' step within it, its commit included
    std::vector<std::pair<QString, SortIndex>> sorts; // the sort indexes it made, by name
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
    o.onStep = [&](const QString& what) {
        if (what.startsWith(QStringLiteral("建立排序索引")))
            return;
        if (!inRows)
            step.start();
        inRows = true;
    };
    // The sort indexes are one run of CREATE INDEX statements, built at their commit, which ends
    // before the next statement of another kind.
    static const QRegularExpression sortIndex(
        QStringLiteral("^CREATE INDEX (IX_\\w+_O\\d+(?:_\\d+)?) ON (\\w+) \\((.+)\\)$"));
    QElapsedTimer sortsStep;
    bool inSorts = false;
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
        const QRegularExpressionMatch m = sortIndex.match(sql);
        if (m.hasMatch()) {
            if (!inSorts)
                sortsStep.start();
            inSorts = true;
            r.sorts.push_back({m.captured(1), {m.captured(2), m.captured(3)}});
        } else if (inSorts && !sql.startsWith(QLatin1String("DROP INDEX"))) {
            r.sortsMs += sortsStep.nsecsElapsed() / 1e6;
            inSorts = false;
        }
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
    if (inSorts)
        r.sortsMs += sortsStep.nsecsElapsed() / 1e6;
    if (u.failed()) {
        std::fprintf(stderr, "upgrade failed: %s\n%s\n", qPrintable(u.serverMessage), qPrintable(u.failedStatement));
        std::exit(1);
    }
    r.statements = u.statements;
    return r;
}

// A plain index for each order a list offers, on the tables the catalogue holds, as a person would
// type them from the same table of orders: an index on the key where none starts with it, then one
// on each sort column and the key.
std::vector<SortIndex> bareSortIndexes(const core::Catalogue& catalogue)
{
    std::vector<SortIndex> out;
    std::set<SortIndex> seen;
    std::set<QString> keyed;
    const auto add = [&](const QString& table, const QString& columns) {
        if (seen.insert({table, columns}).second)
            out.push_back({table, columns});
    };
    for (const core::ListSort& sort : core::listSorts()) {
        QStringList tables;
        const bool pattern = sort.table.startsWith(QLatin1Char('*'));
        for (const QString& t : catalogue.relationsWithColumn(sort.key))
            if (pattern ? t.endsWith(sort.table.mid(1)) && !t.startsWith(QLatin1String("TMP_")) : t == sort.table)
                tables << t;
        for (const QString& table : std::as_const(tables)) {
            if (catalogue.isView(table))
                continue;
            if (!catalogue.hasIndexLeadingWith(table, sort.key) &&
                keyed.insert(table + QLatin1Char('.') + sort.key).second)
                add(table, sort.key);
            const QStringList columns = core::sortColumns(table, sort.key);
            for (qsizetype n = 1; n < columns.size(); ++n)
                if (catalogue.hasColumn(table, columns[n]) &&
                    !catalogue.hasIndexStartingWith(table, columns[n], sort.key))
                    add(table, columns[n] + QStringLiteral(", ") + sort.key);
        }
    }
    return out;
}

struct Bare {
    double indexesMs = 0;
    double rowsMs = 0;
    size_t indexes = 0;
};

// The same work as bare statements: the sort indexes, one plain CREATE INDEX each in one
// transaction, then the rows as a bulk load would make them on clean data: each code resolved by a
// plain join, one statement per kind of code, then the figures each source adds; then the search
// pairs.
Bare bare(const QString& path, const FirstRun& run)
{
    db::Connection c(benchdata::paramsFor(path));
    {
        db::Transaction transaction(c);
        for (const auto& made : run.sorts)
            c.exec(QStringLiteral("DROP INDEX ") + made.first);
        transaction.commit();
    }
    c.exec(QStringLiteral("DELETE FROM PRICE_CODE"));
    c.scalar(QStringLiteral("SELECT COUNT(*) FROM PRICE_CODE")); // the deleted versions go now, not in the timing
    c.exec(QStringLiteral("DELETE FROM SEARCH_GRAM"));
    c.exec(QStringLiteral("DELETE FROM SEARCH_GRAM_COMMON"));
    c.scalar(QStringLiteral("SELECT COUNT(*) FROM SEARCH_GRAM"));
    core::Catalogue catalogue;
    catalogue.load(c);
    const std::vector<core::GramColumn> grams = core::gramColumns(catalogue);
    const std::vector<SortIndex> indexes = bareSortIndexes(catalogue);
    // Not the same work unless it builds the indexes the program built.
    std::set<SortIndex> program;
    for (const auto& made : run.sorts)
        program.insert(made.second);
    if (program != std::set<SortIndex>(indexes.begin(), indexes.end()) || program.size() != indexes.size()) {
        std::fprintf(stderr, "the bare sort indexes (%zu) are not the program's (%zu)\n", indexes.size(),
                     run.sorts.size());
        const std::set<SortIndex> own(indexes.begin(), indexes.end());
        for (const auto& [table, columns] : program)
            if (!own.count({table, columns}))
                std::fprintf(stderr, "  program only: %s (%s)\n", qPrintable(table), qPrintable(columns));
        for (const auto& [table, columns] : own)
            if (!program.count({table, columns}))
                std::fprintf(stderr, "  bare only: %s (%s)\n", qPrintable(table), qPrintable(columns));
        std::exit(1);
    }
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
    Bare b;
    b.indexes = indexes.size();
    QElapsedTimer t;
    t.start();
    {
        db::Transaction transaction(c);
        int n = 0;
        for (const auto& [table, columns] : indexes)
            c.exec(QStringLiteral("CREATE INDEX BX_%1 ON %2 (%3)").arg(++n).arg(table, columns));
        transaction.commit();
    }
    b.indexesMs = t.nsecsElapsed() / 1e6;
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
    b.rowsMs = t.nsecsElapsed() / 1e6;
    std::printf("  bare: %zu sort indexes, %d codes, %d search pairs\n", b.indexes,
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM PRICE_CODE")).toInt(),
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM SEARCH_GRAM")).toInt());
    return b;
}

/// The middle of `v`; of an even count the mean of the two middle ones, so that two rounds do not report the worse.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

} // namespace

/// The scale tool's data statements, from its script: one source of the shared scale data.
QStringList scaleToolStatements()
{
    const QString tool = qEnvironmentVariableIsSet("TALLYVO_SCALE_TOOL")
                             ? qEnvironmentVariable("TALLYVO_SCALE_TOOL")
                             : QStringLiteral("/work/shared/tools/make-scale-db.sh");
    QFile f(tool);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the scale tool " + tool.toStdString());
    const QString script = QString::fromUtf8(f.readAll());
    const qsizetype begin = script.indexOf(QStringLiteral("<<'SQL'\n")),
                    end = script.lastIndexOf(QStringLiteral("\nSQL"));
    if (begin < 0 || end < begin)
        throw std::runtime_error("the scale tool holds no SQL block");
    QStringList out;
    for (const QString& part : script.mid(begin + 8, end - begin - 8).split(QLatin1Char('^'))) {
        const QString sql = part.trimmed();
        if (sql.startsWith(QLatin1String("EXECUTE")) || sql.startsWith(QLatin1String("DELETE")) ||
            sql.startsWith(QLatin1String("INSERT")))
            out << sql;
    }
    return out;
}

/// The scale data in a database of the base schema, never upgraded: what a firm's file holds when it
/// installs this version over an older one. Made once and kept; forced writes on as shipped.
QString olderPopulated()
{
    QString path =
        benchdata::cacheDir() + QStringLiteral("/scale-older-") + benchdata::schemaKey() + QStringLiteral(".fdb");
    if (QFileInfo::exists(path))
        return path;
    return benchdata::keptFile(path, [](db::Connection& c, const QString&) {
        core::createDatabase(c, QStringLiteral("bench-admin"));
        for (const QString& sql : scaleToolStatements())
            c.exec(sql);
    });
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir(benchdata::cacheDir() + QStringLiteral("/upgrade-XXXXXX"));
    db::configureClient(benchdata::programDir());
    const QString base = olderPopulated();
    {
        db::Connection c(benchdata::paramsFor(base));
        std::printf("%s products, %s store rows, %s customers in the base schema\n",
                    qPrintable(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PRODUCT")).toString()),
                    qPrintable(c.scalar(QStringLiteral("SELECT COUNT(*) FROM STORE_QTY")).toString()),
                    qPrintable(c.scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER")).toString()));
    }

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
        // The bare work on the upgraded copy, the program's own indexes and rows taken out first.
        const Bare b = bare(first, r);
        QFile::remove(first);
        std::printf("round %d (%s): first run %8.0f ms (%d statements; %zu sort indexes %7.0f ms, derived rows %7.0f"
                    " ms)   bare %7.0f ms (sort indexes %7.0f ms, rows %7.0f ms)   connect when up to date %5.0f ms\n",
                    i + 1, qPrintable(benchdata::load()), r.ms, r.statements, r.sorts.size(), r.sortsMs, r.rowsMs,
                    b.indexesMs + b.rowsMs, b.indexesMs, b.rowsMs, again);
        for (const auto& [ms, sql] : r.slowest)
            std::printf("    %7.0f ms  %s\n", ms, qPrintable(sql));
        for (const auto& [kind, figures] : r.byKind)
            if (figures.second > r.ms / 100)
                std::printf("    %-28s %5d statements %8.0f ms\n", qPrintable(kind), figures.first, figures.second);
        std::fflush(stdout);
        runs.push_back(r.ms);
        bares.push_back(b.indexesMs + b.rowsMs);
        agains.push_back(again);
    }
    const double ratio = median(runs) / median(bares);
    std::printf("ratio first run / bare sort indexes and set-wise rows, median of %d (target at most 2): %.2f\n",
                rounds, ratio);
    return ratio <= 2 ? 0 : 1;
}

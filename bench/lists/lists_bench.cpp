// The first screen of the product, customer and sale lists as their forms open them (the list
// statement, read by packets), sorted as the sort list sorts them (a column, then the key), and
// narrowed by the quick search to a word that one row holds, at 10,000, 100,000 and 1,000,000 rows
// of each; beside them the customer list sorted by its price code, one value in every row, so the
// order is decided by the key alone, against the bare first screen of the same statement on the
// same connection. Cold (a new
// connection, the file out of the system's cache) and warm (median of repeats), side by side.
// The databases are made once and kept (see ScaleData.h).
// Usage: bench_lists [warm repeats, default 5]
#include "ScaleData.h"

#include "core/document/DocumentKind.h"
#include "core/search/ContainsSearch.h"
#include "core/upgrade/Catalogue.h"
#include "core/upgrade/Indexes.h"
#include "core/upgrade/SearchGrams.h"
#include "masterdata/FrmProduct.h"
#include "masterdata/PartyRules.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Conditions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kScreenRows = 40;

struct List {
    const char* name;
    QString table;
    QStringList columns;
    QString key;        // the order the form opens with
    int firstOpenRows;  // the product form's first opening is limited
    QString sortColumn; // a list column the schema once had no index on
    QString searchColumn;
    QString searchWord; // held by one row, the middle one
    QString tieSort;    // a sort column holding one value in every row, if the list has one
};

std::vector<List> lists()
{
    return {
        {"products",
         QStringLiteral("PRODUCT"),
         masterdata::TFormProduct::masterColumns(),
         QStringLiteral("PROD_ID"),
         5000,
         QStringLiteral("SALE_PRICE"),
         QStringLiteral("PROD_NAME"),
         QStringLiteral("孤品"),
         {}},
        {"customers", QStringLiteral("CUSTOMER"), masterdata::customerDef().columns, QStringLiteral("CORP_ID"), 0,
         QStringLiteral("CORP_TEL"), QStringLiteral("CORP_NAME"), QStringLiteral("孤客"), QStringLiteral("PRICE_NO")},
        {"sales",
         document::saleKind().masterTable(),
         document::saleKind().masterColumns,
         QStringLiteral("MASTERBILLID"),
         0,
         QStringLiteral("TOTAL_MONEY"),
         QStringLiteral("NOTE"),
         QStringLiteral("孤單"),
         {}},
    };
}

// The three tables at one size, filled as a bulk load fills them: indexes switched off for the
// load and built after it. Rows spread their sort values over the table; the middle row of each
// holds the search word. The code table of the price look-up is left empty: no list reads it.
void fill(db::Connection& c, int rows)
{
    const QStringList tables{QStringLiteral("PRODUCT"), QStringLiteral("CUSTOMER"), QStringLiteral("CUSTSALE_MASTER")};
    QStringList indexes;
    {
        db::Query q(c, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES i WHERE RDB$RELATION_NAME IN"
                                      " ('PRODUCT', 'CUSTOMER', 'CUSTSALE_MASTER') AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
                                      " AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS r"
                                      " WHERE r.RDB$INDEX_NAME = i.RDB$INDEX_NAME)"));
        q.open();
        while (q.next())
            indexes << q.asString(0);
    }
    for (const QString& i : indexes)
        c.exec(QStringLiteral("ALTER INDEX %1 INACTIVE").arg(i));
    const QStringList triggers{QStringLiteral("PRICE_CODE_PRODUCT_AIUD"), QStringLiteral("SG_PRODUCT"),
                               QStringLiteral("SG_CUSTOMER"), QStringLiteral("SG_CUSTSALE_MASTER")};
    for (const QString& t : triggers)
        c.exec(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(t));
    c.exec(
        QStringLiteral(
            "EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 0; BEGIN"
            "  WHILE (I < N) DO BEGIN"
            "    INSERT INTO PRODUCT (PROD_ID, PROD_BARCODE, PROD_NAME, PROD_SNAME, PROD_ID2, UNIT_ID, PD_ITEMID,"
            "      PD_ITEMNAME, PD_CLASSID, SUPP_CORP_ID, SUPP_CORP_NAME, BRAND_ID, BRAND_NAME, PROD_SCALE,"
            "      STK_QTY_YN, DEL_FLAG_YN, STOP_IN_YN, STOP_SALE_YN, SALE_PRICE, TAX_KIND)"
            "    VALUES ('P' || LPAD(:I, 7, '0'), '471' || LPAD(:I, 10, '0'),"
            "      '商品名稱 ' || :I || IIF(:I = :N / 2, ' 孤品', ''), '品' || :I, 'X' || :I, 'PCS',"
            "      'C' || MOD(:I, 50), '分類' || MOD(:I, 50), 'K' || MOD(:I, 20), 'S' || MOD(:I, 300),"
            "      '廠商 ' || MOD(:I * 7, 300), 'B' || MOD(:I, 40), '品牌 ' || MOD(:I * 3, 40), MOD(:I * 13, 997) || "
            "'mm',"
            "      'Y', 'N', 'N', 'N', MOD(:I * 7919, :N) / 10.0, '1');"
            "    INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, CORP_SNAME, CORP_TEL, CORP_ADDRESS, CLASS_ID, PRICE_NO)"
            "    VALUES ('C' || LPAD(:I, 7, '0'), '客戶公司 ' || :I || IIF(:I = :N / 2, ' 孤客', ''), '客' || :I,"
            "      '02-' || LPAD(MOD(:I * 7919, :N), 8, '0'), '台北市中正區某路 ' || :I || ' 號', 'A', 1);"
            "    INSERT INTO CUSTSALE_MASTER (MASTERBILLID, BILL_DATE, FLAG, FLAG_ID, CUST_CORP_ID, CUST_CORP_NAME,"
            "      TOTAL_MONEY, TOTAL_SURPLUS, SURPLUS, EMPLOYEE_ID, EMPLOYEE_NAME, STOCK_ID, STOCK_NAME, INVOICE_NUM,"
            "      AGREE_YN, NOTE, TAX_FLAG, PRICE_NO, WUID)"
            "    VALUES ('BC' || LPAD(:I, 12, '0'), REPLACE(CAST(DATEADD(DAY, :I * 1826 / :N, DATE '2020-01-01') AS "
            "VARCHAR(10)), '-', '/'),"
            "      '銷貨單', 'BC', 'C' || LPAD(MOD(:I * 7, :N), 7, '0'), '客戶公司 ' || MOD(:I * 7, :N),"
            "      MOD(:I * 7919, :N) / 10.0, 0, 0, 'E' || MOD(:I, 30), '業務' || MOD(:I, 30), 'S' || (MOD(:I, 5) + 1),"
            "      '倉庫' || (MOD(:I, 5) + 1), 'AB' || LPAD(MOD(:I * 31, :N), 8, '0'), IIF(MOD(:I, 3) = 0, 'Y', 'N'),"
            "      '備註 ' || MOD(:I, 1000) || IIF(:I = :N / 2, ' 孤單', ''), '1', 1, 'bench');"
            "    I = I + 1;"
            "  END"
            " END"),
        {rows});
    for (const QString& t : triggers)
        c.exec(QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(t));
    for (const QString& i : indexes)
        c.exec(QStringLiteral("ALTER INDEX %1 ACTIVE").arg(i));
    (void)tables;
    // The search pairs of the loaded rows, as the upgrade makes them for rows written before it.
    core::Catalogue catalogue;
    catalogue.load(c);
    db::Transaction transaction(c);
    core::fillSearchGrams(core::gramColumns(catalogue),
                          [&c](const QString& sql, const QVariantList& values) { c.exec(sql, values); });
    transaction.commit();
}

enum Case { Open, Sort, Search, TieSort, kCases };
const char* const kCaseNames[] = {"open", "sort", "search one hit", "sort by price code"};

// The statements the base form makes: its open, its sort-list click and its quick search. The
// search is made as the form makes it, on the connection, inside the time the user waits.
QString statement(const List& l, Case c, db::Connection& connection, QList<QPair<QString, QVariant>>& params)
{
    const QString cols = l.columns.join(QLatin1Char(','));
    switch (c) {
    case Open:
        return QStringLiteral("SELECT %1%2 FROM %3 ORDER BY %4")
            .arg(l.firstOpenRows ? QStringLiteral("FIRST %1 ").arg(l.firstOpenRows) : QString(), cols, l.table, l.key);
    case Sort:
        return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(cols, l.table, core::sortOrder(l.sortColumn, l.key));
    case TieSort:
        return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(cols, l.table, core::sortOrder(l.tieSort, l.key));
    default: {
        const core::ContainsFilter f =
            core::containsFilter(connection, l.table, l.searchColumn, l.searchColumn, l.searchWord);
        params = f.params;
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
            .arg(cols, l.table, f.where, f.order.isEmpty() ? l.searchColumn : f.order);
    }
    }
}

// What the user waits for: the statement opened in the list's set and its first screen of rows in it.
double listScreen(data::Provider& provider, const List& l, Case c)
{
    QElapsedTimer t;
    t.start();
    QList<QPair<QString, QVariant>> params;
    const QString sql = statement(l, c, *provider.connection(), params);
    data::ClientDataSet set;
    set.setProvider(&provider);
    set.setPacketRecords(data::kListPacketRecords);
    set.setCommandText(sql);
    for (const auto& [name, value] : params)
        set.setParam(name, value);
    set.open();
    for (int i = 0; i < kScreenRows && !set.eof(); ++i)
        set.next();
    return t.nsecsElapsed() / 1e6;
}

// The same first screen by one statement limited to it, read straight off the fetch buffer. The
// search's bare form joins the word's character pair to the table in the server: the same index,
// no client step.
double bareScreen(db::Connection& c, const List& l, Case k)
{
    QElapsedTimer t;
    t.start();
    QString sql;
    if (k == Search) {
        QStringList cols;
        for (const QString& col : l.columns)
            cols << QStringLiteral("t.") + col;
        const std::optional<core::GramColumn> g = core::gramColumn(l.table, l.searchColumn);
        sql = QStringLiteral("SELECT FIRST %1 %2 FROM SEARCH_GRAM g JOIN %3 t ON t.%4 = g.ROW_KEY"
                             " WHERE g.FIELD = %5 AND g.GRAM = :GRAM AND %6 ORDER BY t.%7 || ''")
                  .arg(kScreenRows)
                  .arg(cols.join(QLatin1Char(',')), l.table, g->key)
                  .arg(g->field)
                  .arg(db::likeEscaped(QStringLiteral("t.") + l.searchColumn, QStringLiteral(":TEXT")), l.searchColumn);
    } else {
        QList<QPair<QString, QVariant>> none;
        sql = statement(l, k, c, none);
        if (sql.startsWith(QLatin1String("SELECT FIRST ")))
            sql.replace(QRegularExpression(QStringLiteral("^SELECT FIRST \\d+")),
                        QStringLiteral("SELECT FIRST %1").arg(kScreenRows));
        else
            sql.replace(0, 6, QStringLiteral("SELECT FIRST %1").arg(kScreenRows));
    }
    db::Query q(c, sql);
    if (k == Search) {
        q.bind(QStringLiteral("GRAM"), l.searchWord.left(2));
        q.bind(QStringLiteral("TEXT"), db::containsPattern(l.searchWord));
    }
    q.open();
    qint64 sum = 0;
    while (q.next())
        sum += q.asString(0).size();
    return t.nsecsElapsed() / 1e6 + (sum < 0 ? 1 : 0);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figure {
    double coldList, coldBare, warmList, warmBare;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const std::vector<List> all = lists();
    const int sizes[] = {10000, 100000, 1000000};
    // figures[size][list][case]
    std::vector<std::vector<std::vector<Figure>>> figures;
    for (const int size : sizes) {
        const QString path = benchdata::kept(QStringLiteral("lists-pairs-%1").arg(size), {},
                                             [size](db::Connection& c) { fill(c, size); });
        std::printf("%d rows each (%s)\n", size, qPrintable(benchdata::load()));
        auto& bySize = figures.emplace_back();
        for (const List& l : all) {
            auto& byList = bySize.emplace_back();
            for (int k = 0; k < kCases; ++k) {
                const Case kase = Case(k);
                Figure f{};
                if (kase == TieSort && l.tieSort.isEmpty()) {
                    byList.push_back(f);
                    continue;
                }
                // Cold: each side on a new connection with the file out of the system's cache.
                for (int side = 0; side < 2; ++side) {
                    benchdata::dropFromSystemCache(path);
                    db::Connection c(benchdata::paramsFor(path));
                    data::Provider provider(&c);
                    if (side == 0)
                        f.coldList = listScreen(provider, l, kase);
                    else
                        f.coldBare = bareScreen(c, l, kase);
                }
                db::Connection c(benchdata::paramsFor(path));
                data::Provider provider(&c);
                std::vector<double> list, bare;
                listScreen(provider, l, kase);
                bareScreen(c, l, kase);
                for (int r = 0; r < repeats; ++r) {
                    list.push_back(listScreen(provider, l, kase));
                    bare.push_back(bareScreen(c, l, kase));
                }
                f.warmList = median(list);
                f.warmBare = median(bare);
                byList.push_back(f);
                std::printf("  %-9s %-18s cold list %8.1f ms bare %8.1f ms   warm list %8.1f ms bare %8.1f ms"
                            "   list/bare warm %5.2f\n",
                            l.name, kCaseNames[k], f.coldList, f.coldBare, f.warmList, f.warmBare,
                            f.warmList / f.warmBare);
                std::fflush(stdout);
            }
        }
    }
    double vsBareWarm = 0, vsBareCold = 0, growWarm = 0, growCold = 0;
    const size_t largest = figures.size() - 1;
    for (size_t l = 0; l < all.size(); ++l)
        for (int k = 0; k < kCases; ++k) {
            const Figure& big = figures[largest][l][size_t(k)];
            const Figure& small = figures[0][l][size_t(k)];
            if (big.warmList <= 0)
                continue;
            vsBareWarm = std::max(vsBareWarm, big.warmList / big.warmBare);
            vsBareCold = std::max(vsBareCold, big.coldList / big.coldBare);
            growWarm = std::max(growWarm, big.warmList / small.warmList);
            growCold = std::max(growCold, big.coldList / small.coldList);
        }
    std::printf("worst list/bare first screen at 1,000,000 rows, every case: warm %.2f, cold %.2f (target at most 3)\n",
                vsBareWarm, vsBareCold);
    std::printf("worst list at 1,000,000 / 10,000 rows, cold: %.2f\n", growCold);
    const bool met = vsBareWarm <= 3 && growWarm <= 2;
    std::printf("ratio worst case at 1,000,000 / 10,000 rows (warm; target at most 2): %.2f\n", growWarm);
    return met ? 0 : 1;
}

/*
 * Builds a database with a large stock ledger and makes sale documents in memory for a benchmark
 * to work on. createFilled creates the database, upgrades it, has fillLedger load products, stock
 * and ledger rows, and then refreshes the index statistics. The sales are made separately on an
 * open connection: they read only the column layout of their tables and hold their records in
 * client data sets. Both halves take product codes from prodId, so a sale finds its products only
 * if at least kProducts of them were loaded.
 */
#include "LedgerBench.h"
#include "BenchData.h"

#include "core/DatabaseCreate.h"
#include "core/HostInfo.h"
#include "core/upgrade/Upgrade.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace ledgerbench {

QString prodId(int n)
{
    return benchdata::prodId(n);
}

// Spreads n, counted from 0 up to days, evenly over 1826 days from the start of 2020, by the same
// formula as the server block in fillLedger. With days = 1000, n = 500 gives offset 913, which is
// 2022/07/02. The product is taken in 64 bits because n * 1826 passes the range of int at about
// 1.18 million. days must not be zero.
QString day(int n, int days)
{
    return QDate(2020, 1, 1).addDays(qint64(n) * 1826 / days).toString(QStringLiteral("yyyy/MM/dd"));
}

void fillLedger(db::Connection& c, int ledgerRows, int products)
{
    // Loaded as a bulk load would: the ledger's indexes are built once after its rows, and the code
    // table of the price look-up, which nothing here reads, is not made product by product.
    QStringList indexes;
    {
        // Indexes that back a constraint are left out because Firebird does not let them be
        // deactivated. The names are trimmed as the system table pads them with blanks. They are
        // collected in a list first, so that the query is gone before the indexes it reads about
        // are altered.
        db::Query q(c, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES i WHERE RDB$RELATION_NAME ="
                                      " 'PROD_CHGDATA' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1"
                                      " FROM RDB$RELATION_CONSTRAINTS r WHERE r.RDB$INDEX_NAME = i.RDB$INDEX_NAME)"));
        q.open();
        while (q.next())
            indexes << q.asString(0);
    }
    for (const QString& i : indexes)
        c.exec(QStringLiteral("ALTER INDEX %1 INACTIVE").arg(i));
    c.exec(QStringLiteral("ALTER TRIGGER PRICE_CODE_PRODUCT_AIUD INACTIVE"));
    c.startTransaction();
    db::Query product2(c, QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, BEFORE_QTY, FIRST_COST, NOW_QTY) "
                                         "VALUES (?, 100, 10, 100)"));
    db::Query store(c, QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (?, 'A1', 100)"));
    for (int n = 0; n < products; ++n) {
        // Only the product code changes from row to row; the opening stock of 100 at cost 10 is
        // written into the statements.
        product2.bind(0, prodId(n));
        product2.exec();
        store.bind(0, prodId(n));
        store.exec();
    }
    // Copies the codes from PRODUCT2, so it has to come after the loop. The code serves as the
    // name too.
    c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) SELECT PROD_ID, PROD_ID FROM PRODUCT2"));
    // RDB$DATABASE has exactly one row, so this adds store A1 once, and adds nothing if it is
    // already there.
    c.exec(
        QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) SELECT 'A1', '總倉' FROM RDB$DATABASE WHERE NOT "
                       "EXISTS (SELECT 1 FROM STOCK_ITEM WHERE STOCK_ID = 'A1')"));
    // Ends the transaction of the master data before the ledger block and the ALTER statements,
    // which run outside it.
    c.commit();
    // The server writes the ledger itself: the rows of receipts and sales over five years, in date
    // order, as the documents would have left them. The figures are constants of this program.
    c.exec(QStringLiteral(
               "EXECUTE BLOCK AS\n"
               "DECLARE I BIGINT = 0;\n"
               "DECLARE D DATE;\n"
               "BEGIN\n"
               "  WHILE (I < %1) DO\n"
               "  BEGIN\n"
               "    D = DATEADD(DAY, I * 1826 / %1, DATE '2020-01-01');\n"
               "    INSERT INTO PROD_CHGDATA (FLAG_ID, FLAG, MASTERBILLID, BILL_DATE, CORP_ID, STOCK_ID, KEYINTIME,\n"
               "        PROD_ID, QTY, GIVE_QTY, NET_PRICE, NET_AMT, COST_AMT, BEFORE_QTY, BEFORE_COST, BEFORE_AMT,\n"
               "        OUT_QTY, OUT_COST, OUT_AMT, END_QTY, END_COST, END_AMT, WUID)\n"
               "    VALUES (IIF(MOD(:I, 3) = 0, 'AC', 'BC'), '銷貨單', 'BC' || LPAD(:I / 20, 12, '0'),\n"
               "        EXTRACT(YEAR FROM :D) || '/' || LPAD(EXTRACT(MONTH FROM :D), 2, '0') || '/' ||\n"
               "        LPAD(EXTRACT(DAY FROM :D), 2, '0'), 'C01', 'A1', LPAD(MOD(:I, 20), 17, '0'),\n"
               "        'P' || LPAD(MOD(:I * 7919, %2), 5, '0'), -1, 0, 10, -10, -10, 100, 10, 1000,\n"
               "        1, 10, 10, 99, 10, 990, 'bench');\n"
               "    I = I + 1;\n"
               "  END\n"
               "END")
               .arg(ledgerRows)
               .arg(products));
    c.exec(QStringLiteral("ALTER TRIGGER PRICE_CODE_PRODUCT_AIUD ACTIVE"));
    // Activating an index makes Firebird rebuild it from the rows now in the table. The list must
    // be the same one as above, or an index would stay off and the measured queries would run on
    // other plans.
    for (const QString& i : indexes)
        c.exec(QStringLiteral("ALTER INDEX %1 ACTIVE").arg(i));
}

// Points c at a new database at path and fills it. Returns false only when the upgrade reports
// failure, and then nothing has been loaded.
bool createFilled(db::Connection& c, const QString& path, int ledgerRows, int products)
{
    db::Params p;
    p.setValue(QStringLiteral("Database"), path);
    p.setValue(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    c.setParams(p);
    core::createDatabase(c, QStringLiteral("bench-admin"));
    core::UpgradeOptions options;
    options.programDir = QFileInfo(path).path();
    options.programVersion = core::GetExeVersion();
    options.localDatabase = true;
    // Comes before the load, so that the rows go into the current schema and are not themselves
    // part of the upgrade's work.
    const core::UpgradeResult upgraded = core::upgradeDatabase(c, options);
    if (upgraded.failed()) {
        std::printf("upgrade failed: %s\n", qPrintable(upgraded.serverMessage));
        return false;
    }
    fillLedger(c, ledgerRows, products);
    benchdata::refreshIndexStatistics(c);
    return true;
}

// Makes one sale of a master record, kLines lines and one CUSTSALE_PLUS record. The records are
// posted to the client data sets only; nothing here applies them to the database. The three sets
// point at this object's own provider, so a Sale has to stay where it was built.
Sale::Sale(db::Connection& c, const QString& number, int seed) : provider(&c)
{
    for (auto [set, table] : {std::pair{&master, "CUSTSALE_MASTER"}, std::pair{&lines, "CUSTSALE_DETAIL"},
                              std::pair{&plus, "CUSTSALE_PLUS"}}) {
        set->setProvider(&provider);
        // FIRST 0 returns the columns without rows, so each set opens empty but with its fields
        // known.
        set->setCommandText(QStringLiteral("SELECT FIRST 0 * FROM %1").arg(QLatin1String(table)));
        set->open();
    }
    auto text = [](data::ClientDataSet& ds, const char* field, const QString& value) {
        ds.fieldByName(QLatin1String(field))->setAsString(value);
    };
    master.append();
    text(master, "MASTERBILLID", number);
    text(master, "BILL_DATE", QStringLiteral("2025/01/02"));
    text(master, "FLAG", QStringLiteral("銷貨單"));
    text(master, "FLAG_ID", QStringLiteral("BC"));
    text(master, "CUST_CORP_ID", QStringLiteral("C01"));
    text(master, "CUST_CORP_NAME", QStringLiteral("大同商行"));
    text(master, "STOCK_ID", QStringLiteral("A1"));
    text(master, "WUID", QStringLiteral("bench"));
    // A fixed figure, not added up from the lines below.
    master.fieldByName(QStringLiteral("TOTAL_MONEY"))->setAsFloat(2000);
    master.post();
    for (int i = 0; i < kLines; ++i) {
        lines.append();
        // The lines repeat these values from the current master record, which is why the master is
        // filled first.
        for (const char* f : {"MASTERBILLID", "BILL_DATE", "FLAG", "FLAG_ID", "CUST_CORP_ID", "STOCK_ID"})
            text(lines, f, master.fieldByName(QLatin1String(f))->asString());
        text(lines, "KEYINTIME", QStringLiteral("250102-0900%1 000").arg(i, 2, 10, QLatin1Char('0')));
        // Lines step through the products by 7 and sales by 31: seed 1 starts with products 31, 38
        // and 45, seed 2 with 62. The remainder keeps the number below kProducts.
        const QString p = prodId((seed * 31 + i * 7) % kProducts);
        text(lines, "PROD_ID", p);
        text(lines, "TEMPPRODID", p);
        text(lines, "V_NAME", QStringLiteral("螺絲起子"));
        lines.fieldByName(QStringLiteral("QTY"))->setAsFloat(2);
        lines.fieldByName(QStringLiteral("V_QTY"))->setAsFloat(2);
        lines.fieldByName(QStringLiteral("B_PRICE"))->setAsFloat(50);
        // Agrees with the quantity and price above: 2 x 50.
        lines.fieldByName(QStringLiteral("AMT"))->setAsFloat(100);
        lines.fieldByName(QStringLiteral("STD_COST"))->setAsFloat(30);
        lines.post();
    }
    plus.append();
    text(plus, "MASTERBILLID", number);
    text(plus, "KEYINTIME", QStringLiteral("250102-100000 000"));
    text(plus, "PLUS_ITEMID", QStringLiteral("01"));
    plus.fieldByName(QStringLiteral("V_PLUS_AMT"))->setAsFloat(30);
    plus.post();
}

// Each number serves both as the end of the bill number and as the seed, so firstNumber 1 gives
// BC202501020001 with seed 1. Calls whose sales meet in one database need ranges that do not
// overlap. The sales are held by pointer because their data sets refer to the provider inside the
// same object, which a move would leave behind.
std::vector<std::unique_ptr<Sale>> sales(db::Connection& c, int count, int firstNumber)
{
    std::vector<std::unique_ptr<Sale>> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        out.push_back(std::make_unique<Sale>(
            c, QStringLiteral("BC20250102%1").arg(firstNumber + i, 4, 10, QLatin1Char('0')), firstNumber + i));
    return out;
}

} // namespace ledgerbench

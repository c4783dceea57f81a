// The legacy import of 10,000 products and 2,000 bills (1,000 receipts, 1,000 sales, 5 lines each)
// from a SQLite source, into a database as shipped, against bare prepared inserts of the same rows
// into a second such database: the source read with the same queries, then every row the import
// wrote (products, prices, parties, documents, lines, ledger and store rows) inserted as it stands,
// products in the import's batches and each document in a transaction of its own, as its save is.
// A second run over the imported database finds every row there already (warm).
#include "core/DatabaseCreate.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "platform/db/Connection.h"
#include "platform/db/Odbc.h"
#include "platform/db/Query.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "shell/LegacyImport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// Product numbers run from 0 to 9,999, so the five digits of code() hold them all.
constexpr int kProducts = 10000;
constexpr int kCustomers = 50;
constexpr int kSuppliers = 20;
// Even numbers become purchases and odd ones sales, so an even total splits into equal halves.
constexpr int kBills = 2000;
constexpr int kLinesPerBill = 5;
// The highest import/bare ratio for which main returns 0.
constexpr double kTarget = 3.0;

/// Every box is a failure of the benchmark's data: it is printed and answered OK.
class Boxes : public ui::DialogService {
  public:
    // Counts message() calls only; the other three overrides answer without a trace in the
    // figures.
    int shown = 0;
    ui::Button message(const ui::MessageRequest& request) override
    {
        ++shown;
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return ui::Ok;
    }
    // Without a value, a file name or an accepted dialog, whatever asks gets the answer of a
    // person who cancels; 0 is QDialog::Rejected.
    std::optional<QString> input(const ui::InputRequest&) override { return std::nullopt; }
    QString fileName(const ui::FileRequest&) override { return {}; }
    int execModal(QDialog&) override { return 0; }
};

// Pads with zeros to five digits, so 42 gives L00042 and the text order of the codes is their
// number order.
QString code(int n)
{
    return QStringLiteral("L%1").arg(n, 5, 10, QLatin1Char('0'));
}

// Every value is derived from the row's number, with nothing random, so each run imports the same
// data. The two kind tables and stracer are created but stay empty.
void fillLegacy(db::OdbcConnection& legacy)
{
    // All columns are text, so the quantities and prices below are bound as strings. The tables
    // are made before the BEGIN, and the two indexes exist before the rows are loaded.
    for (const char* ddl :
         {"CREATE TABLE SSTOCKKIND (SK_KINDID VARCHAR(10), SK_KINDNAME VARCHAR(40))",
          "CREATE TABLE SSTOCK (sk_no VARCHAR(20), sk_bcode VARCHAR(20), sk_name VARCHAR(80), sk_spec VARCHAR(60), "
          "sk_ikind VARCHAR(20), sk_suppno VARCHAR(20), sk_unit VARCHAR(10), sk_fld12 VARCHAR(10), sk_price1 "
          "VARCHAR(20), sk_price2 VARCHAR(20), sk_price3 VARCHAR(20), sk_price4 VARCHAR(20), sk_price5 VARCHAR(20))",
          "CREATE TABLE PCUSTKIND (CT_KINDID VARCHAR(10), CT_KINDNAME VARCHAR(40))",
          "CREATE TABLE PCUST (CT_NO VARCHAR(20), CT_CLASS VARCHAR(1), CT_NAME VARCHAR(80), CT_SNAME VARCHAR(40), "
          "CT_TEL VARCHAR(20), CT_FAX VARCHAR(20), CT_ZIP VARCHAR(10), CT_CUSTKIND VARCHAR(10), ct_tcd VARCHAR(1), "
          "ct_unino VARCHAR(10), ct_addr1 VARCHAR(80), ct_addr2 VARCHAR(80), ct_addr3 VARCHAR(80), ct_presid "
          "VARCHAR(20), ct_contact VARCHAR(20), ct_sales VARCHAR(10), ct_payfg VARCHAR(2))",
          "CREATE TABLE SSLIP (SP_NO VARCHAR(20), SP_DATE VARCHAR(10), sp_ctno VARCHAR(20), SP_SLIP_FG VARCHAR(1))",
          "CREATE TABLE SSLPDT (SD_NO VARCHAR(20), SD_SLIP_FG VARCHAR(1), sd_skno VARCHAR(20), sd_qty VARCHAR(20), "
          "sd_price VARCHAR(20), SD_BYSZ1 VARCHAR(20), sd_stot VARCHAR(20))",
          "CREATE TABLE stracer (st_afterno VARCHAR(20), st_class VARCHAR(1), ST_DATETIME VARCHAR(23))",
          "CREATE INDEX SSLPDT_NO ON SSLPDT (SD_SLIP_FG, SD_NO)", "CREATE INDEX STRACER_NO ON stracer (st_afterno)"})
        legacy.exec(QString::fromLatin1(ddl));
    // One transaction spans all 22,070 inserts; without it SQLite would commit each row by itself,
    // which is far slower on a file.
    legacy.exec(QStringLiteral("BEGIN"));
    for (int n = 0; n < kProducts; ++n) {
        // Prices run from 10 to 909 and then start over: product 899 costs 909 and product 900
        // costs 10 again. All five price columns get the same value.
        const QString price = QString::number(10 + n % 900);
        // Every third product, starting with 0, has no barcode; product 4 gets 4710000004. The
        // supplier number is built in the same form as the PCUST keys below, so each product's
        // supplier exists there.
        legacy.exec(QStringLiteral("INSERT INTO SSTOCK VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {code(n), n % 3 ? QStringLiteral("471%1").arg(n, 7, 10, QLatin1Char('0')) : QString(),
                     QStringLiteral("舊系統商品 %1 規格說明").arg(n), QStringLiteral("%1 支/盒").arg(n % 50),
                     QStringLiteral("K%1").arg(n % 20),
                     QStringLiteral("S%1").arg(n % kSuppliers, 3, 10, QLatin1Char('0')), QStringLiteral("支"),
                     n % 7 ? QStringLiteral("1") : QStringLiteral("2"), price, price, price, price, price});
    }
    // One counter serves both kinds of party: 0 to 49 give C000 to C049, and 50 to 69 give S000 to
    // S019. CT_CLASS tells them apart, 1 for a supplier and 0 for a customer.
    for (int n = 0; n < kCustomers + kSuppliers; ++n) {
        const bool supplier = n >= kCustomers;
        const QString id = supplier ? QStringLiteral("S%1").arg(n - kCustomers, 3, 10, QLatin1Char('0'))
                                    : QStringLiteral("C%1").arg(n, 3, 10, QLatin1Char('0'));
        legacy.exec(
            QStringLiteral("INSERT INTO PCUST VALUES (?, ?, ?, ?, '02-1234567', '', '100', 'K1', '1', "
                           "'12345678', '台北市', '台北市', '', '', '', '', '1')"),
            {id, supplier ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("往來對象 %1").arg(id), id});
    }
    for (int b = 0; b < kBills; ++b) {
        const bool sale = b % 2;
        // Bill 6 is P000006 and bill 7 is S000007; the letter and the kind below both follow from
        // the same parity and must stay in step.
        const QString number = QStringLiteral("%1%2").arg(sale ? 'S' : 'P').arg(b, 6, 10, QLatin1Char('0'));
        const QString kind = sale ? QStringLiteral("2") : QStringLiteral("0");
        // Because the parity of b also picks the kind, purchases reach only the even-numbered
        // suppliers and sales only the odd-numbered customers: bill 6 goes to S006, bill 57 to
        // C007.
        const QString party = sale ? QStringLiteral("C%1").arg(b % kCustomers, 3, 10, QLatin1Char('0'))
                                   : QStringLiteral("S%1").arg(b % kSuppliers, 3, 10, QLatin1Char('0'));
        // The day stops at 28, so every month has it: bill 27 is dated 2026/04/28.
        legacy.exec(QStringLiteral("INSERT INTO SSLIP VALUES (?, ?, ?, ?)"),
                    {number,
                     QStringLiteral("2026/%1/%2")
                         .arg(1 + b % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + b % 28, 2, 10, QLatin1Char('0')),
                     party, kind});
        for (int i = 0; i < kLinesPerBill; ++i) {
            const int p = (b * 37 + i * 1013) % kProducts;
            const QString qty = QString::number(1 + (b + i) % 9);
            legacy.exec(QStringLiteral("INSERT INTO SSLPDT VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {number, kind, code(p), qty, QString::number(5 + p % 300), qty,
                         QString::number((1 + (b + i) % 9) * (12 + p % 400))});
        }
    }
    legacy.exec(QStringLiteral("COMMIT"));
}

/// A database as the program creates it, through the program's data module (which brings it up
/// to date), with every right of the administrators' role on the document items.
std::unique_ptr<core::TMorvaneDataMod> shippedDatabase(const QString& folder)
{
    const QString path = folder + QStringLiteral("/data/Dunmorel.fdb");
    // The folder has to exist before the database file can be created in it.
    QDir().mkpath(folder + QStringLiteral("/data"));
    {
        // The block ends this connection's life before the data module below makes its own to the
        // same file.
        db::Params p;
        p.setValue(QStringLiteral("Database"), path);
        p.setValue(QStringLiteral("User_Name"), QStringLiteral("TALLYVO"));
        db::Connection c(p);
        core::createDatabase(c, QStringLiteral("bench-admin"));
    }
    // The settings file names the new database and is closed, hence written out, before the data
    // module is made for this folder.
    QFile cfg(folder + QStringLiteral("/dbconfig.txt"));
    cfg.open(QIODevice::WriteOnly);
    cfg.write(QStringLiteral("Database=%1\nUser_Name=TALLYVO\n").arg(path).toUtf8());
    cfg.close();
    // This setting is shared by the whole process: the call for the bare database moves it from
    // the import's folder to the new one.
    os::setProgramDir(folder);
    // No parent is given, so the returned pointer is the module's only owner.
    auto dm = std::make_unique<core::TMorvaneDataMod>(nullptr, folder);
    db::Connection& c = dm->connection;
    // Deleting first leaves one row for each item, whether or not the database came with one.
    // ADMIN is the role main logs in with.
    for (int item : {31, 33, 36, 37}) {
        c.exec(QStringLiteral("DELETE FROM ORG_POWER WHERE ORG_ID = 'ADMIN' AND ITEM_NO = ?"), {item});
        c.exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE, S_PRINT, "
                              "S_AGREE) VALUES ('ADMIN', ?, 1, 1, 1, 1, 1, 1)"),
               {item});
    }
    // Leaves A1 as the only store, the same one main sets as the main store for the documents.
    c.exec(QStringLiteral("DELETE FROM STOCK_ITEM"));
    c.exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', '總倉')"));
    return dm;
}

// Runs the five steps with a new source and importer and returns the milliseconds they took. The
// count in notes is added to and not reset, so a second call goes on from the first one's total.
double runImport(db::Connection& c, const QString& source, int& notes)
{
    shell::OdbcLegacySource legacy(source);
    shell::LegacyImportOptions options;
    options.initialPassword = QStringLiteral("bench-initial");
    shell::LegacyImport importer(legacy, c, options);
    importer.onNote = [&](const QString& line) {
        ++notes;
        std::fprintf(stderr, "note: %s\n", qPrintable(line));
    };
    // Started after the source and the importer are constructed, so their construction is not in
    // the figure.
    QElapsedTimer t;
    t.start();
    // Products and parties come before the purchases and sales that refer to them by number.
    for (shell::LegacyStep step :
         {shell::LegacyStep::Products, shell::LegacyStep::Customers, shell::LegacyStep::Suppliers,
          shell::LegacyStep::Purchases, shell::LegacyStep::Sales}) {
        const qint64 before = t.elapsed();
        importer.runStep(step);
        // The step's value doubles as the index of its caption, so the two must keep the same
        // order.
        std::printf("  %s: %lld ms\n", qPrintable(shell::legacyStepCaptions().at(int(step))), t.elapsed() - before);
    }
    return t.nsecsElapsed() / 1e6;
}

/// The rows of one table as the import left them, to insert as they stand.
struct TableRows {
    QString table;
    // Takes one placeholder for each column, in the order in which the values of a row are stored.
    QString insert;
    QList<QVariantList> rows;
    int keyColumn = -1; // MASTERBILLID, for the tables written per document
};

// Copies the whole table into memory, so the rows outlive the connection they came from; main
// closes the imported database before it inserts them elsewhere.
TableRows readTable(db::Connection& c, const QString& table)
{
    TableRows t{table, {}, {}};
    db::Query q(c, QStringLiteral("SELECT * FROM %1").arg(table));
    q.open();
    QStringList names;
    for (const auto& column : q.columns())
        names << column.name;
    // Stays -1 for a table without that column, such as the master data, whose rows are not
    // grouped by document.
    t.keyColumn = int(names.indexOf(QStringLiteral("MASTERBILLID")));
    // Columns A and B of table T give INSERT INTO T (A,B) VALUES (?,?).
    t.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(table, names.join(','), QStringList(names.size(), QStringLiteral("?")).join(','));
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < names.size(); ++i)
            row << q.value(i);
        t.rows << row;
    }
    return t;
}

// Timed from opening the source to the last commit, with the preparing of statements and the
// grouping of rows by document included. Master rows go in first, then store rows, then documents.
double bareInserts(db::Connection& c, const QString& source, const QList<TableRows>& master,
                   const QList<TableRows>& documents, const QStringList& documentNumbers, const TableRows& storeRows)
{
    QElapsedTimer t;
    t.start();
    // The source, as the import reads it; all lines at once, as the bare work would.
    db::OdbcConnection legacy;
    legacy.open(source);
    // The sum shows that rows were really fetched: 10,000 products, 70 parties, 2,000 bills and
    // 10,000 lines make 22,070.
    qint64 read = legacy.query(QStringLiteral("SELECT * FROM SSTOCK ORDER BY 1")).size();
    read += legacy.query(QStringLiteral("SELECT * FROM PCUST ORDER BY CT_NO")).size();
    read += legacy.query(QStringLiteral("SELECT SP_NO,SP_DATE,sp_ctno FROM SSLIP ORDER BY SP_NO")).size();
    read += legacy.query(QStringLiteral("SELECT * FROM SSLPDT ORDER BY SD_NO")).size();
    if (read == 0)
        std::fprintf(stderr, "empty source\n");

    // Master data in the import's batches: 500 products with their rows of every product table,
    // then the parties at once.
    std::vector<std::unique_ptr<db::Query>> masterInserts;
    // One statement for each table, reused for all its rows and found by the table's position in
    // master.
    for (const TableRows& table : master)
        masterInserts.push_back(std::make_unique<db::Query>(c, table.insert));
    // Rounds up, so a last partial batch would count: 10,499 / 500 gives 20 here, and 10,001
    // products would give 21.
    const int batches = (kProducts + 499) / 500;
    for (int b = 0; b < batches; ++b) {
        c.startTransaction();
        for (int i = 0; i < master.size(); ++i) {
            const TableRows& table = master[i];
            // The prefix matches PRODUCT, PRODUCT2 and PROD_PRICE; the party tables fail it and
            // are written whole in batch 0.
            const bool products = table.table.startsWith(QLatin1String("PROD"));
            if (!products && b > 0)
                continue;
            const int n = int(table.rows.size());
            // Slices by share and not by 500 rows, since a table may hold more or fewer rows than
            // there are products. Each slice starts where the one before ended and the last ends
            // at n, so no row is missed or doubled: of 10,000 rows, batch 3 takes 1,500 to 1,999.
            // The 64-bit product cannot overflow.
            const int from = products ? int(qint64(n) * b / batches) : 0;
            const int to = products ? int(qint64(n) * (b + 1) / batches) : n;
            for (int r = from; r < to; ++r) {
                masterInserts[size_t(i)]->bindAll(table.rows[r]);
                masterInserts[size_t(i)]->exec();
            }
        }
        c.commit();
    }
    // Each document's rows in one transaction; its store rows come first, as the save makes them.
    std::vector<std::unique_ptr<db::Query>> inserts;
    // For each table, the row positions under each document number, so the loop below need not
    // search the tables for every document. Its order matches inserts and documents.
    std::vector<QHash<QString, QList<int>>> byDocument;
    for (const TableRows& table : documents) {
        inserts.push_back(std::make_unique<db::Query>(c, table.insert));
        QHash<QString, QList<int>> rows;
        for (int r = 0; r < table.rows.size(); ++r)
            rows[table.rows[r].value(table.keyColumn).toString()] << r;
        byDocument.push_back(rows);
    }
    db::Query store(c, storeRows.insert);
    c.startTransaction();
    for (const QVariantList& row : storeRows.rows) {
        store.bindAll(row);
        store.exec();
    }
    c.commit();
    for (const QString& number : documentNumbers) {
        c.startTransaction();
        // Tables are written in the order the caller lists them, masters before their details. A
        // table with no rows for this number yields an empty list, as the sales tables do for a
        // purchase.
        for (size_t i = 0; i < inserts.size(); ++i)
            for (int r : byDocument[i].value(number)) {
                inserts[i]->bindAll(documents[int(i)].rows[r]);
                inserts[i]->exec();
            }
        c.commit();
    }
    return t.nsecsElapsed() / 1e6;
}

// Gives the one-minute load average, the first field of the file, or -1 where it cannot be opened.
// Printed at the start and end to show how busy the machine was.
double load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

} // namespace

// Builds the source, imports it twice, copies the resulting rows into memory, closes that database
// and inserts the copies into a fresh one. Returns 0 when the cold import's ratio is within the
// target, otherwise 1.
int main(int argc, char** argv)
{
    // Unbuffered, so progress appears at once and in order with the notes and messages on stderr.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Has to precede QApplication, which chooses its platform when it is constructed; no display
    // is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    db::configureClient(dir.path());
    Boxes boxes;
    ui::setDialogService(&boxes);
    // The role must be the one that shippedDatabase gives the document rights to.
    core::sLoginUser_id = QStringLiteral("SA");
    core::sLoginOrg_id = QStringLiteral("ADMIN");

    const QString legacyFile = dir.path() + QStringLiteral("/legacy.db");
    const QString source = QStringLiteral("DRIVER={SQLite3};Database=") + db::odbcValue(legacyFile);
    {
        db::OdbcConnection legacy;
        legacy.open(source);
        fillLegacy(legacy);
    }
    std::printf("source: %d products, %d parties, %d bills of %d lines (SQLite through ODBC); load %.1f\n", kProducts,
                kCustomers + kSuppliers, kBills, kLinesPerBill, load());

    // The import into a database as shipped.
    auto imported = shippedDatabase(dir.path() + QStringLiteral("/import"));
    // A plain pointer to what imported owns; it is cleared before the module is destroyed.
    core::MorvaneDataMod = imported.get();
    // After the data module has read the settings: the documents' store.
    core::sMain_stockid = QStringLiteral("A1");
    int notes = 0;
    const double importMs = runImport(imported->connection, source, notes);
    db::Connection& a = imported->connection;
    const int products = a.scalar(QStringLiteral("SELECT COUNT(*) FROM PRODUCT")).toInt();
    const int documents = a.scalar(QStringLiteral("SELECT COUNT(*) FROM PURCHASE_MASTER")).toInt() +
                          a.scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTSALE_MASTER")).toInt();
    const int ledger = a.scalar(QStringLiteral("SELECT COUNT(*) FROM PROD_CHGDATA")).toInt();
    std::printf("import (cold): %.0f ms, %d products, %d documents, %d ledger rows, %d notes, %d boxes\n", importMs,
                products, documents, ledger, notes, boxes.shown);
    // Runs before the tables are read below, so anything it wrote would be among the rows inserted
    // bare. Its notes go to stderr, but the count printed above is already out.
    const double warmMs = runImport(a, source, notes);
    std::printf("import again over the imported database (warm): %.0f ms\n", warmMs);

    QList<TableRows> master, docs;
    for (const char* table :
         {"PRODUCT", "PRODUCT2", "PROD_PRICE", "CUSTOMER", "CUSTOMER_ACCOUNTS", "SUPPLIER", "SUPPLIER_ACCOUNTS"})
        master << readTable(a, QLatin1String(table));
    // Each master stands before its details, and bareInserts keeps this order within a document.
    for (const char* table : {"PURCHASE_MASTER", "PURCHASE_DETAIL", "CUSTSALE_MASTER", "CUSTSALE_DETAIL",
                              "CUSTSALE_PLUS", "CUSTSALE_POINT", "PROD_CHGDATA"})
        docs << readTable(a, QLatin1String(table));
    TableRows storeRows = readTable(a, QStringLiteral("STORE_QTY"));
    // The store rows as the saves found them: empty, before the lines moved them.
    const int nowQty = int(QStringList(storeRows.insert.section('(', 1, 1).section(')', 0, 0).split(','))
                               .indexOf(QStringLiteral("NOW_QTY")));
    for (QVariantList& row : storeRows.rows)
        row[nowQty] = 0.0;
    // Taken from the master tables alone, so a document is listed once and not once for each line;
    // purchases come first, then sales.
    QStringList numbers;
    for (const TableRows& t : docs)
        if (t.table.endsWith(QLatin1String("_MASTER")))
            for (const QVariantList& row : t.rows)
                numbers << row.value(t.keyColumn).toString();
    // Cleared first so that the global never points to a destroyed module. The reference a ends
    // here too; the rows read from it are copies.
    core::MorvaneDataMod = nullptr;
    imported.reset();

    auto bare = shippedDatabase(dir.path() + QStringLiteral("/bare"));
    const double bareMs = bareInserts(bare->connection, source, master, docs, numbers, storeRows);
    std::printf("bare prepared inserts of the same rows: %.0f ms\n", bareMs);
    bare.reset();
    // The service is a local of main, so it is withdrawn before it goes out of scope.
    ui::setDialogService(nullptr);

    // Only the cold import counts: 1,200 ms against 500 ms would be 2.40 and pass.
    const double ratio = importMs / bareMs;
    std::printf("load %.1f\n", load());
    std::printf("ratio import/bare: %.2f (target %.1f)\n", ratio, kTarget);
    return ratio <= kTarget ? 0 : 1;
}

// Client data set against the bare database layer: opening and walking 100,000 rows of a
// 30-column product table, and applying 10,000 modified rows. Prints times and ratios, the worse of the
// two last, and exits non-zero above its target.
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Ids are padded to six digits, so more than 1,000,000 rows would no longer give each row an id of
// its own.
constexpr int kRows = 100000;
// Must not exceed kRows: the bare updates build ids from 0 up to this count, and the data set
// steps through as many rows.
constexpr int kUpdates = 10000;
constexpr int kRounds = 5; // best of: the machine is shared

/// Best time of `rounds` runs in ms.
double bestOf(int rounds, const std::function<void(int)>& run)
{
    // Larger than any real time, so the first run always replaces it; with zero rounds it would be
    // returned as it is.
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        run(r);
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The loops here and in the insert below share their bounds: 3 + 12 + 11 + 4 gives the 30 columns.
// Names and values are appended in pairs, so a column added to the table needs both.
void createProducts(db::Connection& c)
{
    QStringList cols = {"PROD_ID VARCHAR(20) NOT NULL", "PROD_NAME VARCHAR(50)", "PROD_BARCODE VARCHAR(20)"};
    for (int i = 1; i <= 12; ++i)
        cols << QStringLiteral("TEXT_%1 VARCHAR(%2)").arg(i).arg(i % 3 == 0 ? 50 : 10);
    for (int i = 1; i <= 11; ++i)
        cols << QStringLiteral("AMT_%1 DOUBLE PRECISION").arg(i);
    for (int i = 1; i <= 4; ++i)
        cols << QStringLiteral("QTY_%1 INTEGER").arg(i);
    c.exec("CREATE TABLE PRODUCT (" + cols.join(", ") + ")");
    // Both kinds of update find their row by PROD_ID; without the index each of them would have to
    // read through the table.
    c.exec("CREATE INDEX IX_PRODUCT_ID ON PRODUCT (PROD_ID)");

    QStringList names, values;
    names << "PROD_ID"
          << "PROD_NAME"
          << "PROD_BARCODE";
    // Zero padding makes text order equal number order: 42 becomes P000042, so sorting by PROD_ID
    // puts rows 0 to 9,999 first.
    values << "'P' || LPAD(:I, 6, '0')"
           << "'產品名稱 ' || :I"
           << "'471' || LPAD(:I, 10, '0')";
    for (int i = 1; i <= 12; ++i) {
        names << QStringLiteral("TEXT_%1").arg(i);
        // Every third text column is the wide one and holds the longer text. The others repeat
        // every 97 rows: TEXT_1 of row 100 is T1-3.
        values << (i % 3 == 0 ? QStringLiteral("'說明文字 ' || :I || ' 規格'")
                              : QStringLiteral("'T%1-' || MOD(:I, 97)").arg(i));
    }
    for (int i = 1; i <= 11; ++i) {
        names << QStringLiteral("AMT_%1").arg(i);
        // The column number becomes the whole part of the factor: AMT_3 of row 10 is 10 * 3.25 =
        // 32.5.
        values << QStringLiteral(":I * %1.25").arg(i);
    }
    for (int i = 1; i <= 4; ++i) {
        names << QStringLiteral("QTY_%1").arg(i);
        values << QStringLiteral("MOD(:I, %1)").arg(10 * i);
    }
    // The loop runs inside the server as one statement, which spares a round trip for each of the
    // rows.
    c.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                          "INSERT INTO PRODUCT (%2) VALUES (%3); I = I + 1; END END")
               .arg(kRows)
               .arg(names.join(", "), values.join(", ")));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the connection and so destroyed after it: the folder with the database goes
    // only once the connection is gone.
    QTemporaryDir dir;
    db::configureClient(dir.path());
    db::Params params;
    params.setValue("Database", dir.path() + "/bench.fdb");
    params.setValue("User_Name", "SYSDBA");
    db::Connection conn(params);
    conn.createDatabase();
    createProducts(conn);
    const QString select = QStringLiteral("SELECT * FROM PRODUCT");

    // Open and walk; the two are measured in turns so that load from elsewhere hits both alike.
    qint64 sink = 0;
    data::Provider provider(&conn);
    double bare = 1e300, dataset = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        // One run per call, with the minimum kept out here, is what lets the two sides alternate;
        // bestOf with kRounds would time all of one side first.
        bare = std::min(bare, bestOf(1, [&](int) {
                            db::Query q(conn, select);
                            q.open();
                            const int n = q.columnCount();
                            while (q.next())
                                for (int i = 0; i < n; ++i)
                                    sink += q.value(i).isNull() ? 0 : 1;
                        }));
        data::ClientDataSet ds; // freed after the measurement: freeing is not part of opening
        ds.setProvider(&provider);
        ds.setCommandText(select);
        dataset = std::min(dataset, bestOf(1, [&](int) {
                               ds.open();
                               for (ds.first(); !ds.eof(); ds.next())
                                   ++sink;
                               if (ds.recordCount() != kRows)
                                   std::fprintf(stderr, "unexpected row count %d\n", ds.recordCount());
                           }));
    }
    std::printf("open and walk %d rows x 30 columns: bare %.0f ms, data set %.0f ms, ratio %.2f\n", kRows, bare,
                dataset, dataset / bare);

    // Apply 10,000 modified rows (where-key) against 10,000 bare prepared UPDATEs, in turns.
    data::ClientDataSet ds;
    ds.setProvider(&provider);
    // The order makes the first kUpdates rows the same products that the bare updates address by
    // id.
    ds.setCommandText("SELECT * FROM PRODUCT ORDER BY PROD_ID");
    ds.open();
    // The table declares no primary key, so the key field is marked by hand.
    ds.fieldByName("PROD_ID")->setKey(true);
    double bareUpdates = 1e300, applied = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        bareUpdates = std::min(bareUpdates, bestOf(1, [&](int) {
                                   conn.startTransaction();
                                   // Columns the set does not change: its update finds each row
                                   // by the key and the changed columns as it read them.
                                   db::Query q(conn, "UPDATE PRODUCT SET AMT_2=?,TEXT_2=? WHERE PROD_ID=?");
                                   for (int i = 0; i < kUpdates; ++i) {
                                       q.bindAll({double(round * 1000 + i), QStringLiteral("bare %1").arg(round),
                                                  QStringLiteral("P%1").arg(i, 6, 10, QChar('0'))});
                                       q.exec();
                                   }
                                   // The commit lies inside the timed run, so its cost counts
                                   // towards the bare figure.
                                   conn.commit();
                               }));
        ds.first();
        for (int i = 0; i < kUpdates; ++i, ds.next()) {
            ds.edit();
            // The round is part of both values, so each round really changes every row: row 5 gets
            // 5, then 2005, and the text goes from "set 0" to "set 1".
            ds.fieldByName("AMT_1")->setAsFloat(round * 2000.0 + i);
            ds.fieldByName("TEXT_1")->setAsString(QStringLiteral("set %1").arg(round));
            ds.post();
        }
        // Only the apply is timed; the edits and posts above stay outside the figure.
        applied = std::min(applied, bestOf(1, [&](int) { ds.applyUpdates(0); }));
    }
    std::printf("apply %d modified rows: bare %.0f ms, data set %.0f ms, ratio %.2f\n", kUpdates, bareUpdates, applied,
                applied / bareUpdates);
    const double worse = std::max(dataset / bare, applied / bareUpdates);
    std::printf("ratio data set / bare, the worse of open and apply: %.2f (target <= 1.5)\n", worse);
    // Using sink in the result keeps the counting in the walks from being optimised away.
    return sink > 0 && worse <= 1.5 ? 0 : 1;
}

// What a cashier waits for in a supplier payment: the open documents of a supplier with 5,000 of
// them loaded, and the payment that settles 200 of them saved (every loaded row stored, the
// settlement triggers moving each document, the check that nothing changed since the load), against
// bare prepared statements doing the same reads and writes in one transaction. Cold (a new
// connection, the file out of the system's cache) and warm, on a kept database with forced writes
// as the program leaves them; each saved payment is deleted again untimed.
// Usage: bench_settlement [rounds, default 3]
#include "ScaleData.h"

#include "core/document/DocumentSave.h"
#include "finance/FrmPay.h"
#include "finance/rules/Settlement.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Open documents per supplier, not in total: fill() writes this many for each of 20 suppliers,
// 100,000 rows in all.
constexpr int kDocuments = 5000;
// Doubles as the payment's total, because each settled document is paid exactly 1. That holds only
// while it does not exceed kDocuments; beyond that the header total would be larger than the sum
// of the rows.
constexpr int kSettled = 200;
const char* const kSupplier = "S0001";
// The range has to cover every date fill() writes, in the same yyyy/MM/dd text form, or the load
// returns fewer than kDocuments rows.
const char* const kFrom = "2024/01/01";
const char* const kTo = "2024/12/31";

// One statement is prepared and then rebound for each row, all in a single transaction. Every
// document starts with 1000 open and nothing paid, so the load's SURPLUS <> 0 condition keeps them
// all.
void fill(db::Connection& c)
{
    db::Transaction t(c);
    db::Query doc(c, QStringLiteral("INSERT INTO PURCHASE_MASTER (MASTERBILLID, FLAG, BILL_DATE, SUPP_CORP_ID, "
                                    "SUPP_CORP_IDAC, TOTAL_SURPLUS, SURPLUS, PAYED_AMT, INVOICE_NUM, NOTE) "
                                    "VALUES (?, '進貨單', ?, ?, ?, 1000, 1000, 0, '', '')"));
    // The supplier's documents among those of 19 others, over one year.
    for (int s = 1; s <= 20; ++s)
        for (int n = 0; n < kDocuments; ++n) {
            // Padded to four digits, so s = 1 gives S0001, which must match kSupplier.
            const QString supplier = QStringLiteral("S%1").arg(s, 4, 10, QLatin1Char('0'));
            // Four values for the four placeholders; the flag and amounts are literals in the
            // statement. For s = 1 and n = 7 the number is BAS0001-00007 and the date 2024/01/08.
            // The remainder by 365 stops at 2024/12/30, since 2024 has 366 days, so about 14
            // documents share each date.
            doc.bindAll({QStringLiteral("BA%1-%2").arg(supplier).arg(n, 5, 10, QLatin1Char('0')),
                         QDate(2024, 1, 1).addDays(n % 365).toString(QStringLiteral("yyyy/MM/dd")), supplier,
                         supplier});
            doc.exec();
        }
    t.commit();
}

double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

/// The form's way: the load into the settlement rows' data set, the spread's amounts, the bill save
/// with its check.
double program(db::Connection& c, const QString& number)
{
    // The clock also covers opening the four sets and filling the rows in memory, not just the
    // database's share of the work.
    QElapsedTimer t;
    t.start();
    data::Provider provider(&c);
    const document::BillKind& kind = finance::payKind();
    data::ClientDataSet master, sub, plus, chk;
    const char* const tables[] = {"PAY_MASTER", "PAY_SUB", "PAY_PLUS", "PAY_CHK"};
    data::ClientDataSet* sets[] = {&master, &sub, &plus, &chk};
    for (int i = 0; i < 4; ++i) {
        sets[i]->setProvider(&provider);
        // FIRST 0 fetches no rows but still gives the set its columns, which the fieldByName calls
        // below need.
        sets[i]->setCommandText(QStringLiteral("SELECT FIRST 0 * FROM %1").arg(QLatin1String(tables[i])));
        sets[i]->open();
    }
    master.append();
    master.fieldByName("MASTERBILLID")->setAsString(number);
    master.fieldByName("BILL_DATE")->setAsString(QStringLiteral("2025/01/02"));
    master.fieldByName("SUPP_CORP_ID")->setAsString(QString::fromLatin1(kSupplier));
    master.fieldByName("AGREE_YN")->setAsString(QStringLiteral("N"));
    const std::vector<finance::OpenDocument> open =
        finance::openDocuments(c, core::SettleSide::Payment, QString::fromLatin1(kSupplier), QString::fromLatin1(kFrom),
                               QString::fromLatin1(kTo), {});
    std::vector<finance::SettledDocument> documents;
    documents.reserve(open.size());
    int n = 0;
    for (const finance::OpenDocument& d : open) {
        // The first 200 documents are paid 1 each and the rest 0, yet a row is posted for each of
        // them. With a surplus of 1000, NEW_SURPLUS becomes 999 for a paid row and stays 1000 for
        // an unpaid one.
        const double patch = n++ < kSettled ? 1 : 0;
        sub.append();
        sub.fieldByName("MASTERBILLID")->setAsString(number);
        sub.fieldByName("FLAG_MARK")->setAsString(d.mark);
        sub.fieldByName("TRAN_BILLID")->setAsString(d.number);
        sub.fieldByName("TRAN_FLAG")->setAsString(d.flag);
        sub.fieldByName("TRAN_DATE")->setAsString(d.billDate);
        sub.fieldByName("TOTAL_SURPLUS")->setAsFloat(d.totalSurplus);
        sub.fieldByName("SURPLUS")->setAsFloat(d.surplus);
        sub.fieldByName("PATCH_AMT")->setAsFloat(patch);
        sub.fieldByName("NEW_SURPLUS")->setAsFloat(d.surplus - patch);
        sub.post();
        // Keeps the surplus as it was loaded, so that settlementChanged() can compare it during
        // the save.
        documents.push_back({d.mark, d.number, d.surplus, patch});
    }
    master.fieldByName("TOT_PATCHEDAMT")->setAsFloat(kSettled);
    master.post();
    // PAY_PLUS and PAY_CHK are passed with no rows. The callback does its check on the connection
    // it is handed, and a non-empty refusal text becomes a SaveRefused exception.
    document::SaveBill(c, kind, master, {&sub, &plus, &chk}, QStringLiteral("N"), [&](db::Connection& within) {
        const QString refusal = finance::settlementChanged(within, core::SettleSide::Payment, number, documents);
        if (!refusal.isEmpty())
            throw document::SaveRefused(refusal);
    });
    return ms(t);
}

/// The same reads and writes by hand: the same load statement, then one transaction of the four
/// deletes, the header, every row and the same check read.
double bare(db::Connection& c, const QString& number)
{
    QElapsedTimer t;
    t.start();
    struct Row {
        QString number, flag, date;
        double total, surplus;
    };
    // Rows are copied out and the query is destroyed at the end of the block, before the writing
    // transaction begins.
    std::vector<Row> rows;
    {
        QStringList selects;
        for (const char* table : {"PURCHASE_MASTER", "PURCHASECOST_MASTER", "PURCHASEBK_MASTER", "PURCHASEDIS_MASTER"})
            selects << QStringLiteral("SELECT MASTERBILLID, FLAG, BILL_DATE, TOTAL_SURPLUS, SURPLUS FROM %1 WHERE "
                                      "SURPLUS <> 0 AND SUPP_CORP_ID = ? AND BILL_DATE BETWEEN ? AND ?")
                           .arg(QLatin1String(table));
        // The ordinals sort by BILL_DATE and then MASTERBILLID, so the rows that receive a patch
        // are the earliest ones.
        db::Query q(c, selects.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 3, 1"));
        for (int i = 0; i < 4; ++i) {
            // Each of the four selects takes three parameters, counted from 0 across the whole
            // union: the third table (i = 2) uses 6, 7 and 8.
            q.bind(i * 3, QString::fromLatin1(kSupplier));
            q.bind(i * 3 + 1, QString::fromLatin1(kFrom));
            q.bind(i * 3 + 2, QString::fromLatin1(kTo));
        }
        q.open();
        while (q.next())
            rows.push_back({q.asString(0), q.asString(1), q.asString(2), q.asFloat(3), q.asFloat(4)});
    }
    db::Transaction tr(c);
    // The number is new on every pass, so these find nothing to delete; they are here to match the
    // cost of the save.
    for (const char* table : {"PAY_MASTER", "PAY_SUB", "PAY_PLUS", "PAY_CHK"})
        c.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(QLatin1String(table)), {number});
    c.exec(QStringLiteral("INSERT INTO PAY_MASTER (MASTERBILLID, BILL_DATE, SUPP_CORP_ID, TOT_PATCHEDAMT, AGREE_YN) "
                          "VALUES (?, '2025/01/02', ?, ?, 'N')"),
           {number, QString::fromLatin1(kSupplier), double(kSettled)});
    db::Query insert(c, QStringLiteral("INSERT INTO PAY_SUB (MASTERBILLID, TRAN_FLAG, TRAN_BILLID, TRAN_DATE, "
                                       "TOTAL_SURPLUS, SURPLUS, PATCH_AMT, NEW_SURPLUS, FLAG_MARK) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'P')"));
    int n = 0;
    for (const Row& r : rows) {
        const double patch = n++ < kSettled ? 1 : 0;
        insert.bindAll({number, r.flag, r.number, r.date, r.total, r.surplus, patch, r.surplus - patch});
        insert.exec();
    }
    // The left join keeps a payment row even when its document is gone, and COALESCE then reads
    // its surplus as 0. It runs before the commit, so it sees the rows just inserted.
    db::Query check(c, QStringLiteral("SELECT S.TRAN_BILLID, D.MASTERBILLID, COALESCE(D.SURPLUS, 0) FROM PAY_SUB S "
                                      "LEFT JOIN PURCHASE_MASTER D ON D.MASTERBILLID = S.TRAN_BILLID "
                                      "WHERE S.MASTERBILLID = ? AND S.FLAG_MARK = 'P'"));
    check.bind(0, number);
    check.open();
    double sink = 0;
    while (check.next())
        sink += check.asFloat(2);
    tr.commit();
    // The sum feeds the result only so that the values read are used; it never gets near -1e300,
    // so nothing is added to the time.
    return ms(t) + (sink < -1e300 ? 1 : 0);
}

// Called after the pass's time has been taken. Without it, each pass would leave another 5,000
// rows in PAY_SUB and later passes would run against a larger table.
void remove(db::Connection& c, const QString& number)
{
    db::Transaction t(c);
    for (const char* table : {"PAY_MASTER", "PAY_SUB", "PAY_PLUS", "PAY_CHK"})
        c.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(QLatin1String(table)), {number});
    t.commit();
}

// Takes its own copy because sorting reorders it. An even count yields the upper of the two middle
// values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1 round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    // Payments are written to a copy inside the temporary directory, so dir must live as long as
    // path is in use.
    const QString path = benchdata::copyOf(benchdata::kept(QStringLiteral("settlement"), {}, fill), dir.path());
    std::vector<double> coldProgram, coldBare, warmProgram, warmBare;
    int serial = 0;
    for (int i = 0; i < rounds; ++i)
        for (int side = 0; side < 2; ++side) {
            // Alternates which side goes first: the program in round 0, the bare statements in
            // round 1.
            const bool form = (side + i) % 2 == 0;
            benchdata::dropFromSystemCache(path);
            db::Connection c(benchdata::paramsFor(path));
            // The first pass on the fresh connection counts as cold and the next three as warm, so
            // 3 rounds give each side 3 cold and 9 warm times.
            for (int w = 0; w < 4; ++w) {
                // The serial runs on across rounds and sides, so no payment number is used twice
                // in a run.
                const QString number = QStringLiteral("DABENCH%1").arg(++serial);
                const double spent = form ? program(c, number) : bare(c, number);
                remove(c, number);
                (w == 0 ? (form ? coldProgram : coldBare) : (form ? warmProgram : warmBare)).push_back(spent);
            }
        }
    const double cp = median(coldProgram), cb = median(coldBare), wp = median(warmProgram), wb = median(warmBare);
    std::printf("machine %s\n", qPrintable(benchdata::load()));
    std::printf("load %d open documents and save a payment settling %d of them (medians of %d rounds)\n", kDocuments,
                kSettled, rounds);
    std::printf("cold: program %.0f ms, bare statements %.0f ms, ratio %.2f\n", cp, cb, cp / cb);
    std::printf("warm: program %.0f ms, bare statements %.0f ms, ratio %.2f\n", wp, wb, wp / wb);
    // Either state can fail the run: a cold ratio of 1.8 with a warm one of 2.5 reports 2.5 and
    // exits with 1.
    const double ratio = std::max(cp / cb, wp / wb);
    std::printf("ratio program / bare statements (the worse of cold and warm): %.2f (target at most 2)\n", ratio);
    return ratio > 2 ? 1 : 0;
}

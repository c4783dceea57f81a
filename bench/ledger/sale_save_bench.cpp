// Saving a 20-line sale (master, lines, ledger rows through the triggers, add/deduct and point
// rows), against inserting the same rows with bare prepared statements, one transaction per sale,
// on the same database: three rounds of 100 saves a side, the sides taking turns going first, and
// the median of the rounds' ratios, so that a passing burst of the shared machine decides less.
#include "LedgerBench.h"
#include "ScaleData.h"

#include "core/document/DocumentKind.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Per side and per round: with three rounds each side needs 300 sales of its own.
constexpr int kSaves = 100;
constexpr int kRounds = 3;
constexpr double kTarget = 2;

// Table T with columns A and B gives INSERT INTO T(A,B) VALUES (?,?). The placeholders follow the
// order of the columns, so the values must be bound from the same list.
QString insertStatement(const QString& table, const QStringList& columns)
{
    return QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(','));
}

// Reads the set's current row. A column the set lacks yields an empty QVariant instead of being
// left out, so the later values keep their positions against the placeholders.
QVariantList values(const data::ClientDataSet& set, const QStringList& columns)
{
    QVariantList out;
    for (const QString& c : columns) {
        const data::Field* f = set.findField(c);
        out << (f ? f->value() : QVariant());
    }
    return out;
}

/// The rows of one sale as values ready to bind, ledger rows included.
struct BareSale {
    QVariantList master;
    // The two run in parallel: ledger[n] is the ledger row of lines[n], and runBare indexes both
    // with one counter.
    std::vector<QVariantList> lines, ledger;
    QVariantList plus, point;
};

// Turns a sale into plain values ahead of the timing, so that the bare side pays for no data set
// access while the clock runs.
BareSale bare(ledgerbench::Sale& s)
{
    const document::DocumentKind& k = document::saleKind();
    BareSale b;
    b.master = values(s.master, k.masterColumns);
    for (int i = 0; i < s.lines.recordCount(); ++i) {
        // values() and fieldByName() read the current row, so the scope has to stay open until
        // both lists are filled.
        data::ClientDataSet::RowScope row(s.lines, i);
        b.lines.push_back(values(s.lines, k.lineColumns));
        // These 23 values follow the column list of the PROD_CHGDATA insert in main; a change to
        // one needs the same change in the other. The figures are fixed, not looked up: 99 before
        // less 2 sold leaves 97, and at a cost of 10 the amounts go from 990 by 20 to 970.
        b.ledger.push_back({QStringLiteral("BC"),
                            QStringLiteral("銷貨單"),
                            s.master.fieldByName("MASTERBILLID")->value(),
                            QStringLiteral("2025/01/02"),
                            QStringLiteral("C01"),
                            QStringLiteral("A1"),
                            s.lines.fieldByName("KEYINTIME")->value(),
                            s.lines.fieldByName("PROD_ID")->value(),
                            -2.0,
                            0.0,
                            30.0,
                            -60.0,
                            -60.0,
                            2.0,
                            10.0,
                            20.0,
                            97.0,
                            10.0,
                            970.0,
                            99.0,
                            10.0,
                            990.0,
                            QStringLiteral("bench")});
    }
    {
        // Just one row of this set is taken for a sale, so row 0 has to exist.
        data::ClientDataSet::RowScope row(s.plus, 0);
        b.plus = values(s.plus, k.plusColumns);
    }
    // The 100 points are the same figure Sale::rows() hands to the save.
    b.point = {s.master.fieldByName("MASTERBILLID")->value(), QStringLiteral("C01"), 100.0, 0.0};
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::configureClient(dir.path());
    db::Connection c;
    if (!ledgerbench::createFilled(c, dir.path() + QStringLiteral("/sale.fdb"), 100000))
        return 1;
    const document::DocumentKind& k = document::saleKind();
    document::DocumentSettings settings;
    // With points on, the save has a point row to write, matching the one the bare side inserts.
    settings.pointOpen = true;

    // New sales for each side and round; the bare side gets the rows the save would write.
    auto saved = ledgerbench::sales(c, kSaves * kRounds, 1);
    // Both sides insert into the same database, so their numbers start far apart: 300 sales from 1
    // and 300 from 5001 do not meet.
    auto plain = ledgerbench::sales(c, kSaves * kRounds, 5001);
    std::vector<BareSale> rows;
    rows.reserve(plain.size());
    for (auto& s : plain)
        rows.push_back(bare(*s));

    // The five queries live through all rounds, so each sale only binds new values to them. Their
    // column lists are the ones bare() read the values with.
    db::Query master(c, insertStatement(k.masterTable(), k.masterColumns));
    db::Query line(c, insertStatement(k.detailTable(), k.lineColumns));
    db::Query ledger(c, QStringLiteral("INSERT INTO PROD_CHGDATA (FLAG_ID, FLAG, MASTERBILLID, BILL_DATE, CORP_ID, "
                                       "STOCK_ID, KEYINTIME, PROD_ID, QTY, GIVE_QTY, NET_PRICE, NET_AMT, COST_AMT, "
                                       "OUT_QTY, OUT_COST, OUT_AMT, END_QTY, END_COST, END_AMT, BEFORE_QTY, "
                                       "BEFORE_COST, BEFORE_AMT, WUID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    db::Query plus(c, insertStatement(k.plusTable(), k.plusColumns));
    db::Query point(c, QStringLiteral("INSERT INTO CUSTSALE_POINT (MASTERBILLID, CUST_CORP_ID, I_POINT, U_POINT) "
                                      "VALUES (?, ?, ?, ?)"));
    // Takes the sales from `from` up to but not including `to`. rows() is called inside the clock,
    // so its newUnlessStored() step counts towards the save.
    auto runSave = [&](int from, int to) {
        QElapsedTimer t;
        t.start();
        for (int i = from; i < to; ++i)
            document::SaveBill(c, saved[size_t(i)]->rows(), settings);
        return t.nsecsElapsed() / 1e6;
    };
    auto runBare = [&](int from, int to) {
        QElapsedTimer t;
        t.start();
        for (int i = from; i < to; ++i) {
            const BareSale& b = rows[size_t(i)];
            // One transaction holds the whole sale: a master, 20 lines with 20 ledger rows, a plus
            // row and a point row, 43 inserts before the commit.
            c.startTransaction();
            master.bindAll(b.master);
            master.exec();
            for (size_t n = 0; n < b.lines.size(); ++n) {
                line.bindAll(b.lines[n]);
                line.exec();
                ledger.bindAll(b.ledger[n]);
                ledger.exec();
            }
            plus.bindAll(b.plus);
            plus.exec();
            point.bindAll(b.point);
            point.exec();
            c.commit();
        }
        return t.nsecsElapsed() / 1e6;
    };
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        // Each round takes a fresh slice, 0 to 99, then 100 to 199, then 200 to 299, so no sale is
        // inserted twice.
        const int from = round * kSaves, to = from + kSaves;
        double saveMs = 0, bareMs = 0;
        // The first and third rounds start with the save, the second with the bare inserts.
        if (round % 2) {
            bareMs = runBare(from, to);
            saveMs = runSave(from, to);
        } else {
            saveMs = runSave(from, to);
            bareMs = runBare(from, to);
        }
        // Dividing within the round compares two runs made close together, under much the same
        // load.
        ratios.push_back(saveMs / bareMs);
        std::printf("round %d (%s): SaveBill %.2f ms a sale of %d lines, bare prepared inserts of the same rows "
                    "%.2f ms, ratio %.2f\n",
                    round + 1, qPrintable(benchdata::load()), saveMs / kSaves, ledgerbench::kLines, bareMs / kSaves,
                    ratios.back());
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    // With three rounds this is index 1, the middle ratio. An even kRounds would pick the upper of
    // the two middle ones.
    const double ratio = ratios[ratios.size() / 2];
    std::printf("%s; ratio SaveBill / bare inserts, median of %d rounds: %.2f (target at most %.0f)\n",
                qPrintable(benchdata::load()), kRounds, ratio, kTarget);
    // A ratio of exactly 2 still passes. Exit code 1 stands for a missed target as well as for a
    // failed set-up.
    return ratio <= kTarget ? 0 : 1;
}

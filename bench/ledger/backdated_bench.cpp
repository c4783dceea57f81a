// A 20-line goods receipt dated a year back on a ledger of 1,000,000 rows whose products each have
// thousands of later rows: the save chains every later row of its products again, in its own
// transaction. Against it, the bare UPDATE of the same later rows in one transaction.
#include "LedgerBench.h"
#include "ScaleData.h"

#include "core/document/DocumentKind.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 1000000;
// 10,000 rows a product over five years: a year back leaves about 2,000 later rows to each.
constexpr int kProducts = 100;
constexpr int kRounds = 5;
const char* const kDate = "2024/01/02";

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// The receipt's products: 20 of the 100, the same every round.
QString lineProduct(int line)
{
    return ledgerbench::prodId(line * 5);
}

/// Saves receipt `round` of 20 lines, each 5 units at a price of its own, and returns the milliseconds.
double saveReceipt(db::Connection& c, int round)
{
    const document::DocumentKind& kind = document::purchaseKind();
    data::Provider provider(&c);
    data::ClientDataSet master, lines;
    for (auto [set, table] : {std::pair{&master, kind.masterTable()}, std::pair{&lines, kind.detailTable()}}) {
        set->setProvider(&provider);
        set->setCommandText(QStringLiteral("SELECT FIRST 0 * FROM %1").arg(table));
        set->open();
    }
    const QString number = QStringLiteral("AC202401029%1").arg(round, 3, 10, QLatin1Char('0'));
    const QList<std::pair<QString, QString>> head = {
        {"MASTERBILLID", number},         {"BILL_DATE", kDate}, {"FLAG", kind.name},
        {"FLAG_ID", kind.kindCode},       {"STOCK_ID", "A1"},   {"SUPP_CORP_ID", "S01"},
        {"WUID", QStringLiteral("bench")}};
    master.append();
    for (const auto& [f, v] : head)
        master.fieldByName(f)->setAsString(v);
    master.post();
    for (int i = 0; i < ledgerbench::kLines; ++i) {
        lines.append();
        for (const auto& [f, v] : head)
            if (data::Field* field = lines.findField(f))
                field->setAsString(v);
        lines.fieldByName(QStringLiteral("KEYINTIME"))
            ->setAsString(QStringLiteral("240102-0900%1 000").arg(i, 2, 10, QLatin1Char('0')));
        for (const char* f : {"PROD_ID", "TEMPPRODID"})
            lines.fieldByName(QLatin1String(f))->setAsString(lineProduct(i));
        lines.fieldByName(QStringLiteral("QTY"))->setAsFloat(5);
        lines.fieldByName(QStringLiteral("PACK_QTY"))->setAsFloat(1);
        lines.fieldByName(QStringLiteral("NET_PRICE"))->setAsFloat(11 + round + i);
        lines.post();
    }
    QElapsedTimer t;
    t.start();
    document::DocumentRows rows{kind, master, lines, nullptr, QStringLiteral("N")};
    rows.isNew = true;
    document::SaveBill(c, rows, {});
    return t.nsecsElapsed() / 1e6;
}

/// Rewrites the figures the chain writes on the same products' rows after the receipt's date, in
/// one transaction, as bare prepared statements; returns the milliseconds and the rows written.
std::pair<double, int> bareUpdate(db::Connection& c, int round)
{
    db::Query q(c, QStringLiteral("UPDATE PROD_CHGDATA SET BEFORE_QTY = BEFORE_QTY + ?, BEFORE_COST = ?, "
                                  "BEFORE_AMT = BEFORE_QTY * ?, END_QTY = END_QTY + ?, END_COST = ?, "
                                  "END_AMT = END_QTY * ?, OUT_COST = ?, OUT_AMT = OUT_QTY * ? "
                                  "WHERE PROD_ID = ? AND BILL_DATE > ?"));
    q.prepare();
    QElapsedTimer t;
    t.start();
    int rows = 0;
    c.startTransaction();
    for (int i = 0; i < ledgerbench::kLines; ++i) {
        const double cost = 12 + round + i;
        q.bindAll({5.0, cost, cost, 5.0, cost, cost, cost, cost, lineProduct(i), QString::fromLatin1(kDate)});
        rows += q.exec();
    }
    c.commit();
    return {t.nsecsElapsed() / 1e6, rows};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString kept = benchdata::kept(QStringLiteral("ledger-1m-hot"), {},
                                         [](db::Connection& c) { ledgerbench::fillLedger(c, kRows, kProducts); });
    QTemporaryDir dir(benchdata::cacheDir() + QStringLiteral("/backdated-XXXXXX"));
    const QString path = benchdata::copyOf(kept, dir.path());
    std::vector<double> saves, bares;
    {
        db::Connection c(benchdata::paramsFor(path));
        c.exec(QStringLiteral("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S01', 'S01')"));
        // Both sides write every later row each round: the bare side leaves figures the save
        // corrects, the save leaves quantities the bare side moves again. A first save warms the
        // caches; the sides take turns going first.
        saveReceipt(c, 0);
        for (int round = 1; round <= kRounds; ++round) {
            double save = 0;
            std::pair<double, int> bare;
            if (round % 2) {
                save = saveReceipt(c, round);
                bare = bareUpdate(c, round);
            } else {
                bare = bareUpdate(c, round);
                save = saveReceipt(c, round);
            }
            saves.push_back(save);
            bares.push_back(bare.first);
            std::printf("round %d (%s): back-dated save %.0f ms, bare UPDATE of its %d later rows %.0f ms\n", round,
                        qPrintable(benchdata::load()), save, bare.second, bare.first);
            std::fflush(stdout);
        }
    }
    QFile::remove(path);
    const double ratio = median(saves) / median(bares);
    std::printf("ratio back-dated 20-line receipt save / bare UPDATE of the same later rows, medians of %d rounds,"
                " %d ledger rows (target at most 2): %.2f\n",
                kRounds, kRows, ratio);
    return ratio <= 2 ? 0 : 1;
}

// Payments and receipts stored through the bill save as their forms store them, in a seeded random
// sequence of new ones, re-saves and deletes with a failing statement injected at random steps, and
// by two clients on the private server settling the same documents at once: the books check (each
// document's open and paid amounts against its settlement rows) holds after every step.
#include "StoredSettlement.h"
#include "core/document/DocumentSave.h"
#include "finance/BooksCheck.h"
#include "finance/FrmPay.h"
#include "finance/rules/Settlement.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "support/TestDatabase.h"

#include <QRandomGenerator>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using data::ClientDataSet;
using testsupport::InjectedFailure;
using testsupport::StoredSettlement;

// One row of a payment or receipt to store. `mark` and the side together pick the document's table
// through settledTable, `document` is the MASTERBILLID in it, and `patch` is the amount settled,
// which is negative for a return whose SURPLUS is negative.
struct Settles {
    QString mark;
    QString document;
    double patch;
};

double number(db::Connection& c, const QString& sql, const QVariantList& values)
{
    return c.scalar(sql, values).toDouble();
}

/// Stores the payment (receipt) with these rows through the bill save and its check, each row
/// loaded with the document's open amount as it stands now plus what this one settled of it before.
void store(db::Connection& c, bool receipt, const QString& id, const std::vector<Settles>& rows)
{
    const core::SettleSide side = receipt ? core::SettleSide::Receipt : core::SettleSide::Payment;
    const document::BillKind& kind = receipt ? finance::recKind() : finance::payKind();
    StoredSettlement s(c, kind, id);
    ClientDataSet& m = s.master();
    // One call serves new documents and re-saves: an id with no stored master gets one appended,
    // an id that has one is put into edit and keeps its date and AGREE_YN.
    if (m.isEmpty()) {
        m.append();
        m.fieldByName("MASTERBILLID")->setAsString(id);
        m.fieldByName("BILL_DATE")->setAsString("2026/12/01");
        m.fieldByName("AGREE_YN")->setAsString("N");
    } else {
        m.edit();
    }
    double total = 0, due = 0;
    std::vector<finance::SettledDocument> documents;
    // A re-save may settle quite different documents than before, so the old rows all go and the
    // rows passed in are built afresh.
    while (!s.sub().isEmpty())
        s.sub().deleteRecord();
    for (const Settles& r : rows) {
        // The stored _SUB rows tell what this document settled before, since the rows in memory
        // are already deleted. Example: of a document of 107 this payment settled 40, so SURPLUS
        // is 67, own is 40 and loaded is 107; a patch of 50 now gives NEW_SURPLUS 57. Without own,
        // a re-save would find only 67 to settle. COALESCE covers a new document, whose SUM over
        // no rows is null.
        const double own =
            number(c,
                   QStringLiteral("SELECT COALESCE(SUM(PATCH_AMT), 0) FROM %1_SUB WHERE MASTERBILLID = ? "
                                  "AND TRAN_BILLID = ?")
                       .arg(kind.stem),
                   {id, r.document});
        const double loaded = own + number(c,
                                           QStringLiteral("SELECT SURPLUS FROM %1 WHERE MASTERBILLID = ?")
                                               .arg(finance::settledTable(side, r.mark)),
                                           {r.document});
        s.sub().append();
        s.sub().fieldByName("MASTERBILLID")->setAsString(id);
        s.sub().fieldByName("FLAG_MARK")->setAsString(r.mark);
        s.sub().fieldByName("TRAN_BILLID")->setAsString(r.document);
        s.sub().fieldByName("SURPLUS")->setAsFloat(loaded);
        s.sub().fieldByName("PATCH_AMT")->setAsFloat(r.patch);
        s.sub().fieldByName("NEW_SURPLUS")->setAsFloat(loaded - r.patch);
        s.sub().post();
        documents.push_back({r.mark, r.document, loaded, r.patch});
        total += r.patch;
        due += loaded;
    }
    m.fieldByName("TOT_PATCHEDAMT")->setAsFloat(total);
    m.fieldByName("TOT_NPAY")->setAsFloat(due);
    m.post();
    document::SaveBill(c, kind, m, {s.sets[1].get(), s.sets[2].get(), s.sets[3].get()}, "N",
                       [&](db::Connection& within) {
                           // The amounts loaded above are checked again inside the save, on the
                           // connection SaveBill hands over. A non-empty answer becomes
                           // SaveRefused, which both tests count apart from database errors.
                           const QString refusal = finance::settlementChanged(within, side, id, documents);
                           if (!refusal.isEmpty())
                               throw document::SaveRefused(refusal);
                       });
}

/// The delete of the forms: the document and every row of it in one transaction.
void remove(db::Connection& c, bool receipt, const QString& id)
{
    const QString stem = receipt ? "REC" : "PAY";
    // A DELETE that throws leaves this scope before the commit. The sequence test then asserts
    // that no transaction is open and that the books hold, so the four deletes must stand or fall
    // together.
    db::Transaction t(c);
    for (const char* suffix : {"_MASTER", "_SUB", "_PLUS", "_CHK"})
        c.exec(QStringLiteral("DELETE FROM %1%2 WHERE MASTERBILLID = ?").arg(stem, QLatin1String(suffix)), {id});
    t.commit();
}

void seedDocuments(db::Connection& c)
{
    struct Doc {
        const char* table;
        const char* party;
        const char* prefix;
        int count;
        bool returns;
    } const docs[] = {
        {"PURCHASE_MASTER", "SUPP_CORP", "P", 6, false},   {"PURCHASECOST_MASTER", "SUPP_CORP", "C", 2, false},
        {"PURCHASEBK_MASTER", "SUPP_CORP", "N", 3, true},  {"PURCHASEDIS_MASTER", "SUPP_CORP", "D", 2, true},
        {"CUSTSALE_MASTER", "CUST_CORP", "SP", 5, false},  {"CUSTSALEBK_MASTER", "CUST_CORP", "SN", 2, true},
        {"CUSTSALEDIS_MASTER", "CUST_CORP", "SD", 2, true}};
    for (const Doc& d : docs)
        for (int i = 1; i <= d.count; ++i) {
            // Document i is worth 100 * i + 7, so i = 2 gives 207. A return keeps TOTAL_SURPLUS
            // 207 but opens at SURPLUS -207. PAYED_AMT starts null, not 0, and the books check has
            // to accept that.
            const double total = 100.0 * i + 7;
            c.exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, %2_ID, TOTAL_SURPLUS, SURPLUS, PAYED_AMT) "
                                  "VALUES (?, 'X', ?, ?, NULL)")
                       .arg(QLatin1String(d.table), QLatin1String(d.party)),
                   {QStringLiteral("%1%2").arg(QLatin1String(d.prefix)).arg(i), total, d.returns ? -total : total});
        }
}

TEST(SettlementSequence, BooksHoldThroughPaymentsReceiptsResavesDeletesAndFailures)
{
    // Setting TALLYVO_SEED replays a sequence: a books failure prints its seed and step, and the
    // same seed draws the same operations, amounts and failing statements.
    const QByteArray given = qgetenv("TALLYVO_SEED");
    const unsigned seed = given.isEmpty() ? 20261215u : given.toUInt();
    db::Connection c(testsupport::embeddedParams(testsupport::upgradedDatabase("settlementsequence")));
    seedDocuments(c);
    ASSERT_TRUE(testsupport::booksFaults(c).isEmpty());
    QRandomGenerator random(seed);
    const QStringList paymentDocs{"P:P1", "P:P2", "P:P3", "P:P4", "P:P5", "P:P6", "C:C1",
                                  "C:C2", "N:N1", "N:N2", "N:N3", "D:D1", "D:D2"};
    const QStringList receiptDocs{"P:SP1", "P:SP2", "P:SP3", "P:SP4", "P:SP5", "N:SN1", "N:SN2", "D:SD1", "D:SD2"};
    QStringList stored[2];
    int failed = 0, refused = 0;
    for (int step = 1; step <= 400; ++step) {
        const bool receipt = random.bounded(2) == 1;
        QStringList& mine = stored[receipt];
        // 0 stores a new document, 1 re-saves one and 2 deletes one; with nothing stored on this
        // side only 0 is possible.
        const int op = mine.isEmpty() ? 0 : int(random.bounded(3));
        // A failing statement somewhere in the step.
        const int failAt = random.bounded(5) == 0 ? int(random.bounded(1, 12)) : 0;
        int statements = 0;
        // failAt is 0 in about four steps of five, otherwise 1 to 11, as the upper bound is
        // exclusive. A step that runs fewer statements than failAt goes through. The reads of the
        // open amounts below count as statements too.
        c.setBeforeStatement([&](const QString&) {
            if (failAt && ++statements == failAt)
                throw InjectedFailure();
        });
        const QString id = op == 0 ? QStringLiteral("%1%2").arg(receipt ? "DB" : "DA").arg(step)
                                   : mine.at(int(random.bounded(qsizetype(mine.size()))));
        try {
            if (op == 2) {
                remove(c, receipt, id);
                mine.removeAll(id);
            } else {
                std::vector<Settles> rows;
                for (const QString& doc : receipt ? receiptDocs : paymentDocs) {
                    if (random.bounded(3) != 0)
                        continue;
                    const QStringList parts = doc.split(':');
                    const QString table = finance::settledTable(
                        receipt ? core::SettleSide::Receipt : core::SettleSide::Payment, parts[0]);
                    const double open = number(
                        c, QStringLiteral("SELECT SURPLUS FROM %1 WHERE MASTERBILLID = ?").arg(table), {parts[1]});
                    // Takes 0 to 99 hundredths of the open amount, rounded to whole units: 207 at
                    // 37 gives 76.59, so 77. The result keeps the sign of the open amount and does
                    // not exceed it, so a lone clerk has no reason to be refused.
                    rows.push_back({parts[0], parts[1], std::round(open * random.bounded(100) / 100.0)});
                }
                store(c, receipt, id, rows);
                if (!mine.contains(id))
                    mine << id;
            }
        } catch (const InjectedFailure&) {
            ++failed;
        } catch (const db::Error& e) {
            // The injected failure can also arrive as a database error, known by its text; another
            // database error is a real one and ends the test.
            if (!QString(e.what()).contains("injected"))
                throw;
            ++failed;
        } catch (const document::SaveRefused&) {
            ++refused;
        }
        // Taken off before the checks, whose own statements must not fail. The hook also refers to
        // variables that end with this round of the loop.
        c.setBeforeStatement({});
        ASSERT_FALSE(c.inTransaction()) << "step " << step;
        const QStringList faults = testsupport::booksFaults(c);
        ASSERT_TRUE(faults.isEmpty()) << "seed " << seed << ", step " << step << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(refused, 0) << "one clerk alone never meets a changed document";
}

// Fifty attempts of 30 ask 1,500 of each document while 1,000 is open, so they cannot all be
// stored without passing the amount. Each client has a connection of its own, and both go for the
// same three documents in the same order.
TEST(SettlementSequence, TwoClientsSettlingTheSameDocumentsNeverSettleOnePastItsAmount)
{
    if (testsupport::serverHost().isEmpty())
        GTEST_SKIP() << "no private server in this run";
    const db::Params params = testsupport::serverParams(testsupport::upgradedDatabase("settlementrace"));
    db::Connection c(params);
    for (int i = 1; i <= 3; ++i)
        c.exec("INSERT INTO PURCHASE_MASTER (MASTERBILLID, SUPP_CORP_ID, TOTAL_SURPLUS, SURPLUS, PAYED_AMT) "
               "VALUES (?, 'X', 1000, 1000, 0)",
               {QStringLiteral("R%1").arg(i)});
    std::atomic<int> stored{0}, refused{0};
    std::exception_ptr failures[2];
    const auto clerk = [&](int who) {
        try {
            db::Connection own(params);
            for (int n = 0; n < 25; ++n) {
                std::vector<Settles> rows;
                for (int i = 1; i <= 3; ++i)
                    rows.push_back({"P", QStringLiteral("R%1").arg(i), 30});
                try {
                    store(own, false, QStringLiteral("DA%1-%2").arg(who).arg(n), rows);
                    ++stored;
                } catch (const document::SaveRefused&) {
                    ++refused;
                } catch (const db::Error& e) {
                    if (!e.inUse())
                        throw;
                    ++refused;
                }
            }
        } catch (...) {
            // An exception leaving a std::thread would end the process, so it is kept in the
            // client's own slot, which needs no lock, and asserted after both joins.
            failures[who] = std::current_exception();
        }
    };
    std::thread a(clerk, 0), b(clerk, 1);
    a.join();
    b.join();
    for (const std::exception_ptr& f : failures)
        ASSERT_FALSE(f);
    EXPECT_EQ(stored + refused, 50);
    EXPECT_BOOKS(c);
    // Each stored settlement took 30 from each document: with 20 stored, each must show 400 open.
    for (int i = 1; i <= 3; ++i)
        EXPECT_DOUBLE_EQ(
            number(c, "SELECT SURPLUS FROM PURCHASE_MASTER WHERE MASTERBILLID = ?", {QStringLiteral("R%1").arg(i)}),
            1000 - 30.0 * stored);
}

} // namespace

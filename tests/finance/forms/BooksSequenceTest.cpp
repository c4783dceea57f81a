// The books of every finance form at once: a seeded random sequence of saves, re-saves and deletes
// of payments and receipts with their cheques and the cheque export, the five cheque batches,
// the cheque registers and returns, bank rows and vouchers, each step stored as its form stores it
// and each step now and then failing at a random statement. The books check (vouchers balance,
// bank balances equal the reset, cheque states equal their rows, open amounts equal settlements)
// holds throughout. TALLYVO_SEED replays a run, TALLYVO_BOOKS_STEPS makes it longer.
#include "StoredSettlement.h"
#include "core/document/DocumentSave.h"
#include "finance/BooksCheck.h"
#include "finance/FrmPay.h"
#include "finance/rules/BankBalance.h"
#include "finance/rules/ChequeBatch.h"
#include "finance/rules/ChequeExport.h"
#include "finance/rules/Cheques.h"
#include "finance/rules/Settlement.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "support/TestDatabase.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <tuple>

namespace {

using data::ClientDataSet;
using testsupport::InjectedFailure;
using testsupport::StoredSettlement;
namespace batches = finance::batches;
namespace cheques = finance::cheques;
namespace chequeexport = finance::chequeexport;

// Each step draws one action and runs it against the connection, perhaps with a failure planted in
// it. The steps read the database afresh to decide what may be done, so a step that was rolled
// back needs no correction here beyond counters that may skip numbers.
class Books {
  public:
    Books(db::Connection& c, unsigned seed) : m_conn(c), m_rng(seed) {}

    /// One step; whether a failure was injected into it.
    bool step()
    {
        // Picks which writing statement fails, from the first to the eighth. Zero plants no
        // failure, since the count below is already 1 when it is first compared.
        m_failAt = chance(12) ? int(m_rng() % 8) + 1 : 0;
        m_seen = 0;
        // Runs before each statement and leaves reads uncounted. With m_failAt at 3, two writes go
        // through and the third is stopped before it reaches the database. A step with fewer
        // writes finishes undisturbed.
        m_conn.setBeforeStatement([this](const QString& sql) {
            if (sql.startsWith(QLatin1String("SELECT")))
                return;
            if (++m_seen == m_failAt)
                throw InjectedFailure();
        });
        try {
            // Out of 100: settlements 16, their removal 4, exports 10, batches 22, approvals 4,
            // new cheques 10, cheque deletes 4, returns 6, return deletes 4, bank rows 13 and
            // vouchers 7.
            const int pick = int(m_rng() % 100);
            if (pick < 16)
                settle();
            else if (pick < 20)
                removeSettlement();
            else if (pick < 30)
                exportCheques();
            else if (pick < 52)
                batch();
            else if (pick < 56)
                approveBatch();
            else if (pick < 66)
                registerCheque();
            else if (pick < 70)
                deleteCheque();
            else if (pick < 76)
                returnCheque();
            else if (pick < 80)
                deleteReturn();
            else if (pick < 93)
                bank();
            else
                voucher();
        } catch (const std::exception&) {
            // A refused or failed step; what it wrote went back with its transaction.
            if (m_conn.inTransaction())
                m_conn.rollback();
        }
        // Taken off after success and failure alike, so the checks between steps run without the
        // hook and cannot be stopped by it.
        m_conn.setBeforeStatement({});
        // Also true when the step ended before reaching the chosen statement. The caller then
        // checks the books once more than needed.
        return m_failAt > 0;
    }

  private:
    bool chance(int percent) { return int(m_rng() % 100) < percent; }
    QString pick(const char* prefix, int of)
    {
        // The numbers run from 0 to of - 1: pick("Q", 30) gives Q0 to Q29. Small ranges make steps
        // meet each other's rows, which is how re-saves and conflicts come about.
        return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(m_rng() % of);
    }
    // From 0.01 to 1000.00, so an amount is never zero.
    double amount() { return double(m_rng() % 100000 + 1) / 100.0; }
    bool stored(const QString& table, const QString& number)
    {
        // The table name goes into the statement as text while the number is bound. A scalar that
        // finds no row comes back as an invalid value, which reads as not stored.
        return m_conn.scalar(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE MASTERBILLID = ?").arg(table), {number})
            .isValid();
    }

    /// A payment or receipt stored new or again through the bill save: settlement rows on open
    /// documents and cheque rows (own cheques, and for a payment cheques in hand passed on).
    void settle()
    {
        const bool receipt = chance(50);
        const core::SettleSide side = receipt ? core::SettleSide::Receipt : core::SettleSide::Payment;
        const document::BillKind& kind = receipt ? finance::recKind() : finance::payKind();
        // Six numbers for each kind, so many draws hit a document that is already stored and save
        // it again.
        const QString id = pick(receipt ? "DB" : "DA", 6);
        StoredSettlement s(m_conn, kind, id);
        ClientDataSet& m = *s.sets[0];
        // An empty master means the number is not stored yet. Otherwise the loaded row is edited
        // and its header fields keep their values.
        if (m.isEmpty()) {
            m.append();
            m.fieldByName("MASTERBILLID")->setAsString(id);
            m.fieldByName("BILL_DATE")->setAsString("2026/12/01");
            m.fieldByName("PAY_DATE")->setAsString("2026/12/01");
            m.fieldByName(receipt ? "CUST_CORP_ID" : "SUPP_CORP_ID")->setAsString("X");
            m.fieldByName("AGREE_YN")->setAsString("N");
        } else {
            m.edit();
        }
        ClientDataSet& sub = *s.sets[1];
        // The old settlement rows are dropped and drawn anew, so a re-save may add, remove or
        // change documents. The loop ends because each delete shortens the set.
        while (!sub.isEmpty())
            sub.deleteRecord();
        std::vector<finance::SettledDocument> documents;
        double due = 0, settled = 0; // the footer's totals, as the form keeps them
        const char* const marks[] = {"P", "N"};
        for (int i = int(m_rng() % 3); i > 0; --i) {
            const QString mark = QString::fromLatin1(marks[m_rng() % 2]);
            // Gives P1 to P3 and N1 to N3 for a payment, SP1 to SP3 and SN1 to SN3 for a receipt.
            // These are the open documents the test stores at the start.
            const QString document = QStringLiteral("%1%2%3").arg(receipt ? "S" : "").arg(mark).arg(m_rng() % 3 + 1);
            // A document already drawn is skipped, so each one is settled by at most one row and
            // the save may hold fewer rows than were drawn.
            if (std::any_of(documents.begin(), documents.end(), [&](const auto& d) { return d.number == document; }))
                continue;
            // What this payment or receipt has already settled on the document, read from the
            // stored rows and not from the set emptied above.
            const double own = m_conn
                                   .scalar(QStringLiteral("SELECT COALESCE(SUM(PATCH_AMT), 0) FROM %1_SUB WHERE "
                                                          "MASTERBILLID = ? AND TRAN_BILLID = ?")
                                               .arg(kind.stem),
                                           {id, document})
                                   .toDouble();
            // The open amount as if this settlement did not exist yet. With 507 owed and 40
            // settled by the stored version, SURPLUS is 467, and adding the 40 back gives 507.
            // Without that, a re-save would count its own earlier settlement against itself.
            const double loaded = own + m_conn
                                            .scalar(QStringLiteral("SELECT SURPLUS FROM %1 WHERE MASTERBILLID = ?")
                                                        .arg(finance::settledTable(side, mark)),
                                                    {document})
                                            .toDouble();
            // Returns are open with a negative amount, so their settlement is negative too: -507
            // open gives -30, and 507 open gives 40. The minimum keeps a settlement from exceeding
            // what is open.
            const double patch = mark == QLatin1String("N") ? -std::min(-loaded, 30.0) : std::min(loaded, 40.0);
            sub.append();
            sub.fieldByName("MASTERBILLID")->setAsString(id);
            sub.fieldByName("FLAG_MARK")->setAsString(mark);
            sub.fieldByName("TRAN_BILLID")->setAsString(document);
            sub.fieldByName("SURPLUS")->setAsFloat(loaded);
            sub.fieldByName("PATCH_AMT")->setAsFloat(patch);
            sub.post();
            // Carries the same figures as the row just posted. The save passes this list to the
            // settlement rule, so the two must stay in step.
            documents.push_back({mark, document, loaded, patch});
            due += loaded;
            settled += patch;
        }
        // Returns lower both totals. P1 at 507 with N1 at -507 gives 0 due, and 40 with -30 gives
        // 10 settled.
        m.fieldByName("TOT_NPAY")->setAsFloat(due);
        m.fieldByName("TOT_PATCHEDAMT")->setAsFloat(settled);
        ClientDataSet& chk = *s.sets[3];
        while (!chk.isEmpty())
            chk.deleteRecord();
        for (int i = int(m_rng() % 3); i > 0; --i) {
            const bool passedOn = !receipt && chance(40);
            // A cheque passed on comes from the received numbers, R. A payment's own cheques use Q
            // and a receipt's use R, matching the prefixes that registerCheque gives the two
            // registers.
            QString number = passedOn ? pick("R", 30) : pick(receipt ? "R" : "Q", 30);
            // Only a cheque in hand can be passed on. A number that is not registered is judged by
            // the state of a default Stored.
            if (passedOn &&
                cheques::stored(m_conn, QStringLiteral("CHK_RCV"), number).value_or(cheques::Stored{}).state !=
                    cheques::kInHand)
                continue;
            chk.append();
            chk.fieldByName("MASTERBILLID")->setAsString(id);
            // The counter makes the key differ between the rows of one document, and documentOf
            // sorts the cheques by it.
            chk.fieldByName("KEYINTIME")->setAsString(QStringLiteral("2612010000%1").arg(i));
            // Class 2 marks a cheque passed on and class 1 the document's own. exportOf asks for
            // class 2 when it decides whether a new endorsement batch is needed.
            chk.fieldByName("CHK_CLASSNO")->setAsString(passedOn ? "2" : "1");
            chk.fieldByName("CHK_ID")->setAsString(number);
            chk.fieldByName("ACNT_ID")->setAsString("A1");
            chk.fieldByName("EXPDATE")->setAsString("2026/12/20");
            chk.fieldByName("AMT")->setAsFloat(amount());
            chk.post();
        }
        // Posted last, after the totals from the rows have been set, and before the save takes the
        // sets.
        m.post();
        // Its own cheques enter their register and its endorsed ones its batch in the save's transaction.
        document::SaveBill(m_conn, kind, m, {s.sets[1].get(), s.sets[2].get(), s.sets[3].get()}, "N",
                           [&](db::Connection& within) {
                               // An empty text means accepted. Each later rule runs only while
                               // nothing has refused, so the first refusal is the one reported.
                               QString refusal = finance::settlementChanged(within, side, id, documents);
                               // Read through m_conn, the connection the save was given, so it
                               // sees what the open transaction has written so far.
                               const chequeexport::Document d = documentOf(receipt, id);
                               if (refusal.isEmpty())
                                   refusal = chequeexport::writeWithSave(within, receipt ? "CHK_RCV" : "CHK_PAY", d);
                               // A receipt passes no cheques on, so the endorsement is written for
                               // payments alone.
                               if (refusal.isEmpty() && !receipt)
                                   refusal = chequeexport::writeEndorsementWithSave(within, d);
                               // The refusal has to leave as an exception for the save to be given
                               // up. step() catches it and treats it as a normal outcome.
                               if (!refusal.isEmpty())
                                   throw document::SaveRefused(refusal);
                           });
    }
    /// Deleted as the form deletes it: refused while one of its cheques has moved on, else its
    /// cheques and its endorsement batch leave the registers with it.
    void removeSettlement()
    {
        const bool receipt = chance(50);
        const QString stem = receipt ? "REC" : "PAY";
        const QString kindCode = receipt ? "DB" : "DA";
        const QString id = pick(receipt ? "DB" : "DA", 6);
        // Looked up before anything is deleted, since the number is needed both for the test below
        // and for emptying the batch afterwards.
        const QString batch = chequeexport::earlierBatch(m_conn, kindCode, id);
        // Either reason is enough to refuse: a cheque of its own that has moved on, or one in its
        // endorsement batch. Returning here leaves nothing to undo, as no transaction has been
        // started.
        if (chequeexport::earlierCheques(m_conn, receipt ? "CHK_RCV" : "CHK_PAY", kindCode, id).movedOn ||
            (!batch.isEmpty() && !batches::movedOn(m_conn, batches::endorsement(), batch).isEmpty()))
            return;
        // The document's four tables and the registers change together. If a statement fails in
        // between, the commit is not reached and cheques are not left behind without their
        // document.
        db::Transaction t(m_conn);
        for (const char* suffix : {"_MASTER", "_SUB", "_PLUS", "_CHK"})
            m_conn.exec(QStringLiteral("DELETE FROM %1%2 WHERE MASTERBILLID = ?").arg(stem, QLatin1String(suffix)),
                        {id});
        // The same document with an empty cheque list. Writing it takes out the cheques that were
        // there, while the number still tells whose they were.
        const chequeexport::Document none{kindCode, {{QStringLiteral("MASTERBILLID"), id}}, {}};
        if (receipt)
            chequeexport::writeReceived(m_conn, none);
        else
            chequeexport::writeIssued(m_conn, none);
        // The last argument is false because the batch already exists. In exportOf it is true when
        // a new number has just been given out.
        if (!batch.isEmpty())
            chequeexport::writeEndorsement(m_conn, none, batch, false);
        t.commit();
    }
    /// "聯結票據系統" answered Yes: whatever the form would refuse is left alone.
    void exportCheques() { exportOf(chance(50), pick(chance(50) ? "DB" : "DA", 6)); }
    /// The stored document as the export reads it.
    chequeexport::Document documentOf(bool receipt, const QString& id)
    {
        const QString stem = receipt ? "REC" : "PAY";
        chequeexport::Document d{receipt ? "DB" : "DA", {}, {}};
        db::Query master(m_conn, QStringLiteral("SELECT * FROM %1_MASTER WHERE MASTERBILLID = ?").arg(stem));
        master.bind(0, id);
        master.open();
        // Expects the master row to be there: exportOf checks that first, and settle calls this
        // from within the save of that document.
        master.next();
        for (int i = 0; i < master.columnCount(); ++i)
            d.master.insert(master.columns()[size_t(i)].name, master.value(i));
        db::Query rows(m_conn,
                       QStringLiteral("SELECT * FROM %1_CHK WHERE MASTERBILLID = ? ORDER BY KEYINTIME").arg(stem));
        rows.bind(0, id);
        rows.open();
        while (rows.next()) {
            QVariantMap row;
            for (int i = 0; i < rows.columnCount(); ++i)
                row.insert(rows.columns()[size_t(i)].name, rows.value(i));
            d.cheques.append(row);
        }
        return d;
    }
    void exportOf(bool receipt, const QString& id)
    {
        const QString stem = receipt ? "REC" : "PAY";
        // Without a stored master there is no document to read, so the draw ends here without
        // writing.
        if (!stored(stem + "_MASTER", id))
            return;
        const chequeexport::Document d = documentOf(receipt, id);
        if (receipt) {
            // Cheques that have moved on block the whole rewrite, so a register is not set back to
            // what the receipt says.
            if (!chequeexport::earlierCheques(m_conn, "CHK_RCV", d.kindCode, id).movedOn)
                chequeexport::writeReceived(m_conn, d);
            return;
        }
        const QString batch = chequeexport::earlierBatch(m_conn, d.kindCode, id);
        // Without an earlier batch, one is written if the document holds a class 2 cheque. With an
        // earlier one, it is rewritten as long as none of its cheques has moved on, even if the
        // document no longer holds such a cheque. A new number is taken only in the first case, so
        // a rewrite keeps its own.
        if (batch.isEmpty() ? d.has("2") : batches::movedOn(m_conn, batches::endorsement(), batch).isEmpty())
            chequeexport::writeEndorsement(m_conn, d, batch.isEmpty() ? QStringLiteral("FI%1").arg(++m_next) : batch,
                                           batch.isEmpty());
        // Judged apart from the batch above: an endorsed cheque that has moved on does not keep
        // the payment's own cheques from being exported.
        if (!chequeexport::earlierCheques(m_conn, "CHK_PAY", d.kindCode, id).movedOn)
            chequeexport::writeIssued(m_conn, d);
    }

    const batches::BatchKind& someKind() { return *batches::kinds()[m_rng() % batches::kinds().size()]; }
    /// A batch saved new or again with some of its cheques kept and some in its kind's state added,
    /// or deleted when the form would let it be.
    void batch()
    {
        const batches::BatchKind& kind = someKind();
        // Four numbers for each kind, so batches are soon saved again rather than new.
        const QString number = QStringLiteral("%1-%2").arg(kind.stem).arg(m_rng() % 4);
        const bool isStored = stored(kind.masterTable(), number);
        // About a quarter of the draws that hit a stored batch try to delete it. The rest save it
        // again.
        if (isStored && chance(25)) {
            // In three of ten deletes a voucher for the batch is stored first and its number
            // handed to the delete. A batch with a cheque that has moved on is left alone.
            if (batches::movedOn(m_conn, kind, number).isEmpty())
                batches::deleteBatch(m_conn, kind, number, chance(30) ? voucherOf(kind, number) : QString());
            return;
        }
        const QString account = chance(80) ? QStringLiteral("A1") : QStringLiteral("A2");
        batches::Batch b{number,
                         {{QStringLiteral("BILL_DATE"), QStringLiteral("2026/12/01")},
                          {QStringLiteral("ACNT_ID"), account},
                          {QStringLiteral("IN_CURR_AMT"), amount()}},
                         {}};
        db::Query mine(m_conn,
                       QStringLiteral("SELECT CHK_ID, AMT FROM %1 WHERE MASTERBILLID = ?").arg(kind.lineTable()));
        mine.bind(0, number);
        mine.open();
        // Each stored line stays with a chance of 80 in 100, so a re-save usually drops some
        // cheques. For a number not stored yet the query is empty and nothing is carried over.
        while (mine.next())
            if (!chance(20))
                b.lines.append({mine.asString(0),
                                {{QStringLiteral("AMT"), mine.value(1)}, {QStringLiteral("CURR_AMT"), mine.value(1)}}});
        // The kind's register decides the prefix to draw from, Q for CHK_PAY and R for the other.
        const bool issued = kind.chequeTable == QLatin1String("CHK_PAY");
        for (int i = 0; i < 3; ++i) {
            const QString n = pick(issued ? "Q" : "R", 30);
            const auto cheque = cheques::stored(m_conn, kind.chequeTable, n);
            // Takes a cheque only if it is registered and in the state this kind accepts. Two
            // draws may give the same number, which makes a double line and so another refused
            // batch.
            if (cheque && cheque->state == kind.accepts && !chance(5))
                b.lines.append({n, {{QStringLiteral("AMT"), 10.0}, {QStringLiteral("CURR_AMT"), 10.0}}});
        }
        // Now and then a line twice or none at all: both refused.
        if (chance(3) && !b.lines.isEmpty())
            b.lines.append(b.lines.first());
        // The last argument tells the save whether the batch is new. It rests on the lookup at the
        // start, and nothing in between changes the batch.
        batches::saveBatch(m_conn, kind, b, !isStored);
        // Counted after the save returns, so a save that threw is left out and the final check
        // sees kinds that truly got through.
        ++m_batchSaves[kind.stem];
    }
    QString voucherOf(const batches::BatchKind& kind, const QString& number)
    {
        // The prefix VB keeps these numbers apart from V0 to V4, which voucher() deletes and
        // rewrites. Both totals are zero and no detail rows are added, so the voucher balances.
        QString id = QStringLiteral("VB%1").arg(++m_next);
        m_conn.exec(QStringLiteral("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID, D_TAMT, "
                                   "C_TAMT) VALUES (?, ?, ?, 0, 0)"),
                    {id, kind.stem, number});
        return id;
    }
    void approveBatch()
    {
        const batches::BatchKind& kind = someKind();
        // The number is drawn without looking whether such a batch is stored, so this also
        // exercises approval of a missing one.
        batches::toggleApproval(m_conn, kind, QStringLiteral("%1-%2").arg(kind.stem).arg(m_rng() % 4));
    }
    void registerCheque()
    {
        const bool issued = chance(40);
        const QString table = issued ? QStringLiteral("CHK_PAY") : QStringLiteral("CHK_RCV");
        const QString n = pick(issued ? "Q" : "R", 30);
        // Skips a number already in the register, whatever state it is in, so an existing cheque
        // is not disturbed.
        if (cheques::stored(m_conn, table, n))
            return;
        // The amount of 10 matches what batch() gives for a cheque it adds.
        m_conn.exec(QStringLiteral("INSERT INTO %1 (CHK_ID, CHK_TYPE, AGREE_YN, AMT, CURR_AMT, ACNT_ID, ADVDATE) "
                                   "VALUES (?, '0', 'N', ?, ?, 'A1', '2026/11/30')")
                        .arg(table),
                    {n, 10.0, 10.0});
    }
    /// As the register's form deletes: not a cheque a payment or receipt holds.
    void deleteCheque()
    {
        const bool issued = chance(40);
        const QString table = issued ? QStringLiteral("CHK_PAY") : QStringLiteral("CHK_RCV");
        const QString number = pick(issued ? "Q" : "R", 30);
        // A cheque held by a payment or receipt would otherwise vanish from the register while its
        // document still lists it.
        if (chequeexport::holdingDocument(m_conn, table, number).isEmpty())
            cheques::deleteRow(m_conn, table, number, {}, false);
    }
    void returnCheque()
    {
        const QString n = pick("R", 30);
        const auto cheque = cheques::stored(m_conn, QStringLiteral("CHK_RCV"), n);
        // The first test must come first, as the state can be read only from a cheque that was
        // found. A cheque with a return row already stored is not returned twice.
        if (!cheque || !cheques::moveOf(QStringLiteral("CHK_RCVBK"))->accept(cheque->state) ||
            cheques::stored(m_conn, QStringLiteral("CHK_RCVBK"), n))
            return;
        // Type and amount are copied from the register within the statement, so the return carries
        // the cheque's own values.
        m_conn.exec(QStringLiteral("INSERT INTO CHK_RCVBK (CHK_ID, CHK_TYPE, AGREE_YN, AMT) SELECT CHK_ID, CHK_TYPE, "
                                   "'N', AMT FROM CHK_RCV WHERE CHK_ID = ?"),
                    {n});
    }
    void deleteReturn() { cheques::deleteRow(m_conn, QStringLiteral("CHK_RCVBK"), pick("R", 30), {}, false); }
    /// A deposit, remittance or transfer stored, stored again or deleted, or an account's reset.
    void bank()
    {
        const char* const tables[] = {"BANK_CASH", "BANK_IO", "BANK_TRAN"};
        const QString table = QString::fromLatin1(tables[m_rng() % 3]);
        // Eight keys for each table, so new rows often replace earlier ones.
        const QString key = QStringLiteral("B%1").arg(m_rng() % 8);
        const bool transfer = table == QLatin1String("BANK_TRAN");
        // 0 resets an account, 1 to 3 only delete, and 4 to 9 delete and store anew: one, three
        // and six draws in ten.
        const int what = int(m_rng() % 10);
        if (what == 0) {
            finance::resetBankBalance(m_conn, chance(50) ? QStringLiteral("A1") : QStringLiteral("A2"));
            return;
        }
        // The delete and the insert belong together. A failure between them must bring the old row
        // back along with its effect on the balance.
        db::Transaction t(m_conn);
        m_conn.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(table), {key});
        if (what > 3) {
            // A transfer runs from A1 to A2 with the two amounts drawn separately, so what leaves
            // one account need not equal what reaches the other. Deposits and remittances touch A1
            // alone.
            if (transfer)
                m_conn.exec("INSERT INTO BANK_TRAN (MASTERBILLID, OUT_ACNT_ID, IN_ACNT_ID, OUT_CURR_AMT, OUT_COST, "
                            "IN_CURR_AMT) VALUES (?, 'A1', 'A2', ?, 0, ?)",
                            {key, amount(), amount()});
            else
                m_conn.exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, ACNT_ID, CASH_ETYPE, MONEY_ID, CURR_AMT, "
                                           "CASH_COST, AGREE_YN) VALUES (?, 'A1', ?, 'NTD', ?, 0, 'N')")
                                .arg(table),
                            {key, chance(50) ? QStringLiteral("0") : QStringLiteral("1"), amount()});
        }
        t.commit();
    }
    /// A voucher saved whole again, or deleted.
    void voucher()
    {
        const QString id = pick("V", 5);
        const double a = amount();
        db::Transaction t(m_conn);
        m_conn.exec("DELETE FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?", {id});
        m_conn.exec("DELETE FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?", {id});
        // Seven times in ten the voucher is written anew. Otherwise the deletes above stand and
        // the step is a plain removal.
        if (!chance(30)) {
            // One amount fills both totals, the debit line and the credit line. With 12.34, both
            // sides come to 12.34, so the voucher balances if all three rows are stored, and a
            // lost row would show up in the check.
            m_conn.exec("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, D_TAMT, C_TAMT) VALUES (?, ?, ?)",
                        {id, a, a});
            m_conn.exec("INSERT INTO ACCOUNTVOUCHER_DETAIL (MASTERBILLID, KEYINTIME, ACCOUNT_ID, CORD_NO, CORD_NAME, "
                        "D_AMT, C_AMT, AMOUNT, R_AMOUNT) VALUES (?, '1', '1101', '1', '借', ?, 0, ?, ?)",
                        {id, a, a, a});
            m_conn.exec("INSERT INTO ACCOUNTVOUCHER_DETAIL (MASTERBILLID, KEYINTIME, ACCOUNT_ID, CORD_NO, CORD_NAME, "
                        "D_AMT, C_AMT, AMOUNT, R_AMOUNT) VALUES (?, '2', '4101', '2', '貸', 0, ?, ?, ?)",
                        {id, a, a, a});
        }
        t.commit();
    }

    // Held by reference, so the connection must outlive this object.
    db::Connection& m_conn;
    std::mt19937 m_rng;
    int m_failAt = 0;
    int m_seen = 0;
    // Shared by the batch numbers FI and the voucher numbers VB. It is not set back when a step
    // fails, so numbers may be skipped but are not reused.
    int m_next = 0;

  public:
    /// Batches stored by kind.
    std::map<QString, int> m_batchSaves;
};

constexpr int kParts = 4;
class BooksSequence : public ::testing::TestWithParam<int> {};

TEST_P(BooksSequence, EveryFinanceSaveResaveAndDeleteKeepsTheBooks)
{
    const unsigned seed = testsupport::sequenceSeed(GetParam());
    const int steps = testsupport::sequenceSteps("TALLYVO_BOOKS_STEPS", 10000, kParts);
    // Each part has a database named after its parameter, so parts running side by side do not
    // touch each other's books.
    db::Connection c(
        testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("bookssequence%1").arg(GetParam()))));
    c.exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, BEFORE_AMT, NOW_AMT) VALUES ('A1', 1000, 1000)");
    c.exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, BEFORE_AMT, NOW_AMT) VALUES ('A2', 0, 0)");
    // The prefixes are the ones settle() builds its document numbers from. A change on one side
    // has to be made on the other.
    for (const auto& [table, party, prefix, returns] : {std::tuple{"PURCHASE_MASTER", "SUPP_CORP", "P", false},
                                                        std::tuple{"PURCHASEBK_MASTER", "SUPP_CORP", "N", true},
                                                        std::tuple{"CUSTSALE_MASTER", "CUST_CORP", "SP", false},
                                                        std::tuple{"CUSTSALEBK_MASTER", "CUST_CORP", "SN", true}})
        for (int i = 1; i <= 3; ++i) {
            // Gives 507, 1007 and 1507. For a return the open amount is stored negative while the
            // total stays positive, so N1 holds 507 and -507.
            const double total = 500.0 * i + 7;
            c.exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, %2_ID, TOTAL_SURPLUS, SURPLUS, PAYED_AMT) VALUES (?, "
                                  "'X', ?, ?, 0)")
                       .arg(QLatin1String(table), QLatin1String(party)),
                   {QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i), total, returns ? -total : total});
        }
    // Faults present before the first step would otherwise be blamed on the sequence.
    ASSERT_TRUE(testsupport::booksFaults(c).isEmpty());

    Books books(c, seed);
    // The step stands first in the condition, so it runs whether or not a check follows. A step
    // with no failure planted, such as 37, waits for the check at 40.
    for (int step = 1; step <= steps; ++step) {
        // Every step that failed somewhere, and every tenth, is checked at once.
        if (!books.step() && step % 10 != 0 && step != steps)
            continue;
        const QStringList faults = testsupport::booksFaults(c);
        // A fault found at a tenth step may come from any step since the last check. If 30 was
        // checked last, a report at 40 points to 31 through 40.
        ASSERT_TRUE(faults.isEmpty()) << "seed " << seed << ", step " << step << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
    }
    // Each step has to end its own transaction. One still open here would mean a commit or
    // rollback was missed.
    EXPECT_FALSE(c.inTransaction());
    // The sequence reached what it is for.
    for (const batches::BatchKind* kind : batches::kinds())
        EXPECT_GT(books.m_batchSaves[kind->stem], 0) << kind->stem.toStdString();
    // Rows in these tables show that settlements of both sides and returns were really stored and
    // not just refused.
    for (const char* table : {"PAY_SUB", "REC_SUB", "CHK_RCVBK"})
        EXPECT_GT(c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 0) << table;
    // Counts cheques whose source is a payment or a receipt, which come from the export and not
    // from registerCheque. Either register is enough.
    EXPECT_GT(c.scalar("SELECT COUNT(*) FROM CHK_PAY WHERE SOURCE_TYPE = 'DA'").toInt() +
                  c.scalar("SELECT COUNT(*) FROM CHK_RCV WHERE SOURCE_TYPE = 'DB'").toInt(),
              0);
}
// Runs the test for parameters 0 to 3, one for each part.
INSTANTIATE_TEST_SUITE_P(Parts, BooksSequence, ::testing::Range(0, kParts));

} // namespace

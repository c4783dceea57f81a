// Cheque rules without a window: the next number of a cheque book, the state moves of return rows
// done by the database, the one-row-per-number keys, and a long seeded sequence of registrations,
// approvals, collections, returns and deletions, some failing half-way, with the books checked
// after every step. TALLYVO_SEED replays a run, TALLYVO_CHEQUE_STEPS makes it longer.
#include "finance/BooksCheck.h"
#include "finance/rules/ChequeBatch.h"
#include "finance/rules/Cheques.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "support/TestDatabase.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

namespace cheques = finance::cheques;
namespace batches = finance::batches;

// One database serves the whole suite, with no account set up in advance. Each test stores what it
// needs and deletes it again, so that the next one starts from empty registers and the books agree
// at TearDown.
class ChequeRules : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        conn =
            std::make_unique<db::Connection>(testsupport::embeddedParams(testsupport::upgradedDatabase("chequerules")));
    }
    static void TearDownTestSuite() { conn.reset(); }
    void TearDown() override { EXPECT_BOOKS(*conn); }
    static void exec(const QString& sql, const QVariantList& values = {}) { conn->exec(sql, values); }
    static QString state(const char* table, const QString& number)
    {
        return conn
            ->scalar(QStringLiteral("SELECT CHK_TYPE FROM %1 WHERE CHK_ID = ?").arg(QLatin1String(table)), {number})
            .toString();
    }
    /// One row as "v1,v2,...".
    static QString row(const char* sql)
    {
        db::Query q(*conn, QString::fromLatin1(sql));
        q.open();
        QStringList values;
        // A null column leaves an empty place, so a cheque at state 0 with three cleared columns
        // reads 0 followed by three commas. Without a row the result is empty.
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                values << q.asString(i);
        return values.join(QLatin1Char(','));
    }
    static inline std::unique_ptr<db::Connection> conn;
};

TEST_F(ChequeRules, TheNextNumberComesFromTheAccountsOwnBook)
{
    // One of number and refusal is filled in each case and the other is empty, so a proposal must
    // never carry both.
    struct Case {
        const char* why;
        const char* lead;
        const char* first;
        const char* last;
        int length;
        std::vector<std::pair<const char*, const char*>> issued; ///< number, account
        const char* number;
        const char* refusal;
    };
    // A number is the lead code followed by the running digits. In the case passed over, K1's
    // highest is 3; 4 belongs to K2, so 5 is given, and K2's 9 does not pull the count up to 10.
    // In the case after it, 8 is K1's and 9 and 10 are K2's, so the count reaches 11, past the
    // end. Z0999 counts as 999 within 1 to 1000; compared as text, 0999 would sort before the
    // book's first number, 1.
    const Case cases[] = {
        {"a new book starts at its first number", "AB12345", "001", "050", 10, {}, "AB12345001", ""},
        {"counts on from the highest issued", "AB12345", "001", "050", 10, {{"AB12345049", "K1"}}, "AB12345050", ""},
        {"the last number is given, none after it",
         "AB12345",
         "001",
         "050",
         10,
         {{"AB12345050", "K1"}},
         "",
         "支票號碼已開立完畢!"},
        {"four running digits", "KA003", "0001", "0010", 9, {{"KA0030007", "K1"}}, "KA0030008", ""},
        {"a nine-long book names the number past its end",
         "KA003",
         "0001",
         "0010",
         9,
         {{"KA0030010", "K1"}},
         "",
         "KA0030011支票號碼已開立完畢!"},
        // Another account's cheque of the same lead code is never proposed again, nor counted on from.
        {"another account's number is passed over",
         "KA003",
         "0001",
         "0010",
         9,
         {{"KA0030003", "K1"}, {"KA0030004", "K2"}, {"KA0030009", "K2"}},
         "KA0030005",
         ""},
        {"another account's numbers up to the end",
         "KA003",
         "0001",
         "0010",
         9,
         {{"KA0030008", "K1"}, {"KA0030009", "K2"}, {"KA0030010", "K2"}},
         "",
         "KA0030011支票號碼已開立完畢!"},
        {"a number outside the book is not the book's",
         "AB12345",
         "001",
         "050",
         10,
         {{"AB12345900", "K1"}},
         "AB12345001",
         ""},
        {"books of other lengths count as well", "Q", "00001", "99999", 6, {{"Q00099", "K1"}}, "Q00100", ""},
        {"the running number is compared as a number", "Z", "1", "1000", 5, {{"Z0999", "K1"}}, "Z1000", ""},
        {"no lead code", "", "001", "050", 10, {}, "", "請輸入票號前導碼"},
    };
    for (const Case& c : cases) {
        // Cheques of the last case would count as issued in this one, so both tables start afresh.
        exec("DELETE FROM CHK_PAY");
        exec("DELETE FROM BANK_ACCOUNT WHERE ACNT_ID IN ('K1', 'K2')");
        // Both accounts get the same book, which is what lets K2 hold numbers that K1 would
        // otherwise be offered next.
        for (const char* account : {"K1", "K2"})
            exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, NOW_AMT, PAGE_LEADCODE, PAGE_INICODE, PAGE_ENDCODE, PAGE_LENGTH) "
                 "VALUES (?, 0, ?, ?, ?, ?)",
                 {QString::fromLatin1(account), QString::fromLatin1(c.lead), QString::fromLatin1(c.first),
                  QString::fromLatin1(c.last), c.length});
        for (const auto& [number, account] : c.issued)
            exec("INSERT INTO CHK_PAY (CHK_ID, ACNT_ID, CHK_TYPE) VALUES (?, ?, '0')",
                 {QString::fromLatin1(number), QString::fromLatin1(account)});
        const cheques::Proposal p = cheques::nextChequeNumber(*conn, QStringLiteral("K1"));
        EXPECT_EQ(p.number, QString::fromLatin1(c.number)) << c.why;
        EXPECT_EQ(p.refusal, QString::fromUtf8(c.refusal)) << c.why;
    }
    // No account is answered like an account without a lead code, not with an error.
    EXPECT_EQ(cheques::nextChequeNumber(*conn, QString()).refusal, QStringLiteral("請輸入票號前導碼"));
    exec("DELETE FROM CHK_PAY");
    exec("DELETE FROM BANK_ACCOUNT WHERE ACNT_ID IN ('K1', 'K2')");
}

TEST_F(ChequeRules, AReturnRowShowsReturnedAndItsDeleteGivesTheStateBack)
{
    // Each state a return accepts, with the batch row that put the cheque there.
    const std::pair<const char*, const char*> states[] = {
        {"0", nullptr}, {"1", "CHKRAGT_DETAIL"}, {"3", "CHKRCHG_DETAIL"}, {"4", "CHKRDIS_DETAIL"}};
    for (const auto& [from, batch] : states) {
        const QString number = QStringLiteral("T-%1").arg(QLatin1String(from));
        // The cheque is registered at 0 whatever state is tested; the batch line below then moves
        // it, so the state is reached as in real use.
        exec("INSERT INTO CHK_RCV (CHK_ID, CHK_TYPE, AGREE_YN) VALUES (?, '0', 'N')", {number});
        // A discount line also records the state its cheque had before, so its insert gets one
        // more column and the value 0.
        const bool discount = batch && QLatin1String(batch) == QLatin1String("CHKRDIS_DETAIL");
        if (batch)
            exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, CHK_ID%2) VALUES ('B', ?%3)")
                     .arg(QLatin1String(batch), discount ? QStringLiteral(", OLD_CHKTYPE") : QString(),
                          discount ? QStringLiteral(", '0'") : QString()),
                 {number});
        EXPECT_EQ(state("CHK_RCV", number), QString::fromLatin1(from));
        EXPECT_TRUE(cheques::moveOf("CHK_RCVBK")->accept(QString::fromLatin1(from)));
        // The return row carries the state the cheque had, the only trace of it once the cheque
        // itself shows 5.
        exec("INSERT INTO CHK_RCVBK (CHK_ID, CHK_TYPE, AGREE_YN) VALUES (?, ?, 'N')",
             {number, QString::fromLatin1(from)});
        EXPECT_EQ(state("CHK_RCV", number), QStringLiteral("5")) << from;
        // An update of some other column must not run the state move a second time or undo it.
        exec("UPDATE CHK_RCVBK SET REMARK = 'x' WHERE CHK_ID = ?", {number});
        EXPECT_EQ(state("CHK_RCV", number), QStringLiteral("5")) << from;
        EXPECT_BOOKS(*conn);
        exec("DELETE FROM CHK_RCVBK WHERE CHK_ID = ?", {number});
        EXPECT_EQ(state("CHK_RCV", number), QString::fromLatin1(from));
        // Only after the return row is gone: while the cheque shows 5 it has moved on from its
        // batch line, and the database would refuse this delete.
        if (batch)
            exec(QStringLiteral("DELETE FROM %1 WHERE CHK_ID = ?").arg(QLatin1String(batch)), {number});
        exec("DELETE FROM CHK_RCV WHERE CHK_ID = ?", {number});
    }
    // A cashed cheque can no longer be returned, nor can one that is returned already.
    EXPECT_FALSE(cheques::moveOf("CHK_RCVBK")->accept(cheques::kCashed));
    EXPECT_FALSE(cheques::moveOf("CHK_RCVBK")->accept(cheques::kReturned));
}

TEST_F(ChequeRules, BatchLinesMoveTheirChequesAndTheDatabaseRefusesWhatTheyCannotTake)
{
    exec("INSERT INTO CHK_RCV (CHK_ID, CHK_TYPE) VALUES ('M-1', '0')");
    exec("INSERT INTO CHK_PAY (CHK_ID, CHK_TYPE) VALUES ('M-2', '0')");
    // The master row comes first, because the line has no date of its own: the TRNDATE expected on
    // the cheque is the master's BILL_DATE.
    exec("INSERT INTO CHKRAGT_MASTER (MASTERBILLID, BILL_DATE, ACNT_ID) VALUES ('G9', '2026/02/01', 'A1')");
    exec("INSERT INTO CHKRAGT_DETAIL (MASTERBILLID, CHK_ID, ACNT_ID) VALUES ('G9', 'M-1', 'A1')");
    EXPECT_EQ(row("SELECT CHK_TYPE, TRNACNT_ID, TRNDATE FROM CHK_RCV WHERE CHK_ID = 'M-1'"),
              QStringLiteral("1,A1,2026/02/01"));
    // A cashing line brings its own date, which becomes the cheque's CHKCASH_DATE. It takes the
    // cheque from 1 to 2, so the collection line has to be there first.
    exec("INSERT INTO CHKRCSH_DETAIL (MASTERBILLID, CHK_ID, BILL_DATE) VALUES ('L9', 'M-1', '2026/03/01')");
    EXPECT_EQ(row("SELECT CHK_TYPE, CHKCASH_DATE FROM CHK_RCV WHERE CHK_ID = 'M-1'"), QStringLiteral("2,2026/03/01"));
    // Issued cheques have no collection step; this line takes M-2 straight from 0 to 2.
    exec("INSERT INTO CHKPCSH_DETAIL (MASTERBILLID, CHK_ID) VALUES ('J9', 'M-2')");
    EXPECT_EQ(state("CHK_PAY", "M-2"), QStringLiteral("2"));
    // Each statement a form must not get through: the cheque is not in the state the row takes, or
    // has moved on from the one it gave.
    const char* const refused[] = {
        "INSERT INTO CHKRCHG_DETAIL (MASTERBILLID, CHK_ID) VALUES ('H9', 'M-1')",
        "INSERT INTO CHKRDIS_DETAIL (MASTERBILLID, CHK_ID, OLD_CHKTYPE) VALUES ('D9', 'M-1', '0')",
        "INSERT INTO CHKRAGT_DETAIL (MASTERBILLID, CHK_ID) VALUES ('G8', 'NONE')",
        "INSERT INTO CHK_RCVBK (CHK_ID, CHK_TYPE) VALUES ('M-1', '2')",
        "INSERT INTO CHKPCSH_DETAIL (MASTERBILLID, CHK_ID) VALUES ('J8', 'M-2')",
        "DELETE FROM CHKRAGT_DETAIL WHERE CHK_ID = 'M-1'",
        "UPDATE CHKRCSH_DETAIL SET CHK_ID = 'M-3' WHERE CHK_ID = 'M-1'",
    };
    // Both cheques stand at 2 here. The endorsement and the discount want 0, a return does not
    // take 2, M-2 is cashed already, and NONE is in no register. The last two would delete the
    // collection line under a cashed cheque and turn a cashing line over to another cheque.
    for (const char* sql : refused)
        EXPECT_THROW(exec(QString::fromLatin1(sql)), db::Error) << sql;
    // A line may still be changed as long as its cheque number stays the same.
    exec("UPDATE CHKRCSH_DETAIL SET REMARK = 'ok' WHERE CHK_ID = 'M-1'");
    // Taken back in order, each removal undoes its own insert.
    exec("DELETE FROM CHKRCSH_DETAIL WHERE CHK_ID = 'M-1'");
    // Works only after the cashing line is gone and the cheque is back at 1; the other way round
    // is among the refused statements above.
    exec("DELETE FROM CHKRAGT_DETAIL WHERE CHK_ID = 'M-1'");
    exec("DELETE FROM CHKPCSH_DETAIL WHERE CHK_ID = 'M-2'");
    // Account and both dates are cleared along with the state, so no trace of the batches stays on
    // the cheque.
    EXPECT_EQ(row("SELECT CHK_TYPE, TRNACNT_ID, TRNDATE, CHKCASH_DATE FROM CHK_RCV WHERE "
                  "CHK_ID = 'M-1'"),
              QStringLiteral("0,,,"));
    EXPECT_EQ(state("CHK_PAY", "M-2"), QStringLiteral("0"));
    exec("DELETE FROM CHKRAGT_MASTER WHERE MASTERBILLID = 'G9'");
    exec("DELETE FROM CHK_RCV WHERE CHK_ID = 'M-1'");
    exec("DELETE FROM CHK_PAY WHERE CHK_ID = 'M-2'");
}

TEST_F(ChequeRules, OneNumberIsOneChequeOfARegister)
{
    // CHK_RCV first: the return row names its cheque.
    for (const char* table : {"CHK_RCV", "CHK_PAY", "CHK_RCVBK"}) {
        exec(QStringLiteral("INSERT INTO %1 (CHK_ID, CHK_TYPE) VALUES ('U-1', '0')").arg(QLatin1String(table)));
        // The second insert is the same statement as the first, so the repeated number is the one
        // thing it can fail on.
        EXPECT_THROW(
            exec(QStringLiteral("INSERT INTO %1 (CHK_ID, CHK_TYPE) VALUES ('U-1', '0')").arg(QLatin1String(table))),
            db::Error)
            << table;
    }
    // The return row goes before the received cheque it names, the reverse of the order they were
    // stored in.
    exec("DELETE FROM CHK_RCVBK WHERE CHK_ID = 'U-1'");
    exec("DELETE FROM CHK_RCV WHERE CHK_ID = 'U-1'");
    exec("DELETE FROM CHK_PAY WHERE CHK_ID = 'U-1'");
}

/// The steps a clerk takes in the registers, as the forms take them: the forms' guards first, then
/// the rules' statements. Collections stand in for a batch: a line and the state it gives.
class Sequence {
  public:
    // The draws depend on the seed and on what the steps find stored, so a replay needs the same
    // starting data as well as the same seed.
    Sequence(db::Connection& c, unsigned seed) : m_conn(c), m_rng(seed) {}

    void step()
    {
        // Now and then one statement of the step fails; the step is then kept whole or not at all.
        m_failAt = chance(15) ? int(m_rng() % 3) + 1 : 0;
        // Counted afresh for each step, as m_failAt is a position within the step.
        m_seen = 0;
        // The hook throws before the statement reaches the database. Reads pass uncounted, so a
        // failure always falls on a write, between two changes that belong together.
        m_conn.setBeforeStatement([this](const QString& sql) {
            if (sql.startsWith(QLatin1String("SELECT")))
                return;
            // With m_failAt at 2 the first write passes and the second fails. The count is at
            // least 1 here, so 0 never matches, and a step with fewer writes than m_failAt runs
            // through unharmed.
            if (++m_seen == m_failAt)
                throw db::Error(QStringLiteral("step fails"));
        });
        try {
            // Out of 100: 30 registrations, 12 approvals, 6 collections, 7 batches, 17 returns, 15
            // deleted returns and 13 deleted cheques.
            const int pick = int(m_rng() % 100);
            if (pick < 30)
                registerCheque();
            else if (pick < 42)
                approve();
            else if (pick < 48)
                collect();
            else if (pick < 55)
                batch();
            else if (pick < 72)
                returnCheque();
            else if (pick < 87)
                deleteReturn();
            else
                deleteCheque();
        } catch (const db::Error&) {
            // Refusals by the database are part of the game and not failures; the books check
            // after the step is the judge. A failed step may or may not leave a transaction open,
            // and rolling back needs one.
            if (m_conn.inTransaction())
                m_conn.rollback();
        }
        // Taken off again so that the books check between steps is neither counted nor made to
        // fail.
        m_conn.setBeforeStatement({});
    }

  private:
    bool chance(int percent) { return int(m_rng() % 100) < percent; }
    // Only S0 to S59, so that steps keep meeting the same cheques in different states; a wide
    // range would mostly hit numbers that are not stored.
    QString number() { return QStringLiteral("S%1").arg(m_rng() % 60); }

    void registerCheque()
    {
        const QString n = number();
        // A number stored already is refused by the register; the database refuses it too.
        if (!chance(10) && cheques::stored(m_conn, QStringLiteral("CHK_RCV"), n))
            return;
        m_conn.exec(QStringLiteral("INSERT INTO CHK_RCV (CHK_ID, CHK_TYPE, AGREE_YN, AMT) VALUES (?, '0', 'N', ?)"),
                    {n, double(m_rng() % 10000 + 1)});
    }
    void approve()
    {
        // The number may well not be stored, or have no return row, so the toggle is also tried on
        // rows that are not there.
        const QString table = chance(70) ? QStringLiteral("CHK_RCV") : QStringLiteral("CHK_RCVBK");
        cheques::toggleApproval(m_conn, table, number());
    }
    void collect()
    {
        const QString n = number();
        const auto cheque = cheques::stored(m_conn, QStringLiteral("CHK_RCV"), n);
        const cheques::Move& m = *cheques::moveOf(QStringLiteral("CHKRAGT_DETAIL"));
        db::Transaction tr(m_conn);
        // Now and then the form's own check is left out: the database refuses what it would have.
        const bool checked = !chance(10);
        // A cheque at 0 gets a line in 60 of 100 tries and is left alone otherwise, since the
        // second branch wants the state a line gives. With the check left out, either branch runs
        // whatever the state is, so a cheque that was cashed or returned meets the database's
        // refusal.
        if (cheque && (m.accept(cheque->state) || !checked) && !chance(40))
            m_conn.exec(QStringLiteral("INSERT INTO CHKRAGT_DETAIL (MASTERBILLID, CHK_ID, ACNT_ID) VALUES ('G', ?, "
                                       "'A1')"),
                        {n});
        else if (cheque && (cheque->state == m.gives || !checked))
            m_conn.exec(QStringLiteral("DELETE FROM CHKRAGT_DETAIL WHERE CHK_ID = ?"), {n});
        tr.commit();
    }
    /// A batch of any received kind saved new or again with some of the cheques of its kind's state,
    /// or deleted; the rules' save writes only what changed, and the database refuses what moved on.
    void batch()
    {
        const batches::BatchKind* const kinds[] = {&batches::collection(), &batches::receivedCashing(),
                                                   &batches::endorsement(), &batches::discount()};
        const batches::BatchKind& kind = *kinds[m_rng() % std::size(kinds)];
        // Four numbers for each kind, few enough that a batch is often met again and saved over or
        // deleted.
        const QString number = QStringLiteral("%1-%2").arg(kind.stem).arg(m_rng() % 4);
        const bool stored =
            m_conn
                .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MASTERBILLID = ?").arg(kind.masterTable()),
                        {number})
                .toInt() > 0;
        // Three in ten stored batches are up for deletion, but only when none of their cheques has
        // moved on, as the forms check it. If one has, the step does nothing.
        if (stored && chance(30)) {
            if (batches::movedOn(m_conn, kind, number).isEmpty())
                batches::deleteBatch(m_conn, kind, number, {});
            return;
        }
        batches::Batch b{number,
                         {{QStringLiteral("BILL_DATE"), QStringLiteral("2026/12/01")},
                          {QStringLiteral("ACNT_ID"), QStringLiteral("A1")},
                          {QStringLiteral("IN_CURR_AMT"), double(m_rng() % 500)}},
                         {}};
        db::Query mine(m_conn, QStringLiteral("SELECT CHK_ID FROM %1 WHERE MASTERBILLID = ?").arg(kind.lineTable()));
        mine.bind(0, number);
        mine.open();
        // Starts from the lines the batch has now and drops about a quarter. The kept ones get the
        // amount 1 where new ones get 2, so a first re-save also changes amounts and not just
        // which cheques are in.
        while (mine.next())
            if (!chance(25))
                b.lines.append({mine.asString(0), {{QStringLiteral("AMT"), 1.0}, {QStringLiteral("CURR_AMT"), 1.0}}});
        for (int i = 0; i < 3; ++i) {
            const QString n = this->number();
            const auto cheque = cheques::stored(m_conn, QStringLiteral("CHK_RCV"), n);
            // Three draws may repeat a number, and a cheque named twice would have the whole batch
            // refused, so one already listed is passed over.
            if (cheque && cheque->state == kind.accepts &&
                std::none_of(b.lines.begin(), b.lines.end(), [&](const auto& l) { return l.chequeId == n; }))
                b.lines.append({n, {{QStringLiteral("AMT"), 2.0}, {QStringLiteral("CURR_AMT"), 2.0}}});
        }
        // A batch left without lines is refused by the rules. It is caught here because step()
        // catches db::Error alone.
        try {
            batches::saveBatch(m_conn, kind, b, !stored);
        } catch (const batches::BatchRefused&) {
        }
    }
    void returnCheque()
    {
        const QString n = number();
        const auto cheque = cheques::stored(m_conn, QStringLiteral("CHK_RCV"), n);
        // Three guards: the cheque is stored, its state may be returned, and it has no return row
        // yet.
        if (!cheque || !cheques::moveOf(QStringLiteral("CHK_RCVBK"))->accept(cheque->state) ||
            cheques::stored(m_conn, QStringLiteral("CHK_RCVBK"), n))
            return;
        // Copying from the stored cheque puts its present state into the return row, so the state
        // to give back later is the one in the database and not one read earlier.
        m_conn.exec(QStringLiteral("INSERT INTO CHK_RCVBK (CHK_ID, CHK_TYPE, AGREE_YN, AMT) SELECT CHK_ID, CHK_TYPE, "
                                   "AGREE_YN, AMT FROM CHK_RCV WHERE CHK_ID = ?"),
                    {n});
    }
    void deleteReturn()
    {
        const QString n = number();
        // Sometimes a voucher is made for the return first, so that the deletion has one to deal
        // with. The number is counted up even if the insert fails, so it is never used twice.
        if (chance(30))
            m_conn.exec(QStringLiteral("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID, "
                                       "D_TAMT, C_TAMT) VALUES (?, 'CK', ?, 0, 0)"),
                        {QStringLiteral("V%1").arg(++m_vouchers), n});
        cheques::deleteRow(m_conn, QStringLiteral("CHK_RCVBK"), n, cheques::voucherOf(m_conn, QStringLiteral("CK"), n),
                           false);
    }
    void deleteCheque()
    {
        const QString n = number();
        // Looks for vouchers of type CR, while this sequence writes only CK ones, those of
        // returns.
        cheques::deleteRow(m_conn, QStringLiteral("CHK_RCV"), n, cheques::voucherOf(m_conn, QStringLiteral("CR"), n),
                           true);
    }

    db::Connection& m_conn;
    std::mt19937 m_rng;
    // Which write of the current step fails, 1 to 3, or 0 for none.
    int m_failAt = 0;
    int m_seen = 0;
    int m_vouchers = 0;
};

TEST_F(ChequeRules, StatesHoldThroughASeededSequence)
{
    const QByteArray given = qgetenv("TALLYVO_SEED");
    // Without TALLYVO_SEED the seed is fixed, so an ordinary run takes the same steps each time.
    const unsigned seed = given.isEmpty() ? 20261215u : given.toUInt();
    const QByteArray wanted = qgetenv("TALLYVO_CHEQUE_STEPS");
    const int steps = wanted.isEmpty() ? 2500 : wanted.toInt();
    // Collections and batches of the sequence all name A1, so the account must exist before the
    // first step.
    exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, BEFORE_AMT, NOW_AMT) VALUES ('A1', 0, 0)");
    Sequence sequence(*conn, seed);
    for (int step = 1; step <= steps; ++step) {
        sequence.step();
        const QStringList faults = testsupport::booksFaults(*conn);
        ASSERT_TRUE(faults.isEmpty()) << "seed " << seed << ", step " << step << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
    }
    // Guards against a run that proves nothing: returns and cashings must be left at the end. A
    // very small TALLYVO_CHEQUE_STEPS may fail here without any fault in the rules.
    EXPECT_GT(conn->scalar("SELECT COUNT(*) FROM CHK_RCVBK").toInt(), 0);
    EXPECT_GT(conn->scalar("SELECT COUNT(*) FROM CHKRCSH_DETAIL").toInt(), 0);
    EXPECT_FALSE(conn->inTransaction());
    // The order is the cheques' way backwards: returns, then cashings, then the other batches with
    // collections last, and the cheques at the very end. A collection line deleted before the
    // cashing built on it would be refused.
    for (const char* table :
         {"CHK_RCVBK", "CHKRCSH_DETAIL", "CHKRCSH_MASTER", "CHKRCHG_DETAIL", "CHKRCHG_MASTER", "CHKRDIS_DETAIL",
          "CHKRDIS_MASTER", "CHKRAGT_DETAIL", "CHKRAGT_MASTER", "ACCOUNTVOUCHER_MASTER", "CHK_RCV"})
        exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
}

} // namespace

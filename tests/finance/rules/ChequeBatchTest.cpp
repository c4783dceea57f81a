// Cheque batches without a window: each kind moves its cheques and its bank account and gives both
// back when deleted; a re-save writes only what changed, so a cheque that moved on keeps its state,
// a cashing never counts twice and an approval survives; lines without a cheque are dropped, a
// cheque named twice or a batch of none is refused, and the balance test of issued cheques counts
// the batch's own stored amount back.
#include "finance/rules/ChequeBatch.h"
#include "finance/BooksCheck.h"
#include "finance/rules/Cheques.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

namespace batches = finance::batches;

// The tests share one database and connection for the whole suite, so each uses cheque and batch
// numbers of its own and removes its batches at the end. The books are checked after each test as
// well as inside some of them.
class ChequeBatches : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        conn = std::make_unique<db::Connection>(
            testsupport::embeddedParams(testsupport::upgradedDatabase("chequebatches")));
        // The opening 1000 also covers the issued cheques of 150 that are cashed from this
        // account, which the balance test would otherwise refuse.
        conn->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, BEFORE_AMT, NOW_AMT) VALUES ('A1', 1000, 1000)");
    }
    // Closes the connection while the suite ends rather than at static destruction, when other
    // globals may be gone already.
    static void TearDownTestSuite() { conn.reset(); }
    void TearDown() override { EXPECT_BOOKS(*conn); }

    static void received(const QString& id, double amount, const char* state = "0")
    {
        conn->exec("INSERT INTO CHK_RCV (CHK_ID, CHK_TYPE, AGREE_YN, AMT, CURR_AMT) VALUES (?, '0', 'N', ?, ?)",
                   {id, amount, amount});
        // A cheque is not written in state 1 directly: a collection line under the number PRE
        // moves it there, as the database does for real batches. Any other value of state leaves
        // the cheque at 0.
        if (QLatin1String(state) == QLatin1String("1"))
            conn->exec("INSERT INTO CHKRAGT_DETAIL (MASTERBILLID, CHK_ID, ACNT_ID) VALUES ('PRE', ?, 'A1')", {id});
    }
    static void issued(const QString& id, double amount)
    {
        conn->exec(
            "INSERT INTO CHK_PAY (CHK_ID, CHK_TYPE, AGREE_YN, AMT, CURR_AMT, ACNT_ID) VALUES (?, '0', 'N', ?, ?, "
            "'A1')",
            {id, amount, amount});
    }
    // Builds a batch in memory only; nothing is stored until saveBatch. The cheques must be in
    // their register first, because the line amounts are read from there.
    static batches::Batch batch(const QString& number, const QStringList& ids, const QVariantMap& header = {})
    {
        batches::Batch b{number, header, {}};
        b.header.insert(QStringLiteral("BILL_DATE"), QStringLiteral("2026/12/01"));
        // Set after the caller's header was copied, and insert replaces an existing key, so an
        // ACNT_ID passed in is lost. A test that wants another account or date must set it on the
        // returned batch.
        b.header.insert(QStringLiteral("ACNT_ID"), QStringLiteral("A1"));
        for (const QString& id : ids) {
            // The first letter of the number decides the register: P for issued cheques, anything
            // else for received ones. The tests name their cheques accordingly.
            const QString table =
                id.startsWith(QLatin1Char('P')) ? QStringLiteral("CHK_PAY") : QStringLiteral("CHK_RCV");
            const double amount =
                conn->scalar(QStringLiteral("SELECT AMT FROM %1 WHERE CHK_ID = ?").arg(table), {id}).toDouble();
            b.lines.append({id, {{QStringLiteral("AMT"), amount}, {QStringLiteral("CURR_AMT"), amount}}});
        }
        return b;
    }
    static QString state(const QString& id, const char* table = "CHK_RCV")
    {
        return conn->scalar(QStringLiteral("SELECT CHK_TYPE FROM %1 WHERE CHK_ID = ?").arg(QLatin1String(table)), {id})
            .toString();
    }
    static double balance() { return conn->scalar("SELECT NOW_AMT FROM BANK_ACCOUNT WHERE ACNT_ID = 'A1'").toDouble(); }
    static inline std::unique_ptr<db::Connection> conn;
};

TEST_F(ChequeBatches, EachKindMovesItsChequesAndAccountAndItsDeleteGivesThemBack)
{
    struct Case {
        const batches::BatchKind& kind;
        const char* chequeState; ///< the state its cheques are prepared in
        double balanceMove;      ///< of 100 + 50 in cheques, payout 140
    };
    // A discount pays out the header's 140, not the 150 of its cheques. Collection and endorsement
    // leave the account alone, and the two cashings move the full 150 in opposite directions. Only
    // received cashing starts from state 1, so its cheques must be in collection first.
    const Case cases[] = {
        {batches::discount(), "0", 140},        {batches::collection(), "0", 0},       {batches::endorsement(), "0", 0},
        {batches::receivedCashing(), "1", 150}, {batches::issuedCashing(), "0", -150},
    };
    int n = 0;
    for (const Case& c : cases) {
        const bool pay = c.kind.chequeTable == QLatin1String("CHK_PAY");
        // Gives RA1 and RB1 for the first case and PA5 and PB5 for the last. The counter goes up
        // in the first declarator and is reused in the second, so the order of the two matters.
        const QString a = QStringLiteral("%1A%2").arg(pay ? "P" : "R").arg(++n),
                      b = QStringLiteral("%1B%2").arg(pay ? "P" : "R").arg(n);
        if (pay) {
            issued(a, 100);
            issued(b, 50);
        } else {
            received(a, 100, c.chequeState);
            received(b, 50, c.chequeState);
        }
        const double before = balance();
        // The empty number in the middle stands for a line left blank on the form. It must be
        // dropped, which the stored total of 2 cheques and 150 shows below.
        batches::Batch x = batch(QStringLiteral("B%1").arg(n), {a, QString(), b},
                                 {{QStringLiteral("IN_AMT"), 140.0}, {QStringLiteral("IN_CURR_AMT"), 140.0}});
        batches::saveBatch(*conn, c.kind, x, true);
        const char* table = pay ? "CHK_PAY" : "CHK_RCV";
        EXPECT_EQ(state(a, table), c.kind.gives) << c.kind.stem.toStdString();
        EXPECT_EQ(state(b, table), c.kind.gives) << c.kind.stem.toStdString();
        EXPECT_DOUBLE_EQ(balance() - before, c.balanceMove) << c.kind.stem.toStdString();
        // The casts strip the decimals, so count and amount compare as the plain text 2/150.
        EXPECT_EQ(conn->scalar(QStringLiteral("SELECT CAST(TOTAL_COUNT AS INTEGER) || '/' || CAST(TOTAL_AMOUNT AS "
                                              "INTEGER) FROM %1 WHERE MASTERBILLID = ?")
                                   .arg(c.kind.masterTable()),
                               {x.number})
                      .toString(),
                  QStringLiteral("2/150"));
        EXPECT_BOOKS(*conn);
        batches::deleteBatch(*conn, c.kind, x.number, {});
        // Back to the state before the batch, which for received cashing is 1 and not 0.
        EXPECT_EQ(state(a, table), QString::fromLatin1(c.chequeState)) << c.kind.stem.toStdString();
        EXPECT_DOUBLE_EQ(balance(), before) << c.kind.stem.toStdString();
    }
}

TEST_F(ChequeBatches, AReSaveWritesOnlyWhatChangedAndKeepsTheApproval)
{
    received("G1", 100);
    received("G2", 60);
    received("G3", 30);
    batches::Batch agt = batch("AGT1", {"G1", "G2"});
    batches::saveBatch(*conn, batches::collection(), agt, true);
    // The approval is set behind the rules' back. The batches saved below carry no AGREE_YN, so a
    // save that rewrote the master row would lose it.
    conn->exec("UPDATE CHKRAGT_MASTER SET AGREE_YN = 'Y' WHERE MASTERBILLID = 'AGT1'");
    // G1 is cashed meanwhile by a cashing batch.
    const double before = balance();
    // Cashing takes G1 from state 1 to 2 and adds its 100 to A1, while its collection line stays
    // in AGT1.
    batches::Batch csh = batch("CSH1", {"G1"});
    batches::saveBatch(*conn, batches::receivedCashing(), csh, true);
    EXPECT_EQ(state("G1"), QStringLiteral("2"));
    EXPECT_EQ(batches::movedOn(*conn, batches::collection(), "AGT1"), QStringList{"G1"});

    // The collection batch saved again with G2 dropped and G3 added: G1 stays cashed.
    agt = batch("AGT1", {"G1", "G3"});
    // Only G2's line is removed and only G3's added. G1's line must not be deleted and written
    // again: the database refuses to take back a line whose cheque has moved on.
    batches::saveBatch(*conn, batches::collection(), agt, false);
    EXPECT_EQ(state("G1"), QStringLiteral("2"));
    EXPECT_EQ(state("G2"), QStringLiteral("0"));
    EXPECT_EQ(state("G3"), QStringLiteral("1"));
    EXPECT_EQ(conn->scalar("SELECT AGREE_YN FROM CHKRAGT_MASTER WHERE MASTERBILLID = 'AGT1'").toString(),
              QStringLiteral("Y"));
    // Saved again at another account and date: the cheque still in collection follows, the cashed
    // one stays where it was cashed.
    conn->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, BEFORE_AMT, NOW_AMT) VALUES ('A9', 0, 0)");
    agt = batch("AGT1", {"G1", "G3"});
    // Has to come after batch(), which sets A1 and its own date itself.
    agt.header.insert(QStringLiteral("ACNT_ID"), QStringLiteral("A9"));
    agt.header.insert(QStringLiteral("BILL_DATE"), QStringLiteral("2026/12/09"));
    batches::saveBatch(*conn, batches::collection(), agt, false);
    // Each cheque reads as number, account and date run together. The inner ORDER BY puts G1
    // before G3, as LIST has no order of its own.
    EXPECT_EQ(conn->scalar("SELECT LIST(CHK_ID || TRNACNT_ID || TRNDATE, ' ') FROM (SELECT * FROM CHK_RCV WHERE CHK_ID "
                           "IN ('G1', 'G3') ORDER BY CHK_ID)")
                  .toString(),
              QStringLiteral("G1A12026/12/01 G3A92026/12/09"));
    // The cashing saved again credits the account once.
    csh = batch("CSH1", {"G1"});
    batches::saveBatch(*conn, batches::receivedCashing(), csh, false);
    // The second of two re-saves. If either took the line as new, the account would have gained
    // 200 or 300 instead of 100.
    batches::saveBatch(*conn, batches::receivedCashing(), csh, false);
    EXPECT_DOUBLE_EQ(balance() - before, 100);
    // A collection whose cheque was cashed cannot go; once the cashing goes, it can.
    EXPECT_THROW(batches::deleteBatch(*conn, batches::collection(), "AGT1", {}), db::Error);
    // G3 could have been released by itself. That it is still in collection shows the refused
    // delete left nothing half done.
    EXPECT_EQ(state("G3"), QStringLiteral("1"));
    // The cashing has to go first: it puts G1 back to state 1, the state the collection's own
    // delete needs to give back 0.
    batches::deleteBatch(*conn, batches::receivedCashing(), "CSH1", {});
    batches::deleteBatch(*conn, batches::collection(), "AGT1", {});
    EXPECT_EQ(state("G1"), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(balance(), before);
}

TEST_F(ChequeBatches, LinesAreCountedOnceAndABatchOfNoneIsNotStored)
{
    received("L1", 10);
    // The first batch names one cheque twice. The second holds an empty and a blank number, both
    // dropped, so no line remains.
    const std::pair<QStringList, const char*> refused[] = {
        {{"L1", "L1"}, "支票號碼重覆登錄..!"},
        {{"", " "}, "無託收票據資料..!"},
    };
    for (const auto& [ids, message] : refused) {
        batches::Batch b = batch("LL", {});
        // The lines are added by hand, without amounts, because batch() would look the numbers up
        // in the register.
        for (const QString& id : ids)
            b.lines.append({id, {}});
        try {
            batches::saveBatch(*conn, batches::collection(), b, true);
            ADD_FAILURE() << message;
        } catch (const batches::BatchRefused& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(message));
        }
    }
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM CHKRAGT_MASTER WHERE MASTERBILLID = 'LL'").toInt(), 0);
    EXPECT_EQ(state("L1"), QStringLiteral("0"));
    // A cheque another batch took meanwhile is refused by the database, and nothing is stored.
    batches::Batch first = batch("LA", {"L1"});
    batches::saveBatch(*conn, batches::collection(), first, true);
    batches::Batch second = batch("LB", {"L1"});
    // L1 is in state 1 through LA, and an endorsement takes cheques in state 0. This refusal is a
    // db::Error and not a BatchRefused, and the master row of LB must vanish with it.
    EXPECT_THROW(batches::saveBatch(*conn, batches::endorsement(), second, true), db::Error);
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM CHKRCHG_MASTER WHERE MASTERBILLID = 'LB'").toInt(), 0);
    batches::deleteBatch(*conn, batches::collection(), "LA", {});
}

TEST_F(ChequeBatches, TheBalanceTestCountsTheBatchsOwnAmountBack)
{
    conn->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, BEFORE_AMT, NOW_AMT) VALUES ('A2', 300, 300)");
    conn->exec("INSERT INTO CHK_PAY (CHK_ID, CHK_TYPE, AGREE_YN, AMT, CURR_AMT, ACNT_ID) VALUES ('PX1', '0', 'N', 200, "
               "200, 'A2')");
    conn->exec("INSERT INTO CHK_PAY (CHK_ID, CHK_TYPE, AGREE_YN, AMT, CURR_AMT, ACNT_ID) VALUES ('PX2', '0', 'N', 100, "
               "100, 'A2')");
    conn->exec("INSERT INTO CHK_PAY (CHK_ID, CHK_TYPE, AGREE_YN, AMT, CURR_AMT, ACNT_ID) VALUES ('PX3', '0', 'N', 1, "
               "1, 'A2')");
    batches::Batch b = batch("PC", {"PX1"}, {{QStringLiteral("ACNT_ID"), QStringLiteral("A2")}});
    // Set again although it was passed in, because batch() puts A1 over it.
    b.header.insert(QStringLiteral("ACNT_ID"), QStringLiteral("A2"));
    batches::saveBatch(*conn, batches::issuedCashing(), b, true);
    // 100 left on the account: the batch grows to 300, equal to what it may take, and passes.
    b = batch("PC", {"PX1", "PX2"});
    b.header.insert(QStringLiteral("ACNT_ID"), QStringLiteral("A2"));
    // 100 is left after the first save, and the batch's own stored 200 counts back, so 300 may be
    // taken and 300 is asked. Without counting back, the re-save would be refused.
    batches::saveBatch(*conn, batches::issuedCashing(), b, false);
    b = batch("PC", {"PX1", "PX2", "PX3"});
    b.header.insert(QStringLiteral("ACNT_ID"), QStringLiteral("A2"));
    try {
        // Now 0 is left and 300 counts back, but PX3 brings the total to 301, one more than
        // allowed.
        batches::saveBatch(*conn, batches::issuedCashing(), b, false);
        ADD_FAILURE() << "a total above the balance was stored";
    } catch (const batches::BatchRefused& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("帳戶餘額不足..!"));
    }
    EXPECT_EQ(state("PX3", "CHK_PAY"), QStringLiteral("0"));
    // The refused save changed nothing: the batch of 300 still stands and keeps the account at 0.
    EXPECT_DOUBLE_EQ(conn->scalar("SELECT NOW_AMT FROM BANK_ACCOUNT WHERE ACNT_ID = 'A2'").toDouble(), 0);
    batches::deleteBatch(*conn, batches::issuedCashing(), "PC", {});
}

} // namespace

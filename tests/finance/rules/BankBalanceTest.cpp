// The bank balance rule on a real database: the triggers move NOW_AMT as rows are stored, changed
// and removed, and the balance reset gives the same figure; the upgrade brings the triggers to a
// database without them.
#include "finance/rules/BankBalance.h"
#include "core/HostInfo.h"
#include "core/upgrade/Upgrade.h"
#include "finance/BooksCheck.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// Reads the stored NOW_AMT, the column the triggers write, and not a figure worked out from the
// slips. The query runs on the connection passed in, so inside an open transaction it sees that
// connection's own uncommitted movements.
double nowAmt(db::Connection& c, const char* account)
{
    return c
        .scalar(QStringLiteral("SELECT NOW_AMT FROM BANK_ACCOUNT WHERE ACNT_ID = ?"), {QString::fromLatin1(account)})
        .toDouble();
}

class BankBalance : public ::testing::Test {
  protected:
    // Runs before each test. Both accounts start with an opening balance and a NOW_AMT of zero, so
    // an expected figure is simply the sum of the movements a test makes. The rows are stored
    // before a test starts its own transaction, so a rollback there leaves the accounts in place.
    void SetUp() override
    {
        conn = std::make_unique<db::Connection>(testsupport::embeddedParams(testsupport::upgradedDatabase("bank")));
        for (const char* a : {"A1", "A2"})
            conn->exec(QStringLiteral("INSERT INTO BANK_ACCOUNT (ACNT_ID, MONEY_ID, BEFORE_AMT, SAFE_AMT, NOW_AMT) "
                                      "VALUES (?, 'NTD', 0, 0, 0)"),
                       {QString::fromLatin1(a)});
    }
    std::unique_ptr<db::Connection> conn;
};

TEST_F(BankBalance, EveryMovementMovesTheBalanceAsTheResetCountsIt)
{
    // Each case gives statements and the balances they must leave. Turning a transfer round shows
    // an update at work: A1 goes to -1030 and A2 to 990, then the old effect is taken back and the
    // new one applied, leaving A1 at 990 and A2 at -1000. A deposit ignores CASH_COST, while a
    // withdrawal adds it to what leaves the account: 500 and 15 give -515.
    struct Case {
        const char* name;
        // Run in order within one transaction, so a later UPDATE or DELETE without a WHERE works
        // on the rows the earlier statements stored.
        std::vector<const char*> statements;
        // The balances after the last statement, not after each one. In the cheque case A1 ends at
        // -300 + 120 = -180: the CHKRDIS_MASTER amount goes to ACNT_ID, and the A2 in its
        // IN_ACNT_ID gets nothing from it.
        double a1, a2;
    } cases[] = {
        {"deposit",
         {"INSERT INTO BANK_CASH (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT, CASH_COST) VALUES ('S1', 'A1', '0', "
          "800, 20)"},
         800,
         0},
        {"withdrawal with its fee",
         {"INSERT INTO BANK_CASH (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT, CASH_COST) VALUES ('S1', 'A1', '1', "
          "500, 15)"},
         -515,
         0},
        {"withdrawal without a fee value",
         {"INSERT INTO BANK_CASH (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT) VALUES ('S1', 'A1', '1', 500)"},
         -500,
         0},
        {"a slip of no type moves nothing",
         {"INSERT INTO BANK_CASH (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT) VALUES ('S1', 'A1', '2', 500)"},
         0,
         0},
        {"an approved and an unapproved slip alike",
         {"INSERT INTO BANK_IO (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT, AGREE_YN) VALUES ('R1', 'A1', '0', 100, "
          "'Y')",
          "INSERT INTO BANK_IO (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT, AGREE_YN) VALUES ('R2', 'A1', '0', 100, "
          "'N')"},
         200,
         0},
        {"withdrawal changed into a deposit on the other account",
         {"INSERT INTO BANK_CASH (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT, CASH_COST) VALUES ('S1', 'A1', '1', "
          "500, 15)",
          "UPDATE BANK_CASH SET ACNT_ID = 'A2', CASH_ETYPE = '0', CASH_COST = NULL"},
         0,
         500},
        {"slip amount cleared",
         {"INSERT INTO BANK_CASH (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT) VALUES ('S1', 'A1', '0', 70)",
          "UPDATE BANK_CASH SET CURR_AMT = NULL"},
         0,
         0},
        {"deleted slips leave nothing",
         {"INSERT INTO BANK_CASH (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT, CASH_COST) VALUES ('S1', 'A1', '1', "
          "500, 15)",
          "INSERT INTO BANK_IO (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT, CASH_COST) VALUES ('R1', 'A2', '1', 60, "
          "1)",
          "DELETE FROM BANK_CASH", "DELETE FROM BANK_IO"},
         0,
         0},
        {"transfer with its fee",
         {"INSERT INTO BANK_TRAN (MASTERBILLID, OUT_ACNT_ID, OUT_CURR_AMT, OUT_COST, IN_ACNT_ID, IN_CURR_AMT) VALUES "
          "('T1', 'A1', 1000, 30, 'A2', 990)"},
         -1030,
         990},
        {"transfer within one account",
         {"INSERT INTO BANK_TRAN (MASTERBILLID, OUT_ACNT_ID, OUT_CURR_AMT, OUT_COST, IN_ACNT_ID, IN_CURR_AMT) VALUES "
          "('T1', 'A1', 1000, 30, 'A1', 990)"},
         -40,
         0},
        {"transfer turned round",
         {"INSERT INTO BANK_TRAN (MASTERBILLID, OUT_ACNT_ID, OUT_CURR_AMT, OUT_COST, IN_ACNT_ID, IN_CURR_AMT) VALUES "
          "('T1', 'A1', 1000, 30, 'A2', 990)",
          "UPDATE BANK_TRAN SET OUT_ACNT_ID = 'A2', IN_ACNT_ID = 'A1', OUT_COST = NULL"},
         990,
         -1000},
        {"cheque batches",
         {"INSERT INTO CHKPCSH_MASTER (MASTERBILLID, ACNT_ID, TOTAL_CURRAMT) VALUES ('P1', 'A1', 300)",
          "INSERT INTO CHKRCSH_MASTER (MASTERBILLID, ACNT_ID, TOTAL_CURRAMT) VALUES ('C1', 'A2', 450)",
          "INSERT INTO CHKRDIS_MASTER (MASTERBILLID, ACNT_ID, IN_ACNT_ID, IN_CURR_AMT) VALUES ('D1', 'A1', 'A2', 120)"},
         -180,
         450},
        {"cheque batches saved again: deleted and inserted",
         {"INSERT INTO CHKRCSH_MASTER (MASTERBILLID, ACNT_ID, TOTAL_CURRAMT) VALUES ('C1', 'A2', 450)",
          "DELETE FROM CHKRCSH_MASTER",
          "INSERT INTO CHKRCSH_MASTER (MASTERBILLID, ACNT_ID, TOTAL_CURRAMT) VALUES ('C1', 'A2', 400)",
          "UPDATE CHKRDIS_MASTER SET IN_CURR_AMT = 5"},
         0,
         400},
        {"foreign currency: the local amounts",
         {"UPDATE BANK_ACCOUNT SET MONEY_ID = 'USD' WHERE ACNT_ID = 'A1'",
          "INSERT INTO BANK_CASH (MASTERBILLID, ACNT_ID, CASH_ETYPE, MONEY_ID, MONEY_RATE, AMT, CURR_AMT) VALUES "
          "('S1', 'A1', '0', 'USD', 30, 10, 300)"},
         300,
         0},
    };
    // Cases use the same bill numbers again and one changes the currency of A1, so each must start
    // from the state SetUp left.
    for (const Case& k : cases) {
        conn->startTransaction();
        for (const char* sql : k.statements)
            conn->exec(QString::fromUtf8(sql));
        // What the triggers made of the statements, row by row.
        EXPECT_DOUBLE_EQ(nowAmt(*conn, "A1"), k.a1) << k.name;
        EXPECT_DOUBLE_EQ(nowAmt(*conn, "A2"), k.a2) << k.name;
        // The same balance worked out by the rule's own function, on the same connection because
        // the rows are not committed. A change to the triggers or to this calculation alone makes
        // the two pairs of checks disagree.
        EXPECT_DOUBLE_EQ(finance::bankBalanceFigure(*conn, QStringLiteral("A1")), k.a1) << k.name;
        EXPECT_DOUBLE_EQ(finance::bankBalanceFigure(*conn, QStringLiteral("A2")), k.a2) << k.name;
        // The checks above are EXPECT and not ASSERT, so a wrong balance still reaches this
        // rollback and the next case starts from zero.
        conn->rollback();
    }
}

TEST_F(BankBalance, ResetBringsTheOpeningBalanceIn)
{
    // Changing BEFORE_AMT by itself leaves NOW_AMT as it was.
    conn->exec(QStringLiteral("UPDATE BANK_ACCOUNT SET BEFORE_AMT = 1000 WHERE ACNT_ID = 'A1'"));
    conn->exec(QStringLiteral("INSERT INTO BANK_CASH (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT, CASH_COST) VALUES "
                              "('S1', 'A1', '1', 500, 15)"));
    EXPECT_EQ(nowAmt(*conn, "A1"), -515); // an opening balance waits for the reset
    finance::resetBankBalance(*conn, QStringLiteral("A1"));
    // Opening balance plus movements: 1000 - 515 = 485.
    EXPECT_EQ(nowAmt(*conn, "A1"), 485);
    // The reset was asked for A1 alone, so A2 keeps its zero.
    EXPECT_EQ(nowAmt(*conn, "A2"), 0);
    EXPECT_BOOKS(*conn);

    // Inside a caller's transaction it joins, and goes with the caller's rollback.
    conn->startTransaction();
    conn->exec(QStringLiteral("UPDATE BANK_ACCOUNT SET BEFORE_AMT = 0 WHERE ACNT_ID = 'A1'"));
    finance::resetBankBalance(*conn, QStringLiteral("A1"));
    // With the opening balance back at zero only the withdrawal and its fee count: 0 - 515.
    EXPECT_EQ(nowAmt(*conn, "A1"), -515);
    conn->rollback();
    // Had the reset committed by itself, -515 would still stand here.
    EXPECT_EQ(nowAmt(*conn, "A1"), 485);
}

TEST_F(BankBalance, AMovementSavedDuringTheResetIsCountedOnce)
{
    conn->exec(QStringLiteral("UPDATE BANK_ACCOUNT SET BEFORE_AMT = 1000 WHERE ACNT_ID = 'A1'"));
    // A second connection to the same database, so that the save and the reset run in separate
    // transactions.
    db::Connection other(conn->params());
    other.startTransaction();
    // The insert trigger updates the row of A1 in BANK_ACCOUNT, and that uncommitted change is
    // what holds the reset up.
    other.exec(QStringLiteral(
        "INSERT INTO BANK_CASH (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT) VALUES ('S1', 'A1', '0', 250)"));
    // The reset meets the account row held by the unfinished save, waits for it, and counts it
    // once the save is in.
    std::exception_ptr failure;
    // The reset needs its own thread: it waits for a commit that this thread makes, and called
    // from here it would never return to let that happen. Until the join, conn belongs to the
    // reset thread.
    std::thread reset([&] {
        // An exception leaving a thread's function ends the whole program, so it is kept and
        // checked after the join.
        try {
            finance::resetBankBalance(*conn, QStringLiteral("A1"));
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Gives the reset time to reach the held row. If it starts later than that it finds the save
    // already committed, and the expected balance is the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.commit();
    // Must come before failure or conn is used here again, and before an ASSERT can leave the test
    // with the thread still running.
    reset.join();
    ASSERT_FALSE(failure);
    // 1000 + 250. A movement missed would give 1000, one counted twice 1500.
    EXPECT_EQ(nowAmt(*conn, "A1"), 1250);
    EXPECT_BOOKS(*conn);
}

TEST_F(BankBalance, UpgradeGivesTheTriggersToADatabaseWithoutThem)
{
    const QStringList tables{"BANK_IO", "BANK_CASH", "BANK_TRAN", "CHKPCSH_MASTER", "CHKRCSH_MASTER", "CHKRDIS_MASTER"};
    // Drops three triggers for each of the six tables, with names such as TRG_BANK_IO_INS1. The
    // names are built into the text because an identifier cannot be a bound parameter.
    for (const QString& t : tables)
        for (const char* s : {"_INS1", "_DEL1", "_UPD1"})
            conn->exec(QStringLiteral("DROP TRIGGER TRG_%1%2").arg(t, QLatin1String(s)));
    // A database that keeps one table's balance by a trigger of its own keeps only that one.
    conn->exec(QStringLiteral("CREATE TRIGGER OLD_CHKRDIS_MONEY FOR CHKRDIS_MASTER ACTIVE AFTER INSERT POSITION 0 AS "
                              "BEGIN UPDATE BANK_ACCOUNT SET NOW_AMT = COALESCE(NOW_AMT, 0) + NEW.IN_CURR_AMT "
                              "WHERE ACNT_ID = NEW.ACNT_ID; END"));
    core::UpgradeOptions o;
    o.programVersion = core::GetExeVersion();
    o.localDatabase = true;
    const core::UpgradeResult r = core::upgradeDatabase(*conn, o);
    // Stops the test here on failure, as the checks below mean nothing without the upgrade.
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
    // Six tables less CHKRDIS_MASTER, which has its own trigger. Counting active insert triggers
    // is enough to show which tables were given the set.
    EXPECT_EQ(
        conn->scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME STARTING WITH 'TRG_' "
                                    "AND RDB$TRIGGER_NAME CONTAINING '_INS1' AND RDB$TRIGGER_INACTIVE = 0"))
            .toInt(),
        5);
    conn->exec(QStringLiteral("INSERT INTO BANK_TRAN (MASTERBILLID, OUT_ACNT_ID, OUT_CURR_AMT, OUT_COST, IN_ACNT_ID, "
                              "IN_CURR_AMT) VALUES ('T1', 'A1', 100, 3, 'A2', 90)"));
    conn->exec(
        QStringLiteral("INSERT INTO CHKRDIS_MASTER (MASTERBILLID, ACNT_ID, IN_CURR_AMT) VALUES ('D1', 'A1', 40)"));
    // The transfer takes 100 + 3 from A1 and the CHKRDIS_MASTER row adds 40, so -63. A second
    // insert trigger on that table would add the 40 twice and give -23.
    EXPECT_EQ(nowAmt(*conn, "A1"), -63);
    EXPECT_EQ(nowAmt(*conn, "A2"), 90);
}

} // namespace

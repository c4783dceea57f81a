/*
 * Exercises db::Connection and the statement, transaction, cache and fault classes that work on
 * it, against real Firebird databases. DbTest gives a test its own embedded database with a table
 * T, and a second connection to the same path plays the other user. Much rests on one rule: a
 * statement outside an explicit transaction commits by itself, so rows set up that way are visible
 * to others at once. ServerTest needs a running server and is skipped without one.
 */
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/StatementFault.h"
#include "platform/db/Transaction.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class DbTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        path = freshDatabase(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        conn = std::make_unique<db::Connection>(embeddedParams(path));
        // The columns cover the types whose conversion is tested: padded CHAR, floating and exact
        // numbers, a text blob, a date and a timestamp. ID has no unique key, so a test may insert
        // the same number twice.
        conn->exec("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20), CODE CHAR(3), AMT DOUBLE PRECISION, "
                   "PRICE NUMERIC(15,4), MEMO BLOB SUB_TYPE 1, D DATE, TS TIMESTAMP)");
    }

    QString path;
    std::unique_ptr<db::Connection> conn;
};

TEST_F(DbTest, ConnectsLazilyAndRunsTheHookBeforeTheFirstStatement)
{
    // A connection of its own, because the fixture's is already open after creating the table.
    db::Connection c(embeddedParams(path));
    QStringList log;
    // The hook runs once the connection can take statements but before the statement that caused
    // the connect, so the first count below already includes the hook's row.
    c.setAfterConnect([&](db::Connection& self) {
        log << "hook";
        self.exec("INSERT INTO T (ID) VALUES (1)"); // must not run the hook again
    });
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM T").toInt(), 1);
    EXPECT_EQ(log, QStringList{"hook"});
    c.close();
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(c.scalar("SELECT COUNT(*) FROM T").toInt(), 2); // reconnect ran the hook again
}

TEST_F(DbTest, HookErrorReachesTheCallerAndTheConnectionStaysOpen)
{
    db::Connection c(embeddedParams(path));
    // The failing statement is inside the hook, after the connect itself has worked. The caller
    // gets the error and still holds an open connection.
    c.setAfterConnect([](db::Connection& self) { self.exec("SELECT * FROM NO_SUCH_TABLE"); });
    EXPECT_THROW(c.open(), db::Error);
    EXPECT_TRUE(c.connected());
}

TEST_F(DbTest, AStatementThatOutlivesItsConnectionFailsCleanly)
{
    // An object holding prepared statements may be destroyed after the connection they ran on.
    auto c = std::make_unique<db::Connection>(embeddedParams(path));
    // Two kinds of survivor: this one has an open cursor, the other has been run and is ready to
    // run again.
    auto open = std::make_unique<db::Query>(*c, QStringLiteral("SELECT ID FROM T"));
    open->open();
    db::Query prepared(*c, QStringLiteral("INSERT INTO T (ID) VALUES (?)"));
    prepared.bind(0, 1);
    prepared.exec();
    // Destroys the connection while both statements still exist. Running one afterwards must give
    // a db::Error, and destroying the one with the cursor must do no harm.
    c.reset();
    EXPECT_THROW(prepared.exec(), db::Error);
    open.reset();
}

TEST_F(DbTest, AKeptStatementServesEveryTransactionAndAReconnect)
{
    const QString insert = QStringLiteral("INSERT INTO T (ID) VALUES (?)");
    // kept() returns the same statement object for the same text, so the reference can be held
    // across transactions and even across close().
    db::Query& kept = conn->kept(insert);
    EXPECT_EQ(&conn->kept(insert), &kept);
    for (int id : {1, 2}) {
        // One kept in the transaction, one rolled back with it, whatever ran before.
        conn->startTransaction();
        kept.bind(0, id);
        kept.exec();
        id == 1 ? conn->commit() : conn->rollback();
    }
    conn->close();
    kept.bind(0, 3);
    kept.exec(); // outside a transaction, after a reconnect: commits on its own
    // The list shows which runs lasted: 1 was committed, 2 was rolled back, and 3 committed by
    // itself after the reconnect.
    EXPECT_EQ(conn->scalar("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)").toString(), QStringLiteral("1,3"));
}

TEST_F(DbTest, AutoCommitAndExplicitTransaction)
{
    db::Connection other(embeddedParams(path));
    conn->exec("INSERT INTO T (ID) VALUES (1)");
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM T").toInt(), 1) << "outside a transaction a statement commits";

    conn->startTransaction();
    // Explicit transactions do not nest; a second start is an error and leaves the first one open.
    EXPECT_THROW(conn->startTransaction(), db::Error);
    conn->exec("INSERT INTO T (ID) VALUES (2)");
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM T").toInt(), 2);
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM T").toInt(), 1) << "uncommitted rows stay invisible";
    conn->rollback();
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM T").toInt(), 1);

    conn->startTransaction();
    conn->exec("INSERT INTO T (ID) VALUES (3)");
    // Started before the other side commits. A snapshot transaction would keep counting 1 until
    // its end; the count of 2 after the commit proves read committed.
    other.startTransaction();
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM T").toInt(), 1);
    conn->commit();
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM T").toInt(), 2) << "read committed sees the commit at once";
    other.commit();
    EXPECT_FALSE(conn->inTransaction());
}

TEST_F(DbTest, ValuesRoundTripWithTheirTypes)
{
    // Holds quotes of both kinds, Chinese text and comment openers. The first 20 characters end
    // right after the slash and star and fill VARCHAR(20) exactly, which works only if lengths are
    // counted in characters and not bytes.
    const QString tricky = QStringLiteral("O'Neil \"台北\" 門市 -- /* ? :x */");
    // Dates go in as text with slashes and must come back in the same form. The memo of 5,000
    // Chinese characters is 15,000 bytes in UTF-8.
    conn->exec("INSERT INTO T (ID, NAME, CODE, AMT, PRICE, MEMO, D, TS) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               {7, tricky.left(20), "A", 0.1 + 0.2, 12.3456, QString(5000, QChar(0x8CA8)), "2026/12/13",
                "2026/12/13 08:05:09"});
    // ID is selected a second time under its own name to force a clash; that column, at index 8,
    // is the one renamed.
    db::Query q(*conn, "SELECT ID, NAME, CODE, AMT, PRICE, MEMO, D, TS, ID AS ID FROM T");
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("ID").toLongLong(), 7);
    EXPECT_EQ(q.asString("NAME"), tricky.left(20));
    EXPECT_EQ(q.asString("CODE"), "A  ") << "CHAR keeps its padding, in characters";
    // The sum is really 0.30000000000000004. The text form rounds it to 0.3, while asFloat below
    // returns the full double.
    EXPECT_EQ(q.asString("AMT"), "0.3");
    EXPECT_DOUBLE_EQ(q.asFloat("AMT"), 0.1 + 0.2);
    EXPECT_EQ(q.asString("PRICE"), "12.3456");
    EXPECT_EQ(q.asString("MEMO"), QString(5000, QChar(0x8CA8)));
    EXPECT_EQ(q.asString("D"), "2026/12/13");
    EXPECT_EQ(q.asString("TS"), "2026/12/13 08:05:09");
    EXPECT_EQ(q.columns()[8].name, "ID_1") << "a repeated column name gets a suffix";
    EXPECT_EQ(q.columns()[1].charLength, 20);
    EXPECT_EQ(q.columns()[1].relation, "T");
    EXPECT_FALSE(q.next());
}

TEST_F(DbTest, NullIsKeptApartFromEmptyText)
{
    // QString("") is empty but not null, so it is stored as empty text; the invalid QVariant below
    // is stored as NULL.
    conn->exec("INSERT INTO T (ID, NAME) VALUES (1, ?)", {QString("")});
    conn->exec("INSERT INTO T (ID, NAME) VALUES (2, ?)", {QVariant()});
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM T WHERE NAME = ''").toInt(), 1);
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM T WHERE NAME IS NULL").toInt(), 1);
    db::Query q(*conn, "SELECT NAME, AMT FROM T WHERE ID = 2");
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.isNull(0));
    // As text a null reads like an empty string, so only isNull tells the two apart. asInteger
    // returns the given default instead.
    EXPECT_EQ(q.asString(0), "");
    EXPECT_EQ(q.asInteger(1, -1), -1);
}

TEST_F(DbTest, NamedParametersRepeatAndLiteralsAreLeftAlone)
{
    // The :ID inside the quotes is text and no parameter. The names found are put in capitals, and
    // bind ignores case.
    db::Query ins(*conn, "INSERT INTO T (ID, NAME, CODE) VALUES (:ID, ':ID is text', :code)");
    EXPECT_EQ(ins.parameterNames(), (QStringList{"ID", "CODE"}));
    ins.bind("id", 5);
    ins.bind("CODE", "X");
    EXPECT_EQ(ins.exec(), 1);
    // One bind fills both places of :ID, so the condition reads ID = 5 OR ID = 105.
    db::Query sel(*conn, "SELECT NAME FROM T WHERE ID = :ID OR ID = :ID + 100");
    sel.bind("ID", 5);
    sel.open();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.asString(0), ":ID is text");
}

TEST_F(DbTest, DdlTriggerBodyAndRowsAffected)
{
    conn->exec("CREATE TABLE LOG_T (ID INTEGER)");
    // The body holds semicolons and a :N that belongs to the trigger. The text has to reach the
    // server whole, with :N not taken for a parameter.
    conn->exec("CREATE TRIGGER T_AI FOR T AFTER INSERT AS\n"
               "DECLARE VARIABLE N INTEGER;\n"
               "BEGIN\n"
               "  N = NEW.ID * 2;\n"
               "  INSERT INTO LOG_T (ID) VALUES (:N);\n"
               "END");
    // Lookups trim the name and ignore case; the trigger was created as T_AI.
    EXPECT_TRUE(conn->triggerExists(" t_ai "));
    EXPECT_TRUE(conn->columnExists("t", "name"));
    EXPECT_FALSE(conn->tableExists("NOPE"));
    conn->exec("INSERT INTO T (ID) VALUES (21)");
    conn->exec("INSERT INTO T (ID) VALUES (22)");
    // The trigger logs twice each ID: 42 for 21 and 44 for 22, together 86.
    EXPECT_EQ(conn->scalar("SELECT SUM(ID) FROM LOG_T").toInt(), 86);
    EXPECT_EQ(conn->exec("UPDATE T SET NAME = 'x' WHERE ID > 0"), 2);
    db::Query ret(*conn, "INSERT INTO T (ID) VALUES (?) RETURNING ID * 10");
    ret.bind(0, 4);
    // A RETURNING row can be read straight after exec(), with no open() or next().
    ret.exec();
    EXPECT_EQ(ret.asInteger(0), 40);
}

TEST_F(DbTest, ReadsOutsideATransactionShareOneReadCommittedTransaction)
{
    db::Connection other(embeddedParams(path));
    // Gives the number of the transaction the statement itself runs in, so equal numbers mean a
    // shared transaction.
    const QString current = QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
    const qint64 first = conn->scalar(current).toLongLong();
    EXPECT_EQ(conn->scalar(current).toLongLong(), first) << "no transaction per read";

    other.exec("INSERT INTO T (ID) VALUES (1)");
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM T").toInt(), 1) << "another client's commit is seen at once";

    conn->exec("INSERT INTO T (ID) VALUES (2)");
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM T").toInt(), 2) << "a write outside a transaction commits alone";

    // A list's cursor outlives the explicit transactions that run beside it.
    db::Query list(*conn, "SELECT ID FROM T ORDER BY ID");
    list.open();
    ASSERT_TRUE(list.next());
    conn->startTransaction();
    conn->exec("INSERT INTO T (ID) VALUES (3)");
    EXPECT_NE(conn->scalar(current).toLongLong(), first) << "inside the explicit transaction";
    conn->rollback();
    EXPECT_TRUE(list.active());
    conn->startTransaction();
    conn->exec("INSERT INTO T (ID) VALUES (4)");
    conn->commit();
    ASSERT_TRUE(list.next());
    // The cursor stood on row 1 before the two transactions and simply moves on to row 2.
    EXPECT_EQ(list.asInteger(0), 2);
    list.close();
    // Rows 1, 2 and 4 remain; 3 was rolled back.
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM T").toInt(), 3);
    EXPECT_THROW(conn->exec("INSERT INTO T (ID) VALUES ('x')"), db::Error);
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM T").toInt(), 3) << "a failed write leaves nothing";
}

TEST_F(DbTest, DropTableAfterAReadFinds)
{
    conn->exec("CREATE TABLE WORK_T (ID INTEGER)");
    conn->exec("INSERT INTO WORK_T VALUES (1)");
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM WORK_T").toInt(), 1);
    // Firebird refuses to drop a table that is in use, so the read before must not leave the table
    // held by the shared read transaction or an open statement.
    EXPECT_NO_THROW(conn->exec("DROP TABLE WORK_T"));
    conn->exec("CREATE TABLE WORK_T (ID INTEGER)");
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM WORK_T").toInt(), 0) << "the table made again is read at once";
}

TEST_F(DbTest, ErrorsCarryTheServerTextAndCodes)
{
    try {
        conn->exec("SELEKT 1 FROM RDB$DATABASE");
        // FAIL() also returns from the test, so the checks in the handler run only when the
        // statement threw.
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains("Token unknown")) << qPrintable(e.message());
        EXPECT_EQ(e.sqlCode(), -104);
        EXPECT_EQ(e.gdsCode(), 335544569L);
        EXPECT_FALSE(e.connectionLost());
    }
    // The constructor does not connect, so the error comes from open() and names the file.
    db::Connection missing(embeddedParams(tempDir() + "/missing/none.fdb"));
    try {
        missing.open();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains("none.fdb")) << qPrintable(e.message());
    }
    // Host, port and path in one database name; the test expects no server on that port. A connect
    // that never succeeded also counts as connectionLost, unlike the syntax error above.
    db::Params p = embeddedParams("127.0.0.1/3059:" + path);
    db::Connection noServer(p);
    try {
        noServer.open();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains("Unable to complete network request")) << qPrintable(e.message());
        EXPECT_TRUE(e.connectionLost());
    }
}

TEST_F(DbTest, ARecordHeldByAnotherUserGivesUpAfterTheLockTimeoutWithAnInUseMessage)
{
    conn->exec("INSERT INTO T (ID, NAME) VALUES (1, 'a')");
    conn->startTransaction();
    // This open transaction now holds the record until its commit below.
    conn->exec("UPDATE T SET NAME = 'held' WHERE ID = 1");

    db::Params p = embeddedParams(path);
    // One second keeps the test short; the time-out applies to both rounds of the loop.
    p.setValue("LockTimeout", "1");
    db::Connection other(p);
    // The wait must end the same way inside an explicit transaction and for a statement that
    // commits by itself.
    for (const bool explicitTransaction : {true, false}) {
        if (explicitTransaction)
            other.startTransaction();
        try {
            other.exec("UPDATE T SET NAME = 'mine' WHERE ID = 1");
            FAIL() << "the update waited for ever or overwrote a held record";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.inUse()) << qPrintable(e.message());
            EXPECT_TRUE(e.message().startsWith(db::Error::inUseMessage())) << qPrintable(e.message());
        }
        // The failed update leaves the explicit transaction open, so the test has to end it.
        if (explicitTransaction)
            other.rollback();
    }
    conn->commit();
    // Once the other user is done, the same action goes through.
    EXPECT_EQ(other.exec("UPDATE T SET NAME = 'mine' WHERE ID = 1"), 1);
}

// The engine fails one statement to break a circle of connections waiting for each other's pages:
// that statement runs again in place and the transaction keeps what it did before. Another user's
// row is not run into again, and pages denied past the lock time-out are told as in use.
TEST_F(DbTest, AStatementTheEngineUndidOverPagesRunsAgainInPlace)
{
    // Both errors share the SQL code and the first server code. Only the second code and the text
    // tell a denied page from a changed row, so looking at the first code alone would mix them up.
    const db::Error pages = db::Error::fromServer(QStringLiteral("deadlock\n-page 1234, page type 7 lock denied"), -913,
                                                  {335544336, 335544382}, {});
    const db::Error row = db::Error::fromServer(QStringLiteral("deadlock\n-update conflicts with concurrent update"),
                                                -913, {335544336, 335544451}, {});
    EXPECT_TRUE(pages.pageLockDenied());
    EXPECT_TRUE(pages.inUse());
    EXPECT_FALSE(row.pageLockDenied());

    conn->startTransaction();
    conn->exec("INSERT INTO T (ID) VALUES (1)");
    int runs = 0;
    // A pointer, so the hook below can be switched to another error without being set again.
    const db::Error* failure = &pages;
    conn->setBeforeStatement([&](const QString& sql) {
        // Only statements with a 2 in their text are counted and failed. The first three runs
        // throw and the fourth goes through, hence runs == 4.
        if (sql.contains("2") && ++runs <= 3)
            throw *failure;
    });
    EXPECT_EQ(conn->exec("INSERT INTO T (ID) VALUES (2)"), 1);
    EXPECT_EQ(runs, 4);
    runs = 0;
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM T WHERE ID <= 2").toInt(), 2) << "a read runs again too";
    EXPECT_EQ(runs, 4);

    runs = 0;
    failure = &row;
    EXPECT_THROW(conn->exec("UPDATE T SET ID = 3 WHERE ID = 2"), db::Error);
    // A row conflict is passed on after the first run; running again would meet the same conflict.
    EXPECT_EQ(runs, 1);
    // The commit still succeeds with both rows, so neither the repeated runs nor the failed update
    // ended the transaction.
    conn->commit();
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM T").toInt(), 2);

    conn->params().setValue("LockTimeout", "1");
    failure = &pages;
    // Fails every run, so only the lock time-out, changed here on the live connection, ends the
    // repeats.
    conn->setBeforeStatement([&](const QString&) { throw *failure; });
    try {
        conn->exec("DELETE FROM T");
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().startsWith(db::Error::inUseMessage())) << qPrintable(e.message());
    }
    // The hook refers to local variables of this test, and the connection lives on until the
    // fixture is torn down.
    conn->setBeforeStatement({});
}

// The fault counts every statement (or only writes) and fails the one asked for, once, while it
// lives; the statements after it run again.
TEST_F(DbTest, AStatementFaultFailsTheNthStatementWhileItLives)
{
    conn->exec("INSERT INTO T (ID) VALUES (1)");
    // Two reads and two writes in turn. The updates leave the ID as it is, so every round starts
    // from the same data.
    const char* const work[] = {"SELECT COUNT(*) FROM T", "UPDATE T SET ID = ID", "SELECT MAX(ID) FROM T",
                                "UPDATE T SET ID = ID + 0"};
    const struct {
        int failAt;
        bool onlyWrites;
        // failAt counts from 1, and 0 or a number past the end fails nothing. With onlyWrites,
        // failAt 2 means the second update, index 3 in work.
        int failing; ///< index into work, -1 for none
    } cases[] = {{0, false, -1}, {1, false, 0}, {3, false, 2}, {2, true, 3}, {5, false, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        int failed = -1;
        // Made anew in each round, so counting starts afresh and the previous fault is already
        // gone.
        db::StatementFault fault(*conn, c.failAt, c.onlyWrites);
        for (int i = 0; i < 4; ++i) {
            try {
                conn->exec(QString::fromLatin1(work[i]));
            } catch (const db::Error&) {
                EXPECT_EQ(failed, -1) << "failed once only";
                failed = i;
                EXPECT_EQ(fault.failedStatement(), QString::fromLatin1(work[i]));
            }
        }
        EXPECT_EQ(failed, c.failing);
        EXPECT_EQ(fault.fired(), c.failing >= 0);
        // The failed statement is counted too: 4 in all, or the 2 updates.
        EXPECT_EQ(fault.seen(), c.onlyWrites ? 2 : 4);
    }
    EXPECT_EQ(conn->exec("UPDATE T SET ID = 2"), 1) << "gone with its scope";
}

TEST(LockTimeout, SettingOrTenSeconds)
{
    // Spaces round the number are allowed. Zero, negative numbers and text fall back to 10
    // seconds, as does a missing setting, which nullptr stands for.
    const struct {
        const char* value;
        int seconds;
    } cases[] = {{nullptr, 10}, {"3", 3}, {" 25 ", 25}, {"0", 10}, {"-4", 10}, {"soon", 10}};
    for (const auto& c : cases) {
        db::Params p = embeddedParams("/x.fdb");
        if (c.value)
            p.setValue("locktimeout", c.value);
        // Reading the time-out needs no connect, so the file does not have to exist.
        EXPECT_EQ(db::Connection(p).lockTimeout(), c.seconds) << (c.value ? c.value : "(none)");
    }
}

TEST_F(DbTest, SecondProcessReadsWhileTheProgramHoldsTheFile)
{
    // Committed at once, so the other process can see the row.
    conn->exec("INSERT INTO T (ID) VALUES (42)");
    conn->startTransaction(); // keep the attachment busy
    QProcess isql;
    isql.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    isql.start("isql-fb", {"-q", "-user", "SYSDBA", path});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write("SELECT ID FROM T;\n");
    // End of input makes isql quit; otherwise the wait below would run into its 30 seconds.
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(30000));
    // Both streams are joined so that a failure prints what isql complained about.
    const QString out = QString::fromUtf8(isql.readAllStandardOutput() + isql.readAllStandardError());
    EXPECT_TRUE(out.contains("42")) << qPrintable(out);
    conn->rollback();
}

class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (serverHost().isEmpty())
            GTEST_SKIP() << "no Firebird server (set TALLYVO_TEST_SERVER)";
    }
};

TEST_F(ServerTest, TwoClientsThroughTheServer)
{
    const QString path = tempDir() + "/server.fdb";
    db::Connection a(serverParams(path));
    a.createDatabase();
    a.exec("CREATE TABLE N (ID INTEGER)");
    db::Connection b(serverParams(path));
    a.startTransaction();
    a.exec("INSERT INTO N VALUES (1)");
    EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM N").toInt(), 0);
    a.commit();
    EXPECT_EQ(b.scalar("SELECT COUNT(*) FROM N").toInt(), 1);
    EXPECT_TRUE(a.isLocal()); // the private server listens on 127.0.0.1 on a port of its own
    // Firebird will not drop a database while another client is attached, so b has to close first.
    b.close();
    a.dropDatabase();
}

TEST_F(ServerTest, WrongPasswordIsRefusedWithTheServerText)
{
    db::Params p = serverParams(tempDir() + "/any.fdb");
    p.setValue("password", "definitely-wrong");
    db::Connection c(p);
    try {
        c.open();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains("password")) << qPrintable(e.message());
    }
}

} // namespace

TEST_F(DbTest, TransactionScopeRollsBackOnUnwindAndJoinsAnOpenOne)
{
    // The scope object is destroyed by the exception without a commit. Whether that rolls back
    // depends on who started the transaction, which the calls below try both ways.
    auto insertThenFail = [&](int id) {
        db::Transaction t(*conn);
        conn->exec("INSERT INTO T (ID) VALUES (?)", {id});
        throw std::runtime_error("half-way");
    };
    EXPECT_THROW(insertThenFail(1), std::runtime_error);
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM T").toInt(), 0) << "unwinding rolled the insert back";

    {
        db::Transaction outer(*conn);
        EXPECT_TRUE(outer.owns());
        {
            db::Transaction inner(*conn);
            EXPECT_FALSE(inner.owns());
            conn->exec("INSERT INTO T (ID) VALUES (2)");
            // Commits nothing yet: the inner scope only joined, and the outer one decides.
            inner.commit();
        }
        EXPECT_TRUE(conn->inTransaction()) << "a joined scope does not end the outer transaction";
        EXPECT_THROW(insertThenFail(3), std::runtime_error);
        EXPECT_TRUE(conn->inTransaction()) << "a failing joined scope leaves the rollback to the outer one";
    }
    // Rows 2 and 3 are both gone, although the inner scope of row 2 had called commit().
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM T").toInt(), 0) << "the uncommitted outer scope rolled back";

    {
        db::Transaction t(*conn);
        conn->exec("INSERT INTO T (ID) VALUES (4)");
        t.commit();
    }
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM T").toInt(), 1);
}

TEST_F(DbTest, StatementCacheKeepsOneStatementPerTextAndStartsEachUseAfresh)
{
    conn->exec("INSERT INTO T (ID, NAME) VALUES (1, 'a')");
    conn->exec("INSERT INTO T (ID, NAME) VALUES (2, 'b')");
    db::StatementCache cache(*conn);
    // The second parameter shows whether old values are left: bound to 2 it adds nothing, but when
    // null it makes the condition true for every row.
    const QString sql = QStringLiteral("SELECT NAME FROM T WHERE ID = ? OR CAST(? AS INTEGER) IS NULL ORDER BY ID");
    db::Query* first = nullptr;
    {
        const db::StatementCache::Use use = cache.use(sql);
        // The pointer outlives the use, as the cache owns the statement; a use only lends it.
        first = &*use;
        use->bindAll({2, 2});
        use->open();
        ASSERT_TRUE(use->next());
        EXPECT_EQ(use->asString(0), "b");
    }
    EXPECT_FALSE(first->active()) << "a use closes its cursor when it ends";
    {
        // Left-over values would find only row 2 again.
        const db::StatementCache::Use use = cache.use(sql);
        EXPECT_EQ(&*use, first);
        // Opened without binding on purpose. Both parameters must be null again, which selects
        // both rows.
        use->open();
        QStringList names;
        while (use->next())
            names << use->asString(0);
        EXPECT_EQ(names, QStringList({"a", "b"}));
    }
    EXPECT_NE(&*cache.use(QStringLiteral("SELECT ID FROM T")), first);
}

// Filling sets from the database and writing their change logs back.
#include "platform/data/Provider.h"
#include "EventLog.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/PacketFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace data;
using namespace testsupport;

namespace {

// A file that cannot be opened reads as an empty array, the same result as a file with nothing in
// it.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test works on a table T in a database file opened by two connections. The set reads and
// writes through the provider on conn; other plays the second user and, as a separate connection,
// sees only what conn has committed. The provider's statement hook records the SQL and the bound
// values of each write, so a test can check both the text sent and its effect on the table.
class ProviderTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        path = freshDatabase(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        conn = std::make_unique<db::Connection>(embeddedParams(path));
        other = std::make_unique<db::Connection>(embeddedParams(path));
        // T has no primary key. What finds a row for an update is therefore decided by the fields
        // a test marks with setKey, and identical rows can exist.
        conn->exec("CREATE TABLE T (CODE VARCHAR(10), NAME VARCHAR(20), NOW_AMT DOUBLE PRECISION)");
        provider.setConnection(conn.get());
        // The values are wrapped in a QVariant because adding one QVariantList to another joins
        // their elements. Wrapped, each statement takes one entry, and boundValues[0].toList()
        // gives all the values of the first.
        provider.onStatement = [this](const QString& sql, const QVariantList& values) {
            statements << sql;
            boundValues << QVariant(values);
        };
        ds.setProvider(&provider);
        ds.setCommandText("SELECT * FROM T");
    }

    // Writes past the set and the provider, so a seeded row leaves no entry in the change log and
    // none in the recorded statements.
    void seed(const QString& code, const QString& name, double amt)
    {
        conn->exec("INSERT INTO T (CODE, NAME, NOW_AMT) VALUES (?, ?, ?)", {code, name, amt});
    }

    // Gives each row as one "code,name,amount" text, where a NULL shows as nothing: a row with
    // only its code set reads "T1,,". Pass other to see what is really committed, since conn would
    // also show its own open transaction.
    QStringList tableRows(db::Connection& c, const QString& order = "CODE")
    {
        QStringList out;
        db::Query q(c, "SELECT CODE, NAME, NOW_AMT FROM T ORDER BY " + order);
        q.open();
        // The three-argument arg() fills the markers in one pass, so a value that itself contains
        // "%2" is not replaced again.
        while (q.next())
            out << QStringLiteral("%1,%2,%3").arg(q.asString(0), q.asString(1), q.asString(2));
        return out;
    }

    QString path;
    // Declared before provider and ds because members are destroyed in reverse order: the set and
    // the provider, which holds a plain pointer to conn, go while the connections still exist.
    std::unique_ptr<db::Connection> conn, other;
    Provider provider;
    ClientDataSet ds;
    QStringList statements;
    // Runs parallel to statements until a test clears that list; the clears leave this one as it
    // is.
    QVariantList boundValues;
};

TEST_F(ProviderTest, WhereKeyUpdatesOnlyChangedFieldsAndIgnoresOthersWorkOnOtherFields)
{
    seed("A", "x", 5);
    ds.open();
    // With a key field marked, the WHERE holds the key and the old values of the changed fields,
    // and no longer every field.
    ds.fieldByName("CODE")->setKey(true);
    ds.edit();
    ds.fieldByName("CODE")->setAsString("B");
    ds.fieldByName("NAME")->setAsString("y");
    ds.post();
    // Committed between the post and the apply. NOW_AMT is neither key nor changed here, so it is
    // missing from both SET and WHERE, and the 9 survives.
    other->exec("UPDATE T SET NOW_AMT = 9");
    EXPECT_EQ(ds.applyUpdates(0), 0);
    ASSERT_EQ(statements, QStringList{R"(UPDATE "T" SET "CODE"=?,"NAME"=? WHERE "CODE"=? AND "NAME"=?)"});
    // The new values come first in SET order, then the old ones for the WHERE. CODE is both key
    // and changed: it is set to "B" while the row is still looked up under "A".
    EXPECT_EQ(boundValues[0].toList(), (QVariantList{"B", "y", "A", "x"}));
    EXPECT_EQ(tableRows(*other), QStringList{"B,y,9"});
    EXPECT_EQ(ds.changeCount(), 0);
}

// A balance the database moves while the row is edited: the edit adds what it changed to the
// stored figure, with or without key fields, and another user's movement stays.
TEST_F(ProviderTest, RunningFigureIsMovedByItsChangeAndNeverFindsTheRow)
{
    // Both ways of finding the row run on the same table, so each round empties and fills it
    // again.
    for (bool whereKey : {true, false}) {
        conn->exec("DELETE FROM T");
        seed("A", "x", 5);
        seed("B", "y", 0);
        // seed takes a double and cannot store a NULL, so B's figure is cleared afterwards. It
        // covers the COALESCE: the edit to -2 counts from 0 and stores -2, where NULL plus a
        // number would stay NULL.
        conn->exec("UPDATE T SET NOW_AMT = NULL WHERE CODE = 'B'");
        ds.open();
        ds.fieldByName("CODE")->setKey(whereKey);
        // The edit from 5 to 8 is sent as a change of 3. The other user has made the stored figure
        // 105 by then, so it ends at 108; writing the value itself would have stored 8 and lost
        // the 100.
        ds.fieldByName("NOW_AMT")->setAppliesAsDifference(true);
        ds.edit();
        ds.fieldByName("NOW_AMT")->setAsFloat(8);
        ds.post();
        ds.next();
        ds.edit();
        ds.fieldByName("NOW_AMT")->setAsFloat(-2);
        ds.post();
        other->exec("UPDATE T SET NOW_AMT = NOW_AMT + 100 WHERE CODE = 'A'");
        // Without this the second round would look at the first round's statement again.
        statements.clear();
        ds.applyUpdates(0);
        // The first 48 characters are exactly the part up to the "?" of the SET. The WHERE after
        // it differs between the two rounds. value(0) gives an empty text when nothing was sent,
        // so the check fails instead of reading past the list.
        EXPECT_EQ(statements.value(0).left(48), R"(UPDATE "T" SET "NOW_AMT"=COALESCE("NOW_AMT",0)+?)");
        // A WHERE on the old figure would look for 5 where 105 is stored, and the row would count
        // as changed by another user.
        EXPECT_FALSE(statements.value(0).contains(R"("NOW_AMT"=?)")) << statements.value(0).toStdString();
        EXPECT_EQ(tableRows(*other), (QStringList{"A,x,108", "B,y,-2"})) << whereKey;
        EXPECT_EQ(ds.changeCount(), 0);
        // The next round's open must read the rows seeded anew, not keep those in memory.
        ds.close();
    }
}

TEST_F(ProviderTest, WhereAllConflictRollsBackTheWholeApply)
{
    seed("A", "x", 5);
    ds.open();
    // The insert is logged before the edit, so it has already been executed when the update meets
    // the conflict. Only in that order does the test show that earlier statements of the same
    // apply are undone.
    ds.append();
    ds.fieldByName("CODE")->setAsString("C");
    ds.post();
    ds.first();
    ds.edit();
    ds.fieldByName("CODE")->setAsString("B");
    ds.fieldByName("NAME")->setAsString("y");
    ds.post();
    // No field is marked as key, so the WHERE compares every field of T with its loaded value. It
    // asks for NOW_AMT = 5, finds 9 and matches no row, although the edit never touched that
    // field.
    other->exec("UPDATE T SET NOW_AMT = 9");
    try {
        ds.applyUpdates(0);
        ADD_FAILURE() << "applied over another user's change";
    } catch (const RecordChanged& e) {
        EXPECT_EQ(e.message(), "此筆資料已被其他使用者修改或刪除..!");
    }
    EXPECT_EQ(statements.size(), 2);
    EXPECT_EQ(statements[0], R"(INSERT INTO "T" ("CODE") VALUES (?))") << "NULLs are left out";
    EXPECT_EQ(statements[1], R"(UPDATE "T" SET "CODE"=?,"NAME"=? WHERE "CODE"=? AND "NAME"=? AND "NOW_AMT"=?)");
    EXPECT_EQ(tableRows(*other), QStringList{"A,x,9"}) << "the insert was rolled back too";
    // Both entries stay in the log, the insert as well, because its write was rolled back. A later
    // apply can send them again.
    EXPECT_EQ(ds.changeCount(), 2);
    // The transaction the apply opened for itself must be closed on failure too, or the next
    // startTransaction on conn would throw.
    EXPECT_FALSE(conn->inTransaction());
}

TEST_F(ProviderTest, ApplyJoinsTheCallersTransaction)
{
    ds.open();
    conn->startTransaction();
    ds.append();
    ds.fieldByName("CODE")->setAsString("T1");
    ds.post();
    ds.applyUpdates(0);
    // The apply found a transaction already open, so it neither commits nor ends it; that stays
    // with the caller.
    EXPECT_TRUE(conn->inTransaction());
    EXPECT_THROW(conn->startTransaction(), db::Error);
    EXPECT_EQ(ds.changeCount(), 0) << "written entries are not sent twice";
    conn->commit();
    // Read through other, so the row shows only because the caller's commit has happened.
    EXPECT_EQ(tableRows(*other), QStringList{"T1,,"});
    EXPECT_EQ(ds.changeCount(), 0);

    ds.append();
    ds.fieldByName("CODE")->setAsString("T2");
    ds.applyUpdates(0); // posts the open row first
    EXPECT_EQ(tableRows(*other), (QStringList{"T1,,", "T2,,"})) << "an apply of its own commits at once";
}

// A save that fails after the lines were written rolls back; the lines must still be sent by the
// next save, as they were before, including rows changed again between the two applies.
TEST_F(ProviderTest, RollbackOfTheCallersTransactionKeepsTheChangeLog)
{
    seed("A", "x", 1);
    seed("B", "y", 2);
    ds.open();
    ds.fieldByName("CODE")->setKey(true);
    // Three entries go into the log in this order: the update of A, the delete of B and the insert
    // of C.
    ds.edit();
    ds.fieldByName("NAME")->setAsString("x2");
    ds.post();
    ds.next();
    ds.deleteRecord();
    ds.append();
    ds.fieldByName("CODE")->setAsString("C");
    ds.post();

    conn->startTransaction();
    ds.applyUpdates(0);
    // C was inserted by the first apply of this transaction. Changing it now gives the second
    // apply something to send for a row that the rollback will take away again.
    ds.locate("CODE", "C");
    ds.edit();
    ds.fieldByName("NAME")->setAsString("c");
    ds.post();
    ds.applyUpdates(0); // a second write in the same transaction
    ds.first();
    ds.edit();
    ds.fieldByName("NOW_AMT")->setAsFloat(7);
    ds.post(); // changed after the write, not written
    conn->rollback();
    EXPECT_EQ(tableRows(*other), (QStringList{"A,x,1", "B,y,2"}));
    // Still one entry per row: A changed, B deleted, C inserted. The edits made after the first
    // apply are folded into the entries of their rows and add none of their own.
    EXPECT_EQ(ds.changeCount(), 3);

    statements.clear();
    conn->startTransaction();
    ds.applyUpdates(0);
    conn->commit();
    // A arrives with both changes, the "x2" that was written and rolled back and the 7 that was
    // never sent. C carries the name it got after its first insert.
    EXPECT_EQ(tableRows(*other), (QStringList{"A,x2,7", "C,c,"}));
    EXPECT_EQ(ds.changeCount(), 0);
    ASSERT_EQ(statements.size(), 3);
    EXPECT_TRUE(statements[0].startsWith("UPDATE")) << "log order is kept";
    EXPECT_TRUE(statements[1].startsWith("DELETE"));
    EXPECT_TRUE(statements[2].startsWith("INSERT")) << "the row inserted and changed goes in once";

    // A row inserted, written, then deleted before the rollback never reaches the database.
    ds.append();
    ds.fieldByName("CODE")->setAsString("D");
    ds.post();
    conn->startTransaction();
    ds.applyUpdates(0);
    ds.locate("CODE", "D");
    ds.deleteRecord();
    conn->rollback();
    // After the rollback the database has no D and the set has none either, so there is nothing
    // left to insert or delete.
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_FALSE(ds.locate("CODE", "D"));
}

// What the user typed survives a save that fails after the post, in edit and insert alike.
TEST_F(ProviderTest, FailedSaveAfterPostKeepsTheEdit)
{
    // A CHECK lets NULL pass and refuses -1, so the database itself fails the save, not the set.
    conn->exec("ALTER TABLE T ADD CONSTRAINT T_AMT CHECK (NOW_AMT >= 0)");
    seed("A", "x", 1);
    ds.open();
    int errors = 0;
    // Applying from afterPost puts the failure inside post(), at a point where the row has already
    // been stored and logged. The set has to take both back before the exception leaves post().
    ds.afterPost = [](ClientDataSet& s) { s.applyUpdates(0); };
    ds.onPostError = [&errors](ClientDataSet&, const std::exception_ptr&) { ++errors; };
    for (bool inserting : {false, true}) {
        SCOPED_TRACE(inserting ? "insert" : "edit");
        if (inserting) {
            ds.append();
            ds.fieldByName("CODE")->setAsString("N");
        } else {
            ds.edit();
        }
        ds.fieldByName("NOW_AMT")->setAsFloat(-1);
        // onPostError only counts; the exception still reaches the caller. Afterwards the set is
        // in the state it had before the post, the typed -1 is still in the field, and the log
        // holds no entry for the failed attempt.
        EXPECT_THROW(ds.post(), db::Error);
        EXPECT_EQ(ds.state(), inserting ? DataSetState::Insert : DataSetState::Edit);
        EXPECT_EQ(ds.fieldByName("NOW_AMT")->asFloat(), -1);
        EXPECT_EQ(ds.changeCount(), 0);
        ds.fieldByName("NOW_AMT")->setAsFloat(3);
        ds.post();
        EXPECT_EQ(ds.state(), DataSetState::Browse);
    }
    // One failure for the edit and one for the insert; the second posts with 3 go through without
    // calling the handler.
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(tableRows(*other), (QStringList{"A,x,3", "N,,3"}));
    // The refused insert was posted twice, yet it leaves one row in the set and not two.
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST_F(ProviderTest, LocalDeletesAreNeverSent)
{
    seed("A", "x", 1);
    seed("B", "y", 2);
    // Deletes now only take the row out of memory and are not logged, while inserts still are.
    ds.setLogDeletes(false);
    ds.open();
    conn->exec("DELETE FROM T WHERE CODE = 'A'"); // the form's own SQL
    // The set still shows A as loaded, because the form's own SQL went past it. This removes the
    // row from the set without a second DELETE being sent.
    ds.deleteRecord();
    ds.append();
    ds.fieldByName("CODE")->setAsString("C");
    ds.post();
    ds.applyUpdates(0);
    ASSERT_EQ(statements.size(), 1);
    EXPECT_TRUE(statements[0].startsWith("INSERT"));
    EXPECT_EQ(tableRows(*other), (QStringList{"B,y,2", "C,,"}));
}

TEST_F(ProviderTest, CancelUpdatesBringsBackTheLoadedRowsInLoadOrder)
{
    seed("B", "b", 1);
    seed("A", "a", 2);
    seed("C", "c", 3);
    // Ordering by NOW_AMT loads the rows as B, A, C, which differs from the order by code. A
    // restore that sorted by code would show up in the result.
    ds.setCommandText("SELECT * FROM T ORDER BY NOW_AMT");
    ds.open();
    ds.edit();
    ds.fieldByName("NAME")->setAsString("changed");
    ds.post();
    ds.next();
    ds.deleteRecord();
    ds.append();
    ds.fieldByName("CODE")->setAsString("D");
    ds.post();
    // Undoes all three kinds of change at once: B gets its old name back, the deleted A returns
    // between its neighbours, and the appended D disappears.
    ds.cancelUpdates();
    QStringList rows;
    for (ds.first(); !ds.eof(); ds.next())
        rows << ds.fieldByName("CODE")->asString() + ds.fieldByName("NAME")->asString();
    EXPECT_EQ(rows, (QStringList{"Bb", "Aa", "Cc"}));
}

TEST_F(ProviderTest, DeletesAndUpdatesMustHitExactlyOneRow)
{
    seed("A", "x", 1);
    seed("A", "x", 1); // no primary key: duplicates exist
    ds.open();
    // One row is deleted in the set, but the WHERE built from its values matches both copies in
    // the table.
    ds.deleteRecord();
    try {
        ds.applyUpdates(0);
        ADD_FAILURE();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), "Update affected more than 1 record.");
    }
    // The DELETE had already hit both rows when the count was checked, so the rollback has to
    // bring them back.
    EXPECT_EQ(tableRows(*other).size(), 2);

    // The failed apply kept its log entry, so the next one sends the same delete without a new
    // edit. With " ROWS 1" at the end it takes just one of the two equal rows.
    provider.setFirstMatchOnly(true);
    statements.clear();
    ds.applyUpdates(0);
    EXPECT_TRUE(statements[0].endsWith(" ROWS 1"));
    EXPECT_EQ(tableRows(*other).size(), 1);
}

TEST_F(ProviderTest, OnlyTheUpdateTablesDataFieldsAreWritten)
{
    conn->exec("CREATE TABLE C (CODE VARCHAR(10), TITLE VARCHAR(20))");
    conn->exec("INSERT INTO C VALUES ('A', 'title')");
    seed("A", "x", 1);
    // Added before the open and filled by onCalcFields for each row. As a calculated field it has
    // no column behind it and must not turn up in any statement.
    Field* calc = ds.addField("RECNO", FieldKind::Integer, 0, FieldRole::Calculated);
    ds.onCalcFields = [&](ClientDataSet& s) { calc->setAsInteger(s.recNo()); };
    // The result mixes three origins: the columns of T, TITLE from the joined C, and an
    // expression. All can be edited in the set, but only those of the table after FROM are
    // written.
    ds.setCommandText("SELECT T.*, C.TITLE, T.NOW_AMT * 2 AS DOUBLED FROM T LEFT JOIN C ON C.CODE = T.CODE");
    ds.open();
    EXPECT_EQ(Provider::firstTableAfterFrom(ds.commandText()), "T");
    ds.edit();
    ds.fieldByName("NAME")->setAsString("y");
    ds.fieldByName("TITLE")->setAsString("other table");
    ds.fieldByName("DOUBLED")->setAsFloat(0);
    ds.post();
    ds.append();
    ds.fieldByName("CODE")->setAsString("B");
    ds.fieldByName("TITLE")->setAsString("skipped");
    ds.post();
    ds.applyUpdates(0);
    // TITLE and DOUBLED were changed too and appear in neither SET, WHERE nor the insert's column
    // list.
    EXPECT_EQ(statements, (QStringList{R"(UPDATE "T" SET "NAME"=? WHERE "CODE"=? AND "NAME"=? AND "NOW_AMT"=?)",
                                       R"(INSERT INTO "T" ("CODE") VALUES (?))"}));
    EXPECT_EQ(tableRows(*other), (QStringList{"A,y,1", "B,,"}));

    // The table may also be named explicitly.
    provider.setUpdateTable("c");
    ds.close();
    ds.open();
    ds.edit();
    ds.fieldByName("TITLE")->setAsString("new title");
    ds.post();
    statements.clear();
    ds.applyUpdates(0);
    // The lower-case "c" has found table C. The WHERE can use only TITLE, since the CODE in this
    // result comes from T and C's own is not selected.
    EXPECT_EQ(statements, QStringList{R"(UPDATE "C" SET "TITLE"=? WHERE "TITLE"=?)"});
    EXPECT_EQ(other->scalar("SELECT TITLE FROM C").toString(), "new title");
}

TEST_F(ProviderTest, PersistentFieldsComeFirstAndMustBeInTheResult)
{
    seed("A", "x", 1.5);
    // Defined in the order amount, code, which is not the order of the table. The fields keep
    // these places and the pointers stay the same after the open; NAME, which nobody defined, is
    // added behind them.
    Field* amt = ds.addField("NOW_AMT", FieldKind::Float);
    amt->setDisplayFormat("#,##0.00");
    Field* code = ds.addField("CODE", FieldKind::WideString, 10);
    code->setKey(true);
    ds.open();
    EXPECT_EQ(ds.fieldCount(), 3);
    EXPECT_EQ(ds.field(0), amt);
    EXPECT_EQ(ds.field(1), code);
    EXPECT_EQ(ds.field(2)->fieldName(), "NAME");
    EXPECT_EQ(amt->displayText(), "1.50");
    EXPECT_EQ(code->originTable(), "T");
    ds.close();
    Field* name = ds.addField("NAME", FieldKind::WideString);
    ds.open();
    EXPECT_EQ(name->size(), 20) << "a text field defined without a size takes the column's";

    // Close, new text, open: the form's reopen.
    ds.close();
    ds.setCommandText("SELECT CODE, NAME FROM T WHERE CODE = :CODE");
    // Set as "code" for ":CODE", so the case of a parameter name does not matter.
    ds.setParam("code", "A");
    try {
        ds.open();
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Field 'NOW_AMT' not found");
    }
    // The defined NOW_AMT has no column in this result, so the open fails as a whole and the set
    // stays closed instead of opening with a field that has no source.
    EXPECT_FALSE(ds.active());
    // The columns come in another order than the fields, which are matched by name. The parameter
    // was not set again: the one row shows that its "A" outlived the change of the text.
    ds.setCommandText("SELECT NAME, NOW_AMT, CODE FROM T WHERE CODE = :CODE");
    ds.open();
    EXPECT_EQ(ds.recordCount(), 1);
}

TEST_F(ProviderTest, BindingAndReading)
{
    // A ":N" parameter filled from a field holding "" stores '' and not NULL.
    ClientDataSet source;
    source.addField("N", FieldKind::WideString, 20);
    source.addField("AMT", FieldKind::Float);
    source.addField("QTY", FieldKind::Integer);
    source.addField("M", FieldKind::Memo);
    source.createDataSet();
    source.append();
    source.fieldByName("N")->setAsString("");
    // As a double this is slightly more than 0.3, so a value that passed through a shortened text
    // would fail the exact comparison below.
    source.fieldByName("AMT")->setAsFloat(0.1 + 0.2);
    // Each of these characters takes three bytes in UTF-8, while CHAR_LENGTH counts characters.
    // The 20000 expected later therefore catches both a cut text and one stored in the wrong
    // encoding.
    source.fieldByName("M")->setAsString(QString(20000, QChar(0x8CA8)));
    conn->exec("CREATE TABLE B (N VARCHAR(20), AMT DOUBLE PRECISION, QTY INTEGER, M BLOB SUB_TYPE 1)");
    db::Query ins(*conn, "INSERT INTO B (N, AMT, QTY, M) VALUES (:N, :AMT, :QTY, :M)");
    // Every parameter takes the value of the field with the same name, whatever its type.
    bindFromFields(ins, source);
    ins.exec();
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM B WHERE N = ''").toInt(), 1);
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM B WHERE N IS NULL").toInt(), 0);
    EXPECT_EQ(conn->scalar("SELECT QTY FROM B").toInt(), 0) << "an integer from an empty text is 0";
    EXPECT_EQ(conn->scalar("SELECT AMT FROM B").toDouble(), 0.1 + 0.2) << "floats are bound by value";
    EXPECT_EQ(conn->scalar("SELECT CHAR_LENGTH(M) FROM B").toInt(), 20000);

    struct Case {
        const char* sql;
        QStringList fields;
    };
    conn->exec("CREATE TABLE P (B_PRICE DOUBLE PRECISION, EMPLOYEE_NAME VARCHAR(10))");
    conn->exec("INSERT INTO P VALUES (2.5, 'e')");
    // Field names must be unique within a set, so a repeated column gets _1, _2 and so on in the
    // order it appears. An alias without quotes is folded to upper case by the database.
    const Case cases[] = {
        {"SELECT A.B_PRICE, B.B_PRICE, A.B_PRICE FROM P A, P B", {"B_PRICE", "B_PRICE_1", "B_PRICE_2"}},
        {"SELECT EMPLOYEE_NAME AS Employee_Name FROM P", {"EMPLOYEE_NAME"}},
        {"SELECT count(*) FROM P", {"COUNT"}},
    };
    for (const Case& c : cases) {
        ClientDataSet set;
        set.setProvider(&provider);
        set.setCommandText(c.sql);
        set.open();
        QStringList names;
        for (Field* f : set.fields())
            names << f->fieldName();
        EXPECT_EQ(names, c.fields) << c.sql;
    }
    ClientDataSet counted;
    counted.setProvider(&provider);
    counted.setCommandText("SELECT count(*) FROM P");
    counted.open();
    EXPECT_EQ(counted.field(0)->asFloat(), 1.0);

    conn->exec("CREATE TABLE LOG_P (X DOUBLE PRECISION)");
    // The ":V" in the body is the trigger's own variable. exec has to send the text on as it
    // stands and not take it for a parameter; the 4 * 2 = 8 found in LOG_P shows that the trigger
    // works.
    EXPECT_NO_THROW(conn->exec("CREATE TRIGGER P_AI FOR P AFTER INSERT AS\n"
                               "DECLARE VARIABLE V DOUBLE PRECISION;\n"
                               "BEGIN V = NEW.B_PRICE * 2; INSERT INTO LOG_P VALUES (:V); END"));
    conn->exec("INSERT INTO P (B_PRICE) VALUES (4)");
    EXPECT_EQ(conn->scalar("SELECT X FROM LOG_P").toDouble(), 8.0);
}

TEST_F(ProviderTest, WorkTableCanBeDroppedRightAfterTheFetch)
{
    seed("A", "x", 1);
    conn->exec("CREATE TABLE WORK_T (CODE VARCHAR(10), AMT DOUBLE PRECISION)");
    conn->exec("INSERT INTO WORK_T SELECT CODE, NOW_AMT FROM T");
    ClientDataSet work;
    work.setProvider(&provider);
    work.setCommandText("SELECT * FROM WORK_T");
    work.open();
    EXPECT_EQ(work.recordCount(), 1);
    // The drop would fail if the finished fetch still held the table through an open statement or
    // transaction, so the open has to let go of both.
    EXPECT_NO_THROW(conn->exec("DROP TABLE WORK_T"));
    EXPECT_FALSE(conn->tableExists("WORK_T"));
    EXPECT_EQ(work.fieldByName("CODE")->asString(), "A") << "the rows stay in memory";
}

TEST_F(ProviderTest, OpenAnEmptyResultAndKeepNullsApartFromEmptyText)
{
    EventLog events;
    events.attach(ds);
    ds.open();
    EXPECT_EQ(events.take(), (QStringList{"BeforeOpen", "AfterOpen"}));
    ds.append();
    ds.fieldByName("CODE")->setAsString("E");
    ds.fieldByName("NAME")->setAsString("");
    ds.post();
    ds.applyUpdates(0);
    EXPECT_EQ(other->scalar("SELECT COUNT(*) FROM T WHERE NAME = '' AND NOW_AMT IS NULL").toInt(), 1);
    ds.close();
    // Reopened so that the checks see what came back from the database and not the values still in
    // memory.
    ds.open();
    EXPECT_FALSE(ds.fieldByName("NAME")->isNull());
    EXPECT_TRUE(ds.fieldByName("NOW_AMT")->isNull());
}

} // namespace

namespace {

TEST_F(ProviderTest, PacketsReadWhatTheMovesNeedAndTheRestOnDemand)
{
    // 250 rows with the codes "0000" to "0249". The zeros make text order equal number order, so
    // the row with code n stands at record number n + 1.
    conn->exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 250) DO BEGIN "
               "INSERT INTO T (CODE, NAME, NOW_AMT) VALUES (LPAD(:I, 4, '0'), 'n' || :I, :I); I = I + 1; END END");
    ds.setCommandText("SELECT * FROM T ORDER BY CODE");
    ds.setPacketRecords(100);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 100);
    EXPECT_TRUE(ds.hasMoreRows());

    // Moving past the rows read reads the next packet; eof comes only at the real end.
    ds.setRecNo(100);
    // Record 100 is "0099", the last row read so far. The step beyond it has to fetch the second
    // packet, which brings the set to 200 rows.
    ds.next();
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.fieldByName("CODE")->asString(), "0100");
    EXPECT_EQ(ds.recordCount(), 200);

    // A key beyond the rows read is found; so is one read already, again and again.
    EXPECT_TRUE(ds.locate("CODE", "0230"));
    // Row 231 lies in the third packet, which holds only the last 50 rows; reading it also finds
    // the end of the result.
    EXPECT_EQ(ds.recNo(), 231);
    EXPECT_FALSE(ds.hasMoreRows());
    EXPECT_TRUE(ds.locate("CODE", "0007"));
    EXPECT_EQ(ds.recNo(), 8);
    EXPECT_FALSE(ds.locate("CODE", "9999"));

    // The cursor keeps a transaction of its own: saves beside it do not end it, and a work table
    // read beside it can still be dropped.
    ds.close();
    // Opened again so that the cursor is left after 100 rows with 150 still to come while the
    // statements below run on the same connection.
    ds.open();
    conn->exec("CREATE TABLE W (ID INTEGER)");
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM W").toInt(), 0);
    EXPECT_NO_THROW(conn->exec("DROP TABLE W"));
    conn->startTransaction();
    conn->exec("UPDATE T SET NAME = 'changed' WHERE CODE = '0000'");
    conn->commit();
    // Goes on reading the cursor opened before the commit. Had the commit ended its transaction,
    // the remaining rows could not be fetched.
    ds.last();
    EXPECT_EQ(ds.recordCount(), 250);
    EXPECT_EQ(ds.fieldByName("CODE")->asString(), "0249");
    // The finished cursor's transaction is kept for the next list, yet never holds its table
    // against a change of it.
    EXPECT_NO_THROW(conn->exec("ALTER TABLE T ADD EXTRA INTEGER"));

    // Inside an explicit transaction every row is read at open.
    ds.close();
    conn->startTransaction();
    ds.open();
    EXPECT_EQ(ds.recordCount(), 250);
    EXPECT_FALSE(ds.hasMoreRows());
    conn->rollback();

    // An in-memory order and an appended row need every row first.
    ds.close();
    ds.open();
    ds.setIndexFieldNames("NOW_AMT");
    EXPECT_EQ(ds.recordCount(), 250);
    ds.setIndexFieldNames("");
    ds.close();
    ds.open();
    ds.append();
    // All 250 rows were read before the append, so the new one stands after the real last row and
    // not after the first packet.
    EXPECT_EQ(ds.recNo(), 251);
    ds.cancel();
}

// The rows of a set still reading its statement go to a packet file as they come: a reader takes
// those written, asks for more only once it has them all, and the finished file is byte for byte
// what writing the whole set gives, over an older, longer file.
TEST_F(ProviderTest, APacketFileGrowsAsTheSetReadsAndEndsAsTheWholeSetsFile)
{
    conn->exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3000) DO BEGIN "
               "INSERT INTO T (CODE, NAME, NOW_AMT) VALUES (LPAD(:I, 4, '0'), '名' || :I, :I); I = I + 1; END END");
    const QString path = tempDir() + "/growing.cds";
    // An old file much longer than the new one. If its tail were left behind, the comparison of
    // the finished files would fail.
    DataPacket older;
    older.addField({"OLD", FieldKind::String, 10});
    for (int i = 0; i < 20000; ++i)
        older.addRow({QStringLiteral("OLD%1").arg(i)});
    writePacketFile(&older, path);

    ds.setCommandText("SELECT * FROM T ORDER BY CODE");
    ds.setPacketRecords(100);
    ds.open();
    {
        // Takes over the 100 rows the set has already read and writes them at once. The block ends
        // its life before the finished file is compared.
        GrowingPacketFile file(ds, path);
        EXPECT_EQ(file.rowsWritten(), 100);
        EXPECT_FALSE(file.whole());
        // Another reader of the file now sees a whole packet of the rows so far.
        EXPECT_EQ(DataPacket::fromBinary(QByteArray(readFile(path).left(int(file.bytesWritten())))).rowCount(), 100);

        PacketFileReader reader(path);
        DataPacket read = reader.packet();
        // Asking for 5000 gives the 100 that are there, and the set's count shows that nothing
        // more was fetched for it.
        EXPECT_EQ(reader.readRows(read, 5000), 100) << "the rows already written, without waiting for more";
        EXPECT_EQ(ds.recordCount(), 100);
        std::vector<int> slices;
        // Nothing here moves the set directly. Asking for more once every written row is taken is
        // what makes it read on, so this loop drives the statement to its end.
        while (!reader.atEnd())
            slices.push_back(reader.readRows(read, 5000));
        EXPECT_GE(slices.size(), 1u);
        EXPECT_EQ(read.rowCount(), 3000);
        EXPECT_TRUE(file.whole());
        EXPECT_EQ(ds.recordCount(), 3000);
        EXPECT_EQ(read.value(2999, 0).toString(), "2999");
        EXPECT_EQ(read.value(7, 1).toString(), "名7");
        EXPECT_NO_THROW(file.writeRest());
    }
    const QString wholePath = tempDir() + "/whole.cds";
    writePacketFile(&ds, wholePath);
    EXPECT_EQ(readFile(path), readFile(wholePath));

    // Closed before every row was asked for: the rest are read and written after it.
    ds.close();
    // Back to a set with only its first packet read, so the file starts with 100 rows again.
    ds.open();
    {
        GrowingPacketFile file(ds, path);
        PacketFileReader reader(path);
        DataPacket read = reader.packet();
        // 50 rows are fewer than the 100 already written, so this asks nothing of the set.
        // writeRest then has to fetch and write the other 2900 itself.
        reader.readRows(read, 50);
        file.writeRest();
        EXPECT_TRUE(file.whole());
    }
    EXPECT_EQ(readFile(path), readFile(wholePath));
    EXPECT_EQ(DataPacket::loadFromFile(path).rowCount(), 3000);
}

// A statement that fails after its first rows: the reader that asked gets the error, the file is
// left empty rather than holding a part of the rows, and the run is not told again.
TEST_F(ProviderTest, AStatementFailingWhileTheFileGrowsLeavesItEmpty)
{
    conn->exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3000) DO BEGIN "
               "INSERT INTO T (CODE, NAME, NOW_AMT) VALUES (LPAD(:I, 4, '0'), 'n', :I); I = I + 1; END END");
    const QString path = tempDir() + "/failing.cds";
    // The divisor is 0 where NOW_AMT is 1500. The first packet is read without trouble and the
    // statement fails only partway, when the file already holds rows.
    ds.setCommandText("SELECT CODE, 1 / (CAST(NOW_AMT AS INTEGER) - 1500) AS BAD FROM T");
    ds.setPacketRecords(100);
    ds.open();
    GrowingPacketFile file(ds, path);
    PacketFileReader reader(path);
    DataPacket read = reader.packet();
    EXPECT_EQ(reader.readRows(read, 100), 100);
    try {
        while (!reader.atEnd())
            reader.readRows(read, 5000);
        ADD_FAILURE() << "the failure reached no reader";
    } catch (const platform::Error& e) {
        // The database's own message has to arrive at the reader, not a general one about the
        // file.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("divide", Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_FALSE(file.error().isEmpty());
    // The reader already got the real error. writeRest still has to stop its caller, but with an
    // exception that shows no second message.
    EXPECT_THROW(file.writeRest(), platform::SilentAbort);
}

TEST_F(ProviderTest, KeyLookUpsFollowPostsInsertsAndDeletes)
{
    for (int i = 0; i < 5; ++i)
        seed(QString::number(i), "n", i);
    ds.open();
    // Searched once before any change, so that a look-up kept from here would be out of date in
    // the checks that follow.
    EXPECT_TRUE(ds.locate("CODE", "3"));
    ds.append();
    ds.fieldByName("CODE")->setAsString("9");
    ds.post();
    EXPECT_TRUE(ds.locate("CODE", "9"));
    EXPECT_EQ(ds.recNo(), 6);
    ds.first();
    // Goes in before the first row, so code "3" moves from record 4 to 5.
    ds.insert();
    ds.fieldByName("CODE")->setAsString("8");
    ds.post();
    EXPECT_TRUE(ds.locate("CODE", "3"));
    EXPECT_EQ(ds.recNo(), 5) << "a row inserted before moved the others";
    ds.edit();
    ds.fieldByName("CODE")->setAsString("7");
    ds.post();
    EXPECT_FALSE(ds.locate("CODE", "3")) << "a changed key is not found under the old one";
    EXPECT_TRUE(ds.locate("CODE", "7"));
    ds.deleteRecord();
    EXPECT_FALSE(ds.locate("CODE", "7"));
    EXPECT_TRUE(ds.locate("CODE", "9"));
    // The codes now stand as 8, 0, 1, 2, 4, 9, so the delete has moved "9" from 7 back to 6.
    EXPECT_EQ(ds.recNo(), 6);
    EXPECT_TRUE(ds.locate("CODE;NAME", QVariantList{"4", "n"}));
    // A null in the key does not match a row whose NAME has a text, even though CODE fits.
    EXPECT_FALSE(ds.locate("CODE;NAME", QVariantList{"4", QVariant()}));
}

} // namespace

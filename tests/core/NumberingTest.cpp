// Document numbering: the day's counter, independence from the caller's transaction, and two
// clients drawing at the same time.
#include "core/Numbering.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <QSet>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Checks that document numbers are drawn without duplicates, by one client, inside an open save,
// past a locked counter and by two threads at once. Each kind of document has a counter table with
// one row per day, whose LAST_ID is the next number to give out. GetMaxBillID builds the number
// from the prefix, the day without slashes and the counter, and commits the advanced counter apart
// from the caller's transaction. Most expectations follow from that separate commit.
int lastId(db::Connection& c, const QString& day)
{
    return c.scalar(QStringLiteral("SELECT LAST_ID FROM CUSTSALE_NUM WHERE BILL_DATE = ?"), {day}).toInt();
}

TEST(Numbering, DayCounterStartsAtOneAndAdvances)
{
    db::Connection c(testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("numbering"))));
    // The day has no row yet, so the draw creates it and returns 1, padded to four digits: BC +
    // 20140421 + 0001.
    EXPECT_EQ(core::GetMaxBillID(c, QStringLiteral("CUSTSALE_NUM"), QStringLiteral("2014/04/21"), QStringLiteral("BC")),
              QStringLiteral("BC201404210001"));
    // The counter already points at the next number, so it reads 2 after the first draw.
    EXPECT_EQ(lastId(c, QStringLiteral("2014/04/21")), 2);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT CHG_DATE FROM CUSTSALE_NUM WHERE BILL_DATE = '2014/04/21'")).toString(),
              QStringLiteral("2014/04/21"));
    EXPECT_EQ(core::GetMaxBillID(c, QStringLiteral("CUSTSALE_NUM"), QStringLiteral("2014/04/21"), QStringLiteral("BC")),
              QStringLiteral("BC201404210002"));
    // Another day and another kind keep their own counters.
    EXPECT_EQ(core::GetMaxBillID(c, QStringLiteral("CUSTSALE_NUM"), QStringLiteral("2014/04/22"), QStringLiteral("BC")),
              QStringLiteral("BC201404220001"));
    // The table name may be in lower case; the other table starts its own count at 0001 for the
    // same day.
    EXPECT_EQ(core::GetMaxBillID(c, QStringLiteral("purchase_num"), QStringLiteral("2014/04/21"), QStringLiteral("AC")),
              QStringLiteral("AC201404210001"));

    // From the 10000th document of a day the counter has five digits; an empty counter counts as 1.
    c.exec(QStringLiteral("INSERT INTO CUSTSALE_NUM (BILL_DATE, LAST_ID) VALUES ('2014/05/01', 10000)"));
    // Four digits are a minimum width, so 10000 is written out in full and not cut.
    EXPECT_EQ(core::GetMaxBillID(c, QStringLiteral("CUSTSALE_NUM"), QStringLiteral("2014/05/01"), QStringLiteral("BC")),
              QStringLiteral("BC2014050110000"));
    c.exec(QStringLiteral("INSERT INTO CUSTSALE_NUM (BILL_DATE, LAST_ID) VALUES ('2014/05/02', NULL)"));
    EXPECT_EQ(core::GetMaxBillID(c, QStringLiteral("CUSTSALE_NUM"), QStringLiteral("2014/05/02"), QStringLiteral("BC")),
              QStringLiteral("BC201405020001"));

    // This name is well formed but has no table, so the database reports the error; the next one
    // contains a blank and is not a table name at all.
    EXPECT_THROW(
        core::GetMaxBillID(c, QStringLiteral("NO_SUCH_NUM"), QStringLiteral("2014/04/21"), QStringLiteral("BC")),
        db::Error);
    EXPECT_THROW(
        core::GetMaxBillID(c, QStringLiteral("CUSTSALE_NUM SET"), QStringLiteral("2014/04/21"), QStringLiteral("BC")),
        platform::Error);
}

TEST(Numbering, CounterCommitsOnItsOwnInsideADocumentSave)
{
    const QString path = testsupport::freshDatabase(QStringLiteral("numbering_tx"));
    db::Connection c(testsupport::embeddedParams(path));
    // Stands for a document save in progress, during which the numbers are drawn.
    c.startTransaction();
    EXPECT_EQ(core::GetMaxBillID(c, QStringLiteral("CUSTSALE_NUM"), QStringLiteral("2014/04/21"), QStringLiteral("BC")),
              QStringLiteral("BC201404210001"));
    EXPECT_EQ(core::GetMaxBillID(c, QStringLiteral("CUSTSALE_NUM"), QStringLiteral("2014/04/21"), QStringLiteral("BC")),
              QStringLiteral("BC201404210002"));
    // Another user sees the advanced counter while the save is still open...
    db::Connection other(testsupport::embeddedParams(path));
    // After two draws the next free number is 3, and it is visible here only because the counter
    // was committed outside the open transaction.
    EXPECT_EQ(lastId(other, QStringLiteral("2014/04/21")), 3);
    // ...and a rolled-back save does not give its numbers out again.
    c.rollback();
    // Numbers 0001 and 0002 stay unused: a gap is accepted, a number given out twice is not.
    EXPECT_EQ(
        core::GetMaxBillID(other, QStringLiteral("CUSTSALE_NUM"), QStringLiteral("2014/04/21"), QStringLiteral("BC")),
        QStringLiteral("BC201404210003"));
}

TEST(Numbering, ACounterHeldByAnotherUserIsReportedInUseAfterTheLockTimeout)
{
    const QString path = testsupport::freshDatabase(QStringLiteral("numbering_held"));
    db::Connection holder(testsupport::embeddedParams(path));
    const QString day = QStringLiteral("2014/04/21");
    // Creates the counter row of the day, so that there is a row to hold.
    core::GetMaxBillID(holder, QStringLiteral("CUSTSALE_NUM"), day, QStringLiteral("BC"));
    // A user whose program stopped half-way through a change of the counter row.
    holder.startTransaction();
    // Setting LAST_ID to itself changes no value but locks the row until the transaction ends.
    holder.exec(QStringLiteral("UPDATE CUSTSALE_NUM SET LAST_ID = LAST_ID WHERE BILL_DATE = ?"), {day});

    db::Params p = testsupport::embeddedParams(path);
    // A short limit makes the second user give up soon instead of waiting for a holder that never
    // finishes.
    p.setValue(QStringLiteral("LockTimeout"), QStringLiteral("1"));
    db::Connection other(p);
    // Caught by hand rather than with EXPECT_THROW, because the kind of error and its text are
    // checked too.
    try {
        core::GetMaxBillID(other, QStringLiteral("CUSTSALE_NUM"), day, QStringLiteral("BC"));
        FAIL() << "a number was drawn past a held counter";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.inUse()) << qPrintable(e.message());
        EXPECT_TRUE(e.message().startsWith(db::Error::inUseMessage()));
    }
    holder.rollback();
    // The failed draw left the counter at 2, so the next number follows directly on the first.
    EXPECT_EQ(core::GetMaxBillID(other, QStringLiteral("CUSTSALE_NUM"), day, QStringLiteral("BC")),
              QStringLiteral("BC201404210002")); // trying again works, and nothing was skipped
}

void drawConcurrently(const db::Params& params)
{
    // Two workers with 200 draws each make 400 numbers, which is why the last one expected below
    // is 0400.
    constexpr int kEach = 200;
    QStringList drawn[2];
    QString failure[2];
    auto worker = [&](int w) {
        // An exception that leaves a thread function ends the whole program, so it is turned into
        // text and checked after the join.
        try {
            // Each worker opens a connection of its own, as two separate clients would.
            db::Connection c(params);
            for (int i = 0; i < kEach; ++i)
                drawn[w] << core::GetMaxBillID(c, QStringLiteral("CUSTSALE_NUM"), QStringLiteral("2014/04/21"),
                                               QStringLiteral("BC"));
        } catch (const std::exception& e) {
            failure[w] = QString::fromUtf8(e.what());
        }
    };
    // Each thread writes only to its own element of the two arrays, so no lock is needed; the
    // lists are read after both joins.
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    ASSERT_TRUE(failure[0].isEmpty()) << failure[0].toStdString();
    ASSERT_TRUE(failure[1].isEmpty()) << failure[1].toStdString();
    // A set keeps equal numbers once, so a single duplicate would leave fewer than 400 entries.
    QSet<QString> all;
    for (const QStringList& list : drawn)
        for (const QString& n : list)
            all.insert(n);
    EXPECT_EQ(all.size(), 2 * kEach); // no number given twice
    EXPECT_TRUE(all.contains(QStringLiteral("BC201404210001")));
    EXPECT_TRUE(all.contains(QStringLiteral("BC201404210400"))); // and none skipped
}

TEST(Numbering, TwoEmbeddedClientsNeverDrawTheSameNumber)
{
    // The database must be fresh, since the expected numbers start at 0001 for that day.
    drawConcurrently(testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("numbering_two"))));
}

TEST(Numbering, TwoServerClientsNeverDrawTheSameNumber)
{
    if (testsupport::serverHost().isEmpty())
        GTEST_SKIP() << "no Firebird server (scripts/test.sh starts one)";
    drawConcurrently(testsupport::serverParams(testsupport::freshDatabase(QStringLiteral("numbering_server"))));
}

} // namespace

// A detail set following its master's current row.
#include "platform/data/MasterDetail.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace data;

namespace {

// Stores two detail rows for A, one for B and none for C, so walking the master meets several, one
// and no detail rows. Tests create the link themselves, as a local that is gone before these
// members are.
class MasterDetailTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        path = testsupport::freshDatabase("MasterDetail");
        conn = std::make_unique<db::Connection>(testsupport::embeddedParams(path));
        conn->exec("CREATE TABLE M (ID VARCHAR(10))");
        conn->exec("CREATE TABLE D (MID VARCHAR(10), LINE VARCHAR(10))");
        for (const char* id : {"A", "B", "C"})
            conn->exec("INSERT INTO M (ID) VALUES (?)", {id});
        for (const auto& [mid, line] : {std::pair{"A", "a1"}, {"A", "a2"}, {"B", "b1"}})
            conn->exec("INSERT INTO D (MID, LINE) VALUES (?, ?)", {mid, line});
        provider.setConnection(conn.get());
        master.setProvider(&provider);
        master.setCommandText("SELECT * FROM M ORDER BY ID");
        detail.setProvider(&provider);
        // The links in the tests pair this parameter with the master's ID field.
        detail.setCommandText("SELECT * FROM D WHERE MID = :MID ORDER BY LINE");
        source.setDataSet(&master);
    }

    QStringList lines()
    {
        QStringList out;
        forEachRow(detail, [&] { out << detail.fieldByName("LINE")->asString(); });
        return out;
    }

    QString path;
    // Members are destroyed in reverse order, so the sets and the source go before the provider
    // and connection whose addresses they were given.
    std::unique_ptr<db::Connection> conn;
    Provider provider;
    ClientDataSet master, detail;
    DataSource source;
};

TEST_F(MasterDetailTest, FollowsOpenAndScrollButNotEdits)
{
    MasterDetailLink link(&source, &detail, {"ID"}, {"MID"});
    // The test never opens the detail itself: its rows arrive through the link.
    master.open();
    EXPECT_EQ(lines(), QStringList({"a1", "a2"}));
    master.next();
    EXPECT_EQ(lines(), QStringList({"b1"}));
    master.next();
    EXPECT_TRUE(detail.isEmpty());

    master.first();
    master.edit();
    detail.append();
    detail.fieldByName("LINE")->setAsString("a3");
    detail.post();
    // Writing the linked field, even with the same value, must not cause a new read: a3 exists
    // only in the detail set, and a read would lose it.
    master.fieldByName("ID")->setAsString("A");
    EXPECT_EQ(lines(), QStringList({"a1", "a2", "a3"})) << "rows being entered stay while the master is edited";
    master.cancel();
    // Table D never received a3, so reading again brings back just the two stored rows.
    link.reopen();
    EXPECT_EQ(lines(), QStringList({"a1", "a2"}));
}

// A deleted master row leaves the next (or, at the end, the previous) row current without a scroll;
// the detail follows it, down to no row at all.
TEST_F(MasterDetailTest, FollowsTheRowLeftCurrentByADelete)
{
    MasterDetailLink link(&source, &detail, {"ID"}, {"MID"});
    master.open();
    master.deleteRecord(); // A
    EXPECT_EQ(master.fieldByName("ID")->asString(), "B");
    EXPECT_EQ(lines(), QStringList({"b1"}));
    // C has no detail rows, so the b1 expected after the next delete shows that the detail was
    // read again for B.
    master.last();
    master.deleteRecord(); // C
    EXPECT_EQ(lines(), QStringList({"b1"}));
    master.deleteRecord(); // B
    EXPECT_TRUE(master.isEmpty());
    EXPECT_TRUE(detail.isEmpty());
}

TEST_F(MasterDetailTest, ANewMasterRowStartsAnEmptyDetailOnTheSameFields)
{
    MasterDetailLink link(&source, &detail, {"ID"}, {"MID"});
    master.open();
    const quint64 fields = detail.fieldsGeneration();
    master.append();
    master.fieldByName("ID")->setAsString("B");
    // Table D already holds b1 for B, yet the detail must come out empty: the call takes over the
    // new key as the parameter without showing the stored rows. Only the refresh below brings b1
    // in.
    link.startEmpty();
    EXPECT_TRUE(detail.isEmpty());
    EXPECT_EQ(detail.changeCount(), 0);
    EXPECT_EQ(detail.fieldsGeneration(), fields) << "fields found before stay valid";
    EXPECT_EQ(detail.param("MID").toString(), "B");
    detail.refresh();
    EXPECT_EQ(lines(), QStringList({"b1"})) << "a refresh reads for the new row's values";

    // A detail that is closed, or holds an edit, is read again.
    detail.close();
    link.startEmpty();
    EXPECT_TRUE(detail.active());
    detail.append();
    detail.fieldByName("LINE")->setAsString("b2");
    // The unposted b2 is dropped and the stored b1 appears, unlike the first call, which left the
    // detail empty.
    link.startEmpty();
    EXPECT_FALSE(detail.isEditing());
    EXPECT_EQ(lines(), QStringList({"b1"}));
}

TEST_F(MasterDetailTest, ForEachRowReturnsToTheCurrentRow)
{
    MasterDetailLink link(&source, &detail, {"ID"}, {"MID"});
    master.open();
    // Starting on a2, a count of two shows that the walk also covers the rows before the current
    // one.
    detail.last();
    int seen = 0;
    forEachRow(detail, [&] { ++seen; });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(detail.fieldByName("LINE")->asString(), "a2");
}

} // namespace

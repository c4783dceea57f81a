/*
 * Tests the rights matrix on three levels: the click rules on a fixed matrix in memory, loading
 * and saving against a small known menu, and the question whether a role may edit rights at all.
 * The click rules are table driven: each case lists operations that are replayed on a new matrix,
 * whose state is then compared as text. The database tests rebuild their menu in SetUp, so layouts
 * and row counts can be stated exactly. They address groups and items by position in load order,
 * not by item number, so a changed menu row shifts the indices they use.
 */
#include "RightsFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "shell/RightsMatrix.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace shell;
using rightstest::rowText;

namespace {

// ---------------------------------------------------------------------------------------------
// The matrix rules without a database: one fixed matrix, a list of clicks, the resulting boxes.

struct Op {
    // One struct serves all kinds of click, and fields a kind doesn't use keep their defaults. A
    // header click uses only right and state, while collapse and expand use only group.
    enum Kind { ItemBox, Header, Box, Collapse, Expand } kind;
    int group = 0, item = 0, right = 0;
    bool state = true;
};

Op itemBox(int g, int i, bool s)
{
    return {Op::ItemBox, g, i, 0, s};
}
// Takes no group or item, because a header click acts on a whole column at once.
Op header(int r, bool s)
{
    return {Op::Header, 0, 0, r, s};
}
Op box(int g, int i, int r, bool s)
{
    return {Op::Box, g, i, r, s};
}
// The state given here is not read: the replay passes the expanded flag itself, according to the
// kind.
Op collapse(int g)
{
    return {Op::Collapse, g, 0, 0, false};
}
Op expand(int g)
{
    return {Op::Expand, g, 0, 0, true};
}

// The two texts answer different questions: boxes lists every row, even in a collapsed group,
// while saved lists only the rows a save would write.
struct MatrixCase {
    const char* name;
    std::vector<Op> ops;
    const char* boxes; // "item:rights" per row in grid order
    const char* saved; // item numbers a save writes
};

// Groups: 0 "[01]A" (15, 16), 1 "[03]B" (30, 0), 2 "[01]A" again (17). Three rights.
RightsMatrix sampleMatrix()
{
    // appendRow opens a new group whenever the caption differs from that of the row before, so the
    // second run of "[01]A" becomes group 2. Only item 16 starts with rights set, which makes
    // clearing visible in the cases below.
    RightsMatrix m(3);
    m.appendRow(groupCaption(1, "A"), 15, itemCaption(15, "a"), {false, false, false});
    m.appendRow(groupCaption(1, "A"), 16, itemCaption(16, "b"), {true, false, true});
    m.appendRow(groupCaption(3, "B"), 30, itemCaption(30, "c"), {false, false, false});
    m.appendRow(groupCaption(3, "B"), 0, itemCaption(0, "d"), {false, false, false});
    m.appendRow(groupCaption(1, "A"), 17, itemCaption(17, "e"), {false, false, false});
    return m;
}

// Walks collapsed groups too, so a case can prove that a header click left them alone. Item 16
// with true, false, true becomes "16:101".
QString boxesText(const RightsMatrix& m)
{
    QStringList rows;
    for (const auto& g : m.groups())
        for (const auto& item : g.items) {
            QString bits;
            for (bool b : item.rights)
                bits += b ? '1' : '0';
            rows << QStringLiteral("%1:%2").arg(item.itemNo).arg(bits);
        }
    return rows.join(' ');
}

// Uses the matrix's own choice of rows to save, so that choice can be tested without a database.
QString savedText(const RightsMatrix& m)
{
    QStringList items;
    for (const auto* item : m.rowsToSave())
        items << QString::number(item->itemNo);
    return items.join(',');
}

// Each case starts from a new sampleMatrix. In "header off clears its column" item 16 goes from
// 101 to 001: switching the header on and off again does not bring back the box that was checked
// at the start. In "one box changes one right" box(2, 0, 1, true) means group 2, its first item
// and the middle right, hence 17:010.
const MatrixCase matrixCases[] = {
    // Loading leaves the stored states; item 0 is listed but never written.
    {"as loaded", {}, "15:000 16:101 30:000 0:000 17:000", "15,16,30,17"},
    {"item box checks the row", {itemBox(0, 0, true)}, "15:111 16:101 30:000 0:000 17:000", "15,16,30,17"},
    {"item box unchecked clears the row", {itemBox(0, 1, false)}, "15:000 16:000 30:000 0:000 17:000", "15,16,30,17"},
    {"one box changes one right", {box(2, 0, 1, true)}, "15:000 16:101 30:000 0:000 17:010", "15,16,30,17"},
    {"header sets its column everywhere", {header(1, true)}, "15:010 16:111 30:010 0:010 17:010", "15,16,30,17"},
    {"header off clears its column",
     {header(0, true), header(0, false)},
     "15:000 16:001 30:000 0:000 17:000",
     "15,16,30,17"},
    // A collapsed group is out of the grid: the header passes it by and the save leaves it alone.
    {"header skips a collapsed group", {collapse(1), header(2, true)}, "15:001 16:101 30:000 0:000 17:001", "15,16,17"},
    // The same caption after another group is a group of its own and collapses alone.
    {"repeated caption is its own group", {collapse(0), header(0, true)}, "15:000 16:101 30:100 0:100 17:100", "30,17"},
    {"expanded again is saved again", {collapse(1), expand(1)}, "15:000 16:101 30:000 0:000 17:000", "15,16,30,17"},
};

class MatrixRules : public testing::TestWithParam<MatrixCase> {};

// Operations run in the listed order, which matters: a header click after a collapse passes the
// group by, while one before it would have changed the group's boxes.
TEST_P(MatrixRules, BoxesAndSavedRows)
{
    const MatrixCase& c = GetParam();
    RightsMatrix m = sampleMatrix();
    for (const Op& op : c.ops) {
        switch (op.kind) {
        case Op::ItemBox:
            m.clickItemBox(op.group, op.item, op.state);
            break;
        case Op::Header:
            m.clickHeader(op.right, op.state);
            break;
        case Op::Box:
            m.setRight(op.group, op.item, op.right, op.state);
            break;
        case Op::Collapse:
            m.setExpanded(op.group, false);
            break;
        case Op::Expand:
            m.setExpanded(op.group, true);
            break;
        }
    }
    EXPECT_EQ(boxesText(m), QString::fromLatin1(c.boxes));
    EXPECT_EQ(savedText(m), QString::fromLatin1(c.saved));
}

// GoogleTest doesn't accept blanks in test names, so they become underscores: "as loaded" turns
// into "as_loaded". Case names must still differ after this replacement.
INSTANTIATE_TEST_SUITE_P(Cases, MatrixRules, testing::ValuesIn(matrixCases), [](const auto& info) {
    std::string n = info.param.name;
    // isalnum is undefined for negative values, and char may be signed, hence the cast.
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// Group numbers are padded to two digits and longer ones are kept whole, so 1 gives [01] and 100
// gives [100]. Item numbers are not padded.
TEST(MatrixRules, CaptionsAndGroups)
{
    EXPECT_EQ(groupCaption(1, QStringLiteral("基本資料")), QStringLiteral("[01]基本資料"));
    EXPECT_EQ(groupCaption(100, QStringLiteral("X")), QStringLiteral("[100]X"));
    EXPECT_EQ(itemCaption(5, QStringLiteral("Y")), QStringLiteral("[5]Y"));
    const RightsMatrix m = sampleMatrix();
    // An assertion rather than an expectation, because the next check indexes the third group.
    ASSERT_EQ(m.groups().size(), 3u);
    EXPECT_EQ(m.groups()[2].caption, QStringLiteral("[01]A"));
    // Item 0 counts as well, although a save never writes it: 2 + 2 + 1 rows.
    EXPECT_EQ(m.itemCount(), 5);
}

// ---------------------------------------------------------------------------------------------
// Load and save against a database with a small menu of known shape.

class MatrixDatabase : public testing::Test {
  protected:
    // The seeded menus and rights are emptied first, so that expected layouts depend only on the
    // rows inserted here.
    void SetUp() override
    {
        path = testsupport::freshDatabase(QStringLiteral("rights-matrix"));
        c = std::make_unique<db::Connection>(testsupport::embeddedParams(path));
        c->exec(QStringLiteral("DELETE FROM SYS_MENU"));
        c->exec(QStringLiteral("DELETE FROM REPORT_MENU"));
        c->exec(QStringLiteral("DELETE FROM ORG_POWER"));
        // Each odd row stands for one case: 5 has no children, 11 is disabled but has the enabled
        // child 60, and 16 is a disabled child of an enabled parent. Item 15 is inserted before
        // 12, so the order 12, 15, 16 after loading shows that the load sorts by number.
        const char* menu[][4] = {
            // item, name, parent, enabled
            {"1", "基本資料", "0", "Y"},  {"2", "財務會計", "0", "Y"},  {"5", "空的", "0", "Y"},
            {"11", "維修系統", "0", "N"}, {"100", "大項", "0", "Y"},    {"15", "商品分類", "1", "Y"},
            {"16", "停用項目", "1", "N"}, {"12", "商品單位", "1", "Y"}, {"40", "付款", "2", "Y"},
            {"60", "維修單", "11", "Y"},  {"101", "小項", "100", "Y"},
        };
        // The table keeps numbers as text so that one array can hold all columns; they become
        // integers here. The names are decoded as UTF-8.
        for (auto& row : menu)
            c->exec(QStringLiteral("INSERT INTO SYS_MENU (ITEM_NO, ITEM_NAME, PARENT_NO, U_YN) VALUES (?, ?, ?, ?)"),
                    {QString::fromLatin1(row[0]).toInt(), QString::fromUtf8(row[1]),
                     QString::fromLatin1(row[2]).toInt(), QString::fromLatin1(row[3])});
        // Only 1001001 should be listed: 1001002 is disabled itself, and 1002001 is enabled but
        // sits under the disabled 1002.
        const char* reports[][4] = {
            {"1001", "應付帳款報表", "0", "Y"},   {"1002", "停用報表", "0", "N"},
            {"1001001", "應付明細", "1001", "Y"}, {"1001002", "停用明細", "1001", "N"},
            {"1002001", "隱藏明細", "1002", "Y"},
        };
        for (auto& row : reports)
            c->exec(QStringLiteral("INSERT INTO REPORT_MENU (ITEM_NO, ITEM_NAME, PARENT_NO, U_YN) VALUES (?, ?, ?, ?)"),
                    {QString::fromLatin1(row[0]).toInt(), QString::fromUtf8(row[1]),
                     QString::fromLatin1(row[2]).toInt(), QString::fromLatin1(row[3])});
    }
    void TearDown() override { c->close(); }

    // Puts the whole structure into one text, as "group{item,item} group{item}", so a single
    // comparison covers grouping, order and captions.
    QString layout(const RightsMatrix& m)
    {
        QStringList out;
        for (const auto& g : m.groups()) {
            QStringList items;
            for (const auto& item : g.items)
                items << item.caption;
            out << g.caption + '{' + items.join(',') + '}';
        }
        return out.join(' ');
    }

    // A table name can't be a bound parameter, so it goes into the statement text; callers pass
    // fixed names. The role is bound.
    int rowCount(const QString& table, const QString& role)
    {
        return c->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ORG_ID = ?").arg(table), {role}).toInt();
    }

    // A fixed time lets the audit columns be compared as exact text, here "2024/03/05 08:09:10".
    AuditStamp stamp{QStringLiteral("boss"), QStringLiteral("10.0.0.7"), QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10))};
    QString path;
    std::unique_ptr<db::Connection> c;
};

TEST_F(MatrixDatabase, LoadListsChildrenOfEnabledTopItems)
{
    // Disabled children stay in the function matrix; children of disabled top items and the top
    // items themselves get no row; a top item without children gets no group.
    const RightsMatrix f = loadRightsMatrix(*c, RightsKind::Function, QStringLiteral("NEW"));
    EXPECT_EQ(layout(f), QStringLiteral("[01]基本資料{[12]商品單位,[15]商品分類,[16]停用項目} [02]財務會計{[40]付款} "
                                        "[100]大項{[101]小項}"));
    // The role NEW has no stored rows, so a missing row must read as no rights and not as an
    // error.
    for (const auto& g : f.groups())
        for (const auto& item : g.items) {
            EXPECT_FALSE(item.itemBox);
            EXPECT_EQ(item.rights, std::vector<bool>(7, false)) << item.caption.toStdString();
        }
    // The report tree leaves out disabled children as well.
    const RightsMatrix r = loadRightsMatrix(*c, RightsKind::Report, QStringLiteral("NEW"));
    EXPECT_EQ(layout(r), QStringLiteral("[1001]應付帳款報表{[1001001]應付明細}"));
    // Reports have four rights for each item, functions seven.
    EXPECT_EQ(r.rightCount(), 4);
}

TEST_F(MatrixDatabase, LoadReadsStoredRightsAndWarnsOnOddValues)
{
    // One row mixes the cases: 1 and 0 are plain values, NULL reads as no right without a warning,
    // and the 2 in S_DELETE reads as no right with one.
    c->exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE, S_PRINT, "
                           "S_EXPORT, S_AGREE) VALUES ('R1', 15, 1, 0, 2, 1, NULL, 0, 1)"));
    // Item 12 is listed in the same group, so a load that didn't filter by role would show this
    // right.
    c->exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_BROWSE) VALUES ('OTHER', 12, 1)"));
    QStringList warnings;
    const RightsMatrix m =
        loadRightsMatrix(*c, RightsKind::Function, QStringLiteral("R1"), [&](const QString& w) { warnings << w; });
    EXPECT_EQ(warnings, QStringList{QStringLiteral("輸入異常..!\r\n以下權限的存檔值不是 0 或 1，視為無權限：\r\n"
                                                   "[15]商品分類：刪除 = 2")});
    // The rights follow the column order insert, edit, delete, browse, print, export, agree. Item
    // 15 is at index 1 because 12 sorts before it.
    EXPECT_EQ(m.groups()[0].items[1].rights, (std::vector<bool>{true, false, false, true, false, false, true}));
    EXPECT_EQ(m.groups()[0].items[0].rights, std::vector<bool>(7, false)); // another role's row
}

TEST_F(MatrixDatabase, SaveInsertsMissingRowsWithTheGridsValues)
{
    // R1 has no rows yet, so this matrix starts empty and the save has to insert rather than
    // update.
    RightsMatrix m = loadRightsMatrix(*c, RightsKind::Function, QStringLiteral("R1"));
    m.setRight(0, 1, 3, true); // browse item 15
    saveRightsMatrix(*c, RightsKind::Function, QStringLiteral("R1"), m, stamp);

    // A row is written for each listed item, even with no box checked: 12, 15, 16, 40 and 101 make
    // five.
    EXPECT_EQ(rowCount(QStringLiteral("ORG_POWER"), QStringLiteral("R1")), m.itemCount());
    const QString sql = QStringLiteral("SELECT S_INSERT, S_EDIT, S_DELETE, S_BROWSE, S_PRINT, S_EXPORT, S_AGREE, "
                                       "CR_DATETIME, CR_USER, CR_HOST, CHG_USER FROM ORG_POWER "
                                       "WHERE ORG_ID = 'R1' AND ITEM_NO = ?");
    EXPECT_EQ(rowText(*c, sql, {15}), QStringLiteral("0,0,0,1,0,0,0,2024/03/05 08:09:10,boss,10.0.0.7,boss"));
    EXPECT_EQ(rowText(*c, sql, {16}), QStringLiteral("0,0,0,0,0,0,0,2024/03/05 08:09:10,boss,10.0.0.7,boss"));

    // Saved again unchanged: the same rows, no new ones, the audit columns as they were.
    saveRightsMatrix(*c, RightsKind::Function, QStringLiteral("R1"), loadRightsMatrix(*c, RightsKind::Function, "R1"),
                     {QStringLiteral("other"), QStringLiteral("1.1.1.1"), QDateTime::currentDateTime()});
    EXPECT_EQ(rowCount(QStringLiteral("ORG_POWER"), QStringLiteral("R1")), m.itemCount());
    // If the second save had touched the unchanged row, CHG_USER would now read "other".
    EXPECT_EQ(rowText(*c, sql, {15}), QStringLiteral("0,0,0,1,0,0,0,2024/03/05 08:09:10,boss,10.0.0.7,boss"));
}

TEST_F(MatrixDatabase, SaveLeavesCollapsedAndUnlistedItemsAlone)
{
    // Item 15 starts with all rights set, so any write from the collapsed group would be noticed.
    c->exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE, S_PRINT, "
                           "S_EXPORT, S_AGREE) VALUES ('R1', ?, 1, 1, 1, 1, 1, 1, 1)"),
            {15});
    c->exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_BROWSE) VALUES ('R1', 60, 1)")); // not listed
    RightsMatrix m = loadRightsMatrix(*c, RightsKind::Function, QStringLiteral("R1"));
    // Collapsing has to come before the header click. Group 0 holds 12, 15 and 16, so the click
    // then reaches only 40 and 101.
    m.setExpanded(0, false);
    m.clickHeader(0, true); // insert right for what is shown
    saveRightsMatrix(*c, RightsKind::Function, QStringLiteral("R1"), m, stamp);

    const QString sql = QStringLiteral("SELECT S_INSERT, S_BROWSE FROM ORG_POWER WHERE ORG_ID = 'R1' AND ITEM_NO = ?");
    EXPECT_EQ(rowText(*c, sql, {15}), QStringLiteral("1,1"));
    EXPECT_EQ(rowText(*c, sql, {12}), QString()); // collapsed: no row created
    // Item 40 had no row: the save inserts one with the insert right from the header and 0 for the
    // rest.
    EXPECT_EQ(rowText(*c, sql, {40}), QStringLiteral("1,0"));
    // Item 60 belongs to the disabled top item 11 and is not in the matrix. Its insert right is
    // still NULL, so the save did not even fill in zeros.
    EXPECT_EQ(rowText(*c, sql, {60}), QStringLiteral("null,1"));
}

TEST_F(MatrixDatabase, FailedSaveLeavesTheOldRights)
{
    c->exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE, S_PRINT, "
                           "S_EXPORT, S_AGREE) VALUES ('R1', 12, 1, 1, 1, 1, 1, 1, 1)"));
    // The last listed item cannot be written: the save fails after the earlier rows went out.
    c->exec(QStringLiteral("CREATE EXCEPTION E_NO_RIGHTS 'refused'"));
    // The trigger covers inserts and updates, so the refusal doesn't depend on which of them the
    // save uses. Item 101 is last in grid order.
    c->exec(QStringLiteral("CREATE TRIGGER ORG_POWER_REFUSE FOR ORG_POWER ACTIVE BEFORE INSERT OR UPDATE POSITION 0 "
                           "AS BEGIN IF (NEW.ITEM_NO = 101) THEN EXCEPTION E_NO_RIGHTS; END"));
    RightsMatrix m = loadRightsMatrix(*c, RightsKind::Function, QStringLiteral("R1"));
    // Clearing every row makes the save want to change item 12 as well, so a partial save would
    // show as lost rights.
    for (int g = 0; g < int(m.groups().size()); ++g)
        for (int i = 0; i < int(m.groups()[size_t(g)].items.size()); ++i)
            m.clickItemBox(g, i, false);
    EXPECT_THROW(saveRightsMatrix(*c, RightsKind::Function, QStringLiteral("R1"), m, stamp), db::Error);

    // The save has to end its own transaction when it fails. If it stayed open, the reads below
    // would run inside it and see the half-written rows.
    EXPECT_FALSE(c->inTransaction());
    // Only the row for item 12 from before the save is left; the inserts that came ahead of the
    // refused one are gone.
    EXPECT_EQ(rowCount(QStringLiteral("ORG_POWER"), QStringLiteral("R1")), 1);
    EXPECT_EQ(
        rowText(*c, QStringLiteral("SELECT S_INSERT, S_AGREE FROM ORG_POWER WHERE ORG_ID = 'R1' AND ITEM_NO = 12")),
        QStringLiteral("1,1"));
}

TEST_F(MatrixDatabase, ReportRightsRoundTrip)
{
    RightsMatrix m = loadRightsMatrix(*c, RightsKind::Report, QStringLiteral("R1"));
    // Report rights are ordered preview, print, export, edit, so right 0 ends up in S_PREVIEW.
    m.setRight(0, 0, 0, true); // preview
    saveRightsMatrix(*c, RightsKind::Report, QStringLiteral("R1"), m, stamp);
    EXPECT_EQ(rowText(*c, QStringLiteral("SELECT ITEM_NO, S_PREVIEW, S_PRINT, S_EXPORT, S_EDIT, CR_USER FROM "
                                         "ORG_POWER_REPORT WHERE ORG_ID = 'R1'")),
              QStringLiteral("1001001,1,0,0,0,boss"));
    EXPECT_EQ(rowCount(QStringLiteral("ORG_POWER_REPORT"), QStringLiteral("R1")), 1);
    // Report rights have a table of their own, and saving them must not touch the function rights.
    EXPECT_EQ(rowCount(QStringLiteral("ORG_POWER"), QStringLiteral("R1")), 0);
}

// Uses a plain database instead of the MatrixDatabase fixture, because that one deletes the seeded
// menu in which roleWindowItem finds its entry.
TEST(MatrixEditRight, OnlyARoleThatMayEditRolesGrantsRights)
{
    const QString path = testsupport::freshDatabase(QStringLiteral("rights-edit-right"));
    db::Connection c(testsupport::embeddedParams(path));
    const QString item = roleWindowItem(c);
    // The rows below name item 81 directly, so the test stops here if the menu gives another
    // number.
    ASSERT_EQ(item, QStringLiteral("81"));
    c.exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_BROWSE, S_EDIT) VALUES ('VIEWER', 81, 1, 0)"));
    c.exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_BROWSE, S_EDIT) VALUES ('EDITOR', 81, 1, 1)"));
    // Only the value 1 grants the right. A 2 is refused, in line with how loading treats odd
    // values.
    c.exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_BROWSE, S_EDIT) VALUES ('ODD', 81, 1, 2)"));
    EXPECT_TRUE(mayEditRights(c, QStringLiteral("EDITOR"), item));
    EXPECT_FALSE(mayEditRights(c, QStringLiteral("VIEWER"), item));
    EXPECT_FALSE(mayEditRights(c, QStringLiteral("ODD"), item));
    // A role without any row for the item is refused like one whose right is 0.
    EXPECT_FALSE(mayEditRights(c, QStringLiteral("NOBODY"), item));
    EXPECT_FALSE(mayEditRights(c, QStringLiteral("EDITOR"), QString())); // no role window in the menu
    c.close();
}

} // namespace

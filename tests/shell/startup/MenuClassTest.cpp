// The menu editor's rules on SYS_CLASS without the window.
#include "shell/MenuClass.h"
#include "StartupSupport.h"
#include "platform/db/Connection.h"
#include "platform/os/ProgramFolder.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using shell::MenuClassRow;
using shell::MenuClassStore;

// Builds a row ready to save. The flags are lower case on purpose, so the tests can see prepare()
// turn them into capitals, and every level gets a file and form name, so they can see a main menu
// lose them.
MenuClassRow row(const char* id, const char* name, int level, const char* parent = "")
{
    MenuClassRow r;
    r.itemId = QString::fromLatin1(id);
    r.itemName = QString::fromUtf8(name);
    r.mainItem = QString::fromLatin1(parent);
    r.fileName = QStringLiteral("Sales.bpl");
    r.formName = QStringLiteral("FormCustSale");
    r.classType = QStringLiteral("0");
    r.kind = QStringLiteral("0");
    r.uYn = QStringLiteral("y");
    r.wuYn = QStringLiteral("n");
    MenuClassStore::prepare(r, level);
    return r;
}

/// A main menu A1 with sub-menu B01, which has the second-level row C001.
void seedTree(MenuClassStore& store)
{
    store.save(row("A1", "銷貨", 0), {});
    store.save(row("B01", "銷貨單", 1, "A1"), {});
    store.save(row("C001", "銷貨明細", 2, "B01"), {});
}

// The condition is pasted into the SQL as it stands, so it must be a literal of the test. "1 = 1"
// counts the whole table.
int count(db::Connection& c, const QString& where)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_CLASS WHERE ") + where).toInt();
}

// Looks at what prepare() makes of the same input at each level. A main menu opens no form, so its
// parent, file, form, class type and kind all become "*", while a sub-menu keeps the values it was
// given.
TEST(MenuClass, RowsOfEachLevelAreStoredWithTheirFixedValues)
{
    db::Connection c(testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("menu_levels"))));
    MenuClassStore store(c);
    seedTree(store);

    MenuClassRow main;
    ASSERT_TRUE(store.find(QStringLiteral("A1"), &main));
    EXPECT_EQ(main.idLevel, 0);
    // The length of the code, not a fixed width: "A1" gives 2, and the code B0002 in the next test
    // gives 5.
    EXPECT_EQ(main.idLength, 2);
    for (const QString& v : {main.mainItem, main.fileName, main.formName, main.classType, main.kind})
        EXPECT_EQ(v, QStringLiteral("*"));
    EXPECT_EQ(main.wuYn, QStringLiteral("N"));
    EXPECT_EQ(main.uYn, QStringLiteral("Y")); // typed "y"
    EXPECT_EQ(main.chgDate, MenuClassStore::today());
    EXPECT_EQ(main.chgDate.size(), 10);

    ASSERT_EQ(store.mainMenus().size(), 1u);
    ASSERT_EQ(store.children(QStringLiteral("A1")).size(), 1u);
    const MenuClassRow sub = store.children(QStringLiteral("A1"))[0];
    EXPECT_EQ(sub.idLevel, 1);
    EXPECT_EQ(sub.formName, QStringLiteral("FormCustSale"));
    EXPECT_EQ(store.children(QStringLiteral("B01"))[0].idLevel, 2);
}

// The second argument of save() is the code under which the row is stored now. It finds the row to
// rewrite, while the code in the row itself is the one to write, so passing the former code is
// what turns a new code into a change and not a second row.
TEST(MenuClass, ChangedCodesRewriteTheRowFoundByTheFormerCode)
{
    db::Connection c(testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("menu_codes"))));
    MenuClassStore store(c);
    seedTree(store);

    // A sub-menu's new code: one row, the new code, its other values and its children kept.
    MenuClassRow sub = store.children(QStringLiteral("A1"))[0];
    sub.itemId = QStringLiteral("B0002");
    // Called again after the code has changed, because idLength is derived from it and would
    // otherwise stay at 3.
    MenuClassStore::prepare(sub, 1);
    store.save(sub, QStringLiteral("B01"));
    EXPECT_EQ(count(c, QStringLiteral("ITEM_ID = 'B01'")), 0);
    ASSERT_EQ(count(c, QStringLiteral("ITEM_ID = 'B0002'")), 1);
    MenuClassRow stored;
    store.find(QStringLiteral("B0002"), &stored);
    EXPECT_EQ(stored.idLength, 5);
    EXPECT_EQ(stored.mainItem, QStringLiteral("A1"));
    EXPECT_EQ(stored.itemName, QStringLiteral("銷貨單"));
    EXPECT_EQ(store.children(QStringLiteral("B0002")).size(), 1u);

    // A main menu's new code: its sub-menus stay under it.
    MenuClassRow main = store.mainMenus()[0];
    main.itemId = QStringLiteral("A2");
    MenuClassStore::prepare(main, 0);
    store.save(main, QStringLiteral("A1"));
    // One row for both codes together: A1 was rewritten as A2 and not copied. With B0002 and C001
    // the table still holds three rows.
    EXPECT_EQ(count(c, QStringLiteral("ITEM_ID IN ('A1', 'A2')")), 1);
    EXPECT_EQ(store.children(QStringLiteral("A2")).size(), 1u);
    EXPECT_EQ(count(c, QStringLiteral("1 = 1")), 3);

    // Saving the same row again (a name edit) changes that row only.
    main.itemName = QStringLiteral("銷貨作業");
    // The code has not changed, so the row's own code A2 is passed as the former one.
    store.save(main, QStringLiteral("A2"));
    EXPECT_EQ(count(c, QStringLiteral("ITEM_NAME = '銷貨作業'")), 1);
    EXPECT_EQ(count(c, QStringLiteral("1 = 1")), 3);
}

// Form data belongs to a form name that several menu rows may share, so it may go only with the
// last row that uses it. B01 and C001 both use FormCustSale, and the two removals below show both
// cases.
TEST(MenuClass, DeletedRowsStayDeletedWithEverythingBelowThem)
{
    db::Connection c(testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("menu_delete"))));
    MenuClassStore store(c);
    seedTree(store);
    // A main menu outside the deleted tree. Its form name is "*", so it does not hold on to the
    // data of FormCustSale.
    store.save(row("A9", "其他", 0), {});
    c.exec(QStringLiteral("INSERT INTO SYS_CLASS3 (ITEM_ID, FORM_NAME, KIND) VALUES ('C001', 'FormCustSale', '0')"));
    c.exec(QStringLiteral("INSERT INTO SYS_FORMDATA (FORM_NAME) VALUES ('FormCustSale')"));

    store.remove(QStringLiteral("C001"));
    EXPECT_EQ(count(c, QStringLiteral("ITEM_ID = 'C001'")), 0);
    // The SYS_CLASS3 row belongs to the item C001 itself, so it goes at once, unlike the form
    // data.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_CLASS3")).toInt(), 0);
    // B01 still uses the form, so its form data stays.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_FORMDATA")).toInt(), 1);

    // Takes B01 along, the last row that uses FormCustSale, so the form data goes as well.
    store.remove(QStringLiteral("A1"));
    EXPECT_EQ(count(c, QStringLiteral("1 = 1")), 1); // only A9 left: the sub-menu went with its main menu
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_FORMDATA")).toInt(), 0);
    // Reading again does not bring anything back.
    EXPECT_EQ(store.mainMenus().size(), 1u);
}

// Export writes a file only for a table that has rows. Import adds the rows that are missing and
// updates the ones it finds by code, but leaves the level and parent of those alone.
TEST(MenuClass, ExportWritesTheFourFilesAndImportReadsOne)
{
    startuptest::ProgramFolder folder(QStringLiteral("menu-export"));
    db::Connection c(testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("menu_export"))));
    MenuClassStore store(c);
    seedTree(store);
    c.exec(QStringLiteral("INSERT INTO SYS_CLASS2 (GROUP_ID, FORM_NAME, KIND) VALUES ('G1', 'F1', '0')"));
    c.exec(QStringLiteral("INSERT INTO SYS_CLASS3 (ITEM_ID, FORM_NAME, KIND) VALUES ('I1', 'F2', '1')"));
    // SYS_CLASS1 is empty: an older file of its name stays as it was.
    folder.write(QStringLiteral("sys_class/Sys_Class1.dat"), "older");

    const QString dir = os::programPath(QStringLiteral("sys_class"));
    const QStringList written = store.exportFiles(dir);
    // Three of four: SYS_CLASS1 has no rows, so it is neither written nor listed.
    EXPECT_EQ(written.size(), 3);
    for (const char* f : {"Sys_Class2.dat", "Sys_Class3.dat", "Sys_Class.dat"})
        EXPECT_GT(QFileInfo(dir + '/' + QString::fromLatin1(f)).size(), 0) << f;
    EXPECT_EQ(folder.read(QStringLiteral("sys_class/Sys_Class1.dat")), QByteArray("older"));

    // Into another database: B01 is already there with another level and parent; the rest is new.
    db::Connection other(testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("menu_import"))));
    MenuClassStore target(other);
    // Differs from the exported B01 in name, kind, level and parent, so the checks below can tell
    // which values the import replaces and which it keeps.
    MenuClassRow b = row("B01", "舊名稱", 2, "ZZ");
    b.kind = QStringLiteral("1");
    target.save(b, {});
    // The count covers updated rows as well as new ones: A1 and C001 are added, B01 is updated.
    EXPECT_EQ(target.importFile(dir + QStringLiteral("/Sys_Class.dat")), 3);

    MenuClassRow updated;
    ASSERT_TRUE(target.find(QStringLiteral("B01"), &updated));
    EXPECT_EQ(updated.itemName, QStringLiteral("銷貨單"));
    EXPECT_EQ(updated.kind, QStringLiteral("0"));
    EXPECT_EQ(updated.idLevel, 2);                     // kept
    EXPECT_EQ(updated.mainItem, QStringLiteral("ZZ")); // kept
    MenuClassRow main;
    ASSERT_TRUE(target.find(QStringLiteral("A1"), &main));
    // The export holds "*" as the class type of a main menu, and the import stores "9" in place of
    // a value that is not a number.
    EXPECT_EQ(main.classType, QStringLiteral("9")); // "*" is no number
    EXPECT_EQ(main.idLevel, 0);
    // C001 was imported below B01, although B01 itself kept its foreign parent ZZ.
    EXPECT_EQ(target.children(QStringLiteral("B01")).size(), 1u);

    // No file: nothing happens.
    EXPECT_EQ(target.importFile(folder.file(QStringLiteral("sys_class/none.dat"))), 0);
}

// Kind '1' marks a report and '0' a form. Each name gets a row in both data tables, so one of its
// two rows is always the wrong one.
TEST(MenuClass, CleanUpRemovesDataOfTheWrongKind)
{
    db::Connection c(testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("menu_clean"))));
    c.exec(QStringLiteral("INSERT INTO SYS_CLASS3 (ITEM_ID, FORM_NAME, KIND) VALUES ('I1', 'RptSales', '1')"));
    c.exec(QStringLiteral("INSERT INTO SYS_CLASS2 (GROUP_ID, FORM_NAME, KIND) VALUES ('G1', 'FormCust', '0')"));
    for (const char* f : {"RptSales", "FormCust"}) {
        c.exec(QStringLiteral("INSERT INTO SYS_FORMDATA (FORM_NAME) VALUES (?)"), {QString::fromLatin1(f)});
        c.exec(QStringLiteral("INSERT INTO SYS_RPTDATA (FORM_NAME) VALUES (?)"), {QString::fromLatin1(f)});
    }
    MenuClassStore(c).cleanUp();
    // LIST joins all names with commas, so a row left over by mistake would lengthen the text and
    // fail the comparison.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT LIST(FORM_NAME) FROM SYS_FORMDATA")).toString(),
              QStringLiteral("FormCust"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT LIST(FORM_NAME) FROM SYS_RPTDATA")).toString(),
              QStringLiteral("RptSales"));
}

} // namespace

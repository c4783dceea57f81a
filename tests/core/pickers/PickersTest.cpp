/*
 * Runs the catalogue picker and the trade-history picker as dialogs against a database, and checks
 * what they list, pick, hand back and remember. The upgraded template database is built once; each
 * test works on a copy of it, filled in SetUp, with a program folder of its own for the settings
 * files. A test passes its picker to show(), whose callback acts on the open form and has to end
 * it by confirming or cancelling; the picks are read from the same form afterwards. A message box
 * must be announced to the script before the step raising it.
 */
#include "core/FrmSearchProd.h"
#include "core/FrmSearchStoryProd.h"
#include "core/Globals.h"
#include "core/HostInfo.h"
#include "core/upgrade/Upgrade.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/Fonts.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testsupport::DialogScript;

/// The fixture database with the upgrade's tables (brands and the rest), built once per run.
QString upgradedDatabase(const QString& name)
{
    // The lambda runs on the first call only. If it throws, the static stays unset and the next
    // call tries again.
    static const QString templatePath = [] {
        QString path = testsupport::freshDatabase(QStringLiteral("pickers-template"));
        db::Connection c(testsupport::embeddedParams(path));
        core::UpgradeOptions o;
        o.programDir = testsupport::tempDir();
        o.programVersion = core::GetExeVersion();
        o.localDatabase = true;
        const core::UpgradeResult r = core::upgradeDatabase(c, o);
        // Thrown rather than asserted, because a GoogleTest ASSERT can only leave a function that
        // returns void.
        if (r.failed())
            throw std::runtime_error(qPrintable(r.serverMessage));
        // Closed before the file is copied, so that no open connection still works on the
        // template.
        c.close();
        return path;
    }();
    QString path = testsupport::tempDir() + '/' + name + QStringLiteral(".fdb");
    // QFile::copy does not overwrite, so a file left by an earlier run has to go first.
    QFile::remove(path);
    QFile::copy(templatePath, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    return path;
}

// One row of PRODUCT. item may be null, which SetUp stores as NULL; an empty text is stored as
// such, and the tests rely on the difference.
struct Product {
    const char* id;
    const char* name;
    const char* item; // PD_ITEMID
    const char* cls;  // PD_CLASSID
    const char* brand;
    const char* supplier;
    const char* del;
    double price;
};

// P003 is discontinued; P005 has an empty class code and P006 none at all.
const Product kProducts[] = {
    {"P001", "筆記本A4", "I1", "C1", "B1", "S1", "N", 30},   {"P002", "原子筆藍", "I1", "C1", "B2", "S1", "N", 12},
    {"P003", "舊款筆記本", "I2", "C2", "B1", "S2", "Y", 25}, {"P004", "橡皮擦", "I2", "C2", "B2", "S2", "N", 8},
    {"P005", "無分類筆", "", "C3", "B3", "S3", "N", 125},    {"P006", "未設定", nullptr, "C3", "B3", "S3", "N", 5},
};

class PickerTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Set again for each test, because the variable is global and the cost test ends with it
        // at 0.
        core::iLoginSeek_cost = 1; // a user who may see costs
        const QString name =
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_');
        // The pickers keep their settings files in the program folder, so a folder per test stops
        // one test's remembered choices from reaching another.
        m_folder = testsupport::tempDir() + QStringLiteral("/pickers-") + name;
        QDir().mkpath(m_folder);
        os::setProgramDir(m_folder);
        conn = std::make_unique<db::Connection>(testsupport::embeddedParams(upgradedDatabase(name)));
        for (const Product& p : kProducts)
            conn->exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_ID2, PROD_BARCODE, PROD_NAME, PD_ITEMID,"
                                      " PD_CLASSID, BRAND_ID, SUPP_CORP_ID, DEL_FLAG_YN, SALE_PRICE)"
                                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {QString::fromLatin1(p.id), QString::fromLatin1(p.id) + "-2", QStringLiteral("471") + p.id,
                        QString::fromUtf8(p.name), p.item ? QVariant(QString::fromLatin1(p.item)) : QVariant(),
                        QString::fromLatin1(p.cls), QString::fromLatin1(p.brand), QString::fromLatin1(p.supplier),
                        QString::fromLatin1(p.del), p.price});
        for (const char* cls : {"C1", "C2", "C3"})
            conn->exec(QStringLiteral("INSERT INTO PROD_CLASS (PD_CLASSID, PD_CLASSNAME) VALUES (?, ?)"),
                       {QString::fromLatin1(cls), QStringLiteral("屬性") + cls});
        // B3 has no row here, and S3 none among the suppliers, though products use both; the group
        // lists then show two entries each.
        for (const char* brand : {"B1", "B2"})
            conn->exec(QStringLiteral("INSERT INTO PROD_BRAND (BRAND_ID, BRAND_NAME) VALUES (?, ?)"),
                       {QString::fromLatin1(brand), QStringLiteral("廠牌") + brand});
        for (const char* supp : {"S1", "S2"})
            conn->exec(QStringLiteral("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES (?, ?)"),
                       {QString::fromLatin1(supp), QStringLiteral("廠商") + supp});
    }
    void TearDown() override
    {
        conn.reset();
        os::setProgramDir({});
    }

    // The picker is handed the fixture's connection as a plain pointer and must not be used after
    // TearDown.
    core::TFormSearchProd* catalogue()
    {
        auto* f = core::TFormSearchProd::init();
        f->setConnection(conn.get());
        return f;
    }

    /// Runs SHOW with the script driving the open dialog; returns SHOW's answer.
    template <class Form, class Drive> bool show(Form* form, DialogScript& script, Drive drive)
    {
        // Registered first, because SHOW returns only after the dialog has ended. The references
        // stay valid, as the handler runs inside that call.
        script.expectDialog(form->objectName(), [&](QDialog&) {
            // Shown and active, so that keys reach the dialog's own key handling.
            form->show();
            QApplication::setActiveWindow(form);
            drive(*form);
            // drive must have ended the dialog by now, as its result is handed back to the script.
            return form->result();
        });
        return form->SHOW();
    }

    std::unique_ptr<db::Connection> conn;
    QString m_folder;
};

/// Product codes of the shown list, in order.
QStringList shownIds(core::ProductPicker& f)
{
    QStringList ids;
    // DS points to the catalogue or to the search result, so the set is asked for on each call.
    data::ClientDataSet* set = f.DS->dataSet();
    for (int i = 0; i < set->recordCount(); ++i) {
        // Makes row i the one that fieldByName reads while the scope lives.
        data::ClientDataSet::RowScope row(*set, i);
        ids << set->fieldByName("PROD_ID")->asString();
    }
    return ids;
}

QStringList packetIds(const data::DataPacket& p)
{
    QStringList ids;
    for (int r = 0; r < p.rowCount(); ++r)
        ids << p.value(r, p.indexOf("PROD_ID")).toString();
    return ids;
}

/// With TALLYVO_SCREENSHOTS set to a folder, saves a picture of the dialog there to look at.
void screenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TALLYVO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    ui::applyCjkFont();
    w.grab().save(dir + '/' + name + QStringLiteral(".png"));
}

void gotoProduct(core::ProductPicker& f, const char* id)
{
    ASSERT_TRUE(f.DS->dataSet()->locate("PROD_ID", QString::fromLatin1(id)));
}

TEST_F(PickerTest, GroupKindsNarrowTheCatalogueToTheCurrentGroup)
{
    struct Case {
        int kind;
        int groupRow; // 1-based row of the group list; 0 for none
        QStringList groups;
        QStringList shown;
    };
    // Kind 1 finds no class rows, so it compares with an empty code: only P005 matches, not P006.
    const Case cases[] = {
        {0, 0, {}, {"P001", "P002", "P003", "P004", "P005", "P006"}},
        {1, 0, {}, {"P005"}},
        {2, 1, {"C1", "C2", "C3"}, {"P001", "P002"}},
        {2, 2, {"C1", "C2", "C3"}, {"P003", "P004"}},
        {3, 2, {"B1", "B2"}, {"P002", "P004"}},
        {4, 1, {"S1", "S2"}, {"P001", "P002"}},
    };
    DialogScript script;
    auto* f = catalogue();
    show(f, script, [&](core::TFormSearchProd& f) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kind);
            // Choosing a kind reloads the group list and the products; with this data, kinds 0 and
            // 1 show no groups.
            f.ComboBoxCatalog->setCurrentIndex(c.kind);
            QStringList groups;
            for (f.CDS_Catalog->first(); !f.CDS_Catalog->eof(); f.CDS_Catalog->next())
                groups << f.CDS_Catalog->fieldByName("CATALOG_ID")->asString();
            EXPECT_EQ(groups, c.groups);
            // The loop above left the list at its end, so the wanted group is made current
            // explicitly. Kind 3, row 2 is brand B2, which leaves P002 and P004.
            if (c.groupRow)
                f.CDS_Catalog->setRecNo(c.groupRow);
            EXPECT_EQ(shownIds(f), c.shown);
        }
        f.cancel();
    });
}

TEST_F(PickerTest, SearchMatchesTheChosenColumnInsideTheGroup)
{
    // mode is the item index in the match choice: exact, prefix or contained. kind selects the
    // group kind first, so a search is limited to that kind's current group.
    struct Case {
        const char* field;
        int mode; // 0 完全, 1 字首, 2 其中有
        const char* keyword;
        int kind;
        QStringList shown; // empty: nothing found
    };
    const Case cases[] = {
        {"PROD_NAME", 2, "筆記本", 0, {"P001", "P003"}},
        {"PROD_NAME", 1, "筆記本", 0, {"P001"}},
        {"PROD_NAME", 0, "橡皮擦", 0, {"P004"}},
        {"PROD_NAME", 0, "橡皮", 0, {}},
        {"PROD_ID", 1, "P00", 2, {"P001", "P002"}},   // inside the first attribute class
        {"SALE_PRICE", 2, "12", 0, {"P002", "P005"}}, // a number column matches by its text
        {"PROD_NAME", 2, "O'Neil", 0, {}},            // a quote is just a character
        // So are % and _: no product has them in its code or name.
        {"PROD_NAME", 0, "%", 0, {}},
        {"PROD_ID", 1, "P_0", 0, {}},
        {"PROD_ID", 2, "%", 0, {}},
        // A code inside the codes: those starting with it first, else those holding it.
        {"PROD_ID", 2, "P00", 2, {"P001", "P002"}},
        {"PROD_ID", 2, "P004", 0, {"P004"}},
        {"PROD_ID", 2, "05", 0, {"P005"}},
    };
    DialogScript script;
    auto* f = catalogue();
    show(f, script, [&](core::TFormSearchProd& f) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.keyword);
            f.ComboBoxCatalog->setCurrentIndex(c.kind);
            // Taken before each search, since a search without a hit must leave the list as it
            // was: after 橡皮擦 has found P004, 橡皮 finds nothing and P004 stays.
            const QStringList before = shownIds(f);
            f.fieldBox->setCurrentIndex(f.fieldBox->findData(QString::fromLatin1(c.field)));
            f.matchModeGroup->setItemIndex(c.mode);
            f.keywordEdit->setText(QString::fromUtf8(c.keyword));
            if (c.shown.isEmpty())
                script.expectMessage(QStringLiteral("找不到該條件資料!"));
            f.search();
            EXPECT_EQ(shownIds(f), c.shown.isEmpty() ? before : c.shown);
            // A message left over means that the search failed to report an empty result.
            EXPECT_EQ(script.pending(), 0);
        }
        // With no column chosen the search is refused with a message of its own.
        f.fieldBox->setCurrentIndex(-1);
        script.expectMessage(QStringLiteral("請選擇查詢條件!"));
        f.search();
        f.resetSearch();
        EXPECT_EQ(f.keywordEdit->text(), QString());
        // The last case left the kind at 0, so a reset brings back all six products.
        EXPECT_EQ(shownIds(f).size(), 6);
        f.cancel();
    });
}

TEST_F(PickerTest, PicksAreKeptOnceAndComeBackAsThePacket)
{
    DialogScript script;
    auto* f = catalogue();
    const bool ok = show(f, script, [&](core::TFormSearchProd& f) {
        f.productGrid->setFocus();
        gotoProduct(f, "P001");
        ui::sendKey(f.productGrid, Qt::Key_Return); // picks and moves on
        EXPECT_EQ(f.DS->dataSet()->fieldByName("PROD_ID")->asString(), "P002");
        ui::sendKey(f.productGrid, Qt::Key_Return);
        // Discontinued: a warning, no pick and Enter stays on the row.
        script.expectMessage(QStringLiteral("商品已淘汰！"));
        ui::sendKey(f.productGrid, Qt::Key_Return);
        EXPECT_EQ(f.DS->dataSet()->fieldByName("PROD_ID")->asString(), "P003");

        // The same product again, now from a search result.
        f.fieldBox->setCurrentIndex(f.fieldBox->findData("PROD_NAME"));
        f.matchModeGroup->setItemIndex(2);
        f.keywordEdit->setText(QStringLiteral("筆記本A4"));
        f.search();
        // The search result is a set of its own whose marks start at N, even for P001, which is
        // already picked.
        EXPECT_EQ(f.DS->dataSet(), f.foundProducts);
        EXPECT_EQ(f.DS->dataSet()->fieldByName("SELECT_YN")->asString(), "N");
        emit f.productGrid->dblClicked(); // already picked: nothing happens, not even the mark
        EXPECT_EQ(f.pickCount(), 2);
        EXPECT_EQ(f.LabelCount->text(), "2");
        EXPECT_EQ(f.DS->dataSet()->fieldByName("SELECT_YN")->asString(), "N");
        screenshot(f, "FormSearchProd");
        // F3 confirms the dialog, which is why SHOW answers true.
        ui::sendKey(f.productGrid, Qt::Key_F3);
    });
    EXPECT_TRUE(ok);
    // Read after the dialog has closed; the form still holds the picks, in the order they were
    // made.
    const data::DataPacket picks = f->getData();
    EXPECT_EQ(packetIds(picks), QStringList({"P001", "P002"}));
    EXPECT_EQ(picks.value(0, picks.indexOf("PROD_NAME")).toString(), QStringLiteral("筆記本A4"));
    EXPECT_EQ(picks.value(1, picks.indexOf("PROD_ID2")).toString(), "P002-2");
    EXPECT_EQ(picks.value(1, picks.indexOf("PROD_BARCODE")).toString(), "471P002");

    // A caller loads the packet into a set of its own.
    data::ClientDataSet mine;
    mine.setData(picks);
    EXPECT_EQ(mine.recordCount(), 2);
    // Field names are found whatever their case.
    EXPECT_EQ(mine.fieldByName("prod_name")->asString(), QStringLiteral("筆記本A4"));
}

TEST_F(PickerTest, SelectAllStopsAtTheFirstDiscontinuedProduct)
{
    DialogScript script;
    auto* f = catalogue();
    show(f, script, [&](core::TFormSearchProd& f) {
        script.expectMessage(QStringLiteral("商品已淘汰！"));
        // Goes down the list picking until P003 raises the warning. P001 and P002 stay picked, the
        // cursor stays on P003, and P004 to P006 are not reached.
        f.pickAll();
        EXPECT_EQ(f.pickCount(), 2);
        EXPECT_EQ(f.DS->dataSet()->fieldByName("PROD_ID")->asString(), "P003");
        f.confirm();
    });
    EXPECT_EQ(packetIds(f->getData()), QStringList({"P001", "P002"}));
}

TEST_F(PickerTest, RemovingAPickUnmarksItsRow)
{
    DialogScript script;
    auto* f = catalogue();
    show(f, script, [&](core::TFormSearchProd& f) {
        gotoProduct(f, "P001");
        f.pickCurrent();
        gotoProduct(f, "P004");
        f.pickCurrent();
        gotoProduct(f, "P005");
        f.pickCurrent();
        EXPECT_EQ(f.LabelCount->text(), "3");

        // Delete in the pick list removes P004 there and its mark in the catalogue; the shown row stays.
        f.CDS_GET->locate("PROD_ID", "P004");
        // CDS_GET is the pick list with a cursor of its own, so locating P004 there leaves the
        // catalogue on P005.
        f.pickGrid->setFocus();
        ui::sendKey(f.pickGrid, Qt::Key_Delete);
        EXPECT_EQ(packetIds(f.getData()), QStringList({"P001", "P005"}));
        EXPECT_EQ(f.LabelCount->text(), "2");
        EXPECT_EQ(f.DS->dataSet()->fieldByName("PROD_ID")->asString(), "P005");
        gotoProduct(f, "P004");
        // Only the mark of the removed product is cleared; P001 below keeps its own.
        EXPECT_EQ(f.DS->dataSet()->fieldByName("SELECT_YN")->asString(), "N");
        gotoProduct(f, "P001");
        EXPECT_EQ(f.DS->dataSet()->fieldByName("SELECT_YN")->asString(), "Y");

        f.clearPicks();
        EXPECT_EQ(f.pickCount(), 0);
        EXPECT_EQ(f.LabelCount->text(), "0");
        // The catalogue still stands on P001, so this reads a mark that was Y before the picks
        // were cleared.
        EXPECT_EQ(f.DS->dataSet()->fieldByName("SELECT_YN")->asString(), "N");
        f.cancel();
    });
}

TEST_F(PickerTest, ConfirmedEmptyOrCancelled)
{
    DialogScript script;
    auto* f = catalogue();
    // Confirmed without picks: an empty packet; the caller takes the current row's product instead.
    EXPECT_TRUE(show(f, script, [&](core::TFormSearchProd& f) {
        // The row is made current but not picked, so the packet stays empty while getvalue() still
        // finds P004 after the dialog has closed.
        gotoProduct(f, "P004");
        f.confirm();
    }));
    EXPECT_EQ(f->getData().rowCount(), 0);
    EXPECT_EQ(f->getvalue("prod_id").toString(), "P004");
    // An unknown field gives an invalid QVariant and no error.
    EXPECT_FALSE(f->getvalue("NO_SUCH_FIELD").isValid());

    auto* g = catalogue();
    // Escape must cancel even with the keyword box focused, and a pick made before does not turn
    // the answer into true.
    EXPECT_FALSE(show(g, script, [&](core::TFormSearchProd& g) {
        g.pickCurrent();
        g.keywordEdit->setFocus();
        ui::sendKey(g.keywordEdit, Qt::Key_Escape);
    }));
}

TEST_F(PickerTest, SearchChoicesAndGridLayoutAreRemembered)
{
    DialogScript script;
    auto* f = catalogue();
    show(f, script, [&](core::TFormSearchProd& f) {
        EXPECT_EQ(f.matchModeGroup->itemIndex(), 2); // defaults: first field, "其中有", no keyword, "全部"
        EXPECT_EQ(f.fieldBox->currentIndex(), 0);
        EXPECT_EQ(f.ComboBoxCatalog->currentIndex(), 0);
        // These choices differ from the defaults checked above, so a picker that merely came up
        // with its defaults would fail below.
        f.ComboBoxCatalog->setCurrentIndex(3);
        f.fieldBox->setCurrentIndex(2);
        f.matchModeGroup->setItemIndex(1);
        f.keywordEdit->setText(QStringLiteral("筆"));
        f.productGrid->setColumnWidth(0, 150);
        // Even a cancelled dialog has to keep its choices.
        f.cancel();
    });
    os::IniFile ini(os::programPath("FormSearchProd.ini"));
    EXPECT_EQ(ini.readString("LAST", "Edit1"), QStringLiteral("筆"));
    EXPECT_EQ(ini.readInt("LAST", "ComboBoxCatalog"), 3);

    auto* g = catalogue();
    show(g, script, [&](core::TFormSearchProd& g) {
        EXPECT_EQ(g.fieldBox->currentIndex(), 2);
        EXPECT_EQ(g.matchModeGroup->itemIndex(), 1);
        EXPECT_EQ(g.keywordEdit->text(), QStringLiteral("筆"));
        EXPECT_EQ(g.ComboBoxCatalog->currentIndex(), 3);
        EXPECT_EQ(shownIds(g), QStringList({"P001", "P003"})); // the keyword waits; the first brand shows
        EXPECT_EQ(g.productGrid->columnWidth(0), 150);
        g.cancel();
    });
}

// The user's cost right from the database decides; the local settings may only add masking.
TEST_F(PickerTest, CostColumnsFollowTheCostRightAndTheSettings)
{
    // The column is added before the first picker opens, so that the pickers' data includes it.
    conn->exec("ALTER TABLE PRODUCT ADD STD_COST DOUBLE PRECISION");
    conn->exec("UPDATE PRODUCT SET STD_COST = 12.5");
    struct Case {
        const char* setting; // nullptr: no settings file
        int seekCost;        // the user's cost right
        bool masked;
    };
    // The amount is masked without the cost right whatever the setting says, and with it only for
    // the settings 1 and 2; 0, a text that is no number and a missing file leave it visible.
    const Case cases[] = {{nullptr, 1, false}, {"0", 1, false},    {"abc", 1, false}, {"1", 1, true},
                          {"2", 1, true},      {nullptr, 0, true}, {"0", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "none") + " right " + std::to_string(c.seekCost));
        core::iLoginSeek_cost = c.seekCost;
        // Removed for each case, so that no value of the case before is left when setting is null.
        QFile::remove(os::programPath("Pyrvale.ini"));
        if (c.setting)
            os::IniFile(os::programPath("Pyrvale.ini")).writeString("privite", "COST_CTRL", c.setting);
        DialogScript script;
        auto* f = catalogue();
        show(f, script, [&](core::TFormSearchProd& f) {
            // The keyword matches all six products, so the masking is checked on the search
            // result.
            f.keywordEdit->setText("P");
            f.search();
            data::ClientDataSet* set = f.DS->dataSet();
            ASSERT_EQ(set->recordCount(), 6);
            for (int i = 0; i < set->recordCount(); ++i) {
                data::ClientDataSet::RowScope row(*set, i);
                // The mask replaces the displayed text of the cost column; the sale price below
                // must stay readable in each case.
                EXPECT_EQ(set->fieldByName("STD_COST")->displayText(), c.masked ? "###.##" : "12.5");
                EXPECT_NE(set->fieldByName("SALE_PRICE")->displayText(), "###.##");
            }
            f.cancel();
        });
    }
}

// --- the trade-history picker -------------------------------------------------------------------

class HistoryTest : public PickerTest {
  protected:
    void SetUp() override
    {
        // Must come first: it opens the connection and inserts the products that the lines below
        // name.
        PickerTest::SetUp();
        // A second row for P002: the product table keeps no key, so a look-up by code may find two.
        conn->exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, DEL_FLAG_YN) VALUES ('P002', '原子筆藍', 'N')");
        // Stores one trade line. The flag and date are cut from the document number: AC20240305002
        // gives FLAG AC and BILL_DATE 20240305. partyColumn differs between the purchase and the
        // sales table.
        auto line = [&](const char* table, const char* partyColumn, const char* bill, const char* party,
                        const char* prod, double qty, double price, const char* remark) {
            conn->exec(
                QStringLiteral("INSERT INTO %1 (MASTERBILLID, %2, PROD_ID, PROD_NAME, V_QTY, B_PRICE, MONEY_ID,"
                               " MONEY_RATE, FLAG, BILL_DATE, REMARK) VALUES (?, ?, ?, ?, ?, ?, 'NT', 1, ?, ?, ?)")
                    .arg(QString::fromLatin1(table), QString::fromLatin1(partyColumn)),
                {QString::fromLatin1(bill), QString::fromUtf8(party), QString::fromLatin1(prod),
                 QStringLiteral("品名") + prod, qty, price, QString::fromLatin1(bill).left(2),
                 QString::fromLatin1(bill).mid(2, 8), QString::fromUtf8(remark)});
        };
        auto purchase = [&](const char* bill, const char* supp, const char* prod, double qty, double price,
                            const char* remark = "") {
            line("PURCHASE_DETAIL", "SUPP_CORP_ID", bill, supp, prod, qty, price, remark);
        };
        purchase("AC20240101001", "S1", "P001", 10, 28);
        purchase("AC20240101001", "S1", "P002", 5, 11);
        // This later document holds P001 twice but not P002, so for S1 the latest P001 is here and
        // the latest P002 is in the January one.
        purchase("AC20240305002", "S1", "P001", 3, 27, "第一行");
        purchase("AC20240305002", "S1", "P001", 2, 26, "第二行");
        purchase("AC20240305002", "S1", "P003", 1, 20);
        purchase("AC20240401001", "S2", "P002", 99, 9); // another supplier's later document
        purchase("AC20240402001", "供應商'一", "P004", 4, 7);
        // P002 was sold to K1 twice, so only the May document may show.
        line("CUSTSALE_DETAIL", "CUST_CORP_ID", "AA20240210001", "K1", "P002", 1, 15, "");
        line("CUSTSALE_DETAIL", "CUST_CORP_ID", "AA20240510001", "K1", "P002", 2, 14, "");
        line("CUSTSALE_DETAIL", "CUST_CORP_ID", "AA20240510001", "K2", "P004", 2, 10, "");
    }

    // kind 0 looks in the purchases from a supplier, 1 in the sales to a customer. Both it and the
    // party are set before the dialog opens, which lists the lines without a search by the user.
    core::TFormSearchStoryProd* history(int kind, const char* party)
    {
        auto* f = core::TFormSearchStoryProd::init();
        f->iSearchType = kind;
        f->sSearchText = QString::fromUtf8(party);
        f->setConnection(conn.get());
        return f;
    }

    /// Product code and document number of each shown line.
    static QStringList lines(core::ProductPicker& f)
    {
        QStringList out;
        data::ClientDataSet* set = f.DS->dataSet();
        for (int i = 0; i < set->recordCount(); ++i) {
            data::ClientDataSet::RowScope row(*set, i);
            // The remark is added only where there is one; it tells two lines of the same product
            // and document apart.
            out << set->fieldByName("PROD_ID")->asString() + ' ' + set->fieldByName("MASTERBILLID")->asString() +
                       (set->fieldByName("REMARK")->asString().isEmpty()
                            ? QString()
                            : ' ' + set->fieldByName("REMARK")->asString());
        }
        // Sorted so that the tests do not depend on the order of the list.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(HistoryTest, ListsTheLinesOfEachProductsLatestDocumentWithTheParty)
{
    struct Case {
        int kind;
        const char* party;
        QStringList lines;
    };
    // For S1 both lines of P001 in the March document show, while P002 comes from January: S2's
    // later purchase of it does not count.
    const Case cases[] = {
        {0,
         "S1",
         {"P001 AC20240305002 第一行", "P001 AC20240305002 第二行", "P002 AC20240101001", "P003 AC20240305002"}},
        {0, "供應商'一", {"P004 AC20240402001"}},
        {1, "K1", {"P002 AA20240510001"}},
        {1, "K2", {"P004 AA20240510001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.party);
        DialogScript script;
        auto* f = history(c.kind, c.party);
        show(f, script, [&](core::TFormSearchStoryProd& f) {
            EXPECT_EQ(f.partyEdit->text(), QString::fromUtf8(c.party));
            EXPECT_EQ(f.tradeKindGroup->itemIndex(), c.kind);
            // Party and kind are given by the caller, so the user cannot change them here.
            EXPECT_TRUE(f.partyEdit->isReadOnly());
            EXPECT_FALSE(f.tradeKindGroup->isEnabled());
            EXPECT_EQ(lines(f), c.lines);
            f.cancel();
        });
    }

    DialogScript script;
    // S1 has no sales, and the message comes while the dialog opens, so it is announced before
    // show().
    script.expectMessage(QStringLiteral("找不到該條件資料!"));
    auto* f = history(1, "S1");
    show(f, script, [&](core::TFormSearchStoryProd& f) { f.cancel(); });
}

TEST_F(HistoryTest, PicksOneProductFromSeveralLinesAndRemembersTheGrid)
{
    DialogScript script;
    auto* f = history(0, "S1");
    const bool ok = show(f, script, [&](core::TFormSearchStoryProd& f) {
        script.expectMessage(QStringLiteral("商品已淘汰！"));
        f.pickAll(); // P001 twice, P002, then P003 is discontinued
        // Three lines were accepted, but P001 counts once, as picks are kept per product.
        EXPECT_EQ(f.pickCount(), 2);
        // Both lines of P001 lose their mark when the pick goes.
        f.CDS_GET->locate("PROD_ID", "P001");
        f.removePick();
        data::ClientDataSet* set = f.DS->dataSet();
        for (int i = 0; i < set->recordCount(); ++i) {
            data::ClientDataSet::RowScope row(*set, i);
            if (set->fieldByName("PROD_ID")->asString() == "P001") {
                EXPECT_EQ(set->fieldByName("SELECT_YN")->asString(), "N");
            }
        }
        f.productGrid->setColumnWidth(1, 140);
        screenshot(f, "FormSearchStoryProd");
        f.confirm();
    });
    EXPECT_TRUE(ok);
    const data::DataPacket picks = f->getData();
    ASSERT_EQ(packetIds(picks), QStringList({"P002"}));
    // The trade lines store no PROD_ID2, so it comes from the product table. P002 has two rows
    // there, yet the packet holds it once and with the filled PROD_ID2.
    EXPECT_EQ(picks.value(0, picks.indexOf("PROD_ID2")).toString(), "P002-2");

    auto* g = history(0, "S1");
    show(g, script, [&](core::TFormSearchStoryProd& g) {
        EXPECT_EQ(g.productGrid->columnWidth(1), 140);
        g.cancel();
    });
}

} // namespace

// The product form: opening by class name, creating and saving a product with its companions in
// one transaction, the field rules, packs and levels, lines of kits and splits, and a screenshot.
#include "ProductFixture.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "platform/widgets/StringGrid.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"

#include "core/MainWindowLink.h"
#include "platform/Errors.h"
#include "platform/os/Archive.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace masterdata;

namespace producttest {
namespace {

// Follows one product from the new button to its stored rows: the field rules first, then a post
// that a trigger makes fail, then the same record posted again. The tables are read directly, so
// the checks see what is stored and not what the form's data sets hold.
TEST_F(ProductTest, NewProductIsSavedWithItsCompanionsInOneTransaction)
{
    TFormProduct& form = open();
    data::ClientDataSet* m = form.CDS_DataMaster;
    form.newButton->click();
    set(m, "PROD_ID", QStringLiteral("N1"));
    EXPECT_EQ(text(m, "PROD_BARCODE"), QStringLiteral("N1")) << "a new product takes its code as barcode";
    set(m, "PROD_NAME", QStringLiteral("一二三四五六七八九十十一"));
    // The name typed has twelve characters and the short name keeps the first ten, counted in
    // characters rather than bytes.
    EXPECT_EQ(text(m, "PROD_SNAME"), QStringLiteral("一二三四五六七八九十"));
    set(m, "PD_ITEMID", QStringLiteral("C1"));
    // The name is not typed: it follows from code C1, which SetUp stored.
    EXPECT_EQ(text(m, "PD_ITEMNAME"), QStringLiteral("工具"));
    set(m, "SUPP_CORP_ID", QStringLiteral("S01"));
    set(m, "SALE_PRICE", 120.0);
    form.CDSProduct2->append();
    set(form.CDSProduct2, "FIRST_COST", 40.0);
    // Only the first cost was set; the standard cost takes the same 40 by itself.
    EXPECT_DOUBLE_EQ(form.CDSProduct2->fieldByName(QStringLiteral("STD_COST"))->asFloat(), 40);
    form.remarkEdit->setPlainText(QStringLiteral("備註"));
    // A kit line typed before the product exists is stored with it.
    form.CDS_BOM->append();
    set(form.CDS_BOM, "TEMPPRODID", QStringLiteral("NOPE"));
    set(form.CDS_BOM, "DE_QTY", 2.0);
    set(form.CDS_BOM, "DE_COST", 30.0);
    set(form.CDS_BOM, "DIV_C", 4.0);
    // No product NOPE exists, yet the line is accepted here and stored at the end, so an unknown
    // component code does not block a kit line.
    form.CDS_BOM->post();
    EXPECT_EQ(count("PROD_BOM", QStringLiteral("N1")), 0) << "not before the product is saved";

    // A failing companion leaves nothing stored.
    exec("CREATE EXCEPTION E_NO_DESC 'no description'");
    // The trigger makes the insert into PRODUCT_DESCRIPTION fail. Whatever the save wrote before
    // that point has to be undone with it, which is why the four tables checked below must each
    // hold no row.
    exec("CREATE TRIGGER T_NO_DESC FOR PRODUCT_DESCRIPTION BEFORE INSERT AS BEGIN EXCEPTION E_NO_DESC; END");
    EXPECT_ANY_THROW(m->post());
    for (const char* t : {"PRODUCT", "PRODUCT2", "PROD_PRICE", "PROD_BOM"})
        EXPECT_EQ(count(t, QStringLiteral("N1")), 0) << t;

    exec("DROP TRIGGER T_NO_DESC");
    // The second post needs a record in edit or insert state. If the failed post left the data set
    // editing, the typed values are posted as they are; calling edit() is needed only when it did
    // not.
    if (!m->isEditing())
        m->edit();
    m->post();
    EXPECT_EQ(count("PRODUCT", QStringLiteral("N1")), 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT STD_COST FROM PRODUCT2 WHERE PROD_ID = 'N1'").toDouble(), 40);
    EXPECT_EQ(scalar("SELECT PROD_SIMPLEDESCRIPTION FROM PRODUCT_DESCRIPTION WHERE PROD_ID = 'N1'").toString(),
              QStringLiteral("備註"));
    EXPECT_DOUBLE_EQ(scalar("SELECT DEFINE_PRICE FROM PROD_PRICE WHERE PROD_ID = 'N1' AND PRICE_NO = 1").toDouble(),
                     120)
        << "levels without a price follow the sale price";
    // Quantity 2 at cost 30, divided by 4, gives 2 × 30 / 4 = 15.
    EXPECT_DOUBLE_EQ(scalar("SELECT SUB_AMT FROM PROD_BOM WHERE PROD_ID = 'N1'").toDouble(), 15);
}

TEST_F(ProductTest, CodeAndBarcodeRulesRefuseTakenValues)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    // product() stores the code as the barcode too. Giving P1 a different barcode lets the test
    // tell the code rule from the barcode rule.
    exec("UPDATE PRODUCT SET PROD_BARCODE = 'BC9' WHERE PROD_ID = 'P1'");
    TFormProduct& form = open();
    data::ClientDataSet* m = form.CDS_DataMaster;
    testsupport::DialogScript script;
    // The dialogs are scripted up front because they come up while a call is still running. They
    // belong, in order, to code P1, code BC9, category ZZ, the post without a code, and the two
    // cancels.
    script.expectMessage(QStringLiteral("P1代號已被◤螺絲◢使用..!"))
        .expectMessage(QStringLiteral("BC9條碼已被◤螺絲◢使用..!"))
        .expectMessage(QStringLiteral("分類代號錯誤..!"))
        .expectMessage(QStringLiteral("商品編號不可空白"))
        .expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes)
        .expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    form.newButton->click();
    EXPECT_ANY_THROW(set(m, "PROD_ID", QStringLiteral("P1")));
    // The code is refused when its own text is another product's barcode.
    EXPECT_ANY_THROW(set(m, "PROD_ID", QStringLiteral("BC9")));
    EXPECT_TRUE(text(m, "PROD_ID").isEmpty());
    EXPECT_ANY_THROW(set(m, "PD_ITEMID", QStringLiteral("ZZ")));
    // Both refused codes left the field empty, so this post stops at the blank code. The data set
    // stays in insert state, and the clerk could go on correcting the record.
    EXPECT_ANY_THROW(m->post());
    EXPECT_EQ(m->state(), data::DataSetState::Insert);
    m->cancel();

    // With barcode rule 1 barcodes may repeat.
    core::iBarcode_rule = 1;
    form.newButton->click();
    set(m, "PROD_ID", QStringLiteral("BC9"));
    // The text refused above is now accepted as a code, and it is copied into the barcode although
    // P1 holds the same one.
    EXPECT_EQ(text(m, "PROD_BARCODE"), QStringLiteral("BC9"));
    m->cancel();
    // Nothing pending means that the scripted dialogs really came up; without this check a rule
    // that stayed silent could go unnoticed.
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ProductTest, PacksAndLevelsFollowTheProductsPrices)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    // Level 1 gets a stored price of its own while the other levels have none, so one change of
    // the sale price shows both cases: level 1 keeps 95 and the others take 120.
    exec("INSERT INTO PROD_PRICE (PROD_ID, PRICE_NO, DEFINE_PRICE) VALUES ('P1', 1, 95)");
    exec("UPDATE PRODUCT SET SALE_PRICE = 100 WHERE PROD_ID = 'P1'");
    TFormProduct& form = open();
    data::ClientDataSet* m = form.CDS_DataMaster;
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("請先進入編輯或新增狀態..!"))
        .expectMessage(QStringLiteral("商品條碼已建立於主檔條碼..!"))
        .expectMessage(QStringLiteral("商品條碼已建立於主檔編號..!"));
    // Packs can be added only while the product itself is being edited. The master is still in
    // browse state here, so append() is refused with the first scripted message; after edit() the
    // same call works.
    EXPECT_ANY_THROW(form.CDS_ProdPack->append());
    m->edit();
    set(m, "SALE_PRICE", 120.0);
    data::ClientDataSet* levels = form.CDS_ProdPrice;
    for (levels->first(); !levels->eof(); levels->next()) {
        const int level = levels->fieldByName(QStringLiteral("PRICE_NO"))->asInteger();
        EXPECT_DOUBLE_EQ(levels->fieldByName(QStringLiteral("DEFINE_PRICE"))->asFloat(), level == 1 ? 95 : 120)
            << level;
    }
    data::ClientDataSet* packs = form.CDS_ProdPack;
    // A new pack starts with the prices of a single unit: 30 from the stored standard cost and 120
    // from the sale price just typed, which is not saved yet.
    packs->append();
    EXPECT_DOUBLE_EQ(packs->fieldByName(QStringLiteral("PACK_INPRICE"))->asFloat(), 30) << "standard cost";
    EXPECT_DOUBLE_EQ(packs->fieldByName(QStringLiteral("PACK_SALEPRICE"))->asFloat(), 120);
    set(packs, "PACK_UNITNAME", QStringLiteral("打"));
    set(packs, "PACK_SALEPRICE", 5.0);
    set(packs, "PACK_RATE", 12.0);
    // Setting the count works both prices out again from the unit prices: 12 × 30 = 360 and 12 ×
    // 120 = 1440. The 5 typed before the count is overwritten, so the order of the three set()
    // calls above matters.
    EXPECT_DOUBLE_EQ(packs->fieldByName(QStringLiteral("PACK_INPRICE"))->asFloat(), 360);
    EXPECT_DOUBLE_EQ(packs->fieldByName(QStringLiteral("PACK_SALEPRICE"))->asFloat(), 1440);
    // The barcode changes in the table while the form still holds the old one, P1. The first
    // refusal therefore rests on the stored row, and P1 is then refused as the product's code and
    // no longer as its barcode.
    exec("UPDATE PRODUCT SET PROD_BARCODE = 'BC-P1' WHERE PROD_ID = 'P1'");
    EXPECT_ANY_THROW(set(packs, "PACK_BARCODE", QStringLiteral("BC-P1"))); // the product's own barcode
    EXPECT_ANY_THROW(set(packs, "PACK_BARCODE", QStringLiteral("P1")));    // and its code
    set(packs, "PACK_BARCODE", QStringLiteral("P1-12"));
    packs->post();
    // The test never sets this field, so a value here was filled in by the program for the new
    // line.
    EXPECT_FALSE(text(packs, "CR_DATETIME").isEmpty());
    m->post();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(scalar("SELECT PACK_BARCODE FROM PROD_PACK WHERE PROD_ID = 'P1' AND PACK_UNITNAME = '打'").toString(),
              QStringLiteral("P1-12"));
    // Saving the product with the new sale price must leave the level's own price as it was
    // stored.
    EXPECT_DOUBLE_EQ(scalar("SELECT DEFINE_PRICE FROM PROD_PRICE WHERE PROD_ID = 'P1' AND PRICE_NO = 1").toDouble(),
                     95);
}

TEST_F(ProductTest, SplitLinesNumberAfterTheHighestAndDeleteAtOnce)
{
    product(QStringLiteral("P1"), QStringLiteral("整箱"));
    product(QStringLiteral("P2"), QStringLiteral("單支"));
    exec("INSERT INTO PROD_WORK (PROD_ID, SER_NO, DE_PROD_ID, TEMPPRODID) VALUES ('P1', '001', 'P2', 'P2')");
    exec("INSERT INTO PROD_WORK (PROD_ID, SER_NO, DE_PROD_ID, TEMPPRODID) VALUES ('P1', '002', 'P2', 'P2')");
    TFormProduct& form = open();
    data::ClientDataSet* m = form.CDS_DataMaster;
    // The split lines shown are those of the current product. With two products in the list, P1
    // has to be made current before its lines are touched, and the test stops here if it cannot be
    // found.
    ASSERT_TRUE(m->locate(QStringLiteral("PROD_ID"), QStringLiteral("P1")));
    m->edit();
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("確定刪除該筆資料?"), ui::Yes)
        .expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    form.CDS_PDWork->first();
    form.deleteSplitLineButton->click();
    // The table is read while the product is still in edit, so the row did not wait for the
    // product to be saved.
    EXPECT_EQ(count("PROD_WORK", QStringLiteral("P1")), 1) << "deleted at once";
    form.CDS_PDWork->append();
    // With 001 deleted, only 002 is left. The highest number plus one gives 003; numbering by the
    // count of lines would give 002 a second time.
    EXPECT_EQ(text(form.CDS_PDWork, "SER_NO"), QStringLiteral("003"));
    set(form.CDS_PDWork, "TEMPPRODID", QStringLiteral("P2"));
    EXPECT_EQ(text(form.CDS_PDWork, "DE_PROD_NAME"), QStringLiteral("單支"));
    form.CDS_PDWork->post();
    // The product already exists, so a posted split line reaches the table without the master
    // being posted. The kit line of the new product in the first test, by contrast, had to wait.
    EXPECT_EQ(scalar("SELECT MAX(SER_NO) FROM PROD_WORK WHERE PROD_ID = 'P1'").toString(), QStringLiteral("003"));
    m->cancel();
}

TEST_F(ProductTest, DeleteThroughTheFormAsksAndRemovesStoreRows)
{
    product(QStringLiteral("P1"), QStringLiteral("可刪"));
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('P1', 'A1', 0, 0)");
    TFormProduct& form = open();
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("確定刪除該筆資料  ?"), ui::No)
        .expectMessage(QStringLiteral("確定刪除該筆資料  ?"), ui::Yes);
    // The same button is pressed twice: after No the product must still be stored, and after Yes
    // it must be gone together with its store row.
    form.deleteButton->click();
    EXPECT_EQ(count("PRODUCT", QStringLiteral("P1")), 1);
    form.deleteButton->click();
    EXPECT_EQ(count("PRODUCT", QStringLiteral("P1")), 0);
    EXPECT_EQ(count("STORE_QTY", QStringLiteral("P1")), 0);
    EXPECT_EQ(script.pending(), 0);
}

// The cost boxes show the costs at the cost decimals the firm sets, none as a new database ships.
TEST_F(ProductTest, CostsShowAtTheCostDecimals)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    // 1234.567 shows rounding and grouping at once: no decimals give 1,235 and two give 1,234.57.
    // The zero checks that an empty cost appears as 0 or 0.00 and not as a blank box.
    exec("UPDATE PRODUCT2 SET AVG_COST = 1234.567, FIRST_COST = 0 WHERE PROD_ID = 'P1'");
    core::iLoginSeek_cost = 1;
    const struct {
        int decimals;
        const char *average, *first;
    } cases[] = {{0, "1,235", "0"}, {2, "1,234.57", "0.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decimals);
        // Set before open(), so that the form is built and filled under this setting. The value is
        // a global, and the rollback restores it at the end of each round for the tests that
        // follow.
        const QScopedValueRollback<int> costDecimals(core::iCost_dot, c.decimals);
        TFormProduct& form = open();
        QStringList shown;
        // The boxes are found by the field they show, average cost first. Because the whole list
        // is compared, a field shown by no box, or by two, fails as well.
        for (const char* cost : {"AVG_COST", "FIRST_COST"})
            for (const widgets::DBEdit* box : form.findChildren<widgets::DBEdit*>())
                if (box->dataField() == QLatin1String(cost))
                    shown << box->text();
        EXPECT_EQ(shown, QStringList({QLatin1String(c.average), QLatin1String(c.first)}));
        // The form goes while its own decimals still apply, and before the next round opens
        // another one.
        forms.clear();
    }
}

TEST_F(ProductTest, CostsAreMaskedWithoutTheCostRight)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    // The stored box has a count of 20 and a purchase price of 360, the purchase below has a price
    // of 18, and the sale price of 500 is the one amount that must stay readable.
    exec("INSERT INTO PROD_PACK (PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_INPRICE, PACK_SALEPRICE) VALUES ('P1', '箱', "
         "20, 360, 500)");
    exec("INSERT INTO PURCHASE_DETAIL (MASTERBILLID, FLAG, PROD_ID, BILL_DATE, V_QTY, B_PRICE, V_PRICE) VALUES ('R1', "
         "'進貨單', 'P1', '2026/01/02', 20, 18, 18)");
    core::iLoginSeek_cost = 0;
    TFormProduct& form = open();
    // The mask changes the display text only. asFloat() still returns the number, which the later
    // steps use to check that the calculation goes on behind the asterisks.
    EXPECT_EQ(form.CDSProduct2->fieldByName(QStringLiteral("STD_COST"))->displayText(), QStringLiteral("*****"));
    EXPECT_FALSE(form.costPanel->isEnabled());
    // A box's purchase price and the purchases' prices are costs too.
    const data::Field* inPrice = form.CDS_ProdPack->fieldByName(QStringLiteral("PACK_INPRICE"));
    EXPECT_EQ(inPrice->displayText(), QStringLiteral("*****"));
    EXPECT_EQ(form.CDS_ProdPack->fieldByName(QStringLiteral("PACK_SALEPRICE"))->displayText(), QStringLiteral("500"));
    // The history page is brought to the front first, since a simulated mouse click is meant for a
    // visible button.
    form.editPages->setCurrentWidget(form.historyPage);
    QTest::mouseClick(form.queryHistoryButton, Qt::LeftButton);
    EXPECT_EQ(form.historyGrid->cells(2, 1), QStringLiteral("R1"));
    EXPECT_EQ(form.historyGrid->cells(5, 1), QStringLiteral("*****"));
    EXPECT_EQ(form.historyGrid->cells(7, 1), QStringLiteral("*****"));
    form.CDS_DataMaster->edit();
    // A new box by keys: its purchase price still follows its count, unseen.
    form.editPages->setCurrentWidget(form.packsPage);
    form.packsGrid->setFocus();
    {
        testsupport::DialogScript nothingSaid; // an unexpected message fails rather than waits
        QTest::keyClick(form.packsGrid, Qt::Key_Down);
    }
    // Down on the only row appended a second one, which is now current. The test stops if it did
    // not, because the typing below would then change the stored box.
    ASSERT_EQ(form.CDS_ProdPack->recordCount(), 2);
    QApplication::setActiveWindow(form.window()); // the keys go where the focus is
    // Types as a clerk would: opens the cell, sends the keys to whichever widget has the focus and
    // ends with Enter. Not naming an editor lets the same steps be tried on a cell that must
    // refuse input. Pending events are handled before the field is read.
    auto typeCell = [&](const char* field, const QString& text) {
        form.packsGrid->setFocus();
        form.packsGrid->editField(QString::fromLatin1(field));
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    typeCell("PACK_UNITNAME", QStringLiteral("DZ"));
    typeCell("PACK_RATE", QStringLiteral("12"));
    // Count 12 times standard cost 30 gives 360. The stored box also costs 360, but for a count of
    // 20, so the query after the save picks the new one by PACK_RATE.
    EXPECT_DOUBLE_EQ(inPrice->asFloat(), 360);
    EXPECT_EQ(inPrice->displayText(), QStringLiteral("*****"));
    typeCell("PACK_INPRICE", QStringLiteral("99"));
    EXPECT_DOUBLE_EQ(inPrice->asFloat(), 360) << "the clerk cannot type it";
    form.CDS_DataMaster->post();
    EXPECT_DOUBLE_EQ(scalar("SELECT PACK_INPRICE FROM PROD_PACK WHERE PROD_ID = 'P1' AND PACK_RATE = 12").toDouble(),
                     360);
    // Saving under the mask must not write asterisks or zeros over the costs; the 30 and 12 that
    // product() stored still stand.
    EXPECT_DOUBLE_EQ(scalar("SELECT STD_COST FROM PRODUCT2 WHERE PROD_ID = 'P1'").toDouble(), 30);
    EXPECT_DOUBLE_EQ(scalar("SELECT AVG_COST FROM PRODUCT2 WHERE PROD_ID = 'P1'").toDouble(), 12);
}

TEST_F(ProductTest, HistoryQueriesRunAndScreenshotShowsThePages)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲起子"));
    exec("INSERT INTO PURCHASE_DETAIL (MASTERBILLID, FLAG, PROD_ID, BILL_DATE, V_QTY) VALUES ('R1', '進貨單', 'P1', "
         "'2026/01/02', 3)");
    TFormProduct& form = open();
    form.resize(1000, 640);
    form.queryHistoryButton->click();
    EXPECT_EQ(form.historyGrid->cells(2, 1), QStringLiteral("R1"));
    // One purchase makes three rows: the titles in row 0, the document in row 1 and an empty last
    // row.
    EXPECT_EQ(form.historyGrid->rowCount(), 3);
    // Nothing is asserted about this list; the click is here to run its query.
    form.historyPartiesButton->click();
    // Kept outside the test's folder so that it can be looked at after the run.
    const QString shots = QDir::tempPath() + QStringLiteral("/tallyvo_product_");
    form.showEditPage();
    form.grab().save(shots + QStringLiteral("basic.png"));
    form.editPages->setCurrentWidget(form.historyPage);
    form.grab().save(shots + QStringLiteral("history.png"));
    EXPECT_TRUE(QFile::exists(shots + QStringLiteral("basic.png")));
}

} // namespace
} // namespace producttest

namespace producttest {
namespace {

TEST_F(ProductTest, ToolsExportAndDocumentOpening)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    TFormProduct& form = open();
    testsupport::DialogScript script;
    // Missing tools warn and start nothing; the handheld tool's settings are written only when it exists.
    script.expectMessage(QStringLiteral("Excel 轉檔外掛檔未安裝.!"))
        .expectMessage(QStringLiteral("手持裝置外掛檔未安裝.!"));
    form.SBtnExport->click();
    form.SBtnPDT->click();
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/Brackwell.ini")));

    // The grid's export: titles, every row including the empty last one, no text marker.
    form.queryHistoryButton->click();
    // P1 has no documents, so the rows to export are made by hand. Cells are addressed by column
    // and then row, with the titles in row 0.
    form.historyGrid->setRowCount(4);
    form.historyGrid->setCells(0, 1, QStringLiteral("進貨單"));
    form.historyGrid->setCells(2, 1, QStringLiteral("0012"));
    form.historyGrid->setCells(1, 1, QStringLiteral("2026/01/05"));
    form.historyGrid->setCells(3, 1, QStringLiteral("1,250.5"));
    // The name is given without an extension; the export adds .xlsx, as the extraction below
    // relies on.
    script.expectFile(dir + QStringLiteral("/history"));
    form.exportHistoryToExcel();
    // A spreadsheet can sum the quantities and sort the dates; a document number keeps its zeros.
    os::extractArchive(dir + QStringLiteral("/history.xlsx"), dir + QStringLiteral("/x"));
    // An xlsx file is a zip archive of XML parts, so the cell values can be read from the first
    // sheet's part without a spreadsheet program.
    QFile sheet(dir + QStringLiteral("/x/xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(sheet.readAll());
    // The grid holds the text 1,250.5; the export drops the thousands separator and writes a
    // numeric value.
    EXPECT_TRUE(xml.contains(QStringLiteral("<v>1250.5</v>"))) << xml.toStdString();
    // Serial day 46023 is 2026/01/01, so the fifth of January is 46027.
    EXPECT_TRUE(xml.contains(QStringLiteral("<v>46027</v>"))) << xml.toStdString(); // 2026/01/05 as a serial day
    // Written as a number, this would come out as 12 and lose its leading zeros.
    EXPECT_TRUE(xml.contains(QStringLiteral("0012")));
    form.historyGrid->setCells(2, 1, QStringLiteral("R1"));
    script.expectFile(QString()); // cancelled: nothing
    form.exportHistoryToExcel();

    // Column 2 of a document row opens that document's form by class name.
    form.openHistoryDocument(1, 1); // any other column does nothing
    // This test stores neither R1 nor R2, so the opened forms must cope with a number they cannot
    // find. They are not in the fixture's list; TearDown finds them among the top-level widgets
    // and deletes them.
    EXPECT_NO_THROW(form.openHistoryDocument(2, 1));
    // A second kind of document in column 0 checks that a row of another kind opens as well.
    form.historyGrid->setCells(0, 2, QStringLiteral("銷貨退回單"));
    form.historyGrid->setCells(2, 2, QStringLiteral("R2"));
    EXPECT_NO_THROW(form.openHistoryDocument(2, 2));
    EXPECT_EQ(script.pending(), 0);
}

} // namespace
} // namespace producttest

namespace producttest {
namespace {

TEST_F(ProductTest, ResetCopyAndOpeningOnOneProduct)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    // The opening 2.5 and the current 9 differ, so the quantity left after a reset shows which of
    // them was used. Only store A1 has a row; B2 has none yet.
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY, SAFE_QTY) VALUES ('P1', 'A1', 2.5, 9, 3)");
    TFormProduct& form = open();
    data::ClientDataSet* m = form.CDS_DataMaster;
    testsupport::DialogScript script;

    // A product whose stock is not counted is left alone, without a question.
    exec("UPDATE PRODUCT SET STK_QTY_YN = 'N' WHERE PROD_ID = 'P1'");
    // The flag was changed directly in the table, so the form has to read the product again before
    // its button can act on the new value.
    m->refresh();
    form.resetStoresButton->click();
    EXPECT_EQ(count("STORE_QTY", QStringLiteral("P1")), 1);
    exec("UPDATE PRODUCT SET STK_QTY_YN = 'Y' WHERE PROD_ID = 'P1'");
    m->refresh();
    script.expectMessage(QStringLiteral("各倉庫存資料"), ui::No);
    form.resetStoresButton->click();
    EXPECT_EQ(count("STORE_QTY", QStringLiteral("P1")), 1) << "No changes nothing";
    script.expectMessage(QStringLiteral("各倉庫存資料"), ui::Yes).expectMessage(QStringLiteral("資料重置完成..!"));
    form.resetStoresButton->click();
    // The reset leaves one row for each of the two stores, although only A1 had one before.
    EXPECT_EQ(form.CDS_StockData->recordCount(), 2);
    // The product's current quantity becomes 2.5, A1's opening figure, and not the 9 that stood
    // there; the new row for B2 adds nothing.
    EXPECT_DOUBLE_EQ(scalar("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = 'P1'").toDouble(), 2.5);

    // Copying a product without a category stops at that field, the copy still being inserted.
    script.expectMessage(QStringLiteral("分類代號錯誤..!"));
    // product() stores no category, so the copy runs into the category rule. The name checked
    // below was copied before it stopped.
    form.SBtnCopy->click();
    EXPECT_EQ(m->state(), data::DataSetState::Insert);
    EXPECT_EQ(text(m, "PROD_NAME"), QStringLiteral("螺絲"));
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    m->cancel();
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ProductTest, OpenedByClassNameOnAnUnknownCodeShowsAnEmptyList)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    // Uses the program's own way of opening a form instead of open(), so that the parameters after
    // the item number arrive through the caption.
    core::OpenForm({}, {}, QStringLiteral("TFormProduct"),
                   QStringLiteral("28<商品基本資料維護>&sourcetype=ZP&sourceid=NOPE&action=5"));
    TFormProduct* form = nullptr;
    // The form is looked up among the top-level widgets and then handed to the fixture's list,
    // which owns it from there on.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TFormProduct*>(w))
            form = f;
    ASSERT_NE(form, nullptr);
    forms.emplace_back(form);
    EXPECT_EQ(form->CDS_DataMaster->recordCount(), 1) << "the list before the caption's action";
    form->fireFormTimer();
    // The timer step carries out what the caption asks for. No product has the code NOPE, so the
    // list goes from one record to none instead of falling back to the full list.
    EXPECT_EQ(form->CDS_DataMaster->recordCount(), 0);
    EXPECT_EQ(form->sMainFlag, QStringLiteral("ZP"));
}

} // namespace
} // namespace producttest

namespace producttest {
namespace {

// The code fields drop down their code lists, read at each drop-down; a typed code still meets its rule.
TEST_F(ProductTest, CodeFieldsDropDownTheirListsAndTypedCodesMeetTheirRules)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    exec("INSERT INTO PROD_ITEM (PD_ITEMID, PD_ITEMNAME) VALUES ('A1', '五金')", {});
    TFormProduct& form = open();
    const struct {
        const char* combo;
        const char* field;
    } combos[] = {{"wwDBLookupCombo1", "PD_ITEMID"},    {"wwDBLookupCombo2", "PD_CLASSID"},
                  {"wwDBLookupCombo3", "SUPP_CORP_ID"}, {"wwDBLookupCombo4", "UNIT_ID"},
                  {"wwDBLookupCombo5", "BRAND_ID"},     {"wwDBLookupCommi", "COMMI_ID"}};
    for (const auto& c : combos)
        EXPECT_TRUE(form.findChild<widgets::LookupCombo*>(QLatin1String(c.combo))) << c.field;
    auto* items = form.findChild<widgets::LookupCombo*>(QStringLiteral("wwDBLookupCombo1"));
    ASSERT_TRUE(items);
    // Dropping the list down is what reads the codes. The popup can be closed at once, as the rows
    // stay in the model.
    items->showPopup();
    items->hidePopup();
    // Kept as a baseline and not compared with a fixed number, since the database may hold
    // categories of its own.
    const int listed = items->model()->rowCount();
    // The search starts at column 1 because the category's name stands there, beside its code.
    EXPECT_FALSE(items->model()->match(items->model()->index(0, 1), Qt::DisplayRole, QStringLiteral("五金")).isEmpty());
    exec("INSERT INTO PROD_ITEM (PD_ITEMID, PD_ITEMNAME) VALUES ('A2', '文具')", {});
    items->showPopup(); // a code added since the last drop-down is listed
    items->hidePopup();
    EXPECT_EQ(items->model()->rowCount(), listed + 1);

    testsupport::DialogScript script;
    form.editButton->click();
    items->setText(QStringLiteral("ZZ"));
    script.expectMessage(QStringLiteral("分類代號錯誤..!"));
    // A refused code shows the message and returns false instead of throwing; the accepted one
    // below returns true and brings its name along.
    EXPECT_FALSE(items->writeToField());
    items->setText(QStringLiteral("A2"));
    EXPECT_TRUE(items->writeToField());
    EXPECT_EQ(form.CDS_DataMaster->fieldByName(QStringLiteral("PD_ITEMNAME"))->asString(), QStringLiteral("文具"));
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
    form.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

// Enter walks a new product's fields in reading order: from the short name it goes on to the unit on
// the first inner page, never to a page's tab row (text typed there was lost), and passes the costs
// the program works out; the price-level grid then takes Enter for its own cells.
TEST_F(ProductTest, EnterWalksEveryShownFieldInOrder)
{
    testsupport::DialogScript script;
    TFormProduct& form = open();
    // Without an active window QApplication::focusWidget() is null, and the walk below starts from
    // it.
    QApplication::setActiveWindow(&form);
    form.newButton->click();
    QCoreApplication::processEvents();
    form.codeBox->setFocus();
    QStringList walked;
    // The expected walk has 25 stops. The limit of 40 ends the loop if Enter ever goes round
    // without reaching the grid.
    for (int i = 0; i < 40; ++i) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr) << walked.join(' ').toStdString();
        EXPECT_TRUE(w->isVisible() && w->isEnabled() && w->width() > 0 && w->height() > 0)
            << w->objectName().toStdString();
        // Some controls give the focus to an unnamed inner widget; the parent's name then stands
        // for the control.
        walked << (w->objectName().isEmpty() ? w->parentWidget()->objectName() : w->objectName());
        // The grid is noted before the loop ends, so it is the last name in the expected list.
        // Enter is not sent to it, because it would move between its cells.
        if (w->objectName() == QLatin1String("DBGrid2"))
            break;
        QTest::keyClick(w, Qt::Key_Return);
    }
    EXPECT_EQ(
        walked,
        (QStringList{"DBEdit1",          "DBEdit2",          "DBEdit3",          "DBEdit4",         "wwDBLookupCombo4",
                     "DBEdit6",          "DBEdit7",          "DBEdit8",          "DBEdit9",         "wwDBLookupCombo1",
                     "wwDBLookupCombo2", "wwDBLookupCombo5", "wwDBLookupCombo3", "wwDBLookupCommi", "DBEdit15",
                     "DBEdit16",         "DBRadioGroup1_0",  "DBCheckBox1",      "DBCheckBox2",     "DBCheckBox3",
                     "DBComboPlace",     "DBEdit17",         "DBEditCost1",      "DBEditCost2",     "DBGrid2"}));
    EXPECT_TRUE(form.window()->testAttribute(Qt::WA_KeyboardFocusChange))
        << "the focus is marked on radios and check boxes reached by Enter, as after Tab";

    // What is typed after the short name lands in the unit.
    QWidget* shortName = form.findChild<QLineEdit*>(QStringLiteral("DBEdit4"));
    shortName->setFocus();
    // Enter leads from the short name to the unit, so the keys typed next go to whatever really
    // has the focus. Had it stopped at the tab row, the unit would stay without them.
    QTest::keyClick(shortName, Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), "PCS");
    auto* unit = form.findChild<widgets::LookupCombo*>(QStringLiteral("wwDBLookupCombo4"));
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->currentText(), QStringLiteral("PCS"));
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
    form.cancelButton->click();
}

} // namespace
} // namespace producttest

namespace producttest {
namespace {

// What the clerk's role may not do on the product shows disabled, the export of its lists among it;
// the key of a refused step still says why, and the rights given back show on the next opening.
TEST_F(ProductTest, TheClerksRightsShowOnTheButtons)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    // Browsing stays allowed, so the form still opens and its search button is still enabled while
    // the other steps are refused.
    exec("UPDATE ORG_POWER SET S_INSERT = 0, S_EDIT = 0, S_DELETE = 0, S_PRINT = 0, S_EXPORT = 0 WHERE ORG_ID = "
         "'CLERK' AND ITEM_NO = 28");
    // Returns the names of the controls that are enabled, with the number examined. One helper
    // thus serves both ends of the test: no name without the rights, and as many names as controls
    // once they are back.
    const auto refusedControls = [](TFormProduct& f) {
        const std::vector<std::pair<const char*, QObject*>> controls{{"new", f.newButton},
                                                                     {"edit", f.editButton},
                                                                     {"delete", f.deleteButton},
                                                                     {"copy", f.SBtnCopy},
                                                                     {"print", f.SBtnPrint},
                                                                     {"export", f.SBtnExport},
                                                                     {"history export", f.exportHistoryAction},
                                                                     {"add pack", f.addPackAction},
                                                                     {"delete pack", f.deletePackAction},
                                                                     {"add component", f.insertBomLineButton},
                                                                     {"delete component", f.deleteBomLineButton},
                                                                     {"add split", f.insertSplitLineButton},
                                                                     {"delete split", f.deleteSplitLineButton}};
        QStringList enabled;
        for (const auto& [what, control] : controls) {
            // QAction and QWidget each have their own isEnabled() and share only QObject as a
            // base, so the control has to be cast to the right one before it is asked.
            const auto* action = qobject_cast<QAction*>(control);
            if (action ? action->isEnabled() : static_cast<QWidget*>(control)->isEnabled())
                enabled << QString::fromLatin1(what);
        }
        return std::pair{enabled, int(controls.size())};
    };
    TFormProduct& form = open();
    testsupport::screenshot(&form, QStringLiteral("product_clerk_without_rights"));
    EXPECT_EQ(refusedControls(form).first, QStringList());
    EXPECT_TRUE(form.SBtnSearch->isEnabled());

    testsupport::DialogScript script;
    // The export button pressed does nothing; its step, should it run, is refused as every other.
    QTest::mouseClick(form.SBtnExport, Qt::LeftButton);
    script.expectMessage(QStringLiteral("28功能權限不足..!"));
    // Calling the step directly goes past the disabled button. The step checks the right itself,
    // shows the message and ends with SilentAbort.
    EXPECT_THROW(form.SBtnExportClick(), platform::SilentAbort);
    script.expectMessage(QStringLiteral("28功能權限不足..!"));
    QApplication::setActiveWindow(form.window());
    form.browseGrid->setFocus();
    // A key does not depend on the button being enabled, so the refusal has to come from the step
    // it starts. The browse state checked next shows that no editing began.
    testsupport::press(Qt::Key_F5);
    EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(script.pending(), 0);
    // The form that was opened without the rights is closed before they change; the check at the
    // end is made on a newly opened one.
    forms.clear();

    exec("UPDATE ORG_POWER SET S_INSERT = 1, S_EDIT = 1, S_DELETE = 1, S_PRINT = 1, S_EXPORT = 1 WHERE ORG_ID = "
         "'CLERK' AND ITEM_NO = 28");
    // Comparing with the number examined, not a fixed figure, keeps this check valid when a
    // control is added to the helper's list.
    const auto [enabled, all] = refusedControls(open());
    EXPECT_EQ(enabled.size(), all) << enabled.join(',').toStdString();
}

} // namespace
} // namespace producttest

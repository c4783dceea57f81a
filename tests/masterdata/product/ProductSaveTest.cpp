// Saves of the product form that must lose nothing: a failed save keeps what was typed, a second
// user's change is never overwritten, a locked code stays locked in the list, bad pack rows are told.
#include "ProductFixture.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "support/DialogScript.h"

#include <QLineEdit>

using namespace masterdata;

namespace producttest {
namespace {

int columnOf(widgets::DataGrid* grid, const QString& field)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (data::Field* f = grid->dataModel()->fieldAt(c); f && f->fieldName() == field)
            return c;
    return -1;
}

// The kit and split lines are written before the product row; when the product row then fails, the
// retry must still write them.
TEST_F(ProductTest, FailedSaveKeepsKitAndSplitLinesForTheRetry)
{
    product(QStringLiteral("P2"), QStringLiteral("單支"));
    TFormProduct& form = open();
    data::ClientDataSet* m = form.CDS_DataMaster;
    form.newButton->click();
    set(m, "PROD_ID", QStringLiteral("N1"));
    set(m, "PROD_NAME", QStringLiteral("整組"));
    form.CDS_BOM->append();
    set(form.CDS_BOM, "TEMPPRODID", QStringLiteral("P2"));
    set(form.CDS_BOM, "DE_QTY", 2.0);
    form.CDS_BOM->post();
    form.CDS_PDWork->append();
    set(form.CDS_PDWork, "TEMPPRODID", QStringLiteral("P2"));
    form.CDS_PDWork->post();

    exec("CREATE EXCEPTION E_NO_PRODUCT 'no product'");
    exec("CREATE TRIGGER T_NO_PRODUCT FOR PRODUCT BEFORE INSERT AS BEGIN EXCEPTION E_NO_PRODUCT; END");
    EXPECT_ANY_THROW(m->post());
    EXPECT_EQ(m->state(), data::DataSetState::Insert) << "the failed save is not shown as stored";
    EXPECT_EQ(text(m, "PROD_NAME"), QStringLiteral("整組"));
    EXPECT_EQ(count("PROD_BOM", QStringLiteral("N1")), 0);

    exec("DROP TRIGGER T_NO_PRODUCT");
    m->post();
    EXPECT_EQ(count("PRODUCT", QStringLiteral("N1")), 1);
    EXPECT_EQ(count("PROD_BOM", QStringLiteral("N1")), 1);
    EXPECT_EQ(count("PROD_WORK", QStringLiteral("N1")), 1);
}

// Two users on one product: the second save finds the row changed, says so and shows the stored
// values; the audit columns name whoever saved.
TEST_F(ProductTest, ASaveOverAnotherUsersChangeIsRefusedAndReloaded)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    exec("UPDATE PRODUCT SET SALE_PRICE = 10, CHG_DATETIME = '2020/01/01 08:00:00', CHG_USER = 'B01'");
    TFormProduct& first = open();
    TFormProduct& second = open();
    for (TFormProduct* f : {&first, &second})
        ASSERT_TRUE(f->CDS_DataMaster->locate(QStringLiteral("PROD_ID"), QStringLiteral("P1")));

    core::sLoginUser_id = QStringLiteral("A01");
    first.CDS_DataMaster->edit();
    set(first.CDS_DataMaster, "SALE_PRICE", 40.0);
    first.CDS_DataMaster->post();
    EXPECT_EQ(scalar("SELECT CHG_USER FROM PRODUCT WHERE PROD_ID = 'P1'").toString(), QStringLiteral("A01"));

    core::sLoginUser_id = QStringLiteral("B01");
    data::ClientDataSet* m = second.CDS_DataMaster;
    m->edit();
    set(m, "SALE_PRICE", 30.0);
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("此筆資料已被其他使用者修改或刪除..!"));
        EXPECT_ANY_THROW(m->post());
        EXPECT_EQ(script.pending(), 0);
    }
    EXPECT_DOUBLE_EQ(scalar("SELECT SALE_PRICE FROM PRODUCT WHERE PROD_ID = 'P1'").toDouble(), 40);
    EXPECT_EQ(scalar("SELECT CHG_USER FROM PRODUCT WHERE PROD_ID = 'P1'").toString(), QStringLiteral("A01"));
    EXPECT_EQ(m->state(), data::DataSetState::Browse);
    EXPECT_EQ(text(m, "PROD_ID"), QStringLiteral("P1"));
    EXPECT_DOUBLE_EQ(m->fieldByName(QStringLiteral("SALE_PRICE"))->asFloat(), 40) << "reloaded";

    // Now working on the stored values, the second user saves and is named.
    m->edit();
    set(m, "SALE_PRICE", 30.0);
    m->post();
    EXPECT_DOUBLE_EQ(scalar("SELECT SALE_PRICE FROM PRODUCT WHERE PROD_ID = 'P1'").toDouble(), 30);
    EXPECT_EQ(scalar("SELECT CHG_USER FROM PRODUCT WHERE PROD_ID = 'P1'").toString(), QStringLiteral("B01"));
}

// A code named by a document is read-only on the edit page, and the list refuses it the same way.
TEST_F(ProductTest, LockedCodeCannotBeRenamedThroughTheList)
{
    product(QStringLiteral("P001"), QStringLiteral("螺絲"));
    exec("INSERT INTO PURCHASE_DETAIL (MASTERBILLID, FLAG, PROD_ID, STOCK_ID, QTY) VALUES ('R1', '進貨單', 'P001', "
         "'A1', 1)");
    TFormProduct& form = open();
    data::ClientDataSet* m = form.CDS_DataMaster;
    ASSERT_TRUE(m->locate(QStringLiteral("PROD_ID"), QStringLiteral("P001")));
    widgets::DataGrid* grid = form.browseGrid;
    const int column = columnOf(grid, QStringLiteral("PROD_ID"));
    ASSERT_GE(column, 0);
    const QModelIndex cell = grid->model()->index(m->currentIndex(), column);
    grid->setCurrentIndex(cell);
    static_cast<QAbstractItemView*>(grid)->edit(cell);
    EXPECT_EQ(grid->findChild<QLineEdit*>(QStringLiteral("InplaceEditor")), nullptr)
        << "no cell editor on a locked code";
    grid->model()->setData(cell, QStringLiteral("Z"), Qt::EditRole);
    if (m->isEditing())
        m->post();
    EXPECT_EQ(count("PRODUCT", QStringLiteral("P001")), 1);
    EXPECT_EQ(count("PRODUCT", QStringLiteral("Z")), 0);

    // A free column of the same row still edits in the list.
    const QModelIndex name = grid->model()->index(m->currentIndex(), columnOf(grid, QStringLiteral("PROD_NAME")));
    ASSERT_TRUE(name.isValid());
    EXPECT_TRUE(grid->model()->setData(name, QStringLiteral("大螺絲"), Qt::EditRole));
    m->post();
    EXPECT_EQ(scalar("SELECT PROD_NAME FROM PRODUCT WHERE PROD_ID = 'P001'").toString(), QStringLiteral("大螺絲"));
}

// A product not yet named by a document may take a new code; what is stored under the old code moves
// with it, and kits that use it as a part follow.
TEST_F(ProductTest, RenamedProductTakesItsRowsAlong)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    product(QStringLiteral("K1"), QStringLiteral("套組"));
    exec("INSERT INTO PROD_PRICE (PROD_ID, PRICE_NO, DEFINE_PRICE) VALUES ('P1', 1, 55)");
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, SAFE_QTY) VALUES ('P1', 'A1', 3, 2)");
    exec("INSERT INTO PROD_PACK (PROD_ID, PACK_UNITNAME, PACK_RATE) VALUES ('P1', '盒', 10)");
    exec("INSERT INTO PROD_BOM (PROD_ID, KEYINTIME, DE_PROD_ID, DE_QTY) VALUES ('P1', 'k1', 'K1', 1)");
    exec("INSERT INTO PROD_BOM (PROD_ID, KEYINTIME, DE_PROD_ID, DE_QTY) VALUES ('K1', 'k2', 'P1', 4)");
    TFormProduct& form = open();
    data::ClientDataSet* m = form.CDS_DataMaster;
    ASSERT_TRUE(m->locate(QStringLiteral("PROD_ID"), QStringLiteral("P1")));
    m->edit();
    set(m, "PROD_ID", QStringLiteral("P9"));
    m->post();
    for (const char* table : {"PRODUCT", "PRODUCT2", "PROD_PRICE", "STORE_QTY", "PROD_PACK", "PROD_BOM"}) {
        EXPECT_EQ(count(table, QStringLiteral("P1")), 0) << table;
        EXPECT_GE(count(table, QStringLiteral("P9")), 1) << table;
    }
    EXPECT_DOUBLE_EQ(scalar("SELECT STD_COST FROM PRODUCT2 WHERE PROD_ID = 'P9'").toDouble(), 30) << "costs kept";
    EXPECT_DOUBLE_EQ(scalar("SELECT DEFINE_PRICE FROM PROD_PRICE WHERE PROD_ID = 'P9' AND PRICE_NO = 1").toDouble(),
                     55);
    EXPECT_EQ(scalar("SELECT DE_PROD_ID FROM PROD_BOM WHERE PROD_ID = 'K1'").toString(), QStringLiteral("P9"));
}

// Pack rows are stored one per unit: a row without a unit or a repeated unit is told, not dropped.
// A kit line shows its place and subtotal; a zero purchase ratio goes back to 1.
TEST_F(ProductTest, PackUnitsAndKitRatiosAreToldNotDropped)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    TFormProduct& form = open();
    data::ClientDataSet* m = form.CDS_DataMaster;
    ASSERT_TRUE(m->locate(QStringLiteral("PROD_ID"), QStringLiteral("P1")));
    m->edit();
    for (const char* unit : {"盒", "盒"}) {
        form.CDS_ProdPack->append();
        set(form.CDS_ProdPack, "PACK_UNITNAME", QString::fromUtf8(unit));
        set(form.CDS_ProdPack, "PACK_RATE", 12.0);
        form.CDS_ProdPack->post();
    }
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("包裝單位◤盒◢重複, 每個單位只能有一列..!"));
        EXPECT_ANY_THROW(m->post());
    }
    EXPECT_EQ(m->state(), data::DataSetState::Edit);
    form.CDS_ProdPack->last();
    form.CDS_ProdPack->edit();
    set(form.CDS_ProdPack, "PACK_UNITNAME", QString());
    form.CDS_ProdPack->post();
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("包裝資料第2列的包裝單位空白, 請輸入或刪除該列..!"));
        EXPECT_ANY_THROW(m->post());
    }
    form.CDS_ProdPack->deleteRecord();
    m->post();
    EXPECT_EQ(count("PROD_PACK", QStringLiteral("P1")), 1);

    m->edit();
    form.CDS_BOM->append();
    set(form.CDS_BOM, "DE_QTY", 2.0);
    set(form.CDS_BOM, "DE_COST", 30.0);
    set(form.CDS_BOM, "DIV_C", 4.0);
    form.CDS_BOM->post();
    EXPECT_EQ(form.CDS_BOM->fieldByName(QStringLiteral("RECID"))->asInteger(), 1) << "the row's place";
    EXPECT_DOUBLE_EQ(form.CDS_BOM->fieldByName(QStringLiteral("SUB_AMT_V"))->asFloat(), 15) << "2 x 30 / 4";
    form.CDS_BOM->edit();
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("採購比例不可為零..!"));
        set(form.CDS_BOM, "DIV_C", 0.0);
    }
    EXPECT_DOUBLE_EQ(form.CDS_BOM->fieldByName(QStringLiteral("DIV_C"))->asFloat(), 1);
    form.CDS_BOM->cancel();
    form.CDS_BOM->cancelUpdates();
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    m->cancel();
}

} // namespace
} // namespace producttest

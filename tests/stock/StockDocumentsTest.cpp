// The stock documents on the document engine: adjustments, transfers and scrapping documents as
// a clerk enters them, what they store, what they do to the stores' quantities and the ledger;
// and the batch entry of opening quantities.
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/document/CostRecalculation.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MasterDetail.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "stock/FrmBeforeQty.h"
#include "stock/FrmStockChg.h"
#include "stock/FrmStockMove.h"
#include "stock/FrmStockVoid.h"
#include "stock/OpeningQuantities.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testsupport::DialogScript;

// Stores A1, A2 and A3; P1 (10 in A1, 20 in A2, standard cost 6) with a ledger of 30 at 5 over
// both stores, P2 without a store row, P3 not counted in stock.
class StockDocuments : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A parameterised test's name holds a "/", which no file name may.
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                                 .replace(QLatin1Char('/'), QLatin1Char('_'));
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("stockdoc_") + name, QString(),
                                                                QStringLiteral("A01"), QStringLiteral("CLERK"));
        exec("DELETE FROM ORG_POWER WHERE ORG_ID = 'CLERK'");
        for (int item : {45, 46, 47, 48})
            session->grantAll(QStringLiteral("CLERK"), item);
        exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王小明', 'Y')");
        exec("DELETE FROM STOCK_ITEM");
        for (const char* s : {"A1", "A2", "A3"})
            exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES (?, ?)",
                 {QString::fromLatin1(s), QStringLiteral("倉") + QString::fromLatin1(s)});
        exec("DELETE FROM MONEY_ITEM");
        exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('NTD', '新台幣', 1)");
        product("P1", "Y", 6);
        product("P2", "Y", 2);
        product("P3", "N", 1);
        exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('P1', 'A1', 0, 10)");
        exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('P1', 'A2', 0, 20)");
        exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('P3', 'A1', 0, 0)");
        exec("UPDATE PRODUCT2 SET NOW_QTY = 30 WHERE PROD_ID = 'P1'");
        exec("INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID, BILL_DATE, PROD_ID, STOCK_ID, IN_QTY, IN_AMT, "
             "BEFORE_QTY, BEFORE_COST, BEFORE_AMT, END_QTY, END_COST, END_AMT) VALUES ('AC', 'AC202001010001', "
             "'2020/01/01', 'P1', 'A2', 30, 150, 0, 0, 0, 30, 5, 150)");
        core::sMain_stockid = QStringLiteral("A1");
        core::sIn_money_id = QStringLiteral("NTD");
        core::fIn_tax = 0.05;
        core::iIn_totdot = 0;
        core::iIn_sumkind = 0;
        core::iPrice_dot = 2;
        core::iProdCodeKind = 3;
    }
    void TearDown() override
    {
        forms.clear();
        session.reset();
    }
    void exec(const char* sql, const QVariantList& values = {}) { session->exec(QString::fromUtf8(sql), values); }
    QVariant scalar(const char* sql, const QVariantList& values = {})
    {
        return session->scalar(QString::fromUtf8(sql), values);
    }
    double storeQty(const char* prod, const char* store)
    {
        return scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = ? AND STOCK_ID = ?",
                      {QString::fromLatin1(prod), QString::fromLatin1(store)})
            .toDouble();
    }
    void product(const char* id, const char* stocked, double stdCost)
    {
        const QString p = QString::fromLatin1(id);
        exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, STK_QTY_YN, UNIT_ID, SALE_PRICE) VALUES (?, ?, ?, '個', 100)",
             {p, QStringLiteral("商品") + p, QString::fromLatin1(stocked)});
        exec("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, FIRST_COST) VALUES (?, ?, ?, 0)",
             {p, stdCost, stdCost});
    }
    template <class Form> Form& open(const char* className, const char* caption)
    {
        auto* form = static_cast<Form*>(ui::createFormByClassName(QString::fromLatin1(className)));
        form->setCaption(QString::fromUtf8(caption));
        form->show();
        if constexpr (std::is_base_of_v<document::TFormDocument, Form>)
            form->fireFormTimer();
        forms.emplace_back(form);
        return *form;
    }
    static QString today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }
    static QString text(data::ClientDataSet* ds, const char* field) { return ds->fieldByName(field)->asString(); }
    static double num(data::ClientDataSet* ds, const char* field) { return ds->fieldByName(field)->asFloat(); }
    /// A stored row as "v1,v2,...".
    QString row(const QString& sql, const QVariantList& values = {})
    {
        return testsupport::rowText(session->connection(), sql, values);
    }
    /// "before qty,cost,end qty,cost" of a document's ledger row of a product.
    QString chain(const QString& number, const char* prod)
    {
        return row(QStringLiteral("SELECT BEFORE_QTY, BEFORE_COST, END_QTY, END_COST FROM "
                                  "PROD_CHGDATA WHERE MASTERBILLID = ? AND PROD_ID = ?"),
                   {number, QString::fromLatin1(prod)});
    }

    std::unique_ptr<testsupport::ProgramSession> session;
    std::vector<std::unique_ptr<ui::Form>> forms;
};

TEST_F(StockDocuments, AnAdjustmentPostsTheCountedDifferencesOnTheChainOfAllStores)
{
    DialogScript script;
    auto& f = open<stock::TFormStockChg>("TFormStockChg", "app=45<庫存調整維護>");
    f.newButton->click();
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* l = f.CDS_DataSub;
    EXPECT_EQ(text(m, "FLAG"), "庫存調整單");
    EXPECT_EQ(text(m, "STOCK_ID"), "A1");
    // The carried columns have no box, and no caption either.
    int captions = 0;
    for (const QLabel* label : f.findChildren<QLabel*>())
        if (QStringList({"來源單據", "取價條件", "專案代號"}).contains(label->text())) {
            ++captions;
            EXPECT_TRUE(label->isHidden()) << label->text().toStdString();
        }
    EXPECT_EQ(captions, 3);

    // The book quantity and the standard cost come with the product; the count overwrites the first.
    f.enterLine("P1", 7);
    EXPECT_EQ(num(l, "OLD_QTY"), 10);
    EXPECT_EQ(num(l, "V_PRICE"), 6);
    EXPECT_EQ(num(l, "E_QTY"), -3);
    EXPECT_EQ(num(l, "AMT"), 42);
    // A product the store has no row for: no book quantity, and the whole count is the difference.
    f.enterLine("P2", 4);
    EXPECT_TRUE(l->fieldByName("OLD_QTY")->isNull());
    EXPECT_EQ(num(l, "E_QTY"), 4);
    script.expectMessage(QStringLiteral("商品標記為不計庫存,不需調整"));
    f.enterLine("P3", 0);
    // The store cannot change under the lines' book quantities.
    script.expectMessage(QStringLiteral("請務必先選擇分倉代號再輸入商品"));
    EXPECT_THROW(m->fieldByName("STOCK_ID")->setAsString("A2"), platform::SilentAbort);
    testsupport::screenshot(&f, QStringLiteral("stock_adjustment"));
    f.saveButton->click();

    const QString number = "EB" + today() + "0001";
    EXPECT_EQ(text(m, "MASTERBILLID"), number);
    EXPECT_DOUBLE_EQ(scalar("SELECT TOTAL_QTY FROM CHGQTY_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 11);
    EXPECT_DOUBLE_EQ(scalar("SELECT TOTAL_NETAMT FROM CHGQTY_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 50);
    EXPECT_DOUBLE_EQ(storeQty("P1", "A1"), 7);
    EXPECT_DOUBLE_EQ(storeQty("P2", "A1"), 4) << "the count of a product without a store row is not lost";
    EXPECT_DOUBLE_EQ(scalar("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = 'P1'").toDouble(), 27);
    // The ledger goes on from the 30 of both stores, at the running cost, which values the
    // difference as the recalculation values it; the entered cost stays on the line.
    EXPECT_EQ(chain(number, "P1"), "30,5,27,5");
    EXPECT_EQ(row(QStringLiteral("SELECT CORP_ID, CHG_QTY, CHG_COST, CHG_AMT FROM PROD_CHGDATA WHERE "
                                 "MASTERBILLID = ? AND PROD_ID = 'P1'"),
                  {number}),
              "存貨調整,-3,5,-15");
    EXPECT_EQ(chain(number, "P2"), "0,0,4,0");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(StockDocuments, OnlyTheNewestAdjustmentCanChange)
{
    DialogScript script;
    auto& f = open<stock::TFormStockChg>("TFormStockChg", "app=45<庫存調整維護>");
    data::ClientDataSet* m = f.CDS_DataMaster;
    f.newButton->click();
    f.enterLine("P1", 8);
    f.saveButton->click();
    const QString first = text(m, "MASTERBILLID");
    // Entered second but dated earlier: the first stays the newest.
    f.newButton->click();
    m->fieldByName("BILL_DATE")->setAsString("2021/05/01");
    f.enterLine("P1", 9);
    f.saveButton->click();
    const QString earlier = text(m, "MASTERBILLID");
    EXPECT_EQ(earlier, "EB202105010001");
    EXPECT_DOUBLE_EQ(storeQty("P1", "A1"), 9) << "8 booked after the first count, 9 counted";

    ASSERT_TRUE(m->locate(QStringLiteral("MASTERBILLID"), earlier));
    script.expectMessage(QStringLiteral("單據不是最近一張,不可刪修"));
    f.editButton->click();
    script.expectMessage(QStringLiteral("單據不是最近一張,不可刪除"));
    f.deleteButton->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CHGQTY_MASTER").toInt(), 2);

    // Deleting the newest takes its difference and ledger rows back and frees the one before.
    ASSERT_TRUE(m->locate(QStringLiteral("MASTERBILLID"), first));
    script.expectMessage(QStringLiteral("確定刪除該筆資料"), ui::Yes);
    f.deleteButton->click();
    EXPECT_DOUBLE_EQ(storeQty("P1", "A1"), 9 + 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {first}).toInt(), 0);
    ASSERT_TRUE(m->locate(QStringLiteral("MASTERBILLID"), earlier));
    f.editButton->click();
    EXPECT_TRUE(m->isEditing());
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(StockDocuments, ATransferChecksItsStoresAndMovesStockBetweenThem)
{
    DialogScript script;
    auto& f = open<stock::TFormStockMove>("TFormStockMove", "app=46<分倉調撥維護>");
    f.newButton->click();
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* l = f.CDS_DataSub;
    EXPECT_EQ(text(m, "FLAG"), "分倉調撥單");
    EXPECT_EQ(text(m, "SRC_STOCK_ID"), "A1");
    EXPECT_EQ(text(m, "SRC_STOCK_NAME"), "倉A1");

    struct Refusal {
        const char* field;
        const char* value;
        const char* message;
    };
    const Refusal refusals[] = {
        {"TAR_STOCK_ID", "A1", "撥入與撥出倉不可相同..!"},
        {"TAR_STOCK_ID", "A9", "撥入分倉代號錯誤..!"},
        {"SRC_STOCK_ID", "A9", "撥出分倉代號錯誤..!"},
    };
    for (const Refusal& r : refusals) {
        script.expectMessage(QString::fromUtf8(r.message));
        EXPECT_THROW(m->fieldByName(r.field)->setAsString(r.value), platform::SilentAbort) << r.message;
    }
    script.expectMessage(QStringLiteral("撥入倉代號不可空白..!"));
    EXPECT_THROW(f.enterLine("P1", 1), platform::SilentAbort);

    // Into a store where the product has no row yet: the row is made and nothing is lost.
    m->fieldByName("TAR_STOCK_ID")->setAsString("A3");
    f.enterLine("P1", 4);
    EXPECT_EQ(num(l, "B_PRICE"), 6) << "cost rule 0: the standard cost";
    l->edit();
    l->fieldByName("U_DIS")->setAsFloat(90);
    l->post();
    EXPECT_EQ(num(l, "V_PRICE"), 5.4);
    f.enterLine("P2", 1);
    testsupport::screenshot(&f, QStringLiteral("stock_transfer"));
    f.saveButton->click();
    const QString number = "EC" + today() + "0001";
    EXPECT_EQ(text(m, "MASTERBILLID"), number);
    EXPECT_EQ(row(QStringLiteral("SELECT TOTAL_QTY, TOTAL_AMT FROM STOCKMOVE_MASTER WHERE "
                                 "MASTERBILLID = ?"),
                  {number}),
              "5,24")
        << "4 at 5.4 stored whole as 22, with the 2 of P2";
    EXPECT_DOUBLE_EQ(storeQty("P1", "A1"), 6);
    EXPECT_DOUBLE_EQ(storeQty("P1", "A3"), 4);
    EXPECT_DOUBLE_EQ(storeQty("P2", "A1"), -1);
    EXPECT_DOUBLE_EQ(scalar("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = 'P1'").toDouble(), 30);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toInt(), 0)
        << "a move between stores leaves the chain of all stores alone";

    // Source and target made equal: accepted on the field, refused when posted.
    f.editButton->click();
    m->fieldByName("SRC_STOCK_ID")->setAsString("A3");
    script.expectMessage(QStringLiteral("撥入與撥出倉不可相同..!"));
    f.saveButton->click();
    EXPECT_TRUE(m->isEditing());
    m->fieldByName("SRC_STOCK_ID")->setAsString("A1");
    // Every line deleted: the totals follow at once.
    while (!l->isEmpty()) {
        script.expectMessage(QStringLiteral("確定刪除該筆資料"), ui::Yes);
        f.deleteLineButton->click();
    }
    f.saveButton->click();
    EXPECT_EQ(row(QStringLiteral("SELECT TOTAL_QTY, TOTAL_AMT FROM STOCKMOVE_MASTER WHERE "
                                 "MASTERBILLID = ?"),
                  {number}),
              "0,0");
    EXPECT_DOUBLE_EQ(storeQty("P1", "A1"), 10);
    EXPECT_DOUBLE_EQ(storeQty("P1", "A3"), 0);
    EXPECT_EQ(script.pending(), 0);
}

// Stores changed between the lines of a transfer: each new line takes the stores of the header as
// they are when it starts, and its date.
TEST_F(StockDocuments, ATransferLineTakesTheStoresOfItsMoment)
{
    DialogScript script;
    auto& f = open<stock::TFormStockMove>("TFormStockMove", "app=46<分倉調撥維護>");
    f.newButton->click();
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* l = f.CDS_DataSub;
    const QString otherDate = QDate::currentDate().addDays(-1).toString("yyyy/MM/dd");
    const struct {
        const char* field;
        QString value;
    } steps[] = {{"TAR_STOCK_ID", "A3"},
                 {"TAR_STOCK_ID", "A2"},
                 {"SRC_STOCK_ID", "A3"},
                 {"BILL_DATE", otherDate},
                 {"SRC_STOCK_ID", "A1"}};
    for (const auto& step : steps) {
        m->fieldByName(step.field)->setAsString(step.value);
        f.enterLine("P1", 1);
        for (const char* name : {"SRC_STOCK_ID", "TAR_STOCK_ID", "BILL_DATE", "MASTERBILLID"})
            EXPECT_EQ(text(l, name), text(m, name)) << step.field << " " << name;
    }
    f.saveButton->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOCKMOVE_DETAIL WHERE MASTERBILLID = ? AND SRC_STOCK_ID = 'A1'"
                     " AND TAR_STOCK_ID = 'A2'",
                     {text(m, "MASTERBILLID")})
                  .toInt(),
              5);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(StockDocuments, ACopiedTransferKeepsStoresAndLines)
{
    DialogScript script;
    auto& f = open<stock::TFormStockMove>("TFormStockMove", "app=46<分倉調撥維護>");
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* l = f.CDS_DataSub;
    f.newButton->click();
    m->fieldByName("TAR_STOCK_ID")->setAsString("A2");
    m->fieldByName("NOTE")->setAsString("月底調撥");
    f.enterLine("P1", 3);
    f.enterLine("P2", 2);
    f.saveButton->click();
    f.SBtnCopy->click();
    EXPECT_EQ(m->state(), data::DataSetState::Insert);
    EXPECT_EQ(text(m, "SRC_STOCK_ID") + text(m, "TAR_STOCK_ID") + text(m, "NOTE"), "A1A2月底調撥");
    ASSERT_EQ(l->recordCount(), 2);
    l->first();
    EXPECT_EQ(text(l, "TEMPPRODID") + "/" + QString::number(num(l, "V_QTY")), "P1/3");
    f.saveButton->click();
    EXPECT_DOUBLE_EQ(storeQty("P1", "A2"), 26);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(StockDocuments, ATransferImportsTheLinesOfASourceFromItsStore)
{
    DialogScript script;
    exec("INSERT INTO BILL_FLAGITEM (FLAG_NO, MAINFLAG, FLAG, NAME, MAINTABLE, DETAILTABLE) VALUES (90, 'EC', 'BC', "
         "'銷貨單', 'CUSTSALE_MASTER', 'CUSTSALE_DETAIL')");
    // Two sales, one of each store; the first repeats a product.
    for (const char* sql :
         {"INSERT INTO CUSTSALE_MASTER (MASTERBILLID, STOCK_ID, CUST_CORP_ID) VALUES ('BC1', 'A1', 'A2')",
          "INSERT INTO CUSTSALE_MASTER (MASTERBILLID, STOCK_ID, CUST_CORP_ID) VALUES ('BC2', 'A2', 'A1')",
          "INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_QTY) VALUES ('BC1', '1', "
          "'P1', 2)",
          "INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_QTY) VALUES ('BC1', '2', "
          "'P2', 1)",
          "INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_QTY) VALUES ('BC1', '3', "
          "'P1', 5)"})
        exec(sql);
    auto& f = open<stock::TFormStockMove>("TFormStockMove", "app=46<分倉調撥維護>");
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* l = f.CDS_DataSub;
    f.newButton->click();
    m->fieldByName("TAR_STOCK_ID")->setAsString("A3");
    m->fieldByName("SOURCE_TYPE")->setAsString("BC");
    // Offered by the store the goods leave from, not by a party code that happens to match it.
    EXPECT_EQ(f.SourceNumbers(), QStringList{"BC1"});
    m->fieldByName("SOURCE_ID")->setAsString("BC1");
    f.importSourceButton->click();
    QStringList lines;
    data::forEachRow(*l, [&] { lines << text(l, "TEMPPRODID") + "x" + QString::number(num(l, "V_QTY")); });
    EXPECT_EQ(lines, (QStringList{"P1x2", "P2x1"})) << "a code already taken is not taken again";
    f.saveButton->click();
    EXPECT_TRUE(f.SourceNumbers().isEmpty()) << "a source a transfer names is not offered again";
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(StockDocuments, AScrappingDocumentHasTaxTotalsAndLedgerRowsThatCarryTheRunningState)
{
    DialogScript script;
    auto& f = open<stock::TFormStockVoid>("TFormStockVoid", "app=47<貨品報廢維護>");
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* l = f.CDS_DataSub;
    f.newButton->click();
    EXPECT_EQ(text(m, "FLAG"), "貨品報廢單");
    EXPECT_EQ(text(m, "TAX_FLAG"), "3");
    testsupport::choose(f.taxModeGroup, 1);
    script.expectMessage(QStringLiteral("錯誤"));
    EXPECT_THROW(f.enterLine("ZZZ", 1), platform::SilentAbort) << "an unknown code is refused";
    l->cancel();
    f.enterLine("P1", 10);
    l->edit();
    l->fieldByName("B_PRICE")->setAsFloat(105);
    l->post();
    // Tax included at 5%: 1050 is 1000 and 50 of tax; the ledger values a unit at 100.
    EXPECT_EQ(num(l, "NET_PRICE"), 100);
    testsupport::screenshot(&f, QStringLiteral("stock_scrapping"));
    f.saveButton->click();
    const QString number = "ED" + today() + "0001";
    EXPECT_EQ(row(QStringLiteral("SELECT TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_TOTAMT, SURPLUS FROM "
                                 "STOCKVOID_MASTER WHERE MASTERBILLID = ?"),
                  {number}),
              "1000,50,1050,1050");
    EXPECT_EQ(row(QStringLiteral("SELECT CORP_ID, QTY, IN_QTY, IN_COST, IN_AMT FROM PROD_CHGDATA WHERE "
                                 "MASTERBILLID = ?"),
                  {number}),
              "報廢,-10,-10,100,-1000");
    // Written off at the running cost: later documents start from 20 at 5, not from 0.
    EXPECT_EQ(chain(number, "P1"), "30,5,20,5");
    EXPECT_DOUBLE_EQ(storeQty("P1", "A1"), 0);
    // The recalculation values the row the same way.
    ASSERT_TRUE(document::recalculateCosts(session->connection(), QStringLiteral("P1")));
    EXPECT_EQ(chain(number, "P1"), "30,5,20,5");

    // Saved again: still one row per line; deleted: none, and the stock is back.
    f.editButton->click();
    f.saveButton->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toInt(), 1);
    script.expectMessage(QStringLiteral("確定刪除該筆資料"), ui::Yes);
    f.deleteButton->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toInt(), 0);
    EXPECT_DOUBLE_EQ(storeQty("P1", "A1"), 10);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(StockDocuments, ScrappingAProductTheStoreHasNoRowForTakesItFromThatStore)
{
    DialogScript script;
    auto& f = open<stock::TFormStockVoid>("TFormStockVoid", "app=47<貨品報廢維護>");
    f.newButton->click();
    f.enterLine("P2", 3);
    f.saveButton->click();
    EXPECT_DOUBLE_EQ(storeQty("P2", "A1"), -3) << "the store agrees with the ledger row";
    EXPECT_EQ(chain(text(f.CDS_DataMaster, "MASTERBILLID"), "P2"), "0,0,-3,0");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(StockDocuments, OpeningQuantitiesAreWrittenForOneStoreAtOnce)
{
    DialogScript script;
    exec("DELETE FROM ORG_POWER WHERE ORG_ID = 'CLERK' AND ITEM_NO = 48");
    // A product listed for the store but without PRODUCT2 row.
    exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES ('P4', 'P4')");
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('P4', 'A1', 0, 3)");
    auto& f = open<stock::TFormBeforeQty>("TFormBeforeQty", "app=48<期初數量輸入>");
    f.loadStock();
    data::ClientDataSet* d = f.CDS_DataMain;
    ASSERT_EQ(d->recordCount(), 4) << "every product, also P2 that A1 has no row for";
    EXPECT_THROW(d->append(), platform::SilentAbort);
    auto set = [&](const char* prod, const QVariant& qty, const QVariant& cost) {
        ASSERT_TRUE(d->locate(QStringLiteral("PROD_ID"), QString::fromLatin1(prod)));
        d->edit();
        d->fieldByName("BEFORE_QTY")->setValue(qty);
        d->fieldByName("FIRST_COST")->setValue(cost);
        d->post();
    };
    set("P1", 12, 4.5);
    set("P3", QVariant(), QVariant()); // emptied cells write 0
    set("P4", 2, 7);
    ASSERT_TRUE(d->locate(QStringLiteral("PROD_ID"), QStringLiteral("P2")));
    EXPECT_EQ(text(d, "STOCK_ID"), "A1");
    d->edit();
    d->fieldByName("BEFORE_QTY")->setAsFloat(5);
    d->post();
    testsupport::screenshot(&f, QStringLiteral("stock_opening_quantities"));
    script.expectMessage(QStringLiteral("48功能權限不足..!"));
    f.writeBack();
    EXPECT_DOUBLE_EQ(scalar("SELECT BEFORE_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'A1'").toDouble(), 0);

    session->grantAll(QStringLiteral("CLERK"), 48);
    f.ChkBoxStd->setChecked(true);
    script.expectMessage(QStringLiteral("資料回存完成..!"));
    f.writeBack();
    EXPECT_EQ(row(QStringLiteral("SELECT S.BEFORE_QTY, S.NOW_QTY, P.FIRST_COST, P.STD_COST FROM "
                                 "STORE_QTY S JOIN PRODUCT2 P ON P.PROD_ID = S.PROD_ID WHERE "
                                 "S.STOCK_ID = 'A1' ORDER BY S.PROD_ID")),
              "12,10,4.5,4.5");
    EXPECT_EQ(row(QStringLiteral("SELECT S.BEFORE_QTY, P.FIRST_COST FROM STORE_QTY S JOIN PRODUCT2 P ON "
                                 "P.PROD_ID = S.PROD_ID WHERE S.PROD_ID = 'P3'")),
              "0,0");
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*), MAX(BEFORE_QTY), MAX(NOW_QTY) FROM STORE_QTY WHERE PROD_ID = "
                                 "'P2' AND STOCK_ID = 'A1'")),
              "1,5,0")
        << "the store row the opening quantity needs";
    // The new PRODUCT2 row names the clerk who made it, not a fixed batch user.
    EXPECT_EQ(row(QStringLiteral("SELECT FIRST_COST, CR_USER, P_LOWQTY FROM PRODUCT2 WHERE PROD_ID = "
                                 "'P4'")),
              "7,A01,1");
    script.expectMessage(QStringLiteral("離開後請別忘記做庫存重置或平均成本重置作業..!"));
    f.leave();
    EXPECT_EQ(script.pending(), 0);
}

// A clerk without the cost right loads the store's opening quantities and reads no opening cost,
// nor can type one; with the right the cost shows.
TEST_F(StockDocuments, OpeningCostsShowOnlyWithTheCostRight)
{
    exec("UPDATE PRODUCT2 SET FIRST_COST = 4.25 WHERE PROD_ID = 'P1'");
    for (const int seesCost : {0, 1}) {
        SCOPED_TRACE(seesCost);
        core::iLoginSeek_cost = seesCost;
        auto& f = open<stock::TFormBeforeQty>("TFormBeforeQty", "app=48<期初數量輸入>");
        testsupport::click(f.loadStockButton);
        data::ClientDataSet* d = f.CDS_DataMain;
        ASSERT_TRUE(d->locate(QStringLiteral("PROD_ID"), QStringLiteral("P1")));
        const QStringList headings = testsupport::shownHeadings(*f.entryGrid);
        const QString cost =
            testsupport::shownRow(*f.entryGrid, d->currentIndex()).value(headings.indexOf(QStringLiteral("期初成本")));
        EXPECT_EQ(cost, seesCost == 1 ? QStringLiteral("4.25") : QStringLiteral("*****"));
        EXPECT_EQ(d->fieldByName("FIRST_COST")->personMayEdit(), seesCost == 1);
        forms.clear();
    }
}

// The documents priced at cost, each with the heading of the price a clerk would type and the
// stored line and master figures that price gives.
struct CostPriced {
    const char* form;
    const char* caption;
    const char* priceHeading;
    const char* priceField;
    const char* total;
};

class CostPricedDocuments : public StockDocuments, public ::testing::WithParamInterface<CostPriced> {
  protected:
    void SetUp() override
    {
        StockDocuments::SetUp();
        // The document printer, as a stand-in that logs what it was started with.
        const QString printer = session->dir() + QStringLiteral("/morrowick");
        QFile::copy(QStringLiteral(TOOLSTUB_PATH), printer);
        QFile::setPermissions(printer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    /// The lines a stand-in tool logged, once it logged any (or after ten seconds).
    QStringList toolLog(const char* tool)
    {
        QStringList got;
        for (QDeadlineTimer deadline(10000); got.isEmpty() && !deadline.hasExpired(); QTest::qWait(50)) {
            QFile f(session->dir() + QLatin1Char('/') + QLatin1String(tool) + QStringLiteral(".log"));
            if (f.open(QIODevice::ReadOnly))
                got = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        return got;
    }
};

// A clerk without the cost right reads neither the cost a stock document is priced at nor any amount
// or total made from it, on the lines, the totals (also once a box has the focus), a cell copied
// out of the grid and the list of documents, and cannot type a price over it; the printer is told
// to print the costs as the mask; the save still stores the product's cost. With the right, every
// figure shows and the typed price is stored.
TEST_P(CostPricedDocuments, FiguresShowAndAreTypedOnlyWithTheCostRight)
{
    const CostPriced c = GetParam();
    exec("UPDATE PRODUCT2 SET STD_COST = 7.77, LAST_COST = 7.77 WHERE PROD_ID = 'P1'");
    const QString mask = QStringLiteral("*****");
    // 3 at 7.77; the whole-number totals show 23.
    const auto leaks = [](const QWidget* form) {
        QStringList found;
        for (const QString& text : testsupport::textsOnScreen(form))
            if (text.contains(QLatin1String("7.77")) || text.contains(QLatin1String("23.31")) ||
                text.endsWith(QLatin1String("=23")))
                found << text;
        return found;
    };
    for (const int seesCost : {0, 1}) {
        SCOPED_TRACE(seesCost);
        core::iLoginSeek_cost = seesCost;
        DialogScript script;
        auto& f = open<document::TFormDocument>(c.form, c.caption);
        f.resize(1366, 768);
        QApplication::setActiveWindow(&f);
        testsupport::click(f.newButton);
        data::ClientDataSet* m = f.CDS_DataMaster;
        data::ClientDataSet* l = f.CDS_DataSub;
        if (m->findField("TAR_STOCK_ID"))
            m->fieldByName("TAR_STOCK_ID")->setAsString("A2");
        f.enterLine("P1", 3);
        testsupport::settle();
        widgets::DataGrid* grid = f.linesGrid;
        const QStringList headings = testsupport::shownHeadings(*grid);
        const int priceColumn = headings.indexOf(QString::fromUtf8(c.priceHeading));
        ASSERT_GE(priceColumn, 0) << headings.join(',').toStdString();
        EXPECT_EQ(leaks(&f).isEmpty(), seesCost == 0) << leaks(&f).join(" ").toStdString();
        const QStringList row = testsupport::shownRow(*grid, l->currentIndex());
        EXPECT_EQ(row.value(priceColumn) == mask, seesCost == 0) << row.join(',').toStdString();
        EXPECT_EQ(row.value(headings.indexOf(QStringLiteral("小計"))) == mask, seesCost == 0);
        auto* totalBox = f.PanelTotals->findChild<widgets::DBEdit*>(QStringLiteral("PanelTotals1_") + c.total);
        ASSERT_NE(totalBox, nullptr);
        EXPECT_EQ(totalBox->text() == mask, seesCost == 0) << totalBox->text().toStdString();
        totalBox->setFocus();
        testsupport::settle();
        EXPECT_EQ(totalBox->text() == mask, seesCost == 0) << "a box with the focus shows its edit text";

        // 99 typed over the price, as a clerk types into the cell.
        const QModelIndex priceCell =
            grid->model()->index(l->currentIndex(), grid->horizontalHeader()->logicalIndex(priceColumn));
        testsupport::click(grid->viewport(), grid->visualRect(priceCell).center());
        // Copied out of the grid, the cell reads as it shows.
        QApplication::clipboard()->clear();
        testsupport::press(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), seesCost == 1 ? QStringLiteral("7.77") : mask);
        testsupport::type(QStringLiteral("99"));
        testsupport::enter();
        EXPECT_EQ(num(l, c.priceField), seesCost == 1 ? 99 : 7.77);
        testsupport::screenshot(&f, QStringLiteral("cost_priced_%1_%2").arg(QLatin1String(c.form)).arg(seesCost));

        testsupport::click(f.saveButton);
        ASSERT_EQ(m->state(), data::DataSetState::Browse)
            << (script.messages().empty() ? std::string() : script.messages().back().text.toStdString());
        const QString number = text(m, "MASTERBILLID");
        const document::DocumentKind& kind = f.kind();
        const double price = seesCost == 1 ? 99 : 7.77;
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT %1 FROM %2 WHERE MASTERBILLID = ?")
                                    .arg(QLatin1String(c.priceField), kind.detailTable())
                                    .toUtf8(),
                                {number})
                             .toDouble(),
                         price)
            << "the cost the program found, not the mask or 0";
        EXPECT_NEAR(scalar(QStringLiteral("SELECT AMT FROM %1 WHERE MASTERBILLID = ?").arg(kind.detailTable()).toUtf8(),
                           {number})
                        .toDouble(),
                    3 * price, 0.5)
            << "at the whole-number totals or not";
        // The printer is told to print the costs as the mask.
        QFile::remove(session->dir() + QStringLiteral("/morrowick.log"));
        testsupport::click(f.SBtnPrint);
        const QStringList printed = toolLog("morrowick");
        os::requestClose(QStringLiteral("TFormMorrowick"));
        os::waitUntilGone(QStringLiteral("TFormMorrowick"), 5000, 50);
        EXPECT_EQ(printed.value(0), seesCost == 1
                                        ? QStringLiteral("[\"%1\",\"%2\"]").arg(f.objectName(), number)
                                        : QStringLiteral("[\"%1\",\"%2\",\"nocost\"]").arg(f.objectName(), number));
        if (seesCost == 0) {
            EXPECT_EQ(leaks(&f), QStringList()) << "the stored document";
            // The list of documents, a click on its tab away.
            QTabBar* tabs = f.formPages->tabBar();
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QStringLiteral("資料瀏覽"))
                    testsupport::click(tabs, tabs->tabRect(i).center());
            ASSERT_TRUE(f.browseGrid->isVisible());
            EXPECT_EQ(leaks(&f), QStringList()) << "the list of documents";
        }
        EXPECT_EQ(script.pending(), 0);
        forms.clear();
        exec("DELETE FROM PROD_CHGDATA WHERE FLAG_ID <> 'AC'");
    }
}

// Neither the list of documents nor the search of their lines lets a clerk without the cost right
// search or sort by a cost figure (the rows a search finds would tell the figure), nor shows one in
// what a search found; the lines' search heads its columns in words a person reads.
TEST_P(CostPricedDocuments, TheSearchesNeitherShowNorFindByACostWithoutTheRight)
{
    const CostPriced c = GetParam();
    exec("UPDATE PRODUCT2 SET STD_COST = 7.77, LAST_COST = 7.77 WHERE PROD_ID = 'P1'");
    core::iLoginSeek_cost = 0;
    DialogScript script;
    auto& f = open<document::TFormDocument>(c.form, c.caption);
    f.resize(1366, 768);
    QApplication::setActiveWindow(&f);
    testsupport::click(f.newButton);
    if (f.CDS_DataMaster->findField("TAR_STOCK_ID"))
        f.CDS_DataMaster->fieldByName("TAR_STOCK_ID")->setAsString("A2");
    f.enterLine("P1", 3);
    testsupport::click(f.saveButton);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const auto leaked = [](const QStringList& texts) {
        QStringList found;
        for (const QString& t : texts)
            if (t.contains(QLatin1String("7.77")) || t.contains(QLatin1String("23.31")) || t == QLatin1String("23"))
                found << t;
        return found;
    };

    // The list's columns that show the mask are offered neither to search nor to sort by.
    const QStringList headings = testsupport::shownHeadings(*f.browseGrid);
    const QStringList row = testsupport::shownRow(*f.browseGrid, f.CDS_DataMaster->currentIndex());
    QStringList masked;
    for (int i = 0; i < headings.size(); ++i)
        if (row.value(i) == QLatin1String("*****"))
            masked << headings[i];
    ASSERT_FALSE(masked.isEmpty()) << row.join(',').toStdString();
    for (int i = 0; i < f.searchColumn->count(); ++i)
        EXPECT_FALSE(masked.contains(f.searchColumn->itemText(i))) << f.searchColumn->itemText(i).toStdString();
    for (int i = 0; i < f.sortList->count(); ++i)
        EXPECT_FALSE(masked.contains(f.sortList->item(i)->text())) << f.sortList->item(i)->text().toStdString();

    // The lines' search, before and after a search by the product's code.
    struct Seen {
        QStringList headings, raw, searchable, rows;
    };
    std::vector<Seen> seen;
    const auto look = [&](core::TFormSearchData& d) {
        Seen s{testsupport::shownHeadings(*d.resultGrid), testsupport::rawHeadings(*d.resultGrid), {}, {}};
        for (int i = 0; i < d.fieldBox->count(); ++i)
            s.searchable << d.fieldBox->itemText(i);
        for (int r = 0; r < d.resultGrid->model()->rowCount(); ++r)
            s.rows << testsupport::shownRow(*d.resultGrid, r);
        seen.push_back(s);
    };
    script.expectDialog("TFormSearchData", [&](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        look(d);
        d.fieldBox->setCurrentIndex(d.fieldBox->findText(QStringLiteral("品號條碼")));
        d.matchModeGroup->setItemIndex(0);
        d.keywordEdit->setText(QStringLiteral("P1"));
        testsupport::click(d.searchButton);
        look(d);
        d.BDCMDNOT->click();
        return d.result();
    });
    testsupport::click(f.SBtnQuery);
    EXPECT_EQ(script.pending(), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].searchable.contains(QStringLiteral("品號條碼"))) << seen[0].searchable.join(',').toStdString();
    for (const Seen& s : seen) {
        EXPECT_EQ(s.raw, QStringList()) << s.headings.join(',').toStdString();
        EXPECT_FALSE(s.rows.isEmpty());
        EXPECT_TRUE(s.rows.contains(QStringLiteral("P1"))) << s.rows.join(',').toStdString();
        EXPECT_EQ(leaked(s.rows), QStringList()) << s.headings.join(',').toStdString();
        EXPECT_FALSE(s.searchable.contains(QString::fromUtf8(c.priceHeading)));
        EXPECT_FALSE(s.searchable.contains(QStringLiteral("小計")));
        for (const QString& field : s.searchable)
            EXPECT_FALSE(QRegularExpression(QStringLiteral("^[A-Z][A-Z0-9_]*$")).match(field).hasMatch())
                << field.toStdString();
    }
    forms.clear();
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, CostPricedDocuments,
    ::testing::Values(CostPriced{"TFormStockChg", "app=45<庫存調整維護>", "成本", "V_PRICE", "TOTAL_NETAMT"},
                      CostPriced{"TFormStockMove", "app=46<分倉調撥維護>", "單價", "B_PRICE", "TOTAL_AMT"},
                      CostPriced{"TFormStockVoid", "app=47<貨品報廢維護>", "單價", "B_PRICE", "TOTAL_NETAMT"}),
    [](const auto& info) { return std::string(info.param.form + 5); });

TEST_F(StockDocuments, AFailingOpeningRowLeavesNothingWritten)
{
    const QList<stock::OpeningRow> rows = {{"A1", "P1", 12, 3}, {"A1", QStringLiteral("P").repeated(30), 1, 1}};
    EXPECT_ANY_THROW(stock::saveOpeningQuantities(session->connection(), rows, false, {"A01", "127.0.0.1"}));
    EXPECT_DOUBLE_EQ(scalar("SELECT BEFORE_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'A1'").toDouble(), 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT FIRST_COST FROM PRODUCT2 WHERE PROD_ID = 'P1'").toDouble(), 0);
}

} // namespace

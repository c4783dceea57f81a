#pragma once

#include "core/Globals.h"
#include "finance/BooksCheck.h"
#include "platform/widgets/RecordButtons.h"
#include "purchase/FrmPurchase.h"
#include "support/TradeFixture.h"

#include <QDate>

namespace purchasetest {

/// A buyer holding every right on the receipt's menu item and every supplier-side one, two suppliers
/// (one with its own buyer, tax mode and price condition, one with none) and three products, one of
/// them bought in packs of 12.
class PurchaseTest : public testsupport::TradeTest {
  protected:
    PurchaseTest() : TradeTest({"purchase_", {30, 31, 32, 35, 38, 39, 66}, "陳採購"}) {}

    void SetUp() override
    {
        TradeTest::SetUp();
        exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, TAX_FLAG, PRICE_NO, EMPLOYEE_ID) "
             "VALUES ('S01', '永豐五金', '1', 2, 'B02')");
        exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, TAX_FLAG, PRICE_NO) VALUES ('S02', '大華工具', '', NULL)");
        product("P1", "4710000000011", "螺絲起子", 100, 60);
        product("P2", "4710000000028", "尖嘴鉗", 250, 150);
        product("P3", "4710000000035", "捲尺", 0, 4);
        exec("INSERT INTO PROD_PACK (PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_BARCODE, PACK_INPRICE) "
             "VALUES ('P1', '打', 12, 'PK-P1-12', 600)");
        core::sIn_money_id = QStringLiteral("NTD");
        core::fIn_tax = 0.05;
        core::iIn_totdot = 0;
        core::iIn_sumkind = 0;
        core::iPrice_dot = 2;
        core::iIn_inquiry_price = 0;
        core::sCostFormat = QStringLiteral("#,##0.00");
    }

    /// Every document the test stored has the totals its lines and add/deduct rows give.
    void TearDown() override
    {
        const QStringList faults = testsupport::tradeTotalsFaults(conn());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        TradeTest::TearDown();
    }

    void product(const QString& id, const QString& barcode, const QString& name, double salePrice, double cost)
    {
        exec("INSERT INTO PRODUCT (PROD_ID, PROD_BARCODE, PROD_NAME, STK_QTY_YN, UNIT_ID, SALE_PRICE, MONEY_ID, "
             "STOP_IN_YN) VALUES (?, ?, ?, 'Y', '支', ?, 'NTD', 'N')",
             {id, barcode, name, salePrice});
        exec("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, AVG_COST, NOW_QTY) VALUES (?, ?, ?, ?, 0)",
             {id, cost, cost, cost});
        exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (?, 'A1', 0)", {id});
    }

    template <class Form = purchase::TFormPurchase>
    Form& open(const char* className = "TFormPurchase", const char* caption = "app=31<進貨單據維護>")
    {
        return openForm<Form>(className, caption);
    }

    /// A new receipt from a supplier, in insert state.
    purchase::TFormPurchase& newReceipt(const QString& supplier = QStringLiteral("S01"))
    {
        purchase::TFormPurchase& f = open();
        f.newButton->click();
        f.CDS_DataMaster->fieldByName("SUPP_CORP_ID")->setAsString(supplier);
        return f;
    }

    static QString todayText() { return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")); }
};

} // namespace purchasetest

#pragma once

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "finance/BooksCheck.h"
#include "platform/os/ProgramFolder.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/RecordButtons.h"
#include "sales/FrmCustSale.h"
#include "support/TestDatabase.h"
#include "support/TradeFixture.h"

#include <QDir>
#include <QFile>

namespace saletest {

/// A clerk with every right on the sale's menu item and the voucher's, two customers (tax added and
/// tax included) and three products in stock, one of them sold in packs of 12.
class SaleTest : public testsupport::TradeTest {
  protected:
    SaleTest() : TradeTest({"sale_", {36, 66}, "李業務"}) {}

    void SetUp() override
    {
        TradeTest::SetUp();
        QDir().mkpath(dir + QStringLiteral("/component"));
        exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, TAX_FLAG, PRICE_NO, EMPLOYEE_ID, PARANT_CORP) "
             "VALUES ('C01', '大同商行', '0', 1, 'B02', 'C01')");
        exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, TAX_FLAG, PRICE_NO) VALUES ('C02', '小林超市', '1', NULL)");
        product("P1", "4710000000011", "螺絲起子", 100, 60);
        product("P2", "4710000000028", "尖嘴鉗", 250, 150);
        product("P3", "4710000000035", "捲尺", 10, 4);
        exec("INSERT INTO PROD_PACK (PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_BARCODE, PACK_SALEPRICE) "
             "VALUES ('P1', '打', 12, 'PK-P1-12', 1100)");
        core::sSal_money_id = QStringLiteral("NTD");
        core::fSal_tax = 0.05;
        core::iSal_totdot = 0;
        core::iPrice_dot = 0;
        core::sPriceFormat = QStringLiteral("#,##0.##");
    }

    /// Every document the test stored has the totals its lines and add/deduct rows give.
    void TearDown() override
    {
        const QStringList faults = testsupport::tradeTotalsFaults(conn());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        TradeTest::TearDown();
    }

    void product(const QString& id, const QString& barcode, const QString& name, double price, double cost)
    {
        exec("INSERT INTO PRODUCT (PROD_ID, PROD_BARCODE, PROD_NAME, STK_QTY_YN, UNIT_ID, SALE_PRICE, MONEY_ID) "
             "VALUES (?, ?, ?, 'Y', '支', ?, 'NTD')",
             {id, barcode, name, price});
        exec("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, AVG_COST, NOW_QTY) VALUES (?, ?, ?, ?, 100)",
             {id, cost, cost, cost});
    }

    sales::TFormCustSale& open() { return openForm<sales::TFormCustSale>("TFormCustSale", "app=36<銷貨單據維護>"); }

    /// A new sale for a customer, in insert state.
    sales::TFormCustSale& newSale(const QString& customer = QStringLiteral("C01"))
    {
        sales::TFormCustSale& f = open();
        f.newButton->click();
        f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString(customer);
        return f;
    }

    /// A sale of one line of P1 for C01, saved; the form stays on it and `number` gets its number.
    sales::TFormCustSale& savedSale(QString& number)
    {
        sales::TFormCustSale& f = newSale();
        f.enterLine(QStringLiteral("P1"), 1);
        f.saveButton->click();
        number = text(f.CDS_DataMaster, "MASTERBILLID");
        return f;
    }

    /// How many rows of a table belong to a document.
    int stored(const char* table, const QString& number)
    {
        return conn()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MASTERBILLID = ?").arg(QLatin1String(table)),
                    {number})
            .toInt();
    }
};

} // namespace saletest

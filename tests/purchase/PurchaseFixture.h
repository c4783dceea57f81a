#pragma once

#include "core/Globals.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/RecordButtons.h"
#include "purchase/FrmPurchase.h"
#include "support/ProgramSession.h"

#include <QDate>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace purchasetest {

/// A fresh upgraded database per test with a buyer holding every right on the receipt's menu item,
/// one store and currency, two suppliers (one with its own buyer, tax mode and price condition,
/// one with none) and three products, one of them bought in packs of 12. Every supplier-side menu
/// item is open to the buyer.
class PurchaseTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("purchase_") + name, QString(),
                                                                QStringLiteral("A01"), QStringLiteral("CLERK"));
        dir = session->dir();
        exec("DELETE FROM ORG_POWER WHERE ORG_ID = 'CLERK'");
        for (int item : {30, 31, 32, 35, 38, 39, 66})
            session->grantAll(QStringLiteral("CLERK"), item);
        exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王小明', 'Y')");
        exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('B02', '陳採購', 'Y')");
        exec("DELETE FROM STOCK_ITEM");
        exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', '總倉')");
        exec("DELETE FROM MONEY_ITEM");
        exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('NTD', '新台幣', 1)");
        exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, TAX_FLAG, PRICE_NO, EMPLOYEE_ID) "
             "VALUES ('S01', '永豐五金', '1', 2, 'B02')");
        exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, TAX_FLAG, PRICE_NO) VALUES ('S02', '大華工具', '', NULL)");
        product("P1", "4710000000011", "螺絲起子", 100, 60);
        product("P2", "4710000000028", "尖嘴鉗", 250, 150);
        product("P3", "4710000000035", "捲尺", 0, 4);
        exec("INSERT INTO PROD_PACK (PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_BARCODE, PACK_INPRICE) "
             "VALUES ('P1', '打', 12, 'PK-P1-12', 600)");
        core::iLoginSeek_cost = 1;
        core::sMain_stockid = QStringLiteral("A1");
        core::sIn_money_id = QStringLiteral("NTD");
        core::fIn_tax = 0.05;
        core::iIn_totdot = 0;
        core::iIn_sumkind = 0;
        core::iPrice_dot = 2;
        core::iIn_inquiry_price = 0;
        core::iProdCodeKind = 3;
        core::sSalTotFormat = QStringLiteral("#,##0");
        core::sCostFormat = QStringLiteral("#,##0.00");
    }

    void TearDown() override
    {
        forms.clear();
        session.reset();
    }

    db::Connection& conn() { return session->connection(); }
    void exec(const char* sql, const QVariantList& values = {}) { conn().exec(QString::fromUtf8(sql), values); }
    QVariant scalar(const char* sql, const QVariantList& values = {})
    {
        return conn().scalar(QString::fromUtf8(sql), values);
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
        auto* form = static_cast<Form*>(ui::createFormByClassName(QString::fromLatin1(className)));
        form->setCaption(QString::fromUtf8(caption));
        form->show();
        form->fireFormTimer();
        forms.emplace_back(form);
        return *form;
    }

    /// A new receipt from a supplier, in insert state.
    purchase::TFormPurchase& newReceipt(const QString& supplier = QStringLiteral("S01"))
    {
        purchase::TFormPurchase& f = open();
        f.dbSBtnNew1->click();
        f.CDS_DataMaster->fieldByName("SUPP_CORP_ID")->setAsString(supplier);
        return f;
    }

    static QString today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }
    static QString todayText() { return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")); }
    static QString text(data::ClientDataSet* ds, const char* field) { return ds->fieldByName(field)->asString(); }
    static double num(data::ClientDataSet* ds, const char* field) { return ds->fieldByName(field)->asFloat(); }

    QString dir;
    std::unique_ptr<testsupport::ProgramSession> session;
    std::vector<std::unique_ptr<document::TFormDocument>> forms;
};

} // namespace purchasetest

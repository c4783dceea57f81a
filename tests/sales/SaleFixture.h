#pragma once

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/RecordButtons.h"
#include "sales/FrmCustSale.h"
#include "support/ProgramSession.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace saletest {

/// A fresh upgraded database per test with the data module on it, a clerk with every right on the
/// sale's menu item, one store, one currency, two customers (tax added and tax included) and three
/// products, one of them sold in packs of 12.
class SaleTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("sale_") + name, QString(),
                                                                QStringLiteral("A01"), QStringLiteral("CLERK"));
        dir = session->dir();
        QDir().mkpath(dir + QStringLiteral("/component"));
        exec("DELETE FROM ORG_POWER WHERE ORG_ID = 'CLERK'");
        session->grantAll(QStringLiteral("CLERK"), 36);
        // The voucher buttons make and delete vouchers by the voucher form's rights.
        session->grantAll(QStringLiteral("CLERK"), 66);
        exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王小明', 'Y')");
        exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('B02', '李業務', 'Y')");
        exec("DELETE FROM STOCK_ITEM");
        exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', '總倉')");
        exec("DELETE FROM MONEY_ITEM");
        exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('NTD', '新台幣', 1)");
        exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, TAX_FLAG, PRICE_NO, EMPLOYEE_ID, PARANT_CORP) "
             "VALUES ('C01', '大同商行', '0', 1, 'B02', 'C01')");
        exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, TAX_FLAG, PRICE_NO) VALUES ('C02', '小林超市', '1', NULL)");
        product("P1", "4710000000011", "螺絲起子", 100, 60);
        product("P2", "4710000000028", "尖嘴鉗", 250, 150);
        product("P3", "4710000000035", "捲尺", 10, 4);
        exec("INSERT INTO PROD_PACK (PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_BARCODE, PACK_SALEPRICE) "
             "VALUES ('P1', '打', 12, 'PK-P1-12', 1100)");
        core::iLoginSeek_cost = 1;
        core::sMain_stockid = QStringLiteral("A1");
        core::sSal_money_id = QStringLiteral("NTD");
        core::fSal_tax = 0.05;
        core::iSal_totdot = 0;
        core::iPrice_dot = 0;
        core::iProdCodeKind = 3;
        core::sSalTotFormat = QStringLiteral("#,##0");
        core::sPriceFormat = QStringLiteral("#,##0.##");
    }

    void TearDown() override
    {
        forms.clear();
        documents.clear();
        session.reset();
    }

    /// Another document form of the sales folder, opened from its menu caption as the main window does.
    template <class Form> Form& openDocument(const char* className, const char* caption)
    {
        auto* form = static_cast<Form*>(ui::createFormByClassName(QString::fromLatin1(className)));
        form->setCaption(QString::fromUtf8(caption));
        form->show();
        form->fireFormTimer();
        documents.emplace_back(form);
        return *form;
    }

    db::Connection& conn() { return session->connection(); }
    void exec(const char* sql, const QVariantList& values = {}) { conn().exec(QString::fromUtf8(sql), values); }
    QVariant scalar(const char* sql, const QVariantList& values = {})
    {
        return conn().scalar(QString::fromUtf8(sql), values);
    }

    void product(const QString& id, const QString& barcode, const QString& name, double price, double cost)
    {
        exec("INSERT INTO PRODUCT (PROD_ID, PROD_BARCODE, PROD_NAME, STK_QTY_YN, UNIT_ID, SALE_PRICE, MONEY_ID) "
             "VALUES (?, ?, ?, 'Y', '支', ?, 'NTD')",
             {id, barcode, name, price});
        exec("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, AVG_COST, NOW_QTY) VALUES (?, ?, ?, ?, 100)",
             {id, cost, cost, cost});
    }

    sales::TFormCustSale& open()
    {
        auto* form = static_cast<sales::TFormCustSale*>(ui::createFormByClassName(QStringLiteral("TFormCustSale")));
        form->setCaption(QStringLiteral("app=36<銷貨單據維護>"));
        form->show();
        form->fireFormTimer();
        forms.emplace_back(form);
        return *form;
    }

    /// A new sale for a customer, in insert state.
    sales::TFormCustSale& newSale(const QString& customer = QStringLiteral("C01"))
    {
        sales::TFormCustSale& f = open();
        f.dbSBtnNew1->click();
        f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString(customer);
        return f;
    }

    /// A sale of one line of P1 for C01, saved; the form stays on it and `number` gets its number.
    sales::TFormCustSale& savedSale(QString& number)
    {
        sales::TFormCustSale& f = newSale();
        f.enterLine(QStringLiteral("P1"), 1);
        f.dbSBtnSave->click();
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

    static QString today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }
    static QString text(data::ClientDataSet* ds, const char* field) { return ds->fieldByName(field)->asString(); }
    static double num(data::ClientDataSet* ds, const char* field) { return ds->fieldByName(field)->asFloat(); }

    QString dir;
    std::unique_ptr<testsupport::ProgramSession> session;
    std::vector<std::unique_ptr<sales::TFormCustSale>> forms;
    std::vector<std::unique_ptr<ui::Form>> documents;
};

} // namespace saletest

/*
 * Gives each product form test its own program session, seeded through plain SQL before the form
 * exists. A test inserts rows with product() or exec() and calls open(), which builds the form by
 * class name and runs its timer step by hand; it then compares the form's data sets with what
 * scalar() and count() read back over the session's connection. Opened forms have to be destroyed
 * before the session whose database they use.
 */
#pragma once

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "masterdata/FrmProduct.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/FormRegistry.h"
#include "support/ProgramSession.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace producttest {

/// A fresh upgraded database per test, the data module on it, a clerk with every right on item 28,
/// two stores and one supplier, category and unit to refer to.
class ProductTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("product_") + name, QString(),
                                                                QStringLiteral("A01"), QStringLiteral("CLERK"));
        dir = session->dir();
        QDir().mkpath(dir + QStringLiteral("/component"));
        // Deleting first leaves exactly one right row for the clerk, whatever the new database
        // already holds; rows for other items go too.
        exec("DELETE FROM ORG_POWER WHERE ORG_ID = 'CLERK'");
        exec("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE, S_PRINT, S_EXPORT, "
             "S_AGREE) VALUES ('CLERK', 28, 1, 1, 1, 1, 1, 1, 1)");
        // Stores already present are cleared so that a test can rely on exactly two, as the store
        // reset test does.
        exec("DELETE FROM STOCK_ITEM");
        exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', '總倉')");
        exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('B2', '門市')");
        exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S01', '大同五金')");
        exec("INSERT INTO PROD_ITEM (PD_ITEMID, PD_ITEMNAME) VALUES ('C1', '工具')");
        // This flag is a global that outlives a test, so it is set again here after a test that
        // put it to 0.
        core::iLoginSeek_cost = 1;
    }

    void TearDown() override
    {
        // Owned forms go before the sweep below, which would otherwise delete the same widgets
        // while the unique pointers still held them.
        forms.clear();
        // Forms a test opened by class name (a document from the history grid) go with their database,
        // before a timer of theirs fires in a later test.
        QList<QPointer<QWidget>> left;
        // Deleting one form may destroy another in the list; its QPointer then turns null, and
        // deleting null does nothing.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ui::Form*>(w))
                left << w;
        for (const QPointer<QWidget>& w : left)
            delete w.data();
        session.reset();
    }

    db::Connection& conn() { return session->connection(); }
    void exec(const char* sql, const QVariantList& values = {}) { conn().exec(QString::fromUtf8(sql), values); }
    QVariant scalar(const char* sql, const QVariantList& values = {})
    {
        return conn().scalar(QString::fromUtf8(sql), values);
    }
    // The table name is pasted into the SQL because a placeholder can stand only for a value; the
    // product code is bound.
    int count(const char* table, const QString& prodId)
    {
        return conn()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PROD_ID = ?").arg(QLatin1String(table)), {prodId})
            .toInt();
    }

    /// A stored product with its cost record.
    void product(const QString& id, const QString& name, double before = 0, double now = 0)
    {
        exec("INSERT INTO PRODUCT (PROD_ID, PROD_BARCODE, PROD_NAME, STK_QTY_YN, UNIT_ID, WUID) VALUES (?, ?, ?, 'Y', "
             "'PCS', 'w')",
             {id, id, name});
        // The four costs differ, so a result shows which one it came from: a new pack's purchase
        // price starts at 30, the standard cost.
        exec("INSERT INTO PRODUCT2 (PROD_ID, FIRST_COST, STD_COST, AVG_COST, LAST_COST, BEFORE_QTY, NOW_QTY) "
             "VALUES (?, 10, 30, 12, 11, ?, ?)",
             {id, before, now});
    }

    // The caption carries item 28, the one SetUp gives the clerk rights on, and is set before the
    // timer step runs. The returned reference stays valid until forms is cleared.
    masterdata::TFormProduct& open()
    {
        auto* form = static_cast<masterdata::TFormProduct*>(ui::createFormByClassName(QStringLiteral("TFormProduct")));
        form->setCaption(QStringLiteral("app=28<商品基本資料維護>"));
        form->show();
        form->fireFormTimer();
        forms.emplace_back(form);
        return *form;
    }

    static void set(data::ClientDataSet* ds, const char* field, const QVariant& v)
    {
        ds->fieldByName(QLatin1String(field))->setValue(v);
    }
    static QString text(data::ClientDataSet* ds, const char* field)
    {
        return ds->fieldByName(QLatin1String(field))->asString();
    }

    QString dir;
    std::unique_ptr<testsupport::ProgramSession> session;
    // Declared after session, so that member destruction, which runs in reverse order, also takes
    // the forms first.
    std::vector<std::unique_ptr<masterdata::TFormProduct>> forms;
};

} // namespace producttest

#pragma once

#include "core/Globals.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/ui/Form.h"
#include "platform/ui/FormRegistry.h"
#include "support/ProgramSession.h"

#include <QDate>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace testsupport {

/// What the sale and the receipt tests stand on: a fresh upgraded database per test whose clerk A01
/// (role CLERK) holds every right on the fixture's menu items and on no other, a second employee B02,
/// one store (A1) and one currency (NTD). The forms a test opens close before its database goes.
class TradeTest : public ::testing::Test {
  protected:
    struct Firm {
        const char* folder;         // the scratch folder's prefix
        std::vector<int> menuItems; // where the clerk holds every right
        const char* secondEmployee; // B02's name
    };
    explicit TradeTest(Firm firm) : firm(std::move(firm)) {}

    void SetUp() override
    {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        session = std::make_unique<ProgramSession>(QString::fromLatin1(firm.folder) + name, QString(),
                                                   QStringLiteral("A01"), QStringLiteral("CLERK"));
        dir = session->dir();
        exec("DELETE FROM ORG_POWER WHERE ORG_ID = 'CLERK'");
        for (int item : firm.menuItems)
            session->grantAll(QStringLiteral("CLERK"), item);
        exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王小明', 'Y')");
        exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('B02', ?, 'Y')",
             {QString::fromUtf8(firm.secondEmployee)});
        exec("DELETE FROM STOCK_ITEM");
        exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', '總倉')");
        exec("DELETE FROM MONEY_ITEM");
        exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('NTD', '新台幣', 1)");
        core::iLoginSeek_cost = 1;
        core::sMain_stockid = QStringLiteral("A1");
        core::iProdCodeKind = 3;
        core::sSalTotFormat = QStringLiteral("#,##0");
    }

    void TearDown() override
    {
        forms.clear();
        session.reset();
    }

    /// A form opened from its menu caption as the main window does, closed when the test ends.
    template <class Form> Form& openForm(const char* className, const char* caption)
    {
        auto* form = static_cast<Form*>(ui::createFormByClassName(QString::fromLatin1(className)));
        form->setCaption(QString::fromUtf8(caption));
        form->show();
        form->fireFormTimer();
        forms.emplace_back(form);
        return *form;
    }

    db::Connection& conn() { return session->connection(); }
    void exec(const char* sql, const QVariantList& values = {}) { conn().exec(QString::fromUtf8(sql), values); }
    QVariant scalar(const char* sql, const QVariantList& values = {})
    {
        return conn().scalar(QString::fromUtf8(sql), values);
    }

    static QString today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }
    static QString text(data::ClientDataSet* ds, const char* field) { return ds->fieldByName(field)->asString(); }
    static double num(data::ClientDataSet* ds, const char* field) { return ds->fieldByName(field)->asFloat(); }

    Firm firm;
    QString dir;
    std::unique_ptr<ProgramSession> session;
    std::vector<std::unique_ptr<ui::Form>> forms;
};

} // namespace testsupport

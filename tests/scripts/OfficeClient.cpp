// A clerk's PC in the office steps: run with the program folder the installed launcher made for the
// clerk (TALLYVO_PROGRAM_DIR, whose dbconfig.txt names the office's server), it logs in through the
// log-in window and works by keys and clicks as the clerk would. The package test runs it for two
// clerks in turn; each sees what the other stored.
//   OFFICE_SA_PASSWORD   the administrator's password
//   OFFICE_SALES_BEFORE  how many sales the clerk's list must show when it opens
#include "core/MorvaneDataMod.h"
#include "core/report/ReportDescription.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Process.h"
#include "platform/widgets/DataGrid.h"
#include "shell/FrmMainErp.h"
#include "shell/LoginForm.h"
#include "shell/Program.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/LineGridChecks.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::click;
using testsupport::press;
using testsupport::settle;
using testsupport::type;

class Office : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("TALLYVO_PROGRAM_DIR"));
        testsupport::DialogScript script;
        script.expectDialog(QStringLiteral("TLoginForm"), [](QDialog& dialog) {
            auto& form = static_cast<shell::TLoginForm&>(dialog);
            QTest::keyClicks(form.Ed_Userid, QStringLiteral("SA"));
            QTest::keyClicks(form.Ed_Password, qEnvironmentVariable("OFFICE_SA_PASSWORD"));
            QTest::mouseClick(form.LogInButton, Qt::LeftButton);
            return form.result();
        });
        window = shell::startProgram({QStringLiteral("tallyvo")});
        ASSERT_TRUE(window);
        ASSERT_EQ(script.pending(), 0);
        window->resize(1366, 768);
        settle();
    }
    void TearDown() override
    {
        // The main window starts the updater beside it; the clerk's session ends it with the window.
        os::closeStartedPrograms();
        window.reset();
        delete core::MorvaneDataMod;
        core::MorvaneDataMod = nullptr;
    }

    /// Opens a menu item by its caption, as a click on it does, and gives its window.
    ui::Form& open(const QString& caption)
    {
        QAction* found = nullptr;
        for (QAction* a : window->menuBar()->findChildren<QAction*>())
            if (a->text().endsWith(QLatin1Char('<') + caption + QLatin1Char('>')))
                found = a;
        if (!found) {
            QStringList seen;
            for (QAction* a : window->menuBar()->findChildren<QAction*>())
                seen << a->text();
            ADD_FAILURE() << caption.toStdString() << " is not among " << seen.join(QLatin1Char('|')).toStdString();
        }
        found->trigger();
        settle();
        QMdiSubWindow* sub = window->MDIClient->activeSubWindow();
        EXPECT_NE(sub, nullptr);
        auto* form = qobject_cast<ui::Form*>(sub->widget());
        EXPECT_NE(form, nullptr);
        QApplication::setActiveWindow(window.get());
        form->activateWindow();
        form->setFocus();
        settle();
        return *form;
    }

    static data::ClientDataSet& master(ui::Form& form)
    {
        auto* set = form.findChild<data::ClientDataSet*>(QStringLiteral("CDS_DataMaster"));
        EXPECT_NE(set, nullptr);
        return *set;
    }

    /// A sale for the customer by keys: F5, the date as proposed, the customer, then a charge line
    /// with a quantity and a price, saved with F8.
    void enterSale(ui::Form& sale, const QString& customer, const QString& quantity, const QString& price)
    {
        testsupport::DialogScript script;
        press(Qt::Key_F5);
        press(Qt::Key_Return);
        type(customer);
        press(Qt::Key_Return);
        auto* grid = sale.findChild<widgets::DataGrid*>(QStringLiteral("DBGrid2"));
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == grid);
        // A charge line, with no product: its name, quantity and price typed into their cells.
        const int row = grid->currentIndex().row();
        ASSERT_GE(row, 0);
        for (const auto& [field, text] : {std::pair{"V_NAME", QStringLiteral("Freight")}, std::pair{"V_QTY", quantity},
                                          std::pair{"B_PRICE", price}}) {
            const int column = testsupport::columnOf(*grid, field);
            ASSERT_GE(column, 0) << field;
            click(grid->viewport(), grid->visualRect(grid->model()->index(row, column)).center());
            type(text);
            press(Qt::Key_Return);
        }
        press(Qt::Key_F8);
        EXPECT_EQ(script.pending(), 0);
        data::ClientDataSet& m = master(sale);
        EXPECT_EQ(m.state(), data::DataSetState::Browse);
        EXPECT_TRUE(m.fieldByName(QStringLiteral("MASTERBILLID"))->asString().startsWith(QStringLiteral("BC")));
        // A new database's sales add no tax to the lines.
        EXPECT_EQ(m.fieldByName(QStringLiteral("TOTAL_MONEY"))->asFloat(), quantity.toDouble() * price.toDouble());
    }

    std::unique_ptr<shell::TFormMainErp> window;
};

TEST_F(Office, FirstClerkAddsACustomerAndASale)
{
    ui::Form& customers = open(QStringLiteral("客戶基本資料維護"));
    press(Qt::Key_F5);
    type(QStringLiteral("C1"));
    auto* name = customers.findChild<QLineEdit*>(QStringLiteral("DBEdit_CORP_NAME"));
    ASSERT_NE(name, nullptr);
    click(name);
    type(QStringLiteral("Office Trading"));
    press(Qt::Key_F8);
    EXPECT_EQ(master(customers).state(), data::DataSetState::Browse);
    customers.close();
    settle();

    ui::Form& sale = open(QStringLiteral("銷貨單據維護"));
    EXPECT_EQ(master(sale).recordCount(), qEnvironmentVariableIntValue("OFFICE_SALES_BEFORE"));
    enterSale(sale, QStringLiteral("C1"), QStringLiteral("2"), QStringLiteral("150"));
}

TEST_F(Office, ClerkSeesTheOthersSalesAndAddsOne)
{
    ui::Form& sale = open(QStringLiteral("銷貨單據維護"));
    EXPECT_EQ(master(sale).recordCount(), qEnvironmentVariableIntValue("OFFICE_SALES_BEFORE"));
    enterSale(sale, QStringLiteral("C1"), QStringLiteral("3"), QStringLiteral("40"));

    // A report that fills a work table, on the clerk's connection: the clients' role may fill it.
    const core::ReportDescription* report = core::findReport(QStringLiteral("1007001"));
    ASSERT_NE(report, nullptr);
    ASSERT_FALSE(report->workTables.empty());
    core::ReportRun run;
    run.iniDate = QStringLiteral("2000/01/01");
    run.endDate = QStringLiteral("2099/12/31");
    const core::ReportResult result = core::runReport(*report, run, core::MorvaneDataMod->connection);
    EXPECT_GT(result.rows.rowCount(), 0);
}

} // namespace

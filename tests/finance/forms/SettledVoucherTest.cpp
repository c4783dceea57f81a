// The voucher a clerk makes from a payment or receipt of dollar documents, from the payment's
// voucher page: it books in NT$ at the rate of what it settles, so the payable or receivable clears
// to the unit what the documents' own vouchers booked.
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "finance/FrmAccountVoucher.h"
#include "finance/FrmPay.h"
#include "finance/forms/FinanceForms.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "support/Clerk.h"

#include <QDate>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

using testsupport::click;

using financetest::FinanceForms;

class SettledVoucher : public FinanceForms {
  protected:
    static void SetUpTestSuite()
    {
        FinanceForms::SetUpTestSuite();
        for (int item : {64, 65})
            session->grantAll(QStringLiteral("CLERK"), item);
        session->exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王會計', 'Y')");
        session->exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5)");
    }
    // The voucher form the payment asks the main window for opens as the main window opens it.
    void SetUp() override { openAskedForms(); }

    /// A stored dollar goods receipt or sale, open for its whole amount, and the voucher a clerk made
    /// from it; the number.
    QString dollarDocument(bool sale, const QString& party, double dollars, double rate)
    {
        QString number = QStringLiteral("%1%2").arg(sale ? "BCUSD" : "ACUSD").arg(++serial);
        const QString side = sale ? QStringLiteral("CUST_CORP") : QStringLiteral("SUPP_CORP");
        conn().exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, FLAG, BILL_DATE, %2_ID, %2_IDAC, %2_NAME, "
                                   "TOTAL_SURPLUS, SURPLUS, PAYED_AMT, TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT, "
                                   "MONEY_ID, MONEY_RATE) VALUES (?, ?, ?, ?, ?, '美商', ?, ?, 0, ?, 0, 0, 'USD', ?)")
                        .arg(sale ? "CUSTSALE_MASTER" : "PURCHASE_MASTER", side),
                    {number, sale ? QStringLiteral("銷貨單") : QStringLiteral("進貨單"),
                     QDate::currentDate().addDays(-serial).toString("yyyy/MM/dd"), party, party, dollars, dollars,
                     dollars, rate});
        auto& v = open<finance::TFormAccountVoucher>(
            66, QStringLiteral("&sourcetype=%1&sourceid=%2&action=1").arg(sale ? "BC" : "AC", number));
        v.linesGrid->setFocus();
        testsupport::press(Qt::Key_F8);
        EXPECT_EQ(v.CDS_DataMaster->state(), data::DataSetState::Browse);
        return number;
    }

    /// The payment or receipt typed for the party's open documents, spread and saved, and its voucher
    /// made from its voucher page; the voucher's number.
    QString settleAndBook(finance::TFormSettlement& f, const QString& party, const char* discount, const char* cash)
    {
        testsupport::press(Qt::Key_F5);
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        type(f.partyBox, party);
        testsupport::press(Qt::Key_Tab);
        click(f.SBtnLoad);
        for (const auto& [box, amount] :
             {std::pair{"PanelPaid_TOT_DISCOUNT", discount}, {"PanelPaid_CASH_AMT", cash}}) {
            if (!*amount)
                continue;
            type(child(f, box), QString::fromLatin1(amount));
            testsupport::press(Qt::Key_Tab);
        }
        click(f.settleButton);
        testsupport::press(Qt::Key_F8);
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);

        QTabBar* tabs = f.documentPages->tabBar();
        const int page = [&] {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QStringLiteral("傳票備註"))
                    return i;
            return -1;
        }();
        EXPECT_GE(page, 0);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        QCoreApplication::processEvents();
        const std::size_t before = forms.size();
        click(f.makeVoucherButton);
        EXPECT_EQ(forms.size(), before + 1);
        if (forms.size() != before + 1)
            return {};
        auto* v = dynamic_cast<finance::TFormAccountVoucher*>(forms.back().get());
        EXPECT_NE(v, nullptr);
        if (!v)
            return {};
        v->linesGrid->setFocus();
        testsupport::press(Qt::Key_F8);
        EXPECT_EQ(v->CDS_DataMaster->state(), data::DataSetState::Browse);
        return field(*v, "MASTERBILLID")->asString();
    }

    /// The voucher's local amount and dollars on the account's side: "10868/345".
    static QString line(const QString& voucher, const QString& account, const char* side)
    {
        return testsupport::rowText(
            conn(),
            QStringLiteral("SELECT COALESCE(LIST(CAST(%1_AMT AS NUMERIC(18, 2)) || '/' || "
                           "CAST(V_AMOUNT AS NUMERIC(18, 2)), ' '), '') FROM ACCOUNTVOUCHER_DETAIL "
                           "WHERE MASTERBILLID = ? AND ACCOUNT_ID = ? AND %1_AMT <> 0")
                .arg(QLatin1String(side)),
            {voucher, account});
    }
    /// What is left on the account over all vouchers.
    static double balanceOf(const QString& account)
    {
        return value("SELECT COALESCE(SUM(D_AMT - C_AMT), 0) FROM ACCOUNTVOUCHER_DETAIL WHERE ACCOUNT_ID = ?",
                     {account})
            .toDouble();
    }

    static inline int serial = 0;
};

// A payment of the 345-dollar receipt (booked 10,867.5, stored 10,868) with 25.5 taken off and 319.5
// paid: the cash books 10,064.25 as 10,064 and the discount, the difference, 804. Two receipts at
// different rates paid in full clear both: 3,150 + 3,200.
TEST_F(SettledVoucher, APaymentOfDollarReceiptsBooksInNTAndClearsWhatTheyOwed)
{
    const QScopedValueRollback<int> totals(core::iIn_totdot, 2), ledger(core::iAccount_amtdot, 0);
    const struct {
        const char* party;
        std::vector<std::pair<double, double>> receipts; // dollars, rate
        const char *discount, *cash;
        const char *payable, *paid, *taken, *money;
    } cases[] = {
        {"SU1", {{345, 31.5}}, "25.5", "319.5", "10868.00/345.00", "10064.00/319.50", "804.00/25.50", "USD"},
        {"SU2", {{100, 31.5}, {100, 32}}, "", "200", "6350.00/200.00", "6350.00/200.00", "", "USD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.party);
        testsupport::DialogScript script;
        session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES (?, '美商')", {QString::fromLatin1(c.party)});
        for (const auto& [dollars, rate] : c.receipts)
            dollarDocument(false, QString::fromLatin1(c.party), dollars, rate);
        auto& f = open<finance::TFormSettlement>(64);
        const QString voucher = settleAndBook(f, QString::fromLatin1(c.party), c.discount, c.cash);
        ASSERT_FALSE(voucher.isEmpty());
        EXPECT_EQ(testsupport::rowText(conn(), "SELECT MONEY_ID FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?",
                                       {voucher}),
                  QLatin1String(c.money));
        EXPECT_EQ(line(voucher, core::sAccounts_payable, "D"), QLatin1String(c.payable));
        EXPECT_EQ(line(voucher, core::sCash, "C"), QLatin1String(c.paid));
        EXPECT_EQ(line(voucher, core::sPurchase_discounts_and_allowances, "C"), QLatin1String(c.taken));
        EXPECT_EQ(
            value("SELECT D_TAMT - C_TAMT FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?", {voucher}).toDouble(), 0);
        EXPECT_EQ(balanceOf(core::sAccounts_payable), 0);
        EXPECT_EQ(script.pending(), 0);
        forms.clear();
    }
}

// A receipt of a 45.5-dollar sale (1,433.25, stored 1,433) with 45 in cash and 0.5 allowed: the cash
// books 1,417.5 as 1,418 and the allowance gives the unit back, 15; the receivable clears.
TEST_F(SettledVoucher, AReceiptOfADollarSaleBooksInNTAndClearsTheReceivable)
{
    const QScopedValueRollback<int> sales(core::iSal_totdot, 2), paid(core::iIn_totdot, 2),
        ledger(core::iAccount_amtdot, 0);
    testsupport::DialogScript script;
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('CU1', '美商')");
    dollarDocument(true, QStringLiteral("CU1"), 45.5, 31.5);
    auto& f = open<finance::TFormSettlement>(65);
    const QString voucher = settleAndBook(f, QStringLiteral("CU1"), "0.5", "45");
    ASSERT_FALSE(voucher.isEmpty());
    EXPECT_EQ(line(voucher, core::sAccounts_receivable, "C"), "1433.00/45.50");
    EXPECT_EQ(line(voucher, core::sCash, "D"), "1418.00/45.00");
    EXPECT_EQ(line(voucher, core::sSales_discounts_and_allowances, "D"), "15.00/0.50");
    EXPECT_EQ(balanceOf(core::sAccounts_receivable), 0);
    EXPECT_EQ(script.pending(), 0);
}

} // namespace

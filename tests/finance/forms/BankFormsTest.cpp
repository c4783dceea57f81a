// Banks and bank accounts, opened from their menu rows: unique codes, the bank's name, the
// cheque book's number length, the ledger account names and the balance reset.
#include "core/Globals.h"
#include "core/LocalMoney.h"
#include "finance/FrmBankAccount.h"
#include "finance/forms/FinanceForms.h"
#include "platform/widgets/DataControls.h"

#include <QToolButton>

namespace {

using financetest::FinanceForms;

class BankForms : public FinanceForms {};

double nowAmt(const char* account)
{
    return FinanceForms::session
        ->scalar("SELECT NOW_AMT FROM BANK_ACCOUNT WHERE ACNT_ID = ?", {QString::fromLatin1(account)})
        .toDouble();
}

TEST_F(BankForms, BanksHaveUniqueCodes)
{
    session->exec("INSERT INTO BANK_ITEM (BANK_ID, BANK_NAME) VALUES ('004', '臺灣銀行')");
    auto& form = open<core::TFormCodeList>(51);
    testsupport::DialogScript script;
    EXPECT_FALSE(form.SBtnCopy->isEnabled());
    form.newButton->click();
    type(form.codeEdit, QStringLiteral("004"));
    script.expectMessage(QStringLiteral("004代號已被◤臺灣銀行◢使用..!"));
    QTest::keyClick(form.codeEdit, Qt::Key_Tab);
    type(form.codeEdit, QStringLiteral("005"));
    type(form.nameEdit, QStringLiteral("土地銀行"));
    form.saveButton->click();
    EXPECT_EQ(value("SELECT BANK_NAME FROM BANK_ITEM WHERE BANK_ID = '005'").toString(), QStringLiteral("土地銀行"));
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM BANK_ITEM WHERE BANK_ID = '005'"), 0);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(BankForms, AnAccountIsEnteredWithItsBankAndChequeBook)
{
    session->exec("INSERT INTO BANK_ITEM (BANK_ID, BANK_NAME) VALUES ('012', '富邦銀行')");
    session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, NOW_AMT) VALUES ('B0', '舊帳戶', 0)");
    auto& form = open<finance::TFormBankAccount>(52);
    testsupport::DialogScript script;
    form.newButton->click();
    EXPECT_EQ(field(form, "BEFORE_AMT")->asFloat(), 0);
    EXPECT_EQ(field(form, "SAFE_AMT")->asFloat(), 0);
    EXPECT_EQ(field(form, "NOW_AMT")->asFloat(), 0);
    EXPECT_TRUE(form.balanceEdit->isReadOnly());
    type(form.codeEdit, QStringLiteral("B0"));
    script.expectMessage(QStringLiteral("B0代號已被◤舊帳戶◢使用..!"));
    QTest::keyClick(form.codeEdit, Qt::Key_Tab);
    type(form.codeEdit, QStringLiteral("B1"));
    type(form.nameEdit, QStringLiteral("富邦活存"));

    // The bank's name comes with its code; a code no bank has is refused.
    script.expectMessage(QStringLiteral("銀行代號錯誤..!"));
    EXPECT_FALSE(ui::guarded([&] { field(form, "BANK_ID")->setAsString(QStringLiteral("999")); }));
    EXPECT_EQ(field(form, "BANK_ID")->asString(), QString());
    EXPECT_EQ(field(form, "BANK_NAME")->asString(), QString());
    type(form.bankBox, QStringLiteral("012"));
    QTest::keyClick(form.bankBox, Qt::Key_Tab);
    EXPECT_EQ(field(form, "BANK_NAME")->asString(), QStringLiteral("富邦銀行"));

    // Lead code typed lower-case comes out upper-case; the length follows the last number only.
    type(child<widgets::DBEdit>(form, "DBEdit14"), QStringLiteral("ab"));
    type(child<widgets::DBEdit>(form, "DBEdit16"), QStringLiteral("1234567"));
    QTest::keyClick(child<widgets::DBEdit>(form, "DBEdit16"), Qt::Key_Tab);
    EXPECT_EQ(field(form, "PAGE_LEADCODE")->asString(), QStringLiteral("AB"));
    EXPECT_EQ(field(form, "PAGE_LENGTH")->asInteger(), 9);
    type(child<widgets::DBEdit>(form, "DBEdit14"), QStringLiteral("ABC"));
    QTest::keyClick(child<widgets::DBEdit>(form, "DBEdit14"), Qt::Key_Tab);
    EXPECT_EQ(field(form, "PAGE_LENGTH")->asInteger(), 9);
    field(form, "PAGE_LEADCODE")->setAsString(QString());
    field(form, "PAGE_ENDCODE")->setAsString(QStringLiteral("0000500"));
    EXPECT_EQ(field(form, "PAGE_LENGTH")->asInteger(), 7);

    field(form, "ACID_CASHINBANK")->setAsString(QStringLiteral("1113"));
    field(form, "ACID_BANKLOAN")->setAsString(QStringLiteral("0000"));
    EXPECT_EQ(form.Ed_ACID_CASHINBANK->text(), QStringLiteral("銀行存款"));
    EXPECT_EQ(form.Ed_ACID_BANKLOAN->text(), QString());
    // The current balance shown is the one stored: the opening balance plus no movement yet.
    type(child<widgets::DBEdit>(form, "DBEdit8"), QStringLiteral("1000"));
    QTest::keyClick(child<widgets::DBEdit>(form, "DBEdit8"), Qt::Key_Tab);
    EXPECT_EQ(form.balanceEdit->text(), QStringLiteral("1,000"));
    QCoreApplication::processEvents();
    testsupport::screenshot(&form, QStringLiteral("bank_account"));
    // Its currency is asked for at the save, by the box's name, which takes the focus.
    script.expectMessage(QStringLiteral("「幣別」必須輸入資料..!"));
    form.saveButton->click();
    EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BANK_ACCOUNT WHERE ACNT_ID = 'B1'"), 0);
    EXPECT_TRUE(form.currencyBox->hasFocus() || form.currencyBox->isAncestorOf(QApplication::focusWidget()));
    type(form.currencyBox, core::homeMoneyId());
    QTest::keyClick(form.currencyBox, Qt::Key_Tab);
    form.saveButton->click();
    EXPECT_EQ(value("SELECT BANK_NAME || '/' || PAGE_LENGTH || '/' || BEFORE_AMT || '/' || NOW_AMT FROM BANK_ACCOUNT "
                    "WHERE ACNT_ID = 'B1'")
                  .toString(),
              QStringLiteral("富邦銀行/7/1000.000000000000/1000.000000000000"));
    script.expectMessage(QStringLiteral("確定重置該帳號餘額  ?"), ui::Yes);
    form.resetBalanceButton->click();
    EXPECT_EQ(field(form, "NOW_AMT")->asFloat(), 1000);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(BankForms, ResetRecomputesTheBalanceAndEditsMoveItOnlyByTheOpeningBalance)
{
    session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, MONEY_ID, BEFORE_AMT, NOW_AMT) VALUES ('R1', '重置', "
                  "'NTD', 1000, 0)");
    auto& form = open<finance::TFormBankAccount>(52);
    testsupport::DialogScript script;
    ASSERT_TRUE(form.CDS_DataMaster->locate(QStringLiteral("ACNT_ID"), QStringLiteral("R1")));

    // Another user's withdrawal moves the stored balance; an edit of the row keeps it.
    session->exec("INSERT INTO BANK_CASH (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT, CASH_COST) VALUES ('W1', 'R1', "
                  "'1', 500, 15)");
    form.editButton->click();
    type(form.nameEdit, QStringLiteral("重置帳戶"));
    form.saveButton->click();
    EXPECT_EQ(nowAmt("R1"), -515);
    EXPECT_EQ(value("SELECT ACNT_NAME FROM BANK_ACCOUNT WHERE ACNT_ID = 'R1'").toString(), QStringLiteral("重置帳戶"));

    script.expectMessage(QStringLiteral("確定重置該帳號餘額  ?"), ui::No);
    form.resetBalanceButton->click();
    EXPECT_EQ(nowAmt("R1"), -515);
    script.expectMessage(QStringLiteral("確定重置該帳號餘額  ?"), ui::Yes);
    form.resetBalanceButton->click();
    EXPECT_EQ(nowAmt("R1"), 485);
    EXPECT_EQ(field(form, "NOW_AMT")->asFloat(), 485);

    // A changed opening balance moves the balance by its change at once, and the save adds that change
    // to what another user's deposit made of the stored balance meanwhile: the reset then agrees.
    session->exec("INSERT INTO BANK_CASH (MASTERBILLID, ACNT_ID, CASH_ETYPE, CURR_AMT) VALUES ('D1', 'R1', '0', 100)");
    form.editButton->click();
    type(child<widgets::DBEdit>(form, "DBEdit8"), QStringLiteral("1200"));
    QTest::keyClick(child<widgets::DBEdit>(form, "DBEdit8"), Qt::Key_Tab);
    EXPECT_EQ(form.balanceEdit->text(), QStringLiteral("685"));
    form.saveButton->click();
    EXPECT_EQ(nowAmt("R1"), 785);
    script.expectMessage(QStringLiteral("確定重置該帳號餘額  ?"), ui::Yes);
    form.resetBalanceButton->click();
    EXPECT_EQ(nowAmt("R1"), 785);
    session->exec("DELETE FROM BANK_CASH WHERE MASTERBILLID = 'D1'");
    session->exec("UPDATE BANK_ACCOUNT SET NOW_AMT = 485 WHERE ACNT_ID = 'R1'");

    // Without the edit right the reset is refused.
    session->exec("UPDATE BANK_ACCOUNT SET BEFORE_AMT = 0 WHERE ACNT_ID = 'R1'");
    session->exec("UPDATE ORG_POWER SET S_EDIT = 0 WHERE ORG_ID = 'CLERK' AND ITEM_NO = 52");
    script.expectMessage(QStringLiteral("確定重置該帳號餘額  ?"), ui::Yes)
        .expectMessage(QStringLiteral("52功能權限不足..!"));
    form.resetBalanceButton->click();
    EXPECT_EQ(nowAmt("R1"), 485);
    session->grantAll(QStringLiteral("CLERK"), 52);
    session->exec("UPDATE BANK_ACCOUNT SET BEFORE_AMT = 1000 WHERE ACNT_ID = 'R1'");
    EXPECT_EQ(script.pending(), 0);
}

// An account's balances are home money, whatever its currency (the slips move them by their local
// amounts): they show at the firm's decimals, none as shipped, and a typed opening balance is stored
// as it shows; a stored balance with cents (from an earlier version) shows whole.
TEST_F(BankForms, AnAccountsBalancesShowWhatIsStoredAtItsCurrencysDecimals)
{
    ASSERT_EQ(core::iIn_totdot, 0);
    session->exec("UPDATE OR INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5) "
                  "MATCHING (MONEY_ID)");
    const struct {
        const char *account, *money;
        const char* balance; ///< NOW_AMT as shown
        const char* opening; ///< typed
        const char* stored;  ///< BEFORE_AMT, NOW_AMT after the save
    } cases[] = {
        {"U1", "USD", "1,234,567.5", "1234567.756", "1234568,1234568"},
        {"N1", "NTD", "1,234,567.5", "1234567.4", "1234567,1234567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        testsupport::DialogScript script;
        session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, MONEY_ID, BEFORE_AMT, NOW_AMT) VALUES (?, '外幣', "
                      "?, 1234567.5, 1234567.5)",
                      {QString::fromLatin1(c.account), QString::fromLatin1(c.money)});
        auto& form = open<finance::TFormBankAccount>(52);
        ASSERT_TRUE(form.CDS_DataMaster->locate(QStringLiteral("ACNT_ID"), QString::fromLatin1(c.account)));
        EXPECT_EQ(form.balanceEdit->text(), QLatin1String(c.balance));
        form.editButton->click();
        auto* opening = child<widgets::DBEdit>(form, "DBEdit8");
        type(opening, QString::fromLatin1(c.opening));
        QTest::keyClick(opening, Qt::Key_Tab);
        form.saveButton->click();
        EXPECT_EQ(testsupport::rowText(conn(), "SELECT BEFORE_AMT, NOW_AMT FROM BANK_ACCOUNT WHERE ACNT_ID = ?",
                                       {QString::fromLatin1(c.account)}),
                  QLatin1String(c.stored));
        EXPECT_EQ(script.pending(), 0);
        forms.clear();
    }
}

} // namespace

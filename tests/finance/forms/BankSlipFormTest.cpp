// Deposits, withdrawals, remittances and transfers entered on their forms, opened from their menu
// rows: the balances the database moves with each save, edit and delete, the local amount at the
// currency's rate, approval, the voucher hand-over and the remittance of a payment or receipt.
// Every test ends with the books check.
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "finance/FrmBankSlip.h"
#include "finance/FrmPay.h"
#include "finance/forms/FinanceForms.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "support/Clerk.h"

#include <QDate>
#include <QToolButton>

namespace {

using testsupport::click;

using financetest::FinanceForms;

class BankSlips : public FinanceForms {
  protected:
    static void SetUpTestSuite()
    {
        FinanceForms::SetUpTestSuite();
        for (int item : {53, 54, 55, 64, 65})
            session->grantAll(QStringLiteral("CLERK"), item);
        session->exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王出納', 'Y')");
        session->exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美元', 30)");
        session->exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME) VALUES ('JPY', '日圓')");
        session->exec("INSERT INTO BANK_ITEM (BANK_ID, BANK_NAME) VALUES ('004', '臺灣銀行')");
        for (const char* account : {"B1", "B2", "B3", "B4", "B5", "B6"})
            session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, ACNT_NO, BANK_ID, BANK_NAME, BEFORE_AMT, "
                          "NOW_AMT) VALUES (?, '活存', ?, '004', '臺灣銀行', 10000, 10000)",
                          {QString::fromLatin1(account), QStringLiteral("0100-") + QLatin1String(account)});
    }

    static double balance(const char* account)
    {
        return value("SELECT NOW_AMT FROM BANK_ACCOUNT WHERE ACNT_ID = ?", {QString::fromLatin1(account)}).toDouble();
    }
    /// Types into a box and leaves it, so the field takes the text.
    static void enter(QWidget* box, const QString& text)
    {
        type(box, text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    static QString today() { return QDate::currentDate().toString("yyyyMMdd"); }

    /// The forms other forms open through the main window, shown as the main window shows them; the
    /// voucher form is only noted.
    void catchOpenings()
    {
        openAskedForms([this](const QString& cls, const QString& title) {
            opened.emplace_back(cls, title);
            return cls != QLatin1String("TFormAccountVoucher");
        });
    }

    std::vector<std::pair<QString, QString>> opened;
};

TEST_F(BankSlips, DepositsAndWithdrawalsMoveTheBalanceAndAreGuardedByApproval)
{
    testsupport::DialogScript script;
    auto& f = open<finance::TFormBankSlip>(54);
    click(f.newButton);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(field(f, "MASTERBILLID")->asString(), today() + "-xxxx");
    EXPECT_EQ(f.typeBox->currentText(), QStringLiteral("存入"));
    EXPECT_EQ(field(f, "MONEY_RATE")->asFloat(), 1);
    EXPECT_EQ(field(f, "EMPLOYEE_NAME")->asString(), QStringLiteral("王出納"));
    EXPECT_EQ(field(f, "ACID_TAR")->asString(), "1111");
    enter(f.accountBox, "B1");
    EXPECT_EQ(f.Ed_ACNT_NO->text(), "0100-B1");
    EXPECT_EQ(f.Ed_BANK_NAME->text(), QStringLiteral("臺灣銀行"));
    enter(f.amountBox, "1000");
    EXPECT_EQ(field(f, "CURR_AMT")->asFloat(), 1000);
    click(f.saveButton);
    const QString deposit = "CC" + today() + "0001";
    EXPECT_EQ(field(f, "MASTERBILLID")->asString(), deposit);
    EXPECT_EQ(value("SELECT CASH_ETYPE FROM BANK_CASH WHERE MASTERBILLID = ?", {deposit}).toString(), "0");
    EXPECT_EQ(balance("B1"), 11000);

    // A withdrawal with a fee needs the fee's account; a type typed by hand is one of the two, or is
    // refused naming its box.
    click(f.newButton);
    enter(f.accountBox, "B1");
    script.expectMessage(QStringLiteral("存提類別只能是「存入」或「提出」..!"));
    enter(f.typeBox, QStringLiteral("轉出"));
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(field(f, "CASH_TYPE")->asString(), QStringLiteral("存入"));
    type(f.typeBox, QStringLiteral("提出"));
    enter(f.amountBox, "500");
    enter(f.feeBox, "15");
    script.expectMessage(QStringLiteral("費用金額科目未指定..!"));
    click(f.saveButton);
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    enter(f.feeAccountBox, "6000");
    click(f.saveButton);
    const QString withdrawal = "CC" + today() + "0002";
    EXPECT_EQ(value("SELECT CASH_ETYPE FROM BANK_CASH WHERE MASTERBILLID = ?", {withdrawal}).toString(), "1");
    EXPECT_EQ(balance("B1"), 11000 - 515);

    // Moved to another account, the amount leaves the first and reaches the second.
    click(f.editButton);
    enter(f.accountBox, "B2");
    click(f.saveButton);
    EXPECT_EQ(balance("B1"), 11000);
    EXPECT_EQ(balance("B2"), 10000 - 515);

    // Approved, it is neither edited nor deleted; a second press opens it again.
    click(f.SBtnAgree);
    EXPECT_EQ(f.Edit_Agree->text(), "Y");
    const QString approved = QStringLiteral("◤") + withdrawal + QStringLiteral("單號已覆核◢..!");
    script.expectMessage(approved);
    click(f.editButton);
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes).expectMessage(approved);
    click(f.deleteButton);
    click(f.SBtnAgree);
    EXPECT_EQ(value("SELECT AGREE_YN FROM BANK_CASH WHERE MASTERBILLID = ?", {withdrawal}).toString(), "N");

    // A slip without account or amount is refused; deleted, the amount goes back.
    click(f.newButton);
    script.expectMessage(QStringLiteral("輸入資料不完整..!"));
    click(f.saveButton);
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    click(f.cancelButton);
    ASSERT_TRUE(f.CDS_DataMaster->locate("MASTERBILLID", withdrawal));
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    click(f.deleteButton);
    EXPECT_EQ(balance("B2"), 10000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BANK_CASH WHERE MASTERBILLID = ?", {withdrawal}), 0);
    EXPECT_EQ(script.pending(), 0);
}

// Enter from the amount goes to the fee below it, on the deposit and the remittance alike.
TEST_F(BankSlips, EnterGoesFromTheAmountToTheFee)
{
    testsupport::DialogScript script;
    for (int item : {54, 53}) {
        SCOPED_TRACE(item);
        auto& f = open<finance::TFormBankSlip>(item);
        click(f.newButton);
        f.amountBox->setFocus();
        QTest::keyClick(f.amountBox, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), f.feeBox);
        script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
        click(f.cancelButton);
    }
    EXPECT_EQ(script.pending(), 0);
}

// What stands beside a code follows it as the clerk types or picks it, before the box is left: the
// account's number and bank, a ledger account's name; a code naming nothing shows nothing beside it.
TEST_F(BankSlips, TheBoxesBesideACodeFollowItAsItIsTypedOrPicked)
{
    testsupport::DialogScript script;
    for (int item : {54, 53}) {
        SCOPED_TRACE(item);
        auto& f = open<finance::TFormBankSlip>(item);
        click(f.newButton);
        type(f.accountBox, "B2");
        ASSERT_TRUE(f.accountBox->hasFocus()) << "the box is not left";
        EXPECT_EQ(f.Ed_ACNT_NO->text(), "0100-B2");
        EXPECT_EQ(f.Ed_BANK_NAME->text(), QStringLiteral("臺灣銀行"));
        QTest::keyClick(f.accountBox->lineEdit(), Qt::Key_Backspace);
        EXPECT_EQ(f.Ed_ACNT_NO->text(), "");
        EXPECT_EQ(f.Ed_BANK_NAME->text(), "");

        // Picked from the dropped-down list by a click on its row.
        f.accountBox->showPopup();
        auto* list = f.accountBox->view();
        ASSERT_TRUE(list->isVisible());
        const QModelIndexList b3 =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, "B3", 1, Qt::MatchExactly);
        ASSERT_EQ(b3.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(b3.first()).center());
        QCoreApplication::processEvents();
        EXPECT_EQ(f.accountBox->currentText(), "B3");
        EXPECT_EQ(f.Ed_ACNT_NO->text(), "0100-B3");

        type(f.contraAccountBox, "5103");
        EXPECT_EQ(f.Ed_ACID_TAR->text(), QStringLiteral("銷貨成本"));
        testsupport::screenshot(&f, QStringLiteral("bank_slip_code_typed_%1").arg(item));
        script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
        click(f.cancelButton);
        EXPECT_EQ(script.pending(), 0);
    }
}

// Changing the currency after the amount works the local amount out again, so the balance moves
// by the amount at the rate shown; a currency without a rate is refused.
TEST_F(BankSlips, TheLocalAmountFollowsTheCurrencyAndACurrencyNeedsARate)
{
    testsupport::DialogScript script;
    auto& f = open<finance::TFormBankSlip>(53);
    click(f.newButton);
    EXPECT_EQ(f.typeBox->currentText(), QStringLiteral("匯入"));
    enter(f.accountBox, "B3");
    enter(f.amountBox, "100");
    EXPECT_EQ(field(f, "CURR_AMT")->asFloat(), 100);
    enter(f.currencyBox, "USD");
    EXPECT_EQ(field(f, "MONEY_RATE")->asFloat(), 30);
    EXPECT_EQ(field(f, "CURR_AMT")->asFloat(), 3000);
    script.expectMessage(QStringLiteral("幣別JPY未設定匯率,請先至幣別資料設定匯率..!"));
    enter(f.currencyBox, "JPY");
    script.expectMessage(QStringLiteral("幣別代號未設定..!"));
    enter(f.currencyBox, "EUR");
    EXPECT_EQ(field(f, "MONEY_ID")->asString(), "USD");
    EXPECT_EQ(field(f, "CURR_AMT")->asFloat(), 3000);
    click(f.saveButton);
    EXPECT_EQ(balance("B3"), 13000);

    // A default currency the list lacks starts no row.
    const QString kept = core::sIn_money_id;
    core::sIn_money_id = "EUR";
    script.expectMessage(QStringLiteral("幣別代號未設定..!"));
    click(f.newButton);
    core::sIn_money_id = kept;
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(BankSlips, TransfersMoveTwoBalancesInTwoCurrencies)
{
    testsupport::DialogScript script;
    catchOpenings();
    auto& f = open<finance::TFormBankTran>(55);
    click(f.newButton);
    EXPECT_EQ(field(f, "MASTERBILLID")->asString(), today() + "xxxx");
    enter(f.outAccountBox, "B4");
    enter(f.inAccountBox, "B5");
    EXPECT_EQ(f.Ed_IN_ACNT_NO->text(), "0100-B5");
    enter(f.outAmountBox, "3000");
    EXPECT_EQ(field(f, "IN_AMT")->asFloat(), 3000);
    EXPECT_EQ(field(f, "IN_CURR_AMT")->asFloat(), 3000);
    enter(f.inCurrencyBox, "USD");
    EXPECT_EQ(field(f, "IN_CURR_AMT")->asFloat(), 90000);
    enter(f.inAmountBox, "100");
    EXPECT_EQ(field(f, "IN_CURR_AMT")->asFloat(), 3000);
    enter(f.outFeeBox, "30");
    script.expectMessage(QStringLiteral("費用金額科目未指定..!"));
    click(f.saveButton);
    enter(f.expenseAccountBox, "6000");
    click(f.saveButton);
    const QString transfer = "CT" + today() + "0001";
    ASSERT_EQ(field(f, "MASTERBILLID")->asString(), transfer);
    EXPECT_EQ(balance("B4"), 10000 - 3030);
    EXPECT_EQ(balance("B5"), 13000);

    // The voucher form makes the transfer's voucher and shows it once made.
    click(f.makeVoucherButton);
    session->exec("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('V1', 'CT', ?)",
                  {transfer});
    click(f.Ed_AccBillID);
    EXPECT_EQ(f.Ed_AccBillID->text(), "V1");
    click(f.openVoucherButton);
    const std::vector<std::pair<QString, QString>> expected = {
        {"TFormAccountVoucher", "66<會計傳票維護>&sourcetype=CT&sourceid=" + transfer + "&action=1"},
        {"TFormAccountVoucher", "66<會計傳票維護>&sourcetype=CT&sourceid=V1&action=2"}};
    EXPECT_EQ(opened, expected);

    // Keeping the voucher keeps the transfer, in the table and in the list; else both go.
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes)
        .expectMessage(QStringLiteral("該單已轉傳票是否一並刪除傳票"), ui::No);
    click(f.deleteButton);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BANK_TRAN WHERE MASTERBILLID = ?", {transfer}), 1);
    EXPECT_EQ(field(f, "MASTERBILLID")->asString(), transfer);
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes)
        .expectMessage(QStringLiteral("該單已轉傳票是否一並刪除傳票"), ui::Yes);
    click(f.deleteButton);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BANK_TRAN WHERE MASTERBILLID = ?", {transfer}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = 'V1'"), 0);
    EXPECT_EQ(balance("B4"), 10000);
    EXPECT_EQ(balance("B5"), 10000);
    EXPECT_EQ(script.pending(), 0);
}

// A transfer between accounts of one currency moves the typed amount; across currencies the in-amount
// is what the out-amount is worth at the two rates, at the in-currency's decimals (NT$ whole, as a new
// database ships), also when the in-account is picked after the amount; the clerk may still type
// another in-amount.
TEST_F(BankSlips, ATransfersInAmountIsTheOutAmountsWorthInTheInAccountsCurrency)
{
    ASSERT_EQ(core::iIn_totdot, 0);
    for (const auto& [account, money] :
         {std::pair{"TU1", "USD"}, std::pair{"TU2", "USD"}, std::pair{"TN1", "NTD"}, std::pair{"TN2", "NTD"}})
        session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, MONEY_ID, BEFORE_AMT, NOW_AMT) VALUES (?, '活存', "
                      "?, 100000, 100000)",
                      {QString::fromLatin1(account), QString::fromLatin1(money)});
    const struct {
        const char *from, *to, *amount;
        bool inAccountLast;
        const char* typedIn; ///< typed over the in-amount before the save, if any
        const char* shown;   ///< in-amount and its local amount as the boxes show them
        const char* stored;  ///< OUT_AMT, OUT_CURR_AMT, IN_AMT, IN_CURR_AMT
    } cases[] = {
        {"TU1", "TN1", "10.26", false, nullptr, "308 308", "10.26,308,308,308"},
        {"TN1", "TU1", "1000", false, nullptr, "33.33 1,000", "1000,1000,33.33,1000"},
        {"TN1", "TN2", "1000", false, nullptr, "1,000 1,000", "1000,1000,1000,1000"},
        {"TU1", "TU2", "10.26", false, nullptr, "10.26 308", "10.26,308,10.26,308"},
        {"TU1", "TN1", "10.26", true, nullptr, "308 308", "10.26,308,308,308"},
        {"TN2", "TU2", "1000", true, nullptr, "33.33 1,000", "1000,1000,33.33,1000"},
        {"TU2", "TN2", "10.26", false, "300", "300 300", "10.26,308,300,300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "->" + c.to + (c.inAccountLast ? " in-account last" : ""));
        testsupport::DialogScript script;
        auto& f = open<finance::TFormBankTran>(55);
        click(f.newButton);
        enter(f.outAccountBox, QString::fromLatin1(c.from));
        if (!c.inAccountLast)
            enter(f.inAccountBox, QString::fromLatin1(c.to));
        enter(f.outAmountBox, QString::fromLatin1(c.amount));
        if (c.inAccountLast)
            enter(f.inAccountBox, QString::fromLatin1(c.to));
        if (c.typedIn)
            enter(f.inAmountBox, QString::fromLatin1(c.typedIn));
        EXPECT_EQ(f.inAmountBox->text() + ' ' + f.inLocalAmountBox->text(), QString::fromLatin1(c.shown));
        click(f.saveButton);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        EXPECT_EQ(testsupport::rowText(conn(),
                                       "SELECT OUT_AMT, OUT_CURR_AMT, IN_AMT, IN_CURR_AMT FROM BANK_TRAN WHERE "
                                       "MASTERBILLID = ?",
                                       {field(f, "MASTERBILLID")->asString()}),
                  QString::fromLatin1(c.stored));
        EXPECT_EQ(script.pending(), 0);
        forms.clear();
    }
}

// A payment makes its remittance on the remittance form, which takes the payment's remittance
// amount, and shows it; making one needs the insert right of the remittance form.
TEST_F(BankSlips, PaymentsAndReceiptsMakeAndShowTheirRemittance)
{
    testsupport::DialogScript script;
    catchOpenings();
    const QString day = QDate::currentDate().toString("yyyy/MM/dd");
    session->exec("INSERT INTO PAY_MASTER (MASTERBILLID, BILL_DATE, SUPP_CORP_ID, BANK_IO, AGREE_YN) "
                  "VALUES ('DA-1', ?, 'S1', 800, 'N')",
                  {day});
    session->exec("INSERT INTO REC_MASTER (MASTERBILLID, BILL_DATE, CUST_CORP_ID, BANK_IO, AGREE_YN) "
                  "VALUES ('DB-1', ?, 'C1', 250, 'N')",
                  {day});
    auto& pay = open<finance::TFormSettlement>(64);
    ASSERT_TRUE(pay.CDS_DataMaster->locate("MASTERBILLID", "DA-1"));
    pay.documentPages->setCurrentWidget(pay.findChild<QWidget*>("TabSheet7"));
    click(pay.makeRemittanceButton);
    ASSERT_EQ(forms.size(), 2u);
    auto* remit = dynamic_cast<finance::TFormBankSlip*>(forms.back().get());
    ASSERT_NE(remit, nullptr);
    ASSERT_EQ(remit->CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(remit->sourceKindBox->text(), "DA");
    EXPECT_EQ(remit->sourceNumberBox->text(), "DA-1");
    click(remit->importSourceButton);
    EXPECT_EQ(field(*remit, "AMT")->asFloat(), 800);
    EXPECT_EQ(field(*remit, "CURR_AMT")->asFloat(), 800);
    enter(remit->accountBox, "B6");
    remit->typeBox->setFocus();
    choose(remit->typeBox, QStringLiteral("匯出"));
    click(remit->saveButton);
    const QString number = field(*remit, "MASTERBILLID")->asString();
    EXPECT_EQ(balance("B6"), 10000 - 800);
    // Pressed on a stored remittance the import does nothing.
    click(remit->importSourceButton);
    EXPECT_EQ(field(*remit, "AMT")->asFloat(), 800);

    // The payment finds its remittance and makes no second.
    click(pay.makeRemittanceButton);
    EXPECT_EQ(pay.Ed_BankIOID->text(), number);
    EXPECT_EQ(forms.size(), 2u);
    click(pay.openRemittanceButton);
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(field(*forms.back(), "MASTERBILLID")->asString(), number);
    EXPECT_EQ(opened.back().second, "53<匯款資料維護>&sourcetype=DA&sourceid=" + number + "&action=2");

    // A clerk who may not add remittances starts none from a receipt.
    session->exec("UPDATE ORG_POWER SET S_INSERT = 0 WHERE ORG_ID = 'CLERK' AND ITEM_NO = 53");
    auto& rec = open<finance::TFormSettlement>(65);
    ASSERT_TRUE(rec.CDS_DataMaster->locate("MASTERBILLID", "DB-1"));
    rec.documentPages->setCurrentWidget(rec.findChild<QWidget*>("TabSheet7"));
    script.expectMessage(QStringLiteral("53功能權限不足..!"));
    click(rec.makeRemittanceButton);
    EXPECT_NE(forms.back()->CDS_DataMaster->state(), data::DataSetState::Insert);
    session->grantAll(QStringLiteral("CLERK"), 53);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BANK_IO WHERE SOURCE_ID = 'DB-1'"), 0);
    EXPECT_EQ(script.pending(), 0);
}

// A foreign amount's local amount is kept at the totals' decimals (none as a new database ships) as
// it is typed: the slip, the transfer and the balances they move hold what the boxes show.
TEST_F(BankSlips, AForeignAmountsLocalAmountIsRoundedAsItIsTyped)
{
    ASSERT_EQ(core::iIn_totdot, 0);
    testsupport::DialogScript script;
    session->exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('HKD', '港幣', 3.97)");
    for (const char* account : {"B7", "B8"})
        session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, BEFORE_AMT, NOW_AMT) VALUES (?, '外幣', 10000, "
                      "10000)",
                      {QString::fromLatin1(account)});
    auto& slip = open<finance::TFormBankSlip>(54);
    click(slip.newButton);
    enter(slip.accountBox, "B7");
    enter(slip.currencyBox, "HKD");
    enter(slip.amountBox, "100.15"); // 397.5955 at the rate
    EXPECT_EQ(slip.localAmountBox->text(), "398");
    click(slip.saveButton);
    ASSERT_EQ(slip.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(value("SELECT CURR_AMT FROM BANK_CASH WHERE ACNT_ID = 'B7'").toDouble(), 398);
    EXPECT_EQ(balance("B7"), 10398);

    auto& tran = open<finance::TFormBankTran>(55);
    click(tran.newButton);
    enter(tran.outAccountBox, "B7");
    enter(tran.inAccountBox, "B8");
    enter(tran.outCurrencyBox, "HKD");
    enter(tran.inCurrencyBox, "HKD");
    enter(tran.outAmountBox, "100.15");
    EXPECT_EQ(tran.outLocalAmountBox->text(), "398");
    EXPECT_EQ(tran.inLocalAmountBox->text(), "398");
    click(tran.saveButton);
    ASSERT_EQ(tran.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(balance("B7"), 10000);
    EXPECT_EQ(balance("B8"), 10398);
    EXPECT_EQ(script.pending(), 0);
}

// An amount that is no number, pasted or written by the program, is refused naming its box, and the
// slip is saved with the amount it held.
TEST_F(BankSlips, AnAmountThatIsNotANumberIsRefusedAndTheSlipKeepsItsAmount)
{
    testsupport::DialogScript script;
    auto& f = open<finance::TFormBankSlip>(54);
    click(f.newButton);
    enter(f.accountBox, "B3");
    enter(f.currencyBox, "USD");
    enter(f.amountBox, "40");
    ASSERT_EQ(field(f, "CURR_AMT")->asFloat(), 1200);
    refusesAmountsThatAreNotNumbers(f, f.amountBox, "AMT", "CURR_AMT", QStringLiteral("存提金額"));
    // The local amount, which the program works out and rounds, refuses one the same way.
    script.expectMessage(QStringLiteral("「本幣金額」輸入的「NAN」不是有效的數值..!"));
    ui::guarded([&] { field(f, "CURR_AMT")->setAsFloat(std::nan("")); });
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(f.localAmountBox->text(), "1,200");
    click(f.saveButton);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(balance("B3"), 11200);
    EXPECT_EQ(script.pending(), 0);
}

// Every amount of a slip is kept as it is typed at its currency's decimals, NT$ at the firm's (none as
// a new database ships) and a foreign one in cents, and the box shows what is stored; the local
// amount is the foreign one at the rate, at the NT$ decimals. A slip of a foreign account is in the
// account's currency once the account is picked.
TEST_F(BankSlips, ASlipsAmountsAreKeptAtTheirCurrencysDecimals)
{
    ASSERT_EQ(core::iIn_totdot, 0);
    session->exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('EUR', '歐元', 35.5)");
    const struct {
        const char *account, *accountMoney, *money, *amount, *fee;
        const char* shown; ///< amount, local amount, fee
        const char* stored;
    } cases[] = {
        {"B9", nullptr, nullptr, "500.4", "10.4", "500 500 10", "500,500,10"},
        {"B10", nullptr, "EUR", "100.456", "1.234", "100.46 3,566 1.23", "100.46,3566,1.23"},
        {"B11", "EUR", nullptr, "100.456", "1.234", "100.46 3,566 1.23", "100.46,3566,1.23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        testsupport::DialogScript script;
        session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, MONEY_ID, BEFORE_AMT, NOW_AMT) VALUES (?, '活存', "
                      "?, 0, 0)",
                      {QString::fromLatin1(c.account),
                       c.accountMoney ? QVariant(QString::fromLatin1(c.accountMoney)) : QVariant()});
        auto& f = open<finance::TFormBankSlip>(54);
        click(f.newButton);
        enter(f.accountBox, QString::fromLatin1(c.account));
        if (c.money)
            enter(f.currencyBox, QString::fromLatin1(c.money));
        enter(f.amountBox, QString::fromLatin1(c.amount));
        enter(f.feeBox, QString::fromLatin1(c.fee));
        enter(f.feeAccountBox, "6000");
        EXPECT_EQ(QStringList({f.amountBox->text(), f.localAmountBox->text(), f.feeBox->text()}).join(' '),
                  QString::fromLatin1(c.shown));
        click(f.saveButton);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        EXPECT_EQ(testsupport::rowText(conn(), "SELECT AMT, CURR_AMT, CASH_COST FROM BANK_CASH WHERE ACNT_ID = ?",
                                       {QString::fromLatin1(c.account)}),
                  QString::fromLatin1(c.stored));
        EXPECT_EQ(script.pending(), 0);
        forms.clear();
    }
}

} // namespace

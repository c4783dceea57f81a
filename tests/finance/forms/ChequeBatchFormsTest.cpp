// The cheque batches entered on their forms: discounting, endorsement and the two cashing forms
// over cheques that the registers or other batches left. The database moves the cheques and the
// balances; every test ends with the books check, which includes both.
#include "core/MainWindowLink.h"
#include "finance/FrmChkCash.h"
#include "finance/FrmChkRchg.h"
#include "finance/FrmChkRdis.h"
#include "finance/forms/FinanceForms.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "support/Clerk.h"

#include <QDate>
#include <QToolButton>

namespace {

using testsupport::press;

using financetest::FinanceForms;
using testsupport::DialogScript;

// Dates are counted from today, so day(-1) is yesterday and day(1) tomorrow whenever the tests
// run. The zero-padded year/month/day text sorts in date order.
QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy/MM/dd"));
}

// The accounts are stored once for the whole suite, so the balances carry over from test to test.
// A test that moves money has to bring K1 back to 0 and K2 back to 8000, and cheques left in
// collection have to be taken out again, because a later test counts on them.
class ChequeBatchForms : public FinanceForms {
  protected:
    static void SetUpTestSuite()
    {
        // This function hides the one of the base class, which therefore has to be called by name,
        // and first, since the session is used right after it.
        FinanceForms::SetUpTestSuite();
        for (int item : {59, 67, 68, 69, 70})
            session->grantAll(QStringLiteral("CLERK"), item);
        session->exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王出納', 'Y')");
        session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S1', '永豐紙業')");
        session->exec("INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES ('6100', '利息費用')");
        session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, ACNT_NO, BANK_NAME, BEFORE_AMT, NOW_AMT) VALUES "
                      "('K1', '臺銀支存', '012-345', '臺灣銀行', 0, 0)");
        // K2 starts with 8000 and K1 with nothing. Opening and current amounts are equal because
        // no movement is stored yet.
        session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, ACNT_NO, BANK_NAME, BEFORE_AMT, NOW_AMT) VALUES "
                      "('K2', '土銀活存', '777-001', '土地銀行', 8000, 8000)");
    }

    /// A received cheque in hand; `collectedAt`: put into collection there by a stored line.
    static void received(const char* number, double amount = 5000, const char* collectedAt = nullptr)
    {
        // The rate is 1 and the same amount goes into AMT and CURR_AMT. The type '0' is a cheque
        // in hand.
        session->exec("INSERT INTO CHK_RCV (CHK_ID, RCVDATE, CORP_ID, CORP_NAME, EXPDATE, ADVDATE, MONEY_ID, "
                      "MONEY_RATE, AMT, CURR_AMT, BANK_NAME, CUST_ACNT, CHK_KIND, AGREE_YN, CHK_TYPE, KEYINTIME) "
                      "VALUES (?, '2026/01/05', 'C1', '大同商行', '2026/03/01', '2026/03/01', 'NTD', 1, ?, ?, "
                      "'華南銀行', '88-1', '支票', 'N', '0', '2026010512000000')",
                      {QString::fromLatin1(number), amount, amount});
        // The cheque row itself is not updated here; the stored line moves it to type '1', the
        // state C-1 falls back to in the cashing test. All such lines share the number G-T, so one
        // delete can remove them together.
        if (collectedAt)
            session->exec("INSERT INTO CHKRAGT_DETAIL (MASTERBILLID, CHK_ID, ACNT_ID, CHG_DATE) VALUES ('G-T', ?, ?, "
                          "'2026/02/01')",
                          {QString::fromLatin1(number), QString::fromLatin1(collectedAt)});
    }
    // The type comes back as text so that tests can join several into one comparison. For received
    // cheques the codes met here are 0 in hand, 1 in collection, 2 cashed, 3 endorsed and 4
    // discounted. The table name is put into the statement, as a name cannot be bound as a
    // parameter.
    static QString state(const char* table, const char* number)
    {
        return value(QStringLiteral("SELECT CHK_TYPE FROM %1 WHERE CHK_ID = ?").arg(QLatin1String(table)),
                     {QString::fromLatin1(number)})
            .toString();
    }
    static double balance(const char* account)
    {
        return value("SELECT NOW_AMT FROM BANK_ACCOUNT WHERE ACNT_ID = ?", {QString::fromLatin1(account)}).toDouble();
    }

    /// A cheque number typed into the line grid, Enter to the next line.
    static void line(const char* number)
    {
        // The keys go to whatever widget has the focus, so intoLines must have run before. The
        // first Return enters the number, the step at which refusedLine meets its message, and the
        // second goes on to the next line.
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(number));
        press(Qt::Key_Return);
        press(Qt::Key_Return);
    }
    /// A cheque number typed and refused; the clerk clears the cell again.
    static void refusedLine(DialogScript& script, const char* number, const char* message)
    {
        // The message is scripted before the Return, because it appears while that key press is
        // still being handled.
        script.expectMessage(QString::fromUtf8(message));
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(number));
        press(Qt::Key_Return);
        // The refused number is still in the cell. Selecting and erasing it leaves the cell empty
        // for the next number; without this the next one would be typed onto the old text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Backspace);
    }
    static void intoLines(document::TFormBillBase& form)
    {
        // Events are run after the focus is set, so the grid is ready when the callers type into
        // the focus widget.
        form.linesGrid->setFocus();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Tab leaves the box, and on leaving it the form takes over the value and fills what depends
    // on it. The events are run so that callers can check the fields at once.
    static void typeTab(QWidget* box, const char* text)
    {
        type(box, QString::fromUtf8(text));
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    static void clickTick(finance::TFormChkCash& form, int row)
    {
        // The tick is in column 0 and rows count from 0. The rectangle is in viewport coordinates,
        // so the click has to go to the viewport and not to the grid. The row must be in view, or
        // the rectangle is empty.
        const QRect cell = form.linesGrid->visualRect(form.linesGrid->model()->index(row, 0));
        QTest::mouseClick(form.linesGrid->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
    }
    // Gives the lines in data set order as number and tick, such as "P-1:T P-2:F", so one
    // comparison covers which cheques are listed, their order and their ticks. A batch without
    // lines gives an empty string.
    static QString marks(document::TFormBillBase& form)
    {
        QStringList out;
        for (int r = 0; r < form.CDS_DataSub->recordCount(); ++r) {
            // The scope puts the data set on row r for this pass of the loop, so that fieldByName
            // reads that row.
            data::ClientDataSet::RowScope row(*form.CDS_DataSub, r);
            out << form.CDS_DataSub->fieldByName("CHK_ID")->asString() + ":" +
                       form.CDS_DataSub->fieldByName("CHECKED")->asString();
        }
        return out.join(' ');
    }
};

// Two cheques of 5000 are discounted for a payout of 9800, which leaves 200 of interest. The saves
// before that are refused one by one, each for a different reason, while the same new batch stays
// open.
TEST_F(ChequeBatchForms, ADiscountChecksItsPayoutMovesChequesAndAccountAndKeepsItsApproval)
{
    received("D-1");
    received("D-2");
    // D-9 is put into collection at K1, so it exists but is not in hand.
    received("D-9", 100, "K1");
    auto& form = open<finance::TFormChkRdis>(59);
    DialogScript script;
    form.newButton->click();
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(field(form, "IN_MONEY_ID")->asString(), QStringLiteral("NTD"));
    EXPECT_FALSE(form.SBtnCopy->isEnabled());
    typeTab(form.discountAccountBox, "K1");
    EXPECT_EQ(field(form, "IN_ACNT_ID")->asString(), QStringLiteral("K1"));
    // The payout is looked at before the lines are.
    script.expectMessage(QStringLiteral("撥入金額不可等於 0.!"));
    form.saveButton->click();

    intoLines(form);
    line("D-1");
    line("D-2");
    EXPECT_DOUBLE_EQ(field(form, "TOTAL_AMOUNT")->asFloat(), 10000);
    // One cheque once; a cheque no longer in hand is no cheque to discount.
    refusedLine(script, "D-1", "支票號碼重覆登錄..!");
    refusedLine(script, "D-9", "支票號碼錯誤...!");

    // The two lines make 10000, so a payout of 10500 is more than the cheques are worth.
    typeTab(child(form, "DBEditInAmt"), "10500");
    script.expectMessage(QStringLiteral("撥入金額不可大於票面金額.!"));
    form.saveButton->click();
    // With 9800 the difference is 10000 - 9800 = 200. As soon as there is a difference, the form
    // wants an expense account for it.
    typeTab(child(form, "DBEditInAmt"), "9800");
    EXPECT_DOUBLE_EQ(field(form, "DEF_AMT")->asFloat(), 200);
    script.expectMessage(QStringLiteral("請指定利息費用科目.!"));
    form.saveButton->click();
    typeTab(form.expenseAccountBox, "6100");
    EXPECT_EQ(form.Ed_ACID_EXPENSES->text(), QStringLiteral("利息費用"));
    testsupport::screenshot(&form, QStringLiteral("chk_rdis"));
    form.saveButton->click();
    // The rest of the test needs the saved batch and its number, so a failed save ends it here.
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(form, "MASTERBILLID")->asString();
    EXPECT_TRUE(number.startsWith(QStringLiteral("CD"))) << number.toStdString();
    // Two types joined: both cheques are at 4.
    EXPECT_EQ(state("CHK_RCV", "D-1") + state("CHK_RCV", "D-2"), QStringLiteral("44"));
    // K1 started at 0 and receives the payout of 9800, not the face value of 10000.
    EXPECT_DOUBLE_EQ(balance("K1"), 9800);
    // Both lines carry the account typed in the head and the type the cheque had before, '0', the
    // one it has again after the delete.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHKRDIS_DETAIL WHERE MASTERBILLID = ? AND ACNT_ID = 'K1' AND OLD_CHKTYPE "
                    "= '0'",
                    {number}),
              2);

    // Approved, corrected and saved again: still approved, and so not deleted.
    form.SBtnAgree->click();
    EXPECT_EQ(form.Edit_Agree->text(), QStringLiteral("Y"));
    form.editButton->click();
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Edit);
    typeTab(child(form, "DBMemoNote"), "再存");
    form.saveButton->click();
    EXPECT_EQ(value("SELECT AGREE_YN || NOTE FROM CHKRDIS_MASTER WHERE MASTERBILLID = ?", {number}).toString(),
              QStringLiteral("Y再存"));
    // Saving the batch again must not pay in a second time, which would make 19600.
    EXPECT_DOUBLE_EQ(balance("K1"), 9800);
    // Two messages follow in this order: the usual question, answered with yes, and then the
    // refusal because the batch is approved. The cheque therefore stays at 4.
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    script.expectMessage(QStringLiteral("◤") + number + QStringLiteral("單號已覆核◢..!"));
    form.deleteButton->click();
    EXPECT_EQ(state("CHK_RCV", "D-1"), QStringLiteral("4"));

    // The same button takes the approval back, after which the delete goes through and undoes both
    // cheques and the payout.
    form.SBtnAgree->click();
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    form.deleteButton->click();
    EXPECT_EQ(state("CHK_RCV", "D-1") + state("CHK_RCV", "D-2"), QStringLiteral("00"));
    EXPECT_DOUBLE_EQ(balance("K1"), 0);
    // Nothing may be left in the script: a message that was expected but did not appear would
    // still be pending here.
    EXPECT_EQ(script.pending(), 0);
    // The cashing test expects C-1 alone at K1, so the collection line of D-9 is removed.
    session->exec("DELETE FROM CHKRAGT_DETAIL WHERE CHK_ID = 'D-9'");
}

TEST_F(ChequeBatchForms, AnEndorsementHandsChequesInHandToASupplier)
{
    received("E-1", 1200);
    // E-9 is in collection and so cannot be handed on.
    received("E-9", 100, "K1");
    auto& form = open<finance::TFormChkRchg>(68);
    DialogScript script;
    form.newButton->click();
    typeTab(form.supplierBox, "S1");
    EXPECT_EQ(field(form, "SUPP_CORP_NAME")->asString(), QStringLiteral("永豐紙業"));
    // The supplier is filled in already, so what stops this save is the missing lines.
    script.expectMessage(QStringLiteral("無轉付票據資料..!"));
    form.saveButton->click();
    intoLines(form);
    // This form has its own wording for a cheque that is not in hand; the discount form reports a
    // wrong number instead.
    refusedLine(script, "E-9", "票據已託收或兌現..!");
    line("E-1");
    form.saveButton->click();
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(form, "MASTERBILLID")->asString();
    // One string checks three columns of the cheque: type 3, the supplier S1 it went to and the
    // number of the batch that moved it.
    EXPECT_EQ(testsupport::rowText(conn(), "SELECT CHK_TYPE || TRNSUPP_CORP_ID || CHKRCHG_ID FROM CHK_RCV WHERE CHK_ID "
                                           "= 'E-1'"),
              QStringLiteral("3S1") + number);
    // The line gets today's date, the supplier S1 from the head and the customer C1 from the
    // cheque itself.
    EXPECT_EQ(testsupport::rowText(conn(),
                                   "SELECT CHG_DATE || SUPP_CORP_ID || CUST_CORP_ID FROM CHKRCHG_DETAIL WHERE "
                                   "MASTERBILLID = ?",
                                   {number}),
              day(0) + QStringLiteral("S1C1"));
    EXPECT_DOUBLE_EQ(field(form, "TOTAL_AMOUNT")->asFloat(), 1200);
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    form.deleteButton->click();
    // Deleting the batch puts the cheque back in hand.
    EXPECT_EQ(state("CHK_RCV", "E-1"), QStringLiteral("0"));
    EXPECT_EQ(script.pending(), 0);
    session->exec("DELETE FROM CHKRAGT_DETAIL WHERE CHK_ID = 'E-9'");
}

TEST_F(ChequeBatchForms, IssuedChequesDueAreTickedCashedAndTheBalanceTestCountsTheBatchsOwnAmount)
{
    // The last argument is the due date in days from today, written to both EXPDATE and ADVDATE.
    const auto issued = [](const char* number, const char* account, double amount, int due) {
        session->exec("INSERT INTO CHK_PAY (CHK_ID, ACNT_ID, CORP_ID, CORP_NAME, EXPDATE, ADVDATE, MONEY_ID, "
                      "MONEY_RATE, AMT, CURR_AMT, CHK_TYPE, AGREE_YN, KEYINTIME) VALUES (?, ?, 'S1', '永豐紙業', ?, "
                      "?, 'NTD', 1, ?, ?, '0', 'N', '2026010100000001')",
                      {QString::fromLatin1(number), QString::fromLatin1(account), day(due), day(due), amount, amount});
    };
    // The four cheques mark the limits of the list: P-1 was due yesterday, P-2 is due today, P-3
    // only tomorrow, and P-4 is due but drawn on K1. For K2 that leaves P-1 and P-2, so a cheque
    // due today counts as due. Their sum, 8000.5, is just 0.5 over the balance of 8000.
    issued("P-1", "K2", 5000, -1);
    issued("P-2", "K2", 3000.5, 0);
    issued("P-3", "K2", 100, 1);
    issued("P-4", "K1", 100, -1);
    auto& form = open<finance::TFormChkPcsh>(69);
    DialogScript script;
    form.newButton->click();
    typeTab(form.accountBox, "K2");
    EXPECT_EQ(form.Ed_BANK_NAME->text(), QStringLiteral("土地銀行"));
    // On this form the button lists the due cheques of the chosen account, unticked, so the
    // account has to be entered first.
    QTest::mouseClick(form.insertLineButton, Qt::LeftButton);
    EXPECT_EQ(marks(form), QStringLiteral("P-1:F P-2:F"));
    script.expectMessage(QStringLiteral("未勾選兌付票據..!"));
    form.saveButton->click();

    // The first line is ticked with the mouse and the second with the keyboard: Down goes from row
    // 0 to row 1 and Space ticks it.
    clickTick(form, 0);
    form.linesGrid->setFocus();
    QTest::keyClick(form.linesGrid, Qt::Key_Down);
    QTest::keyClick(form.linesGrid, Qt::Key_Space);
    EXPECT_EQ(marks(form), QStringLiteral("P-1:T P-2:T"));
    EXPECT_DOUBLE_EQ(field(form, "TOTAL_CURRAMT")->asFloat(), 8000.5);
    script.expectMessage(QStringLiteral("帳戶餘額不足..!"));
    form.saveButton->click();
    // The refused batch stays open as a new one, so the clerk can correct it without starting
    // over.
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
    // A second click takes the tick of P-2 away again, which brings the total down to 5000, within
    // the balance.
    clickTick(form, 1);
    EXPECT_EQ(marks(form), QStringLiteral("P-1:T P-2:F"));
    testsupport::screenshot(&form, QStringLiteral("chk_pcsh"));
    form.saveButton->click();
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(form, "MASTERBILLID")->asString();
    // P-1 is cashed (2), while P-2 was listed but not ticked and stays at 0.
    EXPECT_EQ(state("CHK_PAY", "P-1") + state("CHK_PAY", "P-2"), QStringLiteral("20"));
    // 8000 - 5000 = 3000.
    EXPECT_DOUBLE_EQ(balance("K2"), 3000);
    // Two lines were on the form and one is stored: the unticked one is not kept.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHKPCSH_DETAIL WHERE MASTERBILLID = ?", {number}), 1);

    // Saved again with 3000 left: the 5000 it cashed is out already and counts back.
    form.editButton->click();
    typeTab(child(form, "DBMemoNote"), "再存");
    form.saveButton->click();
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);
    // The second save takes nothing more out of the account.
    EXPECT_DOUBLE_EQ(balance("K2"), 3000);
    // Listed again, the batch keeps what it cashed and offers what is still due.
    form.editButton->click();
    QTest::mouseClick(form.insertLineButton, Qt::LeftButton);
    EXPECT_EQ(marks(form), QStringLiteral("P-1:T P-2:F"));
    form.saveButton->click();
    EXPECT_EQ(state("CHK_PAY", "P-1"), QStringLiteral("2"));

    // With a voucher made, a tick is changed only when the clerk says so.
    session->exec("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID, D_TAMT, C_TAMT) VALUES "
                  "('V-PCSH', 'CJ', ?, 0, 0)",
                  {number});
    // The voucher was stored behind the form's back, so the head is read again before the form can
    // show its number.
    form.CDS_DataMaster->refresh();
    form.editButton->click();
    EXPECT_EQ(form.Ed_AccBillID->text(), QStringLiteral("V-PCSH"));
    // The clerk answers no, so the click changes nothing and P-1 keeps its tick. P-2 is no longer
    // listed, as the last save left it out.
    script.expectMessage(QStringLiteral("確定異動該筆資料.  Exit now?"), ui::No);
    clickTick(form, 0);
    EXPECT_EQ(marks(form), QStringLiteral("P-1:T"));
    // Cancelling an open batch asks first, so the answer has to be scripted before the call.
    script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
    form.CDS_DataMaster->cancel();
    session->exec("DELETE FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = 'V-PCSH'");

    // The voucher is gone from the database, and the head is read again so that the form knows it
    // before the delete.
    form.CDS_DataMaster->refresh();
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    form.deleteButton->click();
    EXPECT_EQ(state("CHK_PAY", "P-1"), QStringLiteral("0"));
    // The 5000 comes back: 3000 + 5000 = 8000, the amount K2 started with.
    EXPECT_DOUBLE_EQ(balance("K2"), 8000);
    EXPECT_EQ(script.pending(), 0);
    session->exec("DELETE FROM CHK_PAY WHERE CHK_ID STARTING WITH 'P-'");
}

TEST_F(ChequeBatchForms, ReceivedChequesInCollectionAtTheAccountAreCashedIntoIt)
{
    // One cheque is in collection at K1, one at K2, and C-3 is still in hand. The list for K1 must
    // therefore show C-1 alone.
    received("C-1", 700, "K1");
    received("C-2", 900, "K2");
    received("C-3", 400);
    auto& form = open<finance::TFormChkRcsh>(70);
    DialogScript script;
    form.newButton->click();
    typeTab(form.accountBox, "K1");
    QTest::mouseClick(form.insertLineButton, Qt::LeftButton);
    EXPECT_EQ(marks(form), QStringLiteral("C-1:F"));
    // This is the CHG_DATE of the collection line that received stored, brought over to the
    // cashing line.
    EXPECT_EQ(form.CDS_DataSub->fieldByName("CHKRAGT_DATE")->asString(), QStringLiteral("2026/02/01"));
    clickTick(form, 0);
    form.saveButton->click();
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(state("CHK_RCV", "C-1"), QStringLiteral("2"));
    // K1 was at 0 and gets the 700 of C-1.
    EXPECT_DOUBLE_EQ(balance("K1"), 700);

    // Nothing left due at the account.
    form.newButton->click();
    typeTab(form.accountBox, "K1");
    QTest::mouseClick(form.insertLineButton, Qt::LeftButton);
    EXPECT_EQ(form.CDS_DataSub->recordCount(), 0);
    script.expectMessage(QStringLiteral("該帳戶無未兌票據資料"));
    form.saveButton->click();
    script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
    // Once the new batch is given up, the form is back on the stored one, which the delete below
    // removes.
    form.CDS_DataMaster->cancel();

    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    form.deleteButton->click();
    // The cheque goes back to 1, in collection, and not to 0, because its collection line is still
    // stored.
    EXPECT_EQ(state("CHK_RCV", "C-1"), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(balance("K1"), 0);
    EXPECT_EQ(script.pending(), 0);
    // The shared number takes out the lines of C-1 and C-2 at once.
    session->exec("DELETE FROM CHKRAGT_DETAIL WHERE MASTERBILLID = 'G-T'");
}

// Each batch form hands its stored batch to the voucher form under its own kind code, and opens
// the voucher made from it.
TEST_F(ChequeBatchForms, EveryBatchFormHandsItsBatchToTheVoucherForm)
{
    DialogScript script;
    std::vector<QString> opened;
    // The callback takes the place of the main window: it notes the class and title it is asked to
    // open, and no voucher form is opened.
    core::setMainWindowLink({[&](const QString&, const QString&, const QString& cls, const QString& title) {
                                 opened.push_back(cls + title);
                             },
                             {}});
    // The stem is the table name without its _MASTER ending, used below both to store the batch
    // and to remove it.
    const std::pair<int, const char*> forms[] = {
        {59, "CHKRDIS"}, {67, "CHKRAGT"}, {68, "CHKRCHG"}, {69, "CHKPCSH"}, {70, "CHKRCSH"}};
    for (const auto& [item, stem] : forms) {
        auto& form = open<document::TFormBillBase>(item);
        // The number starts with the form's own kind code; a code of CD gives CD20261201-0001. The
        // same code must come back as the source type in the requests.
        const QString code = form.sMainFlag;
        const QString number = code + QStringLiteral("20261201-0001");
        session->exec(QStringLiteral("INSERT INTO %1_MASTER (MASTERBILLID, BILL_DATE, AGREE_YN) VALUES (?, "
                                     "'2026/12/01', 'N')")
                          .arg(QLatin1String(stem)),
                      {number});
        // The batch was stored past the form, so it is read in and made the current row; the
        // voucher buttons work on that row.
        form.CDS_DataMaster->refresh();
        ASSERT_TRUE(form.CDS_DataMaster->locate(QStringLiteral("MASTERBILLID"), number)) << stem;
        // The list is shared by all passes, so what the previous form asked for is dropped.
        opened.clear();
        form.makeVoucherButton->click();
        // From here on the batch has a voucher, linked to it by the kind code and the batch
        // number.
        session->exec("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID, D_TAMT, C_TAMT) "
                      "VALUES ('V-B', ?, ?, 0, 0)",
                      {code, number});
        form.makeVoucherButton->click();
        form.openVoucherButton->click();
        // Three clicks give two requests. Before the voucher exists, the batch number is passed
        // with action=1. Afterwards the make and open clicks together add one request, for V-B
        // with action=2, so no second voucher is asked for.
        EXPECT_EQ(opened,
                  (std::vector<QString>{
                      "TFormAccountVoucher66<會計傳票維護>&sourcetype=" + code + "&sourceid=" + number + "&action=1",
                      "TFormAccountVoucher66<會計傳票維護>&sourcetype=" + code + "&sourceid=V-B&action=2"}))
            << stem;
        EXPECT_EQ(form.Ed_AccBillID->text(), QStringLiteral("V-B"));
        // Each pass stores its voucher under the same number V-B, so it has to go before the next
        // form's turn.
        session->exec("DELETE FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = 'V-B'");
        session->exec(QStringLiteral("DELETE FROM %1_MASTER WHERE MASTERBILLID = ?").arg(QLatin1String(stem)),
                      {number});
    }
    // The callback refers to the local list, which ends with this test, so an empty link takes its
    // place.
    core::setMainWindowLink({});
    EXPECT_EQ(script.pending(), 0);
}

} // namespace

// The three cheque registers opened from their menu rows: received cheques registered, edited,
// approved and deleted under their guards; issued cheques numbered from the account's cheque book;
// bounced cheques returned once and given back their state when the return goes. Every test ends
// with the books check, which includes the cheques' states.
#include "core/Globals.h"
#include "finance/FrmAccountVoucher.h"
#include "finance/FrmChkPay.h"
#include "finance/FrmChkRagt.h"
#include "finance/FrmChkRcv.h"
#include "finance/FrmChkRcvbk.h"
#include "finance/forms/FinanceForms.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "support/Clerk.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QThread>
#include <QToolButton>

namespace {

using testsupport::press;

using financetest::FinanceForms;
using testsupport::DialogScript;

// Taken once when the program loads, in the yyyy/MM/dd text form the date fields hold, so it is
// compared with them as plain text.
const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));

// The fixture the cheque tests share. Cheques are either typed through a form or put straight into
// the tables, then judged by what the tables and the form's boxes hold afterwards. Its seed rows
// are inserted once for the suite and serve each test, so a test that needs a free cheque number
// relies on earlier ones having used other numbers or removed their rows.
class ChequeForms : public FinanceForms {
  protected:
    // GoogleTest calls the static function of this class, which hides the one it inherits, so the
    // inherited set-up has to be called by name, and first: the lines after it already use the
    // session.
    static void SetUpTestSuite()
    {
        FinanceForms::SetUpTestSuite();
        // The menu items the tests open: 56 issued cheques, 57 received cheques, 58 bounced
        // cheques, 67 collection batches.
        for (int item : {56, 57, 58, 67})
            session->grantAll(QStringLiteral("CLERK"), item);
        // The employee the forms fill in as handler on a new row; both the code A01 and this name
        // are expected back below.
        session->exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王出納', 'Y')");
        // The rate behind the dollar figures in this file: 100 at 30.5 is 3050 in home money.
        session->exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 30.5)");
        session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C1', '大同商行')");
        session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S1', '永豐紙業')");
        session->exec("INSERT INTO BANK_ITEM (BANK_ID, BANK_NAME) VALUES ('004', '臺灣銀行')");
        // A book of three cheques. The lead code has seven characters and the page three, which
        // makes the length of 10: the numbers run from AB12345048 to AB12345050.
        session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, ACNT_NO, BANK_NAME, NOW_AMT, PAGE_LEADCODE, "
                      "PAGE_INICODE, PAGE_ENDCODE, PAGE_LENGTH) VALUES ('K1', '臺銀支存', '012-345', '臺灣銀行', 0, "
                      "'AB12345', '048', '050', 10)");
    }

    /// A received cheque as a receipt or an earlier entry left it.
    static void received(const char* number, const char* state = "0", const char* source = "", const char* agree = "N")
    {
        // The four values are bound in column order, so the approval flag goes before the state
        // although the parameters take the state first. At rate 1 the face and home amounts are
        // both 5000, the figure the return and batch tests count on.
        session->exec("INSERT INTO CHK_RCV (CHK_ID, RCVDATE, CORP_ID, CORP_NAME, EXPDATE, ADVDATE, MONEY_ID, "
                      "MONEY_RATE, AMT, CURR_AMT, CHK_KIND, AGREE_YN, CHK_TYPE, SOURCE_ID, EMPLOYEE_ID, KEYINTIME) "
                      "VALUES (?, '2026/01/05', 'C1', '大同商行', '2026/03/01', '2026/03/01', 'NTD', 1, 5000, 5000, "
                      "'支票', ?, ?, ?, 'A01', '2026010512000000')",
                      {QString::fromLatin1(number), QString::fromLatin1(agree), QString::fromLatin1(state),
                       QString::fromLatin1(source)});
    }
    // Reads the state from the stored row, not from a form. The codes met in these tests are 0 in
    // hand, 1 in collection, 2 cashed and 5 returned. The table name is written into the statement
    // because a name cannot be bound as a parameter; the cheque number is bound.
    static QString stateOf(const char* table, const QString& number)
    {
        return value(QStringLiteral("SELECT CHK_TYPE FROM %1 WHERE CHK_ID = ?").arg(QLatin1String(table)), {number})
            .toString();
    }
    // Gives the label of the state button that is on. With none on it returns an empty string,
    // which equals no label and so fails the comparison in the calling test.
    static QString checkedState(finance::TFormChequeRegister& form)
    {
        for (auto* b : form.stateGroup->findChildren<QRadioButton*>())
            if (b->isChecked())
                return b->text();
        return {};
    }
    // Brings the form to a cheque. The refresh comes first so that rows the test inserted or
    // changed by SQL after the form opened are found, and the events are processed so that boxes
    // filled by queued work are up to date before they are read. A failed ASSERT leaves this
    // helper but not the calling test.
    static void locate(core::TFormDataClass& form, const QString& number)
    {
        form.CDS_DataMaster->refresh();
        ASSERT_TRUE(form.CDS_DataMaster->locate(QStringLiteral("CHK_ID"), number)) << number.toStdString();
        QCoreApplication::processEvents();
    }
};

// Follows one new cheque from its defaults through the party check, the refused posts and the
// accepted one, and then tries its number a second time.
TEST_F(ChequeForms, AReceivedChequeIsRegisteredInHandWithItsDefaultsAndChecks)
{
    auto& form = open<finance::TFormChkRcv>(57);
    // Each dialog is announced to the script before the action that raises it. The pending count
    // of 0 at the end shows that no announced dialog failed to appear.
    DialogScript script;
    form.newButton->click();
    const std::pair<const char*, QString> defaults[] = {
        {"CHK_TYPE", "0"},   {"AGREE_YN", "N"},   {"CHK_KIND", "支票"},   {"DRAW_YN", "Y"},
        {"TITLE_YN", "Y"},   {"BACK_YN", "N"},    {"GUESTED_YN", "N"},    {"RCVDATE", kToday},
        {"MONEY_ID", "NTD"}, {"MONEY_RATE", "1"}, {"EMPLOYEE_ID", "A01"}, {"EMPLOYEE_NAME", "王出納"}};
    for (const auto& [name, expected] : defaults)
        EXPECT_EQ(field(form, name)->asString(), expected) << name;
    // Only the first eight characters, the date, are compared, since the rest of the entry time
    // depends on the moment of the click.
    EXPECT_EQ(field(form, "KEYINTIME")->asString().left(8), QDate::currentDate().toString("yyyyMMdd"));
    EXPECT_EQ(checkedState(form), QStringLiteral("未兌"));

    // C9 is not among the seeded customers. The code is looked up as Tab leaves the box, so the
    // message must be announced before the key is sent.
    type(form.partyBox, QStringLiteral("C9"));
    script.expectMessage(QStringLiteral("客戶代號錯誤..!"));
    QTest::keyClick(form.partyBox, Qt::Key_Tab);
    type(form.partyBox, QStringLiteral("C1"));
    QTest::keyClick(form.partyBox, Qt::Key_Tab);
    EXPECT_EQ(field(form, "CORP_NAME")->asString(), QStringLiteral("大同商行"));
    // Choosing the currency brings its rate of 30.5 into the row, which the home amount checked
    // further down depends on.
    type(form.currencyBox, QStringLiteral("USD"));
    QTest::keyClick(form.currencyBox, Qt::Key_Tab);
    auto* amount = child<widgets::DBEdit>(form, "DBEdit12");

    // Each post refusal, then the post that passes; the home amount is the face amount at the rate.
    const std::pair<QString, QString> refusals[] = {
        {QString(), QStringLiteral("支票號碼未輸入")},
        {QStringLiteral("0"), QStringLiteral("票面金額不可小於等於零")},
        {QStringLiteral("-5"), QStringLiteral("票面金額不可小於等於零")},
        {QStringLiteral("1e308"), QStringLiteral("「票面金額」數值超出範圍..!")},
        {QStringLiteral("1e15"), QStringLiteral("「票面金額」數值超出範圍..!")},
    };
    for (const auto& [typed, message] : refusals) {
        // The first case types nothing, so the post fails on the cheque number although the amount
        // is empty too. The later cases supply the number and thereby get as far as the amount
        // checks.
        if (!typed.isEmpty()) {
            type(form.chequeNumberBox, QStringLiteral("R-100"));
            type(amount, typed);
        }
        script.expectMessage(message);
        form.saveButton->click();
        // A refused post must leave the row in Insert with its contents, since the next case goes
        // on typing into the same cheque.
        EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert) << message.toStdString();
    }
    // The row that was refused five times is now accepted: 100 at 30.5 gives the home amount 3050
    // as soon as Tab leaves the box, before the save.
    type(amount, QStringLiteral("100"));
    QTest::keyClick(amount, Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(field(form, "CURR_AMT")->asFloat(), 3050);
    QCoreApplication::processEvents();
    testsupport::screenshot(&form, QStringLiteral("chk_rcv"));
    form.saveButton->click();
    // Read back from the table: the cheque is stored in hand and not approved, and the save has
    // stamped the change date with today.
    EXPECT_EQ(testsupport::rowText(conn(), "SELECT CHK_TYPE, AGREE_YN, CORP_NAME, CURR_AMT, CHG_DATE FROM CHK_RCV "
                                           "WHERE CHK_ID = 'R-100'"),
              QStringLiteral("0,N,大同商行,3050,") + kToday);

    // A number stored already is refused outright, whoever stored it, naming where it is.
    form.newButton->click();
    type(form.chequeNumberBox, QStringLiteral("R-100"));
    script.expectMessage(QStringLiteral("支票號碼 R-100 已存在於應收票據資料..!"));
    QTest::keyClick(form.chequeNumberBox, Qt::Key_Tab);
    // The refused number is also cleared from the row, so it cannot be posted by a later click on
    // save.
    EXPECT_EQ(field(form, "CHK_ID")->asString(), QString());
    // Cancelling a row still being entered asks first; Yes drops it.
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    form.cancelButton->click();
    // The refused entry has left the cheque stored before it in place, and no second row beside
    // it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHK_RCV WHERE CHK_ID = 'R-100'"), 1);
    EXPECT_EQ(script.pending(), 0);
}

// A received cheque's face amount is kept as it is typed at its currency's decimals, NT$ at the
// firm's (none as a new database ships) and a foreign one in cents: the box, the register and the
// home amount agree, as the same cheque typed on a receipt does.
TEST_F(ChequeForms, AReceivedChequesAmountIsKeptAtItsCurrencysDecimals)
{
    // The expected NT$ figures hold only with no decimals set for the firm, so the test stops here
    // if that setting differs.
    ASSERT_EQ(core::iIn_totdot, 0);
    // At no decimals 5000.5 becomes 5001, and rate 1 leaves the home amount the same. In cents
    // 100.456 becomes 100.46; times 30.5 that is 3064.03, kept as 3064 because the home amount is
    // in NT$.
    const struct {
        const char *number, *money, *typed;
        const char* shown;
        const char* stored; ///< AMT, CURR_AMT
    } cases[] = {
        {"R-290", "NTD", "5000.5", "5,001", "5001,5001"},
        {"R-291", "USD", "100.456", "100.46", "100.46,3064"},
    };
    auto& form = open<finance::TFormChkRcv>(57);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        DialogScript script;
        form.newButton->click();
        type(form.partyBox, QStringLiteral("C1"));
        QTest::keyClick(form.partyBox, Qt::Key_Tab);
        // The currency goes in before the amount, so that its decimals are known when Tab leaves
        // the amount box and the figure is rounded.
        type(form.currencyBox, QString::fromLatin1(c.money));
        QTest::keyClick(form.currencyBox, Qt::Key_Tab);
        type(form.chequeNumberBox, QString::fromLatin1(c.number));
        QTest::keyClick(form.chequeNumberBox, Qt::Key_Tab);
        auto* amount = child<widgets::DBEdit>(form, "DBEdit12");
        type(amount, QString::fromLatin1(c.typed));
        QTest::keyClick(amount, Qt::Key_Tab);
        QCoreApplication::processEvents();
        // Checked before the save: the box already shows the rounded figure with its thousands
        // mark, so the clerk sees what will be stored.
        EXPECT_EQ(amount->text(), QString::fromLatin1(c.shown));
        form.saveButton->click();
        // If the post were refused, the row would still be in Insert and the next case would start
        // from it, so the test ends here instead.
        ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);
        EXPECT_EQ(testsupport::rowText(conn(), "SELECT AMT, CURR_AMT FROM CHK_RCV WHERE CHK_ID = ?",
                                       {QString::fromLatin1(c.number)}),
                  QString::fromLatin1(c.stored));
        EXPECT_EQ(script.pending(), 0);
    }
}

// A face amount that is no number, pasted or written by the program, is refused naming its box, and
// the cheque is registered with the amount it held.
TEST_F(ChequeForms, AReceivedChequesAmountThatIsNotANumberIsRefused)
{
    auto& form = open<finance::TFormChkRcv>(57);
    DialogScript script;
    form.newButton->click();
    type(form.partyBox, QStringLiteral("C1"));
    QTest::keyClick(form.partyBox, Qt::Key_Tab);
    type(form.currencyBox, QStringLiteral("USD"));
    QTest::keyClick(form.currencyBox, Qt::Key_Tab);
    type(form.chequeNumberBox, QStringLiteral("R-NAN"));
    QTest::keyClick(form.chequeNumberBox, Qt::Key_Tab);
    auto* amount = child<widgets::DBEdit>(form, "DBEdit12");
    type(amount, QStringLiteral("100"));
    QTest::keyClick(amount, Qt::Key_Tab);
    // The starting point for the refusals: a valid amount with its home amount worked out, both of
    // which must still be there afterwards.
    ASSERT_DOUBLE_EQ(field(form, "CURR_AMT")->asFloat(), 3050);
    // The helper is given the box, the face and home amount fields, and the label by which the
    // message names the box.
    refusesAmountsThatAreNotNumbers(form, amount, "AMT", "CURR_AMT", QStringLiteral("票面金額"));
    form.saveButton->click();
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);
    // Neither figure was touched by the refused values: the save stores the 100 typed at first and
    // its 3050.
    EXPECT_EQ(testsupport::rowText(conn(), "SELECT AMT, CURR_AMT FROM CHK_RCV WHERE CHK_ID = 'R-NAN'"), "100,3050");
    EXPECT_EQ(script.pending(), 0);
}

// The approve button works as a switch, and an approved cheque can be neither edited nor deleted.
// Once the approval is off, a delete also has to settle the linked voucher: cheque and voucher go
// together or both stay.
TEST_F(ChequeForms, ApprovalLocksAReceivedChequeAndTheDeleteTakesItsVoucher)
{
    received("R-200");
    auto& form = open<finance::TFormChkRcv>(57);
    DialogScript script;
    locate(form, "R-200");

    form.SBtnAgree->click();
    EXPECT_EQ(form.Edit_Agree->text(), QStringLiteral("Y"));
    script.expectMessage(QStringLiteral("◤R-200票號已覆核◢..!"));
    form.editButton->click();
    EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);
    // The delete asks its question first and looks at the approval only after Yes, so two dialogs
    // are announced in that order.
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes).expectMessage(QStringLiteral("◤R-200單號已覆核◢..!"));
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHK_RCV WHERE CHK_ID = 'R-200'"), 1);
    // A second click takes the approval off again. The cheque's state is untouched by either
    // click; only the flag changes.
    form.SBtnAgree->click();
    EXPECT_EQ(stateOf("CHK_RCV", "R-200"), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT AGREE_YN FROM CHK_RCV WHERE CHK_ID = 'R-200'").toString(), QStringLiteral("N"));

    // Its voucher is shown under the form's kind code; "No" keeps both, "Yes" removes both.
    session->exec("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID, D_TAMT, C_TAMT) VALUES "
                  "('V-R200', 'CR', 'R-200', 0, 0)");
    // Located again because the voucher was inserted by SQL after the form had read this cheque.
    // The voucher is matched by its source type CR and the cheque number as its source.
    locate(form, "R-200");
    EXPECT_EQ(form.Ed_AccBillID->text(), QStringLiteral("V-R200"));
    // No to the second question stops the whole delete and does not merely spare the voucher: the
    // cheque must still be there.
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes)
        .expectMessage(QStringLiteral("該單已轉傳票是否一並刪除傳票"), ui::No);
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHK_RCV WHERE CHK_ID = 'R-200'"), 1);
    // The voucher goes only by the voucher form's delete right, and never once approved.
    session->exec("UPDATE ORG_POWER SET S_DELETE = 0 WHERE ORG_ID = 'CLERK' AND ITEM_NO = 66");
    // Yes to both questions is not enough without the delete right on item 66, the voucher form;
    // the message names that item.
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes)
        .expectMessage(QStringLiteral("該單已轉傳票是否一並刪除傳票"), ui::Yes)
        .expectMessage(QStringLiteral("66功能權限不足..!"));
    form.deleteButton->click();
    // The right is given back before the voucher is approved, so that the next refusal can come
    // only from the approval.
    session->exec("UPDATE ORG_POWER SET S_DELETE = 1 WHERE ORG_ID = 'CLERK' AND ITEM_NO = 66");
    session->exec("UPDATE ACCOUNTVOUCHER_MASTER SET AGREE_YN = 'Y' WHERE MASTERBILLID = 'V-R200'");
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes)
        .expectMessage(QStringLiteral("該單已轉傳票是否一並刪除傳票"), ui::Yes)
        .expectMessage(QStringLiteral("◤V-R200單號已覆核◢..!"));
    form.deleteButton->click();
    // After the refusals for the right and for the approval both rows still stand: a voucher that
    // cannot be removed holds its cheque back as well.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHK_RCV WHERE CHK_ID = 'R-200'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = 'V-R200'"), 1);
    // With the right restored and the approval off, the same two answers now remove both rows.
    session->exec("UPDATE ACCOUNTVOUCHER_MASTER SET AGREE_YN = 'N' WHERE MASTERBILLID = 'V-R200'");
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes)
        .expectMessage(QStringLiteral("該單已轉傳票是否一並刪除傳票"), ui::Yes);
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHK_RCV WHERE CHK_ID = 'R-200'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = 'V-R200'"), 0);
    EXPECT_EQ(script.pending(), 0);
}

// Two cheques that are stored alike but held back for different reasons: R-300 has moved into a
// collection batch, R-301 came from receipt DB0001.
TEST_F(ChequeForms, OnlyAReceivedChequeInHandAndTypedHereCanBeChanged)
{
    received("R-300");
    // This line alone moves the cheque on. It was stored with state 0, yet the register shows it
    // in collection once it is located.
    session->exec("INSERT INTO CHKRAGT_DETAIL (MASTERBILLID, CHK_ID) VALUES ('G1', 'R-300')");
    received("R-301", "0", "DB0001");
    auto& form = open<finance::TFormChkRcv>(57);
    DialogScript script;

    locate(form, "R-300");
    EXPECT_EQ(checkedState(form), QStringLiteral("托收"));
    // The two refusals differ in more than the verb: the edit text has a comma where the delete
    // text has a space. The bounced cheque form uses a comma in both.
    script.expectMessage(QStringLiteral("票據非庫存票,不可修改..!"));
    form.editButton->click();
    script.expectMessage(QStringLiteral("票據非庫存票 不可刪除..!"));
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHK_RCV WHERE CHK_ID = 'R-300'"), 1);

    // A receipt's cheque is never edited; it is deleted after both questions.
    locate(form, "R-301");
    script.expectMessage(QStringLiteral("收款沖帳關聯支票不可修改.."));
    form.editButton->click();
    // No to the receipt question ends the delete at once, so the usual delete question is not
    // announced here.
    script.expectMessage(QStringLiteral("收款單DB0001轉入單確定刪除該筆資料.  Exit now?"), ui::No);
    form.deleteButton->click();
    // Yes leads on to the usual question, and the cheque is gone only after both.
    script.expectMessage(QStringLiteral("收款單DB0001轉入單確定刪除該筆資料.  Exit now?"), ui::Yes)
        .expectMessage(financetest::kDeleteQuestion, ui::Yes);
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHK_RCV WHERE CHK_ID = 'R-301'"), 0);
    // The collection line goes before the cheque it names, so no line is left pointing to a
    // deleted cheque.
    session->exec("DELETE FROM CHKRAGT_DETAIL WHERE CHK_ID = 'R-300'");
    session->exec("DELETE FROM CHK_RCV WHERE CHK_ID = 'R-300'");
    EXPECT_EQ(script.pending(), 0);
}

// Uses up the three-cheque book step by step: 048 is issued here, 049 is taken by another account,
// and 050 is held by a payment until that payment is removed. After that the book is finished.
TEST_F(ChequeForms, IssuedChequesTakeTheNextNumberOfTheirAccountsBook)
{
    auto& form = open<finance::TFormChkPay>(56);
    DialogScript script;
    // Leaves an unsaved cheque with account, supplier and amount but no number. The account has to
    // be chosen before a number is asked for, since the number comes from that account's book.
    const auto newCheque = [&] {
        form.newButton->click();
        type(form.bankAccountBox, QStringLiteral("K1"));
        QTest::keyClick(form.bankAccountBox, Qt::Key_Tab);
        type(form.partyBox, QStringLiteral("S1"));
        QTest::keyClick(form.partyBox, Qt::Key_Tab);
        type(child<widgets::DBEdit>(form, "DBEdit12"), QStringLiteral("800"));
    };
    newCheque();
    // Both dates start at today without being typed.
    EXPECT_EQ(field(form, "EXPDATE")->asString(), kToday);
    EXPECT_EQ(field(form, "ADVDATE")->asString(), kToday);
    EXPECT_EQ(form.Ed_ACNT_NO->text(), QStringLiteral("012-345"));
    EXPECT_EQ(form.Ed_BANK_NAME->text(), QStringLiteral("臺灣銀行"));
    EXPECT_EQ(field(form, "CORP_NAME")->asString(), QStringLiteral("永豐紙業"));
    form.nextNumberButton->click();
    // The lead code AB12345 followed by the first page, 048, makes the ten characters set for the
    // book.
    EXPECT_EQ(field(form, "CHK_ID")->asString(), QStringLiteral("AB12345048"));
    testsupport::screenshot(&form, QStringLiteral("chk_pay"));
    form.saveButton->click();

    // 049 was issued on another account of the same lead code: passed over, never proposed again.
    session->exec("INSERT INTO CHK_PAY (CHK_ID, ACNT_ID, CHK_TYPE, AGREE_YN, AMT, KEYINTIME) VALUES ('AB12345049', "
                  "'K9', '0', 'N', 1, '2026010100000000')");
    // 050 is written on a stored payment not yet exported: issued all the same.
    session->exec("INSERT INTO PAY_CHK (MASTERBILLID, KEYINTIME, CHK_CLASSNO, CHK_ID, ACNT_ID, AMT) VALUES ('DA-B', "
                  "'1', '1', 'AB12345050', 'K1', 1)");
    newCheque();
    // With 048 saved, 049 stored under K9 and 050 on the payment, no page is left; the number
    // stays empty and the cheque stays open.
    script.expectMessage(QStringLiteral("支票號碼已開立完畢!"));
    form.nextNumberButton->click();
    EXPECT_EQ(field(form, "CHK_ID")->asString(), QString());
    session->exec("DELETE FROM PAY_CHK WHERE MASTERBILLID = 'DA-B'");
    // The same unsaved cheque asks again and gets 050, so the pages in use are looked up at each
    // click and not remembered from the refusal.
    form.nextNumberButton->click();
    EXPECT_EQ(field(form, "CHK_ID")->asString(), QStringLiteral("AB12345050"));
    form.saveButton->click();
    newCheque();
    // 050 is the last page. The button does not start the book again or go back to 049.
    script.expectMessage(QStringLiteral("支票號碼已開立完畢!"));
    form.nextNumberButton->click();
    EXPECT_EQ(field(form, "CHK_ID")->asString(), QString());

    // A typed number that is stored names the stored cheque's entry time.
    type(form.chequeNumberBox, QStringLiteral("AB12345049"));
    // A number typed by hand is checked as Tab leaves the box, and the message carries the entry
    // time given to the K9 cheque above.
    script.expectMessage(QStringLiteral("AB12345049代號已在輸入時間◤2026010100000000◢使用..!"));
    QTest::keyClick(form.chequeNumberBox, Qt::Key_Tab);
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    form.cancelButton->click();

    // No account chosen: no lead code.
    form.newButton->click();
    // The book is found through the account, so without one the button stops at the lead code and
    // proposes nothing.
    script.expectMessage(QStringLiteral("請輸入票號前導碼"));
    form.nextNumberButton->click();
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    form.cancelButton->click();
    // Only the two saved cheques are on K1, both in hand at 800; the two abandoned entries left no
    // row behind.
    EXPECT_EQ(testsupport::rowText(
                  conn(), "SELECT LIST(CHK_ID || ':' || CHK_TYPE || ':' || CAST(CURR_AMT AS INTEGER), ' ') FROM "
                          "(SELECT * FROM CHK_PAY WHERE ACNT_ID = 'K1' ORDER BY CHK_ID)"),
              QStringLiteral("AB12345048:0:800 AB12345050:0:800"));
    // Frees the numbers of the K1 book, which a later test uses again from 048.
    session->exec("DELETE FROM CHK_PAY WHERE ACNT_ID IN ('K1', 'K9')");
    EXPECT_EQ(script.pending(), 0);
}

// Covers issued cheques that came from payments: P-1 is cashed and P-2 is not, which decides
// whether the delete is refused or merely asks. The voucher buttons are tried on P-1.
TEST_F(ChequeForms, IssuedChequeGuardsAndVoucherButtons)
{
    for (const char* row :
         {"'P-1', 'K1', '0', 'N', 10, 'DA', 'DA0001', '1'", "'P-2', 'K1', '0', 'N', 10, 'DA', 'DA0002', '2'"})
        session->exec(QStringLiteral("INSERT INTO CHK_PAY (CHK_ID, ACNT_ID, CHK_TYPE, AGREE_YN, AMT, SOURCE_TYPE, "
                                     "SOURCE_ID, KEYINTIME) VALUES (%1)")
                          .arg(QLatin1String(row)));
    // The cashing line is enough to turn P-1 from the stored 0 into a cashed cheque, as the state
    // button shows.
    session->exec("INSERT INTO CHKPCSH_DETAIL (MASTERBILLID, CHK_ID) VALUES ('J1', 'P-1')");
    auto& form = open<finance::TFormChkPay>(56);
    DialogScript script;

    locate(form, "P-1");
    EXPECT_EQ(checkedState(form), QStringLiteral("已兌"));
    // P-1 also comes from a payment, but being cashed is checked first: the refusal comes without
    // the payment question.
    script.expectMessage(QStringLiteral("支票已兌現不可刪除..!"));
    form.deleteButton->click();
    // A cheque that came from a payment gets no voucher from this button. It has none linked
    // either, so the open button answers with its own message.
    script.expectMessage(QStringLiteral("沖帳匯入,不需再拋轉傳票..!"));
    form.makeVoucherButton->click();
    script.expectMessage(QStringLiteral("無相關聯傳票..!"));
    form.openVoucherButton->click();
    // A cashed cheque is still edited while not approved.
    form.editButton->click();
    // Unlike the received register, where a cheque that has moved on cannot be edited, this one
    // opens a cashed cheque for editing.
    EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Edit);
    type(child<widgets::DBEdit>(form, "DBEdit7"), QStringLiteral("永豐紙業股份有限公司"));
    form.saveButton->click();
    // The trailing 2 is the state: saving the new title has not set the cheque back to in hand.
    EXPECT_EQ(value("SELECT CHKTITLE || CHK_TYPE FROM CHK_PAY WHERE CHK_ID = 'P-1'").toString(),
              QStringLiteral("永豐紙業股份有限公司2"));

    locate(form, "P-2");
    // Not being cashed, P-2 gets as far as the payment question and then the usual one, and is
    // deleted after Yes to both.
    script.expectMessage(QStringLiteral("付款單DA0002轉入單確定刪除該筆資料.  Exit now?"), ui::Yes)
        .expectMessage(financetest::kDeleteQuestion, ui::Yes);
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHK_PAY WHERE CHK_ID = 'P-2'"), 0);
    session->exec("DELETE FROM CHKPCSH_DETAIL WHERE CHK_ID = 'P-1'");
    session->exec("DELETE FROM CHK_PAY WHERE CHK_ID = 'P-1'");
    EXPECT_EQ(script.pending(), 0);
}

// A cheque typed into the issued register makes its voucher from its voucher button: its contra
// account (the supplier's payable when none is named) against the notes payable, in its currency:
// a dollar cheque's lines keep its dollars and book their NT$ at its rate.
TEST_F(ChequeForms, AnIssuedChequesVoucherBooksItsContraAccountAgainstTheNotesPayable)
{
    // Called before the first voucher button is clicked: the loop below expects the voucher form
    // it asks for at the back of the list of forms.
    openAskedForms();
    // An empty contra account expects the debit on 2122, and an empty currency leaves the one that
    // follows from the account. The account is K1 unless a case names another, as V-4 does.
    const struct {
        const char *number, *contra, *money, *amount;
        QString debit, voucherMoney;
        const char* account = "K1";
    } cases[] = {
        {"V-1", "2151", "", "800", QStringLiteral("2151"), QStringLiteral("NTD")},
        {"V-2", "", "", "1200", QStringLiteral("2122"), QStringLiteral("NTD")},
        // US$100 at 30.5: the lines hold US$100 and book the NT$ 3,050 the cheque holds.
        {"V-3", "2151", "USD", "100", QStringLiteral("2151"), QStringLiteral("USD")},
        // Drawn on a dollar account, it is in dollars without the currency typed.
        {"V-4", "2151", "", "100", QStringLiteral("2151"), QStringLiteral("USD"), "KU"},
    };
    // Written as update or insert, so it also works if a KU account is there already.
    session->exec("UPDATE OR INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, MONEY_ID, BEFORE_AMT, NOW_AMT) VALUES "
                  "('KU', '美金戶', 'USD', 0, 0) MATCHING (ACNT_ID)");
    auto& form = open<finance::TFormChkPay>(56);
    DialogScript script;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        form.newButton->click();
        // The account goes in first because it can settle the currency: V-4 is in dollars merely
        // by being drawn on KU.
        type(form.bankAccountBox, QString::fromLatin1(c.account));
        QTest::keyClick(form.bankAccountBox, Qt::Key_Tab);
        type(form.chequeNumberBox, QString::fromLatin1(c.number));
        type(form.partyBox, QStringLiteral("S1"));
        QTest::keyClick(form.partyBox, Qt::Key_Tab);
        // An empty currency leaves the box alone instead of typing nothing into it, so V-4 really
        // tests the currency taken from its account.
        if (*c.money) {
            type(form.currencyBox, QString::fromLatin1(c.money));
            QTest::keyClick(form.currencyBox, Qt::Key_Tab);
        }
        type(child<widgets::DBEdit>(form, "DBEdit12"), QString::fromLatin1(c.amount));
        type(form.contraAccountBox, QString::fromLatin1(c.contra));
        QTest::keyClick(form.contraAccountBox, Qt::Key_Tab);
        form.saveButton->click();
        ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Browse);
        // The home amount is read from the stored cheque, so the voucher lines are compared with
        // what the cheque holds and not with a second calculation.
        const double local =
            value("SELECT CURR_AMT FROM CHK_PAY WHERE CHK_ID = ?", {QString::fromLatin1(c.number)}).toDouble();

        // The count is taken just before the click. Exactly one more form must open, or the last
        // form in the list would not be this cheque's voucher.
        const std::size_t before = forms.size();
        form.makeVoucherButton->click();
        ASSERT_EQ(forms.size(), before + 1);
        auto* v = dynamic_cast<finance::TFormAccountVoucher*>(forms.back().get());
        ASSERT_NE(v, nullptr);
        // The key goes to whatever has the focus, so the grid is focused first. F8 must leave the
        // voucher posted, which the Browse state shows, before its number is used in the queries.
        v->linesGrid->setFocus();
        testsupport::press(Qt::Key_F8);
        ASSERT_EQ(v->CDS_DataMaster->state(), data::DataSetState::Browse);
        const QString voucher = field(*v, "MASTERBILLID")->asString();
        // For V-3 this reads 借2151:USD100=3050 貸2121:USD100=3050, each line with its own currency
        // amount and then its home amount. Ordering by entry time puts the debit first. The first
        // arg call fills %1 to %3 in both halves and the second fills %4.
        EXPECT_EQ(testsupport::rowText(conn(),
                                       "SELECT LIST(CORD_NAME || ACCOUNT_ID || ':' || TRIM(MONEY_ID) || "
                                       "CAST(V_AMOUNT AS INTEGER) || '=' || CAST(AMOUNT AS INTEGER), ' ') "
                                       "FROM (SELECT * FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ? "
                                       "ORDER BY KEYINTIME)",
                                       {voucher}),
                  QStringLiteral("借%1:%2%3=%4 貸2121:%2%3=%4")
                      .arg(c.debit, c.voucherMoney, QLatin1String(c.amount))
                      .arg(qRound(local)));
        // The voucher's source is kind CP with the cheque number, so V-3 gives CPV-3USD. This is
        // the link by which the cheque form finds it.
        EXPECT_EQ(testsupport::rowText(conn(),
                                       "SELECT SOURCE_TYPE || SOURCE_ID || MONEY_ID FROM "
                                       "ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?",
                                       {voucher}),
                  QStringLiteral("CP%1%2").arg(QLatin1String(c.number), c.voucherMoney));
        // The cheque form is made active again after the voucher form, then located afresh so that
        // it reads the voucher just made.
        QApplication::setActiveWindow(&form);
        locate(form, QString::fromLatin1(c.number));
        EXPECT_EQ(form.Ed_AccBillID->text(), voucher);
    }
    // Both are 100 at 30.5, whether the dollars were typed as in V-3 or came from the account as
    // in V-4.
    EXPECT_EQ(value("SELECT CURR_AMT FROM CHK_PAY WHERE CHK_ID = 'V-3'").toDouble(), 3050);
    EXPECT_EQ(value("SELECT CURR_AMT FROM CHK_PAY WHERE CHK_ID = 'V-4'").toDouble(), 3050);
    EXPECT_EQ(script.pending(), 0);
    // The lines are removed first, because they are found through the voucher heads that the next
    // statement deletes.
    session->exec("DELETE FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID IN (SELECT MASTERBILLID FROM "
                  "ACCOUNTVOUCHER_MASTER WHERE SOURCE_TYPE = 'CP')");
    session->exec("DELETE FROM ACCOUNTVOUCHER_MASTER WHERE SOURCE_TYPE = 'CP'");
    session->exec("DELETE FROM CHK_PAY WHERE CHK_ID LIKE 'V-%'");
}

// Three cheques with different pasts: R-400 approved and in hand, R-401 collected and cashed,
// R-402 still in collection. A return keeps the state its cheque had, so that removing the return
// can restore it.
TEST_F(ChequeForms, ABouncedChequeIsReturnedOnceAndComesBackWhenTheReturnGoes)
{
    received("R-400", "0", "", "Y");
    received("R-401");
    session->exec("INSERT INTO CHKRAGT_DETAIL (MASTERBILLID, CHK_ID) VALUES ('G4', 'R-401')");
    session->exec("INSERT INTO CHKRCSH_DETAIL (MASTERBILLID, CHK_ID) VALUES ('L4', 'R-401')");
    received("R-402");
    session->exec("INSERT INTO CHKRAGT_DETAIL (MASTERBILLID, CHK_ID) VALUES ('G5', 'R-402')");
    auto& returns = open<finance::TFormChkRcvbk>(58);
    DialogScript script;

    returns.newButton->click();
    EXPECT_TRUE(returns.chequeNumberBox->hasFocus());
    // An unknown number and a cashed cheque are both refused as Tab leaves the box, and the number
    // is cleared so that the next one can be typed.
    const std::pair<QString, QString> refused[] = {
        {QStringLiteral("R-499"), QStringLiteral("支票號碼不存在..!")},
        {QStringLiteral("R-401"), QStringLiteral("支票已兌現請查明正確號碼..!")},
    };
    for (const auto& [number, message] : refused) {
        type(returns.chequeNumberBox, number);
        script.expectMessage(message);
        QTest::keyClick(returns.chequeNumberBox, Qt::Key_Tab);
        EXPECT_EQ(field(returns, "CHK_ID")->asString(), QString());
    }
    type(returns.chequeNumberBox, QStringLiteral("R-400"));
    QTest::keyClick(returns.chequeNumberBox, Qt::Key_Tab);
    // The row is the cheque's own, the handling employee the clerk's; the approval comes with it.
    const std::pair<const char*, QString> copied[] = {
        {"CORP_NAME", "大同商行"}, {"EXPDATE", "2026/03/01"}, {"AMT", "5000"},        {"CURR_AMT", "5000"},
        {"AGREE_YN", "Y"},         {"CHK_TYPE", "0"},         {"EMPLOYEE_ID", "A01"}, {"RCVDATE", "2026/01/05"}};
    // The copied state is 0, the one before the return. The register's own row changes only with
    // the save below.
    for (const auto& [name, expected] : copied)
        EXPECT_EQ(field(returns, name)->asString(), expected) << name;
    QCoreApplication::processEvents();
    testsupport::screenshot(&returns, QStringLiteral("chk_rcvbk"));
    returns.saveButton->click();
    EXPECT_EQ(stateOf("CHK_RCV", "R-400"), QStringLiteral("5"));
    // Checked here as well as at the end, because this return is deleted further down and the
    // closing check would no longer see it.
    EXPECT_BOOKS(conn());

    // Once only: a second return of the number is refused.
    returns.newButton->click();
    type(returns.chequeNumberBox, QStringLiteral("R-400"));
    // The number is refused because the cheque is already returned; the form stays on its new row,
    // which then takes R-402.
    script.expectMessage(QStringLiteral("支票已退票,不可重複退票..!"));
    QTest::keyClick(returns.chequeNumberBox, Qt::Key_Tab);
    // A cheque in collection is returned and keeps "1" in its return, which then stays as it is.
    type(returns.chequeNumberBox, QStringLiteral("R-402"));
    QTest::keyClick(returns.chequeNumberBox, Qt::Key_Tab);
    returns.saveButton->click();
    // The two rows differ on purpose: the register says returned, while the return keeps the 1
    // that R-402 had in collection.
    EXPECT_EQ(stateOf("CHK_RCV", "R-402"), QStringLiteral("5"));
    EXPECT_EQ(stateOf("CHK_RCVBK", "R-402"), QStringLiteral("1"));
    locate(returns, "R-402");
    // It is the 1 kept in the return that blocks both buttons. R-400, whose return holds 0, gets
    // past this check below.
    script.expectMessage(QStringLiteral("票據非庫存票,不可修改..!"));
    returns.editButton->click();
    script.expectMessage(QStringLiteral("票據非庫存票,不可刪除..!"));
    returns.deleteButton->click();

    // The approved return is not edited but deleted, and the cheque is in hand again.
    locate(returns, "R-400");
    script.expectMessage(QStringLiteral("◤R-400票號已覆核◢..!"));
    returns.editButton->click();
    // Approval stops the edit but not the delete here, unlike in the received register, where an
    // approved cheque cannot be deleted.
    script.expectMessage(QStringLiteral("確定刪除該筆資料.  Exit now?"), ui::Yes);
    returns.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHK_RCVBK WHERE CHK_ID = 'R-400'"), 0);
    // The cheque goes back to 0, the state its return had kept.
    EXPECT_EQ(stateOf("CHK_RCV", "R-400"), QStringLiteral("0"));
    // The trailing underscore is needed because register is a reserved word in C++.
    auto& register_ = open<finance::TFormChkRcv>(57);
    locate(register_, "R-402");
    EXPECT_EQ(checkedState(register_), QStringLiteral("退票"));
    // The return is deleted by plain SQL, without the form, and the cheque still goes back to 1:
    // the state is restored in the database and not by the form's delete.
    session->exec("DELETE FROM CHK_RCVBK WHERE CHK_ID = 'R-402'");
    EXPECT_EQ(stateOf("CHK_RCV", "R-402"), QStringLiteral("1"));
    EXPECT_EQ(script.pending(), 0);
}

// Sends two cheques to collection in one batch, then cashes one behind the form's back to see that
// neither a delete nor a second save undoes it.
TEST_F(ChequeForms, ACollectionBatchTakesChequesInHandAndKeepsThoseThatMovedOn)
{
    received("G-1");
    received("G-2");
    received("G-3", "0", "", "N");
    // Unequal amounts make the totals telling: 5000 and 700 give 5700.
    session->exec("UPDATE CHK_RCV SET AMT = 700, CURR_AMT = 700 WHERE CHK_ID = 'G-2'");
    auto& form = open<finance::TFormChkRagt>(67);
    DialogScript script;
    // The keys go to whichever widget has the focus, so the grid must be focused before the first
    // call. The two Returns must leave the cursor ready for the next number, as the second call
    // follows with nothing in between.
    const auto line = [&](const char* number) {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(number));
        press(Qt::Key_Return);
        press(Qt::Key_Return);
    };
    form.newButton->click();
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(field(form, "EMPLOYEE_NAME")->asString(), QStringLiteral("王出納"));
    // Copying is off while a new batch is being entered.
    EXPECT_FALSE(form.SBtnCopy->isEnabled());
    type(form.collectingAccountBox, QStringLiteral("K1"));
    QTest::keyClick(form.collectingAccountBox, Qt::Key_Tab);
    form.linesGrid->setFocus();
    QCoreApplication::processEvents();
    line("G-1");
    line("G-2");
    EXPECT_DOUBLE_EQ(field(form, "TOTAL_AMOUNT")->asFloat(), 5700);
    QCoreApplication::processEvents();
    // Its figures show their thousands, in the lines and the totals, as every amount does.
    const auto cell = [&](int row, const char* name) {
        // The column is found by its field name and not by a fixed position. Columns without a
        // field are passed over, and an unknown name gives an empty string, which fails the
        // comparison.
        for (int c = 0; c < form.linesGrid->dataModel()->columnCount(); ++c)
            if (const data::Field* f = form.linesGrid->dataModel()->fieldAt(c);
                f && f->fieldName() == QLatin1String(name))
                return form.linesGrid->model()->index(row, c).data().toString();
        return QString();
    };
    EXPECT_EQ(cell(0, "AMT") + " " + cell(0, "CURR_AMT"), QStringLiteral("5,000 5,000"));
    EXPECT_EQ(child<QLineEdit>(form, "PanelTotals1_TOTAL_AMOUNT")->text(), QStringLiteral("5,700"));
    EXPECT_EQ(child<QLineEdit>(form, "PanelTotals1_TOTAL_CURRAMT")->text(), QStringLiteral("5,700"));
    testsupport::screenshot(&form, QStringLiteral("chk_ragt"));
    form.saveButton->click();
    // Read after the save and kept, since the later queries look for this batch by its number.
    const QString number = field(form, "MASTERBILLID")->asString();
    // Each cheque shows state 1 joined to K1, the collecting account typed in the batch head: the
    // save has written both to the cheques.
    EXPECT_EQ(testsupport::rowText(conn(), "SELECT LIST(CHK_TYPE || TRNACNT_ID, ' ') FROM (SELECT * FROM CHK_RCV WHERE "
                                           "CHK_ID IN ('G-1', 'G-2') ORDER BY CHK_ID)"),
              QStringLiteral("1K1 1K1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHKRAGT_DETAIL WHERE MASTERBILLID = ?", {number}), 2);

    // G-1 is cashed meanwhile; deleting the batch is refused, a re-save leaves it cashed.
    session->exec("INSERT INTO CHKRCSH_DETAIL (MASTERBILLID, CHK_ID) VALUES ('L-G', 'G-1')");
    // The cashed line is found before anything is asked, so the refusal comes without the delete
    // question.
    script.expectMessage(QStringLiteral("託收單中已有兌現票據, 不可任意刪除..!"));
    form.deleteButton->click();
    // The batch that cannot be deleted can still be edited, which is what puts G-1 at risk of
    // being set back.
    form.editButton->click();
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Edit);
    type(child<widgets::DBEdit>(form, "DBEdit5"), QStringLiteral("再存"));
    form.saveButton->click();
    // Saving the batch again must not write 1 over the 2 of the cashed cheque, while G-2 stays in
    // collection.
    EXPECT_EQ(stateOf("CHK_RCV", "G-1"), QStringLiteral("2"));
    EXPECT_EQ(stateOf("CHK_RCV", "G-2"), QStringLiteral("1"));
    // With the cashing line gone nothing holds the batch, and deleting it brings G-1 back in hand.
    session->exec("DELETE FROM CHKRCSH_DETAIL WHERE CHK_ID = 'G-1'");
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHKRAGT_MASTER WHERE MASTERBILLID = ?", {number}), 0);
    EXPECT_EQ(stateOf("CHK_RCV", "G-1"), QStringLiteral("0"));
    EXPECT_EQ(script.pending(), 0);
}

// Prints a cheque with a small stub program put in place of the printing one, then reads from the
// stub's log which arguments the form handed over.
TEST_F(ChequeForms, EveryRegisterPrintsTheChequesOwnNumber)
{
    const QString dir = session->dir();
    // An old log is removed first, or the wait below could end on what an earlier run had written.
    QFile::remove(dir + QStringLiteral("/morrowick.log"));
    QFile::copy(QStringLiteral(TOOLSTUB_PATH), dir + QStringLiteral("/morrowick"));
    // The copy has to be executable by its owner, or the form could not start it.
    QFile::setPermissions(dir + QStringLiteral("/morrowick"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    received("R-500");
    // A clerk who may see costs: the printer is given the form and the number alone.
    core::iLoginSeek_cost = 1;
    auto& form = open<finance::TFormChkRcv>(57);
    locate(form, "R-500");
    form.SBtnPrint->click();
    QStringList log;
    // The log may be written after the click has returned, so it is looked for every 50 ms, for up
    // to ten seconds, until it holds a line.
    for (QDeadlineTimer deadline(10000); log.isEmpty() && !deadline.hasExpired(); QThread::msleep(50)) {
        QFile f(dir + QStringLiteral("/morrowick.log"));
        if (f.open(QIODevice::ReadOnly))
            log = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // With no log in time, value(0) gives an empty string, so the test fails on the comparison
    // instead of reading past the end of the list.
    EXPECT_EQ(log.value(0), QStringLiteral("[\"FormChkRcv\",\"R-500\"]"));
    // Takes the stub away so that a later print does not start it.
    QFile::remove(dir + QStringLiteral("/morrowick"));
}

} // namespace

// A stored cheque keeps its number when the next-number button is clicked during an edit. It could
// otherwise become 049, the next page of the book, while the cashing line still names 048.
TEST_F(ChequeForms, TakingANumberWhileEditingAStoredChequeLeavesItsNumber)
{
    session->exec("INSERT INTO CHK_PAY (CHK_ID, ACNT_ID, CHK_TYPE, AGREE_YN, AMT, KEYINTIME) VALUES ('AB12345048', "
                  "'K1', '0', 'N', 10, '2026010100000001')");
    // The cashing line refers to the cheque by its number, so a changed number would show up in
    // the books check at the end.
    session->exec("INSERT INTO CHKPCSH_DETAIL (MASTERBILLID, CHK_ID) VALUES ('J9', 'AB12345048')");
    auto& form = open<finance::TFormChkPay>(56);
    DialogScript script;
    locate(form, "AB12345048");
    form.editButton->click();
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Edit);
    form.nextNumberButton->click();
    EXPECT_EQ(field(form, "CHK_ID")->asString(), QStringLiteral("AB12345048"));
    form.saveButton->click();
    // One number in the list proves two things: the cheque was not renumbered, and the save did
    // not add a second one.
    EXPECT_EQ(testsupport::rowText(conn(), "SELECT LIST(CHK_ID, ' ') FROM CHK_PAY WHERE ACNT_ID = 'K1'"),
              QStringLiteral("AB12345048"));
    EXPECT_BOOKS(conn());
}

// Follows the boxes a form fills by itself, namely the approval, the party name and the rate,
// through new rows, moves between records, cancels and copies.
TEST_F(ChequeForms, TheApprovalBoxAndTheBoxesFilledFromATypedCodeFollowTheRecord)
{
    DialogScript script;
    // A second account with a book of its own, whose first number is QQ77 and 101, seven
    // characters in all, so the test does not depend on which K1 pages are used.
    session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, ACNT_NO, BANK_NAME, NOW_AMT, PAGE_LEADCODE, "
                  "PAGE_INICODE, PAGE_ENDCODE, PAGE_LENGTH) VALUES ('K6', '臺銀乙存', '012-999', '臺灣銀行', 0, "
                  "'QQ77', '101', '109', 7)");
    auto& issued = open<finance::TFormChkPay>(56);
    // The buttons are pressed with mouse events rather than by calling click, to go the way a
    // clerk's mouse does while a box is still being typed in.
    QTest::mouseClick(issued.newButton, Qt::LeftButton);
    EXPECT_EQ(issued.Edit_Agree->text(), QStringLiteral("N"));
    type(issued.bankAccountBox, QStringLiteral("K6"));
    QTest::keyClick(issued.bankAccountBox, Qt::Key_Tab);
    // A code still being typed when "取號" is clicked is taken, with what follows from it.
    type(issued.partyBox, QStringLiteral("S1"));
    // No Tab was sent after S1, so only this click can make the form take the code and fill in the
    // supplier's name.
    QTest::mouseClick(issued.nextNumberButton, Qt::LeftButton);
    EXPECT_EQ(child<widgets::DBEdit>(issued, "DBEdit4")->text(), QStringLiteral("永豐紙業"));
    type(issued.currencyBox, QStringLiteral("USD"));
    QTest::mouseClick(issued.nextNumberButton, Qt::LeftButton);
    EXPECT_EQ(child<widgets::DBEdit>(issued, "DBEdit11")->text(), QStringLiteral("30.5"));
    // Two clicks on the button still give the first page: nothing was saved in between, so 101 has
    // not been used up.
    EXPECT_EQ(field(issued, "CHK_ID")->asString(), QStringLiteral("QQ77101"));
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    QTest::mouseClick(issued.cancelButton, Qt::LeftButton);

    received("R-600");
    received("R-601", "0", "", "Y");
    auto& form = open<finance::TFormChkRcv>(57);
    locate(form, "R-600");
    EXPECT_EQ(form.Edit_Agree->text(), QStringLiteral("N"));
    QTest::mouseClick(form.SBtnAgree, Qt::LeftButton);
    EXPECT_EQ(form.Edit_Agree->text(), QStringLiteral("Y"));
    // Away and back: the box shows the stored flag, not the one the list was read with.
    const bool down = form.CDS_DataMaster->recNo() < form.CDS_DataMaster->recordCount();
    // Steps to a neighbour and back. On the last record there is no next one, so the two buttons
    // are used in the opposite order.
    QTest::mouseClick(down ? form.nextButton : form.priorButton, Qt::LeftButton);
    QTest::mouseClick(down ? form.priorButton : form.nextButton, Qt::LeftButton);
    // Makes sure the two steps ended on the same cheque; otherwise the flag checked next would
    // belong to another one.
    ASSERT_EQ(field(form, "CHK_ID")->asString(), QStringLiteral("R-600"));
    EXPECT_EQ(form.Edit_Agree->text(), QStringLiteral("Y"));
    QTest::mouseClick(form.newButton, Qt::LeftButton);
    // A new cheque starts unapproved, so the Y of the record left behind must not linger in the
    // box.
    EXPECT_EQ(form.Edit_Agree->text(), QStringLiteral("N"));
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    QTest::mouseClick(form.cancelButton, Qt::LeftButton);
    // Compared with the field and not with a fixed letter, so it holds for whichever record the
    // cancel returns to.
    EXPECT_EQ(form.Edit_Agree->text(), field(form, "AGREE_YN")->asString());

    // A return shows the approval of the cheque it copies.
    auto& returns = open<finance::TFormChkRcvbk>(58);
    QTest::mouseClick(returns.newButton, Qt::LeftButton);
    type(returns.chequeNumberBox, QStringLiteral("R-601"));
    QTest::keyClick(returns.chequeNumberBox, Qt::Key_Tab);
    // Y can only have come from R-601, since the box of a new row would otherwise show the
    // default.
    EXPECT_EQ(returns.Edit_Agree->text(), QStringLiteral("Y"));
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    QTest::mouseClick(returns.cancelButton, Qt::LeftButton);
    // The return was cancelled and left no row, so only the two received cheques have to be
    // removed.
    session->exec("DELETE FROM CHK_RCV WHERE CHK_ID IN ('R-600', 'R-601')");
    EXPECT_EQ(script.pending(), 0);
}

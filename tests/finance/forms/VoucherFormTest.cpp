// The journal voucher entered by keys: sides by digits, accounts, amounts in the voucher's
// currency, line insertion; balance refused or saved with its hidden cash line; approval, locks
// and delete. Every test ends with the books check.
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "finance/FrmAccountVoucher.h"
#include "finance/forms/FinanceForms.h"
#include "platform/data/MasterDetail.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "support/Clerk.h"

#include <QDate>
#include <QFormLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabBar>
#include <QToolButton>

namespace {

using testsupport::press;

using financetest::FinanceForms;

// Fixture for tests that drive the voucher form through keys, clicks and its data sets, then
// compare the form with the stored rows. The ledger's decimals live in the global
// core::iAccount_amtdot, so the fixture saves it before each test and puts it back afterwards; a
// test may change it freely in between.
class VoucherForm : public FinanceForms {
  protected:
    // Adds the rows these tests rely on by value: clerk A01, whose name a new voucher shows, USD
    // at a rate of 30, and the names of voucher types 1 and 2. The base set-up has to come first,
    // because the inserts go through session, which this class does not create itself.
    static void SetUpTestSuite()
    {
        FinanceForms::SetUpTestSuite();
        session->exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王會計', 'Y')");
        session->exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 30)");
        session->exec("INSERT INTO ACCOUNTS_TYPE (TYPE_NO, TYPE_NAME) VALUES ('1', '現金收入傳票')");
        session->exec("INSERT INTO ACCOUNTS_TYPE (TYPE_NO, TYPE_NAME) VALUES ('2', '現金支出傳票')");
    }
    void SetUp() override
    {
        // Saved before it is overwritten: once the next line has run, the value found here exists
        // only in this member.
        decimals = core::iAccount_amtdot;
        core::iAccount_amtdot = 0; // as a new database ships
    }
    void TearDown() override
    {
        // Put back before the base tears down, so that code runs with the decimals found at
        // set-up. GoogleTest calls TearDown after a failed ASSERT too, so a test that changes the
        // global needs no clean-up of its own.
        core::iAccount_amtdot = decimals;
        FinanceForms::TearDown();
    }

    // 66 is the number under which the rights table knows this form: the browse-right test below
    // changes S_BROWSE and S_INSERT for ITEM_NO = 66, and the refusal message names the same
    // number.
    finance::TFormAccountVoucher& voucher() { return open<finance::TFormAccountVoucher>(66); }

    static void typeHere(const QString& text)
    {
        // The focused widget is looked up once and receives the whole text. That suits a cell
        // whose editor is already open; where the first key opens the editor, later keys need a
        // fresh lookup. An empty text sends no key. The ASSERT below leaves only this helper, and
        // the calling test goes on.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, text);
    }
    /// One line by keys from its side cell: side digit, account, amount, remark, department.
    static void line(const char* side, const char* account, const char* amount)
    {
        // An empty string types nothing but still gets its Enter, so the cell keeps what the form
        // put there. line("1", "5101", "100") sends 1, Enter, 5101, Enter, 100 and three Enters;
        // the last of them leaves the department cell, which posts the line and starts the next
        // one when it was the last.
        for (const char* cell : {side, account, amount, "", ""}) {
            if (*cell)
                typeHere(QString::fromLatin1(cell));
            press(Qt::Key_Return);
        }
    }
    static QString stored(const QString& sql, const QString& number)
    {
        // The SQL needs a single placeholder, since the voucher number is the only value bound.
        // The result is one row as text, which is why the queries below join their columns or
        // lines into one string.
        return testsupport::rowText(conn(), sql, {number});
    }
    /// The text a line's cell shows in the grid.
    static QString shown(finance::TFormAccountVoucher& f, int row, const char* fieldName)
    {
        // The column is found by its field name rather than by a fixed position, so the check does
        // not depend on the order of the grid's columns. A column may have no field, hence the
        // null test. DisplayRole gives the formatted text, such as 100.00, not the number behind
        // it.
        const widgets::DataSetModel* m = f.linesGrid->dataModel();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->fieldAt(c) && m->fieldAt(c)->fieldName() == QLatin1String(fieldName))
                return m->data(m->index(row, c), Qt::DisplayRole).toString();
        // A non-fatal failure is used because ASSERT macros can't be used in a function that
        // returns a value. The caller then gets an empty text, which matches none of the amounts
        // the tests expect.
        ADD_FAILURE() << "no column " << fieldName;
        return {};
    }
    /// A new voucher of a type, its lines' grid focused.
    void start(finance::TFormAccountVoucher& f, const QString& type)
    {
        // F5 must reach a form that is not already editing; the state check confirms that a new
        // voucher was begun before its type is set. The type goes in through the field, so it
        // doesn't depend on the wording in the type box.
        press(Qt::Key_F5);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        field(f, "BILL_TYPE")->setAsString(type);
        f.linesGrid->setFocus();
        // Work queued by the focus change has to run before keys are sent, or they could go to the
        // wrong widget. The second pass gives events queued during the first their turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The value of core::iAccount_amtdot found by SetUp, held for TearDown.
    int decimals = 0;
};

TEST_F(VoucherForm, ATransferVoucherBalancesOrIsRefused)
{
    core::iAccount_amtdot = 2; // half a unit apart is a difference at cents
    // Expected messages are queued on the script before the key or click that raises them. A
    // pending() of 0 at the end shows that each one was really raised, so a message that never
    // came fails the test as well.
    testsupport::DialogScript script;
    auto& f = voucher();
    press(Qt::Key_F5);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    // What a new voucher holds before the clerk types anything: transfer type 0, the head office,
    // local currency, the clerk's own name from the employee row added by the fixture, and class
    // 9.
    EXPECT_EQ(field(f, "BILL_TYPE")->asString(), "0");
    EXPECT_EQ(field(f, "DEPART_NAME")->asString(), QStringLiteral("總公司"));
    EXPECT_EQ(field(f, "MONEY_ID")->asString(), "NTD");
    EXPECT_EQ(field(f, "EMPLOYEE_NAME")->asString(), QStringLiteral("王會計"));
    EXPECT_EQ(field(f, "ACC_CLASS")->asString(), "9");
    f.linesGrid->setFocus();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    line("1", "5101", "100");
    line("2", "4101", "99.5");
    EXPECT_EQ(f.CDS_DataSub->recordCount(), 3); // the walk started the next line
    EXPECT_DOUBLE_EQ(field(f, "D_TAMT")->asFloat(), 100);
    EXPECT_DOUBLE_EQ(field(f, "C_TAMT")->asFloat(), 99.5);
    // The message gives the totals without trailing zeros, 99.5 and not 99.50, even at two
    // decimals.
    script.expectMessage(QStringLiteral("借100貸99.5不平衡，請檢查金額 ."));
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    // The balance is checked before a number is drawn, so a refusal leaves no gap in the
    // numbering. The count of 0 here and the 0001 below both need a database in which no voucher
    // has been numbered yet; later tests compare with counts taken at their start instead.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_NUM"), 0) << "a refused voucher draws no number";

    // setRecNo counts from 1, so this is the credit line, raised from 99.5 to 100. RowScope, used
    // further down, counts rows from 0. The blank third line is left as it is, and saving drops
    // it.
    f.CDS_DataSub->setRecNo(2);
    f.CDS_DataSub->edit();
    f.CDS_DataSub->fieldByName("V_AMOUNT")->setAsFloat(100);
    f.CDS_DataSub->post();
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(f, "MASTERBILLID")->asString();
    // A voucher number is CA, the day as eight digits and a running number of four digits.
    EXPECT_EQ(number, "CA" + QDate::currentDate().toString("yyyyMMdd") + "0001");
    // Each line reads as item number, side digit, side name, account, then debit/credit/R_AMOUNT.
    // So 11借5101:100/0/100 is item 1, side 1, 借, account 5101, with 100 in debit. The credit to
    // 4101 also has a positive R_AMOUNT. The inner select sorts by KEYINTIME because LIST itself
    // promises no order.
    EXPECT_EQ(
        stored("SELECT LIST(CAST(ITEM_NO AS INTEGER) || CORD_NO || CORD_NAME || ACCOUNT_ID || ':' || "
               "CAST(D_AMT AS INTEGER) || '/' || CAST(C_AMT AS INTEGER) || '/' || CAST(R_AMOUNT AS INTEGER), ' ') "
               "FROM (SELECT * FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ? ORDER BY KEYINTIME)",
               number),
        QStringLiteral("11借5101:100/0/100 22貸4101:0/100/100"));
    // CODE1 = 'Y' marks the cash line that the form adds to cash vouchers. A transfer voucher
    // carries both of its sides itself and must not get one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ? AND CODE1 = 'Y'", {number}), 0);
    EXPECT_EQ(script.pending(), 0);
}

// A voucher is its lines that name an account: a line with neither account nor amount is dropped, one
// with an amount and no account is refused naming it, and a voucher left with no line is refused;
// nothing is stored and no number drawn.
TEST_F(VoucherForm, AVoucherNeedsALineWithAnAccountAndAnAmountNeedsItsAccount)
{
    const struct {
        const char* account;
        const char* amount;
        QString told;
    } cases[] = {
        {"", "", QStringLiteral("傳票至少要有一筆輸入「科目代號」的分錄..!")},
        {"", "100", QStringLiteral("第 1 筆分錄的「科目代號」不可空白..!")},
    };
    // Taken before the first case, because the database may already hold vouchers. Each refusal
    // must leave both counts where they started.
    const int vouchers = count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_MASTER");
    const int numbers = count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_NUM");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        testsupport::DialogScript script;
        auto& f = voucher();
        start(f, "0");
        // With an empty account, line() just presses Enter through that cell, so a missing account
        // does not stop the entry. No message is queued until afterwards: the refusal belongs to
        // F8, not to the typing.
        line("1", c.account, c.amount);
        script.expectMessage(c.told);
        press(Qt::Key_F8);
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_MASTER"), vouchers);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_NUM"), numbers);
        // The voucher is still in Insert after the refusal, so cancelling asks for confirmation.
        // The Yes ends the edit before the next case opens its form.
        script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
        f.cancelButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
}

// The footer's totals follow an amount as it is typed, before its line is posted.
TEST_F(VoucherForm, TheTotalsFollowATypedAmountBeforeItsLineIsPosted)
{
    testsupport::DialogScript script;
    auto& f = voucher();
    start(f, "0");
    // Three cells only, leaving the focus in the remark with the line unposted. line() would not
    // do here, since its remaining Enters post the line and the totals would then no longer prove
    // anything about an open one.
    for (const char* cell : {"1", "5101", "100"}) {
        typeHere(QString::fromLatin1(cell));
        press(Qt::Key_Return);
    }
    ASSERT_TRUE(f.CDS_DataSub->isEditing());
    EXPECT_DOUBLE_EQ(field(f, "D_TAMT")->asFloat(), 100);
    // One column to the left of the remark is the amount just typed.
    f.linesGrid->setCurrentIndex(f.linesGrid->currentIndex().siblingAtColumn(f.linesGrid->currentIndex().column() - 1));
    for (const char c : {'2', '5', '0'}) // the first key opens the cell's editor, the others go into it
        QTest::keyClick(QApplication::focusWidget(), c);
    // The typed 250 replaces the 100 instead of being appended to it, and the total must drop the
    // old amount: 250, not 350. The line has still not been posted by the test.
    press(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(field(f, "D_TAMT")->asFloat(), 250);
    script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

// A typed amount is stored as the line shows it, at the ledger's decimals, and the voucher balances
// by its stored amounts only: at whole numbers 99.5 is a whole 100, at cents it is half a unit short.
TEST_F(VoucherForm, LinesAreStoredAsTheyShowAndBalanceByWhatIsStored)
{
    // One voucher with a debit to 5101 and a credit to 4101. At 0 decimals 100.4 becomes 100, and
    // at 2 decimals 100.004 and 99.995 both become 100.00, so those vouchers balance. 99.5, 99.995
    // and 99.99995 lie on the half at their decimals and must round up. Every case that saves
    // comes to 100 on both sides, which the queries below rely on.
    struct Case {
        int decimals;
        const char *debit, *credit; // typed
        const char *shownDebit, *shownCredit;
        // The message expected at F8, or null when the voucher must be saved. It shows amounts
        // without trailing zeros, so a cell showing 99.50 appears as 99.5.
        const char* refusal; // none: saved
    } cases[] = {
        {0, "100", "99.5", "100", "100", nullptr},
        {0, "100.4", "100", "100", "100", nullptr},
        {0, "100", "99.6", "100", "100", nullptr},
        {0, "100", "98", "100", "98", "借100貸98不平衡，請檢查金額 ."},
        {2, "100", "99.5", "100.00", "99.50", "借100貸99.5不平衡，請檢查金額 ."},
        {2, "100.004", "99.995", "100.00", "100.00", nullptr},
        {4, "100", "99.99995", "100.0000", "100.0000", nullptr},
        {4, "100", "99.9999", "100.0000", "99.9999", "借100貸99.9999不平衡，請檢查金額 ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 decimals, %2 against %3").arg(c.decimals).arg(c.debit, c.credit).toStdString());
        // Set before the form is opened, so opening, typing and saving all work at the same
        // decimals.
        core::iAccount_amtdot = c.decimals;
        testsupport::DialogScript script;
        auto& f = voucher();
        start(f, "0");
        line("1", "5101", c.debit);
        line("2", "4101", c.credit);
        // Rows count from 0 here. The texts are compared before F8, so the rounding must already
        // show in the grid and not appear only on saving.
        EXPECT_EQ(shown(f, 0, "V_AMOUNT"), QLatin1String(c.shownDebit));
        EXPECT_EQ(shown(f, 1, "V_AMOUNT"), QLatin1String(c.shownCredit));
        if (c.refusal) {
            script.expectMessage(QString::fromUtf8(c.refusal));
            press(Qt::Key_F8);
            EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
            script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
            f.cancelButton->click();
        } else {
            press(Qt::Key_F8);
            ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
            const QString number = field(f, "MASTERBILLID")->asString();
            // The header's totals and the sums of the lines are read separately, so a header
            // rounded apart from its lines is caught. The comparison is exact: at four decimals, a
            // 99.99995 stored as typed would fail.
            for (const char* sql : {"SELECT D_TAMT FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?",
                                    "SELECT C_TAMT FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?",
                                    "SELECT SUM(D_AMT) FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?",
                                    "SELECT SUM(C_AMT) FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?"})
                EXPECT_EQ(value(QString::fromLatin1(sql), {number}).toDouble(), 100) << sql;
        }
        EXPECT_EQ(script.pending(), 0);
        // Drops this case's form so that the next case opens a new one under its own decimals. The
        // reference f must not be used after this.
        forms.clear();
    }
}

TEST_F(VoucherForm, CashVouchersAreSavedWithTheirHiddenCashLine)
{
    testsupport::DialogScript script;
    auto& f = voucher();
    // Type 2 is a cash payment: the clerk enters just the debits, and the form supplies the credit
    // to cash.
    start(f, "2");
    line("2", "5101", "300"); // a payment's lines are all debits, whatever is typed
    line("", "5103", "200");
    // Both totals are already 300 + 200 = 500, although no credit line stands in the grid. The
    // cash side is counted while the voucher is typed, before its line is stored.
    EXPECT_DOUBLE_EQ(field(f, "D_TAMT")->asFloat(), 500);
    EXPECT_DOUBLE_EQ(field(f, "C_TAMT")->asFloat(), 500);
    QCoreApplication::processEvents();
    testsupport::screenshot(&f, QStringLiteral("voucher"));
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString payment = field(f, "MASTERBILLID")->asString();
    // Reads the hidden line alone, through its CODE1 mark, as
    // item/side/account/debit/credit/R_AMOUNT. The same query serves the receipt at the end of the
    // test.
    const QString cash = "SELECT CAST(ITEM_NO AS INTEGER) || '/' || CORD_NAME || '/' || ACCOUNT_ID || '/' || "
                         "CAST(D_AMT AS INTEGER) || '/' || CAST(C_AMT AS INTEGER) || '/' || CAST(R_AMOUNT AS INTEGER) "
                         "FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ? AND CODE1 = 'Y'";
    // The cash line takes item number 3, after the two typed lines, and credits 1111 with their
    // sum of 500. R_AMOUNT is -500 here, while a debit to the same account in the receipt below
    // gives +100: it carries the sign of the change to the account.
    EXPECT_EQ(stored(cash, payment), QStringLiteral("3/貸/1111/0/500/-500"));
    // Two rows also shows that the blank line begun by the last Enter is gone after saving.
    EXPECT_EQ(f.CDS_DataSub->recordCount(), 2) << "the grid never shows the cash line";
    EXPECT_EQ(
        stored("SELECT LIST(CORD_NAME, '') FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ? AND CODE1 = ''", payment),
        QStringLiteral("借借"));

    // Saved again: one cash line still.
    press(Qt::Key_F7);
    // Saving an edited voucher has to replace the cash line made the first time. Adding another
    // would count the cash twice, and the grid would not show it.
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit);
    press(Qt::Key_F8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ? AND CODE1 = 'Y'", {payment}), 1);

    start(f, "1");
    line("1", "4101", "100");
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    // A receipt mirrors the payment: cash is debited, and its line has item number 0, ahead of the
    // typed lines, instead of following them.
    EXPECT_EQ(stored(cash, field(f, "MASTERBILLID")->asString()), QStringLiteral("0/借/1111/100/0/100"));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(VoucherForm, LinesFollowTheCurrencyAndInsertedLinesKeepTheirPlace)
{
    testsupport::DialogScript script;
    auto& f = voucher();
    start(f, "0");
    field(f, "MONEY_ID")->setAsString("USD");
    // Choosing the currency brings in its rate from the currency list, where the fixture put USD
    // at 30.
    EXPECT_EQ(field(f, "MONEY_RATE")->asFloat(), 30);
    f.linesGrid->setFocus();
    QCoreApplication::processEvents();
    line("1", "1113", "10");
    line("2", "2151", "10");
    // Moves from the blank line back to the first one. Its 10 dollars are booked as 10 x 30 = 300,
    // and the totals are in booked money, not in the voucher's currency.
    f.CDS_DataSub->setRecNo(1);
    EXPECT_DOUBLE_EQ(f.CDS_DataSub->fieldByName("AMOUNT")->asFloat(), 300);
    EXPECT_DOUBLE_EQ(field(f, "D_TAMT")->asFloat(), 300);
    // Changing the currency books the lines again that are already there: the amount typed stays
    // 10, and at the local rate AMOUNT falls from 300 to 10. The credit total shows that lines
    // other than the current one follow too.
    field(f, "MONEY_ID")->setAsString("NTD");
    EXPECT_DOUBLE_EQ(f.CDS_DataSub->fieldByName("AMOUNT")->asFloat(), 10);
    EXPECT_DOUBLE_EQ(field(f, "C_TAMT")->asFloat(), 10);

    // Three lines inserted before the same line stand before it, in the order they were made.
    if (f.CDS_DataSub->isEditing())
        f.CDS_DataSub->cancel();
    // The insert button puts the new line before the current one, which afterwards is the new line
    // itself, so 2151 must be located again each time. The lines go from 1113 2151 to 1113 5101
    // 2151, then 1113 5101 5102 2151, and so on.
    for (const char* account : {"5101", "5102", "5103"}) {
        ASSERT_TRUE(f.CDS_DataSub->locate(QStringLiteral("ACCOUNT_ID"), QStringLiteral("2151")));
        f.insertLineButton->click();
        f.CDS_DataSub->fieldByName("ACCOUNT_ID")->setAsString(QString::fromLatin1(account));
        f.CDS_DataSub->post();
    }
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(f, "MASTERBILLID")->asString();
    EXPECT_EQ(
        stored("SELECT LIST(ACCOUNT_ID, ' ') FROM (SELECT ACCOUNT_ID FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ? "
               "ORDER BY KEYINTIME)",
               number),
        QStringLiteral("1113 5101 5102 5103 2151"));
    // KEYINTIME is what keeps the lines in order once stored, so an inserted line needs a key of
    // its own between its neighbours. Two equal keys would leave the order of those lines open
    // when they are read back.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT KEYINTIME) FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?", {number}), 5);
    EXPECT_EQ(script.pending(), 0);
}

// 插入細項 clicked while the clerk is in the header leaves the keys in the new line's first cell:
// the line typed there stands where it was inserted.
TEST_F(VoucherForm, InsertingALineFromTheHeaderTypesIntoIt)
{
    testsupport::DialogScript script;
    auto& f = voucher();
    start(f, "0");
    line("1", "1113", "10");
    line("2", "2151", "10");
    if (f.CDS_DataSub->isEditing())
        f.CDS_DataSub->cancel();
    ASSERT_TRUE(f.CDS_DataSub->locate(QStringLiteral("ACCOUNT_ID"), QStringLiteral("2151")));
    // Puts the focus outside the grid while the data set stays on 2151. The button is then clicked
    // with the mouse, since where the focus goes after a real click is the point of the test.
    f.currencyBox->setFocus();
    testsupport::click(f.insertLineButton);
    // The focus is on the grid itself, with no cell editor open yet; the first key typed opens
    // one.
    ASSERT_EQ(QApplication::focusWidget(), f.linesGrid);
    line("1", "5101", "5");
    f.CDS_DataSub->checkBrowseMode();
    QStringList accounts;
    data::forEachRow(*f.CDS_DataSub, [&] { accounts << f.CDS_DataSub->fieldByName("ACCOUNT_ID")->asString(); });
    // Only the first three accounts are compared, so a blank line begun after them by the last
    // Enter does not matter.
    EXPECT_EQ(accounts.mid(0, 3), QStringList({"1113", "5101", "2151"}));
    script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

/// Answers the next search dialog with the rows whose `field` is one of `values`; `headings`, when
/// given, receives the titles its grid shows.
void pickRows(testsupport::DialogScript& script, const QString& field, const QStringList& values,
              QStringList* headings = nullptr)
{
    // The handler runs later, when the dialog opens, so field and values are captured by value.
    // headings is captured as a pointer, and what it points to must still exist then. The cast
    // relies on the dialog being the class named here.
    script.expectDialog("TFormSearchData", [field, values, headings](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        for (int c = 0; headings && c < d.resultGrid->model()->columnCount(); ++c)
            *headings << d.resultGrid->model()->headerData(c, Qt::Horizontal).toString();
        data::ClientDataSet* set = d.resultGrid->dataModel()->dataSet();
        for (const QString& v : values)
            for (int i = 0; i < set->recordCount(); ++i) {
                // Puts the data set on row i for the length of this block, so that fieldByName
                // reads that row. The grid and the set are taken to have the same row order, as i
                // also picks the grid's row.
                data::ClientDataSet::RowScope row(*set, i);
                if (set->fieldByName(field)->asString() == v)
                    d.resultGrid->setCurrentIndex(d.resultGrid->model()->index(i, 0));
            }
        // One row is picked by standing on it; several by marking them.
        if (values.size() == 1)
            d.resultGrid->clearSelection();
        // The button is clicked through its own method, so this helper does not test the mouse;
        // clickRows does.
        d.BTCMDOK->click();
        return d.result();
    });
}

/// Answers the next search dialog by clicking the rows whose `field` is one of `values`, in that
/// order, then its OK button.
void clickRows(testsupport::DialogScript& script, const QString& field, const QStringList& values)
{
    // Differs from pickRows in using real mouse clicks for both the rows and the button. The outer
    // loop runs over the values, so the rows are clicked in the order the caller gives and not in
    // the order of the list, which lets a test check that the picking order is kept.
    script.expectDialog("TFormSearchData", [field, values](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        data::ClientDataSet* set = d.resultGrid->dataModel()->dataSet();
        // Starts with nothing marked, so a row selected when the dialog opened is not returned
        // along with the clicked ones.
        d.resultGrid->clearSelection();
        for (const QString& v : values)
            for (int i = 0; i < set->recordCount(); ++i) {
                data::ClientDataSet::RowScope row(*set, i);
                if (set->fieldByName(field)->asString() != v)
                    continue;
                // visualRect is in the viewport's coordinates, which is why the click goes to the
                // viewport and not to the grid. The row has to be scrolled into view, or the click
                // would miss it.
                const QRect cell = d.resultGrid->visualRect(d.resultGrid->model()->index(i, 0));
                QTest::mouseClick(d.resultGrid->viewport(), Qt::LeftButton, {}, cell.center());
            }
        QTest::mouseClick(d.BTCMDOK, Qt::LeftButton);
        return d.result();
    });
}

TEST_F(VoucherForm, SeveralAccountsPickedAreALineEach)
{
    testsupport::DialogScript script;
    auto& f = voucher();
    start(f, "0");
    typeHere("1");
    press(Qt::Key_Return);
    // The accounts are clicked out of numerical order on purpose: 5103, 1113, 5101 must come back
    // as lines in that same order.
    clickRows(script, "ACCOUNT_ID", {"5103", "1113", "5101"});
    press(Qt::Key_F4);
    EXPECT_EQ(script.pending(), 0);
    // Posts the line still being edited, if there is one, so that the rows read below are
    // complete.
    if (f.CDS_DataSub->isEditing())
        f.CDS_DataSub->post();
    QStringList lines;
    for (int r = 0; r < f.CDS_DataSub->recordCount(); ++r) {
        data::ClientDataSet::RowScope at(*f.CDS_DataSub, r);
        lines << f.CDS_DataSub->fieldByName("ACCOUNT_ID")->asString() + ' ' +
                     f.CDS_DataSub->fieldByName("ACCOUNT_NAME")->asString();
    }
    // The line picked from takes the first account: no blank line stays among them.
    EXPECT_EQ(lines, QStringList({QStringLiteral("5103 銷貨成本"), QStringLiteral("1113 銀行存款"),
                                  QStringLiteral("5101 進貨")}));
    // The grid's own row count is checked beside the data set's rows, so a blank line showing only
    // in the grid would be caught too.
    EXPECT_EQ(f.linesGrid->model()->rowCount(), 3);

    // One account picked goes to the line the picker was opened on.
    f.CDS_DataSub->setRecNo(2);
    // Opens the account cell of the second line. Picking a single account there must change that
    // line, so the count stays at 3.
    f.linesGrid->editField(QStringLiteral("ACCOUNT_ID"));
    clickRows(script, "ACCOUNT_ID", {"2151"});
    press(Qt::Key_F4);
    EXPECT_EQ(f.CDS_DataSub->recordCount(), 3);
    EXPECT_EQ(f.CDS_DataSub->fieldByName("ACCOUNT_ID")->asString(), "2151");
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    press(Qt::Key_F9);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(VoucherForm, TheLineGridLayoutIsSavedLoadedAndResetOnItsPage)
{
    testsupport::DialogScript script;
    // What the grid really hides, as field names in layout order. Together with unticked below it
    // lets the test compare the grid with the list on the settings page, which could disagree.
    auto hidden = [](finance::TFormAccountVoucher& f) {
        QStringList fields;
        for (const widgets::ColumnLayout& c : f.linesGrid->layout())
            if (!c.visible)
                fields << c.field;
        return fields;
    };
    auto unticked = [](finance::TFormAccountVoucher& f) {
        QStringList titles;
        for (int i = 0; i < f.lineColumnList->count(); ++i)
            if (f.lineColumnList->item(i)->checkState() != Qt::Checked)
                titles << f.lineColumnList->item(i)->text();
        return titles;
    };
    // The page is found by its object name, not its position, and reached by a click on its tab.
    // The last check makes sure the column list can be seen, since the later clicks need it on
    // screen.
    auto showPage = [](finance::TFormAccountVoucher& f) {
        QTabBar* tabs = f.documentPages->tabBar();
        const int page = f.documentPages->indexOf(f.findChild<QWidget*>(QStringLiteral("TabSheetUi")));
        ASSERT_GE(page, 0);
        EXPECT_EQ(tabs->tabText(page), QStringLiteral("介面設定"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        ASSERT_TRUE(f.lineColumnList->isVisible());
    };
    // The click only makes the item current; Space then flips its tick. A title must match exactly
    // one item, or the wrong column could be switched.
    auto toggle = [](finance::TFormAccountVoucher& f, const QString& title) {
        const QList<QListWidgetItem*> items = f.lineColumnList->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << title.toStdString();
        QTest::mouseClick(f.lineColumnList->viewport(), Qt::LeftButton, {},
                          f.lineColumnList->visualItemRect(items.first()).center());
        QTest::keyClick(f.lineColumnList, Qt::Key_Space);
    };

    auto& first = voucher();
    showPage(first);
    // One entry for each column of the grid, hidden or not, so that a hidden column can be ticked
    // again.
    ASSERT_EQ(first.lineColumnList->count(), int(first.linesGrid->layout().size()));
    EXPECT_TRUE(unticked(first).isEmpty());
    toggle(first, QStringLiteral("科目名稱"));
    toggle(first, QStringLiteral("部門"));
    EXPECT_EQ(hidden(first), QStringList({"ACCOUNT_NAME", "DEPART_ID"}));
    toggle(first, QStringLiteral("部門"));
    EXPECT_EQ(hidden(first), QStringList{"ACCOUNT_NAME"});
    script.expectMessage(QStringLiteral("請離開後重新進入系統..!"));
    // Saving tells the clerk to leave and come back. The test does so by opening the form again
    // below.
    QTest::mouseClick(first.SBtnGridSave, Qt::LeftButton);
    EXPECT_EQ(script.pending(), 0);

    // The next opening shows the saved layout, the hidden column unticked.
    auto& second = voucher();
    EXPECT_EQ(hidden(second), QStringList{"ACCOUNT_NAME"});
    showPage(second);
    EXPECT_EQ(unticked(second), QStringList{QStringLiteral("科目名稱")});
    // A column shown again goes back to the saved layout when it is read.
    toggle(second, QStringLiteral("科目名稱"));
    EXPECT_TRUE(hidden(second).isEmpty());
    // Ticking the column again changed only this form's grid. Loading brings back what was saved,
    // so the column is hidden once more.
    QTest::mouseClick(second.SBtnGridLoad, Qt::LeftButton);
    EXPECT_EQ(hidden(second), QStringList{"ACCOUNT_NAME"});
    // A change of voucher type changes the side's choices, not the clerk's layout.
    press(Qt::Key_F5);
    // The type is chosen in the box as a clerk would, because the change of type is what sets up
    // the side's choices again; the hidden column must survive it.
    choose(second.voucherTypeBox, QStringLiteral("現金支出傳票"));
    EXPECT_EQ(field(second, "BILL_TYPE")->asString(), "2");
    EXPECT_EQ(hidden(second), QStringList{"ACCOUNT_NAME"});
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    press(Qt::Key_F9);

    showPage(second);
    script.expectMessage(QStringLiteral("請離開後重新進入系統..!"));
    // The reset is checked on the next form opened, in the grid and in the list, and not on the
    // form where it was clicked.
    QTest::mouseClick(second.SBtnGridReset, Qt::LeftButton);
    auto& reset = voucher();
    EXPECT_TRUE(hidden(reset).isEmpty());
    EXPECT_TRUE(unticked(reset).isEmpty());
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(VoucherForm, TheClerkStandsBesideItsLabelOnTheVoucherPage)
{
    auto& f = voucher();
    QWidget* page = f.findChild<QWidget*>(QStringLiteral("TabSheetBill"));
    ASSERT_NE(page, nullptr);
    QTabBar* tabs = f.documentPages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(f.documentPages->indexOf(page)).center());
    ASSERT_TRUE(f.clerkBox->isVisible());
    QCoreApplication::processEvents();
    auto* rows = qobject_cast<QFormLayout*>(page->layout());
    ASSERT_NE(rows, nullptr);
    // The clerk box sits inside a container, and that container is the field the form layout
    // knows. Asking for the label of the box itself would find none.
    QWidget* label = rows->labelForField(f.clerkBox->parentWidget());
    ASSERT_NE(label, nullptr);
    // Both middles are measured in the page's coordinates; the box's own position is relative to
    // its container. They may lie up to half the box's height apart: 12 pixels for a box 24 high.
    const int comboMiddle = f.clerkBox->mapTo(page, f.clerkBox->rect().center()).y();
    EXPECT_LE(std::abs(comboMiddle - label->geometry().center().y()), f.clerkBox->height() / 2);
    // The rows stand one under the other, not spread over the page.
    EXPECT_LT(f.clerkBox->mapTo(page, QPoint()).y() - f.remarksMemo->geometry().bottom(), f.clerkBox->height());
    testsupport::screenshot(&f, QStringLiteral("voucher_page"));
}

TEST_F(VoucherForm, PickersAndTheRememberedSideAndRemark)
{
    testsupport::DialogScript script;
    // Inserted for this test alone, as the one remark the picker has to find.
    session->exec("INSERT INTO ACCOUNT_REMARK (REMARK, ORDSEQ) VALUES ('手續費', 1)");
    auto& f = voucher();
    start(f, "0");
    typeHere("2");
    press(Qt::Key_Return);
    QStringList headings;
    // The titles are filled in while F4 is being handled, so they can be read only after the next
    // line. They are checked because the clerk sees them in place of field names.
    pickRows(script, "ACCOUNT_ID", {"1113"}, &headings);
    press(Qt::Key_F4);
    EXPECT_EQ(headings, QStringList({QStringLiteral("科目代號"), QStringLiteral("科目名稱"), QStringLiteral("英文名稱"),
                                     QStringLiteral("預設摘要")}));
    EXPECT_EQ(f.CDS_DataSub->fieldByName("ACCOUNT_ID")->asString(), "1113");
    EXPECT_EQ(f.CDS_DataSub->fieldByName("ACCOUNT_NAME")->asString(), QStringLiteral("銀行存款"));
    // Picking leaves the keys in the account cell. The empty entry is the Enter that leaves it,
    // then 15 goes into the amount and its Enter moves on to the remark.
    for (const char* cell : {"", "15"}) {
        typeHere(QString::fromLatin1(cell));
        press(Qt::Key_Return);
    }
    pickRows(script, "REMARK", {QStringLiteral("手續費")});
    press(Qt::Key_F4);
    EXPECT_EQ(f.CDS_DataSub->fieldByName("REMARK")->asString(), QStringLiteral("手續費"));
    // Enter on the remark and Enter on the department: the second posts the line and starts the
    // next.
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    // The next line takes the side and remark of the line posted last.
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 2);
    // The side is already there on the new line, before any key is typed. The remark is read after
    // an account has been set.
    EXPECT_EQ(f.CDS_DataSub->fieldByName("CORD_NAME")->asString(), QStringLiteral("貸"));
    f.CDS_DataSub->fieldByName("ACCOUNT_ID")->setAsString("5101");
    EXPECT_EQ(f.CDS_DataSub->fieldByName("REMARK")->asString(), QStringLiteral("手續費"));
    f.CDS_DataSub->cancel();
    // The remembered side is static, so it belongs to the class and not to one form. Cancelling
    // the new line does not clear it.
    EXPECT_EQ(finance::TFormAccountVoucher::rememberedSide(), QStringLiteral("貸"));
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    press(Qt::Key_F9);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(VoucherForm, RefusalsApprovalLocksAndDelete)
{
    testsupport::DialogScript script;
    auto& f = voucher();
    start(f, "0");
    typeHere("1");
    press(Qt::Key_Return);
    typeHere("9999");
    script.expectMessage(QStringLiteral("科目代號錯誤..!"));
    press(Qt::Key_Return);
    EXPECT_EQ(script.pending(), 0);
    // The refused code stays in its cell to be put right.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // The null check shows that the cell's editor is still open after the refusal. If the focus
    // had left it, there would be no text to correct.
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "9999");
    // Selects the refused 9999 so that the next code replaces it instead of being added to its
    // end. The four entries that follow are account, amount, remark and department.
    editor->selectAll();
    for (const char* cell : {"1111", "50", "", ""}) {
        typeHere(QString::fromLatin1(cell));
        press(Qt::Key_Return);
    }
    line("2", "4101", "50");
    // Emptied through the field to reach the check made on saving. The voucher stays in Insert,
    // and once the department is put back the same F8 succeeds.
    field(f, "DEPART_ID")->setAsString(QString());
    script.expectMessage(QStringLiteral("部門未設置 ."));
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    field(f, "DEPART_ID")->setAsString("001");
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(f, "MASTERBILLID")->asString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?", {number}), 2)
        << "the line left without an account is not stored";
    // The list names the voucher's type as the header's box does, not by its stored code.
    int typeColumn = 0;
    // Looks for the column that shows BILL_TYPE. Without a match the loop ends with typeColumn
    // equal to the column count, which the ASSERT below turns into a failure before the index is
    // used.
    for (const data::Field* at = nullptr; typeColumn < f.browseGrid->model()->columnCount(); ++typeColumn)
        if ((at = f.browseGrid->dataModel()->fieldAt(typeColumn)) && at->fieldName() == QLatin1String("BILL_TYPE"))
            break;
    ASSERT_LT(typeColumn, f.browseGrid->model()->columnCount());
    // recNo counts from 1 and model rows from 0, hence the minus one.
    EXPECT_EQ(f.browseGrid->model()->index(f.CDS_DataMaster->recNo() - 1, typeColumn).data().toString(),
              f.voucherTypeBox->currentText());
    // Without this, the comparison above would also pass if list and box both showed the bare code
    // 0.
    EXPECT_NE(f.voucherTypeBox->currentText(), "0");

    f.SBtnAgree->click();
    EXPECT_EQ(f.Edit_Agree->text(), "Y");
    // The list shows the approval at once, and nothing is left to apply.
    EXPECT_EQ(field(f, "AGREE_YN")->asString(), "Y");
    // The approval goes to the database with the click, not with a later save. A change left over
    // in the data set would be applied again by the next one.
    EXPECT_EQ(f.CDS_DataMaster->changeCount(), 0);
    EXPECT_EQ(stored("SELECT AGREE_YN || AGREE_USER FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?", number),
              "YA01");
    // F7 on an approved voucher only gives a message, and the state stays Browse.
    script.expectMessage(QStringLiteral("◤") + number + QStringLiteral("單號已覆核◢..!"));
    press(Qt::Key_F7);
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    // Deleting asks first and refuses afterwards: the clerk answers Yes, then learns that the
    // voucher is approved. The messages are queued in that order, and the row must still be there.
    script.expectMessage(QString(), ui::Yes)
        .expectMessage(QStringLiteral("◤會計傳票") + number + QStringLiteral("單號已覆核◢..!"));
    press(Qt::Key_F6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?", {number}), 1);

    // The same button takes the approval back, and only then does the delete go through. Lines and
    // header are counted separately, so neither can be left behind without the other.
    f.SBtnAgree->click();
    EXPECT_EQ(f.Edit_Agree->text(), "N");
    script.expectMessage(QString(), ui::Yes);
    press(Qt::Key_F6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?", {number}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?", {number}), 0);
    EXPECT_EQ(script.pending(), 0);
}

// By keys alone: F5 starts at the voucher's type, Enter walks the header as it reads and from the
// memo into the lines, never back to the date; a line's department that does not exist is refused
// naming the line and the code, and the code put right is stored.
TEST_F(VoucherForm, TheClerkWalksTheHeaderIntoTheLinesAndALinesDepartmentIsChecked)
{
    testsupport::DialogScript script;
    auto& f = voucher();
    press(Qt::Key_F5);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    QCoreApplication::processEvents();
    // Names the place that has the focus. The focused widget may be an unnamed inner one, such as
    // the edit inside a combo box, so the search climbs to the nearest parent with a name. With no
    // focus at all it returns an empty name.
    const auto at = [] {
        QWidget* w = QApplication::focusWidget();
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    };
    EXPECT_EQ(at(), "DBLookupComboBox1");
    // The header's widgets in the order Enter must reach them from the voucher type, ending at the
    // memo. One Enter is pressed for each, so a stop skipped or visited twice fails at that name.
    for (const char* next : {"DBEditBillDate", "wwDBLookupCombo1", "wwDBLookupCombo2", "wwDBLookupCombo4",
                             "wwDBLookupCombo5", "DBEdit3"}) {
        press(Qt::Key_Return);
        EXPECT_EQ(at(), QLatin1String(next));
    }
    typeHere(QStringLiteral("ABC"));
    press(Qt::Key_Return);
    QCoreApplication::processEvents();
    // isAncestorOf is false for the grid itself, so the focus has to be in a widget inside it,
    // such as an open cell editor.
    EXPECT_TRUE(f.linesGrid->isAncestorOf(QApplication::focusWidget())) << at().toStdString();
    EXPECT_EQ(field(f, "SOURCE_MEMO")->asString(), "ABC");

    // Side, account, amount and an untouched remark, which leaves the keys in the department cell.
    for (const char* cell : {"1", "5101", "100", ""}) {
        typeHere(QString::fromLatin1(cell));
        press(Qt::Key_Return);
    }
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Replaces whatever department the cell already holds; otherwise D9 would be joined to it.
    editor->selectAll();
    typeHere(QStringLiteral("D9"));
    script.expectMessage(QStringLiteral("第 1 筆分錄的部門代號「D9」錯誤..!"));
    press(Qt::Key_Return);
    EXPECT_EQ(script.pending(), 0);
    // The editor is looked up again instead of trusting the earlier pointer, since the refusal may
    // have closed and reopened the cell.
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "D9");
    editor->selectAll();
    typeHere(QStringLiteral("001"));
    press(Qt::Key_Return);
    line("2", "4101", "100");
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    // The second line has department 001 although line() typed nothing there, so the form supplied
    // it.
    EXPECT_EQ(stored("SELECT LIST(ACCOUNT_ID || ':' || DEPART_ID, ' ') FROM (SELECT * FROM ACCOUNTVOUCHER_DETAIL "
                     "WHERE MASTERBILLID = ? ORDER BY KEYINTIME)",
                     field(f, "MASTERBILLID")->asString()),
              "5101:001 4101:001");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(VoucherForm, AVoucherHandedADocumentIsWrittenFromItOnce)
{
    testsupport::DialogScript script;
    // The figures add up as a sale: net 1000 plus tax 50 is 1050, of which 500 is paid now and 550
    // still owed. The debits of the voucher below are 500 and 550, its credits 1000 and 50.
    session->exec("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, CUST_CORP_ID, CUST_CORP_NAME, NOW_PAY, TOTAL_SURPLUS, "
                  "SURPLUS, TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT, TOTAL_PLUS) VALUES "
                  "('BCV1', 'C9', '甲乙丙丁戊', 500, 550, 550, 1000, 50, 0, 0)");
    // As the sale's "會計傳票拋轉" hands it over.
    auto& f = open<finance::TFormAccountVoucher>(66, "&sourcetype=BC&sourceid=BCV1&action=1");
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    // The customer's name is cut to its first four characters, so 甲乙丙丁戊 loses its last one. The
    // first seven characters of the date are the year and month, as 2026/01 from 2026/01/05.
    const QString remark =
        QStringLiteral("甲乙丙丁銷貨單:BCV1,") + field(f, "BILL_DATE")->asString().left(7) + QStringLiteral("帳 ");
    QStringList lines;
    for (int r = 0; r < f.CDS_DataSub->recordCount(); ++r) {
        data::ClientDataSet::RowScope at(*f.CDS_DataSub, r);
        const auto l = [&](const char* name) { return f.CDS_DataSub->fieldByName(QLatin1String(name))->asString(); };
        // The remark is added to the text only when it differs from the expected one. A correct
        // line stays short, and a wrong remark shows up in the comparison.
        lines << l("CORD_NAME") + l("ACCOUNT_ID") + " " + l("V_AMOUNT") + " " + l("ACCOUNT_NAME") +
                     (l("REMARK") == remark ? "" : " " + l("REMARK"));
    }
    EXPECT_EQ(lines,
              QStringList({"借1111 500 現金", "借1122 550 應收帳款", "貸4101 1000 銷貨收入", "貸2141 50 銷項稅額"}));
    // Lines written by the hand-off are remembered like typed ones: the side and remark are those
    // of the last line, the credit to tax.
    EXPECT_EQ(finance::TFormAccountVoucher::rememberedSide(), QStringLiteral("貸"));
    EXPECT_EQ(finance::TFormAccountVoucher::rememberedRemark(), remark);
    EXPECT_EQ(field(f, "D_TAMT")->asFloat(), 1050);

    // The hand-off has already imported the sale while opening the form. The button must refuse a
    // second import, or the four lines would double.
    script.expectMessage(QStringLiteral("資料已匯入不可再轉入..!"));
    QTest::mouseClick(f.importSourceButton, Qt::LeftButton);
    EXPECT_EQ(f.CDS_DataSub->recordCount(), 4);
    f.linesGrid->setFocus();
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(f, "MASTERBILLID")->asString();
    // The source's type and number are stored with the voucher; they are its link back to the
    // sale.
    EXPECT_EQ(stored("SELECT SOURCE_TYPE || SOURCE_ID FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?", number),
              "BCBCV1");
    EXPECT_EQ(value("SELECT D_TAMT FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 1050);

    // A bank slip's voucher is linked to it; its lines are the clerk's.
    auto& slip = open<finance::TFormAccountVoucher>(66, "&sourcetype=CI&sourceid=CI20261215001&action=1");
    ASSERT_EQ(slip.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(field(slip, "SOURCE_TYPE")->asString() + field(slip, "SOURCE_ID")->asString(), "CICI20261215001");
    EXPECT_TRUE(slip.CDS_DataSub->isEmpty());
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    slip.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

// A receipt in dollars at 31.5, while the currency list says 30: its voucher is in dollars at the
// receipt's rate, every line keeps the 345 dollars and books them in NT$ to the books' decimals.
TEST_F(VoucherForm, AVoucherOfADollarReceiptBooksItsDollarsAtTheReceiptsRate)
{
    testsupport::DialogScript script;
    // 345 x 31.5 is 10,867.5, kept at two decimals and rounded to 10,868 at none. Each case has a
    // receipt number of its own, so the second never meets a receipt that already has a voucher.
    const struct {
        int decimals;
        const char* receipt;
        double booked;
    } cases[] = {{2, "ACUSD2", 10867.5}, {0, "ACUSD0", 10868}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.decimals);
        core::iAccount_amtdot = k.decimals;
        // Tax and discount are 0, so the voucher has just two lines, purchases against payables.
        session->exec("INSERT INTO PURCHASE_MASTER (MASTERBILLID, SUPP_CORP_ID, SUPP_CORP_NAME, TOTAL_SURPLUS, "
                      "SURPLUS, TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT, MONEY_ID, MONEY_RATE) VALUES "
                      "(?, 'S9', '美商', 345, 345, 345, 0, 0, 'USD', 31.5)",
                      {QString::fromLatin1(k.receipt)});
        auto& f = open<finance::TFormAccountVoucher>(
            66, QStringLiteral("&sourcetype=AC&sourceid=%1&action=1").arg(QLatin1String(k.receipt)));
        ASSERT_EQ(f.CDS_DataSub->recordCount(), 2);
        f.linesGrid->setFocus();
        press(Qt::Key_F8);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        const QString number = field(f, "MASTERBILLID")->asString();
        EXPECT_EQ(stored("SELECT MONEY_ID FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?", number), "USD");
        EXPECT_EQ(value("SELECT D_TAMT FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(),
                  k.booked);
        // The letter picks the column to read, D_AMT for the purchases line and C_AMT for the
        // payables line. The same key then finds each line by its account.
        for (const auto& [side, account] :
             {std::pair{"D", core::sPurchases}, std::pair{"C", core::sAccounts_payable}}) {
            SCOPED_TRACE(side);
            const QVariantList key{number, account};
            const QString line =
                QStringLiteral(" FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ? AND ACCOUNT_ID = ?");
            EXPECT_EQ(testsupport::rowText(conn(), "SELECT MONEY_ID" + line, key), "USD");
            // 31.5 comes from the receipt. A rate taken from the currency list would be 30 and
            // would book 10,350.
            EXPECT_EQ(value("SELECT MONEY_RATE" + line, key).toDouble(), 31.5);
            EXPECT_EQ(value("SELECT V_AMOUNT" + line, key).toDouble(), 345);
            EXPECT_EQ(value(QStringLiteral("SELECT %1_AMT").arg(QLatin1String(side)) + line, key).toDouble(), k.booked);
        }
        forms.clear();
    }
    EXPECT_EQ(script.pending(), 0);
}

// Dollars 100.4 and 0.4 of tax at 31.5 book 3,162.6 and 12.6 against 3,175.2: at whole numbers the
// lines one by one give 3,163 + 13 against 3,175, so the purchases line gives the unit back.
TEST_F(VoucherForm, ADollarVoucherWhoseLinesRoundApartGivesTheUnitBackOnItsLargerSide)
{
    testsupport::DialogScript script;
    core::iAccount_amtdot = 0;
    session->exec("INSERT INTO PURCHASE_MASTER (MASTERBILLID, SUPP_CORP_ID, SUPP_CORP_NAME, TOTAL_SURPLUS, "
                  "SURPLUS, TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT, MONEY_ID, MONEY_RATE) VALUES "
                  "('ACUSDT', 'S9', '美商', 100.8, 100.8, 100.4, 0.4, 0, 'USD', 31.5)");
    auto& f = open<finance::TFormAccountVoucher>(66, QStringLiteral("&sourcetype=AC&sourceid=ACUSDT&action=1"));
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 3);
    f.linesGrid->setFocus();
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(f, "MASTERBILLID")->asString();
    // The dollars stay as the receipt has them, and only the booked amounts are adjusted.
    // Purchases take 3,162 where rounding alone gives 3,163, so that 3,162 + 13 equals the 3,175
    // owed.
    const struct {
        QString account;
        double dollars, booked;
    } lines[] = {
        {core::sPurchases, 100.4, 3162}, {core::sPrepaid_sales_tax, 0.4, 13}, {core::sAccounts_payable, 100.8, 3175}};
    for (const auto& l : lines) {
        SCOPED_TRACE(l.account.toStdString());
        const QVariantList key{number, l.account};
        const QString line = QStringLiteral(" FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ? AND ACCOUNT_ID = ?");
        // 100.4 has no exact binary form, so the dollars are compared with a small tolerance. The
        // booked amounts are whole numbers and are compared exactly.
        EXPECT_DOUBLE_EQ(value("SELECT V_AMOUNT" + line, key).toDouble(), l.dollars);
        EXPECT_EQ(value("SELECT AMOUNT" + line, key).toDouble(), l.booked);
    }
    EXPECT_EQ(value("SELECT D_TAMT FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 3175);
    EXPECT_BOOKS(conn());
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(VoucherForm, APaymentPartlyByRemittanceImportsBalancedAndAWrongAccountStopsTheLines)
{
    testsupport::DialogScript script;
    // The bank account's ledger account is 1113; that is how the remittance line gets its account.
    // The payment of 1000 is 300 in cash and 700 by remittance, and the BANK_IO row names the
    // payment through its source type and number.
    session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACID_CASHINBANK, BEFORE_AMT, NOW_AMT) VALUES "
                  "('VB1', '1113', 0, 0)");
    session->exec("INSERT INTO PAY_MASTER (MASTERBILLID, SUPP_CORP_ID, SUPP_CORP_NAME, TOT_PATCH, OVER_PAY, "
                  "CASH_AMT, BANK_IO, PAGE_AMT) VALUES ('DAV1', 'S9', '永豐紙業', 1000, 0, 300, 700, 0)");
    session->exec("INSERT INTO BANK_IO (MASTERBILLID, ACNT_ID, CASH_TYPE, CASH_ETYPE, MONEY_RATE, AMT, CURR_AMT, "
                  "CASH_COST, SOURCE_TYPE, SOURCE_ID) VALUES ('CIV1', 'VB1', '匯出', '1', 1, 700, 700, 0, 'DA', "
                  "'DAV1')");
    auto& f = voucher();
    start(f, "0");
    // The source picked by hand, then the import button.
    type(f.sourceKindBox, "DA");
    // Tab leaves the box so that the typed value is taken over before the next step uses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    type(f.sourceNumberBox, "DAV1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::mouseClick(f.importSourceButton, Qt::LeftButton);
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 3);
    {
        // Row 2 is the third line, as RowScope counts from 0.
        data::ClientDataSet::RowScope at(*f.CDS_DataSub, 2);
        EXPECT_EQ(f.CDS_DataSub->fieldByName("ACCOUNT_ID")->asString(), "1113") << "the remittance's own line";
        EXPECT_EQ(f.CDS_DataSub->fieldByName("REMARK")->asString(), QStringLiteral("付款單:永豐紙業"));
    }
    f.linesGrid->setFocus();
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    // Debit and credit are added in one query: 1000 each gives the 2000 expected. F8 has already
    // refused anything out of balance.
    EXPECT_EQ(value("SELECT D_TAMT + C_TAMT FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?",
                    {field(f, "MASTERBILLID")->asString()})
                  .toDouble(),
              2000);

    // An account the chart lacks stops the lines there; those made stay.
    const QString cash = core::sCash;
    // Points the cash account at a code that is not in the chart, so the import fails at its cash
    // line with the supplier's line already made.
    core::sCash = QStringLiteral("9999");
    start(f, "0");
    type(f.sourceKindBox, "DA");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    type(f.sourceNumberBox, "DAV1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    script.expectMessage(QStringLiteral("科目代號錯誤..!"));
    QTest::mouseClick(f.importSourceButton, Qt::LeftButton);
    // Restored straight after the import and before any further check, because the setting is
    // global and later tests book cash through it.
    core::sCash = cash;
    EXPECT_EQ(f.CDS_DataSub->recordCount(), 1);
    f.linesGrid->setFocus();
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(script.pending(), 0);
}

// The voucher form handed a document for a new voucher (a document's "會計傳票拋轉") or a voucher
// to show ("會計傳票開啟") lists the stored vouchers only to a clerk who may browse them: the new
// voucher needs the insert right alone, and the one shown the browse right.
TEST_F(VoucherForm, AVoucherHandedOverListsStoredVouchersOnlyWithTheBrowseRight)
{
    // UPDATE OR INSERT with MATCHING overwrites a row of that number, so the statement works
    // whether or not the voucher is already there.
    session->exec("UPDATE OR INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, BILL_DATE, FLAG, BILL_TYPE, D_TAMT, "
                  "C_TAMT, AGREE_YN) VALUES ('V-SHOWN', '2026/01/05', '會計傳票', '0', 0, 0, 'N') "
                  "MATCHING (MASTERBILLID)");
    const int vouchers = count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_MASTER");
    // One hand-over under one set of rights. action=1 begins a new voucher and depends on the
    // insert right; action=2 shows a stored one and depends on the browse right. The other right
    // must make no difference to whether the form refuses.
    struct Case {
        const char* params;
        int browse, insert;
        bool refused;
        bool begun; ///< a new voucher of the document is being typed
    };
    const Case cases[] = {
        {"&sourcetype=CI&sourceid=CI-HAND&action=1", 1, 1, false, true},
        {"&sourcetype=CI&sourceid=CI-HAND&action=1", 0, 1, false, true},
        {"&sourcetype=CI&sourceid=CI-HAND&action=1", 1, 0, true, false},
        {"&sourcetype=CI&sourceid=CI-HAND&action=1", 0, 0, true, false},
        {"&sourceid=V-SHOWN&action=2", 1, 0, false, false},
        {"&sourceid=V-SHOWN&action=2", 0, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.params << " browse " << c.browse << " insert " << c.insert);
        // The rights are changed before the form is opened, since the refusal comes during
        // opening.
        session->exec("UPDATE ORG_POWER SET S_BROWSE = ?, S_INSERT = ? WHERE ORG_ID = 'CLERK' AND ITEM_NO = 66",
                      {c.browse, c.insert});
        testsupport::DialogScript script;
        if (c.refused)
            script.expectMessage(QStringLiteral("66功能權限不足..!"));
        auto& f = open<finance::TFormAccountVoucher>(66, QString::fromLatin1(c.params));
        // The rows the list may hold: all the stored vouchers with the browse right, none without
        // it. This holds for refused forms too, so a refusal must not keep back the list from a
        // clerk who may browse.
        const int stored = c.browse ? vouchers : 0;
        EXPECT_EQ(script.pending(), 0);
        if (c.begun) {
            ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
            EXPECT_EQ(field(f, "SOURCE_ID")->asString(), QStringLiteral("CI-HAND"));
            // The voucher being typed counts as a row of its own, hence one more than is stored.
            // Without the browse right it is the only one.
            EXPECT_EQ(f.CDS_DataMaster->recordCount(), stored + 1);
            f.cancelQuietly();
        }
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        EXPECT_EQ(f.CDS_DataMaster->recordCount(), stored);
        if (QLatin1String(c.params).contains(QLatin1String("action=2")) && c.browse) {
            EXPECT_EQ(field(f, "MASTERBILLID")->asString(), QStringLiteral("V-SHOWN"));
        }
        forms.clear();
    }
    // Gives both rights back, as the row in ORG_POWER outlasts the forms of this test.
    session->exec("UPDATE ORG_POWER SET S_BROWSE = 1, S_INSERT = 1 WHERE ORG_ID = 'CLERK' AND ITEM_NO = 66");
}

// Documents of every kind with lines, with figures that add up as their forms make them, their
// vouchers made through the hand-off and saved, some deleted again: the books hold at every step.
TEST_F(VoucherForm, GeneratedVouchersKeepTheBooksThroughASeededSequence)
{
    testsupport::DialogScript script;
    const QByteArray given = qgetenv("TALLYVO_SEED");
    // A fixed default makes each run repeat the same sequence. TALLYVO_SEED sets another, and the
    // failure messages print the seed in use so that it can be given again. A value that is not a
    // number reads as 0.
    const unsigned seed = given.isEmpty() ? 20261215u : given.toUInt();
    QRandomGenerator random(seed);
    session->exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, ITEM_REMARK, ACCOUNT_ID) VALUES "
                  "('Q1', '運費', '', '2151')");
    // bounded leaves out its upper limit, so the one added makes most itself possible. The result
    // is a whole number from 0 to most.
    const auto amount = [&](int most) { return double(random.bounded(most + 1)); };
    // Adds none, one or two add/deduct rows to a document and returns their sum for its
    // TOTAL_PLUS. Each is between -40 and 40, so the sum can be negative and lower the amount due.
    const auto plusRows = [&](const QString& table, const QString& id) {
        double total = 0;
        for (int k = 0, n = int(random.bounded(3)); k < n; ++k) {
            const double v = amount(80) - 40;
            session->exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, KEYINTIME, PLUS_ITEMID, PLUS_ITEMNAME, "
                                         "PLUS_AMT, U_RATE) VALUES (?, ?, 'Q1', '運費', ?, 0)")
                              .arg(table),
                          {id, QStringLiteral("k%1").arg(k), v});
            total += v;
        }
        return total;
    };
    const char* kinds[] = {"AC", "AE", "AF", "BC", "BD", "BE", "DA", "DB"};
    QStringList vouchers;
    for (int step = 1; step <= 40; ++step) {
        // About one step in four deletes a voucher, provided there is one. The emptiness test
        // comes first, as bounded needs a range to draw from.
        if (!vouchers.isEmpty() && random.bounded(4) == 0) {
            // Taken out of the list as it is chosen, so the same voucher is never deleted twice.
            const QString v = vouchers.takeAt(int(random.bounded(qsizetype(vouchers.size()))));
            auto& f = voucher();
            f.CDS_DataMaster->refresh();
            ASSERT_TRUE(f.CDS_DataMaster->locate(QStringLiteral("MASTERBILLID"), v));
            script.expectMessage(QString(), ui::Yes);
            f.browseGrid->setFocus();
            press(Qt::Key_F6);
        } else {
            const QString kind = QLatin1String(kinds[random.bounded(8)]);
            // The step number makes each document's number unique, for example BCS7 for a sale
            // made in step 7.
            const QString id = kind + QStringLiteral("S%1").arg(step);
            const double net = amount(1000) + 1, tax = std::round(net * 0.05), discount = amount(30);
            if (kind == "BC" || kind == "BD") {
                const double plus = plusRows(kind == "BC" ? "CUSTSALE_PLUS" : "CUSTSALEBK_PLUS", id);
                const double due = net + tax + plus - discount;
                // Between 0 and 99 percent is paid at once. With net 200, tax 10, plus -15 and
                // discount 20, 175 is due; at 40 percent, 70 is paid now and 105 stays open.
                const double now = due > 0 ? std::round(due * random.bounded(100) / 100.0) : 0;
                // A return, BD, stores SURPLUS with the opposite sign to TOTAL_SURPLUS; a sale
                // stores both alike.
                session->exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, CUST_CORP_NAME, NOW_PAY, TOTAL_SURPLUS, "
                                             "SURPLUS, TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT, TOTAL_PLUS) VALUES "
                                             "(?, '大同', ?, ?, ?, ?, ?, ?, ?)")
                                  .arg(kind == "BC" ? "CUSTSALE_MASTER" : "CUSTSALEBK_MASTER"),
                              {id, now, due - now, kind == "BC" ? due - now : now - due, net, tax, discount, plus});
                if (due < 0) // more deducted than sold: left without a voucher
                    continue;
            } else if (kind == "DA" || kind == "DB") {
                const double plus = plusRows(kind == "DA" ? "PAY_PLUS" : "REC_PLUS", id);
                const double cash = amount(500), bank = amount(500), notes = amount(500), prior = amount(50);
                // The total settled is the sum of its parts, so the voucher can balance. Any
                // overpayment is drawn as at most a quarter of it: for 160, between 0 and 40.
                const double paid = cash + bank + notes + discount + prior + plus;
                const double over = paid > 0 ? amount(int(paid) / 4) : 0;
                session->exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, %2_CORP_NAME, TOT_PATCH, OVER_PAY, "
                                             "CASH_AMT, BANK_IO, PAGE_AMT, TOT_DISCOUNT, TAKE_PRE, TOTAL_PLUS) VALUES "
                                             "(?, '大同', ?, ?, ?, ?, ?, ?, ?, ?)")
                                  .arg(kind == "DA" ? "PAY_MASTER" : "REC_MASTER", kind == "DA" ? "SUPP" : "CUST"),
                              {id, paid, over, cash, bank, notes, discount, prior, plus});
                if (paid <= 0)
                    continue;
            } else {
                const bool sale = kind == "BE";
                // Only purchases and their returns carry a discount here. For AF and BE it is
                // stored as 0 and left out of the total, so the figures still agree.
                const bool discounted = kind == "AC" || kind == "AE";
                const QString table = kind == "AC"   ? "PURCHASE_MASTER"
                                      : kind == "AE" ? "PURCHASEBK_MASTER"
                                      : kind == "AF" ? "PURCHASEDIS_MASTER"
                                                     : "CUSTSALEDIS_MASTER";
                const double total = net + tax - (discounted ? discount : 0);
                // SURPLUS is positive for a purchase alone; the other three kinds lower what is
                // owed and store it negative.
                session->exec(
                    QStringLiteral("INSERT INTO %1 (MASTERBILLID, %2_CORP_NAME, TOTAL_SURPLUS, SURPLUS, "
                                   "TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT) VALUES (?, '大同', ?, ?, ?, ?, ?)")
                        .arg(table, sale ? "CUST" : "SUPP"),
                    {id, total, kind == "AC" ? total : -total, net, tax, discounted ? discount : 0});
            }
            // Each kind goes through the same hand-off and the same F8. A document whose lines do
            // not balance would be refused there and leave the form in Insert, which the state
            // check reports with its seed and number.
            auto& f = open<finance::TFormAccountVoucher>(66, "&sourcetype=" + kind + "&sourceid=" + id + "&action=1");
            ASSERT_FALSE(f.CDS_DataSub->isEmpty()) << id.toStdString();
            f.linesGrid->setFocus();
            press(Qt::Key_F8);
            ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse)
                << "seed " << seed << ", " << id.toStdString() << " left unbalanced";
            vouchers << field(f, "MASTERBILLID")->asString();
        }
        forms.clear();
        // The books are checked after each voucher saved or deleted, not once at the end, so a
        // failure names the step that caused it.
        const QStringList faults = testsupport::booksFaults(conn());
        ASSERT_TRUE(faults.isEmpty()) << "seed " << seed << ", step " << step << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
    }
    // Keeps the test from passing on a sequence that made next to nothing: more than ten such
    // vouchers must be left after the deletions.
    EXPECT_GT(count("SELECT COUNT(*) FROM ACCOUNTVOUCHER_MASTER WHERE SOURCE_ID LIKE '%S%'"), 10);
    EXPECT_EQ(script.pending(), 0);
}

} // namespace

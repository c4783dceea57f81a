// Supplier payments and customer receipts entered on their forms: the party's open documents are
// loaded, the paid total spread, the whole stored in one transaction with the documents' open and
// paid amounts moved by the database; re-saves, a race with another clerk, approval and delete.
// Every test ends with the books check, which includes the settled documents.
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "finance/FrmAccountVoucher.h"
#include "finance/FrmPay.h"
#include "finance/forms/FinanceForms.h"
#include "finance/rules/VoucherGeneration.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/StatementFault.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "support/Clerk.h"
#include "support/LineGridChecks.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <tuple>

namespace {

using testsupport::click;
using testsupport::press;

using financetest::FinanceForms;

// Gives today shifted by offset days as yyyy/MM/dd text, so a negative offset is a date in the
// past. The digits are padded to fixed widths, which makes the order of the texts the order of the
// dates.
QString day(int offset)
{
    // The clock is read on each call, so two calls with the same offset agree as long as midnight
    // does not fall between them.
    return QDate::currentDate().addDays(offset).toString("yyyy/MM/dd");
}

// Fixture for the payment and receipt forms. The parties, bank and add/deduct items come from the
// suite's set-up; a test puts documents straight into the tables with document(), drives the form
// through start() and typeAmount(), and then compares the form's fields with what surplus() and
// value() read back from the database. A test that opens forms in a loop ends each round with
// forms.clear() or with the cancel button, so that the next round does not start on a half-typed
// record.
class PayForm : public FinanceForms {
  protected:
    // Hides the base class's function of the same name, so the base's part runs because it is
    // called by name here and not by itself.
    static void SetUpTestSuite()
    {
        // Has to come first: the statements below go through session.
        FinanceForms::SetUpTestSuite();
        // These are the item numbers the tests hand to open(): 64 and 65 for the payment and the
        // receipt, 56 and 57 for the issued and the received cheque registers, and 68 for the
        // endorsement batches.
        for (int item : {56, 57, 64, 65, 68})
            session->grantAll(QStringLiteral("CLERK"), item);
        session->exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王會計', 'Y')");
        session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, CHECK_TITLE) VALUES ('S1', '大同', '大同公司')");
        session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S2', '其他')");
        // The 50 shows in PRE_PAY once S1 is entered on a payment. It is the limit that the first
        // test goes past by typing 60 in TAKE_PRE.
        session->exec("INSERT INTO SUPPLIER_ACCOUNTS (CORP_ID, ADVPAY) VALUES ('S1', 50)");
        session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C1', '客一')");
        session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C2', '客二')");
        session->exec("INSERT INTO BANK_ITEM (BANK_ID, BANK_NAME) VALUES ('004', '台灣銀行')");
        // An item marked '-' counts towards what is settled: 970 in cash and a row of 30 settle a
        // sale of 1000. F1 brings its own account; the item inserted next does not.
        session->exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, P_M, ACCOUNT_ID) VALUES ('F1', '匯費', '-', "
                      "'5104')");
        // An item without an account: a row of it books on the account the clerk types there.
        session->exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, P_M) VALUES ('F9', '手續費', '-')");
    }
    // Runs before the body of a test, so the first test works with round 1.
    void SetUp() override { ++round; }

    /// A stored document of a settled table, open for its whole amount.
    static QString document(const char* table, const char* party, const char* partyId, const char* flag, int offset,
                            double total, bool returns)
    {
        // Built from the table's first four letters, the round and the serial: the second document
        // of round 1, put into PURCHASE_MASTER, is PURC1-2. PURCHASE_MASTER, PURCHASEBK_MASTER and
        // PURCHASEDIS_MASTER share the letters PURC, so it is the serial that keeps their numbers
        // apart.
        QString number = QStringLiteral("%1%2-%3").arg(QLatin1String(table).left(4)).arg(round).arg(++serial);
        const QString partyColumn = QString::fromLatin1(party);
        // Table and column names cannot be bound as parameters, so they are put in by arg(); the
        // values are bound. The party goes into both the _ID and the _IDAC column, the delivered
        // and the billed one. A return keeps its TOTAL_SURPLUS positive and gets a negative
        // SURPLUS: a total of 200 is stored as 200 and -200.
        conn().exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, FLAG, BILL_DATE, %2_ID, %2_IDAC, TOTAL_SURPLUS, "
                                   "SURPLUS, PAYED_AMT, INVOICE_NUM, NOTE) VALUES (?, ?, ?, ?, ?, ?, ?, 0, '', 'n')")
                        .arg(QLatin1String(table), partyColumn),
                    {number, QString::fromUtf8(flag), day(offset), QString::fromLatin1(partyId),
                     QString::fromLatin1(partyId), total, returns ? -total : total});
        return number;
    }
    // Reads a document's open amount from its own table and not from the form, so it shows what a
    // save or a delete did in the database. For a return or an allowance the amount is negative
    // until it is settled.
    static double surplus(const char* table, const QString& number)
    {
        return value(QStringLiteral("SELECT SURPLUS FROM %1 WHERE MASTERBILLID = ?").arg(QLatin1String(table)),
                     {number})
            .toDouble();
    }
    // One form class serves both directions, and the item number it is opened under decides
    // whether it is a payment or a receipt. The list forms owns the form, so the reference is dead
    // once forms.clear() has run.
    finance::TFormSettlement& payment() { return open<finance::TFormSettlement>(64); }
    finance::TFormSettlement& receipt() { return open<finance::TFormSettlement>(65); }

    /// A new document of a party, its open documents loaded.
    void start(finance::TFormSettlement& f, const char* party)
    {
        // F5 begins the new record. The party can be typed and its documents loaded only after the
        // data set is in Insert.
        press(Qt::Key_F5);
        // A failed ASSERT leaves this helper and not the test that called it; the caller goes on
        // and fails at its own checks. It also requires the function to return void.
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        type(f.partyBox, QString::fromLatin1(party));
        // Leaving the box makes the form take the typed party, which has to be in place before the
        // load looks for that party's documents.
        press(Qt::Key_Tab);
        click(f.SBtnLoad);
    }
    // Types into the box named PanelPaid_ plus the field name, so "CASH_AMT" goes to
    // PanelPaid_CASH_AMT. The Tab at the end leaves the box, and the totals are worked out from
    // the new amount; a check of a total straight after this call sees it included.
    static void typeAmount(finance::TFormSettlement& f, const char* field, const char* amount)
    {
        // The joined name is a temporary that lives until the end of this statement, long enough
        // for child() to use the pointer taken from it.
        type(child(f, (QByteArray("PanelPaid_") + field).constData()), QString::fromLatin1(amount));
        press(Qt::Key_Tab);
    }
    // Puts the settled amounts of the rows on one line in the order the rows stand, as mark,
    // colon, amount: "N:-200 P:700". In the tests here P is a purchase or sale document, N a
    // return and D an allowance. With no rows the text is empty.
    static QString patches(finance::TFormSettlement& f)
    {
        QStringList out;
        for (int r = 0; r < f.CDS_DataSub->recordCount(); ++r) {
            // Made anew for each r, so that fieldByName reads row r while the scope is alive.
            data::ClientDataSet::RowScope row(*f.CDS_DataSub, r);
            // QString::number writes six significant digits by default, which is enough for the
            // amounts these tests settle; larger ones would come out rounded or with an exponent.
            out << f.CDS_DataSub->fieldByName("FLAG_MARK")->asString() + ":" +
                       QString::number(f.CDS_DataSub->fieldByName("PATCH_AMT")->asFloat());
        }
        return out.join(' ');
    }

    // Counts the tests of this fixture run in this process. An inline static needs no definition
    // outside the class.
    static inline int round = 0;
    // Goes up with each document and is not set back between tests, so it makes a document number
    // unique even inside one round.
    static inline int serial = 0;
};

// Follows one payment through its whole life: load, spread, save, hand edit, re-save, approval and
// delete. The open amounts in the documents' own tables are compared after each stored step,
// because the database moves them when the payment's rows are written.
TEST_F(PayForm, APaymentSpreadsReturnsFirstAndMovesTheDocumentsThroughTheDatabase)
{
    // An expected message is queued before the step that raises it, together with the answer to
    // give. pending() counts those that have not come yet, so the check for 0 at the end proves
    // that none was left out.
    testsupport::DialogScript script;
    const QString ret = document("PURCHASEBK_MASTER", "SUPP_CORP", "S1", "進貨退出單", -30, 200, true);
    const QString first = document("PURCHASE_MASTER", "SUPP_CORP", "S1", "進貨單", -20, 700, false);
    const QString second = document("PURCHASE_MASTER", "SUPP_CORP", "S1", "進貨單", -10, 600, false);
    const QString allowance = document("PURCHASEDIS_MASTER", "SUPP_CORP", "S1", "進貨折讓單", -5, 50, true);
    // Another supplier's document, which must stay out of S1's load and out of the total due.
    document("PURCHASE_MASTER", "SUPP_CORP", "S2", "進貨單", -10, 999, false);
    document("PURCHASE_MASTER", "SUPP_CORP", "S1", "進貨單", -400, 999, false); // before the load window

    auto& f = payment();
    start(f, "S1");
    EXPECT_EQ(field(f, "SUPP_CORP_NAME")->asString(), QStringLiteral("大同"));
    EXPECT_DOUBLE_EQ(field(f, "PRE_PAY")->asFloat(), 50);
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 4) << "by date: return, receipts, allowance";
    // 700 + 600 - 200 - 50 = 1050. The two documents of 999, one of another supplier and one too
    // old, would show here if they were loaded.
    EXPECT_DOUBLE_EQ(field(f, "TOT_NPAY")->asFloat(), 1050);
    click(f.SBtnLoad);
    EXPECT_EQ(f.CDS_DataSub->recordCount(), 4) << "a second load changes nothing";

    // 60 is more than the 50 paid in advance, so the form refuses it.
    script.expectMessage(QStringLiteral("取用預付大於預付金額"));
    typeAmount(f, "TAKE_PRE", "60");
    // The refused amount goes back to 0 and does not stay in the box; the total after the next
    // amount is therefore the cash alone.
    EXPECT_DOUBLE_EQ(field(f, "TAKE_PRE")->asFloat(), 0);
    typeAmount(f, "CASH_AMT", "1000");
    EXPECT_DOUBLE_EQ(field(f, "TOT_PATCH")->asFloat(), 1000);
    click(f.settleButton);
    // The return goes first and raises the 1000 to 1200. The first receipt takes its whole 700,
    // the second the remaining 500 of its 600, and nothing is left for the allowance. The sum of
    // the rows is -200 + 700 + 500 + 0 = 1000, the amount paid.
    EXPECT_EQ(patches(f), "N:-200 P:700 P:500 D:0");
    EXPECT_DOUBLE_EQ(field(f, "TOT_PATCHEDAMT")->asFloat(), 1000);

    // 1050 is due and 1000 settled, so the save asks first; the script answers Yes. Without the
    // answer queued the save could not go through.
    script.expectMessage(QStringLiteral("應付金額與已沖小計不平衡.  確定存檔?"), ui::Yes);
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(f, "MASTERBILLID")->asString();
    // The prefix DA, today's date and a four-digit serial. Expecting 0001 means that no payment
    // may have been saved earlier today in this database.
    EXPECT_EQ(number, "DA" + QDate::currentDate().toString("yyyyMMdd") + "0001");
    EXPECT_DOUBLE_EQ(surplus("PURCHASEBK_MASTER", ret), 0);
    EXPECT_DOUBLE_EQ(surplus("PURCHASE_MASTER", first), 0);
    // 600 less the 500 settled on it leaves 100. The allowance below keeps its -50, since its row
    // settles 0.
    EXPECT_DOUBLE_EQ(surplus("PURCHASE_MASTER", second), 100);
    EXPECT_DOUBLE_EQ(surplus("PURCHASEDIS_MASTER", allowance), -50);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAY_SUB WHERE MASTERBILLID = ?", {number}), 4)
        << "a loaded row settling nothing is kept";
    // Lets waiting events run, among them repaints, before the picture is taken.
    QCoreApplication::processEvents();
    testsupport::screenshot(&f, QStringLiteral("payment"));

    // A hand edit of a row's settled amount: the footer follows it, and the re-save moves the
    // document by the difference only.
    press(Qt::Key_F7);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit);
    // Makes the second receipt's row the current one; the cell editor opened below works on the
    // current row.
    ASSERT_TRUE(f.CDS_DataSub->locate("TRAN_BILLID", second));
    f.linesGrid->setFocus();
    f.linesGrid->editField("PATCH_AMT");
    // editField has put the focus into the cell's editor, so the keys go to whatever widget holds
    // the focus. Selecting the whole text first makes 300 replace the 500 and not extend it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "300");
    press(Qt::Key_Return);
    // Return takes the text into the cell, and Up then leaves the row; the footer is checked after
    // both.
    press(Qt::Key_Up);
    EXPECT_EQ(patches(f), "N:-200 P:700 P:300 D:0");
    // -200 + 700 + 300 + 0 = 800.
    EXPECT_DOUBLE_EQ(field(f, "TOT_PATCHEDAMT")->asFloat(), 800);
    typeAmount(f, "CASH_AMT", "1200");
    // Overpayment is measured against the 1050 due and not against the 800 settled: 1200 - 1050 =
    // 150. With the 500 typed next nothing is over.
    EXPECT_DOUBLE_EQ(field(f, "OVER_PAY")->asFloat(), 150);
    typeAmount(f, "CASH_AMT", "500");
    EXPECT_DOUBLE_EQ(field(f, "OVER_PAY")->asFloat(), 0) << "worked out again, not kept";
    script.expectMessage(QStringLiteral("應付金額與已沖小計不平衡.  確定存檔?"), ui::Yes);
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    // The stored row went from 500 to 300, so the re-save gives 200 back to the document: 100 +
    // 200 = 300. Taking off the new 300 without giving back the old 500 would end at -200.
    EXPECT_DOUBLE_EQ(surplus("PURCHASE_MASTER", second), 300);
    EXPECT_DOUBLE_EQ(value("SELECT TOT_PATCHEDAMT FROM PAY_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 800);

    // Approved: neither edit nor delete; the toggle turns it back.
    f.SBtnAgreeClick();
    // F7 on an approved payment is answered by this message with the payment's number, and the
    // form stays in Browse.
    script.expectMessage(QStringLiteral("◤") + number + QStringLiteral("單號已覆核◢..!"));
    press(Qt::Key_F7);
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    f.SBtnAgreeClick();
    // The second click above has taken the approval back, so the delete now gets as far as its
    // question.
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    press(Qt::Key_F6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAY_MASTER WHERE MASTERBILLID = ?", {number}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAY_SUB WHERE MASTERBILLID = ?", {number}), 0);
    EXPECT_DOUBLE_EQ(surplus("PURCHASE_MASTER", second), 600) << "the delete gives the documents back";
    EXPECT_EQ(script.pending(), 0);
}

// A typed discount is stored as it shows, at the totals' decimals: the header's settled total is the
// sum of its rows, and the voucher made from the payment balances by its stored lines.
TEST_F(PayForm, ATypedDiscountIsStoredAsItShowsAndThePaymentsVoucherBalances)
{
    // Each rollback object remembers the current value and puts it back when the scope ends, also
    // when an ASSERT returns early. The decimals set in the loop would otherwise reach the tests
    // that follow.
    const QScopedValueRollback<int> totals(core::iIn_totdot), ledger(core::iAccount_amtdot);
    // One setting of the decimals with what is typed and what must come of it. The typed halves go
    // up: 25.5 shows as 26, 25.555 as 25.56 and 25.55555 as 25.5556.
    struct Case {
        int decimals;
        const char *discount, *cash; // typed
        const char* shown;
        // The rounded discount plus the rounded cash: at 2 decimals 25.56 + 1000.40 = 1025.96. It
        // is also the total of the document, so the payment balances and the save asks nothing.
        double paid;
    } cases[] = {
        {0, "25.5", "1000", "26", 1026}, // as a new database ships
        {2, "25.555", "1000.404", "25.56", 1025.96},
        {4, "25.55555", "1000", "25.5556", 1025.5556},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decimals);
        // Set before the form is opened, and for the totals and the ledger alike, so that the
        // payment and the voucher made from it round to the same place.
        core::iIn_totdot = core::iAccount_amtdot = c.decimals;
        testsupport::DialogScript script;
        // A supplier for each case, so the load finds this case's document and none of the earlier
        // ones.
        const QString party = QStringLiteral("R%1").arg(c.decimals);
        session->exec(QStringLiteral("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES (?, '捨入')"), {party});
        document("PURCHASE_MASTER", "SUPP_CORP", party.toLatin1().constData(), "進貨單", -3, c.paid, false);
        auto& f = payment();
        start(f, party.toLatin1().constData());
        ASSERT_EQ(f.CDS_DataSub->recordCount(), 1);
        typeAmount(f, "TOT_DISCOUNT", c.discount);
        EXPECT_EQ(child<QLineEdit>(f, "PanelPaid_TOT_DISCOUNT")->text(), QLatin1String(c.shown));
        typeAmount(f, "CASH_AMT", c.cash);
        // The discount counts as paid together with the cash: 26 + 1000 = 1026 in the first case.
        EXPECT_DOUBLE_EQ(field(f, "TOT_PATCH")->asFloat(), c.paid);
        click(f.settleButton);
        EXPECT_DOUBLE_EQ(field(f, "TOT_PATCHEDAMT")->asFloat(), c.paid);
        press(Qt::Key_F8);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        const QString number = field(f, "MASTERBILLID")->asString();
        // Compared exactly and not within a tolerance: the column must hold the number the box
        // showed, 25.56, and not the 25.555 that was typed.
        EXPECT_EQ(value("SELECT TOT_DISCOUNT FROM PAY_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(),
                  QString::fromLatin1(c.shown).toDouble());
        // The database itself subtracts the rows' sum from the header, so the comparison is
        // between the stored figures and owes nothing to what the form holds.
        EXPECT_EQ(value("SELECT TOT_PATCHEDAMT - (SELECT SUM(PATCH_AMT) FROM PAY_SUB S WHERE S.MASTERBILLID = "
                        "M.MASTERBILLID) FROM PAY_MASTER M WHERE MASTERBILLID = ?",
                        {number})
                      .toDouble(),
                  0);

        // Opens the voucher form with the payment as its source: DA is the payment's type, the
        // same two letters its number begins with. The form comes up with lines already made,
        // which the next check confirms before anything is saved.
        auto& v = open<finance::TFormAccountVoucher>(66, "&sourcetype=DA&sourceid=" + number + "&action=1");
        ASSERT_FALSE(v.CDS_DataSub->isEmpty());
        // The payment is still open as well; with the focus in the voucher's grid the F8 below
        // saves the voucher.
        v.linesGrid->setFocus();
        press(Qt::Key_F8);
        ASSERT_EQ(v.CDS_DataMaster->state(), data::DataSetState::Browse);
        const QString voucher = v.CDS_DataMaster->fieldByName("MASTERBILLID")->asString();
        // The debits and, below, the credits are added up from the stored lines, and each must
        // equal the amount paid. Together they show that rounding line by line has not left the
        // voucher out of balance.
        EXPECT_EQ(value("SELECT SUM(D_AMT) FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?", {voucher}).toDouble(),
                  c.paid);
        EXPECT_EQ(value("SELECT SUM(C_AMT) FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?", {voucher}).toDouble(),
                  c.paid);
        EXPECT_BOOKS(conn());
        EXPECT_EQ(script.pending(), 0);
        // Destroys the payment and the voucher before the next case changes the decimals. The
        // references f and v must not be used after this.
        forms.clear();
    }
}

// A receipt's add/deduct row of an item that has no account books on the account the clerk typed
// on the row; with no account on the row either, the save is refused naming the row and nothing is
// stored. A dollar receipt's voucher books the row in NT$ at the rate of the sale it settles.
TEST_F(PayForm, AnAddDeductRowBooksOnTheAccountTypedOnItAndOneWithNoneIsRefused)
{
    // Three settings are changed here because sales totals, purchase totals and the ledger have
    // decimals of their own; each is put back at the end of the test.
    const QScopedValueRollback<int> sales(core::iSal_totdot), paid(core::iIn_totdot), ledger(core::iAccount_amtdot);
    // A sale, the cash and the deduction typed for it, and what the voucher must show. Cash and
    // fee add up to the sale: 970.25 + 30.25 = 1000.5.
    struct Case {
        const char* name;
        int decimals;
        double rate;                  ///< the sale's; 1 for NT$
        const char *due, *cash, *fee; // the sale's total and what is typed
        // For the dollar case both are at the sale's rate of 32: the fee 2.5 x 32 = 80 and each
        // side 100 x 32 = 3200.
        double feeBooked, total;      // NT$ on the row's account and on each side
    } cases[] = {
        {"NT$ as a new database ships", 0, 1, "1000", "970", "30", 30, 1000},
        {"NT$ at 2 decimals", 2, 1, "1000.5", "970.25", "30.25", 30.25, 1000.5},
        {"US$ at 32", 0, 32, "100", "97.5", "2.5", 80, 3200},
    };
    // The currency's own rate is 31.5, unlike the sale's 32. A voucher made at 31.5 would book
    // 78.75 for the fee before rounding, so the expected 80 tells the two rates apart.
    session->exec("UPDATE OR INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5) "
                  "MATCHING (MONEY_ID)");
    int party = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::iSal_totdot = core::iIn_totdot = core::iAccount_amtdot = c.decimals;
        testsupport::DialogScript script;
        // Gives K1, K2 and K3, one customer for each case, so a case loads just its own sale.
        const QString partyId = QStringLiteral("K%1").arg(++party);
        session->exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES (?, '科目')"), {partyId});
        const QString sale = document("CUSTSALE_MASTER", "CUST_CORP", partyId.toLatin1().constData(), "銷貨單", -2,
                                      QString::fromLatin1(c.due).toDouble(), false);
        // document() stores no currency, so a dollar sale gets its currency and rate here, before
        // the form loads it.
        if (c.rate != 1)
            conn().exec("UPDATE CUSTSALE_MASTER SET MONEY_ID = 'USD', MONEY_RATE = ? WHERE MASTERBILLID = ?",
                        {c.rate, sale});
        auto& f = receipt();
        start(f, partyId.toLatin1().constData());
        ASSERT_EQ(f.CDS_DataSub->recordCount(), 1);
        typeAmount(f, "CASH_AMT", c.cash);
        // Finds the page through the grid that stands on it, so the test does not depend on the
        // order of the pages.
        f.documentPages->setCurrentWidget(f.plusGrid->parentWidget());
        f.plusGrid->setFocus();
        press(Qt::Key_Insert);
        ASSERT_EQ(f.CDS_PayPlus->state(), data::DataSetState::Insert);
        // F9 is the item stored without an account. Typing its code fills in the name beside it
        // but leaves the account empty, which is what the save below trips on.
        typeCell(f.plusGrid, "PLUS_ITEMID", "F9");
        EXPECT_EQ(f.CDS_PayPlus->fieldByName("PLUS_ITEMNAME")->asString(), QStringLiteral("手續費"));
        typeCell(f.plusGrid, "V_PLUS_AMT", QLatin1String(c.fee));
        click(f.settleButton);
        // The cash and the row together cover the sale, 970 + 30 = 1000, so the message expected
        // below comes from the empty account and not from an imbalance.
        EXPECT_DOUBLE_EQ(field(f, "TOT_PATCHEDAMT")->asFloat(), QString::fromLatin1(c.due).toDouble());

        // Counted here because the receipts saved by earlier rounds of the loop are still in the
        // table; the refused save must leave this number as it is.
        const int before = count("SELECT COUNT(*) FROM REC_MASTER");
        // The message names the row by its place, counted from 1, and by item code and name.
        script.expectMessage(QStringLiteral("加減項目第1列◤F9 手續費◢未設定科目代號..!"));
        press(Qt::Key_F8);
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        EXPECT_EQ(count("SELECT COUNT(*) FROM REC_MASTER"), before);
        EXPECT_EQ(f.documentPages->currentWidget(), f.plusGrid->parentWidget()) << "the clerk is shown the row";

        // Back to the same row, which the refused save has kept with its item and amount; only the
        // account has to be added.
        clickRow(f.plusGrid, 0);
        typeCell(f.plusGrid, "ACCOUNT_ID", "5103");
        EXPECT_EQ(f.CDS_PayPlus->fieldByName("ACCOUNT_NAME")->asString(), QStringLiteral("銷貨成本"));
        press(Qt::Key_F8);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        const QString number = field(f, "MASTERBILLID")->asString();
        EXPECT_EQ(
            testsupport::rowText(conn(), "SELECT TRIM(ACCOUNT_ID) FROM REC_PLUS WHERE MASTERBILLID = ?", {number}),
            "5103");

        auto& v = open<finance::TFormAccountVoucher>(66, "&sourcetype=DB&sourceid=" + number + "&action=1");
        // Two debits and a credit: in the first case 30 on account 5103, the other 970 on a second
        // line, and 1000 on the opposite side.
        ASSERT_EQ(v.CDS_DataSub->recordCount(), 3);
        v.linesGrid->setFocus();
        press(Qt::Key_F8);
        ASSERT_EQ(v.CDS_DataMaster->state(), data::DataSetState::Browse);
        const QString voucher = v.CDS_DataMaster->fieldByName("MASTERBILLID")->asString();
        EXPECT_EQ(
            value("SELECT D_AMT FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ? AND ACCOUNT_ID = '5103'", {voucher})
                .toDouble(),
            c.feeBooked);
        // A column name cannot be a parameter, so the letter D or C is put into the statement's
        // text.
        for (const char* side : {"D", "C"})
            EXPECT_EQ(value(QStringLiteral("SELECT SUM(%1_AMT) FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?")
                                .arg(QLatin1String(side)),
                            {voucher})
                          .toDouble(),
                      c.total)
                << side;
        testsupport::screenshot(&v, QStringLiteral("receipt_row_account_%1").arg(party));
        EXPECT_BOOKS(conn());
        EXPECT_EQ(script.pending(), 0);
        forms.clear();
    }
}

// Two clerks settle the same document. The first has loaded it and typed an amount when the second
// stores a payment on it, so the save has to compare the documents as they are now with what was
// loaded, and refuse without storing part of the payment.
TEST_F(PayForm, AnotherClerksSettlementSinceTheLoadRefusesTheSaveAndKeepsWhatWasTyped)
{
    testsupport::DialogScript script;
    const QString doc = document("PURCHASE_MASTER", "SUPP_CORP", "S1", "進貨單", -3, 1000, false);
    // A later document left open, so that the payment does not settle all it loads.
    document("PURCHASE_MASTER", "SUPP_CORP", "S1", "進貨單", -2, 500, false);
    auto& f = payment();
    start(f, "S1");
    ASSERT_TRUE(f.CDS_DataSub->locate("TRAN_BILLID", doc));
    // The cash typed is the open amount of this document as the form loaded it.
    typeAmount(f, "CASH_AMT", QByteArray::number(f.CDS_DataSub->fieldByName("SURPLUS")->asFloat()).constData());
    click(f.settleButton);
    // Meanwhile another clerk's payment settles 400 of the same document.
    db::Connection other(conn().params());
    // The header goes in before the row that refers to it.
    other.exec("INSERT INTO PAY_MASTER (MASTERBILLID, SUPP_CORP_ID, AGREE_YN) VALUES ('DAOTHER1', 'S1', 'N')");
    // Storing this row is enough to move the document: the database takes the 400 off its 1000,
    // with no update of PURCHASE_MASTER written here.
    other.exec("INSERT INTO PAY_SUB (MASTERBILLID, TRAN_BILLID, FLAG_MARK, SURPLUS, PATCH_AMT) "
               "VALUES ('DAOTHER1', ?, 'P', 1000, 400)",
               {doc});
    const int rows = f.CDS_DataSub->recordCount();
    // Part of a message's text is enough for the script. The order matters: first the question
    // about the imbalance, answered Yes, and then the refusal from the save itself.
    script.expectMessage(QStringLiteral("不平衡"), ui::Yes);
    script.expectMessage(QStringLiteral("的未沖金額已被其他單據變更"));
    press(Qt::Key_F8);
    // A refused save leaves the record in Insert with its rows, so the clerk can load again or
    // correct it without typing everything anew.
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(f.CDS_DataSub->recordCount(), rows);
    // 1000 less the other clerk's 400. Had this payment been stored too, the document would have
    // gone below what it had open.
    EXPECT_DOUBLE_EQ(surplus("PURCHASE_MASTER", doc), 600) << "settled once, not past its amount";
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAY_SUB WHERE TRAN_BILLID = ?", {doc}), 1);
    script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
    // Nothing of this payment was stored, so giving up the edit is all the cleaning it needs; the
    // script answers the question that cancel raises.
    f.CDS_DataMaster->cancel();
    // Rows first and then the header, the reverse of how they were stored.
    other.exec("DELETE FROM PAY_SUB WHERE MASTERBILLID = 'DAOTHER1'");
    other.exec("DELETE FROM PAY_MASTER WHERE MASTERBILLID = 'DAOTHER1'");
    EXPECT_EQ(script.pending(), 0);
}

// An edit must compare against the documents as they stand when F7 is pressed, not as they stood
// when the payment was first saved. The test covers both sides of that: a change made before F7 is
// accepted, and one made between F7 and F8 is refused.
TEST_F(PayForm, AStoredPaymentOpenedAgainIsMeasuredAgainstItsDocumentsAsTheyStandNow)
{
    // A payment settled part of a document and a later payment the rest: the first one can still
    // be corrected.
    testsupport::DialogScript script;
    session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S3', '三號')");
    const QString doc = document("PURCHASE_MASTER", "SUPP_CORP", "S3", "進貨單", -3, 1000, false);
    auto& f = payment();
    start(f, "S3");
    typeAmount(f, "CASH_AMT", "300");
    click(f.settleButton);
    // 300 of the 1000 is settled, so the save asks before it goes on.
    script.expectMessage(QStringLiteral("不平衡"), ui::Yes);
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(f, "MASTERBILLID")->asString();
    conn().exec("INSERT INTO PAY_MASTER (MASTERBILLID, SUPP_CORP_ID, AGREE_YN) VALUES ('DALATER1', 'S3', 'N')");
    // The remaining 700 goes to the later payment, and the document has nothing open any more.
    conn().exec("INSERT INTO PAY_SUB (MASTERBILLID, TRAN_BILLID, FLAG_MARK, SURPLUS, PATCH_AMT) "
                "VALUES ('DALATER1', ?, 'P', 700, 700)",
                {doc});

    press(Qt::Key_F7);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit);
    // The cash no longer matches the 300 on the row. The save below still asks nothing, because
    // the question compares what is due with what is settled, and both are 300.
    typeAmount(f, "CASH_AMT", "250");
    // What is open now with this payment's own share back: 300, which it settles in full.
    EXPECT_DOUBLE_EQ(field(f, "TOT_NPAY")->asFloat(), 300);
    press(Qt::Key_F8);
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_DOUBLE_EQ(surplus("PURCHASE_MASTER", doc), 0);

    // Opened again, and the later payment is deleted meanwhile: that change is still caught.
    press(Qt::Key_F7);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit);
    // Takes the later payment's 700 off the document after the form has read it. The form counts
    // on 0 open besides its own 300, the table now says 700.
    conn().exec("DELETE FROM PAY_SUB WHERE MASTERBILLID = 'DALATER1'");
    conn().exec("DELETE FROM PAY_MASTER WHERE MASTERBILLID = 'DALATER1'");
    script.expectMessage(QStringLiteral("的未沖金額已被其他單據變更"));
    press(Qt::Key_F8);
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit);
    // 1000 less the 300 of this payment, which stays stored as it was.
    EXPECT_DOUBLE_EQ(surplus("PURCHASE_MASTER", doc), 700);
    script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
    f.CDS_DataMaster->cancel();

    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    // Works from Browse, after the edit has been given up. The delete returns the 300, and 700 +
    // 300 brings the document back to its 1000.
    press(Qt::Key_F6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAY_MASTER WHERE MASTERBILLID = ?", {number}), 0);
    EXPECT_DOUBLE_EQ(surplus("PURCHASE_MASTER", doc), 1000);
    EXPECT_EQ(script.pending(), 0);
}

// Checks the bounds of a row's settled amount on a reopened payment. A row may settle from nothing
// up to its own SURPLUS, with the same sign: 0 to 500 for the purchase and -100 to 0 for the
// return.
TEST_F(PayForm, AReopenedPaymentShowsWhatItsDocumentsHaveOpenNowAndRefusesSettlingPastIt)
{
    testsupport::DialogScript script;
    session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S4', '四號')");
    const QString doc = document("PURCHASE_MASTER", "SUPP_CORP", "S4", "進貨單", -3, 1000, false);
    const QString ret = document("PURCHASEBK_MASTER", "SUPP_CORP", "S4", "進貨退出單", -4, 100, true);
    auto& f = payment();
    start(f, "S4");
    typeAmount(f, "CASH_AMT", "200");
    click(f.settleButton);
    script.expectMessage(QStringLiteral("不平衡"), ui::Yes);
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    // The return of 100 raises the 200 in cash to 300, and the purchase takes it all.
    ASSERT_EQ(patches(f), "N:-100 P:300");
    // A later payment settles 500 more of the document: 200 is open now.
    conn().exec("INSERT INTO PAY_MASTER (MASTERBILLID, SUPP_CORP_ID, AGREE_YN) VALUES ('DALATER4', 'S4', 'N')");
    conn().exec("INSERT INTO PAY_SUB (MASTERBILLID, TRAN_BILLID, FLAG_MARK, SURPLUS, PATCH_AMT) "
                "VALUES ('DALATER4', ?, 'P', 700, 500)",
                {doc});

    press(Qt::Key_F7);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit);
    ASSERT_TRUE(f.CDS_DataSub->locate("TRAN_BILLID", doc));
    // The row's place in the grid, which the refusals below must name.
    const int line = f.CDS_DataSub->recNo();
    // 1000 - 300 - 500 leaves 200 open in the table. The row adds this payment's own 300 to it,
    // because that part is free to be settled again by the edit.
    EXPECT_DOUBLE_EQ(f.CDS_DataSub->fieldByName("SURPLUS")->asFloat(), 500) << "200 open and this payment's 300";
    // What would be open after this payment: 500 - 300.
    EXPECT_DOUBLE_EQ(f.CDS_DataSub->fieldByName("NEW_SURPLUS")->asFloat(), 200);
    // 500 on the purchase and -100 on the return.
    EXPECT_DOUBLE_EQ(field(f, "TOT_NPAY")->asFloat(), 400);

    // Past the open amount, either way: refused, naming the line, and the amount stays.
    const struct {
        // Chooses the row by its mark: P for the purchase, N for the return.
        const char* document;
        // One amount past the limit, one with the wrong sign, and one past the limit of a return,
        // where -150 lies beyond -100.
        const char* typed;
        QString message;
    } refused[] = {
        {"P", "600", QStringLiteral("第%1列 進貨單 %2 沖帳金額 600 超過未付金額 500..!").arg(line).arg(doc)},
        {"P", "-5", QStringLiteral("第%1列 進貨單 %2 沖帳金額 -5 超過未付金額 500..!").arg(line).arg(doc)},
        {"N", "-150", QStringLiteral("沖帳金額 -150 超過未付金額 -100..!")},
    };
    for (const auto& r : refused) {
        ASSERT_TRUE(f.CDS_DataSub->locate("TRAN_BILLID", r.document[0] == 'P' ? doc : ret));
        // Read again for each case, so the check afterwards compares with the row's own value
        // before the typing.
        const double before = f.CDS_DataSub->fieldByName("PATCH_AMT")->asFloat();
        f.linesGrid->setFocus();
        f.linesGrid->editField("PATCH_AMT");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), r.typed);
        // The refusal comes as the cell takes the text, so the message has to be queued before
        // Return.
        script.expectMessage(r.message);
        press(Qt::Key_Return);
        EXPECT_EQ(script.pending(), 0) << r.typed;
        EXPECT_DOUBLE_EQ(f.CDS_DataSub->fieldByName("PATCH_AMT")->asFloat(), before) << r.typed;
        // The refused text still stands in the cell's editor. It is dropped here before the next
        // round moves to another row.
        f.linesGrid->discardTypedText();
    }
    ASSERT_TRUE(f.CDS_DataSub->locate("TRAN_BILLID", doc));
    f.linesGrid->setFocus();
    f.linesGrid->editField("PATCH_AMT");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "500");
    press(Qt::Key_Return);
    press(Qt::Key_Up);
    // 500 - 100 = 400, the same as TOT_NPAY, so the F8 below needs no answer about an imbalance.
    EXPECT_DOUBLE_EQ(field(f, "TOT_PATCHEDAMT")->asFloat(), 400) << "due and settled balance";
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    // The table had 200 open; the old 300 comes back and the new 500 goes off: 200 + 300 - 500 =
    // 0.
    EXPECT_DOUBLE_EQ(surplus("PURCHASE_MASTER", doc), 0) << "settled to nothing, never below";

    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    press(Qt::Key_F6);
    // The delete above gave back 500 and taking away the later payment gives back the other 500,
    // which makes 1000.
    conn().exec("DELETE FROM PAY_SUB WHERE MASTERBILLID = 'DALATER4'");
    conn().exec("DELETE FROM PAY_MASTER WHERE MASTERBILLID = 'DALATER4'");
    EXPECT_DOUBLE_EQ(surplus("PURCHASE_MASTER", doc), 1000);
    EXPECT_EQ(script.pending(), 0);
}

// A receipt gathers documents by who is billed and not by who took delivery, and can be paid
// partly by a received cheque. The test goes on to the stored cheque row, the jump from a settled
// row to its sale, and the delete.
TEST_F(PayForm, AReceiptSettlesItsBillingCustomersDocumentsWithReceivedCheques)
{
    testsupport::DialogScript script;
    const QString sale = document("CUSTSALE_MASTER", "CUST_CORP", "C1", "銷貨單", -2, 500, false);
    const QString ret = document("CUSTSALEBK_MASTER", "CUST_CORP", "C1", "銷貨退回單", -1, 100, true);
    // Delivered to C2, billed to C1: C1's receipt settles it.
    const QString billed = document("CUSTSALE_MASTER", "CUST_CORP", "C2", "銷貨單", -1, 300, false);
    // Moves only the billed party to C1; CUST_CORP_ID stays C2.
    conn().exec("UPDATE CUSTSALE_MASTER SET CUST_CORP_IDAC = 'C1' WHERE MASTERBILLID = ?", {billed});

    auto& f = receipt();
    start(f, "C1");
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 3);
    // 500 + 300 - 100 = 700.
    EXPECT_DOUBLE_EQ(field(f, "TOT_NPAY")->asFloat(), 700);

    // A received cheque: bank and account on the cheque are required.
    f.documentPages->setCurrentIndex(2);
    click(f.appendChequeButton);
    auto& chk = *f.CDS_PayChk;
    ASSERT_EQ(chk.state(), data::DataSetState::Insert);
    // A receipt's new cheque row starts as a received cheque; a payment's starts as an issued one.
    EXPECT_EQ(chk.fieldByName("CHK_CLASS")->asString(), QStringLiteral("應收票據"));
    chk.fieldByName("CHK_ID")->setAsString("R-1");
    chk.fieldByName("AMT")->setAsFloat(250);
    chk.fieldByName("EXPDATE")->setAsString(day(30));
    script.expectMessage(QStringLiteral("應收票據 銀行資料不可空白.."));
    // The check runs when the row is posted: it shows its message and then throws SilentAbort to
    // stop the post. The row stays open, which is why the fields can be filled in and post()
    // called again.
    EXPECT_THROW(chk.post(), platform::SilentAbort);
    chk.fieldByName("BANK_ID")->setAsString("004");
    // The name follows from the bank's code by itself; nothing writes BANK_NAME here.
    EXPECT_EQ(chk.fieldByName("BANK_NAME")->asString(), QStringLiteral("台灣銀行"));
    chk.fieldByName("CUST_ACNT")->setAsString("123-456");
    chk.post();
    EXPECT_DOUBLE_EQ(field(f, "PAGE_AMT")->asFloat(), 250);
    typeAmount(f, "CASH_AMT", "50");
    click(f.settleButton);
    // Returns first: the return raises what is left to 400, which the sales take in order.
    const QString spread = patches(f);
    // Only the return's share is checked row by row; the two sales are checked by their sum after
    // the save. Failing text is converted with toStdString so that the test output can be read.
    EXPECT_TRUE(spread.contains("N:-100")) << spread.toStdString();
    // 250 by cheque and 50 in cash. The rows hold -100 and 400, which gives the same 300.
    EXPECT_DOUBLE_EQ(field(f, "TOT_PATCHEDAMT")->asFloat(), 300);
    // 700 is due and 300 settled, so the question comes.
    script.expectMessage(QStringLiteral("不平衡"), ui::Yes);
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(f, "MASTERBILLID")->asString();
    EXPECT_TRUE(number.startsWith("DB"));
    // SOURCE_TYPE and SOURCE_ID of the cheque row must point to the receipt itself. The number is
    // given by the save, so the row can get it no sooner than that.
    EXPECT_EQ(testsupport::rowText(conn(),
                                   "SELECT CHK_CLASS || '/' || CHK_ID || '/' || BANK_NAME || '/' || "
                                   "CAST(CURR_AMT AS INTEGER) || '/' || SOURCE_TYPE || '/' || SOURCE_ID FROM REC_CHK "
                                   "WHERE MASTERBILLID = ?",
                                   {number}),
              QStringLiteral("應收票據/R-1/台灣銀行/250/DB/") + number);
    EXPECT_DOUBLE_EQ(surplus("CUSTSALEBK_MASTER", ret), 0);
    // 500 + 300 less the 400 they were given.
    EXPECT_DOUBLE_EQ(surplus("CUSTSALE_MASTER", sale) + surplus("CUSTSALE_MASTER", billed), 400);
    // Ctrl+Enter on a settled row's number opens the sale it names.
    QStringList opened;
    // Puts a recorder in place of the main window, so that opening another form only writes down
    // its class and title. The lambda refers to the local list opened, and the link is therefore
    // emptied again as soon as the key has been handled.
    core::setMainWindowLink(
        {[&](const QString&, const QString&, const QString& cls, const QString& title) { opened << cls + title; }, {}});
    f.documentPages->setCurrentIndex(0);
    ASSERT_TRUE(f.CDS_DataSub->locate(QStringLiteral("TRAN_BILLID"), sale));
    f.linesGrid->editField("TRAN_BILLID");
    // Ctrl+Return in the cell's editor is the key for opening what the cell names; a plain Return
    // would just leave the cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    core::setMainWindowLink({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith(QStringLiteral("TFormCustSale36<銷貨單據維護>"))) << opened[0].toStdString();
    EXPECT_TRUE(opened[0].contains(sale)) << opened[0].toStdString();
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    press(Qt::Key_F6);
    EXPECT_DOUBLE_EQ(surplus("CUSTSALE_MASTER", sale), 500);
    EXPECT_EQ(script.pending(), 0);
}

// Covers the two kinds of cheque a payment can carry. An issued one must have its due date and
// account when the row is posted; an endorsed one is looked up in the received register as its
// number is entered. Nothing is saved: the payment is given up at the end.
TEST_F(PayForm, APaymentsChequesAreItsOwnWithDateAndAccountOrReceivedOnesStillInHand)
{
    testsupport::DialogScript script;
    // CHK_TYPE '0' is a received cheque still in hand, which may be passed on.
    conn().exec("INSERT INTO CHK_RCV (CHK_ID, CHK_TYPE, AMT, MONEY_ID, MONEY_RATE, CURR_AMT, CORP_ID, EXPDATE) "
                "VALUES ('R-IN', '0', 300, 'NTD', 1, 300, 'C1', ?)",
                {day(20)});
    // CHK_TYPE '2' has left the clerk's hands, so endorsing it must be refused.
    conn().exec("INSERT INTO CHK_RCV (CHK_ID, CHK_TYPE, AMT, MONEY_ID, MONEY_RATE, CURR_AMT) "
                "VALUES ('R-GONE', '2', 100, 'NTD', 1, 100)");
    auto& f = payment();
    start(f, "S1");
    f.documentPages->setCurrentIndex(2);
    auto& chk = *f.CDS_PayChk;
    chk.append();
    EXPECT_EQ(chk.fieldByName("CHK_CLASS")->asString(), QStringLiteral("應付票據"));
    chk.fieldByName("CHK_ID")->setAsString("P-1");
    chk.fieldByName("AMT")->setAsFloat(200);
    // The date is asked for first and the account on the next attempt: one message for each post,
    // in that order.
    script.expectMessage(QStringLiteral("應付票據 到期日不可空白.."));
    EXPECT_THROW(chk.post(), platform::SilentAbort);
    chk.fieldByName("EXPDATE")->setAsString(day(30));
    script.expectMessage(QStringLiteral("應付票據 開立帳戶不可空白.."));
    EXPECT_THROW(chk.post(), platform::SilentAbort);
    // Drops the unfinished row, so that the totals further down count the endorsed cheque alone.
    chk.cancel();

    // An endorsed cheque takes its figures from the register, while it is still in hand.
    chk.append();
    chk.fieldByName("CHK_CLASS")->setAsString(QStringLiteral("轉付票據"));
    script.expectMessage(QStringLiteral("票據已託收或兌現..!"));
    // Here the field itself refuses, at the moment the number is set and before any post. The row
    // stays in Insert and takes the next number.
    EXPECT_THROW(chk.fieldByName("CHK_ID")->setAsString("R-GONE"), platform::SilentAbort);
    script.expectMessage(QStringLiteral("票據號碼輸入錯誤..!"));
    EXPECT_THROW(chk.fieldByName("CHK_ID")->setAsString("R-NONE"), platform::SilentAbort);
    chk.fieldByName("CHK_ID")->setAsString("R-IN");
    EXPECT_DOUBLE_EQ(chk.fieldByName("AMT")->asFloat(), 300);
    // The cheque came from C1, a customer, and the row notes it with a C.
    EXPECT_EQ(chk.fieldByName("SUPPORCUST")->asString(), "C");
    chk.post();
    // The class is kept as text and as a number; an endorsed cheque is class 2.
    EXPECT_EQ(chk.fieldByName("CHK_CLASSNO")->asString(), "2");
    EXPECT_DOUBLE_EQ(field(f, "PAGE_AMT")->asFloat(), 300);
    // The cheque's 300 goes into the total paid along with the page's own total, as cash would.
    EXPECT_DOUBLE_EQ(field(f, "TOT_PATCH")->asFloat(), 300);
    script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
    f.CDS_DataMaster->cancel();
    conn().exec("DELETE FROM CHK_RCV WHERE CHK_ID IN ('R-IN', 'R-GONE')");
    EXPECT_EQ(script.pending(), 0);
}

/// Shows a stored payment or receipt with its rows as they are stored now.
void show(finance::TFormSettlement& f, const QString& number)
{
    // The test has written to the tables behind the form's back, so the list is read again before
    // the record is looked for.
    f.CDS_DataMaster->refresh();
    ASSERT_TRUE(f.CDS_DataMaster->locate(QStringLiteral("MASTERBILLID"), number));
    // Whatever the move to the record has queued runs before the caller uses the form.
    QCoreApplication::processEvents();
}

// The payment is written by SQL and not through the form, so its cheques are not yet in the
// registers and the export button has real work to do. The test then exports again after each
// change: nothing changed, an amount changed, a cheque cashed, and the cheque rows removed.
TEST_F(PayForm, APaymentsExportWritesItsOwnChequesAndOneEndorsementBatchAndAsksBeforeReplacingThem)
{
    testsupport::DialogScript script;
    conn().exec("INSERT INTO CHK_RCV (CHK_ID, CHK_TYPE, AMT, MONEY_ID, MONEY_RATE, CURR_AMT, CORP_ID, CORP_NAME, "
                "BANK_NAME) VALUES ('X-R', '0', 300, 'NTD', 1, 300, 'C1', '客一', '華南銀行')");
    conn().exec("INSERT INTO PAY_MASTER (MASTERBILLID, BILL_DATE, PAY_DATE, SUPP_CORP_ID, SUPP_CORP_NAME, EMPLOYEE_ID, "
                "EMPLOYEE_NAME, AGREE_YN) VALUES ('DA-X1', ?, ?, 'S1', '大同', 'A01', '王會計', 'N')",
                {day(0), day(0)});
    // Stores one cheque row of the payment: class "1" is its own cheque and "2" an endorsed one.
    // The amount is bound twice, for AMT and CURR_AMT, which are equal at the rate of 1.
    const auto cheque = [](const char* key, const char* cls, const char* number, double amount) {
        conn().exec(
            "INSERT INTO PAY_CHK (MASTERBILLID, KEYINTIME, CHK_CLASSNO, CHK_ID, EXPDATE, ACNT_ID, MONEY_ID, "
            "MONEY_RATE, AMT, CURR_AMT, CORP_ID, CORP_NAME) VALUES ('DA-X1', ?, ?, ?, ?, 'K1', 'NTD', 1, ?, ?, "
            "'C1', '客一')",
            {QString::fromLatin1(key), QString::fromLatin1(cls), QString::fromLatin1(number), day(30), amount, amount});
    };
    cheque("1", "1", "X-P1", 200);
    cheque("2", "1", "X-P2", 250);
    cheque("3", "2", "X-R", 300);
    auto& f = payment();
    show(f, "DA-X1");
    f.documentPages->setCurrentIndex(2);
    click(f.exportChequesButton);
    // The two own cheques need no batch; this is the one made for the endorsed X-R. Its number is
    // kept to show later that a second export does not make another batch.
    const QString batch = value("SELECT MASTERBILLID FROM CHKRCHG_MASTER WHERE SOURCE_ID = 'DA-X1'").toString();
    EXPECT_TRUE(batch.startsWith(QStringLiteral("FI") + QDate::currentDate().toString("yyyyMMdd")))
        << batch.toStdString();
    // Puts both registers into one text: the issued cheques left of the slash, the endorsement
    // batch right of it. The inner SELECT sorts before LIST joins, and COALESCE turns the empty
    // list into empty text, so with nothing stored the result is " / ".
    const auto registers = [] {
        return testsupport::rowText(
                   conn(), "SELECT COALESCE(LIST(CHK_ID || ':' || CHK_TYPE || ':' || SOURCE_TYPE, ' '), '') FROM "
                           "(SELECT * FROM CHK_PAY WHERE SOURCE_ID = 'DA-X1' ORDER BY CHK_ID)") +
               " / " +
               testsupport::rowText(
                   conn(), "SELECT CAST(TOTAL_COUNT AS INTEGER) || ':' || PAY_BILLID || ':' || L.CHK_ID || ':' || "
                           "L.BANK_NAME FROM CHKRCHG_MASTER M JOIN CHKRCHG_DETAIL L ON "
                           "L.MASTERBILLID = M.MASTERBILLID WHERE M.SOURCE_ID = 'DA-X1'");
    };
    // Two issued cheques of type 0 with source DA; then a batch of one cheque, for this payment,
    // with the bank's name taken over from the received register.
    EXPECT_EQ(registers(), QStringLiteral("X-P1:0:DA X-P2:0:DA / 1:DA-X1:X-R:華南銀行"));
    // Type 3 marks the received cheque as passed on; it was 0 before the export.
    EXPECT_EQ(value("SELECT CHK_TYPE FROM CHK_RCV WHERE CHK_ID = 'X-R'").toString(), QStringLiteral("3"));

    // Again: the batch and the issued cheques the registers hold as the payment has them are left
    // alone, unasked. Nothing doubled.
    click(f.exportChequesButton);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(registers(), QStringLiteral("X-P1:0:DA X-P2:0:DA / 1:DA-X1:X-R:華南銀行"));
    EXPECT_EQ(value("SELECT MASTERBILLID FROM CHKRCHG_MASTER WHERE SOURCE_ID = 'DA-X1'").toString(), batch);
    // A cheque row the register holds otherwise is written again, after the question.
    conn().exec("UPDATE PAY_CHK SET AMT = 260, CURR_AMT = 260 WHERE CHK_ID = 'X-P2'");
    // Brings the changed row into the form, which still shows the amount it read before.
    show(f, "DA-X1");
    script.expectMessage(QStringLiteral("已有相關應付票據資料,確定重新匯出票據資料到應付票據資料  ?"), ui::Yes);
    click(f.exportChequesButton);
    EXPECT_EQ(value("SELECT CAST(AMT AS INTEGER) FROM CHK_PAY WHERE CHK_ID = 'X-P2'").toInt(), 260);

    // One own cheque cashed: the issued cheques stay as they are.
    conn().exec("INSERT INTO CHKPCSH_DETAIL (MASTERBILLID, CHK_ID) VALUES ('J-X', 'X-P1')");
    conn().exec("UPDATE PAY_CHK SET AMT = 270, CURR_AMT = 270 WHERE CHK_ID = 'X-P2'");
    show(f, "DA-X1");
    // X-P2 is the cheque that was changed, but the cashed X-P1 belongs to the same payment and
    // blocks the export of both.
    script.expectMessage(QStringLiteral("支票已兌付不可重新匯出..!"));
    click(f.exportChequesButton);
    EXPECT_EQ(registers(), QStringLiteral("X-P1:2:DA X-P2:0:DA / 1:DA-X1:X-R:華南銀行"));
    conn().exec("DELETE FROM CHKPCSH_DETAIL WHERE CHK_ID = 'X-P1'");

    // Its cheque rows removed, the payment takes its cheques out of the registers.
    conn().exec("DELETE FROM PAY_CHK WHERE MASTERBILLID = 'DA-X1'");
    show(f, "DA-X1");
    // Two questions in this order, one for the batch and one for the issued cheques, since each
    // register is cleared on its own.
    script.expectMessage(QStringLiteral("已有相關轉付票據資料單:"), ui::Yes);
    script.expectMessage(QStringLiteral("已有相關應付票據資料"), ui::Yes);
    click(f.exportChequesButton);
    EXPECT_EQ(registers(), QStringLiteral(" / "));
    // With the batch gone the received cheque is in hand again.
    EXPECT_EQ(value("SELECT CHK_TYPE FROM CHK_RCV WHERE CHK_ID = 'X-R'").toString(), QStringLiteral("0"));
    EXPECT_EQ(script.pending(), 0);
    conn().exec("DELETE FROM PAY_MASTER WHERE MASTERBILLID = 'DA-X1'");
    conn().exec("DELETE FROM CHK_RCV WHERE CHK_ID = 'X-R'");
}

// A payment's own cheques enter the issued register with the payment's own save, follow it when it
// is saved again, stay as the register has them once one is cashed, and leave with its delete.
TEST_F(PayForm, APaymentsOwnChequesAreInTheIssuedRegisterAfterEverySave)
{
    testsupport::DialogScript script;
    session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S7', '七號')");
    auto& f = payment();
    start(f, "S7");
    f.documentPages->setCurrentWidget(f.chequeGrid->parentWidget());
    f.chequeGrid->setFocus();
    press(Qt::Key_Insert);
    typeCell(f.chequeGrid, "CHK_ID", "P-7001");
    typeCell(f.chequeGrid, "AMT", "300");
    // Digits alone, year first, are accepted as a date by the cell.
    typeCell(f.chequeGrid, "EXPDATE", QDate::currentDate().addDays(30).toString("yyyyMMdd"));
    typeCell(f.chequeGrid, "ACNT_ID", "K1");
    // S7 has no documents, so the payment settles nothing and the save asks nothing. It is
    // accepted all the same, because the cheque is money paid.
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(script.pending(), 0);
    const QString number = field(f, "MASTERBILLID")->asString();
    // The cheque row carries the number of the payment it belongs to, given by the save itself.
    EXPECT_EQ(value("SELECT SOURCE_ID FROM PAY_CHK WHERE MASTERBILLID = ?", {number}).toString(), number);
    // The cheque as the issued register has it: number, type, payment, amount and account. It
    // looks for this one number with source DA, and gives empty text once the cheque is gone.
    const auto issued = [] {
        return testsupport::rowText(conn(), "SELECT COALESCE(LIST(CHK_ID || ':' || CHK_TYPE || ':' || SOURCE_ID || ':' "
                                            "|| CAST(AMT AS INTEGER) || ':' || ACNT_ID, ' '), '') FROM CHK_PAY WHERE "
                                            "SOURCE_TYPE = 'DA' AND CHK_ID = 'P-7001'");
    };
    EXPECT_EQ(issued(), "P-7001:0:" + number + ":300:K1");
    // Nothing is left for 聯結票據系統 to export, and the register keeps the cheque for the payment.
    click(f.exportChequesButton);
    EXPECT_EQ(script.pending(), 0);
    // The register's own form, where the same cheque can be seen. It is now the window that
    // receives the keys.
    auto& issuedForm = open(56);
    ASSERT_TRUE(issuedForm.CDS_DataMaster->locate("CHK_ID", "P-7001"));
    script.expectMessage(QStringLiteral("支票屬於付款單%1, 請由該單據移除..!").arg(number));
    press(Qt::Key_F6);
    EXPECT_EQ(issued(), "P-7001:0:" + number + ":300:K1");
    // Nor is its amount changed there: the payment's row would differ from the register.
    press(Qt::Key_F7);
    ASSERT_EQ(issuedForm.CDS_DataMaster->state(), data::DataSetState::Edit);
    // The register lets the record be edited but refuses a new amount as soon as the box is left.
    script.expectMessage(QStringLiteral("支票屬於付款單%1, 號碼與金額請由該單據修改..!").arg(number));
    type(child(issuedForm, "DBEdit12"), QStringLiteral("999"));
    press(Qt::Key_Tab);
    EXPECT_EQ(script.pending(), 0);
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    // Gives up the edit before going back to the payment; the form would otherwise stay in Edit
    // with the record open.
    issuedForm.cancelButton->click();
    EXPECT_EQ(issued(), "P-7001:0:" + number + ":300:K1");
    // Makes the payment the active window again, because the keys pressed next are meant for it
    // and not for the register.
    QApplication::setActiveWindow(&f);
    f.activateWindow();
    QCoreApplication::processEvents();

    // Opens the payment, types another amount on its first cheque and saves. It does not check the
    // outcome, since one caller expects the save to pass and the other expects it to be refused.
    const auto amountAgain = [&](const char* amount) {
        press(Qt::Key_F7);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit);
        f.documentPages->setCurrentWidget(f.chequeGrid->parentWidget());
        clickRow(f.chequeGrid, 0);
        f.chequeGrid->setFocus();
        f.chequeGrid->editField("AMT");
        // Selects the old amount so that the new one replaces it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), amount);
        press(Qt::Key_Return);
        press(Qt::Key_F8);
    };
    amountAgain("400");
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(issued(), "P-7001:0:" + number + ":400:K1");

    // Cashed: saved as it is, the cheque stays as the cashing left it; its amount changed, the save
    // is refused whole and what was typed stays.
    conn().exec("INSERT INTO CHKPCSH_DETAIL (MASTERBILLID, CHK_ID) VALUES ('J-7', 'P-7001')");
    // An edit without a change. The save must pass although the cheque is cashed, and must not set
    // its type back from 2 to 0.
    press(Qt::Key_F7);
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(issued(), "P-7001:2:" + number + ":400:K1");
    script.expectMessage(QStringLiteral("支票已兌付不可重新匯出..!"));
    amountAgain("500");
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit);
    // The payment's row and the register both keep 400: the refusal undoes the whole save and not
    // just the register's part.
    EXPECT_EQ(value("SELECT CAST(AMT AS INTEGER) FROM PAY_CHK WHERE MASTERBILLID = ?", {number}).toInt(), 400);
    EXPECT_EQ(issued(), "P-7001:2:" + number + ":400:K1");
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    f.cancelButton->click();
    // The delete is stopped as well while the cheque is cashed, and no question comes before the
    // refusal.
    script.expectMessage(QStringLiteral("支票已兌付或託收不可刪除..!"));
    press(Qt::Key_F6);
    // Once the cashing line is gone the cheque no longer holds the payment, and the delete below
    // gets as far as its question.
    conn().exec("DELETE FROM CHKPCSH_DETAIL WHERE CHK_ID = 'P-7001'");

    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    press(Qt::Key_F6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAY_MASTER WHERE MASTERBILLID = ?", {number}), 0);
    EXPECT_EQ(issued(), QString());
    EXPECT_EQ(script.pending(), 0);
}

// The receipt and its cheques in the register are one save: no question between them, and a
// change the register cannot take refuses the whole save.
TEST_F(PayForm, EverySaveOfAReceiptExportsItsChequesInTheSameSaveUntilOneHasMovedOn)
{
    testsupport::DialogScript script;
    // Written by SQL, so the register knows nothing of the receipt's cheque until the form saves
    // it for the first time.
    conn().exec("INSERT INTO REC_MASTER (MASTERBILLID, BILL_DATE, PAY_DATE, CUST_CORP_ID, CUST_CORP_NAME, EMPLOYEE_ID, "
                "EMPLOYEE_NAME, AGREE_YN, TOT_NPAY, TOT_PATCHEDAMT) VALUES ('DB-X1', ?, ?, 'C1', '客一', 'A01', "
                "'王會計', 'N', 0, 0)",
                {day(0), day(0)});
    conn().exec("INSERT INTO REC_CHK (MASTERBILLID, KEYINTIME, CHK_CLASS, CHK_CLASSNO, CHK_ID, EXPDATE, MONEY_ID, "
                "MONEY_RATE, AMT, CURR_AMT, BANK_ID, BANK_NAME, CUST_ACNT) VALUES ('DB-X1', '1', '應收票據', '1', "
                "'X-R1', ?, 'NTD', 1, 250, 250, '004', '台灣銀行', '123-456')",
                {day(30)});
    auto& f = receipt();
    show(f, "DB-X1");
    // Edits and saves without changing anything; the cheque still goes to the register with that
    // save.
    const auto saveAgain = [&] {
        f.editButton->click();
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit);
        press(Qt::Key_F8);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    };
    // The cheques the register holds from this receipt, with type, bank, kind, remark and amount.
    // More than one would appear side by side, so the text also shows that a second save adds
    // nothing.
    const auto exported = [] {
        return testsupport::rowText(conn(),
                                    "SELECT COALESCE(LIST(CHK_ID || ':' || CHK_TYPE || ':' || BANK_NAME || ':' || "
                                    "CHK_KIND || ':' || REMARK || ':' || CAST(AMT AS INTEGER), ' '), '') FROM CHK_RCV "
                                    "WHERE SOURCE_ID = 'DB-X1'");
    };
    saveAgain();
    EXPECT_EQ(exported(), QStringLiteral("X-R1:0:台灣銀行:支票:應收沖帳單DB-X1轉入:250"));
    // The register changes nothing of a cheque the receipt holds.
    auto& received = open(57);
    ASSERT_TRUE(received.CDS_DataMaster->locate("CHK_ID", "X-R1"));
    // Here F7 itself is refused and the form stays in Browse, unlike the issued register, which
    // opens the record and refuses the amount.
    script.expectMessage(QStringLiteral("支票屬於收款單DB-X1, 號碼與金額請由該單據修改..!"));
    press(Qt::Key_F7);
    EXPECT_EQ(received.CDS_DataMaster->state(), data::DataSetState::Browse);
    QApplication::setActiveWindow(&f);
    f.activateWindow();
    QCoreApplication::processEvents();
    saveAgain();
    EXPECT_EQ(exported(), QStringLiteral("X-R1:0:台灣銀行:支票:應收沖帳單DB-X1轉入:250"));

    // In collection now: saved as it is, the cheque stays where the batch put it; its amount changed,
    // the save is refused whole and what was typed stays.
    conn().exec("INSERT INTO CHKRAGT_DETAIL (MASTERBILLID, CHK_ID, ACNT_ID) VALUES ('G-X', 'X-R1', 'K1')");
    saveAgain();
    EXPECT_EQ(exported(), QStringLiteral("X-R1:1:台灣銀行:支票:應收沖帳單DB-X1轉入:250"));
    f.editButton->click();
    f.CDS_PayChk->edit();
    // The amount is set on the data set directly; the register must refuse it at the save and not
    // at the cell.
    f.CDS_PayChk->fieldByName("AMT")->setAsFloat(300);
    f.CDS_PayChk->post();
    script.expectMessage(QStringLiteral("支票已兌付或託收不可重新匯出..!"));
    press(Qt::Key_F8);
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit);
    // The receipt's own row keeps 250, so receipt and register still agree after the refusal.
    EXPECT_EQ(value("SELECT CAST(AMT AS INTEGER) FROM REC_CHK WHERE MASTERBILLID = 'DB-X1'").toInt(), 250);
    EXPECT_EQ(exported(), QStringLiteral("X-R1:1:台灣銀行:支票:應收沖帳單DB-X1轉入:250"));
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    f.cancelButton->click();
    // Ends the collection, so that the cheque may leave the register in the next step.
    conn().exec("DELETE FROM CHKRAGT_DETAIL WHERE CHK_ID = 'X-R1'");

    // The cheque row removed on the form: its cheque leaves the register with the save.
    f.editButton->click();
    f.documentPages->setCurrentIndex(2);
    script.expectMessage(QStringLiteral("確定"), ui::Yes);
    click(f.removeChequeButton);
    EXPECT_EQ(f.CDS_PayChk->recordCount(), 0);
    press(Qt::Key_F8);
    EXPECT_EQ(exported(), QString());
    EXPECT_EQ(script.pending(), 0);
    conn().exec("DELETE FROM REC_MASTER WHERE MASTERBILLID = 'DB-X1'");
}

// A cheque number the register has taken since it was typed (another clerk registered it, or
// another receipt holds it) is refused before anything is stored, naming the document that holds
// it or the register; and so is one given twice.
TEST_F(PayForm, AChequeNumberAlreadyInTheRegisterIsRefusedBeforeAnythingIsStored)
{
    // One way of giving a number that is already in use. Where meanwhile is null the receipt or
    // payment itself carries the number twice, and nothing is written to the registers.
    struct Case {
        bool receipt;
        // The numbers typed on the form, one row for each.
        QStringList cheques;
        const char* meanwhile; ///< what another clerk stores after the cheques were typed
        QString told;
    };
    const Case cases[] = {
        {true,
         {"T-1"},
         "INSERT INTO CHK_RCV (CHK_ID, CHK_TYPE, AMT, MONEY_ID, MONEY_RATE, CURR_AMT, CORP_ID, SOURCE_TYPE, "
         "SOURCE_ID) VALUES ('T-1', '0', 100, 'NTD', 1, 100, 'C2', 'DB', 'DB-OTHER')",
         QStringLiteral("支票號碼 T-1 已存在於單據 DB-OTHER")},
        {true,
         {"T-2"},
         "INSERT INTO CHK_RCV (CHK_ID, CHK_TYPE, AMT, MONEY_ID, MONEY_RATE, CURR_AMT, CORP_ID) VALUES "
         "('T-2', '0', 100, 'NTD', 1, 100, 'C2')",
         QStringLiteral("支票號碼 T-2 已存在於應收票據資料")},
        {true, {"T-3", "T-3"}, nullptr, QStringLiteral("支票號碼 T-3 重複輸入")},
        {false,
         {"T-4"},
         "INSERT INTO CHK_PAY (CHK_ID, CHK_TYPE, AMT, MONEY_ID, MONEY_RATE, CURR_AMT, ACNT_ID) VALUES "
         "('T-4', '0', 100, 'NTD', 1, 100, 'K1')",
         QStringLiteral("支票號碼 T-4 已存在於應付票據資料")},
        {false, {"T-5", "T-5"}, nullptr, QStringLiteral("支票號碼 T-5 重複輸入")},
    };
    // Receipts and payments counted together before the loop; no case may add to it.
    const int documents = count("SELECT COUNT(*) FROM REC_MASTER") + count("SELECT COUNT(*) FROM PAY_MASTER");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        testsupport::DialogScript script;
        auto& f = c.receipt ? receipt() : payment();
        press(Qt::Key_F5);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        type(f.partyBox, QLatin1String(c.receipt ? "C1" : "S2"));
        press(Qt::Key_Tab);
        f.documentPages->setCurrentIndex(2);
        for (const QString& number : c.cheques) {
            auto& chk = *f.CDS_PayChk;
            chk.append();
            chk.fieldByName("CHK_ID")->setAsString(number);
            chk.fieldByName("AMT")->setAsFloat(100);
            chk.fieldByName("EXPDATE")->setAsString(day(30));
            // A received cheque needs the bank and the account it is drawn on, an issued one the
            // account it is drawn from. With these filled in the post succeeds, and the number is
            // all the save can object to.
            if (c.receipt) {
                chk.fieldByName("BANK_ID")->setAsString("004");
                chk.fieldByName("CUST_ACNT")->setAsString("1-1");
            } else {
                chk.fieldByName("ACNT_ID")->setAsString("K1");
            }
            chk.post();
        }
        // Written after the rows were posted, so the check made while typing has already passed
        // and the save is the one that has to find the number.
        if (c.meanwhile)
            conn().exec(QString::fromLatin1(c.meanwhile));
        // What the number field holds before the save. Finding it unchanged afterwards shows that
        // the refusal came before a document number was taken.
        const QString unnumbered = f.CDS_DataMaster->fieldByName("MASTERBILLID")->asString();
        script.expectMessage(c.told);
        press(Qt::Key_F8);
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        EXPECT_EQ(f.CDS_DataMaster->fieldByName("MASTERBILLID")->asString(), unnumbered) << "no number is used up";
        EXPECT_EQ(f.CDS_PayChk->recordCount(), c.cheques.size()) << "what was typed stays";
        EXPECT_EQ(count("SELECT COUNT(*) FROM REC_MASTER") + count("SELECT COUNT(*) FROM PAY_MASTER"), documents);
        // Leaves out the cheque the first case stored for DB-OTHER. The ones stored for T-2 and
        // T-4 have no source and are not counted either.
        EXPECT_EQ(count("SELECT COUNT(*) FROM CHK_RCV WHERE SOURCE_TYPE = 'DB' AND SOURCE_ID <> 'DB-OTHER'") +
                      count("SELECT COUNT(*) FROM CHK_PAY WHERE SOURCE_TYPE = 'DA'"),
                  0);
        script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
        f.cancelButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
    conn().exec("DELETE FROM CHK_RCV WHERE CHK_ID IN ('T-1', 'T-2')");
    conn().exec("DELETE FROM CHK_PAY WHERE CHK_ID = 'T-4'");
}

// A cheque number is the cheque's in whatever case it is typed: it is kept in upper case, and one a
// register holds is refused as it is typed, naming the document or the register that holds it, in the
// receipt's and the payment's cheque grid and in the received-cheque register alike.
TEST_F(PayForm, ATypedChequeNumberMeetsTheRegistersInAnyCaseAndNamesItsHolder)
{
    // R0001 belongs to a document and P0001 to none. The refusal names the document in the first
    // case and the register in the second.
    conn().exec("INSERT INTO CHK_RCV (CHK_ID, CHK_TYPE, AMT, MONEY_ID, MONEY_RATE, CURR_AMT, CORP_ID, SOURCE_TYPE, "
                "SOURCE_ID) VALUES ('R0001', '0', 100, 'NTD', 1, 100, 'C2', 'DB', 'DB-HOLD')");
    conn().exec("INSERT INTO CHK_PAY (CHK_ID, CHK_TYPE, AMT, MONEY_ID, MONEY_RATE, CURR_AMT, ACNT_ID) VALUES "
                "('P0001', '0', 100, 'NTD', 1, 100, 'K1')");
    // The form's item, the number typed in lower case, and the refusal, which shows it in upper
    // case.
    const struct {
        int item;
        const char* typed;
        QString told;
    } cases[] = {
        {65, "r0001", QStringLiteral("支票號碼 R0001 已存在於單據 DB-HOLD..!")},
        {64, "p0001", QStringLiteral("支票號碼 P0001 已存在於應付票據資料..!")},
        {57, "r0001", QStringLiteral("支票號碼 R0001 已存在於單據 DB-HOLD..!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        testsupport::DialogScript script;
        auto& f = open(c.item);
        press(Qt::Key_F5);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        // The two kinds of form hold the number in different places. The branches below set the
        // field to read and a function that types into it, and the checks after them are the same
        // for both.
        data::Field* number = nullptr;
        std::function<void(const char*)> enter;
        // Tells a payment or receipt from the register's own form, which has no cheque grid and is
        // typed into through an edit box.
        if (auto* settlement = dynamic_cast<finance::TFormSettlement*>(&f)) {
            type(settlement->partyBox, QLatin1String(c.item == 65 ? "C1" : "S2"));
            press(Qt::Key_Tab);
            settlement->documentPages->setCurrentIndex(2);
            settlement->CDS_PayChk->append();
            number = settlement->CDS_PayChk->fieldByName("CHK_ID");
            enter = [settlement](const char* text) { typeCell(settlement->chequeGrid, "CHK_ID", QLatin1String(text)); };
        } else {
            number = field(f, "CHK_ID");
            enter = [&f](const char* text) {
                type(child(f, "DBEdit2"), QLatin1String(text));
                press(Qt::Key_Tab);
            };
        }
        // A free number first: it shows the change to upper case without a refusal getting in the
        // way.
        enter("r0002");
        EXPECT_EQ(number->asString(), QStringLiteral("R0002"));
        script.expectMessage(c.told);
        enter(c.typed);
        EXPECT_EQ(script.pending(), 0);
        // The refused number must not have reached the field, whatever else the field holds now.
        EXPECT_NE(number->asString(), QString::fromLatin1(c.typed).toUpper());
        script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
        f.cancelButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
    conn().exec("DELETE FROM CHK_RCV WHERE CHK_ID = 'R0001'");
    conn().exec("DELETE FROM CHK_PAY WHERE CHK_ID = 'P0001'");
}

// The payment has a cheque of its own and an endorsed one, the receipt a received one. Each of the
// three is moved on in turn, and while that stands its document cannot be deleted; afterwards both
// documents go and the registers are cleared of them.
TEST_F(PayForm, ADeletedPaymentOrReceiptTakesItsChequesOutOfTheRegistersUnlessOneMovedOn)
{
    testsupport::DialogScript script;
    conn().exec("INSERT INTO CHK_RCV (CHK_ID, CHK_TYPE, AMT, MONEY_ID, MONEY_RATE, CURR_AMT, CORP_ID, CORP_NAME) "
                "VALUES ('D-R', '0', 300, 'NTD', 1, 300, 'C1', '客一')");
    conn().exec("INSERT INTO PAY_MASTER (MASTERBILLID, BILL_DATE, PAY_DATE, SUPP_CORP_ID, SUPP_CORP_NAME, AGREE_YN) "
                "VALUES ('DA-D1', ?, ?, 'S1', '大同', 'N')",
                {day(0), day(0)});
    conn().exec("INSERT INTO REC_MASTER (MASTERBILLID, BILL_DATE, PAY_DATE, CUST_CORP_ID, CUST_CORP_NAME, AGREE_YN) "
                "VALUES ('DB-D1', ?, ?, 'C1', '客一', 'N')",
                {day(0), day(0)});
    // Serves both cheque tables. The cheque's number is also used as the row's key, which is
    // enough as no number occurs twice in one document.
    const auto cheque = [](const char* table, const char* document, const char* cls, const char* number) {
        conn().exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, KEYINTIME, CHK_CLASSNO, CHK_ID, EXPDATE, ACNT_ID, "
                                   "MONEY_ID, MONEY_RATE, AMT, CURR_AMT) VALUES (?, ?, ?, ?, ?, 'K1', 'NTD', 1, 300, "
                                   "300)")
                        .arg(QLatin1String(table)),
                    {QString::fromLatin1(document), QString::fromLatin1(number), QString::fromLatin1(cls),
                     QString::fromLatin1(number), day(30)});
    };
    cheque("PAY_CHK", "DA-D1", "1", "D-P");
    cheque("PAY_CHK", "DA-D1", "2", "D-R");
    cheque("REC_CHK", "DB-D1", "1", "D-C");
    // Four figures: issued cheques of the payment, its endorsement batches, the type of D-R, and
    // received cheques of the receipt. RDB$DATABASE is Firebird's one-row table and makes the four
    // subqueries come out as one row.
    const auto registers = [] {
        return testsupport::rowText(
            conn(), "SELECT (SELECT COUNT(*) FROM CHK_PAY WHERE SOURCE_ID = 'DA-D1') || ':' || (SELECT COUNT(*) FROM "
                    "CHKRCHG_MASTER WHERE SOURCE_ID = 'DA-D1') || ':' || (SELECT CHK_TYPE FROM CHK_RCV WHERE CHK_ID = "
                    "'D-R') || ':' || (SELECT COUNT(*) FROM CHK_RCV WHERE SOURCE_ID = 'DB-D1') FROM RDB$DATABASE");
    };
    auto& pay = payment();
    show(pay, "DA-D1");
    // The payment was written by SQL, so its cheques reach the registers through the export
    // button; the receipt's go there with the save below.
    click(pay.exportChequesButton);
    auto& rec = receipt();
    show(rec, "DB-D1");
    rec.editButton->click();
    press(Qt::Key_F8);
    EXPECT_EQ(registers(), QStringLiteral("1:1:3:1"));

    // A cheque that has moved on keeps its document, whichever register or batch holds it.
    const std::pair<const char*, finance::TFormSettlement*> moved[] = {
        {"INSERT INTO CHKPCSH_DETAIL (MASTERBILLID, CHK_ID) VALUES ('J-D', 'D-P')", &pay},
        {"INSERT INTO CHK_RCVBK (CHK_ID, CHK_TYPE) VALUES ('D-R', '3')", &pay},
        {"INSERT INTO CHKRAGT_DETAIL (MASTERBILLID, CHK_ID, ACNT_ID) VALUES ('G-D', 'D-C', 'K1')", &rec},
    };
    // Each round adds its change and leaves the earlier ones in place until all three are removed
    // after the loop. The middle one puts the endorsed cheque into CHK_RCVBK, and it is the
    // payment that must then stay.
    for (const auto& [sql, form] : moved) {
        conn().exec(QString::fromUtf8(sql));
        // Two forms are open; the one whose delete button is about to be clicked is made the
        // active one.
        QApplication::setActiveWindow(form);
        form->activateWindow();
        script.expectMessage(QStringLiteral("支票已兌付或託收不可刪除..!"));
        form->deleteButton->click();
        // One payment and one receipt, both still stored.
        EXPECT_EQ(count("SELECT COUNT(*) FROM PAY_MASTER WHERE MASTERBILLID = 'DA-D1'") +
                      count("SELECT COUNT(*) FROM REC_MASTER WHERE MASTERBILLID = 'DB-D1'"),
                  2)
            << sql;
    }
    conn().exec("DELETE FROM CHKPCSH_DETAIL WHERE CHK_ID = 'D-P'");
    conn().exec("DELETE FROM CHK_RCVBK WHERE CHK_ID = 'D-R'");
    conn().exec("DELETE FROM CHKRAGT_DETAIL WHERE CHK_ID = 'D-C'");
    // With the three lines taken away the registers read as they did before the loop.
    EXPECT_EQ(registers(), QStringLiteral("1:1:3:1"));

    for (finance::TFormSettlement* form : {&pay, &rec}) {
        QApplication::setActiveWindow(form);
        script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
        form->deleteButton->click();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAY_MASTER WHERE MASTERBILLID = 'DA-D1'") +
                  count("SELECT COUNT(*) FROM REC_MASTER WHERE MASTERBILLID = 'DB-D1'"),
              0);
    EXPECT_EQ(registers(), QStringLiteral("0:0:0:0")) << "the endorsed cheque is in hand again";
    EXPECT_EQ(script.pending(), 0);
    conn().exec("DELETE FROM CHK_RCV WHERE CHK_ID = 'D-R'");
}

// A payment's endorsed cheques are its endorsement batch from its own save on: a cheque that can no
// longer be endorsed is refused before anything is stored, naming it; a re-save follows the rows
// under the same batch number, and the delete puts the cheques back in hand.
TEST_F(PayForm, APaymentsEndorsedChequesAreItsEndorsementBatchAfterEverySave)
{
    testsupport::DialogScript script;
    session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S8', '八號')");
    // Three received cheques in hand for 300 each. The payment endorses E-1 and E-2 first and
    // takes E-3 in place of E-2 later.
    for (const char* id : {"E-1", "E-2", "E-3"})
        conn().exec("INSERT INTO CHK_RCV (CHK_ID, CHK_TYPE, AMT, MONEY_ID, MONEY_RATE, CURR_AMT, CORP_ID, CORP_NAME, "
                    "BANK_NAME, EXPDATE) VALUES (?, '0', 300, 'NTD', 1, 300, 'C1', '客一', '華南銀行', ?)",
                    {QString::fromLatin1(id), day(20)});
    auto& f = payment();
    start(f, "S8");
    // Adds a cheque row, makes it an endorsed one by typing its class as 2, and gives the number.
    // The class has to come first, since it decides that the number is looked up in the received
    // register and brings the amount along.
    const auto endorse = [&](const char* id) {
        f.documentPages->setCurrentWidget(f.chequeGrid->parentWidget());
        f.chequeGrid->setFocus();
        press(Qt::Key_Insert);
        typeCell(f.chequeGrid, "CHK_CLASS", "2");
        typeCell(f.chequeGrid, "CHK_ID", QString::fromLatin1(id));
    };
    endorse("E-1");
    endorse("E-2");
    EXPECT_EQ(f.CDS_PayChk->fieldByName("CHK_CLASS")->asString(), QStringLiteral("轉付票據"));
    EXPECT_DOUBLE_EQ(f.CDS_PayChk->fieldByName("AMT")->asFloat(), 300);
    // The batch of supplier S8 as number, amount, type and batch number for each cheque. The last
    // two are read from the received register, so the text shows both sides of the link; it is
    // empty when there is no batch.
    const auto batch = [] {
        return testsupport::rowText(
            conn(),
            "SELECT COALESCE(LIST(LINE_TEXT, ' '), '') FROM (SELECT L.CHK_ID || ':' || CAST(L.AMT AS INTEGER) || "
            "':' || C.CHK_TYPE || ':' || C.CHKRCHG_ID AS LINE_TEXT FROM CHKRCHG_MASTER M JOIN CHKRCHG_DETAIL L ON "
            "L.MASTERBILLID = M.MASTERBILLID JOIN CHK_RCV C ON C.CHK_ID = L.CHK_ID WHERE M.SUPP_CORP_ID = "
            "'S8' ORDER BY L.CHK_ID)");
    };
    // The types of E-1, E-2 and E-3 in that order, one digit each: "000" means all in hand, "303"
    // that E-2 is in hand and the other two are passed on.
    const auto inHand = [] {
        return testsupport::rowText(conn(), "SELECT LIST(CHK_TYPE, '') FROM (SELECT CHK_TYPE FROM CHK_RCV WHERE "
                                            "CHK_ID STARTING WITH 'E-' ORDER BY CHK_ID)");
    };

    // Taken by another clerk after it was typed: collected, or endorsed by another batch.
    const struct {
        // Takes E-2 away after it was typed; undo gives it back, so the second case starts from
        // the same state as the first.
        const char* meanwhile;
        const char* undo;
        QString told;
    } taken[] = {
        {"INSERT INTO CHKRAGT_DETAIL (MASTERBILLID, CHK_ID, ACNT_ID) VALUES ('G-E', 'E-2', 'K1')",
         "DELETE FROM CHKRAGT_DETAIL WHERE CHK_ID = 'E-2'", QStringLiteral("轉付票據 E-2 票據已託收或兌現..!")},
        {"INSERT INTO CHKRCHG_DETAIL (MASTERBILLID, CHK_ID, SUPP_CORP_ID) VALUES ('FI-OTHER', 'E-2', 'S2')",
         "DELETE FROM CHKRCHG_DETAIL WHERE CHK_ID = 'E-2'", QStringLiteral("轉付票據 E-2 已轉付於 FI-OTHER")},
    };
    const QString unnumbered = field(f, "MASTERBILLID")->asString();
    for (const auto& t : taken) {
        conn().exec(QString::fromLatin1(t.meanwhile));
        // Queued before F8, and the only message expected: the refusal comes without an earlier
        // question.
        script.expectMessage(t.told);
        press(Qt::Key_F8);
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        EXPECT_EQ(field(f, "MASTERBILLID")->asString(), unnumbered) << "no number is used up";
        EXPECT_EQ(f.CDS_PayChk->recordCount(), 2) << "what was typed stays";
        EXPECT_EQ(count("SELECT COUNT(*) FROM PAY_MASTER WHERE SUPP_CORP_ID = 'S8'"), 0);
        EXPECT_EQ(batch(), QString());
        conn().exec(QString::fromLatin1(t.undo));
    }
    // Both other holders are gone again, so the save that follows must succeed with the very rows
    // that were refused before.
    EXPECT_EQ(inHand(), "000");

    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(f, "MASTERBILLID")->asString();
    // Looks the batch up by the payment it came from. Its number is kept to compare with the batch
    // after the next save.
    const QString fi =
        value("SELECT MASTERBILLID FROM CHKRCHG_MASTER WHERE SOURCE_TYPE = 'DA' AND SOURCE_ID = ?", {number})
            .toString();
    EXPECT_TRUE(fi.startsWith(QStringLiteral("FI"))) << fi.toStdString();
    // The single arg() fills both places marked %1: the two cheques carry the same batch number.
    EXPECT_EQ(batch(), QStringLiteral("E-1:300:3:%1 E-2:300:3:%1").arg(fi));
    // Nothing is left for 聯結票據系統 to export.
    click(f.exportChequesButton);
    EXPECT_EQ(script.pending(), 0);

    // Saved again without E-2 and with E-3: the batch follows under its number, E-2 in hand again.
    press(Qt::Key_F7);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit);
    f.documentPages->setCurrentWidget(f.chequeGrid->parentWidget());
    // Rows count from 0, so this is E-2, the second one entered.
    clickRow(f.chequeGrid, 1);
    script.expectMessage(QStringLiteral("確定"), ui::Yes);
    click(f.removeChequeButton);
    endorse("E-3");
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    // Still the same batch number: the re-save changes the batch's lines and does not make a new
    // batch.
    EXPECT_EQ(batch(), QStringLiteral("E-1:300:3:%1 E-3:300:3:%1").arg(fi));
    EXPECT_EQ(inHand(), "303");

    // The endorsement form shows the batch and leaves its changes to the payment.
    {
        auto& endorsements = open(68);
        ASSERT_TRUE(endorsements.CDS_DataMaster->locate(QStringLiteral("MASTERBILLID"), fi));
        QCoreApplication::processEvents();
        script.expectMessage(QStringLiteral("轉付單屬於付款單%1, 請由該單據修改..!").arg(number));
        press(Qt::Key_F7);
        EXPECT_EQ(endorsements.CDS_DataMaster->state(), data::DataSetState::Browse);
        script.expectMessage(QStringLiteral("轉付單屬於付款單%1, 請由該單據移除..!").arg(number));
        press(Qt::Key_F6);
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(batch(), QStringLiteral("E-1:300:3:%1 E-3:300:3:%1").arg(fi));
        // Brings the payment back to the front, so that the F6 below reaches it and not the
        // endorsement form.
        showOpened(f, f.caption());
    }

    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    press(Qt::Key_F6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAY_MASTER WHERE MASTERBILLID = ?", {number}), 0);
    EXPECT_EQ(batch(), QString());
    EXPECT_EQ(inHand(), "000");
    EXPECT_EQ(script.pending(), 0);
    conn().exec("DELETE FROM CHK_RCV WHERE CHK_ID STARTING WITH 'E-'");
}

// A key typed on a cheque cell opens its editor with the key in place of what the cell showed, and a
// text that is no number is refused naming the column as the grid captions it.
TEST_F(PayForm, TypingOnAChequeCellReplacesItAndARefusalNamesTheColumn)
{
    testsupport::DialogScript script;
    auto& f = payment();
    press(Qt::Key_F5);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    type(f.partyBox, QStringLiteral("S2"));
    press(Qt::Key_Tab);
    f.documentPages->setCurrentWidget(f.chequeGrid->parentWidget());
    f.chequeGrid->setFocus();
    press(Qt::Key_Insert);
    // The grid's model tells which field stands in which column; the amount's column is looked up
    // by field name and not assumed.
    const widgets::DataSetModel* m = f.chequeGrid->dataModel();
    int amountColumn = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->fieldAt(c) && m->fieldAt(c)->fieldName() == QLatin1String("AMT"))
            amountColumn = c;
    ASSERT_GE(amountColumn, 0);
    // Selects the amount cell without opening an editor and types the text key by key, as a clerk
    // does.
    const auto typeOnCell = [&](const char* text) {
        f.chequeGrid->setFocus();
        // The row is the data set's current one, the cheque row just inserted.
        f.chequeGrid->setCurrentIndex(m->index(f.CDS_PayChk->currentIndex(), amountColumn));
        // The first key opens the editor; the others go on into it.
        for (const char* c = text; *c; ++c)
            QTest::keyClick(c == text ? static_cast<QWidget*>(f.chequeGrid) : QApplication::focusWidget(), *c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    data::Field* amount = f.CDS_PayChk->fieldByName("AMT");
    // The cell shows an amount of 0 at the start, so a first key added to it and not replacing it
    // would be noticed.
    ASSERT_EQ(amount->asFloat(), 0);
    typeOnCell("500");
    EXPECT_EQ(amount->asFloat(), 500);
    // 70 must replace the 500; added behind it the result would be 50070.
    typeOnCell("70");
    EXPECT_EQ(amount->asFloat(), 70);
    script.expectMessage(QStringLiteral("「票面金額」輸入的「abc」不是有效的數值..!"));
    typeOnCell("abc");
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(amount->asFloat(), 70);
    // The refused text stays in the reopened editor, selected, and what is typed next replaces it; so
    // does what is typed into a cell walked into by Enter.
    const auto typeInEditor = [](const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(QApplication::focusWidget(), *c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    typeInEditor("25");
    // 25 alone: the refused "abc" was selected and is gone.
    EXPECT_EQ(amount->asFloat(), 25);
    f.chequeGrid->setFocus();
    // Starts one column to the left, so that Return walks into the amount cell; the check after it
    // makes sure that it got there.
    f.chequeGrid->setCurrentIndex(m->index(f.CDS_PayChk->currentIndex(), amountColumn - 1));
    press(Qt::Key_Return);
    ASSERT_EQ(f.chequeGrid->currentIndex().column(), amountColumn);
    typeInEditor("30");
    EXPECT_EQ(amount->asFloat(), 30);
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

// Net and tax follow the invoice amount each time it is typed, on the payment's and the receipt's
// invoice page alike.
TEST_F(PayForm, TheInvoicePagesNetAndTaxFollowEveryTypedAmount)
{
    testsupport::DialogScript script;
    // The same steps for a payment and for a receipt, on the same form class.
    for (const bool isReceipt : {false, true}) {
        SCOPED_TRACE(isReceipt ? "receipt" : "payment");
        auto& f = isReceipt ? receipt() : payment();
        press(Qt::Key_F5);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        QWidget* total = child(f, "DBEditInvoiceTot");
        // Climbs from the box to the window. A page of a QTabWidget sits in a stacked widget
        // inside it, so a widget whose grandparent is a tab widget is one of its pages and is
        // brought to the front. Going on to the top also handles tabs within tabs.
        for (QWidget* w = total; w; w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                tabs->setCurrentWidget(w);
        QCoreApplication::processEvents();
        // The typed amount includes 5 percent tax: 1050 = 1000 + 50. The second amount shows that
        // net and tax are worked out again and do not stay at the first result.
        for (const auto& [typed, net, tax] : {std::tuple{"1050", 1000, 50}, std::tuple{"2100", 2000, 100}}) {
            type(total, QString::fromLatin1(typed));
            press(Qt::Key_Tab);
            EXPECT_DOUBLE_EQ(field(f, "INVOICE_NETAMT")->asFloat(), net) << typed;
            EXPECT_DOUBLE_EQ(field(f, "INVOICE_TAXAMT")->asFloat(), tax) << typed;
        }
        script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
        f.cancelButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
}

TEST_F(PayForm, AddDeductRowsInsertedBeforeARowAreStoredInTheOrderTheyStand)
{
    testsupport::DialogScript script;
    // 500 is due while the rows come to 106 and nothing is settled, which is why the save asks its
    // question.
    document("PURCHASE_MASTER", "SUPP_CORP", "S1", "進貨單", -3, 500, false);
    auto& f = payment();
    start(f, "S1");
    f.documentPages->setCurrentWidget(f.plusGrid->parentWidget());
    f.CDS_PayPlus->append();
    typeCell(f.plusGrid, "PLUS_ITEMID", "F1");
    typeCell(f.plusGrid, "V_PLUS_AMT", "100");
    // Finishes the row being typed, so that the next click starts from a posted row.
    f.CDS_PayPlus->checkBrowseMode();
    // Each one inserted before the row typed first: the three share the key just before it.
    for (const char* amount : {"1", "2", "3"}) {
        // The last row is the one of 100 typed first, since the others are inserted before it and
        // after one another.
        clickRow(f.plusGrid, f.CDS_PayPlus->recordCount() - 1);
        click(f.insertPlusRowButton);
        typeCell(f.plusGrid, "PLUS_ITEMID", "F1");
        typeCell(f.plusGrid, "V_PLUS_AMT", amount);
        f.CDS_PayPlus->checkBrowseMode();
    }
    script.expectMessage(QStringLiteral("確定存檔?"), ui::Yes);
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(f, "MASTERBILLID")->asString();
    // Read back in the order of the rows' keys, it must be the order on the form.
    EXPECT_EQ(inKeyOrder("PAY_PLUS", "V_PLUS_AMT", number), "1 2 3 100");
    // Rows inserted at the same place must still end up with four different keys, or their order
    // could not be told from the table.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT KEYINTIME) FROM PAY_PLUS WHERE MASTERBILLID = ?", {number}), 4);
    EXPECT_EQ(script.pending(), 0);
}

// Add/deduct rows taken by keys go after the last one, as a document's lines do, and a new row shows
// the sign the footer counts it with; a row started and left blank is given up at the save rather
// than refused as a row without an item.
TEST_F(PayForm, AddDeductRowsByKeysFollowTheLastAndOneLeftBlankIsGivenUp)
{
    testsupport::DialogScript script;
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('K1', '鍵入')");
    const QString sale = document("CUSTSALE_MASTER", "CUST_CORP", "K1", "銷貨單", -2, 1000, false);
    auto& f = receipt();
    start(f, "K1");
    typeAmount(f, "CASH_AMT", "970");
    f.documentPages->setCurrentWidget(f.plusGrid->parentWidget());
    widgets::DataGrid& grid = *f.plusGrid;
    // Reads a column as the grid shows it, including the row that is still being typed.
    const auto shown = [&](const char* field) { return testsupport::shownColumn(grid, field); };
    grid.setFocus();
    // The grid is empty, and Down starts its first row as it starts another one after the last.
    press(Qt::Key_Down);
    ASSERT_EQ(f.CDS_PayPlus->recordCount(), 1);
    EXPECT_EQ(shown("P_M"), "-") << "a new row counts as \"-\", and says so";
    // Each round fills the row that the one before has started, so after two rounds a third row
    // stands there blank.
    for (const char* amount : {"10", "20"}) {
        typeCell(f.plusGrid, "PLUS_ITEMID", "F1");
        typeCell(f.plusGrid, "V_PLUS_AMT", QString::fromLatin1(amount)); // Enter: on to the remark
        press(Qt::Key_Return);                                           // past it: the next row
    }
    EXPECT_EQ(shown("V_PLUS_AMT"), "10 20 0");
    // The blank third row is the current one, counted from 0.
    EXPECT_EQ(f.CDS_PayPlus->currentIndex(), 2);
    EXPECT_DOUBLE_EQ(field(f, "TOTAL_PLUS")->asFloat(), 30);

    // Leaving the blank row gives it up: two rows remain, which is why the Insert further down
    // brings the count to 3 and not 4.
    press(Qt::Key_Up);
    // 970 in cash and 30 on the rows cover the sale of 1000.
    click(f.settleButton);
    // Insert starts a row before the current one; left as it is, the save gives it up.
    clickRow(f.plusGrid, 1);
    press(Qt::Key_Insert);
    ASSERT_EQ(f.CDS_PayPlus->recordCount(), 3);
    // The new row stands before the one that was clicked and pushes the 20 down.
    EXPECT_EQ(shown("V_PLUS_AMT"), "10 0 20");
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(inKeyOrder("REC_PLUS", "V_PLUS_AMT", field(f, "MASTERBILLID")->asString()), "10 20");
    EXPECT_DOUBLE_EQ(surplus("CUSTSALE_MASTER", sale), 0);
    EXPECT_BOOKS(conn());
    EXPECT_EQ(script.pending(), 0);
}

} // namespace

// A payment or receipt that pays and settles nothing would store a number and no money: it is refused
// with what it lacks, its rows kept; a row is taken out only once the clerk confirms.
TEST_F(PayForm, ADocumentThatMovesNothingIsRefusedAndARowGoesOnlyWhenConfirmed)
{
    // The same case for a payment and a receipt; refusal is part of the message each must give
    // when nothing has been paid or received.
    const struct {
        bool receipt;
        const char *table, *party, *partyId, *flag, *refusal;
    } cases[] = {
        {false, "PURCHASE_MASTER", "SUPP_CORP", "Z1", "進貨單", "付款單未付任何款項"},
        {true, "CUSTSALE_MASTER", "CUST_CORP", "Z2", "銷貨單", "收款單未收任何款項"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.receipt);
        testsupport::DialogScript script;
        session->exec(QStringLiteral("INSERT INTO %1 (CORP_ID, CORP_NAME) VALUES (?, '空')")
                          .arg(c.receipt ? QStringLiteral("CUSTOMER") : QStringLiteral("SUPPLIER")),
                      {QString::fromLatin1(c.partyId)});
        document(c.table, c.party, c.partyId, c.flag, -2, 300, false);
        document(c.table, c.party, c.partyId, c.flag, -1, 200, false);
        auto& f = c.receipt ? receipt() : payment();
        start(f, c.partyId);
        ASSERT_EQ(f.CDS_DataSub->recordCount(), 2);
        // Payments or receipts already stored. It is compared after the good save, where one more
        // shows that the refused save left nothing.
        const int before = value(QStringLiteral("SELECT COUNT(*) FROM %1_MASTER")
                                     .arg(c.receipt ? QStringLiteral("REC") : QStringLiteral("PAY")))
                               .toInt();
        script.expectMessage(QString::fromUtf8(c.refusal));
        press(Qt::Key_F8);
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        EXPECT_EQ(f.CDS_DataSub->recordCount(), 2);

        f.CDS_DataSub->first();
        // No first and then Yes. The count of 1 after the loop shows that the first answer removed
        // nothing, since two removals would have left 0.
        for (ui::Button answer : {ui::No, ui::Yes}) {
            script.expectMessage(QStringLiteral("確定刪除該筆資料  ?"), answer);
            click(f.deleteLineButton);
            const ui::MessageRequest& asked = script.messages().back();
            EXPECT_EQ(asked.text, QStringLiteral("確定刪除該筆資料  ?"));
            EXPECT_EQ(asked.title, QStringLiteral("Confirm"));
            // The question is preset to No, so a stray Enter does not remove the row.
            EXPECT_EQ(asked.defaultButton, ui::No);
        }
        EXPECT_EQ(f.CDS_DataSub->recordCount(), 1);

        // The older document of 300 has been taken out, so the 200 in cash matches the one that is
        // left, and the save asks nothing.
        typeAmount(f, "CASH_AMT", "200");
        click(f.settleButton);
        press(Qt::Key_F8);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1_MASTER")
                            .arg(c.receipt ? QStringLiteral("REC") : QStringLiteral("PAY")))
                      .toInt(),
                  before + 1);
        EXPECT_BOOKS(conn());
        EXPECT_EQ(script.pending(), 0);
        forms.clear();
    }
}

// A dollar payment or receipt keeps its cents at the shipped 0 decimals because its currency is
// foreign, whatever rate its document was typed at: a dollar document is settled to the cent, the
// header is the sum of its rows as stored, and the party's NT$ documents are left for one of their
// own, said when loading. Its own cheques are in its dollars at its document's rate (at the
// currency's rate of today when it settles nothing), in the register with their NT$ at that rate,
// and count in the footer as they are typed and while the last one is still in its editor.
TEST_F(PayForm, ADollarPaymentOrReceiptKeepsItsCentsAndItsChequesAreInItsDollarsAtItsRate)
{
    // The expected cents mean something only if the settings allow none; a changed default must
    // stop the test here.
    ASSERT_EQ(core::iIn_totdot, 0);
    ASSERT_EQ(core::iSal_totdot, 0);
    // Today's rate, 31.5. The documents are given a rate of 32 or 1 further down, so it can be
    // seen which rate a figure was made with.
    session->exec("UPDATE OR INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5) "
                  "MATCHING (MONEY_ID)");
    // One payment or receipt in dollars with its expected stored figures. The cheque of 21.25 at
    // 32 is NT$680 and leaves 100 - 21.25 = 78.75 open on its document.
    const struct {
        const char* name;
        bool receipt;
        double dollars, rate;      ///< the dollar document settled; none at 0 dollars
        bool ntDocument;           ///< an NT$ document of the party, left out when loading
        const char* cheque;        ///< paid by a cheque of US$21.25 of this number, else by cash and a discount
        const char* header;        ///< TOT_NPAY, TOT_PATCHEDAMT, PAGE_AMT, TOT_PATCH stored
        const char* chequeFigures; ///< its currency, rate, dollars and NT$ in the rows and the register
        double open;               ///< what the dollar document has open after
    } cases[] = {
        {"payment by cash", false, 1041.05, 32, true, nullptr, "1041.05,1041.05,0,1041.05", nullptr, 0},
        {"receipt by cash", true, 1041.05, 32, true, nullptr, "1041.05,1041.05,0,1041.05", nullptr, 0},
        {"document typed at rate 1", false, 1041.05, 1, false, nullptr, "1041.05,1041.05,0,1041.05", nullptr, 0},
        // The document's own rate, not today's.
        {"payment by cheque", false, 100, 32, false, "QP-1", "100,21.25,21.25,21.25", "USD,32,21.25,680", 78.75},
        {"receipt by cheque", true, 100, 32, false, "QR-1", "100,21.25,21.25,21.25", "USD,32,21.25,680", 78.75},
        // US$21.25 at 31.5 is NT$669.375, NT$669 at 0 decimals.
        {"receipt settling nothing", true, 0, 0, false, "QR-2", "0,0,21.25,21.25", "USD,31.5,21.25,669", 0},
    };
    // The last case has no document to take a currency from and still expects its cheque in USD.
    // The setting is put back when the test ends.
    const QScopedValueRollback<QString> salesMoney(core::sSal_money_id, QStringLiteral("USD"));
    int party = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::DialogScript script;
        const QString partyId = QStringLiteral("W%1").arg(++party);
        const char* partyTable = c.receipt ? "CUSTOMER" : "SUPPLIER";
        const char* table = c.receipt ? "CUSTSALE_MASTER" : "PURCHASE_MASTER";
        const char* partyColumn = c.receipt ? "CUST_CORP" : "SUPP_CORP";
        // Kept as a variable because document() and start() take a char pointer, which must stay
        // valid through the whole round.
        const QByteArray partyCode = partyId.toLatin1();
        session->exec(
            QStringLiteral("INSERT INTO %1 (CORP_ID, CORP_NAME) VALUES (?, '美商')").arg(QLatin1String(partyTable)),
            {partyId});
        // Stay empty when the case has no such document; the checks at the end of the round go by
        // that.
        QString usd, nt;
        if (c.dollars != 0) {
            usd = document(table, partyColumn, partyCode.constData(), c.receipt ? "銷貨單" : "進貨單", -3, c.dollars,
                           false);
            conn().exec(QStringLiteral("UPDATE %1 SET MONEY_ID = 'USD', MONEY_RATE = ? WHERE MASTERBILLID = ?")
                            .arg(QLatin1String(table)),
                        {c.rate, usd});
        }
        // For a receipt the NT$ document is a return and for a payment an ordinary purchase, so
        // being left out is tried with both signs.
        if (c.ntDocument) {
            nt = c.receipt
                     ? document("CUSTSALEBK_MASTER", partyColumn, partyCode.constData(), "銷貨退回單", -1, 500, true)
                     : document(table, partyColumn, partyCode.constData(), "進貨單", -1, 500, false);
            // Loading must name the document it leaves out, and the load happens inside start(),
            // so the message is queued before it.
            script.expectMessage(nt);
        }
        auto& f = c.receipt ? receipt() : payment();
        start(f, partyCode.constData());
        ASSERT_EQ(f.CDS_DataSub->recordCount(), c.dollars != 0 ? 1 : 0);
        if (c.dollars != 0) {
            EXPECT_EQ(f.CDS_DataSub->fieldByName("TRAN_BILLID")->asString(), usd);
        }
        if (!c.cheque) {
            // The footer's amounts show their thousands, and their cents.
            EXPECT_EQ(child<QLineEdit>(f, "PanelDue_TOT_NPAY")->text(), QStringLiteral("1,041.05"));
            // 0.05 and 1041 make 1041.05. At 0 decimals the discount would be rounded away and the
            // document would stay open by its cents.
            typeAmount(f, "TOT_DISCOUNT", "0.05");
            EXPECT_EQ(child<QLineEdit>(f, "PanelPaid_TOT_DISCOUNT")->text(), QStringLiteral("0.05"));
            typeAmount(f, "CASH_AMT", "1041");
            EXPECT_EQ(child<QLineEdit>(f, "PanelPaid_CASH_AMT")->text(), QStringLiteral("1,041.00"));
            click(f.settleButton);
        } else {
            f.documentPages->setCurrentWidget(f.chequeGrid->parentWidget());
            f.chequeGrid->setFocus();
            press(Qt::Key_Insert);
            auto& chk = *f.CDS_PayChk;
            ASSERT_EQ(chk.state(), data::DataSetState::Insert);
            EXPECT_EQ(chk.fieldByName("MONEY_ID")->asString(), QStringLiteral("USD"));
            // The rate comes from the document being settled, and from the currency's own rate
            // when there is none.
            EXPECT_DOUBLE_EQ(chk.fieldByName("MONEY_RATE")->asFloat(), c.dollars != 0 ? c.rate : 31.5);
            typeCell(f.chequeGrid, "CHK_ID", QString::fromLatin1(c.cheque));
            typeCell(f.chequeGrid, "AMT", QStringLiteral("21.25"));
            // The footer already counts the cheque although its row has not been posted.
            EXPECT_EQ(child<QLineEdit>(f, "PanelPaid_PAGE_AMT")->text(), QStringLiteral("21.25"));
            // Typed without the slashes, as digits alone.
            typeCell(f.chequeGrid, "EXPDATE", day(30).remove('/'));
            // The row's last cell is still in its editor when the clerk settles.
            if (c.receipt) {
                typeCell(f.chequeGrid, "BANK_ID", QStringLiteral("004"));
                // Enter passes the bank's name, which its code filled in, on to the account.
                ASSERT_NE(f.chequeGrid->selectedField(), nullptr);
                EXPECT_EQ(f.chequeGrid->selectedField()->fieldName(), QStringLiteral("CUST_ACNT"));
                EXPECT_EQ(chk.fieldByName("BANK_NAME")->asString(), QStringLiteral("台灣銀行"));
                QTest::keyClicks(QApplication::focusWidget(), "123-456");
            } else {
                f.chequeGrid->editField("ACNT_ID");
                QTest::keyClicks(QApplication::focusWidget(), "K1");
            }
            // Nothing has closed the last editor, so the row is still open when the next step
            // comes: the settle button, or F8 when there is no document.
            ASSERT_EQ(chk.state(), data::DataSetState::Insert);
            if (c.dollars != 0) {
                // The button takes the text left in the editor and posts the row before it spreads
                // the money.
                click(f.settleButton);
                EXPECT_EQ(chk.state(), data::DataSetState::Browse);
                EXPECT_DOUBLE_EQ(field(f, "TOT_PATCHEDAMT")->asFloat(), 21.25);
            }
            // 21.25 against 100 due brings the question. In the case without a document nothing is
            // due and nothing settled, so no question is queued.
            if (c.dollars != 0)
                script.expectMessage(QStringLiteral("不平衡"), ui::Yes);
        }
        press(Qt::Key_F8);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        testsupport::screenshot(&f, QStringLiteral("dollar_%1").arg(party));
        EXPECT_DOUBLE_EQ(field(f, "PAGE_AMT")->asFloat(), c.cheque ? 21.25 : 0);
        const QString number = field(f, "MASTERBILLID")->asString();
        // The tables of the two forms differ in this stem: REC_MASTER, REC_SUB and REC_CHK against
        // PAY_MASTER, PAY_SUB and PAY_CHK.
        const QString stem = c.receipt ? QStringLiteral("REC") : QStringLiteral("PAY");
        EXPECT_EQ(testsupport::rowText(
                      conn(),
                      QStringLiteral("SELECT TOT_NPAY, TOT_PATCHEDAMT, PAGE_AMT, TOT_PATCH FROM %1_MASTER WHERE "
                                     "MASTERBILLID = ?")
                          .arg(stem),
                      {number}),
                  QLatin1String(c.header));
        if (!c.cheque) {
            EXPECT_EQ(testsupport::rowText(conn(),
                                           QStringLiteral("SELECT TOT_DISCOUNT, CASH_AMT FROM %1_MASTER WHERE "
                                                          "MASTERBILLID = ?")
                                               .arg(stem),
                                           {number}),
                      QStringLiteral("0.05,1041"));
            EXPECT_EQ(testsupport::rowText(conn(),
                                           QStringLiteral("SELECT SURPLUS, PATCH_AMT, NEW_SURPLUS FROM %1_SUB WHERE "
                                                          "MASTERBILLID = ?")
                                               .arg(stem),
                                           {number}),
                      QStringLiteral("1041.05,1041.05,0"));
        } else {
            // The same text is expected from the document's cheque row and from the register, so
            // the two must agree on currency, rate, dollars and NT$.
            const QString figures = QString::fromLatin1(c.chequeFigures);
            EXPECT_EQ(
                testsupport::rowText(conn(),
                                     QStringLiteral("SELECT TRIM(MONEY_ID), MONEY_RATE, AMT, CURR_AMT FROM %1_CHK "
                                                    "WHERE MASTERBILLID = ?")
                                         .arg(stem),
                                     {number}),
                figures);
            EXPECT_EQ(testsupport::rowText(conn(),
                                           QStringLiteral("SELECT TRIM(MONEY_ID), MONEY_RATE, AMT, CURR_AMT FROM %1 "
                                                          "WHERE CHK_ID = ?")
                                               .arg(c.receipt ? QStringLiteral("CHK_RCV") : QStringLiteral("CHK_PAY")),
                                           {QString::fromLatin1(c.cheque)}),
                      figures);
            // Its voucher books the cheque's NT$.
            double debits = 0;
            // Makes the voucher's lines directly, without opening the voucher form or storing
            // anything, and adds up the debits.
            for (const finance::GeneratedLine& l :
                 finance::generateVoucherLines(conn(), c.receipt ? QStringLiteral("DB") : QStringLiteral("DA"), number,
                                               day(0), finance::VoucherSettings::fromGlobals()))
                if (l.side == finance::Side::Debit)
                    debits += l.booked;
            // The fourth part of the figures, the NT$: 680 out of "USD,32,21.25,680".
            EXPECT_DOUBLE_EQ(debits, figures.section(',', 3).toDouble());
        }
        if (!usd.isEmpty()) {
            EXPECT_DOUBLE_EQ(surplus(table, usd), c.open);
        }
        if (!nt.isEmpty()) {
            // The document left out when loading must have its whole amount open still.
            EXPECT_EQ(surplus(c.receipt ? "CUSTSALEBK_MASTER" : table, nt), c.receipt ? -500 : 500);
        }
        EXPECT_BOOKS(conn());
        EXPECT_EQ(script.pending(), 0);
        forms.clear();
    }
}

// A stored dollar receipt shows every figure of its footer in cents when the clerk comes back to it
// from one in NT$, as it did while it was typed, and the NT$ one shows its own without.
TEST_F(PayForm, AStoredDollarReceiptShowsItsFooterInCentsWhenTheClerkComesBackToIt)
{
    // The NT$ receipt is expected without decimals, which depends on this setting.
    ASSERT_EQ(core::iSal_totdot, 0);
    session->exec("UPDATE OR INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5) "
                  "MATCHING (MONEY_ID)");
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('D1', '美商')");
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('D2', '本地')");
    const QString usd = document("CUSTSALE_MASTER", "CUST_CORP", "D1", "銷貨單", -3, 1041.05, false);
    conn().exec("UPDATE CUSTSALE_MASTER SET MONEY_ID = 'USD', MONEY_RATE = 32 WHERE MASTERBILLID = ?", {usd});
    document("CUSTSALE_MASTER", "CUST_CORP", "D2", "銷貨單", -3, 1200, false);
    testsupport::DialogScript script;
    auto& f = receipt();
    // Saves a receipt that settles its customer's one document exactly, and gives back its number.
    // It checks with EXPECT, because an ASSERT cannot be used in a function that returns a value.
    const auto store = [&](const char* party, const char* cash) {
        start(f, party);
        typeAmount(f, "CASH_AMT", cash);
        click(f.settleButton);
        press(Qt::Key_F8);
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        return field(f, "MASTERBILLID")->asString();
    };
    const QString dollars = store("D1", "1041.05");
    const QString local = store("D2", "1200");
    // The texts of the ten boxes in a fixed order, as they read on the screen. Comparing texts and
    // not fields is the point: the field holds 0 either way, and the box shows 0.00 or 0.
    const auto footer = [&] {
        QStringList out;
        for (const char* box : {"PanelDue_TOT_NPAY", "PanelDue_TOT_PATCHEDAMT", "PanelDue_TOTAL_PLUS",
                                "PanelDue_TOT_PATCH", "PanelDue_OVER_PAY", "PanelPaid_CASH_AMT", "PanelPaid_BANK_IO",
                                "PanelPaid_PAGE_AMT", "PanelPaid_TAKE_PRE", "PanelPaid_TOT_DISCOUNT"})
            out << child<QLineEdit>(f, box)->text();
        return out.join(' ');
    };
    // The box holding the focus shows its value to be typed over; the others as they read.
    f.linesGrid->setFocus();
    // Found in the list, as the search finds a receipt.
    ASSERT_TRUE(f.CDS_DataMaster->locate(QStringLiteral("MASTERBILLID"), dollars));
    QCoreApplication::processEvents();
    EXPECT_EQ(footer(), QStringLiteral("1,041.05 1,041.05 0.00 1,041.05 0.00 1,041.05 0.00 0.00 0.00 0.00"));
    testsupport::screenshot(&f, QStringLiteral("dollar_receipt_again"));
    // Goes straight from the dollar receipt to the NT$ one, so decimals left over from the first
    // would show.
    ASSERT_TRUE(f.CDS_DataMaster->locate(QStringLiteral("MASTERBILLID"), local));
    QCoreApplication::processEvents();
    EXPECT_EQ(footer(), QStringLiteral("1,200 1,200 0 1,200 0 1,200 0 0 0 0"));
    EXPECT_BOOKS(conn());
    EXPECT_EQ(script.pending(), 0);
}

// A dollar payment names its currency beside its amounts, while it is typed and when the clerk comes
// back to it; one in NT$ shows its amounts as they always were.
TEST_F(PayForm, ADollarPaymentNamesItsCurrencyBesideItsAmounts)
{
    session->exec("UPDATE OR INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5) "
                  "MATCHING (MONEY_ID)");
    session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('U1', '美商')");
    session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('U2', '本地')");
    const QString usd = document("PURCHASE_MASTER", "SUPP_CORP", "U1", "進貨單", -3, 345, false);
    conn().exec("UPDATE PURCHASE_MASTER SET MONEY_ID = 'USD', MONEY_RATE = 32 WHERE MASTERBILLID = ?", {usd});
    document("PURCHASE_MASTER", "SUPP_CORP", "U2", "進貨單", -3, 500, false);
    testsupport::DialogScript script;
    auto& f = payment();
    // Gives the label's text if it can be seen. A label that is hidden and one that does not exist
    // both give an empty text, which is what an NT$ payment expects.
    const auto currencyShown = [&] {
        const auto* shown = f.findChild<QLabel*>(QStringLiteral("LabelAmountsMoney"));
        return shown && shown->isVisible() ? shown->text() : QString();
    };
    // Stores a payment and checks the currency right after loading, before an amount is typed,
    // since the loaded document already decides it.
    const auto store = [&](const char* party, const char* cash, const QString& currency) {
        start(f, party);
        EXPECT_EQ(currencyShown(), currency) << party;
        typeAmount(f, "CASH_AMT", cash);
        click(f.settleButton);
        press(Qt::Key_F8);
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        return field(f, "MASTERBILLID")->asString();
    };
    const QString dollars = store("U1", "345", QStringLiteral("幣別 USD 美金"));
    // The amount shows its cents although it was typed without them.
    EXPECT_EQ(child<QLineEdit>(f, "PanelDue_TOT_PATCH")->text(), "345.00");
    testsupport::screenshot(&f, QStringLiteral("dollar_payment_currency"));
    const QString local = store("U2", "500", QString());
    // Back to the stored dollar payment after one in NT$; the label has to come back with the
    // record.
    ASSERT_TRUE(f.CDS_DataMaster->locate(QStringLiteral("MASTERBILLID"), dollars));
    QCoreApplication::processEvents();
    EXPECT_EQ(currencyShown(), QStringLiteral("幣別 USD 美金"));
    ASSERT_TRUE(f.CDS_DataMaster->locate(QStringLiteral("MASTERBILLID"), local));
    QCoreApplication::processEvents();
    EXPECT_EQ(currencyShown(), QString());
    EXPECT_BOOKS(conn());
    EXPECT_EQ(script.pending(), 0);
}

// A receipt reads as money received, in its header, its footer, its documents' columns, its list
// and its messages; a payment keeps the words of money paid.
TEST_F(PayForm, AReceiptIsWordedAsMoneyReceivedAndAPaymentAsMoneyPaid)
{
    testsupport::DialogScript script;
    // The two lists stand side by side: an entry here and the one at the same place in received
    // are the same label in the two wordings.
    const QStringList paid{"付款單號",   "付款日期", "預付金額", "應付金額", "未付金額",
                           "沖帳後未付", "付款合計", "溢付金額", "支付現金", "取用預付"};
    const QStringList received{"收款單號",   "收款日期", "預收金額", "應收金額", "未收金額",
                               "沖帳後未收", "收款合計", "溢收金額", "收取現金", "取用預收"};
    const struct {
        bool receipt;
        // The words a form must show and those it must not. The other form's list serves as
        // notShown, so a label left in the wrong wording is found from both sides.
        QStringList shown, notShown;
        const char* party;
        QString overdrawn; ///< what taking more prepayment than there is says
    } cases[] = {
        {true, received + QStringList{"業務人員", "客戶代號"}, paid, "C2", QStringLiteral("取用預收大於預收金額")},
        {false, paid + QStringList{"付款人員", "廠商代號"}, received, "S2", QStringLiteral("取用預付大於預付金額")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.receipt ? "receipt" : "payment");
        auto& f = c.receipt ? receipt() : payment();
        const QStringList words = testsupport::wordsShown(f);
        for (const QString& word : c.shown)
            EXPECT_TRUE(words.contains(word)) << word.toStdString();
        for (const QString& word : c.notShown)
            EXPECT_FALSE(words.contains(word)) << word.toStdString();
        // Compared separately, because this is the field's own label, which messages use, and not
        // a word read off the form.
        EXPECT_EQ(field(f, "EMPLOYEE_ID")->displayLabel(), c.receipt ? "收款人員" : "付款人員");
        start(f, c.party);
        script.expectMessage(c.overdrawn);
        // More than is available as a prepayment, which brings up the message in the form's own
        // wording.
        typeAmount(f, "TAKE_PRE", "999999");
        EXPECT_EQ(script.pending(), 0);
        script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
        f.cancelButton->click();
    }
    EXPECT_EQ(script.pending(), 0);
}

// The footer follows an add/deduct row as its amount is typed, before the row is posted: at the whole
// NT$ a new database ships with, and for a dollar sale at its cents.
TEST_F(PayForm, AReceiptsFooterFollowsAnAddDeductAmountAsItIsTyped)
{
    // The NT$ case expects whole amounts and the dollar case cents, with this one setting in force
    // for both.
    ASSERT_EQ(core::iSal_totdot, 0);
    session->exec("UPDATE OR INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 31.5) "
                  "MATCHING (MONEY_ID)");
    // In both cases cash and fee together make the sale: 970 + 30 = 1000 and 97.5 + 2.5 = 100.
    const struct {
        const char* party;
        double rate; ///< the sale's; 1 for NT$
        double due;
        const char *cash, *fee;            ///< typed
        const char *shownPlus, *shownPaid; ///< 加減項額 and 付款合計 while the row is typed
    } cases[] = {{"FN", 1, 1000, "970", "30", "30", "1,000"}, {"FU", 31.5, 100, "97.5", "2.5", "2.50", "100.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.party);
        testsupport::DialogScript script;
        session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES (?, '加減')", {QString::fromLatin1(c.party)});
        const QString sale = document("CUSTSALE_MASTER", "CUST_CORP", c.party, "銷貨單", -2, c.due, false);
        if (c.rate != 1)
            conn().exec("UPDATE CUSTSALE_MASTER SET MONEY_ID = 'USD', MONEY_RATE = ? WHERE MASTERBILLID = ?",
                        {c.rate, sale});
        auto& f = receipt();
        start(f, c.party);
        typeAmount(f, "CASH_AMT", c.cash);
        f.documentPages->setCurrentWidget(f.plusGrid->parentWidget());
        // Inserts a row, types item and amount, and leaves it unposted, checking that the footer's
        // fields count it already. It is used twice: for the row that is removed again and for the
        // one that is kept.
        const auto typeRow = [&] {
            f.plusGrid->setFocus();
            press(Qt::Key_Insert);
            typeCell(f.plusGrid, "PLUS_ITEMID", "F1");
            typeCell(f.plusGrid, "V_PLUS_AMT", QString::fromLatin1(c.fee));
            ASSERT_EQ(f.CDS_PayPlus->state(), data::DataSetState::Insert) << "the row is still being typed";
            EXPECT_DOUBLE_EQ(field(f, "TOTAL_PLUS")->asFloat(), QString::fromLatin1(c.fee).toDouble());
            EXPECT_DOUBLE_EQ(field(f, "TOT_PATCH")->asFloat(), c.due);
        };
        typeRow();
        // Removed before it was posted, the row leaves the footer as it was.
        script.expectMessage(QString::fromUtf8(ui::text::removeRecord), ui::Yes);
        click(f.removePlusRowButton);
        EXPECT_EQ(f.CDS_PayPlus->recordCount(), 0);
        EXPECT_DOUBLE_EQ(field(f, "TOTAL_PLUS")->asFloat(), 0);
        // Back to the cash alone, since the removed row must not go on counting.
        EXPECT_DOUBLE_EQ(field(f, "TOT_PATCH")->asFloat(), QString::fromLatin1(c.cash).toDouble());
        typeRow();
        testsupport::settle(); // the footer's boxes show what they hold when next painted
        EXPECT_EQ(child<QLineEdit>(f, "PanelDue_TOTAL_PLUS")->text(), QLatin1String(c.shownPlus));
        EXPECT_EQ(child<QLineEdit>(f, "PanelDue_TOT_PATCH")->text(), QLatin1String(c.shownPaid));
        testsupport::screenshot(&f, QStringLiteral("receipt_plus_typed_%1").arg(QLatin1String(c.party)));

        click(f.settleButton);
        press(Qt::Key_F8);
        // The row was still being typed when the settle button was clicked; its amount is needed
        // for the sale below to end at 0.
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        EXPECT_DOUBLE_EQ(surplus("CUSTSALE_MASTER", sale), 0);
        EXPECT_BOOKS(conn());
        EXPECT_EQ(script.pending(), 0);
        forms.clear();
    }
}

// A settlement row started in the grid and given no document settles nothing, whatever note it took:
// the save leaves it out, as a document leaves out a line started and left blank.
TEST_F(PayForm, ASettlementRowNamingNoDocumentIsLeftOutOfTheSave)
{
    // The same steps on both forms; rows names the table in which the blank row must not turn up.
    const struct {
        bool receipt;
        const char *table, *party, *partyId, *flag, *rows;
    } cases[] = {
        {true, "CUSTSALE_MASTER", "CUST_CORP", "B1", "銷貨單", "REC_SUB"},
        {false, "PURCHASE_MASTER", "SUPP_CORP", "B2", "進貨單", "PAY_SUB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        testsupport::DialogScript script;
        session->exec(QStringLiteral("INSERT INTO %1 (CORP_ID, CORP_NAME) VALUES (?, '空列')")
                          .arg(c.receipt ? QStringLiteral("CUSTOMER") : QStringLiteral("SUPPLIER")),
                      {QString::fromLatin1(c.partyId)});
        const QString settled = document(c.table, c.party, c.partyId, c.flag, -2, 500, false);
        auto& f = c.receipt ? receipt() : payment();
        start(f, c.partyId);
        ASSERT_EQ(f.CDS_DataSub->recordCount(), 1);
        clickRow(f.linesGrid, 0);
        press(Qt::Key_Down);
        ASSERT_EQ(f.CDS_DataSub->recordCount(), 2) << "Down on the last row started one";
        // The note makes the row look used, but it still names no document, and that alone decides
        // whether it is stored.
        typeCell(f.linesGrid, "REMARKSUB", QStringLiteral("note"));
        typeAmount(f, "CASH_AMT", "500");
        click(f.settleButton);
        press(Qt::Key_F8);
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        const QString number = field(f, "MASTERBILLID")->asString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MASTERBILLID = ?").arg(QLatin1String(c.rows)),
                        {number}),
                  1);
        // The blank row has gone from the form as well, so form and table show the same after the
        // save.
        EXPECT_EQ(f.CDS_DataSub->recordCount(), 1);
        EXPECT_DOUBLE_EQ(surplus(c.table, settled), 0);
        EXPECT_BOOKS(conn());
        EXPECT_EQ(script.pending(), 0);
        forms.clear();
    }
}

// The cheque page's and the add/deduct page's 插入細項 leave the clerk typing in the new row; the
// bank search of a cheque row shows its columns by their names and every bank at once.
TEST_F(PayForm, InsertingARowTypesIntoItAndTheBankSearchShowsEveryBankByName)
{
    testsupport::DialogScript script;
    auto& f = receipt();
    press(Qt::Key_F5);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    type(f.partyBox, QStringLiteral("C1"));
    press(Qt::Key_Tab);
    // A grid, the button that starts a row in it, and the field on which the clerk should find the
    // cursor.
    const struct {
        widgets::DataGrid* grid;
        QToolButton* button;
        const char* firstField;
    } pages[] = {{f.chequeGrid, f.appendChequeButton, "CHK_CLASS"}, {f.plusGrid, f.insertPlusRowButton, "PLUS_ITEMID"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.firstField);
        f.documentPages->setCurrentWidget(p.grid->parentWidget());
        // Puts the focus somewhere else first, so that finding it in the grid afterwards is the
        // button's doing.
        child<QLineEdit>(f, "PanelPaid_BANK_IO")->setFocus();
        click(p.button);
        EXPECT_EQ(QApplication::focusWidget(), p.grid);
        ASSERT_NE(p.grid->selectedField(), nullptr);
        EXPECT_EQ(p.grid->selectedField()->fieldName(), QLatin1String(p.firstField));
    }
    // Gives up the blank add/deduct row; the test goes on with the cheque row.
    f.CDS_PayPlus->cancel();

    session->exec("UPDATE OR INSERT INTO BANK_ITEM (BANK_ID, BANK_NAME) VALUES ('005', '土地銀行') MATCHING (BANK_ID)");
    QStringList headings, fields;
    // -1 is no possible count, so it shows if the dialog's function has not run.
    int rows = -1;
    // The function runs while the search dialog is open and copies what it shows, because the
    // dialog is gone when the checks are made. Hidden columns are passed over. Returning 0 closes
    // the search without a choice.
    script.expectDialog(QStringLiteral("FormSearchData"), [&](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        for (int c = 0; c < d.resultGrid->model()->columnCount(); ++c)
            if (!d.resultGrid->isColumnHidden(c))
                headings << d.resultGrid->model()->headerData(c, Qt::Horizontal).toString();
        for (int i = 0; i < d.fieldBox->count(); ++i)
            fields << d.fieldBox->itemText(i);
        rows = d.resultGrid->model()->rowCount();
        return 0;
    });
    f.documentPages->setCurrentWidget(f.chequeGrid->parentWidget());
    f.chequeGrid->editField("BANK_ID");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(headings, QStringList({QStringLiteral("銀行代號"), QStringLiteral("銀行名稱")}));
    EXPECT_EQ(fields, QStringList({QStringLiteral("銀行代號"), QStringLiteral("銀行名稱")}));
    // Compared with the table itself, so the search must list the banks without anything having
    // been typed to look for.
    EXPECT_EQ(rows, count("SELECT COUNT(*) FROM BANK_ITEM"));
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

// 載入單據 takes no focus: the end date still being typed in its box counts, as the save would take it.
TEST_F(PayForm, LoadingTakesTheDateStillBeingTyped)
{
    testsupport::DialogScript script;
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C7', '客七')");
    // 20 days old and so before the end date typed below; the second document, 5 days old, lies
    // after it and must not load.
    const QString earlier = document("CUSTSALE_MASTER", "CUST_CORP", "C7", "銷貨單", -20, 100, false);
    document("CUSTSALE_MASTER", "CUST_CORP", "C7", "銷貨單", -5, 200, false);
    auto& f = receipt();
    press(Qt::Key_F5);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    type(f.partyBox, QStringLiteral("C7"));
    press(Qt::Key_Tab);
    auto* end = child<QLineEdit>(f, "DBEditEndDate");
    end->setFocus();
    end->selectAll();
    // Digits without slashes and no Tab after them: the text is still in the box and has not
    // reached the field yet.
    type(end, day(-10).remove(QLatin1Char('/')));
    click(f.SBtnLoad);
    // The click made the form take the typed date first and write it with slashes; the load then
    // used it.
    EXPECT_EQ(field(f, "END_DATE")->asString(), day(-10));
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 1);
    EXPECT_EQ(f.CDS_DataSub->fieldByName("TRAN_BILLID")->asString(), earlier);
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

// A drop-down list whose statement fails while the form is built stays empty; the clerk reads which
// list could not be read, not that the action failed, and goes on with the form.
TEST_F(PayForm, AListThatCannotBeReadWhileTheFormOpensStaysEmptyAndIsNamed)
{
    testsupport::DialogScript script;
    // Queued before the form is opened, as the message comes while it is being built.
    script.expectMessage(QStringLiteral("「發票種類」的選項無法讀取, 清單暫時空白"));
    // Makes the statements that read the invoice classes fail and lets the others through.
    conn().setBeforeStatement([](const QString& sql) {
        if (sql.contains(QLatin1String("INVOICE_CLASSITEM")))
            throw db::StatementFault::error();
    });
    finance::TFormSettlement* opened = nullptr;
    // receipt() returns a reference, which cannot be set later, so its address is kept in a
    // pointer. guarded() tells whether the call went through, which shows that the failing list
    // did not stop the form.
    const bool built = ui::guarded([&] { opened = &receipt(); });
    QCoreApplication::processEvents();
    // Taken off again before the form is used, so that the rest of the test works with an
    // undisturbed database.
    conn().setBeforeStatement({});
    ASSERT_TRUE(built && opened);
    auto& f = *opened;
    EXPECT_EQ(script.pending(), 0);
    // One message for one list: the failure is not reported a second time in a general form.
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_FALSE(script.messages()[0].text.contains(QStringLiteral("動作未完成")));
    EXPECT_TRUE(script.messages()[0].text.contains(QStringLiteral("statement made to fail")));
    EXPECT_EQ(child<QComboBox>(f, "DBLookupInvoiceClass")->count(), 0);
    press(Qt::Key_F5);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    type(f.partyBox, QStringLiteral("C1"));
    press(Qt::Key_Tab);
    EXPECT_EQ(field(f, "CUST_CORP_NAME")->asString(), QStringLiteral("客一"));
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

// The header's date boxes take a date as every date box does: digits alone fill its places, and a
// text that is no date is refused, the box keeping what it held.
TEST_F(PayForm, DateBoxesTakeDigitsAsADateAndRefuseWhatIsNone)
{
    testsupport::DialogScript script;
    auto& f = receipt();
    press(Qt::Key_F5);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    // The last case goes back to the first box. Its 20261399 is no date, and the box must still
    // hold the 2026/12/16 of the first case, so the order of the cases matters.
    const struct {
        const char *box, *field, *typed, *stored;
    } cases[] = {
        {"DBEditEndDate", "END_DATE", "20261216", "2026/12/16"},
        {"DBEditIniDate", "INI_DATE", "2026/11/01", "2026/11/01"},
        {"DBEditPayDate", "PAY_DATE", "20261231", "2026/12/31"},
        {"DBEditEndDate", "END_DATE", "20261399", "2026/12/16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const bool refused = QLatin1String(c.typed) == QLatin1String("20261399");
        // The digits are put into places before they are judged, which is why the message shows
        // them with slashes.
        if (refused)
            script.expectMessage(QStringLiteral("2026/13/99 不是正確的日期..!"));
        auto* box = child<QLineEdit>(f, c.box);
        type(box, QString::fromLatin1(c.typed));
        press(Qt::Key_Tab);
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(field(f, c.field)->asString(), QLatin1String(c.stored));
    }
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

// A bank picked in a cheque row's search lands in the row being typed, its name beside it, by a
// double-click or by 確定, as often as the clerk opens the search.
TEST_F(PayForm, ABankPickedInTheSearchLandsInTheChequeRowBeingTyped)
{
    testsupport::DialogScript script;
    session->exec("UPDATE OR INSERT INTO BANK_ITEM (BANK_ID, BANK_NAME) VALUES ('005', '土地銀行') MATCHING (BANK_ID)");
    auto& f = receipt();
    press(Qt::Key_F5);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    type(f.partyBox, QStringLiteral("C1"));
    press(Qt::Key_Tab);
    f.documentPages->setCurrentWidget(f.chequeGrid->parentWidget());
    click(f.appendChequeButton);
    ASSERT_EQ(f.CDS_PayChk->state(), data::DataSetState::Insert) << "the new cheque row is being typed";
    // Three searches one after the other into the same row. The third picks the first bank again,
    // by double-click, after another choice has been made.
    const struct {
        const char* bank;
        const char* name;
        bool doubleClick;
    } picks[] = {{"005", "土地銀行", true}, {"004", "台灣銀行", false}, {"005", "土地銀行", true}};
    for (const auto& p : picks) {
        SCOPED_TRACE(p.bank);
        // Runs inside the open dialog and picks the bank with the mouse. It returns the dialog's
        // own result, so the form sees a choice made in the dialog and not one made by the test.
        script.expectDialog(QStringLiteral("FormSearchData"), [&](QDialog& dlg) {
            auto& d = static_cast<core::TFormSearchData&>(dlg);
            QAbstractItemModel* model = d.resultGrid->model();
            int row = 0;
            // Looks for the code in the first column, with surrounding blanks removed.
            while (row < model->rowCount() && model->index(row, 0).data().toString().trimmed() != p.bank)
                ++row;
            const QModelIndex cell = model->index(row, 0);
            if (p.doubleClick) {
                const QPoint at = d.resultGrid->visualRect(cell).center();
                // A single click comes before the double one, as it does with a real mouse.
                QTest::mouseClick(d.resultGrid->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(d.resultGrid->viewport(), Qt::LeftButton, {}, at);
            } else {
                QTest::mouseClick(d.resultGrid->viewport(), Qt::LeftButton, {},
                                  d.resultGrid->visualRect(cell).center());
                QTest::mouseClick(d.BTCMDOK, Qt::LeftButton);
            }
            return d.result();
        });
        f.chequeGrid->editField("BANK_ID");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(script.pending(), 0) << "the search opened";
        // The picked bank went into the row that was open, and the search has not started another
        // one.
        EXPECT_EQ(f.CDS_PayChk->recordCount(), 1) << "no row of its own";
        EXPECT_EQ(f.CDS_PayChk->fieldByName("BANK_ID")->asString().trimmed(), QLatin1String(p.bank));
        EXPECT_EQ(f.CDS_PayChk->fieldByName("BANK_NAME")->asString(), QString::fromUtf8(p.name));
    }
    script.expectMessage(QStringLiteral("確定放棄"), ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

// A voucher made through a stored payment's button shows on the payment as soon as the voucher form
// closes and hands back to it, without reading the payment again.
TEST_F(PayForm, AVoucherMadeThroughTheButtonShowsOnThePaymentWhenItsFormCloses)
{
    testsupport::DialogScript script;
    session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('V1', '傳票')");
    document("PURCHASE_MASTER", "SUPP_CORP", "V1", "進貨單", -2, 300, false);
    auto& f = payment();
    start(f, "V1");
    typeAmount(f, "CASH_AMT", "300");
    click(f.settleButton);
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    // No voucher yet; the box is checked while empty so that the number found later must have come
    // from the voucher made here.
    EXPECT_EQ(f.Ed_AccBillID->text(), QString());

    click(f.makeVoucherButton);
    QCoreApplication::processEvents();
    finance::TFormAccountVoucher* v = nullptr;
    // The button opens the voucher form by itself and gives no reference to it, so it is looked
    // for among the visible windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<finance::TFormAccountVoucher*>(w); form && form->isVisible())
            v = form;
    ASSERT_TRUE(v);
    // Runs the form's timer step at once and does not wait for it; the voucher's lines are checked
    // right after.
    v->fireFormTimer();
    QCoreApplication::processEvents();
    ASSERT_FALSE(v->CDS_DataSub->isEmpty());
    v->linesGrid->setFocus();
    press(Qt::Key_F8);
    ASSERT_EQ(v->CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString voucher = v->CDS_DataMaster->fieldByName("MASTERBILLID")->asString();
    // A QPointer turns to null when its object is destroyed, so the delete at the end does nothing
    // if closing has already freed the form.
    const QPointer<finance::TFormAccountVoucher> closing(v);
    v->close();
    // Gives the event loop 20 milliseconds for the closing and the hand-back to the payment.
    QTest::qWait(20);
    EXPECT_EQ(f.Ed_AccBillID->text(), voucher);
    delete closing.data();
    EXPECT_EQ(script.pending(), 0);
}

// A stored receipt found again through the list's quick search shows what it was paid with as it
// showed when it was saved: each figure with its thousands, the cheques' total too.
TEST_F(PayForm, AReceiptFoundAgainShowsItsPaidFiguresWithTheirThousands)
{
    ASSERT_EQ(core::iIn_totdot, 0);
    testsupport::DialogScript script;
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('G1', '千元客')");
    document("CUSTSALE_MASTER", "CUST_CORP", "G1", "銷貨單", -2, 5000, false);
    auto& f = receipt();
    start(f, "G1");
    f.documentPages->setCurrentWidget(f.chequeGrid->parentWidget());
    f.chequeGrid->setFocus();
    press(Qt::Key_Insert);
    typeCell(f.chequeGrid, "CHK_ID", "G-3150");
    typeCell(f.chequeGrid, "AMT", "3150");
    typeCell(f.chequeGrid, "EXPDATE", day(30));
    typeCell(f.chequeGrid, "BANK_ID", "004");
    typeCell(f.chequeGrid, "CUST_ACNT", "123-456");
    typeAmount(f, "CASH_AMT", "1850");
    click(f.settleButton);
    press(Qt::Key_F8);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = field(f, "MASTERBILLID")->asString();
    // Reads six of the footer's boxes as text. It takes the form as a parameter because it is used
    // on the saved form and on the one opened later.
    const auto paid = [](finance::TFormSettlement& form) {
        QStringList out;
        for (const char* box : {"PanelDue_TOT_NPAY", "PanelDue_TOT_PATCHEDAMT", "PanelDue_TOT_PATCH",
                                "PanelPaid_CASH_AMT", "PanelPaid_BANK_IO", "PanelPaid_PAGE_AMT"})
            out << child<QLineEdit>(form, box)->text();
        return out.join(' ');
    };
    // Cheque 3150 and cash 1850 make the 5000 due, so everything is settled and the save asks
    // nothing.
    const QString asSaved = QStringLiteral("5,000 5,000 5,000 1,850 0 3,150");
    QCoreApplication::processEvents();
    EXPECT_EQ(paid(f), asSaved);
    // Closed as the clerk closes it: the form frees itself.
    const QPointer<finance::TFormSettlement> closing(&f);
    // The list forms owns the form, and the form also frees itself when it is closed. Ownership is
    // given up here first, or it would be destroyed twice.
    for (auto& form : forms)
        if (form.get() == &f)
            (void)form.release();
    click(f.SBtnExit);
    QTest::qWait(20);
    // Does nothing if the form has freed itself by now.
    delete closing.data();

    auto& again = receipt();
    again.searchText->setFocus();
    again.searchText->selectAll();
    // Types the receipt's number into the list's search box; the Return after it narrows the list
    // to that one receipt.
    QTest::keyClicks(again.searchText, number);
    QTest::keyClick(again.searchText, Qt::Key_Return);
    auto* list = child<widgets::DataGrid>(again, "DBGrid1");
    ASSERT_EQ(again.CDS_DataMaster->recordCount(), 1);
    // The cell in the first row and second column; the double-click in its middle opens the
    // receipt from the list.
    const QRect row = list->visualRect(list->model()->index(0, 1));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(field(again, "MASTERBILLID")->asString(), number);
    EXPECT_EQ(paid(again), asSaved);
    again.documentPages->setCurrentWidget(again.chequeGrid->parentWidget());
    const widgets::DataSetModel* cheques = again.chequeGrid->dataModel();
    // Finds the amount's column by its field name and compares the text shown, thousands included,
    // and not the value behind it.
    for (int c = 0; c < cheques->columnCount(); ++c) {
        if (cheques->fieldAt(c) && cheques->fieldAt(c)->fieldName() == QLatin1String("AMT")) {
            EXPECT_EQ(cheques->data(cheques->index(0, c), Qt::DisplayRole).toString(), QStringLiteral("3,150"));
        }
    }
    testsupport::screenshot(&again, QStringLiteral("receipt_found_again"));
    script.expectMessage(financetest::kDeleteQuestion, ui::Yes);
    press(Qt::Key_F6);
    EXPECT_EQ(script.pending(), 0);
}

// The finance forms worked by keys alone: Enter walks each page as it reads and reaches every box,
// a new record starts in its first box, and a typed code that is not known opens its search.
#include "core/FrmSearchData.h"
#include "finance/FrmAccountItem.h"
#include "finance/FrmAccountVoucher.h"
#include "finance/FrmBankAccount.h"
#include "finance/FrmBankSlip.h"
#include "finance/FrmChkPay.h"
#include "finance/FrmChkRcv.h"
#include "finance/FrmPay.h"
#include "finance/forms/FinanceForms.h"
#include "platform/os/IniFile.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "support/Clerk.h"

#include <QPushButton>
#include <QTabWidget>
#include <tuple>

namespace {

using testsupport::press;

using financetest::FinanceForms;
using testsupport::DialogScript;

class FinanceKeys : public FinanceForms {
  protected:
    static void SetUpTestSuite()
    {
        FinanceForms::SetUpTestSuite();
        for (int item : {52, 54, 55, 56, 57, 64, 65, 67, 144, 145})
            session->grantAll(QStringLiteral("CLERK"), item);
        session->exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王出納', 'Y')");
        session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C1', '大同商行')");
        session->exec("INSERT INTO BANK_ITEM (BANK_ID, BANK_NAME) VALUES ('004', '臺灣銀行')");
        session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, MONEY_ID) VALUES ('TW01', '臺銀活存', 'NTD')");
    }

    /// The named control holding the focus (a look-up box rather than its inner line).
    static QString focused()
    {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
                return w->objectName();
        return {};
    }
    /// F9 on a record being typed, and the question it asks answered yes.
    static void cancel(DialogScript& script)
    {
        script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
        press(Qt::Key_F9);
    }
    /// What a grid's cell of the current row shows (DisplayRole) or gives its editor (EditRole).
    static QString cell(widgets::DataGrid* grid, const char* fieldName, int role)
    {
        const widgets::DataSetModel* m = grid->dataModel();
        const int row = grid->dataModel()->dataSet()->recNo() - 1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->fieldAt(c) && m->fieldAt(c)->fieldName() == QLatin1String(fieldName))
                return m->data(m->index(row, c), role).toString();
        ADD_FAILURE() << "no column " << fieldName;
        return QString();
    }
    /// The controls Enter takes the focus through from where it is, `steps` presses long.
    static QStringList enterWalk(int steps)
    {
        QStringList out{focused()};
        for (int i = 0; i < steps; ++i) {
            press(Qt::Key_Return);
            out << focused();
        }
        return out;
    }
};

// Enter goes through a cheque as the page reads, row by row, and never stops on a "..." button: a
// received cheque typed by keys alone, as copied from the paper, lands every text in its own box;
// a new issued cheque starts at the account it is drawn on.
TEST_F(FinanceKeys, EnterWalksTheChequePagesAsTheyRead)
{
    auto& received = open<finance::TFormChkRcv>(57);
    DialogScript script;
    press(Qt::Key_F5);
    ASSERT_EQ(received.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(enterWalk(8), QStringList({"DBEdit1", "DBEdit2", "DBEdit3", "wwDBLookupCombo1", "DBEdit7", "DBEdit8",
                                         "DBEdit9", "wwDBLookupCombo2", "DBEdit12"}));
    cancel(script);

    press(Qt::Key_F5);
    ASSERT_EQ(focused(), QStringLiteral("DBEdit1"));
    for (const char* typed : {"20270105", "KB-778812", "C1", "004", "5566-0012", "20270305", "20270306", "", "15000"}) {
        SCOPED_TRACE(typed);
        // Key by key where each goes: the bank's first key drops its list, the next go into it.
        for (const QChar c : QString::fromLatin1(typed)) {
            testsupport::type(c);
            testsupport::settle();
        }
        press(Qt::Key_Return);
    }
    testsupport::screenshot(&received, QStringLiteral("received_cheque_typed"));
    press(Qt::Key_F8);
    EXPECT_EQ(received.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(
        testsupport::rowText(conn(), "SELECT RCVDATE, CHK_ID, CORP_ID, CORP_NAME, BANK_ID, BANK_NAME, CUST_ACNT, "
                                     "EXPDATE, ADVDATE, MONEY_ID, AMT FROM CHK_RCV WHERE CHK_ID = 'KB-778812'"),
        QStringLiteral("2027/01/05,KB-778812,C1,大同商行,004,臺灣銀行,5566-0012,2027/03/05,2027/03/06,NTD,15000"));
    EXPECT_EQ(script.pending(), 0);
    session->exec("DELETE FROM CHK_RCV WHERE CHK_ID = 'KB-778812'");

    auto& issued = open<finance::TFormChkPay>(56);
    press(Qt::Key_F5);
    ASSERT_EQ(issued.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(enterWalk(3), QStringList({"wwDBLookupCombo1", "DBEdit2", "DBEdit1", "DBEdit3"}));
    cancel(script);
}

// The account form's opening balance, on a page behind another, is reached by Enter from the
// account's last box.
TEST_F(FinanceKeys, EnterReachesTheAccountsOpeningBalance)
{
    auto& account = open<finance::TFormAccountItem>(60);
    DialogScript script;
    press(Qt::Key_F5);
    ASSERT_EQ(account.CDS_DataMaster->state(), data::DataSetState::Insert);
    const QStringList walk = enterWalk(12);
    EXPECT_TRUE(walk.contains(QStringLiteral("DBEdit5"))) << walk.join(' ').toStdString();
    EXPECT_EQ(account.detailPages->currentIndex(), 0);
    cancel(script);
}

// A bank code typed into the dropped list is taken by Enter, its name shows, and the keys after it
// go on into the next boxes, not into the list; the date's "..." button is passed over.
TEST_F(FinanceKeys, TheBankCodeIsTakenByEnterThroughItsList)
{
    auto& bank = open<finance::TFormBankAccount>(52);
    DialogScript script;
    press(Qt::Key_F5);
    ASSERT_EQ(bank.CDS_DataMaster->state(), data::DataSetState::Insert);
    testsupport::type(QStringLiteral("B1")); // the account's code and name come first
    press(Qt::Key_Return);
    testsupport::type(QStringLiteral("TB"));
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), QStringLiteral("wwDBLookupCombo1"));
    press(Qt::Key_0); // the list drops down at the first key, the second goes on into the code
    press(Qt::Key_0);
    ASSERT_TRUE(bank.bankBox->view()->isVisible());
    press(Qt::Key_Return);
    EXPECT_FALSE(bank.bankBox->view()->isVisible());
    EXPECT_EQ(field(bank, "BANK_ID")->asString(), QStringLiteral("004"));
    EXPECT_EQ(field(bank, "BANK_NAME")->asString(), QStringLiteral("臺灣銀行"));
    EXPECT_EQ(focused(), QStringLiteral("DBEdit5"));
    testsupport::type(QStringLiteral("123"));
    EXPECT_EQ(bank.findChild<QLineEdit*>(QStringLiteral("DBEdit5"))->text(), QStringLiteral("123"));
    EXPECT_EQ(enterWalk(5),
              QStringList({"DBEdit5", "DBComboBox1", "DBEdit6", "DBEdit7", "DBEdit9", "wwDBLookupCombo2"}));
    cancel(script);
}

// A bank code no bank has is refused where it is typed, as the other codes are: the box keeps the
// focus and the account is not stored with it; the bank's own code then fills its name.
TEST_F(FinanceKeys, ABankCodeNoBankHasIsRefusedInItsBox)
{
    auto& bank = open<finance::TFormBankAccount>(52);
    DialogScript script;
    press(Qt::Key_F5);
    testsupport::type(QStringLiteral("B7"));
    press(Qt::Key_Return);
    testsupport::type(QStringLiteral("TB7"));
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), QStringLiteral("wwDBLookupCombo1"));
    for (const char* unknown : {"999", "004USD"}) {
        SCOPED_TRACE(unknown);
        script.expectMessage(QStringLiteral("銀行代號錯誤..!"));
        testsupport::type(QString::fromLatin1(unknown));
        press(Qt::Key_Return);
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(focused(), QStringLiteral("wwDBLookupCombo1"));
        EXPECT_EQ(field(bank, "BANK_ID")->asString(), QString());
        bank.bankBox->lineEdit()->selectAll();
    }
    testsupport::type(QStringLiteral("004"));
    press(Qt::Key_Return);
    EXPECT_EQ(focused(), QStringLiteral("DBEdit5"));
    EXPECT_EQ(bank.findChild<QLineEdit*>(QStringLiteral("DBEdit4"))->text(), QStringLiteral("臺灣銀行"));
    bank.currencyBox->setFocus();
    testsupport::type(QStringLiteral("NTD"));
    press(Qt::Key_Return);
    press(Qt::Key_F8);
    EXPECT_EQ(bank.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(
        testsupport::rowText(conn(), "SELECT BANK_ID, BANK_NAME, BEFORE_AMT FROM BANK_ACCOUNT WHERE ACNT_ID = 'B7'"),
        QStringLiteral("004,臺灣銀行,0"));
    EXPECT_EQ(script.pending(), 0);
    session->exec("DELETE FROM BANK_ACCOUNT WHERE ACNT_ID = 'B7'");
}

// A cheque number length no number of a book can have (its lead code and number columns hold 7 and 8
// characters) is refused in its box; the length the last number gives, and one typed within reach,
// are taken.
TEST_F(FinanceKeys, AChequeNumberLengthNoBookCanHaveIsRefused)
{
    auto& bank = open<finance::TFormBankAccount>(52);
    DialogScript script;
    press(Qt::Key_F5);
    ASSERT_EQ(bank.CDS_DataMaster->state(), data::DataSetState::Insert);
    auto* length = child<QLineEdit>(bank, "DBEdit17");
    for (const char* impossible : {"97", "16", "0", "-3"}) {
        SCOPED_TRACE(impossible);
        script.expectMessage(QStringLiteral("號碼長度須為1至15碼..!"));
        testsupport::typeOver(length, QString::fromLatin1(impossible));
        press(Qt::Key_Tab);
        EXPECT_EQ(script.pending(), 0);
        EXPECT_TRUE(field(bank, "PAGE_LENGTH")->isNull());
    }
    testsupport::typeOver(child<QLineEdit>(bank, "DBEdit14"), QStringLiteral("AB"));
    testsupport::typeOver(child<QLineEdit>(bank, "DBEdit16"), QStringLiteral("1234567"));
    press(Qt::Key_Tab);
    EXPECT_EQ(field(bank, "PAGE_LENGTH")->asInteger(), 9);
    testsupport::typeOver(length, QStringLiteral("15"));
    press(Qt::Key_Tab);
    EXPECT_EQ(field(bank, "PAGE_LENGTH")->asInteger(), 15);
    cancel(script);
    EXPECT_EQ(script.pending(), 0);
}

// A customer's long name shows whole beside the code on the received cheque at 1366×768.
TEST_F(FinanceKeys, ALongCustomerNameShowsWholeBesideTheCodeOnAReceivedCheque)
{
    const QString longName = QStringLiteral("臺灣北區五金建材工具機械設備股份有限公司");
    ASSERT_EQ(longName.size(), 20);
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C20', ?)", {longName});
    DialogScript script;
    auto& form = open<finance::TFormChkRcv>(57);
    press(Qt::Key_F5);
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
    testsupport::typeOver(form.partyBox, QStringLiteral("C20"));
    press(Qt::Key_Tab);
    testsupport::settle();
    auto* name = child<QLineEdit>(form, "DBEdit4");
    EXPECT_EQ(name->text(), longName);
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width() - 8);
    testsupport::screenshot(&form, QStringLiteral("received_cheque_long_customer_name"));
    cancel(script);
    EXPECT_EQ(script.pending(), 0);
    session->exec("DELETE FROM CUSTOMER WHERE CORP_ID = 'C20'");
}

// The largest amount a bank slip or a transfer takes (NT$ at 0 decimals, as a new database ships)
// shows whole in its box once typed, grouped in thousands.
TEST_F(FinanceKeys, TheLargestSlipAndTransferAmountShowsWhole)
{
    DialogScript script;
    const struct {
        int item;
        const char* box;
        const char* shot;
    } cases[] = {{54, "DBEdit3", "bank_slip_largest"},
                 {55, "DBEdit3", "transfer_out_largest"},
                 {55, "DBEdit8", "transfer_in_largest"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        auto& form = open(c.item);
        press(Qt::Key_F5);
        ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
        auto* box = child<QLineEdit>(form, c.box);
        testsupport::typeOver(box, QStringLiteral("999999999999"));
        press(Qt::Key_Tab);
        EXPECT_EQ(box->text(), QStringLiteral("999,999,999,999"));
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), box->contentsRect().width() - 8);
        testsupport::screenshot(&form, QLatin1String(c.shot));
        cancel(script);
    }
    EXPECT_EQ(script.pending(), 0);
}

// Tab out of a dropped list leaves the code as typed for the box's own check: an account no one has
// is refused, never swapped for the row the list happened to show.
TEST_F(FinanceKeys, TabOutOfAnOpenListKeepsTheTypedCode)
{
    auto& slip = open<finance::TFormBankSlip>(54);
    DialogScript script;
    press(Qt::Key_F5);
    ASSERT_EQ(slip.CDS_DataMaster->state(), data::DataSetState::Insert);
    slip.accountBox->setFocus();
    slip.accountBox->showPopup();
    ASSERT_TRUE(slip.accountBox->view()->isVisible());
    slip.accountBox->view()->setCurrentIndex(slip.accountBox->model()->index(0, 0));
    testsupport::type(QStringLiteral("K1GX-1"));
    script.expectMessage(QStringLiteral("銀行帳號不存在..!"));
    press(Qt::Key_Tab);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_NE(field(slip, "ACNT_ID")->asString(), QStringLiteral("TW01"));
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
    slip.cancelButton->click();
}

// The receipt's customer code that no customer has is refused once and the customer search opens on
// it, remembering to search the code, anywhere in it: a part of a code finds its customer, who is
// picked; a code found nowhere leaves the whole list and, cancelled, the receipt without a customer.
TEST_F(FinanceKeys, AnUnknownCustomerCodeOpensTheCustomerSearchOnTheCode)
{
    session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('AX7', 'C 字頭商號')");
    const struct {
        const char* typed;
        int found;      // rows the search shows
        bool pick;      // the clerk takes the first
        QString stored; // the receipt's customer afterwards
    } cases[] = {
        {"X7", 1, true, QStringLiteral("AX7")},
        {"ZZ9", -1, false, QString()},
    };
    auto& receipt = open<finance::TFormSettlement>(65);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        DialogScript script;
        press(Qt::Key_F5);
        ASSERT_EQ(receipt.CDS_DataMaster->state(), data::DataSetState::Insert);
        QString searched;
        int rows = 0;
        script.expectMessage(QStringLiteral("客戶代號錯誤..!"));
        script.expectDialog(QStringLiteral("FormSearchData"), [&](QDialog& dlg) {
            auto& d = static_cast<core::TFormSearchData&>(dlg);
            searched = d.keywordEdit->text();
            rows = d.resultGrid->model()->rowCount();
            if (!c.pick)
                return 0;
            d.resultGrid->setCurrentIndex(d.resultGrid->model()->index(0, 0));
            d.BTCMDOK->click();
            return d.result();
        });
        type(receipt.partyBox, QString::fromLatin1(c.typed));
        QTest::keyClick(receipt.partyBox, Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(script.messages().size(), 1u) << "one message, the refusal";
        EXPECT_EQ(searched, QString::fromLatin1(c.typed));
        if (c.found >= 0)
            EXPECT_EQ(rows, c.found);
        else
            EXPECT_EQ(rows, count("SELECT COUNT(*) FROM CUSTOMER")) << "nothing found: the whole list";
        EXPECT_EQ(field(receipt, "CUST_CORP_ID")->asString(), c.stored);
        const os::IniFile settings(session->folder().file(QStringLiteral("SearchData.ini")));
        EXPECT_EQ(settings.readInt(QStringLiteral("CUSTOMER"), QStringLiteral("Combo"), -1), 0) << "the code";
        EXPECT_EQ(settings.readInt(QStringLiteral("CUSTOMER"), QStringLiteral("Radio"), -1), 2);
        cancel(script);
    }
    session->exec("DELETE FROM CUSTOMER WHERE CORP_ID = 'AX7'");
}

// Amounts in the finance grids show their thousands, as the document lines do, and a cell being
// edited takes the plain number: the bank slip's list, a voucher line and a receipt's cheque row.
TEST_F(FinanceKeys, AmountsInTheFinanceGridsShowTheirThousandsAndEditPlain)
{
    DialogScript script;
    session->exec("INSERT INTO BANK_CASH (MASTERBILLID, BILL_DATE, ACNT_ID, CASH_ETYPE, CASH_TYPE, MONEY_ID, "
                  "MONEY_RATE, AMT, CURR_AMT, CASH_COST, AGREE_YN) VALUES ('SEP1', '2026/01/05', 'TW01', '0', "
                  "'存入', 'NTD', 1, 1234567, 1234567, 30, 'N')");
    auto& slip = open(54);
    ASSERT_TRUE(slip.CDS_DataMaster->locate(QStringLiteral("MASTERBILLID"), QStringLiteral("SEP1")));
    auto* list = child<widgets::DataGrid>(slip, "DBGrid1");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(cell(list, "AMT", Qt::DisplayRole), "1,234,567");
    EXPECT_EQ(cell(list, "CURR_AMT", Qt::DisplayRole), "1,234,567");
    EXPECT_EQ(cell(list, "CASH_COST", Qt::DisplayRole), "30");
    EXPECT_EQ(cell(list, "AMT", Qt::EditRole), "1234567");

    auto& voucher = open<finance::TFormAccountVoucher>(66);
    press(Qt::Key_F5);
    ASSERT_EQ(voucher.CDS_DataMaster->state(), data::DataSetState::Insert);
    voucher.linesGrid->setFocus();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    for (const char* typed : {"1", "5101", "1234567"}) {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
        press(Qt::Key_Return);
    }
    voucher.CDS_DataSub->first();
    EXPECT_EQ(cell(voucher.linesGrid, "V_AMOUNT", Qt::DisplayRole), "1,234,567");
    voucher.linesGrid->editField(QStringLiteral("V_AMOUNT"));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "1234567");
    press(Qt::Key_Escape);
    cancel(script);

    auto& receipt = open<finance::TFormSettlement>(65);
    press(Qt::Key_F5);
    ASSERT_EQ(receipt.CDS_DataMaster->state(), data::DataSetState::Insert);
    receipt.documentPages->setCurrentIndex(2);
    QTest::mouseClick(receipt.appendChequeButton, Qt::LeftButton);
    typeCell(receipt.chequeGrid, "AMT", QStringLiteral("2500000"));
    EXPECT_EQ(cell(receipt.chequeGrid, "AMT", Qt::DisplayRole), "2,500,000");
    EXPECT_EQ(cell(receipt.chequeGrid, "AMT", Qt::EditRole), "2500000");
    testsupport::screenshot(&receipt, QStringLiteral("amounts_receipt_cheque"));
    cancel(script);
    session->exec("DELETE FROM BANK_CASH WHERE MASTERBILLID = 'SEP1'");
}

// Amounts show at the decimals of their currency, at the 0 a new database ships with: NT$ whole,
// US$ (at 31.5) in cents, in the lists of the bank slips and received cheques and a voucher's line
// typed in dollars. A bank account's balances are kept in NT$, a dollar account's too.
TEST_F(FinanceKeys, AmountsShowAtTheDecimalsOfTheirCurrency)
{
    DialogScript script;
    session->exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美元', 31.5)");
    session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, MONEY_ID, BEFORE_AMT, NOW_AMT) VALUES ('US01', "
                  "'美元活存', 'USD', 1000, 1234)");
    session->exec("UPDATE BANK_ACCOUNT SET BEFORE_AMT = 1000, NOW_AMT = 1234567 WHERE ACNT_ID = 'TW01'");
    session->exec("INSERT INTO BANK_CASH (MASTERBILLID, BILL_DATE, ACNT_ID, CASH_ETYPE, CASH_TYPE, MONEY_ID, "
                  "MONEY_RATE, AMT, CURR_AMT, CASH_COST, AGREE_YN) VALUES ('CUR1', '2026/01/05', 'US01', '0', "
                  "'存入', 'USD', 31.5, 1234.5, 38887, 2.5, 'N')");
    for (const auto& [id, money, rate, amt, local] :
         {std::tuple{"CUR-N", "NTD", 1.0, 50000.0, 50000.0}, std::tuple{"CUR-U", "USD", 31.5, 1234.5, 38887.0}})
        session->exec("INSERT INTO CHK_RCV (CHK_ID, RCVDATE, CORP_ID, CORP_NAME, EXPDATE, ADVDATE, MONEY_ID, "
                      "MONEY_RATE, AMT, CURR_AMT, CHK_KIND, AGREE_YN, CHK_TYPE, KEYINTIME) VALUES (?, "
                      "'2026/01/05', 'C1', '大同商行', '2026/03/01', '2026/03/01', ?, ?, ?, ?, '支票', 'N', '0', "
                      "'2026010512000000')",
                      {QString::fromLatin1(id), QString::fromLatin1(money), rate, amt, local});
    struct Case {
        int item;
        const char* keyField;
        const char* key;
        const char* field;
        const char* shown;
    };
    const Case cases[] = {
        {54, "MASTERBILLID", "CUR1", "AMT", "1,234.50"},    {54, "MASTERBILLID", "CUR1", "CASH_COST", "2.50"},
        {54, "MASTERBILLID", "CUR1", "CURR_AMT", "38,887"}, {57, "CHK_ID", "CUR-U", "AMT", "1,234.50"},
        {57, "CHK_ID", "CUR-U", "CURR_AMT", "38,887"},      {57, "CHK_ID", "CUR-N", "AMT", "50,000"},
        {52, "ACNT_ID", "US01", "NOW_AMT", "40,121"}, // with the slip's NT$38,887
        {52, "ACNT_ID", "US01", "BEFORE_AMT", "1,000"},     {52, "ACNT_ID", "TW01", "NOW_AMT", "1,234,567"},
        {52, "ACNT_ID", "TW01", "BEFORE_AMT", "1,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.key << " " << c.field);
        auto& form = open(c.item);
        ASSERT_TRUE(form.CDS_DataMaster->locate(QString::fromLatin1(c.keyField), QString::fromLatin1(c.key)));
        auto* list = child<widgets::DataGrid>(form, "DBGrid1");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(cell(list, c.field, Qt::DisplayRole), QString::fromUtf8(c.shown));
        testsupport::screenshot(&form, QStringLiteral("amounts_%1_%2").arg(c.item).arg(QLatin1String(c.key)));
    }

    // A dollar voucher line shows its cents.
    auto& voucher = open<finance::TFormAccountVoucher>(66);
    press(Qt::Key_F5);
    ASSERT_EQ(voucher.CDS_DataMaster->state(), data::DataSetState::Insert);
    type(voucher.currencyBox, QStringLiteral("USD"));
    QTest::keyClick(voucher.currencyBox, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_EQ(field(voucher, "MONEY_ID")->asString(), "USD");
    voucher.linesGrid->setFocus();
    QCoreApplication::processEvents();
    for (const char* typed : {"1", "5101", "1234.5"}) {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
        press(Qt::Key_Return);
    }
    voucher.CDS_DataSub->first();
    EXPECT_EQ(cell(voucher.linesGrid, "V_AMOUNT", Qt::DisplayRole), "1,234.50");
    EXPECT_EQ(cell(voucher.linesGrid, "V_AMOUNT", Qt::EditRole), "1234.5");
    testsupport::screenshot(&voucher, QStringLiteral("amounts_voucher_usd"));
    cancel(script);
    EXPECT_EQ(script.pending(), 0);

    session->exec("DELETE FROM BANK_CASH WHERE MASTERBILLID = 'CUR1'");
    session->exec("DELETE FROM CHK_RCV WHERE CHK_ID IN ('CUR-N', 'CUR-U')");
    session->exec("DELETE FROM BANK_ACCOUNT WHERE ACNT_ID = 'US01'");
    session->exec("UPDATE BANK_ACCOUNT SET BEFORE_AMT = NULL, NOW_AMT = NULL WHERE ACNT_ID = 'TW01'");
    session->exec("DELETE FROM MONEY_ITEM WHERE MONEY_ID = 'USD'");
}

// F5 leaves the clerk on the date; a customer code typed at once goes to the customer box, not into
// the date's year, and the date keeps today.
TEST_F(FinanceKeys, ACodeTypedAtOnceAfterF5IsTheCustomersNotTheDatesYear)
{
    auto& receipt = open<finance::TFormSettlement>(65);
    DialogScript script;
    press(Qt::Key_F5);
    ASSERT_EQ(receipt.CDS_DataMaster->state(), data::DataSetState::Insert);
    const QString today = field(receipt, "BILL_DATE")->asString();
    EXPECT_EQ(focused(), "DBEditBillDate");
    // Each key goes where the focus is when it is typed.
    for (const char key : {'C', '1'})
        QTest::keyClick(QApplication::focusWidget(), key);
    // The list the typing dropped down is left by Tab, as the clerk leaves the box.
    receipt.partyBox->hidePopup();
    QTest::keyClick(receipt.partyBox->lineEdit(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(field(receipt, "CUST_CORP_ID")->asString(), "C1");
    EXPECT_EQ(field(receipt, "CUST_CORP_NAME")->asString(), QStringLiteral("大同商行"));
    EXPECT_EQ(field(receipt, "BILL_DATE")->asString(), today);
    EXPECT_EQ(script.pending(), 0);
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
    receipt.cancelButton->click();
}

// A payment, receipt or invoice without its party, or a collection batch without the account its
// cheques are collected into, is refused at F8 naming the box, which takes the focus; nothing is
// stored and no number is drawn.
TEST_F(FinanceKeys, ASaveWithoutItsPartyOrAccountIsRefusedNamingTheBox)
{
    const struct {
        int item;
        const char* table;
        const char* box;
        QString refusal;
    } cases[] = {
        {64, "PAY_MASTER", "wwDBLookupCombo3", QStringLiteral("廠商代號不可空白..!")},
        {65, "REC_MASTER", "wwDBLookupCombo3", QStringLiteral("客戶代號不可空白..!")},
        {145, "OUTVOICE_MASTER", "wwDBLookupCombo3", QStringLiteral("客戶代號不可空白..!")},
        {144, "INVOICE_MASTER", "wwDBLookupCombo3", QStringLiteral("廠商代號不可空白..!")},
        {67, "CHKRAGT_MASTER", "wwDBLookupCombo1", QStringLiteral("帳戶代號不可空白..!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        auto& form = open(c.item);
        DialogScript script;
        press(Qt::Key_F5);
        ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
        const QString unnumbered = field(form, "MASTERBILLID")->asString();
        script.expectMessage(c.refusal);
        press(Qt::Key_F8);
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
        EXPECT_EQ(field(form, "MASTERBILLID")->asString(), unnumbered);
        EXPECT_EQ(focused(), QLatin1String(c.box));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table))), 0);
        cancel(script);
    }
}

} // namespace

// The customer and supplier forms opened by class name from their menu rows, over one upgraded
// database for the suite; each test works on codes of its own.
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "masterdata/FrmCustomer.h"
#include "masterdata/FrmSupplier.h"
#include "masterdata/PartyRules.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "platform/widgets/StringGrid.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using masterdata::TFormCustomer;
using masterdata::TFormPartyBase;
using masterdata::TFormSupplier;

// The session is static and lasts for the suite, while the forms belong to one test. Rows a test
// stores stay for the tests after it, so counts are narrowed to the test's own codes. The login
// group and the accounting defaults are program-wide globals that some tests change, and SetUp
// puts them back each time.
class Party : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("party"), QString(),
                                                                QStringLiteral("A01"), QStringLiteral("CLERK"));
        dir = session->dir();
        QDir().mkpath(dir + QStringLiteral("/component"));
        // 26 is the menu item of the supplier form and 27 that of the customer form. CLERK may do
        // everything on both; VIEWER may only browse and serves the test of refused writes.
        for (int item : {26, 27}) {
            conn().exec("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE, S_EXPORT) "
                        "VALUES ('CLERK', ?, 1, 1, 1, 1, 1)",
                        {item});
            conn().exec("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE) VALUES "
                        "('VIEWER', ?, 0, 0, 0, 1)",
                        {item});
        }
        // The upgraded database may already hold these accounts, so they are added only where
        // absent. The sub-account test reads the name of 1141 to build the expected name.
        for (const char* account : {"1141", "2131"})
            if (count("SELECT COUNT(*) FROM ACCOUNTS WHERE ACCOUNT_ID = ?", {account}) == 0)
                conn().exec("INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES (?, '帳款')", {account});
    }
    static void TearDownTestSuite() { session.reset(); }
    // The two tax flags differ on purpose: a new customer must start with 1 and a new supplier
    // with 0, so a form that took the other side's default would be noticed. The account numbers
    // are the defaults expected in the companion rows of newly saved parties.
    void SetUp() override
    {
        core::sLoginOrg_id = QStringLiteral("CLERK");
        core::sAccounts_receivable = QStringLiteral("1141");
        core::sUnearned_sales_revenue = QStringLiteral("2261");
        core::sNotes_receivable = QStringLiteral("1131");
        core::sAccounts_payable = QStringLiteral("2131");
        core::sPrepayment_for_purchases = QStringLiteral("1261");
        core::sNotes_payable = QStringLiteral("2121");
        core::iAcc_subject_auto = 0;
        core::iSal_taxflag = 1;
        core::iIn_taxflag = 0;
    }
    // Destroys the forms while the connection they work on is still open; the session is closed
    // only at the end of the suite.
    void TearDown() override { forms.clear(); }

    static db::Connection& conn() { return session->connection(); }
    static int count(const QString& sql, const QVariantList& values = {}) { return conn().scalar(sql, values).toInt(); }
    static QString str(const QString& sql, const QVariantList& values = {})
    {
        return conn().scalar(sql, values).toString();
    }

    // Opens the form through its menu item, so its rights apply as they do for a user. The fixture
    // keeps ownership, and the returned reference is good until forms.clear(), which some tests
    // call between two cases.
    template <class F> F& open(int item)
    {
        F* form = testsupport::openFromMenu<F>(conn(), item);
        forms.emplace_back(form);
        return *form;
    }
    TFormCustomer& customers() { return open<TFormCustomer>(27); }
    TFormSupplier& suppliers() { return open<TFormSupplier>(26); }

    // Sets the value through the data set, so the form's checks run as they do for typed input. A
    // refused value may throw platform::SilentAbort, which the caller has to catch where it
    // expects a refusal.
    static void set(TFormPartyBase& f, const char* field, const QString& value)
    {
        f.CDS_DataMaster->fieldByName(QString::fromLatin1(field))->setAsString(value);
    }
    /// Starts a new record with a code and a name.
    static void startNew(TFormPartyBase& f, const QString& code, const QString& name)
    {
        f.newButton->click();
        set(f, "CORP_ID", code);
        set(f, "CORP_NAME", name);
    }
    static void cancel(TFormPartyBase& f, testsupport::DialogScript& script)
    {
        // The answer must be queued before the click, because the click does not return until the
        // question has been answered.
        script.expectMessage("確定放棄編輯該筆資料", ui::Yes);
        f.cancelButton->click();
    }
    // Writes the row past the form, so there are no companion rows such as CUSTOMER_ACID yet, and
    // the customer is its own account parent. Call it before opening the form, whose list is read
    // on opening.
    static void storeCustomer(const QString& code, const QString& name)
    {
        conn().exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, PARANT_CORP) VALUES (?, ?, ?)", {code, name, code});
    }

    static inline QString dir;
    static inline std::unique_ptr<testsupport::ProgramSession> session;
    std::vector<std::unique_ptr<TFormPartyBase>> forms;
};

TEST_F(Party, NewCustomerIsStoredWithItsCompanionRows)
{
    testsupport::DialogScript script;
    TFormCustomer& f = customers();
    EXPECT_EQ(f.CDS_DataMaster->fieldCount(), 36);
    startNew(f, "N01", "北辰貿易股份有限公司");
    // The short name is filled from the first five characters of the full name. The other defaults
    // come with it: the tax flag from iSal_taxflag, a closing day of 31, and the customer's own
    // code as its account parent.
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("CORP_SNAME")->asString(), "北辰貿易股");
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("TAX_FLAG")->asString(), "1");
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("CLOSEACC_DAY")->asInteger(), 31);
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("PARANT_CORP")->asString(), "N01");
    f.CDS_Cont->append();
    f.CDS_Cont->fieldByName("CONT_PEOPLE")->setAsString("王小明");
    // While a new customer is being entered, posting a contact keeps it in the form's own set. It
    // reaches the database with the save button, together with the customer.
    f.CDS_Cont->post();
    f.CDS_Accounts->append();
    f.CDS_Accounts->fieldByName("BEFORE_NOTPAY")->setAsFloat(1200);
    f.CDS_Accounts->post();
    // The blanks at both ends must be gone from the stored remark.
    f.remarkEdit->setPlainText("  月結三十天  ");
    f.saveButton->click();

    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER WHERE CORP_ID = 'N01'"), 1);
    EXPECT_EQ(str("SELECT CONT_PEOPLE FROM CUSTOMER_CONT WHERE CORP_ID = 'N01'"), "王小明");
    // Nobody typed these accounts: the save writes the companion row from the program's default
    // accounts.
    EXPECT_EQ(
        str("SELECT ACID_ACCOUNTS_RECEIVABLE || '/' || ACID_NOTES_RECEIVABLE FROM CUSTOMER_ACID WHERE CORP_ID = 'N01'"),
        "1141/1131");
    EXPECT_EQ(conn().scalar("SELECT BEFORE_NOTPAY FROM CUSTOMER_ACCOUNTS WHERE CORP_ID = 'N01'").toDouble(), 1200);
    // The amounts not entered must be stored as 0. A NULL would not satisfy "= 0", and the count
    // would drop to none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER_ACCOUNTS WHERE CORP_ID = 'N01' AND BEFORE_ADVPAY = 0 AND NOTPAY = 0 "
                    "AND ADVPAY = 0"),
              1);
    EXPECT_EQ(str("SELECT CORP_SIMPLEDESCRIPTION FROM CUSTOMER_DESCRIPTION WHERE CORP_ID = 'N01'"), "月結三十天");
}

// A save that fails stores nothing, says why in words, and keeps everything typed for the retry.
TEST_F(Party, AFailedSaveStoresNothingAndKeepsTheEdit)
{
    testsupport::DialogScript script;
    TFormCustomer& f = customers();
    startNew(f, "F01", "失敗公司");
    f.CDS_Cont->append();
    f.CDS_Cont->fieldByName("CONT_PEOPLE")->setAsString("甲");
    f.CDS_Cont->post();
    // One character over the limit of 240, so the refusal comes from the remark, a companion of
    // the customer and not a field of the main record.
    f.remarkEdit->setPlainText(QString(241, QChar(u'備'))); // longer than the remark column
    script.expectMessage("「備註」的內容太長, 最多 240 個字..!");
    f.saveButton->click();
    EXPECT_EQ(script.pending(), 0);
    // The customer, the contact and the account row are all absent: the save is one unit, and a
    // part that fails takes the others back with it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER WHERE CORP_ID = 'F01'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER_CONT WHERE CORP_ID = 'F01'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER_ACID WHERE CORP_ID = 'F01'"), 0);
    // Still in insert state, so the next click on save is a new attempt at the same record and not
    // an edit of one that was never stored.
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("CORP_NAME")->asString(), "失敗公司");
    ASSERT_EQ(f.CDS_Cont->recordCount(), 1);
    EXPECT_EQ(f.CDS_Cont->fieldByName("CONT_PEOPLE")->asString(), "甲");

    // Only the remark is changed before the retry. The contact is not entered again, yet it must
    // be stored, which shows that the failed attempt did not mark it as written.
    f.remarkEdit->setPlainText("短備註");
    f.saveButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER WHERE CORP_ID = 'F01'"), 1);
    EXPECT_EQ(str("SELECT CONT_PEOPLE FROM CUSTOMER_CONT WHERE CORP_ID = 'F01'"), "甲");
    EXPECT_EQ(str("SELECT CORP_SIMPLEDESCRIPTION FROM CUSTOMER_DESCRIPTION WHERE CORP_ID = 'F01'"), "短備註");
}

// "同上" moves what was typed in the address above: where it is too long, it is refused by name
// rather than cut to the column.
TEST_F(Party, AnAddressCopiedDownTooLongIsRefusedNamingTheField)
{
    testsupport::DialogScript script;
    TFormCustomer& f = customers();
    QApplication::setActiveWindow(&f);
    startNew(f, "AD1", "地址公司");
    // The boxes are looked up by object name, so a rename in the form shows up here as a null
    // pointer; the asserts stop the test before it is used.
    auto* above = f.findChild<QLineEdit*>("DBEdit_CORP_ADDRESS");
    auto* same = f.findChild<QToolButton*>("SpeedButton7");
    ASSERT_NE(above, nullptr);
    ASSERT_NE(same, nullptr);
    const data::Field* below = f.CDS_DataMaster->fieldByName("INVO_ADDRESS");
    above->setFocus();
    // The upper address box takes all 101 characters, but the field below holds 100. Pasting goes
    // through the box as a user's input does, where setting the field directly would pass it by.
    QGuiApplication::clipboard()->setText(QString(101, QChar(u'路')));
    QTest::keyClick(above, Qt::Key_V, Qt::ControlModifier);
    script.expectMessage(platform::tooLongMessage(below->displayLabel(), 100));
    QTest::mouseClick(same, Qt::LeftButton);
    EXPECT_EQ(script.pending(), 0);
    // The refusal leaves the lower field empty; nothing of the long text may arrive in it.
    EXPECT_EQ(below->asString(), QString());

    above->setFocus();
    // With one character removed the text is 100 long, exactly what fits, and is copied whole.
    QTest::keyClick(above, Qt::Key_Backspace);
    QTest::mouseClick(same, Qt::LeftButton);
    EXPECT_EQ(below->asString(), QString(100, QChar(u'路')));
    cancel(f, script);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(Party, SavingKeepsTheRemarkRowsLongTextAndStamp)
{
    storeCustomer("D01", "描述公司");
    // A remark row from elsewhere, with a long text and a stamp that this form does not edit.
    conn().exec("INSERT INTO CUSTOMER_DESCRIPTION (CORP_ID, CORP_SIMPLEDESCRIPTION, CORP_DESCRIPTION, WUID) "
                "VALUES ('D01', '舊', '長篇說明', 'W-OLD')");
    testsupport::DialogScript script;
    TFormCustomer& f = customers();
    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "D01"));
    EXPECT_EQ(f.remarkEdit->toPlainText(), "舊");
    f.editButton->click();
    f.remarkEdit->setPlainText("新備註");
    f.saveButton->click();
    // Only the short remark changes. Deleting and inserting the row again would lose the long text
    // and the stamp, so the save has to update the row in place; the count after it shows that no
    // second row was added.
    EXPECT_EQ(str("SELECT CORP_SIMPLEDESCRIPTION || '/' || CAST(CORP_DESCRIPTION AS VARCHAR(100)) || '/' || WUID "
                  "FROM CUSTOMER_DESCRIPTION WHERE CORP_ID = 'D01'"),
              "新備註/長篇說明/W-OLD");
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER_DESCRIPTION WHERE CORP_ID = 'D01'"), 1);
}

TEST_F(Party, SubAccountsAreMadeOnceAndMustFitTheAccountColumn)
{
    core::iAcc_subject_auto = 1;
    testsupport::DialogScript script;
    TFormCustomer& f = customers();

    // "1141." and a 16-character code make 21 characters.
    startNew(f, "ABCDEFGHIJKLMNOP", "長代號公司");
    script.expectMessage("ABCDEFGHIJKLMNOP");
    f.saveButton->click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER WHERE CORP_ID = 'ABCDEFGHIJKLMNOP'"), 0);
    // The refusal comes before anything is written: neither the customer nor a shortened account
    // number may be found.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTS WHERE ACCOUNT_ID STARTING WITH '1141.ABC'"), 0);
    cancel(f, script);

    startNew(f, "S01", "子科目公司");
    set(f, "CORP_SNAME", "子科");
    // The save itself asks whether to make the sub-account. The answer is Yes, and the account
    // becomes the default number, a dot and the customer code: 1141.S01.
    script.expectMessage("確定產生子科目?", ui::Yes);
    f.saveButton->click();
    // The new account is named after its parent account and the short name, joined by a hyphen.
    // The parent's name is read from the table because the database may have brought its own.
    EXPECT_EQ(str("SELECT ACCOUNT_NAME FROM ACCOUNTS WHERE ACCOUNT_ID = '1141.S01'"),
              str("SELECT ACCOUNT_NAME FROM ACCOUNTS WHERE ACCOUNT_ID = '1141'") + "-子科");
    EXPECT_EQ(str("SELECT ACID_ACCOUNTS_RECEIVABLE FROM CUSTOMER_ACID WHERE CORP_ID = 'S01'"), "1141.S01");

    f.editButton->click();
    script.expectMessage("確定產生子科目?", ui::Yes);
    // Asking for the same sub-account again is answered with Yes, but the existing one is kept and
    // no duplicate is made.
    f.subAccountButtons[0]->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTS WHERE ACCOUNT_ID = '1141.S01'"), 1);
    cancel(f, script);

    // With no account 9999 to hang it under, no sub-account can be made; the result says so and
    // nothing is thrown.
    EXPECT_EQ(masterdata::makeSubAccount(conn(), "9999", "S01", "x").result, masterdata::SubAccount::Result::NoDefault);
}

TEST_F(Party, WebAccountSwitchesSayWhenThereIsNoAccount)
{
    // An empty file of this name is put in the program folder before the form opens and taken away
    // at the end, so that the other tests open the form without it.
    QFile(dir + "/Venmarch.txt").open(QIODevice::WriteOnly);
    storeCustomer("W01", "無帳號");
    storeCustomer("W02", "有帳號");
    conn().exec("INSERT INTO CUSTOMER2 (CORP_ID, PASSWD, EMAIL, EPAPER_YN, ACTIVE_YN) VALUES ('W02', 'secret', "
                "'a@b.tw', 'Y', 'N')");
    testsupport::DialogScript script;
    TFormCustomer& f = customers();
    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "W01"));
    // Two boxes follow one click: the question, and then the message that W01 has no web account.
    // The update would match no row in CUSTOMER2, and the user must hear of it.
    script.expectMessage("確定啟用該帳號資料", ui::Yes).expectMessage("網路帳號");
    f.sbtn_active->click();
    EXPECT_EQ(f.Ed_ActiveYN->text(), "");

    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "W02"));
    EXPECT_EQ(f.Ed_UEMail->text(), "a@b.tw");
    EXPECT_EQ(f.Ed_UPassWord->text(), ""); // never shown
    script.expectMessage("確定啟用該帳號資料", ui::Yes);
    f.sbtn_active->click();
    // The box on the form and the stored row are both checked, since the form has to show the new
    // state without being reopened.
    EXPECT_EQ(f.Ed_ActiveYN->text(), "Y");
    EXPECT_EQ(str("SELECT ACTIVE_YN FROM CUSTOMER2 WHERE CORP_ID = 'W02'"), "Y");
    EXPECT_EQ(script.pending(), 0);
    QFile::remove(dir + "/Venmarch.txt");
}

TEST_F(Party, PageWritesNeedTheFormsRights)
{
    storeCustomer("R01", "權限公司");
    testsupport::DialogScript script;
    TFormCustomer& f = customers();
    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "R01"));

    // With the edit right a delivery address is stored at once, also while the customer is browsed.
    f.CDS_CustFrei->append();
    f.CDS_CustFrei->fieldByName("FR_NAME")->setAsString("收件甲");
    f.CDS_CustFrei->post();
    // The creating user is filled in by the form from the login the session was started with.
    EXPECT_EQ(str("SELECT FR_NAME || '/' || CR_USER FROM CUSTOMER_FREI WHERE CORP_ID = 'R01'"), "收件甲/A01");
    f.CDS_CustDo->append();
    f.CDS_CustDo->fieldByName("DO_REMARK")->setAsString("回電");
    f.CDS_CustDo->post();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER_DO WHERE CORP_ID = 'R01'"), 1);

    // The group changes while the form is already open. The writes below must then be refused, so
    // the right is looked up at the time of each write and not remembered from the opening.
    core::sLoginOrg_id = QStringLiteral("VIEWER");
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"address", [&] { f.CDS_CustFrei->append(); }},
        {"to-do delete", [&] { f.CDS_CustDo->deleteRecord(); }},
        {"web account", [&] { f.SbtnUNActive->click(); }},
    };
    for (const Case& c : cases) {
        script.expectMessage("功能權限不足");
        // A refused write on a data set is broken off with SilentAbort after its message, so the
        // exception is expected. It is not demanded, since a button may end the action without
        // one.
        try {
            c.act();
        } catch (const platform::SilentAbort&) {
        }
        EXPECT_EQ(script.pending(), 0) << c.what;
    }
    // The counts are the same as before the group changed, so the refused delete removed nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER_FREI WHERE CORP_ID = 'R01'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER_DO WHERE CORP_ID = 'R01'"), 1);
}

TEST_F(Party, CustomerRules)
{
    storeCustomer("E01", "甲公司");
    storeCustomer("E02", "乙公司");
    storeCustomer("E03", "丙公司");
    storeCustomer("E04", "丁公司");
    // Each customer has its part: E01 has no documents, E02 has a sale and E03 only an order. E04
    // has a contact, and one more contact belongs to the code E09, to show that saving E04 leaves
    // the contacts of others alone.
    conn().exec("INSERT INTO CUSTSALE_MASTER (FLAG, MASTERBILLID, CUST_CORP_ID) VALUES ('銷貨單', 'BC001', 'E02')");
    conn().exec("INSERT INTO CUSTORDER_MASTER (FLAG, MASTERBILLID, CUST_CORP_ID) VALUES ('訂單', 'OD001', 'E03')");
    conn().exec("INSERT INTO CUSTOMER_CONT (CORP_ID, CONT_PEOPLE) VALUES ('E04', '自己')");
    conn().exec("INSERT INTO CUSTOMER_CONT (CORP_ID, CONT_PEOPLE) VALUES ('E09', '他人')");
    testsupport::DialogScript script;
    TFormCustomer& f = customers();

    // A code changed in edit mode: the row is found by its stored code and companions follow.
    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "E01"));
    f.editButton->click();
    EXPECT_FALSE(f.codeBox->isReadOnly());
    set(f, "CORP_ID", "E01X");
    f.saveButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER WHERE CORP_ID = 'E01'"), 0);
    EXPECT_EQ(str("SELECT CORP_NAME FROM CUSTOMER WHERE CORP_ID = 'E01X'"), "甲公司");
    // Stored directly, E01 had no account row; the save under the new code leaves exactly one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER_ACID WHERE CORP_ID = 'E01X'"), 1);

    // Field refusals keep the previous value.
    struct Refusal {
        const char* field;
        const char* value;
        const char* message;
    } refusals[] = {
        {"CORP_ID", "E02", "E02代號已被◤乙公司◢使用..!"}, {"BUSINESS_NUM", "12345678", "統一編號錯誤.!"},
        {"CLASS_ID", "NOPE", "分類代號錯誤..!"},          {"EMPLOYEE_ID", "", "員工代號錯誤..!"},
        {"PAYMENT_CLASSID", "NOPE", "條件代號錯誤..!"},
    };
    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "E04"));
    f.editButton->click();
    for (const Refusal& r : refusals) {
        script.expectMessage(QString::fromUtf8(r.message));
        // Taken before the attempt, because the rule is that a refused value leaves the field as
        // it was, whether that was empty or filled.
        const QString before = f.CDS_DataMaster->fieldByName(r.field)->asString();
        try {
            set(f, r.field, QString::fromUtf8(r.value));
        } catch (const platform::SilentAbort&) {
        }
        EXPECT_EQ(script.pending(), 0) << r.field;
        EXPECT_EQ(f.CDS_DataMaster->fieldByName(r.field)->asString(), before) << r.field;
    }
    // A code typed with spaces around it is stored as the code the look-up found.
    conn().exec("INSERT INTO CUST_CLASS (CLASS_ID, CLASS_NAME) VALUES ('SP1', '空白')");
    set(f, "CLASS_ID", " SP1 ");
    // The look-up ignores the blanks, and the code it found replaces what was typed. Keeping the
    // blanks would store a code that does not match CUST_CLASS.
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("CLASS_ID")->asString(), "SP1");
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("CLASS_NAME")->asString(), "空白");
    set(f, "BUSINESS_NUM", "04595257"); // a valid number
    // A name already in use only warns. The call stands outside any try, so an exception would
    // fail the test, unlike with the refused codes above.
    script.expectMessage("該客戶名稱已建檔客戶代號:E02");
    set(f, "CORP_NAME", "乙公司");
    cancel(f, script);

    // Saving replaces only this customer's contacts.
    f.editButton->click();
    set(f, "CORP_TEL", "02-1234");
    f.saveButton->click();
    // E04's contact was read with the record and written back with it, so there is still one:
    // neither lost nor doubled.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER_CONT WHERE CORP_ID = 'E04'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER_CONT WHERE CORP_ID = 'E09'"), 1);

    // The code lock: a sale or an order locks the code.
    for (const char* code : {"E02", "E03"}) {
        ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", code));
        f.editButton->click();
        EXPECT_TRUE(f.codeBox->isReadOnly()) << code;
        cancel(f, script);
    }

    // Only a sale refuses the delete.
    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "E02"));
    // The question comes first and the refusal second, after Yes: the sale is looked for only once
    // the delete is confirmed. The message names the document so that the user can find it.
    script.expectMessage("確定刪除該筆資料  ?", ui::Yes).expectMessage("E02代號已關聯於銷貨單檔◤BC001◢..!");
    f.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER WHERE CORP_ID = 'E02'"), 1);
    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "E03"));
    // E03's order locks its code but does not hinder the delete, so there is no second box.
    script.expectMessage("確定刪除該筆資料  ?", ui::Yes);
    f.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER WHERE CORP_ID = 'E03'"), 0);
    EXPECT_EQ(script.pending(), 0);

    // After a delete, another customer's save writes only its own changes.
    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "E04"));
    // The delete above must leave nothing behind in the form's set that a later save of another
    // customer would send again.
    f.editButton->click();
    set(f, "BOSS", "丁老闆");
    f.saveButton->click();
    EXPECT_EQ(str("SELECT BOSS FROM CUSTOMER WHERE CORP_ID = 'E04'"), "丁老闆");

    // An empty code is refused.
    startNew(f, "", "");
    script.expectMessage("客戶編號不可空白");
    f.saveButton->click();
    EXPECT_EQ(script.pending(), 0);
    cancel(f, script);
}

// 帳款歸附 typed into its box names the party itself or another one stored, as the other codes do.
TEST_F(Party, TheAccountParentMustBeAStoredPartyOrItself)
{
    // H01 is on both sides, H02 only a customer and H03 only a supplier. Typing H02 into the
    // supplier form must be refused, which shows that each form looks in its own table.
    storeCustomer("H01", "歸附甲");
    storeCustomer("H02", "歸附乙");
    conn().exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, PARANT_CORP) VALUES ('H01', '歸附廠', 'H01')");
    conn().exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, PARANT_CORP) VALUES ('H03', '歸附廠丙', 'H03')");
    testsupport::DialogScript script;
    const struct {
        bool customer;
        const char *typed, *stored; ///< "" stored: refused, the earlier parent stays
    } cases[] = {
        {true, "Acme Trading", ""}, {true, "H09", ""},  {true, "H02", "H02"},
        {true, "H01", "H01"},       {false, "H02", ""}, {false, "H03", "H03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TFormPartyBase& f = c.customer ? static_cast<TFormPartyBase&>(customers()) : suppliers();
        // Made a top-level window and activated so that it can hold the keyboard focus; the typing
        // helpers below work on the focused box.
        f.setKind(ui::FormKind::TopLevel);
        QApplication::setActiveWindow(&f);
        f.activateWindow();
        ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "H01"));
        testsupport::click(f.editButton);
        auto* box = f.findChild<QLineEdit*>(QStringLiteral("DBEdit_PARANT_CORP"));
        ASSERT_NE(box, nullptr);
        const auto typeParent = [box](const QString& code) {
            testsupport::typeOver(box, code);
            testsupport::enter();
        };
        // An empty "stored" marks a refusal. The message is queued only then, as a box that nobody
        // expects would fail the case.
        if (!*c.stored)
            script.expectMessage(QStringLiteral("帳款歸附代號錯誤..!"));
        typeParent(QString::fromUtf8(c.typed));
        EXPECT_EQ(script.pending(), 0);
        if (!*c.stored) {
            EXPECT_EQ(QApplication::focusWidget(), box) << "the refused code is typed again";
            // The refused text must not stay in the box, or the save below could not succeed. H01
            // itself is always allowed, so the stored parent is H01 again.
            typeParent(QStringLiteral("H01"));
        }
        // F8 saves; the state goes back to browse only when the save went through.
        testsupport::press(Qt::Key_F8);
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        EXPECT_EQ(str(QStringLiteral("SELECT PARANT_CORP FROM %1 WHERE CORP_ID = 'H01'")
                          .arg(c.customer ? "CUSTOMER" : "SUPPLIER")),
                  *c.stored ? QString::fromLatin1(c.stored) : QStringLiteral("H01"));
        EXPECT_EQ(script.pending(), 0);
        // Closes this case's form before the next case opens its own, so only one window competes
        // for the focus.
        forms.clear();
    }
}

TEST_F(Party, TransactionsListTheCustomersLinesAndOpenOnlyDocuments)
{
    storeCustomer("T01", "交易公司");
    conn().exec("INSERT INTO CUSTSALE_DETAIL (FLAG, BILL_DATE, MASTERBILLID, PROD_ID, PROD_NAME, V_QTY, CUST_CORP_ID) "
                "VALUES ('銷貨單', '2026/01/02', 'BC100', 'P1', '品一', 3, 'T01')");
    testsupport::DialogScript script;
    TFormCustomer& f = customers();
    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "T01"));
    f.queryTradesButton->click();
    EXPECT_EQ(f.tradesGrid->cells(0, 0), "單別");
    // Cells are addressed by column and then row, and row 0 holds the titles: (2, 1) is the
    // document number of the first line.
    EXPECT_EQ(f.tradesGrid->cells(2, 1), "BC100");
    EXPECT_EQ(f.tradesGrid->rowCount(), 3);
    f.openTradeDocument(1, 1); // not the number column: nothing
    // Export: a cancelled dialog writes nothing; a chosen name gets a workbook.
    script.expectFile("");
    f.exportTradesToExcel();
    script.expectFile(dir + "/trans");
    f.exportTradesToExcel();
    EXPECT_TRUE(QFile::exists(dir + "/trans.xlsx"));
    EXPECT_EQ(script.pending(), 0);

    // The number column opens the sale form on its document.
    EXPECT_NO_THROW(f.openTradeDocument(2, 1));
    // The sale form was opened by the customer form and is not in the fixture's list, so it is
    // looked for among the open windows and closed here. The class name is compared by its end, so
    // a namespace in front does not matter.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (QByteArray(w->metaObject()->className()).endsWith("TFormCustSale"))
            w->close();

    script.expectMessage("客戶編號批換外掛未安裝.!");
    f.SBtnCodeTool->click();
    f.SBtnBeforeStart->click(); // a missing opening-balance tool says nothing
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(Party, OpenedFromASaleTheFormShowsOnlyThatCustomer)
{
    storeCustomer("K01", "甲");
    storeCustomer("K02", "乙");
    testsupport::DialogScript script;
    auto* form = dynamic_cast<TFormCustomer*>(ui::createFormByClassName("TFormCustomer"));
    ASSERT_NE(form, nullptr);
    forms.emplace_back(form);
    // The caption carries the opening parameters and has to be set before show(). The sourceid K02
    // picks the record: K01 is stored as well but must not be listed.
    form->setCaption("app=27<客戶基本資料維護>&sourcetype=BC&sourceid=K02&action=7");
    form->show();
    // Fires the form's timer step by hand, so the test does not wait for it to come due.
    form->fireFormTimer();
    ASSERT_EQ(form->CDS_DataMaster->recordCount(), 1);
    EXPECT_EQ(form->CDS_DataMaster->fieldByName("CORP_NAME")->asString(), "乙");
}

// The code boxes drop down their code lists; each form lists its own side's classes.
TEST_F(Party, CodeFieldsAreLookUpCombosOverTheirLists)
{
    // Each code is stored in one of the two class tables only, and before the forms open. A form
    // that listed the other side's classes would therefore lack its own code.
    conn().exec("INSERT INTO CUST_CLASS (CLASS_ID, CLASS_NAME) VALUES ('KC1', '客戶類別')");
    conn().exec("INSERT INTO SUPP_CLASS (CLASS_ID, CLASS_NAME) VALUES ('KS1', '廠商類別')");
    const struct {
        TFormPartyBase* form;
        const char* classCode;
    } sides[] = {{&customers(), "KC1"}, {&suppliers(), "KS1"}};
    for (const auto& side : sides) {
        for (const char* field : {"CLASS_ID", "EMPLOYEE_ID", "PAYMENT_CLASSID"})
            EXPECT_NE(side.form->findChild<widgets::LookupCombo*>(QStringLiteral("wwDBLookup_") + field), nullptr)
                << field;
        auto* classes = side.form->findChild<widgets::LookupCombo*>(QStringLiteral("wwDBLookup_CLASS_ID"));
        ASSERT_NE(classes, nullptr);
        // Opening the list once makes the combo fill it; the model is looked at only after that.
        classes->showPopup();
        classes->hidePopup();
        const QAbstractItemModel* m = classes->model();
        // match() compares the beginning of the text by default, so an entry that shows the code
        // followed by other columns is found too.
        EXPECT_FALSE(m->match(m->index(0, 0), Qt::DisplayRole, QLatin1String(side.classCode)).isEmpty())
            << side.classCode;
    }
}

// Goes through the rules of the customer form on the supplier side: default accounts, code lock,
// refused delete and empty code. Copying a record is tried only here.
TEST_F(Party, SupplierIsTheCustomersTwin)
{
    conn().exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, PARANT_CORP) VALUES ('P01', '供應甲', 'P01')");
    conn().exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, PARANT_CORP) VALUES ('P02', '供應乙', 'P02')");
    conn().exec("INSERT INTO SUPPLIER_CONT (CORP_ID, CONT_PEOPLE) VALUES ('P02', '乙聯絡')");
    conn().exec("INSERT INTO PURCHASE_MASTER (FLAG, MASTERBILLID, SUPP_CORP_ID) VALUES ('進貨單', 'PA001', 'P01')");
    testsupport::DialogScript script;
    TFormSupplier& f = suppliers();
    EXPECT_EQ(f.CDS_DataMaster->fieldCount(), 35);

    // Copy: a new record with the full name only.
    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "P02"));
    f.SBtnCopy->click();
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("CORP_ID")->asString(), "");
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("PARANT_CORP")->asString(), "");
    // The copy carries over only the full name, and the short name is filled from it. At three
    // characters it is under the limit of five and is taken whole.
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("CORP_SNAME")->asString(), "供應乙");
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("TAX_FLAG")->asString(), "0");
    EXPECT_EQ(f.CDS_Cont->recordCount(), 0);
    // The form is already in insert state, so the second click must not start another copy and
    // lose the first.
    f.SBtnCopy->click(); // nothing while editing
    set(f, "CORP_ID", "P03");
    f.saveButton->click();
    EXPECT_EQ(str("SELECT ACID_ACCOUNTS_PAYABLE FROM SUPPLIER_ACID WHERE CORP_ID = 'P03'"), "2131");
    EXPECT_EQ(count("SELECT COUNT(*) FROM SUPPLIER_CONT WHERE CORP_ID = 'P02'"), 1);
    // P02 and its copy P03 share the name, and the copy was stored beside the original, whose
    // contact is still there.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SUPPLIER WHERE CORP_NAME = '供應乙'"), 2);

    // A purchase receipt locks the code and refuses the delete.
    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "P01"));
    f.editButton->click();
    EXPECT_TRUE(f.codeBox->isReadOnly());
    cancel(f, script);
    // The twin of the customer rule: here a purchase receipt, and not a sale, stands in the way of
    // the delete.
    script.expectMessage("確定刪除該筆資料  ?", ui::Yes).expectMessage("P01代號已關聯於進貨單檔◤PA001◢..!");
    f.deleteButton->click();
    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "P02"));
    script.expectMessage("確定刪除該筆資料  ?", ui::Yes);
    f.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM SUPPLIER WHERE CORP_ID = 'P02'"), 0);
    // Deleting the supplier removes its own row; its contact row is expected to remain.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SUPPLIER_CONT WHERE CORP_ID = 'P02'"), 1);

    startNew(f, "", "");
    script.expectMessage("廠商編號不可空白");
    f.saveButton->click();
    cancel(f, script);
    script.expectMessage("廠商編號批換外掛未安裝.!");
    f.SBtnCodeTool->click();
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(Party, SpecialPricesAndClassDiscountsAreSavedWithTheCustomer)
{
    // The folder is created before the form opens and removed at the end, so that the other tests
    // open the form without it.
    QDir(dir).mkdir("Ostrovane");
    conn().exec("INSERT INTO MATERIAL (MATERIAL_ID, MATERIAL_NAME) VALUES ('M1', '木')");
    conn().exec("INSERT INTO MATERIAL (MATERIAL_ID, MATERIAL_NAME) VALUES ('M2', '鐵')");
    conn().exec("INSERT INTO WORKPROCESS (WORKPROCESS_ID, WORKPROCESS_NAME) VALUES ('W1', '裁切')");
    conn().exec("INSERT INTO PROD_CLASS (PD_CLASSID, PD_CLASSNAME) VALUES ('C1', '五金')");
    conn().exec("INSERT INTO PROD_CLASS (PD_CLASSID, PD_CLASSNAME) VALUES ('C2', '文具')");
    testsupport::DialogScript script;
    TFormCustomer& f = customers();
    startNew(f, "SP1", "特價公司");
    // A new customer starts with one price line for each material, here M1 and M2; they are listed
    // without being added by hand.
    ASSERT_EQ(f.CDS_MaterialPrice->recordCount(), 2);
    f.CDS_MaterialPrice->first();
    f.CDS_MaterialPrice->edit();
    f.CDS_MaterialPrice->fieldByName("PSALE_PRICE")->setAsFloat(12.5);
    f.CDS_MaterialPrice->post();
    f.SBtnImpPdClass->click();
    f.SBtnImpPdClass->click(); // a second import adds nothing
    EXPECT_EQ(f.CDS_CustPdclassDis->recordCount(), 2);
    f.CDS_CustPdclassDis->first();
    f.CDS_CustPdclassDis->edit();
    // An emptied discount must be stored as 100. The other class was imported and not touched, and
    // the check below counts both rows at 100.
    f.CDS_CustPdclassDis->fieldByName("PER_DIS")->clear();
    f.CDS_CustPdclassDis->post();
    f.saveButton->click();

    EXPECT_EQ(
        conn()
            .scalar("SELECT PSALE_PRICE FROM CUST_MATERIAL_PRICE WHERE CUST_CORP_ID = 'SP1' AND MATERIAL_ID = 'M1'")
            .toDouble(),
        12.5);
    // M2 was never edited and is stored with price 0, so the save writes all the price lines and
    // not only the changed one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUST_MATERIAL_PRICE WHERE CUST_CORP_ID = 'SP1' AND PSALE_PRICE = 0"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUST_WORKPROCESS_PRICE WHERE CUST_CORP_ID = 'SP1'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER_PDCLASS_DIS WHERE CUST_CORP_ID = 'SP1' AND PER_DIS = 100"), 2);
    EXPECT_EQ(str("SELECT PD_CLASSNAME FROM CUSTOMER_PDCLASS_DIS WHERE CUST_CORP_ID = 'SP1' AND PD_CLASSID = 'C2'"),
              "文具");

    // Import while browsing, and a class row delete while editing, do nothing.
    script.expectMessage("請先進入編輯狀態..!");
    f.SBtnImpPdClass->click();
    f.editButton->click();
    f.SBTNCustPdclassDis->click();
    cancel(f, script);
    script.expectMessage("確定刪除該筆資料?", ui::Yes);
    f.SBTNCustPdclassDis->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSTOMER_PDCLASS_DIS WHERE CUST_CORP_ID = 'SP1'"), 1);
    EXPECT_EQ(script.pending(), 0);
    // rmdir removes only an empty folder, which this one still is.
    QDir(dir).rmdir("Ostrovane");
}

TEST_F(Party, QuickSearchAndSortReopenTheList)
{
    // The names run against the codes: by name Q02 comes first, by code Q01. The first record
    // therefore tells which order is in use.
    storeCustomer("Q02", "搜尋A");
    storeCustomer("Q01", "搜尋B");
    testsupport::DialogScript script;
    TFormCustomer& f = customers();
    f.searchColumn->setCurrentIndex(1); // full name
    f.searchText->setText("搜尋");
    QTest::keyClick(f.searchText, Qt::Key_Return);
    ASSERT_EQ(f.CDS_DataMaster->recordCount(), 2);
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("CORP_ID")->asString(), "Q02"); // ordered by the name
    EXPECT_EQ(f.searchColumn->currentIndex(), 1);
    // Choosing an order drops the search and opens the whole list, which is why more than the two
    // matches are expected.
    f.sortListClick(0);
    EXPECT_GT(f.CDS_DataMaster->recordCount(), 2);
    EXPECT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "Q01"));
    // Q02 directly after Q01 shows that the list is now in code order.
    f.CDS_DataMaster->next();
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("CORP_ID")->asString(), "Q02");
}

// A typed code finds the codes that start with it, through the code's index; only a text that
// starts no code is looked for inside the codes.
TEST_F(Party, QuickSearchByCodeFindsTheCodesStartingWithItFirst)
{
    // Both XQC codes hold QC9 or QC7 in the middle. With QC9 the code QC9A starts with the text
    // and XQC9 stays out; with QC7 nothing starts with it, and XQC7 is found by the wider search.
    for (const char* code : {"QC01", "QC02", "QC9A", "XQC9", "XQC7"})
        storeCustomer(QLatin1String(code), QStringLiteral("代號"));
    TFormCustomer& f = customers();
    f.searchColumn->setCurrentIndex(0); // the code
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        {"QC0", {"QC01", "QC02"}},
        {"QC01", {"QC01"}},
        {"QC9", {"QC9A"}}, // XQC9 holds it too, but a code starts with it
        {"QC7", {"XQC7"}}, // none starts with it: found inside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        f.searchText->setText(QLatin1String(c.typed));
        QTest::keyClick(f.searchText, Qt::Key_Return);
        QStringList found;
        // The list itself is compared, so an extra match or a different order fails the case as
        // well.
        for (f.CDS_DataMaster->first(); !f.CDS_DataMaster->eof(); f.CDS_DataMaster->next())
            found << f.CDS_DataMaster->fieldByName("CORP_ID")->asString();
        EXPECT_EQ(found, c.found);
    }
}

// A word the search pairs show in no name, and a list asked for no keys (as the legacy import opens a
// document it does not hold yet), are empty lists that read none of the table's rows: the server reads
// every row to answer a condition no row meets.
TEST_F(Party, AListThatCanHoldNoRowReadsNone)
{
    // The rows are made in one block on the server, ZN0 to ZN2999, which spares 3,000 separate
    // statements. So many are needed for a full read of the table to stand out clearly in the row
    // count.
    conn().exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3000) DO BEGIN INSERT INTO CUSTOMER "
                "(CORP_ID, CORP_NAME, PARANT_CORP) VALUES ('ZN' || :I, '北方商行' || :I, 'ZN' || :I); I = I + 1; END "
                "END");
    TFormCustomer& f = customers();
    // The server counts rows per connection, so the reading must be taken on the very connection
    // that the form's list uses.
    db::Connection& c = *f.DSP_Master->connection();
    // The server's own count of the rows this connection has read, a snapshot per transaction.
    const auto rowsRead = [&c] {
        // Firebird keeps the monitoring figures fixed within a transaction. Each reading therefore
        // has a transaction of its own; a second reading inside the first would return the old
        // figure.
        db::Transaction t(c);
        const qint64 n = c.scalar("SELECT SUM(r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS) FROM MON$ATTACHMENTS "
                                  "a JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = a.MON$STAT_ID WHERE "
                                  "a.MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                             .toLongLong();
        t.commit();
        return n;
    };
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {{"a word in no name",
                  [&] {
                      f.searchColumn->setCurrentIndex(1); // full name
                      f.searchText->setText("無此字");
                      QTest::keyClick(f.searchText, Qt::Key_Return);
                  }},
                 {"no keys", [&] { f.openBrowseKeys({}); }}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const qint64 before = rowsRead();
        k.act();
        EXPECT_EQ(f.CDS_DataMaster->recordCount(), 0);
        // The bound is not zero, because taking the count reads some rows too. 300 leaves room for
        // that and is still a tenth of what one pass over the table would cost.
        EXPECT_LT(rowsRead() - before, 300) << "of more than 3,000 customers";
    }
    // A word some names hold is still found.
    f.searchText->setText("北方商行2999");
    QTest::keyClick(f.searchText, Qt::Key_Return);
    EXPECT_EQ(f.CDS_DataMaster->recordCount(), 1);
    // Takes the generated customers out again, since the database is shared with the tests that
    // follow.
    conn().exec("DELETE FROM CUSTOMER WHERE CORP_ID STARTING WITH 'ZN'");
}

// The sort list offers the columns an index orders, and a click on one brings the rows in that
// order with ties in code order; a column no index orders is searched but not offered.
TEST_F(Party, TheSortListOffersIndexedOrdersAndBreaksTiesByTheCode)
{
    // Three customers share price 1 and are stored out of code order. The expected result is ZS2,
    // ZS3, ZS4 by code within price 1, and then ZS1 with price 2.
    for (const auto& [code, price] : {std::pair{"ZS3", 1}, {"ZS1", 2}, {"ZS2", 1}, {"ZS4", 1}}) {
        storeCustomer(QLatin1String(code), QStringLiteral("排序"));
        conn().exec("UPDATE CUSTOMER SET PRICE_NO = ? WHERE CORP_ID = ?", {price, QLatin1String(code)});
    }
    // Gives the customers outside this test a price of their own, so they do not fall between the
    // ZS rows.
    conn().exec("UPDATE CUSTOMER SET PRICE_NO = 0 WHERE CORP_ID NOT STARTING WITH 'ZS'");
    TFormCustomer& f = customers();
    QStringList offered;
    for (int i = 0; i < f.sortList->count(); ++i)
        offered << f.sortList->item(i)->text();
    QStringList searched;
    for (int i = 0; i < f.searchColumn->count(); ++i)
        searched << f.searchColumn->itemText(i);
    // The fax column can be searched but not sorted by, so the two lists must not be filled from
    // the same columns.
    EXPECT_TRUE(searched.contains("公司傳真"));
    EXPECT_FALSE(offered.contains("公司傳真"));
    EXPECT_EQ(offered.first(), "客戶編號");

    QListWidgetItem* price = f.sortList->item(offered.indexOf("取價方式"));
    ASSERT_NE(price, nullptr) << offered.join(' ').toStdString();
    // A real click on the visible row, so the list's own handling runs and not only the form's
    // method.
    QTest::mouseClick(f.sortList->viewport(), Qt::LeftButton, {}, f.sortList->visualItemRect(price).center());
    ASSERT_NE(f.sortList->currentItem(), nullptr);
    EXPECT_EQ(f.sortList->currentItem()->text(), "取價方式");
    QStringList codes;
    for (f.CDS_DataMaster->first(); !f.CDS_DataMaster->eof(); f.CDS_DataMaster->next())
        if (const QString code = f.CDS_DataMaster->fieldByName("CORP_ID")->asString(); code.startsWith("ZS"))
            codes << code;
    EXPECT_EQ(codes, QStringList({"ZS2", "ZS3", "ZS4", "ZS1"}));
}

// Enter walks a new customer's boxes in order and, past the last, starts again at the code: it stops
// at neither the speed buttons nor the boxes that only show a name, and never leaves for the side bar.
TEST_F(Party, EnterWalksTheRecordRoundWithoutStoppingAtButtonsOrNames)
{
    testsupport::DialogScript script;
    TFormCustomer& f = customers();
    f.setKind(ui::FormKind::TopLevel);
    QApplication::setActiveWindow(&f);
    f.activateWindow();
    f.newButton->click();
    QCoreApplication::processEvents();
    QWidget* code = QApplication::focusWidget();
    ASSERT_NE(code, nullptr);
    ASSERT_EQ(code->objectName(), "DBEdit1");
    QStringList walked;
    // The loop ends when the focus is back on the code box. The first step has to be let through
    // because the focus starts there, and the limit of 80 ends a walk that never comes round.
    for (int i = 0; i < 80 && (walked.isEmpty() || QApplication::focusWidget() != code); ++i) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr) << walked.join(' ').toStdString();
        const auto* box = qobject_cast<QLineEdit*>(w);
        // Neither a tool button nor a read-only box may hold the focus at any step of the walk.
        EXPECT_FALSE(qobject_cast<QToolButton*>(w) || (box && box->isReadOnly())) << w->objectName().toStdString();
        walked << w->objectName();
        QTest::keyClick(w, Qt::Key_Return);
    }
    EXPECT_EQ(QApplication::focusWidget(), code) << walked.join(' ').toStdString();
    // The round trip alone would also succeed if most of the record were skipped, so some boxes of
    // different kinds must have been visited.
    for (const char* name : {"DBEdit_CORP_NAME", "wwDBLookup_CLASS_ID", "DBEdit_FREI_ADDRESS", "Memo1", "DBCheckBox1"})
        EXPECT_TRUE(walked.contains(name)) << name;
    cancel(f, script);
}

// Rows typed into a record's grids by keys, the last one still in its editor, are stored when the
// record is saved with F8, or, for the rows stored one by one, when the clerk moves to another record.
TEST_F(Party, RowsTypedIntoTheGridsAreStoredWithTheSaveOrWhenMovingOn)
{
    storeCustomer("G01", "格子公司");
    // A second customer, so that the next button in the last case has a record to move on to.
    storeCustomer("G02", "格子二號");
    conn().exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, PARANT_CORP) VALUES ('G01', '格子廠商', 'G01')");
    struct Case {
        int item;
        const char* page; ///< null: the contacts box on the first page
        const char* grid;
        QStringList cells;
        const char* table;
        const char* stored; ///< the row's columns joined with '/'
        bool moveOn;        ///< browsing, then the next record instead of F7 ... F8
    } cases[] = {
        {27,
         "TabDo",
         "DBGrid3",
         {"20261220", "送報價單", "N"},
         "CUSTOMER_DO",
         "DO_DATE || '/' || DO_REMARK || '/' || PROCESS_STATE",
         false},
        {27,
         "TabFrei",
         "DBGrid2",
         {"收件乙", "台北市", "02-1234"},
         "CUSTOMER_FREI",
         "FR_NAME || '/' || FR_ADDRESS || '/' || FR_PHONE",
         false},
        {27,
         nullptr,
         "DBGrid_Cont",
         {"王先生", "02-5555", "0912"},
         "CUSTOMER_CONT",
         "CONT_PEOPLE || '/' || CONT_PHONE || '/' || CONT_MOBILE",
         false},
        {26,
         nullptr,
         "DBGrid_Cont",
         {"李小姐", "03-6666", "0933"},
         "SUPPLIER_CONT",
         "CONT_PEOPLE || '/' || CONT_PHONE || '/' || CONT_MOBILE",
         false},
        {27,
         "TabDo",
         "DBGrid3",
         {"20261221", "回電", "Y"},
         "CUSTOMER_DO",
         "DO_DATE || '/' || DO_REMARK || '/' || PROCESS_STATE",
         true},
    };
    // One entry for each case, in the same order. The first and last cases both write to-do rows
    // for G01, so the last one finds two; a change in the order of the cases changes these lists.
    // Dates typed as 20261220 are stored as 2026/12/20.
    const QStringList expected[] = {{"2026/12/20/送報價單/N"},
                                    {"收件乙/台北市/02-1234"},
                                    {"王先生/02-5555/0912"},
                                    {"李小姐/03-6666/0933"},
                                    {"2026/12/20/送報價單/N", "2026/12/21/回電/Y"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " " + c.grid + (c.moveOn ? " moving on" : ""));
        testsupport::DialogScript script;
        TFormPartyBase& f = c.item == 27 ? static_cast<TFormPartyBase&>(customers()) : suppliers();
        f.setKind(ui::FormKind::TopLevel);
        QApplication::setActiveWindow(&f);
        f.activateWindow();
        ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "G01"));
        f.showEditPage();
        // Looks up the focused widget for each key, because the focus moves between cell editors
        // as the row is typed.
        auto key = [](Qt::Key k) {
            QTest::keyClick(QApplication::focusWidget(), k);
            QCoreApplication::processEvents();
        };
        // F7 starts the edit. The case that moves on leaves it out, because its rows are stored
        // while the customer is only browsed.
        if (!c.moveOn)
            key(Qt::Key_F7);
        if (c.page)
            f.editPages->setCurrentWidget(f.findChild<QWidget*>(QLatin1String(c.page)));
        else
            QTest::mouseClick(f.SBtnContShowHide, Qt::LeftButton);
        QCoreApplication::processEvents();
        auto* grid = f.findChild<widgets::DataGrid*>(QLatin1String(c.grid));
        ASSERT_TRUE(grid && grid->isVisible());
        // Clicks into the first row; Down then goes on to a new one. In the last case a row is
        // already there, and the new one comes below it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        key(Qt::Key_Down);
        for (int i = 0; i < c.cells.size(); ++i) {
            // Chinese as an input method hands it over: characters without a key of their own.
            for (const QChar ch : c.cells[i]) {
                // For plain characters the Qt key code equals the upper-case character, so "n" and
                // "N" both give Key_N; the text sent along keeps the character as typed.
                const Qt::Key k = ch.unicode() < 128 ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown;
                QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), k, QString(ch), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), k, QString(ch), Qt::NoModifier);
            }
            // Tab goes on to the next cell, and Return ends the last one.
            key(i + 1 < c.cells.size() ? Qt::Key_Tab : Qt::Key_Return);
        }
        if (c.moveOn)
            QTest::mouseClick(f.nextButton, Qt::LeftButton);
        else
            key(Qt::Key_F8);
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        QStringList rows;
        // The columns are joined into one text and the rows sorted by it, so the to-do rows come
        // in date order.
        db::Query q(conn(),
                    QStringLiteral("SELECT %1 FROM %2 WHERE CORP_ID = 'G01' ORDER BY 1").arg(c.stored, c.table));
        q.open();
        while (q.next())
            rows << q.asString(0);
        EXPECT_EQ(rows, expected[n++]);
        EXPECT_EQ(script.pending(), 0);
        forms.clear();
    }
}

// A customer or supplier typed with only its short name is stored with that as its full name, so
// the documents, cheques and reports that print the full name do not print a blank.
TEST_F(Party, APartyGivenOnlyItsShortNameIsPrintedByIt)
{
    for (int item : {27, 26}) {
        SCOPED_TRACE(item);
        testsupport::DialogScript script;
        TFormPartyBase& f = item == 27 ? static_cast<TFormPartyBase&>(customers()) : suppliers();
        f.setKind(ui::FormKind::TopLevel);
        QApplication::setActiveWindow(&f);
        f.activateWindow();
        // F5 starts a new record. Nothing may have the focus yet, in which case the key goes to
        // the form itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, Qt::Key_F5);
        QCoreApplication::processEvents();
        // The new record puts the focus on the code box, so the code can be typed at once.
        QTest::keyClicks(QApplication::focusWidget(), "SN1");
        f.edits["CORP_SNAME"]->setFocus();
        for (const QChar ch : QStringLiteral("簡稱行")) {
            QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), Qt::Key_unknown, QString(ch), {});
            QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Qt::Key_unknown, QString(ch), {});
        }
        // F8 is pressed while the short name is still in its box. The save has to take that text
        // in first and then fill the empty full name from it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        // Both names are read from the table, as that is where the documents and reports find
        // them.
        EXPECT_EQ(str(QStringLiteral("SELECT CORP_NAME || '/' || CORP_SNAME FROM %1 WHERE CORP_ID = 'SN1'")
                          .arg(item == 27 ? "CUSTOMER" : "SUPPLIER")),
                  QStringLiteral("簡稱行/簡稱行"));
        EXPECT_EQ(script.pending(), 0);
        forms.clear();
    }
}

// A picture of the customer form for a person to look at:
// TALLYVO_SCREENSHOT_DIR=/some/folder test_masterdata_party --gtest_filter='*Screenshot*'
TEST_F(Party, Screenshot)
{
    const QString shots = qEnvironmentVariable("TALLYVO_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "TALLYVO_SCREENSHOT_DIR not set";
    // Inserted only after the check above, so an ordinary run does not leave this customer in the
    // shared database.
    conn().exec(
        "INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, CORP_SNAME, CORP_TEL, PARANT_CORP, TAX_FLAG, BUSINESS_NUM, "
        "CORP_ADDRESS, BOSS, CONT_PEOPLE, CLOSEACC_DAY, HISTPRICE_YN) VALUES ('A001', '大同商行股份有限公司', "
        "'大同商行', '02-2345-6789', 'A001', '0', '04595257', '台北市中山區南京東路一段 1 號', '林大同', '陳小姐', "
        "25, 'Y')");
    testsupport::DialogScript script;
    TFormCustomer& f = customers();
    ASSERT_TRUE(f.CDS_DataMaster->locate("CORP_ID", "A001"));
    f.resize(1000, 680);
    f.showEditPage();
    // Lets the page lay itself out and paint before it is grabbed; the same is needed again after
    // the page changes.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.grab().save(shots + "/customer.png"));
    f.editPages->setCurrentWidget(f.TabAcid);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.grab().save(shots + "/customer-accounts.png"));
}

// A sales return names the form that shows it. An order has no form here, and the answer is an
// empty class name, which callers can test for.
TEST(PartyRules, OnlyDocumentKindsOpenAForm)
{
    EXPECT_EQ(masterdata::documentForFlag("銷貨退回單").className, "TFormCustSalebk");
    EXPECT_TRUE(masterdata::documentForFlag("訂單").className.isEmpty());
}

} // namespace

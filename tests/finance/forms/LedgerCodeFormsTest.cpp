// Account classes, remark phrases, the chart of accounts with opening balances and the add/deduct
// items, opened from their menu rows and worked by keys and buttons.
#include "core/FrmSearchData.h"
#include "finance/FrmAccountItem.h"
#include "finance/forms/FinanceForms.h"
#include "platform/widgets/DataControls.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

using financetest::FinanceForms;
using financetest::kDeleteQuestion;

// Adds no setup of its own. Rows the tests expect without inserting them, such as class 1 or
// account 4103, have to be there from FinanceForms.
class LedgerCodeForms : public FinanceForms {};

// Packs an account's opening balance into one string: row count, side number and name, debit,
// credit, amount, R_AMOUNT, line number, class and remark, joined by slashes. The count comes
// first so that a test can take it alone with section('/', 0, 0). The other parts describe a
// single row as long as that count is 1.
QString openingRow(const QString& account)
{
    db::Query q(FinanceForms::session->connection(),
                "SELECT COUNT(*), MIN(CORD_NO), MIN(CORD_NAME), SUM(D_AMT), SUM(C_AMT), SUM(AMOUNT), SUM(R_AMOUNT), "
                "MIN(ITEM_NO), MIN(ACC_CLASS), MIN(REMARK) FROM ACCOUNTS_START WHERE ACCOUNT_ID = ?");
    q.bind(0, account);
    q.open();
    // Aggregates without GROUP BY yield one row even when nothing matches, so there is a row to
    // read for an unknown account too, with a count of 0.
    q.next();
    QStringList out;
    // Ten rounds for the ten columns selected; a column added to the query needs this limit
    // raised, and the expected strings with it.
    for (int i = 0; i < 10; ++i)
        out << q.asString(i);
    return out.join(QLatin1Char('/'));
}

// Runs the same form class over two tables, opened as 61 for account classes and 62 for remark
// phrases. They refuse a duplicate at different moments: a class code when the field is left, a
// phrase when it is saved.
TEST_F(LedgerCodeForms, ClassesAndPhrasesAreKeptWithTheirRefusals)
{
    auto& classes = open<core::TFormCodeList>(61);
    testsupport::DialogScript script;
    classes.newButton->click();
    type(classes.codeEdit, QStringLiteral("1"));
    script.expectMessage(QStringLiteral("1代號已被◤資產◢使用..!"));
    // Leaving the field is enough to bring the refusal. The entry stays open afterwards, so the
    // code can be typed over.
    QTest::keyClick(classes.codeEdit, Qt::Key_Tab);
    EXPECT_EQ(classes.CDS_DataMaster->state(), data::DataSetState::Insert);
    type(classes.codeEdit, QStringLiteral("9"));
    type(classes.nameEdit, QStringLiteral("其他"));
    classes.saveButton->click();
    EXPECT_EQ(value("SELECT CLASS_NAME FROM ACCOUNT_CLASS WHERE CLASS_ID = '9'").toString(), QStringLiteral("其他"));
    // Classes cannot be copied, whereas the phrases below can, though both use the same form.
    EXPECT_FALSE(classes.SBtnCopy->isEnabled());

    // Emptied and filled with twelve rows numbered 1 to 12, so that the next sequence number and
    // the final count are known exactly.
    session->exec("DELETE FROM ACCOUNT_REMARK");
    for (int i = 1; i <= 12; ++i)
        session->exec("INSERT INTO ACCOUNT_REMARK (REMARK, ORDSEQ) VALUES (?, ?)",
                      {i == 1 ? QStringLiteral("現金支付") : QStringLiteral("詞%1").arg(i), i});
    auto& phrases = open<core::TFormCodeList>(62);
    phrases.CDS_DataMaster->locate(QStringLiteral("REMARK"), QStringLiteral("現金支付"));
    phrases.SBtnCopy->click();
    ASSERT_EQ(phrases.CDS_DataMaster->state(), data::DataSetState::Insert);
    // The phrase is itself the key, so the copy gets two dots in front to differ from its source.
    // Its ORDSEQ is the highest one plus one, 12 + 1 = 13, and not the source's 1.
    EXPECT_EQ(phrases.codeEdit->text(), QStringLiteral("..現金支付"));
    EXPECT_EQ(field(phrases, "ORDSEQ")->asInteger(), 13);
    // Taking the dots away again makes the copy equal to its source, which the save refuses while
    // keeping the entry open.
    type(phrases.codeEdit, QStringLiteral("現金支付"));
    script.expectMessage(QStringLiteral("現金支付已建檔..!"));
    phrases.saveButton->click();
    EXPECT_EQ(phrases.CDS_DataMaster->state(), data::DataSetState::Insert);
    type(phrases.codeEdit, QString());
    script.expectMessage(QStringLiteral("詞彙不可空白"));
    phrases.saveButton->click();
    type(phrases.codeEdit, QStringLiteral("轉帳"));
    phrases.saveButton->click();
    // The two refused saves have not used up a sequence number: the phrase is stored with the 13
    // it was given at the start.
    EXPECT_EQ(count("SELECT ORDSEQ FROM ACCOUNT_REMARK WHERE REMARK = '轉帳'"), 13);

    script.expectMessage(kDeleteQuestion, ui::Yes);
    phrases.deleteButton->click();
    // Twelve seeded and one added make thirteen, less the one deleted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNT_REMARK"), 12);
    EXPECT_EQ(script.pending(), 0);
}

// Covers an account and its opening balance as one save: both written, the balance changed, the
// balance left out for want of a side, and neither written when the database refuses the account.
TEST_F(LedgerCodeForms, AnAccountIsSavedWithItsOpeningBalance)
{
    auto& form = open<finance::TFormAccountItem>(60);
    testsupport::DialogScript script;
    EXPECT_EQ(form.detailPages->tabText(form.detailPages->currentIndex()), QStringLiteral("編碼原則"));
    EXPECT_EQ(form.accountClassGrid->item(0, 0)->text(), QStringLiteral("1 資產"));
    EXPECT_EQ(form.accountClassGrid->item(1, 2)->text(), QStringLiteral("8 營業外費用"));

    // Enters and saves one account from the keyboard side. The side is chosen before the amount
    // because an amount typed without a side is refused, as shown further down; an empty side
    // skips the choice.
    const auto enter = [&](const QString& code, const QString& side, const QString& amount) {
        form.newButton->click();
        type(form.codeEdit, code);
        type(form.nameEdit, QStringLiteral("科目") + code);
        form.detailPages->setCurrentIndex(0);
        if (!side.isEmpty())
            choose(form.openingSideBox, side);
        type(form.openingAmountEdit, amount);
        form.saveButton->click();
    };
    enter(QStringLiteral("1101"), QStringLiteral("借"), QStringLiteral("5000"));
    // The amount goes to the debit column for 借 and to the credit column for 貸, with 0 in the
    // other. R_AMOUNT is positive in both cases, since each account is opened on its usual side:
    // 1101 on the debit, 2101 on the credit. The closing slash is the empty remark.
    EXPECT_EQ(openingRow("1101"), QStringLiteral("1/1/借/5000/0/5000/5000/1/9/"));
    enter(QStringLiteral("2101"), QStringLiteral("貸"), QStringLiteral("800"));
    EXPECT_EQ(openingRow("2101"), QStringLiteral("1/2/貸/0/800/800/800/1/9/"));

    // Edited in place: the side changes, then an amount of 0 leaves it as stored.
    form.CDS_DataMaster->locate(QStringLiteral("ACCOUNT_ID"), QStringLiteral("2101"));
    form.editButton->click();
    choose(form.openingSideBox, QStringLiteral("借"));
    form.saveButton->click();
    // The 800 moves from credit to debit, and R_AMOUNT turns to -800 because a debit runs against
    // this account's usual side. The count of 1 shows that the row was changed and not joined by a
    // second one.
    EXPECT_EQ(openingRow("2101"), QStringLiteral("1/1/借/800/0/800/-800/1/9/"));
    form.editButton->click();
    type(form.openingAmountEdit, QStringLiteral("0"));
    form.saveButton->click();
    // Zero does not clear an opening balance or delete its row; the 800 from the previous save is
    // still there.
    EXPECT_EQ(openingRow("2101"), QStringLiteral("1/1/借/800/0/800/-800/1/9/"));

    // An amount typed before its side sends the user to the side; saved without one, the account
    // stands alone.
    form.newButton->click();
    type(form.codeEdit, QStringLiteral("6101"));
    // Queued before typing, since the refusal comes from the amount box itself and not from the
    // save. The box is emptied, so the 7 is lost and has to be typed again once a side is chosen.
    script.expectMessage(QStringLiteral("借貸方未指定..!"));
    type(form.openingAmountEdit, QStringLiteral("7"));
    EXPECT_EQ(form.openingAmountEdit->text(), QString());
    field(form, "ACCOUNT_NAME")->setAsString(QStringLiteral("雜費"));
    // Setting the field directly goes round the amount box and its check, which is how an amount
    // without a side gets as far as the save. There it brings a message, and the account is stored
    // without the balance.
    form.CDS_AccountStart->fieldByName(QStringLiteral("AMOUNT"))->setAsFloat(70);
    script.expectMessage(QStringLiteral("未指定借貸方"));
    form.saveButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTS WHERE ACCOUNT_ID = '6101'"), 1);
    EXPECT_EQ(openingRow("6101").section('/', 0, 0), QStringLiteral("0"));

    // A save the database refuses writes no opening balance either.
    session->exec("CREATE EXCEPTION E_ACCOUNT_REFUSED 'account refused'");
    // The trigger refuses just the name FAIL on insert, so the form's own checks pass and the
    // error arises inside the database.
    session->exec("CREATE TRIGGER TEST_ACCOUNT_REFUSED FOR ACCOUNTS ACTIVE BEFORE INSERT AS BEGIN "
                  "IF (NEW.ACCOUNT_NAME = 'FAIL') THEN EXCEPTION E_ACCOUNT_REFUSED; END");
    form.newButton->click();
    type(form.codeEdit, QStringLiteral("6102"));
    type(form.nameEdit, QStringLiteral("FAIL"));
    choose(form.openingSideBox, QStringLiteral("借"));
    type(form.openingAmountEdit, QStringLiteral("9"));
    script.expectMessage(QStringLiteral("account refused"));
    form.saveButton->click();
    EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
    // The balance was complete, with a side and an amount, so the refused account is the one
    // reason for it to be missing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTS_START WHERE ACCOUNT_ID = '6102'"), 0);
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    form.cancelButton->click();
    // Removed so that later inserts into ACCOUNTS do not run through it.
    session->exec("DROP TRIGGER TEST_ACCOUNT_REFUSED");
    EXPECT_EQ(script.pending(), 0);
}

// Sets 1199, which vouchers use, against 1198, which has an opening balance but no voucher. Just
// the second may change its code or be deleted.
TEST_F(LedgerCodeForms, AnAccountInUseKeepsItsCodeAndOneUnusedGoesWithItsOpeningBalance)
{
    session->exec("INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME, ACCOUNT_ENAME, ACCOUNT_REMARK, WUID) VALUES "
                  "('1199', '暫付', 'Temp', '常用', 'w')");
    session->exec("INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME, WUID) VALUES ('1198', '暫收', 'w')");
    session->exec("INSERT INTO ACCOUNTS_START (ACCOUNT_ID, KEYINTIME, ITEM_NO, CORD_NO, CORD_NAME, D_AMT, C_AMT, "
                  "AMOUNT, R_AMOUNT) VALUES ('1198', 'k', 1, '1', '借', 5, 0, 5, 5)");
    // Two vouchers book 1199, each with a debit of 10 against a credit of 10 on 4101, so they
    // balance. Having two lets the test see which one the refusal quotes: the one with the higher
    // number.
    for (const char* v : {"CA202601010001", "CA202602010001"}) {
        session->exec("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, D_TAMT, C_TAMT) VALUES (?, 10, 10)",
                      {QString::fromLatin1(v)});
        session->exec(
            "INSERT INTO ACCOUNTVOUCHER_DETAIL (MASTERBILLID, KEYINTIME, ITEM_NO, CORD_NO, CORD_NAME, ACCOUNT_ID, "
            "D_AMT, C_AMT, AMOUNT, R_AMOUNT) VALUES (?, 'a', 1, '1', '借', '1199', 10, 0, 10, 10)",
            {QString::fromLatin1(v)});
        session->exec(
            "INSERT INTO ACCOUNTVOUCHER_DETAIL (MASTERBILLID, KEYINTIME, ITEM_NO, CORD_NO, CORD_NAME, ACCOUNT_ID, "
            "D_AMT, C_AMT, AMOUNT, R_AMOUNT) VALUES (?, 'b', 2, '2', '貸', '4101', 0, 10, 10, 10)",
            {QString::fromLatin1(v)});
    }
    auto& form = open<finance::TFormAccountItem>(60);
    testsupport::DialogScript script;
    form.CDS_DataMaster->locate(QStringLiteral("ACCOUNT_ID"), QStringLiteral("1199"));
    form.editButton->click();
    EXPECT_TRUE(form.codeEdit->isReadOnly());
    // Saving unchanged ends the edit, so the delete below starts from a record at rest.
    form.saveButton->click();
    // The two dialogs are expected in this order: the question comes first, and the use in a
    // voucher is reported after Yes.
    script.expectMessage(kDeleteQuestion, ui::Yes)
        .expectMessage(QStringLiteral("1199代號已關聯於傳票檔◤CA202602010001◢..!"));
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTS WHERE ACCOUNT_ID = '1199'"), 1);

    // Copy: the names, not the remark nor the code.
    form.SBtnCopy->click();
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
    // The code is left blank because it must be unique. The remark is dropped as well, though the
    // source has one.
    EXPECT_EQ(form.codeEdit->text(), QString());
    EXPECT_EQ(field(form, "ACCOUNT_NAME")->asString(), QStringLiteral("暫付"));
    EXPECT_EQ(field(form, "ACCOUNT_ENAME")->asString(), QStringLiteral("Temp"));
    EXPECT_EQ(field(form, "ACCOUNT_REMARK")->asString(), QString());
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    form.cancelButton->click();

    // An unused account's new code takes its opening balance along; deleting it takes it away.
    form.CDS_DataMaster->locate(QStringLiteral("ACCOUNT_ID"), QStringLiteral("1198"));
    form.editButton->click();
    EXPECT_FALSE(form.codeEdit->isReadOnly());
    // Compared as a number, so the decimals the box shows do not matter.
    EXPECT_EQ(form.openingAmountEdit->text().toDouble(), 5);
    type(form.codeEdit, QStringLiteral("1197"));
    form.saveButton->click();
    // One row under the new code and none under the old: the balance was moved, not copied.
    EXPECT_EQ(openingRow("1197").section('/', 0, 0), QStringLiteral("1"));
    EXPECT_EQ(openingRow("1198").section('/', 0, 0), QStringLiteral("0"));
    script.expectMessage(kDeleteQuestion, ui::Yes);
    // The form still stands on the renamed account, so this deletes 1197 together with the balance
    // that followed it.
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTS WHERE ACCOUNT_ID = '1197'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ACCOUNTS_START WHERE ACCOUNT_ID = '1197'"), 0);
    EXPECT_EQ(script.pending(), 0);
}

// The account search shows each column under its caption, and none that means nothing to a clerk.
TEST_F(LedgerCodeForms, TheAccountSearchShowsCaptionsOnly)
{
    // The WUID gets a value that is easy to recognise, so the test can look for it among the
    // values shown and not just for its column name.
    session->exec("INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME, WUID) VALUES ('1196', '暫付款', 'w-1196')");
    auto& form = open<finance::TFormAccountItem>(60);
    testsupport::DialogScript script;
    testsupport::SearchShown shown;
    // The dialog is read while it is open, and the result is kept in a variable outside the
    // handler because the checks run after it has closed.
    script.expectDialog("TFormSearchData", [&](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        shown = testsupport::readSearch(d, "ACCOUNT_ID", "1196");
        testsupport::screenshot(&dlg, QStringLiteral("account_search"));
        // Closes the dialog without choosing an account; its result is handed back to the script.
        d.BDCMDNOT->click();
        return d.result();
    });
    testsupport::click(form.SBtnSearch);
    EXPECT_EQ(script.pending(), 0);
    const QString headings = shown.headings.join(',');
    EXPECT_EQ(shown.headings.mid(0, 2), QStringList({"科目代號", "科目名稱"}));
    EXPECT_TRUE(shown.headings.contains(QStringLiteral("異動時間"))) << headings.toStdString();
    EXPECT_EQ(shown.raw, QStringList()) << headings.toStdString();
    // The WUID must be missing in two places: among the columns offered for searching and among
    // the values of the row found.
    EXPECT_FALSE(shown.searchable.contains(QStringLiteral("WUID")));
    EXPECT_FALSE(shown.row.contains(QStringLiteral("w-1196"))) << shown.row.join(',').toStdString();
}

// Checks the defaults, the account lookup and the delete rule of the add and deduct items. P1 is
// used in a payment and P2 in a sale, and just the first of these uses blocks a delete.
TEST_F(LedgerCodeForms, AddDeductItemsKeepSignRateAndAccount)
{
    session->exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, P_M) VALUES ('P1', '運費', '+')");
    session->exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, P_M) VALUES ('P2', '手續費', '-')");
    session->exec(
        "INSERT INTO PAY_PLUS (MASTERBILLID, KEYINTIME, PLUS_ITEMID, PLUS_ITEMNAME) VALUES ('DA1', 'k', 'P1', '運費')");
    session->exec("INSERT INTO CUSTSALE_PLUS (MASTERBILLID, KEYINTIME, PLUS_ITEMID, PLUS_ITEMNAME) VALUES ('BC1', 'k', "
                  "'P2', '手續費')");
    auto& form = open<core::TFormCodeList>(63);
    testsupport::DialogScript script;
    form.newButton->click();
    // A new item starts as a deduction that is not shown automatically, at a rate of 0. The test
    // leaves sign and AUTO_SHOW alone, so the stored row below must carry these defaults.
    EXPECT_EQ(child<QComboBox>(form, "DBComboBox1")->currentText(), QStringLiteral("-"));
    EXPECT_EQ(child<QComboBox>(form, "DBComboBox2")->currentText(), QStringLiteral("N"));
    EXPECT_EQ(field(form, "U_RATE")->asFloat(), 0);
    type(form.codeEdit, QStringLiteral("P1"));
    script.expectMessage(QStringLiteral("P1代號已被◤運費◢使用..!"));
    QTest::keyClick(form.codeEdit, Qt::Key_Tab);
    type(form.codeEdit, QStringLiteral("P3"));
    type(form.nameEdit, QStringLiteral("折讓"));
    type(form.extraEdit, QStringLiteral("5"));
    script.expectMessage(QStringLiteral("科目代號錯誤..!"));
    // An unknown account is refused twice over: a message for the user and an exception for the
    // caller, so code that sets this field must be ready for the throw.
    EXPECT_THROW(field(form, "ACCOUNT_ID")->setAsString(QStringLiteral("9999")), std::exception);
    field(form, "ACCOUNT_ID")->setAsString(QStringLiteral("4103"));
    EXPECT_EQ(field(form, "ACCOUNT_NAME")->asString(), QStringLiteral("銷貨折讓"));
    // Clearing the account code leaves the name that the lookup filled in, and the save below
    // stores that name.
    field(form, "ACCOUNT_ID")->setAsString(QString());
    EXPECT_EQ(field(form, "ACCOUNT_NAME")->asString(), QStringLiteral("銷貨折讓"));
    form.saveButton->click();
    // The parts run together as name 折讓, sign -, AUTO_SHOW N, rate 5 with the fifteen decimals the
    // database gives it, and the account name. A NULL in one of them would make the whole value
    // NULL and fail the comparison.
    EXPECT_EQ(value("SELECT PLUS_ITEMNAME || P_M || AUTO_SHOW || U_RATE || ACCOUNT_NAME FROM PLUS_ITEM WHERE "
                    "PLUS_ITEMID = 'P3'")
                  .toString(),
              QStringLiteral("折讓-N5.000000000000000銷貨折讓"));

    form.CDS_DataMaster->locate(QStringLiteral("PLUS_ITEMID"), QStringLiteral("P1"));
    // Yes is answered and the item is still kept: the use in PAY_PLUS is reported after the
    // question.
    script.expectMessage(kDeleteQuestion, ui::Yes).expectMessage(QStringLiteral("該項目已使用於應付沖帳"));
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PLUS_ITEM WHERE PLUS_ITEMID = 'P1'"), 1);
    form.CDS_DataMaster->locate(QStringLiteral("PLUS_ITEMID"), QStringLiteral("P2"));
    // No refusal is queued here. The CUSTSALE_PLUS row naming P2 does not hold the delete back.
    script.expectMessage(kDeleteQuestion, ui::Yes);
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PLUS_ITEM WHERE PLUS_ITEMID = 'P2'"), 0);
    EXPECT_EQ(script.pending(), 0);
}

} // namespace

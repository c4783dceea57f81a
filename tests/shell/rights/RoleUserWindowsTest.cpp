// The role and user windows on the base form, driven through their toolbar and fields.
#include "RightsFixture.h"

#include "core/FrmGetDate.h"
#include "core/PasswordHash.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "shell/FrmEmployee.h"
#include "shell/FrmOrgItem.h"
#include "shell/FrmOrgPower.h"
#include "support/DialogScript.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace shell;
using rightstest::rowText;

namespace {

// Builds a window by its registered class name, as the program does, and gives the caller
// ownership. The result is null when the registry's object is not a T, so the tests assert on it
// before using it.
template <class T> std::unique_ptr<T> openWindow(const char* className, const QString& caption)
{
    std::unique_ptr<T> form(qobject_cast<T*>(ui::createFormByClassName(QString::fromLatin1(className))));
    if (!form)
        return form;
    // The caption carries the item number, as in app=81<title>, so it has to be set before
    // ApplyCaptionParams runs. The tests meet the number again: as 81 in the matrix window and as
    // 80 in the refusal message.
    form->setCaption(caption);
    form->show();
    form->ApplyCaptionParams(true);
    return form;
}

// Reaches a field of the window's master data set, which is the same one the toolbar buttons work
// on. Values set here run through the field checks, so a refused value throws out of setAsString.
// The result is dereferenced by the tests without a check, so the name has to be a field that
// exists.
data::Field* field(core::TFormDataClass& form, const char* name)
{
    return form.CDS_DataMaster->fieldByName(QString::fromLatin1(name));
}

// Moves the current record, and the edit, delete, copy and rights buttons then act on that record.
// False means no row matched, which the tests also use to show that a deleted role has left the
// window. The value is read as UTF-8, the field name as Latin-1.
bool locate(core::TFormDataClass& form, const char* key, const char* value)
{
    return form.CDS_DataMaster->locate(QString::fromLatin1(key), QString::fromUtf8(value));
}

// The session is started by open() and not by SetUp, because the user, role and database name
// differ between tests. Until open() has run, session is null and c() must not be called.
class RoleUserWindows : public testing::Test {
  protected:
    // Signs in on an upgraded database of the given name, as SA in the ADMIN role unless told
    // otherwise. It also adds the role CLERK and the department D1, which the tests use as the
    // known good codes.
    void open(const QString& name, const QString& user = QStringLiteral("SA"),
              const QString& role = QStringLiteral("ADMIN"))
    {
        session = std::make_unique<rightstest::ProgramSession>(name, rightstest::upgradedDatabase(name), user, role);
        c().exec(QStringLiteral("INSERT INTO ORG_ITEM (ORG_ID, ORG_NAME) VALUES ('CLERK', '門市店員')"));
        c().exec(QStringLiteral("INSERT INTO CORP_DEPART (DEPART_ID, DEPART_NAME) VALUES ('D1', '門市部')"));
    }
    db::Connection& c() { return session->connection(); }
    int count(const QString& sql) { return c().scalar(sql).toInt(); }

    // A member of the fixture, so it outlives the windows and dialog scripts: those are locals of
    // the test body and are destroyed first, while the connection still exists.
    std::unique_ptr<rightstest::ProgramSession> session;
};

// One long walk through the window in which later steps count on earlier ones. STOCK is created,
// given rights and deleted; CLERK survives its delete and is copied to CLERK2; the search at the
// end expects just those two. Moving or dropping a block changes the later numbers.
TEST_F(RoleUserWindows, RolesAreCreatedCheckedLockedAndDeletedWithTheirRights)
{
    open(QStringLiteral("role-window"));
    auto form = openWindow<TFormOrgItem>("TFormOrgItem", QStringLiteral("app=81<權限層級維護>"));
    ASSERT_TRUE(form);
    // Boxes are queued on the script before the click that opens them, since the click does not
    // return until the box is answered. The pending() check at the end shows that none of the
    // queued boxes failed to appear.
    testsupport::DialogScript script;

    // A new role: a used code is refused, an empty one cannot be saved.
    form->newButton->click();
    ASSERT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_FALSE(form->codeBox->isReadOnly());
    // The code is checked when the field is set, not at saving. The box names the role that holds
    // the code, SilentAbort leaves the setter, and the field is still empty afterwards.
    script.expectMessage(QStringLiteral("ADMIN代號已被◤系統管理者◢使用..!"));
    EXPECT_THROW(field(*form, "ORG_ID")->setAsString(QStringLiteral("ADMIN")), platform::SilentAbort);
    EXPECT_EQ(field(*form, "ORG_ID")->asString(), QString());
    field(*form, "ORG_NAME")->setAsString(QStringLiteral("倉管"));
    script.expectMessage(QStringLiteral("編號不可空白"));
    form->saveButton->click();
    // A refused save keeps the data set in Insert, so the name already typed is still there when
    // the code is filled in below.
    EXPECT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
    field(*form, "ORG_ID")->setAsString(QStringLiteral("STOCK"));
    form->saveButton->click();
    // CR_USER is the signed-in user, here the default SA of open(). rowText joins the columns with
    // commas.
    EXPECT_EQ(rowText(c(), QStringLiteral("SELECT ORG_NAME, CR_USER FROM ORG_ITEM WHERE ORG_ID = 'STOCK'")),
              QStringLiteral("倉管,SA"));

    // A role with saved rights keeps its code; one without may change it.
    c().exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_BROWSE) VALUES ('STOCK', 36, 1)"));
    // STOCK gets one row in each of the two rights tables, so the delete further down can be
    // checked against both.
    c().exec(QStringLiteral("INSERT INTO ORG_POWER_REPORT (ORG_ID, ITEM_NO, S_PREVIEW) VALUES ('STOCK', 1001001, 1)"));
    ASSERT_TRUE(locate(*form, "ORG_ID", "STOCK"));
    form->editButton->click();
    // The rights rows refer to the role by ORG_ID. A changed code would leave them behind under
    // the old one, so the box is locked while such rows exist.
    EXPECT_TRUE(form->codeBox->isReadOnly());
    // Cancel asks even though nothing was typed. Yes ends the edit, so the next role can be
    // located from a data set in browse state.
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    form->cancelButton->click();
    ASSERT_TRUE(locate(*form, "ORG_ID", "CLERK"));
    form->editButton->click();
    EXPECT_FALSE(form->codeBox->isReadOnly());
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    form->cancelButton->click();

    // A role a user holds stays; deleting another takes its rights along.
    c().exec(QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID) VALUES ('E7', '林', 'CLERK')"));
    script.expectMessage(QStringLiteral("確定刪除該筆資料  ?"), ui::Yes);
    // The link to an employee is looked at only after the user has confirmed, so two boxes come in
    // this order. The second names the employee, E7, who holds the role.
    script.expectMessage(QStringLiteral("CLERK代號已關聯於員工資料◤E7◢..!"));
    form->deleteButton->click();
    // The role has to be in the window's own data set still, not just in the table, since a
    // refused delete must not drop the row from view.
    EXPECT_TRUE(locate(*form, "ORG_ID", "CLERK"));
    ASSERT_TRUE(locate(*form, "ORG_ID", "STOCK"));
    script.expectMessage(QStringLiteral("確定刪除該筆資料  ?"), ui::Yes);
    form->deleteButton->click();
    EXPECT_FALSE(locate(*form, "ORG_ID", "STOCK"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORG_ITEM WHERE ORG_ID = 'STOCK'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORG_POWER WHERE ORG_ID = 'STOCK'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORG_POWER_REPORT WHERE ORG_ID = 'STOCK'")), 0);

    // Copy: a new unsaved role with the old name and no code.
    ASSERT_TRUE(locate(*form, "ORG_ID", "CLERK"));
    form->SBtnCopy->click();
    EXPECT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(field(*form, "ORG_ID")->asString(), QString());
    EXPECT_EQ(field(*form, "ORG_NAME")->asString(), QStringLiteral("門市店員"));
    form->SBtnCopy->click(); // does nothing while inserting
    field(*form, "ORG_ID")->setAsString(QStringLiteral("CLERK2"));
    form->saveButton->click(); // the earlier delete is not sent again
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORG_ITEM WHERE ORG_ID = 'CLERK2'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORG_POWER WHERE ORG_ID = 'CLERK2'")), 0);

    // The rights buttons hand the current role to the matrix window.
    QString shownRole, shownItem;
    // The lambda runs while the matrix window is open, so it copies the texts into variables
    // declared outside; the dialog need not exist any more after the click. Returning 0 closes it
    // as rejected.
    script.expectDialog(QStringLiteral("FormOrgPower"), [&](QDialog& d) {
        auto& matrix = static_cast<TFormOrgPower&>(d);
        shownRole = matrix.Ed_Org_id->text();
        shownItem = matrix.sRoleItemNo;
        return 0;
    });
    form->functionRightsButton->click();
    EXPECT_EQ(shownRole, QStringLiteral("CLERK2"));
    EXPECT_EQ(shownItem, QStringLiteral("81"));
    rightstest::screenshot(form.get(), QStringLiteral("role-window"));

    // Quick search on the chosen column, with a quote typed as plain text; the chooser keeps its place.
    form->searchColumn->setCurrentIndex(1); // 層級名稱
    form->searchText->setText(QStringLiteral("店員"));
    // Return starts the search. It matches part of the name: 店員 is found in 門市店員, which both CLERK
    // and its copy CLERK2 carry, so two rows remain.
    QTest::keyClick(form->searchText, Qt::Key_Return);
    EXPECT_EQ(form->CDS_DataMaster->recordCount(), 2);
    EXPECT_EQ(form->searchColumn->currentIndex(), 1);
    EXPECT_EQ(form->formPages->currentWidget(), form->browsePage);
    // If this text became part of the SQL, its OR would hold for every role and all rows would
    // come back. Zero rows shows that it is compared as a name.
    form->searchText->setText(QStringLiteral("x' OR 'a'='a"));
    QTest::keyClick(form->searchText, Qt::Key_Return);
    EXPECT_EQ(form->CDS_DataMaster->recordCount(), 0);
    form->sortList->setCurrentRow(1);
    // Choosing a sort order also drops the search: the list goes from 0 rows back to as many as
    // ORG_ITEM holds.
    form->sortListClick(1);
    EXPECT_EQ(form->CDS_DataMaster->recordCount(), count(QStringLiteral("SELECT COUNT(*) FROM ORG_ITEM")));
    EXPECT_EQ(script.pending(), 0);
}

// The hash lives in EMPLOYEE_SECRET, apart from the EMPLOYEE row the window edits. The test
// follows one user from entry to a later edit, and then a second user saved without a password.
TEST_F(RoleUserWindows, UsersGetHashedPasswordsThatNeverShow)
{
    open(QStringLiteral("user-window"));
    auto form = openWindow<TFormEmployee>("TFormEmployee", QStringLiteral("app=80<員工資料維護>"));
    ASSERT_TRUE(form);
    testsupport::DialogScript script;
    // findField gives a result that can be tested for absence, so it is used here in place of the
    // field() helper.
    EXPECT_FALSE(form->CDS_DataMaster->findField(QStringLiteral("PASS_WD")));
    for (const auto& column : form->browseGrid->layout())
        EXPECT_NE(column.field, QStringLiteral("PASS_WD"));

    form->newButton->click();
    EXPECT_EQ(field(*form, "SEEK_COST")->asInteger(), 0) << "no cost right unless given";
    EXPECT_EQ(field(*form, "ACTIVE_YN")->asString(), QStringLiteral("Y"));
    field(*form, "EMPLOYEE_ID")->setAsString(QStringLiteral("E100"));
    field(*form, "EMPLOYEE_NAME")->setAsString(QStringLiteral("陳小華"));
    script.expectMessage(QStringLiteral("部門代號不存在..!"));
    // Setting a code looks up its name at once. An unknown code shows the message and throws; a
    // known one fills the name field beside it, as D1 gives 門市部. ORG_ID works the same way below.
    EXPECT_THROW(field(*form, "DEPART_ID")->setAsString(QStringLiteral("NONE")), platform::SilentAbort);
    field(*form, "DEPART_ID")->setAsString(QStringLiteral("D1"));
    EXPECT_EQ(field(*form, "DEPART_NAME")->asString(), QStringLiteral("門市部"));
    script.expectMessage(QStringLiteral("層級代號不存在..!"));
    EXPECT_THROW(field(*form, "ORG_ID")->setAsString(QStringLiteral("NONE")), platform::SilentAbort);
    field(*form, "ORG_ID")->setAsString(QStringLiteral("CLERK"));
    EXPECT_EQ(field(*form, "ORG_NAME")->asString(), QStringLiteral("門市店員"));
    // The password is typed twice in masked boxes; a second text that differs changes nothing.
    script.expectInput(QStringLiteral("請輸入新密碼"), QStringLiteral("pass-100"));
    // The two texts differ only in their last character, a digit 0 against a letter O. The label
    // then still reads "unchanged", so the first text was not taken.
    script.expectInput(QStringLiteral("請再輸入一次新密碼"), QStringLiteral("pass-10O"));
    script.expectMessage(QStringLiteral("兩次輸入的密碼不相同"));
    form->BtnPassWd->click();
    EXPECT_EQ(form->LabelPassWd->text(), QStringLiteral("不變更"));
    script.expectInput(QStringLiteral("請輸入新密碼"), QStringLiteral("pass-100"));
    script.expectInput(QStringLiteral("請再輸入一次新密碼"), QStringLiteral("pass-100"));
    form->BtnPassWd->click();
    // Covers the four password boxes of both rounds, the failed one included.
    for (const ui::InputRequest& r : script.inputs())
        EXPECT_TRUE(r.secret);
    rightstest::screenshot(form.get(), QStringLiteral("user-window"));
    form->saveButton->click();

    const QString stored =
        rowText(c(), QStringLiteral("SELECT PASS_WD FROM EMPLOYEE_SECRET WHERE EMPLOYEE_ID = 'E100'"));
    EXPECT_TRUE(core::isPasswordHash(stored));
    EXPECT_TRUE(core::verifyPassword(stored, QStringLiteral("pass-100")));
    // The label is back at "unchanged" once the save is done, so the next save of this user has no
    // new password to write.
    EXPECT_EQ(form->LabelPassWd->text(), QStringLiteral("不變更"));
    // The department name is stored in the employee row together with the user's codes, so the
    // lookup result has to reach the table and not just the screen.
    EXPECT_EQ(rowText(c(), QStringLiteral("SELECT ORG_ID, DEPART_NAME, SEEK_COST, ACTIVE_YN FROM EMPLOYEE "
                                          "WHERE EMPLOYEE_ID = 'E100'")),
              QStringLiteral("CLERK,門市部,0,Y"));

    // Editing without the change step leaves the password as it is.
    form->editButton->click();
    field(*form, "JOB_TITLE")->setAsString(QStringLiteral("店長"));
    form->saveButton->click();
    // Compares the stored text itself instead of verifying the password again, so a hash written
    // anew with other content would show up here.
    EXPECT_EQ(rowText(c(), QStringLiteral("SELECT S.PASS_WD, E.JOB_TITLE FROM EMPLOYEE E JOIN EMPLOYEE_SECRET S "
                                          "ON S.EMPLOYEE_ID = E.EMPLOYEE_ID WHERE E.EMPLOYEE_ID = 'E100'")),
              stored + QStringLiteral(",店長"));

    // An id already used is refused.
    form->newButton->click();
    script.expectMessage(QStringLiteral("E100代號已被◤陳小華◢使用..!"));
    EXPECT_THROW(field(*form, "EMPLOYEE_ID")->setAsString(QStringLiteral("E100")), platform::SilentAbort);
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    form->cancelButton->click();
    EXPECT_EQ(script.pending(), 0);

    // A clerk saved without a password gets the initial one, to be changed at the first log-in.
    form->newButton->click();
    field(*form, "EMPLOYEE_ID")->setAsString(QStringLiteral("E101"));
    field(*form, "EMPLOYEE_NAME")->setAsString(QStringLiteral("林小美"));
    form->saveButton->click();
    // The expected password is asked from the program for this database and not written out here,
    // so the test holds whatever the initial password is.
    EXPECT_TRUE(core::verifyPassword(
        rowText(c(), QStringLiteral("SELECT PASS_WD FROM EMPLOYEE_SECRET WHERE EMPLOYEE_ID = 'E101'")),
        core::initialEmployeePassword(c())));
}

// Three accounts for three outcomes: SA is refused outright, E5 is refused because sales name it,
// and admin can be deleted.
TEST_F(RoleUserWindows, DefaultAccountAndSalespeopleAreProtected)
{
    open(QStringLiteral("user-protect"));
    for (const char* id : {"admin", "E5"})
        c().exec(QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID) VALUES (?, 'x', 'CLERK')"),
                 {QString::fromLatin1(id)});
    // Two sales for E5, so the refusal below can show which bill it names: the later one, ending
    // in 0009.
    for (const char* bill : {"BC202401010002", "BC202401010009"})
        c().exec(
            QStringLiteral("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, FLAG, EMPLOYEE_ID) VALUES (?, '銷貨', 'E5')"),
            {QString::fromLatin1(bill)});
    auto form = openWindow<TFormEmployee>("TFormEmployee", QStringLiteral("app=80<員工資料維護>"));
    ASSERT_TRUE(form);
    testsupport::DialogScript script;

    ASSERT_TRUE(locate(*form, "EMPLOYEE_ID", "SA"));
    script.expectMessage(QStringLiteral("預設帳號請勿刪除.!")); // before any question
    form->deleteButton->click();
    // SA may be edited, only its code is locked.
    form->editButton->click();
    EXPECT_TRUE(form->codeBox->isReadOnly());
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    form->cancelButton->click();

    ASSERT_TRUE(locate(*form, "EMPLOYEE_ID", "E5"));
    form->editButton->click();
    EXPECT_TRUE(form->codeBox->isReadOnly()); // a sale names the user
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料  ?"), ui::Yes);
    form->cancelButton->click();
    script.expectMessage(QStringLiteral("確定刪除該筆資料  ?"), ui::Yes);
    script.expectMessage(QStringLiteral("E5代號已關聯於銷貨檔◤BC202401010009◢..!"));
    form->deleteButton->click();

    ASSERT_TRUE(locate(*form, "EMPLOYEE_ID", "admin")); // an ordinary account of that name
    script.expectMessage(QStringLiteral("確定刪除該筆資料  ?"), ui::Yes);
    form->deleteButton->click();
    // Of the three ids, SA and E5 are left and admin is gone, hence 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEE WHERE EMPLOYEE_ID IN ('SA', 'admin', 'E5')")), 2);
    EXPECT_EQ(script.pending(), 0);
}

// The birthday takes a date from the date dialog, and a typed impossible date is refused.
TEST_F(RoleUserWindows, BirthdayFromTheDateDialogAndNoImpossibleDates)
{
    open(QStringLiteral("user-birthday"));
    auto form = openWindow<TFormEmployee>("TFormEmployee", QStringLiteral("app=80<員工資料維護>"));
    ASSERT_TRUE(form);
    ASSERT_TRUE(locate(*form, "EMPLOYEE_ID", "SA"));
    testsupport::DialogScript script;
    // Plays the user in the date dialog: picks 6 May 1990 and presses OK. Returning result()
    // passes on what the button set, so the window sees a confirmed dialog.
    script.expectDialog("TFormGetDate", [](QDialog& dlg) {
        auto& d = static_cast<core::TFormGetDate&>(dlg);
        d.calendar->setSelectedDate(QDate(1990, 5, 6));
        d.okButton->click();
        return d.result();
    });
    // The record is only being browsed at this point; taking a date from the dialog has to put it
    // into Edit by itself.
    emit form->birthdayBox->dblClicked();
    EXPECT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Edit);
    EXPECT_EQ(field(*form, "BIRTH_DAY")->asString(), QStringLiteral("1990/05/06"));
    // Month 13 and day 45 do not exist. The refused text must leave the earlier date in the field,
    // because the save that follows is expected to store 1990/05/06.
    EXPECT_THROW(field(*form, "BIRTH_DAY")->setEditText(QStringLiteral("2026/13/45")), platform::Error);
    form->saveButton->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEE WHERE EMPLOYEE_ID = 'SA' AND BIRTH_DAY = "
                                   "'1990/05/06'")),
              1);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(RoleUserWindows, AUserWithoutTheRightIsRefused)
{
    // The clerk may browse the user window, nothing more.
    open(QStringLiteral("user-refused"), QStringLiteral("E100"), QStringLiteral("CLERK"));
    // The item number 80 matches app=80 in the caption. The row is written before the window
    // opens, so the window finds browse allowed and insert, edit and delete denied.
    c().exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE) "
                            "VALUES ('CLERK', 80, 0, 0, 0, 1)"));
    auto form = openWindow<TFormEmployee>("TFormEmployee", QStringLiteral("app=80<員工資料維護>"));
    ASSERT_TRUE(form);
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("80功能權限不足..!"));
    form->newButton->click();
    EXPECT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Browse);
    script.expectMessage(QStringLiteral("80功能權限不足..!"));
    form->BtnPassWd->click(); // refused before any password is asked
    EXPECT_EQ(form->LabelPassWd->text(), QStringLiteral("不變更"));
    EXPECT_EQ(script.pending(), 0);
}

} // namespace

// The rights matrices and the settings form driven as a user drives them, on the offscreen platform.
#include "RightsFixture.h"

#include "platform/db/Connection.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/StringGrid.h"
#include "shell/FrmOrgPower.h"
#include "shell/FrmOrgPowerReport.h"
#include "shell/FrmParam.h"
#include "support/DialogScript.h"

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace shell;
using rightstest::rowText;

namespace {

// A click on a grid box as the mouse gives it.
void clickBox(widgets::StringGrid* grid, int col, int row, bool state)
{
    // Grid rows count the header and model rows don't, so grid row 1 is model row 0. Setting the
    // check state through the model lets the form react as it does to a real click.
    grid->model()->setData(grid->model()->index(row - 1, col), state ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// Emits the header's signal directly, so no mouse position has to be worked out for the column.
void clickHeader(widgets::StringGrid* grid, int col)
{
    emit grid->horizontalHeader()->sectionClicked(col);
}

// Finds the grid row of a group by its zero-based position. The counter starts at -1 and moves
// only on group rows, because && skips the increment on others: for group 1 the first group row
// makes it 0 and the second makes it 1. With no such group the result is 0, the header row.
int groupRow(widgets::StringGrid* grid, int group)
{
    for (int r = 1, g = -1; r < grid->rowCount(); ++r)
        if (grid->isGroupRow(r) && ++g == group)
            return r;
    return 0;
}

// Tests call open() first, as c() reads the session it creates. Forms are locals of the test body,
// so they are destroyed before the session and its connection.
class RightsWindows : public testing::Test {
  protected:
    // The name serves for both the database copy and the program folder, so each test needs one of
    // its own. User and role are those the program treats as logged in, not the role whose rights
    // are edited.
    void open(const QString& name, const QString& user = QStringLiteral("SA"),
              const QString& role = QStringLiteral("ADMIN"))
    {
        session = std::make_unique<rightstest::ProgramSession>(name, rightstest::upgradedDatabase(name), user, role);
        c().exec(QStringLiteral("INSERT INTO ORG_ITEM (ORG_ID, ORG_NAME) VALUES ('CLERK', '門市店員')"));
    }
    db::Connection& c() { return session->connection(); }

    // The fields are set before show(), which loads the matrix for the role in Ed_Org_id.
    // sRoleItemNo names the menu item whose edit right a save asks for; its number appears in the
    // refusal message.
    template <class T> std::unique_ptr<T> matrixFor(const QString& role)
    {
        auto form = std::make_unique<T>();
        form->Ed_Org_id->setText(role);
        form->Ed_Org_Name->setText(QStringLiteral("門市店員"));
        form->sRoleItemNo = QStringLiteral("81");
        form->show(); // loads
        return form;
    }

    std::unique_ptr<rightstest::ProgramSession> session;
};

TEST_F(RightsWindows, FunctionMatrixLinksBoxesAndSavesWhatIsShown)
{
    open(QStringLiteral("matrix-window"));
    auto form = matrixFor<TFormOrgPower>(QStringLiteral("CLERK"));
    widgets::StringGrid* grid = form->rightsGrid;

    // Ten columns: the caption, the item box, seven rights from 2 to 8, and the item number in 9.
    ASSERT_EQ(grid->colCount(), 10);
    EXPECT_EQ(grid->cells(2, 0), QStringLiteral("新增"));
    EXPECT_EQ(grid->cells(8, 0), QStringLiteral("覆核"));
    EXPECT_TRUE(grid->hasCheckBox(5, 0));
    EXPECT_FALSE(grid->isChecked(5, 0));
    // The item number column has no width: the code reads it, but the user doesn't see it.
    EXPECT_EQ(grid->colWidth(9), 0);
    ASSERT_TRUE(grid->isGroupRow(1));
    EXPECT_EQ(grid->cells(0, 1), QStringLiteral("[01]基本資料"));
    // gridRowOf takes the group and item positions. The first group caption is in row 1, so its
    // first item is in row 2.
    const int r15 = form->gridRowOf(0, 0);
    const int r16 = form->gridRowOf(0, 1);
    ASSERT_EQ(r15, 2);
    EXPECT_EQ(grid->cells(1, r15), QStringLiteral("[15]商品分類維護"));
    EXPECT_EQ(grid->cells(9, r15), QStringLiteral("15"));
    for (int col = 1; col <= 8; ++col)
        EXPECT_FALSE(grid->isChecked(col, r15)) << col; // a role without rows starts unchecked

    clickBox(grid, 1, r15, true); // the item box checks the whole row
    for (int col = 2; col <= 8; ++col)
        EXPECT_TRUE(grid->isChecked(col, r15)) << col;
    clickBox(grid, 4, r15, false); // then no delete

    // With the second group collapsed, the 檢視 header reaches only what is shown.
    grid->collapseRow(groupRow(grid, 1));
    // The header box was unchecked, so this click checks the column. Item 16 gains browse and
    // nothing else, which the two checks below confirm.
    clickHeader(grid, 5);
    EXPECT_TRUE(grid->isChecked(5, r16));
    EXPECT_FALSE(grid->isChecked(2, r16));
    rightstest::screenshot(form.get(), QStringLiteral("rights-matrix"));

    {
        // The script lives only for this block, so its expected message covers this one save.
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("資料異動完成,下次登入系統將以新的權限為控管基準..!"));
        form->saveButton->click();
    }
    const QString sql =
        QStringLiteral("SELECT S_INSERT, S_EDIT, S_DELETE, S_BROWSE, S_PRINT, S_EXPORT, S_AGREE, CR_USER "
                       "FROM ORG_POWER WHERE ORG_ID = 'CLERK' AND ITEM_NO = ?");
    // Item 15 has everything except delete, which was unchecked after the item box had set the
    // whole row. Item 16 has only the browse right from the header.
    EXPECT_EQ(rowText(c(), sql, {15}), QStringLiteral("1,1,0,1,1,1,1,SA"));
    EXPECT_EQ(rowText(c(), sql, {16}), QStringLiteral("0,0,0,1,0,0,0,SA"));
    // Index 1 is the group collapsed above; its items must have no rows, and the total below is
    // the full item count less that group's size.
    const auto& collapsed = form->matrix().groups()[1];
    EXPECT_EQ(rowText(c(), sql, {collapsed.items.front().itemNo}), QString()); // not written
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM ORG_POWER WHERE ORG_ID = 'CLERK'")).toInt(),
              form->matrix().itemCount() - int(collapsed.items.size()));

    // Opened again, the stored rights come back and the item boxes start unchecked.
    auto again = matrixFor<TFormOrgPower>(QStringLiteral("CLERK"));
    // The new form lists the same menu, so the row number from the first form still fits. Column 4
    // is off because delete was unchecked before the save.
    EXPECT_TRUE(again->rightsGrid->isChecked(2, r15));
    EXPECT_FALSE(again->rightsGrid->isChecked(4, r15));
    EXPECT_FALSE(again->rightsGrid->isChecked(1, r15));
}

TEST_F(RightsWindows, ARoleThatMayOnlyBrowseRolesCannotGrantRights)
{
    // Logs in as a user of the role VIEWER, which may browse roles but not edit them, and then
    // opens that same role's matrix, so the save would raise the user's own rights.
    open(QStringLiteral("matrix-refused"), QStringLiteral("E1"), QStringLiteral("VIEWER"));
    c().exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_BROWSE, S_EDIT) VALUES ('VIEWER', 81, 1, 0)"));
    auto form = matrixFor<TFormOrgPower>(QStringLiteral("VIEWER"));
    clickHeader(form->rightsGrid, 2);
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("81功能權限不足..!"));
        form->saveButton->click();
    }
    // S_INSERT is still NULL, as the insert above left it, and the count below stays at one: the
    // refusal comes before anything is written.
    EXPECT_EQ(rowText(c(), QStringLiteral("SELECT S_INSERT, S_EDIT FROM ORG_POWER WHERE ORG_ID = 'VIEWER'")),
              QStringLiteral("null,0"));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM ORG_POWER WHERE ORG_ID = 'VIEWER'")).toInt(), 1);
}

TEST_F(RightsWindows, ReportMatrixGrantsPreview)
{
    open(QStringLiteral("report-window"));
    auto form = matrixFor<TFormOrgPowerReport>(QStringLiteral("CLERK"));
    widgets::StringGrid* grid = form->rightsGrid;
    // Seven columns: the caption, the item box, four rights from 2 to 5, and the item number in 6.
    ASSERT_EQ(grid->colCount(), 7);
    EXPECT_EQ(grid->cells(2, 0), QStringLiteral("預覽"));
    EXPECT_EQ(grid->cells(5, 0), QStringLiteral("編輯"));
    const int row = form->gridRowOf(0, 0);
    // Row 0 would be the header, so a real item has to be above it before the row is used.
    ASSERT_GT(row, 0);
    // The number is read from the grid, so the test doesn't depend on which report comes first in
    // the seeded menu.
    const QString item = grid->cells(6, row);
    clickBox(grid, 2, row, true);
    rightstest::screenshot(form.get(), QStringLiteral("rights-report-matrix"));
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("資料異動完成"));
        form->saveButton->click();
    }
    EXPECT_EQ(rowText(c(),
                      QStringLiteral("SELECT S_PREVIEW, S_PRINT, S_EXPORT, S_EDIT FROM ORG_POWER_REPORT "
                                     "WHERE ORG_ID = 'CLERK' AND ITEM_NO = ?"),
                      {item.toInt()}),
              QStringLiteral("1,0,0,0"));
}

TEST_F(RightsWindows, SettingsFormLoadsSavesAndSwitchesMenus)
{
    open(QStringLiteral("param-window"));
    // Prepares four states for the form to load: a setting without a row, a radio value past the
    // first choice, a decimal number, and text where a number is expected.
    c().exec(QStringLiteral("DELETE FROM PARAM_DEFINE WHERE PARAM_ID = 'RadioGroup16'"));
    c().exec(QStringLiteral("UPDATE PARAM_DEFINE SET PARAM_VALUE = '2' WHERE PARAM_ID = 'sal_lower_nowqty'"));
    c().exec(QStringLiteral("UPDATE PARAM_DEFINE SET PARAM_VALUE = '2.5' WHERE PARAM_ID = 'Rate_of_Point'"));
    c().exec(QStringLiteral("UPDATE PARAM_DEFINE SET PARAM_VALUE = 'x' WHERE PARAM_ID = 'cost_rule'"));
    c().exec(QStringLiteral("INSERT INTO CORP_DEPART (DEPART_ID, DEPART_NAME) VALUES ('D9', '倉管部')"));

    // Goes through the form registry by class name, so the test also shows that the form is
    // registered. The unique_ptr keeps ownership; the cast pointer only borrows it.
    std::unique_ptr<ui::Form> created(ui::createFormByClassName(QStringLiteral("TFormParam")));
    auto* form = qobject_cast<TFormParam*>(created.get());
    ASSERT_TRUE(form);
    form->show();
    EXPECT_EQ(form->pages->currentIndex(), 0);
    EXPECT_FALSE(form->pages->isPageVisible(form->pointsPage())); // no marker file
    EXPECT_EQ(form->controlValue(QStringLiteral("sal_lower_nowqty")), QStringLiteral("2"));
    EXPECT_EQ(form->controlValue(QStringLiteral("RadioGroup16")), QStringLiteral("0")); // no row: first choice
    EXPECT_EQ(form->controlValue(QStringLiteral("cost_rule")), QStringLiteral("0"));    // not a number
    EXPECT_EQ(form->controlValue(QStringLiteral("Rate_of_Point")), QStringLiteral("2.5"));
    EXPECT_EQ(form->controlValue(QStringLiteral("prod_managment")), QStringLiteral("1")); // seeded "否"

    // The department list opens on the first drop-down and offers the codes.
    auto* depart = form->findChild<ParamLookupBox*>(QStringLiteral("main_departid"));
    ASSERT_TRUE(depart);
    // Calls the drop-down handler directly, because that is what fills the list. findText gives -1
    // for a missing code, so the next check has to pass before the index is used.
    form->LookupBeforeDropDown(depart);
    EXPECT_GE(depart->findText(QStringLiteral("D9")), 0);
    depart->setCurrentIndex(depart->findText(QStringLiteral("D9")));

    form->findChild<QLineEdit*>(QStringLiteral("corp_title"))->setText(QStringLiteral("泰利沃's 商行"));
    // Position 0 is yes and 1 is no, the reverse of a usual flag. The save should therefore turn
    // menu item 14 on and item 11 off.
    form->findChild<ParamRadioGroup*>(QStringLiteral("prod_managment"))->setItemIndex(0); // 是
    form->findChild<ParamRadioGroup*>(QStringLiteral("fix_managment"))->setItemIndex(1);  // 否
    form->findChild<ParamRadioGroup*>(QStringLiteral("RadioGroup16"))->setItemIndex(2);
    rightstest::screenshot(form, QStringLiteral("settings-form"));
    // The page changes here serve the pictures only; the save below also stores settings from
    // pages that are not in front.
    form->pages->setCurrentIndex(4);
    rightstest::screenshot(form, QStringLiteral("settings-accounts"));
    form->pages->setCurrentIndex(1);
    rightstest::screenshot(form, QStringLiteral("settings-stock"));
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("資料異動完成..!,請登出系統重新進入.."));
        form->SBtnSave->click();
    }
    const QString value = QStringLiteral("SELECT PARAM_VALUE FROM PARAM_DEFINE WHERE PARAM_ID = ?");
    EXPECT_EQ(rowText(c(), value, {QStringLiteral("corp_title")}), QStringLiteral("泰利沃's 商行"));
    EXPECT_EQ(rowText(c(), value, {QStringLiteral("main_departid")}), QStringLiteral("D9"));
    EXPECT_EQ(rowText(c(), value, {QStringLiteral("Rate_of_Point")}), QStringLiteral("2.5")); // hidden page kept
    // The stored "x" was shown as the first choice, so saving the form replaces it with "0".
    EXPECT_EQ(rowText(c(), value, {QStringLiteral("cost_rule")}), QStringLiteral("0"));
    EXPECT_EQ(rowText(c(), value, {QStringLiteral("RadioGroup16")}), QString()); // still no row
    const QString menu = QStringLiteral("SELECT U_YN FROM SYS_MENU WHERE ITEM_NO = ?");
    // The form's save switches the menus too: item 14 follows prod_managment and item 11 follows
    // fix_managment.
    EXPECT_EQ(rowText(c(), menu, {14}), QStringLiteral("Y"));
    EXPECT_EQ(rowText(c(), menu, {11}), QStringLiteral("N"));
}

// The settings are saved only with the edit right of the settings menu item; browsing is not enough.
TEST_F(RightsWindows, SettingsAreSavedOnlyWithTheEditRight)
{
    open(QStringLiteral("param-right"), QStringLiteral("E100"), QStringLiteral("CLERK"));
    // Item 82 is the settings entry in the menu; the refusal message below starts with its number.
    c().exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE) "
                            "VALUES ('CLERK', 82, 0, 0, 0, 1)"));
    const QString value = QStringLiteral("SELECT PARAM_VALUE FROM PARAM_DEFINE WHERE PARAM_ID = 'corp_title'");
    // The value before the save is read rather than written out, so the check doesn't rely on the
    // seeded title.
    const QString before = rowText(c(), value);
    TFormParam form;
    form.show();
    form.findChild<QLineEdit*>(QStringLiteral("corp_title"))->setText(QStringLiteral("改過的抬頭"));
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("82功能權限不足..!"));
        form.SBtnSave->click();
        // Nothing pending means that the refusal message really appeared. Without this check a
        // save that silently did nothing would pass.
        EXPECT_EQ(script.pending(), 0);
    }
    EXPECT_EQ(rowText(c(), value), before);

    // The right is granted while the form stays open, and the next click succeeds. So the right
    // has to be read at each save, not once when the form opens, and the refused text has to stay
    // in the field.
    c().exec(QStringLiteral("UPDATE ORG_POWER SET S_EDIT = 1 WHERE ORG_ID = 'CLERK' AND ITEM_NO = 82"));
    {
        testsupport::DialogScript script;
        script.expectMessage(QStringLiteral("資料異動完成..!,請登出系統重新進入.."));
        form.SBtnSave->click();
    }
    EXPECT_EQ(rowText(c(), value), QStringLiteral("改過的抬頭"));
}

TEST_F(RightsWindows, PointsPageShowsWithItsMarker)
{
    open(QStringLiteral("param-points"));
    // The marker is created after open(), because a new session clears its program folder, and
    // before the form is built, so that the form finds it.
    QFile(session->dir() + QStringLiteral("/Venmarch.txt")).open(QIODevice::WriteOnly);
    TFormParam form;
    form.show();
    EXPECT_TRUE(form.pages->isPageVisible(form.pointsPage()));
    // The page is brought to the front so that its tab text can be read through the current index.
    form.pages->setCurrentWidget(form.pointsPage());
    EXPECT_EQ(form.pages->tabText(form.pages->currentIndex()), QStringLiteral("點數參數"));
}

} // namespace

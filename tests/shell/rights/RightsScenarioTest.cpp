// An administrator gives a new role two menu items and one report, and its user sees exactly that.
#include "RightsFixture.h"

#include "core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/widgets/StringGrid.h"
#include "shell/FrmOrgPower.h"
#include "shell/FrmOrgPowerReport.h"
#include "shell/LoginCheck.h"
#include "shell/SysMenu.h"
#include "shell/UserRoleRules.h"
#include "support/DialogScript.h"

#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace shell;

namespace {

// Checks one right of an item in an open matrix, as a click on its box does.
void grant(TFormOrgPower& form, int itemNo, int col)
{
    // The last column holds the item number, so the row is found by number and not by caption or
    // position. Row 0 is the header and group rows carry no item, so both are left out of the
    // search.
    widgets::StringGrid* grid = form.rightsGrid;
    const int last = grid->colCount() - 1;
    for (int r = 1; r < grid->rowCount(); ++r)
        if (!grid->isGroupRow(r) && grid->cells(last, r) == QString::number(itemNo)) {
            // The model doesn't count the header row, so grid row r is model row r - 1.
            grid->model()->setData(grid->model()->index(r - 1, col), Qt::Checked, Qt::CheckStateRole);
            return;
        }
    // FAIL returns without a value, so this helper has to stay void.
    FAIL() << "item " << itemNo << " is not in the matrix";
}

template <class T> void grantAndSave(const QString& role, const std::vector<int>& items, int col)
{
    // T may be either matrix form. The role is filled in before show(), because showing the form
    // loads that role's rights.
    T form;
    form.Ed_Org_id->setText(role);
    form.show();
    for (int item : items)
        grant(form, item, col);
    // The expected message is registered before the click, since the box opens while click() is
    // still running.
    testsupport::DialogScript script;
    script.expectMessage(QStringLiteral("資料異動完成"));
    form.saveButton->click();
}

TEST(RightsScenario, ANewRoleSeesExactlyWhatItWasGiven)
{
    rightstest::ProgramSession admin(QStringLiteral("scenario"),
                                     rightstest::upgradedDatabase(QStringLiteral("scenario")));
    db::Connection& c = admin.connection();
    // The role starts without any rights rows, so whatever it sees later comes from the two saves
    // below.
    c.exec(QStringLiteral("INSERT INTO ORG_ITEM (ORG_ID, ORG_NAME) VALUES ('CLERK', '門市店員')"));

    grantAndSave<TFormOrgPower>(QStringLiteral("CLERK"), {80, 81}, 5); // 檢視
    // Picks the first enabled report under an enabled top item, the same condition the report
    // matrix uses for its rows, so grant can find it whatever the seeded menu contains.
    const int report = c.scalar(QStringLiteral("SELECT FIRST 1 R.ITEM_NO FROM REPORT_MENU R JOIN REPORT_MENU P "
                                               "ON P.ITEM_NO = R.PARENT_NO WHERE R.U_YN = 'Y' AND P.U_YN = 'Y' "
                                               "AND P.PARENT_NO = 0 ORDER BY P.ITEM_NO, R.ITEM_NO"))
                           .toInt();
    grantAndSave<TFormOrgPowerReport>(QStringLiteral("CLERK"), {report}, 2); // 預覽

    // The employee is tied to CLERK through ORG_ID; that is the role the login must return and the
    // menu is loaded for.
    c.exec(QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID, ORG_NAME, SEEK_COST, ACTIVE_YN) "
                          "VALUES ('E100', '陳小華', 'CLERK', '門市店員', 1, 'Y')"));
    ASSERT_TRUE(setEmployeePassword(c, QStringLiteral("E100"), QStringLiteral("pass-100")));

    const auto login = checkLogin(c, QStringLiteral("E100"), QStringLiteral("pass-100"));
    // The result is dereferenced below, so the test can't go on without a login.
    ASSERT_TRUE(login);
    EXPECT_EQ(login->orgId, QStringLiteral("CLERK"));
    EXPECT_FALSE(checkLogin(c, QStringLiteral("E100"), QStringLiteral("wrong")));

    QList<int> shown;
    for (const MenuGroupRow& group : loadMenu(c, QStringLiteral("E100"), login->orgId))
        for (const MenuItemRow& item : group.items)
            shown << item.itemNo;
    // The whole list is compared, so a menu item that was not granted fails the test just as a
    // missing one does.
    EXPECT_EQ(shown, (QList<int>{80, 81}));

    EXPECT_TRUE(
        core::GetOrgPowerReportState(c, QStringLiteral("CLERK"), QString::number(report), QStringLiteral("S_PREVIEW")));
    // Print was left unchecked for the same report, and insert for item 80 below: granting one
    // right must not bring its neighbours along.
    EXPECT_FALSE(
        core::GetOrgPowerReportState(c, QStringLiteral("CLERK"), QString::number(report), QStringLiteral("S_PRINT")));
    EXPECT_FALSE(core::GetOrgPowerState(c, QStringLiteral("CLERK"), QStringLiteral("80"), QStringLiteral("S_INSERT")));
}

} // namespace

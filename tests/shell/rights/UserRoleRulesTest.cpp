/*
 * Checks the rules for roles and users directly on a database, with no window involved. The
 * fixture opens a connection for each test and closes it afterwards; a test adds its rows with
 * plain SQL, calls the rule functions on that connection and reads the tables back. Lookups give
 * an empty result when nothing matches, which the tests use both before a row exists and after it
 * is deleted. The account rule and the message text need no database at all.
 */
#include "RightsFixture.h"

#include "core/PasswordHash.h"
#include "platform/db/Connection.h"
#include "shell/RightsMatrix.h"
#include "shell/UserRoleRules.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace shell;
using rightstest::rowText;

namespace {

class UserRoleRules : public testing::Test {
  protected:
    void SetUp() override
    {
        // The tests share one database name, so they count on getting it without the rows of the
        // test before; CLERK, for one, is inserted as a new role.
        c = std::make_unique<db::Connection>(
            testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("user-role-rules"))));
    }
    void TearDown() override { c->close(); }

    // The values are bound to the question marks in the SQL in their order.
    int count(const QString& sql, const QVariantList& values = {}) { return c->scalar(sql, values).toInt(); }

    std::unique_ptr<db::Connection> c;
};

TEST_F(UserRoleRules, DeletingARoleTakesItsRightsWithIt)
{
    c->exec(QStringLiteral("INSERT INTO ORG_ITEM (ORG_ID, ORG_NAME) VALUES ('CLERK', '店員')"));
    // KEEP is the control: it gets the same rights as CLERK, and a delete that was not limited to
    // one role would take its rows too.
    for (const char* role : {"CLERK", "KEEP"}) {
        c->exec(QStringLiteral("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_BROWSE) VALUES (?, 36, 1)"),
                {QString::fromLatin1(role)});
        c->exec(QStringLiteral("INSERT INTO ORG_POWER_REPORT (ORG_ID, ITEM_NO, S_PREVIEW) VALUES (?, 1001001, 1)"),
                {QString::fromLatin1(role)});
    }
    EXPECT_EQ(roleNameOf(*c, QStringLiteral("CLERK")), QStringLiteral("店員"));
    EXPECT_TRUE(roleHasRights(*c, QStringLiteral("CLERK")));

    deleteRole(*c, QStringLiteral("CLERK"));

    EXPECT_FALSE(roleNameOf(*c, QStringLiteral("CLERK")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORG_POWER WHERE ORG_ID = 'CLERK'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORG_POWER_REPORT WHERE ORG_ID = 'CLERK'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORG_POWER WHERE ORG_ID = 'KEEP' AND ITEM_NO = 36")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORG_POWER_REPORT WHERE ORG_ID = 'KEEP'")), 1);

    // The same code again starts without rights and may change its code.
    c->exec(QStringLiteral("INSERT INTO ORG_ITEM (ORG_ID, ORG_NAME) VALUES ('CLERK', '新店員')"));
    // Rights are found by role code alone, so rows left over from the deleted role would be
    // inherited by the new one.
    EXPECT_FALSE(roleHasRights(*c, QStringLiteral("CLERK")));
    const RightsMatrix fresh = loadRightsMatrix(*c, RightsKind::Function, QStringLiteral("CLERK"));
    // Without this check the loops below would pass on an empty matrix. The items are listed even
    // when the role has no rights rows, each with seven flags, all off.
    EXPECT_GT(fresh.itemCount(), 0);
    for (const auto& g : fresh.groups())
        for (const auto& item : g.items)
            EXPECT_EQ(item.rights, std::vector<bool>(7, false));
}

TEST_F(UserRoleRules, RoleAndUserReferences)
{
    c->exec(QStringLiteral("INSERT INTO ORG_ITEM (ORG_ID, ORG_NAME) VALUES ('SALES', '業務')"));
    EXPECT_FALSE(roleHolder(*c, QStringLiteral("SALES")));
    c->exec(
        QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID) VALUES ('E01', '王小明', 'SALES')"));
    EXPECT_EQ(roleHolder(*c, QStringLiteral("SALES")), QStringLiteral("E01"));
    EXPECT_EQ(employeeNameOf(*c, QStringLiteral("E01")), QStringLiteral("王小明"));
    EXPECT_FALSE(employeeNameOf(*c, QStringLiteral("e01"))); // ids are compared exactly
    EXPECT_EQ(codeTakenMessage(QStringLiteral("E01"), QStringLiteral("王小明")),
              QStringLiteral("E01代號已被◤王小明◢使用..!"));

    // A quote in a typed code is a value like any other.
    EXPECT_FALSE(roleNameOf(*c, QStringLiteral("O'NEIL")));

    EXPECT_FALSE(lastSaleOf(*c, QStringLiteral("E01")));
    // The highest number is inserted in the middle, so neither the first nor the last row added
    // would pass. The numbers are padded to one length, which makes 0010 sort after 0003 as text
    // as well.
    for (const char* bill : {"BC202401010002", "BC202401010010", "BC202401010003"})
        c->exec(
            QStringLiteral("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, FLAG, EMPLOYEE_ID) VALUES (?, '銷貨', 'E01')"),
            {QString::fromLatin1(bill)});
    const auto sale = lastSaleOf(*c, QStringLiteral("E01"));
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->billId, QStringLiteral("BC202401010010"));
    EXPECT_EQ(sale->flag, QStringLiteral("銷貨"));
}

TEST_F(UserRoleRules, TheAdministratorAccountIsProtected)
{
    // Letter case and a trailing blank do not matter, but the id has to match as a whole: SA1
    // merely starts with SA and is an ordinary account.
    for (const char* id : {"SA", "sa", "SA "})
        EXPECT_TRUE(isProtectedAccount(QString::fromLatin1(id))) << id;
    for (const char* id : {"admin", "SA1", "E5", ""})
        EXPECT_FALSE(isProtectedAccount(QString::fromLatin1(id))) << id;
}

TEST_F(UserRoleRules, PasswordsAreStoredAsHashes)
{
    c->exec(QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) VALUES ('E02', '李')"));
    // The quote and the # show that the password reaches the hash unchanged. True means a new
    // password was stored.
    EXPECT_TRUE(setEmployeePassword(*c, QStringLiteral("E02"), QStringLiteral("s3cret'#")));
    const QString stored = rowText(*c, QStringLiteral("SELECT PASS_WD FROM EMPLOYEE_SECRET WHERE EMPLOYEE_ID = 'E02'"));
    EXPECT_TRUE(core::isPasswordHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(core::verifyPassword(stored, QStringLiteral("s3cret'#")));

    // An empty box means "unchanged".
    EXPECT_FALSE(setEmployeePassword(*c, QStringLiteral("E02"), QString()));
    EXPECT_EQ(rowText(*c, QStringLiteral("SELECT PASS_WD FROM EMPLOYEE_SECRET WHERE EMPLOYEE_ID = 'E02'")), stored);

    deleteEmployee(*c, QStringLiteral("E02"));
    EXPECT_FALSE(employeeNameOf(*c, QStringLiteral("E02")));
}

} // namespace

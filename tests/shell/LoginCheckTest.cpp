// The employee check behind the log-in dialog.
#include "shell/LoginCheck.h"
#include "core/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class LoginCheck : public ::testing::Test {
  protected:
    void SetUp() override
    {
        conn = std::make_unique<db::Connection>(
            testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("login_check"))));
    }
    QString storedPassword(const QString& id)
    {
        return conn->scalar(QStringLiteral("SELECT PASS_WD FROM EMPLOYEE WHERE EMPLOYEE_ID = ?"), {id}).toString();
    }
    std::unique_ptr<db::Connection> conn;
};

TEST_F(LoginCheck, HashedPasswordOfTheAdministrator)
{
    const auto ok = shell::checkLogin(*conn, QStringLiteral("SA"), QString::fromLatin1(testsupport::kAdminPassword));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->orgId, QStringLiteral("ADMIN"));
    EXPECT_EQ(ok->seekCost, 1);
    EXPECT_FALSE(shell::checkLogin(*conn, QStringLiteral("SA"), QStringLiteral("wrong")));
    EXPECT_FALSE(shell::checkLogin(*conn, QStringLiteral("nobody"), QString::fromLatin1(testsupport::kAdminPassword)));
    // Quotes in the typed texts are data, not SQL.
    EXPECT_FALSE(shell::checkLogin(*conn, QStringLiteral("SA' OR '1'='1"), QStringLiteral("x' OR '1'='1")));
    EXPECT_FALSE(
        shell::checkLogin(*conn, QStringLiteral("SA"), QString::fromLatin1(testsupport::kAdminPassword) + ' '));
}

TEST_F(LoginCheck, PlainPasswordIsAcceptedOnceAndRewrittenAsAHash)
{
    conn->exec(QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID, SEEK_COST, PASS_WD) "
                              "VALUES ('E01', '王小明', 'SALES', 0, 'pw123')"));
    conn->exec(QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID, SEEK_COST, PASS_WD) "
                              "VALUES ('E02', '李大華', 'SALES', NULL, NULL)"));
    EXPECT_FALSE(shell::checkLogin(*conn, QStringLiteral("E01"), QStringLiteral("PW123")));
    EXPECT_EQ(storedPassword(QStringLiteral("E01")), QStringLiteral("pw123")); // a failure rewrites nothing

    const auto ok = shell::checkLogin(*conn, QStringLiteral("E01"), QStringLiteral("pw123"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->orgId, QStringLiteral("SALES"));
    EXPECT_EQ(ok->seekCost, 0);
    const QString stored = storedPassword(QStringLiteral("E01"));
    EXPECT_TRUE(core::isPasswordHash(stored));
    EXPECT_TRUE(core::verifyPassword(stored, QStringLiteral("pw123")));
    EXPECT_TRUE(shell::checkLogin(*conn, QStringLiteral("E01"), QStringLiteral("pw123"))); // now through the hash

    // A row without any password lets nobody in, not even with an empty one.
    EXPECT_FALSE(shell::checkLogin(*conn, QStringLiteral("E02"), QString()));
}

} // namespace

// The employee check behind the log-in dialog.
#include "shell/LoginCheck.h"
#include "core/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <iterator>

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

TEST_F(LoginCheck, AnEmptyPasswordNeverPasses)
{
    // A legacy row holding an empty text, and one holding the hash of an empty text.
    conn->exec(QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID, PASS_WD) "
                              "VALUES ('E03', '陳一', 'SALES', '')"));
    conn->exec(QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID, PASS_WD) "
                              "VALUES ('E04', '陳二', 'SALES', ?)"),
               {core::hashPassword(QString())});
    EXPECT_FALSE(shell::checkLogin(*conn, QStringLiteral("E03"), QString()));
    EXPECT_FALSE(shell::checkLogin(*conn, QStringLiteral("E04"), QString()));
    EXPECT_EQ(storedPassword(QStringLiteral("E03")), QString()); // nothing rewritten either
}

TEST(LoginDelay, NoneForTheFirstTwoFailuresThenDoublingToFiveMinutes)
{
    const int expected[] = {0, 0, 0, 5, 10, 20, 40, 80, 160, 300, 300, 300};
    for (int failures = 0; failures < int(std::size(expected)); ++failures)
        EXPECT_EQ(shell::loginDelayAfter(failures), expected[failures]) << failures;
    EXPECT_EQ(shell::loginDelayAfter(1000), 300);
}

TEST(LoginAttempts, FailuresSinceTheLastLogInWithinTheHourSlowThatUserDown)
{
    db::Connection c(testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("login_attempts"))));
    const QDateTime t0(QDate(2026, 3, 5), QTime(9, 0, 0));
    auto fail = [&](const char* user, int secondsAfterT0) {
        shell::recordLoginAttempt(c, QString::fromLatin1(user), QStringLiteral("10.0.0.5"), false,
                                  t0.addSecs(secondsAfterT0));
    };
    fail("SA", -7200); // more than an hour before: forgotten
    fail("SA", 0);
    fail("SA", 10);
    EXPECT_EQ(shell::loginWaitSeconds(c, QStringLiteral("SA"), t0.addSecs(11)), 0);
    fail("SA", 20);
    EXPECT_EQ(shell::loginWaitSeconds(c, QStringLiteral("SA"), t0.addSecs(21)), 4);
    EXPECT_EQ(shell::loginWaitSeconds(c, QStringLiteral("SA"), t0.addSecs(25)), 0);
    fail("SA", 25);
    EXPECT_EQ(shell::loginWaitSeconds(c, QStringLiteral("SA"), t0.addSecs(25)), 10);
    EXPECT_EQ(shell::loginWaitSeconds(c, QStringLiteral("E01"), t0.addSecs(25)), 0); // per user

    // A successful log-in starts the count afresh.
    shell::recordLoginAttempt(c, QStringLiteral("SA"), QStringLiteral("10.0.0.5"), true, t0.addSecs(40));
    fail("SA", 41);
    EXPECT_EQ(shell::loginWaitSeconds(c, QStringLiteral("SA"), t0.addSecs(41)), 0);

    // Every attempt is a row of its own, the typed id cut to the column.
    fail("ABCDEFGHIJKLMNOP", 50);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM LOGIN_STORY WHERE SYS_NO = ?"), {shell::kLoginFailedSysNo})
                  .toInt(),
              7);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT CR_HOST FROM LOGIN_STORY WHERE CR_USER = 'ABCDEFGHIJ'")).toString(),
              QStringLiteral("10.0.0.5"));
}

} // namespace

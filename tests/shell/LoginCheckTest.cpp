// The employee check behind the log-in dialog.
#include "shell/LoginCheck.h"
#include "core/PasswordHash.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QElapsedTimer>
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
        return conn->scalar(QStringLiteral("SELECT PASS_WD FROM EMPLOYEE_SECRET WHERE EMPLOYEE_ID = ?"), {id})
            .toString();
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

// New hashes use the lighter settings; one stored by an earlier version under heavier ones (64 MiB)
// still lets its owner in, checked under its own settings, and is left as it is.
TEST_F(LoginCheck, AHashStoredUnderOtherSettingsStillChecksUnderItsOwn)
{
    EXPECT_TRUE(core::hashPassword(QStringLiteral("pw")).startsWith(QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$")));
    const QString earlier = QStringLiteral(
        "$argon2id$v=19$m=65536,t=2,p=1$Nfiqq+28zHTuHsr3LF+8Zw$wYLFB0WK9kK+lQzJ8mGrbuJDET1xOa87fLybVVd9F0E");
    conn->exec(QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID, PASS_WD) "
                              "VALUES ('E05', '林三', 'SALES', ?)"),
               {earlier});
    EXPECT_FALSE(shell::checkLogin(*conn, QStringLiteral("E05"), QStringLiteral("old-pw")));
    EXPECT_TRUE(shell::checkLogin(*conn, QStringLiteral("E05"), QStringLiteral("old-pw 舊")));
    EXPECT_EQ(storedPassword(QStringLiteral("E05")), earlier);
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

// A database without the log-in procedures (made by an older version, not yet brought up to date)
// tells the clerk who can bring it up to date, not the server's words.
TEST_F(LoginCheck, ADatabaseWithoutTheLogInProceduresAsksForTheUpgrade)
{
    conn->exec(QStringLiteral("DROP PROCEDURE LOGIN_SETTINGS"));
    try {
        shell::checkLogin(*conn, QStringLiteral("SA"), QString::fromLatin1(testsupport::kAdminPassword));
        ADD_FAILURE() << "a log-in without its procedure went through";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("tallyvo u"))) << e.message().toStdString();
    }
}

TEST(PasswordProof, TheStoredSettingsAndSaltGiveTheStoredHashBackForTheRightPasswordOnly)
{
    for (const QString& password :
         {QStringLiteral("pw123"), QStringLiteral("密碼 with spaces "), QStringLiteral("x")}) {
        const QString stored = core::hashPassword(password);
        const QString settings = stored.left(stored.lastIndexOf(QLatin1Char('$')) + 1);
        EXPECT_EQ(core::passwordProof(settings, password), stored);
        EXPECT_NE(core::passwordProof(settings, password + 'x'), stored);
    }
    EXPECT_EQ(core::passwordProof(QStringLiteral("PLAIN"), QStringLiteral("pw")), QString());
    EXPECT_EQ(core::passwordProof(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2hvcnQ$"), QStringLiteral("pw")),
              QString()); // a salt of the wrong length
}

TEST(ConnectFailure, AWrongDatabasePasswordIsSaidInPlainWordsAndEveryFailureNamesTheDatabase)
{
    const struct {
        db::Error error;
        const char* says;
    } cases[] = {
        {db::Error(QStringLiteral("Your user name and password are not defined."), -902, 335544472),
         "資料庫使用者 TALLYVO_CLERK 的密碼不正確"},
        {db::Error(QStringLiteral("I/O error during open"), -902, 335544344), "I/O error during open"},
    };
    for (const auto& c : cases) {
        const QString text =
            shell::connectFailureText(c.error, QStringLiteral("TALLYVO_CLERK"), QStringLiteral("srv:/db/a.fdb"));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        EXPECT_FALSE(c.error.gdsCode() == 335544472 && text.contains(QLatin1String("not defined")));
        EXPECT_TRUE(text.endsWith(QStringLiteral("資料庫: srv:/db/a.fdb"))) << text.toStdString();
    }
}

TEST(LoginAttempts, FailuresSinceTheLastLogInWithinTheHourHoldThatUserBackBeforeAnyCheck)
{
    db::Connection c(testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("login_attempts"))));
    const QString sa = QString::fromLatin1(testsupport::kAdminPassword);
    auto failedAgo = [&](const char* user, int seconds) {
        c.exec(QStringLiteral("INSERT INTO LOGIN_STORY (CR_DATETIME, CR_USER, CR_HOST, SYS_NO) VALUES (?, ?, 'h', ?)"),
               {QDateTime::currentDateTime().addSecs(-seconds).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")),
                QString::fromLatin1(user), shell::kLoginFailedSysNo});
    };
    auto rows = [&](int sysNo) {
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM LOGIN_STORY WHERE SYS_NO = ?"), {sysNo}).toInt();
    };
    failedAgo("SA", 7200); // more than an hour before: forgotten
    failedAgo("SA", 30);
    failedAgo("SA", 20);
    // Two failures hold nobody back; the wrong password is the third, recorded with its host.
    // The hold counts from that failure, so a slow machine's hashing time comes off it.
    QElapsedTimer sinceThird;
    sinceThird.start();
    auto third = shell::attemptLogin(c, QStringLiteral("SA"), QStringLiteral("wrong"), QStringLiteral("10.0.0.5"));
    EXPECT_FALSE(third.user);
    EXPECT_EQ(third.waitSeconds, 0);
    EXPECT_EQ(rows(shell::kLoginFailedSysNo), 4);
    // Now even the right password waits about five seconds, and nothing is checked or recorded.
    const auto held = shell::attemptLogin(c, QStringLiteral("SA"), sa, QStringLiteral("10.0.0.5"));
    EXPECT_FALSE(held.user);
    EXPECT_GE(held.waitSeconds, 4 - static_cast<int>(sinceThird.elapsed() / 1000));
    EXPECT_LE(held.waitSeconds, 5);
    EXPECT_EQ(rows(shell::kLoginFailedSysNo), 4);
    EXPECT_TRUE(shell::checkLogin(c, QStringLiteral("E01"), QStringLiteral("x")) == std::nullopt); // per user
    EXPECT_EQ(shell::attemptLogin(c, QStringLiteral("E01"), QStringLiteral("x"), {}).waitSeconds, 0);

    // The delay doubles with each failure, up to five minutes, counted from the last.
    QElapsedTimer sinceLast;
    for (int i = 0; i < 10; ++i) {
        sinceLast.start();
        failedAgo("SA", 0);
    }
    const int longest = shell::attemptLogin(c, QStringLiteral("SA"), sa, {}).waitSeconds;
    EXPECT_GE(longest, 298 - static_cast<int>(sinceLast.elapsed() / 1000));
    EXPECT_LE(longest, 300);

    // A successful log-in starts the count afresh; the host column holds the host given.
    c.exec(QStringLiteral("DELETE FROM LOGIN_STORY WHERE CR_USER = 'SA'"));
    failedAgo("SA", 30);
    failedAgo("SA", 20);
    ASSERT_TRUE(shell::attemptLogin(c, QStringLiteral("SA"), sa, QStringLiteral("10.0.0.7")).user);
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT CR_HOST FROM LOGIN_STORY WHERE SYS_NO = ?"), {shell::kLoginSucceededSysNo})
            .toString(),
        QStringLiteral("10.0.0.7"));
    failedAgo("SA", -1);
    failedAgo("SA", -2);
    EXPECT_EQ(shell::attemptLogin(c, QStringLiteral("SA"), QStringLiteral("wrong"), {}).waitSeconds, 0);

    // A typed id longer than the column is cut in its row.
    shell::checkLogin(c, QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral("x"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM LOGIN_STORY WHERE CR_USER = 'ABCDEFGHIJ'")).toInt(), 1);
}

// The clerks' database user, whose role reads no hash: the log-in still works, and it alone opens
// the employee's own password and, for an administrator, the rights.
TEST(LoginCheckOnTheServer, TheClerksUserLogsInAndChangesOnlyWhatItsLogInAllows)
{
    if (testsupport::serverHost().isEmpty())
        GTEST_SKIP() << "no test server";
    const QString path = testsupport::upgradedDatabase(QStringLiteral("login-clerks-user"));
    db::Connection owner(testsupport::serverParams(path));
    const QString password = testsupport::createServerUser(QStringLiteral("TALLYVO_L_CLERK"));
    owner.exec(QStringLiteral("GRANT TALLYVO_CLIENT TO USER TALLYVO_L_CLERK"));
    owner.exec(
        QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID) VALUES ('E10', 'clerk', 'CLERK')"));
    ASSERT_TRUE(core::setEmployeePassword(owner, QStringLiteral("E10"), QStringLiteral("e10-pass")));

    db::Params params = testsupport::serverParams(path, QStringLiteral("TALLYVO_L_CLERK"), password);
    params.setValue(QStringLiteral("RoleName"), QStringLiteral("TALLYVO_CLIENT"));
    db::Connection clerk(params);
    EXPECT_THROW(clerk.scalar(QStringLiteral("SELECT FIRST 1 PASS_WD FROM EMPLOYEE_SECRET")), db::Error);
    EXPECT_FALSE(shell::checkLogin(clerk, QStringLiteral("E10"), QStringLiteral("wrong")));
    const auto e10 = shell::checkLogin(clerk, QStringLiteral("E10"), QStringLiteral("e10-pass"));
    ASSERT_TRUE(e10);
    EXPECT_EQ(e10->orgId, QStringLiteral("CLERK"));
    EXPECT_TRUE(core::setEmployeePassword(clerk, QStringLiteral("E10"), QStringLiteral("e10-new")));
    EXPECT_THROW(core::setEmployeePassword(clerk, QStringLiteral("SA"), QStringLiteral("mine")), db::Error);
    EXPECT_THROW(clerk.exec(QStringLiteral("UPDATE ORG_POWER SET S_EDIT = 1 WHERE ORG_ID = 'ADMIN'")), db::Error);
    EXPECT_THROW(clerk.exec(QStringLiteral("UPDATE EMPLOYEE SET ORG_ID = 'ADMIN' WHERE EMPLOYEE_ID = 'E10'")),
                 db::Error);
    EXPECT_TRUE(core::hasEmployeePassword(clerk, QStringLiteral("SA")));

    // The administrator's log-in on the same connection may change the rights and the roles.
    ASSERT_TRUE(shell::checkLogin(clerk, QStringLiteral("SA"), QString::fromLatin1(testsupport::kAdminPassword)));
    EXPECT_EQ(clerk.exec(QStringLiteral("UPDATE ORG_POWER SET S_EDIT = 1 WHERE ORG_ID = 'ADMIN' AND ITEM_NO = 80")), 1);
    clerk.exec(QStringLiteral("UPDATE EMPLOYEE SET ORG_ID = 'SALES' WHERE EMPLOYEE_ID = 'E10'"));
    // A failed log-in ends the session it replaced.
    EXPECT_FALSE(shell::checkLogin(clerk, QStringLiteral("SA"), QStringLiteral("wrong")));
    EXPECT_THROW(clerk.exec(QStringLiteral("UPDATE ORG_POWER SET S_EDIT = 1 WHERE ORG_ID = 'ADMIN'")), db::Error);
    EXPECT_TRUE(shell::checkLogin(clerk, QStringLiteral("E10"), QStringLiteral("e10-new")));
    EXPECT_EQ(owner.scalar(QStringLiteral("SELECT ORG_ID FROM EMPLOYEE WHERE EMPLOYEE_ID = 'E10'")).toString(),
              QStringLiteral("SALES"));
}

} // namespace

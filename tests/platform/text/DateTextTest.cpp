/*
 * Checks how dates are formatted, parsed and shifted by days, and that the wall clock gives local
 * time. The fixture puts a fixed clock in place for each of its tests, so now() and today() have
 * known values. Its format table runs once in the ordinary locale and once under German settings,
 * with the same expectations, to show that the text does not follow the locale. The wall clock
 * test stands outside the fixture because it compares against the real time.
 */
#include "platform/text/DateText.h"
#include "LocaleGuard.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class DateText : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Single-digit parts and 45 milliseconds make the padding visible: "z" gives 45, "zzz"
        // gives 045.
        setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 45)); });
    }
    // The replaced clock outlives the fixture object, so it must be cleared here or later tests
    // would run at the fixed time.
    void TearDown() override { setClock({}); }

    void checkFormats()
    {
        const struct {
            const char* format;
            const char* want;
        } cases[] = {
            {"yyyy/mm/dd hh:nn:ss", "2024/03/05 07:08:09"},
            {"yymmdd-hhnnss zzz", "240305-070809 045"},
            {"yyyymmddhhnnsszz", "2024030507080945"}, // zz: at least two digits
            {"YYYYMMDDHHNNSSZZZ", "20240305070809045"},
            {"YYYYMMDD-XXXX", "20240305-XXXX"}, // other letters are literal
            {"YYYY/MM/DD", "2024/03/05"},       // "/" never becomes the locale's separator
            {"HH:NN", "07:08"},
            {"hhnnss", "070809"},
            {"yyyymmdd'mm'", "20240305mm"}, // quoted text is literal
            {"z", "45"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(formatDateTime(QString::fromLatin1(c.format), now()), QString::fromLatin1(c.want)) << c.format;
    }
};

TEST_F(DateText, FormatsTheClockWithTheProjectsTokens)
{
    checkFormats();
    EXPECT_EQ(dateToStr(today()), "2024/03/05");
}

TEST(WallClock, ShowsTheLocalTimeInAZoneFarFromUtc)
{
    // The zone is read when the offset is first asked; a run in UTC would not tell a missing offset.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Taipei");
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime wall = wallClock();
    const QDateTime after = QDateTime::currentDateTime();
    // The readings before and after bracket the wall clock's instant, so no tolerance is needed.
    EXPECT_LE(before.toMSecsSinceEpoch(), wall.toMSecsSinceEpoch());
    EXPECT_GE(after.toMSecsSinceEpoch(), wall.toMSecsSinceEpoch());
    EXPECT_EQ(wall.offsetFromUtc(), before.offsetFromUtc());
    EXPECT_LE(before.time(), wall.time()) << "the wall clock's own digits, not UTC's";
    EXPECT_EQ(wall.date(), before.date());
    // A null value means TZ was not set at all, so it is removed again rather than left empty.
    zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
}

TEST_F(DateText, SameTextUnderALocaleWithDotsForDates)
{
    // The guard must live until checkFormats() returns; its destructor puts the C locale back.
    GermanLocale german;
    if (!german.active())
        GTEST_SKIP() << "the German locale could not be built here";
    checkFormats();
}

TEST_F(DateText, ParsesFixedFormatAndRefusesTheRest)
{
    EXPECT_EQ(strToDate("2024/02/29"), QDate(2024, 2, 29));
    EXPECT_EQ(strToDate("2024/3/5"), QDate(2024, 3, 5));
    EXPECT_EQ(strToDateTime("2024/03/05 07:08:09"), QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    // The refused texts cover a day that does not exist, an edit mask left blank, nothing at all,
    // a wrong separator, a two-digit year and trailing characters.
    for (const char* bad : {"2024/02/30", "    /  /  ", "", "2024-03-05", "24/03/05", "2024/03/05x"}) {
        try {
            strToDate(QString::fromLatin1(bad));
            ADD_FAILURE() << bad << " was accepted";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("「%1」不是有效的日期..!").arg(QString::fromLatin1(bad)));
        }
    }
    EXPECT_THROW(strToDateTime("2024/03/05 25:00"), platform::Error);
    // Day arithmetic of the aging reports and the default date ranges.
    EXPECT_EQ(addDays("2024/03/05", -365), "2023/03/06");
    // 2024 has a 29 February, which is also why 365 days back from 5 March 2024 is 6 March 2023.
    EXPECT_EQ(addDays("2024/02/28", 1), "2024/02/29");
    EXPECT_LT(addDays("2024/03/05", -30), QStringLiteral("2024/03/05")) << "stored dates compare as text";
}

} // namespace

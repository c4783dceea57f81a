/*
 * Checks the formatting, rounding and reading of numbers as the forms use them. One table of cases
 * holds the expectations, and it runs both in the ordinary locale and under German settings, so a
 * decimal comma slipping into any result fails the second run. A separate test holds roundFixed()
 * to the value of formatFixed()'s digits read back, over chosen edge values and a large random
 * sample.
 */
#include "platform/text/NumberText.h"
#include "LocaleGuard.h"
#include "platform/Errors.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace platform;

namespace {

// The forms' amounts: display formats, the decimal-string rounding and the lenient readers.
// Each case says why its expectation is the right one.
void checkNumberTable()
{
    struct Case {
        QString got;
        const char* want;
        const char* why;
    };
    // The results are computed while this array is built, so it must not become static: the German
    // run would then compare the strings made by the first run.
    const Case cases[] = {
        {formatFloat("#,##0.00", 1234.5), "1,234.50", "grouping and forced decimals"},
        {formatFloat("#,##0", -1234.5), "-1,235", "half away from zero, sign before the digits"},
        {formatFloat("#,##0.00", 2.675), "2.67", "2.675 is stored as 2.67499999999999982"},
        {formatFloat("#,0.000", 1234.5), "1,234.500", "',' anywhere in the integer part groups"},
        {formatFloat("###.##", 0.5), ".5", "optional digits leave no leading zero"},
        {formatFloat("###.##", 0), "", "all digits optional: zero shows nothing"},
        {formatFloat("*****", 123), "*****", "no placeholder: the mask hides the value"},
        {formatFloat("#,##0.00", -0.001), "0.00", "a negative that rounds to zero has no sign"},
        {formatFloat("#,##0.00000", 1234567.123456), "1,234,567.12346", "five decimals"},
        {formatFloat("", 0.1 + 0.2), "0.3", "an empty format is FloatToStr"},
        {formatFloat("0.00%", 0.5), "0.50%", "literal after the number"},
        {floatToStr(0.1 + 0.2), "0.3", "15 significant digits"},
        {plainFloatToStr(1e15), "1000000000000000", "a box's number never takes the exponent form"},
        {plainFloatToStr(-1.5e20), "-150000000000000000000", ""},
        {plainFloatToStr(1.25e-7), "0.000000125", ""},
        {plainFloatToStr(1234.5), "1234.5", "inside the range as floatToStr"},
        {formatFixed(2.67501, 2), "2.68", "plain rounding up"},
        {formatFixed(1e-7, 2), "0.00", "tiny values"},
        {formatFixed(-0.5, 0), "-1", "half away from zero below zero"},
        {formatFixed(999.995, 2), "1000.00", "the carry adds a digit; 999.995 is stored above the half"},
        {format("%.0f", {2.5}), "3", "%.f rounds half away from zero, unlike printf"},
        {format("%.f", {2.5}), "3", "no precision digits means zero"},
        {format("%.2f", {1234.5}), "1234.50", "%f never groups"},
        {format("%.3d", {-1}), "-001", "precision counts digits after the sign"},
        {format("%.4d", {7}), "0007", ""},
        {format("%.8d", {123}), "00000123", ""},
        {format("%s-%5d|%-3s|", {"A", 42, "x"}), "A-   42|x  |", "strings, widths and left alignment"},
        {format("%n", {1234567.891}), "1,234,567.89", "%n groups"},
        {format("100%%", {}), "100%", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.want)) << c.why;

    // Ties go to the even neighbour, so 12.5 goes down and 7.5 goes up; 2.6 is no tie. This
    // differs from formatFixed(), which takes -0.5 to -1.
    EXPECT_EQ(roundHalfEven(12.5), 12);
    EXPECT_EQ(roundHalfEven(7.5), 8);
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(-2.5), -2);
    EXPECT_EQ(roundHalfEven(2.6), 3);

    // Amount rounding of the documents composes formatFixed with a small nudge (v + 0.00001).
    auto roundNum = [](double v, int n) { return strToFloatDef(formatFixed(v + 0.00001, n), 0); };
    // The nudge lifts values just under a half: 2.344999 becomes 2.345009 and rounds to 2.35,
    // where plain rounding gives 2.34.
    EXPECT_DOUBLE_EQ(roundNum(2.344999, 2), 2.35);
    EXPECT_DOUBLE_EQ(roundNum(12.5, 0), 13);
    // The nudge is added whatever the sign, so a negative half moves towards zero: -2.675 becomes
    // -2.67499 and gives -2.67, while 2.675 gives 2.68.
    EXPECT_DOUBLE_EQ(roundNum(-2.675, 2), -2.67);
    EXPECT_DOUBLE_EQ(roundNum(2.675, 2), 2.68);

    struct Read {
        const char* text;
        double floatWant;
        int intWant;
    };
    // Blanks around a number are accepted, blanks inside it are not. The integer reader falls back
    // to the default for a fraction, an exponent or a value beyond the int range, even where the
    // other reader succeeds. "1,5" is refused in the German run too.
    const Read reads[] = {
        {"1,5", 0, 0},      {" 12.5 ", 12.5, 0}, {"", 0, 0},     {"abc", 0, 0},  {"-7", -7, -7},
        {"+3", 3, 3},       {"1e3", 1000, 0},    {".5", 0.5, 0}, {"12 3", 0, 0}, {"99999999999", 99999999999.0, 0},
        {"\t42\n", 42, 42},
    };
    for (const Read& r : reads) {
        EXPECT_DOUBLE_EQ(strToFloatDef(QString::fromUtf8(r.text), 0), r.floatWant) << r.text;
        EXPECT_EQ(strToIntDef(QString::fromUtf8(r.text), 0), r.intWant) << r.text;
    }
    // With 0 as the default, a refused text looks the same as a zero that was read; a default of 1
    // tells them apart.
    EXPECT_EQ(strToIntDef("x", 1), 1) << "the caller's default";
    // A fractional argument for %d and a missing argument are errors, not something to convert or
    // leave blank.
    EXPECT_THROW(format("%d", {2.5}), platform::Error);
    EXPECT_THROW(format("%d %d", {1}), platform::Error);
}

TEST(NumberText, FormatsRoundsAndReads)
{
    checkNumberTable();
}

TEST(NumberText, RoundFixedIsItsDigitStringReadBack)
{
    // Bit for bit, sign of zero included: the number must be what the shown text reads back as.
    auto same = [](double v, int decimals) {
        const double want = formatFixed(v, decimals).toDouble();
        const double got = roundFixed(v, decimals);
        return std::bit_cast<quint64>(want) == std::bit_cast<quint64>(got);
    };
    // Some of these are exact halves in binary, such as 0.125, others only look like halves, such
    // as 2.675. 2147483.6475 to three places scales to 2147483647.5, just past the largest 32-bit
    // int.
    const double edges[] = {0.0,     -0.0,       0.5,     -0.5,    1.005,       2.675,       -2.675,       999.995,
                            0.125,   -0.125,     1e-7,    -1e-7,   0.004999999, 0.0049999,   2147483.6475, 21474836.475,
                            1e15,    123456.785, 1.0 / 3, 2.0 / 3, 0.1 + 0.2,   4.35,        -4.35,        1e-300,
                            -1e-300, 9.995,      0.045,   1.45,    1e11 + 0.5,  214748364.75};
    for (double v : edges)
        for (int d = 0; d <= 12; ++d)
            EXPECT_TRUE(same(v, d)) << v << " to " << d;

    // Amounts of every size, and halves met exactly or a hair off, where the two ways part if at all.
    std::mt19937_64 random(20261214);
    // The generator's seed is fixed, so a failing value comes up again on the next run. Mantissa
    // and exponent together reach magnitudes up to about 1e12.
    std::uniform_int_distribution<int> decimals(0, 6), exponent(-8, 11);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    for (int i = 0; i < 200000; ++i) {
        const int d = decimals(random);
        double v = mantissa(random) * std::pow(10.0, exponent(random));
        // For example 3.14159 to 2 places: 314.159 is cut to 314, and 314.5 / 100 gives 3.145.
        if (i % 3 == 0) // a half at the rounding place, then nudged by a few units in the last place
            v = (std::trunc(v * std::pow(10.0, d)) + 0.5) / std::pow(10.0, d);
        // Multiples of 6 are also multiples of 3, so this step starts from a half made above and
        // moves it to the neighbouring double, up and down in turn. The other multiples of 3 stay
        // as made.
        if (i % 6 == 0)
            v = std::nextafter(v, i % 12 == 0 ? 1e300 : -1e300);
        // ASSERT stops at the first mismatch instead of reporting up to 200000 of them.
        ASSERT_TRUE(same(v, d)) << v << " to " << d;
    }
}

TEST(NumberText, SameResultsUnderAGermanLocale)
{
    GermanLocale german;
    // active() looks at what snprintf really writes, so without a working decimal comma the test
    // is skipped rather than passing with nothing proved.
    if (!german.active())
        GTEST_SKIP() << "the German locale could not be built here";
    checkNumberTable();
    EXPECT_EQ(floatToStr(1234.5), "1234.5");
}

} // namespace

// The window-free checks and conversions: tables of cases, no database.
#include "core/ChineseConvert.h"
#include "core/Globals.h"
#include "core/HostInfo.h"
#include "core/NumberChecks.h"
#include "core/Rounding.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(RoundNum, RoundsTheDecimalFormHalfAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    const Case cases[] = {
        {2.675, 2, 2.68},                         // stored as 2.67499999...; the added 0.00001 lifts it over the half
        {2.674995, 2, 2.68},                      // within 0.00001 of the half step
        {0.125, 2, 0.13},     {-2.675, 2, -2.67}, // the added 0.00001 pulls negatives towards zero
        {1562.5, 0, 1563},    {-1562.5, 0, -1562}, {0.5, 0, 1},    {9.99995, 4, 10}, // carry through every kept digit
        {999.9999, 3, 1000},  {1.005, 2, 1.01},    {1.0049, 2, 1}, {123456.78949, 4, 123456.7895},
        {0.00004, 4, 0.0001}, {0, 0, 0},           {1e-9, 2, 0},   {12345678901.235, 2, 12345678901.24},
        {2.675, 5, 2.67501}, // counts above 4 round the same way
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(core::RoundNum(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
    EXPECT_DOUBLE_EQ(core::RoundNum(2.675, -1), 2.675);
}

TEST(RoundNum, RoundPriceFollowsThePriceDecimalsAtCallTime)
{
    core::iPrice_dot = 1;
    EXPECT_DOUBLE_EQ(core::RoundPrice(12.345), 12.3);
    core::iPrice_dot = 2;
    EXPECT_DOUBLE_EQ(core::RoundPrice(12.345), 12.35);
    core::iPrice_dot = 0;
}

TEST(NumberChecks, BusinessNumber)
{
    const std::pair<const char*, bool> cases[] = {
        {"10000009", true},  // sum 10
        {"40000075", true},  // only by the seventh-digit-7 alternative (sums 19 and 10)
        {"97531870", false}, // sums 43 and 34
        {"10000004", true},  // sum 5: valid under the rule in force since 2023
        {"04595257", true},  {"04595251", false},  {"00000000", false},
        {"", false},         {"1000000A", false}, // a letter is no digit, not -1
        {"1000009", false},  {"100000090", false}, {" 0000009", false},
    };
    for (const auto& [number, valid] : cases)
        EXPECT_EQ(core::CheckBANO(QString::fromLatin1(number)), valid) << number;
}

TEST(NumberChecks, IdentityCardNumber)
{
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"A123456789", true},
        {"a123456789", true}, // upper-cased first
        {"A123456788", false},
        {"F131104093", true},
        {"Z100000009", false},
        {"A12345678", false},
        {"1123456789", false},
        {"A12345678X", false},
    };
    for (const auto& [number, valid] : cases)
        EXPECT_EQ(core::CheckRocID(QString::fromLatin1(number)), valid) << number;
}

TEST(NumberChecks, InvoiceNumber)
{
    const std::pair<const char*, bool> cases[] = {
        {"", true},           {"AB56789012", true},  {"ab56789012", false},
        {"AB5678901", false}, {"A156789012", false}, {"AB5678901X", false},
    };
    for (const auto& [number, valid] : cases)
        EXPECT_EQ(core::InvoiceNumCheck(QString::fromLatin1(number)), valid) << number;
}

// The rule every money field of a finance form passes, by what the field stands for; the refusal
// names the field. Infinity, nan and figures beyond any firm's are refused whatever the kind.
TEST(NumberChecks, AmountsByKindOfField)
{
    using core::AmountKind;
    const QString inf = QStringLiteral("「金額」數值超出範圍..!");
    const QString negative = QStringLiteral("「金額」不可為負數..!");
    const QString notPositive = QStringLiteral("「金額」必須大於零..!");
    struct Case {
        AmountKind kind;
        double value;
        QString refusal; ///< empty: taken
    };
    const Case cases[] = {
        {AmountKind::Any, -5, {}},
        {AmountKind::Any, 0, {}},
        {AmountKind::Any, -999999999999.99, {}},
        {AmountKind::Any, 1e12, inf},
        {AmountKind::Any, -1e15, inf},
        {AmountKind::Any, std::numeric_limits<double>::quiet_NaN(), inf},
        {AmountKind::NotNegative, 0, {}},
        {AmountKind::NotNegative, -0.01, negative},
        {AmountKind::NotNegative, 1e308, inf},
        {AmountKind::Positive, 0.01, {}},
        {AmountKind::Positive, 0, notPositive},
        {AmountKind::Positive, -100, notPositive},
        {AmountKind::Positive, -std::numeric_limits<double>::infinity(), inf},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::amountRefusal({"AMT", QStringLiteral("金額"), c.kind}, c.value), c.refusal)
            << static_cast<int>(c.kind) << " " << c.value;
}

// A date is a real day "YYYY/MM/DD" of the years 1900 to 2999; a malformed one and one outside
// those years are told apart, each naming the box.
TEST(NumberChecks, DatesWithinTheYearsTheBooksTake)
{
    const QString malformed = QStringLiteral("「到期日」日期錯誤，請輸入 YYYY/MM/DD..!");
    const QString outside = QStringLiteral("「到期日」日期超出範圍(1900~2999)..!");
    const std::pair<const char*, QString> cases[] = {
        {"2026/12/15", {}},      {"1900/01/01", {}},      {"2999/12/31", {}},      {" 2026/12/15 ", {}},
        {"1899/12/31", outside}, {"3000/01/01", outside}, {"1026/12/15", outside}, {"2026/02/30", malformed},
        {"10261215", malformed}, {"2026/1/5", malformed}, {"", malformed},
    };
    for (const auto& [text, refusal] : cases)
        EXPECT_EQ(core::dateRefusal(QStringLiteral("到期日"), QString::fromLatin1(text)), refusal) << text;
    EXPECT_EQ(core::dateRefusal(QStringLiteral("到期日"), QString(), false), QString());
}

TEST(SplitParams, SplitsAtEveryAmpersand)
{
    QStringList list{QStringLiteral("old")};
    core::SplitParams(QStringLiteral("app=36<銷貨單據維護>&action=2&sourceid=BC201404210007"), &list);
    EXPECT_EQ(list, QStringList({QStringLiteral("app=36<銷貨單據維護>"), QStringLiteral("action=2"),
                                 QStringLiteral("sourceid=BC201404210007")}));
    core::SplitParams(QStringLiteral("app=36"), &list);
    EXPECT_EQ(list, QStringList{QStringLiteral("app=36")});
    core::SplitParams(QString(), &list);
    EXPECT_EQ(list, QStringList{QString()});
    core::SplitParams(QStringLiteral("a&"), nullptr); // no list: nothing happens
}

TEST(ChineseConvert, ConvertsCharacterByCharacterKeepingTheLength)
{
    const QString traditional = QStringLiteral("銷貨單據維護：請先按修改或新增程序，帳號或密碼錯誤！ABC 123");
    const QString simplified = core::Big2GB(traditional);
    EXPECT_EQ(simplified.size(), traditional.size());
    EXPECT_EQ(simplified, QStringLiteral("销货单据维护：请先按修改或新增程序，帐号或密码错误！ABC 123"));
    EXPECT_EQ(core::GB2Big(QStringLiteral("系统登入")), QStringLiteral("系統登入"));
    // A character outside the basic plane passes through untouched.
    const QString rare = QStringLiteral("𠀋臺");
    EXPECT_EQ(core::Big2GB(rare), QStringLiteral("𠀋台"));
}

TEST(HostInfo, AddressAndVersionTexts)
{
    const QStringList ip = core::LocalIP().split('.');
    ASSERT_EQ(ip.size(), 4);
    for (const QString& part : ip)
        EXPECT_TRUE(part.toInt() >= 0 && part.toInt() <= 255) << part.toStdString();
    EXPECT_EQ(core::GetExeVersion().split('.').size(), 4);
    EXPECT_EQ(core::GetVersionText(), QStringLiteral(" Ver ") + core::GetExeVersion());
}

} // namespace

TEST(ProgramTitle, NamesTheCompanyOnlyWhenThereIsOne)
{
    const QString kept = core::sCorp_title;
    core::sCorp_title = QStringLiteral("  ");
    EXPECT_EQ(core::programTitle(), QStringLiteral("Harrowby商用整合管理系統")); // a new database: no empty brackets
    core::sCorp_title = QStringLiteral("泰利沃商行");
    EXPECT_EQ(core::programTitle(), QStringLiteral("Harrowby商用整合管理系統[泰利沃商行]"));
    core::sCorp_title = kept;
}

/*
 * Validates what a clerk types before it is stored: Taiwanese business, identity and invoice
 * numbers, amounts and dates. The number checks answer true or false, while the two refusal
 * functions return a message for the user, an empty string meaning accepted. The functions share
 * no state and can be called in any order.
 */
#include "core/NumberChecks.h"

#include <QDate>
#include <cmath>

namespace core {

namespace {

// Accepts ASCII digits alone, since callers subtract '0' from each character. An empty view
// passes, so callers check the length first.
bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool CheckBANO(const QString& number)
{
    if (number.size() != 8 || !allDigits(number) || number == QLatin1String("00000000"))
        return false;
    static constexpr int weights[8] = {1, 2, 1, 2, 1, 2, 4, 1};
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
        // The largest product is 4 x 9 = 36, so tens plus units is its whole digit sum.
        const int p = weights[i] * (number[i].unicode() - '0');
        sum += p / 10 + p % 10;
    }
    // Since 2023 a sum divisible by 5 is valid; that includes every number of the older
    // divisible-by-10 rule. A seventh digit 7 gives 4 x 7 = 28, whose 2 + 8 = 10 may also count as 1.
    if (sum % 5 == 0)
        return true;
    // Counting that 10 as 1 lowers the sum by 9. 12345675 gives 1+4+3+8+5+3+10+5 = 39, which
    // fails, but 39 - 9 = 30 passes.
    return number[6] == QLatin1Char('7') && (sum - 9) % 5 == 0;
}

bool CheckRocID(const QString& number)
{
    if (number.isEmpty())
        return true;
    if (number.size() != 10)
        return false;
    const QString s = number.toUpper();
    const QChar first = s[0];
    if (first < QLatin1Char('A') || first > QLatin1Char('Z') || !allDigits(QStringView(s).mid(1)))
        return false;
    // Two-digit codes of the leading letter, A to Z.
    static constexpr int letterCode[26] = {10, 11, 12, 13, 14, 15, 16, 17, 34, 18, 19, 20, 21,
                                           22, 35, 23, 24, 25, 26, 27, 28, 29, 32, 30, 31, 33};
    const int x = letterCode[first.unicode() - 'A'];
    static constexpr int weights[9] = {8, 7, 6, 5, 4, 3, 2, 1, 1};
    // The letter's code adds its tens digit plus nine times its units digit. A123456789: A is 10,
    // giving 1 + 0; the digits add 129; 130 ends in 0, so it is valid.
    int sum = x / 10 + 9 * (x % 10);
    for (int i = 0; i < 9; ++i)
        sum += weights[i] * (s[i + 1].unicode() - '0');
    return sum % 10 == 0;
}

bool InvoiceNumCheck(const QString& number)
{
    if (number.isEmpty())
        return true;
    if (number.size() != 10)
        return false;
    for (int i = 0; i < 2; ++i)
        if (number[i] < QLatin1Char('A') || number[i] > QLatin1Char('Z'))
            return false;
    return allDigits(QStringView(number).mid(2));
}

QString amountRefusal(const AmountRule& rule, double value)
{
    // The limit itself is refused. This test comes first because NaN compares false with
    // everything and would pass the negative check below.
    if (!std::isfinite(value) || std::abs(value) >= kLargestAmount)
        return QStringLiteral("「%1」數值超出範圍..!").arg(rule.caption);
    if (rule.kind == AmountKind::NotNegative && value < 0)
        return QStringLiteral("「%1」不可為負數..!").arg(rule.caption);
    if (rule.kind == AmountKind::Positive && !(value > 0))
        return QStringLiteral("「%1」必須大於零..!").arg(rule.caption);
    return {};
}

QString dateRefusal(const QString& caption, const QString& text, bool required)
{
    const QString d = text.trimmed();
    if (d.isEmpty() && !required)
        return {};
    const QDate date = QDate::fromString(d, QStringLiteral("yyyy/MM/dd"));
    // A blank required date also ends here. 2023/02/29 is refused as no real day, 1899/12/31 only
    // by the year check below.
    if (d.size() != 10 || !date.isValid())
        return QStringLiteral("「%1」日期錯誤，請輸入 YYYY/MM/DD..!").arg(caption);
    if (date.year() < 1900 || date.year() > 2999)
        return QStringLiteral("「%1」日期超出範圍(1900~2999)..!").arg(caption);
    return {};
}

void SplitParams(const QString& params, QStringList* list)
{
    if (!list)
        return;
    *list = params.split(QLatin1Char('&'));
}

} // namespace core

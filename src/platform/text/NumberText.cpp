/*
 * Turns numbers into text and back without consulting the locale. Fixed-point output, formatFloat
 * and the careful path of roundFixed all start from fixedDigits, so they round alike; floatToStr
 * and plainFloatToStr go through toDecimal with fewer digits instead. The tryStrTo functions write
 * their output only on success, and the Def functions wrap them with a fallback. format reads its
 * specifiers, checks each argument's type and builds on formatFixed, floatToStr and grouped.
 */
#include "platform/text/NumberText.h"

#include "platform/Errors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace platform {

namespace {

/// value = sign * d.ddd… * 10^exponent, with `significant` correctly rounded digits.
struct Decimal {
    bool negative = false;
    QByteArray digits;
    int exponent = 0;
};

// Needs a finite value and at least two significant digits, since a point is removed below. With
// 15 digits, 1234.5 is printed as "1.23450000000000e+03" and becomes digits "123450000000000" with
// exponent 3.
Decimal toDecimal(double value, int significant)
{
    char buf[64];
    // to_chars never looks at the locale, unlike printf.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, significant - 1);
    QByteArray s(buf, int(r.ptr - buf));
    Decimal d;
    if (s.startsWith('-')) {
        d.negative = true;
        s.remove(0, 1);
    }
    const int e = int(s.indexOf('e'));
    d.exponent = s.mid(e + 1).toInt();
    d.digits = s.left(e);
    d.digits.remove(1, 1); // the decimal point
    return d;
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

/// |value| in fixed notation as a digit string without the point: its 18 correctly rounded
/// significant digits, then half away from zero at `decimals` places. digits[0, point) is the
/// integer part without leading zeros (at least one digit), digits[point, size) the decimals.
struct FixedDigits {
    // The widest: 309 integer digits of the largest double, or 324 leading zeros of the smallest.
    std::array<char, 400> digits;
    int point = 0;
    int size = 0;
    bool negative = false;
};

// Needs a finite value and decimals of zero or more. Rounding works on the digit string, not on
// the typed decimal: 1.005 is stored slightly low and prints as 1.00499999999999989, so two
// decimals give 1.00 and not 1.01.
FixedDigits fixedDigits(double value, int decimals)
{
    FixedDigits f;
    char sci[40];
    // to_chars never looks at the locale, unlike printf.
    const char* end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 17).ptr;
    const char* p = sci;
    if (*p == '-') {
        f.negative = true;
        ++p;
    }
    const char* e = std::find(p, end, 'e');
    int exponent = 0;
    // from_chars does not accept a leading "+", so it is skipped; a "-" is left for it to read.
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
    char* s = f.digits.data();
    int n = 0;
    int point = exponent + 1; // digits before the decimal point
    // A value below 1 gets its leading zeros written out: 0.05 has exponent -2, so point is -1,
    // two zeros are written, and with point set to 1 the digits read 0.05.
    if (point <= 0) {
        std::fill_n(s, 1 - point, '0');
        n = 1 - point;
        point = 1;
    }
    for (const char* d = p; d < e; ++d)
        if (*d != '.')
            s[n++] = *d;
    // Index of the first digit to drop, which alone decides the rounding.
    const int cut = point + decimals;
    if (cut < n) {
        const bool up = s[cut] >= '5';
        n = cut;
        if (up) {
            // The carry runs left through the nines and turns them into zeros.
            int i = n - 1;
            while (i >= 0 && s[i] == '9')
                s[i--] = '0';
            if (i >= 0) {
                ++s[i];
            } else {
                // All kept digits were nines, so the number grows by one integer digit: 9.99 at
                // one decimal keeps "99", becomes "00", then "100" with point 2, which is 10.0.
                std::memmove(s + 1, s, size_t(n));
                s[0] = '1';
                ++n;
                ++point;
            }
        }
    } else {
        // Fewer digits than asked for: the missing decimals are filled with zeros.
        std::fill(s + n, s + cut, '0');
        n = cut;
    }
    int lead = 0;
    while (lead < point - 1 && s[lead] == '0')
        ++lead;
    if (lead > 0) {
        std::memmove(s, s + lead, size_t(n - lead));
        n -= lead;
        point -= lead;
    }
    f.point = point;
    f.size = n;
    return f;
}

/// formatFixed's text into `out` (at least 402 chars); returns its length.
int fixedText(double value, int decimals, char* out)
{
    const FixedDigits f = fixedDigits(value, decimals);
    const char* s = f.digits.data();
    int n = 0;
    // A negative value that rounds to zero has no sign.
    if (f.negative && std::any_of(s, s + f.size, [](char c) { return c != '0'; }))
        out[n++] = '-';
    std::memcpy(out + n, s, size_t(f.point));
    n += f.point;
    if (decimals > 0) {
        out[n++] = '.';
        std::memcpy(out + n, s + f.point, size_t(f.size - f.point));
        n += f.size - f.point;
    }
    return n;
}

/// Integer and fraction digits of |value| rounded half away from zero to `decimals` places.
void fixedParts(double value, int decimals, QByteArray& intPart, QByteArray& fracPart, bool& negative)
{
    // Here the sign is reported even for a value that rounds to zero; the caller has to check for
    // that itself.
    const FixedDigits f = fixedDigits(value, decimals);
    negative = f.negative;
    intPart = QByteArray(f.digits.data(), f.point);
    fracPart = QByteArray(f.digits.data() + f.point, f.size - f.point);
}

bool allZero(const QByteArray& a, const QByteArray& b)
{
    for (char c : a)
        if (c != '0')
            return false;
    for (char c : b)
        if (c != '0')
            return false;
    return true;
}

QByteArray grouped(const QByteArray& digits)
{
    QByteArray out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes before each digit that has a multiple of three digits left, counting
        // itself: "1234567" gives "1,234,567". The test i > 0 prevents a leading comma in
        // "123456".
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

QByteArray trimmedLatin1(const QString& text, bool& ok)
{
    // Delphi's Trim: everything up to the space is blank.
    int b = 0, e = int(text.size());
    while (b < e && text[b].unicode() <= ' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= ' ')
        --e;
    // Only a non-ASCII character clears `ok`. A blank text returns empty with `ok` still true, so
    // callers test both.
    ok = true;
    QByteArray out;
    out.reserve(e - b);
    for (int i = b; i < e; ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7f) {
            ok = false;
            return {};
        }
        out += char(c);
    }
    return out;
}

// Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as "0.3". With exponentForm
// false, the value is written out in full whatever its size.
QString shortestText(double value, bool exponentForm)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // Handled apart so that negative zero also prints without a sign.
    if (value == 0)
        return QStringLiteral("0");
    Decimal d = toDecimal(value, 15);
    QByteArray& digits = d.digits;
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    const int exponent = d.exponent;
    QByteArray out;
    // Plain notation covers exponents -5 to 14: 0.00001 stays as it is and 0.000001 becomes
    // "1E-6", while 1e14 is written out and 1e15 becomes "1E15".
    if (!exponentForm || (exponent >= -5 && exponent < 15)) {
        // The three cases place the point before, after or within the digits: 0.00125 has digits
        // "125" and exponent -3, giving "0." + "00" + "125"; 1200 has "12" and exponent 3, so two
        // zeros are appended.
        if (exponent < 0)
            out = "0." + QByteArray(-exponent - 1, '0') + digits;
        else if (digits.size() <= exponent + 1)
            out = digits + QByteArray(exponent + 1 - int(digits.size()), '0');
        else
            out = digits.left(exponent + 1) + '.' + digits.mid(exponent + 1);
    } else {
        out = digits.left(1);
        if (digits.size() > 1)
            out += '.' + digits.mid(1);
        out += 'E' + QByteArray::number(exponent);
    }
    if (d.negative)
        out.prepend('-');
    return QString::fromLatin1(out);
}

} // namespace

QString floatToStr(double value)
{
    return shortestText(value, true);
}

QString plainFloatToStr(double value)
{
    return shortestText(value, false);
}

QString formatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    char out[410];
    // The clamp bounds the length: at most 309 integer digits, 30 decimals, a point and a sign,
    // which fits the buffer.
    return QString::fromLatin1(out, fixedText(value, std::clamp(decimals, 0, 30), out));
}

double roundFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // Amounts are rounded at every line and total: where the scaled value is plainly off the half,
    // its digit string would round the same way, and an integer over an exact power of ten is the
    // double nearest that decimal, as reading it back gives. Near the half, or beyond what a double
    // scales exactly enough, the digit string decides.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
    if (decimals >= 0 && decimals < int(std::size(kPow10))) {
        const double scaled = std::fabs(value) * kPow10[decimals];
        if (scaled < 2147483648.0) {
            const double whole = std::floor(scaled);
            const double fraction = scaled - whole;
            // 2.344 at two decimals scales to about 234.4, plainly off the half, and gives 2.34 at
            // once. 1.005 scales to just under 100.5, too close to call, and goes on to the digit
            // string.
            if (std::fabs(fraction - 0.5) > 1e-6) {
                const double units = fraction > 0.5 ? whole + 1 : whole;
                if (units == 0)
                    return 0.0; // no negative zero, as the text has no sign
                const double r = units / kPow10[decimals];
                return value < 0 ? -r : r;
            }
        }
    }
    // Reading back formatFixed's own text makes the result agree with what is printed. from_chars
    // picks the double nearest to that text.
    char out[410];
    const int n = fixedText(value, std::clamp(decimals, 0, 30), out);
    double v = 0;
    std::from_chars(out, out + n, v);
    return v;
}

// Placeholders set the digit counts: "#,##0.00" needs at least one integer digit and exactly two
// decimals and groups by thousands, so 1234.5 gives "1,234.50" and 0.5 gives "0.50".
QString formatFloat(const QString& format, double value)
{
    if (format.isEmpty())
        return floatToStr(value);
    if (!std::isfinite(value))
        return nonFinite(value);

    // One pass over the format: literals before the number, the number's placeholders, literals after.
    QString prefix, suffix;
    bool seenPlaceholder = false, seenPoint = false, grouping = false;
    int intPlaceholders = 0, minInt = 0, fracPlaceholders = 0, minFrac = 0;
    bool zeroSeen = false;
    QString pendingLiteral; // literal text after the last placeholder seen so far
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == '"' || c == '\'') {
            const int end = int(format.indexOf(c, i + 1));
            const QString lit = format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            (seenPlaceholder ? pendingLiteral : prefix) += lit;
            i = end < 0 ? int(format.size()) : end;
        } else if (c == '0' || c == '#') {
            seenPlaceholder = true;
            pendingLiteral.clear(); // literals inside the number are not placed
            if (seenPoint) {
                ++fracPlaceholders;
                // The last "0" after the point sets the minimum decimals: "0.0#" keeps at least
                // one and "0.#0" keeps two.
                if (c == '0')
                    minFrac = fracPlaceholders;
            } else {
                ++intPlaceholders;
                if (c == '0')
                    zeroSeen = true;
                // From the first "0" on, each integer placeholder demands a digit, even a "#".
                if (zeroSeen)
                    ++minInt;
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (c == ',' && !seenPoint) {
            grouping = true;
        } else {
            (seenPlaceholder ? pendingLiteral : prefix) += c;
        }
    }
    if (!seenPlaceholder)
        return prefix; // "*****" hides every value
    suffix = pendingLiteral;

    QByteArray intPart, fracPart;
    bool negative = false;
    fixedParts(value, fracPlaceholders, intPart, fracPart, negative);
    // Tested before the digits are trimmed below, and used to drop the sign of a value that rounds
    // to zero.
    const bool zero = allZero(intPart, fracPart);
    // Only decimals asked for by "#" may vanish: 1.5 in "0.0#" starts as "50" and ends as "5".
    while (fracPart.size() > minFrac && fracPart.endsWith('0'))
        fracPart.chop(1);
    // A lone zero is shown only if a "0" placeholder asks for it, so 0.5 in "#.##" is ".5" and 0
    // in "#" is an empty text.
    if (intPart == "0")
        intPart.clear();
    // Padding comes before grouping, so that added zeros are grouped too: 5 in "0,000" gives
    // "0,005".
    if (intPart.size() < minInt)
        intPart.prepend(QByteArray(minInt - int(intPart.size()), '0'));
    if (grouping)
        intPart = grouped(intPart);
    QByteArray number = intPart;
    if (!fracPart.isEmpty())
        number += '.' + fracPart;
    QString out = prefix + QString::fromLatin1(number) + suffix;
    // The sign goes before the literal prefix: -5 in "$0.00" is "-$5.00".
    if (negative && !zero)
        out.prepend('-');
    return out;
}

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4,
// unlike formatFixed. The value must be finite and fit a qint64.
qint64 roundHalfEven(double value)
{
    return qint64(std::nearbyint(value));
}

bool tryStrToInt64(const QString& text, qint64& out)
{
    bool ok = false;
    QByteArray s = trimmedLatin1(text, ok);
    if (!ok || s.isEmpty())
        return false;
    // from_chars takes "-" but not "+", so one plus is removed here.
    if (s.startsWith('+'))
        s.remove(0, 1);
    if (s.isEmpty() || s.startsWith('+') || (s.startsWith('-') && s.size() == 1))
        return false;
    qint64 v = 0;
    const auto r = std::from_chars(s.constData(), s.constData() + s.size(), v, 10);
    // A number out of range sets the error code, and a text such as "12a" stops short of the end;
    // both are refused.
    if (r.ec != std::errc() || r.ptr != s.constData() + s.size())
        return false;
    out = v;
    return true;
}

qint64 strToInt64Def(const QString& text, qint64 fallback)
{
    qint64 v = 0;
    return tryStrToInt64(text, v) ? v : fallback;
}

int strToIntDef(const QString& text, int fallback)
{
    qint64 v = 0;
    // The range is checked on the 64-bit value, so 2147483648 gives the fallback instead of
    // wrapping.
    if (!tryStrToInt64(text, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return fallback;
    return int(v);
}

bool tryStrToFloat(const QString& text, double& out)
{
    bool ok = false;
    QByteArray s = trimmedLatin1(text, ok);
    if (!ok || s.isEmpty())
        return false;
    // sign, digits with at most one ".", at least one digit, optional exponent
    int i = 0;
    const int n = int(s.size());
    if (s[i] == '+' || s[i] == '-')
        ++i;
    int digits = 0;
    while (i < n && std::isdigit(uchar(s[i]))) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && std::isdigit(uchar(s[i]))) {
            ++i;
            ++digits;
        }
    }
    // The digits on both sides of the point count together, so "5." and ".5" pass and "." alone
    // fails.
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        int expDigits = 0;
        while (i < n && std::isdigit(uchar(s[i]))) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    if (s.startsWith('+'))
        s.remove(0, 1);
    double v = 0;
    const auto r = std::from_chars(s.constData(), s.constData() + s.size(), v);
    // A number too large for a double, such as "1e400", is refused and not returned as infinity.
    if (r.ec != std::errc() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

double strToFloatDef(const QString& text, double fallback)
{
    double v = 0;
    return tryStrToFloat(text, v) ? v : fallback;
}

namespace {

[[noreturn]] void badFormat(const QString& format)
{
    throw Error(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

bool integerArgument(const QVariant& v, qint64& out)
{
    if (!isIntegerValue(v))
        return false;
    out = v.toLongLong();
    return true;
}

// Integers are widened, so "%f" accepts 3 and prints "3.00". Text is not converted, even if it
// looks like a number.
bool floatArgument(const QVariant& v, double& out)
{
    qint64 i = 0;
    if (integerArgument(v, i)) {
        out = double(i);
        return true;
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        out = v.toDouble();
        return true;
    }
    return false;
}

} // namespace

bool isIntegerValue(const QVariant& value)
{
    // Only these types count as integers; a bool is not among them, so format refuses it for "%d".
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

QString format(const QString& fmt, const QVariantList& args)
{
    QString out;
    int next = 0;
    const int n = int(fmt.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < n && fmt[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        int j = i + 1;
        bool left = false;
        if (j < n && fmt[j] == '-') {
            left = true;
            ++j;
        }
        int width = -1;
        while (j < n && fmt[j].isDigit()) {
            width = std::max(width, 0) * 10 + fmt[j].digitValue();
            ++j;
        }
        int precision = -1;
        if (j < n && fmt[j] == '.') {
            ++j;
            precision = 0; // "%.f" is zero decimals
            while (j < n && fmt[j].isDigit()) {
                precision = precision * 10 + fmt[j].digitValue();
                ++j;
            }
        }
        // A format that ends inside a specifier and a missing argument both throw here, before
        // either is accessed.
        if (j >= n || next >= args.size())
            badFormat(fmt);
        const QVariant& arg = args[next++];
        const char type = char(fmt[j].toLower().unicode());
        QString piece;
        switch (type) {
        case 'd':
        case 'u': {
            qint64 v = 0;
            if (!integerArgument(arg, v))
                badFormat(fmt);
            // Negating as unsigned yields the magnitude even of the smallest qint64, whose
            // positive value has no signed form.
            QString digits = QString::number(v < 0 ? -(quint64)v : (quint64)v);
            if (precision > digits.size())
                digits.prepend(QString(precision - digits.size(), '0'));
            // The sign is added after zero padding, so -7 in "%.3d" is "-007".
            piece = v < 0 ? '-' + digits : digits;
            break;
        }
        case 'x': {
            qint64 v = 0;
            if (!integerArgument(arg, v))
                badFormat(fmt);
            // A negative number shows its 64-bit two's complement: -1 gives sixteen F digits.
            piece = QString::number(quint64(v), 16).toUpper();
            if (precision > piece.size())
                piece.prepend(QString(precision - piece.size(), '0'));
            break;
        }
        case 'f':
        case 'n': {
            double v = 0;
            if (!floatArgument(arg, v))
                badFormat(fmt);
            piece = formatFixed(v, precision < 0 ? 2 : precision);
            if (type == 'n') {
                // The sign is set aside before grouping; counted as a digit, it would turn
                // "-123456" into "-,123,456".
                const bool neg = piece.startsWith('-');
                QString body = neg ? piece.mid(1) : piece;
                const int point = int(body.indexOf('.'));
                const QString intPart = point < 0 ? body : body.left(point);
                body = QString::fromLatin1(grouped(intPart.toLatin1())) + (point < 0 ? QString() : body.mid(point));
                piece = neg ? '-' + body : body;
            }
            break;
        }
        case 'g': {
            double v = 0;
            if (!floatArgument(arg, v))
                badFormat(fmt);
            piece = floatToStr(v);
            break;
        }
        case 's':
            if (!arg.canConvert<QString>())
                badFormat(fmt);
            piece = arg.toString();
            // For text the precision is a maximum, counted in UTF-16 units: "%.3s" turns "abcdef"
            // into "abc".
            if (precision >= 0)
                piece.truncate(precision);
            break;
        default:
            badFormat(fmt);
        }
        // The width only pads; a longer piece is kept whole.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
        // Leaves `i` on the type letter, which the loop's own step then passes.
        i = j;
    }
    return out;
}

} // namespace platform

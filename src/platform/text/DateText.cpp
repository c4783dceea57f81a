/*
 * Formats, parses and checks dates and times with fixed "/" and ":" separators. The parsers share
 * a cursor: readNumber and parseDate move the index past what they accept, and the caller decides
 * whether anything may follow. Failed parses end in a platform Error carrying the text. The
 * current time comes from a replaceable hook for now and today, while wallClock reads the system
 * directly.
 */
#include "platform/text/DateText.h"

#include <QRegularExpression>
#include <limits>

#include "platform/Errors.h"

namespace platform {

namespace {

// A function-local static is built on first use, so the hook exists even for a call made during
// static initialisation.
std::function<QDateTime()>& clockHook()
{
    static std::function<QDateTime()> hook;
    return hook;
}

// Pads on the left with zeros; a number that already has more digits is kept whole, so 123 at 1
// digit stays "123".
QString padded(int value, int digits)
{
    return QString::number(value).rightJustified(digits, '0');
}

int countRun(const QString& s, int i, char16_t lower)
{
    int n = 0;
    while (i + n < s.size() && s[i + n].toLower().unicode() == lower)
        ++n;
    return n;
}

// Takes ASCII digits only and stops after maxDigits, leaving further digits for the caller to
// reject. `out` is written even when too few digits were found.
bool readNumber(const QString& s, int& i, int minDigits, int maxDigits, int& out)
{
    int n = 0, v = 0;
    while (i < s.size() && n < maxDigits && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
        v = v * 10 + (s[i].unicode() - '0');
        ++i;
        ++n;
    }
    out = v;
    return n >= minDigits;
}

// Leaves `i` just past the day, so that strToDateTime can go on with the time. The final isValid
// refuses days such as 2026/2/30.
bool parseDate(const QString& s, int& i, QDate& out)
{
    int y = 0, m = 0, d = 0;
    if (!readNumber(s, i, 4, 4, y) || i >= s.size() || s[i] != '/')
        return false;
    ++i;
    if (!readNumber(s, i, 1, 2, m) || i >= s.size() || s[i] != '/')
        return false;
    ++i;
    if (!readNumber(s, i, 1, 2, d))
        return false;
    out = QDate(y, m, d);
    return out.isValid();
}

} // namespace

QDateTime now()
{
    const auto& hook = clockHook();
    return hook ? hook() : QDateTime::currentDateTime();
}

QDateTime wallClock()
{
    // The local time asks the system's zone file at each call. A zone changes its offset only at
    // the start of a minute, so the offset is asked once a minute.
    struct Offset {
        qint64 minute = std::numeric_limits<qint64>::min();
        int seconds = 0;
    };
    // Each thread keeps its own cached offset, so no lock is needed. The starting minute matches
    // no real time, which forces a lookup on the first call.
    static thread_local Offset offset;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Rounds down for times before 1970 too: -1 ms gives (-1 - 59999) / 60000 = -1, where plain
    // division would put it in minute 0.
    const qint64 minute = ms >= 0 ? ms / 60000 : (ms - 59999) / 60000;
    if (minute != offset.minute) {
        offset.minute = minute;
        offset.seconds = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset.seconds);
}

QDate today()
{
    return now().date();
}

void setClock(std::function<QDateTime()> clock)
{
    clockHook() = std::move(clock);
}

// Tokens are taken greedily from the left, and a lone y, m, d, h, n or s is literal text. Month is
// always m and minute always n, so "hh:mm" would print the month after the hour.
QString formatDateTime(const QString& format, const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    const int n = int(format.size());
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        const char16_t l = c.toLower().unicode();
        // Quoted text is copied without its quotes; with no closing quote, the rest of the format
        // is literal.
        if (c == '"' || c == '\'') {
            const int end = int(format.indexOf(c, i + 1));
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        const int run = countRun(format, i, l);
        if (l == 'y' && run >= 4) {
            out += padded(d.year(), 4);
            i += 4;
        } else if (l == 'y' && run >= 2) {
            out += padded(d.year() % 100, 2);
            i += 2;
        } else if (l == 'm' && run >= 2) {
            out += padded(d.month(), 2);
            i += 2;
        } else if (l == 'd' && run >= 2) {
            out += padded(d.day(), 2);
            i += 2;
        } else if (l == 'h' && run >= 2) {
            out += padded(t.hour(), 2);
            i += 2;
        } else if (l == 'n' && run >= 2) {
            out += padded(t.minute(), 2);
            i += 2;
        } else if (l == 's' && run >= 2) {
            out += padded(t.second(), 2);
            i += 2;
        } else if (l == 'z') {
            // The digits are a minimum width, not a cut: 7 ms gives "7" for z and "007" for zzz,
            // but 123 ms gives "123" for both.
            const int digits = std::min(run, 3);
            out += padded(t.msec(), digits);
            i += digits;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString dateToStr(const QDate& date)
{
    return formatDateTime(QStringLiteral("yyyy/mm/dd"), date);
}

QDate strToDate(const QString& text)
{
    const QString s = text.trimmed();
    int i = 0;
    QDate d;
    // The whole text must be used up: in "2026/12/161" the day takes 16 and the leftover 1 makes
    // it fail.
    if (!parseDate(s, i, d) || i != s.size())
        throw Error(QStringLiteral("「%1」不是有效的日期..!").arg(text));
    return d;
}

bool isDateMask(const QString& mask)
{
    // For "!0000/99/99;1;_" this keeps "!0000/99/99", and dropping the "!" leaves the part that is
    // matched.
    QString body = mask.section(QLatin1Char(';'), 0, 0);
    body.remove(QLatin1Char('!'));
    static const QRegularExpression date(QStringLiteral("^[09]{4}/[09]{2}/[09]{2}$"));
    return date.match(body).hasMatch();
}

bool isDateColumn(const QString& name, int size)
{
    return size == 10 && (name.endsWith(QLatin1String("DATE"), Qt::CaseInsensitive) ||
                          name.endsWith(QLatin1String("_DAY"), Qt::CaseInsensitive));
}

void checkDateText(const QString& text)
{
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("[/_\\s]")));
    // An untouched edit box holding "____/__/__" is empty once separators and blanks are gone, and
    // counts as blank.
    if (digits.isEmpty())
        return;
    static const QRegularExpression shape(QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2}$"));
    const QString s = text.trimmed();
    if (!shape.match(s).hasMatch() || !QDate::fromString(s, QStringLiteral("yyyy/M/d")).isValid())
        throw Error(QStringLiteral("%1 不是正確的日期..!").arg(s));
}

QDateTime strToDateTime(const QString& text)
{
    const QString s = text.trimmed();
    int i = 0;
    QDate d;
    // The return type exists only so that `return fail()` compiles; the call always throws.
    auto fail = [&]() -> QDateTime { throw Error(QStringLiteral("「%1」不是有效的日期時間..!").arg(text)); };
    if (!parseDate(s, i, d))
        return fail();
    int h = 0, m = 0, sec = 0, ms = 0;
    // A date with nothing after it skips this block and gets midnight.
    if (i < s.size()) {
        while (i < s.size() && s[i] == ' ')
            ++i;
        if (!readNumber(s, i, 1, 2, h) || i >= s.size() || s[i] != ':')
            return fail();
        ++i;
        if (!readNumber(s, i, 1, 2, m))
            return fail();
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!readNumber(s, i, 1, 2, sec))
                return fail();
            if (i < s.size() && s[i] == '.') {
                ++i;
                if (!readNumber(s, i, 1, 3, ms))
                    return fail();
            }
        }
        if (i != s.size())
            return fail();
    }
    // readNumber limits only the digit count, so values such as 24:00 or 10:75 are refused here.
    const QTime t(h, m, sec, ms);
    if (!t.isValid())
        return fail();
    return QDateTime(d, t);
}

QString addDays(const QString& dateText, int days)
{
    // Going through QDate carries over months and years: "2026/12/31" plus 1 is "2027/01/01".
    return dateToStr(strToDate(dateText).addDays(days));
}

} // namespace platform

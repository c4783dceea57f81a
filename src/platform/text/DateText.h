#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// Dates and times as text. Stored dates are "yyyy/mm/dd" texts that compare as text, so nothing
// here looks at the locale's separators or short date format.

namespace platform {

/// The current local time; tests replace the clock with setClock.
QDateTime now();
/// Today's date from the same clock.
QDate today();
/// Replaces the clock; an empty function restores the system clock.
void setClock(std::function<QDateTime()> clock);
/// The system's local time as its wall clock shows it, at a fraction of the cost of asking for the
/// local time: for stamps taken many times a second. Its zone is held as a fixed offset.
QDateTime wallClock();

/// Formats with case-insensitive tokens yyyy, yy, mm, dd, hh, nn, ss and z/zz/zzz (milliseconds
/// with at least 1, 2 or 3 digits); quoted text and every other character are literal.
QString formatDateTime(const QString& format, const QDateTime& value);
inline QString formatDateTime(const QString& format, const QDate& value)
{
    return formatDateTime(format, QDateTime(value, QTime(0, 0)));
}

/// "yyyy/mm/dd".
QString dateToStr(const QDate& date);
/// Reads "yyyy/mm/dd" (month and day may have one digit); raises "「<text>」不是有效的日期..!".
QDate strToDate(const QString& text);
/// Reads "yyyy/mm/dd" with an optional " hh:nn[:ss[.zzz]]"; raises "「<text>」不是有效的日期時間..!".
QDateTime strToDateTime(const QString& text);
/// The edit mask of every date box and date cell: typed digits fill the date's places, so 20261216
/// is 2026/12/16, and a text that is no date is refused with the date message when it is written.
inline const QString kDateMask = QStringLiteral("!0000/99/99;1;_");
/// True for an edit mask that takes a "yyyy/mm/dd" date ("!0000/99/99;1;_" and the like).
bool isDateMask(const QString& mask);
/// Whether a text column holds a "yyyy/mm/dd" date, as the database names them: ten characters,
/// named ...DATE or ..._DAY (a date and time is twenty, named ...DATETIME).
bool isDateColumn(const QString& name, int size);
/// Raises "<text> 不是正確的日期..!" unless the text is blank (only separators and blanks) or a
/// real "yyyy/mm/dd" date.
void checkDateText(const QString& text);
/// The "yyyy/mm/dd" text `days` days after (or before) the given one; raises like strToDate.
QString addDays(const QString& dateText, int days);

} // namespace platform

/*
 * Turns a value into the text a report prints, following a pattern that the constructor splits
 * into sections once. apply picks the route by the variant's type: numbers go to number, which
 * chooses the positive, negative or zero section and leaves the digits to formatSection, while
 * dates use the pattern only when it holds no digit placeholder. Formatting changes no member, so
 * one object can be reused for many values.
 */
#include "preview/Format.h"

#include <QDateTime>
#include <cmath>

namespace vellumry {

DisplayFormat::DisplayFormat(const QString& pattern) : m_pattern(pattern)
{
    if (pattern.isEmpty())
        return;
    m_numeric = pattern.contains('0') || pattern.contains('#');
    if (!m_numeric)
        return;
    const QStringList parts = pattern.split(';');
    // Sections past the third are dropped, because m_sections has room for three.
    m_count = int(qMin<qsizetype>(parts.size(), 3));
    for (int i = 0; i < m_count; ++i)
        m_sections[i] = parseSection(parts[i]);
}

DisplayFormat::Section DisplayFormat::parseSection(const QString& s)
{
    Section out;
    int first = -1, last = -1;
    // A comma or point counts only after the first placeholder, so punctuation in leading text
    // stays in the prefix. "#,##0.00" gives thousands, minInt 1, minDec 2 and maxDec 2.
    for (int i = 0; i < s.size(); ++i)
        if (s[i] == '#' || s[i] == '0' || ((s[i] == ',' || s[i] == '.') && first >= 0)) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0) {
        out.empty = true;
        out.prefix = s;
        out.prefix.remove('\'').remove('"');
        return out;
    }
    out.prefix = s.left(first);
    out.suffix = s.mid(last + 1);
    const QString digits = s.mid(first, last - first + 1);
    out.thousands = digits.contains(',');
    const int dot = int(digits.indexOf('.'));
    const QString intPart = dot < 0 ? digits : digits.left(dot);
    out.minInt = int(intPart.count('0'));
    if (dot >= 0) {
        const QString dec = digits.mid(dot + 1);
        out.minDec = int(dec.count('0'));
        out.maxDec = int(dec.count('0') + dec.count('#'));
    }
    return out;
}

QString DisplayFormat::formatSection(const Section& s, double magnitude)
{
    if (s.empty)
        return s.prefix;
    QString text = QString::number(magnitude, 'f', s.maxDec);
    int dot = int(text.indexOf('.'));
    if (dot >= 0) {
        int keep = int(text.size());
        // With "0.0#", 2.5 is first written "2.50" and then trimmed to "2.5", where minDec stops
        // the loop.
        while (keep - dot - 1 > s.minDec && text[keep - 1] == '0')
            --keep;
        if (keep == dot + 1)
            keep = dot; // no decimals left: drop the point too
        text.truncate(keep);
    }
    dot = int(text.indexOf('.'));
    QString intPart = dot < 0 ? text : text.left(dot);
    const QString decPart = dot < 0 ? QString() : text.mid(dot);
    // Without a 0 before the point a lone zero is hidden: "#.00" shows 0.5 as ".50".
    if (intPart == "0" && s.minInt == 0)
        intPart.clear();
    while (intPart.size() < s.minInt)
        intPart.prepend('0');
    // Works from the right so that an inserted comma never shifts a position still to come:
    // 1234567 gets commas at 4, then at 1.
    if (s.thousands)
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, ',');
    return s.prefix + intPart + decPart + s.suffix;
}

QString DisplayFormat::number(double value) const
{
    if (!m_numeric) {
        // The bound keeps the cast well inside the range of qint64.
        if (value == std::floor(value) && std::fabs(value) < 1e15)
            return QString::number(qint64(value));
        return QString::number(value, 'g', 15);
    }
    const double mag = std::fabs(value);
    // A value that rounds to zero at the shown decimals counts as zero, so "-0" never shows.
    const double unit = std::pow(10.0, -m_sections[0].maxDec) / 2;
    if (mag < unit && m_count >= 3)
        return formatSection(m_sections[2], 0);
    if (value < 0 && mag >= unit) {
        // A negative section supplies its own sign, so "0;(0)" shows -5 as "(5)".
        if (m_count >= 2)
            return formatSection(m_sections[1], mag);
        return '-' + formatSection(m_sections[0], mag);
    }
    return formatSection(m_sections[0], mag);
}

QString DisplayFormat::apply(const QVariant& value) const
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return number(value.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!m_pattern.isEmpty() && !m_numeric)
            return dt.toString(m_pattern);
        // A time of exactly midnight is taken as a plain date and left out.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy/MM/dd"))
                                        : dt.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(m_pattern.isEmpty() || m_numeric ? QStringLiteral("yyyy/MM/dd") : m_pattern);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace vellumry

/*
 * Parses a mask once into two parallel results: a Qt pattern for the line edit, and a list with
 * one entry per visible character, either literal or input place. The conversions between display
 * and stored text walk that list by index, so it must stay in step with the characters Qt
 * displays. For "!0000/99/99;1;_" the Qt pattern is "9999/00/00" with ten positions.
 */
#include "platform/ui/EditMask.h"

#include <QStringList>

namespace ui {

namespace {
/// The platform's input characters and what Qt calls them.
QChar qtMaskChar(QChar c)
{
    switch (c.unicode()) {
    case '0':
        return '9'; // required digit (Qt's 9 is the required one)
    case '9':
        return '0'; // optional digit
    case '#':
        return '#';
    case 'L':
        return 'A';
    case 'l':
        return 'a';
    case 'A':
        return 'N';
    case 'a':
        return 'n';
    case 'C':
        return 'X';
    case 'c':
        return 'x';
    default:
        return QChar();
    }
}

bool qtSpecial(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\").contains(c);
}
} // namespace

EditMask::EditMask(const QString& mask) : m_source(mask)
{
    if (mask.isEmpty())
        return;
    int i = 0;
    QString pattern;
    for (; i < mask.size(); ++i) {
        // An escaped pair is copied whole, so an escaped ';' does not end the pattern.
        if (mask[i] == '\\' && i + 1 < mask.size()) {
            pattern += mask[i];
            pattern += mask[++i];
            continue;
        }
        if (mask[i] == ';')
            break;
        pattern += mask[i];
    }
    const QStringList rest = mask.mid(i + 1).split(';');
    // Without a ';' the loop ran to the end and the defaults stay: literals kept, '_' as blank. An
    // empty part keeps its default too.
    if (i < mask.size()) {
        if (!rest.isEmpty() && !rest[0].isEmpty())
            m_saveLiterals = rest[0] != QLatin1String("0");
        if (rest.size() > 1 && !rest[1].isEmpty())
            m_blank = rest[1][0];
    }
    for (int k = 0; k < pattern.size(); ++k) {
        const QChar c = pattern[k];
        if (c == '\\' && k + 1 < pattern.size()) {
            const QChar lit = pattern[++k];
            m_positions.push_back({lit, true});
            m_qtPattern += '\\';
            m_qtPattern += lit;
        } else if (c == '!') {
            // leading blanks: Qt keeps blanks in place anyway
        } else if (c == '>' || c == '<') {
            // "<>" ends case conversion, which Qt writes as '!'. Case marks add no position
            // because they show no character.
            if (c == '<' && k + 1 < pattern.size() && pattern[k + 1] == '>') {
                m_qtPattern += '!';
                ++k;
            } else {
                m_qtPattern += c;
            }
        } else if (const QChar q = qtMaskChar(c); !q.isNull()) {
            m_positions.push_back({c, false});
            m_qtPattern += q;
        } else {
            m_positions.push_back({c, true});
            // A literal that Qt would read as a mask character needs escaping: "0H" becomes "9\H".
            if (qtSpecial(c))
                m_qtPattern += '\\';
            m_qtPattern += c;
        }
    }
}

QString EditMask::qtInputMask() const
{
    return isEmpty() ? QString() : m_qtPattern + ';' + m_blank;
}

QString EditMask::textFromDisplay(const QString& display) const
{
    QString out;
    for (size_t i = 0; i < m_positions.size(); ++i) {
        const Position& p = m_positions[i];
        // A display shorter than the mask counts as unfilled from there on, so the result keeps
        // its full width: "2024/1" gives "2024/1 /  " with literals kept.
        const QChar c = qsizetype(i) < display.size() ? display[qsizetype(i)] : m_blank;
        if (p.literal) {
            if (m_saveLiterals)
                out += p.ch;
        } else {
            out += (c == m_blank) ? QChar(' ') : c;
        }
    }
    return out;
}

bool EditMask::isBlank(const QString& display) const
{
    for (size_t i = 0; i < m_positions.size() && qsizetype(i) < display.size(); ++i)
        if (!m_positions[i].literal && display[qsizetype(i)] != m_blank && display[qsizetype(i)] != ' ')
            return false;
    return true;
}

QString EditMask::displayFromText(const QString& text) const
{
    QString out;
    // Only the length tells whether the value carries its literals: for the date mask,
    // "2024/01/05" has ten characters and its slashes are skipped, while "20240105" has eight and
    // fills the input places alone.
    const bool withLiterals = text.size() == qsizetype(m_positions.size());
    qsizetype t = 0;
    for (const Position& p : m_positions) {
        if (p.literal) {
            out += p.ch;
            if (withLiterals)
                ++t;
            continue;
        }
        const QChar c = t < text.size() ? text[t] : QChar(' ');
        ++t;
        out += (c == ' ' || c == m_blank) ? m_blank : c;
    }
    return out;
}

} // namespace ui

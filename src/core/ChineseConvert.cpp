#include "core/ChineseConvert.h"

#include <QHash>
#include <QStringList>

namespace core::chinese {
extern const char kTSCharacters[];
extern const char kSTCharacters[];
} // namespace core::chinese

namespace core {

namespace {

using Table = QHash<char32_t, char32_t>;

// Each line: a character, a tab, its candidates separated by spaces; the first candidate is the
// usual one. Only one-to-one pairs of equal UTF-16 width are kept so lengths never change.
Table parse(const char* text)
{
    Table table;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    table.reserve(lines.size());
    for (const QString& line : lines) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0)
            continue;
        const QList<uint> from = line.left(tab).toUcs4();
        const QString firstCandidate = line.mid(tab + 1).section(QLatin1Char(' '), 0, 0).trimmed();
        const QList<uint> to = firstCandidate.toUcs4();
        if (from.size() != 1 || to.size() != 1 || line.left(tab).size() != firstCandidate.size())
            continue;
        table.insert(from[0], to[0]);
    }
    return table;
}

QString convert(const QString& text, const Table& table)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        const char32_t mapped = table.value(c, c);
        if (QChar::requiresSurrogates(mapped)) {
            out += QChar(QChar::highSurrogate(mapped));
            out += QChar(QChar::lowSurrogate(mapped));
        } else {
            out += QChar(char16_t(mapped));
        }
        if (pair)
            ++i;
    }
    return out;
}

} // namespace

QString Big2GB(const QString& text)
{
    static const Table table = parse(chinese::kTSCharacters);
    return convert(text, table);
}

QString GB2Big(const QString& text)
{
    static const Table table = parse(chinese::kSTCharacters);
    return convert(text, table);
}

} // namespace core

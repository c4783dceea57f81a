/*
 * Converts text between Traditional and Simplified Chinese by looking up each character in a
 * sorted pair table. Both public functions run the same loop and differ only in the table they
 * pass. A character without an entry stays as it is.
 */
#include "platform/text/Chinese.h"

#include "platform/text/ChineseTable.h"

#include <algorithm>

namespace platform {

namespace {

// The search is binary, so the table must be sorted ascending by `from`.
char32_t lookup(const CharPair* table, std::size_t size, char32_t c)
{
    const CharPair* end = table + size;
    const CharPair* it = std::lower_bound(table, end, c, [](const CharPair& p, char32_t v) { return p.from < v; });
    return it != end && it->from == c ? it->to : c;
}

QString convert(const QString& text, const CharPair* table, std::size_t size)
{
    QString out = text;
    // The non-const data() detaches the copy, so the caller's text is not written to.
    char16_t* p = reinterpret_cast<char16_t*>(out.data());
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            // The table keeps supplementary characters in their own plane, so the length holds.
            const char32_t to = lookup(table, size, QChar::surrogateToUcs4(u, p[i + 1]));
            p[i] = QChar::highSurrogate(to);
            p[i + 1] = QChar::lowSurrogate(to);
            ++i;
        } else if (u >= 0x2E80) {
            // Code units below 0x2E80 skip the search, which keeps ASCII text cheap.
            p[i] = char16_t(lookup(table, size, u));
        }
    }
    return out;
}

} // namespace

QString toSimplified(const QString& text)
{
    return convert(text, kTraditionalToSimplified, kTraditionalToSimplifiedSize);
}

QString toTraditional(const QString& text)
{
    return convert(text, kSimplifiedToTraditional, kSimplifiedToTraditionalSize);
}

} // namespace platform

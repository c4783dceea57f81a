/*
 * Compares and folds text by ASCII letter case alone, one UTF-16 unit at a time, so the result
 * does not depend on the locale.
 */
#include "platform/text/Identifiers.h"

namespace platform {

namespace {

inline char16_t foldUpper(char16_t c)
{
    // Upper and lower case ASCII letters lie 32 apart: 'a' is 97 and 'A' is 65.
    return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
}

inline char16_t foldLower(char16_t c)
{
    return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
}

} // namespace

bool sameText(QStringView a, QStringView b)
{
    // Folding never changes the length, so texts of different size cannot match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldUpper(a[i].unicode()) != foldUpper(b[i].unicode()))
            return false;
    return true;
}

QString upperAscii(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        c = QChar(foldUpper(c.unicode()));
    return out;
}

QString lowerAscii(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        c = QChar(foldLower(c.unicode()));
    return out;
}

} // namespace platform

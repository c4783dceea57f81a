#pragma once

#include <QStringView>

// Sizes of texts count characters, as the database does; one beyond the basic plane takes two
// places in a QString, and a text is never cut between them.

namespace platform {

/// Where the text's first `chars` characters end, or -1 where it holds fewer.
inline qsizetype charsEnd(QStringView text, qsizetype chars)
{
    qsizetype i = 0;
    for (; chars > 0; --chars) {
        if (i >= text.size())
            return -1;
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    }
    return i;
}

/// The text holds more than `chars` characters.
inline bool longerThan(QStringView text, qsizetype chars)
{
    if (text.size() <= chars)
        return false;
    const qsizetype end = charsEnd(text, chars);
    return end >= 0 && end < text.size();
}

} // namespace platform

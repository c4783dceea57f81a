/*
 * Measures and cuts text by its size in code page 950 bytes. Both functions run walk, which adds
 * up the bytes character by character until its callback asks it to stop.
 */
#include "platform/text/LegacyBytes.h"

#include <iconv.h>

namespace platform {

namespace {

/// Bytes of one character (a code point, as UTF-8) in code page 950.
int charBytes(iconv_t cd, const QString& ch)
{
    QByteArray in = ch.toUtf8();
    char out[16];
    char* ip = in.data();
    size_t il = size_t(in.size());
    char* op = out;
    size_t ol = sizeof out;
    // Puts the shared descriptor back in its initial state, so an earlier failed conversion cannot
    // affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1))
        return 1;
    return int(op - out);
}

struct Converter {
    iconv_t cd = iconv_open("CP950", "UTF-8");
    ~Converter()
    {
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
};

// Returns the index where `stop` ended the walk, or the total bytes if it never did; cutBig5 needs
// its own flag to tell these apart.
template <typename Stop> int walk(const QString& text, Stop stop)
{
    static Converter conv; // one user-interface thread
    int bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        int b = 1;
        // ASCII skips iconv; without a converter, other characters count two bytes.
        if (text[i].unicode() >= 0x80)
            b = conv.cd == iconv_t(-1) ? 2 : charBytes(conv.cd, text.mid(i, len));
        if (stop(i, bytes + b))
            return int(i);
        bytes += b;
        i += len;
    }
    return bytes;
}

} // namespace

int big5Length(const QString& text)
{
    return walk(text, [](qsizetype, int) { return false; });
}

QString cutBig5(const QString& text, int maxBytes)
{
    bool cut = false;
    const int end = walk(text, [&](qsizetype, int total) { return cut = total > maxBytes; });
    return cut ? text.left(end) : text;
}

} // namespace platform

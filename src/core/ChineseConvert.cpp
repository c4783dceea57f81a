/*
 * Converts text between Traditional and Simplified Chinese through the platform's converter.
 */
#include "core/ChineseConvert.h"

#include "platform/text/Chinese.h"

namespace core {

QString Big2GB(const QString& text)
{
    return platform::toSimplified(text);
}

QString GB2Big(const QString& text)
{
    return platform::toTraditional(text);
}

} // namespace core

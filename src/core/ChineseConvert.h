#pragma once

#include <QString>

namespace core {

/// Traditional to Simplified Chinese, character by character, so the text keeps its length.
QString Big2GB(const QString& text);
/// Simplified to Traditional Chinese, character by character.
QString GB2Big(const QString& text);

} // namespace core

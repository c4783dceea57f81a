#pragma once

#include <QString>

// The legacy database and its exports count text in Big5 (code page 950) bytes.

namespace platform {

/// Length of the text in code-page-950 bytes; a character outside the code page counts one byte
/// (it is written as "?").
int big5Length(const QString& text);
/// The longest prefix of the text that fits in `maxBytes` code-page-950 bytes, never splitting a
/// character.
QString cutBig5(const QString& text, int maxBytes);

} // namespace platform

#pragma once

#include <QString>

// Traditional <-> Simplified Chinese one character at a time, so a text keeps its length
// (captions and fixed-width codes are converted in place).

namespace platform {

/// Each character replaced by its first Simplified candidate; other characters unchanged.
QString toSimplified(const QString& text);
/// Each character replaced by its first Traditional candidate; other characters unchanged.
QString toTraditional(const QString& text);

} // namespace platform

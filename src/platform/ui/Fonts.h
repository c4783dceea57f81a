#pragma once

#include <QString>

namespace ui {

/// Makes a CJK font (Noto CJK TC) the application font and the stand-in for the Ming faces the
/// system's forms name ("新細明體", "細明體"), so Traditional Chinese renders everywhere.
void applyCjkFont();

/// A hint text for a balloon or tool tip: "\r" and "\r\n" line breaks become real line breaks.
QString hintText(const QString& text);

} // namespace ui

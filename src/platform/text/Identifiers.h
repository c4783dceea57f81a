#pragma once

#include <QString>

// Names of classes, fields, files and markers match without regard to ASCII case only: CJK text
// has no case and compares exactly, and a locale-aware fold could change its meaning.

namespace platform {

/// Equal when the texts differ only in ASCII letter case.
bool sameText(QStringView a, QStringView b);
/// ASCII letters upper-cased, everything else kept.
QString upperAscii(QStringView text);
/// ASCII letters lower-cased, everything else kept.
QString lowerAscii(QStringView text);

} // namespace platform

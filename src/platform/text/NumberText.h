#pragma once

#include <QString>
#include <QVariantList>

// Number <-> text as the forms expect it: "." as the decimal point and no grouping under every
// locale, rounding on the decimal form rather than C's binary ties-to-even.

namespace platform {

/// Shortest text of a double with 15 significant digits and "."; exponent form ("1E15", "1E-6")
/// only outside 1e-5 <= |x| < 1e15.
QString floatToStr(double value);
/// floatToStr without the exponent form at any size: the text a number box shows and takes.
QString plainFloatToStr(double value);

/// Fixed notation with `decimals` places: 18 correctly rounded significant digits, then half away
/// from zero on that digit string. A negative value that rounds to zero has no sign.
QString formatFixed(double value, int decimals);
/// formatFixed's text read back as a number, without building the text.
double roundFixed(double value, int decimals);

/// Display format: '0' forced digit, '#' optional digit, ',' groups thousands, the first '.' is
/// the decimal point, anything else literal; empty gives floatToStr, no placeholder gives the text.
QString formatFloat(const QString& format, double value);

/// Round half to even on the binary value (2.5 -> 2, 7.5 -> 8).
qint64 roundHalfEven(double value);

/// Trimmed optional sign and digits; anything else (or out of range) gives `fallback`.
int strToIntDef(const QString& text, int fallback);
qint64 strToInt64Def(const QString& text, qint64 fallback);
bool tryStrToInt64(const QString& text, qint64& out);

/// Trimmed decimal number with "." ("1,5" is not one); anything else gives `fallback`.
double strToFloatDef(const QString& text, double fallback);
bool tryStrToFloat(const QString& text, double& out);

/// The value holds a whole number of a C++ integer type (char types included), not a double or text.
bool isIntegerValue(const QVariant& value);

/// printf-like formatting with the platform's rules: %d/%u with ".n" as minimum digits after the
/// sign, %f/%n through formatFixed (%n groups thousands), %g as floatToStr, %s, %x, %%, widths
/// and "-" for left alignment. A directive that does not fit its argument raises platform::Error.
QString format(const QString& format, const QVariantList& args);

} // namespace platform

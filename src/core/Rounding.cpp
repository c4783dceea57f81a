#include "core/Rounding.h"

#include "core/Globals.h"

#include <QByteArray>
#include <cmath>
#include <cstdio>

namespace core {

double RoundNum(double value, int decimals)
{
    if (decimals < 0 || decimals > 15 || !std::isfinite(value))
        return value;
    const double sum = value + 0.00001;
    // The decimal form with 18 significant digits, as the text conversion of the sum gives it;
    // the rounding decision is taken on these digits, not on the binary value.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.17e", sum);
    QByteArray s(buf);
    const bool negative = s.startsWith('-');
    if (negative)
        s.remove(0, 1);
    const int e = s.indexOf('e');
    const int exponent = s.mid(e + 1).toInt();
    QByteArray digits = s.left(e);
    digits.remove(1, 1); // the point: digits now holds d.ddd... as dddd with the point after the first

    // Position of the point within digits: after (exponent + 1) digits. Pad so that the kept part
    // and the deciding digit exist.
    int pointPos = exponent + 1;
    if (pointPos < 0) {
        digits.prepend(QByteArray(-pointPos, '0'));
        pointPos = 0;
    }
    const int keep = pointPos + decimals; // digits kept
    if (digits.size() < keep + 1)
        digits.append(QByteArray(keep + 1 - digits.size(), '0'));
    QByteArray kept = digits.left(keep);
    if (digits.at(keep) >= '5') {
        // Carry through the kept digits; a carry out of the first digit adds a new leading 1.
        int i = kept.size() - 1;
        while (i >= 0 && kept[i] == '9') {
            kept[i] = '0';
            --i;
        }
        if (i >= 0) {
            kept[i] = char(kept[i] + 1);
        } else {
            kept.prepend('1');
            ++pointPos;
        }
    }
    QByteArray text = pointPos > 0 ? kept.left(pointPos) : QByteArray("0");
    if (decimals > 0)
        text += '.' + kept.mid(pointPos);
    if (negative)
        text.prepend('-');
    return text.toDouble(); // locale-free, unlike strtod
}

double RoundPrice(double value)
{
    return RoundNum(value, iPrice_dot);
}

} // namespace core

#include "platform/text/NumberText.h"

#include <cmath>
#include <cstdio>

namespace platform {

QString floatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", value); // d.dddddddddddddde±xx
    QByteArray s(buf);
    const bool negative = s.startsWith('-');
    if (negative)
        s.remove(0, 1);
    const int e = s.indexOf('e');
    const int exponent = s.mid(e + 1).toInt();
    QByteArray digits = s.left(e);
    digits.remove(1, 1); // the decimal point
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    QByteArray out;
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out = "0." + QByteArray(-exponent - 1, '0') + digits;
        } else if (digits.size() <= exponent + 1) {
            out = digits + QByteArray(exponent + 1 - digits.size(), '0');
        } else {
            out = digits.left(exponent + 1) + '.' + digits.mid(exponent + 1);
        }
    } else {
        out = digits.left(1);
        if (digits.size() > 1)
            out += '.' + digits.mid(1);
        out += 'E' + QByteArray::number(exponent);
    }
    if (negative)
        out.prepend('-');
    return QString::fromLatin1(out);
}

} // namespace platform

#pragma once

#include <QString>

namespace platform {

/// Shortest text of a double with 15 significant digits and "."; exponent form ("1E15", "1E-6")
/// only outside 1e-5 <= |x| < 1e15.
QString floatToStr(double value);

} // namespace platform

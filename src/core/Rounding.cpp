#include "core/Rounding.h"

#include "core/Globals.h"
#include "core/RuleSettings.h"
#include "platform/text/NumberText.h"

#include <cmath>

namespace core {

double RoundNum(double value, int decimals)
{
    if (decimals < 0 || decimals > 15 || !std::isfinite(value))
        return value;
    // The rounding decision is taken on the decimal form of the sum, not on the binary value.
    return platform::roundFixed(value + 0.00001, decimals);
}

double RoundPrice(double value, const RuleSettings& settings)
{
    return RoundNum(value, settings.priceDecimals);
}

double RoundPrice(double value)
{
    return RoundNum(value, iPrice_dot);
}

std::function<double(double)> roundsTo(const int& decimalsSetting)
{
    const int* setting = &decimalsSetting;
    return [setting](double value) { return RoundNum(value, *setting); };
}

} // namespace core

#pragma once

#include <functional>

namespace core {

struct RuleSettings;

/// Rounds an amount to 0 to 4 decimals: adds 0.00001 (so 2.675 stored as 2.67499... rounds
/// up), then rounds half away from zero on the sum's 18-significant-digit decimal form.
/// Other counts from 0 to 15 round the same way; a negative count returns the value unchanged.
double RoundNum(double value, int decimals);

/// RoundNum with the sale-price decimals of the settings (iPrice_dot) at the time of the call.
double RoundPrice(double value);

/// RoundNum with the price decimals of the given settings.
double RoundPrice(double value, const RuleSettings& settings);

/// RoundNum to the decimals a setting holds at each call: a field's rounding, so that an amount
/// shows, as it is typed or worked out, what will be stored.
std::function<double(double)> roundsTo(const int& decimalsSetting);

} // namespace core

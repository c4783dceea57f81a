#pragma once

#include <functional>

namespace ui {

/// Fills a default of a new record: a refusal of the value by its own check is told and leaves the
/// box empty for the user to fill; a failing database goes on to the caller, so that the record is
/// not begun without what the default would have brought (a currency's rate, a clerk's name).
void fillDefault(const std::function<void()>& fill);

} // namespace ui

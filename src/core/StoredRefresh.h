#pragma once

#include <functional>

namespace core {

/// Runs what brings data back to the screen after its save has committed. A failure there is told
/// as what it is, the data stored and only the screen behind, never as a failed save: a clerk told
/// the save failed enters it a second time.
void refreshStored(const std::function<void()>& refresh);

} // namespace core

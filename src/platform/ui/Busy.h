#pragma once

#include <functional>

namespace ui {

/// Shows the busy cursor for its lifetime; the cursor comes back also when an exception leaves.
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

/// Processes the pending events once (lets a progress bar or label repaint).
void processPendingEvents();

/// A blocking pause of the user-interface thread. Tests replace it so they wait zero.
void pause(int ms);

/// Replaces what pause() does; an empty function restores the real pause.
void setPauseFunction(std::function<void(int ms)> fn);

} // namespace ui

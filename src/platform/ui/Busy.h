#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace ui {

/// Shows the busy cursor for its lifetime; the cursor comes back also when an exception leaves.
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

/// Tells the user that a long task runs: a small window with the text and a moving bar appears
/// once the task has taken `delayMs`, so quick runs show nothing. step() keeps it painted.
class WorkNotice {
  public:
    explicit WorkNotice(const QString& text, int delayMs = 400);
    ~WorkNotice();
    WorkNotice(const WorkNotice&) = delete;
    WorkNotice& operator=(const WorkNotice&) = delete;
    /// Called as the task goes on; `detail` replaces the second line of the text.
    void step(const QString& detail = {});
    /// A step known to take long: shown at once, as the delay would hide it for all its length.
    void announce(const QString& detail);
    /// The window is on screen.
    bool shown() const;

  private:
    void paint(const QString& detail, bool always);
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// Processes the pending events once (lets a progress bar or label repaint).
void processPendingEvents();

/// A blocking pause of the user-interface thread. Tests replace it so they wait zero.
void pause(int ms);

/// Replaces what pause() does; an empty function restores the real pause.
void setPauseFunction(std::function<void(int ms)> fn);

} // namespace ui

#pragma once

namespace os {

/// Ends the program on SIGTERM, SIGINT or SIGHUP with status 128 + the signal number, at the UI
/// thread's next turn of its event loop, so never half-way through a step it is taking; should that
/// turn not come within `graceMs` (a call that never returns), or a second signal come, at once.
/// Nothing is detached or closed: the database engine rolls back what an ended process held.
/// Call early in main(), before the first database attach, so that the engine's own handler (which
/// only detaches and keeps the process running) passes the signal on.
void endOnTerminationSignals(int graceMs = 5000);

} // namespace os

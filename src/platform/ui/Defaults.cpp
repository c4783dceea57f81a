/*
 * Runs a fill step, letting database errors through to the caller and giving other exceptions to
 * handleException().
 */
#include "platform/ui/Defaults.h"

#include "platform/db/Error.h"
#include "platform/ui/Dispatcher.h"

namespace ui {

void fillDefault(const std::function<void()>& fill)
{
    try {
        fill();
    } catch (const db::Error&) {
        throw;
    } catch (...) {
        handleException(std::current_exception());
    }
}

} // namespace ui

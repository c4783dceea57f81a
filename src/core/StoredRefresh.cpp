/*
 * Runs a refresh callback in which a SilentAbort ends quietly and any other exception becomes a
 * warning instead of reaching the caller.
 */
#include "core/StoredRefresh.h"

#include "platform/Errors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"

#include <QString>

namespace core {

void refreshStored(const std::function<void()>& refresh)
{
    try {
        refresh();
    } catch (const platform::SilentAbort&) {
    } catch (...) {
        ui::showWarning(QStringLiteral("資料已存檔，但畫面未能更新，請重新查詢:\n") +
                        ui::exceptionMessage(std::current_exception()));
    }
}

} // namespace core

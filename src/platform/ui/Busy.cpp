#include "platform/ui/Busy.h"

#include <QApplication>
#include <QThread>

namespace ui {

namespace {
std::function<void(int)>& pauseFunction()
{
    static std::function<void(int)> fn;
    return fn;
}
} // namespace

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

void processPendingEvents()
{
    QCoreApplication::processEvents();
}

void pause(int ms)
{
    if (pauseFunction())
        pauseFunction()(ms);
    else if (ms > 0)
        QThread::msleep(ulong(ms));
}

void setPauseFunction(std::function<void(int)> fn)
{
    pauseFunction() = std::move(fn);
}

} // namespace ui

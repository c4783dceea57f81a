/*
 * Gives feedback while a long task holds the user-interface thread. A WorkNotice starts its clock
 * when built; step() does nothing until delayMs has passed, while announce() skips that wait. Both
 * end in paint(), which creates the window on first use and then lets pending events run.
 */
#include "platform/ui/Busy.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QThread>

namespace ui {

namespace {
// One shared slot, returned by reference so that setPauseFunction() can assign to what pause()
// reads.
std::function<void(int)>& pauseFunction()
{
    static std::function<void(int)> fn;
    return fn;
}
} // namespace

BusyCursor::BusyCursor()
{
    // Qt stacks override cursors, so nested objects each undo only their own.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

struct WorkNotice::Impl {
    QString text;
    int delayMs = 0;
    QElapsedTimer started;
    QElapsedTimer painted;
    std::unique_ptr<QProgressDialog> window;
};

WorkNotice::WorkNotice(const QString& text, int delayMs) : d(std::make_unique<Impl>())
{
    d->text = text;
    d->delayMs = delayMs;
    d->started.start();
}

WorkNotice::~WorkNotice() = default;

bool WorkNotice::shown() const
{
    return d->window != nullptr;
}

void WorkNotice::step(const QString& detail)
{
    if (d->started.elapsed() >= d->delayMs)
        paint(detail, false);
}

void WorkNotice::announce(const QString& detail)
{
    paint(detail, true);
}

void WorkNotice::paint(const QString& detail, bool always)
{
    // Only a program with windows shows one; repainting is kept to a few times a second.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (!d->window) {
        d->window = std::make_unique<QProgressDialog>();
        d->window->setWindowTitle(QStringLiteral("請稍候"));
        d->window->setCancelButton(nullptr);
        // An equal minimum and maximum of 0 make the bar move without a known total.
        d->window->setRange(0, 0);
        d->window->setMinimumDuration(0);
        d->window->setWindowModality(Qt::ApplicationModal);
        d->window->setLabelText(d->text);
        d->window->show();
    } else if (!always && d->painted.isValid() && d->painted.elapsed() < 100) {
        // A step 40 ms after the last paint returns here; its detail is dropped, not queued.
        return;
    }
    if (!detail.isEmpty())
        d->window->setLabelText(d->text + '\n' + detail);
    d->painted.start();
    // User input stays queued, so a click cannot re-enter the running task.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void processPendingEvents()
{
    QCoreApplication::processEvents();
}

void pause(int ms)
{
    // A replacement receives zero and negative values too; only the real sleep filters them.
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

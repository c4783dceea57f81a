#include "platform/os/Signals.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace os {

namespace {

int g_pipe[2] = {-1, -1};

// Only what is safe in a signal handler: the rest happens on the watcher thread.
void onSignal(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

int readSignal(int timeoutMs)
{
    pollfd fd{g_pipe[0], POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&fd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return 0;
        char byte = 0;
        if (::read(g_pipe[0], &byte, 1) == 1)
            return byte;
    }
}

} // namespace

void endOnTerminationSignals(int graceMs)
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC) != 0)
        return;
    fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    std::thread([graceMs] {
        int signal = 0;
        while (signal == 0)
            signal = readSignal(-1);
        // Detaching after the signal can hang inside the engine, so the process simply ends.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [signal] { ::_exit(128 + signal); }, Qt::QueuedConnection);
        readSignal(graceMs);
        ::_exit(128 + signal);
    }).detach();
}

} // namespace os

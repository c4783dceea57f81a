/*
 * Lets programs of one installation find, raise and close each other's main windows over a local
 * socket, with one text line per request and one per answer. The server listens under a name made
 * from class, user and program folder, and runs a handler or the window's default action. The
 * client connects and blocks for the answer within a time limit; a bare connection serves as the
 * test for existence. Closing combines these: ask first, then poll until nobody listens.
 */
#include "platform/os/WindowClass.h"

#include "platform/os/ProgramFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>
#include <unistd.h>

namespace os {

QString windowSocketName(const QString& className, const QString& programFolder)
{
    QString folder = programFolder.isEmpty() ? programDir() : programFolder;
    // The canonical path is empty for a folder that does not exist; the name is then built from
    // the path as given.
    if (const QString canonical = QFileInfo(folder).canonicalFilePath(); !canonical.isEmpty())
        folder = canonical; // a program sees its own folder with links resolved

    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("tallyvo-%1-%2-%3").arg(className).arg(::getuid()).arg(QString::fromLatin1(hash));
}

namespace {
/// One request, one answer line; empty on any failure.
QByteArray ask(const QString& className, const QByteArray& request, int timeoutMs)
{
    QLocalSocket s;
    s.connectToServer(windowSocketName(className));
    if (!s.waitForConnected(timeoutMs))
        return {};
    // Being connected already proves that a server listens; any non-empty answer would do.
    if (request.isEmpty())
        return "ok";
    s.write(request + '\n');
    s.flush();
    QDeadlineTimer deadline(timeoutMs);
    while (!s.canReadLine()) {
        // The answer may have arrived together with the disconnect that makes the wait fail, so
        // the buffer is checked once more.
        if (deadline.hasExpired() || !s.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return s.canReadLine() ? s.readLine().trimmed() : QByteArray();
    }
    return s.readLine().trimmed();
}
} // namespace

WindowClassServer::WindowClassServer(const QString& className, QWidget* window, QObject* parent)
    : QObject(parent), m_className(className), m_window(window), m_server(new QLocalServer(this))
{
    const QString name = windowSocketName(className);
    // Must be set before listen(), which creates the socket with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        QLocalSocket probe;
        probe.connectToServer(name);
        // A failed listen() means the name is taken. If something answers the probe, the name is
        // left to it and isListening() stays false; otherwise the leftover socket is removed and
        // listening tried again.
        if (!probe.waitForConnected(500)) {
            QLocalServer::removeServer(name);
            m_server->listen(name);
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] { handle(s); });
        }
    });
}

WindowClassServer::~WindowClassServer()
{
    m_server->close();
}

bool WindowClassServer::isListening() const
{
    return m_server->isListening();
}

void WindowClassServer::handle(QLocalSocket* s)
{
    // An incomplete line stays buffered until the next readyRead.
    while (s->canReadLine()) {
        const QByteArray cmd = s->readLine().trimmed();
        QByteArray answer = "ok";
        if (cmd == "raise") {
            if (m_onRaise) {
                m_onRaise();
            } else if (m_window) {
                showUnminimised(*m_window);
                m_window->raise();
                m_window->activateWindow();
            }
        } else if (cmd == "close") {
            // With neither a handler nor a living window there is nothing to close, and the answer
            // is "ok".
            bool closed = true;
            if (m_onClose)
                closed = m_onClose();
            else if (m_window)
                closed = m_window->close();
            answer = closed ? "ok" : "refused";
        } else {
            answer = "unknown";
        }
        s->write(answer + '\n');
        s->flush();
        // Sent at once, since after a close the event loop may end before it would get to it.
        s->waitForBytesWritten(500);
    }
}

void showUnminimised(QWidget& window)
{
    // Clears only the minimised bit; showNormal() would drop the maximised one as well.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
}

bool windowExists(const QString& className)
{
    return !ask(className, {}, 1000).isEmpty();
}

bool raiseWindow(const QString& className, int timeoutMs)
{
    return ask(className, "raise", timeoutMs) == "ok";
}

bool requestClose(const QString& className, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // No answer can mean that nobody listens or that the program is slow or already ending, so a
    // second connect decides.
    if (ask(className, "close", timeoutMs).isEmpty() && !windowExists(className))
        return true;
    const qint64 rest = deadline.remainingTime();
    // Waits with what the request left over: of 5000 ms, an answer after 1200 leaves 3800. The
    // test for rest > 0 is needed because waitUntilGone() takes 0 as no limit. A refused close
    // also waits here, and gives false if the window stays.
    return rest > 0 && waitUntilGone(className, int(rest), 100);
}

bool waitUntilGone(const QString& className, int limitMs, int pollMs)
{
    QDeadlineTimer deadline(limitMs > 0 ? limitMs : -1);
    while (windowExists(className)) {
        if (deadline.hasExpired())
            return false;
        // Keeps timers and repaints going during the wait, while user input stays queued.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(qMin<qint64>(pollMs, qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

} // namespace os

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace os {

/// The local-socket name under which a window class of this installation is found: class name,
/// user id and a hash of the program folder, so separate installs and parallel test runs stay apart.
QString windowSocketName(const QString& className, const QString& programFolder = {});

/// Registers a program's main window under its class name ("TFormMainErp") so that other programs
/// of the same installation can find it, bring it to the front and ask it to close.
class WindowClassServer : public QObject {
    Q_OBJECT
  public:
    /// Starts listening; a stale socket left by a crashed program is removed only after a failed connect.
    WindowClassServer(const QString& className, QWidget* window, QObject* parent = nullptr);
    ~WindowClassServer() override;

    /// False when another running program already holds the class.
    bool isListening() const;
    const QString& className() const { return m_className; }

    /// Replaces what "raise" does (default: restore, raise and activate the window).
    void setRaiseHandler(std::function<void()> handler) { m_onRaise = std::move(handler); }
    /// Replaces what "close" does (default: close the window); returns whether the close was accepted.
    void setCloseHandler(std::function<bool()> handler) { m_onClose = std::move(handler); }

  private:
    void handle(QLocalSocket* socket);

    QString m_className;
    QPointer<QWidget> m_window;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_onRaise;
    std::function<bool()> m_onClose;
};

/// Shows a window out of the task bar as it was before it was minimised: a maximised one stays maximised.
void showUnminimised(QWidget& window);

/// True when a window of the class runs in this installation.
bool windowExists(const QString& className);

/// Restores and brings the class's window to the front; true when the program acknowledged it.
bool raiseWindow(const QString& className, int timeoutMs = 3000);

/// Asks the class's window to close and waits until the program handled the request, then until it
/// is gone (both within timeoutMs). True when it is gone.
bool requestClose(const QString& className, int timeoutMs = 5000);

/// Polls (every pollMs) until no window of the class runs; limitMs 0 waits without limit.
bool waitUntilGone(const QString& className, int limitMs = 0, int pollMs = 1000);

} // namespace os

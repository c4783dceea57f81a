#include "platform/ui/TypeAhead.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>
#include <private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

namespace ui {

namespace {

/// A shown window of the program to take keys nobody else can: the main window before any other.
QWidget* anyShownWindow()
{
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup) {
            if (qobject_cast<QMainWindow*>(w))
                return w;
            if (!found)
                found = w;
        }
    return found;
}

/// The X server's connection, when the program's windows are on one (not for an offscreen platform,
/// which may still answer for X11).
xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

class KeysAfterDialogs;

/// Hands every key the window system delivers to KeysAfterDialogs first.
class KeysBeforeDelivery final : public QWindowSystemEventHandler {
  public:
    explicit KeysBeforeDelivery(KeysAfterDialogs& keys) : m_keys(keys) {}
    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override;

  private:
    KeysAfterDialogs& m_keys;
};

/// The watched dialogs, from their opening until well after their keys were handed back, and the keys
/// held while one of them closes.
class KeysAfterDialogs final : public QObject, public QAbstractNativeEventFilter {
  public:
    static KeysAfterDialogs& instance()
    {
        // Destroyed with the code that made it: a library unloaded takes its filters away with it.
        static KeysAfterDialogs keys;
        return keys;
    }

    void opening(QDialog& dialog, QWidget* keysWindow)
    {
        // A dialog shown again has its window's keys for this showing; one destroyed keeps its entry for
        // a while, as the window system's keys for its window may still be on their way.
        std::erase_if(m_dialogs, [&](const Dialog& d) { return d.widget == &dialog; });
        constexpr std::size_t kKept = 8;
        if (m_dialogs.size() >= kKept)
            if (auto oldest =
                    std::find_if(m_dialogs.begin(), m_dialogs.end(), [](const Dialog& d) { return d.closed; });
                oldest != m_dialogs.end())
                m_dialogs.erase(oldest);
        m_dialogs.push_back({&dialog, &dialog, dialog.internalWinId(), keysWindow, false});
        watchLeaving(dialog);
    }

    void closed(const QDialog* dialog, QWidget* keysWindow)
    {
        for (Dialog& d : m_dialogs)
            if (!d.closed && d.identity == dialog) {
                d.keysWindow = keysWindow;
                d.closed = true;
            }
        if (!m_held.empty()) {
            // After the work that follows the dialog, when the caller is back in an event loop.
            m_heldFor = keysWindow;
            QCoreApplication::postEvent(this, new QEvent(flushEvent()));
        }
    }

    /// Keys the window system sent to a window a dialog now blocks were typed before the dialog had
    /// the keyboard, in the same burst as the key that opened it: the toolkit would drop them unseen.
    /// They wait until a window has the keyboard (the dialog, or the window under it if the dialog went
    /// first), then reach it in the order typed, with every key typed after them behind them. True when
    /// the key was taken.
    bool takeEarlyKey(QWindowSystemInterfacePrivate::KeyEvent& key)
    {
        if (m_early.empty()) {
            QGuiApplicationPrivate* app = QGuiApplicationPrivate::instance();
            QWindow* modal = nullptr;
            if (!key.window || !app || app->popupActive() || !app->isWindowBlocked(key.window, &modal) || !modal ||
                !modal->isVisible())
                return false;
            if (modal == QGuiApplication::focusWindow()) {
                key.window = modal;
                return false;
            }
            m_releaseEarly.start();
        }
        auto held =
            std::make_unique<QKeyEvent>(key.keyType, key.key, key.modifiers, key.nativeScanCode, key.nativeVirtualKey,
                                        key.nativeModifiers, key.unicode, key.repeat, key.repeatCount, key.device);
        held->setTimestamp(key.timestamp);
        m_inputTime = key.timestamp;
        m_early.push_back(std::move(held));
        return true;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::WinIdChange) {
            noteWindow(watched);
            return false;
        }
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            if (event->spontaneous())
                m_inputTime = static_cast<QInputEvent*>(event)->timestamp();
            return false;
        }
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !event->spontaneous() ||
            !watched->isWindowType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        m_inputTime = key->timestamp();
        const Dialog* dialog = hiddenDialog(static_cast<QWindow*>(watched));
        // Keys typed after held ones wait behind them.
        if (!m_held.empty() || (dialog && !dialog->closed)) {
            // A dialog that hides without closing does not keep the keyboard from the program for long.
            if (m_held.empty()) {
                m_heldFor = nullptr;
                m_releaseHeld.start();
            }
            m_held.emplace_back(key->clone());
            return true;
        }
        if (!dialog)
            return false;
        deliver(*key, dialog->keysWindow);
        return true;
    }

    /// The window system's keys for a closed dialog's window go to the window the keys went back to:
    /// once the dialog is destroyed, the toolkit drops keys for a window it no longer knows.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto kind = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        auto* key = static_cast<xcb_key_press_event_t*>(message); // a release has the same layout
        for (auto it = m_dialogs.rbegin(); it != m_dialogs.rend(); ++it) {
            const Dialog& d = *it;
            if (!d.closed || d.window != key->event || (d.widget && d.widget->isVisible()))
                continue;
            QWidget* to =
                d.keysWindow && d.keysWindow->isVisible() ? d.keysWindow.data() : QApplication::activeWindow();
            if (!to)
                to = anyShownWindow();
            if (to && to->internalWinId()) {
                key->event = static_cast<xcb_window_t>(to->internalWinId());
                key->child = XCB_NONE;
            }
            break;
        }
        return false;
    }

    void customEvent(QEvent* event) override
    {
        if (event->type() == flushEvent())
            deliverHeld();
    }

  private:
    struct Dialog {
        const QDialog* identity; ///< only compared: the dialog may be gone
        QPointer<QDialog> widget;
        WId window = 0; ///< its native window, as it was shown
        QPointer<QWidget> keysWindow;
        bool closed = false; ///< its loop returned and the keys were handed back
    };

    KeysAfterDialogs()
    {
        qApp->installEventFilter(this);
        qApp->installNativeEventFilter(this);
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&m_keysBeforeDelivery);
        m_releaseHeld.setSingleShot(true);
        m_releaseHeld.setInterval(1000);
        connect(&m_releaseHeld, &QTimer::timeout, this, [this] { deliverHeld(); });
        // A dialog a window manager never activates does not keep the keyboard from the program for long.
        m_releaseEarly.setSingleShot(true);
        m_releaseEarly.setInterval(1000);
        connect(&m_releaseEarly, &QTimer::timeout, this, [this] { deliverEarly(); });
        // Once the window has taken the keyboard and its control the keys, as a key typed then would.
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (window && !m_early.empty())
                QMetaObject::invokeMethod(
                    this, [this] { deliverEarly(); }, Qt::QueuedConnection);
        });
    }
    ~KeysAfterDialogs() override
    {
        QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(&m_keysBeforeDelivery);
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    static QEvent::Type flushEvent()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    /// A dialog's native window, while it has one: the toolkit destroys it as the dialog is hidden.
    void noteWindow(const QObject* widget)
    {
        for (Dialog& d : m_dialogs)
            if (!d.closed && d.widget == widget && d.widget->internalWinId()) {
                d.window = d.widget->internalWinId();
                watchLeaving(*d.widget);
            }
    }

    /// Hands the keyboard over just before the dialog's window leaves the screen.
    void watchLeaving(QDialog& dialog)
    {
        QWindow* window = dialog.windowHandle();
        static const char* const kWatched = "tallyvoKeysHandedOver";
        if (!window || window->property(kWatched).toBool())
            return;
        window->setProperty(kWatched, true);
        // The toolkit says a window is no longer visible before it asks the window system to unmap it.
        connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
            if (!visible)
                handOverKeyboard(window);
        });
    }

    /// Once a window that has the keyboard is unmapped, the window system sends what is typed to no
    /// window of the program until a window manager gives the keyboard to another one, which on a busy
    /// machine may be a while: the digits a clerk types on were lost. The keyboard goes to the window
    /// the keys go back to while the dialog is still on screen; keys typed before that are still the
    /// dialog's, and follow the keys back.
    void handOverKeyboard(const QWindow* window)
    {
        const auto d = std::find_if(m_dialogs.begin(), m_dialogs.end(), [&](const Dialog& d) {
            return !d.closed && d.widget && d.widget->windowHandle() == window;
        });
        if (d == m_dialogs.end() || !d->window || !m_inputTime)
            return;
        QWidget* to = d->keysWindow;
        if (!to || to == d->widget || !to->isVisible() || to->isMinimized() || !to->internalWinId())
            return;
        xcb_connection_t* connection = x11Connection();
        if (!connection)
            return;
        // Only from the dialog that has it: a dialog closed while the person works elsewhere changes nothing.
        const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> focus(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &free);
        if (!focus || focus->focus != d->window)
            return;
        // At the time of the person's last key or click, as a window manager would: with no time at all
        // the window system would refuse the window manager's own later moves of the keyboard.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(to->internalWinId()),
                            static_cast<xcb_timestamp_t>(m_inputTime));
        xcb_flush(connection);
    }

    /// The watched dialog whose window this is, once it is hidden.
    const Dialog* hiddenDialog(const QWindow* window) const
    {
        for (const Dialog& d : m_dialogs)
            if (d.widget && !d.widget->isVisible() && d.widget->windowHandle() == window)
                return &d;
        return nullptr;
    }

    void deliverHeld()
    {
        m_releaseHeld.stop();
        const std::vector<std::unique_ptr<QEvent>> held = std::move(m_held);
        m_held.clear();
        for (const std::unique_ptr<QEvent>& key : held)
            deliver(static_cast<QKeyEvent&>(*key), m_heldFor);
    }

    void deliverEarly()
    {
        m_releaseEarly.stop();
        std::vector<std::unique_ptr<QKeyEvent>> early = std::move(m_early);
        m_early.clear();
        for (std::unique_ptr<QKeyEvent>& key : early) {
            // A key among them may close the dialog (F3 typed in the same burst): the keys after it
            // follow the keys back, after the work that follows the dialog.
            if (!m_held.empty() || closingDialog()) {
                if (m_held.empty()) {
                    m_heldFor = nullptr;
                    m_releaseHeld.start();
                }
                m_held.push_back(std::move(key));
                continue;
            }
            QWidget* to = QApplication::activeModalWidget();
            if (!to)
                to = QApplication::activeWindow() ? QApplication::activeWindow() : anyShownWindow();
            if (to && to->windowHandle())
                QCoreApplication::sendEvent(to->windowHandle(), key.get());
        }
    }

    /// A watched dialog hidden while its loop has not yet returned.
    bool closingDialog() const
    {
        return std::any_of(m_dialogs.begin(), m_dialogs.end(),
                           [](const Dialog& d) { return !d.closed && d.widget && !d.widget->isVisible(); });
    }

    /// As the window the keys are in would have had them: a dialog open meanwhile takes them first.
    static void deliver(QKeyEvent& key, QWidget* keysWindow)
    {
        QWidget* to = QApplication::activeModalWidget();
        if (!to)
            to = keysWindow && keysWindow->isVisible() ? keysWindow : QApplication::activeWindow();
        if (!to || !to->windowHandle())
            to = anyShownWindow();
        if (to && to->windowHandle())
            QCoreApplication::sendEvent(to->windowHandle(), &key);
    }

    std::vector<Dialog> m_dialogs;
    std::vector<std::unique_ptr<QEvent>> m_held;
    QPointer<QWidget> m_heldFor;
    QTimer m_releaseHeld;
    std::vector<std::unique_ptr<QKeyEvent>> m_early;
    QTimer m_releaseEarly;
    KeysBeforeDelivery m_keysBeforeDelivery{*this};
    /// The window system's time of the person's last key or click.
    quint64 m_inputTime = 0;
};

bool KeysBeforeDelivery::sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event)
{
    if (event->type == QWindowSystemInterfacePrivate::Key &&
        m_keys.takeEarlyKey(*static_cast<QWindowSystemInterfacePrivate::KeyEvent*>(event)))
        return true;
    return QWindowSystemEventHandler::sendEvent(event);
}

} // namespace

TypeAheadWatch::TypeAheadWatch(QDialog& dialog, QWidget* keysWindow) : m_identity(&dialog), m_keysWindow(keysWindow)
{
    if (!m_keysWindow && dialog.parentWidget())
        m_keysWindow = dialog.parentWidget()->window();
    if (qApp)
        KeysAfterDialogs::instance().opening(dialog, m_keysWindow);
}

TypeAheadWatch::~TypeAheadWatch()
{
    if (qApp)
        KeysAfterDialogs::instance().closed(m_identity, m_keysWindow.data());
}

} // namespace ui

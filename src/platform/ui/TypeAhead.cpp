#include "platform/ui/TypeAhead.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <vector>

#include <xcb/xproto.h>

namespace ui {

namespace {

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

    void opening(QDialog& dialog)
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
        m_dialogs.push_back({&dialog, &dialog, dialog.internalWinId(), {}, false});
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

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::WinIdChange) {
            noteWindow(watched);
            return false;
        }
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !event->spontaneous() ||
            !watched->isWindowType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Dialog* dialog = hiddenDialog(static_cast<QWindow*>(watched));
        // Keys typed after held ones wait behind them.
        if (!m_held.empty() || (dialog && !dialog->closed)) {
            // A dialog that hides without closing does not keep the keyboard from the program for long.
            if (m_held.empty()) {
                m_heldFor = nullptr;
                QTimer::singleShot(1000, this, [this] { deliverHeld(); });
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
            const QWidget* to = d.keysWindow ? d.keysWindow.data() : QApplication::activeWindow();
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
    }
    ~KeysAfterDialogs() override
    {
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
            if (!d.closed && d.widget == widget && d.widget->internalWinId())
                d.window = d.widget->internalWinId();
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
        const std::vector<std::unique_ptr<QEvent>> held = std::move(m_held);
        m_held.clear();
        for (const std::unique_ptr<QEvent>& key : held)
            deliver(static_cast<QKeyEvent&>(*key), m_heldFor);
    }

    /// As the window the keys are in would have had them: a dialog open meanwhile takes them first.
    static void deliver(QKeyEvent& key, QWidget* keysWindow)
    {
        QWidget* to = QApplication::activeModalWidget();
        if (!to)
            to = keysWindow ? keysWindow : QApplication::activeWindow();
        if (to && to->windowHandle())
            QCoreApplication::sendEvent(to->windowHandle(), &key);
    }

    std::vector<Dialog> m_dialogs;
    std::vector<std::unique_ptr<QEvent>> m_held;
    QPointer<QWidget> m_heldFor;
};

} // namespace

TypeAheadWatch::TypeAheadWatch(QDialog& dialog) : m_identity(&dialog)
{
    if (qApp)
        KeysAfterDialogs::instance().opening(dialog);
}

TypeAheadWatch::~TypeAheadWatch()
{
    if (qApp)
        KeysAfterDialogs::instance().closed(m_identity, m_keysWindow.data());
}

} // namespace ui

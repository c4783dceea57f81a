#pragma once

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <cctype>
#include <functional>
#include <memory>
#include <utility>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

// A person's keyboard on a real X server, for what only a window system shows: where keys go while
// windows come and go.
namespace testsupport {

/// Keys and pointer moves through the server's test extension: each key goes where the server's
/// keyboard focus is when it is typed, or nowhere, as a person's keys do.
class XKeyboard {
  public:
    static constexpr xcb_keysym_t kF2 = 0xffbf;
    static constexpr xcb_keysym_t kF3 = 0xffc0;
    static constexpr xcb_keysym_t kF5 = 0xffc2;
    static constexpr xcb_keysym_t kF8 = 0xffc5;
    static constexpr xcb_keysym_t kReturn = 0xff0d;
    static constexpr xcb_keysym_t kShift = 0xffe1;

    XKeyboard() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~XKeyboard() { xcb_disconnect(m_connection); }
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    void type(xcb_keysym_t symbol)
    {
        const xcb_keycode_t key = code(symbol);
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
        xcb_flush(m_connection);
    }
    /// Plain ASCII text; capitals with Shift held.
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c) {
            const bool capital = std::isupper(static_cast<unsigned char>(*c)) != 0;
            if (capital)
                fake(XCB_KEY_PRESS, code(kShift));
            type(static_cast<xcb_keysym_t>(std::tolower(static_cast<unsigned char>(*c))));
            if (capital)
                fake(XCB_KEY_RELEASE, code(kShift));
        }
        xcb_flush(m_connection);
    }

    /// The pointer at the screen's corner, where no window of the program may be: a key the server
    /// sends to no window in particular then reaches none, as when a window manager holds the keyboard
    /// between two windows.
    void pointerAway()
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root,
                            static_cast<int16_t>(screen->width_in_pixels - 2),
                            static_cast<int16_t>(screen->height_in_pixels - 2), 0);
        sync();
    }

    /// Returns once the server has passed on everything typed so far, and the program had time to read it.
    void sync()
    {
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        QThread::msleep(50);
    }

  private:
    void fake(uint8_t kind, xcb_keycode_t key)
    {
        xcb_test_fake_input(m_connection, kind, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    xcb_keycode_t code(xcb_keysym_t symbol)
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> mapping(
            xcb_get_keyboard_mapping_reply(m_connection,
                                           xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count), nullptr),
            &free);
        if (!mapping)
            return 0;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int i = 0; i < count * mapping->keysyms_per_keycode; ++i)
            if (symbols[i] == symbol)
                return static_cast<xcb_keycode_t>(setup->min_keycode + i / mapping->keysyms_per_keycode);
        return 0;
    }

    xcb_connection_t* m_connection;
};

/// Runs `work` once, right after a dialog's window has left the screen (the window system has done
/// what the program asked): the moment between its going and the keyboard's arriving elsewhere,
/// which a busy machine stretches.
class WhenADialogLeaves : public QObject {
  public:
    explicit WhenADialogLeaves(std::function<void()> work) : m_work(std::move(work)) { qApp->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && m_work && qobject_cast<QDialog*>(watched)) {
            auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
            free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
            std::exchange(m_work, nullptr)();
        }
        return false;
    }

  private:
    std::function<void()> m_work;
};

/// Runs `keys` once the dialog in front has the keyboard, as a person types once it shows.
inline void onceADialogHasTheKeys(std::function<void()> keys)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, keys = std::move(keys)] {
        const QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isActiveWindow())
            return;
        poll->stop();
        poll->deleteLater();
        keys();
    });
    poll->start(20);
}

} // namespace testsupport

// Keys typed on while a dialog closes, on a real X server: the server addresses them to the dialog's
// window, which the toolkit no longer shows, or no longer knows once the dialog is destroyed.
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <xcb/xcb.h>

namespace {

constexpr xcb_keysym_t kF3 = 0xffc0;
constexpr xcb_keysym_t kFive = 0x35;

/// The person's keyboard: a second client of the server sending key events to the window that has the
/// keys, as the server does for a keyboard.
class Keyboard {
  public:
    Keyboard() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~Keyboard() { xcb_disconnect(m_connection); }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    void type(WId window, xcb_keysym_t symbol)
    {
        send(window, XCB_KEY_PRESS, symbol);
        send(window, XCB_KEY_RELEASE, symbol);
    }

    /// Returns once the server has passed on everything sent so far, and the program had time to read it.
    void sync()
    {
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        QThread::msleep(50);
    }

  private:
    void send(WId window, uint8_t kind, xcb_keysym_t symbol)
    {
        xcb_key_press_event_t event{};
        event.response_type = kind;
        event.detail = code(symbol);
        event.time = XCB_CURRENT_TIME;
        event.root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        event.event = static_cast<xcb_window_t>(window);
        event.child = XCB_NONE;
        event.same_screen = 1;
        // No mask: the event goes to the client that made the window.
        xcb_send_event(m_connection, 0, event.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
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

/// A picker: a search box with the keys; F3 takes what it shows after some work and closes.
class Picker : public QDialog {
  public:
    explicit Picker(QWidget* parent) : QDialog(parent), search(new QLineEdit(this))
    {
        (new QVBoxLayout(this))->addWidget(search);
        search->setFocus();
    }
    QLineEdit* search;
    std::function<void()> closingWork;

  protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_F3) {
            QDialog::keyPressEvent(event);
            return;
        }
        if (closingWork)
            closingWork();
        accept();
    }
};

TEST(TypeAhead, KeysTypedAsADialogClosesReachTheFieldTheFormGoesOnTo)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ui::setDialogService(nullptr);
    const struct {
        const char* name;
        bool typedDuringTheClosingWork; ///< else together with the closing key
        bool pickerDestroyed;           ///< right after it, else kept for the next opening
    } cases[] = {
        {"typed while F3's work runs, picker destroyed", true, true},
        {"typed while F3's work runs, picker kept", true, false},
        {"typed with F3, picker destroyed", false, true},
        {"typed with F3, picker kept", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Keyboard keyboard;
        QWidget form;
        auto* code = new QLineEdit(&form);
        auto* quantity = new QLineEdit(&form);
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(code);
        layout->addWidget(quantity);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        code->setFocus();

        QPointer<Picker> picker = new Picker(&form);
        if (c.typedDuringTheClosingWork)
            picker->closingWork = [&] {
                keyboard.type(picker->winId(), kFive);
                keyboard.sync();
            };
        // F3 once the picker has the keys, as a person presses it.
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (!picker || !picker->isActiveWindow())
                return;
            press.stop();
            keyboard.type(picker->winId(), kF3);
            if (!c.typedDuringTheClosingWork)
                keyboard.type(picker->winId(), kFive);
            keyboard.sync();
        });
        press.start(20);
        bool returned = false;
        QTimer::singleShot(0, &form, [&] {
            ui::execModal(picker.data());
            // What the form does after a pick: the line's next field.
            quantity->setFocus();
            if (c.pickerDestroyed)
                delete picker.data();
            returned = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return returned; }, 10000));
        // The keys left over come in through the event loop; more than enough time for them.
        QTest::qWait(300);
        EXPECT_EQ(quantity->text(), QStringLiteral("5"));
        EXPECT_EQ(code->text(), QString());
        if (picker) {
            EXPECT_EQ(picker->search->text(), QString());
        }
        delete picker.data();
    }
}

} // namespace

// Keys typed around a dialog on a real X server, by a keyboard the server routes as it routes a
// person's: to the window that has the keyboard at the moment each key is typed. The program is
// stalled on purpose at the moments a busy machine stalls it: while the dialog's closing work runs,
// as its window leaves the screen, while the work after it runs, and before the dialog has the keys.
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

constexpr xcb_keysym_t kF2 = 0xffbf;
constexpr xcb_keysym_t kF3 = 0xffc0;
constexpr xcb_keysym_t kReturn = 0xff0d;

/// The person's keyboard and mouse, through the server's test extension: each key goes where the
/// server's keyboard focus is when it is typed, or nowhere.
class Keyboard {
  public:
    Keyboard() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~Keyboard() { xcb_disconnect(m_connection); }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    void type(xcb_keysym_t symbol)
    {
        const xcb_keycode_t key = code(symbol);
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            type(static_cast<xcb_keysym_t>(*c));
    }

    /// The pointer where no window of the program is: a key the server sends to no window in
    /// particular then reaches none, as when a window manager holds the keyboard between two windows.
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

/// Runs `work` once, right after a dialog's window has left the screen: the moment between its going
/// and the keyboard's arriving elsewhere.
class WhenADialogLeaves : public QObject {
  public:
    explicit WhenADialogLeaves(std::function<void()> work) : m_work(std::move(work)) { qApp->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && m_work && qobject_cast<QDialog*>(watched)) {
            // The window system has done what the program asked so far: the window is unmapped.
            auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
            free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
            std::exchange(m_work, nullptr)();
        }
        return false;
    }

  private:
    std::function<void()> m_work;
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
    QString taken;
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
        taken = search->text();
        accept();
    }
};

/// A form's line: a code and a quantity; F2 in it opens `openPicker`.
class Form : public QWidget {
  public:
    Form() : code(new QLineEdit(this)), quantity(new QLineEdit(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(code);
        layout->addWidget(quantity);
        setGeometry(20, 20, 320, 120);
        show();
        activateWindow();
    }
    QLineEdit* code;
    QLineEdit* quantity;
    std::function<void()> onF2;

  protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_F2 && onF2)
            onF2();
        else
            QWidget::keyPressEvent(event);
    }
};

/// Presses `keys` once the dialog in front has the keyboard, as a person does once it shows.
void typeOnceADialogHasTheKeys(std::function<void()> keys)
{
    auto* press = new QTimer;
    QObject::connect(press, &QTimer::timeout, [press, keys = std::move(keys)] {
        const QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isActiveWindow())
            return;
        press->stop();
        press->deleteLater();
        keys();
    });
    press->start(20);
}

class TypeAhead : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ui::setDialogService(nullptr);
    }
};

TEST_F(TypeAhead, KeysTypedAsADialogClosesReachTheFieldTheFormGoesOnTo)
{
    enum When { WithF3, DuringF3sWork, AsThePickerLeaves, DuringTheWorkAfter };
    const struct {
        const char* name;
        When when;
    } timings[] = {
        {"typed with F3", WithF3},
        {"typed while F3's work runs", DuringF3sWork},
        {"typed as the picker's window leaves the screen", AsThePickerLeaves},
        {"typed while the work after the pick runs", DuringTheWorkAfter},
    };
    for (const auto& t : timings)
        for (const bool pickerDestroyed : {true, false}) {
            SCOPED_TRACE(std::string(t.name) + (pickerDestroyed ? ", picker destroyed" : ", picker kept"));
            Keyboard keyboard;
            Form form;
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            form.code->setFocus();
            keyboard.pointerAway();

            QPointer<Picker> picker = new Picker(&form);
            if (t.when == DuringF3sWork)
                picker->closingWork = [&] {
                    keyboard.type("5");
                    keyboard.sync();
                };
            WhenADialogLeaves leaving([&] {
                if (t.when == AsThePickerLeaves) {
                    keyboard.type("5");
                    keyboard.sync();
                }
            });
            typeOnceADialogHasTheKeys([&] {
                keyboard.type(kF3);
                if (t.when == WithF3)
                    keyboard.type("5");
                keyboard.sync();
            });
            bool returned = false;
            QTimer::singleShot(0, &form, [&] {
                ui::dialogs().execModal(*picker);
                if (t.when == DuringTheWorkAfter) {
                    keyboard.type("5");
                    keyboard.sync();
                }
                // What the form does after a pick: the line's next field.
                form.quantity->setFocus();
                if (pickerDestroyed)
                    delete picker.data();
                returned = true;
            });
            ASSERT_TRUE(QTest::qWaitFor([&] { return returned; }, 10000));
            // The keys left over come in through the event loop; more than enough time for them.
            QTest::qWait(300);
            EXPECT_EQ(form.quantity->text(), QStringLiteral("5"));
            EXPECT_EQ(form.code->text(), QString());
            if (picker) {
                EXPECT_EQ(picker->search->text(), QString());
            }
            delete picker.data();
        }
}

TEST_F(TypeAhead, KeysTypedOnAsABoxIsAnsweredReachTheField)
{
    for (const bool asTheBoxLeaves : {false, true}) {
        SCOPED_TRACE(asTheBoxLeaves ? "as the box leaves the screen" : "with Enter");
        Keyboard keyboard;
        Form form;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.quantity->setFocus();
        keyboard.pointerAway();
        WhenADialogLeaves leaving([&] {
            if (asTheBoxLeaves) {
                keyboard.type("7");
                keyboard.sync();
            }
        });
        typeOnceADialogHasTheKeys([&] {
            keyboard.type(kReturn);
            if (!asTheBoxLeaves)
                keyboard.type("7");
            keyboard.sync();
        });
        bool returned = false;
        QTimer::singleShot(0, &form, [&] {
            ui::showWarning(QStringLiteral("庫存不足"));
            returned = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return returned; }, 10000));
        QTest::qWait(300);
        EXPECT_EQ(form.quantity->text(), QStringLiteral("7"));
    }
}

TEST_F(TypeAhead, KeysTypedWithTheKeyThatOpensADialogReachTheDialog)
{
    Keyboard keyboard;
    Form form;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.code->setFocus();
    QPointer<Picker> picker = new Picker(&form);
    bool returned = false;
    form.onF2 = [&] {
        ui::dialogs().execModal(*picker);
        returned = true;
    };
    typeOnceADialogHasTheKeys([&] {
        keyboard.type(kF3);
        keyboard.sync();
    });
    // The program reads F2 and what follows it at once, as it does when busy: they reach it before
    // the picker is on the screen, addressed to the form.
    keyboard.type(kF2);
    keyboard.type("p3");
    keyboard.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return returned; }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(picker->taken, QStringLiteral("p3"));
    EXPECT_EQ(form.code->text(), QString());
    delete picker.data();
}

} // namespace

// Keys typed around a dialog on a real X server, by a keyboard the server routes as it routes a
// person's: to the window that has the keyboard at the moment each key is typed. The program is
// stalled on purpose at the moments a busy machine stalls it: while the dialog's closing work runs,
// as its window leaves the screen, while the work after it runs, and before the dialog has the keys.
#include "platform/ui/Dialogs.h"
#include "support/XKeyboard.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

#include <xcb/xcb.h>

namespace {

using testsupport::onceADialogHasTheKeys;
using testsupport::WhenADialogLeaves;
using Keyboard = testsupport::XKeyboard;
constexpr xcb_keysym_t kF2 = Keyboard::kF2;
constexpr xcb_keysym_t kF3 = Keyboard::kF3;
constexpr xcb_keysym_t kReturn = Keyboard::kReturn;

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
            onceADialogHasTheKeys([&] {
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
        onceADialogHasTheKeys([&] {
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
    onceADialogHasTheKeys([&] {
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

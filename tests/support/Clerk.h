#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// The keys a clerk gives whatever holds the focus, as every form test gives them.
namespace testsupport {

/// Where a typed key goes: to an open popup (a dropped-down list) before the focused control, as
/// the toolkit routes a key from the keyboard; a key sent to a widget directly would skip that.
inline QWidget* keyTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

/// One key where the keyboard sends it. An editor commits Enter through the event queue, so the
/// queue is let run before the test reads what the key did.
inline void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = keyTarget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

/// Text typed key by key where the keyboard sends it.
inline void type(const QString& text)
{
    QWidget* target = keyTarget();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, text);
}

} // namespace testsupport

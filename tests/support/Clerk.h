#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// The keys a clerk gives whatever holds the focus, as every form test gives them.
namespace testsupport {

/// One key to the focused widget. An editor commits Enter through the event queue, so the queue is
/// let run before the test reads what the key did.
inline void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

/// Text typed key by key into the focused widget.
inline void type(const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, text);
}

} // namespace testsupport

#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;

namespace ui {

/// Every key a person types around a dialog reaches exactly one place, in the order typed, however
/// late the program gets to it:
/// - keys typed before the dialog had the keyboard (in the same burst as the key that opened it) go
///   to the dialog, not to the window under it, which the toolkit would drop them at;
/// - as the dialog leaves the screen the keyboard is handed to the window the keys go back to, so
///   that nothing typed between the dialog's going and a window manager's catching up goes nowhere;
/// - keys the window system still addresses to the dialog (typed while its closing key was being
///   handled, or together with that key) reach the window the keys were handed back to, after the
///   work that followed the dialog (the product it picked is on its line before the quantity typed
///   after it arrives).
///
/// One per running dialog, from before its event loop to after the keys were handed back.
class TypeAheadWatch {
  public:
    /// From here on, keys that reach `dialog`'s window once it is hidden are held. `keysWindow` is
    /// the window the keys go back to, as far as it is known before the dialog runs.
    TypeAheadWatch(QDialog& dialog, QWidget* keysWindow);
    ~TypeAheadWatch();
    TypeAheadWatch(const TypeAheadWatch&) = delete;
    TypeAheadWatch& operator=(const TypeAheadWatch&) = delete;

    /// The window the keys were handed back to (null when none was: the keys go to the active one).
    void setKeysWindow(QWidget* window) { m_keysWindow = window; }

  private:
    const QDialog* m_identity;
    QPointer<QWidget> m_keysWindow;
};

} // namespace ui

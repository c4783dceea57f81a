#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;

namespace ui {

/// Keys a person types on while a dialog closes belong where the keys go back to, not to the dialog.
/// The window system addresses every key typed before the dialog's window left the screen (while its
/// closing key was being handled, or together with that key) to the dialog: left alone, they would be
/// typed into the hidden dialog or, once it is destroyed, dropped. They reach the window the keys were
/// handed back to, in the order typed, after the work that followed the dialog (the product it picked
/// is on its line before the quantity typed after it arrives).
///
/// One per running dialog, from before its event loop to after the keys were handed back.
class TypeAheadWatch {
  public:
    /// From here on, keys that reach `dialog`'s window once it is hidden are held.
    explicit TypeAheadWatch(QDialog& dialog);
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

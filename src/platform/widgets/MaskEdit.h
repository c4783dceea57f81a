#pragma once

#include "platform/ui/EditMask.h"

#include <QLineEdit>

namespace widgets {

/// A line edit with the platform's edit masks, upper case and password characters. text() gives
/// the platform's text: with a mask always the full mask width, blanks where nothing was typed
/// (Qt's own text drops them). It hides QLineEdit::text/setText on purpose; call through this class.
class MaskEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit MaskEdit(QWidget* parent = nullptr);

    const QString& editMask() const { return m_mask.source(); }
    void setEditMask(const QString& mask);

    QString text() const;
    /// Nothing typed yet (all mask places blank, or an empty text without a mask).
    bool isBlank() const;
    void setText(const QString& text);

    bool upperCase() const { return m_upper; }
    void setUpperCase(bool on) { m_upper = on; }
    /// "*" or "#" shows that character for every typed one; a null character shows the text.
    void setPasswordChar(QChar c);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    ui::EditMask m_mask;
    bool m_upper = false;
    QChar m_passwordChar;
};

} // namespace widgets

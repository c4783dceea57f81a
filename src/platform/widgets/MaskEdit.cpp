/*
 * Wraps QLineEdit so that text goes in and out in the platform's masked form. The mask object
 * converts both ways between that form and what Qt displays, and without a mask text passes
 * straight through. Key presses can be raised to upper case on the way to Qt.
 */
#include "platform/widgets/MaskEdit.h"

#include <QKeyEvent>

namespace widgets {

MaskEdit::MaskEdit(QWidget* parent) : QLineEdit(parent) {}

void MaskEdit::setEditMask(const QString& mask)
{
    // Must be read before m_mask is replaced, because text() decodes the display with the current
    // mask.
    const QString current = text();
    m_mask = ui::EditMask(mask);
    QLineEdit::setInputMask(m_mask.qtInputMask());
    setText(current);
}

QString MaskEdit::text() const
{
    return m_mask.isEmpty() ? QLineEdit::text() : m_mask.textFromDisplay(displayText());
}

bool MaskEdit::isBlank() const
{
    return m_mask.isEmpty() ? QLineEdit::text().isEmpty() : m_mask.isBlank(displayText());
}

void MaskEdit::setText(const QString& text)
{
    QLineEdit::setText(m_mask.isEmpty() ? text : m_mask.displayFromText(text));
}

void MaskEdit::setPasswordChar(QChar c)
{
    m_passwordChar = c;
    setEchoMode(c.isNull() ? Normal : Password);
    // Qt draws its own bullet; the platform's "*" and "#" show through the style sheet's lineedit-password-character.
    if (!c.isNull())
        setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(c.unicode()));
    else
        setStyleSheet(QString());
}

void MaskEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_upper && !event->text().isEmpty() && event->text() != event->text().toUpper()) {
        // Key events cannot have their text changed, so a copy with the raised text goes to Qt in
        // place of the original.
        QKeyEvent upper(event->type(), event->key(), event->modifiers(), event->text().toUpper(), event->isAutoRepeat(),
                        ushort(event->count()));
        QLineEdit::keyPressEvent(&upper);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace widgets

#pragma once

#include <QString>
#include <vector>

namespace ui {

/// The platform's edit masks ("!0000/99/99;1;_"): '0' required digit, '9' optional digit, '#' digit
/// or sign, 'L'/'l' letter, 'A'/'a' letter or digit, 'C'/'c' any character, '\' escapes a literal,
/// '!' leading blanks, '>'/'<' case; then ";1" keeps literals in the text, ";0" drops them, and the
/// third part is the blank character. Qt drops blanks from its text, so this class rebuilds the
/// platform's text: always the full width, with blanks where nothing was typed.
class EditMask {
  public:
    explicit EditMask(const QString& mask = {});

    bool isEmpty() const { return m_positions.empty(); }
    const QString& source() const { return m_source; }
    /// The mask in QLineEdit::setInputMask syntax.
    QString qtInputMask() const;
    /// Whether the text keeps the literals (";1").
    bool saveLiterals() const { return m_saveLiterals; }
    QChar blank() const { return m_blank; }

    /// The platform's text from QLineEdit::displayText(): unfilled places become spaces.
    QString textFromDisplay(const QString& display) const;
    /// True when nothing is typed in any input place of a display text.
    bool isBlank(const QString& display) const;
    /// The display text for a stored value (literals optional in the value).
    QString displayFromText(const QString& text) const;

  private:
    struct Position {
        QChar ch; // the platform's mask character, or the literal
        bool literal;
    };
    QString m_source;
    std::vector<Position> m_positions;
    QString m_qtPattern;
    bool m_saveLiterals = true;
    QChar m_blank = '_';
};

} // namespace ui

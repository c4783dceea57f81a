#include "platform/ui/EditMask.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

/// What the platform's text reads after typing into an edit that carries the mask.
QString typed(const QString& mask, const QString& keys, const QString& initial = {})
{
    const ui::EditMask m(mask);
    QLineEdit edit;
    edit.setInputMask(m.qtInputMask());
    edit.setText(m.displayFromText(initial));
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, keys);
    return m.textFromDisplay(edit.displayText());
}

TEST(EditMask, TextKeepsTheFullWidthWithBlanks)
{
    struct Case {
        const char* mask;
        const char* initial;
        const char* keys;
        const char* text;
    } cases[] = {
        {"!0000/99/99;1;_", "", "", "    /  /  "},     // untouched: 10 characters
        {"!0000/99/99;1;_", "", "2024", "2024/  /  "}, // the literals stay in the text (;1)
        {"!0000/99/99;1;_", "", "20240105", "2024/01/05"},
        {"!0000/99/99;1;_", "2023/12/31", "", "2023/12/31"}, // a stored value shows as it is
        {"!0000/99/99;1;_", "2023/  /  ", "", "2023/  /  "},
        {"!0000;1;_", "", "12", "12  "},
        {"99999;0; ", "", "123", "123  "},
        {"999\\ %;0; ", "", "12", "12 "},              // "\ " and "%" are literals, not kept (;0)
        {"999\\ %;1; ", "", "5", "5   %"},             // kept with ;1
        {"!0000/99/99;1;_", "", "ab20", "20  /  /  "}, // letters are refused
    };
    for (const Case& c : cases)
        EXPECT_EQ(typed(c.mask, c.keys, c.initial), QString::fromLatin1(c.text)) << c.mask << " typing " << c.keys;
}

TEST(EditMask, MapsToQtsMaskSyntax)
{
    EXPECT_EQ(ui::EditMask("!0000/99/99;1;_").qtInputMask(), "9999/00/00;_");
    EXPECT_EQ(ui::EditMask("999\\ %;0; ").qtInputMask(), "000\\ %; ");
    EXPECT_TRUE(ui::EditMask("").isEmpty());
    EXPECT_FALSE(ui::EditMask("99999;0; ").saveLiterals());
}

} // namespace

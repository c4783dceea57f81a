/*
 * Sets the first installed font of a preference list as application default and substitute for the
 * Ming faces, changing nothing when none is installed, and normalises line breaks in hints.
 */
#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace ui {

void applyCjkFont()
{
    const QStringList families = QFontDatabase::families();
    QString sans;
    for (const char* candidate : {"Noto Sans CJK TC", "Noto Sans TC", "Noto Serif CJK TC", "AR PL UMing TW"}) {
        if (families.contains(QString::fromLatin1(candidate))) {
            sans = QString::fromLatin1(candidate);
            break;
        }
    }
    if (sans.isEmpty())
        return;
    for (const char* ming : {"新細明體", "細明體", "PMingLiU", "MingLiU"})
        QFont::insertSubstitution(QString::fromUtf8(ming), sans);
    QFont font(sans);
    font.setPixelSize(15);
    QApplication::setFont(font);
}

QString hintText(const QString& text)
{
    QString t = text;
    // Pairs go first; otherwise the '\r' replacement would turn each "\r\n" into two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace('\r', '\n');
    return t;
}

} // namespace ui

/*
 * Builds and takes apart the caption texts that tell a form which menu item it stands for and
 * which parameters it was opened with.
 */
#include "core/CaptionParams.h"

#include <QStringList>

namespace core {

QString menuItemCaption(int itemNo, const QString& itemName)
{
    return QString::number(itemNo) + QLatin1Char('<') + itemName + QLatin1Char('>');
}

QString menuItemNumber(const QString& caption)
{
    const qsizetype lt = caption.indexOf(QLatin1Char('<'));
    return lt < 0 ? QString() : caption.left(lt);
}

QString menuItemKey(const QString& caption)
{
    const qsizetype lt = caption.indexOf(QLatin1Char('<'));
    // Keeping the "<" makes the number complete: "3<" is no prefix of "36<", while "3" would be.
    return lt < 0 ? QString() : caption.left(lt + 1);
}

int CaptionParams::actionNumber() const
{
    bool ok = false;
    const int n = action.trimmed().toInt(&ok);
    return ok ? n : 0;
}

CaptionParams parseCaption(const QString& caption)
{
    CaptionParams p;
    // A plain caption such as "36<X>" leaves here with hasApp false and empty texts, so it carries
    // no parameters.
    if (!caption.contains(QLatin1String("app")))
        return p;
    p.hasApp = true;
    const QStringList parts = caption.split(QLatin1Char('&'));
    for (const QString& part : parts) {
        // The key word is looked for before the "=" only, so a value that happens to contain
        // "app" or "action" (a document number, an item name) is never taken for a key.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? part : part.left(eq);
        // Without "=", eq is -1 and mid(0) returns the whole part, so a bare "app" sets app to
        // "app". A repeated key keeps its last value.
        const QString value = part.mid(eq + 1);
        if (key.contains(QLatin1String("app")))
            p.app = value;
        else if (key.contains(QLatin1String("action")))
            p.action = value;
        else if (key.contains(QLatin1String("sourcetype")))
            p.sourceType = value;
        else if (key.contains(QLatin1String("sourceid")))
            p.sourceId = value;
    }
    return p;
}

QString captionTitle(const QString& itemCaption, const QString& sourceType, const QString& sourceId,
                     const QString& action)
{
    // The text starts with the item caption itself; parseCaption expects "app=" in front of it.
    return itemCaption + QStringLiteral("&sourcetype=") + sourceType + QStringLiteral("&sourceid=") + sourceId +
           QStringLiteral("&action=") + action;
}

} // namespace core

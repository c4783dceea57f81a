/*
 * Keeps a user's favourite menu items in EMPLOYEE_MENU as bare item numbers, while callers pass
 * whole menu captions. A caption is cut down to its number on the way in; on the way out the name
 * is looked up in SYS_MENU, so a renamed item shows its new name.
 */
#include "shell/MainErpFavourites.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace shell {

QString Favourite::caption() const
{
    return QString::number(itemNo) + QLatin1Char('<') + itemName + QLatin1Char('>');
}

int captionItemNumber(const QString& caption)
{
    // "12<Stock>" gives 12; a caption without "<" is parsed whole, so " 7 " gives 7.
    const qsizetype at = caption.indexOf(QLatin1Char('<'));
    bool ok = false;
    const int n = (at < 0 ? caption : caption.left(at)).trimmed().toInt(&ok);
    return ok ? n : 0;
}

std::vector<Favourite> Favourites::list(const QString& userId)
{
    db::Query q(
        m_connection,
        QStringLiteral("SELECT a.ITEM_NO, (SELECT ITEM_NAME FROM SYS_MENU WHERE ITEM_NO = a.ITEM_NO) AS ITEM_NAME "
                       "FROM EMPLOYEE_MENU a WHERE a.EMPLOYEE_ID = ? ORDER BY 1"));
    q.bind(0, userId);
    q.open();
    std::vector<Favourite> out;
    while (q.next())
        out.push_back({q.asInteger(0), q.asString(1)});
    return out;
}

bool Favourites::add(const QString& userId, const QString& caption)
{
    if (caption.trimmed().isEmpty())
        return false;
    const int itemNo = captionItemNumber(caption);
    if (itemNo == 0)
        return false;
    // Looked up first, so adding the same item again makes no second row.
    if (m_connection
            .scalar(QStringLiteral("SELECT 1 FROM EMPLOYEE_MENU WHERE EMPLOYEE_ID = ? AND ITEM_NO = ?"),
                    {userId, itemNo})
            .isValid())
        return false;
    m_connection.exec(QStringLiteral("INSERT INTO EMPLOYEE_MENU (EMPLOYEE_ID, ITEM_NO) VALUES (?, ?)"),
                      {userId, itemNo});
    return true;
}

int Favourites::remove(const QString& userId, const QString& caption)
{
    // A caption without a number becomes item 0, which add() never stores.
    return m_connection.exec(QStringLiteral("DELETE FROM EMPLOYEE_MENU WHERE EMPLOYEE_ID = ? AND ITEM_NO = ?"),
                             {userId, captionItemNumber(caption)});
}

} // namespace shell

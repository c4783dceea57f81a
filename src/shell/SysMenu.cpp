/*
 * Reads the two-level menu from SYS_MENU, looks up what an item opens and logs clicks. Loading a
 * menu fetches top-level rows and child rows in two queries, filtered by role unless the user is
 * SA, and joins them in memory. Whether unopenable items are left out depends on a switch shared
 * by the whole process and read during loading, so it must be set, and the forms registered,
 * before the menu is loaded; lists already returned do not change.
 */
#include "shell/SysMenu.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/FormRegistry.h"

#include <QDateTime>

namespace shell {

namespace {

bool g_openableOnly = false;

struct Row {
    int itemNo;
    QString name;
    int parentNo;
    bool enabled;
    bool opens; ///< names a registered form or a file to run: an item that would only fail is not offered
};

std::vector<Row> readRows(db::Connection& connection, const QString& sql, const QVariantList& values = {})
{
    db::Query q(connection);
    q.setSql(sql);
    q.bindAll(values);
    q.open();
    std::vector<Row> rows;
    while (q.next()) {
        const QString form = q.asString(4).trimmed(), file = q.asString(5).trimmed();
        // The columns are read by position and must keep the order of the SELECT in loadMenu. A
        // form stored as "FormOrgItem" is looked up as "TFormOrgItem"; with the switch off, every
        // row counts as one that opens.
        rows.push_back({q.asInteger(0), q.asString(1), q.asInteger(2), q.asString(3).trimmed() == QLatin1String("Y"),
                        !g_openableOnly || !file.isEmpty() || ui::isFormRegistered(QLatin1Char('T') + form)});
    }
    q.close();
    return rows;
}

} // namespace

void offerOpenableItemsOnly(bool on)
{
    g_openableOnly = on;
}

std::vector<MenuGroupRow> loadMenu(db::Connection& connection, const QString& userId, const QString& roleId)
{
    const QString columns =
        QStringLiteral("SELECT ITEM_NO, ITEM_NAME, PARENT_NO, U_YN, WINFORMNAME, WINFILENAME FROM SYS_MENU ");
    std::vector<Row> groups;
    std::vector<Row> items;
    // SA skips the rights table. The query also returns disabled rows here, and the enabled checks
    // below drop them.
    if (userId.toUpper() == QLatin1String("SA")) {
        groups = readRows(connection, columns + QStringLiteral("WHERE PARENT_NO = 0 ORDER BY ITEM_NO"));
        items = readRows(connection, columns + QStringLiteral("WHERE PARENT_NO <> 0 ORDER BY ITEM_NO"));
    } else {
        groups = readRows(connection, columns + QStringLiteral("WHERE PARENT_NO = 0 AND U_YN = 'Y' ORDER BY ITEM_NO"));
        items = readRows(connection,
                         columns + QStringLiteral("WHERE PARENT_NO <> 0 AND U_YN = 'Y' AND ITEM_NO IN "
                                                  "(SELECT ITEM_NO FROM ORG_POWER WHERE ORG_ID = ? AND S_BROWSE = 1) "
                                                  "ORDER BY SEQ"),
                         {roleId});
    }
    std::vector<MenuGroupRow> menu;
    for (const Row& g : groups) {
        if (!g.enabled)
            continue;
        MenuGroupRow group{g.itemNo, g.name, {}};
        // Keeps the order of the query within each group. An item whose parent is not a top-level
        // row matches no group and is left out.
        for (const Row& i : items)
            if (i.enabled && i.opens && i.parentNo == g.itemNo)
                group.items.push_back({i.itemNo, i.name});
        menu.push_back(std::move(group));
    }
    return menu;
}

MenuTarget loadMenuTarget(db::Connection& connection, int itemNo)
{
    db::Query q(connection);
    q.setSql(QStringLiteral("SELECT WINFORMNAME, WINFILENAME FROM SYS_MENU WHERE ITEM_NO = ?"));
    q.bind(0, itemNo);
    q.open();
    MenuTarget target;
    if (q.next())
        target = {q.asString(0).trimmed(), q.asString(1).trimmed()};
    q.close();
    return target;
}

void logMenuClick(db::Connection& connection, int itemNo, const QString& userId, const QString& host,
                  const QString& wuid)
{
    connection.exec(
        QStringLiteral("INSERT INTO LOGIN_STORY (CR_DATETIME, CR_USER, CR_HOST, SYS_NO, WUID) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")), userId, host, itemNo, wuid});
}

} // namespace shell

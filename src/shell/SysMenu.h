#pragma once

#include <QString>
#include <vector>

namespace db {
class Connection;
}

namespace shell {

/// One shown item of the menu.
struct MenuItemRow {
    int itemNo = 0;
    QString name;
};

/// One top-level menu and its items in the order they are shown.
struct MenuGroupRow {
    int itemNo = 0;
    QString name;
    std::vector<MenuItemRow> items;
};

/// The menu a user sees, from SYS_MENU: only enabled rows, two levels. The user "SA" (any case)
/// sees every item in item-number order; anyone else the items the role may browse, in SEQ order,
/// and every enabled top-level menu, also one left empty. Empty when SYS_MENU has no top-level row.
std::vector<MenuGroupRow> loadMenu(db::Connection& connection, const QString& userId, const QString& roleId);
/// From now on the menu leaves out an item whose form is not registered and that names no file to
/// run, which could only fail. The program turns it on once all its forms have registered.
void offerOpenableItemsOnly(bool on);

/// The SYS_MENU columns the dispatcher reads for one item; all empty for a missing row.
struct MenuTarget {
    QString formName; ///< WINFORMNAME: the form class without its leading "T", or the outside window class
    QString fileName; ///< WINFILENAME: empty for the program's own forms, else ".bpl", ".dll" or ".exe"
};

MenuTarget loadMenuTarget(db::Connection& connection, int itemNo);

/// Appends the LOGIN_STORY row of one dispatched click.
void logMenuClick(db::Connection& connection, int itemNo, const QString& userId, const QString& host,
                  const QString& wuid);

} // namespace shell

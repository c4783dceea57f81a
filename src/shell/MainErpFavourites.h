#pragma once

#include <QString>
#include <vector>

namespace db {
class Connection;
}

namespace shell {

/// One favourite of a user: a SYS_MENU item kept at hand in the side panel.
struct Favourite {
    int itemNo = 0;
    QString itemName;
    /// The menu caption, ITEM_NO + "<" + ITEM_NAME + ">".
    QString caption() const;
};

/// The number of a menu caption: its text before the first "<" as an integer, 0 when that is no number.
int captionItemNumber(const QString& caption);

/// The per-user favourites of EMPLOYEE_MENU.
class Favourites {
  public:
    explicit Favourites(db::Connection& connection) : m_connection(connection) {}

    /// The user's favourites in item-number order.
    std::vector<Favourite> list(const QString& userId);
    /// Adds the item of a menu caption unless the user has it already; true when a row was added.
    /// A blank caption or one without an item number adds nothing.
    bool add(const QString& userId, const QString& caption);
    /// Removes the item of a menu caption from the user's favourites; returns the rows removed.
    int remove(const QString& userId, const QString& caption);

  private:
    db::Connection& m_connection;
};

} // namespace shell

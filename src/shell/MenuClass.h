#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace db {
class Connection;
}

namespace shell {

/// One row of SYS_CLASS, the three-level menu-class tree: main menus (level 0), sub-menus (1)
/// and second-level sub-menus (2), each child naming its parent's ITEM_ID in MAIN_ITEM.
struct MenuClassRow {
    QString itemId;
    QString itemName;
    int idLength = 0;
    int idLevel = 0;
    QString mainItem;
    QString fileName;
    QString formName;
    QString classType;
    QString kind;
    QString uYn;
    QString wuYn;
    QString chgDate;
};

/// The menu editor's rules on SYS_CLASS and the tables of its older layout, without a window.
class MenuClassStore {
  public:
    explicit MenuClassStore(db::Connection& connection) : m_connection(connection) {}

    /// Main menus in code order.
    std::vector<MenuClassRow> mainMenus();
    /// Rows whose parent is this code, in code order.
    std::vector<MenuClassRow> children(const QString& parentId);
    /// The row of a code, if stored.
    bool find(const QString& itemId, MenuClassRow* row = nullptr);

    /// Sets what a row of its level always holds: length of the code, level, and for a main menu
    /// "*" in parent, file, form, type and kind and "N" for the web flag.
    static void prepare(MenuClassRow& row, int level);

    /// Stores a row of its level (prepare() first) in one transaction. `formerId` is the code the
    /// row had when it was read ("" for a new row): the row found by it is rewritten, and children
    /// that named the former code follow the new one. Flags are upper-cased, the date is today.
    void save(MenuClassRow row, const QString& formerId);

    /// Deletes a row with everything below it, and their counterparts of the older layout.
    void remove(const QString& itemId);

    /// Writes Sys_Class1.dat, Sys_Class2.dat, Sys_Class3.dat and Sys_Class.dat into the folder,
    /// each only when its table has rows (an older file of an empty table stays). Returns the files written.
    QStringList exportFiles(const QString& folder);

    /// Reads a Sys_Class.dat file into SYS_CLASS in one transaction: a stored code gets the file's
    /// name, kind, file, form, type and flags but keeps its level, parent and length; a new code
    /// is added whole. Returns the records read (0 for a missing or empty file).
    int importFile(const QString& path);

    /// Removes form data of report items and report data of program items.
    void cleanUp();

    /// Today as "YYYY/MM/DD".
    static QString today();

  private:
    void insertRow(const MenuClassRow& row);
    std::vector<MenuClassRow> select(const QString& where, const QVariantList& values);
    void collectSubtree(const QString& itemId, QStringList& ids, QStringList& forms);

    db::Connection& m_connection;
};

} // namespace shell

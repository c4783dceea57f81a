#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace db {
class Connection;
}

namespace shell {

/// Function rights (per menu item, ORG_POWER) or report rights (per report item, ORG_POWER_REPORT).
enum class RightsKind { Function, Report };

/// The fixed shape of one matrix: its tables and its right columns in grid order.
struct RightsSpec {
    QString powerTable;               // ORG_POWER or ORG_POWER_REPORT
    QString menuTable;                // SYS_MENU or REPORT_MENU
    QStringList columns;              // S_INSERT ... / S_PREVIEW ...
    QStringList captions;             // 新增 ... / 預覽 ...
    bool enabledChildrenOnly = false; // the report tree hides disabled children too
};
const RightsSpec& rightsSpec(RightsKind kind);

/// "[" + number with at least two digits + "]" + name: the caption of a group (top-level item).
QString groupCaption(int itemNo, const QString& name);
/// "[" + number + "]" + name: the caption of an item row.
QString itemCaption(int itemNo, const QString& name);

/// The rights of one role over the item rows of a menu tree, grouped under their top-level items.
/// It holds what the grid shows and applies the rules of the check boxes: an item box sets its whole
/// row, a header box sets its column in the rows of expanded groups only, and only the item rows of
/// expanded groups are saved.
class RightsMatrix {
  public:
    struct Item {
        int itemNo = 0;
        QString caption;
        bool itemBox = false; // never stored; starts unchecked
        std::vector<bool> rights;
    };
    struct Group {
        QString caption;
        bool expanded = true;
        std::vector<Item> items;
    };

    explicit RightsMatrix(int rightCount = 0);

    int rightCount() const { return m_rightCount; }
    const std::vector<Group>& groups() const { return m_groups; }
    int itemCount() const;

    /// Appends an item row under a group caption; consecutive rows with the same caption share a
    /// group, a caption that comes back after another starts a new group.
    void appendRow(const QString& groupCaption, int itemNo, const QString& caption, const std::vector<bool>& rights);

    bool headerBox(int right) const { return m_header.at(size_t(right)); }
    bool right(int group, int item, int right) const;
    bool itemBox(int group, int item) const;
    bool expanded(int group) const { return m_groups.at(size_t(group)).expanded; }

    /// A click on one right box.
    void setRight(int group, int item, int right, bool state);
    /// A click on an item box: every right of the row follows it.
    void clickItemBox(int group, int item, bool state);
    /// A click on a header box: that right of every item in an expanded group follows it.
    void clickHeader(int right, bool state);
    void setExpanded(int group, bool expanded);

    /// The rows a save writes: items of expanded groups with a non-zero number, in grid order.
    std::vector<const Item*> rowsToSave() const;

  private:
    Item& at(int group, int item);

    int m_rightCount;
    std::vector<bool> m_header;
    std::vector<Group> m_groups;
};

/// Shows the stored rights that are neither 0 nor 1 ("輸入異常..!" and each item and right), once per load.
using RightsWarning = std::function<void(const QString& message)>;

/// Builds the matrix of a role: the children of the enabled top-level items in item order, each
/// right read from the role's rows (1 grants; 0, NULL or no row refuse; other values warn).
RightsMatrix loadRightsMatrix(db::Connection& connection, RightsKind kind, const QString& role,
                              const RightsWarning& warn = {});

/// Who saves and when: written into the audit columns of rows the save creates.
struct AuditStamp {
    QString user;
    QString host;
    QDateTime when;
};

/// Writes the saved rows of the matrix for the role in one transaction: a missing row is inserted
/// with the grid's values, an existing one (or several, the table has no key) gets the grid's values.
/// On failure nothing of this save stays and the error propagates.
void saveRightsMatrix(db::Connection& connection, RightsKind kind, const QString& role, const RightsMatrix& matrix,
                      const AuditStamp& stamp);

/// The menu item of the role window (WINFORMNAME FormOrgItem), "" when the menu has none. Its edit
/// right decides who may change rights.
QString roleWindowItem(db::Connection& connection);

/// Whether the logged-in role holds the edit right of the role window's item. Granting rights is
/// editing roles: a role that may only browse roles must not raise its own rights.
bool mayEditRights(db::Connection& connection, const QString& loginRole, const QString& roleItemNo,
                   const RightsWarning& warn = {});

} // namespace shell

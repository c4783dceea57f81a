/*
 * Loads one role's rights over a two-level menu into a grid model, applies the check-box rules to
 * it and writes it back. The spec chosen by the kind supplies tables and columns, and its column
 * order is the shared index that ties SQL positions, captions and each row's rights together, so a
 * matrix must be saved with the kind it was loaded with. Loading matches the role's stored rows to
 * the menu's children in memory. Saving tries an update per row and inserts where none was hit. A
 * group's expanded flag steers both header clicks and the choice of saved rows.
 */
#include "shell/RightsMatrix.h"

#include "core/Rights.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <map>

namespace shell {

const RightsSpec& rightsSpec(RightsKind kind)
{
    // Columns and captions pair by position: the third column, S_DELETE, is shown as 刪除. An entry
    // added to one list needs its partner at the same place in the other.
    static const RightsSpec function{
        QStringLiteral("ORG_POWER"),
        QStringLiteral("SYS_MENU"),
        {QStringLiteral("S_INSERT"), QStringLiteral("S_EDIT"), QStringLiteral("S_DELETE"), QStringLiteral("S_BROWSE"),
         QStringLiteral("S_PRINT"), QStringLiteral("S_EXPORT"), QStringLiteral("S_AGREE")},
        {QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("刪除"), QStringLiteral("檢視"),
         QStringLiteral("列印"), QStringLiteral("匯出"), QStringLiteral("覆核")},
        false,
    };
    static const RightsSpec report{
        QStringLiteral("ORG_POWER_REPORT"),
        QStringLiteral("REPORT_MENU"),
        {QStringLiteral("S_PREVIEW"), QStringLiteral("S_PRINT"), QStringLiteral("S_EXPORT"), QStringLiteral("S_EDIT")},
        {QStringLiteral("預覽"), QStringLiteral("列印"), QStringLiteral("匯出"), QStringLiteral("編輯")},
        true,
    };
    return kind == RightsKind::Function ? function : report;
}

QString groupCaption(int itemNo, const QString& name)
{
    // The number is padded with zeros to two digits and never cut: 3 gives "[03]", 12 gives "[12]"
    // and 105 gives "[105]". The name goes in last, so a percent sign followed by a digit inside
    // it is not taken for a placeholder.
    return QStringLiteral("[%1]%2").arg(itemNo, 2, 10, QLatin1Char('0')).arg(name);
}

QString itemCaption(int itemNo, const QString& name)
{
    return QStringLiteral("[%1]%2").arg(itemNo).arg(name);
}

// ---------------------------------------------------------------------------------------------

RightsMatrix::RightsMatrix(int rightCount) : m_rightCount(rightCount), m_header(size_t(rightCount), false) {}

// Counts the rows of collapsed groups too, so the result can be larger than the number of rows a
// save writes.
int RightsMatrix::itemCount() const
{
    int n = 0;
    for (const Group& g : m_groups)
        n += int(g.items.size());
    return n;
}

void RightsMatrix::appendRow(const QString& groupCaption, int itemNo, const QString& caption,
                             const std::vector<bool>& rights)
{
    // Only the last group is compared, so the caller has to append the rows group by group. A new
    // group starts expanded.
    if (m_groups.empty() || m_groups.back().caption != groupCaption)
        m_groups.push_back(Group{groupCaption, true, {}});
    Item item{itemNo, caption, false, rights};
    // Pads a short row with refused rights and cuts a long one, so every row holds exactly
    // m_rightCount rights. Saving indexes the rights by column without a bounds check and relies
    // on this.
    item.rights.resize(size_t(m_rightCount), false);
    m_groups.back().items.push_back(std::move(item));
}

// Throws std::out_of_range for a bad position. A negative index is caught as well, since the cast
// turns it into a huge one.
RightsMatrix::Item& RightsMatrix::at(int group, int item)
{
    return m_groups.at(size_t(group)).items.at(size_t(item));
}

bool RightsMatrix::right(int group, int item, int right) const
{
    return m_groups.at(size_t(group)).items.at(size_t(item)).rights.at(size_t(right));
}

bool RightsMatrix::itemBox(int group, int item) const
{
    return m_groups.at(size_t(group)).items.at(size_t(item)).itemBox;
}

// Changes this one right only; the item box and the header box keep their state even when they no
// longer agree with the rights below them.
void RightsMatrix::setRight(int group, int item, int right, bool state)
{
    at(group, item).rights.at(size_t(right)) = state;
}

void RightsMatrix::clickItemBox(int group, int item, bool state)
{
    Item& row = at(group, item);
    row.itemBox = state;
    // The row is set whether or not its group is expanded, and the header boxes stay as they are.
    row.rights.assign(size_t(m_rightCount), state);
}

void RightsMatrix::clickHeader(int right, bool state)
{
    // The box is set first, so a bad column throws before any row has changed. It remembers its
    // state even when every group is collapsed, but expanding a group later does not apply it to
    // that group's rows.
    m_header.at(size_t(right)) = state;
    for (Group& g : m_groups) {
        if (!g.expanded)
            continue; // a collapsed group's rows are not in the grid
        for (Item& item : g.items)
            item.rights.at(size_t(right)) = state;
    }
}

void RightsMatrix::setExpanded(int group, bool expanded)
{
    m_groups.at(size_t(group)).expanded = expanded;
}

// The pointers lead into this matrix and own nothing. Use them before the next appendRow, which
// may move the rows, and while the matrix lives.
std::vector<const RightsMatrix::Item*> RightsMatrix::rowsToSave() const
{
    std::vector<const Item*> rows;
    for (const Group& g : m_groups) {
        if (!g.expanded)
            continue;
        for (const Item& item : g.items)
            if (item.itemNo != 0)
                rows.push_back(&item);
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------

namespace {

struct MenuEntry {
    int itemNo;
    QString name;
};

// Reads the whole result and closes the query before returning, which lets the caller bind and
// open the same query again for the next parent.
std::vector<MenuEntry> readMenu(db::Query& q)
{
    std::vector<MenuEntry> rows;
    q.open();
    while (q.next())
        rows.push_back({q.asInteger(0), q.asString(1)});
    q.close();
    return rows;
}

} // namespace

// Reads the role's rights first and the menu second, then looks each child up by item number. A
// stored row whose item is not among the children never enters the matrix, so a later save leaves
// it alone. A top-level item without children yields no group, because groups arise only from
// appended rows.
RightsMatrix loadRightsMatrix(db::Connection& connection, RightsKind kind, const QString& role,
                              const RightsWarning& warn)
{
    const RightsSpec& spec = rightsSpec(kind);
    const int n = int(spec.columns.size());

    // Every row of the role at once; with duplicates (the table has no key) the first one counts.
    std::map<int, std::vector<int>> stored;
    {
        db::Query q(connection, QStringLiteral("SELECT ITEM_NO, %1 FROM %2 WHERE ORG_ID = ?")
                                    .arg(spec.columns.join(QLatin1Char(',')), spec.powerTable));
        q.bind(0, role);
        q.open();
        while (q.next()) {
            if (q.isNull(0) || stored.count(q.asInteger(0)))
                continue;
            std::vector<int> values(static_cast<size_t>(n));
            // Result column 0 is ITEM_NO, so right c sits in column c + 1.
            for (int c = 0; c < n; ++c)
                values[size_t(c)] = q.asInteger(c + 1, 0);
            stored.emplace(q.asInteger(0), std::move(values));
        }
        q.close();
    }

    db::Query tops(connection, QStringLiteral("SELECT ITEM_NO, ITEM_NAME FROM %1 WHERE PARENT_NO = 0 AND U_YN = 'Y' "
                                              "ORDER BY ITEM_NO")
                                   .arg(spec.menuTable));
    // The function tree keeps disabled children, so their rights can be edited too; the report
    // tree adds the U_YN condition. Top-level items must be enabled in both.
    db::Query children(
        connection, QStringLiteral("SELECT ITEM_NO, ITEM_NAME FROM %1 WHERE PARENT_NO = ?%2 "
                                   "ORDER BY ITEM_NO")
                        .arg(spec.menuTable, spec.enabledChildrenOnly ? QStringLiteral(" AND U_YN = 'Y'") : QString()));
    RightsMatrix matrix(n);
    QStringList oddCells; // one message names them all, instead of a bare warning per cell
    for (const MenuEntry& top : readMenu(tops)) {
        children.bind(0, top.itemNo);
        const QString group = groupCaption(top.itemNo, top.name);
        for (const MenuEntry& child : readMenu(children)) {
            std::vector<bool> rights(static_cast<size_t>(n), false);
            const auto found = stored.find(child.itemNo);
            if (found != stored.end()) {
                for (int c = 0; c < n; ++c) {
                    const int v = found->second[size_t(c)];
                    // Only an exact 1 grants. Stored values 1, 0, 2 become granted, refused,
                    // refused, and the 2 is listed in the warning; saving that row then writes 0
                    // in its place.
                    rights[size_t(c)] = v == 1;
                    if (v != 0 && v != 1)
                        oddCells << QStringLiteral("%1：%2 = %3")
                                        .arg(itemCaption(child.itemNo, child.name), spec.captions.value(c))
                                        .arg(v);
                }
            }
            matrix.appendRow(group, child.itemNo, itemCaption(child.itemNo, child.name), rights);
        }
    }
    if (!oddCells.isEmpty() && warn)
        warn(QStringLiteral("輸入異常..!\r\n以下權限的存檔值不是 0 或 1，視為無權限：\r\n") +
             oddCells.join(QStringLiteral("\r\n")));
    return matrix;
}

// The rows come from rowsToSave, so the stored rights of a collapsed group stay as they were, even
// if its boxes were changed before it was collapsed.
void saveRightsMatrix(db::Connection& connection, RightsKind kind, const QString& role, const RightsMatrix& matrix,
                      const AuditStamp& stamp)
{
    const RightsSpec& spec = rightsSpec(kind);
    const int n = int(spec.columns.size());
    QStringList sets, marks;
    for (const QString& c : spec.columns) {
        sets << c + QStringLiteral(" = ?");
        marks << QStringLiteral("?");
    }
    // Formatted once, so all rows created by one save carry the same time.
    const QString time = stamp.when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));

    db::Transaction transaction(connection);
    db::Query update(connection, QStringLiteral("UPDATE %1 SET %2 WHERE ORG_ID = ? AND ITEM_NO = ?")
                                     .arg(spec.powerTable, sets.join(QLatin1Char(','))));
    db::Query insert(connection,
                     QStringLiteral("INSERT INTO %1 (ORG_ID, ITEM_NO, %2, CHG_DATETIME, CHG_USER, CHG_HOST, "
                                    "CR_DATETIME, CR_USER, CR_HOST) VALUES (?, ?, %3, ?, ?, ?, ?, ?, ?)")
                         .arg(spec.powerTable, spec.columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (const RightsMatrix::Item* item : matrix.rowsToSave()) {
        // Placeholders count from 0. With the seven function rights the update takes rights at 0
        // to 6, the role at 7 and the item at 8.
        for (int c = 0; c < n; ++c)
            update.bind(c, item->rights[size_t(c)] ? 1 : 0);
        update.bind(n, role);
        update.bind(n + 1, item->itemNo);
        // One or more rows were hit, duplicates included, so no insert is needed. The update
        // leaves the audit columns untouched.
        if (update.exec() > 0)
            continue;
        insert.bind(0, role);
        insert.bind(1, item->itemNo);
        for (int c = 0; c < n; ++c)
            insert.bind(2 + c, item->rights[size_t(c)] ? 1 : 0);
        // Follows the column list of the insert: the change trio, then the creation trio, both
        // with the same values in a new row. With seven rights they take positions 9 to 14.
        const QVariantList audit{time, stamp.user, stamp.host, time, stamp.user, stamp.host};
        for (int a = 0; a < audit.size(); ++a)
            insert.bind(2 + n + a, audit[a]);
        insert.exec();
    }
    transaction.commit();
}

QString roleWindowItem(db::Connection& connection)
{
    // The lowest item number wins when several menu rows name the window, and the comparison
    // ignores case.
    const QVariant item = connection.scalar(QStringLiteral(
        "SELECT FIRST 1 ITEM_NO FROM SYS_MENU WHERE UPPER(WINFORMNAME) = 'FORMORGITEM' ORDER BY ITEM_NO"));
    return item.isValid() ? item.toString() : QString();
}

bool mayEditRights(db::Connection& connection, const QString& loginRole, const QString& roleItemNo,
                   const RightsWarning& warn)
{
    return core::GetOrgPowerState(connection, loginRole, roleItemNo, QStringLiteral("S_EDIT"), warn);
}

} // namespace shell

/*
 * Edits the rights of one role as a grid of check boxes, grouped by caption. The opener sets the
 * role code and name before showing the window; onShow then loads the matrix and draws it.
 * m_matrix holds the actual state: clicks go through linkBoxes into it, the affected rows are
 * redrawn from it, and saveRights stores it, so closing without saving drops the changes. Since
 * collapsing a group shifts the grid rows, itemAt translates a row into a group and item before
 * the matrix is touched.
 */
#include "shell/FrmOrgPower.h"

#include "core/Globals.h"
#include "core/HostInfo.h"
#include "core/MorvaneDataMod.h"
#include "platform/Errors.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/StringGrid.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

TFormOrgPower::TFormOrgPower(QWidget* owner) : TFormOrgPower(owner, RightsKind::Function) {}

// One class serves both kinds of rights. The kind picks the object name, caption and width here,
// and later the set of columns and the rows that are loaded and stored.
TFormOrgPower::TFormOrgPower(QWidget* owner, RightsKind kind) : ui::Form(owner, ui::FormKind::Modal), m_kind(kind)
{
    setObjectName(kind == RightsKind::Function ? QStringLiteral("FormOrgPower") : QStringLiteral("FormOrgPowerReport"));
    setCaption(kind == RightsKind::Function ? QStringLiteral("功能權限設定") : QStringLiteral("報表權限設定"));
    setEnterEscNavigation(false);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(top);
    auto addBox = [&](const QString& name, const QString& label) {
        row->addWidget(new QLabel(label, top));
        auto* box = new QLineEdit(top);
        box->setObjectName(name);
        box->setReadOnly(true);
        row->addWidget(box);
        return box;
    };
    Ed_Org_id = addBox(QStringLiteral("Ed_Org_id"), QStringLiteral("層級代號"));
    Ed_Org_id->setMaximumWidth(120);
    Ed_Org_Name = addBox(QStringLiteral("Ed_Org_Name"), QStringLiteral("層級名稱"));
    Ed_Org_Name->setMaximumWidth(260);
    loadButton = new QToolButton(top);
    loadButton->setObjectName(QStringLiteral("SpeedButton1"));
    loadButton->setText(QStringLiteral("資料載入"));
    // The button is hidden but still connected; in normal use the rights are loaded by onShow.
    loadButton->hide();
    saveButton = new QToolButton(top);
    saveButton->setObjectName(QStringLiteral("SpeedButton2"));
    saveButton->setText(QStringLiteral("設定存檔"));
    saveButton->setAutoRaise(true);
    saveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    saveButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(loadButton);
    row->addWidget(saveButton);
    row->addStretch();

    rightsGrid = new widgets::StringGrid(this);
    rightsGrid->setObjectName(QStringLiteral("AdvStringGrid1"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(top);
    layout->addWidget(rightsGrid, 1);

    connect(loadButton, &QToolButton::clicked, this, ui::guard([this] { loadRights(); }));
    connect(saveButton, &QToolButton::clicked, this, ui::guard([this] { saveRights(); }));
    connect(rightsGrid, &widgets::StringGrid::checkBoxClick, this,
            ui::guard([this](int col, int row, bool state) { linkBoxes(col, row, state); }));

    resize(kind == RightsKind::Function ? 780 : 680, 560);
}

TFormOrgPower::~TFormOrgPower() = default;

// Throws when there is no data module, so callers can use the reference without a test.
db::Connection& TFormOrgPower::connection() const
{
    if (!core::MorvaneDataMod)
        throw platform::Error(QStringLiteral("No data module"));
    return core::MorvaneDataMod->connection;
}

void TFormOrgPower::onShow()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ui::guarded([this] { loadRights(); });
}

void TFormOrgPower::onClose(ui::CloseAction& action)
{
    rightsGrid->setRowCount(2);
    rightsGrid->clear();
    Q_UNUSED(action); // the opener frees the window
}

// Reads the rights of the role in Ed_Org_id and rebuilds the grid from nothing, so unsaved clicks
// are lost.
void TFormOrgPower::loadRights()
{
    const RightsSpec& spec = rightsSpec(m_kind);
    const int n = int(spec.columns.size());
    m_matrix = loadRightsMatrix(connection(), m_kind, Ed_Org_id->text(),
                                [](const QString& message) { ui::showWarning(message); });

    widgets::StringGrid* grid = rightsGrid;
    grid->setRowCount(1 + m_matrix.itemCount());
    // With five rights this makes 8 columns: caption 0, item 1, rights 2 to 6 and number 7.
    grid->setColCount(n + 3); // group caption, item, the rights, item number
    grid->clear();
    grid->setCells(0, 0, QStringLiteral("功能"));
    grid->setCells(1, 0, QStringLiteral("功能項目"));
    for (int c = 0; c < n; ++c) {
        grid->setCells(2 + c, 0, spec.captions[c]);
        grid->addCheckBox(2 + c, 0, false);
    }
    int r = 1;
    for (const RightsMatrix::Group& g : m_matrix.groups())
        for (const RightsMatrix::Item& item : g.items) {
            grid->setCells(0, r, g.caption);
            grid->setCells(1, r, item.caption);
            // The box in the item column starts unchecked whatever the rights are; clicking it
            // acts on the item's rights through linkBoxes.
            grid->addCheckBox(1, r, false);
            for (int c = 0; c < n; ++c)
                grid->addCheckBox(2 + c, r, item.rights[size_t(c)]);
            grid->setCells(2 + n, r, QString::number(item.itemNo));
            ++r;
        }
    // The grouped column goes away: the tree column, the items, the rights, the hidden number remain.
    grid->insertCol(0);
    grid->groupColumn(1);
    grid->setColWidth(0, 28);
    grid->setColWidth(1, m_kind == RightsKind::Function ? 240 : 300);
    for (int c = 0; c < n; ++c)
        grid->setColWidth(2 + c, 64);
    // Zero width hides the item number while keeping it in the grid.
    grid->setColWidth(2 + n, 0);
    grid->setQuietRowSelection(true);
}

// Counts group rows from the top to find the group, and the rows since the last one to find the
// item. With a group in row 1, items in 2 and 3, a group in 4 and an item in 5, row 5 gives group
// 1, item 0. If the first group is collapsed that item sits in row 3 and gives the same result.
// The grid must keep the order of the matrix. Header, group and out-of-range rows give no result.
std::optional<std::pair<int, int>> TFormOrgPower::itemAt(int row) const
{
    // Group rows are always in the grid; a collapsed group's items are not.
    int group = -1, item = -1;
    for (int r = 1; r < rightsGrid->rowCount() && r <= row; ++r) {
        if (rightsGrid->isGroupRow(r)) {
            ++group;
            item = -1;
        } else {
            ++item;
        }
    }
    if (row < 1 || row >= rightsGrid->rowCount() || rightsGrid->isGroupRow(row) || group < 0)
        return std::nullopt;
    return std::make_pair(group, item);
}

// Searches the rows with itemAt. It returns 0, the header row, when the item does not exist or its
// group is collapsed, so callers must treat 0 as not found.
int TFormOrgPower::gridRowOf(int group, int item) const
{
    for (int r = 1; r < rightsGrid->rowCount(); ++r) {
        const auto at = itemAt(r);
        if (at && at->first == group && at->second == item)
            return r;
    }
    return 0;
}

void TFormOrgPower::syncExpanded()
{
    int group = -1;
    // The group counter rises only on group rows, because the test before it ends the condition
    // early on the others. Groups beyond those in the matrix are ignored.
    for (int r = 1; r < rightsGrid->rowCount(); ++r)
        if (rightsGrid->isGroupRow(r) && ++group < int(m_matrix.groups().size()))
            m_matrix.setExpanded(group, rightsGrid->isExpanded(r));
}

void TFormOrgPower::showRow(int row)
{
    const auto at = itemAt(row);
    if (!at)
        return;
    for (int c = 0; c < m_matrix.rightCount(); ++c)
        rightsGrid->setChecked(2 + c, row, m_matrix.right(at->first, at->second, c));
}

// Carries a click into the matrix. Subtracting 2 turns a grid column into a right: the item column
// gives -1 and the hidden number column gives the count of rights, so both fail the range check.
void TFormOrgPower::linkBoxes(int col, int row, bool state)
{
    const int right = col - 2;
    if (row == 0) {
        if (right < 0 || right >= m_matrix.rightCount())
            return;
        // The matrix does not follow expanding and collapsing by itself, so it is brought up to
        // date before the header click is applied.
        syncExpanded();
        m_matrix.clickHeader(right, state);
        // A header click can change many items, so each visible row is redrawn; showRow skips the
        // group rows.
        for (int r = 1; r < rightsGrid->rowCount(); ++r)
            showRow(r);
        return;
    }
    const auto at = itemAt(row);
    if (!at)
        return;
    if (col == 1) {
        m_matrix.clickItemBox(at->first, at->second, state);
        // The item box can change several rights of the row, so they are shown again. A click on a
        // single right needs no redraw, as its box already shows the new state.
        showRow(row);
    } else if (right >= 0 && right < m_matrix.rightCount()) {
        m_matrix.setRight(at->first, at->second, right, state);
    }
}

void TFormOrgPower::saveRights()
{
    db::Connection& c = connection();
    const QString role = Ed_Org_id->text();
    if (role.isEmpty()) {
        // An unsaved role without a code has nothing to hold rights.
        ui::showWarning(QStringLiteral("編號不可空白"));
        return;
    }
    const QString item = sRoleItemNo.isEmpty() ? roleWindowItem(c) : sRoleItemNo;
    // The permission tested is that of the role the user is logged in with, not of the role being
    // edited. Nothing has been written yet if it is refused.
    if (!mayEditRights(c, core::sLoginOrg_id, item, [](const QString& m) { ui::showWarning(m); })) {
        ui::showWarning(item + QStringLiteral("功能權限不足..!"));
        return;
    }
    syncExpanded();
    {
        // The block ends the busy cursor before the message opens, so the user does not get a
        // waiting cursor over it.
        ui::BusyCursor busy;
        saveRightsMatrix(c, m_kind, role, m_matrix,
                         {core::sLoginUser_id, core::LocalIP(), QDateTime::currentDateTime()});
    }
    ui::showInformation(QStringLiteral("資料異動完成,下次登入系統將以新的權限為控管基準..!"));
}

} // namespace shell

#pragma once

#include "platform/ui/Form.h"
#include "shell/RightsMatrix.h"

#include <optional>
#include <utility>

class QLineEdit;
class QToolButton;

namespace db {
class Connection;
}
namespace widgets {
class StringGrid;
}

namespace shell {

/// The function rights of one role as a check-box matrix over the menu tree. The role window
/// puts the role's code and name into the two read-only boxes and shows it modally.
class TFormOrgPower : public ui::Form {
    Q_OBJECT
  public:
    explicit TFormOrgPower(QWidget* owner = nullptr);
    ~TFormOrgPower() override;

    QLineEdit* Ed_Org_id;
    QLineEdit* Ed_Org_Name;
    QToolButton* loadButton; // hidden
    QToolButton* saveButton;
    widgets::StringGrid* rightsGrid;

    /// The role window's menu item, whose edit right a save needs; the opener sets it, else the
    /// menu's FormOrgItem row is used.
    QString sRoleItemNo;

    /// Builds the grid from the menu tree and the role's stored rights.
    void loadRights();
    /// Saves the shown item rows in one transaction.
    void saveRights();
    /// Links the boxes: an item box sets its row, a header box its column.
    void linkBoxes(int col, int row, bool state);

    const RightsMatrix& matrix() const { return m_matrix; }
    /// Grid row of an item (group, index), 0 when its group is collapsed.
    int gridRowOf(int group, int item) const;

  protected:
    TFormOrgPower(QWidget* owner, RightsKind kind);
    void onShow() override;
    void onClose(ui::CloseAction& action) override;

  private:
    db::Connection& connection() const;
    /// (group, item) of a grid row; nothing for the header and group rows.
    std::optional<std::pair<int, int>> itemAt(int row) const;
    /// Takes the groups' expanded state from the grid.
    void syncExpanded();
    void showRow(int row);

    RightsKind m_kind;
    RightsMatrix m_matrix;
};

} // namespace shell

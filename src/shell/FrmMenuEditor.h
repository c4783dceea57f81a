#pragma once

#include "platform/ui/Form.h"
#include "shell/MenuClass.h"

#include <vector>

class QLabel;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

namespace db {
class Connection;
}

namespace shell {

/// The maintenance window of the menu-class tree SYS_CLASS: main menus on the left, the selected
/// main menu's sub-menus top right, the selected sub-menu's second-level rows below. Every change
/// of a row is written at once; Insert adds a row, Ctrl+Delete deletes one (after a question).
class TFormMenuEditor : public ui::Form {
    Q_OBJECT
  public:
    explicit TFormMenuEditor(db::Connection& connection, QWidget* owner = nullptr);

    enum class Column {
        ItemId,
        ItemName,
        IdLength,
        IdLevel,
        MainItem,
        FileName,
        FormName,
        ClassType,
        Kind,
        UYn,
        WuYn,
        ChgDate
    };

    QTableWidget* mainMenuGrid; ///< 主選單
    QTableWidget* subMenuGrid;  ///< 子選單
    QTableWidget* itemMenuGrid; ///< 次選單
    QToolButton* exportButton;
    QToolButton* importButton;
    QToolButton* cleanUpButton;
    QLabel* typeLegend;
    QLabel* kindLegend;

    /// Opens the main menus and follows the current rows down.
    void FormShow();
    void exportMenus();
    void importMenus();
    /// Stores the current sub-menu row, then removes form data of report items and report data of program items.
    void cleanUpMenus();

    /// Adds an empty row to a grid (level 0, 1 or 2); children take the current parent's code.
    void newRow(int level);
    /// Deletes the current row of a grid after the question, with the rows below it.
    void deleteRow(int level);

    QTableWidget* grid(int level) const;
    /// The rows a grid shows, as last read or written.
    const std::vector<MenuClassRow>& rows(int level) const { return m_rows[size_t(level)]; }

  protected:
    void onShow() override;
    void onClose(ui::CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct GridColumn {
        QString title;
        Column field;
        bool check = false;
        bool readOnly = false;
    };
    QTableWidget* makeGrid(const QString& name, const std::vector<GridColumn>& columns);
    void load(int level);
    void fill(int level);
    void cellChanged(int level, QTableWidgetItem* item);
    QString parentId(int level) const;
    int currentRow(int level) const;

    MenuClassStore m_store;
    std::vector<GridColumn> m_columns[3];
    std::vector<MenuClassRow> m_rows[3];
    std::vector<QString> m_former[3]; ///< the code each row had when read; "" for a new row
    bool m_filling = false;
};

} // namespace shell

#pragma once

#include "platform/ui/Form.h"

class QButtonGroup;
class QCheckBox;
class QProgressBar;
class QToolButton;

namespace db {
class Connection;
}
namespace data {
class ClientDataSet;
class DataSource;
} // namespace data
namespace widgets {
class DataGrid;
}

namespace stock {

/// "期初庫存批次輸入": one store's opening quantities and its products' opening costs, typed in a
/// grid and written back in one go. Writing needs the edit right of the menu item.
class TFormBeforeQty : public ui::Form {
    Q_OBJECT
  public:
    explicit TFormBeforeQty(QWidget* owner = nullptr);

    data::ClientDataSet* CDS_StockItem;
    data::ClientDataSet* CDS_DataMain;
    widgets::DataGrid* storesGrid;
    widgets::DataGrid* entryGrid;
    QButtonGroup* sortOrderGroup; ///< "排序選擇": code, barcode, second code
    QCheckBox* ChkBoxStd;         ///< "標準成本一併回存"
    QProgressBar* progressBar;
    QToolButton* loadStockButton;
    QToolButton* writeBackButton;
    QToolButton* leaveButton;

    void loadStock();
    void writeBack();
    /// Reminds to reset the stock or the average costs, then closes.
    void leave();

  private:
    db::Connection& connection() const;
};

} // namespace stock

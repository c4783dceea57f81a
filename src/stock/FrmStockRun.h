#pragma once

#include "core/document/CostRecalculation.h"
#include "platform/ui/Form.h"

#include <functional>

class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QToolButton;

namespace data {
class ClientDataSet;
class DataSource;
} // namespace data
namespace widgets {
class DataGrid;
}

namespace stock {

/// The edit right of the menu item a stock tool was opened as; warns and answers false without it.
bool editAllowed(const ui::Form& form);

/// A stock tool that runs over one product or all of them: the product list, "單筆重置" for the
/// product at the list's row, "全部重置" for all with a progress bar and "停止", and "離開". A run
/// needs the edit right of the tool's menu item. Opened with action 5 and a product code, it runs
/// for that product at once, says so and closes.
class TFormStockRun : public ui::Form {
    Q_OBJECT
  public:
    using Run = std::function<bool(db::Connection&, const QString&, const document::RunProgress&)>;
    TFormStockRun(QWidget* owner, const QString& title, Run run);

    data::ClientDataSet* CDS_DataProd;
    data::DataSource* productsSource;
    widgets::DataGrid* productsGrid;
    QLineEdit* Ed_Prodid;
    QProgressBar* progressBar;
    QToolButton* resetOneButton;
    QToolButton* resetAllButton;
    QToolButton* SBtnStop; ///< "停止"
    QToolButton* closeButton;

    void resetOne();
    void resetAll();

  protected:
    void onShow() override;
    /// Where the product list stands; a tool adds its own grid beside it.
    QHBoxLayout* GridsLayout;
    /// The window closes itself after the run it was opened for.
    bool m_selfClose = false;
    /// What a stopped run leaves, said when it stops.
    QString m_stoppedText = QStringLiteral("已停止, 已完成的商品保留新的數值..!");
    /// What a run that failed after reporting progress leaves, said with the error; empty when
    /// a failure writes nothing.
    QString m_failedText;

  private:
    db::Connection& connection() const;
    /// The edit right of the tool's menu item; warns and answers false without it.
    bool allowed();
    void runFor(const QString& prodId);

    Run m_run;
    bool m_stop = false;
    bool m_shown = false;
};

/// "庫存量較正分析": the on-hand quantities recounted from the document lines.
class TFormQtyReset : public TFormStockRun {
    Q_OBJECT
  public:
    explicit TFormQtyReset(QWidget* owner = nullptr);
};

/// "平均成本重算": the ledger walked again and the average costs rebuilt. Beside the products, the
/// ledger rows of the product at the list's row, or of the last one recalculated.
class TFormAvgReset : public TFormStockRun {
    Q_OBJECT
  public:
    explicit TFormAvgReset(QWidget* owner = nullptr);

    data::ClientDataSet* CDS_DataChg;
    widgets::DataGrid* ledgerGrid;

  protected:
    /// Asks before the window closes.
    void onClose(ui::CloseAction& action) override;

  private:
    void showLedger(const QString& prodId);
};

} // namespace stock

#pragma once

#include "core/ProductLine.h"
#include "core/document/BillForm.h"
#include "core/document/KitOrders.h"

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QToolButton;

namespace data {
class MasterDetailLink;
}
namespace widgets {
class DBEdit;
class DataGrid;
struct GridColumn;
class LookupCombo;
class PageControl;
} // namespace widgets

namespace document {

/// The base of the work orders: a document without party or totals whose lines are two sets, the
/// produced lines (producedLines, stem + "_TARSUB") and the consumed lines (consumedLines,
/// stem + "_SRCSUB"), stored together with a ledger row per line. Entry by code, barcode or pack
/// barcode in both grids; a descendant gives the grids' columns and what its lines compute.
class TFormWorkOrder : public TFormBill {
    Q_OBJECT
  public:
    /// `consumedFirst`: the consumed grid stands above the produced one (what is taken apart first).
    TFormWorkOrder(QWidget* owner, const DocumentKind& kind, bool consumedFirst);
    ~TFormWorkOrder() override;

    const DocumentKind& kind() const { return m_kind; }

    data::Provider* producedProvider;
    data::ClientDataSet* producedLines;
    data::DataSource* producedSource;
    data::Provider* consumedProvider;
    data::ClientDataSet* consumedLines;
    data::DataSource* consumedSource;
    data::ClientDataSet* CDS_Employee;

    widgets::DBEdit* dateBox;
    QToolButton* datePickButton;
    widgets::DBEdit* numberBox;
    widgets::LookupCombo* clerkBox;
    widgets::DBEdit* kindNameBox;
    widgets::DBEdit* DBEditSourceType;
    widgets::DBEdit* sourceNumberBox;
    QGridLayout* HeaderLayout; ///< where a descendant adds its own header controls
    QGroupBox* GroupProduced;
    QGroupBox* GroupConsumed;
    widgets::DataGrid* producedGrid;
    widgets::DataGrid* consumedGrid;
    widgets::PageControl* linePages;
    QWidget* TabSheetUi;    ///< "介面設定"
    QComboBox* codeModeBox; ///< how typed codes are identified

    void FormCreate() override;
    void FormShow() override;
    void newPressed() override;
    void CDS_DataMasterAfterOpen() override;
    /// The clerk and the currency.
    QList<HeaderCheck> headerChecks() const override { return {employeeCheck(), moneyCheck()}; }
    void CDS_DataMasterBeforePost() override;
    virtual void CDS_DataMasterNewRecord();
    virtual void CDS_DataMasterAfterInsert();
    virtual void CDS_DataMasterAfterScroll();
    virtual void CDS_DataMasterAfterPost();
    virtual void CDS_DataMasterAfterCancel();

    virtual void producedNewRecord();
    virtual void consumedNewRecord();
    virtual void producedBeforePost() {}
    virtual void consumedBeforePost() {}
    /// After a typed code filled a produced or a consumed line.
    virtual void producedFilled(const core::LineProduct& product);
    virtual void consumedFilled(const core::LineProduct& product);
    /// After a line set opened and its code field is hooked: the descendant hooks its own fields.
    virtual void linesOpened(data::ClientDataSet& lines, bool produced);
    /// Lines are changed only while the order is new or edited.
    void CDS_DataSubBeforeChange();

    /// Appends a produced line for a code and quantity and posts it, as the grid does.
    void enterProduced(const QString& code, double qty);
    /// Appends a consumed line for a code and posts it; the descendant's handlers fill the rest.
    void enterConsumed(const QString& code);

    /// Makes and saves one new order from a kit line of another document, named as its source by
    /// that document's kind code and number. A failure leaves no order behind and reaches the caller.
    void orderFromKitLine(const QString& sourceType, const QString& sourceId, const KitLine& line);

  protected:
    /// The grids' columns, set by the descendant.
    void setGridColumns(const std::vector<widgets::GridColumn>& produced,
                        const std::vector<widgets::GridColumn>& consumed);
    /// Stamps the lines with the master's number, date and kind and computes the costs: called by
    /// the master's post once the number is drawn.
    virtual void stampLines() = 0;
    /// Enters a kit line into the new order: the kit and what the order makes of it. A kind that
    /// takes no kit lines refuses.
    virtual void enterKitLine(const KitLine& line);
    /// The standard cost of one single unit of a product (0 when it has none).
    double standardCost(const QString& prodId);
    /// Line field of the produced or consumed lines by name.
    data::Field* P(const char* name) const;
    data::Field* C(const char* name) const;
    /// The ordering of the code look-up chosen in codeModeBox.
    core::ProductCodeKind codeKind() const;
    /// Edits every row of a line set in turn.
    static void editEachRow(data::ClientDataSet& lines, const std::function<void()>& change);

    /// A typed code that names no product is refused unless the program fills the line itself.
    bool m_quietCodes = false;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildData();
    void buildPages(bool consumedFirst);
    void bindHandlers();
    void bindLineFields(data::ClientDataSet& lines, bool produced);
    /// A grid reached by keys while the order is typed opens its line at the code.
    void linesEntered(widgets::DataGrid& grid, data::ClientDataSet& lines);
    /// A new order without a line in either grid is refused.
    void refuseEmptyOrder();

    const DocumentKind& m_kind;
    std::unique_ptr<data::MasterDetailLink> m_producedLink;
    std::unique_ptr<data::MasterDetailLink> m_consumedLink;
};

} // namespace document

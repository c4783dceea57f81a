#pragma once

#include "core/document/DocumentForm.h"

class QButtonGroup;
class QLineEdit;
class QToolButton;

namespace widgets {
class StringGrid;
}

namespace stock {

/// The repair order ("維修單", kind YA): the item, the customer's call and the agreed visit, the
/// sending out for outside repair and the state of the job; its lines are priced for the customer
/// and costed from the purchase side, with a total of each side under its own tax mode. Sales and
/// goods receipts are started from it, and the serial number's trade history is listed.
class TFormFixBill : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormFixBill(QWidget* owner = nullptr);

    // --- header and pages ----------------------------------------------------------------------
    widgets::LookupCombo* wwDBLookupProduct;  ///< the repaired item
    widgets::LookupCombo* wwDBLookupSupplier; ///< the outside repairer
    widgets::DBRadioGroup* RadioGroupWarranty;
    widgets::DBRadioGroup* RadioGroupTakeFlag;
    widgets::DBRadioGroup* RadioGroupBuyFlag;
    widgets::DBRadioGroup* RadioGroupFixState;
    widgets::DBRadioGroup* purchaseTaxModeGroup; ///< the purchase-side tax mode
    QToolButton* SBTN_SaleSeek;                  ///< "銷售記錄檢視"
    QWidget* TabSheetCall;                       ///< "客戶叫修"
    QWidget* TabSheetSend;                       ///< "送修維修"
    QWidget* TabSheetStory;                      ///< "銷售記錄"
    widgets::PageControl* tradeSidePages;        ///< below the lines: the sales side, the purchase side, settings
    QWidget* TabSheetSale;
    QWidget* TabSheetPurchase;
    QLineEdit* Ed_CustSaleBillID;
    QLineEdit* Ed_PurchaseBillID;
    QToolButton* newSaleButton;
    QToolButton* openSaleButton;
    QToolButton* newReceiptButton;
    QToolButton* openReceiptButton;

    // --- service history ------------------------------------------------------------------------
    QButtonGroup* historyTableGroup; ///< 0 進貨, 1 進退, 2 銷貨, 3 銷退
    QToolButton* listSerialLinesButton;
    QToolButton* listSerialPartiesButton;
    widgets::StringGrid* historyGrid;

    // --- handlers -------------------------------------------------------------------------------
    void FormShow() override;
    /// A sale or receipt made in another window meanwhile shows when the user comes back.
    void FormActivate() override;
    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterNewRecord() override;
    void CDS_DataMasterAfterInsert() override;
    void CDS_DataMasterAfterScroll() override;
    void afterStored() override;
    void CheckDeletable(const QString& number) override;
    void PartyValidate(data::Field& field) override;
    void SupplierValidate(data::Field& field);
    void ProductValidate(data::Field& field);
    void CalcDetailRow() override;
    /// The sales side from the line amounts and the purchase side from the line costs, each
    /// under its own tax mode.
    void CalcBillTotal() override;
    void applyPurchaseTaxMode();
    /// The sale and goods-receipt numbers made from the repair order.
    void refreshLinks();
    void makeSale();
    void openSale();
    void makeReceipt();
    void openReceipt();
    /// The lines of the chosen trade table that carry the item's serial number.
    void listSerialLines();
    /// The parties of the chosen table that traded the serial number, with their latest document.
    void listSerialParties();
    /// A double click on a listed document number opens that document.
    void openListedDocument(int col, int row);

  protected:
    QList<QWidget*> headerEnterOrder() override;

  private:
    /// A box bound to a master field.
    widgets::DBEdit* fieldBox(QWidget* parent, const char* name, const char* field, int width);
    /// A date box with its picker button.
    QWidget* dateBox(QWidget* parent, const char* name, const char* field, const char* button);
    void buildHeader();
    void buildCallPage();
    void buildSendPage();
    void buildLinePages();
    void buildStoryPage();
    /// Fills the history grid from a statement with the serial number bound.
    void fillStory(const QString& sql, const QStringList& titles, const QList<int>& widths);
    QString linkedNumber(const char* table);
};

} // namespace stock

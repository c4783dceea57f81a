#pragma once

#include "core/document/DocumentForm.h"
#include "core/document/KitOrders.h"

class QLineEdit;
class QGroupBox;
class QToolButton;

namespace sales {

/// The sale ("銷貨單", kind BC): the trade-document form with the customer's point balance, the
/// on-hand and safety-quantity checks of a line, the bulk discount of the "Venmarch.txt" edition,
/// the assembly orders of its kit lines, the consignment pick-up, the history and the delivery
/// addresses.
class TFormCustSale : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormCustSale(QWidget* owner = nullptr);

    QGroupBox* PanelBulkDiscount;
    QLineEdit* Edit_U_DIS;
    QToolButton* SBtnBUDIS;
    QLineEdit* Ed_BeforeDis;    ///< 折前金額
    QLineEdit* Ed_AfterDis;     ///< 折後金額
    QLineEdit* Ed_Dis;          ///< 折扣額
    QToolButton* SBtnLoomcrest; ///< "寄倉待取", with the consignment tool beside the program

    void FormCreate() override;
    void FormShow() override;
    /// The workshop edition offers work quotations as the sale's source.
    void afterOpening() override;
    /// The workshop edition takes the lines of a work quotation; otherwise the source import.
    void importSourceDocument() override;
    void CDS_DataMasterAfterScroll() override;
    void afterStored() override;
    /// The kit lines' assembly orders must be allowed and explodable before the sale is numbered.
    void CDS_DataMasterBeforePost() override;
    void CDS_DataMasterBeforeDelete() override;
    const document::DocumentKind* kitOrderKind() const override;
    void CDS_DataSubBeforePost() override;
    /// Hands the sale to the consignment tool, or closes its open window.
    void SBtnLoomcrestClick();
    /// "整批折扣": lines of products priced in CNY get the typed discount percent.
    void SBtnBUDISClick();

  protected:
    /// The assembly orders made from the sale give way to one per kit line of what was saved.
    void saveCompanions(const QString& number) override;
    void deleteCompanions(const QString& number) override;
    /// The rows of the orders made before and of the kits and parts the new ones take.
    void companionRows(const QString& number, document::MovedRows& moved) override;

  private:
    /// The lines of kit products, as their assembly orders take them.
    QList<document::KitLine> kitLines();
    void showConsignment();
    /// Refuses when the clerk lacks the right on the assembly order's menu item.
    void requireAssemblyRight(const QString& right);
    /// What a line's post checks, found once while the lines keep their fields.
    data::FieldList m_postChecks{"QTY", "NOW_QTY"};
    /// The save being made found neither kit lines nor orders made from the sale before it held
    /// the products; its companions then run no statement.
    bool m_withoutKitOrders = false;
};

} // namespace sales

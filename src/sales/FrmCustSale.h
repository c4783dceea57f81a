#pragma once

#include "core/document/DocumentForm.h"

class QLineEdit;
class QGroupBox;
class QToolButton;

namespace sales {

/// The sale ("銷貨單", kind BC): the trade-document form with the customer's point balance, the
/// on-hand and safety-quantity checks of a line and the bulk discount of the "Venmarch.txt"
/// edition.
class TFormCustSale : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormCustSale(QWidget* owner = nullptr);

    QGroupBox* PanelBulkDiscount;
    QLineEdit* Edit_U_DIS;
    QToolButton* SBtnBUDIS;
    QLineEdit* Ed_BeforeDis; ///< 折前金額
    QLineEdit* Ed_AfterDis;  ///< 折後金額
    QLineEdit* Ed_Dis;       ///< 折扣額

    void FormCreate() override;
    void CDS_DataSubBeforePost() override;
    /// "整批折扣": lines of products priced in CNY get the typed discount percent.
    void SBtnBUDISClick();
};

} // namespace sales

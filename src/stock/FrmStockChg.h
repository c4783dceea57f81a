#pragma once

#include "core/document/DocumentForm.h"

namespace stock {

/// The stock adjustment ("庫存調整單"): the count of one store. A line shows the store's book
/// quantity of its product, takes the counted one and moves the difference; only the newest
/// adjustment may change.
class TFormStockChg : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormStockChg(QWidget* owner = nullptr);

    void CDS_DataSubTEMPPRODIDValidate(data::Field& field) override;
    void HeaderCodeValidate(const HeaderCheck& check, data::Field& field) override;
    /// The store's book quantity and the product's standard cost.
    void PriceLine() override;
    void CalcDetailRow() override;

  private:
    bool m_calculating = false;
};

} // namespace stock

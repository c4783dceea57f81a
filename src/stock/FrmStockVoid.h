#pragma once

#include "core/document/DocumentForm.h"

namespace stock {

/// The scrapping document ("貨品報廢單"): goods written off one store at a cost price, with a tax
/// mode and purchase-style totals; each line leaves a ledger row.
class TFormStockVoid : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormStockVoid(QWidget* owner = nullptr);

    void CDS_DataMasterNewRecord() override;
};

} // namespace stock

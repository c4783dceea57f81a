#pragma once

#include "core/document/DocumentForm.h"

namespace sales {

/// The sales allowance ("銷貨折讓單", kind BE): an amount credited to a customer on goods sold. Its
/// lines name the product and the amount; nothing moves in stock or in the ledger.
class TFormCustSaleDis : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormCustSaleDis(QWidget* owner = nullptr);

    /// The customer's current price is proposed as the amount; no cost, discount or stock is taken.
    void PriceLine() override;
};

} // namespace sales

#pragma once

#include "core/document/DocumentForm.h"

namespace purchase {

/// The goods receipt ("進貨單", kind AC): the trade-document form on the supplier side, priced
/// through the purchase chain, saved with incoming ledger rows at the moving-average cost.
class TFormPurchase : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormPurchase(QWidget* owner = nullptr);
};

} // namespace purchase

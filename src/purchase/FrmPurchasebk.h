#pragma once

#include "core/document/DocumentForm.h"

namespace purchase {

/// The purchase return ("進貨退出單", kind AE): the goods receipt on the return's tables. Goods leave
/// the store as negative incoming ledger rows that take their own value out of the moving average.
class TFormPurchasebk : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormPurchasebk(QWidget* owner = nullptr);
};

} // namespace purchase

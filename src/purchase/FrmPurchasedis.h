#pragma once

#include "core/document/DocumentForm.h"

namespace purchase {

/// The purchase allowance ("進貨折讓單", kind AF): an amount a supplier credits on products received.
/// Each line lowers the value of its product's stock by a value-only ledger row; no goods move.
class TFormPurchasedis : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormPurchasedis(QWidget* owner = nullptr);
};

} // namespace purchase

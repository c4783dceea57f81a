#pragma once

#include "core/document/DocumentForm.h"

namespace purchase {

/// The purchase order ("採購單", kind AB): what the firm orders from a supplier, priced through the
/// purchase chain, the source document of goods receipts; it moves no stock.
class TFormPurchaseOrder : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormPurchaseOrder(QWidget* owner = nullptr);

  protected:
    TFormPurchaseOrder(QWidget* owner, const document::DocumentKind& kind);
};

/// The purchase-return preparation ("進退準備單"): the purchase order's twin on its own tables, for
/// goods that are to go back to a supplier.
class TFormPurchasebkReady : public TFormPurchaseOrder {
    Q_OBJECT
  public:
    explicit TFormPurchasebkReady(QWidget* owner = nullptr);
};

} // namespace purchase

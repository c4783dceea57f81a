#pragma once

#include "core/document/DocumentForm.h"

namespace purchase {

/// Goods borrowed from a supplier ("借入單", kind AL): the document form on its own tables, without
/// store, project or tools; a line takes the purchase look-up's price only.
class TFormSuppBrow : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormSuppBrow(QWidget* owner = nullptr);

  protected:
    TFormSuppBrow(QWidget* owner, const document::DocumentKind& kind);
};

/// Their return to the supplier ("借入還出單", kind AM): its outstanding amount counts toward 0 from
/// below, and its accounting date can be set.
class TFormSuppBrowbk : public TFormSuppBrow {
    Q_OBJECT
  public:
    explicit TFormSuppBrowbk(QWidget* owner = nullptr);
};

} // namespace purchase

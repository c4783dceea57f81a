#pragma once

#include "core/document/DocumentForm.h"

namespace sales {

/// Goods lent to a customer ("借出單"): the document form on its own tables, without store,
/// project, payment terms, add/deduct rows or tools; a line takes only its price from the look-up.
class TFormCustLend : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormCustLend(QWidget* owner = nullptr);

    void PriceLine() override;

  protected:
    TFormCustLend(QWidget* owner, const document::DocumentKind& kind);
};

} // namespace sales

#pragma once

#include "core/document/DocumentForm.h"

namespace sales {

/// The sales return ("銷貨退回單", kind BD): the trade-document form on the return's tables. Goods
/// come back into the line's store at the running cost, the points they earned are taken back, and
/// kits are taken apart by disassembly orders after the save.
class TFormCustSalebk : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormCustSalebk(QWidget* owner = nullptr);
};

} // namespace sales

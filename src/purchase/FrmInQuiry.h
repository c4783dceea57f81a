#pragma once

#include "core/document/DocumentForm.h"

namespace purchase {

/// The supplier inquiry ("詢價單", kind AA): the purchase prices a supplier quoted, valid from
/// INI_DATE to END_DATE; its lines price later purchase documents. It imports nothing and keeps no
/// store or project.
class TFormInQuiry : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormInQuiry(QWidget* owner = nullptr);
};

} // namespace purchase

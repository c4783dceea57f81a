#pragma once

#include "sales/FrmCustLend.h"

namespace sales {

/// The return of lent goods ("借出還入單"): the loan form on the return's tables; made from a loan
/// by import, with the loan's quantities and signs, its outstanding amount negated.
class TFormCustLendbk : public TFormCustLend {
    Q_OBJECT
  public:
    explicit TFormCustLendbk(QWidget* owner = nullptr);
};

} // namespace sales

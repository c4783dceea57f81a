#pragma once

#include "shell/FrmOrgPower.h"

namespace shell {

/// The report rights of one role: the same matrix over the report tree, with the rights
/// 預覽, 列印, 匯出 and 編輯.
class TFormOrgPowerReport : public TFormOrgPower {
    Q_OBJECT
  public:
    explicit TFormOrgPowerReport(QWidget* owner = nullptr);
};

} // namespace shell

#pragma once

#include "masterdata/FrmPartyBase.h"

namespace masterdata {

/// Suppliers: the party record with its opening balances, account codes, contacts and remark,
/// and a copy button that starts a new supplier from the current one's full name.
class TFormSupplier : public TFormPartyBase {
    Q_OBJECT
  public:
    explicit TFormSupplier(QWidget* owner = nullptr);

    void SBtnCopyClick() override;

  protected:
    QStringList transactionTables() const override;
    PartyTool exportTool() const override;
    PartyTool codeTool() const override;
    PartyTool openingTool() const override;
    void applyNewDefaults() override;
};

} // namespace masterdata

#pragma once

#include "core/document/BillBase.h"
#include "finance/FinanceParts.h"

class QLineEdit;

namespace widgets {
class LookupCombo;
}

namespace finance {

/// Collection batches: received cheques in hand handed to a bank account for collection. The
/// database moves each cheque to "1" while its line is stored; a save writes only the lines that
/// changed, and a batch whose cheques have moved on cannot be deleted.
class TFormChkRagt : public document::TFormBillBase {
    Q_OBJECT
  public:
    explicit TFormChkRagt(QWidget* owner = nullptr);

    widgets::LookupCombo* wwDBLookupCombo1; ///< collecting account
    widgets::LookupCombo* wwDBLookupCombo2; ///< employee
    QLineEdit* Ed_ACNT_NO;
    PickList CDS_BankAccount;
    PickList CDS_Employee;

    QList<HeaderCheck> headerChecks() const override;
    QString listCaption(const QString& field) const override;
    void CDS_DataMasterNewRecord() override;
    void CDS_DataSubCHK_IDValidate(data::Field& field);
    void CalcBillTotal() override;
    void CheckDeletable(const QString& number) override;

  protected:
    void refuseEmptyDocument() override;
    void saveDocument() override;
};

} // namespace finance

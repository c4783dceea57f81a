#pragma once

#include "finance/FrmChkBatch.h"

namespace finance {

/// Collection batches: received cheques in hand handed to a bank account for collection ("1").
/// A batch one of whose cheques has been cashed since cannot be deleted.
class TFormChkRagt : public TFormChkBatch {
    Q_OBJECT
  public:
    explicit TFormChkRagt(QWidget* owner = nullptr);

    widgets::LookupCombo* collectingAccountBox;
    QLineEdit* Ed_ACNT_NO;
    QLineEdit* Ed_BANK_NAME;

    QString listCaption(const QString& field) const override;
    /// A batch without its account could never be cashed: the account is required.
    QList<HeaderCheck> headerChecks() const override;
    /// The line's number and its cheque's state as it stands now.
    void CDS_DataSubCalcFields() override;

  protected:
    void refreshDisplay() override;

  private:
    AccountBoxes m_account;
};

} // namespace finance

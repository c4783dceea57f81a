#pragma once

#include "finance/FrmChkBatch.h"

namespace finance {

/// Discount batches: received cheques in hand discounted at a bank ("4"); the payout the bank
/// gives enters the discount account, the rest of the face total is the interest.
class TFormChkRdis : public TFormChkBatch {
    Q_OBJECT
  public:
    explicit TFormChkRdis(QWidget* owner = nullptr);

    widgets::LookupCombo* discountAccountBox;
    widgets::LookupCombo* payoutAccountBox;
    widgets::LookupCombo* expenseAccountBox;
    QLineEdit* Ed_ACNT_NO;
    QLineEdit* Ed_BANK_NAME;
    QLineEdit* Ed_IN_ACNT_NO;
    QLineEdit* Ed_IN_BANK_NAME;
    QLineEdit* Ed_ACID_EXPENSES;
    PickList CDS_Accounts;

    QList<HeaderCheck> headerChecks() const override;
    QList<core::AmountRule> amountRules() const override;
    QString listCaption(const QString& field) const override;
    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterNewRecord() override;
    /// The totals, then the payout in local currency and the interest.
    void CalcBillTotal() override;

  protected:
    /// The payout is checked against the face total and the interest needs its account, before
    /// the batch's own lines are.
    void refuseEmptyDocument() override;
    void refreshDisplay() override;

  private:
    AccountBoxes m_account;
    AccountBoxes m_payout;
};

} // namespace finance

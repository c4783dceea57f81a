#pragma once

#include "finance/FrmChkBatch.h"

namespace finance {

/// What tells the two cashing forms apart.
struct CashingSide {
    QString accountColumn; ///< the register column naming the account the cheque is cashed through
    QString collectedDate; ///< the register column shown as the collection date; empty: none
};

/// Cashing batches: the cheques due at an account by the batch date are listed, the cashed ones
/// ticked, and the save stores the ticked ones ("2"), whose total moves the account.
class TFormChkCash : public TFormChkBatch {
    Q_OBJECT
  public:
    TFormChkCash(QWidget* owner, const document::BillKind& kind, const batches::BatchKind& batch, CashingSide side);

    widgets::LookupCombo* accountBox;
    QLineEdit* Ed_ACNT_NO;
    QLineEdit* Ed_BANK_NAME;

    /// "應兌票據顯示": the cheques waiting at the account by the batch date, unticked, with the
    /// batch's own stored cheques ticked.
    void insertLine() override;
    /// A click on a tick mark: asked first when the batch has a voucher.
    void toggleClickedTick();
    /// The current line's tick mark flipped.
    void toggleTick();
    void CDS_DataSubCalcFields() override;
    /// Only the listing adds lines.
    void CDS_DataSubBeforeInsert() override;

  protected:
    bool lineCounts() const override;
    bool lineLeftBlank() const override;
    void refuseEmptyDocument() override;
    void refreshDisplay() override;

  private:
    bool onTick() const;

    CashingSide m_side;
    AccountBoxes m_account;
    bool m_listing = false;
};

/// Cashing of the company's own issued cheques: the total leaves the account, which must hold it.
class TFormChkPcsh : public TFormChkCash {
    Q_OBJECT
  public:
    explicit TFormChkPcsh(QWidget* owner = nullptr);
    QString listCaption(const QString& field) const override;
};

/// Cashing of received cheques in collection at the account: the total enters it.
class TFormChkRcsh : public TFormChkCash {
    Q_OBJECT
  public:
    explicit TFormChkRcsh(QWidget* owner = nullptr);
    QString listCaption(const QString& field) const override;
};

} // namespace finance

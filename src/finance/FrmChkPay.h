#pragma once

#include "finance/ChequeRegister.h"

namespace finance {

/// The issued-cheque register: cheques written on the firm's bank accounts, typed here with
/// "取號" from the account's cheque book or exported from supplier payments; open ("0") until a
/// cashing batch takes them.
class TFormChkPay : public TFormChequeRegister {
    Q_OBJECT
  public:
    explicit TFormChkPay(QWidget* owner = nullptr);

    widgets::LookupCombo* bankAccountBox;
    QLineEdit* Ed_ACNT_NO;
    QLineEdit* Ed_BANK_NAME;
    QToolButton* nextNumberButton; ///< 取號
    PickList CDS_BankAccount;

    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataMasterBeforePost() override;
    void masterChanged() override;
    void CDS_DataMasterNewRecord() override;
    void CDS_DataMasterCHK_IDValidate(data::Field& field) override;
    void takeNextNumber();

  protected:
    QString makeVoucherRefusal() const override;
    QString openVoucherRefusal() const override;

  private:
    /// The number-taken warning when another cheque holds the number; empty when it is free.
    QString numberTaken(const QString& number) const;
};

} // namespace finance

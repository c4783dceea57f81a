#pragma once

#include "core/codelists/CodeListForm.h"
#include "finance/FinanceParts.h"

class QLineEdit;
class QToolButton;

namespace widgets {
class DBComboBox;
class DBEdit;
class LookupCombo;
} // namespace widgets

namespace finance {

/// The firm's bank accounts: bank, currency, opening, safety and current balance, the ledger
/// accounts of their deposits and loans, and the cheque-number book the issued cheques draw from.
/// The current balance is kept by the database as slips, transfers and batches are saved and moves
/// with the opening balance; the reset button recomputes it from every stored row.
class TFormBankAccount : public core::TFormCodeList {
    Q_OBJECT
  public:
    explicit TFormBankAccount(QWidget* owner = nullptr);

    widgets::LookupCombo* bankBox;
    widgets::LookupCombo* currencyBox;
    widgets::LookupCombo* depositAccountBox;
    widgets::LookupCombo* loanAccountBox;
    widgets::DBComboBox* accountClassBox;
    widgets::DBEdit* balanceEdit; ///< the current balance, read-only
    QLineEdit* Ed_ACID_CASHINBANK;
    QLineEdit* Ed_ACID_BANKLOAN;
    QToolButton* resetBalanceButton;
    QToolButton* openDateButton;

    PickList CDS_BankItem;
    PickList CDS_MoneyItem;
    PickList CDS_Accounts;

    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterNewRecord();
    /// The shown current balance follows the typed opening balance.
    void CDS_DataMasterBEFORE_AMTChange();
    void CDS_DataMasterBANK_IDValidate(data::Field& field);
    void CDS_DataMasterPAGE_ENDCODEValidate(data::Field& field);
    /// A typed number length no cheque number of a book can have is refused.
    void CDS_DataMasterPAGE_LENGTHValidate(const data::Field& field);
    void masterChanged();
    /// The current balance worked out again from every stored row.
    void resetBalance();
    void pickOpenDate();

  private:
    widgets::DBEdit* edit(const char* name, const char* field, int width);
};

} // namespace finance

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

    widgets::LookupCombo* wwDBLookupCombo1; ///< bank
    widgets::LookupCombo* wwDBLookupCombo2; ///< currency
    widgets::LookupCombo* wwDBLookupCombo3; ///< deposit account
    widgets::LookupCombo* wwDBLookupCombo4; ///< loan account
    widgets::DBComboBox* DBComboBox1;       ///< account class
    widgets::DBEdit* DBEdit10;              ///< current balance, read-only
    QLineEdit* Ed_ACID_CASHINBANK;
    QLineEdit* Ed_ACID_BANKLOAN;
    QToolButton* SpeedButton3; ///< balance reset
    QToolButton* SpeedButton5; ///< opening date

    PickList CDS_BankItem;
    PickList CDS_MoneyItem;
    PickList CDS_Accounts;

    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterNewRecord();
    /// The shown current balance follows the typed opening balance.
    void CDS_DataMasterBEFORE_AMTChange();
    void CDS_DataMasterBANK_IDValidate(data::Field& field);
    void CDS_DataMasterPAGE_ENDCODEValidate(data::Field& field);
    void DataSource1DataChange();
    void SpeedButton3Click();
    void SpeedButton5Click();

  private:
    widgets::DBEdit* edit(const char* name, const char* field, int width);
};

} // namespace finance

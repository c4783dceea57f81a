#pragma once

#include "finance/ChequeRegister.h"

namespace finance {

/// The received-cheque register: cheques and notes taken from customers, typed here or exported
/// from receipts, kept in hand ("0") until a batch or a return moves them.
class TFormChkRcv : public TFormChequeRegister {
    Q_OBJECT
  public:
    explicit TFormChkRcv(QWidget* owner = nullptr);

    widgets::LookupCombo* bankBox;
    widgets::DBRadioGroup* kindOfNoteGroup;
    PickList CDS_BankItem;

    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataMasterBeforePost() override;
    void CDS_DataMasterNewRecord() override;
    void CDS_DataMasterCHK_IDValidate(data::Field& field) override;
    void CDS_DataMasterBANK_IDValidate(data::Field& field);

  private:
    /// Refuses a number the register already holds, naming the document or register that holds it.
    void refuseTakenNumber(const QString& number);
};

/// The received-cheque columns with their captions, in table order (the returned cheques share them).
QList<QPair<QString, QString>> receivedChequeColumns();
/// The received and returned registers' grid.
QStringList receivedChequeGrid();

} // namespace finance

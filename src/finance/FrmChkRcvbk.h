#pragma once

#include "finance/ChequeRegister.h"

namespace finance {

/// The returned-cheque register: a received cheque that bounced is recorded by its number, which
/// copies the cheque's row; the database shows the cheque as returned ("5") while the return is
/// stored and gives it back its former state when the return is deleted.
class TFormChkRcvbk : public TFormChequeRegister {
    Q_OBJECT
  public:
    explicit TFormChkRcvbk(QWidget* owner = nullptr);

    widgets::DBRadioGroup* kindOfNoteGroup;

    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataMasterBeforePost() override;
    void CDS_DataMasterNewRecord() override;
    void CDS_DataMasterCHK_IDValidate(data::Field& field) override;

  private:
    /// Why the received cheque of a number cannot be returned; empty when it can.
    QString returnRefusal(const QString& number) const;
};

} // namespace finance

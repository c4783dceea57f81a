#pragma once

#include "core/document/LineBillForm.h"
#include "finance/FinanceParts.h"

#include <QList>
#include <QStringList>
#include <utility>

class QLineEdit;

namespace widgets {
class LookupCombo;
}
namespace finance::batches {
struct BatchKind;
}

namespace finance {

/// How a batch form takes a typed cheque number into a line.
struct ChequeEntry {
    QString unknown;     ///< no such cheque in the register
    QString notAccepted; ///< the cheque is not in the state the batch takes
    /// Line field, then the register column it is copied from.
    QList<std::pair<QString, QString>> copies;
};

/// The form every cheque batch stands on: a header with the handler, lines of one cheque each and
/// the totals of the lines that count. The database moves the cheques and the bank balance as the
/// lines and the header are stored; the save writes only what changed, so a cheque that has moved
/// on since keeps its state, and a stored batch keeps its approval whatever the form held.
class TFormChkBatch : public document::TFormBillBase {
    Q_OBJECT
  public:
    TFormChkBatch(QWidget* owner, const document::BillKind& kind, const batches::BatchKind& batch,
                  ChequeEntry entry = {});

    const batches::BatchKind& batch() const { return m_batch; }

    widgets::LookupCombo* handlerBox;
    PickList CDS_Employee;
    PickList CDS_BankAccount;

    QList<HeaderCheck> headerChecks() const override;
    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterNewRecord() override;
    /// Approval keeps a batch from being deleted, not from being corrected.
    void CDS_DataMasterBeforeEdit() override;
    void SBtnAgreeClick() override;
    void CDS_DataSubCHK_IDValidate(data::Field& field);
    void CalcBillTotal() override;
    void CheckDeletable(const QString& number) override;

  protected:
    /// Whether the current line is one of the batch's cheques (it has a number).
    virtual bool lineCounts() const;
    /// What the header boxes beside the codes show; on every change of the header.
    virtual void refreshDisplay() {}
    void refuseEmptyDocument() override;
    void saveDocument() override;

    /// A bank-account look-up on a header field with the account's number and bank beside it.
    struct AccountBoxes {
        widgets::LookupCombo* combo;
        QLineEdit* number;
        QLineEdit* bank;
    };
    AccountBoxes accountBoxes(const char* comboName, const char* field, const char* numberName, const char* bankName);
    /// Shows the stored number and bank of the account in `field`.
    void showAccount(const AccountBoxes& boxes, const char* field);
    /// A caption and a box (or a row of them) at a place of the header, the box over `span` columns.
    void headerRow(int row, int column, const QString& caption, QWidget* box, int span = 1);
    /// A text box on a master field.
    QWidget* masterBox(const char* name, const char* field, int width, bool readOnly = false);

  private:
    /// The lines that count, as the rules store them.
    QList<std::pair<QString, QVariantMap>> countedLines();

    const batches::BatchKind& m_batch;
    ChequeEntry m_entry;
};

} // namespace finance

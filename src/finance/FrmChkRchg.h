#pragma once

#include "finance/FrmChkBatch.h"

namespace finance {

/// Endorsement batches: received cheques in hand passed on to a supplier ("3"). A supplier
/// payment's cheque export writes such batches too; they are kept here like any other.
class TFormChkRchg : public TFormChkBatch {
    Q_OBJECT
  public:
    explicit TFormChkRchg(QWidget* owner = nullptr);

    widgets::LookupCombo* supplierBox;
    PickList CDS_Supplier;

    QList<HeaderCheck> headerChecks() const override;
    QString listCaption(const QString& field) const override;
    /// A batch a supplier payment wrote follows that payment: it is changed and deleted there.
    void CDS_DataMasterBeforeEdit() override;
    void CheckDeletable(const QString& number) override;

  protected:
    /// A line saved again carries the day of that save.
    void stampLine() override;

  private:
    /// The payment that wrote the batch `number` ("" when the clerk made it here).
    QString payingDocument(const QString& number);
};

} // namespace finance

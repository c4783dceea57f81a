#pragma once

#include "core/document/DocumentForm.h"

namespace stock {

/// The transfer between stores ("分倉調撥單"): goods out of a source store into a target store at
/// a cost price. Its lines move the two stores' quantities; the ledger of all stores is untouched.
class TFormStockMove : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormStockMove(QWidget* owner = nullptr);

    widgets::LookupCombo* fromStoreBox;
    widgets::LookupCombo* toStoreBox;

    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterBeforePost() override;
    void CDS_DataSubBeforeInsert() override;
    void SourceStoreValidate(data::Field& field);
    void TargetStoreValidate(data::Field& field);

  protected:
    QList<QWidget*> headerEnterOrder() override;

  private:
    /// The store's name, or a refusal with `refusal`.
    QString storeName(const QString& code, const QString& refusal);
};

} // namespace stock

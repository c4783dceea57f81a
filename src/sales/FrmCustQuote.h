#pragma once

#include "core/document/DocumentForm.h"

class QAction;
class QLabel;
class QLineEdit;

namespace sales {

/// The customer quotation ("報價單", kind BA): the document form with a validity period that makes
/// its lines a price source of later documents, the bank account the customer pays into, the
/// margins of its lines, line moves and, with "engine.txt", the works name.
class TFormCustQuote : public document::TFormDocument {
    Q_OBJECT
  public:
    explicit TFormCustQuote(QWidget* owner = nullptr);

    widgets::LookupCombo* bankAccountBox;
    QLineEdit* Ed_ACNT_NO;
    QLineEdit* Ed_BANK_NAME;
    QLabel* worksNameLabel;
    widgets::DBEdit* worksNameBox;
    QAction* moveLineUpAction;
    QAction* moveLineDownAction;

    void FormCreate() override;
    void masterChanged() override;
    void CDS_DataSubBeforeChange() override;
};

} // namespace sales

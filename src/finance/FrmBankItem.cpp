#include "core/codelists/CodeListForm.h"
#include "platform/ui/FormRegistry.h"

#include <QToolButton>

namespace finance {

/// Banks. Accounts that name a bank keep its code when the bank is renamed or deleted.
class TFormBankItem : public core::TFormCodeList {
    Q_OBJECT
  public:
    explicit TFormBankItem(QWidget* owner = nullptr)
        : TFormCodeList(owner, {
                                   .table = QStringLiteral("BANK_ITEM"),
                                   .columns = {{QStringLiteral("BANK_ID"), QStringLiteral("銀行代碼")},
                                               {QStringLiteral("BANK_NAME"), QStringLiteral("銀行名稱")}},
                                   .widths = {{QStringLiteral("BANK_NAME"), 260}},
                               })
    {
        SBtnAgree->setEnabled(false);
        SBtnCopy->setEnabled(false);
    }
};

TALLYVO_REGISTER_FORM(TFormBankItem);

} // namespace finance

#include "FrmBankItem.moc"

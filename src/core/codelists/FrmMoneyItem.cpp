/*
 * Edits the currencies and their rates through the shared TFormCodeList. No usage statement is
 * given, so the base neither locks a code nor refuses a delete.
 */
#include "core/codelists/CodeListForm.h"
#include "platform/ui/FormRegistry.h"

namespace core {

/// Currencies. A currency in use may still be renamed, recoded and deleted.
class TFormMoneyItem : public TFormCodeList {
    Q_OBJECT
  public:
    // The edits are listed because the default is code and name alone, which would leave the rate
    // off.
    explicit TFormMoneyItem(QWidget* owner = nullptr)
        : TFormCodeList(
              owner,
              {
                  .table = QStringLiteral("MONEY_ITEM"),
                  .columns = {{QStringLiteral("MONEY_ID"), QStringLiteral("幣別代號")},
                              {QStringLiteral("MONEY_NAME"), QStringLiteral("幣別名稱")},
                              {QStringLiteral("MONEY_RATE"), QStringLiteral("幣別匯率"), QStringLiteral("#,0.000")}},
                  .edits = {QStringLiteral("MONEY_ID"), QStringLiteral("MONEY_NAME"), QStringLiteral("MONEY_RATE")},
              })
    {
    }
};

TALLYVO_REGISTER_FORM(TFormMoneyItem);

} // namespace core

#include "FrmMoneyItem.moc"

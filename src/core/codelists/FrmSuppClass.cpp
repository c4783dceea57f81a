/*
 * Edits the supplier classes through the shared TFormCodeList, supplying only a definition. One
 * SUPPLIER row in the class both locks its code and refuses its delete, the refusal naming that
 * supplier by CORP_ID.
 */
#include "core/codelists/CodeListForm.h"
#include "platform/ui/FormRegistry.h"

namespace core {

/// Supplier classes.
class TFormSuppClass : public TFormCodeList {
    Q_OBJECT
  public:
    explicit TFormSuppClass(QWidget* owner = nullptr)
        : TFormCodeList(
              owner,
              {
                  .table = QStringLiteral("SUPP_CLASS"),
                  .columns = {{QStringLiteral("CLASS_ID"), QStringLiteral("類別代號")},
                              {QStringLiteral("CLASS_NAME"), QStringLiteral("類別名稱")}},
                  .lockQuery = QStringLiteral("SELECT FIRST 1 CORP_ID, CORP_NAME FROM SUPPLIER WHERE CLASS_ID = ?"),
                  .deleteQuery = QStringLiteral("SELECT FIRST 1 CORP_ID, CORP_NAME FROM SUPPLIER WHERE CLASS_ID = ?"),
                  .deleteRefusal = QStringLiteral("代號已關聯於廠商檔◤"),
              })
    {
    }
};

// The Q_OBJECT class lives in a source file, so the .moc include below must stay.
TALLYVO_REGISTER_FORM(TFormSuppClass);

} // namespace core

#include "FrmSuppClass.moc"

/*
 * Edits the customer classes as a TFormCodeList whose behaviour lies wholly in the definition
 * passed up. The same CUSTOMER statement serves twice: one customer in the class keeps its code
 * unchanged in edits and refuses its delete.
 */
#include "core/codelists/CodeListForm.h"
#include "platform/ui/FormRegistry.h"

namespace core {

/// Customer classes.
class TFormCustClass : public TFormCodeList {
    Q_OBJECT
  public:
    explicit TFormCustClass(QWidget* owner = nullptr)
        : TFormCodeList(
              owner,
              {
                  .table = QStringLiteral("CUST_CLASS"),
                  .columns = {{QStringLiteral("CLASS_ID"), QStringLiteral("類別代號")},
                              {QStringLiteral("CLASS_NAME"), QStringLiteral("類別名稱")}},
                  .lockQuery = QStringLiteral("SELECT FIRST 1 CORP_ID, CORP_NAME FROM CUSTOMER WHERE CLASS_ID = ?"),
                  .deleteQuery = QStringLiteral("SELECT FIRST 1 CORP_ID, CORP_NAME FROM CUSTOMER WHERE CLASS_ID = ?"),
                  .deleteRefusal = QStringLiteral("代號已關聯於客戶檔◤"),
              })
    {
    }
};

// Registered by class name, so renaming the class changes the name it is found under.
TALLYVO_REGISTER_FORM(TFormCustClass);

} // namespace core

#include "FrmCustClass.moc"

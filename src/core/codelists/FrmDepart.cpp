/*
 * Edits the departments through the shared TFormCodeList, to which it adds only a definition.
 * Neither edits nor grid is given, so the edit page shows code and name, and the browse grid those
 * two and the audit columns.
 */
#include "core/codelists/CodeListForm.h"
#include "platform/ui/FormRegistry.h"

namespace core {

/// Departments. The code may be left empty.
class TFormDepart : public TFormCodeList {
    Q_OBJECT
  public:
    // EMPLOYEE_ID comes first in the statement because the delete refusal names the employee by
    // the first column.
    explicit TFormDepart(QWidget* owner = nullptr)
        : TFormCodeList(owner, {
                                   .table = QStringLiteral("CORP_DEPART"),
                                   .columns = {{QStringLiteral("DEPART_ID"), QStringLiteral("部門代號")},
                                               {QStringLiteral("DEPART_NAME"), QStringLiteral("部門名稱")}},
                                   .lockQuery = QStringLiteral(
                                       "SELECT FIRST 1 EMPLOYEE_ID, EMPLOYEE_NAME FROM EMPLOYEE WHERE DEPART_ID = ?"),
                                   .deleteQuery = QStringLiteral(
                                       "SELECT FIRST 1 EMPLOYEE_ID, EMPLOYEE_NAME FROM EMPLOYEE WHERE DEPART_ID = ?"),
                                   .deleteRefusal = QStringLiteral("代號已關聯於員工檔◤"),
                               })
    {
    }
};

TALLYVO_REGISTER_FORM(TFormDepart);

} // namespace core

#include "FrmDepart.moc"

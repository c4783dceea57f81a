/*
 * Defines a reference code list over the ACCOUNT_CLASS table; the specification handed to the base
 * class supplies its captions and grid, and Q_OBJECT in a .cpp file is why the moc output is
 * included at the end.
 */
#include "core/codelists/CodeListForm.h"
#include "platform/ui/FormRegistry.h"

#include <QToolButton>

namespace finance {

/// Account classes: the leading digits of the account codes, shown for reference beside the chart.
class TFormAccountClass : public core::TFormCodeList {
    Q_OBJECT
  public:
    explicit TFormAccountClass(QWidget* owner = nullptr)
        : TFormCodeList(
              owner,
              {
                  .table = QStringLiteral("ACCOUNT_CLASS"),
                  .columns = {{QStringLiteral("CLASS_ID"), QStringLiteral("類別代號")},
                              {QStringLiteral("CLASS_NAME"), QStringLiteral("類別名稱")},
                              {QStringLiteral("CLASS_ENAME"), QStringLiteral("英文名稱")}},
                  .grid = {QStringLiteral("CLASS_ID"), QStringLiteral("CLASS_NAME"), QStringLiteral("CLASS_ENAME"),
                           QStringLiteral("CR_DATETIME"), QStringLiteral("CR_USER"), QStringLiteral("CR_HOST"),
                           QStringLiteral("CHG_DATETIME"), QStringLiteral("CHG_USER"), QStringLiteral("CHG_HOST")},
              })
    {
        // Unlike the account and remark lists, this form has no copy handler of its own, so the
        // button is switched off.
        SBtnCopy->setEnabled(false);
    }
};

TALLYVO_REGISTER_FORM(TFormAccountClass);

} // namespace finance

#include "FrmAccountClass.moc"

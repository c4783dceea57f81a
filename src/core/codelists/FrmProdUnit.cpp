/*
 * Edits the product units through the shared TFormCodeList, supplying only a definition. The
 * browse grid is spelled out, which fixes the order of the audit columns, changes before creation,
 * instead of taking the default.
 */
#include "core/codelists/CodeListForm.h"
#include "platform/ui/FormRegistry.h"

namespace core {

/// Product units. The duplicate warning names the unit code itself.
class TFormProdUnit : public TFormCodeList {
    Q_OBJECT
  public:
    // UNIT_NAME has no width here, so it is sized from its field. A product using the unit both
    // locks the code and refuses the delete, which names the product by PROD_ID.
    explicit TFormProdUnit(QWidget* owner = nullptr)
        : TFormCodeList(
              owner,
              {
                  .table = QStringLiteral("PROD_UNIT"),
                  .columns = {{QStringLiteral("UNIT_ID"), QStringLiteral("單位")},
                              {QStringLiteral("UNIT_NAME"), QStringLiteral("單位說明")}},
                  .grid = {QStringLiteral("UNIT_ID"), QStringLiteral("UNIT_NAME"), QStringLiteral("CHG_DATETIME"),
                           QStringLiteral("CHG_USER"), QStringLiteral("CHG_HOST"), QStringLiteral("CR_DATETIME"),
                           QStringLiteral("CR_HOST"), QStringLiteral("CR_USER")},
                  .widths = {{QStringLiteral("UNIT_ID"), 61}},
                  .lockQuery = QStringLiteral("SELECT FIRST 1 PROD_ID, PROD_NAME FROM PRODUCT WHERE UNIT_ID = ?"),
                  .deleteQuery = QStringLiteral("SELECT FIRST 1 PROD_ID, PROD_NAME FROM PRODUCT WHERE UNIT_ID = ?"),
                  .deleteRefusal = QStringLiteral("代號已關聯於商品檔◤"),
                  .duplicateNamesCode = true,
              })
    {
    }
};

TALLYVO_REGISTER_FORM(TFormProdUnit);

} // namespace core

#include "FrmProdUnit.moc"

/*
 * Edits the product classes through the shared TFormCodeList, supplying only a definition. Seven
 * columns are declared, but with no edits or grid given the edit page falls back to the first two,
 * the code and the name, and the browse grid to those and the audit columns.
 */
#include "core/codelists/CodeListForm.h"
#include "platform/ui/FormRegistry.h"

namespace core {

/// Product classes.
class TFormProdItem : public TFormCodeList {
    Q_OBJECT
  public:
    // Column order matters: the base takes the first as the code, the value bound into both
    // statements. One product in the class is enough to lock it.
    explicit TFormProdItem(QWidget* owner = nullptr)
        : TFormCodeList(
              owner,
              {
                  .table = QStringLiteral("PROD_ITEM"),
                  .columns = {{QStringLiteral("PD_ITEMID"), QStringLiteral("類別代號")},
                              {QStringLiteral("PD_ITEMNAME"), QStringLiteral("類別名稱")},
                              {QStringLiteral("PD_GRPID"), QStringLiteral("上層分類")},
                              {QStringLiteral("M_SHOW"), QStringLiteral("前台顯示")},
                              {QStringLiteral("TAX_KIND"), QStringLiteral("稅別")},
                              {QStringLiteral("DEF_PROFIT"), QStringLiteral("預估毛利率")},
                              {QStringLiteral("WEB_SHOW"), QStringLiteral("網路顯示")}},
                  .widths = {{QStringLiteral("PD_ITEMID"), 200}, {QStringLiteral("PD_ITEMNAME"), 200}},
                  .lockQuery = QStringLiteral("SELECT FIRST 1 PROD_ID, PROD_NAME FROM PRODUCT WHERE PD_ITEMID = ?"),
                  .deleteQuery = QStringLiteral("SELECT FIRST 1 PROD_ID, PROD_NAME FROM PRODUCT WHERE PD_ITEMID = ?"),
                  .deleteRefusal = QStringLiteral("代號已關聯於商品檔◤"),
              })
    {
    }
};

TALLYVO_REGISTER_FORM(TFormProdItem);

} // namespace core

#include "FrmProdItem.moc"

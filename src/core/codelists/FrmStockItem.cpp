/*
 * Edits the stores through the shared TFormCodeList, with a lock statement wider than the delete
 * statement.
 */
#include "core/codelists/CodeListForm.h"
#include "platform/ui/FormRegistry.h"

namespace core {

/// Stores. Any quantity row locks the code; only a non-zero opening quantity blocks a delete.
class TFormStockItem : public TFormCodeList {
    Q_OBJECT
  public:
    // With one STORE_QTY row whose BEFORE_QTY is 0, the code is locked yet the store can be
    // deleted; with 5 the delete is refused, naming that PROD_ID. A null BEFORE_QTY does not block
    // either, since null <> 0 is not true in SQL.
    explicit TFormStockItem(QWidget* owner = nullptr)
        : TFormCodeList(owner,
                        {
                            .table = QStringLiteral("STOCK_ITEM"),
                            .columns = {{QStringLiteral("STOCK_ID"), QStringLiteral("分倉代號")},
                                        {QStringLiteral("STOCK_NAME"), QStringLiteral("分倉名稱")}},
                            .lockQuery = QStringLiteral("SELECT FIRST 1 PROD_ID FROM STORE_QTY WHERE STOCK_ID = ?"),
                            .deleteQuery = QStringLiteral("SELECT FIRST 1 PROD_ID, STOCK_ID, BEFORE_QTY FROM STORE_QTY "
                                                          "WHERE BEFORE_QTY <> 0 AND STOCK_ID = ?"),
                            .deleteRefusal = QStringLiteral("分倉期初庫存有資料於◤"),
                        })
    {
    }
};

TALLYVO_REGISTER_FORM(TFormStockItem);

} // namespace core

#include "FrmStockItem.moc"

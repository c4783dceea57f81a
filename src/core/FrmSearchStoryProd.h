#pragma once

#include "core/FrmSearchProd.h"

class QLineEdit;

namespace core {

/// The trade-history picker ("歷史資料查詢擷取(覆選)"): for the supplier or customer of the calling
/// document, the lines of the latest purchase or sale of every product traded with that party.
class TFormSearchStoryProd : public ProductPicker {
    Q_OBJECT
  public:
    explicit TFormSearchStoryProd(QWidget* parent = nullptr);
    ~TFormSearchStoryProd() override;

    /// Creates the program-wide instance FormSearchStoryProd.
    static TFormSearchStoryProd* init(QWidget* parent = nullptr);
    static TFormSearchStoryProd* instance();

    void setConnection(db::Connection* connection);

    /// 0: purchase history of a supplier; 1: sales history of a customer.
    int iSearchType = 0;
    /// The party code of the calling document.
    QString sSearchText;

    /// "開始尋找": the latest lines of every product traded with the party.
    void search();

    data::Provider* SQL_Porduct;
    widgets::DBRadioGroup* tradeKindGroup;
    QLineEdit* partyEdit;

  protected:
    void opening() override;
    void onKeyDown(ui::Key& key) override;
    void saveMemory() override;
};

} // namespace core

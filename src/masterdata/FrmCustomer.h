/*
 * Declares the customer window, which adds its own pages and data sets to the party form.
 * Overrides such as loadCompanions and collectCompanions plug the extra rows into the base form's
 * work, while the public click and pick methods are what the buttons and grids call.
 */
#pragma once

#include "masterdata/FrmPartyBase.h"

class QLineEdit;

namespace core {
class TFormSearchData;
}

namespace widgets {
class DBCheckBox;
}

namespace masterdata {

/// Customers: the party record with delivery addresses, to-dos, points, web account and the
/// discounts per product class.
class TFormCustomer : public TFormPartyBase {
    Q_OBJECT
  public:
    explicit TFormCustomer(QWidget* owner = nullptr);

    QWidget* TabFrei;    ///< "送貨地址"
    QWidget* TabDo;      ///< "待辦事項"
    QWidget* TabPoint;   ///< "點數資料"
    QWidget* TabWeb;     ///< "網路資訊"
    QWidget* TabPrices;  ///< "各類價格"
    QWidget* TabPdClass; ///< "屬性折扣"
    widgets::DBCheckBox* useLastPriceCheck;
    widgets::DataGrid* addressesGrid;
    widgets::DataGrid* todosGrid;
    widgets::DataGrid* classDiscountsGrid;
    widgets::StringGrid* pointsGrid;
    QLineEdit* Ed_Point;
    // Filled by hand in loadCompanions, not bound to a data set.
    QLineEdit* Ed_UEpaper;
    QLineEdit* Ed_UEMail;
    QLineEdit* Ed_UPassWord;
    QLineEdit* Ed_ActiveYN;
    QToolButton* removeAddressButton;
    QToolButton* showPointsButton;
    QToolButton* deleteTodoButton;
    QToolButton* sbtn_active;
    QToolButton* SbtnUNActive;
    QToolButton* changeWebMailButton;
    QToolButton* SBtnImpPdClass;
    QToolButton* SBTNCustPdclassDis;

    // These two are written through their own providers as rows are posted or deleted.
    data::ClientDataSet* CDS_CustFrei;
    data::ClientDataSet* CDS_CustDo;
    // This set and the three price sets are handed over by collectCompanions.
    data::ClientDataSet* CDS_CustPdclassDis;
    data::ClientDataSet* CDS_MaterialPrice;
    data::ClientDataSet* CDS_ProtectorPrice;
    data::ClientDataSet* CDS_WorkProcessPrice;
    // One grid per special price list, in the index order of specialPriceList.
    QList<widgets::DataGrid*> priceGrids;
    // Pick lists for the search dialog, opened by pickFrom.
    data::ClientDataSet* CDS_ProdClass;
    data::ClientDataSet* CDS_Customer;
    QToolButton* pickParentButton;
    data::DataSource* DS_CustFrei;
    data::DataSource* DS_CustDo;
    data::DataSource* DS_CustPdclassDis;

    void FormShow() override;
    void NameValidate(data::Field& field) override;
    void loadCompanions() override;
    void removeAddress();
    void showPoints();
    void deleteTodo();
    void sbtn_activeClick();
    void SbtnUNActiveClick();
    void changeWebMail();
    void SBtnImpPdClassClick();
    void SBTNCustPdclassDisClick();
    void pickTodoDate();
    void pickDiscountClasses();
    void pickParentCustomer();

  protected:
    void collectCompanions(PartyCompanions& rows) override;
    // Must name exactly the sets whose handlers call applyUpdates themselves.
    QList<data::ClientDataSet*> rowByRowSets() const override { return {CDS_CustFrei, CDS_CustDo}; }
    QStringList transactionTables() const override;
    PartyTool exportTool() const override;
    PartyTool codeTool() const override;
    PartyTool openingTool() const override;
    void applyNewDefaults() override;

  private:
    /// Shows the search dialog over a pick list of a table; true when a row was picked.
    bool pickFrom(data::ClientDataSet& list, const QString& table, const QString& sql, const QString& orderColumn,
                  core::TFormSearchData** dialog);
    // Checks the edit right and asks before it writes.
    void switchWebAccount(bool active);
    bool webAccountShown() const;

    // Owned by the form through their QObject parent.
    data::Provider* m_freiProvider;
    data::Provider* m_doProvider;
};

} // namespace masterdata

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

    QWidget* TabFrei;                 ///< "送貨地址"
    QWidget* TabDo;                   ///< "待辦事項"
    QWidget* TabPoint;                ///< "點數資料"
    QWidget* TabWeb;                  ///< "網路資訊"
    QWidget* TabPrices;               ///< "各類價格"
    QWidget* TabPdClass;              ///< "屬性折扣"
    widgets::DBCheckBox* DBCheckBox1; ///< last sale price
    widgets::DataGrid* DBGrid2;       ///< delivery addresses
    widgets::DataGrid* DBGrid3;       ///< to-dos
    widgets::DataGrid* DBGrid7;       ///< class discounts
    widgets::StringGrid* AdvStringGrid2;
    QLineEdit* Ed_Point;
    QLineEdit* Ed_UEpaper;
    QLineEdit* Ed_UEMail;
    QLineEdit* Ed_UPassWord;
    QLineEdit* Ed_ActiveYN;
    QToolButton* SpeedButton13; ///< remove a delivery address
    QToolButton* SpeedButton16; ///< points
    QToolButton* SpeedButton17; ///< delete a to-do
    QToolButton* sbtn_active;
    QToolButton* SbtnUNActive;
    QToolButton* SpeedButton18; ///< change the web e-mail
    QToolButton* SBtnImpPdClass;
    QToolButton* SBTNCustPdclassDis;

    data::ClientDataSet* CDS_CustFrei;
    data::ClientDataSet* CDS_CustDo;
    data::ClientDataSet* CDS_CustPdclassDis;
    data::ClientDataSet* CDS_MaterialPrice;
    data::ClientDataSet* CDS_ProtectorPrice;
    data::ClientDataSet* CDS_WorkProcessPrice;
    QList<widgets::DataGrid*> priceGrids;
    data::ClientDataSet* CDS_ProdClass;
    data::ClientDataSet* CDS_Customer;
    QToolButton* SpeedButton14; ///< pick the parent customer
    data::DataSource* DS_CustFrei;
    data::DataSource* DS_CustDo;
    data::DataSource* DS_CustPdclassDis;

    void FormShow() override;
    void NameValidate(data::Field& field) override;
    void loadCompanions() override;
    void SpeedButton13Click();
    void SpeedButton16Click();
    void SpeedButton17Click();
    void sbtn_activeClick();
    void SbtnUNActiveClick();
    void SpeedButton18Click();
    void SBtnImpPdClassClick();
    void SBTNCustPdclassDisClick();
    void DBGrid3EditButtonClick();
    void DBGrid7EditButtonClick();
    void SpeedButton14Click();

  protected:
    void collectCompanions(PartyCompanions& rows) override;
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
    void switchWebAccount(bool active);
    bool webAccountShown() const;

    data::Provider* m_freiProvider;
    data::Provider* m_doProvider;
};

} // namespace masterdata

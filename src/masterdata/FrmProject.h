#pragma once

#include "masterdata/RuledCodeListForm.h"

class QLineEdit;
class QToolButton;

namespace data {
class ClientDataSet;
class DataSource;
class Field;
} // namespace data

namespace widgets {
class DBEdit;
class LookupCombo;
} // namespace widgets

namespace masterdata {

/// Projects: code, name, the customer the project is for, start and end dates and an estimated
/// amount. Documents name a project by its PROJ_ID.
class TFormProject : public TFormRuledCodeList {
    Q_OBJECT
  public:
    explicit TFormProject(QWidget* owner = nullptr);

    data::ClientDataSet* CDS_Customer; ///< the customer box's list, opened on its first drop-down
    data::DataSource* DS_Customer;
    widgets::LookupCombo* wwDBLookupCombo3; ///< the customer code
    QLineEdit* Ed_Cust_Name;
    widgets::DBEdit* DBEdit5;  ///< start date
    widgets::DBEdit* DBEdit6;  ///< end date
    QToolButton* SpeedButton3; ///< picks the start date
    QToolButton* SpeedButton5; ///< picks the end date

    void CDS_DataMasterBeforePost() override;
    virtual void DataSource1DataChange();
    virtual bool wwDBLookupCombo3BeforeDropDown();
    virtual void wwDBLookupCombo3DblClick();
    virtual void SpeedButton3Click();
    virtual void SpeedButton5Click();

  private:
    /// Stores the date picked for a box's field as "YYYY/MM/DD"; nothing while browsing.
    void pickDate(widgets::DBEdit* box);
    data::DataSource* m_custSearchSource;
};

} // namespace masterdata

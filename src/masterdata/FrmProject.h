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
    widgets::LookupCombo* customerBox;
    QLineEdit* Ed_Cust_Name;
    widgets::DBEdit* startDateBox;
    widgets::DBEdit* endDateBox;
    QToolButton* pickStartDateButton;
    QToolButton* pickEndDateButton;

    void CDS_DataMasterBeforePost() override;
    /// The customer's name beside its code.
    virtual void showCustomerName();
    virtual bool openCustomerList();
    /// A double click on the customer box searches the customers.
    virtual void searchCustomer();
    virtual void pickStartDate();
    virtual void pickEndDate();

  private:
    /// Stores the date picked for a box's field as "YYYY/MM/DD"; nothing while browsing.
    void pickDate(widgets::DBEdit* box);
    data::DataSource* m_custSearchSource;
};

} // namespace masterdata

#pragma once

#include "core/FrmDataClass.h"

class QLineEdit;

namespace data {
class ClientDataSet;
class DataSource;
class Provider;
} // namespace data
namespace widgets {
class DBCheckBox;
class DBEdit;
class DBRadioGroup;
class LookupCombo;
} // namespace widgets

namespace shell {

/// The users (EMPLOYEE): log-in account, role, cost visibility and the person documents name.
/// The password is set by typing a new one, stored as a hash and never read back into the window.
class TFormEmployee : public core::TFormDataClass {
    Q_OBJECT
  public:
    explicit TFormEmployee(QWidget* owner = nullptr);

    widgets::DBEdit* DBEdit1;               // EMPLOYEE_ID
    widgets::DBEdit* DBEdit11;              // BIRTH_DAY
    widgets::LookupCombo* wwDBLookupCombo1; // DEPART_ID
    widgets::LookupCombo* wwDBLookupCombo2; // ORG_ID
    /// A new password; empty means the stored one stays.
    QLineEdit* EditPassWd;
    data::ClientDataSet* CDS_DEPART;
    data::ClientDataSet* CDS_ORG;

    void FormCreate() override;
    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataMasterBeforeDelete() override;
    void CDS_DataMasterAfterPost();
    void CDS_DataMasterNewRecord();
    void CDS_DataMasterEMPLOYEE_IDValidate();
    void CDS_DataMasterDEPART_IDValidate();
    void CDS_DataMasterORG_IDValidate();
    void dbSBtnNew1Click() override;
    bool wwDBLookupCombo1BeforeDropDown();
    bool wwDBLookupCombo2BeforeDropDown();
    void SBtnSearchClick() override;
    /// The birthday's date dialog: a taken date goes into the record, which enters edit for it.
    void DBEdit11DblClick();

  protected:
    void onKeyDown(ui::Key& key) override;

  private:
    QString currentId() const;

    data::Provider* m_listProvider;
    data::DataSource* m_departSource;
    data::DataSource* m_orgSource;
};

} // namespace shell

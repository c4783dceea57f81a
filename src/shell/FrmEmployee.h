#pragma once

#include "core/FrmDataClass.h"

class QLabel;
class QToolButton;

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
/// A new password is given only through the change step (typed twice, masked), stored as a hash with
/// the row's save and never read back into the window.
class TFormEmployee : public core::TFormDataClass {
    Q_OBJECT
  public:
    explicit TFormEmployee(QWidget* owner = nullptr);

    widgets::DBEdit* codeBox;            // EMPLOYEE_ID
    widgets::DBEdit* birthdayBox;        // BIRTH_DAY
    widgets::LookupCombo* departmentBox; // DEPART_ID
    widgets::LookupCombo* roleBox;       // ORG_ID
    QToolButton* BtnPassWd;              ///< "變更密碼"
    QLabel* LabelPassWd;                 ///< whether a new password waits for the save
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
    void newPressed() override;
    /// Before a list drops down: its rows are read once.
    bool openDepartments();
    bool openRoles();
    void SBtnSearchClick() override;
    /// Asks for the new password twice; a match puts the record in edit and the password goes out
    /// with the row's save.
    void BtnPassWdClick();
    /// The birthday's date dialog: a taken date goes into the record, which enters edit for it.
    void pickBirthday();

  protected:
    void onKeyDown(ui::Key& key) override;

  private:
    QString currentId() const;
    void setNewPassword(const QString& password);

    data::Provider* m_listProvider;
    data::DataSource* m_departSource;
    data::DataSource* m_orgSource;
    QString m_newPassword; ///< empty: the stored password stays
};

} // namespace shell

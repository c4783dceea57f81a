#pragma once

#include "core/FrmDataClass.h"

class QLabel;
class QToolButton;

namespace widgets {
class DBEdit;
}

namespace shell {

/// The roles (ORG_ITEM), with a copy of the current role as a new one and the buttons that open
/// its function and report rights.
class TFormOrgItem : public core::TFormDataClass {
    Q_OBJECT
  public:
    explicit TFormOrgItem(QWidget* owner = nullptr);

    widgets::DBEdit* codeBox;
    widgets::DBEdit* nameBox;
    QToolButton* functionRightsButton; // 功能權限
    QToolButton* reportRightsButton;   // 報表權限

    void FormCreate() override;
    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataMasterBeforeDelete() override;
    void CDS_DataMasterBeforePost() override;
    void CDS_DataMasterAfterPost();
    void CDS_DataMasterORG_IDValidate();
    void newPressed() override;
    void SBtnCopyClick() override;
    void functionRightsClick();
    void reportRightsClick();
    void SBtnSearchClick() override;

  private:
    template <class Matrix> void openMatrix();
};

} // namespace shell

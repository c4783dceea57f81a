#pragma once

#include "platform/ui/Form.h"
#include "shell/ParamPages.h"

#include <QComboBox>
#include <QGroupBox>
#include <map>

class QButtonGroup;
class QStandardItemModel;
class QToolButton;

namespace db {
class Connection;
}
namespace widgets {
class PageControl;
}

namespace shell {

/// A group of radio buttons whose value is the position of the chosen one.
class ParamRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    ParamRadioGroup(const QString& caption, const QStringList& choices, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);
    int count() const;

  private:
    QButtonGroup* m_buttons;
};

/// An editable box that shows a code and drops down a list of rows to pick one from; the list is
/// filled by whoever listens to beforeDropDown, the first time it drops down.
class ParamLookupBox : public QComboBox {
    Q_OBJECT
  public:
    explicit ParamLookupBox(QWidget* parent = nullptr);
    QString text() const { return currentText(); }
    void setText(const QString& text);
    /// Shows the list's rows; the first column is the code the box keeps.
    void setList(QStandardItemModel* list);
    bool hasList() const { return m_hasList; }
    void showPopup() override;

  signals:
    void beforeDropDown();

  private:
    bool m_hasList = false;
};

/// The system settings of PARAM_DEFINE on pages, one control per setting, named after its key.
class TFormParam : public ui::Form {
    Q_OBJECT
  public:
    explicit TFormParam(QWidget* owner = nullptr);
    ~TFormParam() override;

    widgets::PageControl* pages;
    QToolButton* SBtnLoad; // hidden: the load step
    QToolButton* SBtnSave; // 存檔
    QToolButton* SBtnExit; // 離開

    /// Fills every control from PARAM_DEFINE; a key without a row shows empty or the first choice.
    void SBtnLoadClick();
    /// Writes every control's value into the existing rows and switches the two menus.
    void SBtnSaveClick();
    void SBtnExitClick();

    /// Opens a look-up box's list the first time it drops down.
    void LookupBeforeDropDown(ParamLookupBox* box);

    /// The control of a setting (QLineEdit, ParamLookupBox or ParamRadioGroup).
    QWidget* control(const QString& paramId) const;
    /// The value a save would write for a setting.
    QString controlValue(const QString& paramId) const;
    QWidget* pointsPage() const { return m_pointsPage; }

  protected:
    void onShow() override;

  private:
    db::Connection& connection() const;
    QWidget* buildPage(const ParamPage& page);

    std::vector<std::pair<const ParamSetting*, QWidget*>> m_controls; // in component order
    std::map<ParamList, QStandardItemModel*> m_lists;
    QWidget* m_pointsPage = nullptr;
    bool m_loaded = false;
};

} // namespace shell

#pragma once

#include "platform/ui/Form.h"

class QLabel;
class QToolButton;

namespace db {
class Connection;
}

namespace shell {

/// The About box: the program's version, the maker's address and the database tune-up.
class TFormAbout : public ui::Form {
    Q_OBJECT
  public:
    /// Without a connection the tune-up works on the data module's.
    explicit TFormAbout(QWidget* owner = nullptr, db::Connection* connection = nullptr);

    QLabel* Image1;
    QLabel* Label7; ///< the maker's web address, opened on click
    QLabel* LabelVersion;
    QToolButton* SpeedButton1; ///< 確定
    QToolButton* SpeedButton2; ///< 索引更新

    void Label7Click();
    void SpeedButton1Click();
    /// The tune-up, then "索引更新完成..!".
    void SpeedButton2Click();

  protected:
    void onShow() override;
    void onClose(ui::CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    db::Connection* m_connection;
};

/// " Ver " and the program's four version numbers.
QString GetVersionText();

} // namespace shell

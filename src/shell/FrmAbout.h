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

    QLabel* logoLabel;
    QLabel* makerAddressLabel; ///< opened on click
    QLabel* LabelVersion;
    QToolButton* okButton;
    QToolButton* tuneUpButton;

    void openMakerAddress();
    void closeWindow();
    /// The tune-up, then "索引更新完成..!".
    void tuneUpIndexes();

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

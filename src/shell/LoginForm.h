#pragma once

#include "platform/ui/Form.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {
class TMorvaneDataMod;
}

namespace shell {

/// The log-in dialog: makes sure a database server is there, connects once so the connect-time
/// steps run and the company title is known, then checks the employee. Three wrong attempts end
/// the program.
class TLoginForm : public ui::Form {
    Q_OBJECT
  public:
    /// The result of the third wrong attempt.
    static constexpr int kAbort = 3;

    explicit TLoginForm(QWidget* parent = nullptr);

    /// Shows the dialog modally and frees it; true only when an employee logged in. A database that
    /// awaits the administrator's upgrade ends it after the message, before the dialog shows.
    static bool Execute();
    /// The same; after a log-in, the data module it connected, still connected with its
    /// connect-time steps done, for the program to go on with; else null.
    static std::unique_ptr<core::TMorvaneDataMod> logIn();

    QLineEdit* Ed_Userid;
    QLineEdit* Ed_Password;
    QLabel* userLabel;
    QLabel* passwordLabel;
    QLabel* versionLabel;
    QPushButton* LogInButton;

    void LogInButtonClick();
    int failures() const { return m_failures; }
    core::TMorvaneDataMod* dataModule() const { return m_dataMod; }

  protected:
    void onCreate() override;
    void onShow() override;
    void onKeyDown(ui::Key& key) override;

  private:
    /// Made and connected once; null (and freed) when the database awaits the upgrade.
    static TLoginForm* connected();
    void reportUpgrade();
    void ensureServer();

    core::TMorvaneDataMod* m_dataMod = nullptr;
    int m_failures = 0; // never reset: the dialog is shown once per run
    bool m_databaseLeftBehind = false;
};

} // namespace shell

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

    /// Shows the dialog modally and frees it; true only when an employee logged in.
    static bool Execute();
    /// Shows the dialog modally and frees it; after a log-in, the data module it connected, still
    /// connected with its connect-time steps done, for the program to go on with; else null.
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
    void reportUpgrade();
    void ensureServer();

    core::TMorvaneDataMod* m_dataMod = nullptr;
    int m_failures = 0; // never reset: the dialog is shown once per run
};

} // namespace shell

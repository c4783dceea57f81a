#pragma once

#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace masterdata {

/// What the home page and the stock overview need of the program around them. The main window
/// gives the dispatcher and the form opening at start-up; tests put fakes in. A member left
/// empty falls back to the data module (connection, rights, settings, log-in state); without a
/// data module the rights check refuses and the dispatcher does nothing.
struct HomeServices {
    /// The shared connection of the data module.
    std::function<db::Connection*()> connection;
    /// Whether the current role may browse the menu item with this number (S_BROWSE).
    std::function<bool(const QString& itemNo)> canBrowse;
    /// Clicks the main-menu item whose caption starts with the same number and "<".
    std::function<void(const QString& menuCaption)> directClick;
    /// Opens a form by class name under a caption ("136<工單資料維護>&sourceid=..."); raises the
    /// not-registered error for an unknown class.
    std::function<void(const QString& className, const QString& title)> openForm;
    /// " Ver 1.2.3.4" of the running program.
    std::function<QString()> versionText;
    /// The company title setting (corp_title) and the company e-mail setting.
    std::function<QString()> corpTitle;
    std::function<QString()> companyEmail;
};

/// The services in use (one per program).
HomeServices& homeServices();

/// The shared connection, or nullptr when there is none.
db::Connection* sharedConnection();
/// The current role's browse right on a menu item.
bool mayBrowse(const QString& itemNo);
QString versionText();
QString corpTitle();
QString companyEmail();

} // namespace masterdata

#pragma once

#include <QString>
#include <functional>

namespace core {

/// What the main window offers to the forms of every folder, which cannot link the shell: the
/// one road to open a form by class name, and clicking a menu item by its number.
struct MainWindowLink {
    std::function<void(const QString& packageId, const QString& dll, const QString& className, const QString& title)>
        openForm;
    std::function<void(const QString& caption)> directClick;
};

/// The main window installs itself here while it lives; an empty link removes it.
void setMainWindowLink(MainWindowLink link);

/// Shows the open window captioned "app=" + title, else creates the class by name with that
/// caption. Without a main window (tools, tests) the form is created and shown on its own.
/// Raises "無法建立視窗!\r\n類別 ... 尚未註冊" for a class that is not registered.
void OpenForm(const QString& sPackageID, const QString& sDll, const QString& sClass_Name, const QString& sTitle);

/// Clicks the menu item whose caption starts with the same number and "<"; nothing without a main window.
void DirectClick(const QString& s);

} // namespace core

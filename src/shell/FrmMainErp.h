#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace widgets {
class PanelStatusBar;
}

namespace shell {

class MainErpStartup;

/// The main window: the MDI frame of every business form, its menu built from SYS_MENU for the
/// user who logged in, the one menu dispatcher and the one road by which forms are opened by class
/// name. Start-up, favourites, tools and shutdown add their steps to FormShow and FormClose.
class TFormMainErp : public QMainWindow {
    Q_OBJECT
  public:
    /// Shows the window as the user last left it; the first time, filling the screen's work area.
    void showAsLastLeft();
    explicit TFormMainErp(QWidget* parent = nullptr);
    ~TFormMainErp() override;

    QMdiArea* MDIClient;
    widgets::PanelStatusBar* statusPanels;
    QMenu* FileMenu; ///< "檔案": "視窗", a separator, the open child windows, "關閉視窗" and "結束"

    /// The tool strip, side panel with the favourites, outside programs, backup and update.
    MainErpStartup* Startup;

    /// First show: caption, menu, favourites, folders, update program. Runs once, from the first showEvent.
    void FormShow();
    /// Close: the programs the menu started are asked to close and the window's settings saved.
    void FormClose();

    /// Builds the menu of the logged-in user and the fixed "關於" menu (nothing at all when
    /// SYS_MENU has no top-level row).
    void BuildMenu();

    /// Brings forward every child captioned "app=" + sTitle (restored, at the top-left corner), or
    /// creates sClass_Name with that caption; then status panel 0 counts the children. The package
    /// and library texts play no part. Raises the not-registered error for an unknown class.
    void OpenForm(const QString& sPackageID, const QString& sDll, const QString& sClass_Name, const QString& sTitle);

    /// Checks and clicks the menu item whose caption starts with the same number and "<" as s.
    void DirectClick(const QString& s);

    /// Creates a registered form, captions it "app=" + title and shows it (an MDI child when the
    /// form is one, else a window of its own).
    void CreateChildForm(const QString& className, const QString& title);

    /// Loads a library named in SYS_MENU from the program folder, calls its ShowForm and frees it.
    void ShowDllForm(const QString& file);

    /// The click of every built menu item: log the click, read the item's row, open its form,
    /// call its library or start (or bring forward) its program. Errors go to the error box.
    void MenuItemClick(QAction* item);

    /// Masked one-line input; true with the typed value on OK, false and value unchanged on cancel.
    bool InputPasswordBox(const QString& caption, const QString& prompt, QString& value);
    /// The same, starting from a default text.
    bool InputPasswordBox(const QString& caption, const QString& prompt, const QString& defaultText, QString& value);

    /// "關於 Tallyvo", "資料庫還原", "遠端幫助".
    void AboutItemClick(QAction* item);
    void RestoreItemClick(QAction* item);
    void RemoteHelpItemClick(QAction* item);

    /// The window classes of the programs the menu started, each once, in order of first use;
    /// the close asks them to end.
    const QStringList& launchedPrograms() const { return m_launched; }

    /// The menu items built from SYS_MENU, in menu order.
    QList<QAction*> menuItems() const;

    /// The caption of a menu item as the system writes it ("36<銷貨單據維護>"), unescaped.
    static QString itemCaption(const QAction* item);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    /// Keeps where and how large the window is, and whether maximised, for the next start.
    void saveWindowPlace();
    QAction* addItem(QMenu* menu, const QString& caption, void (TFormMainErp::*handler)(QAction*));
    void updateWindowList();
    /// The fixed items' tools: warn when missing, else bring forward or start; no LOGIN_STORY row.
    void startTool(QAction* item, const QString& file, const QString& windowClass);

    QStringList m_launched;
    QList<QAction*> m_windowActions;
    QAction* m_windowListEnd = nullptr; ///< the open windows are listed above it
    void showWindowCount();
    /// The child just opened or brought forward stays the active one after the click that asked for it.
    void keepInFront(QMdiSubWindow* child);
    QPointer<QMdiSubWindow> m_openedLast;
    /// The menu item of the window in front, none when no window is open.
    void showFrontItem();
    bool m_shown = false;
};

/// The main window while it lives.
inline TFormMainErp* FormMainErp = nullptr;

} // namespace shell

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QDockWidget;
class QMainWindow;
class QMdiArea;
class QToolBar;
class QToolButton;
class QWidget;

namespace widgets {
class FavouritesBar;
class PanelStatusBar;
} // namespace widgets

namespace shell {

// --- files and programs beside the program ----------------------------------------------------

/// MainErp.ini [BASE] DOCK: 1 when the side panel is locked open (default 0).
int readDockFlag();
void writeDockFlag(int flag);

/// Status panel 3 at start: "自動更新模式.." when Pyrvale.ini [privite] AUTO_UPDATE reads as 0
/// (a missing file or key and a non-number read as 0), else empty.
QString autoUpdateStatusText();

/// bg_image/watermrk.jpg, else watermrk.jpg beside the program.
QString backgroundPicturePath();

/// Creates "log" and "rtm/modify" beside the program with every missing level; raises
/// "Cannot create " + path when that fails.
void createProgramFolders();

/// Copies a staged tidelarkbk/tidelark over the update program and removes the staged copy
/// once the copy succeeded. True when a staged copy was installed.
bool installStagedUpdater();

/// Starts the update program unless its window already runs; `onRequest` gives the argument "h"
/// (the system-update button). False when it is not started (running already, missing, failed).
bool startUpdater(bool onRequest);

/// The workshop edition of this installation.
bool isWorkshopEdition();

/// True when the typed text is the menu editor's access code (MainErp.ini [BASE]
/// MENU_EDITOR_CODE, compared exactly). Without a configured code nothing matches.
bool menuEditorCodeMatches(const QString& typed);

/// Asks the window of each class that still runs to come forward and close, waiting for each.
void closeLaunchedPrograms(const QStringList& windowClasses);

/// The maker's web address shown in status panel 3 on request and in the About box.
QString makerAddress();

// --- the main window's start-up, side panel, favourites, tools and close ----------------------

/// What the start-up needs of the main window: its frame, client area and status bar, and the
/// operations the window itself owns (menu, dispatch, form creation, launched programs).
struct MainErpParts {
    QMainWindow* window = nullptr;
    QMdiArea* mdi = nullptr;
    widgets::PanelStatusBar* statusBar = nullptr;
    std::function<void()> buildMenu;
    std::function<void(const QString& caption)> directClick;
    std::function<void(const QString& className, const QString& title)> createChildForm;
    std::function<QStringList()> launchedPrograms;
    /// Masked input box: true with the typed text on OK.
    std::function<bool(const QString& caption, const QString& prompt, const QString& defaultText, QString& value)>
        inputPassword;
};

/// The main window's left tool strip, side panel with the favourites, the outside programs, the
/// backup and update buttons, the menu-editor entry, and the create, first-show and close steps.
class MainErpStartup : public QObject {
    Q_OBJECT
  public:
    /// Builds the tool strip and the side panel into the window and runs the creation steps.
    explicit MainErpStartup(const MainErpParts& parts, QObject* parent = nullptr);

    // Tool strip
    QToolBar* toolStrip;
    QToolButton* SBtn;          ///< side panel on and off
    QToolButton* releaseButton; ///< hidden: 資源釋放
    QToolButton* SbtnBackUp;    ///< 資料備份
    QToolButton* homeButton;    ///< 提示畫面 (home page)
    QToolButton* addFavouriteButton;
    QToolButton* deleteFavouriteButton;
    QToolButton* updateButton;
    QToolButton* SBtnQSearch; ///< 報價快查 (workshop edition)
    QToolButton* SBtnQImport; ///< 資料匯入 (when dblink.udl exists)
    // Side panel
    QDockWidget* PanelWall;
    QToolButton* lockButton;
    QToolButton* hidePanelButton;
    widgets::FavouritesBar* favouritesBar;
    QWidget* panelEdge;

    int lockFlag() const { return m_lock; }
    /// A button of the strip is shown and hidden through its place in the strip.
    bool isButtonShown(QToolButton* button) const;
    void setButtonShown(QToolButton* button, bool shown);
    bool sidePanelVisible() const;

    /// First show (once); a failing step ends the steps after it and raises.
    void FormShow();
    /// Close: launched programs asked to close, DOCK written, this instance's work tables dropped.
    void FormClose();

    void BuildFavourites();
    /// Tells an administrator when the main-store setting names no store.
    void warnOfMissingMainStore();
    void AddFavourite();
    void DeleteFavourite();
    void dxNavBarItemclick(const QString& caption);

    void SBtnClick();
    void hideSidePanel();
    void toggleLock();
    void runUpdate();
    void SbtnBackUpClick();
    void openHomePage();
    void SBtnQSearchClick();
    void SBtnQImportClick();
    void openMenuEditor();
    void toggleMakerAddress();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QToolButton* addButton(const char* name, const QString& hint);
    void setSidePanelVisible(bool visible);
    void showLockState();
    QString lastMenuCaption() const;

    MainErpParts m_parts;
    int m_lock = 0;
};

} // namespace shell

#pragma once

#include "platform/db/Query.h"
#include "platform/ui/Form.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QToolButton;

namespace data {
class ClientDataSet;
class DataSource;
class Provider;
} // namespace data

namespace widgets {
class CategoryPanelGroup;
class DataGrid;
class PageControl;
class RecordButton;
class RecordToolbar;
} // namespace widgets

namespace core {

// The caption-protocol hand-over between forms, shared by every open form.
inline QString sCurApp; ///< the item caption of the form that handled its caption last, or set before opening another
inline QString sOpenAction;  ///< the action a form puts after "&action=" when it opens another
inline QString sCurSourceID; ///< the "sourceid=" value of the caption handled last

/// The table a form browses, for the base form's quick search, sort list and search dialog. Every
/// name comes from the form's code.
struct BrowseTable {
    QString table;
    QStringList columns; ///< the list's select list
    QString key;         ///< the column that names a row: the search dialog's picks are found by it
    /// A key the person types (a code) is required at the save; a number drawn by the save is not.
    enum class KeyEntry { Typed, Drawn } keyEntry = KeyEntry::Typed;
};

/// The base of every master-data and document form: side bar, record toolbar, browse grid and edit
/// page over the master chain DSP_Master -> CDS_DataMaster -> masterSource, rights checks before
/// each step, audit columns, confirmations, the caption protocol, grid layouts and languages.
///
/// A descendant builds its edit controls on editPanel and sets its master statement in its
/// constructor (DSP_Master->setSql(...)), opens the master in FormCreate or FormShow, and
/// overrides the handlers it needs, calling the base handler first. A refusal is a warning
/// followed by platform::SilentAbort, which also stops the descendant's part of the handler and
/// the button's data-set step.
class TFormDataClass : public ui::Form {
    Q_OBJECT
  public:
    explicit TFormDataClass(QWidget* owner = nullptr);
    ~TFormDataClass() override;

    // --- layout -------------------------------------------------------------------------------
    QFrame* topStrip;
    widgets::CategoryPanelGroup* sideBar;
    QListWidget* sortList;         ///< sort choice: the titles of the grid's columns an index orders
    QComboBox* searchColumn;       ///< search column: the grid's column titles
    QLineEdit* searchText;         ///< search text
    QToolButton* saveLayoutButton; ///< save the grid layout
    QToolButton* loadLayoutButton; ///< load the grid layout
    QProgressBar* progressBar;
    QToolButton* SBtnQuery;
    QToolButton* SBtnBarcode;
    QToolButton* SBtnExport;
    QToolButton* SBtnPDT;

    widgets::RecordToolbar* recordToolbar;
    widgets::RecordButton* newButton;
    widgets::RecordButton* deleteButton;
    widgets::RecordButton* editButton;
    widgets::RecordButton* saveButton;
    widgets::RecordButton* cancelButton;
    widgets::RecordButton* firstButton;
    widgets::RecordButton* priorButton;
    widgets::RecordButton* nextButton;
    widgets::RecordButton* lastButton;
    QToolButton* SBtnSearch;
    QToolButton* SBtnPrint;
    QToolButton* SBtnAgree;
    QToolButton* SBtnCopy;
    QToolButton* SBtnExit;

    widgets::PageControl* formPages;
    QWidget* browsePage; ///< "資料瀏覽": the browse grid
    QWidget* editPage;   ///< "檢視編輯": the edit page
    QFrame* editPanel;   ///< where descendants put their edit controls
    widgets::DataGrid* browseGrid;
    QLabel* listLimitLabel; ///< under the list: how many rows there are when it is cut at its limit

    // --- master chain -------------------------------------------------------
    data::Provider* DSP_Master; ///< the master statement on the shared connection
    data::ClientDataSet* CDS_DataMaster;
    data::DataSource* masterSource;
    data::DataSource* DS_Search; ///< what descendants hand to the search dialog

    // --- handlers: descendants override and call the base first -------------------------------------
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormActivate();
    /// The one-shot form timer, shortly after the form is made: the caption's action is applied.
    virtual void afterOpening();
    virtual void FormClose(ui::CloseAction& action);
    virtual void FormKeyPress(ui::Key& key);
    virtual void CDS_DataMasterAfterOpen();
    virtual void CDS_DataMasterBeforeInsert();
    virtual void CDS_DataMasterBeforeEdit();
    virtual void CDS_DataMasterBeforeDelete();
    virtual void CDS_DataMasterBeforePost();
    virtual void CDS_DataMasterBeforeCancel();
    /// A save that failed after the post: a row another user changed meanwhile is read again.
    virtual void CDS_DataMasterPostError(const std::exception_ptr& error);
    /// A record toolbar button (or its F key) before its data-set step: the base applies the
    /// caption and checks the right; a refusal stops the step.
    virtual void newPressed();
    virtual void deletePressed();
    virtual void editPressed();
    virtual void firstPressed();
    virtual void priorPressed();
    virtual void nextPressed();
    virtual void lastPressed();
    virtual void SBtnSearchClick();
    virtual void SBtnPrintClick();
    virtual void SBtnAgreeClick();
    virtual void SBtnCopyClick() {}
    virtual void SBtnExitClick();
    /// The edit page on the row.
    virtual void browseGridDoubleClicked();
    virtual void browseColumnsMoved();
    virtual void searchTextClick();
    /// Quick search: Enter in the search text reopens the list with the rows whose column chosen in the search column
    /// contains the typed text, ordered by that column.
    virtual void searchTextKeyDown(ui::Key& key);
    /// Sort list: every row, ordered by the clicked column and then the key.
    virtual void sortListClick(int row);
    virtual void saveLayoutClick();
    virtual void loadLayoutClick();

    // --- services for descendants ---------------------------------------------------------------
    /// Reads the caption's parameters (item, source, action) and applies the language. The action
    /// is applied once per opening, by the first run from the timer on; skipAction keeps it pending.
    void ApplyCaptionParams(bool skipAction = false);

    /// Whether the role holds the right (S_BROWSE, S_INSERT, ...) on this form's menu item; when it
    /// does not, warns "<item>功能權限不足..!" and aborts silently.
    void CheckRight(const QString& rightColumn);

    /// Shows a button or a menu's action disabled while the role lacks `rightColumn` on this form's
    /// item, as read at each opening of the list. A record button's key still runs its handler,
    /// which says why.
    void enableByRight(QObject* control, const QString& rightColumn);

    /// Opens another form on one of its records through the main window: the target's item
    /// caption, this form's kind code, the key and the action (2 show a document, 5 a product, ...).
    void OpenLinkedForm(const QString& className, const QString& targetItem, const QString& kindCode,
                        const QString& sourceId, int action);

    /// Before a document is deleted with its journal voucher: asks "該單已轉傳票是否一並刪除傳票"
    /// (No keeps both), then refuses, deleting nothing, unless the clerk may delete vouchers and the
    /// voucher is not approved. Nothing happens for an empty number.
    void confirmVoucherDeletion(const QString& voucher);

    /// This form's menu item caption ("36<銷貨單據維護>"), from its own caption.
    const QString& itemCaption() const { return m_itemCaption; }
    /// The item number of the rights checks ("" when the caption names no item).
    QString itemNumber() const;

    /// program folder + "component/" + form name + "_DBGrid1".
    QString gridLayoutPath() const;

    /// Shows the edit page.
    void showEditPage();

    /// Drops the record being edited or inserted without asking: a cancel the program makes.
    void cancelQuietly();

    // --- browse tools ---------------------------------------------------------------------------------
    /// Sets the browsed table; the list statement is made from it.
    void setBrowseTable(BrowseTable table);
    const BrowseTable& browseTable() const { return m_browse; }
    /// Reopens the list: rows matching `where` (":NAME" markers, values in `params`) ordered by a
    /// column, or by `orderExpression` when one is given; at most `limit` rows when one is given (none
    /// at 0: the list is then empty without reading the table).
    void openBrowseList(const QString& where, const QList<QPair<QString, QVariant>>& params, const QString& orderColumn,
                        std::optional<int> limit = std::nullopt, const QString& orderExpression = {});
    /// Reopens the list with the rows whose key is one of `keys`, ordered by the key; any number of
    /// keys, none giving an empty list.
    void openBrowseKeys(const QStringList& keys);
    /// The search dialog over the list, for descendants' "查詢" after the base step: the picked rows,
    /// or, when none is ticked, the whole list positioned on the dialog's current row.
    void searchBrowseTable();

  protected:
    void onCreate() override { FormCreate(); }
    void onShow() override { FormShow(); }
    void onActivate() override { FormActivate(); }
    void onTimer() override { afterOpening(); }
    void onClose(ui::CloseAction& action) override { FormClose(action); }
    void onKeyPress(ui::Key& key) override { FormKeyPress(key); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Runs after a browse tool reopened the list and showed it; descendants reset their own pages.
    virtual void browseListShown() {}
    /// Statements the form runs again and again (rights at each toolbar step, a document's checks
    /// at each new document), kept prepared while the form lives.
    db::StatementCache& statements();

  private:
    void buildMasterChain();
    void buildLayout();
    void buildSideBar();
    void buildToolbar();
    void buildPages();
    void bindHandlers();
    void applyAction(int action, const QString& sourceType, const QString& sourceId);
    /// Reopens the master on one row of a table found by its key column.
    void reloadMaster(const QString& table, const QString& keyColumn, const QString& key);
    void fillColumnLists();
    /// Drops the edit and reads the master again, on the same record where it still exists.
    void reloadAfterConflict();
    /// A typed key is required under its box's caption; one of blanks counts as empty.
    void requireTypedKey();
    void clearBlankTypedKey();
    /// Refuses a browse tool while the record on screen is new or changed.
    void refuseWhileTyping();
    /// The data-set check of a right that the toolbar handler may already have checked in this click.
    void requireRight(const QString& rightColumn);
    /// Takes the item caption a form was opened with as its own when the menu opens this window from
    /// it; any other item's caption gives the form no rights at all.
    void takeItemCaption(const QString& app);
    /// Before every open of the master: a form opened by the program (its caption names how) whose
    /// role may not browse its item reads no rows, whatever opened it.
    void withholdRowsWithoutBrowseRight();
    /// Enables or disables the controls of enableByRight as the role's rights on the item give.
    void showRightsOnControls();

    void showBrowseList();

    BrowseTable m_browse;
    QStringList m_sortFields; ///< the field of each row of the sort list
    QString m_itemCaption;
    QString m_refusedCaption; ///< an item caption of another window: no rights at all
    QString m_rightChecked;   ///< the right a toolbar handler has just checked, used by the step it starts
    enum class ActionState { BeforeTimer, Pending, Done } m_actionState = ActionState::BeforeTimer;
    bool m_quietCancel = false; ///< a cancel the program makes, not the user: no question
    std::unique_ptr<db::StatementCache> m_statements;
    struct RightControl {
        QPointer<QObject> control;
        QString right;
        bool disabledByRight = false;
    };
    std::vector<RightControl> m_rightControls;
    QString m_rightsShownFor; ///< role and item the controls were last enabled for
};

} // namespace core

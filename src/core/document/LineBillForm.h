#pragma once

// How a new kind of bill is made (tests/core/document/BillBaseTest.cpp builds one, a voucher-shaped
// kind, in a few dozen lines):
//  1. Describe it as a BillKind with designated initialisers: code, name, table stem (lineSuffix when
//     its line table is not stem + "_DETAIL"), menu item, master and line columns in write order,
//     the line grid's columns and the list's columns. Give it an accessor returning a static value
//     and register that with TALLYVO_REGISTER_BILL_KIND.
//  2. Derive its form from TFormBillBase given that kind: add the header's own boxes to
//     HeaderLayout (row 0 holds the date and the number), list its code checks in headerChecks(),
//     add its totals with addTotals(), and override CDS_DataMasterNewRecord, CDS_DataSubNewRecord
//     and CalcBillTotal for its own defaults and totals, calling the base first. Register the form
//     with TALLYVO_REGISTER_FORM.
// The base numbers, locks, saves (all of it in one transaction), approves and deletes the bill.

#include "core/document/BillForm.h"

#include <QList>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

class QFrame;
class QGridLayout;
class QGroupBox;
class QListWidget;
class QToolButton;
class QVBoxLayout;

namespace db {
class Connection;
}
namespace data {
class DataSource;
class MasterDetailLink;
class Provider;
} // namespace data
namespace widgets {
class DataGrid;
class DBEdit;
struct GridColumn;
class PageControl;
} // namespace widgets

namespace document {

/// A bill of one line grid: the header with the date and number, the lines page, the totals panel
/// and the cycle of new, edit, save, delete and approval over the master and its lines, saved as
/// one transaction. Nothing of products or prices: the trade documents (TFormDocument) add those.
class TFormBillBase : public TFormBill {
    Q_OBJECT
  public:
    TFormBillBase(QWidget* owner, const BillKind& kind);
    ~TFormBillBase() override;

    // --- data sets ------------------------------------------------------------------------------
    data::Provider* linesProvider;
    data::ClientDataSet* CDS_DataSub; ///< the lines of the current document
    data::DataSource* linesSource;
    /// The further line sets of a kind with several (kind.lineSets after the grid's own), in order;
    /// each follows the master, is stored with the bill and is dropped with its cancel.
    QList<data::ClientDataSet*> LineSets;

    // --- header, pages, totals ------------------------------------------------------------------
    widgets::DBEdit* DBEditBillDate;
    widgets::DBEdit* DBEditBillId;
    QGridLayout* HeaderLayout; ///< the header's boxes; row 0 starts with the date and the number
    widgets::PageControl* documentPages = nullptr;
    QWidget* TabSheetLines = nullptr;   ///< "單據明細"
    QVBoxLayout* LinesLayout = nullptr; ///< the lines page: the grid with its buttons, then what a form adds
    QVBoxLayout* LineButtons = nullptr; ///< the buttons beside the line grid
    widgets::DataGrid* linesGrid = nullptr;
    QToolButton* insertLineButton = nullptr;
    QToolButton* deleteLineButton = nullptr;
    QFrame* PanelTotals = nullptr; ///< the always visible totals under the pages

    // --- the line grid's layout (on a form that offers it: buildLineLayoutTools) ---------------------
    QToolButton* SBtnGridSave = nullptr;   ///< "明細設定存檔"
    QToolButton* SBtnGridLoad = nullptr;   ///< "明細設定讀取"
    QToolButton* SBtnGridReset = nullptr;  ///< "明細設定還原"
    QListWidget* lineColumnList = nullptr; ///< the line grid's columns, ticked while shown
    /// Saves the line grid's columns for the next opening.
    void SBtnGridSaveClick();
    /// Applies the saved line-grid columns and lists them, ticked while shown.
    void SBtnGridLoadClick();
    /// Forgets the saved line-grid columns; the next opening shows the design.
    void SBtnGridResetClick();
    /// program folder + "component/" + form name + "_DBGrid2".
    QString lineGridLayoutPath() const;

    // --- handlers -------------------------------------------------------------------------------
    /// The list's columns from the kind, then the master opens.
    void FormCreate() override;
    /// The caption of a list column.
    virtual QString listCaption(const QString& field) const;
    /// The lines page first; the saved line-grid layout where the form offers one.
    void FormShow() override;
    void newPressed() override;
    void CDS_DataMasterAfterOpen() override;
    /// The base checks, the lines' open row posted, the number drawn, the lines stamped and totalled.
    void CDS_DataMasterBeforePost() override;
    /// The date, the placeholder number, the kind's name and code, not approved.
    virtual void CDS_DataMasterNewRecord();
    virtual void CDS_DataMasterAfterInsert();
    virtual void CDS_DataMasterAfterScroll();
    /// The save of the whole document (saveDocument) in one transaction, then the stored document
    /// on screen (showStored, afterStored).
    virtual void CDS_DataMasterAfterPost();
    /// What a kind shows of a document once it is stored (links, hand-overs), after the common
    /// refresh; a failure is told as a refresh of a stored document.
    virtual void afterStored();
    virtual void CDS_DataMasterAfterCancel();
    /// A new line's key (it sorts after every line there is) and the bill's number and date.
    virtual void CDS_DataSubNewRecord();
    /// Lines change only while the document is new or edited.
    virtual void CDS_DataSubBeforeChange();
    virtual void CDS_DataSubBeforeInsert();
    virtual void CDS_DataSubBeforePost() {}
    /// The totals follow every line posted or deleted.
    virtual void CDS_DataSubAfterChange();
    /// The line's number in the grid (RECNO).
    virtual void CDS_DataSubCalcFields();
    /// The header's totals from the lines; only while the master is edited. Nothing in the base.
    virtual void CalcBillTotal() {}
    /// "插入細項": a line before the current one.
    virtual void insertLine();
    virtual void deleteLine();

  protected:
    /// For a form that builds its own header first (the trade documents): the data sets and the
    /// header's date and number only; the form then calls buildLinePage and buildTotalsPanel.
    struct HeaderOnly {};
    TFormBillBase(QWidget* owner, const BillKind& kind, const DocumentKind* trade, HeaderOnly);

    /// The pages under the header with the lines page: the grid of `columns`, the insert and delete
    /// buttons beside it (LineButtons; the caller closes it with a stretch). `entryFields`: the line
    /// fields the clerk types, in the order Enter goes through them; their columns come first.
    void buildLinePage(const std::vector<widgets::GridColumn>& columns, const QStringList& entryFields = {});
    /// The grid columns of the kind's lineGrid.
    std::vector<widgets::GridColumn> kindGridColumns() const;
    /// The totals panel under the pages (PanelTotals, an empty row).
    void buildTotalsPanel();
    /// A group of total boxes in PanelTotals over master fields, with their captions; a field the
    /// kind lacks shows no box.
    QFrame* totalsPanel(const char* name, const QList<std::pair<const char*, QString>>& boxes);
    /// The same, added to PanelTotals' row.
    QFrame* addTotals(const char* name, const QList<std::pair<const char*, QString>>& boxes);
    /// The currency the totals are in, shown before them with its name where it is a foreign one, so
    /// that a foreign amount never stands alone; none for the firm's own or an empty code.
    void showAmountsMoney(const QString& moneyId);
    /// The line grid's layout tools on `page` ("明細設定": save, load and reset, the column check
    /// list); the caller places the box. The layout saved is applied when the form shows.
    QGroupBox* buildLineLayoutTools(QWidget* page);

    /// Line field by name.
    data::Field* L(const char* name) const;
    /// Master field by name, or null where this kind's table has no such column.
    data::Field* masterField(const char* name) const;
    /// Line field by name, or null where this kind's table has no such column.
    data::Field* lineField(const char* name) const;

    /// Before the save: drops the lines left blank, gives the lines keys in the order they stand
    /// and the header's number, date and kind.
    virtual void stampLines();
    /// Drops the lines left blank (lineLeftBlank), which are no part of the bill.
    void dropBlankLines();
    /// "插入細項" on a set of keyed rows: a row before the current one, keyed just before it. Several
    /// inserted at one place share that key until the save gives each its own (lineKeysInOrder).
    void insertLineBefore(data::ClientDataSet& set);
    /// The keys (KEYINTIME) the rows of a set take at the save: in the order the rows stand, never
    /// repeated, so a reload shows them in that order.
    static QStringList lineKeysInOrder(data::ClientDataSet& set);
    /// What the current line, in edit, takes from the header at the save: its number, date and kind.
    virtual void stampLine();
    /// The current line holds nothing the clerk typed in the grid's columns.
    virtual bool lineLeftBlank() const;
    /// Posts the rows still open in the document's sets before the save.
    virtual void postOpenRows();
    /// Refuses a save the form does not take as a document, once its rows are posted and before its
    /// number is drawn. Nothing in the base.
    virtual void refuseEmptyDocument() {}
    /// Stores the posted document in one transaction (SaveBill).
    virtual void saveDocument();
    /// What the save checks last inside its transaction (a kind's own rule on what the rows did);
    /// a SaveRefused thrown there undoes the whole save. Nothing in the base.
    virtual void checkWithinSave(db::Connection& connection);
    /// After the save has committed and the sets keep what was saved: the voucher made from the
    /// document; a descendant adds what its own save wrote.
    virtual void showStored();
    /// The lines get the focus: the first line starts, or the first typed cell of the current one opens.
    void linesEntered();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<data::MasterDetailLink> m_lineLink;
    std::vector<std::unique_ptr<data::MasterDetailLink>> m_setLinks;
    bool m_defaulting = false; ///< a new master takes its defaults
    bool m_stamping = false;   ///< stampLines is changing the lines

    /// Hooks the cycle's handlers to the master, the lines and the line buttons; once the pages are built.
    void bindBillHandlers();
    /// The first column of the line grid the clerk types in.
    virtual QString firstTypedColumn() const;

  private:
    void buildData();
    void buildHeader();
};

} // namespace document

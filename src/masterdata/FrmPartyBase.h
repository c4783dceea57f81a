#pragma once

#include "core/CodeLookup.h"
#include "core/FrmDataClass.h"
#include "masterdata/PartyRules.h"

#include <QMap>
#include <vector>

class QGridLayout;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QRadioButton;

namespace data {
class Field;
}
namespace widgets {
class DBEdit;
class DBRadioGroup;
class StringGrid;
} // namespace widgets

namespace masterdata {

/// An outside tool of the same maker started from a button.
struct PartyTool {
    QString program;     ///< file name without ".exe"
    QString windowClass; ///< the class its main window registers
    QString missingText; ///< warning when the program is missing; empty: say nothing
};

/// The customer and supplier forms' common record: the party row with its opening balances,
/// account codes, extra contacts and remark saved together in one transaction, the field rules,
/// the code lock, the delete rule, the finding tools, the transaction page and the outside tools.
class TFormPartyBase : public core::TFormDataClass {
    Q_OBJECT
  public:
    TFormPartyBase(QWidget* owner, PartyDef def);

    const PartyDef& definition() const { return m_def; }
    db::Connection& connection() const;

    // --- edit page -------------------------------------------------------------------------------
    widgets::PageControl* editPages;
    QWidget* TabBasic;                     ///< "基本資料"
    QWidget* TabAccounts;                  ///< "帳款資料"
    QWidget* TabAcid;                      ///< "會計科目"
    QWidget* TabTrans;                     ///< "交易記錄"
    QMap<QString, widgets::DBEdit*> edits; ///< master editors by field
    widgets::DBEdit* codeBox;
    widgets::DBRadioGroup* taxKindGroup;
    QPlainTextEdit* remarkEdit;
    QToolButton* SBtnContShowHide;
    QGroupBox* GroupCont;
    widgets::DataGrid* DBGrid_Cont;
    QToolButton* SBtnCodeTool;    ///< "編號批次更換"
    QToolButton* SBtnBeforeStart; ///< opening balances tool
    QList<widgets::DBEdit*> acidEdits;
    QList<QLabel*> acidNames;
    QList<QToolButton*> subAccountButtons;
    QRadioButton* RadioSale;        ///< first kind of the transaction page
    QRadioButton* RadioReturn;      ///< second kind
    QToolButton* queryTradesButton; ///< transactions
    QToolButton* lastTradesButton;  ///< last transaction per product
    widgets::StringGrid* tradesGrid;
    QMenu* tradesMenu;

    data::ClientDataSet* CDS_Accounts;
    data::ClientDataSet* CDS_ACID;
    data::ClientDataSet* CDS_Cont;
    data::ClientDataSet* CDS_Remark;
    data::DataSource* DS_Accounts;
    data::DataSource* DS_ACID;
    data::DataSource* DS_Cont;

    // --- handlers ----------------------------------------------------------------------------------
    void FormCreate() override;
    void FormShow() override;
    void CDS_DataMasterAfterOpen() override;
    virtual void CDS_DataMasterAfterScroll();
    virtual void CDS_DataMasterNewRecord();
    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataMasterBeforePost() override;
    virtual void CDS_DataMasterAfterPost();
    void CDS_DataMasterBeforeDelete() override;
    void newPressed() override;
    void SBtnSearchClick() override;
    virtual void CodeValidate(data::Field& field);
    virtual void NameValidate(data::Field& field);
    /// 帳款歸附 names the party itself or another one stored.
    void ParentValidate(data::Field& field);
    void SBtnContShowHideClick();
    void AddressCopy(const QString& from, const QString& to);
    void PaymentTermsClick();
    void SubAccountClick(int index);
    void queryTradesClick();
    void lastTradesClick();
    void openTradeDocument(int col, int row);
    void exportTradesToExcel();
    void runTool(const PartyTool& tool, const QStringList& arguments = {});

    /// Reloads the companion rows for the current code.
    virtual void loadCompanions();
    /// Fills a string grid from a statement: headers, one row per result row, one empty row after.
    static void fillGrid(db::Connection& conn, widgets::StringGrid& grid, const QString& sql,
                         const QVariantList& values, const QStringList& headers);
    /// The code as read when the record was loaded (the key that finds the stored row).
    QString storedCode() const;

  protected:
    /// Adds the customer-only rows to what is saved.
    virtual void collectCompanions(PartyCompanions& rows);
    /// Page rows stored one by one as each is posted, apart from the record's own save.
    virtual QList<data::ClientDataSet*> rowByRowSets() const { return {}; }
    /// Stores a row still being typed on those pages (a blank one goes), before the record is saved
    /// or left: its rows are reloaded then, and a row not posted would be dropped unsaid. While the
    /// record is being saved they wait (rowsWaitForSave) and the save writes them with the record.
    void storeTypedRows();
    /// A row of those pages posted now waits for the record's save rather than storing itself.
    bool rowsWaitForSave() const { return m_rowsWaitForSave; }
    /// The transaction page's two line tables.
    virtual QStringList transactionTables() const = 0;
    virtual PartyTool exportTool() const = 0;
    virtual PartyTool codeTool() const = 0;
    virtual PartyTool openingTool() const = 0;
    virtual void applyNewDefaults() = 0;
    /// Field rules of the subclass (employee, class...) attached after each open.
    virtual void bindFieldRules();
    /// The class, employee and payment-terms codes: each must name a row of its list.
    std::vector<core::CodeLookup> codeLookups() const;
    void browseListShown() override;
    void addEditor(QWidget* parent, QGridLayout* grid, int row, int col, const QString& field, const QString& caption,
                   int span = 1);

    PartyDef m_def;
    data::Provider* m_companionProvider;
    bool m_loadingMemo = false;
    bool m_contShown = false;
    bool m_rowsWaitForSave = false;
    QString m_openAction;
};

} // namespace masterdata

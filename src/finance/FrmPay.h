#pragma once

#include "core/document/LineBillForm.h"
#include "finance/FinanceParts.h"
#include "finance/rules/ChequeExport.h"
#include "finance/rules/Settlement.h"

#include <QHash>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace core {
struct SearchRequest;
}

namespace widgets {
class DataGrid;
class DBEdit;
class DBLookupComboBox;
class DBMemo;
class LookupCombo;
} // namespace widgets

namespace finance {

/// Supplier payments ("DA"): PAY_MASTER with its settlement, add/deduct and cheque rows.
const document::BillKind& payKind();
/// Customer receipts ("DB"): the same on REC_ tables.
const document::BillKind& recKind();

/// One payment or receipt to a party: the party's open documents are loaded as settlement rows,
/// the paid total (cash, remittance, cheques, prepayment, discount, add/deduct items) is spread
/// over them, and the save stores the whole in one transaction; the database moves each settled
/// document's open and paid amounts with the settlement rows.
class TFormSettlement : public document::TFormBillBase {
    Q_OBJECT
  public:
    TFormSettlement(QWidget* owner, const document::BillKind& kind, core::SettleSide side);

    data::ClientDataSet* CDS_PayPlus; ///< add/deduct rows
    data::ClientDataSet* CDS_PayChk;  ///< cheque rows
    widgets::DataGrid* plusGrid;      ///< add/deduct rows
    widgets::DataGrid* chequeGrid;
    widgets::LookupCombo* clerkBox;
    widgets::LookupCombo* partyBox;
    widgets::LookupCombo* wwDBLookupProj; ///< project
    QLineEdit* Ed_Proj_Name;
    QLineEdit* Ed_BankIOID;    ///< the remittance made from the document
    QToolButton* SBtnLoad;     ///< "載入單據"
    QToolButton* settleButton; ///< "帳款沖銷"
    QToolButton* insertPlusRowButton;
    QToolButton* removePlusRowButton;
    QToolButton* appendChequeButton; ///< shown on receipts only
    QToolButton* removeChequeButton;
    QToolButton* exportChequesButton;  ///< "聯結票據系統"
    QToolButton* makeRemittanceButton; ///< "匯款單拋轉"
    QToolButton* openRemittanceButton; ///< "匯款單開啟"

    PickList CDS_Employee;
    PickList CDS_Party;
    PickList CDS_Proj;
    PickList CDS_InvoiceClass;
    /// What the add/deduct and cheque rows' "…" searches show, titled, all rows at once.
    PickList CDS_PlusItemSearch;
    PickList CDS_BankItemSearch;
    PickList CDS_BankAccountSearch;

    core::SettleSide side() const { return m_side; }
    bool receipt() const { return m_side == core::SettleSide::Receipt; }
    /// A payment's caption as this side words it.
    QString sideWording(const QString& payable) const { return sideCaption(payable, receipt()); }

    QString listCaption(const QString& field) const override;
    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterAfterScroll() override;
    QList<HeaderCheck> headerChecks() const override;
    QList<core::AmountRule> amountRules() const override;
    void CDS_DataMasterNewRecord() override;
    void CDS_DataMasterBeforePost() override;
    /// Nothing paid, settled, added or deducted: a document that would store only its number.
    bool movesNothing() const;
    /// An add/deduct row books on its own account, else on its item's: one with neither would stop
    /// the voucher at that row, so the save is refused naming it.
    void refuseRowsWithoutAccount();
    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataSubBeforePost() override;
    void CDS_DataSubCalcFields() override;
    /// Every figure of the footer from the rows and the typed amounts, at every change.
    void CalcBillTotal() override;
    void deleteLine() override;
    /// "載入單據": the party's open documents, when no row is loaded yet.
    void loadOpenDocuments();
    /// "帳款沖銷": the paid total spread over the loaded documents.
    void settleDocuments();
    void insertPlusRow();
    void appendPlusRow();
    void removePlusRow();
    void appendChequeRow();
    void removeChequeRow();
    /// "聯結票據系統": the stored document's cheques into the cheque registers (a payment's
    /// endorsed ones as an endorsement batch), all of it or none; a re-export asks first and is
    /// refused once one of the cheques it would replace has moved on, as is a cheque number the
    /// register holds for another document. Own cheques the register holds as stored (every save
    /// writes them) are left as they are.
    void exportCheques();
    /// "匯款單拋轉": the remittance form making a new remittance from the stored document (none for a
    /// payment that has one already).
    void makeRemittance();
    /// "匯款單開啟": the remittance form on the document's remittance.
    void openRemittance();
    /// The ellipsis of a settlement row opens its document.
    void openSettledDocument();
    /// The add/deduct item search from the ellipsis of a row's item code.
    void pickPlusItem();
    /// The ellipsis of a cheque cell: the date picker, the supplier's cheque title, or the bank or
    /// account search.
    void pickForChequeCell();

    /// The remittance made from the document on screen ("" when none).
    QString remittanceNumber();

  protected:
    /// A letter typed into the date, where F5 leaves the clerk, is the start of the party's code: it
    /// goes to the party box rather than into the date's year.
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool lineLeftBlank() const override;
    void stampLines() override;
    /// The documents' open amounts must be what the rows were loaded with: another payment or
    /// receipt saved since would otherwise settle a document twice.
    void checkWithinSave(db::Connection& connection) override;
    /// The document's own cheques into their register (a receipt's received, a payment's issued
    /// ones), inside the save's transaction.
    void exportChequesWithinSave(db::Connection& connection);
    /// CHK_RCV for a receipt, CHK_PAY for a payment.
    QString chequeRegister() const;
    /// Why the register's cheques of the document cannot be written again once one has moved on.
    QString movedOnRefusal() const;
    /// The document on screen as the cheque export reads it.
    chequeexport::Document chequeDocument() const;
    void showStored() override;
    void CheckDeletable(const QString& number) override;
    void deleteCompanions(const QString& number) override;

  private:
    void buildPages();
    /// A page of rows: a grid over `set` with a column of buttons beside it, `buttons`.
    widgets::DataGrid* rowsPage(const char* page, const QString& caption, const char* gridName,
                                data::ClientDataSet* set, QVBoxLayout*& buttons);
    static QToolButton* rowsButton(QWidget* parent, const char* name, const QString& text);
    void buildPlusPage();
    void buildChequePage();
    void bindRowHandlers();
    void bindPlusRows();
    void bindChequeRows();
    static bool sameAmount(double a, double b);
    /// A search over a table's pick list, read afresh: its titled columns and all its rows show at once.
    static core::SearchRequest searchOf(const QString& table, const PickList& list, const QString& order);
    QString partyTable() const;
    QString projName(const QString& code);
    QString partyColumn() const;
    int dueDecimals() const;
    /// The decimals of the settled documents' amounts and of what pays them: the firm's, and at
    /// least cents when the documents are in a foreign currency.
    int rowDecimals() const;
    int paidDecimals() const;
    /// The foreign currency the settled documents of the current payment or receipt are in, from
    /// its stored rows; empty for the firm's own.
    QString storedRowsMoney();
    /// The currency and rate of the document's amounts, which its own cheques take: those of the
    /// documents it settles, at their rates weighed by what it settles of each (by what they have
    /// open while nothing is settled), as its voucher books them; the home currency when it settles
    /// none in a foreign one; with no document at all, its side's currency at that one's rate now.
    std::pair<QString, double> documentMoney();
    /// Whether the document's amounts are in a foreign currency (see documentMoney).
    bool inForeignMoney() const;
    bool settlesNoDocument() const;
    /// The currency a payment or receipt settling nothing is in: the purchase or sales currency setting.
    QString sideMoney() const;
    /// The document's own cheques (class "1") in its currency at its rate, their local amounts with it.
    void chequesInDocumentMoney();
    void paidChanged(data::Field& field);
    /// A customer code the receipt refused: the customer search opens with it as the search word.
    void searchRefusedCustomer(const QString& typed);
    void patchValidate(data::Field& field);
    /// A stored payment opened for edit shows what its documents have open now, its own share back.
    void showOpenAmountsNow();
    void plusNewRecord();
    void plusItemValidate(data::Field& field);
    void plusRateValidate(data::Field& field);
    void plusAccountValidate(data::Field& field);
    void plusBeforePost();
    /// The sign or amount of the row being typed changed: its signed amount and the footer follow.
    void plusRowChanged();
    /// The row's signed amount (PLUS_AMT) from its sign and amount.
    void signPlusRow();
    void chequeNewRecord();
    void chequeIdValidate(data::Field& field);
    void chequeMoneyValidate(data::Field& field);
    void chequeBankValidate(data::Field& field);
    void chequeBeforePost();
    QString chequeClassForKey(const QString& shown, const QString& key) const;
    void guardRows();
    void removeRow(data::ClientDataSet& set);

    core::SettleSide m_side;
    bool m_calculating = false;
    /// Per "mark/number": what a stored payment's documents had open without it when it was opened
    /// for edit; its rows' SURPLUS copies date from the first load.
    QHash<QString, double> m_openWithoutThis;
    QString m_rowsMoney; ///< the foreign currency its settled documents are in; empty for the firm's own
    /// The currency beside the amounts: the document's where it is a foreign one.
    void showDocumentMoney();
};

class TFormPay : public TFormSettlement {
    Q_OBJECT
  public:
    explicit TFormPay(QWidget* owner = nullptr);
};

class TFormRec : public TFormSettlement {
    Q_OBJECT
  public:
    explicit TFormRec(QWidget* owner = nullptr);
};

} // namespace finance

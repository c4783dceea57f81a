#pragma once

#include "core/ProductLine.h"
#include "core/document/DocumentRules.h"
#include "core/document/DocumentSettings.h"
#include "core/document/LineBillForm.h"
#include "core/document/LineEntryCache.h"
#include "core/pricing/PriceLookup.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/Controls.h"

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace db {
class StatementCache;
}

class QLabel;
class QLineEdit;
class QComboBox;
class QGridLayout;
class QVBoxLayout;
class QMenu;

namespace data {
class Field;
class MasterDetailLink;
} // namespace data
namespace core {
class ProductPicker;
}
namespace pricing {
class PurchasePriceChain;
} // namespace pricing
namespace widgets {
class DBComboBox;
class DBEdit;
class DBLookupComboBox;
class DBRadioGroup;
class LookupCombo;
class PageControl;
} // namespace widgets

namespace document {

/// The base of every trade-document form: on the bill of one line grid, the trade header (party,
/// clerk, store, currency, prices), line entry by code, barcode or pack barcode with its pricing,
/// the add/deduct rows, the trade totals, the pickers, points, copies and kit orders. A document
/// form is a TFormDocument given its DocumentKind, plus what only that document does (it overrides
/// the handlers and calls the base first).
class TFormDocument : public TFormBillBase {
    Q_OBJECT
  public:
    TFormDocument(QWidget* owner, const DocumentKind& kind);
    ~TFormDocument() override;

    const DocumentKind& kind() const { return m_kind; }

    /// The rule settings as loaded at the last connect, for this kind's side, with the cents a
    /// document in a foreign currency keeps.
    DocumentSettings settings() const;

    // --- data sets ------------------------------------------------------------------------------
    data::ClientDataSet* CDS_DataPlus; ///< its add/deduct rows
    data::DataSource* DS_DataPlus;
    data::ClientDataSet* CDS_Party;
    data::ClientDataSet* CDS_Employee;
    data::ClientDataSet* CDS_MoneyItem;
    data::ClientDataSet* CDS_StockItem;
    data::ClientDataSet* CDS_BillFlag; ///< the source kinds of this form
    data::ClientDataSet* CDS_PlusItem;
    data::ClientDataSet* CDS_PriceItem; ///< the price conditions: PRICE_ITEM or COST_ITEM

    // --- header ---------------------------------------------------------------------------------
    widgets::LookupCombo* partyBox;
    widgets::DBEdit* DBEditPartyName;
    widgets::DBEdit* DBEditPriceNo;
    widgets::LookupCombo* clerkBox; ///< the salesperson or the buyer
    widgets::DBEdit* DBEditEmployeeName;
    widgets::LookupCombo* currencyBox;
    widgets::DBEdit* DBEditMoneyRate;
    widgets::LookupCombo* wwDBLookupStock;
    widgets::DBEdit* DBEditStockName;
    widgets::DBEdit* DBEditPaymentClass;
    widgets::DBEdit* DBEditProject;
    QLineEdit* Ed_Proj_Name;
    widgets::LookupCombo* sourceKindBox; ///< the source kind, from the kinds this form imports
    widgets::DBComboBox* DBEditSourceId; ///< the source number, offered the importable numbers

    // --- pages ----------------------------------------------------------------------------------
    QWidget* TabSheetPlus; ///< "加減項目"
    QWidget* TabSheetDoc;  ///< "單據資料"
    QWidget* TabSheetInvoice;
    QWidget* TabSheetAccount;
    QWidget* TabSheetUi; ///< "介面設定"
    QToolButton* SBtnDetailCopy;
    QToolButton* SBtnProdQOpen; ///< "商品關聯"
    widgets::DataGrid* DBGridDataPlus;
    QToolButton* SbtnPlusInsert;
    QToolButton* SbtnPlusDelete;
    QWidget* historyPage; ///< "歷史資料", where the kind has a history table; else null
    data::ClientDataSet* CDS_Story;
    data::DataSource* DS_Story;
    widgets::DataGrid* DBGridStory;
    QToolButton* SBtnStory;
    widgets::DBRadioGroup* taxModeGroup;
    widgets::DBEdit* invoiceNumberBox;
    widgets::DBEdit* invoiceDateBox;
    widgets::DBEdit* DBEditNowPay;
    QComboBox* codeModeBox;                   ///< how typed codes are identified
    widgets::DBEdit* DBEditIniDate = nullptr; ///< a validity period's first day, where the form has one
    widgets::DBEdit* DBEditEndDate = nullptr; ///< its last day
    /// The price condition by name beside PRICE_NO: sale price levels in use, or purchase price rules.
    widgets::DBLookupComboBox* priceConditionBox;

    // --- totals ---------------------------------------------------------------------------------
    QFrame* tradeTotals;        ///< net, tax, total, add/deduct, receivable and the estimated profit
    QFrame* cashRegisterTotals; ///< with "fs.txt": subtotal, allowance, cash, subsidy, receivable, unpaid
    widgets::FigureBox* Ed_Profit;
    QLineEdit* Ed_Point = nullptr; ///< "客戶累計積點", on kinds that earn or take back points

    /// The customer's point balance: earned less spent over all its sales and returns.
    double pointBalance(const QString& customer);

    // --- line entry (also what tests and the benchmark drive) -----------------------------------
    /// Values a source gives a line beyond its code and quantity, set in order after them.
    using LineValues = QList<std::pair<QString, QVariant>>;
    /// Appends a line for a typed code and quantity and posts it, as the grid does.
    void enterLine(const QString& code, double qty, const LineValues& values = {});
    /// The same for a line a tool brings in: a refused code is told and leaves no line behind, so
    /// the tool goes on with its next code.
    bool takeLine(const QString& code, double qty, const LineValues& values = {});

    // --- handlers ---------------------------------------------------------------------------------
    void FormCreate() override;
    void FormShow() override;
    QString listCaption(const QString& field) const override;
    void CDS_DataMasterAfterOpen() override;
    void CDS_DataMasterBeforeEdit() override;
    void CDS_DataMasterBeforePost() override;
    void CheckDeletable(const QString& number) override;
    void SBtnCopyClick() override;
    /// Search by line content: documents that hold the picked lines.
    virtual void SBtnQueryClick();
    /// The party's ten latest lines of the current line's product from the kind's history table.
    virtual void SBtnStoryClick();
    void CDS_DataMasterNewRecord() override;
    void CDS_DataMasterAfterInsert() override;
    void CDS_DataMasterAfterScroll() override;
    /// Rows other tables keep for the document, written inside its save's transaction after its own
    /// rows (the save may run it again when it is retried).
    virtual void saveCompanions(const QString& number);
    /// The kind of the work orders a save makes from the document's kit lines; null: none.
    virtual const DocumentKind* kitOrderKind() const { return m_kind.kitOrders; }
    /// A re-save or delete removes the orders made from the stored document: refused, with the
    /// order form's own message, while one of them is approved.
    void refuseApprovedKitOrders();
    void CDS_DataMasterAfterCancel() override;
    /// A master field changed: the project name and the point balance beside the header follow.
    virtual void masterChanged();
    /// After a save of a kind with kit orders: each stored kit line (QTY + GIVE_QTY) becomes one
    /// new order of the kind's order form; the save already removed the orders made before.
    void KitOrdersHandOff();

    /// The clerk, currency, store and payment class checks, where the kind has their columns.
    QList<HeaderCheck> headerChecks() const override;
    virtual void PartyValidate(data::Field& field);
    virtual void ProjectValidate(data::Field& field);
    virtual void BillDateValidate(data::Field& field);
    virtual void InvoiceNumValidate(data::Field& field);
    virtual void NowPayValidate(data::Field& field);

    void CDS_DataSubNewRecord() override;
    void CDS_DataSubBeforeInsert() override;
    void CDS_DataSubBeforePost() override;
    void CDS_DataSubCalcFields() override;
    virtual void CDS_DataSubTEMPPRODIDValidate(data::Field& field);
    /// The line's prices from the kind's price source, after its product is known.
    virtual void PriceLine();
    /// One line's arithmetic on the current line (CalcDetailRow).
    virtual void CalcDetailRow();
    /// The document totals from the lines (CalcBillTotal); only while the master is edited.
    void CalcBillTotal() override;
    /// The estimated profit of the lines, shown in Ed_Profit (CalcBillProfit).
    virtual double CalcBillProfit();
    /// The text colour of the current line: red at or below cost, blue on a first purchase.
    virtual QColor lineColor();

    virtual void CDS_DataPlusNewRecord();
    virtual void CDS_DataPlusBeforePost();
    virtual void CDS_DataPlusAfterChange();
    /// The sign or amount of the add/deduct row being typed changed: its signed amount and the
    /// totals follow at once.
    void plusRowChanged();
    virtual void PlusItemValidate(data::Field& field);
    virtual void PlusRateValidate(data::Field& field);
    virtual void PlusAccountValidate(data::Field& field);

    virtual void SBtnDetailCopyClick();
    /// The product form on the current line's product.
    virtual void SBtnProdQOpenClick();
    /// The party's own form, from a double click on the party's caption.
    virtual void openPartyForm();
    virtual void SbtnPlusInsertClick();
    void appendPlusRow();
    virtual void SbtnPlusDeleteClick();
    /// The add/deduct item picker: a row for every marked item, or the current row takes the
    /// item the dialog stands on.
    virtual void pickAddDeductItems();
    /// Every line worked out again under the tax mode chosen.
    virtual void applyTaxMode();
    /// The catalogue picker over the current line ("單品查詢").
    virtual void pickFromCatalogue();
    /// The pack picker over every pack ("包裝查詢"): the picked pack barcode becomes the line's code.
    virtual void pickPack();
    /// What the party traded before ("歷史商品").
    virtual void pickFromHistory();
    /// The ellipsis of a line cell: the code's pop-up menu, the packs of the line's product, or a
    /// remark phrase.
    virtual void pickForLineCell(const QString& field);
    QMenu* PopupMenuProd; ///< "單品查詢", "包裝查詢", "歷史商品"
    data::ClientDataSet* CDS_ProdPack;

    // --- the delivery page a descendant adds ---------------------------------
    QWidget* deliveryPage = nullptr; ///< "送貨資料"
    QToolButton* SBtnSaveFrei = nullptr;
    QToolButton* SBtnLoadFrei = nullptr;
    /// Keeps the delivery address for the customer unless it is kept already.
    virtual void SBtnSaveFreiClick();
    /// Takes a kept delivery address of the customer.
    virtual void SBtnLoadFreiClick();

    // --- imports, search and tools ----------------------------------------------------------------
    QToolButton* importSourceButton; ///< "資料匯入": the lines of the source document
    /// The numbers offered for the source kind on the header (wwDBLookupCombo4Exit): the newest 500
    /// documents of that kind, of the chosen party, that no document of this kind names as source.
    QStringList SourceNumbers();
    /// Imports the source document's party and the lines whose codes the document lacks.
    virtual void importSourceDocument();
    /// The party (and, where the kind takes it, the project) of a source document into the header.
    void importSourceHeader(const QString& master, const QString& number);
    /// The document search; a document being edited is cancelled first (the base form asks).
    void SBtnSearchClick() override;
    /// The handheld terminal: starts the tool, waits for its end and merges "temppdt.dat".
    virtual void SBtnPDTClick();
    /// The spreadsheet import: starts the tool (or waits for the one open) until it marks its
    /// "temppdt.dat" complete, then merges it.
    virtual void SBtnExportClick();
    /// Adds the rows of a tool's exchange file to the lines: a code on a line adds its quantity
    /// there, another code becomes a line (at the row's price, where it gives one); the rows that
    /// cannot be taken are told together.
    void mergeToolFile(const QString& file);
    /// Barcode labels of the document by the label tool, or closes a running one.
    virtual void SBtnBarcodeClick();
    /// Moves the current line one place up (-1) or down (1); the keys keep their places, so the
    /// line sorts where it now stands once saved. Nothing at either end.
    void moveLine(int step);

    /// The search dialog over `list` (opened when closed) while the header is edited; the picked
    /// row's `key` goes into the master field, which runs its check.
    void searchInto(const QString& field, data::ClientDataSet& list, const QString& table, const QString& key);

  protected:
    /// The controls Enter takes through the header and on to the lines, set at each show.
    virtual QList<QWidget*> headerEnterOrder();
    /// The captions of a delivery page: the page, then the name, address and phone boxes.
    struct DeliveryCaptions {
        QString page, name, address, phone;
    };
    /// Adds the delivery page with the address boxes and the kept-address buttons.
    void buildDeliveryPage(const DeliveryCaptions& captions);

    /// Boxes for a validity period (INI_DATE to END_DATE) on the header's third row, today to today
    /// on a new document; a first day after the last carries the last along.
    void addValidityPeriod(const QString& endCaption);
    /// Hides header cells (row, column) the form does not keep: a kind without store, project or
    /// source shows none of their boxes.
    void hideHeaderCells(std::initializer_list<std::pair<int, int>> cells);
    /// A code combo on a master field over a pick list, showing the code and its name; the list
    /// is read again whenever it drops down.
    widgets::LookupCombo* lookupCombo(QWidget* parent, const char* name, const char* field, data::ClientDataSet* list,
                                      const char* key, const char* nameColumn);
    /// A line starts on its code.
    QString firstTypedColumn() const override { return QStringLiteral("TEMPPRODID"); }
    /// The bill's stamping, then the add/deduct rows' keys and number.
    void stampLines() override;
    /// A line also carries the header's clerk, dates, source, currency and rate, stores, tax and party.
    void stampLine() override;
    /// The current line holds no code, name, remark or figure: nothing was typed on it.
    bool lineLeftBlank() const override;
    void postOpenRows() override;
    /// Refuses a save with no party, or a new document with no line where it has no party.
    void refuseEmptyDocument() override;
    /// The save of the document with its add/deduct, point and companion rows.
    void saveDocument() override;
    /// The add/deduct rows kept, the voucher, the document's point row and the hand-over of its kit
    /// orders.
    void showStored() override;
    /// Copies the header's value of each named column onto the current line, where both have it.
    void copyHeaderColumns(std::initializer_list<const char*> names);
    /// The header's exchange rate; 1 when it has none.
    double moneyRate() const;
    /// Whether the document is in a currency other than the firm's own, whatever its rate.
    bool inForeignMoney() const;
    /// A price looked up in local money, in the document's currency at the price decimals; a
    /// document in local money takes it as it is.
    double documentPrice(double localPrice) const;
    /// A price held in the currency `moneyId` at `rate`: as it is where that is the document's
    /// currency, else turned local at its own rate and then into the document's (a foreign
    /// quotation on a local document too).
    double documentPrice(double price, const QString& moneyId, double rate) const;
    /// A sale look-up's price in the document's currency.
    double documentPrice(const pricing::SalePrice& price);
    /// The master field of the lines' tax mode; null for a kind without one.
    data::Field* taxField() const;
    /// The header's price level for the price look-up; 0 for a kind without one.
    int priceLevel() const;
    /// The sale price look-up of a line: the price the product look-up of this line brought along
    /// when it was asked the same, else a look-up of its own.
    pricing::SalePrice salePrice(const QString& party, const QString& code, int level, const QString& date);
    /// The party's price facts, read once while the document keeps its party.
    const pricing::CustomerFacts& customerFacts(const QString& party);

    std::unique_ptr<data::MasterDetailLink> m_plusLink;
    std::unique_ptr<pricing::PriceLookup> m_prices;
    std::optional<pricing::CustomerFacts> m_customerFacts;
    std::unique_ptr<pricing::PurchasePriceChain> m_purchasePrices;
    /// A typed code into the current line: the product or pack it names, its columns into the line.
    core::ProductLineAction m_lineAction;
    /// Where line entry's fields stand and what it worked out last, kept from line to line.
    mutable LineEntryCache m_entry;
    /// A line field of line entry's; a kind without it raises the error of a look-up by name.
    data::Field* entryField(size_t index, const char* name) const;
    /// The header's party field; a kind without a party raises the error of a look-up by name.
    data::Field* partyField() const;
    /// The header's BILL_DATE as text.
    QString billDate() const;
    /// A header field CalcBillTotal writes from the lines (not one a user types, as the cash).
    bool isWorkedOutTotal(const data::Field& field);

  private:
    double m_stampRate = 1; ///< the currency rate the lines of the save being stamped take
    void bindToolHandlers();
    void buildLineTools();
    void buildData();
    void buildHeader();
    void buildPages();
    void buildTotals();
    void buildHistoryPage();
    void bindDocumentHandlers();
    void bindMasterFields();
    /// Rounds an amount to the kind's totals decimals at the time of the write.
    std::function<double(double)> totalsRounding() const;
    /// The display format of the home money a document works out (its costs and margins).
    QString moneyFormat() const;
    void bindLineFields();
    /// The line search's columns under the captions a person reads, the rest hidden.
    void captionLineSearch();
    /// The cost figures of a kind priced at cost show the mask on `set`, for a clerk without the
    /// cost right.
    void hideCostFigures(data::ClientDataSet& set) const;
    void lineGridKey(ui::Key& key);
    /// Lines for the picked products of a catalogue or history picker, each checked for its stop flag.
    void takePicks(core::ProductPicker& picker);
    /// The single pick of a table search over `set`: the value of `field`, or empty.
    QString pickOne(data::ClientDataSet& set, const QString& table, const QStringList& order, const QString& field,
                    bool hideSearch);
    /// With shared barcodes, several products carrying the typed barcode: the user picks one, which
    /// becomes the line's code once the barcode is stored. True when a product was picked.
    bool sharedBarcodeChoice(const QString& code, int mode);
    /// Puts a code into the current line as the user would type it.
    void setLineCode(const QString& code);
    /// The keys go on in the current line from its code as after a code typed and entered: at its
    /// quantity, for a product picked as for one typed.
    void goOnAfterCode();
    /// Gives the lines the values a new line starts with: the header's (lineDefaults), a full
    /// discount and the header's exchange rate, as they are now.
    void keepNewLineValues();
    /// The count of the header's changes while they are heard, else 0.
    quint64 headerHeard() const;
    /// A barcode several products share: the product the user chose, taken as the code once the
    /// typed barcode is stored.
    QString m_chosenProduct;
    bool m_byProductId = false;

    const DocumentKind& m_kind;
    data::ClientDataSet* m_lineSearch = nullptr;
    data::ClientDataSet* m_unitPacks = nullptr;
    data::ClientDataSet* m_sharedBarcode = nullptr;
    data::ClientDataSet* m_projects = nullptr;
    data::DataSource* m_lineSearchSource = nullptr;
    bool m_calculating = false;
    bool m_enteringLine = false; ///< enterLine fills a line: it is worked out once, when complete
    bool m_projectRow = true;    ///< the form keeps the header's project boxes
    QLabel* m_pointLabel = nullptr;
    std::optional<QString> m_shownProject; ///< the project whose name Ed_Proj_Name shows

    /// The customer's balance in Ed_Point, shown while the point system is on; `again` asks anew
    /// for the same customer (another document, or after the save).
    void showPoints(bool again);
};

} // namespace document

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace document {

/// Whom a document is made out to: the column prefix of the party and where it is checked.
enum class PartySide { Customer, Supplier, None };

/// Where a line's unit price comes from when its code is entered.
enum class PriceSource {
    Sale,     ///< the sale price chain (customer, price level, date)
    Purchase, ///< the purchase price chain (supplier, price rule)
    Cost,     ///< the cost of the product (stock moves, work orders)
    None,
};

/// What a stored line does to the stock on hand of its store.
enum class StockSign { Out = -1, None = 0, In = 1 };

/// The stock-ledger rows a stored document writes, one per line.
enum class LedgerRows {
    None,            ///< no row (orders, quotations, allowances of the sale side)
    Outgoing,        ///< sale: out at the cost before the movement
    Incoming,        ///< goods receipt: in, with the moving-average cost
    NegatedOutgoing, ///< sales return: the sale's column group, negated
    NegatedIncoming, ///< purchase return: the receipt's column group, negated
    ValueOnly,       ///< purchase allowance: value without quantity
    Consumed,        ///< work order: what it uses leaves as negative incoming rows
    Produced,        ///< work order: what it makes comes in as incoming rows
    Change,          ///< stock adjustment
    Scrapped,        ///< scrapping: negative incoming rows that leave at the running cost
};

/// Which tax rate, decimals and on-hand rules a document reads.
enum class SettingsSide { Sale, Purchase };

/// One column of the line grid: its field, caption, width and how the user meets it.
struct LineColumn {
    QString field;
    QString caption;
    int width = 0;
    bool readOnly = false;
    /// An ellipsis button opens a picker in the cell.
    bool button = false;
};

/// A table of stored lines beside the trade documents' single one, and the ledger rows its lines
/// write: a work order keeps what it consumes and what it produces apart.
struct LineTable {
    QString suffix;      ///< the table is stem + suffix ("_SRCSUB")
    QStringList columns; ///< stored columns, in write order
    LedgerRows ledger = LedgerRows::None;
    QString ledgerWord;                          ///< CORP_ID of its ledger rows ("拆解耗用")
    QString valueField;                          ///< the line field with the value of one single unit in its ledger row
    QString order = QStringLiteral("KEYINTIME"); ///< the order its rows are read and shown in
};

struct DocumentKind;

/// What every bill has, trade document or not: its code, name and tables, its counter, the locks it
/// keeps and its columns. A bill form (TFormBillBase) and the save read the same value.
struct BillKind {
    QString kindCode;  ///< "BC": FLAG_ID of every row, prefix of every number
    QString name;      ///< "銷貨單": FLAG of master and lines
    QString stem;      ///< "CUSTSALE": tables are stem + "_MASTER", lineSuffix, "_NUM"
    QString menuTitle; ///< the item caption other forms open it with, "36<銷貨單據維護>"
    QString lineSuffix = QStringLiteral("_DETAIL"); ///< the line table is stem + lineSuffix
    QStringList masterColumns;                      ///< stored master columns, in the order the save writes them
    QStringList lineColumns;                        ///< stored line columns, in the order the save writes them
    QList<LineColumn> lineGrid;                     ///< the line grid's design columns, in order
    QStringList browseColumns;                      ///< the document list's columns, in order
    /// Work orders: consumed lines, then produced lines. A bill of several line sets (a payment's
    /// settlement, add/deduct and cheque rows) lists its grid's table first. Empty: one line table.
    QList<LineTable> lineSets;
    QString settleTable; ///< lines of receipts or payments that lock a settled document
    /// Only the document with the highest number may be changed or deleted (stock counts).
    bool newestOnly = false;
    bool redApproval = true;   ///< the approval box turns red while the document is approved
    bool makesVoucher = false; ///< the voucher form makes and shows this kind's journal voucher
    /// A document has at most one voucher: the generate button does nothing once it has one.
    bool oneVoucher = false;
    /// The counter table when it is not the stem's own (kinds that share one daily sequence).
    QString counter;
    /// The bill is one row of the table named `stem` and has no lines (bank slips, transfers).
    bool oneRow = false;
    /// The refused delete of an approved bill names its kind before the number ("會計傳票").
    bool deleteRefusalNamesKind = false;

    QString masterTable() const { return oneRow ? stem : stem + QStringLiteral("_MASTER"); }
    QString detailTable() const { return stem + lineSuffix; }
    QString counterTable() const { return counter.isEmpty() ? stem + QStringLiteral("_NUM") : counter; }
    /// Every table of the document's lines: the line table, or the tables of lineSets; none for a
    /// bill of one row.
    QStringList lineTables() const;
    /// The item number of menuTitle ("36").
    QString menuItem() const;
    /// The master columns joined by "," for select lists.
    QString masterSelectList() const { return masterColumns.join(QLatin1Char(',')); }
};

/// What a trade document adds to its bill: party, prices, tax side, stock and ledger behaviour, and
/// the trade tools its form offers.
struct TradeTraits {
    PartySide party = PartySide::Customer;
    PriceSource price = PriceSource::Sale;
    SettingsSide settings = SettingsSide::Sale;
    StockSign stock = StockSign::None;
    LedgerRows ledger = LedgerRows::None;
    /// A save or delete clears the ledger rows under the document's number and kind even though it
    /// writes none: rows left there from an earlier use of the number must not count as stock.
    bool clearsLedgerRows = false;
    bool hasPlusRows = true;        ///< add/deduct rows (stem + "_PLUS")
    bool hasPoints = false;         ///< a loyalty-point row (stem + "_POINT") while the point system is on
    bool returnsValue = false;      ///< returns and allowances: outstanding = PAYED_AMT - TOTAL_SURPLUS
    bool costDecimalPrices = false; ///< line prices and amounts show the cost decimals, as purchases do
    bool cashTotals = false;        ///< "fs.txt" beside the program swaps in the cash-register totals panel
    int labelMode = -1;             ///< the label tool's mode for this kind's documents; -1: no label button
    int handheldClass = -1;         ///< the handheld tool's "CLASS" for this kind; -1: no handheld merge
    bool importKeepsPrices = false; ///< a document importing this kind takes its lines' prices and discounts
    QString taxColumn = QStringLiteral("TAX_FLAG"); ///< the master column with the tax mode of the lines
    /// Purchase prices: valid inquiries and promotions follow the look-up; without them a line takes
    /// the look-up's price alone and keeps the discount it has.
    bool offerPrices = true;
    bool margins = true;         ///< purchase lines show their margin against the suggested price (PRFS)
    bool importsProject = false; ///< an import takes the source's project along with its party
    /// The trade lines the history page ("歷史資料") shows: the party's latest lines of the current
    /// line's product; empty: no history page.
    QString historyTable;
    /// The invoice number must be a uniform invoice number (two letters, eight digits) and another
    /// document of the kind with the same number is told; otherwise any text (credit notes,
    /// hand-written numbers) is kept as typed, upper-cased.
    bool checksInvoiceNumber = false;
    /// An import from a repair order takes each line's cost (STD_COST, when not 0) as its price.
    bool repairCostPrices = false;
    /// A failed save says "資料存檔失敗..!"; otherwise the database's own error is shown.
    bool saveFailureWarning = false;
    bool codeInMessages = true; ///< the refusal of an unknown party or product names the typed code
    bool valueLines = false;    ///< a line is one amount: no quantity enters it and it moves none
    /// The line name is locked by the product-name setting ("v_name_modify"); the sales return and
    /// allowance always let the name be typed.
    bool nameBySetting = true;
    /// The account page takes a payment and an allowance typed with the document; returns and
    /// allowances are settled by later receipts and payments only.
    bool paysOnEntry = true;
    /// The handheld tool must lie beside the program before it is started; unchecked, a tool that
    /// cannot start is told as such.
    bool checksHandheld = true;
    /// The spreadsheet tool ("資料輸出") brings lines with quantities and prices.
    bool spreadsheetImport = false;
    /// The work orders a save turns kit lines into (taken apart or put together), made by the form
    /// of class kitOrderForm; a save or delete of the document removes those it made before.
    const DocumentKind* kitOrders = nullptr;
    QString kitOrderForm;
    QStringList plusColumns; ///< stored add/deduct columns
    /// The master's store columns, copied onto every line; a transfer has a source and a target.
    QStringList storeColumns = {QStringLiteral("STOCK_ID")};
    /// The save first gives each line's product a STORE_QTY row in every store of the line that
    /// lacks one, so that the quantity the line moves is not lost: every kind whose lines move stock.
    bool makesStoreRows = false;
    QString ledgerWord;    ///< CORP_ID of the ledger rows of a kind without a party ("報廢")
    QString ledgerPrice;   ///< the line field with the value of one unit in its ledger row; empty: STD_COST
    QString employeeLabel; ///< the clerk's label on the header; empty: the party side's own
    /// The document page shows the voucher number (SECBILLID) and the accounting date (ACC_DATE)
    /// with its date button; orders, quotations and the stock documents keep neither there.
    bool voucherFields = false;
    QString secBillHint;               ///< the tool tip of the voucher-number box; empty: none
    bool copies = true;                ///< the copy button makes a new document of the current one
    bool copyWarnsWhileEditing = true; ///< a copy asked for while editing says so; loans stay silent
    QStringList copiedColumns;         ///< master columns the copy takes besides the party, note and price rule
    /// A typed code may name a pack by its barcode; the stock documents take products only.
    bool packBarcodes = true;
    /// Line fields whose change computes the line again.
    QStringList amountFields = {QStringLiteral("V_QTY"), QStringLiteral("B_PRICE"), QStringLiteral("U_DIS"),
                                QStringLiteral("V_GIVE_QTY"), QStringLiteral("G_PRICE")};

    /// The traits of a bill that trades nothing: no party, prices, stock, ledger or add/deduct rows.
    static TradeTraits none();
};

/// One kind of trade document: its bill and what trading adds. A document form is a DocumentKind
/// plus what only it does; the save and the rules of core/document read the same value.
struct DocumentKind : BillKind, TradeTraits {
    QString plusTable() const { return stem + QStringLiteral("_PLUS"); }
    /// Points of sales and of their returns live in one table, so a customer's balance is one sum.
    QString pointTable() const { return QStringLiteral("CUSTSALE_POINT"); }
    /// "CUST_CORP_ID" or "SUPP_CORP_ID"; empty without a party.
    QString partyIdColumn() const;
    /// "CUST_CORP_NAME" or "SUPP_CORP_NAME"; empty without a party.
    QString partyNameColumn() const;
    /// "CUST_CORP_IDAC" or "SUPP_CORP_IDAC"; empty without a party.
    QString partyAccountColumn() const;
    /// The line and master figures that tell a cost on a kind priced at cost (its prices, the
    /// amounts made from them and their totals); none on a kind priced otherwise.
    QStringList costFigures() const;
};

/// The trade-document master columns of a party side, in write order ("CUST_" columns become
/// "SUPP_" on the purchase side).
/// Column names written as one space-separated list.
QStringList columnNames(const char* spaced);

QStringList tradeMasterColumns(PartySide party);
/// The trade-document line columns of a party side, in write order.
QStringList tradeLineColumns(PartySide party);
/// The add/deduct columns, in write order.
QStringList tradePlusColumns();
/// The caption of a trade-document master column as lists and search dialogs show it, for the
/// party side ("客戶代號", "廠商代號"); the column name itself when it has none.
QString masterCaption(const QString& column, PartySide party);

/// Every trade kind, named once: each line gives the accessor `<name>Kind()` and the kind's place in
/// the registry (in this order).
///   sale               "BC" CUSTSALE: the fullest trade document
///   saleReturn         "BD" CUSTSALEBK: goods back at the running cost, points taken back, kits taken apart
///   saleAllowance      "BE" CUSTSALEDIS: an amount credited to a customer; no goods move
///   purchase           "AC" PURCHASE: goods in from a supplier at the moving-average cost
///   purchaseReturn     "AE" PURCHASEBK: goods back to a supplier, out of the moving average
///   purchaseAllowance  "AF" PURCHASEDIS: a credit that lowers the value of the stock without moving any
///   order              "BB" CUSTORDER: a source document without stock or ledger rows
///   quote              "BA" CUSTQUOTE: a source and a price source with a validity period
///   lend, lendReturn   "BH" CUSTLEND, "BI" CUSTLENDBK: goods lent to a customer and back
///   inquiry            "AA" INQUIRY: a supplier price source with a validity period
///   purchaseOrder      "AB" PURCHASEORDER: the source document of goods receipts
///   returnReady        "AD" PURCHASEBKREADY: the purchase order's twin for returns
///   borrow, borrowReturn "AL" SUPPBROW, "AM" SUPPBROWBK: goods borrowed from a supplier and back
///   repair             "YA" FIXBILL: a job priced for the customer, costed from the purchase side
///   asmWork, openWork  "AJ" ASMPROD, "AI" OPENPROD: work orders putting kits together, taking them apart
///   adjust             "EB" CHGQTY: counted quantities of one store and their differences
///   transfer           "EC" STOCKMOVE: goods out of one store into another, at cost
///   scrap              "ED" STOCKVOID: goods written off one store, with tax totals
#define TALLYVO_TRADE_KINDS(X)                                                                                         \
    X(sale)                                                                                                            \
    X(saleReturn)                                                                                                      \
    X(saleAllowance)                                                                                                   \
    X(purchase)                                                                                                        \
    X(purchaseReturn)                                                                                                  \
    X(purchaseAllowance)                                                                                               \
    X(order)                                                                                                           \
    X(quote)                                                                                                           \
    X(lend)                                                                                                            \
    X(lendReturn)                                                                                                      \
    X(inquiry)                                                                                                         \
    X(purchaseOrder)                                                                                                   \
    X(returnReady)                                                                                                     \
    X(borrow)                                                                                                          \
    X(borrowReturn)                                                                                                    \
    X(repair)                                                                                                          \
    X(asmWork)                                                                                                         \
    X(openWork)                                                                                                        \
    X(adjust)                                                                                                          \
    X(transfer)                                                                                                        \
    X(scrap)

#define TALLYVO_DECLARE_KIND(name) const DocumentKind& name##Kind();
TALLYVO_TRADE_KINDS(TALLYVO_DECLARE_KIND)
#undef TALLYVO_DECLARE_KIND

// --- the registry ---------------------------------------------------------------------------------
// The save, the imports and the tools find a kind or a table here, so table names of statements
// come from these kinds only.

/// Every trade kind, in the order of TALLYVO_TRADE_KINDS.
const QList<const DocumentKind*>& documentKinds();
/// Every kind of bill: the trade kinds, then the bills registered by other parts of the program
/// (TALLYVO_REGISTER_BILL_KIND).
const QList<const BillKind*>& billKinds();
/// The trade kind of a code, or null.
const DocumentKind* kindByCode(const QString& kindCode);
/// The bill kind of a code, trade or not, or null.
const BillKind* billKindByCode(const QString& kindCode);
/// The kind one of whose tables (master, lines, counter) is `table` (any case, spaces around
/// ignored), or null.
const BillKind* kindByTable(const QString& table);
/// The trade kind behind a bill kind, or null for a bill that trades nothing.
const DocumentKind* tradeKindOf(const BillKind& kind);
/// Whether a table name read from the database (an import's source tables) is a master or line
/// table of the document kinds the schema ships, so that it may stand in a statement.
bool knownDocumentTable(const QString& table);
/// Adds a bill kind of static lifetime to the registry; its code must be new.
void registerBillKind(const BillKind& kind);

} // namespace document

/// Registers the bill kind `accessor()` (a function returning a static BillKind) at program start.
/// The object file must be linked into the program, as with TALLYVO_REGISTER_FORM.
#define TALLYVO_REGISTER_BILL_KIND(accessor)                                                                           \
    static const bool tallyvoBillKindRegistration_##accessor = (::document::registerBillKind(accessor()), true)

#pragma once

#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace db {
class Connection;
class Query;
} // namespace db

namespace document {

/// The dates of a document's rows of one product, the removed ones and the written ones.
struct ChainDates {
    QString from; ///< the earliest
    QString to;   ///< the latest
};

/// The stores each product of a save or delete is moved in: the PRODUCT2 and STORE_QTY rows it
/// changes, in the order every save takes them (products by code, each product's stores by code).
using MovedRows = std::map<QString, std::set<QString>>;

/// Quantity over all stores, unit cost and stock value of one product at one point of the ledger.
struct LedgerState {
    double qty = 0;
    double cost = 0;
    double amount = 0;
    bool operator==(const LedgerState&) const = default;
};

/// How a document line moves its product; decides the column group its ledger row fills.
enum class LedgerMove {
    Out,         ///< sale: goods leave at the running cost (OUT_ columns)
    OutReturned, ///< sales return: goods come back at the running cost as a negative outgoing quantity
    In,          ///< goods receipt, produced work-order line: moving average over what comes in (IN_ columns)
    InReversed,  ///< purchase return, consumed work-order line: negative incoming, moving average
    ValueOnly,   ///< purchase allowance: lowers the stock value, moves no quantity
    Counted,     ///< stock adjustment: the counted difference at the entered cost (CHG_ columns)
    Scrapped,    ///< scrapping: a negative incoming quantity at the line's price, leaving at the running cost
};

/// The document line a ledger row describes. Quantities count single units and are positive as
/// the line holds them; the move gives the sign.
struct LedgerLine {
    QString flagId, flag, masterBillId, billDate, corpId, stockId, keyInTime, prodId, wuid;
    double qty = 0;     ///< QTY
    double giveQty = 0; ///< GIVE_QTY, free goods
    /// Value of one single unit: the sale's or return's STD_COST, the receipt's untaxed price of
    /// one single unit, a work-order line's cost, the adjustment's V_PRICE; for an allowance the
    /// whole amount taken off the stock.
    double price = 0;
    double bookQty = 0;    ///< adjustment: OLD_QTY of the store
    double countedQty = 0; ///< adjustment: NEW_QTY of the store
};

/// One PROD_CHGDATA row. The groups a move does not fill stay empty (NULL in the table).
struct LedgerRow {
    LedgerLine line;
    double qty = 0, giveQty = 0, netPrice = 0, netAmt = 0, costAmt = 0;
    LedgerState before, end;
    std::optional<double> inQty, inCost, inAmt;
    std::optional<double> outQty, outCost, outAmt;
    std::optional<double> chgQty, chgCost, chgAmt;
};

/// The state after a quantity and a value come in (negative for going out): the moving average.
/// With nothing left the unit cost stays the one before.
LedgerState movingAverage(const LedgerState& before, double qtyIn, double valueIn);

/// The ledger row of one line moving from the state before it. Nothing is rounded.
LedgerRow ledgerRow(LedgerMove move, const LedgerLine& line, const LedgerState& before);

/// Writes the ledger rows of one document save inside the caller's transaction. A product's first
/// line starts from the latest row before the document's place in ledger order (date, kind code,
/// number), or the product's opening quantity and cost; a later line of the same product in the
/// same save continues from the previous line's end, so two lines of one product both count. The
/// rows that follow the document's, and those that followed the rows it removed, are chained again
/// by chain().
class StockLedger {
  public:
    explicit StockLedger(db::Connection& connection);
    ~StockLedger();
    StockLedger(const StockLedger&) = delete;
    StockLedger& operator=(const StockLedger&) = delete;

    /// Deletes the rows a document wrote before (its number and kind code) and starts a new save.
    void removeDocument(const QString& masterBillId, const QString& flagId);
    /// Forgets the running states of the save, as a retried save must.
    void restart()
    {
        m_running.clear();
        m_chains.clear();
    }
    /// Chains again the rows of every product this ledger wrote or removed rows of, from the
    /// earliest place it changed (see chainFrom); the save calls it after its last row.
    void chain();
    /// Whether chain() chains, for every ledger of the process: the program never turns it off; the
    /// contention benchmark does, to weigh the saves with the chain against the same saves without.
    static void setChaining(bool on);
    /// Prepares the statements of a save now, before the rows it moves are taken.
    void prepare();

    /// The state after the product's latest ledger row dated on or before the date (the latest
    /// date, then kind code, number and line key); without a row, the product's opening quantity
    /// and cost; without a product, zero. With a store, only rows of that store count.
    LedgerState stateBefore(const QString& prodId, const QString& billDate, const QString& stockId = {});

    /// Prepares the reading of the states before the first lines of these products and dates
    /// (product, date), so that the save reads them with one statement instead of one each.
    void prepareStates(const std::set<std::pair<QString, QString>>& keys, const QString& flagId, const QString& number);
    /// Reads the prepared states: after the document's old rows are removed and before its lines
    /// are written. A product without a row before the date is read when its line is written.
    void readStates();
    /// The statement reading `count` states at once: for each, the values of one state's look-up
    /// (product, date, kind code, number, product, date, kind code, product, date).
    static QString statesSql(int count);

    /// Computes the line's row from the running state, inserts it and returns it.
    LedgerRow write(LedgerMove move, const LedgerLine& line);

  private:
    db::Query& query(std::unique_ptr<db::Query>& slot, const QString& sql);
    LedgerState opening(const QString& prodId);
    LedgerState stateAtPlace(const LedgerLine& line);
    void noteChain(const QString& flagId, const QString& number, const QString& prodId, const QString& date);
    static QString runningKey(const QString& flagId, const QString& number, const QString& prodId, const QString& date);

    db::Connection& m_conn;
    std::unique_ptr<db::Query> m_delete, m_previous, m_previousInStore, m_opening, m_insert, m_place, m_places;
    QHash<QString, LedgerState> m_running;             // document, product, date -> state after its last row
    std::vector<std::pair<QString, QString>> m_states; // product and date of each state to read
    QString m_statesFlag, m_statesNumber;              // the document whose states are read
    /// (kind code, number) -> product -> the dates of its rows removed and written, chained again
    /// from the earliest
    std::map<std::pair<QString, QString>, std::map<QString, ChainDates>> m_chains;
};

/// Gives a product a STORE_QTY row in a store where it has none, inside the caller's transaction.
/// The stock triggers move existing rows only, so goods moved into or out of a store without one
/// would be lost from every store.
class StoreRows {
  public:
    explicit StoreRows(db::Connection& connection);
    ~StoreRows();
    StoreRows(const StoreRows&) = delete;
    StoreRows& operator=(const StoreRows&) = delete;

    /// Whether the product has its row in the store (true for an empty product or store).
    bool exists(const QString& prodId, const QString& stockId);
    /// Nothing for an empty product or store, or a row that is there.
    void ensure(const QString& prodId, const QString& stockId);
    /// Prepares the look-up now, before the rows a save moves are taken.
    void prepare();

  private:
    db::Connection& m_connection;
    std::unique_ptr<db::Query> m_exists, m_lock, m_insert;
};

} // namespace document

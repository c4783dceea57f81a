#pragma once

// Internal to the upgrade: the statement runner and the steps, split over several files.

#include "core/upgrade/Catalogue.h"
#include "core/upgrade/Upgrade.h"
#include "core/upgrade/WorkTableShapes.h"

#include <QSet>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace core::upgrade {

/// One column in the schema notation: "NAME V20 NN", "NAME C20", "NAME D", "NAME I", "NAME B" (BIGINT).
struct ColumnDef {
    QString name;
    QString type;       ///< SQL type text
    int charLength = 0; ///< text columns only
    bool notNull = false;
    bool isDouble = false;
};

/// Parses a comma-separated column list; "AUDIT" stands for the seven audit columns.
std::vector<ColumnDef> parseColumns(const QString& notation);

/// A plain identifier (letters, digits, "_", "$"): the only names pasted into statements.
bool isIdentifier(const QString& name);

struct Description {
    const char* column;
    const char* text;
};

struct TableDef {
    const char* name;
    QString columns = {};                  ///< schema notation
    std::vector<const char*> indexes = {}; ///< "IX_NAME(COL1, COL2)"
    const char* primaryKey = nullptr;      ///< "COL1, COL2"
    std::vector<Description> descriptions = {};
};

/// Columns of the tables that several steps share.
namespace cols {
extern const char* const audit;
extern const QString counter;
extern const QString plusLines;
extern const QString asmTarget;
extern const QString asmSource;
extern const QString posMaster;
extern const QString posDetail;
extern const QString posDetailComponents;
extern const QString posCheckout;
extern const QString invoiceDetail;
extern const QString contacts;
extern const QString purchaseCostMaster;
} // namespace cols

class Upgrader {
  public:
    Upgrader(db::Connection& connection, const UpgradeOptions& options, UpgradeResult& result);
    ~Upgrader();
    Upgrader(const Upgrader&) = delete;
    Upgrader& operator=(const Upgrader&) = delete;

    void run();
    /// Reads the catalogue the probes answer from (the first thing run() does).
    void loadCatalogue();

    // Statement runner: counts, traces, and lets the server's error through. A statement that is
    // not a structure change first commits the changes gathered before it.
    int exec(const QString& sql, const QVariantList& values = {}, bool ddl = false);
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    void ddl(const QString& sql);

    /// Runs `step` with its structure changes gathered into one transaction, committed before the
    /// step's first other statement and at its end: a commit per change flushes the catalogue to
    /// disk hundreds of times on a first start. Only for steps whose changes fail, if at all, at the
    /// statement and not at the commit (nothing another connection may be using is dropped), and
    /// that open no transaction of their own.
    void gathered(const std::function<void()>& step);
    /// Commits the gathered structure changes, if any.
    void commitGathered();
    /// After a failure: keeps the gathered changes that succeeded, as a commit per change would
    /// have; a commit that fails too leaves none of them, for the next run to make.
    void keepGathered();

    // Column helpers: false when the table is missing, is a view, or the server refuses.
    bool addStrField(const QString& table, const QString& column, int length);
    bool addDoubleField(const QString& table, const QString& column);
    /// Adds each column of the notation to one table.
    void addColumns(const QString& table, const QString& notation);
    /// Adds the same columns to each table in turn.
    void addToEach(std::initializer_list<const char*> tables, const QString& notation);

    /// Creates a missing table with its key, indexes and descriptions; true when it was created.
    bool createTable(const TableDef& def);
    void ensureIndex(const QString& index, const QString& table, const QString& columns, bool descending = false);
    /// The named indexes the triggers, lists and the tune-up expect, where the tables have them.
    void shipIndexes();
    /// An index starting with each look-up column in every table that has it and no such index yet.
    void shipLookupIndexes();
    /// An index for each order a list offers, so that a sorted list reads its first screen only.
    void shipSortIndexes();
    void sortIndexesOnce(const QString& table, const QString& key);
    /// Drops the one-column list indexes of older versions that a sort index makes redundant, and a
    /// sort's own index on a column that has since gained a unique key.
    void retireListIndexes();
    /// The unique index `index` on `table` (`key`: "(COLUMN)" or "COMPUTED BY (...)") unless the rows
    /// `counted` hold a value of `column` twice: then the values are added to `duplicates` and the
    /// run is not stamped. True when the index was made.
    bool uniqueKey(const QString& table, const QString& column, const QString& counted, const QString& index,
                   const QString& key, QStringList& duplicates);
    /// A unique index on the number of every document master, where its rows allow one.
    void uniqueNumbers();
    /// The first values `column` holds more than once among the rows `counted` (a fixed condition)
    /// keeps, for the report that names them.
    QStringList storedTwice(const QString& table, const QString& column, const QString& counted);
    /// A unique index on the invoice number of each invoice register, where its rows allow one.
    void uniqueInvoiceNumbers();
    /// A unique index on the accounts' codes, where the rows allow one.
    void uniqueAccountCodes();
    /// The transaction-private work tables the program's long runs keep their scratch rows in.
    void shipWorkTables();
    /// The registered reports' work tables, made again where their columns changed; and the
    /// leftover work tables of older versions dropped.
    void shipReportWorkTables();
    QString workTableSignature(const WorkTableShape& shape) const;
    /// The password hashes' own table, the log-in procedures and the guards of the rights tables,
    /// as a new database has them; hashes an older version kept in EMPLOYEE moved there.
    void shipPasswordKeeping();
    /// The clients' role, given what every table, procedure and generator needs and no more.
    void grantClientRole();
    /// The price look-up's table of typed codes, its triggers and its rows.
    void shipPriceCodes();
    /// The search-gram table, its routines and triggers, and its rows; safe to run by two programs at once.
    void shipSearchGrams();
    void searchGramsOnce();
    /// Runs a step that another program may be running on the same database at the same moment:
    /// a step that meets the other's tables, indexes or rows is run again after a pause of its
    /// own length (so the two fall out of step), `again` first; each run makes only what is missing.
    void alongsideOthers(const std::function<void()>& step, const std::function<void()>& again = {});
    void describe(const QString& table, const QString& column, const QString& text);

    void firstPass();
    void secondPass();
    void agreeUserWalk();
    void invoiceAmountWalk();
    void widenProductScale();
    void runTriggers();
    void createTrigger(const QString& name, const QString& table, const QString& header, const QString& body);
    void rewriteBankTriggers();
    /// The payments' and receipts' settlement triggers, as the settled kinds and this database's tables give them.
    void shipSettlementTriggers();
    /// The triggers that move cheque states and the one-row-per-number keys of the cheque registers.
    void shipChequeRules();
    void standardSeeds();
    void tailSeeds();
    void cobriskBranch();
    void commonTail();
    /// Marks the database as brought up to date by this program, with the DDL trigger that takes
    /// the mark away (keeping the version) at any later schema change; a run that left work undone
    /// is told so in the result instead.
    void stampCompletedRun();
    /// Records this program's version before the run changes anything, as a stamp that is not
    /// complete; the run ends where it cannot.
    void stampRunStarted();
    /// The stamp's table, its DDL trigger with the trigger's rights, and the stamp, in one transaction.
    void writeStamp(const QString& stamp);
    /// Brings the DDL trigger's rights on the stamp to those a new database gives it.
    void grantStampTrigger();

    // Seeds: keys read once per table.
    bool seedMenu(int item, const char* name, int parent, const char* module, int seq, const char* form,
                  const char* file, const char* kind);
    bool seedReport(int item, const char* name, int parent, int seq);
    bool seedParam(const char* type, const char* id, const char* seq, const char* name, const char* value,
                   const char* remark, const char* readOnly);

    Catalogue& catalogue() { return m_cat; }
    const Editions& editions() const { return m_editions; }

  private:
    QSet<QString> keys(const QString& sql);
    void dropGathered();
    bool addField(const QString& table, const QString& column, const QString& type, int charLength);

    db::Connection& m_conn;
    const UpgradeOptions& m_options;
    UpgradeResult& m_result;
    Editions m_editions;
    Catalogue m_cat;
    std::optional<QSet<QString>> m_menuKeys, m_reportKeys, m_paramKeys;
    bool m_refused = false;   ///< a column addition was refused by the server
    bool m_gather = false;    ///< inside gathered()
    bool m_gathering = false; ///< a transaction of gathered changes is open
};

/// The tables whose rows move the bank balances, each with its three balance triggers.
const QStringList& bankBalanceTables();

/// Whether the database holds `stamp` (one read, traced and counted in `result`).
bool stampMatches(db::Connection& connection, const QString& stamp, const UpgradeOptions& options,
                  UpgradeResult& result);

/// The maker's addresses written into seed rows.
extern const char* const kMakerEmail;
extern const char* const kMakerFtp;
extern const char* const kMakerFormerFtp;

} // namespace core::upgrade

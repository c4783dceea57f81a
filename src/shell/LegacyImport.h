#pragma once

#include "platform/db/Odbc.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace db {
class Connection;
class StatementCache;
} // namespace db

namespace shell {

/// Where the legacy tables are read from. Every value goes in as a bound parameter.
class LegacySource {
  public:
    virtual ~LegacySource() = default;
    virtual db::OdbcRows query(const QString& sql, const QVariantList& params = {}) = 0;
};

/// The legacy database through ODBC, from a connection string. A connection that failed is tried
/// again at the next query.
class OdbcLegacySource : public LegacySource {
  public:
    explicit OdbcLegacySource(QString connectionString) : m_connectionString(std::move(connectionString)) {}
    /// Connects now; throws platform::Error when the database cannot be reached.
    void connect();
    db::OdbcRows query(const QString& sql, const QVariantList& params = {}) override;

  private:
    QString m_connectionString;
    db::OdbcConnection m_connection;
};

/// The steps of a run, in list order.
enum class LegacyStep {
    ProductKinds,
    Products,
    CustomerClasses,
    Customers,
    SupplierClasses,
    Suppliers,
    Employees,
    Departments,
    Purchases,
    PurchaseReturns,
    Sales,
    SalesReturns,
    SplitSettings,
};
inline constexpr int kLegacyStepCount = 13;

/// The captions of the steps, in list order ("商品類別" ... "拆解設定").
QStringList legacyStepCaptions();

struct LegacyImportOptions {
    /// Only the legacy bills of this day (指定日期); every bill when empty.
    std::optional<QDate> billDate;
    /// The "Quenby.txt" edition: sales line codes cut at their first "-", and split settings.
    bool quenby = false;
    /// The password imported employees start with (stored hashed; they change it at first log-in).
    QString initialPassword;
};

/// Copies a legacy database into the system: master data row by row (each legacy row's rows in one
/// transaction, existing keys left alone), legacy bills through the system's own document forms
/// (one save each), and split settings. A database error throws; a refusal of a document form has
/// told the user and throws platform::SilentAbort. Either ends the run; what was saved before stays,
/// each row whole, and the log counts it.
/// Only a sale whose save fails is passed over: the run names it and goes on with the next bill.
/// A receipt or purchase return line whose code names no product is left out and named in the log.
class LegacyImport {
  public:
    LegacyImport(LegacySource& source, db::Connection& connection, LegacyImportOptions options,
                 QWidget* formOwner = nullptr);
    ~LegacyImport();

    /// Called with the row count when a step starts and once per legacy row read.
    std::function<void(int maximum)> onStepStart;
    std::function<void()> onRow;
    /// A line for the run's log beside the step's own.
    std::function<void(const QString&)> onNote;

    void runStep(LegacyStep step);
    /// The log's line for a step that ended at a failure with `imported` rows (or bills) stored.
    static QString stoppedNote(LegacyStep step, int imported);

    /// What the last document step did.
    struct DocumentCounts {
        int created = 0, updated = 0, unchanged = 0, dropped = 0;
        int failed = 0;       ///< sales whose save failed and were left as they were
        int skippedLines = 0; ///< purchase lines left out because their code names no product
    };
    const DocumentCounts& documentCounts() const { return m_counts; }

  private:
    struct LegacyRow;
    struct MasterStep;
    static const MasterStep* masterStep(LegacyStep step);
    void importMasterData(const MasterStep& step);
    void insertProduct(const QString& table, const QString& code, const LegacyRow& row);
    void insertClass(const QString& table, const QString& code, const LegacyRow& row);
    void insertParty(const QString& table, const QString& code, const LegacyRow& row);
    void insertEmployee(const QString& table, const QString& code, const LegacyRow& row);
    void insertDepartment(const QString& table, const QString& code, const LegacyRow& row);
    /// The inserts of one legacy row in one transaction; an error names the step and the row.
    void writeRow(LegacyStep step, const QString& key, const std::function<void()>& inserts);
    void importDocuments(LegacyStep step);
    void importSplitSettings();

    /// Runs the legacy query; the progress starts on its row count.
    db::OdbcRows read(const QString& sql, const QVariantList& params = {});
    bool exists(const QString& table, const QString& keyColumn, const QString& key);
    /// Inserts one row, leaving out columns this database's table lacks.
    void insert(const QString& table, const QList<std::pair<QString, QVariant>>& values);
    /// The table's columns, read from the catalogue once per run.
    const QSet<QString>& columnsOf(const QString& table);
    QList<std::pair<QString, QVariant>> audit() const;

    LegacySource& m_source;
    db::Connection& m_connection;
    LegacyImportOptions m_options;
    QWidget* m_formOwner;
    QString m_now;
    DocumentCounts m_counts;
    /// Rows (or bills) of the running step stored so far.
    int m_imported = 0;
    /// The row that failed could not be undone alone: its batch is rolled back whole.
    bool m_batchSpoiled = false;
    QHash<QString, QSet<QString>> m_columns;
    std::unique_ptr<db::StatementCache> m_statements;
};

/// The decimal value of a legacy text; 0 when it is no number.
double legacyNumber(const QString& text);
/// A legacy date text ("2026/12/13", "2026-12-13 00:00:00.000", "20261213") as "YYYY/MM/DD"; the
/// text itself when it is none of these, so the document refuses it.
QString legacyDate(const QString& text);

} // namespace shell

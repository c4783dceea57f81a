#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Connection;
}

namespace core {

/// The role the clerks' database user connects with: plain DML on the program's tables and EXECUTE
/// on its procedures, granted by the upgrade; no right to change the schema or to grant.
inline constexpr const char* kClientRole = "TALLYVO_CLIENT";

/// Whether the connected user may change the schema: the database's owner or the server's administrator.
bool mayChangeSchema(db::Connection& connection);

/// What the upgrade needs to know about the running program and the connection.
struct UpgradeOptions {
    QString programDir;     ///< folder of the program file; edition switches are read from it
    QString programVersion; ///< four numbers joined by "."; the version fixes compare it exactly
    bool argumentU = false; ///< the program's first argument was "u" (any case)
    bool localDatabase = false;
    /// Optional trace of every statement sent, in order (tests and logs).
    std::function<void(const QString& sql)> onStatement;
    /// Optional: told before each step of a long data step, in words for the user.
    std::function<void(const QString& what)> onStep;
};

struct UpgradeResult {
    bool ran = false;        ///< false when the decision said no upgrade
    bool upToDate = false;   ///< the stamp of the last completed run matched: nothing else was checked
    QString failedStatement; ///< first statement the server refused; the rest of the upgrade was skipped
    QString serverMessage;
    int statements = 0; ///< statements sent, catalogue reads included
    int ddlStatements = 0;
    int rowsChanged = 0;    ///< rows inserted or updated by the upgrade's own statements
    QStringList passedOver; ///< "TABLE.COLUMN" additions skipped: table missing, a view, or refused
    /// "TABLE: number, ..." of each document master that holds a number more than once and so is
    /// left without its unique number index; its rows are not changed.
    QStringList duplicateNumbers;
    /// The same for an invoice register holding an invoice number more than once.
    QStringList duplicateInvoiceNumbers;
    /// The same for the accounts ("ACCOUNTS: code, ...") holding an account code more than once.
    QStringList duplicateAccounts;
    /// The same for a cheque register holding a cheque number more than once.
    QStringList duplicateCheques;
    /// The program version of the last completed run found in the database ("" when none is
    /// recorded: a new database, or the schema was changed by hand since).
    QString previousVersion;
    QString version; ///< the version this run brings the database to
    /// The database needs the upgrade but the connected user may not change the schema; nothing was sent.
    bool needsOwner = false;
    /// Not asked to upgrade (another host, no "u"), and the stamp is not the one this program's upgrade
    /// leaves; only the stamp was read.
    bool awaitsUpgrade = false;
    /// A newer program than this one (`previousVersion`) has upgraded the database; only the stamp
    /// was read, and this program may not work on it.
    bool programOutdated = false;
    /// The run left work undone (a value stored twice, a change refused or in use) and did not stamp
    /// the database as complete; the next run tries again.
    bool incomplete = false;

    bool failed() const { return !serverMessage.isEmpty(); }
    /// The run did not bring the database all the way to this program's structure.
    bool undone() const { return failed() || incomplete; }
    /// Nobody may work on the database from this program until the administrator's "u" has brought it
    /// up to date, or, for a newer database, until this PC's program is updated.
    bool leftBehind() const { return needsOwner || awaitsUpgrade || programOutdated; }
};

/// Edition switches, taken from the program folder.
struct Editions {
    bool cobrisk = false;  ///< the folder path holds "cobrisk": the Cobrisk branch replaces the standard one
    bool rimlode = false;  ///< the folder path holds "rimlode"
    bool workshop = false; ///< the folder holds a subfolder "ostrovane" (any case)
};

/// Orders two versions ("1.0.0.1174") part by part as numbers, a missing part counting 0: negative,
/// zero or positive as `a` is older, the same or newer. A version that is not all numbers tells
/// nothing and compares as the same.
int compareVersions(const QString& a, const QString& b);

/// What a program older than the database's structure says: the database's version and its own.
QString updateProgramFirst(const QString& databaseVersion, const QString& programVersion);

/// True for the start argument that asks for an upgrade on a remote database.
bool isUpgradeArgument(const QString& firstArgument);

/// Whether a connect runs the upgrade: always on this machine's database, elsewhere only on request.
bool shouldUpgrade(bool argumentU, bool localDatabase);

/// Edition switches of a program folder; `workshopFolderPresent` is the "ostrovane" subfolder test.
Editions editionsFor(const QString& programDir, bool workshopFolderPresent);

/// The same, looking for the workshop folder on disk.
Editions editionsFor(const QString& programDir);

/// What a completed run of this program's upgrade leaves in the database: the upgrade code's
/// fingerprint, the program version and the edition switches.
QString upgradeStamp(const UpgradeOptions& options);

/// Brings the connected database's schema, triggers and seed rows up to date; a connect not asked
/// to (see `shouldUpgrade`) only reads the stamp and tells whether it awaits the upgrade. Each statement
/// commits on its own; the first refused statement ends the run and is reported in the result,
/// never thrown. Column additions the server refuses are passed over.
/// A database a newer program has upgraded (its stamp's version is above this program's) is left
/// as it is after that read, and the result says the program is outdated.
/// A database whose stamp matches `upgradeStamp(options)` is left as it is after one read: the
/// stamp is written only at the end of a run that nothing refused, and any schema change made
/// afterwards (by any program or tool; work tables "TMP_..." aside) removes it.
UpgradeResult upgradeDatabase(db::Connection& connection, const UpgradeOptions& options);

/// What a run did, in a sentence for the administrator who asked for it ("u").
QString upgradeReport(const UpgradeResult& result, const QString& database);

/// What building a new database came to, in words for the administrator.
struct DatabaseCreation {
    bool created = false;
    QString report; ///< what the upgrade did, or why no database was made
};

/// Builds a new database at the connection's "Database" from the base schema and completes it by
/// the upgrade, so that a database on a server is whole before any client starts. Whatever fails,
/// no half-made database stays: the file is removed, or the server's database dropped.
DatabaseCreation createCompleteDatabase(db::Connection& connection, const QString& adminPassword,
                                        const UpgradeOptions& options);

} // namespace core

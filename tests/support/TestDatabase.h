#pragma once

#include "platform/db/Params.h"

#include <QString>

namespace db {
class Connection;
}

namespace testsupport {

/// The administrator password of every fixture database.
inline const char* const kAdminPassword = "fixture-admin";

/// Scratch folder of this test run (removed at exit).
QString tempDir();

/// Points the embedded engine at its own configuration in `dir` and, unless the caller gave one,
/// at a lock folder there, away from the lock files of the machine's Firebird server.
/// scripts/test.sh gives one lock folder to every program of a run and to its private server.
void configureEngine(const QString& dir = tempDir());

/// Builds a fixture database from schema/ at `path`, with forced writes off.
void buildFixtureDatabase(const QString& path);
/// Copies the fixture database at `basePath` to `path` and runs the schema upgrade on it.
void buildUpgradedFixtureDatabase(const QString& basePath, const QString& path);

/// A fresh copy of the fixture database: the one CTest's fixture step built for this run
/// (TALLYVO_TEST_FIXTURES), else built from schema/ once per test program.
QString freshDatabase(const QString& name);

/// A fresh copy of the fixture database after the schema upgrade has run on it once, as the
/// program's first connect leaves it; saves each test the upgrade's time.
QString upgradedDatabase(const QString& name);

/// Embedded-engine parameters for a database path.
db::Params embeddedParams(const QString& path);

/// The private Firebird server of this test run, if scripts/test.sh started one:
/// TALLYVO_TEST_SERVER="127.0.0.1/port", its SYSDBA password in TALLYVO_TEST_SERVER_PASSWORD.
/// Empty when there is none; the machine's own server is never used.
QString serverHost();
db::Params serverParams(const QString& path);
/// The same as one of the server's own users.
db::Params serverParams(const QString& path, const QString& user, const QString& password);

/// Creates a user (a name from the test's own code) on the private server with a random
/// password, which it returns, and lets it create databases. The user goes with the server at the end of the run.
QString createServerUser(const QString& name);

/// Rows the connection still holds in the registered reports' work tables (each connection sees its own).
int rowsInWorkTables(db::Connection& connection);

/// The seeded sequences: a long one runs as independent parts, each a test of its own on its own database
/// from its own seed with its share of the steps, so that the shards of its program run the parts side by
/// side. Part 0 starts from the sequence's own seed (TALLYVO_SEED when given), part n from that seed plus n.
unsigned sequenceSeed(int part = 0);
/// One part's share of `steps` (the variable `variable` gives another number of steps in all).
int sequenceSteps(const char* variable, int steps, int parts = 1);

} // namespace testsupport

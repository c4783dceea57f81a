#pragma once

#include "platform/db/Params.h"

#include <QString>

namespace testsupport {

/// The administrator password of every fixture database.
inline const char* const kAdminPassword = "fixture-admin";

/// Scratch folder of this test run (removed at exit).
QString tempDir();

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

/// The Firebird server the test script started, if any (TALLYVO_TEST_SERVER=host, password in
/// TALLYVO_TEST_SERVER_PASSWORD); empty host when no server is available.
QString serverHost();
db::Params serverParams(const QString& path);

} // namespace testsupport

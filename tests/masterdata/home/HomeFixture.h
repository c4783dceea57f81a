/*
 * Gives the home page tests a shared database connection, a program folder and clean homeServices
 * hooks. The connection and folder are made once and kept, while hooks, settings files and the
 * mode folder are reset around each test. Rows are not rolled back, so a test clears the tables it
 * counts on before filling them.
 */
#pragma once

#include "masterdata/HomeServices.h"
#include "platform/db/Connection.h"
#include "platform/os/ProgramFolder.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>

namespace hometest {

/// One upgraded database for the whole program (the to-do table comes with the upgrade), and a
/// program folder holding the shipped flow page. Each test empties the tables it fills.
class HomeTest : public ::testing::Test {
  public:
    static void SetUpTestSuite()
    {
        // GoogleTest calls this again for a derived suite or a repeated run; the first connection
        // is kept.
        if (connection)
            return;
        const QString path = testsupport::upgradedDatabase(QStringLiteral("home"));
        connection = std::make_unique<db::Connection>(testsupport::embeddedParams(path));
        programDir = testsupport::tempDir() + QStringLiteral("/home-program");
        QDir().mkpath(programDir + QStringLiteral("/Corvilow"));
        // QFile::copy does not overwrite, so a page left by an earlier run would otherwise stay in
        // use.
        QFile::remove(programDir + QStringLiteral("/Corvilow/tallyvoflow.html"));
        QFile::copy(QStringLiteral(FLOW_PAGE_SOURCE), programDir + QStringLiteral("/Corvilow/tallyvoflow.html"));
    }

  protected:
    void SetUp() override
    {
        os::setProgramDir(programDir);
        QFile::remove(programDir + QStringLiteral("/MainErp.ini"));
        QFile::remove(programDir + QStringLiteral("/Search.ini"));
        QDir(programDir + QStringLiteral("/Ostrovane")).removeRecursively();
        // The reset drops every hook, so the connection has to be set after it. The hook lends a
        // raw pointer; the fixture keeps ownership.
        masterdata::homeServices() = {};
        masterdata::homeServices().connection = [] { return connection.get(); };
    }
    void TearDown() override
    {
        masterdata::homeServices() = {};
        os::setProgramDir({});
    }

    static void exec(const QString& sql, const QVariantList& values = {}) { connection->exec(sql, values); }
    static void clear(std::initializer_list<const char*> tables)
    {
        // Tables are emptied in the order given. Their names are joined into the SQL because a
        // table name cannot be a bound value.
        for (const char* t : tables)
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    }
    // Quantities left out are bound as NULL; withCost = false leaves out the PRODUCT2 row
    // altogether.
    static void product(const QString& id, const QString& name, const QVariant& safe = {}, const QVariant& now = {},
                        bool withCost = true)
    {
        exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, PROD_BARCODE) VALUES (?, ?, ?)"),
             {id, name, QStringLiteral("BC-") + id});
        if (withCost)
            exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, SAFE_QTY, NOW_QTY, BEFORE_QTY) VALUES (?, ?, ?, 0)"),
                 {id, safe, now});
    }

    static inline std::unique_ptr<db::Connection> connection;
    static inline QString programDir;
};

} // namespace hometest

/*
 * Gives each legacy import test two databases: the program's own, reached through the session, and
 * a SQLite file with empty legacy tables, reached through ODBC. SetUp prepares both and points the
 * core globals at the one store and currency it inserts. A test then adds legacy rows, calls run,
 * which opens its own source on the same file, and checks what arrived with scalar and row.
 * Nothing else works before SetUp, because the session, the file path and the legacy connection
 * are set there.
 */
#pragma once

#include "core/Globals.h"
#include "platform/db/Connection.h"
#include "platform/db/Odbc.h"
#include "shell/LegacyImport.h"
#include "support/ProgramSession.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace legacytest {

/// A fresh upgraded database with a store and a currency, and a legacy database of the test's own:
/// a SQLite file in the program folder with the legacy tables, reached through ODBC.
class LegacyTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The running test's name becomes part of the session name, so tests with different names
        // get different sessions.
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("legacy_") + name);
        for (int item : {31, 33, 36, 37})
            session->grantAll(QStringLiteral("ADMIN"), item);
        exec("DELETE FROM STOCK_ITEM");
        exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', '總倉')");
        exec("DELETE FROM MONEY_ITEM");
        exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('NTD', '新台幣', 1)");
        // These globals outlive a single test, so each SetUp assigns them again; they must name
        // the rows inserted above.
        core::sMain_stockid = QStringLiteral("A1");
        core::sSal_money_id = QStringLiteral("NTD");
        core::sIn_money_id = QStringLiteral("NTD");

        legacyFile = session->dir() + QStringLiteral("/legacy.db");
        // A file left by an earlier run would make the CREATE TABLE statements fail, so it goes
        // before the connection opens; SQLite then creates a new one.
        QFile::remove(legacyFile);
        legacy.open(connectionString());
        // legacyRow inserts without column names, so the column order here fixes the order of
        // values in the tests. Numbers and dates are text columns, which lets a test store a price
        // such as "abc".
        for (const char* ddl :
             {"CREATE TABLE SSTOCKKIND (SK_KINDID VARCHAR(10), SK_KINDNAME VARCHAR(40))",
              "CREATE TABLE SSTOCK (sk_no VARCHAR(20), sk_bcode VARCHAR(20), sk_name VARCHAR(80), sk_spec VARCHAR(60), "
              "sk_ikind VARCHAR(20), sk_suppno VARCHAR(20), sk_unit VARCHAR(10), sk_fld12 VARCHAR(10), sk_price1 "
              "VARCHAR(20), sk_price2 VARCHAR(20), sk_price3 VARCHAR(20), sk_price4 VARCHAR(20), sk_price5 "
              "VARCHAR(20))",
              "CREATE TABLE PCUSTKIND (CT_KINDID VARCHAR(10), CT_KINDNAME VARCHAR(40))",
              "CREATE TABLE PCUST (CT_NO VARCHAR(20), CT_CLASS VARCHAR(1), CT_NAME VARCHAR(80), CT_SNAME VARCHAR(40), "
              "CT_TEL VARCHAR(20), CT_FAX VARCHAR(20), CT_ZIP VARCHAR(10), CT_CUSTKIND VARCHAR(10), ct_tcd VARCHAR(1), "
              "ct_unino VARCHAR(10), ct_addr1 VARCHAR(80), ct_addr2 VARCHAR(80), ct_addr3 VARCHAR(80), ct_presid "
              "VARCHAR(20), ct_contact VARCHAR(20), ct_sales VARCHAR(10), ct_payfg VARCHAR(2))",
              "CREATE TABLE pemploye (em_userid VARCHAR(10), em_name VARCHAR(20))",
              "CREATE TABLE pdept (dp_no VARCHAR(10), dp_name VARCHAR(40))",
              "CREATE TABLE SSLIP (SP_NO VARCHAR(20), SP_DATE VARCHAR(10), sp_ctno VARCHAR(20), SP_SLIP_FG VARCHAR(1))",
              "CREATE TABLE SSLPDT (SD_NO VARCHAR(20), SD_SLIP_FG VARCHAR(1), sd_skno VARCHAR(20), sd_qty VARCHAR(20), "
              "sd_price VARCHAR(20), SD_BYSZ1 VARCHAR(20), sd_stot VARCHAR(20))",
              "CREATE TABLE stracer (st_afterno VARCHAR(20), st_class VARCHAR(1), ST_DATETIME VARCHAR(23))"})
            legacy.exec(QString::fromUtf8(ddl));
    }

    void TearDown() override
    {
        // The legacy file lies in the session's folder, so its connection is closed before the
        // session goes.
        legacy.close();
        session.reset();
    }

    QString connectionString() const
    {
        return QStringLiteral("DRIVER={SQLite3};Database=") + db::odbcValue(legacyFile);
    }

    /// Inserts a legacy row; values bound in column order.
    void legacyRow(const char* table, const QVariantList& values)
    {
        // One mark per value: two values give "VALUES (?,?)". The count must equal the table's
        // column count, or SQLite refuses the insert.
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        legacy.exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(QLatin1String(table), marks.join(',')), values);
    }

    /// Runs steps through the import on the fixture's legacy database.
    shell::LegacyImport::DocumentCounts run(std::initializer_list<shell::LegacyStep> steps,
                                            shell::LegacyImportOptions options = {}, QStringList* notes = nullptr)
    {
        if (options.initialPassword.isEmpty())
            options.initialPassword = QStringLiteral("8065");
        // Source and importer are new in each call, so a repeated run can know earlier imports
        // only from the databases.
        shell::OdbcLegacySource source(connectionString());
        shell::LegacyImport importer(source, conn(), options);
        if (notes)
            importer.onNote = [notes](const QString& line) { notes->append(line); };
        for (shell::LegacyStep step : steps)
            importer.runStep(step);
        return importer.documentCounts();
    }

    db::Connection& conn() { return session->connection(); }
    void exec(const char* sql, const QVariantList& values = {}) { conn().exec(QString::fromUtf8(sql), values); }
    QVariant scalar(const char* sql, const QVariantList& values = {})
    {
        return conn().scalar(QString::fromUtf8(sql), values);
    }
    // Returns the columns as one text joined by commas, so a single comparison covers a whole row.
    QString row(const char* sql, const QVariantList& values = {})
    {
        return testsupport::rowText(conn(), QString::fromUtf8(sql), values);
    }

    std::unique_ptr<testsupport::ProgramSession> session;
    QString legacyFile;
    db::OdbcConnection legacy;
};

} // namespace legacytest

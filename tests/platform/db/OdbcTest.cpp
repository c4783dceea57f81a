// The ODBC connection against a SQLite file of the test's own, and the data-link file that names
// a legacy database.
#include "platform/db/Odbc.h"
#include "platform/Errors.h"
#include "platform/db/DataLink.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// odbcValue quotes the path where needed, so special characters in it cannot end the value early.
QString sqliteString(const QString& file)
{
    return QStringLiteral("DRIVER={SQLite3};Database=") + db::odbcValue(file);
}

TEST(Odbc, BindsValuesAndReadsChineseTextNullsAndLongTexts)
{
    const QString file = testsupport::tempDir() + "/odbc_values.db";
    // A file left by an earlier run would already contain T, and CREATE TABLE would fail.
    QFile::remove(file);
    db::OdbcConnection c;
    c.open(sqliteString(file));
    c.exec("CREATE TABLE T (CODE VARCHAR(20), NAME VARCHAR(2000), QTY NUMERIC)");
    // A quote in a value is data, not SQL.
    const QString longName = QString(1500, QChar(0x6F22));
    c.exec("INSERT INTO T VALUES (?, ?, ?)", {QStringLiteral("A'1"), QStringLiteral("螺絲起子"), 2.5});
    c.exec("INSERT INTO T VALUES (?, ?, ?)", {QStringLiteral("B2"), longName, QVariant()});
    // Columns are asked for in mixed case here and read below in yet another, since text() finds
    // them without regard to case. Both codes sort after "A", so both rows come back, A'1 first.
    const db::OdbcRows rows = c.query("SELECT code, NAME, qty FROM T WHERE CODE >= ? ORDER BY CODE", {"A"});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.text(0, "CODE"), "A'1");
    EXPECT_EQ(rows.text(0, "name"), "螺絲起子");
    EXPECT_EQ(rows.text(0, "QTY").toDouble(), 2.5);
    // All 1,500 characters must arrive, with nothing cut off at the end of a read buffer.
    EXPECT_EQ(rows.text(1, "NAME"), longName);
    // text() returns a string, so a null is checked on the raw value; an unknown column just reads
    // as empty.
    EXPECT_TRUE(rows.rows[1][2].isNull());
    EXPECT_EQ(rows.text(1, "NO_SUCH"), "");
    EXPECT_THROW(c.query("SELECT * FROM NO_SUCH_TABLE"), platform::Error);
}

TEST(Odbc, AFailedConnectNeverShowsThePassword)
{
    db::OdbcConnection c;
    try {
        // The password contains a semicolon, which would end the value if odbcValue did not quote
        // it. No part of it may show up in the message, whatever the driver manager reports.
        c.open(QStringLiteral("DRIVER={NoSuchDriver};UID=sa;PWD=") + db::odbcValue("s3cret;pw"));
        FAIL() << "connected";
    } catch (const platform::Error& e) {
        EXPECT_FALSE(e.message().contains("s3cret")) << e.message().toStdString();
    }
    EXPECT_FALSE(c.isOpen());
    // After a failed open the object can still be called, and a query gives an ordinary error.
    EXPECT_THROW(c.query("SELECT 1"), platform::Error);
}

TEST(DataLink, ReadsTheUtf16FileAndMapsItToAnOdbcString)
{
    // An OLE DB init string and the ODBC string expected from it. Settings absent from the first,
    // such as database or password, are left out of the second.
    struct Case {
        const char* init;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial Catalog=SHOP;Data Source=SRV01",
         "DRIVER={FreeTDS};SERVER=SRV01;DATABASE=SHOP;ClientCharset=UTF-8;UID=sa;PWD=pw"},
        // An instance stays in the server name; a port after a comma becomes its own key.
        {"Provider=SQLOLEDB.1;Data Source=SRV01\\ERP;Initial Catalog=SHOP;User ID=u",
         "DRIVER={FreeTDS};SERVER=SRV01\\ERP;DATABASE=SHOP;ClientCharset=UTF-8;UID=u"},
        {"Provider=SQLOLEDB.1;Data Source=tcp:10.0.0.5,1433;User ID=u;Password=\"a;b}c\"",
         "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1433;ClientCharset=UTF-8;UID=u;PWD={a;b}}c}"},
        {"Provider=SQLOLEDB.1;Data Source=(local)", "DRIVER={FreeTDS};SERVER=127.0.0.1;ClientCharset=UTF-8"},
        // The ODBC provider keeps its own ODBC string.
        {"Provider=MSDASQL.1;Extended Properties=\"DRIVER={SQLite3};Database=/x/y.db\"",
         "DRIVER={SQLite3};Database=/x/y.db"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(db::DataLink::parse(QString::fromUtf8(c.init)).odbcConnectionString(), QString::fromUtf8(c.expected))
            << c.init;

    const QString path = testsupport::tempDir() + "/dblink.udl";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                        "Provider=SQLOLEDB.1;User ID=sa;Initial Catalog=門市;Data Source=SRV\r\n");
    // The byte order mark for little-endian UTF-16. The text after it is written in the machine's
    // own byte order, two bytes for each code unit, so the two agree on a little-endian machine.
    f.write("\xff\xfe");
    f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    f.close();
    const db::DataLink link = db::DataLink::read(path);
    EXPECT_EQ(link.value("initial catalog"), "門市");
    EXPECT_EQ(link.value("Data Source"), "SRV");

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Plain bytes with no mark and no connection line: a file that names no database is an error,
    // just like a missing one.
    f.write("[oledb]\r\n; nothing\r\n");
    f.close();
    EXPECT_THROW(db::DataLink::read(path), platform::Error);
    EXPECT_THROW(db::DataLink::read(path + ".missing"), platform::Error);
}

} // namespace

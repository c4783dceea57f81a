// The rows the handheld and spreadsheet tools take from a file, and what they refuse.
#include "tools/ToolFiles.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/Spreadsheet.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Puts the bytes in the scratch folder unchanged, since without the Text flag CRLF and odd
// encodings survive. A second call with the same name replaces the content, and the file is closed
// on return, so the caller can read it at once.
QString written(const QString& name, const QByteArray& content)
{
    QString path = testsupport::tempDir() + '/' + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// Flattens each row to code×quantity, with @price only where a price is set. A missing price and a
// price of zero thus stay apart: "P2×4" against "捲尺×1.25@0".
QStringList rowsText(const tools::ReadResult& r)
{
    QStringList out;
    for (const tools::ExchangeRow& row : r.rows)
        out << QStringLiteral("%1×%2%3").arg(row.code).arg(row.qty).arg(row.price ? "@" + QString::number(*row.price)
                                                                                  : "");
    return out;
}

TEST(ScannerCsv, ReadsTheCommonShapes)
{
    // A heading, a byte-order mark, CRLF, quoted codes, a code alone, other separators, blank lines.
    const QString path = written("scan.csv", "\xEF\xBB\xBF"
                                             "Barcode,Qty\r\n"
                                             "4710000000011,3\r\n"
                                             "\"P,2\",\"1,200\"\r\n"
                                             "P3\r\n"
                                             "\r\n"
                                             "P4;2.5\n"
                                             "P5\t7\n");
    // Comma, semicolon and tab lines share this file, so a separator fixed by the first line would
    // fail here. The quoted "1,200" becomes 1200, the lone P3 counts as one piece, and the blank
    // line gives neither a row nor a problem.
    const tools::ReadResult r = tools::readScannerCsv(path);
    EXPECT_EQ(r.problems, QStringList());
    EXPECT_EQ(rowsText(r), QStringList({"4710000000011×3", "P,2×1200", "P3×1", "P4×2.5", "P5×7"}));
}

TEST(ScannerCsv, RefusesBadRowsNamingTheirLine)
{
    struct Case {
        const char* line;
        const char* problem;
    };
    const Case cases[] = {
        {"P1,abc", "第2行：[P1]數量[abc]不是數值"},
        {"P1,nan", "第2行：[P1]數量[nan]不是數值"},
        {"P1,inf", "第2行：[P1]數量[inf]不是數值"},
        {"P1,1e400", "第2行：[P1]數量[1e400]不是數值"},
        {"P1,0", "第2行：[P1]數量[0]不合理"},
        {"P1,-3", "第2行：[P1]數量[-3]不合理"},
        {"P1,1000000", "第2行：[P1]數量[1000000]不合理"},
        {",5", "第2行：沒有品號條碼"},
        {"ABCDEFGHIJKLMNOPQRSTU,1", "第2行：品號條碼[ABCDEFGHIJKLMNOPQRSTU]超過20個字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const tools::ReadResult r =
            tools::readScannerCsv(written("bad.csv", QByteArray("P0,1\n") + c.line + "\nP9,2\n"));
        EXPECT_EQ(r.problems, QStringList({QString::fromUtf8(c.problem)}));
        EXPECT_FALSE(r.ok());
    }
    // Bytes that are not text refuse the whole file with an exception instead of being listed as a
    // problem of one line.
    EXPECT_THROW(tools::readScannerCsv(written("binary.csv", "P1,\xff\xfe\n")), platform::Error);
}

TEST(ScannerCsv, ReadsWhatSoftwareSetForThisRegionOrAnotherWrites)
{
    struct Case {
        QByteArray content;
        QStringList rows;
        QStringList problems;
    };
    // A comma groups thousands only where the digits fit: 1,200 is 1200, while 1,5 is refused
    // rather than read as 15 or 1.5. A semicolon inside quotes belongs to the code and does not
    // split the line.
    const Case cases[] = {
        // Excel on Traditional Chinese Windows saves a CSV in code page 950.
        {"\xB1\xF8\xBDX,\xBC\xC6\xB6q\r\nP1,2\r\n", {"P1×2"}, {}},
        // A semicolon file groups thousands with a comma; a decimal comma is no quantity.
        {"P1;1,200\nP2;3\n", {"P1×1200", "P2×3"}, {}},
        {"P1;1,5\n", {}, {"第1行：[P1]數量[1,5]不是數值"}},
        {"\"P;1\",2\n", {"P;1×2"}, {}},
        // A quantity gone wrong on the first line is no heading.
        {"P1,NaN\nP2,1\n", {"P2×1"}, {"第1行：[P1]數量[NaN]不是數值"}},
        {"P1,2a\n", {}, {"第1行：[P1]數量[2a]不是數值"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        const tools::ReadResult r = tools::readScannerCsv(written("region.csv", c.content));
        EXPECT_EQ(rowsText(r), c.rows);
        EXPECT_EQ(r.problems, c.problems);
    }
}

TEST(Workbook, RowsWrittenBySpreadsheetsComeBackWithPrices)
{
    const QString path = testsupport::tempDir() + "/lines.xlsx";
    const std::vector<std::vector<os::SheetCell>> rows = {
        {{"P1", {}}, {3, {}}, {12.5, {}}},
        {{"P2", {}}, {QString("4"), {}}, {QVariant(), {}}},
        {{QVariant(), {}}, {QVariant(), {}}, {QVariant(), {}}},
        {{"捲尺", {}}, {1.25, {}}, {0, {}}},
        {{"P4", {}}, {-1, {}}, {1, {}}},
        // A formula saved without its value reads as an empty cell: no quantity, not one piece.
        {{"P5", {}}, {QVariant(), {}}, {3, {}}},
    };
    os::writeTypedSpreadsheet(path, {"品號", "數量", "單價"}, int(rows.size()), [&](int r) { return rows[size_t(r)]; });
    const QList<QStringList> cells = os::readSpreadsheet(path);
    ASSERT_GE(cells.size(), 6);
    EXPECT_EQ(cells[0], QStringList({"品號", "數量", "單價"}));
    // Cells come back as text, and whole numbers carry no decimals: the 3 written as a number
    // reads "3".
    EXPECT_EQ(cells[1], QStringList({"P1", "3", "12.5"}));

    const tools::ReadResult r = tools::readSheetRows(cells);
    EXPECT_EQ(rowsText(r), QStringList({"P1×3@12.5", "P2×4", "捲尺×1.25@0"}));
    // Row numbers are those of the sheet, with the heading as row 1 and the blank row counted
    // though it yields nothing. P4, the fifth row written, is therefore row 6 and P5 is row 7.
    EXPECT_EQ(r.problems, QStringList({"第6列：[P4]數量[-1]不合理", "第7列：[P5]沒有數量"}));

    // An xlsx workbook is a zip container, so plain text under that name must raise an error, not
    // read as an empty sheet.
    EXPECT_THROW(os::readSpreadsheet(written("no.xlsx", "not a zip")), platform::Error);
}

TEST(ExchangeFile, IsThePacketTheFormsRead)
{
    const QString path = testsupport::tempDir() + "/temppdt.dat";
    tools::writeExchangeFile(path, {{"P1", 2, 9.5}, {"P2", 1, std::nullopt}}, true);
    data::ClientDataSet ds;
    ds.loadFromFile(path);
    // The checks below read fields of both records, so a wrong count ends the test here.
    ASSERT_EQ(ds.recordCount(), 2);
    ds.first();
    EXPECT_EQ(ds.fieldByName("TEMPPRODID")->asString(), "P1");
    EXPECT_DOUBLE_EQ(ds.fieldByName("P_QTY")->asFloat(), 2);
    EXPECT_DOUBLE_EQ(ds.fieldByName("P_PRICE")->asFloat(), 9.5);
    ds.next();
    // A price that was not given must arrive as null, not as zero, so that a reader can tell it
    // from a price of 0.
    EXPECT_TRUE(ds.fieldByName("P_PRICE")->isNull());
}

} // namespace

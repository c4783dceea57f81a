/*
 * Tests the export of laid-out reports and of plain rows by reading the written files back. Each
 * format is checked by what its readers depend on: texts, record lengths, end marks, cell types or
 * picture sizes. Where a tool such as pdftotext or a Python module is needed and not installed,
 * those checks are left out or the test is skipped. Binary formats are walked record by record in
 * the tests themselves. Exports are chosen by a one-based index and return the paths they wrote,
 * which matters for pictures, where each page is a file of its own.
 */
#include "PreviewFixture.h"

#include "platform/Errors.h"
#include "preview/Exports.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtEndian>

using namespace previewtest;
using namespace vellumry;

namespace {
// A file that cannot be opened gives an empty array, so a missing export shows up as a failed text
// check.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Qt has a Big5 codec only in some builds. Without it the expected bytes are UTF-8, so these
// checks also fix the exporter's fallback.
QByteArray big5(const QString& s)
{
    QStringEncoder e("Big5");
    return e.isValid() ? QByteArray(e.encode(s)) : s.toUtf8();
}
} // namespace

class ExportsTest : public ProgramFolderTest {
  protected:
    /// Runs a Python snippet with the file as its argument; nothing when Python or a module is missing.
    std::optional<QString> python(const QString& module, const QString& code, const QString& file)
    {
        // The system's Python, where the Debian packages put their modules.
        const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        QProcess p;
        // The import is tried on its own first, so a missing module is told apart from a snippet
        // that fails on the file.
        p.start(python, {"-c", "import " + module});
        // waitForFinished is false both when the program cannot be started and when it takes
        // longer than the default 30 seconds.
        if (!p.waitForFinished() || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        // After -c the next argument is the code, so the snippet finds the file in sys.argv[1].
        return run(python, {"-c", code, file});
    }
};

TEST_F(ExportsTest, FilterTextsInEngineOrder)
{
    // The list counts from 0 but exportReport counts from 1: f[0] is index 1 and f[14] is index
    // 15, so 16 must be refused.
    const QStringList f = exportFilters();
    ASSERT_EQ(f.size(), exportFormatCount);
    EXPECT_EQ(f[0], "Adobe PDF 文件 (*.pdf)");
    EXPECT_EQ(f[5], "Microsoft Excel 活頁簿 (*.xlsx)");
    EXPECT_EQ(f[8], "Lotus 1-2-3 試算表 (*.wk2)");
    EXPECT_EQ(f[14], "GIF 圖檔 (*.gif)");
    EXPECT_THROW(exportReport(*salesReport(1), 16, path("x")), platform::Error);
}

// One report of 120 rows is written as PDF, RTF, plain text, HTML and XHTML. Only the PDF and the
// two HTML checks need outside tools; the rest run everywhere.
TEST_F(ExportsTest, DocumentFormatsCarryTheReportText)
{
    const auto report = salesReport();
    // PDF: the Chinese text comes back out of the file.
    exportReport(*report, 1, path("r.pdf"));
    if (const auto text = run("pdftotext", {path("r.pdf"), "-"}); text) {
        EXPECT_TRUE(text->contains("晨光實業有限公司"));
        EXPECT_TRUE(text->contains("7,260.00"));
        // One arg call replaces both %1 marks with the page count, so this looks for the last
        // page's footer.
        EXPECT_TRUE(text->contains(QStringLiteral("第 %1 頁，共 %1 頁").arg(report->pageCount())));
        // Text items mixing CJK with digits, letters and brackets keep every character.
        EXPECT_TRUE(text->contains("客戶：C1 台北商行")) << text->toStdString();
    }
    // RTF with the characters as Unicode escapes; the extension comes from the format.
    EXPECT_EQ(exportReport(*report, 2, path("r")), QStringList{path("r.rtf")});
    const QByteArray rtf = readAll(path("r.rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // RTF takes the character code in decimal, followed by a substitute for readers without
    // Unicode: U+6668 is 26216 and U+5149 is 20809.
    EXPECT_TRUE(rtf.contains("\\u26216?\\u20809?")); // 晨光
    // Breaks stand between pages, not after the last one. The search also hits longer control
    // words that begin with \page, so the file must not use any.
    EXPECT_EQ(rtf.count("\\page"), report->pageCount() - 1);

    exportReport(*report, 5, path("r.txt"));
    const QString txt = QString::fromUtf8(readAll(path("r.txt")));
    EXPECT_EQ(txt.count('\f'), report->pageCount() - 1);
    EXPECT_TRUE(txt.contains("客戶：C1 台北商行"));
    // The gap between the columns is padded with spaces, so any number of them is accepted.
    EXPECT_TRUE(txt.contains(QRegularExpression("總計 +7,260.00")));

    exportReport(*report, 3, path("r.htm"));
    exportReport(*report, 4, path("x.htm"));
    // Each end tag must close the tag opened last and nothing may stay open at the end; meta, img
    // and br have no end tag and are not stacked. The text pieces are joined with bars, so a text
    // found between two bars fills its element alone.
    const QString checkHtml = R"(
import sys, html.parser
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.stack = []; self.text = []
    def handle_starttag(self, t, a):
        if t not in ('meta', 'img', 'br'): self.stack.append(t)
    def handle_endtag(self, t):
        assert self.stack.pop() == t, t
    def handle_data(self, d): self.text.append(d)
p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); assert not p.stack
print('|'.join(p.text))
)";
    if (const auto text = python("html.parser", checkHtml, path("r.htm"))) {
        EXPECT_TRUE(text->contains("|晨光實業有限公司|"));
        EXPECT_TRUE(text->contains("|7,260.00|"));
    }
    // A real XML parser refuses anything not well formed. The space after the namespace in the
    // check below makes sure the name ends there.
    const QString checkXhtml = R"(
import sys, xml.dom.minidom
d = xml.dom.minidom.parse(sys.argv[1])
print(d.documentElement.namespaceURI, len(d.getElementsByTagName('div')))
)";
    if (const auto text = python("xml.dom.minidom", checkXhtml, path("x.htm"))) {
        EXPECT_TRUE(text->startsWith("http://www.w3.org/1999/xhtml ")) << text->toStdString();
    }
}

TEST_F(ExportsTest, PdfTextOfMixedItemsEqualsTheDrawnText)
{
    // Text items where CJK runs carry digits, Latin letters and brackets; and ideographs whose glyph
    // a radical shares (長 and 食 came back as ⻑ and ⾷).
    const QStringList titles = {"H [1/4]",           "客戶：C1 台北商行",  "第 2 季（Q2）報表 No.7 [A-Z]",
                                "合計 12,345.60 元", "長期借款 食品 一人", "日期／時間 1～5 甲｜乙 ＼"};
    for (const QString& title : titles) {
        vellumry::Pipelines data;
        data.packets[0] = salesRows(1);
        data.packets[1] = headerRow();
        Report report(parseTemplate(salesTemplate(title), "sales"), data);
        report.layout();
        // Each title overwrites the same file, so the text must be read before the next round.
        exportReport(report, 1, path("m.pdf"));
        const auto text = run("pdftotext", {path("m.pdf"), "-"});
        if (!text)
            GTEST_SKIP() << "pdftotext is not installed";
        // The list is searched for a whole line equal to the title, so a lost, swapped or extra
        // character fails, which a search inside the text could miss.
        EXPECT_TRUE(text->split('\n').contains(title)) << title.toStdString() << "\n" << text->toStdString();
    }
}

// One report goes through the table formats in turn. The sheets must keep the difference between
// text and figures, since a number stored as text cannot be summed.
TEST_F(ExportsTest, CellFormats)
{
    const auto report = salesReport();
    exportReport(*report, 6, path("r.xlsx"));
    // Prints each cell as type, value and number format, with nothing between the bars for an
    // empty cell, so one search can check all three.
    const QString readXlsx = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws.title)
for row in ws.iter_rows():
    print('|'.join('' if c.value is None else f'{type(c.value).__name__}:{c.value}:{c.number_format}' for c in row))
)";
    // openpyxl returns a whole number as int or float depending on how it was stored, so both are
    // accepted. The total is looked for on the same line as its label, as the pattern does not
    // cross a line break.
    if (const auto text = python("openpyxl", readXlsx, path("r.xlsx"))) {
        EXPECT_TRUE(text->startsWith("Sheet1\n"));
        EXPECT_TRUE(text->contains("str:晨光實業有限公司:General"));
        // Amounts and dates as numbers and dates in the report's display; codes and counts stay text.
        EXPECT_TRUE(text->contains(QRegularExpression("str:總計:General\\|[^\\n]*(int|float):7260(\\.0)?:#,##0.00")))
            << text->toStdString();
        EXPECT_TRUE(text->contains("datetime:2026-01-01 00:00:00:yyyy/mm/dd|"));
        EXPECT_TRUE(text->contains(QRegularExpression("\\|(int|float):1(\\.0)?:#,##0.00")));
        EXPECT_TRUE(text->contains("str:客戶：C1 台北商行:General"));
        EXPECT_TRUE(text->contains(QRegularExpression("str:\\d+ 筆:General")));
    }

    exportReport(*report, 7, path("r.dif"));
    const QString dif = QString::fromUtf8(readAll(path("r.dif")));
    EXPECT_TRUE(dif.startsWith("TABLE\r\n0,1\r\n"));
    EXPECT_TRUE(dif.contains("1,0\r\n\"晨光實業有限公司\"\r\n"));
    EXPECT_TRUE(dif.endsWith("-1,0\r\nEOD\r\n"));

    try {
        exportReport(*report, 8, path("r.wb1"));
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().contains("Quattro Pro")) << e.message().toStdString();
    }
    // A refused format must not leave an empty or half-written file behind.
    EXPECT_FALSE(QFile::exists(path("r.wb1")));

    // Index 9 writes a Lotus worksheet although the pattern shows "*.wk2".
    exportReport(*report, 9, path("r.wk2"));
    const QByteArray wk1 = readAll(path("r.wk2"));
    // Makes sure the two reads below stay inside the file.
    ASSERT_GE(wk1.size(), 6);
    EXPECT_EQ(qFromLittleEndian<quint16>(wk1.constData()), 0); // BOF
    // The first record's type and length take four bytes, so its content starts at offset 4.
    EXPECT_EQ(qFromLittleEndian<quint16>(wk1.constData() + 4), 0x0406);
    int labels = 0, at = 0;
    bool ended = false;
    // A record is a two-byte type, a two-byte length and then the content. A wrong length would
    // carry the walk past the end or leave a rest, and the check that at equals the file size
    // catches both.
    while (at + 4 <= wk1.size()) {
        const int type = qFromLittleEndian<quint16>(wk1.constData() + at);
        const int len = qFromLittleEndian<quint16>(wk1.constData() + at + 2);
        labels += type == 0x0F;
        // Overwritten by each record, so it is true afterwards only when the end record is the
        // very last.
        ended = type == 0x01;
        at += 4 + len;
    }
    EXPECT_EQ(at, wk1.size());
    EXPECT_TRUE(ended);
    // The customer name on each of the 120 rows is a label already; headers and totals come on
    // top.
    EXPECT_GT(labels, 120);
    // A label's text starts with an apostrophe, which aligns it to the left, and ends with a zero
    // byte.
    EXPECT_TRUE(wk1.contains("'" + big5("台北商行") + '\0'));

    exportReport(*report, 10, path("r.slk"));
    const QString slk = QString::fromUtf8(readAll(path("r.slk")));
    EXPECT_TRUE(slk.startsWith("ID;P"));
    // SYLK counts rows and columns from 1, so the company name is in the top left cell.
    EXPECT_TRUE(slk.contains("C;Y1;X1;K\"晨光實業有限公司\""));
    EXPECT_TRUE(slk.endsWith("E\r\n"));
}

TEST_F(ExportsTest, PicturesOnePerPageAtThePageSize)
{
    Pipelines data;
    data.packets[0] = salesRows(1);
    Report report(parseTemplate(smallTemplate(), "small"), data);
    report.layout();
    ASSERT_EQ(report.pageCount(), 2);
    // The sizes follow from 600, 300 and 96 dots per inch: 100 / 25.4 * 600 is 2362, 60 / 25.4 *
    // 300 is 709 and 100 / 25.4 * 96 is 378, each rounded.
    struct Case {
        int index;
        const char* name;
        QSize size; // 100 x 60 mm at the format's resolution
    } cases[] = {
        {11, "p.bmp", {2362, 1417}},
        {12, "p.jpg", {1181, 709}},
        {15, "p.gif", {378, 227}},
    };
    for (const Case& c : cases) {
        const QStringList files = exportReport(report, c.index, path(c.name));
        ASSERT_EQ(files.size(), 2);
        EXPECT_EQ(files[0], path(c.name));
        // The first page keeps the chosen name; the second gets _2 before the suffix.
        EXPECT_TRUE(files[1].endsWith(QStringLiteral("p_2.") + QFileInfo(c.name).suffix())) << files[1].toStdString();
        for (const QString& f : files) {
            const QImage image(f);
            EXPECT_EQ(image.size(), c.size) << f.toStdString();
        }
        // The box's grey fill is on the picture, well inside the page.
        const QImage first(files[0]);
        // The limit lies a little under white's 255, so slight losses from JPEG do not pass for
        // the fill.
        EXPECT_LT(qGray(first.pixel(first.width() / 2, int(first.height() * 0.33))), 250) << c.name;
    }

    const QStringList emf = exportReport(report, 13, path("p.emf"));
    ASSERT_EQ(emf.size(), 2);
    const QByteArray e = readAll(emf[0]);
    EXPECT_EQ(qFromLittleEndian<quint32>(e.constData()), 1u);
    EXPECT_EQ(qFromLittleEndian<quint32>(e.constData() + 40), 0x464D4520u);
    // The header states the length of the whole file, so it must agree with what was written.
    EXPECT_EQ(qFromLittleEndian<quint32>(e.constData() + 48), quint32(e.size()));
    const QString name = QStringLiteral("台北商行");
    // EMF holds the text as UTF-16, two bytes to a character, so the name is eight bytes long.
    // Finding it shows the text is kept as text and not as outlines.
    EXPECT_TRUE(e.contains(QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2)));
    EXPECT_EQ(qFromLittleEndian<quint32>(e.constData() + e.size() - 20), 14u); // EOF record last

    const QStringList wmf = exportReport(report, 14, path("p.wmf"));
    ASSERT_EQ(wmf.size(), 2);
    const QByteArray w = readAll(wmf[1]);
    EXPECT_EQ(qFromLittleEndian<quint32>(w.constData()), 0x9AC6CDD7u);
    // The length is counted in two-byte words and leaves out the 22-byte header in front: a file
    // of 1022 bytes has to state 500.
    EXPECT_EQ(qFromLittleEndian<quint32>(w.constData() + 22 + 6), quint32((w.size() - 22) / 2)); // size in words
    // WMF text is in Big5, not UTF-16 as in EMF. The third customer's name also shows that this
    // file is the second page.
    EXPECT_TRUE(w.contains(big5("高雄五金")));
}

// The suffix is added unless the name already ends in exactly .xlsx; another suffix is kept, not
// replaced. A name with nothing before the suffix comes back empty, so no file is ever called just
// .xlsx.
TEST(Spreadsheet, NameRules)
{
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"report", "report.xlsx"},
        {"REPORT.XLSX", "REPORT.XLSX.xlsx"}, // the suffix is compared with regard to case
        {"a.xlsx", "a.xlsx"},
        {"a.xls", "a.xls.xlsx"},
        {"", ""},      // a cancelled dialog
        {".xlsx", ""}, // nothing but the suffix
    };
    for (const Case& c : cases)
        EXPECT_EQ(spreadsheetName(c.chosen), QString::fromUtf8(c.written)) << c.chosen;
}

// Without a template the field names become the headings. The second row sets zero against null:
// 0.0 must be written as a number, while a null leaves its cell empty.
TEST_F(ExportsTest, RowsToSpreadsheet)
{
    data::DataPacket rows;
    rows.addField(fieldDef("CUST_NAME", data::FieldKind::WideString, 40));
    rows.addField(fieldDef("CHG_USER", data::FieldKind::String, 10));
    rows.addField(fieldDef("NOTE", data::FieldKind::String, 40));
    rows.addField(fieldDef("AMOUNT", data::FieldKind::Float));
    rows.addField(fieldDef("QTY", data::FieldKind::Integer));
    rows.addField(fieldDef("BILL_DATE", data::FieldKind::DateTime));
    rows.addRow({QStringLiteral("台北商行"), "SA", QStringLiteral("第一行\r\n第二行"), 1234.5, 3,
                 QDateTime(QDate(2026, 1, 1), QTime())});
    rows.addRow({QStringLiteral("新竹貿易"), QVariant(), QVariant(), 0.0, QVariant(), QVariant()});
    rowsToSpreadsheet(rows, path("rows.xlsx"));
    // repr writes a line break inside a cell as \r\n in letters, so each row prints on one line
    // and can be split off safely.
    const QString read = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Sheet1']
for row in ws.iter_rows(values_only=True):
    # a carriage return is stored as the escape _x000D_, which spreadsheet programs read back
    print(repr(tuple(v.replace('_x000D_', '\r') if isinstance(v, str) else v for v in row)))
print(ws['F2'].number_format)
)";
    const auto text = python("openpyxl", read, path("rows.xlsx"));
    if (!text)
        GTEST_SKIP() << "openpyxl is not installed";
    const QStringList lines = text->split('\n', Qt::SkipEmptyParts);
    // Heading, two rows and the number format; the indexes below depend on it.
    ASSERT_EQ(lines.size(), 4) << text->toStdString();
    EXPECT_EQ(lines[0].toStdString(), "('CUST_NAME', 'CHG_USER', 'NOTE', 'AMOUNT', 'QTY', 'BILL_DATE')");
    // Text cells are the texts as shown, nothing before them; the line break stays inside its cell; numbers
    // are numbers and dates are dates shown as dates.
    EXPECT_EQ(lines[1].toStdString(), "('台北商行', 'SA', '第一行\\r\\n第二行', 1234.5, 3, "
                                      "datetime.datetime(2026, 1, 1, 0, 0))");
    EXPECT_EQ(lines[2].toStdString(), "('新竹貿易', None, None, 0, None, None)");
    EXPECT_EQ(lines[3].toStdString(), "yyyy/mm/dd");
}

TEST_F(ExportsTest, RowsOfAReportAreHeadedAsTheReportPrintsThem)
{
    // The printed columns under their printed captions; a field the report does not print (the
    // group's code) stays out, as a name means nothing to the clerk reading the workbook.
    const Template printed = parseTemplate(salesTemplate(), "sales");
    // The template passed here picks the columns and their headings; in the test above, without
    // one, all fields are written under their names.
    rowsToSpreadsheet(salesRows(1), path("printed.xlsx"), &printed);
    const QString read = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['Sheet1']
print(repr(next(ws.iter_rows(values_only=True))))
)";
    const auto text = python("openpyxl", read, path("printed.xlsx"));
    if (!text)
        GTEST_SKIP() << "openpyxl is not installed";
    EXPECT_EQ(text->trimmed().toStdString(), "('客戶', '日期', '金額')");
}

// A plain red picture goes into the template as Base64 PNG and must come out in EMF, WMF and HTML.
// The report has no data, as a title with a picture needs none.
TEST_F(ExportsTest, PicturesInsideVectorAndHtmlFormats)
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    const QByteArray json = R"({"page": {"paper": "custom", "width": 100, "height": 60},
      "bands": [{"type": "title", "height": 20, "items": [
        {"type": "image", "x": 10, "y": 5, "w": 20, "h": 10, "data": ")" +
                            png.toBase64() + R"("}]}]})";
    Report report(parseTemplate(json, "logo"), Pipelines());
    report.layout();

    // The EMF walks record by record to a stretched bitmap of the picture's size on the page.
    const QByteArray emf = readAll(exportReport(report, 13, path("logo.emf")).first());
    bool found = false;
    // An EMF record starts with four bytes of type and four of size, and the size includes these
    // eight. A smaller size is stopped by the assertion, since a zero would keep the loop on the
    // same spot for ever.
    for (qsizetype at = 0; at + 8 <= emf.size();) {
        const quint32 type = qFromLittleEndian<quint32>(emf.constData() + at);
        const quint32 size = qFromLittleEndian<quint32>(emf.constData() + at + 4);
        ASSERT_GE(size, 8u);
        if (type == 81) {
            found = true;
            // The width is that of the item on the page, 20 mm at 96 dpi, or 76 pixels, and not
            // the picture's own 40.
            EXPECT_EQ(qFromLittleEndian<qint32>(emf.constData() + at + 80 + 4), qRound(20 * 96 / 25.4)); // width
            // The pixels follow 80 bytes of record fields and a 40-byte bitmap header. The length
            // is given because the literal starts with a zero byte and would otherwise be read as
            // empty.
            EXPECT_EQ(emf.mid(at + 120, 3), QByteArray("\x00\x00\xff", 3)); // red, as blue-green-red
        }
        at += size;
    }
    EXPECT_TRUE(found);

    const QByteArray wmf = readAll(exportReport(report, 14, path("logo.wmf")).first());
    found = false;
    // The walk begins after the 22-byte and 18-byte headers. Sizes here count two-byte words, not
    // bytes as in EMF, and three words are the least a record can have.
    for (qsizetype at = 22 + 18; at + 6 <= wmf.size();) {
        const quint32 words = qFromLittleEndian<quint32>(wmf.constData() + at);
        found |= qFromLittleEndian<quint16>(wmf.constData() + at + 4) == 0x0F43;
        ASSERT_GE(words, 3u);
        at += qsizetype(words) * 2;
    }
    EXPECT_TRUE(found);

    exportReport(report, 3, path("logo.htm"));
    // The picture is held in the page itself, so the HTML file can be passed on alone.
    EXPECT_TRUE(readAll(path("logo.htm")).contains("src=\"data:image/png;base64,"));
}

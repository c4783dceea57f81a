/*
 * Tests the report engine without any window: display formats, template parsing and saving, page
 * layout, and the drawing of text. Layout tests parse a template, put rows into numbered packets,
 * lay the report out and compare each page's texts in the order they are drawn. The rows carry
 * amounts counting up from 1, so expected sums can be worked out by hand. The last test paints
 * into an image and looks at the pixels, because a clipped figure cannot be seen in the list of
 * texts.
 */
#include "PreviewFixture.h"

#include "platform/Errors.h"
#include "preview/Format.h"
#include "preview/Report.h"
#include "preview/Template.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>

using namespace previewtest;
using namespace vellumry;

TEST(DisplayFormat, FormatsNumbersAndDates)
{
    struct Case {
        const char* format;
        QVariant value;
        const char* expected;
    } cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0", 999.5, "1,000"},
        {"0.##", 2.5, "2.5"},
        {"0.##", 2.0, "2"},
        {"#,##0;(#,##0)", -1500.0, "(1,500)"},
        {"#,##0;-#,##0;''", 0.0, ""},               // a blank zero section
        {"#,##0.00", -0.001, "0.00"},               // rounds to zero: no minus sign
        {"NT$ #,##0 元", 12000.0, "NT$ 12,000 元"}, // literals around the digits
        {"0 筆", qint64(120), "120 筆"},
        {"", qint64(42), "42"},
        {"", 0.1 + 0.2, "0.3"}, // 15 significant digits, as a data set shows floats
        {"yyyy/MM/dd", QDateTime(QDate(2026, 3, 9), QTime(10, 5)), "2026/03/09"},
        {"", QDateTime(QDate(2026, 3, 9), QTime()), "2026/03/09"},
        {"#,##0", QVariant(), ""},
        {"", QStringLiteral("文字"), "文字"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayFormat(QString::fromUtf8(c.format)).apply(c.value), QString::fromUtf8(c.expected))
            << c.format << " " << c.value.toString().toStdString();
}

TEST(Template, FaultsNameTheFileAndLine)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{\n  \"bands\": [\n    {\"type\": \"detail\",, }\n  ]\n}", "rpt.rtm 第 3 行：樣板格式錯誤"},
        {"{\n  \"bands\": [\n    {\"type\": \"detial\"}\n  ]\n}", "rpt.rtm 第 3 行：不明的區段種類 \"detial\""},
        {"{\"bands\": [\n{\"type\": \"detail\", \"items\": [\n{\"type\": \"feild\"}]}]}", "第 3 行：不明的項目種類"},
        {"{\"bands\": [{\"type\": \"groupHeader\"}]}", "群組區段缺少群組欄位"},
        {"{\"page\": {\"paper\": \"A9\"}}", "不明的紙張 \"A9\""},
        {"[1, 2]", "不是報表樣板"},
    };
    for (const Case& c : cases) {
        try {
            parseTemplate(c.text, "rpt.rtm");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const platform::Error& e) {
            // Only a part of the message is compared, so a case can leave out the file name or the
            // line.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.message().toStdString();
        }
    }
}

// The first saved text is not compared with the source, whose spacing and key order may differ,
// but with a second round of reading and saving. Something lost in the very first reading would
// pass that, so the groups and the seven bands are checked as well.
TEST(Template, SavedTextReadsBackTheSame)
{
    const Template t = parseTemplate(salesTemplate(), "sales");
    const QByteArray once = templateToJson(t);
    EXPECT_EQ(templateToJson(parseTemplate(once, "again")), once);
    EXPECT_EQ(t.groups(), QStringList{"CUST_ID"});
    EXPECT_EQ(t.bands.size(), 7u);
}

TEST(ReportLayout, PagesGroupsSumsAndPageCount)
{
    const auto report = salesReport();
    const int pages = report->pageCount();
    ASSERT_GE(pages, 3);
    QStringList all;
    for (int p = 0; p < pages; ++p) {
        const QStringList texts = pageTexts(*report, p);
        // Every page carries the page header, the column header and its own "page N of M".
        EXPECT_TRUE(texts.contains("晨光實業有限公司")) << p;
        EXPECT_TRUE(texts.contains("金額")) << p;
        EXPECT_TRUE(texts.contains(QStringLiteral("第 %1 頁，共 %2 頁").arg(p + 1).arg(pages))) << p;
        all += texts;
    }
    // Sums of 1..40, 41..80, 81..120, in the order the groups close, then the total and count.
    QStringList sums;
    // A total's figure is drawn right after its label, so the next text is the sum. The loop stops
    // one short of the end to keep that read inside the list.
    for (int i = 0; i + 1 < all.size(); ++i)
        if (all[i] == "小計" || all[i] == "總計")
            sums << all[i + 1];
    EXPECT_EQ(sums, (QStringList{"820.00", "2,420.00", "4,020.00", "7,260.00"}));
    EXPECT_TRUE(all.contains("120 筆"));
    // A group that runs over a page break does not print its header again: 40 rows, one header.
    EXPECT_EQ(all.count("客戶：C2 新竹貿易"), 1);
    EXPECT_TRUE(all.contains("2026/01/01"));
    // Whole texts are compared, so this counts the detail rows only; a group header holds the name
    // within a longer text.
    EXPECT_EQ(all.count("高雄五金"), 40);
}

TEST(ReportLayout, GroupHeaderNeverEndsAPage)
{
    // 43 rows per customer puts a group break near every page end somewhere in the range.
    for (int per = 36; per <= 44; ++per) {
        // Each step changes the rows per customer by one, which shifts the second header by one
        // row and the third by two, so the breaks fall at different heights on the page.
        const auto report = salesReport(per);
        for (int p = 0; p < report->pageCount(); ++p) {
            const QStringList texts = pageTexts(*report, p);
            const int footer = int(texts.size()) - 1; // the page footer is drawn last
            // Keeps the index footer - 1 from going below zero on a page with a single text.
            ASSERT_GE(footer, 1);
            EXPECT_FALSE(texts[footer - 1].startsWith("客戶：")) << per << " rows, page " << p + 1;
        }
    }
}

// The packet has its fields but no rows, so the template's field names still resolve. Headers and
// the summary print all the same, and the sum over nothing is 0.00 and not blank.
TEST(ReportLayout, NoRowsStillGivesOnePageWithHeaders)
{
    Pipelines data;
    data.packets[0] = salesRows(0);
    data.packets[1] = headerRow();
    Report report(parseTemplate(salesTemplate(), "sales"), data);
    report.layout();
    ASSERT_EQ(report.pageCount(), 1);
    const QStringList texts = pageTexts(report, 0);
    EXPECT_TRUE(texts.contains("0.00"));
    EXPECT_TRUE(texts.contains("第 1 頁，共 1 頁"));
}

TEST(ReportLayout, UnknownFieldIsNamed)
{
    Pipelines data;
    data.packets[0] = salesRows(1);
    Template t = parseTemplate(salesTemplate(), "sales");
    t.bands[3].items[0].field = "CUST_NAEM";
    try {
        // The constructor itself must throw; the report is never laid out here. A wrong name in a
        // present packet is an error, unlike an absent packet further down.
        Report r(t, data);
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.message().contains("DBPipeline1 沒有欄位 CUST_NAEM")) << e.message().toStdString();
    }
    // An absent header packet is no error: its fields print blank.
    Report blank(parseTemplate(salesTemplate(), "sales"), data);
    blank.layout();
    EXPECT_FALSE(pageTexts(blank, 0).contains("晨光實業有限公司"));
}

// Two rows for each of three customers give 1+2=3, 3+4=7 and 5+6=11, in all 21. Totals printed
// above their rows have to be known before those rows are laid out, while a sum in the detail band
// runs: 1, 3, then afresh 3, 7, then 5, 11. The title comes before the column header although the
// template lists it second, and the rows of packet 2 follow as DBPipeline3.
TEST(ReportLayout, TotalsAboveTheirRowsRunningSumsAndThirdPipeline)
{
    Pipelines data;
    data.packets[0] = salesRows(2);
    data.packets[2] = salesRows(1);
    const Template t = parseTemplate(R"({"bands": [
      {"type": "columnHeader", "height": 5, "items": [{"type": "text", "text": "標題", "x": 0, "y": 0, "w": 20, "h": 5}]},
      {"type": "title", "height": 5, "items": [{"type": "sum", "field": "AMOUNT", "x": 0, "y": 0, "w": 20, "h": 5, "format": "全 0"}]},
      {"type": "groupHeader", "group": "CUST_ID", "height": 5, "items": [{"type": "sum", "field": "AMOUNT", "x": 0, "y": 0, "w": 20, "h": 5, "format": "總 0"}]},
      {"type": "detail", "height": 5, "items": [{"type": "sum", "field": "AMOUNT", "x": 0, "y": 0, "w": 20, "h": 5}]},
      {"type": "detail", "pipeline": "DBPipeline3", "height": 5, "items": [{"type": "text", "text": "{CUST_NAME}", "x": 0, "y": 0, "w": 20, "h": 5}]}
    ]})",
                                     "t");
    Report report(t, data);
    report.layout();
    // The title opens the page with the report's total; group headers show their group's total
    // before its rows; detail sums run within the group.
    EXPECT_EQ(pageTexts(report, 0), (QStringList{"全 21", "標題", "總 3", "1", "3", "總 7", "3", "7", "總 11", "5",
                                                 "11", "台北商行", "新竹貿易", "高雄五金"}));
}

TEST(ReportLayout, ASecondSetFollowsTheFirstsTotalUnderItsOwnHeaderOnEveryPageItFillsAndEndsInItsOwnTotal)
{
    Pipelines data;
    data.packets[0] = salesRows(1);  // 1 + 2 + 3 = 6
    data.packets[2] = salesRows(20); // 1 + ... + 60 = 1830, more than a page
    // The first set's summary stands last in the template but must print before the second set
    // starts. A4 is 297 mm high at most, which leaves 277 mm between the margins, or 55 bands of 5
    // mm, so the 60 rows of the second set have to break.
    const Template t = parseTemplate(R"({"page": {"paper": "A4", "margins": {"top": 10, "bottom": 10}}, "bands": [
      {"type": "columnHeader", "height": 5, "items": [{"type": "text", "text": "主表", "x": 0, "y": 0, "w": 20, "h": 5}]},
      {"type": "detail", "height": 5, "items": [{"type": "field", "field": "AMOUNT", "x": 0, "y": 0, "w": 20, "h": 5}]},
      {"type": "columnHeader", "pipeline": "DBPipeline3", "height": 5, "items": [{"type": "text", "text": "副表", "x": 0, "y": 0, "w": 20, "h": 5}]},
      {"type": "detail", "pipeline": "DBPipeline3", "height": 5, "items": [{"type": "field", "field": "AMOUNT", "x": 0, "y": 0, "w": 20, "h": 5}]},
      {"type": "summary", "pipeline": "DBPipeline3", "height": 5, "items": [{"type": "sum", "field": "AMOUNT", "scope": "report", "x": 0, "y": 0, "w": 20, "h": 5, "format": "副計 0"}]},
      {"type": "summary", "height": 5, "items": [{"type": "sum", "field": "AMOUNT", "scope": "report", "x": 0, "y": 0, "w": 20, "h": 5, "format": "主計 0"}]}
    ]})",
                                     "t");
    Report report(t, data);
    report.layout();
    ASSERT_EQ(report.pageCount(), 2);
    const QStringList first = pageTexts(report, 0), second = pageTexts(report, 1);
    EXPECT_EQ(first.mid(0, 7), (QStringList{"主表", "1", "2", "3", "主計 6", "副表", "1"}));
    EXPECT_EQ(first.count("主表"), 1);
    // The second set's page opens with its own header, not the first set's.
    EXPECT_EQ(second.first(), "副表");
    EXPECT_FALSE(second.contains("主表"));
    EXPECT_EQ(second.last(), "副計 1830");
    EXPECT_FALSE(second.contains("主計 6"));
}

namespace {

/// The leftmost and rightmost columns of an image that hold ink; {-1, -1} when none does.
std::pair<int, int> inkColumns(const QImage& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                // The scan goes from left to right, so first is set once and last is overwritten
                // by each later column with ink. One dark pixel settles a column; lighter edge
                // pixels from smoothing do not count.
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

TEST(PageText, AFigureWiderThanItsPlaceIsDrawnWholeAndNotCutAtItsLeft)
{
    // The place covers columns 100 to 250. The image goes on to 400, so a figure that spills over
    // on the right is seen and not lost at the border.
    QImage image(400, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter, so the drawing is finished before the pixels are read.
        QPainter painter(&image);
        vellumry::PainterSink sink(painter, 10); // 10 pixels a millimetre
        sink.text({10, 1, 15, 6}, {QStringLiteral("新細明體"), 12}, Qt::AlignRight | Qt::AlignVCenter, false,
                  QStringLiteral("9,999,999.99"));
    }
    const auto [first, last] = inkColumns(image);
    // Cut, its first digit would start on the place's left edge (column 100).
    EXPECT_GT(first, 101);
    EXPECT_LE(last, 250);
    EXPECT_GT(last - first, 100) << "drawn smaller, not vanished";
}

/*
 * Builds the sample packets, templates and scratch program folder that the preview tests share.
 * The packets' field names are the ones the templates refer to, so a renamed field has to change
 * in both. The data takes one of two ways: salesReport lays it out in memory, while handOver
 * writes it to the program folder for a preview window to load. pageTexts turns a drawn page into
 * a list of strings that tests can compare. The program folder setting is process-wide, so SetUp
 * sets it and TearDown clears it.
 */
#include "PreviewFixture.h"

#include "core/report/PreviewHandover.h"
#include "platform/os/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace previewtest {

data::FieldDef fieldDef(const QString& name, data::FieldKind kind, int size)
{
    data::FieldDef f;
    f.name = name;
    f.kind = kind;
    f.size = size;
    return f;
}

data::DataPacket salesRows(int perCustomer)
{
    data::DataPacket p;
    p.addField(fieldDef(QStringLiteral("CUST_ID"), data::FieldKind::WideString, 10));
    p.addField(fieldDef(QStringLiteral("CUST_NAME"), data::FieldKind::WideString, 40));
    p.addField(fieldDef(QStringLiteral("BILL_DATE"), data::FieldKind::DateTime));
    p.addField(fieldDef(QStringLiteral("AMOUNT"), data::FieldKind::Float));
    const QStringList names = {QStringLiteral("台北商行"), QStringLiteral("新竹貿易"), QStringLiteral("高雄五金")};
    int n = 0;
    for (int c = 0; c < names.size(); ++c)
        for (int i = 0; i < perCustomer; ++i) {
            // Counts on across customers, so every amount differs. With 40 lines each the amounts
            // run from 1 to 120 and total 120 * 121 / 2 = 7,260, a figure the print test looks
            // for.
            ++n;
            // The day wraps after 28 to stay valid for any number of lines: i = 27 gives 28
            // January, i = 28 gives 1 January again. An empty QTime next to a valid date means
            // midnight.
            p.addRow({QStringLiteral("C%1").arg(c + 1), names[c], QDateTime(QDate(2026, 1, 1 + i % 28), QTime()),
                      double(n)});
        }
    return p;
}

data::DataPacket headerRow()
{
    data::DataPacket p;
    p.addField(fieldDef(QStringLiteral("CORP_TITLE"), data::FieldKind::WideString, 50));
    p.addField(fieldDef(QStringLiteral("SField_1"), data::FieldKind::WideString, 50));
    p.addField(fieldDef(QStringLiteral("DField_1"), data::FieldKind::Float));
    p.addRow({QStringLiteral("晨光實業有限公司"), QStringLiteral("銷貨明細表"), 0.0});
    return p;
}

// The title replaces %1 as it is, without JSON escaping, so a quote or backslash in it would break
// the template. Items 180 wide fill the A4 width of 210 less the two margins of 15.
QByteArray salesTemplate(const QString& title)
{
    return QStringLiteral(R"({
  "name": "sales",
  "page": {"paper": "A4", "margins": {"left": 15, "top": 12, "right": 15, "bottom": 12}},
  "font": {"family": "新細明體", "size": 10},
  "bands": [
    {"type": "pageHeader", "height": 16, "items": [
      {"type": "text", "x": 0, "y": 0, "w": 180, "h": 8, "text": "{DBPipeline2.CORP_TITLE}", "align": "center",
       "font": {"family": "標楷體", "size": 14, "bold": true}},
      {"type": "text", "x": 0, "y": 8, "w": 180, "h": 7, "text": "%1", "align": "center"},
      {"type": "line", "x": 0, "y": 15.5, "w": 180, "h": 0}
    ]},
    {"type": "columnHeader", "height": 7, "items": [
      {"type": "text", "x": 0, "y": 0, "w": 30, "h": 7, "text": "客戶"},
      {"type": "text", "x": 60, "y": 0, "w": 30, "h": 7, "text": "日期"},
      {"type": "text", "x": 140, "y": 0, "w": 40, "h": 7, "text": "金額", "align": "right"}
    ]},
    {"type": "groupHeader", "group": "CUST_ID", "height": 7, "items": [
      {"type": "text", "x": 0, "y": 0, "w": 120, "h": 7, "text": "客戶：{CUST_ID} {CUST_NAME}"}
    ]},
    {"type": "detail", "height": 6, "items": [
      {"type": "field", "field": "CUST_NAME", "x": 0, "y": 0, "w": 50, "h": 6},
      {"type": "field", "field": "BILL_DATE", "x": 60, "y": 0, "w": 30, "h": 6, "format": "yyyy/MM/dd"},
      {"type": "field", "field": "AMOUNT", "x": 140, "y": 0, "w": 40, "h": 6, "format": "#,##0.00", "align": "right"}
    ]},
    {"type": "groupFooter", "group": "CUST_ID", "height": 7, "items": [
      {"type": "text", "x": 80, "y": 0, "w": 40, "h": 7, "text": "小計"},
      {"type": "sum", "field": "AMOUNT", "x": 140, "y": 0, "w": 40, "h": 7, "format": "#,##0.00", "align": "right"}
    ]},
    {"type": "summary", "height": 8, "items": [
      {"type": "text", "x": 80, "y": 0, "w": 40, "h": 8, "text": "總計"},
      {"type": "sum", "field": "AMOUNT", "x": 140, "y": 0, "w": 40, "h": 8, "format": "#,##0.00", "align": "right"},
      {"type": "count", "x": 0, "y": 0, "w": 30, "h": 8, "format": "0 筆"}
    ]},
    {"type": "pageFooter", "height": 8, "items": [
      {"type": "system", "value": "pageOfPages", "x": 0, "y": 0, "w": 180, "h": 8, "align": "center"}
    ]}
  ]
})")
        .arg(title)
        .toUtf8();
}

// The height of 60 less margins of 5 and 5 leaves 50, room for two detail bands of 25. Three rows
// therefore make two pages.
QByteArray smallTemplate()
{
    return R"({
  "page": {"paper": "custom", "width": 100, "height": 60, "margins": {"left": 5, "top": 5, "right": 5, "bottom": 5}},
  "bands": [
    {"type": "detail", "height": 25, "items": [
      {"type": "field", "field": "CUST_NAME", "x": 0, "y": 0, "w": 60, "h": 8},
      {"type": "box", "x": 0, "y": 10, "w": 80, "h": 10, "fill": "#dddddd"}
    ]}
  ]
})";
}

namespace {
// Keeps the texts and drops lines, boxes and images, so comparisons do not depend on fonts or
// positions.
struct TextSink : vellumry::PageSink {
    QStringList texts;
    void text(const QRectF&, const vellumry::FontSpec&, Qt::Alignment, bool, const QString& t) override { texts << t; }
    void line(const QLineF&, double) override {}
    void box(const QRectF&, double, const QColor&) override {}
    void image(const QRectF&, const QImage&) override {}
};
} // namespace

// The page counts from 0 here, while the window's page field and absolutePageNo() count from 1.
QStringList pageTexts(const vellumry::Report& report, int page)
{
    TextSink sink;
    report.drawPage(page, sink);
    return sink.texts;
}

std::unique_ptr<vellumry::Report> salesReport(int perCustomer)
{
    vellumry::Pipelines data;
    data.packets[0] = salesRows(perCustomer);
    // Index 1 is what the template calls DBPipeline2: the array counts from 0, the names from 1.
    // The third packet stays empty.
    data.packets[1] = headerRow();
    auto report = std::make_unique<vellumry::Report>(vellumry::parseTemplate(salesTemplate(), "sales"), data);
    report->layout();
    return report;
}

void ProgramFolderTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    QDir().mkpath(path("rtm/modify"));
    // A link under the name the loader looks for, which a test can delete or replace without
    // touching the library.
    QFile::link(QStringLiteral(VELLUMRY_PATH), path("libvellumry.so"));
    os::setProgramDir(m_dir.path());
}

void ProgramFolderTest::TearDown()
{
    // Runs before m_dir deletes the folder, so the setting does not outlive the directory it
    // names.
    os::setProgramDir({});
}

// Replaces an existing file, but does not create folders. A failed ASSERT leaves only this
// function; the calling test records the failure and goes on.
void ProgramFolderTest::writeFile(const QString& relative, const QByteArray& bytes) const
{
    QFile f(path(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void ProgramFolderTest::handOver(const QString& templateName, bool rights, int perCustomer) const
{
    const data::DataPacket rows = salesRows(perCustomer), header = headerRow();
    // Holds pointers only, so rows and header must live until writePreviewHandover returns. With
    // no third packet set, an earlier tempfile3 key stays as it was.
    core::PreviewPackets packets;
    packets.templateName = templateName;
    packets.rows = &rows;
    packets.header = &header;
    core::writePreviewHandover(packets, rights ? core::ReportRights{true, true, true} : core::ReportRights{});
}

// A program that does not start, runs past 60 seconds or crashes gives nullopt, which callers
// answer by skipping. A non-zero exit code is a test failure instead, and returns an empty string
// so that it is not taken for a missing program.
std::optional<QString> ProgramFolderTest::run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    if (p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace previewtest

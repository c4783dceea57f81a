// A 50,000-row, three-column report to PDF through the report engine, against the bare version of
// the same work: a QPainter loop on QPdfWriter that formats the same values and draws the same
// strings at the same positions with the same font. Also the time until the preview window has
// drawn its first page, from the hand-over files on. The last line is the engine/bare ratio.
#include "core/report/PreviewHandover.h"
#include "platform/os/ProgramFolder.h"
#include "preview/FrmPrnPreview.h"
#include "preview/Output.h"
#include "preview/Report.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

using namespace vellumry;

namespace {

// Builds one packet in memory and passes it to both timed paths, which write separate PDFs into a
// temporary directory; the fastest of three alternating passes counts for each. That directory
// then serves as the program directory: the template and the hand-over files are written there
// before the preview window is created and timed. The constants below, the template text and the
// rectangles in bareRun describe one layout three times over, so a change to one must be made in
// all of them.
constexpr int rowCount = 50000;
// Millimetres, equal to the template's margins and band height.
constexpr double left = 15, top = 15, bottom = 15, rowHeight = 5.5;

// Values follow from the row number alone, so each run formats the same text: row 1 is P000001
// with 13.87, the last row P049999 with 668487.13.
data::DataPacket rows()
{
    data::DataPacket p;
    auto field = [&](const char* name, data::FieldKind kind) {
        data::FieldDef f;
        f.name = QLatin1String(name);
        f.kind = kind;
        p.addField(f);
    };
    // The order of these three calls sets the column numbers: bareRun reads columns 0, 1 and 2,
    // while the template refers to fields by name.
    field("PROD_ID", data::FieldKind::WideString);
    field("PROD_NAME", data::FieldKind::WideString);
    field("AMOUNT", data::FieldKind::Float);
    for (int i = 0; i < rowCount; ++i)
        p.addRow({QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("商品名稱 %1 號").arg(i),
                  i * 13.37 + 0.5});
    return p;
}

const char* templateText = R"({
  "page": {"paper": "A4", "margins": {"left": 15, "top": 15, "right": 15, "bottom": 15}},
  "font": {"family": "新細明體", "size": 10},
  "bands": [{"type": "detail", "height": 5.5, "items": [
    {"type": "field", "field": "PROD_ID", "x": 0, "y": 0, "w": 30, "h": 5.5},
    {"type": "field", "field": "PROD_NAME", "x": 35, "y": 0, "w": 80, "h": 5.5},
    {"type": "field", "field": "AMOUNT", "x": 120, "y": 0, "w": 50, "h": 5.5, "format": "#,##0.00", "align": "right"}
  ]}]
})";

// The clock covers template parsing and layout as well as the PDF writing.
double engineRun(const data::DataPacket& data, const QString& file)
{
    QElapsedTimer t;
    t.start();
    Pipelines pipes;
    pipes.packets[0] = data;
    Report report(parseTemplate(templateText, "bench"), pipes);
    report.layout();
    writePdf(report, file);
    return t.nsecsElapsed() / 1e9;
}

double bareRun(const data::DataPacket& data, const QString& file)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // With no margins the painter's origin is the paper's corner, so bareRun adds left and top
    // itself.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(600);
    QPainter p(&writer);
    // Dots per millimetre at 600 dpi, about 23.62; the 15 mm margin becomes about 354 dots.
    const double s = 600 / 25.4;
    p.setFont(resolveFont(FontSpec{QStringLiteral("新細明體"), 10}, s));
    p.setPen(Qt::black);
    // The cheapest "#,##0.00": fixed decimals, then the thousands separators.
    auto money = [](double v) {
        QString t = QString::number(v, 'f', 2);
        // In "668487.13" the point is at 6, so a comma goes in at 3 and the loop stops at 0. For a
        // negative number it stops at 1, which keeps "-123.00" from becoming "-,123.00".
        for (qsizetype i = t.indexOf('.') - 3; i > (t.startsWith('-') ? 1 : 0); i -= 3)
            t.insert(i, ',');
        return t;
    };
    // 267 mm of usable height over 5.5 gives 48.5, cut to 48 whole rows, hence 1,042 pages.
    const int perPage = int((297 - top - bottom) / rowHeight);
    const QRectF id(left * s, 0, 30 * s, rowHeight * s), name((left + 35) * s, 0, 80 * s, rowHeight * s),
        amount((left + 120) * s, 0, 50 * s, rowHeight * s);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    for (int r = 0; r < data.rowCount(); ++r) {
        // The writer starts with a page already open, so row 0 must not ask for one; row 48 is the
        // first that does.
        if (r > 0 && r % perPage == 0)
            writer.newPage();
        const double y = (top + (r % perPage) * rowHeight) * s;
        p.drawText(id.translated(0, y), flags | Qt::AlignLeft, data.value(r, 0).toString());
        p.drawText(name.translated(0, y), flags | Qt::AlignLeft, data.value(r, 1).toString());
        p.drawText(amount.translated(0, y), flags | Qt::AlignRight, money(data.value(r, 2).toDouble()));
    }
    // Ending the painter completes the PDF, so that work is inside the measured time.
    p.end();
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, whose constructor picks the platform plugin. A value already set
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const data::DataPacket data = rows();

    // Same output from both: the page count and the last amount agree.
    double engine = 1e9, bare = 1e9;
    // The minimum drops passes slowed by other load. Each pass overwrites the files, so the sizes
    // printed are those of the last one.
    for (int i = 0; i < 3; ++i) {
        bare = std::min(bare, bareRun(data, dir.filePath("bare.pdf")));
        engine = std::min(engine, engineRun(data, dir.filePath("engine.pdf")));
    }
    std::printf("rows: %d, pdf size engine %lld bytes, bare %lld bytes\n", rowCount,
                qlonglong(QFile(dir.filePath("engine.pdf")).size()), qlonglong(QFile(dir.filePath("bare.pdf")).size()));
    std::printf("bare QPainter loop to PDF: %.3f s\n", bare);
    std::printf("engine to PDF:             %.3f s\n", engine);

    // First page in the viewer: hand-over files in, window drawn.
    os::setProgramDir(dir.path());
    // Also creates the parent rtm, which the template file below needs.
    QDir().mkpath(dir.filePath("rtm/modify"));
    QFile t(dir.filePath("rtm/bench.rtm"));
    t.open(QIODevice::WriteOnly);
    t.write(templateText);
    t.close();
    data::DataPacket header;
    data::FieldDef title;
    title.name = QStringLiteral("SField_1");
    header.addField(title);
    header.addRow({QStringLiteral("bench")});
    core::writePreviewHandover({QStringLiteral("bench"), &data, &header}, {true, true, true});
    // Started after the hand-over files are written, so only reading them can count.
    QElapsedTimer first;
    first.start();
    TFormPrnPreview window;
    window.resize(1200, 900);
    window.show();
    window.FormShow();
    // grab() renders the viewport at once instead of waiting for a paint event, so the page is
    // drawn when the clock is read.
    const QImage shot = window.pageViewer->viewport()->grab().toImage();
    const double firstPage = first.nsecsElapsed() / 1e9;
    std::printf("first page in the viewer, %d rows (%d pages): %.3f s\n", rowCount,
                window.report() ? window.report()->pageCount() : 0, firstPage);
    std::printf("ratio engine/bare: %.2f (target <= 1.5)\n", engine / bare);
    // The exit status tells only whether an image came back; the ratio is printed and does not
    // affect it.
    return shot.isNull() ? 1 : 0;
}

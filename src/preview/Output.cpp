#include "preview/Output.h"

#include "platform/Errors.h"
#include "preview/Report.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace vellumry {

namespace {
QPageSize pageSizeOf(const Report& report)
{
    const PageSetup& p = report.layoutTemplate().page;
    return QPageSize(QSizeF(p.width, p.height), QPageSize::Millimeter, p.paper, QPageSize::ExactMatch);
}
/// A destination code of a ToUnicode map, with the radical forms that share their glyph with an
/// ideograph (U+2E80..U+2FDF) replaced by that ideograph. The PDF writer names the lowest code of
/// a glyph, which for CJK fonts is the radical, so copied or extracted text would carry
/// look-alike characters; the replacement keeps the code's width, so no offset in the file moves.
void unifyCode(char* hex)
{
    bool ok = false;
    const uint code = QByteArray(hex, 4).toUInt(&ok, 16);
    if (!ok || code < 0x2E80 || code > 0x2FDF)
        return;
    const QString unified = QString(QChar(char16_t(code))).normalized(QString::NormalizationForm_KC);
    if (unified.size() != 1 || unified[0].unicode() == code)
        return;
    const QByteArray repl = QByteArray::number(unified[0].unicode(), 16).toUpper().rightJustified(4, '0');
    std::memcpy(hex, repl.constData(), 4);
}

void unifyToUnicode(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw platform::Error(QStringLiteral("無法寫入檔案 %1").arg(path));
    QByteArray pdf = f.readAll();
    bool changed = false;
    for (qsizetype at = pdf.indexOf("beginbf"); at >= 0; at = pdf.indexOf("beginbf", at)) {
        const bool range = pdf.mid(at, 12) == "beginbfrange";
        const qsizetype end = pdf.indexOf(range ? "endbfrange" : "endbfchar", at);
        if (end < 0)
            break;
        qsizetype line = pdf.indexOf('\n', at) + 1;
        while (line > 0 && line < end) {
            const qsizetype next = pdf.indexOf('\n', line);
            const qsizetype stop = next < 0 || next > end ? end : next;
            // Destinations: after "[" in a range with a list, else the last code on the line.
            const qsizetype bracket = pdf.indexOf('[', line);
            qsizetype from = bracket >= 0 && bracket < stop ? bracket : pdf.lastIndexOf('<', stop);
            for (qsizetype i = pdf.indexOf('<', from); i >= 0 && i + 5 < stop; i = pdf.indexOf('<', i + 1))
                if (pdf[i + 5] == '>') {
                    const QByteArray before = pdf.mid(i + 1, 4);
                    unifyCode(pdf.data() + i + 1);
                    changed |= pdf.mid(i + 1, 4) != before;
                }
            line = stop + 1;
        }
        at = end;
    }
    if (changed && (!f.seek(0) || f.write(pdf) != pdf.size()))
        throw platform::Error(QStringLiteral("無法寫入檔案 %1").arg(path));
}

} // namespace

void writePdf(const Report& report, const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(pageSizeOf(report));
    writer.setPageOrientation(report.layoutTemplate().page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Vellumry"));
    writer.setTitle(report.layoutTemplate().name);
    QPainter painter;
    if (!painter.begin(&writer))
        throw platform::Error(QStringLiteral("無法寫入檔案 %1").arg(path));
    const double scale = writer.resolution() / 25.4;
    for (int i = 0; i < report.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        report.paintPage(i, painter, scale);
    }
    if (!painter.end())
        throw platform::Error(QStringLiteral("無法寫入檔案 %1").arg(path));
    unifyToUnicode(path);
}

QImage renderPage(const Report& report, int page, int dpi, QImage::Format format)
{
    const double scale = dpi / 25.4;
    const QSizeF mm = report.pageSize();
    QImage image(qRound(mm.width() * scale), qRound(mm.height() * scale), format);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    report.paintPage(page, painter, scale);
    return image;
}

void setupPrinter(const Report& report, QPrinter& printer)
{
    printer.setPageSize(pageSizeOf(report));
    printer.setPageOrientation(report.layoutTemplate().page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("Report"));
}

void printReport(const Report& report, QPrinter& printer, const std::function<bool(int)>& progress)
{
    int from = 1, to = report.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qMax(1, printer.fromPage());
        to = qMin(to, printer.toPage() > 0 ? printer.toPage() : to);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw platform::Error(QStringLiteral("無法開始列印"));
    const double scale = printer.resolution() / 25.4;
    for (int page = from; page <= to; ++page) {
        if (page > from)
            printer.newPage();
        report.paintPage(page - 1, painter, scale);
        if (progress && !progress(page))
            break;
    }
    painter.end();
}

} // namespace vellumry

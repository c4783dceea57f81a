#include "preview/Output.h"

#include "platform/Errors.h"
#include "preview/Report.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <utility>

namespace vellumry {

namespace {
QPageSize pageSizeOf(const Report& report)
{
    const PageSetup& p = report.layoutTemplate().page;
    return QPageSize(QSizeF(p.width, p.height), QPageSize::Millimeter, p.paper, QPageSize::ExactMatch);
}

/// The supplement's radicals (U+2E80..U+2EF3) have no decomposition; these are the ideographs whose
/// glyph the shipped CJK fonts draw them with (長 for ⻑).
constexpr std::pair<char16_t, char16_t> kSupplementRadicals[] = {
    {0x2E82, 0x4E5B}, {0x2E83, 0x4E5A}, {0x2E85, 0x4EBB}, {0x2E89, 0x5202}, {0x2E8B, 0x353E}, {0x2E8E, 0x5140},
    {0x2E8F, 0x5C23}, {0x2E90, 0x5C22}, {0x2E92, 0x5DF3}, {0x2E93, 0x5E7A}, {0x2E94, 0x5F51}, {0x2E96, 0x5FC4},
    {0x2E98, 0x624C}, {0x2E99, 0x6535}, {0x2E9E, 0x6B7A}, {0x2E9F, 0x6BCD}, {0x2EA0, 0x6C11}, {0x2EA1, 0x6C35},
    {0x2EA3, 0x706C}, {0x2EA4, 0x722B}, {0x2EA6, 0x4E2C}, {0x2EA8, 0x72AD}, {0x2EAB, 0x7F52}, {0x2EAD, 0x793B},
    {0x2EAF, 0x7CF9}, {0x2EB0, 0x7E9F}, {0x2EB1, 0x7F53}, {0x2EB2, 0x7F52}, {0x2EB9, 0x8002}, {0x2EBA, 0x8080},
    {0x2EBF, 0x8279}, {0x2EC2, 0x8864}, {0x2EC3, 0x8980}, {0x2EC5, 0x89C1}, {0x2EC8, 0x8BA0}, {0x2EC9, 0x8D1D},
    {0x2ECB, 0x8F66}, {0x2ECE, 0x8FB6}, {0x2ED0, 0x9485}, {0x2ED1, 0x9577}, {0x2ED2, 0x9578}, {0x2ED3, 0x957F},
    {0x2ED4, 0x95E8}, {0x2ED6, 0x961D}, {0x2ED9, 0x97E6}, {0x2EDA, 0x9875}, {0x2EDB, 0x98CE}, {0x2EDC, 0x98DE},
    {0x2EE0, 0x9963}, {0x2EE2, 0x9A6C}, {0x2EE5, 0x9C7C}, {0x2EE6, 0x9E1F}, {0x2EE7, 0x5364}, {0x2EE8, 0x9EA6},
    {0x2EE9, 0x9EC4}, {0x2EEA, 0x9EFE}, {0x2EEB, 0x6589}, {0x2EEC, 0x9F50}, {0x2EEE, 0x9F7F}, {0x2EF0, 0x9F99},
    {0x2EF2, 0x4E80},
};

/// A destination code of a ToUnicode map, with the radical forms that share their glyph with an
/// ideograph (U+2E80..U+2FDF) replaced by that ideograph. The PDF writer names the lowest code of
/// a glyph, which for CJK fonts is the radical, so copied or extracted text would carry
/// look-alike characters; the replacement keeps the code's width, so no offset in the file moves.
void unifyCode(char* hex)
{
    bool ok = false;
    const uint code = QByteArray(hex, 4).toUInt(&ok, 16);
    // Punctuation the CJK fonts draw with the glyph of its full-width form, which is what was typed.
    static constexpr std::pair<uint, uint> kSharedPunctuation[] = {{0x2215, 0xFF0F}, {0x301C, 0xFF5E}};
    for (const auto& [lower, typed] : kSharedPunctuation)
        if (ok && code == lower) {
            std::memcpy(hex, QByteArray::number(typed, 16).toUpper().constData(), 4);
            return;
        }
    if (!ok || code < 0x2E80 || code > 0x2FDF)
        return;
    QString unified = QString(QChar(char16_t(code))).normalized(QString::NormalizationForm_KC);
    for (const auto& [radical, ideograph] : kSupplementRadicals)
        if (radical == code)
            unified = QString(QChar(ideograph));
    if (unified.size() != 1 || unified[0].unicode() == code)
        return;
    const QByteArray repl = QByteArray::number(unified[0].unicode(), 16).toUpper().rightJustified(4, '0');
    std::memcpy(hex, repl.constData(), 4);
}

/// Gives a PDF just written by Qt's PDF engine, exported or printed to a file, the characters that
/// were typed when its text is copied or extracted.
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
    // Printing to a file writes a PDF through the same engine as the export.
    if (!printer.outputFileName().isEmpty())
        unifyToUnicode(printer.outputFileName());
}

} // namespace vellumry

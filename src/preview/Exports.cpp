/*
 * Turns a laid-out report into one of the export formats, and data rows or a printed template into
 * spreadsheet columns. Page exports start at exportReport, which picks a writer by a 1-based
 * format number. The text writers replay each page into a Collector, and the cell formats first
 * merge those collected texts into a Grid, while the PDF, bitmap and metafile writers take the
 * report itself. The writers that build their bytes here hand them to writeFile, and formats that
 * hold a single page get one numbered file per page. rowsToSpreadsheet works apart from this path:
 * it reads the rows of a data packet and uses a template, when given, only to choose and name the
 * columns.
 */
#include "preview/Exports.h"

#include "platform/Errors.h"
#include "platform/data/Packet.h"
#include "platform/data/Workbook.h"
#include "platform/os/Spreadsheet.h"
#include "preview/Metafile.h"
#include "preview/Output.h"
#include "preview/Report.h"
#include "preview/Template.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringEncoder>
#include <QtEndian>
#include <cmath>
#include <gif_lib.h>
#include <map>

namespace vellumry {

namespace {

// One entry of the save dialog: the filter text shown, and the extension added when the chosen
// name has none. The position in the table plus one is the number exportReport switches on, so an
// entry can't be moved without moving its case as well.
struct Format {
    const char* filter;
    const char* extension;
};
// The save dialog's order is fixed (a filter index names the format); its texts are in Chinese like
// every other dialog of the program, and the spreadsheet entry names the workbook it really writes.
constexpr Format formats[exportFormatCount] = {
    {"Adobe PDF 文件 (*.pdf)", "pdf"},     {"RTF 格式文件 (*.rtf)", "rtf"},
    {"HTML 網頁 (*.htm)", "htm"},          {"延伸 HTML 網頁 (*.htm)", "htm"},
    {"純文字檔 (*.txt)", "txt"},           {"Microsoft Excel 活頁簿 (*.xlsx)", "xlsx"},
    {"DIF 資料交換檔 (*.dif)", "DIF"},     {"Quattro Pro 試算表 (*.wb1)", "wb1"},
    {"Lotus 1-2-3 試算表 (*.wk2)", "WK1"}, {"SYLK 符號連結檔 (*.slk)", "slk"},
    {"Windows 點陣圖 (*.bmp)", "bmp"},     {"JPEG 圖檔 (*.jpg)", "jpg"},
    {"增強型中繼檔 (*.emf)", "emf"},       {"Windows 中繼檔 (*.wmf)", "wmf"},
    {"GIF 圖檔 (*.gif)", "gif"},
};

/// Collects the texts, lines and boxes of a page as they are placed.
struct Collector : PageSink {
    // One placed text. The font is held by address and not copied, so the FontSpec handed to the
    // sink must outlive the Collector that refers to it.
    struct Text {
        QRectF rect;
        const FontSpec* font;
        Qt::Alignment align;
        bool wrap;
        QString text;
    };
    // One placed line, box or picture. The width is the stroke and stays 0 for a picture; the fill
    // is left invalid for lines and pictures, and the HTML writer tests a box's fill before
    // writing a background.
    struct Shape {
        enum { Line, Box, Image } kind;
        QRectF rect;
        double width;
        QColor fill;
        QImage image;
    };
    std::vector<Text> texts;
    std::vector<Shape> shapes;
    // Empty texts are dropped here, so no writer has to handle them and the Grid gets no row or
    // column that holds nothing but blanks.
    void text(const QRectF& r, const FontSpec& f, Qt::Alignment a, bool w, const QString& t) override
    {
        if (!t.isEmpty())
            texts.push_back({r, &f, a, w, t});
    }
    void line(const QLineF& l, double w) override
    {
        // The two end points are kept as the corners of a rectangle, so a line drawn leftwards or
        // upwards has a negative width or height until a reader normalises it.
        shapes.push_back({Shape::Line, QRectF(l.p1(), l.p2()), w, {}, {}});
    }
    void box(const QRectF& r, double w, const QColor& f) override { shapes.push_back({Shape::Box, r, w, f, {}}); }
    void image(const QRectF& r, const QImage& i) override { shapes.push_back({Shape::Image, r, 0, {}, i}); }
};

// Draws one page, counted from 0, into a fresh Collector. The texts and shapes keep the order in
// which the report drew them within their own lists, but their order relative to each other is
// lost.
Collector collect(const Report& report, int page)
{
    Collector c;
    report.drawPage(page, c);
    return c;
}

/// The report's texts as a table: a row per line of text (per page, by top edge), a column per
/// distinct left edge across the report. Cell programs read it.
struct Grid {
    // Rows run page after page and from top to bottom within a page. grid() sizes each row to the
    // full column count, so a cell without text is an empty string, not a missing element.
    std::vector<std::vector<QString>> rows;
    int columns = 0;
};

// Works in two passes, because the column count and numbers are known only after the left edges of
// all pages have been seen. The first pass collects pages and edges, the second places each text
// in its row and column.
Grid grid(const Report& report)
{
    // Left edges at 10.1 and 10.2 mm both give key 20 and share a column, while 10.3 mm gives 21
    // and opens another. The same step decides which texts share a row.
    auto key = [](double mm) { return qRound(mm * 2); }; // half-millimetre steps absorb rounding
    std::vector<Collector> pages;
    std::map<int, int> columns;
    for (int p = 0; p < report.pageCount(); ++p) {
        pages.push_back(collect(report, p));
        for (const auto& t : pages.back().texts)
            columns[key(t.rect.left())] = 0;
    }
    // The map is sorted by key, so numbering its entries in order counts the columns from left to
    // right: keys 20, 81 and 160 become columns 0, 1 and 2.
    int n = 0;
    for (auto& [x, index] : columns)
        index = n++;
    Grid g;
    g.columns = n;
    for (const Collector& c : pages) {
        // The row map is made anew for each page, so texts at the same height on two pages stay in
        // separate rows.
        std::map<int, std::vector<QString>> lines;
        for (const auto& t : c.texts) {
            auto& line = lines[key(t.rect.top())];
            line.resize(size_t(n));
            QString& cell = line[size_t(columns[key(t.rect.left())])];
            // Two texts that fall into the same cell are joined with a space, in drawing order, so
            // that neither overwrites the other.
            cell = cell.isEmpty() ? t.text : cell + ' ' + t.text;
        }
        for (auto& [y, line] : lines)
            g.rows.push_back(std::move(line));
    }
    return g;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed open,
// short write or failed commit leaves an existing file as it was. All three failures end in the
// same error.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw platform::Error(QStringLiteral("無法寫入檔案 %1").arg(path));
}

// Gives the file name for a page counted from 0. The first page keeps the chosen name and later
// ones get their 1-based number before the suffix: "list.bmp" with page 1 becomes "list_2.bmp".
QString numbered(const QString& path, int page)
{
    if (page == 0)
        return path;
    const QFileInfo fi(path);
    const QString suffix = fi.suffix().isEmpty() ? QString() : '.' + fi.suffix();
    return path.left(path.size() - suffix.size()) + QStringLiteral("_%1").arg(page + 1) + suffix;
}

// ---- text formats

QByteArray html(const Report& report, bool xhtml)
{
    // The page and all positions are written in millimetres, so the report's coordinates go into
    // the styles without conversion. With xhtml set, the prologue differs and the empty elements
    // are closed with " /", as XML requires.
    const QSizeF page = report.pageSize();
    QString out;
    if (xhtml)
        out +=
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n";
    else
        out += "<!DOCTYPE html>\n<html>\n";
    out += QStringLiteral(
               "<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"%1>\n<title>%2</title>\n")
               .arg(xhtml ? " /" : "", report.layoutTemplate().name.toHtmlEscaped());
    out += QStringLiteral("<style type=\"text/css\">\nbody{background:transparent}\n.page{position:relative;width:%1mm;"
                          "height:%2mm;margin:0 auto 8mm auto;overflow:hidden}\n.t{position:absolute;overflow:hidden;"
                          "white-space:pre}\n.s{position:absolute}\n</style>\n</head>\n<body>\n")
               .arg(page.width())
               .arg(page.height());
    // Sizes are raised to at least 0 because CSS discards a negative width or height, which would
    // leave the element to size itself.
    auto pos = [](const QRectF& r) {
        return QStringLiteral("left:%1mm;top:%2mm;width:%3mm;height:%4mm;")
            .arg(r.left(), 0, 'f', 2)
            .arg(r.top(), 0, 'f', 2)
            .arg(qMax(0.0, r.width()), 0, 'f', 2)
            .arg(qMax(0.0, r.height()), 0, 'f', 2);
    };
    for (int p = 0; p < report.pageCount(); ++p) {
        const Collector c = collect(report, p);
        out += QStringLiteral("<div class=\"page\" id=\"page%1\">\n").arg(p + 1);
        // Shapes are written before texts: positioned elements later in the document are painted
        // on top, so a filled box doesn't cover the text that stands in it.
        for (const auto& s : c.shapes) {
            if (s.kind == Collector::Shape::Line) {
                const QRectF r = s.rect.normalized();
                out += QStringLiteral("<div class=\"s\" style=\"%1border-top:%2mm solid #000\"></div>\n")
                           .arg(pos(QRectF(r.left(), r.top(), r.width(), r.height())))
                           .arg(s.width);
            } else if (s.kind == Collector::Shape::Box) {
                out += QStringLiteral("<div class=\"s\" style=\"%1border:%2mm solid #000;%3\"></div>\n")
                           .arg(pos(s.rect))
                           .arg(s.width)
                           .arg(s.fill.isValid() ? "background:" + s.fill.name() : QString());
            } else {
                // The picture is embedded as a base64 PNG data URI, which keeps the export a
                // single file with nothing beside it to lose.
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                s.image.save(&buffer, "PNG");
                out += QStringLiteral("<img class=\"s\" style=\"%1\" alt=\"\" src=\"data:image/png;base64,%2\"%3>\n")
                           .arg(pos(s.rect), QString::fromLatin1(png.toBase64()), xhtml ? " /" : "");
            }
        }
        for (const auto& t : c.texts) {
            const char* align = t.align & Qt::AlignRight ? "right" : t.align & Qt::AlignHCenter ? "center" : "left";
            // A line height equal to the box height centres a single line of text vertically. The
            // text itself is inserted by the last arg call, so a "%1" inside it can't be mistaken
            // for a placeholder.
            out += QStringLiteral("<div class=\"t\" style=\"%1line-height:%2mm;text-align:%3;font-family:'%4';"
                                  "font-size:%5pt;%6%7\">%8</div>\n")
                       .arg(pos(t.rect))
                       .arg(t.rect.height(), 0, 'f', 2)
                       .arg(align, fontFamily(t.font->family).toHtmlEscaped())
                       .arg(t.font->size)
                       .arg(t.font->bold ? "font-weight:bold;" : "", t.font->italic ? "font-style:italic;" : "")
                       .arg(t.text.toHtmlEscaped());
        }
        out += "</div>\n";
    }
    out += "</body>\n</html>\n";
    return out.toUtf8();
}

// Writes texts only; the collected lines, boxes and pictures have no counterpart here. Each text
// becomes a paragraph in its own frame, positioned from the page's corner, which is why the page
// margins are set to 0.
QByteArray rtf(const Report& report)
{
    // RTF measures in twips, 1440 to the inch: a width of 210 mm gives 210 * 1440 / 25.4 =
    // 11905.5, rounded to 11906.
    auto twips = [](double mm) { return qRound(mm * 1440 / 25.4); };
    auto escape = [](const QString& s) {
        QByteArray out;
        for (const QChar c : s) {
            const ushort u = c.unicode();
            if (u == '\\' || u == '{' || u == '}')
                out += '\\' + QByteArray(1, char(u));
            else if (u == '\n')
                out += "\\line ";
            else if (u < 0x80)
                out += char(u);
            else
                out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
        return out;
    };
    const QSizeF page = report.pageSize();
    QByteArray out = "{\\rtf1\\ansi\\ansicpg950\\deff0{\\fonttbl{\\f0\\fnil\\fcharset136 PMingLiU;}}\n";
    out += QStringLiteral("\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0\n")
               .arg(twips(page.width()))
               .arg(twips(page.height()))
               .toLatin1();
    for (int p = 0; p < report.pageCount(); ++p) {
        // The paragraph settings are reset before the page break so that the break isn't itself
        // part of a frame.
        if (p > 0)
            out += "\\pard\\page\n";
        const Collector c = collect(report, p);
        // Frames placed on the page keep every text where the report put it.
        for (const auto& t : c.texts) {
            const char* q = t.align & Qt::AlignRight ? "\\qr" : t.align & Qt::AlignHCenter ? "\\qc" : "\\ql";
            // The minus sign before the height makes it exact, where a positive value would be a
            // minimum. The font size is in half-points, so 10.5 pt gives 21. The space at the end
            // closes the last control word and isn't part of the text.
            out += QStringLiteral("{\\pard\\pvpg\\phpg\\posx%1\\posy%2\\absw%3\\absh-%4%5\\fs%6%7%8 ")
                       .arg(twips(t.rect.left()))
                       .arg(twips(t.rect.top()))
                       .arg(twips(t.rect.width()))
                       .arg(twips(t.rect.height()))
                       .arg(QLatin1String(q))
                       .arg(qRound(t.font->size * 2))
                       .arg(t.font->bold ? "\\b" : "", t.font->italic ? "\\i" : "")
                       .toLatin1();
            out += escape(t.text) + "\\par}\n";
        }
    }
    out += "}\n";
    return out;
}

// Counts the columns a string takes in a fixed-width font: "合計 12" is 2 + 2 + 1 + 1 + 1 = 7.
int displayWidth(const QString& s)
{
    int w = 0;
    for (const QChar c : s)
        w += c.unicode() >= 0x1100 ? 2 : 1; // CJK characters take two columns
    return w;
}

// Places the texts on a character grid by converting millimetres to columns, with a form feed
// between pages. Only heights that hold text give a line, so vertical gaps in the layout don't
// become blank lines.
QByteArray plainText(const Report& report)
{
    constexpr double mmPerColumn = 2.54; // ten characters to the inch
    QString out;
    for (int p = 0; p < report.pageCount(); ++p) {
        if (p > 0)
            out += '\f';
        const Collector c = collect(report, p);
        std::map<int, std::vector<const Collector::Text*>> lines;
        for (const auto& t : c.texts)
            lines[qRound(t.rect.top() * 2)].push_back(&t);
        for (auto& [y, items] : lines) {
            // The line is built by appending, so its texts must come from left to right whatever
            // order they were drawn in.
            std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->rect.left() < b->rect.left(); });
            QString line;
            int width = 0;
            for (const auto* t : items) {
                QString text = t->text;
                text.replace('\n', ' ');
                int col = qRound(t->rect.left() / mmPerColumn);
                const int room = qRound(t->rect.width() / mmPerColumn);
                // A right-aligned text is moved so that it ends at the box's right edge: a box
                // from 50.8 mm, 25.4 mm wide, gives column 20 and room 10, so "1,234" starts at
                // column 25. A text wider than its room moves left of the box, and the next step
                // limits that.
                if (t->align & Qt::AlignRight)
                    col += room - displayWidth(text);
                else if (t->align & Qt::AlignHCenter)
                    col += (room - displayWidth(text)) / 2;
                // Keeps the start at least one column past the previous text, or at 0 for the
                // first one. This also keeps the padding count below from going negative. With the
                // previous text ending at 27, one meant for 25 starts at 28.
                col = qMax(col, width > 0 ? width + 1 : 0); // column spacing 1
                line += QString(col - width, ' ') + text;
                width = col + displayWidth(text);
            }
            out += line + "\r\n";
        }
    }
    return out.toUtf8();
}

// The header states the number of columns (VECTORS) and rows (TUPLES), and the data follows as one
// BOT block per row. Cells carry no position of their own, so empty ones must be written as "" to
// keep later cells in their columns.
QByteArray dif(const Grid& g)
{
    QByteArray out = "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0," + QByteArray::number(g.columns) +
                     "\r\n\"\"\r\nTUPLES\r\n0," + QByteArray::number(qsizetype(g.rows.size())) +
                     "\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n";
    for (const auto& row : g.rows) {
        out += "-1,0\r\nBOT\r\n";
        for (int c = 0; c < g.columns; ++c) {
            QString v = c < int(row.size()) ? row[size_t(c)] : QString();
            // A quote inside the quoted value is doubled and a line break becomes a space, since
            // each value has to stay on one line.
            v.replace('"', QLatin1String("\"\"")).replace('\n', ' ');
            out += "1,0\r\n\"" + v.toUtf8() + "\"\r\n";
        }
    }
    out += "-1,0\r\nEOD\r\n";
    return out;
}

// Each cell record carries its own row and column, counted from 1, so empty cells can be left out.
QByteArray sylk(const Grid& g)
{
    QByteArray out = "ID;PVellumry\r\n";
    for (size_t r = 0; r < g.rows.size(); ++r)
        for (size_t c = 0; c < g.rows[r].size(); ++c) {
            QString v = g.rows[r][c];
            if (v.isEmpty())
                continue;
            // A semicolon separates the fields of a record and has to be doubled inside a value;
            // quotes delimit the value and are replaced by apostrophes.
            v.replace(';', QLatin1String(";;")).replace('"', '\'').replace('\n', ' ');
            out += "C;Y" + QByteArray::number(qsizetype(r) + 1) + ";X" + QByteArray::number(qsizetype(c) + 1) + ";K\"" +
                   v.toUtf8() + "\"\r\n";
        }
    out += "E\r\n";
    return out;
}

// Builds a sequence of binary records and writes each filled cell as a label, amounts included.
// Rows and columns beyond the sheet size are left out.
QByteArray lotus(const Grid& g)
{
    QByteArray out;
    // Each record is a 16-bit type, a 16-bit body length and the body, with both numbers
    // little-endian whatever the machine's own byte order.
    auto record = [&](quint16 type, const QByteArray& body) {
        char head[4];
        qToLittleEndian<quint16>(type, head);
        qToLittleEndian<quint16>(quint16(body.size()), head + 2);
        out.append(head, 4).append(body);
    };
    auto u16 = [](int v) {
        char b[2];
        qToLittleEndian<quint16>(quint16(v), b);
        return QByteArray(b, 2);
    };
    // Labels are code-page-950 bytes, the code page spreadsheets of this region read.
    QStringEncoder big5("Big5");
    // Qt offers this encoding only where its build or the platform supplies a converter, so it is
    // tested once here; without it the labels are written as UTF-8.
    const bool haveBig5 = big5.isValid();
    const int rows = qMin(int(g.rows.size()), 8192), columns = qMin(g.columns, 256); // the format's sheet size
    record(0x0000, u16(0x0406));
    // Gives the first and last column and row, counted from 0. The lower bound of 0 keeps an empty
    // grid from writing -1, which would turn into 65535.
    record(0x0006, u16(0) + u16(0) + u16(qMax(0, columns - 1)) + u16(qMax(0, rows - 1)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < qMin(columns, int(g.rows[size_t(r)].size())); ++c) {
            const QString& v = g.rows[size_t(r)][size_t(c)];
            if (v.isEmpty())
                continue;
            QByteArray bytes = haveBig5 ? QByteArray(big5.encode(v)) : v.toUtf8();
            bytes = bytes.left(239);
            // The body is one lead byte, the column, the row, an apostrophe, the text and a
            // closing zero. For "AB" that makes 1 + 2 + 2 + 1 + 2 + 1 = 9 bytes.
            record(0x000F, QByteArray(1, char(0xFF)) + u16(c) + u16(r) + '\'' + bytes + '\0');
        }
    record(0x0001, {});
    return out;
}

/// A page text as a cell: amounts and dates as the report shows them become numbers and dates in
/// the same display, so the sheet can calculate; everything else (codes, "40 筆") stays text.
os::SheetCell typedCell(const QString& text)
{
    // Accepts 0, a number with commas at each third digit, or plain digits without a leading zero,
    // each with optional sign and decimals. A code such as "007" or a misgrouped "12,34" doesn't
    // match and stays text.
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9]\\d{0,2}(,\\d{3})+|[1-9]\\d*)(\\.(\\d+))?$"));
    static const QRegularExpression date(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}$"));
    if (const auto m = number.match(text); m.hasMatch()) {
        // The number of decimals shown is carried into the format: "1,234.50" gives the value
        // 1234.5 with "#,##0.00", so the trailing zero still shows. Without a fraction the length
        // is 0.
        const int decimals = int(m.capturedLength(4));
        // Grouped unless a number of four or more digits is shown without separators.
        const bool grouped = m.capturedLength(2) > 0 || m.capturedLength(1) <= 3;
        // A short number such as "12" doesn't reveal whether its column is grouped, so it gets the
        // grouped format; "1234" shows that it isn't and gets "0".
        QString format = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
        if (decimals > 0)
            format += '.' + QString(decimals, '0');
        return {QString(text).remove(',').toDouble(), format};
    }
    if (date.match(text).hasMatch())
        if (const QDate d = QDate::fromString(text, QStringLiteral("yyyy/MM/dd")); d.isValid())
            return {d, QStringLiteral("yyyy/mm/dd")};
    return {text, {}};
}

// The grid's first row becomes the header and stays text; the others are typed cell by cell. The
// callback's row 0 is therefore grid row 1, and an empty grid gives no header and 0 rows.
void xlsx(const Grid& g, const QString& path)
{
    const QStringList header = g.rows.empty() ? QStringList() : QStringList(g.rows[0].begin(), g.rows[0].end());
    os::writeTypedSpreadsheet(path, header, int(g.rows.size()) - (g.rows.empty() ? 0 : 1), [&](int i) {
        std::vector<os::SheetCell> cells;
        for (const QString& text : g.rows[size_t(i) + 1])
            cells.push_back(typedCell(text));
        return cells;
    });
}

// ---- pictures

void writeGif(const QImage& page, const QString& path)
{
    // Dithering is avoided so that text and lines keep plain edges when the colours are reduced to
    // a palette.
    const QImage indexed = page.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QVector<QRgb> table = indexed.colorTable();
    // A GIF colour map must have a power of two as its size, so the palette is padded to the next
    // one: 200 colours need 8 bits and 256 entries.
    int bits = 1;
    while ((1 << bits) < table.size())
        ++bits;
    table.resize(1 << bits);
    int error = 0;
    // The false argument lets an existing file be overwritten.
    GifFileType* gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    if (!gif)
        throw platform::Error(QStringLiteral("無法寫入檔案 %1").arg(path));
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    for (int i = 0; i < table.size(); ++i)
        map->Colors[i] = {GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
    bool ok = EGifPutScreenDesc(gif, indexed.width(), indexed.height(), bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    // The first failed call stops the rows but doesn't throw yet, because the colour map and the
    // GIF handle must still be released below.
    for (int y = 0; ok && y < indexed.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)), indexed.width()) == GIF_OK;
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        throw platform::Error(QStringLiteral("無法寫入檔案 %1").arg(path));
}

} // namespace

// Lists the filters in table order; the position in this list plus one is the index exportReport
// expects.
QStringList exportFilters()
{
    QStringList out;
    for (const Format& f : formats)
        out << QString::fromUtf8(f.filter);
    return out;
}

// Returns the names of the files written: one for a document format, one per page for a picture
// format. An index out of range throws before anything is written.
QStringList exportReport(const Report& report, int index, const QString& fileName)
{
    if (index < 1 || index > exportFormatCount)
        throw platform::Error(QStringLiteral("不明的輸出格式 %1").arg(index));
    const Format& format = formats[index - 1];
    QString path = fileName;
    // An extension is added only if the name has none: "list" with index 7 becomes "list.DIF",
    // while "list.txt" is kept as typed whatever the format.
    if (QFileInfo(path).suffix().isEmpty())
        path += '.' + QLatin1String(format.extension);
    QStringList written{path};
    // Replaces the single name with one per page and calls the writer for each in turn. A report
    // without pages therefore returns an empty list.
    auto perPage = [&](auto&& write) {
        written.clear();
        for (int p = 0; p < report.pageCount(); ++p) {
            written << numbered(path, p);
            write(p, written.back());
        }
    };
    switch (index) {
    case 1:
        writePdf(report, path);
        break;
    case 2:
        writeFile(path, rtf(report));
        break;
    case 3:
    case 4:
        writeFile(path, html(report, index == 4));
        break;
    case 5:
        writeFile(path, plainText(report));
        break;
    case 6:
        xlsx(grid(report), path);
        break;
    case 7:
        writeFile(path, dif(grid(report)));
        break;
    case 8:
        throw platform::Error(
            QStringLiteral("無法輸出 Quattro Pro for Windows (*.wb1) 格式：本系統沒有此格式的寫入程式，"
                           "請改用 Lotus 1-2-3、SYLK 或 Excel 格式。"));
    case 9:
        writeFile(path, lotus(grid(report)));
        break;
    case 10:
        writeFile(path, sylk(grid(report)));
        break;
    case 11:
        perPage([&](int p, const QString& name) {
            if (!renderPage(report, p, 600, QImage::Format_ARGB32).save(name, "BMP"))
                throw platform::Error(QStringLiteral("無法寫入檔案 %1").arg(name));
        });
        break;
    case 12:
        perPage([&](int p, const QString& name) {
            if (!renderPage(report, p, 300).save(name, "JPG", 90))
                throw platform::Error(QStringLiteral("無法寫入檔案 %1").arg(name));
        });
        break;
    case 13:
        perPage([&](int p, const QString& name) { writeFile(name, enhancedMetafile(report, p)); });
        break;
    case 14:
        perPage([&](int p, const QString& name) { writeFile(name, windowsMetafile(report, p)); });
        break;
    case 15:
        perPage([&](int p, const QString& name) { writeGif(renderPage(report, p, 96), name); });
        break;
    }
    return written;
}

QString spreadsheetName(const QString& chosen)
{
    return os::xlsxFileName(chosen);
}

// Maps field names to the headings printed above them, by comparing left edges in the column
// header and detail bands. Only bands on the template's main pipeline, or with none named, take
// part. A field without a heading near enough is left out of the result.
QHash<QString, QString> printedCaptions(const Template& t)
{
    auto mainRows = [&t](const Band& b) { return b.pipeline.isEmpty() || b.pipeline == t.pipeline; };
    // These point into the template's own bands, so the template must stay unchanged while the
    // list is in use.
    std::vector<const Item*> headings;
    for (const Band& b : t.bands)
        if (b.kind == Band::ColumnHeader && mainRows(b))
            for (const Item& i : b.items)
                if (i.kind == Item::Text && !i.text.contains(QLatin1Char('{')))
                    headings.push_back(&i);
    // A caption stands over its field: the heading whose left edge is nearest the field's, within a
    // column's gap.
    QHash<QString, QString> captions;
    for (const Band& b : t.bands) {
        if (b.kind != Band::Detail || !mainRows(b))
            continue;
        for (const Item& i : b.items) {
            // The first place where a field finds a heading decides its caption. A field that
            // found none isn't recorded, so a later occurrence gets another try.
            if (i.kind != Item::Field || i.field.isEmpty() || captions.contains(i.field))
                continue;
            const Item* best = nullptr;
            // For a field at 40.0 with headings at 39.0 and 40.5, both are within 1.5 and the
            // second wins with a distance of 0.5. On a tie the heading found first stays.
            for (const Item* h : headings)
                if (std::abs(h->rect.left() - i.rect.left()) <= 1.5 &&
                    (!best || std::abs(h->rect.left() - i.rect.left()) < std::abs(best->rect.left() - i.rect.left())))
                    best = h;
            if (best)
                captions.insert(i.field, best->text.trimmed());
        }
    }
    return captions;
}

// Writes the packet's rows with one workbook column per chosen field, in the packet's field order
// and not in the order of the printed columns.
void rowsToSpreadsheet(const data::DataPacket& rows, const QString& path, const Template* printed)
{
    const QHash<QString, QString> captions = printed ? printedCaptions(*printed) : QHash<QString, QString>();
    QList<data::WorkbookColumn> columns;
    for (int f = 0; f < rows.fieldCount(); ++f) {
        const QString& name = rows.fields()[f].name;
        // Without captions, either because no template was given or because none of its fields
        // matched a heading, all fields are written under their own names. Otherwise only the
        // captioned fields are written.
        if (captions.isEmpty())
            columns.append({f, name});
        else if (captions.contains(name))
            columns.append({f, captions.value(name)});
    }
    data::writeWorkbook(path, rows, columns);
}

} // namespace vellumry

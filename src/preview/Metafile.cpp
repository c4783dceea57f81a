/*
 * Turns one report page into the bytes of an EMF or a WMF at 96 pixels per inch. Both writers have
 * the report draw into an Items sink, which keeps texts, lines, boxes and pictures in drawing
 * order, then walk that list and append little-endian records to a Bytes buffer. Fonts, pens and
 * brushes are created by one record and named by number in later ones, so the counters must follow
 * the order of the create records. Sizes come last: the EMF writer patches its header, the WMF
 * writer puts its headers before the finished records.
 */
#include "preview/Metafile.h"

#include "preview/Report.h"

#include <QFontMetricsF>
#include <QStringEncoder>
#include <QtEndian>
#include <map>

namespace vellumry {

namespace {

constexpr double dpi = 96;
constexpr double pxPerMm = dpi / 25.4;

// A growing little-endian buffer. Values are cut to the width of the field, so a negative number
// comes out in two's complement: u16(-16) appends F0 FF.
struct Bytes {
    QByteArray b;
    void u8(int v) { b.append(char(v)); }
    void u16(int v)
    {
        char c[2];
        qToLittleEndian<quint16>(quint16(v), c);
        b.append(c, 2);
    }
    void u32(qint64 v)
    {
        char c[4];
        qToLittleEndian<quint32>(quint32(v), c);
        b.append(c, 4);
    }
    void f32(float v)
    {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    // Pads by the buffer's own length. That aligns a record only because its body starts on a
    // multiple of 4, after 8 bytes of type and size.
    void pad4()
    {
        while (b.size() % 4)
            b.append('\0');
    }
};

// Position and size are rounded separately. QRect counts its last pixel as inside: a box 10 mm
// wide at 0 becomes 38 pixels wide, and its right() is 37.
QRect px(const QRectF& mm)
{
    return QRect(qRound(mm.left() * pxPerMm), qRound(mm.top() * pxPerMm), qRound(mm.width() * pxPerMm),
                 qRound(mm.height() * pxPerMm));
}

/// Where a text starts so that it sits in its box as the report aligns it (the metafile draws from
/// the top-left corner of the text).
QPoint textOrigin(const QRect& box, const QFontMetricsF& fm, Qt::Alignment align, const QString& text)
{
    const double w = fm.horizontalAdvance(text), h = fm.height();
    double x = box.left(), y = box.top();
    // Nothing clamps x, so a text wider than its box starts left of it unless left-aligned. In a
    // box from 10 to 109 a text 40 wide starts at 69 when right-aligned and at 40 when centred.
    if (align & Qt::AlignRight)
        x = box.right() - w;
    else if (align & Qt::AlignHCenter)
        x = box.left() + (box.width() - w) / 2;
    if (align & Qt::AlignBottom)
        y = box.bottom() - h;
    else if (align & Qt::AlignVCenter)
        y = box.top() + (box.height() - h) / 2;
    return QPoint(qRound(x), qRound(y));
}

// Red sits in the lowest byte, the reverse of QRgb: red 255, green 128, blue 0 gives 0x000080FF.
quint32 colorRef(const QColor& c)
{
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

/// The page's items in the order the metafile writers walk them.
struct Items : PageSink {
    struct Entry {
        enum { Text, Line, Box, Image } kind;
        QRectF rect;
        // Points at the spec the report passed in, which belongs to its template, so entries must
        // not outlive the report.
        const FontSpec* font = nullptr;
        Qt::Alignment align;
        QString text;
        double width = 0;
        QColor fill;
        QImage image;
    };
    std::vector<Entry> entries;
    // The wrap flag is not kept, so the writers set a wrapped text on one line. Empty texts leave
    // no entry.
    void text(const QRectF& r, const FontSpec& f, Qt::Alignment a, bool, const QString& t) override
    {
        if (!t.isEmpty())
            entries.push_back({Entry::Text, r, &f, a, t, 0, {}, {}});
    }
    void line(const QLineF& l, double w) override
    {
        entries.push_back({Entry::Line, QRectF(l.p1(), l.p2()), nullptr, {}, {}, w, {}, {}});
    }
    void box(const QRectF& r, double w, const QColor& f) override
    {
        entries.push_back({Entry::Box, r, nullptr, {}, {}, w, f, {}});
    }
    void image(const QRectF& r, const QImage& i) override
    {
        entries.push_back({Entry::Image, r, nullptr, {}, {}, 0, {}, i});
    }
};

/// A picture as a device-independent bitmap (info header and 24-bit rows, bottom row first),
/// scaled to the pixels it covers so the file carries no more than it shows.
QByteArray deviceIndependentBitmap(const QImage& image, const QSize& size)
{
    const QImage rgb = image.scaled(size.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB888);
    // Bitmap rows must fill whole groups of 4 bytes: 5 pixels take 15 bytes, so the stride is 16
    // and one zero byte follows.
    const int stride = (rgb.width() * 3 + 3) / 4 * 4;
    Bytes b;
    b.u32(40);
    b.u32(rgb.width());
    b.u32(rgb.height());
    b.u16(1);
    b.u16(24);
    b.u32(0);
    b.u32(stride * rgb.height());
    b.u32(qRound(dpi / 0.0254));
    b.u32(qRound(dpi / 0.0254));
    b.u32(0);
    b.u32(0);
    // The positive height written above tells readers that rows run from the bottom up; the other
    // direction would turn the picture upside down.
    for (int y = rgb.height() - 1; y >= 0; --y) {
        const uchar* line = rgb.constScanLine(y);
        const qsizetype start = b.b.size();
        for (int x = 0; x < rgb.width(); ++x) {
            // Bitmaps store blue, green, red, while Format_RGB888 holds red first.
            b.u8(line[3 * x + 2]);
            b.u8(line[3 * x + 1]);
            b.u8(line[3 * x]);
        }
        b.b.append(QByteArray(stride - (b.b.size() - start), '\0'));
    }
    return b.b;
}
constexpr quint32 sourceCopy = 0x00CC0020;

} // namespace

QByteArray enhancedMetafile(const Report& report, int page)
{
    Items items;
    report.drawPage(page, items);
    const QSizeF mm = report.pageSize();
    const QSize size(qRound(mm.width() * pxPerMm), qRound(mm.height() * pxPerMm));

    Bytes out;
    // Handle 0 is reserved in an EMF, so new objects start at 1 and the final value is also the
    // header's handle count.
    int records = 0, handles = 1;
    // The stated size includes the type and size fields, hence the 8. It must be a multiple of 4,
    // so bodies with text or bitmap bytes are padded before they come here.
    auto record = [&](int type, const Bytes& body) {
        out.u32(type);
        out.u32(8 + body.b.size());
        out.b.append(body.b);
        ++records;
    };
    // Header: bounds in pixels, frame in hundredths of a millimetre, a 96-dpi reference device.
    {
        Bytes h;
        // An A4 page of 210 by 297 mm is 794 by 1123 pixels: bounds 0, 0, 793, 1122, as the last
        // pixel is included, and a frame of 21000 by 29700.
        for (int v : {0, 0, size.width() - 1, size.height() - 1})
            h.u32(v);
        for (int v : {0, 0, qRound(mm.width() * 100), qRound(mm.height() * 100)})
            h.u32(v);
        h.u32(0x464D4520); // " EMF"
        h.u32(0x10000);
        h.u32(0); // file size, patched below
        h.u32(0); // record count, patched below
        h.u16(0); // handle count, patched below
        h.u16(0);
        h.u32(0); // no description
        h.u32(0);
        h.u32(0); // no palette
        h.u32(size.width());
        h.u32(size.height());
        h.u32(qRound(mm.width()));
        h.u32(qRound(mm.height()));
        h.u32(0); // no pixel format
        h.u32(0);
        h.u32(0);
        h.u32(qRound(mm.width() * 1000));
        h.u32(qRound(mm.height() * 1000));
        record(1, h);
    }
    record(18, [] {
        Bytes b;
        b.u32(1); // transparent text background
        return b;
    }());
    record(22, [] {
        Bytes b;
        b.u32(0); // text aligned by its top-left corner
        return b;
    }());

    std::vector<std::pair<const FontSpec*, int>> fonts;
    // Returns the handle of an equal font or writes a create record for a new one. Specs are
    // compared by value, so items with the same font share a handle.
    auto fontHandle = [&](const FontSpec& spec) {
        for (const auto& [f, h] : fonts)
            if (*f == spec)
                return h;
        const int handle = handles++;
        Bytes b;
        b.u32(handle);
        b.u32(-qRound(spec.size * dpi / 72)); // negative: character height
        b.u32(0);
        b.u32(0);
        b.u32(0);
        b.u32(spec.bold ? 700 : 400);
        b.u8(spec.italic);
        b.u8(0);
        b.u8(0);
        b.u8(136); // Chinese (Big5) character set
        b.u8(0);
        b.u8(0);
        b.u8(0);
        b.u8(0);
        const QString face = fontFamily(spec.family).left(31);
        for (int i = 0; i < 32; ++i)
            b.u16(i < face.size() ? face[i].unicode() : 0);
        record(82, b);
        fonts.push_back({&spec, handle});
        return handle;
    };
    auto select = [&](quint32 handle) {
        Bytes b;
        b.u32(handle);
        record(37, b);
    };
    std::map<int, int> pens; // width in pixels -> handle
    // Selects a black pen, made once per width in whole pixels. 0.1 mm rounds to 0 and is raised
    // to 1, so it shares its pen with 0.3 mm.
    auto pen = [&](double widthMm) {
        const int w = qMax(1, qRound(widthMm * pxPerMm));
        auto it = pens.find(w);
        if (it == pens.end()) {
            Bytes b;
            b.u32(handles);
            b.u32(0); // solid
            b.u32(w);
            b.u32(0);
            b.u32(0); // black
            record(38, b);
            it = pens.emplace(w, handles++).first;
        }
        select(quint32(it->second));
    };

    for (const auto& e : items.entries) {
        const QRect r = px(e.rect);
        if (e.kind == Items::Entry::Text) {
            const QFont font = resolveFont(*e.font, pxPerMm);
            const QFontMetricsF fm(font);
            select(quint32(fontHandle(*e.font)));
            const QString text = QString(e.text).replace('\n', ' ');
            const QPoint at = textOrigin(r, fm, e.align, text);
            Bytes b;
            for (int v : {r.left(), r.top(), r.right(), r.bottom()})
                b.u32(v);
            b.u32(1); // compatible graphics mode
            b.f32(0);
            b.f32(0);
            b.u32(at.x());
            b.u32(at.y());
            b.u32(text.size());
            // Bytes before the string: 8 for type and size, 16 for the bounds, 12 for the mode and
            // two scales, 40 for the text fields. Three characters take 6 bytes, padded to 8, so
            // the spacing starts at 76 + 8 = 84. The padding after the string must agree with
            // this.
            const int stringOffset = 8 + 16 + 12 + 40;
            const int stringBytes = int((text.size() * 2 + 3) / 4 * 4);
            b.u32(stringOffset);
            b.u32(0); // no options, no clipping
            for (int v : {r.left(), r.top(), r.right(), r.bottom()})
                b.u32(v);
            b.u32(stringOffset + stringBytes);
            for (const QChar c : text)
                b.u16(c.unicode());
            b.pad4();
            for (const QChar c : text)
                b.u32(qRound(fm.horizontalAdvance(c)));
            record(84, b);
        } else if (e.kind == Items::Entry::Image) {
            const QByteArray bits = deviceIndependentBitmap(e.image, r.size());
            const QSize src(qMax(1, r.width()), qMax(1, r.height()));
            Bytes b;
            for (int v : {r.left(), r.top(), r.right(), r.bottom()})
                b.u32(v);
            for (int v : {r.left(), r.top(), 0, 0, src.width(), src.height()})
                b.u32(v);
            const int header = 8 + 72;
            b.u32(header); // the info header follows the record's fields
            b.u32(40);
            b.u32(header + 40); // then the rows
            b.u32(bits.size() - 40);
            b.u32(0); // colours as RGB values
            b.u32(sourceCopy);
            b.u32(src.width());
            b.u32(src.height());
            b.b.append(bits);
            b.pad4();
            record(81, b);
        } else if (e.kind == Items::Entry::Line) {
            pen(e.width);
            Bytes m, l;
            m.u32(r.left());
            m.u32(r.top());
            // Taken from the millimetre rectangle, not from r, whose right() and bottom() lie one
            // pixel short and would move the end point.
            l.u32(qRound(e.rect.right() * pxPerMm));
            l.u32(qRound(e.rect.bottom() * pxPerMm));
            record(27, m);
            record(54, l);
        } else {
            pen(e.width);
            if (e.fill.isValid()) {
                Bytes b;
                b.u32(handles);
                b.u32(0);
                b.u32(colorRef(e.fill));
                b.u32(0);
                record(39, b);
                select(quint32(handles++));
            } else {
                // A box is filled with whatever brush is current, so without this one it would
                // take the colour of the last filled box.
                select(0x80000005); // the stock hollow brush
            }
            Bytes b;
            for (int v : {r.left(), r.top(), r.right(), r.bottom()})
                b.u32(v);
            record(43, b);
        }
    }
    record(14, [] {
        // No palette entries. The last field repeats the record's size, 8 + 12 = 20, so that a
        // reader can find this record from the end of the file.
        Bytes b;
        b.u32(0);
        b.u32(16);
        b.u32(20);
        return b;
    }());
    // The header is the first record, so its fields have fixed offsets: 8 for type and size, 16
    // for bounds, 16 for frame and 8 for signature and version put the file size at 48. Patched
    // last, when nothing more is appended.
    qToLittleEndian<quint32>(quint32(out.b.size()), out.b.data() + 48);
    qToLittleEndian<quint32>(quint32(records), out.b.data() + 52);
    qToLittleEndian<quint16>(quint16(handles), out.b.data() + 56);
    return out.b;
}

QByteArray windowsMetafile(const Report& report, int page)
{
    Items items;
    report.drawPage(page, items);
    const QSizeF mm = report.pageSize();
    const QSize size(qRound(mm.width() * pxPerMm), qRound(mm.height() * pxPerMm));
    QStringEncoder big5("Big5");

    Bytes body;
    int maxRecord = 0, objects = 0;
    // Sizes count 16-bit words, 3 of them for the size and function fields, so parameters must
    // come as an even number of bytes. The file header needs the largest size.
    auto record = [&](int function, const Bytes& params) {
        const int words = 3 + int(params.b.size() / 2);
        body.u32(words);
        body.u16(function);
        body.b.append(params.b);
        maxRecord = qMax(maxRecord, words);
    };
    // Parameters are listed as they are stored, in the reverse order of the drawing call: height
    // before width, y before x.
    auto params = [](std::initializer_list<int> words) {
        Bytes b;
        for (int w : words)
            b.u16(w);
        return b;
    };
    record(0x020B, params({0, 0}));                        // window origin
    record(0x020C, params({size.height(), size.width()})); // window extent
    record(0x0102, params({1}));                           // transparent text background
    record(0x012E, params({0}));                           // text from its top-left corner
    // Object slots: 0 the pen, 1 the hollow brush; fonts and fills after them, each made once.
    record(0x02FA, params({0, 1, 0, 0, 0}));
    record(0x02FC, params({1, 0, 0, 0}));
    // A WMF does not number its objects: a reader puts a new one in the lowest free slot. Nothing
    // is deleted here, so slots follow the order of creation and this counter predicts them.
    objects = 2;
    record(0x012D, params({0}));
    record(0x012D, params({1}));
    std::vector<std::pair<const FontSpec*, int>> fonts;
    std::map<QRgb, int> brushes;

    for (const auto& e : items.entries) {
        const QRect r = px(e.rect);
        if (e.kind == Items::Entry::Text) {
            int slot = -1;
            for (const auto& [f, s] : fonts)
                if (*f == *e.font)
                    slot = s;
            if (slot < 0) {
                Bytes b;
                b.u16(-qRound(e.font->size * dpi / 72));
                b.u16(0);
                b.u16(0);
                b.u16(0);
                b.u16(e.font->bold ? 700 : 400);
                b.u8(e.font->italic);
                b.u8(0);
                b.u8(0);
                b.u8(136);
                b.u8(0);
                b.u8(0);
                b.u8(0);
                b.u8(0);
                QByteArray face = big5.isValid() ? QByteArray(big5.encode(fontFamily(e.font->family)))
                                                 : fontFamily(e.font->family).toLatin1();
                face = face.left(31);
                face.append('\0');
                if (face.size() % 2)
                    face.append('\0');
                b.b.append(face);
                record(0x02FB, b);
                slot = objects++;
                fonts.push_back({e.font, slot});
            }
            record(0x012D, params({slot}));
            const QString text = QString(e.text).replace('\n', ' ');
            const QPoint at = textOrigin(r, QFontMetricsF(resolveFont(*e.font, pxPerMm)), e.align, text);
            QByteArray bytes = big5.isValid() ? QByteArray(big5.encode(text)) : text.toLatin1();
            // The byte count is taken before the padding: a text of 3 bytes states 3 and stores 4.
            Bytes b = params({at.y(), at.x(), int(bytes.size()), 0});
            if (bytes.size() % 2)
                bytes.append('\0');
            b.b.append(bytes);
            record(0x0A32, b);
        } else if (e.kind == Items::Entry::Image) {
            const QSize src(qMax(1, r.width()), qMax(1, r.height()));
            Bytes b = params({int(sourceCopy & 0xFFFF), int(sourceCopy >> 16), 0, src.height(), src.width(), 0, 0,
                              src.height(), src.width(), r.top(), r.left()});
            b.b.append(deviceIndependentBitmap(e.image, r.size()));
            record(0x0F43, b);
        } else if (e.kind == Items::Entry::Line) {
            record(0x0214, params({r.top(), r.left()}));
            record(0x0213, params({qRound(e.rect.bottom() * pxPerMm), qRound(e.rect.right() * pxPerMm)}));
        } else {
            if (e.fill.isValid()) {
                auto it = brushes.find(e.fill.rgb());
                if (it == brushes.end()) {
                    const quint32 c = colorRef(e.fill);
                    record(0x02FC, params({0, int(c & 0xFFFF), int(c >> 16), 0}));
                    it = brushes.emplace(e.fill.rgb(), objects++).first;
                }
                record(0x012D, params({it->second}));
            }
            record(0x041B, params({r.bottom(), r.right(), r.top(), r.left()}));
            // Back to the hollow brush, so that a later box without a fill is not painted in this
            // colour.
            if (e.fill.isValid())
                record(0x012D, params({1}));
        }
    }
    record(0x0000, {});

    Bytes out;
    // Placeable header: a bounding box in 96 units to the inch and its checksum.
    out.u32(0x9AC6CDD7);
    out.u16(0);
    out.u16(0);
    out.u16(0);
    out.u16(size.width());
    out.u16(size.height());
    out.u16(int(dpi));
    out.u32(0);
    quint16 sum = 0;
    // XOR of the ten words written so far; the checksum must be worked out once they are complete
    // and does not cover what follows.
    for (int i = 0; i < 20; i += 2)
        sum ^= qFromLittleEndian<quint16>(out.b.constData() + i);
    out.u16(sum);
    out.u16(1);
    out.u16(9);
    out.u16(0x0300);
    // In words, counting this 9-word header and the records but not the 22-byte placeable header
    // in front.
    out.u32(9 + body.b.size() / 2);
    out.u16(objects);
    out.u32(maxRecord);
    out.u16(0);
    out.b.append(body.b);
    return out.b;
}

} // namespace vellumry

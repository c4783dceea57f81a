/*
 * Lays out a template's bands over the rows of its pipelines and draws the pages through a
 * PageSink. The constructor compiles texts and fields into segments with resolved column and slot
 * numbers. Layout then places bands from top to bottom and, for bands with totals, stores a
 * snapshot of the running totals; those that stand before their rows are filled in later. Rows may
 * arrive in portions: beginLayout(), layoutArrived() after a portion, then finishLayout().
 * drawPage() joins the segments of a placed item into its text and hands it to the sink.
 */
#include "preview/Report.h"

#include "platform/Errors.h"
#include "preview/Barcode.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

namespace vellumry {

int Pipelines::indexOf(const QString& name)
{
    if (name == QLatin1String("DBPipeline1"))
        return 0;
    if (name == QLatin1String("DBPipeline2"))
        return 1;
    if (name == QLatin1String("DBPipeline3"))
        return 2;
    return -1;
}

// ---- drawing on a painter

QString fontFamily(const QString& family)
{
    static const QStringList installed = QFontDatabase::families();
    if (installed.contains(family))
        return family;
    static const QStringList serifNames = {"新細明體", "細明體",           "PMingLiU", "MingLiU",        "標楷體",
                                           "DFKai-SB", "Adobe 楷体 Std R", "KaiTi",    "Times New Roman"};
    // Names handed to Qt come from Qt's own list: Qt keeps them in its font cache, which outlives
    // this library, and a literal's text would leave with the library when the host unloads it.
    const qsizetype serif = installed.indexOf(QLatin1String("Noto Serif CJK TC"));
    const qsizetype sans = installed.indexOf(QLatin1String("Noto Sans CJK TC"));
    if (serifNames.contains(family) && serif >= 0)
        return installed.at(serif);
    // A missing serif font falls through to the sans one; if that is missing too, the name goes
    // back unchanged for Qt to match.
    return sans >= 0 ? installed.at(sans) : family;
}

QFont resolveFont(const FontSpec& spec, double pixelsPerMm)
{
    QFont f(fontFamily(spec.family));
    // Points to pixels by way of millimetres: 12 points are 4.23 mm, which at 96 pixels per inch
    // gives 16. Qt rejects a pixel size of 0, hence the minimum.
    f.setPixelSize(qMax(1, qRound(spec.size * 25.4 / 72.0 * pixelsPerMm)));
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    // Shaping a run that mixes CJK with Latin substitutes variant glyphs that no character maps to,
    // so a PDF's text layer would drop them; these scripts read the same without it.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

PainterSink::PainterSink(QPainter& painter, double pixelsPerMm, QPointF origin)
    : m_painter(painter), m_scale(pixelsPerMm), m_origin(origin)
{
    // Black is the pen between calls. Text is drawn with the current pen, so line() and box() must
    // put it back; after a box without an outline, texts would otherwise not show.
    m_painter.setPen(Qt::black);
}

QRectF PainterSink::map(const QRectF& r) const
{
    return QRectF(m_origin.x() + r.x() * m_scale, m_origin.y() + r.y() * m_scale, r.width() * m_scale,
                  r.height() * m_scale);
}

void PainterSink::text(const QRectF& rect, const FontSpec& font, Qt::Alignment align, bool wrap, const QString& text)
{
    if (text.isEmpty())
        return;
    // Comparing addresses spares the search while one spec stays in use; equal specs at other
    // addresses share an entry in m_fonts. This relies on a spec keeping its address and value
    // while the sink lives, and on nothing else setting the painter's font.
    if (m_lastSpec != &font) {
        auto it = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const auto& f) { return f.first == font; });
        if (it == m_fonts.end())
            it = m_fonts.insert(m_fonts.end(), {font, resolveFont(font, m_scale)});
        m_painter.setFont(it->second);
        m_lastSpec = &font;
    }
    const QRectF place = map(rect);
    // A figure cut at its left edge reads as a smaller number: one too wide for its place is drawn
    // smaller instead. Words are still cut, which leaves what is shown true.
    static const QRegularExpression figure(QStringLiteral("^[\\s$%+\\-.,()0-9]*[0-9][\\s$%+\\-.,()0-9]*$"));
    if (!wrap && place.width() > 0 && figure.match(text).hasMatch()) {
        const double wide = m_painter.fontMetrics().horizontalAdvance(text);
        if (wide > place.width()) {
            m_painter.save();
            QFont smaller = m_painter.font();
            // Scaled by the ratio of the widths and cut to a whole pixel: size 20 with 80 pixels
            // of text in a place of 50 gives 12. restore() brings back the font that m_lastSpec
            // stands for.
            smaller.setPixelSize(qMax(1, int(smaller.pixelSize() * place.width() / wide)));
            m_painter.setFont(smaller);
            m_painter.drawText(place, int(align) | Qt::TextSingleLine, text);
            m_painter.restore();
            return;
        }
    }
    m_painter.drawText(place, int(align) | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine), text);
}

void PainterSink::line(const QLineF& line, double width)
{
    m_painter.setPen(QPen(Qt::black, qMax(0.5, width * m_scale)));
    m_painter.drawLine(QLineF(m_origin + line.p1() * m_scale, m_origin + line.p2() * m_scale));
    m_painter.setPen(Qt::black);
}

void PainterSink::box(const QRectF& rect, double width, const QColor& fill)
{
    // A width of 0 means no outline, as the bars of a barcode need; a positive one is drawn at
    // least half a pixel wide.
    m_painter.setPen(width > 0 ? QPen(Qt::black, qMax(0.5, width * m_scale)) : QPen(Qt::NoPen));
    m_painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    m_painter.drawRect(map(rect));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.setPen(Qt::black);
}

void PainterSink::image(const QRectF& rect, const QImage& image)
{
    m_painter.drawImage(map(rect), image);
}

// Returns false for a kind that is neither line nor box, which tells drawPage() to treat the item
// as text.
bool drawShape(const Item& item, const QRectF& rect, PageSink& sink)
{
    if (item.kind == Item::Line)
        sink.line(QLineF(rect.topLeft(), rect.bottomRight()), item.penWidth);
    else if (item.kind == Item::Box)
        sink.box(rect, item.penWidth, item.fill);
    else
        return false;
    return true;
}

void drawBarcode(const QString& value, const QRectF& rect, PageSink& sink)
{
    const std::vector<bool> modules = barcodeModules(value.trimmed());
    if (modules.empty())
        return;
    // The bars fill the item's width with the quiet zones a reader needs on both sides.
    const double module = rect.width() / double(modules.size() + 2 * kBarcodeQuietModules);
    double x = rect.left() + kBarcodeQuietModules * module;
    // Equal neighbours are joined into one box, so a wide bar has no seams: modules 1, 1, 0, 1
    // give a bar two wide, a gap and a bar one wide.
    for (size_t i = 0; i < modules.size();) {
        size_t run = i;
        while (run < modules.size() && modules[run] == modules[i])
            ++run;
        if (modules[i])
            sink.box(QRectF(x, rect.top(), double(run - i) * module, rect.height()), 0, Qt::black);
        x += double(run - i) * module;
        i = run;
    }
}

// ---- compiled template

struct Report::Segment {
    // The kind decides which members count: literal for Literal, pipe and field for Field, slot
    // for Slot. A field of -1 belongs to a packet without columns and prints nothing.
    enum Kind { Literal, Field, Slot, PageNo, Pages, Date, Time, DateTime } kind = Literal;
    QString literal;
    int pipe = 0, field = -1, slot = -1;
};

struct Report::CompiledItem {
    // Points into m_template, as CompiledBand::band does, so the template's bands and items must
    // stay in place once compile() has run.
    const Item* item = nullptr;
    std::vector<Segment> segments;
    DisplayFormat format;
    QImage image;
};

struct Report::CompiledBand {
    const Band* band = nullptr;
    int pipe = 0;
    // 0 is the outermost group; -1 marks a band that belongs to no group.
    int groupLevel = -1;
    int groupField = -1;
    bool hasSlots = false;
    std::vector<CompiledItem> items;
};

// The time is taken once, so pages drawn later show the same date and time. compile() runs after
// the template has been moved into place, because the compiled bands keep pointers into it.
Report::Report(Template t, Pipelines data)
    : m_template(std::move(t)), m_data(std::move(data)), m_printedAt(QDateTime::currentDateTime())
{
    compile();
}

QSizeF Report::pageSize() const
{
    return {m_template.page.pageWidth(), m_template.page.pageHeight()};
}

int Report::bandOf(Band::Kind kind) const
{
    for (size_t i = 0; i < m_bands.size(); ++i)
        if (m_bands[i].band->kind == kind)
            return int(i);
    return -1;
}

// Names are resolved once, so a wrong field, system value or picture is reported when the report
// is built. Slots from all bands go into one list; a slot's index there is also its place in the
// running totals and in a snapshot.
void Report::compile()
{
    const QString source = m_template.name.isEmpty() ? QStringLiteral("報表樣板") : m_template.name;
    const int main = Pipelines::indexOf(m_template.pipeline);
    const QStringList groups = m_template.groups();
    std::vector<Report::Slot> slotList;

    auto fieldIndex = [&](int pipe, const QString& name) {
        const data::DataPacket& p = m_data.packets[size_t(pipe)];
        const int f = p.indexOf(name);
        // A pipeline without data (an absent third packet) shows blanks rather than failing.
        if (f < 0 && p.fieldCount() > 0)
            throw platform::Error(QStringLiteral("%1：DBPipeline%2 沒有欄位 %3").arg(source).arg(pipe + 1).arg(name));
        return f;
    };
    auto fieldSegment = [&](const QString& ref, int bandPipe) {
        Segment s;
        s.kind = Segment::Field;
        s.pipe = bandPipe;
        QString name = ref;
        const int dot = int(ref.indexOf('.'));
        // A prefix counts if it names a pipeline: DBPipeline2.qty reads qty from the second
        // packet, while a.b is looked up whole in the band's own pipeline.
        if (dot > 0 && Pipelines::indexOf(ref.left(dot)) >= 0) {
            s.pipe = Pipelines::indexOf(ref.left(dot));
            name = ref.mid(dot + 1);
        }
        s.field = fieldIndex(s.pipe, name);
        return s;
    };
    // In a text these names win over fields: {page} is the page number, and a column called page
    // needs its pipeline in front, as in {DBPipeline1.page}.
    auto system = [](const QString& name) {
        Segment s;
        if (name == "page")
            s.kind = Segment::PageNo;
        else if (name == "pages")
            s.kind = Segment::Pages;
        else if (name == "date")
            s.kind = Segment::Date;
        else if (name == "time")
            s.kind = Segment::Time;
        else if (name == "datetime")
            s.kind = Segment::DateTime;
        else
            return std::optional<Segment>();
        return std::optional<Segment>(s);
    };
    // Splits a text into literals and references. "No. {no}: {{x}}" gives the literal "No. ", the
    // field no and the literal ": {x}", as a doubled brace stands for one. An opening brace that
    // is not closed stays as it is.
    auto textSegments = [&](const QString& text, int bandPipe) {
        std::vector<Segment> out;
        QString literal;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
                literal += c;
                ++i;
                continue;
            }
            const int close = c == '{' ? int(text.indexOf('}', i)) : -1;
            if (close < 0) {
                literal += c;
                continue;
            }
            if (!literal.isEmpty())
                out.push_back({Segment::Literal, literal});
            literal.clear();
            const QString ref = text.mid(i + 1, close - i - 1).trimmed();
            if (const auto s = system(ref))
                out.push_back(*s);
            else
                out.push_back(fieldSegment(ref, bandPipe));
            i = close;
        }
        if (!literal.isEmpty())
            out.push_back({Segment::Literal, literal});
        return out;
    };

    for (const Band& band : m_template.bands) {
        CompiledBand cb;
        cb.band = &band;
        const bool ownPipe = band.kind == Band::Detail || band.kind == Band::ColumnHeader || band.kind == Band::Summary;
        cb.pipe = ownPipe && !band.pipeline.isEmpty() ? Pipelines::indexOf(band.pipeline) : main;
        if (band.kind == Band::GroupHeader || band.kind == Band::GroupFooter) {
            cb.groupLevel = int(groups.indexOf(band.group));
            cb.groupField = fieldIndex(main, band.group);
        }
        // When a total is cleared: -2 means not at all, -1 at a new page, 0 and up when the group
        // of that level or one outside it closes.
        int reset = -2;
        switch (band.kind) {
        case Band::GroupHeader:
        case Band::GroupFooter:
            reset = cb.groupLevel;
            break;
        case Band::PageHeader:
        case Band::PageFooter:
            reset = -1;
            break;
        case Band::Detail:
            // Totals in a main detail band run within the innermost group, level 1 when there are
            // two. Without groups, or for another pipeline, which the groups do not divide, they
            // run on to the end.
            reset = groups.isEmpty() || cb.pipe != main ? -2 : int(groups.size()) - 1;
            break;
        default:
            break;
        }
        for (const Item& item : band.items) {
            CompiledItem ci;
            ci.item = &item;
            ci.format = DisplayFormat(item.format);
            switch (item.kind) {
            case Item::Text:
                ci.segments = textSegments(item.text, cb.pipe);
                break;
            case Item::Field:
            case Item::Barcode:
                ci.segments.push_back(
                    fieldSegment(item.pipeline.isEmpty() ? item.field : item.pipeline + '.' + item.field, cb.pipe));
                break;
            case Item::Sum:
            case Item::Count: {
                Report::Slot slot;
                slot.count = item.kind == Item::Count;
                slot.pipe = item.pipeline.isEmpty() ? cb.pipe : Pipelines::indexOf(item.pipeline);
                if (!slot.count)
                    slot.field = fieldIndex(slot.pipe, item.field);
                slot.reset = band.kind == Band::Detail && item.scope == "report" ? -2 : reset;
                Segment s;
                s.kind = Segment::Slot;
                s.slot = int(slotList.size());
                slotList.push_back(slot);
                ci.segments.push_back(s);
                cb.hasSlots = true;
                break;
            }
            case Item::System:
                if (item.text == "pageOfPages")
                    ci.segments = textSegments(QStringLiteral("第 {page} 頁，共 {pages} 頁"), cb.pipe);
                else if (const auto s = system(item.text))
                    ci.segments.push_back(*s);
                else
                    throw platform::Error(QStringLiteral("%1：不明的系統值 %2").arg(source, item.text));
                break;
            case Item::Image: {
                if (!item.imageData.isEmpty()) {
                    ci.image.loadFromData(item.imageData);
                } else if (!item.file.isEmpty()) {
                    const QString base = QDir::cleanPath(m_template.folder);
                    // cleanPath() folds ".." before the comparison: folder /t/a with ../b/x.png
                    // becomes /t/b/x.png, which lacks the prefix. The slash added to the base
                    // keeps /t/ab from passing for /t/a.
                    const QString path = QDir::cleanPath(base + '/' + item.file);
                    // Pictures come from the template's own folder, never from elsewhere on the disk.
                    if (QFileInfo(item.file).isAbsolute() || !path.startsWith(base + '/'))
                        throw platform::Error(QStringLiteral("%1：圖片不在樣板資料夾內 %2").arg(source, item.file));
                    ci.image.load(path);
                }
                if (ci.image.isNull())
                    throw platform::Error(QStringLiteral("%1：無法讀取圖片 %2").arg(source, item.file));
                break;
            }
            default:
                break;
            }
            cb.items.push_back(std::move(ci));
        }
        m_bands.push_back(std::move(cb));
    }
    m_slotCount = int(slotList.size());
    m_slotsStore = std::move(slotList);
}

// ---- layout

class Layout {
  public:
    // Writes straight into the report's placed bands, pages and snapshots through a reference, so
    // it must not outlive the report. Call start() once, feed() as often as rows come, then
    // finish().
    explicit Layout(Report& r) : m_r(r), m_page(r.m_template.page) {}

    /// Everything before the first main row: the first page begun.
    void start()
    {
        Report& r = m_r;
        r.m_placed.clear();
        r.m_pages.clear();
        r.m_snapshots.clear();
        const size_t slotCount = r.m_slotsStore.size();
        m_acc.assign(slotCount, 0.0);
        m_main = Pipelines::indexOf(r.m_template.pipeline);
        m_groupCount = int(r.m_template.groups().size());
        m_headers.assign(size_t(m_groupCount), -1);
        m_footers.assign(size_t(m_groupCount), -1);
        for (size_t i = 0; i < r.m_bands.size(); ++i) {
            const auto& b = r.m_bands[i];
            if (b.band->kind == Band::GroupHeader && m_headers[size_t(b.groupLevel)] < 0)
                m_headers[size_t(b.groupLevel)] = int(i);
            if (b.band->kind == Band::GroupFooter && m_footers[size_t(b.groupLevel)] < 0)
                m_footers[size_t(b.groupLevel)] = int(i);
        }
        m_groupFields.assign(size_t(m_groupCount), -1);
        for (const auto& b : r.m_bands)
            if (b.groupLevel >= 0)
                m_groupFields[size_t(b.groupLevel)] = b.groupField;
        m_headerSnap.assign(size_t(m_groupCount), -1);
        const int pageFooter = r.bandOf(Band::PageFooter);
        // The lowest point body bands may reach: a page of 297 mm with a bottom margin of 10 and a
        // footer of 8 gives 279. The footer is placed last, so its room is kept free from the
        // start.
        m_limit =
            m_page.pageHeight() - m_page.bottom - (pageFooter >= 0 ? r.m_bands[size_t(pageFooter)].band->height : 0);
        for (size_t i = 0; i < r.m_bands.size(); ++i)
            if (r.m_bands[i].band->kind == Band::ColumnHeader && r.m_bands[i].hasSlots)
                m_columnHeaderFinal = true;

        m_setPipe = m_main;
        beginPage(0);

        m_details.clear();
        for (size_t i = 0; i < r.m_bands.size(); ++i)
            if (r.m_bands[i].band->kind == Band::Detail)
                m_details.push_back(int(i));
        m_mainDetail = -1;
        // One detail band serves the main rows, the first in template order; finish() passes over
        // further ones of that pipeline.
        for (int d : m_details)
            if (r.m_bands[size_t(d)].pipe == m_main) {
                m_mainDetail = d;
                break;
            }
        m_next = 0;
    }

    /// Places the main rows that came since the last call.
    void feed()
    {
        Report& r = m_r;
        const data::DataPacket& rows = r.m_data.packets[size_t(m_main)];
        for (int row = m_next; row < rows.rowCount(); ++row) {
            m_row = row;
            // The outermost level whose value differs from the previous row, with m_groupCount for
            // none. For regions divided into cities, a new city gives 1 and a new region 0, which
            // restarts the city too. Since row - 1 is read, rows already placed must stay in the
            // packet.
            int changed = m_groupCount;
            if (row == 0)
                changed = 0;
            else
                for (int g = 0; g < m_groupCount; ++g)
                    if (m_groupFields[size_t(g)] >= 0 &&
                        rows.value(row, m_groupFields[size_t(g)]) != rows.value(row - 1, m_groupFields[size_t(g)])) {
                        changed = g;
                        break;
                    }
            // Groups close from the inside out, with the row before this one, so that footers show
            // the values of the group that ends.
            if (row > 0)
                for (int g = m_groupCount - 1; g >= changed; --g)
                    closeGroup(g, m_footers[size_t(g)], row - 1);
            if (changed < m_groupCount) {
                // Keep a group's headers with its first row.
                double need = m_mainDetail >= 0 ? r.m_bands[size_t(m_mainDetail)].band->height : 0;
                for (int g = changed; g < m_groupCount; ++g)
                    if (m_headers[size_t(g)] >= 0)
                        need += r.m_bands[size_t(m_headers[size_t(g)])].band->height;
                bool newPage = false;
                for (int g = changed; g < m_groupCount; ++g)
                    newPage |= m_headers[size_t(g)] >= 0 && r.m_bands[size_t(m_headers[size_t(g)])].band->newPage;
                // With m_y at 250, headers of 10 and 8 and a detail band of 6 reach 274, so a
                // limit of 270 starts a new page. With nothing yet below the column headers, a
                // break would only leave an empty page.
                if ((m_y + need > m_limit || (newPage && row > 0)) && m_y > m_bodyTop) {
                    endPage();
                    beginPage(row);
                }
                for (int g = changed; g < m_groupCount; ++g)
                    if (m_headers[size_t(g)] >= 0)
                        m_headerSnap[size_t(g)] = place(m_headers[size_t(g)], row);
            }
            // Comes after the old group has been closed and its totals cleared, and before the
            // detail band, whose running totals must include this row.
            accumulate(m_main, row);
            if (m_mainDetail >= 0)
                place(m_mainDetail, row);
        }
        m_next = rows.rowCount();
    }

    /// The snapshots that only the rows still to come complete, sorted.
    std::vector<int> unfinished() const
    {
        std::vector<int> out = m_finals;
        for (int s : m_headerSnap)
            out.push_back(s);
        out.push_back(m_pageHeaderSnap);
        out.insert(out.end(), m_columnHeaderSnaps.begin(), m_columnHeaderSnaps.end());
        // -1 stands for a band without totals. The sorting below is needed because evaluate()
        // looks snapshots up by binary search.
        std::erase(out, -1);
        std::sort(out.begin(), out.end());
        return out;
    }

    /// After the last main row: the groups and the report closed, the other sets' rows placed.
    void finish()
    {
        Report& r = m_r;
        const int main = m_main;
        const data::DataPacket& rows = r.m_data.packets[size_t(main)];
        const int groupCount = m_groupCount;
        // Without main rows no group was opened, so there is none to close and no last row to
        // show.
        if (rows.rowCount() > 0)
            for (int g = groupCount - 1; g >= 0; --g)
                closeGroup(g, m_footers[size_t(g)], rows.rowCount() - 1);

        // The main rows' summary closes them; another set's rows follow with their own.
        m_row = qMax(0, rows.rowCount() - 1);
        for (int summary : bandsOf(Band::Summary, main))
            place(summary, m_row);
        for (int d : m_details) {
            const int pipe = r.m_bands[size_t(d)].pipe;
            if (pipe == main)
                continue;
            // The set's own headers come with its first row; on a page of their own if need be.
            m_setPipe = pipe;
            double need = r.m_bands[size_t(d)].band->height;
            for (int h : bandsOf(Band::ColumnHeader, pipe))
                need += r.m_bands[size_t(h)].band->height;
            // One of the two branches places the set's column headers: beginPage() does so because
            // m_setPipe already names this pipeline; otherwise they go below what is on the page.
            if (m_y + need > m_limit && m_y > m_bodyTop) {
                endPage();
                beginPage(m_row);
            } else {
                for (int h : bandsOf(Band::ColumnHeader, pipe))
                    placeAt(h, 0);
            }
            for (int row = 0; row < r.m_data.packets[size_t(pipe)].rowCount(); ++row) {
                accumulate(pipe, row);
                place(d, row);
            }
            for (int s : bandsOf(Band::Summary, pipe))
                place(s, qMax(0, r.m_data.packets[size_t(pipe)].rowCount() - 1));
            m_setPipe = main;
        }

        endPage();
        // The title was placed before any row was added up. Its totals are not cleared by groups
        // or pages, so they now hold the figures for the whole report.
        for (int s : m_finals)
            fill(s);
        if (m_columnHeaderFinal)
            for (const auto& p : r.m_placed)
                if (r.m_bands[size_t(p.band)].band->kind == Band::ColumnHeader && p.snapshot >= 0)
                    fill(p.snapshot);
    }

  private:
    int snapshot()
    {
        // Snapshots lie end to end in one array, m_slotCount numbers each: with 3 slots, snapshot
        // 2 covers entries 6 to 8. The test avoids dividing by zero in a template without totals.
        const int id = m_r.m_slotCount ? int(m_r.m_snapshots.size()) / m_r.m_slotCount : 0;
        m_r.m_snapshots.insert(m_r.m_snapshots.end(), m_acc.begin(), m_acc.end());
        return id;
    }
    // Overwrites a snapshot with the current totals, for bands placed before the rows they sum up.
    // -1 is passed over, so callers need not check whether the band has totals.
    void fill(int id)
    {
        if (id >= 0)
            std::copy(m_acc.begin(), m_acc.end(), m_r.m_snapshots.begin() + ptrdiff_t(id) * m_r.m_slotCount);
    }

    int place(int band, int row)
    {
        const auto& b = m_r.m_bands[size_t(band)];
        // A band too tall even for a fresh page is placed all the same; without the second test it
        // would leave an empty page before it.
        if (m_y + b.band->height > m_limit && m_y > m_bodyTop) {
            endPage();
            beginPage(m_row);
        }
        const int s = b.hasSlots ? snapshot() : -1;
        m_r.m_placed.push_back({band, row, s, m_y});
        ++m_r.m_pages.back().count;
        m_y += b.band->height;
        return s;
    }

    void beginPage(int row)
    {
        m_r.m_pages.push_back({int(m_r.m_placed.size()), 0});
        // Page totals restart here, so endPage() must already have stored those of the page
        // before.
        for (size_t i = 0; i < m_acc.size(); ++i)
            if (m_r.m_slotsStore[i].reset == -1)
                m_acc[i] = 0;
        m_y = m_page.top;
        m_pageHeaderSnap = -1;
        if (const int h = m_r.bandOf(Band::PageHeader); h >= 0)
            m_pageHeaderSnap = placeAt(h, row);
        // The title opens the first page, between the page header and the column headers.
        if (m_r.m_pages.size() == 1)
            if (const int title = m_r.bandOf(Band::Title); title >= 0)
                m_finals.push_back(placeAt(title, row));
        for (int h : bandsOf(Band::ColumnHeader, m_setPipe)) {
            // The row passed in counts main rows, so column headers of another set take that set's
            // first row instead.
            const int snap = placeAt(h, m_setPipe == Pipelines::indexOf(m_r.m_template.pipeline) ? row : 0);
            if (m_columnHeaderFinal && snap >= 0)
                m_columnHeaderSnaps.push_back(snap);
        }
        m_bodyTop = m_y;
    }

    // Unlike place(), this does not look at the limit: beginPage() uses it, and a page break from
    // there would start beginPage() again.
    int placeAt(int band, int row)
    {
        const auto& b = m_r.m_bands[size_t(band)];
        const int s = b.hasSlots ? snapshot() : -1;
        m_r.m_placed.push_back({band, row, s, m_y});
        ++m_r.m_pages.back().count;
        m_y += b.band->height;
        return s;
    }

    void endPage()
    {
        if (const int f = m_r.bandOf(Band::PageFooter); f >= 0) {
            const double y = m_page.pageHeight() - m_page.bottom - m_r.m_bands[size_t(f)].band->height;
            const auto& b = m_r.m_bands[size_t(f)];
            m_r.m_placed.push_back({f, m_row, b.hasSlots ? snapshot() : -1, y});
            ++m_r.m_pages.back().count;
        }
        // The page header was placed before the page's rows, so its totals are written now, before
        // beginPage() clears them.
        fill(m_pageHeaderSnap);
    }

    // The order matters: the footer copies the totals, the waiting header gets the same ones, and
    // then they are cleared. Closing level 0 also clears totals of level 1, as inner groups end
    // with the outer one.
    void closeGroup(int level, int footer, int lastRow)
    {
        if (footer >= 0)
            place(footer, lastRow);
        fill(m_headerSnap[size_t(level)]);
        m_headerSnap[size_t(level)] = -1;
        for (size_t i = 0; i < m_acc.size(); ++i)
            if (m_r.m_slotsStore[i].reset >= level)
                m_acc[i] = 0;
    }

    /// The bands of a kind that belong to a pipeline's rows, in template order.
    std::vector<int> bandsOf(Band::Kind kind, int pipe) const
    {
        std::vector<int> out;
        for (size_t i = 0; i < m_r.m_bands.size(); ++i)
            if (m_r.m_bands[i].band->kind == kind && m_r.m_bands[i].pipe == pipe)
                out.push_back(int(i));
        return out;
    }

    // Adds one row to the totals that read this pipeline, whichever band they stand in. A count
    // takes the row whatever its columns hold.
    void accumulate(int pipe, int row)
    {
        const data::DataPacket& p = m_r.m_data.packets[size_t(pipe)];
        for (size_t i = 0; i < m_acc.size(); ++i) {
            const auto& s = m_r.m_slotsStore[i];
            if (s.pipe != pipe)
                continue;
            if (s.count)
                m_acc[i] += 1;
            else if (s.field >= 0)
                m_acc[i] += p.value(row, s.field).toDouble();
        }
    }

    Report& m_r;
    const PageSetup& m_page;
    std::vector<double> m_acc;
    // By group level, the snapshot of the open group's header; -1 if no group is open or the
    // header has no totals.
    std::vector<int> m_headerSnap;
    std::vector<int> m_finals; // snapshots filled with the report's totals at the end
    int m_pageHeaderSnap = -1;
    // Millimetres from the top of the page: the next band's top, the lowest point for body bands
    // and the end of the headers.
    double m_y = 0, m_limit = 0, m_bodyTop = 0;
    int m_row = 0;
    int m_setPipe = 0; ///< the pipeline whose rows are being laid out
    bool m_columnHeaderFinal = false;
    int m_main = 0;
    int m_groupCount = 0;
    std::vector<int> m_headers, m_footers, m_groupFields, m_details;
    int m_mainDetail = -1;
    int m_next = 0;                       ///< the first main row not yet placed
    std::vector<int> m_columnHeaderSnaps; ///< filled with the report's totals at the end
};

// Defined here, where CompiledBand and Layout are complete types, as destroying the members that
// hold them requires.
Report::~Report() = default;

void Report::layout()
{
    beginLayout();
    finishLayout();
}

// Pages can be drawn once this returns, with the rows that have come so far. m_layout stays alive
// to carry the state between portions; the page still being filled gets its footer when it ends.
void Report::beginLayout()
{
    m_layout = std::make_unique<Layout>(*this);
    m_layout->start();
    layoutArrived();
}

// Add rows here, then call layoutArrived(). Placed bands refer to rows by number, so rows already
// laid out must not be removed or reordered.
data::DataPacket& Report::arrivingRows()
{
    return m_data.packets[size_t(Pipelines::indexOf(m_template.pipeline))];
}

// Valid between beginLayout() and finishLayout(), while m_layout exists. The list is renewed after
// the rows are placed, as groups may have closed and others opened.
void Report::layoutArrived()
{
    m_layout->feed();
    m_unfinished = m_layout->unfinished();
}

// Rows that came since the last layoutArrived() are placed first, because finish() closes the
// groups at the last row. Dropping m_layout lets evaluate() print the page count, and clearing the
// list lets it print the totals held back.
void Report::finishLayout()
{
    m_layout->feed();
    m_layout->finish();
    m_layout.reset();
    m_unfinished.clear();
}

// ---- drawing

QString Report::evaluate(const CompiledItem& item, const Placed& placed, int page) const
{
    QString out;
    const int bandPipe = m_bands[size_t(placed.band)].pipe;
    for (const Segment& s : item.segments) {
        switch (s.kind) {
        case Segment::Literal:
            out += s.literal;
            break;
        case Segment::Field: {
            if (s.field < 0)
                break;
            const data::DataPacket& p = m_data.packets[size_t(s.pipe)];
            // placed.row counts rows of the band's own pipeline; a field from another one reads
            // that pipeline's first row.
            const int row = s.pipe == bandPipe ? placed.row : 0;
            if (row >= 0 && row < p.rowCount())
                out += item.format.apply(p.value(row, s.field));
            break;
        }
        case Segment::Slot:
            // A total the rows still arriving complete is left blank until they have come.
            if (placed.snapshot >= 0 && !std::binary_search(m_unfinished.begin(), m_unfinished.end(), placed.snapshot))
                out += item.format.number(m_snapshots[size_t(placed.snapshot) * size_t(m_slotCount) + size_t(s.slot)]);
            break;
        case Segment::PageNo:
            out += QString::number(page + 1);
            break;
        case Segment::Pages:
            // While m_layout exists more pages may follow, so the count is not yet known.
            out += m_layout ? QStringLiteral("?") : QString::number(m_pages.size());
            break;
        case Segment::Date:
            out += m_printedAt.toString(QStringLiteral("yyyy/MM/dd"));
            break;
        case Segment::Time:
            out += m_printedAt.toString(QStringLiteral("hh:mm:ss"));
            break;
        case Segment::DateTime:
            out += m_printedAt.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
            break;
        }
    }
    return out;
}

void Report::drawPage(int page, PageSink& sink) const
{
    if (page < 0 || page >= pageCount())
        return;
    const Page& pg = m_pages[size_t(page)];
    const double left = m_template.page.left;
    for (int i = pg.first; i < pg.first + pg.count; ++i) {
        const Placed& placed = m_placed[size_t(i)];
        const CompiledBand& band = m_bands[size_t(placed.band)];
        for (const CompiledItem& ci : band.items) {
            const Item& it = *ci.item;
            // Items are placed relative to their band: one at 5, 2 in a band at 40 on a page with
            // a left margin of 10 lands at 15, 42.
            const QRectF rect = it.rect.translated(left, placed.y);
            if (it.kind == Item::Image)
                sink.image(rect, ci.image);
            else if (it.kind == Item::Barcode)
                drawBarcode(evaluate(ci, placed, page), rect, sink);
            else if (!drawShape(it, rect, sink))
                sink.text(rect, it.font, it.align, it.wrap, evaluate(ci, placed, page));
        }
    }
}

void Report::paintPage(int page, QPainter& painter, double pixelsPerMm, QPointF origin) const
{
    const QSizeF size = pageSize() * pixelsPerMm;
    painter.fillRect(QRectF(origin, size), Qt::white);
    PainterSink sink(painter, pixelsPerMm, origin);
    drawPage(page, sink);
}

} // namespace vellumry

#pragma once

#include "platform/data/Packet.h"
#include "preview/Format.h"
#include "preview/Template.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QSizeF>
#include <array>
#include <memory>
#include <vector>

class QPainter;

namespace vellumry {

/// The data a template reads: "DBPipeline1" (rows), "DBPipeline2" (header row), "DBPipeline3".
struct Pipelines {
    std::array<data::DataPacket, 3> packets;
    /// 0..2 for "DBPipeline1".."3", -1 for anything else.
    static int indexOf(const QString& name);
};

/// Receives what a page shows, in millimetres from the page's top-left corner. The viewer, the
/// printer, PDF and every export draw a page through the same walk with their own sink.
class PageSink {
  public:
    virtual ~PageSink() = default;
    virtual void text(const QRectF& rect, const FontSpec& font, Qt::Alignment align, bool wrap,
                      const QString& text) = 0;
    virtual void line(const QLineF& line, double width) = 0;
    virtual void box(const QRectF& rect, double width, const QColor& fill) = 0;
    virtual void image(const QRectF& rect, const QImage& image) = 0;
};

/// Draws on a QPainter at a given number of device pixels per millimetre.
class PainterSink : public PageSink {
  public:
    PainterSink(QPainter& painter, double pixelsPerMm, QPointF origin = {});
    void text(const QRectF& rect, const FontSpec& font, Qt::Alignment align, bool wrap, const QString& text) override;
    void line(const QLineF& line, double width) override;
    void box(const QRectF& rect, double width, const QColor& fill) override;
    void image(const QRectF& rect, const QImage& image) override;

  private:
    QRectF map(const QRectF& r) const;
    QPainter& m_painter;
    double m_scale;
    QPointF m_origin;
    const FontSpec* m_lastSpec = nullptr;
    std::vector<std::pair<FontSpec, QFont>> m_fonts;
};

/// Draws the barcode of a value across a place on the page; nothing when it cannot be encoded.
void drawBarcode(const QString& value, const QRectF& rect, PageSink& sink);

/// Draws a line or box item at a place on the page; false for the other kinds.
bool drawShape(const Item& item, const QRectF& rect, PageSink& sink);

/// The installed family that stands for a family a template names (Ming and Kai faces print as
/// the serif CJK face, others as the sans face unless installed).
QString fontFamily(const QString& family);
/// The font a sink draws with at a given pixel density.
QFont resolveFont(const FontSpec& spec, double pixelsPerMm);

class Layout;

/// A template filled with data, laid out into pages. Layout runs in two passes: the first places
/// bands and collects sums, the second (when a page is drawn) fills in the values that are only
/// known at the end, such as the page count and totals printed above their rows.
class Report {
  public:
    /// Compiles the template against the data; throws platform::Error naming an unknown field.
    Report(Template t, Pipelines data);
    ~Report();

    const Template& layoutTemplate() const { return m_template; }
    const Pipelines& data() const { return m_data; }
    /// Places the bands on pages; done once after construction.
    void layout();
    /// Or in steps while the main rows are still being read: beginLayout(), then rows appended to
    /// arrivingRows() and placed by layoutArrived() as often as they come, then finishLayout().
    /// Until then the pages so far can be drawn, without the page count and the totals the rest
    /// of the rows make.
    void beginLayout();
    data::DataPacket& arrivingRows();
    void layoutArrived();
    void finishLayout();
    bool isComplete() const { return !m_layout; }
    int pageCount() const { return int(m_pages.size()); }
    /// The page in millimetres, orientation applied.
    QSizeF pageSize() const;
    /// Walks one page (0-based) into the sink.
    void drawPage(int page, PageSink& sink) const;
    /// Paints one page at a pixel density; the white paper included.
    void paintPage(int page, QPainter& painter, double pixelsPerMm, QPointF origin = {}) const;
    /// The moment printed as {date} and {time}; fixed at construction so every page agrees.
    QDateTime printedAt() const { return m_printedAt; }

  private:
    struct Segment;
    struct CompiledItem;
    struct CompiledBand;
    struct Placed {
        int band;
        int row;      ///< row of the band's pipeline (main pipeline's current row for other bands)
        int snapshot; ///< sums as this band shows them, -1 when it shows none
        double y;     ///< top of the band on the page, millimetres
    };
    struct Page {
        int first = 0, count = 0;
    };
    struct Slot {
        int pipe = 0, field = -1;
        bool count = false;
        int reset = -2; ///< -2 never (report), -1 each page, >= 0 when that group level closes
    };

    void compile();
    QString evaluate(const CompiledItem& item, const Placed& placed, int page) const;
    int bandOf(Band::Kind kind) const;

    Template m_template;
    Pipelines m_data;
    QDateTime m_printedAt;
    std::vector<CompiledBand> m_bands;
    int m_slotCount = 0;
    std::vector<Slot> m_slotsStore;
    std::vector<Placed> m_placed;
    std::vector<Page> m_pages;
    std::vector<double> m_snapshots;  ///< m_slotCount values per snapshot
    std::unique_ptr<Layout> m_layout; ///< while rows are arriving
    std::vector<int> m_unfinished;    ///< snapshots the rows still arriving complete, sorted
    friend class Layout;
};

} // namespace vellumry

/*
 * A dialog for editing a report template: a canvas draws the bands and takes mouse edits, a panel
 * edits the selected item's properties, and a second tab shows the laid-out report. They share one
 * m_template, with the selection held as a band index and an item index, -1 for none. An edit
 * calls checkpoint() before it touches the template, so that undo() can return to that state, and
 * afterwards refreshes the canvas. loadProperties() copies the selection into the panel and
 * applyProperties() copies it back, with m_loading keeping the first from triggering the second.
 */
#include "preview/Designer.h"

#include "platform/Errors.h"
#include "platform/ui/Dispatcher.h"
#include "preview/FrmPrnPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vellumry {

namespace {
constexpr double captionMm = 5; // the strip above each band that names it
constexpr int handlePx = 7;

/// What an item shows in the designer: its text with the field names in place of values.
QString designText(const Item& it)
{
    switch (it.kind) {
    case Item::Text:
        return it.text;
    case Item::Field:
        return '[' + (it.pipeline.isEmpty() ? QString() : it.pipeline + '.') + it.field + ']';
    case Item::Sum:
        return QStringLiteral("Σ ") + it.field;
    case Item::Count:
        return QStringLiteral("筆數");
    case Item::System:
        return '{' + it.text + '}';
    default:
        return {};
    }
}
} // namespace

// Shows the bands stacked under caption strips. It keeps no copy of the template: it reads and
// edits the one in TFormDesigner, and itself holds only the state of a drag.
class DesignCanvas : public QWidget {
  public:
    explicit DesignCanvas(TFormDesigner* d) : QWidget(d), m_d(d)
    {
        setObjectName(QStringLiteral("DesignCanvas"));
        setMouseTracking(true);
        relayout();
    }

    double scale() const { return logicalDpiX() / 25.4; }
    // Top of a band's own area in millimetres, below its caption. With heights 10 and 20 the bands
    // start at 5 and 20. relayout() passes the number of bands, which gives 45 here, one caption
    // strip beyond the last band's end at 40.
    double bandTop(int band) const
    {
        double y = 0;
        for (int i = 0; i < band; ++i)
            y += captionMm + m_d->m_template.bands[size_t(i)].height;
        return y + captionMm;
    }
    QRectF itemRectPx(int band, int item) const
    {
        const QRectF r = m_d->m_template.bands[size_t(band)].items[size_t(item)].rect;
        const double s = scale();
        // At least 3 pixels each way, so that a line with no height still has an area to hit and
        // to outline.
        return QRectF(r.x() * s, (bandTop(band) + r.y()) * s, qMax(r.width() * s, 3.0), qMax(r.height() * s, 3.0));
    }
    void relayout()
    {
        const Template& t = m_d->m_template;
        const double width = t.page.pageWidth() - t.page.left - t.page.right;
        resize(qRound(width * scale()) + 1, qRound(bandTop(int(t.bands.size())) * scale()) + 1);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        const Template& t = m_d->m_template;
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const double s = scale();
        PainterSink sink(p, s);
        for (int b = 0; b < int(t.bands.size()); ++b) {
            const Band& band = t.bands[size_t(b)];
            const double top = bandTop(b);
            const QRectF caption(0, (top - captionMm) * s, width(), captionMm * s);
            p.fillRect(caption,
                       b == m_d->m_band && m_d->m_item < 0 ? QColor(0xb0, 0xc8, 0xe8) : QColor(0xe4, 0xe4, 0xe4));
            p.setPen(Qt::darkGray);
            QFont f = font();
            f.setPixelSize(qMax(9, int(captionMm * s * 0.6)));
            p.setFont(f);
            QString name = bandCaption(band.kind);
            if (!band.group.isEmpty())
                name += QStringLiteral("：") + band.group;
            p.drawText(caption.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, name);
            p.setPen(Qt::black);
            for (int i = 0; i < int(band.items.size()); ++i) {
                const Item& it = band.items[size_t(i)];
                const QRectF r = it.rect.translated(0, top);
                if (drawShape(it, r, sink))
                    continue;
                // Texts and pictures show their box; a picture only as its place.
                p.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 1, Qt::DotLine));
                p.drawRect(itemRectPx(b, i));
                p.setPen(Qt::black);
                if (it.kind == Item::Image)
                    p.drawText(itemRectPx(b, i), Qt::AlignCenter, QStringLiteral("圖片"));
                else
                    sink.text(r, it.font, it.align, it.wrap, designText(it));
            }
        }
        // Drawn after all the bands so that no later item covers the outline or the handle.
        if (m_d->m_band >= 0 && m_d->m_item >= 0) {
            const QRectF r = itemRectPx(m_d->m_band, m_d->m_item);
            p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            p.fillRect(QRectF(r.bottomRight() - QPointF(handlePx, handlePx), QSizeF(handlePx, handlePx)),
                       QColor(0, 90, 200));
        }
    }

    // Looks for an item first, then for a band. Within a band the items are tried from last to
    // first because later ones are painted on top, so the press takes the one the user sees.
    void mousePressEvent(QMouseEvent* e) override
    {
        const Template& t = m_d->m_template;
        const QPointF pos = e->position();
        m_drag = None;
        for (int b = 0; b < int(t.bands.size()); ++b)
            for (int i = int(t.bands[size_t(b)].items.size()) - 1; i >= 0; --i) {
                const QRectF r = itemRectPx(b, i).adjusted(-2, -2, 2, 2);
                if (!r.contains(pos))
                    continue;
                m_d->select(b, i);
                const QPointF corner = itemRectPx(b, i).bottomRight();
                // The distance is horizontal plus vertical: 6 + 8 = 14 pixels from the corner
                // still resizes, 10 + 5 = 15 moves.
                m_drag = (corner - pos).manhattanLength() <= handlePx * 2 ? Size : Move;
                m_start = pos;
                m_moved = false;
                return;
            }
        // No item was hit. The first band whose lower edge lies below the point is taken, and
        // since its caption lies above that edge too, a press on the caption selects the band. A
        // press under the last band clears the selection.
        const double mm = pos.y() / scale();
        for (int b = 0; b < int(t.bands.size()); ++b)
            if (mm < bandTop(b) + t.bands[size_t(b)].height) {
                m_d->select(b, -1);
                return;
            }
        m_d->select(-1, -1);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Mouse tracking also sends moves with no button held; those must not drag.
        if (m_drag == None || !(e->buttons() & Qt::LeftButton))
            return;
        const QPointF delta = (e->position() - m_start) / scale();
        // A drag begins only after half a millimetre, so that a plain click neither shifts the
        // item nor adds an undo step. m_start stays put until then, so that small moves add up.
        if (!m_moved && delta.manhattanLength() < 0.5)
            return;
        if (!m_moved)
            m_d->checkpoint();
        m_moved = true;
        // Each later delta counts from the previous event, because the item's rect already holds
        // the earlier ones.
        m_start = e->position();
        Item* it = m_d->selectedItem();
        if (m_drag == Move)
            it->rect.translate(delta);
        else
            it->rect.setSize(QSizeF(qMax(0.0, it->rect.width() + delta.x()), qMax(0.0, it->rect.height() + delta.y())));
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (m_moved) {
            // Positions snap to a tenth of a millimetre so the saved file stays readable.
            Item* it = m_d->selectedItem();
            // Rounding happens once, at the release: 12.34 becomes 12.3. changed() then brings the
            // panel up to date, which the moves themselves leave alone.
            it->rect = QRectF(std::round(it->rect.x() * 10) / 10, std::round(it->rect.y() * 10) / 10,
                              std::round(it->rect.width() * 10) / 10, std::round(it->rect.height() * 10) / 10);
            m_d->changed();
        }
        m_drag = None;
        m_moved = false;
    }

  private:
    enum Drag { None, Move, Size };
    TFormDesigner* m_d;
    Drag m_drag = None;
    QPointF m_start;
    bool m_moved = false;
};

// Adds nothing to PageViewer. It shows a report that TFormDesigner owns, so the designer must take
// the report away from it before destroying that report.
class TFormDesigner::PreviewPane : public PageViewer {
  public:
    using PageViewer::PageViewer;
};

// Builds the widgets first and connects them last, so that setting them up, such as the range that
// lifts SpFontSize from 0 to 4, does not run applyProperties().
TFormDesigner::TFormDesigner(const Template& t, const Pipelines& data, const QString& savePath, QWidget* parent)
    : QDialog(parent), m_template(t), m_data(data), m_savePath(savePath)
{
    setObjectName(QStringLiteral("ppDesigner1"));
    setWindowTitle(QStringLiteral("ReportBuilder"));
    setWindowFlags(Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setGeometry(100, 50, 600, 400);
    // A page with a property panel beside it needs the screen; the small window is what it restores to.
    setWindowState(Qt::WindowMaximized);

    auto* tools = new QHBoxLayout;
    BtnSave = new QPushButton(QStringLiteral("儲存"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnUndo = new QPushButton(QStringLiteral("復原"), this);
    BtnUndo->setObjectName(QStringLiteral("BtnUndo"));
    BtnDelete = new QPushButton(QStringLiteral("刪除"), this);
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    CbAddItem = new QComboBox(this);
    CbAddItem->setObjectName(QStringLiteral("CbAddItem"));
    CbAddItem->addItem(QStringLiteral("新增項目…"), -1);
    // Indexed by the kind's value, so the captions must follow the order of Item::Kind from Text
    // to Box.
    const char* const itemCaptions[] = {"文字", "欄位", "合計", "筆數", "系統值", "線條", "方框"};
    for (int k = Item::Text; k <= Item::Box; ++k)
        CbAddItem->addItem(QString::fromUtf8(itemCaptions[k]), k);
    CbAddBand = new QComboBox(this);
    CbAddBand->setObjectName(QStringLiteral("CbAddBand"));
    CbAddBand->addItem(QStringLiteral("新增區段…"), -1);
    for (int k = Band::Title; k <= Band::PageFooter; ++k)
        CbAddBand->addItem(bandCaption(Band::Kind(k)), k);
    tools->addWidget(BtnSave);
    tools->addWidget(BtnUndo);
    tools->addWidget(BtnDelete);
    tools->addWidget(CbAddItem);
    tools->addWidget(CbAddBand);
    tools->addStretch(1);

    m_canvas = new DesignCanvas(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_canvas);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_preview = new PreviewPane(this);
    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    Tabs->addTab(m_scroll, QStringLiteral("設計"));
    Tabs->addTab(m_preview, QStringLiteral("預覽"));

    auto* props = new QWidget(this);
    props->setFixedWidth(260);
    auto* form = new QFormLayout(props);
    auto spin = [&](QDoubleSpinBox*& s, const char* name, double max) {
        s = new QDoubleSpinBox(props);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, max);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" mm"));
        // valueChanged then comes when a typed number is finished, not at each digit, so typing
        // 125 makes one undo step instead of three.
        s->setKeyboardTracking(false);
    };
    EdText = new QLineEdit(props);
    EdText->setObjectName(QStringLiteral("EdText"));
    CbField = new QComboBox(props);
    CbField->setObjectName(QStringLiteral("CbField"));
    CbField->setEditable(true);
    EdFormat = new QLineEdit(props);
    EdFormat->setObjectName(QStringLiteral("EdFormat"));
    CbFont = new QComboBox(props);
    CbFont->setObjectName(QStringLiteral("CbFont"));
    CbFont->setEditable(true);
    CbFont->addItems({QStringLiteral("新細明體"), QStringLiteral("標楷體"), QStringLiteral("Noto Sans CJK TC"),
                      QStringLiteral("Noto Serif CJK TC")});
    SpFontSize = new QDoubleSpinBox(props);
    SpFontSize->setObjectName(QStringLiteral("SpFontSize"));
    SpFontSize->setRange(4, 72);
    SpFontSize->setDecimals(1);
    SpFontSize->setKeyboardTracking(false);
    ChkBold = new QCheckBox(QStringLiteral("粗體"), props);
    ChkBold->setObjectName(QStringLiteral("ChkBold"));
    CbAlign = new QComboBox(props);
    CbAlign->setObjectName(QStringLiteral("CbAlign"));
    CbAlign->addItems({QStringLiteral("靠左"), QStringLiteral("置中"), QStringLiteral("靠右")});
    spin(SpX, "SpX", 1000);
    spin(SpY, "SpY", 1000);
    spin(SpW, "SpW", 1000);
    spin(SpH, "SpH", 1000);
    spin(SpBandHeight, "SpBandHeight", 1000);
    form->addRow(QStringLiteral("文字"), EdText);
    form->addRow(QStringLiteral("欄位"), CbField);
    form->addRow(QStringLiteral("格式"), EdFormat);
    form->addRow(QStringLiteral("字型"), CbFont);
    form->addRow(QStringLiteral("大小"), SpFontSize);
    form->addRow(QString(), ChkBold);
    form->addRow(QStringLiteral("對齊"), CbAlign);
    form->addRow(QStringLiteral("左"), SpX);
    form->addRow(QStringLiteral("上"), SpY);
    form->addRow(QStringLiteral("寬"), SpW);
    form->addRow(QStringLiteral("高"), SpH);
    form->addRow(QStringLiteral("區段高度"), SpBandHeight);

    auto* body = new QHBoxLayout;
    body->addWidget(Tabs, 1);
    body->addWidget(props);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(body, 1);

    connect(BtnSave, &QPushButton::clicked, this, ui::guard([this] { save(); }));
    connect(BtnUndo, &QPushButton::clicked, this, ui::guard([this] { undo(); }));
    connect(BtnDelete, &QPushButton::clicked, this, ui::guard([this] { deleteSelected(); }));
    // activated fires only on a choice by the user, so setting the index back to the prompt does
    // not call this again. The prompt itself carries -1 and adds nothing.
    connect(CbAddItem, &QComboBox::activated, this, ui::guard([this](int index) {
                if (const int k = CbAddItem->itemData(index).toInt(); k >= 0)
                    addItem(Item::Kind(k));
                CbAddItem->setCurrentIndex(0);
            }));
    connect(CbAddBand, &QComboBox::activated, this, ui::guard([this](int index) {
                if (const int k = CbAddBand->itemData(index).toInt(); k >= 0)
                    addBand(Band::Kind(k));
                CbAddBand->setCurrentIndex(0);
            }));
    connect(Tabs, &QTabWidget::currentChanged, this, ui::guard([this](int index) {
                if (index == 1)
                    refreshPreview();
            }));
    auto apply = ui::guard([this] { applyProperties(); });
    connect(EdText, &QLineEdit::editingFinished, this, apply);
    connect(CbField, &QComboBox::currentTextChanged, this, apply);
    connect(EdFormat, &QLineEdit::editingFinished, this, apply);
    connect(CbFont, &QComboBox::currentTextChanged, this, apply);
    connect(SpFontSize, &QDoubleSpinBox::valueChanged, this, apply);
    connect(ChkBold, &QCheckBox::toggled, this, apply);
    connect(CbAlign, &QComboBox::currentIndexChanged, this, apply);
    for (QDoubleSpinBox* s : {SpX, SpY, SpW, SpH, SpBandHeight})
        connect(s, &QDoubleSpinBox::valueChanged, this, apply);
    loadProperties();
}

// The pane is a child widget and is deleted by the base class after m_previewReport is gone, so it
// must let go of the report first.
TFormDesigner::~TFormDesigner()
{
    m_preview->setReport(nullptr);
}

// The pointer leads into m_template and does not outlive adding or removing bands or items, or an
// undo. The indexes are not checked here; select() keeps them in range.
Item* TFormDesigner::selectedItem()
{
    if (m_band < 0 || m_item < 0)
        return nullptr;
    return &m_template.bands[size_t(m_band)].items[size_t(m_item)];
}

// Turns an index that is out of range into -1, and drops the item when the band is not valid, so
// callers may pass stale indexes.
void TFormDesigner::select(int band, int item)
{
    const int bands = int(m_template.bands.size());
    m_band = band >= 0 && band < bands ? band : -1;
    m_item = m_band >= 0 && item >= 0 && item < int(m_template.bands[size_t(m_band)].items.size()) ? item : -1;
    loadProperties();
    m_canvas->update();
}

// Stores the whole template as JSON, so it must be called before the change: a later call would
// record the changed state.
void TFormDesigner::checkpoint()
{
    m_undo.push_back(templateToJson(m_template));
    BtnUndo->setEnabled(true);
}

void TFormDesigner::changed()
{
    m_canvas->relayout();
    loadProperties();
}

void TFormDesigner::moveSelected(double dx, double dy)
{
    if (Item* it = selectedItem()) {
        checkpoint();
        it->rect.translate(dx, dy);
        changed();
    }
}

void TFormDesigner::resizeSelected(double dw, double dh)
{
    if (Item* it = selectedItem()) {
        checkpoint();
        it->rect.setSize(QSizeF(qMax(0.0, it->rect.width() + dw), qMax(0.0, it->rect.height() + dh)));
        changed();
    }
}

void TFormDesigner::addItem(Item::Kind kind)
{
    if (m_template.bands.empty())
        return;
    const int band = m_band >= 0 ? m_band : 0;
    checkpoint();
    Item it;
    it.kind = kind;
    it.font = m_template.font;
    // A line is 40 mm wide with no height, 1 mm below the band's top. Other items are 30 mm wide
    // and 5 mm high, or as high as a lower band: 3 mm in a 3 mm band.
    it.rect =
        kind == Item::Line ? QRectF(0, 1, 40, 0) : QRectF(0, 0, 30, qMin(5.0, m_template.bands[size_t(band)].height));
    if (kind == Item::Text)
        it.text = QStringLiteral("文字");
    if (kind == Item::System)
        it.text = QStringLiteral("pageOfPages");
    if (kind == Item::Field || kind == Item::Sum) {
        const int pipe = Pipelines::indexOf(m_template.bands[size_t(band)].pipeline.isEmpty()
                                                ? m_template.pipeline
                                                : m_template.bands[size_t(band)].pipeline);
        const auto& fields = m_data.packets[size_t(qMax(0, pipe))].fields();
        it.field = fields.isEmpty() ? QStringLiteral("FIELD") : fields.first().name;
    }
    m_template.bands[size_t(band)].items.push_back(it);
    select(band, int(m_template.bands[size_t(band)].items.size()) - 1);
    changed();
}

void TFormDesigner::deleteSelected()
{
    if (m_band < 0)
        return;
    checkpoint();
    auto& band = m_template.bands[size_t(m_band)];
    // With only a band selected, the band goes together with all its items.
    if (m_item >= 0)
        band.items.erase(band.items.begin() + m_item);
    else
        m_template.bands.erase(m_template.bands.begin() + m_band);
    // The old indexes may now point past the end, so they are cleared before changed() reads the
    // selection.
    select(-1, -1);
    changed();
}

void TFormDesigner::addBand(Band::Kind kind)
{
    checkpoint();
    Band b;
    b.kind = kind;
    b.height = 8;
    if (kind == Band::GroupHeader || kind == Band::GroupFooter) {
        const QStringList groups = m_template.groups();
        const auto& fields = m_data.packets[size_t(qMax(0, Pipelines::indexOf(m_template.pipeline)))].fields();
        // A group band needs a field to group on: the template's first group if it has any, else
        // the first field of its pipeline, else an empty name.
        b.group = !groups.isEmpty() ? groups.first() : fields.isEmpty() ? QString() : fields.first().name;
    }
    // Bands sit in print order: a new band goes after the last band of the same or an earlier kind.
    auto at = m_template.bands.begin();
    for (auto it = m_template.bands.begin(); it != m_template.bands.end(); ++it)
        if (it->kind <= kind)
            at = it + 1;
    // Taken before the insert, which may invalidate the iterator. With kinds 1, 3, 3, 5 a new 3
    // goes to index 3; when all bands are of later kinds it goes to 0.
    const int index = int(at - m_template.bands.begin());
    m_template.bands.insert(at, b);
    select(index, -1);
    changed();
}

void TFormDesigner::undo()
{
    if (m_undo.empty())
        return;
    const QString folder = m_template.folder;
    m_template = parseTemplate(m_undo.back(), windowTitle());
    m_template.folder = folder;
    m_undo.pop_back();
    BtnUndo->setEnabled(!m_undo.empty());
    // The restored template may have fewer bands or items; select() drops indexes that no longer
    // fit.
    select(m_band, m_item);
    changed();
}

void TFormDesigner::save()
{
    QDir().mkpath(QFileInfo(m_savePath).absolutePath());
    saveTemplate(m_template, m_savePath);
    // Set last, so that it changes only when saveTemplate() has returned without an exception.
    m_savedPath = m_savePath;
}

void TFormDesigner::refreshPreview()
{
    m_preview->setReport(nullptr);
    m_previewReport.reset();
    auto report = std::make_unique<Report>(m_template, m_data);
    report->layout();
    // Handed over only after layout() has succeeded. If it throws, the pane stays empty and
    // previewPageCount() returns 0.
    m_previewReport = std::move(report);
    m_preview->setReport(m_previewReport.get());
}

int TFormDesigner::previewPageCount() const
{
    return m_previewReport ? m_previewReport->pageCount() : 0;
}

void TFormDesigner::loadProperties()
{
    // The setters below emit the same signals as the user's edits; while this is set,
    // applyProperties() ignores them.
    m_loading = true;
    const Item* it = selectedItem();
    const Band* band = m_band >= 0 ? &m_template.bands[size_t(m_band)] : nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{EdText, CbField, EdFormat, CbFont, SpFontSize, ChkBold, CbAlign,
                                                      SpX, SpY, SpW, SpH})
        w->setEnabled(it != nullptr);
    SpBandHeight->setEnabled(band != nullptr);
    BtnDelete->setEnabled(band != nullptr);
    BtnUndo->setEnabled(!m_undo.empty());
    if (band) {
        SpBandHeight->setValue(band->height);
        CbField->clear();
        const int pipe = Pipelines::indexOf(band->pipeline.isEmpty() ? m_template.pipeline : band->pipeline);
        for (const auto& f : m_data.packets[size_t(qMax(0, pipe))].fields())
            CbField->addItem(f.name);
    }
    if (it) {
        EdText->setText(it->text);
        // Must follow the refill of CbField, because adding to the emptied list makes its first
        // entry current. The box is editable, so a field that is not in the list is shown too.
        CbField->setCurrentText(it->field);
        EdFormat->setText(it->format);
        CbFont->setCurrentText(it->font.family);
        SpFontSize->setValue(it->font.size);
        ChkBold->setChecked(it->font.bold);
        CbAlign->setCurrentIndex(it->align & Qt::AlignRight ? 2 : it->align & Qt::AlignHCenter ? 1 : 0);
        SpX->setValue(it->rect.x());
        SpY->setValue(it->rect.y());
        SpW->setValue(it->rect.width());
        SpH->setValue(it->rect.height());
    }
    m_loading = false;
}

// Collects the panel's values in a copy, compares them with the template and writes only when
// something differs, so a signal that brings no change adds no undo step. With only a band
// selected, just the height counts.
void TFormDesigner::applyProperties()
{
    if (m_loading || m_band < 0)
        return;
    Band& band = m_template.bands[size_t(m_band)];
    Item* it = selectedItem();
    Item before = it ? *it : Item();
    const double height = band.height;
    Item after = before;
    if (it) {
        after.text = EdText->text();
        after.field = CbField->currentText();
        after.format = EdFormat->text();
        after.font.family = CbFont->currentText();
        after.font.size = SpFontSize->value();
        after.font.bold = ChkBold->isChecked();
        // Once set it stays set, even if the font is later changed back to the template's.
        after.hasFont = after.hasFont || !(after.font == m_template.font);
        const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        // Only the horizontal part comes from the box; the vertical alignment is carried over.
        // qBound covers the index -1 of a box with no current entry.
        after.align = h[qBound(0, CbAlign->currentIndex(), 2)] | (before.align & Qt::AlignVertical_Mask);
        after.rect = QRectF(SpX->value(), SpY->value(), SpW->value(), SpH->value());
    }
    const bool itemChanged =
        it && (after.text != before.text || after.field != before.field || after.format != before.format ||
               !(after.font == before.font) || after.align != before.align || after.rect != before.rect);
    const bool heightChanged = SpBandHeight->value() != height;
    if (!itemChanged && !heightChanged)
        return;
    // The template is still untouched here, so the checkpoint holds the old state for both the
    // item and the band height.
    checkpoint();
    if (itemChanged)
        *it = after;
    band.height = SpBandHeight->value();
    // Not changed(), which would reload the panel and clear CbField while the user may be typing
    // in it.
    m_canvas->relayout();
}

} // namespace vellumry

/*
 * Small Qt widgets with the behaviour plain Qt lacks: a line edit that delays its text, tab pages,
 * a scrolling page, collapsible side-bar categories, a status bar, a picture, a gradient strip and
 * mouse hooks. Most setters store a value or pass it to a child widget, and the painted widgets
 * then ask for a repaint, so drawing happens later from the stored members. Clicks on plain labels
 * and boxes are caught by event filters and turned into signals or callbacks. New widgets are
 * handed to a Qt parent, which deletes them.
 */
#include "platform/widgets/Controls.h"

#include "platform/Errors.h"
#include "platform/ui/Components.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace widgets {

void FigureBox::setText(const QString& text)
{
    // The last call wins: a maker left from an earlier call would otherwise replace this text in
    // showNow().
    m_make = nullptr;
    if (hasFocus()) {
        // Clearing the flag turns a showNow() already posted into a no-op, so an older m_pending
        // cannot overwrite the text shown here.
        m_queued = false;
        QLineEdit::setText(text);
        return;
    }
    // Laying the text out costs more than working the figure out; a document's lines change it
    // many times in one turn.
    m_pending = text;
    queue();
}

void FigureBox::setText(std::function<QString()> make)
{
    // Unlike the plain text overload this one waits for showNow() even when the box has focus. A
    // later maker replaces an earlier one that has not run, which is then never called.
    m_make = std::move(make);
    queue();
}

void FigureBox::queue()
{
    // The flag keeps at most one refresh wanted at a time: ten calls in one turn post one
    // showNow(), which shows the tenth value. Qt drops the posted call if the box is destroyed
    // first.
    if (!m_queued) {
        m_queued = true;
        QMetaObject::invokeMethod(this, &FigureBox::showNow, Qt::QueuedConnection);
    }
}

QString FigureBox::text() const
{
    // Reading settles the waiting value first, so a caller never gets the old text. The posted
    // call still arrives later and finds the flag cleared.
    const_cast<FigureBox*>(this)->showNow();
    return QLineEdit::text();
}

void FigureBox::showNow()
{
    // Without a waiting change m_pending may be older than what the box shows, for instance after
    // a text set under focus, so it must not be applied.
    if (!std::exchange(m_queued, false))
        return;
    // The maker is taken out of the member before it is called, so it runs once and what it
    // captured is released straight after.
    if (m_make)
        m_pending = std::exchange(m_make, nullptr)();
    if (m_pending != QLineEdit::text())
        QLineEdit::setText(m_pending);
}

QToolButton* toolButton(QWidget* parent, const QString& objectName, const QString& caption, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(caption);
    if (!hint.isEmpty())
        ui::setHint(b, hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A speed button is clicked, never stopped on: the focus stays where the clerk is typing.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

PageControl::PageControl(QWidget* parent) : QTabWidget(parent)
{
    setTabPosition(QTabWidget::South);
    setProperty("enterMovesFocus", true);
    // With the last page gone the index is -1 and widget() gives null, so changed() is emitted
    // without pageShown().
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        emit changed();
        if (QWidget* page = widget(index))
            emit pageShown(page);
    });
}

void fitWidthToText(QLineEdit* box, const QString& sample)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    // A frameless box gets a line width of 0, so that the style adds no room for a frame that is
    // not drawn.
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.state |= QStyle::State_Sunken;
    const QMargins text = box->textMargins();
    // Qt's line edit keeps 2 pixels either side of its text, and a cursor's width at the end.
    const int inner = box->fontMetrics().horizontalAdvance(sample) + text.left() + text.right() + 2 * 2 + 2;
    // The style adds its frame to the inner size. A sample 60 pixels wide with no text margins
    // gives an inner width of 60 + 4 + 2 = 66. The height is only passed through, as the width
    // alone is used.
    const QSize size = box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, box->height()), box);
    box->setFixedWidth(size.width());
}

ScrollPage::ScrollPage(QWidget* content, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // The signal is application-wide, so focus moved by a click or by code is seen too;
    // focusChanged() ignores widgets outside this page.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
}

QSize ScrollPage::sizeHint() const
{
    const QWidget* content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const QMargins m = contentsMargins();
    // Each dimension takes its own maximum: a hint of 300x200 with a minimum size of 400x100 gives
    // 400x200, before the margins are added.
    return content->sizeHint().expandedTo(content->minimumSizeHint()).expandedTo(content->minimumSize()) +
           QSize(m.left() + m.right(), m.top() + m.bottom());
}

void ScrollPage::focusChanged(QWidget* now)
{
    // A scroll area brings a control into view only when Tab reached it through the area itself.
    if (now && widget() && widget()->isAncestorOf(now))
        ensureWidgetVisible(now, 8, 8);
}

QWidget* PageControl::addPage(const QString& objectName, const QString& caption)
{
    auto* page = new QWidget;
    // Name and kind are set before the page is added, because the first page becomes current at
    // once and pageShown() then carries it.
    page->setObjectName(objectName);
    ui::setKind(page, ui::Kind::TabPage);
    addTab(page, caption);
    return page;
}

void PageControl::setPageVisible(QWidget* page, bool visible)
{
    const int i = indexOf(page);
    if (i >= 0)
        setTabVisible(i, visible);
}

QWidget* PageControl::insertPage(int index, const QString& objectName, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(objectName);
    ui::setKind(page, ui::Kind::TabPage);
    insertTab(index, page, caption);
    return page;
}

bool PageControl::isPageVisible(QWidget* page) const
{
    const int i = indexOf(page);
    // This tells whether the tab is hidden, not whether the page is in front; a page that is not
    // in this control counts as not visible.
    return i >= 0 && isTabVisible(i);
}

CategoryPanel::CategoryPanel(const QString& caption, QWidget* parent)
    : QWidget(parent), m_header(new QToolButton(this)), m_content(new QWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header->setText(caption);
    m_header->setCheckable(true);
    m_header->setChecked(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::DownArrow);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setAutoRaise(true);
    layout->addWidget(m_header);
    layout->addWidget(m_content);
    // The header's check state is the only record of open or collapsed. The connection follows
    // setChecked(true), so building the panel emits nothing. The signal carries the opposite
    // sense: a checked header means open, hence toggled(false).
    connect(m_header, &QToolButton::toggled, this, [this](bool open) {
        m_content->setVisible(open);
        m_header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        emit toggled(!open);
    });
}

bool CategoryPanel::isCollapsed() const
{
    return !m_header->isChecked();
}

void CategoryPanel::setCollapsed(bool collapsed)
{
    // Goes through the same handler as a click; setting the state the panel already has emits
    // nothing.
    m_header->setChecked(!collapsed);
}

CategoryPanelGroup::CategoryPanelGroup(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    m_layout->addStretch(1);
}

CategoryPanel* CategoryPanelGroup::addCategory(const QString& objectName, const QString& caption)
{
    auto* panel = new CategoryPanel(caption, this);
    panel->setObjectName(objectName);
    // The stretch stays the last item and pushes the panels up: the first panel goes in at index 0
    // (count 1), the second at index 1 (count 2).
    m_layout->insertWidget(m_layout->count() - 1, panel);
    return panel;
}

PanelStatusBar::PanelStatusBar(QWidget* parent, int panels) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    for (int i = 0; i < panels; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("Panel%1").arg(i));
        l->setFrameShape(QFrame::StyledPanel);
        l->setFixedWidth(120);
        l->installEventFilter(this);
        addWidget(l);
        m_panels << l;
    }
}

QString PanelStatusBar::panelText(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index]->text() : QString();
}

void PanelStatusBar::setPanelText(int index, const QString& text)
{
    if (index >= 0 && index < m_panels.size())
        m_panels[index]->setText(text);
}

void PanelStatusBar::setPanelWidth(int index, int width)
{
    if (index >= 0 && index < m_panels.size())
        m_panels[index]->setFixedWidth(width);
}

bool PanelStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    // The cast pointer is only compared with the list, so an object that is not a panel gives -1
    // and no signal. Any mouse button counts.
    if (event->type() == QEvent::MouseButtonDblClick)
        if (const int i = int(m_panels.indexOf(static_cast<QLabel*>(watched))); i >= 0)
            emit panelDoubleClicked(i);
    return QStatusBar::eventFilter(watched, event);
}

FavouritesBar::FavouritesBar(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(1);
    m_layout->addStretch(1);
}

QToolButton* FavouritesBar::addItem(const QString& caption, const QString& hint, const QString& key)
{
    auto* b = new QToolButton(this);
    b->setText(caption);
    b->setToolTip(ui::hintText(hint));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_layout->insertWidget(m_layout->count() - 1, b);
    // Each button keeps its own copy of the key, so items with the same caption can still be told
    // apart.
    connect(b, &QToolButton::clicked, this, [this, key] { emit itemClicked(key); });
    return b;
}

void FavouritesBar::clearItems()
{
    // Only the buttons go. The layout drops their items and keeps its stretch, so addItem() can go
    // on inserting before the last item. Pointers that addItem() returned are invalid afterwards.
    const auto buttons = findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (QToolButton* b : buttons)
        delete b;
}

int FavouritesBar::itemCount() const
{
    return int(findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size());
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::loadFromFile(const QString& path)
{
    QImageReader reader(path);
    // Must be set before read(), which then applies the orientation stored in the file.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        // The file is looked for only after a failed read, to choose the message. Either throw
        // leaves the picture shown before in place.
        if (!QFileInfo::exists(path))
            throw platform::Error(QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(path));
        // Passing both values to one arg() call keeps a "%2" inside the path from being replaced
        // by the error text.
        throw platform::Error(QStringLiteral("Unsupported picture file \"%1\": %2").arg(path, reader.errorString()));
    }
    setImage(image);
}

void PictureBox::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void PictureBox::clear()
{
    m_image = QImage();
    update();
}

void PictureBox::setStretch(bool on)
{
    m_stretch = on;
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_stretch) {
        // Fills the whole area without keeping the picture's proportions.
        p.drawImage(rect(), m_image);
    } else {
        // A 100x50 picture in a 200x200 box is drawn at (50, 75); one larger than the box is cut
        // off evenly around its centre.
        QRect r(QPoint(0, 0), m_image.size());
        r.moveCenter(rect().center());
        p.drawImage(r, m_image);
    }
}

MonthCalendar::MonthCalendar(QWidget* parent) : QCalendarWidget(parent)
{
    setGridVisible(true);
    connect(this, &QCalendarWidget::activated, this, &MonthCalendar::confirmed);
}

GradientStrip::GradientStrip(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(8);
}

void GradientStrip::setColors(const QColor& from, const QColor& to)
{
    m_from = from;
    m_to = to;
    update();
}

void GradientStrip::setVertical(bool vertical)
{
    m_vertical = vertical;
    update();
}

void GradientStrip::setCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void GradientStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The end point is worked out at each paint, so the gradient follows a resize: a strip 200
    // wide runs from (0, 0) to (200, 0), or down to (0, height) when vertical.
    QLinearGradient g(0, 0, m_vertical ? 0 : width(), m_vertical ? height() : 0);
    g.setColorAt(0, m_from);
    g.setColorAt(1, m_to);
    p.fillRect(rect(), g);
    if (!m_caption.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
    }
}

namespace {

// An event filter that calls a function for one kind of mouse event. The widget owns it as a
// child, so it lasts as long as the widget, and each further hook adds to the earlier ones.
class MouseHook : public QObject {
  public:
    MouseHook(QWidget* widget, QEvent::Type type, std::function<void()> fn)
        : QObject(widget), m_type(type), m_fn(std::move(fn))
    {
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type is compared first because the cast holds only for mouse events; a hook must
        // therefore be made with a mouse button event type.
        if (event->type() == m_type && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            ui::guarded(m_fn);
        // The event is passed on, so the widget still handles it as usual.
        return QObject::eventFilter(watched, event);
    }

  private:
    QEvent::Type m_type;
    std::function<void()> m_fn;
};

} // namespace

void onClick(QWidget* widget, std::function<void()> fn)
{
    // Acts on the release, not the press. A double click brings two releases, so it runs `fn`
    // twice.
    new MouseHook(widget, QEvent::MouseButtonRelease, std::move(fn));
}

void onDoubleClick(QWidget* widget, std::function<void()> fn)
{
    new MouseHook(widget, QEvent::MouseButtonDblClick, std::move(fn));
}

} // namespace widgets

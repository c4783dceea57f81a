#include "platform/ui/Form.h"

#include <QRegularExpression>

#include "platform/ui/Dispatcher.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

namespace ui {

QString captionTitle(const QString& caption)
{
    if (!caption.startsWith(QLatin1String("app=")))
        return caption;
    QString title = caption.mid(4).section(QLatin1Char('&'), 0, 0);
    static const QRegularExpression item(QStringLiteral("^\\d+<(.*)>$"));
    const QRegularExpressionMatch m = item.match(title);
    return m.hasMatch() ? m.captured(1) : title;
}

QString captionOf(const QWidget* window)
{
    if (const auto* form = qobject_cast<const Form*>(window))
        return form->caption();
    return window ? window->windowTitle() : QString();
}

void Form::setCaption(const QString& caption)
{
    m_caption = caption;
    // A bare internal key ("app=Flow") is no title for the user: the form keeps the one it gave itself.
    static const QRegularExpression key(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    const QString title = captionTitle(caption);
    if (!windowTitle().isEmpty() && key.match(title).hasMatch())
        return;
    setWindowTitle(title);
}

namespace {

bool isShownStop(QWidget* w, QWidget* form);

/// Puts the focus back into the form: on the control that had it, else on the first one a user can
/// type into.
void takeFocusBack(Form* form)
{
    if (QWidget* last = form->focusWidget(); last && last->isEnabled() && last->isVisible()) {
        last->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain())
        if (isShownStop(w, form)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    form->setFocus(Qt::OtherFocusReason);
}

/// Gives forms their key preview: sees each key press once, at the focused control, before it.
class KeyPreviewFilter : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* target = static_cast<QWidget*>(watched);
        // A pop-up answers its own keys (Esc closes a menu), also one a form owns: a menu that an item
        // was once chosen from by keys holds the focus itself while it is open.
        if (target->window()->windowType() == Qt::Popup)
            return false;
        QWidget* focus = QApplication::focusWidget();
        if (focus ? target != focus : !target->isWindow())
            return false; // the same event on its way up to the parents
        Form* form = formOf(target);
        if (!form)
            return false;
        if (target == form || !form->isAncestorOf(target)) {
            // The keys reached the frame around the form (its focused control went away under a
            // dialog or a state change): the form gets the focus back and handles them as its own.
            takeFocusBack(form);
            QWidget* now = QApplication::focusWidget();
            if (now && form->isAncestorOf(now))
                target = now;
        }
        return form->keyPreview() && form->previewKey(static_cast<QKeyEvent*>(event), target);
    }

  private:
    /// The form whose keys these are: the one holding the control, else, for keys the frame holds
    /// (a child's frame, the work area, the main window with no control focused), the active child.
    /// Never the form behind a box or dialog of its own: that is a window of its own, and its Esc and
    /// Enter are its own.
    static Form* formOf(QWidget* target)
    {
        const auto parentInWindow = [](QWidget* w) { return w->isWindow() ? nullptr : w->parentWidget(); };
        for (QWidget* w = target; w; w = parentInWindow(w))
            if (auto* form = qobject_cast<Form*>(w)) {
                // The focus that strayed into a child behind the active one (the focus chain runs
                // on through the area when a control goes) leaves the keys with the active one.
                auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
                QMdiArea* area = frame ? frame->mdiArea() : nullptr;
                if (area && area->activeSubWindow() && area->activeSubWindow() != frame)
                    if (auto* active = qobject_cast<Form*>(area->activeSubWindow()->widget()))
                        return active;
                return form;
            }
        auto* sub = qobject_cast<QMdiSubWindow*>(target);
        if (!sub) {
            QMdiArea* area = nullptr;
            for (QWidget* w = target; w && !area; w = parentInWindow(w))
                area = qobject_cast<QMdiArea*>(w);
            if (!area && target->isWindow())
                area = target->findChild<QMdiArea*>();
            sub = area ? area->activeSubWindow() : nullptr;
        }
        return sub && !sub->isMinimized() ? qobject_cast<Form*>(sub->widget()) : nullptr;
    }
};

/// Passes a click outside an open drop-down list on to what it was aimed at, once the list is closed:
/// a button is pressed, another box takes the focus. Left to itself the toolkit spends the click on
/// closing the list where the system does not hand it on.
class ListClickThrough : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        auto* list = static_cast<QWidget*>(watched);
        auto* combo = qobject_cast<QComboBox*>(list->parentWidget());
        if (!combo || list->windowType() != Qt::Popup)
            return false;
        auto* press = static_cast<QMouseEvent*>(event);
        const QPoint global = press->globalPosition().toPoint();
        if (list->rect().contains(list->mapFromGlobal(global)))
            return false;
        // Where the toolkit hands the click on itself, it must not do so a second time.
        list->setAttribute(Qt::WA_NoMouseReplay);
        combo->hidePopup();
        QWidget* aimed = QApplication::widgetAt(global);
        // A click on the box itself only closes its list, as a click on its arrow does everywhere.
        if (!aimed || aimed == combo || combo->isAncestorOf(aimed) || QApplication::activePopupWidget())
            return true;
        QWindow* window = aimed->window()->windowHandle();
        const QWidget* modal = QApplication::activeModalWidget();
        if (!window || (modal && modal != aimed->window()))
            return true;
        QMouseEvent again(QEvent::MouseButtonPress, window->mapFromGlobal(press->globalPosition()),
                          press->globalPosition(), press->button(), press->buttons(), press->modifiers());
        QCoreApplication::sendEvent(window, &again);
        return true;
    }
};

void installListClickThrough()
{
    static ListClickThrough* filter = nullptr;
    if (!filter && qApp) {
        filter = new ListClickThrough;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

void installKeyPreview()
{
    static KeyPreviewFilter* filter = nullptr;
    if (!filter && qApp) {
        filter = new KeyPreviewFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

bool isCharKey(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
        return true;
    default:
        return !e->text().isEmpty() && e->text().at(0).isPrint();
    }
}

} // namespace

QIcon programIcon()
{
    static const QIcon icon = [] {
        QIcon out;
        for (const int size : {16, 32, 48, 64}) {
            QPixmap p(size, size);
            p.fill(Qt::transparent);
            QPainter painter(&p);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x1f, 0x5f, 0x9f));
            painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
            // A ledger's ruled lines.
            painter.setBrush(Qt::white);
            const qreal m = size / 5.0;
            for (int i = 0; i < 3; ++i)
                painter.drawRect(QRectF(m, m + i * size / 4.5, size - 2 * m, qMax(1.0, size / 12.0)));
            out.addPixmap(p);
        }
        return out;
    }();
    return icon;
}

Form::Form(QWidget* parent, FormKind kind) : QDialog(parent), m_kind(kind), m_timer(new QTimer(this))
{
    installKeyPreview();
    installListClickThrough();
    if (qApp && QApplication::windowIcon().cacheKey() != programIcon().cacheKey())
        QApplication::setWindowIcon(programIcon());
    if (kind == FormKind::TopLevel)
        setWindowFlags(Qt::Window);
    m_timer->setSingleShot(true);
    m_timer->setInterval(300);
    connect(m_timer, &QTimer::timeout, this, guard([this] { onTimer(); }));
    m_timer->start();
}

Form::~Form() = default;

void Form::setKeyAction(int key, std::function<void()> action)
{
    if (action)
        m_keyActions[key] = std::move(action);
    else
        m_keyActions.erase(key);
}

void Form::fireFormTimer()
{
    if (!m_timer->isActive())
        return;
    m_timer->stop();
    guard([this] { onTimer(); })();
}

void Form::create()
{
    if (m_created)
        return;
    m_created = true;
    onCreate();
    emit formCreated();
}

void Form::notifyActivated()
{
    onActivate();
    emit formActivated();
}

bool Form::enterMovesFocus(QWidget* focused) const
{
    for (QWidget* w = focused; w && w != this; w = w->parentWidget()) {
        if (w->property("enterMovesFocus").toBool() || qobject_cast<QTabWidget*>(w) || qobject_cast<QTabBar*>(w))
            return true;
        if (w->property("enterStopsHere").toBool())
            break;
    }
    return false;
}

namespace {

/// A stop the user can see and type into: Qt's tab chain also stops at controls squashed to nothing
/// or clipped away by their group, where typed text would vanish unseen, at read-only boxes and at
/// the tab row of a page control, which holds nothing to type.
bool isShownStop(QWidget* w, QWidget* form)
{
    if (!form->isAncestorOf(w) || !w->isEnabled() || !w->isVisibleTo(form) || w->focusProxy() ||
        (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || qobject_cast<QTabBar*>(w))
        return false;
    if (const auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->isReadOnly())
        return false;
    QRect r = w->rect();
    for (QWidget* c = w; c != form; c = c->parentWidget()) {
        QWidget* p = c->parentWidget();
        // A scroll area brings a control it holds into view when it takes the focus.
        if (const auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return !r.isEmpty();
        r = r.translated(c->pos()) & p->rect();
        if (r.isEmpty())
            return false;
    }
    return true;
}

/// The outermost page of a page control that holds `w`, or null: the record a clerk is typing.
QWidget* outermostPage(QWidget* w, QWidget* form)
{
    QWidget* page = nullptr;
    for (QWidget* c = w; c && c != form; c = c->parentWidget())
        if (QWidget* stack = c->parentWidget(); stack && qobject_cast<QTabWidget*>(stack->parentWidget()))
            page = c;
    return page;
}

/// Whether `w` is a grid of the form or a cell editor open in one.
bool inAGrid(const QWidget* w, const QWidget* form)
{
    for (; w && w != form; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(w))
            return true;
    return false;
}

} // namespace

void Form::setEnterOrder(const QList<QWidget*>& order, OrderKeys keys)
{
    m_orderKeys = keys;
    m_enterOrder.clear();
    for (QWidget* w : order)
        m_enterOrder << w;
}

namespace {

void addInReadingOrder(QLayout* layout, QList<QWidget*>& order);

/// One choice of radio buttons and nothing else: a panel that also holds boxes, or several choices
/// (radio buttons of different parents, which the toolkit keeps apart), is gone into instead.
bool isChoice(const QWidget* w)
{
    const QList<QRadioButton*> radios = w->findChildren<QRadioButton*>();
    if (w->focusPolicy() != Qt::NoFocus || radios.isEmpty())
        return false;
    const QWidget* group = radios.first()->parentWidget();
    const QList<QWidget*> parts = w->findChildren<QWidget*>();
    return std::all_of(parts.begin(), parts.end(), [group](const QWidget* part) {
        return part->focusPolicy() == Qt::NoFocus ||
               (qobject_cast<const QRadioButton*>(part) && part->parentWidget() == group);
    });
}

void addInReadingOrder(QLayoutItem* item, QList<QWidget*>& order)
{
    if (!item)
        return;
    if (QLayout* inner = item->layout()) {
        addInReadingOrder(inner, order);
        return;
    }
    QWidget* w = item->widget();
    if (!w || order.contains(w) || qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w) ||
        qobject_cast<QToolButton*>(w))
        return;
    // A read-only text area only shows text (a list of picked codes, a statement).
    if (const auto* text = qobject_cast<QPlainTextEdit*>(w); text && text->isReadOnly())
        return;
    if (w->focusPolicy() != Qt::NoFocus || isChoice(w)) {
        order << w;
        return;
    }
    if (QLayout* own = w->layout()) {
        addInReadingOrder(own, order);
        return;
    }
    for (QWidget* part : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (isChoice(part) || (part->focusPolicy() != Qt::NoFocus && !qobject_cast<QAbstractButton*>(part)))
            order << part;
}

void addInReadingOrder(QLayout* layout, QList<QWidget*>& order)
{
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        // Every item of a cell, where a form puts a box in the place of one it hid.
        std::vector<std::tuple<int, int, int>> cells;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0;
            int column = 0;
            int rows = 0;
            int columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            cells.emplace_back(row, column, i);
        }
        std::sort(cells.begin(), cells.end());
        for (const auto& [row, column, i] : cells)
            addInReadingOrder(grid->itemAt(i), order);
    } else if (auto* rows = qobject_cast<QFormLayout*>(layout)) {
        for (int row = 0; row < rows->rowCount(); ++row)
            for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                addInReadingOrder(rows->itemAt(row, role), order);
    } else if (layout) {
        for (int i = 0; i < layout->count(); ++i)
            addInReadingOrder(layout->itemAt(i), order);
    }
}

} // namespace

QList<QWidget*> Form::controlsInReadingOrder(QLayout* layout)
{
    QList<QWidget*> order;
    addInReadingOrder(layout, order);
    return order;
}

namespace {

/// Where the focus goes in a control of an enter order: the control itself, or for a group the
/// checked one among its stops, else its first.
QWidget* stopIn(QWidget* control, QWidget* form)
{
    if (isShownStop(control, form))
        return control;
    QWidget* first = nullptr;
    for (QWidget* w : control->findChildren<QWidget*>())
        if (isShownStop(w, form)) {
            if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isChecked())
                return w;
            if (!first)
                first = w;
        }
    return first;
}

/// Brings forward every page that holds `w` within the form.
void showPagesOf(QWidget* w, QWidget* form)
{
    for (QWidget* c = w; c && c != form; c = c->parentWidget())
        if (QWidget* stack = c->parentWidget(); stack && stack != form)
            if (auto* pages = qobject_cast<QTabWidget*>(stack->parentWidget());
                pages && pages->indexOf(c) >= 0 && pages->currentWidget() != c)
                pages->setCurrentWidget(c);
}

/// Where the walk stops: a control, or a choice of radio buttons entered at its checked one.
struct Stop {
    QWidget* target = nullptr;
    QList<QWidget*> parts; ///< the controls that are this stop while one of them has the focus

    bool holds(const QWidget* focus) const
    {
        return std::any_of(parts.begin(), parts.end(),
                           [focus](const QWidget* w) { return w == focus || w->isAncestorOf(focus); });
    }
};

/// The stops of one control or of a whole panel, where it stands in its parent.
struct Piece {
    QRect place;
    QList<Stop> stops;
};

/// Splits pieces where a gap runs between them that nothing crosses: into rows one above the other,
/// or into columns side by side; one group where there is no such gap.
std::vector<std::vector<Piece>> splitWhereNothingCrosses(std::vector<Piece> pieces, bool rows)
{
    const auto from = [rows](const QRect& r) { return rows ? r.top() : r.left(); };
    const auto to = [rows](const QRect& r) { return rows ? r.bottom() : r.right(); };
    std::stable_sort(pieces.begin(), pieces.end(),
                     [&](const Piece& a, const Piece& b) { return from(a.place) < from(b.place); });
    std::vector<std::vector<Piece>> groups;
    int end = 0;
    for (Piece& p : pieces) {
        if (groups.empty() || from(p.place) > end)
            groups.emplace_back();
        end = groups.back().empty() ? to(p.place) : std::max(end, to(p.place));
        groups.back().push_back(std::move(p));
    }
    return groups;
}

/// Pieces as a page reads: cut into rows where nothing crosses between them, each row cut into
/// columns the same way, and so on down. Rows of boxes read row by row, left to right; boxes beside
/// a grid or a group several rows high read before it, and a group reads whole.
void sortAsRead(std::vector<Piece>& pieces)
{
    if (pieces.size() < 2)
        return;
    for (const bool rows : {true, false}) {
        std::vector<std::vector<Piece>> groups = splitWhereNothingCrosses(std::move(pieces), rows);
        pieces.clear();
        if (groups.size() == 1) {
            pieces = std::move(groups.front());
            continue;
        }
        for (std::vector<Piece>& group : groups) {
            sortAsRead(group);
            std::move(group.begin(), group.end(), std::back_inserter(pieces));
        }
        return;
    }
    // Overlapping every way: from the top, then from the left.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.place.top() != b.place.top() ? a.place.top() < b.place.top() : a.place.left() < b.place.left();
    });
}

/// The stops within `panel` in the order its page reads, whatever order they were made in: each group,
/// panel and shown page read whole where it stands. A grid, a list or a box with parts of its own is
/// one stop, and so are the radio buttons of one parent.
QList<Stop> stopsAsRead(QWidget* panel, QWidget* form)
{
    std::vector<Piece> pieces;
    Piece choice;
    Stop radios;
    for (QObject* child : panel->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || w->isHidden())
            continue;
        if (auto* radio = qobject_cast<QRadioButton*>(w); radio && radio->autoExclusive()) {
            if (isShownStop(radio, form)) {
                choice.place |= radio->geometry();
                radios.parts << radio;
                if (!radios.target || radio->isChecked())
                    radios.target = radio;
            }
            continue;
        }
        // A scrolled page holds controls rather than being one.
        if (isShownStop(w, form) && !qobject_cast<QScrollArea*>(w)) {
            pieces.push_back({w->geometry(), {Stop{w, {w}}}});
            continue;
        }
        if (qobject_cast<QAbstractItemView*>(w))
            continue;
        if (QList<Stop> inner = stopsAsRead(w, form); !inner.isEmpty())
            pieces.push_back({w->geometry(), std::move(inner)});
    }
    if (radios.target) {
        choice.stops << radios;
        pieces.push_back(std::move(choice));
    }
    sortAsRead(pieces);
    QList<Stop> out;
    for (Piece& p : pieces)
        out << p.stops;
    return out;
}

/// Moves the focus from `from` to the next (or previous) stop of its page as the page reads, round
/// from either end, passing the stops `passed` names; false when `from` is no stop of the page or
/// nothing else takes the focus. The walk goes round the page being typed and never strays into the
/// side bar or the toolbar, where Enter would end it.
bool focusInReadingOrder(QWidget* form, QWidget* from, bool next, const std::function<bool(QWidget*)>& passed)
{
    QWidget* page = outermostPage(from, form);
    const QList<Stop> stops = stopsAsRead(page ? page : form, form);
    const qsizetype size = stops.size();
    qsizetype at = -1;
    for (qsizetype i = 0; i < size && at < 0; ++i)
        if (stops[i].holds(from))
            at = i;
    if (at < 0)
        return false;
    for (qsizetype n = 1; n < size; ++n) {
        QWidget* target = stops[((at + (next ? n : -n)) % size + size) % size].target;
        if (passed && passed(target))
            continue;
        target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

} // namespace

bool Form::focusByEnterOrder(QWidget* from, bool next)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_enterOrder.size() && at < 0; ++i)
        if (QWidget* w = m_enterOrder[i]; w && (w == from || w->isAncestorOf(from)))
            at = i;
    if (at < 0)
        return false;
    const auto focusAlong = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; next ? i < to : i > to; i += next ? 1 : -1) {
            QWidget* control = m_enterOrder[i];
            if (!control || !control->isEnabled() || control->isHidden())
                continue;
            showPagesOf(control, this);
            if (QWidget* stop = stopIn(control, this)) {
                stop->window()->setAttribute(Qt::WA_KeyboardFocusChange);
                stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        return false;
    };
    if (focusAlong(next ? at + 1 : at - 1, next ? m_enterOrder.size() : -1))
        return true;
    // Past its end the order hands on to the page's own reading order, to what it does not hold;
    // an order holding the whole page goes round.
    return focusInReadingOrder(this, from, next, [this](QWidget* w) { return inEnterOrder(w); }) ||
           focusAlong(next ? 0 : m_enterOrder.size() - 1, at);
}

bool Form::inEnterOrder(const QWidget* w) const
{
    return w && std::any_of(m_enterOrder.begin(), m_enterOrder.end(), [w](const QPointer<QWidget>& control) {
               return control && (control == w || control->isAncestorOf(w));
           });
}

void Form::tabAlongEnterOrder(bool next)
{
    const QWidget* from = focusWidget();
    const qsizetype size = m_enterOrder.size();
    qsizetype at = next ? -1 : size;
    for (qsizetype i = 0; i < size; ++i)
        if (QWidget* w = m_enterOrder[i]; w && from && (w == from || w->isAncestorOf(from)))
            at = i;
    for (qsizetype n = 1; n <= size; ++n) {
        QWidget* control = m_enterOrder[((at + (next ? n : -n)) % size + size) % size];
        if (!control || !control->isEnabled() || control->isHidden())
            continue;
        showPagesOf(control, this);
        if (QWidget* stop = stopIn(control, this)) {
            setAttribute(Qt::WA_KeyboardFocusChange);
            stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void Form::focusNextControl(bool next)
{
    QWidget* from = focusWidget();
    if (isVisible() && from && (focusByEnterOrder(from, next) || focusInReadingOrder(this, from, next, {})))
        return;
    if (isVisible() && from) {
        // Focus on what is no stop (a tab row, a read-only box clicked into) goes on along the tab
        // chain, round the page.
        QWidget* page = outermostPage(from, this);
        for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
             w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
            if (isShownStop(w, this) && (!page || page->isAncestorOf(w))) {
                // As after Tab: the style marks the focus on boxes that show no cursor (radios, checks).
                w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
                w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return;
            }
        }
    }
    focusNextPrevChild(next);
}

bool Form::previewKey(QKeyEvent* event, QWidget* target)
{
    // Ctrl+F4 closes the child window that has the keyboard, as its own close does.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::ControlModifier && m_kind == FormKind::MdiChild) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
        return true;
    }
    if (const auto it = m_keyActions.find(event->key());
        it != m_keyActions.end() && event->modifiers() == Qt::NoModifier) {
        it->second();
        return true;
    }
    Key key{event->key(), event->modifiers(), event->text()};
    onKeyDown(key);
    if (!key.swallowed && !key.replaced && isCharKey(event))
        onKeyPress(key);
    if (key.swallowed)
        return true;
    if (key.replaced) {
        QPointer<QWidget> t(target);
        sendKey(target, key.key, key.modifiers, key.text);
        return true;
    }
    if (m_orderKeys == OrderKeys::EnterAndTab && !m_enterOrder.isEmpty()) {
        if ((key.key == Qt::Key_Tab || key.key == Qt::Key_Backtab) &&
            (key.modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
            tabAlongEnterOrder(key.key == Qt::Key_Tab && !(key.modifiers & Qt::ShiftModifier));
            return true;
        }
        if (m_navigation && key.isEnter() && (key.modifiers & ~Qt::KeypadModifier) == Qt::NoModifier &&
            inEnterOrder(target)) {
            // A button is what Enter is for; a check box or a choice only moves on.
            if (auto* button = qobject_cast<QAbstractButton*>(target);
                button && !button->isCheckable() && !qobject_cast<QRadioButton*>(button)) {
                button->click();
                return true;
            }
            focusNextControl(true);
            return true;
        }
    }
    // A grid keeps Enter and Tab for its cells: Ctrl+Down leaves it for the control after it as the
    // page reads, Ctrl+Up for the one before (Ctrl+Tab is the work area's, to the next window).
    if (m_navigation && (key.key == Qt::Key_Down || key.key == Qt::Key_Up) &&
        (key.modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier && inAGrid(target, this)) {
        focusNextControl(key.key == Qt::Key_Down);
        return true;
    }
    if (m_navigation && key.isEnter() && enterMovesFocus(target)) {
        focusNextControl(true);
        return true;
    }
    if (m_navigation && key.key == Qt::Key_Escape && key.modifiers == Qt::NoModifier) {
        focusNextControl(false);
        return true;
    }
    return false;
}

namespace {

/// The program's main window: the shown QMainWindow among the top-level windows.
QWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

void keepWithinWorkArea(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen || window->isMaximized() || window->isFullScreen())
        return;
    const QRect room = screen->availableGeometry();
    // The frame is known once the window is shown; before that its outer size is its own.
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize most = room.size() - frame;
    if (window->width() > most.width() || window->height() > most.height())
        window->resize(window->size().boundedTo(most));
    QRect placed = window->frameGeometry();
    placed.moveLeft(qBound(room.left(), placed.left(), room.right() + 1 - placed.width()));
    placed.moveTop(qBound(room.top(), placed.top(), room.bottom() + 1 - placed.height()));
    // A window already in place is not moved: before it is shown a move would count its frame twice.
    if (placed.topLeft() != window->frameGeometry().topLeft())
        window->move(placed.topLeft());
}

void placeFrameAt(QWidget& window, QPoint topLeft)
{
    window.move(topLeft);
    // Placed again once framed, the frame is where the inside was asked to be. A window system that
    // frames nothing (or a frame already known) leaves the first placing as it is.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [poll, topLeft, w = &window, tries = 25]() mutable {
        const bool framed = w->frameGeometry().topLeft() != w->geometry().topLeft();
        if (framed)
            w->move(topLeft);
        if (framed || --tries <= 0) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(20);
}

QList<QPointer<QWidget>> keysChain(QWidget* control, const QWidget* top)
{
    QList<QPointer<QWidget>> chain;
    for (QWidget* w = control; w && w != top; w = w->parentWidget()) {
        chain.append(w);
        if (w->isWindow())
            break;
    }
    return chain;
}

QWidget* keysTaker(const QList<QPointer<QWidget>>& chain, const QWidget* except)
{
    for (const QPointer<QWidget>& w : chain)
        if (w && w != except && w->isVisible() && w->isEnabled() &&
            (w == chain.constFirst() || w->focusPolicy() != Qt::NoFocus))
            return w;
    return nullptr;
}

namespace {

/// Gives a window of its own its first size and place: its content at its natural size, within the
/// screen's work area.
void placeOnScreen(Form* form)
{
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen || form->isMaximized() || form->isFullScreen())
        return;
    // The window's first size shows what it lays out, and the whole window fits the work area.
    form->resize(form->size().expandedTo(form->minimumSizeHint()).expandedTo(form->sizeHint()));
    QRect placed = form->frameGeometry();
    QWidget* main = mainWindow();
    if (form->position() == FormPosition::MainFormCenter && main && main != form)
        placed.moveCenter(main->frameGeometry().center());
    else if (!form->testAttribute(Qt::WA_Moved))
        placed.moveCenter(screen->availableGeometry().center());
    form->move(placed.topLeft());
    keepWithinWorkArea(form);
}

} // namespace

void Form::showEvent(QShowEvent* event)
{
    create();
    if (!m_placed && isWindow()) {
        m_placed = true;
        placeOnScreen(this);
    }
    QDialog::showEvent(event);
    if (!std::exchange(m_showPending, false))
        return;
    onShow();
    emit formShown();
}

void Form::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Only the form's own hide (or close) makes a later show a new showing; an ancestor's does not,
    // nor its frame's as it is minimised.
    const auto* frame = qobject_cast<const QMdiSubWindow*>(parentWidget());
    if (!event->spontaneous() && isHidden() && !(frame && frame->isMinimized()))
        m_showPending = true;
}

void Form::closeEvent(QCloseEvent* event)
{
    CloseAction action = m_kind == FormKind::MdiChild ? CloseAction::Free : CloseAction::Hide;
    if (!guarded([&] { onClose(action); }))
        action = CloseAction::None;
    switch (action) {
    case CloseAction::None:
        event->ignore();
        return;
    case CloseAction::Minimize:
        event->ignore();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->showMinimized();
        else
            showMinimized();
        return;
    case CloseAction::Hide:
    case CloseAction::Free:
        break;
    }
    QDialog::closeEvent(event);
    if (!event->isAccepted())
        return;
    emit formClosed(action);
    if (action == CloseAction::Free) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->deleteLater();
        deleteLater();
    }
}

void Form::keyPressEvent(QKeyEvent* event)
{
    const bool enterOrEsc =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape;
    if (m_navigation && enterOrEsc) {
        event->ignore(); // neither a default button nor a reject: the key goes on to the parent
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Form::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && isWindow())
        notifyActivated();
    return QDialog::event(event);
}

void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (!target)
        return;
    QPointer<QWidget> t(target);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    if (!t)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(t, &release);
}

void sendTab()
{
    sendKey(QApplication::focusWidget(), Qt::Key_Tab);
}

} // namespace ui

#include "platform/ui/Mdi.h"

#include "platform/ui/Dispatcher.h"
#include "platform/ui/Form.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

namespace ui {

namespace {

/// Each form in a work area gets the keys back where the clerk left them. The toolkit hands a form's
/// keys to its frame on a click on something that takes no focus (a speed button, a label, the title
/// bar) and, as the form comes forward again, to the control it remembers: a grid cell's editor closed
/// as the keys left, so that is the form's first control, or a header field of long before, where the
/// next digit would change a salesperson's code. The control the keys left the form from, or the
/// nearest of its parents that takes keys (the grid), has them back: at once for a click in the form
/// that has them, after the toolkit's own choice for a form coming forward. A control the clerk
/// clicked, or tabbed to, keeps them.
class KeysInForms final : public QObject {
  public:
    static void install()
    {
        static KeysInForms* keys = nullptr;
        if (!keys && qApp) {
            keys = new KeysInForms;
            keys->setParent(qApp);
            qApp->installEventFilter(keys);
            QObject::connect(qApp, &QApplication::focusChanged, keys, &KeysInForms::noteFocus);
        }
    }

    /// After a form came forward: the keys go back where they were in it, unless the clerk put them.
    static void formActivated(QMdiSubWindow* frame)
    {
        QTimer::singleShot(0, frame, [frame] {
            if (!keys())
                return;
            QWidget* focus = QApplication::focusWidget();
            if (focus == frame || (frame->isAncestorOf(focus) && !keys()->m_clerkPutTheKeys))
                handBack(frame);
            else if (frame->isAncestorOf(focus))
                remember(frame, focus);
        });
    }

    /// After a form is maximised, restored or brought back from its icon: the toolkit moves the keys off
    /// a frame it hides for the change to the next control of its chain, the clerk chose none of it.
    static void frameStateChanged(QMdiSubWindow* frame, Qt::WindowStates before, Qt::WindowStates now)
    {
        const Qt::WindowStates sizes = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
        if (!((before ^ now) & sizes) || (now & Qt::WindowMinimized))
            return;
        QTimer::singleShot(0, frame, [frame] {
            const QWidget* focus = QApplication::focusWidget();
            if (frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame &&
                (focus == frame || frame->isAncestorOf(focus)))
                handBack(frame);
        });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn && watched->isWidgetType()) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            m_clerkPutTheKeys = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                                reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
            return false;
        }
        if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) || !event->spontaneous() ||
            !watched->isWidgetType())
            return false;
        // The press has given the keys to the frame of the form clicked in (its title bar, or something
        // in it that takes no focus), or the toolkit went on to a control of its own choosing: back
        // before the click is handled. A control the click put the keys in keeps them.
        auto* frame = qobject_cast<QMdiSubWindow*>(watched);
        if (!frame)
            frame = frameOf(static_cast<QWidget*>(watched));
        const QWidget* focus = QApplication::focusWidget();
        if (frame && (focus == frame || (frame->isAncestorOf(focus) && !m_clerkPutTheKeys)))
            handBack(frame);
        return false;
    }

  private:
    /// The control with the keys and its parents up to its form's frame.
    class KeysLeft final : public QObject {
      public:
        using QObject::QObject;
        QList<QPointer<QWidget>> chain;
    };

    static KeysInForms*& keys()
    {
        static KeysInForms* instance = nullptr;
        return instance;
    }
    KeysInForms() { keys() = this; }
    ~KeysInForms() override { keys() = nullptr; }

    static KeysLeft* keysLeft(const QMdiSubWindow* frame)
    {
        for (QObject* child : frame->children())
            if (auto* left = dynamic_cast<KeysLeft*>(child))
                return left;
        return nullptr;
    }

    /// The frame of the form a control is in; none for a dialog's control, a window of its own.
    static QMdiSubWindow* frameOf(QWidget* w)
    {
        for (; w && !w->isWindow(); w = w->parentWidget())
            if (auto* frame = qobject_cast<QMdiSubWindow*>(w))
                return frame;
        return nullptr;
    }

    /// Remembers where the keys are in a form, as the clerk sees them: moved within the form, or put
    /// there by the clerk (a click, Tab). Not the toolkit's own pick as a form comes forward, nor where
    /// it moves them off a control being hidden (a cell's editor closing, a maximised form's frame as
    /// Ctrl+Tab changes forms).
    void noteFocus(QWidget* old, QWidget* now)
    {
        if (old && !old->isVisible())
            return;
        QMdiSubWindow* frame = now && !qobject_cast<QMdiSubWindow*>(now) ? frameOf(now) : nullptr;
        if (!frame || !frame->isVisible() || !now->isVisible())
            return;
        if (m_clerkPutTheKeys || (old && old != frame && frame->isAncestorOf(old)))
            remember(frame, now);
    }

    static void remember(QMdiSubWindow* frame, QWidget* control)
    {
        KeysLeft* left = keysLeft(frame);
        if (!left)
            left = new KeysLeft(frame);
        left->chain = keysChain(control, frame);
    }

    static void handBack(QMdiSubWindow* frame)
    {
        const KeysLeft* left = keysLeft(frame);
        QWidget* taker = left ? keysTaker(left->chain, frame) : nullptr;
        // Keys already in it (a cell the grid opened meanwhile) stay where they are.
        const QWidget* focus = QApplication::focusWidget();
        if (taker && focus != taker && !taker->isAncestorOf(focus))
            taker->setFocus(Qt::OtherFocusReason);
    }

    bool m_clerkPutTheKeys = false;
};

} // namespace

void installMdiHooks(QMdiArea* area)
{
    KeysInForms::install();
    if (area->property("tallyvoMdiHooks").toBool())
        return;
    area->setProperty("tallyvoMdiHooks", true);
    QObject::connect(area, &QMdiArea::subWindowActivated, area, guard([](QMdiSubWindow* sub) {
                         if (!sub)
                             return;
                         KeysInForms::formActivated(sub);
                         if (auto* form = qobject_cast<Form*>(sub->widget()))
                             form->notifyActivated();
                     }));
}

namespace {

/// Large enough for every field the child lays out (a scrolling page counts with all its content),
/// never beyond the work area, and inside it. An area not shown yet has no size to go by.
void fitIntoArea(QMdiArea* area, QMdiSubWindow* child)
{
    const QSize room = area->viewport()->size();
    if (!area->isVisible() || room.isEmpty() || child->isMaximized() || child->isMinimized())
        return;
    const QSize size = child->size().expandedTo(child->minimumSizeHint()).expandedTo(child->sizeHint()).boundedTo(room);
    child->resize(size);
    child->move(qBound(0, child->x(), room.width() - size.width()),
                qBound(0, child->y(), room.height() - size.height()));
}

/// Keeps a child that belongs to the whole area (the home page) as large as the area while it is
/// not maximised, as the area changes size.
class AreaFiller : public QObject {
  public:
    AreaFiller(QMdiArea* area, QMdiSubWindow* child) : QObject(child), m_area(area), m_child(child)
    {
        area->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && m_area && watched == m_area->viewport() && !m_child->isMaximized() &&
            !m_child->isMinimized())
            m_child->setGeometry(m_area->viewport()->rect());
        return false;
    }

  private:
    QPointer<QMdiArea> m_area;
    QMdiSubWindow* m_child;
};

void keepFillingArea(QMdiArea* area, QMdiSubWindow* child)
{
    new AreaFiller(area, child);
    // A maximised child that closes leaves this one restored: it takes the whole area again.
    QObject::connect(child, &QMdiSubWindow::windowStateChanged, child,
                     [area = QPointer<QMdiArea>(area), child](Qt::WindowStates before, Qt::WindowStates now) {
                         if (area && (before & Qt::WindowMaximized) &&
                             !(now & (Qt::WindowMaximized | Qt::WindowMinimized)))
                             child->setGeometry(area->viewport()->rect());
                     });
}

} // namespace

void resizeForm(QWidget* form, QSize size)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    QWidget* window = sub ? static_cast<QWidget*>(sub) : form;
    // Showing a maximised child again must not shrink it back to its first size.
    if (window->isMaximized() || window->isMinimized() || window->isFullScreen())
        return;
    window->resize(size);
    if (sub && sub->mdiArea())
        fitIntoArea(sub->mdiArea(), sub);
}

QMdiSubWindow* addMdiChild(QMdiArea* area, Form* form)
{
    installMdiHooks(area);
    form->setKind(FormKind::MdiChild);
    form->create();
    QMdiSubWindow* sub = area->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(
        sub, &QMdiSubWindow::windowStateChanged, sub,
        [sub](Qt::WindowStates before, Qt::WindowStates now) { KeysInForms::frameStateChanged(sub, before, now); });
    sub->setWindowTitle(form->windowTitle());
    QObject::connect(form, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    form->show();
    if (form->position() == FormPosition::Maximized || form->position() == FormPosition::FillArea) {
        // Restored (another child maximised over it, then closed) it still fills the area.
        sub->setGeometry(area->viewport()->rect());
        keepFillingArea(area, sub);
        if (form->position() == FormPosition::Maximized)
            sub->showMaximized();
        else
            sub->show();
        return sub;
    }
    // Each child opens at the area's corner at the size of its own fields, not where and how
    // large the area's cascade would make it.
    sub->move(0, 0);
    sub->show();
    fitIntoArea(area, sub);
    // Too wide for the area as a window: maximised, its fields keep their size.
    if (area->isVisible() && sub->sizeHint().width() > area->viewport()->width())
        sub->showMaximized();
    return sub;
}

QMdiSubWindow* findMdiChild(QMdiArea* area, const QString& caption)
{
    const auto subs = area->subWindowList();
    for (QMdiSubWindow* sub : subs) {
        const QString title = sub->widget() ? captionOf(sub->widget()) : sub->windowTitle();
        if (title == caption)
            return sub;
    }
    return nullptr;
}

void bringToFront(QMdiSubWindow* child)
{
    if (!child)
        return;
    // Brought forward, the child does not take over a maximised child's state: the area would
    // maximise it and restore the other, which the clerk left maximised behind it.
    if (QMdiArea* area = child->mdiArea()) {
        const bool maximisesOnActivation = !area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
        area->setActiveSubWindow(child);
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, !maximisesOnActivation);
    }
    child->showNormal();
    child->move(0, 0);
    // A child first shown maximised has no size of its own to go back to: it takes its fields' size.
    if (QMdiArea* area = child->mdiArea())
        fitIntoArea(area, child);
    child->raise();
}

bool closeMdiChildren(QMdiArea* area)
{
    if (!area)
        return true;
    for (QMdiSubWindow* child : area->subWindowList(QMdiArea::StackingOrder))
        if (!child->close())
            return false;
    return true;
}

bool closeTopLevelForms()
{
    QList<QPointer<Form>> forms;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<Form*>(window); form && form->kind() == FormKind::TopLevel && form->isVisible())
            forms << form;
    for (const QPointer<Form>& form : forms)
        if (form && form->isVisible() && !form->close())
            return false;
    return true;
}

bool raiseTopLevelForm(const QString& objectName)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<Form*>(window) && window->objectName() == objectName) {
            window->show();
            window->raise();
            window->activateWindow();
            return true;
        }
    return false;
}

Form* findOpenForm(const QString& caption)
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* form = qobject_cast<Form*>(w); form && form->caption() == caption && form->isVisible())
            return form;
    return nullptr;
}

void activateForm(QWidget* form)
{
    if (!form)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        sub->raise();
        return;
    }
    form->raise();
    form->activateWindow();
}

int mdiChildCount(QMdiArea* area)
{
    return int(area->subWindowList().size());
}

QList<QMdiSubWindow*> maximizedChildren(QMdiArea* area)
{
    QList<QMdiSubWindow*> out;
    const auto subs = area->subWindowList();
    for (QMdiSubWindow* sub : subs)
        if (sub->isMaximized())
            out << sub;
    return out;
}

void attachWindowMenu(QMenu* menu, QMdiArea* area)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, area] {
        menu->clear();
        const auto subs = area->subWindowList();
        for (QMdiSubWindow* sub : subs) {
            QAction* a = menu->addAction(sub->windowTitle());
            a->setCheckable(true);
            a->setChecked(sub == area->activeSubWindow());
            QObject::connect(a, &QAction::triggered, sub, [sub] { bringToFront(sub); });
        }
    });
}

void setMdiBackground(QMdiArea* area, const QString& picturePath)
{
    const QImage image(picturePath);
    if (image.isNull())
        return;
    area->setBackground(
        QBrush(QPixmap::fromImage(image.scaled(area->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation))));
}

} // namespace ui

#include "platform/ui/Mdi.h"

#include "platform/ui/Dispatcher.h"
#include "platform/ui/Form.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

namespace ui {

void installMdiHooks(QMdiArea* area)
{
    if (area->property("tallyvoMdiHooks").toBool())
        return;
    area->setProperty("tallyvoMdiHooks", true);
    QObject::connect(area, &QMdiArea::subWindowActivated, area, guard([](QMdiSubWindow* sub) {
                         if (sub)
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
    sub->setWindowTitle(form->windowTitle());
    QObject::connect(form, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    form->show();
    if (form->position() == FormPosition::Maximized) {
        sub->showMaximized();
        return sub;
    }
    sub->show();
    fitIntoArea(area, sub);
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
    // Activate first: the area maximises a newly active child when the previous one was maximised.
    if (QMdiArea* area = child->mdiArea())
        area->setActiveSubWindow(child);
    child->showNormal();
    child->move(0, 0);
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

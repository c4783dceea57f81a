/*
 * Gives Qt objects of different classes one way to be tagged, found by tag, and have their caption
 * or hint read and written. The tag is a property on the object itself, so no separate register
 * needs upkeep. caption() and setCaption() try the same cases in the same order; change them
 * together, or a text is written where it is not read.
 */
#include "platform/ui/Components.h"

#include "platform/ui/Fonts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {
const char* const kKindProperty = "tallyvoKind";

// QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
// grandparent.
QTabWidget* tabWidgetOf(const QObject* page, int* index)
{
    const auto* w = qobject_cast<const QWidget*>(page);
    if (!w || !w->parentWidget())
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget());
    if (!tabs || !qobject_cast<QStackedWidget*>(w->parentWidget()))
        return nullptr;
    *index = tabs->indexOf(const_cast<QWidget*>(w));
    return *index >= 0 ? tabs : nullptr;
}

// Depth first: a child comes before its own descendants, and those before its next sibling.
void collect(const QObject* parent, Kind kind, QList<QObject*>& out)
{
    for (QObject* child : parent->children()) {
        if (kindOf(child) == kind)
            out << child;
        collect(child, kind, out);
    }
}

class FocusHighlight : public QObject {
  public:
    FocusHighlight(QWidget* control, const QColor& color) : QObject(control), m_color(color) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = static_cast<QWidget*>(watched);
        // A control without a "readOnly" property yields false here and is coloured.
        if (event->type() == QEvent::FocusIn && !w->property("readOnly").toBool()) {
            // Saved at each focus-in, so a palette changed while the control was unfocused is the
            // one restored.
            m_saved = w->palette();
            m_active = true;
            QPalette p = w->palette();
            p.setColor(QPalette::Base, m_color);
            w->setPalette(p);
        } else if (event->type() == QEvent::FocusOut && m_active) {
            // Without the flag, a control that was read-only on focus-in would be given a palette
            // never saved.
            m_active = false;
            w->setPalette(m_saved);
        }
        return false;
    }

  private:
    QColor m_color;
    QPalette m_saved;
    bool m_active = false;
};
} // namespace

void setKind(QObject* component, Kind kind)
{
    component->setProperty(kKindProperty, int(kind));
}

Kind kindOf(const QObject* component)
{
    const QVariant v = component->property(kKindProperty);
    // An untagged object has no such property and counts as None.
    return v.isValid() ? Kind(v.toInt()) : Kind::None;
}

QList<QObject*> componentsOfKind(const QObject* form, Kind kind)
{
    QList<QObject*> out;
    collect(form, kind, out);
    return out;
}

QString caption(const QObject* c)
{
    int index = -1;
    // Tested first: a page that is itself a group box answers with its tab's text, not its title.
    if (QTabWidget* tabs = tabWidgetOf(c, &index))
        return tabs->tabText(index);
    if (const auto* l = qobject_cast<const QLabel*>(c))
        return l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(c))
        return b->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(c))
        return g->title();
    const QVariant v = c->property("caption");
    // A caption that exists but is empty is returned as empty; only a missing one falls through to
    // "displayLabel".
    if (v.isValid())
        return v.toString();
    return c->property("displayLabel").toString();
}

void setCaption(QObject* c, const QString& text)
{
    int index = -1;
    if (QTabWidget* tabs = tabWidgetOf(c, &index))
        tabs->setTabText(index, text);
    else if (auto* l = qobject_cast<QLabel*>(c))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(c))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(c))
        g->setTitle(text);
    else if (c->property("caption").isValid())
        c->setProperty("caption", text);
    else
        c->setProperty("displayLabel", text);
}

QString hint(const QObject* c)
{
    if (const auto* w = qobject_cast<const QWidget*>(c))
        return w->toolTip();
    return c->property("hint").toString();
}

void setHint(QObject* c, const QString& text)
{
    if (auto* w = qobject_cast<QWidget*>(c))
        w->setToolTip(hintText(text));
    else
        c->setProperty("hint", text);
}

void installFocusHighlight(QWidget* control, const QColor& color)
{
    // The control is the filter's parent and deletes it.
    control->installEventFilter(new FocusHighlight(control, color));
}

bool isInside(const QWidget* w, const QWidget* container)
{
    // A null `w` or `container` gives false.
    for (; w; w = w->parentWidget())
        if (w == container)
            return true;
    return false;
}

} // namespace ui

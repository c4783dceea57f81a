#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QObject;
class QWidget;

namespace ui {

/// The closed set of component kinds that translation and caption capture work on. A kind is a tag
/// set by the component's own class, not a type test, so a subclass that sets no tag does not match.
enum class Kind { None, Label, TabPage, SpeedButton, DataButton, WideStringField, Panel, DataEdit, Memo };

void setKind(QObject* component, Kind kind);
Kind kindOf(const QObject* component);

/// The form's components of exactly this kind, in creation order (all descendants, widgets or not).
QList<QObject*> componentsOfKind(const QObject* form, Kind kind);

/// Caption of a label, button, tab page or group box; a component's "caption" or "displayLabel"
/// property otherwise.
QString caption(const QObject* component);
void setCaption(QObject* component, const QString& text);

/// Hint (tool tip) of a component; line breaks written "\r" are kept as line breaks.
QString hint(const QObject* component);
void setHint(QObject* component, const QString& text);

/// Colours a control while it has the focus and puts its own colour back when it loses it.
/// Read-only controls keep their colour.
void installFocusHighlight(QWidget* control, const QColor& color = QColor(0xFD, 0xFA, 0x8E));

/// True when `w` is `container` or lies inside it. Unlike QWidget::isAncestorOf this follows
/// parents across window edges, so a combo box's pop-up counts as inside the combo box.
bool isInside(const QWidget* w, const QWidget* container);

} // namespace ui

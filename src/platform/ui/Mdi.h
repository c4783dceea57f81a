#pragma once

#include <QList>
#include <QSize>
#include <QString>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QWidget;

namespace ui {

class Form;

/// Lets an MDI area tell its forms when they become the active child (OnActivate).
void installMdiHooks(QMdiArea* area);

/// Gives a form's window a size (a child fitted into the work area); a
/// maximised or minimised window keeps its state.
void resizeForm(QWidget* form, QSize size);

/// Adds a form as an MDI child and shows it; returns its sub-window.
QMdiSubWindow* addMdiChild(QMdiArea* area, Form* form);

/// The child whose caption is exactly this text, or nullptr.
QMdiSubWindow* findMdiChild(QMdiArea* area, const QString& caption);

/// Restores a child, moves it to (0,0) and brings it to the front.
void bringToFront(QMdiSubWindow* child);

int mdiChildCount(QMdiArea* area);

/// Closes every child as its own close would (each may ask and refuse); false as soon as one stays.
bool closeMdiChildren(QMdiArea* area);

/// Closes every shown top-level form (the windows opened beside the main frame, such as the report
/// windows) as its own close would; false as soon as one stays. Without this they would outlive the
/// main window and keep the program running.
bool closeTopLevelForms();

/// Shows, raises and activates the top-level form of this object name; false when none is open.
bool raiseTopLevelForm(const QString& objectName);

/// The open form captioned exactly this ("app=..."), inside the area or on its own; nullptr when none.
Form* findOpenForm(const QString& caption);

/// Makes a form the active window where it stands, an area's child or a window of its own, leaving
/// its size and place as they are.
void activateForm(QWidget* form);

/// The children shown maximised.
QList<QMdiSubWindow*> maximizedChildren(QMdiArea* area);

/// Keeps a menu ("視窗") listing the area's children; choosing one brings it to the front.
void attachWindowMenu(QMenu* menu, QMdiArea* area);

/// Shows a picture as the area's background (stretched); a missing picture leaves it plain.
void setMdiBackground(QMdiArea* area, const QString& picturePath);

} // namespace ui

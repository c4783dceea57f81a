#pragma once

#include "platform/ui/Form.h"
#include "shell/FrmMainErp.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace testsupport {

/// The form that the main window's menu item `item` opens, as a clerk opens it, its opening timer
/// run; null when the item opened none.
inline ui::Form* openFromMenu(shell::TFormMainErp& window, int item)
{
    const QString prefix = QString::number(item) + QLatin1Char('<');
    for (QAction* a : window.menuItems())
        if (shell::TFormMainErp::itemCaption(a).startsWith(prefix)) {
            a->trigger();
            break;
        }
    QMdiSubWindow* sub = window.MDIClient->activeSubWindow();
    auto* form = sub ? qobject_cast<ui::Form*>(sub->widget()) : nullptr;
    if (form)
        form->fireFormTimer();
    return form;
}

} // namespace testsupport

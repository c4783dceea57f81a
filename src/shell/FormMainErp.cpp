/*
 * Builds the main window around a central MDI area; the company title is read once, here, so it
 * must be set before the window is created.
 */
#include "shell/FormMainErp.h"

#include "core/Globals.h"
#include "platform/ui/Mdi.h"

#include <QMdiArea>

namespace shell {

TFormMainErp::TFormMainErp(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    setObjectName(QStringLiteral("FormMainErp"));
    setWindowTitle(QStringLiteral("Harrowby商用整合管理系統[") + core::sCorp_title + QStringLiteral("]"));
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    ui::installMdiHooks(m_mdi);
    setCentralWidget(m_mdi);
    resize(1024, 700);
}

} // namespace shell

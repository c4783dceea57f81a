/*
 * Keeps one process-wide MainWindowLink and forwards form openings and menu clicks to its
 * callbacks; without an openForm callback it creates and shows the form itself.
 */
#include "core/MainWindowLink.h"

#include "platform/ui/Form.h"
#include "platform/ui/FormRegistry.h"

namespace core {

namespace {
// Built on first use, so static initialisation order does not matter.
MainWindowLink& link()
{
    static MainWindowLink l;
    return l;
}
} // namespace

void setMainWindowLink(MainWindowLink l)
{
    link() = std::move(l);
}

void OpenForm(const QString& sPackageID, const QString& sDll, const QString& sClass_Name, const QString& sTitle)
{
    if (link().openForm) {
        link().openForm(sPackageID, sDll, sClass_Name, sTitle);
        return;
    }
    ui::Form* form = ui::createFormByClassName(sClass_Name);
    form->setCaption(QStringLiteral("app=") + sTitle);
    form->show();
}

void DirectClick(const QString& s)
{
    if (link().directClick)
        link().directClick(s);
}

} // namespace core

#include "shell/Program.h"

#include "core/MorvaneDataMod.h"
#include "platform/ui/FormRegistry.h"
#include "shell/FrmMainErp.h"
#include "shell/LoginForm.h"
#include "shell/SysMenu.h"

#include <QApplication>
#include <QStringList>

namespace shell {

namespace {
int g_exitStatus = 0;
}

int exitStatus()
{
    return g_exitStatus;
}

void setExitStatus(int status)
{
    g_exitStatus = status;
}

std::unique_ptr<TFormMainErp> startProgram(const QStringList& arguments)
{
    // Every form of the program has registered before its entry runs.
    offerOpenableItemsOnly(true);
    setExitStatus(0);
    // "u" asks for the schema upgrade on a database that is not on this machine.
    core::TMorvaneDataMod::setUpgradeRequested(arguments.size() > 1 &&
                                               arguments.at(1).compare(QLatin1String("u"), Qt::CaseInsensitive) == 0);
    std::unique_ptr<core::TMorvaneDataMod> module = TLoginForm::logIn();
    if (!module)
        return nullptr;
    module->setParent(qApp);
    core::MorvaneDataMod = module.release();
    auto window = std::make_unique<TFormMainErp>();
    window->showAsLastLeft();
    return window;
}

ui::Form* CreateFormByClassName(const QString& className)
{
    return ui::createFormByClassName(className, nullptr);
}

} // namespace shell

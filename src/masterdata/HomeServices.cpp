/*
 * Links the home page to the surrounding program through one shared set of replaceable functions.
 * Each accessor asks homeServices() first and uses the program's globals or data module when its
 * function is empty. The dispatcher and form opening are filled in from the start.
 */
#include "masterdata/HomeServices.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/MorvaneDataMod.h"

namespace masterdata {

HomeServices& homeServices()
{
    // The main window's own dispatcher and form opening, unless a caller (a test) replaces them.
    static HomeServices services = [] {
        HomeServices s;
        s.directClick = [](const QString& caption) { core::DirectClick(caption); };
        s.openForm = [](const QString& className, const QString& title) { core::OpenForm({}, {}, className, title); };
        return s;
    }();
    // Returned by reference, so a replaced member stays in force for later calls.
    return services;
}

db::Connection* sharedConnection()
{
    const auto& s = homeServices();
    if (s.connection)
        return s.connection();
    return core::MorvaneDataMod ? &core::MorvaneDataMod->connection : nullptr;
}

bool mayBrowse(const QString& itemNo)
{
    const auto& s = homeServices();
    if (s.canBrowse)
        return s.canBrowse(itemNo);
    // The pointer test must stay first: it short-circuits the lookup while no data module exists.
    return core::MorvaneDataMod &&
           core::MorvaneDataMod->GetOrgPowerState(core::sLoginOrg_id, itemNo, QStringLiteral("S_BROWSE"));
}

QString versionText()
{
    const auto& s = homeServices();
    return s.versionText ? s.versionText() : core::sVersionText;
}

QString corpTitle()
{
    const auto& s = homeServices();
    return s.corpTitle ? s.corpTitle() : core::sCorp_title;
}

QString companyEmail()
{
    const auto& s = homeServices();
    return s.companyEmail ? s.companyEmail() : core::TMorvaneDataMod::wuid();
}

} // namespace masterdata

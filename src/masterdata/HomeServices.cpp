#include "masterdata/HomeServices.h"

namespace masterdata {

HomeServices& homeServices()
{
    static HomeServices services;
    return services;
}

db::Connection* sharedConnection()
{
    const auto& s = homeServices();
    return s.connection ? s.connection() : nullptr;
}

} // namespace masterdata

#include "core/document/DocumentSettings.h"

#include "core/Globals.h"

namespace document {

DocumentSettings currentSettings(SettingsSide side)
{
    DocumentSettings s;
    const bool sale = side == SettingsSide::Sale;
    s.taxRate = sale ? core::fSal_tax : core::fIn_tax;
    s.totalDecimals = sale ? core::iSal_totdot : core::iIn_totdot;
    s.priceDecimals = core::iPrice_dot;
    s.sumKind = core::iIn_sumkind;
    s.lowerNowQty = sale ? core::iSal_lower_nowqty : 0;
    s.lowerSafeQty = sale ? core::iSal_lower_safeqty : 0;
    s.pointOpen = core::iPoint_Open == 1;
    s.rateOfPoint = core::fRate_of_Point;
    s.nameEditable = core::iV_name_modify == 0;
    s.costVisible = core::iLoginSeek_cost != 0;
    return s;
}

} // namespace document

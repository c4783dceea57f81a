/*
 * Maps the program-wide rule settings onto the plain value the document rules take, with the side
 * choosing between sale and purchase figures. The mapping works on its arguments alone; the second
 * function feeds it the loaded settings and the user's cost right.
 */
#include "core/document/DocumentSettings.h"

#include "core/ListColumns.h"

namespace document {

DocumentSettings documentSettings(const core::RuleSettings& rules, SettingsSide side, bool costVisible)
{
    DocumentSettings s;
    const bool sale = side == SettingsSide::Sale;
    s.taxRate = sale ? rules.saleTax : rules.purchaseTax;
    s.totalDecimals = sale ? rules.saleTotalDecimals : rules.purchaseTotalDecimals;
    s.priceDecimals = rules.priceDecimals;
    s.sumKind = rules.purchaseSumKind;
    // A purchase gets 0 for both stock tests, so neither warns nor refuses there.
    s.lowerNowQty = sale ? rules.saleBelowStock : 0;
    s.lowerSafeQty = sale ? rules.saleBelowSafeStock : 0;
    s.pointOpen = rules.pointsOpen == 1;
    s.rateOfPoint = rules.rateOfPoint;
    s.nameEditable = rules.nameModify == 0;
    s.sharedBarcodes = rules.barcodeRule == 1;
    s.costVisible = costVisible;
    return s;
}

DocumentSettings currentSettings(SettingsSide side)
{
    return documentSettings(core::RuleSettings::current(), side, core::seesCosts());
}

} // namespace document

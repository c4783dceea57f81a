#pragma once

#include "core/RuleSettings.h"
#include "core/document/DocumentKind.h"

namespace document {

/// The settings the document rules read, as one value: a rule never reads program-wide state,
/// so each is tested with a table of settings.
struct DocumentSettings {
    double taxRate = 0.05;       ///< r of the tax modes (sal_tax or in_tax)
    int totalDecimals = 0;       ///< decimals of the document totals and the add/deduct total
    int priceDecimals = 0;       ///< decimals of the unit price after discount (price_dot)
    int sumKind = 0;             ///< 1: a line amount is rounded half-to-even to a whole number (in_sumkind)
    int lowerNowQty = 0;         ///< a line above the on-hand quantity: 0 allowed, 1 warning, 2 refused
    int lowerSafeQty = 0;        ///< a line above the store's safety quantity: 0 no test, 1 warning, 2 refused
    bool pointOpen = false;      ///< the loyalty-point system is on
    double rateOfPoint = 1;      ///< points per unit of estimated profit
    bool nameEditable = true;    ///< the line name may be changed in the grid (v_name_modify 0)
    bool sharedBarcodes = false; ///< several products may carry one barcode: the user chooses (barcode_rule 1)
    bool costVisible = true;     ///< the user may see costs and profits

    bool operator==(const DocumentSettings&) const = default;
};

/// The document rules' view of the rule settings for the side a kind reads; costVisible is the
/// user's cost right, which is not a setting.
DocumentSettings documentSettings(const core::RuleSettings& rules, SettingsSide side, bool costVisible);

/// The settings as loaded at the last connect, for the side the kind reads.
DocumentSettings currentSettings(SettingsSide side);

} // namespace document

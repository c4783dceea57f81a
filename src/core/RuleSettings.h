#pragma once

namespace core {

/// The settings that window-free rules (pricing, line and document totals, costs, stock checks)
/// read, as one value: a rule takes it as an argument instead of reading the program-wide
/// variables, so it can be tested with a table of settings. Defaults are those of an empty
/// settings table.
struct RuleSettings {
    // Decimals
    int priceDecimals = 0;         ///< "price_dot": unit prices
    int costDecimals = 0;          ///< "cost_dot": costs
    int saleTotalDecimals = 0;     ///< "sal_totdot": sales-side totals
    int purchaseTotalDecimals = 0; ///< "in_totdot": purchase-side totals
    int accountDecimals = 0;       ///< "account_amtdot": ledger amounts

    // Rounding kinds: 0 round after summing, 1 sum after rounding (a line amount to a whole number)
    int saleSumKind = 0;     ///< "sal_sumkind"
    int purchaseSumKind = 0; ///< "in_sumkind"

    // Tax
    double saleTax = 0.05;     ///< "sal_tax": sales tax rate
    double purchaseTax = 0.05; ///< "in_tax": purchase tax rate
    int saleTaxFlag = 0;       ///< "sal_taxflag": 0 added, 1 included, 2 exempt, 3 zero-rated
    int purchaseTaxFlag = 0;   ///< "in_taxflag"

    // Costs, prices and checks
    int costRule = 0;           ///< "cost_rule"
    int inquiryPrice = 0;       ///< "in_inquiry_price": 0 by supplier and product, 1 by product, 2 off
    int barcodeRule = 0;        ///< "barcode_rule": 1 barcodes may be shared
    int nameModify = 0;         ///< "v_name_modify": 0 a line's product name may be edited
    int saleBelowStock = 0;     ///< "sal_lower_nowqty": 0 no check, 1 warning, 2 refusal
    int saleBelowSafeStock = 0; ///< "sal_lower_safeqty": the same for the safety stock
    int pointsOpen = 0;         ///< "Point_Open": 1 points on
    double rateOfPoint = 1;     ///< "Rate_of_Point"

    /// The settings loaded at the last connect (the program-wide variables as they stand now).
    static RuleSettings current();
};

} // namespace core

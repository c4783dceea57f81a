#pragma once

#include "core/document/DocumentSettings.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace document {

/// The tax mode of a document ("稅別"): the digit stored in TAX_FLAG.
enum class TaxMode { Added = 0, Included = 1, Exempt = 2, ZeroRated = 3 };

/// "0" to "3"; anything else reads as tax added.
TaxMode taxModeOf(const QString& flag);

/// What one line's arithmetic starts from (per entered unit; empty values are 0, PACK_QTY 1).
struct LineInput {
    double packQty = 1;
    double vQty = 0;
    double vGiveQty = 0;
    double bPrice = 0;
    double uDis = 100;
    double stdCost = 0; ///< cost of one single unit, in the local currency as every cost is
    double gPrice = 0;  ///< subsidy per entered unit
    /// The line is one amount (a purchase allowance): it moves no quantity and no quantity enters it.
    bool valueOnly = false;
    /// The document's exchange rate: its prices times it are local money, which the margin
    /// compares with the cost.
    double rate = 1;

    bool operator==(const LineInput&) const = default;
};

/// The computed columns of a line.
struct LineAmounts {
    double qty = 0;       ///< single units
    double giveQty = 0;   ///< free single units
    double vPrice = 0;    ///< unit price after discount, rounded to the price decimals
    double amt = 0;       ///< line amount
    double taxAmt = 0;    ///< tax per entered unit
    double netPrice = 0;  ///< untaxed unit price
    double totPrice = 0;  ///< unit price with tax
    double totAmt = 0;    ///< line total with tax
    double stdProfit = 0; ///< in the local currency
    double prfs = 0;      ///< margin percent of the unit price
    double grPrice = 0;
    double gAmt = 0;
    double grAmt = 0;
};

/// One line's arithmetic for a tax mode (CalcDetailRow).
LineAmounts calcLine(const LineInput& line, TaxMode mode, const DocumentSettings& settings);

/// The margin percent a purchase price leaves against the suggested selling price; nothing
/// without a suggested price (the line keeps its margin).
std::optional<double> saleMargin(double salePrice, double vPrice);

/// The unit price as a percent of the suggested price; a missing suggested price counts as 1.
double discountRate(double vPrice, bool salePriceEmpty, double salePrice);

/// What the document totals start from.
struct TotalsInput {
    double sumAmt = 0;  ///< sum of the lines' AMT
    double sumGAmt = 0; ///< sum of the lines' G_AMT
    double totalPlus = 0;
    double totalDiscount = 0;
    double totalDisTax = 0;
    double nowPay = 0;
    double payedAmt = 0;
};

/// The master's total columns.
struct Totals {
    double net = 0;          ///< TOTAL_NETAMT
    double tax = 0;          ///< TOTAL_TAXAMT
    double total = 0;        ///< TOTAL_TOTAMT
    double gAmt = 0;         ///< TOTAL_GAMT
    double money = 0;        ///< TOTAL_MONEY
    double totalSurplus = 0; ///< TOTAL_SURPLUS, the receivable or payable
    double surplus = 0;      ///< SURPLUS, still outstanding
};

/// Document totals for a tax mode (CalcBillTotal). With tax included the total is the rounded sum
/// of the lines and the tax is what remains after the untaxed part, so the receivable is what the
/// lines say. Returns and allowances count their outstanding amount toward 0 from below.
Totals calcTotals(const TotalsInput& in, TaxMode mode, const DocumentSettings& settings, bool returnsValue = false);

/// PLUS_AMT of an add/deduct row: positive for "+", negative for any other sign.
double signedPlus(const QString& pm, double vPlusAmt);
/// V_PLUS_AMT from a row's rate: the percentage of the document total, half-to-even to a whole number.
double rateAmount(double uRate, double totalMoney);

/// The refusal of a change to an approved document ("◤<number>單號已覆核◢..!"); empty when the
/// stored approval is "N". An empty stored value counts as approved.
QString approvalRefusal(const QString& number, const QString& storedAgree);
/// The refusal of an edit or delete of a document settled by a receipt or payment; empty when not settled.
QString settlementRefusal(bool settled, bool forDelete);
/// The refusal of a cash amount with the document; empty when it is allowed. The limit is what the
/// document still asks: TOTAL_MONEY - TOTAL_GAMT - PAYED_AMT. A return pays back cash whether or not
/// a receipt settled part of it already (`returnsValue`).
QString nowPayRefusal(double nowPay, double payedAmt, double totalMoney, double totalGAmt, bool returnsValue = false);

/// How a quantity check ends.
enum class Check { Pass, Warn, Refuse };
/// A line quantity against a limit under a rule (0 no test, 1 warning, 2 refused).
Check quantityCheck(double qty, double limit, int rule);

/// A row key: the creation time as "yymmdd-hhnnss zzz".
QString keyInTime(const QDateTime& at);
/// The key of a row inserted before a row with `existing`: its millisecond part lowered by one,
/// so it sorts directly before; the time `now` when the existing row has no key.
QString keyBefore(const QString& existing, const QDateTime& now);
/// The time a row key stands for; invalid when the key is not "yymmdd-hhnnss zzz".
QDateTime keyTime(const QString& key);
/// Row keys that sort in the given order and never repeat: a key greater than the one before is
/// kept, any other (empty, repeated, out of order, unreadable) becomes the one before plus a
/// millisecond, or `now` for the first row.
QStringList renumberKeys(const QStringList& keys, const QDateTime& now);

} // namespace document

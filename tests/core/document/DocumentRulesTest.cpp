// The window-free arithmetic and locks of every trade document, each as a table of cases.
#include "core/document/DocumentRules.h"
#include "platform/text/NumberText.h"

#include <gtest/gtest.h>

using namespace document;

namespace {

// Checks the figures and refusals of trade documents against values worked out by hand. settings()
// supplies the rounding places and a 5 % tax rate; calcLine() turns one line's input into amounts,
// and calcTotals() turns the sum of those amounts into net, tax, total and what is still owed. The
// remaining tests cover the add and deduct rows, the locks that answer with a message or an empty
// string, and the time-based keys that keep lines in order. The functions are called with plain
// values, so the tests share no state and need no order.
DocumentSettings settings(int priceDot = 0, int totDot = 0, int sumKind = 0, double rate = 0.05)
{
    DocumentSettings s;
    s.priceDecimals = priceDot;
    s.totalDecimals = totDot;
    // 1 selects the whole-number sum, which rounds halves to even; 0 leaves the amount to the
    // totals' decimals, where halves go up.
    s.sumKind = sumKind;
    s.taxRate = rate;
    return s;
}

TEST(LineArithmetic, PriceAmountAndRounding)
{
    struct Case {
        const char* why;
        // In order: single units per pack, packs, free packs, price per pack, discount percent,
        // cost per single unit, subsidy per pack. Two optional values follow: the value-only flag
        // and the exchange rate.
        LineInput in;
        DocumentSettings s;
        double vPrice, amt, qty;
    };
    // The discount rows all start from 99 x 85 % = 84.15. No price decimals give 84, one gives
    // 84.2, and the amount is then rounded again at its own decimals, so 84.2 can still be stored
    // as 84.
    const Case cases[] = {
        {"plain line", {1, 3, 0, 100, 100, 0, 0}, settings(), 100, 300, 3},
        {"discount 85% rounds the unit price to whole", {1, 1, 0, 99, 85, 0, 0}, settings(), 84, 84, 1},
        {"one price decimal keeps 84.2", {1, 1, 0, 99, 85, 0, 0}, settings(1, 1), 84.2, 84.2, 1},
        {"the amount is stored at the totals' decimals: 84.2 a unit is 84",
         {1, 1, 0, 99, 85, 0, 0},
         settings(1),
         84.2,
         84,
         1},
        {"2.675 rounds up: the rounding adds 0.00001", {1, 1, 0, 2.675, 100, 0, 0}, settings(2, 2), 2.68, 2.68, 1},
        {"whole-number sum: 3 x 2.5 = 7.5 rounds to 8", {1, 3, 0, 2.5, 100, 0, 0}, settings(1, 0, 1), 2.5, 8, 3},
        {"whole-number sum: 5 x 2.5 = 12.5 rounds to even 12",
         {1, 5, 0, 2.5, 100, 0, 0},
         settings(1, 0, 1),
         2.5,
         12,
         5},
        {"pack of 12: quantity in single units", {12, 2, 1, 500, 100, 0, 0}, settings(), 500, 1000, 24},
    };
    for (const Case& c : cases) {
        const LineAmounts a = calcLine(c.in, TaxMode::Added, c.s);
        EXPECT_DOUBLE_EQ(a.vPrice, c.vPrice) << c.why;
        EXPECT_DOUBLE_EQ(a.amt, c.amt) << c.why;
        // Quantities come out in single units: 2 packs of 12 are 24, while the price of 500 stays
        // per pack and gives an amount of 1000.
        EXPECT_DOUBLE_EQ(a.qty, c.qty) << c.why;
    }
    // The free pack is converted in the same way, 1 x 12, but is kept apart from the 24 that are
    // charged.
    EXPECT_DOUBLE_EQ(calcLine({12, 2, 1, 500, 100, 0, 0}, TaxMode::Added, settings()).giveQty, 12);
}

TEST(LineArithmetic, ValueOnlyLineIsOneAmount)
{
    struct Case {
        const char* why;
        TaxMode mode;
        DocumentSettings s;
        // The whole-number sum touches amt alone: 105.5 becomes 106 there, while the net price and
        // the line total stay at 105.5.
        double amt, netPrice, taxAmt, totAmt;
    };
    // 105 credited on a line that says 3 units of 1 free: no quantity enters the amount or moves.
    const Case cases[] = {
        {"tax added", TaxMode::Added, settings(2, 2), 105, 105, 5.25, 110.25},
        {"tax included: 100 untaxed", TaxMode::Included, settings(2, 2), 105, 100, 5, 105},
        {"exempt", TaxMode::Exempt, settings(2, 2), 105, 105, 0, 105},
        {"whole-number sum rounds 105.5 to even 106", TaxMode::Exempt, settings(2, 2, 1), 106, 105.5, 0, 105.5},
    };
    for (const Case& c : cases) {
        LineInput in{1, 3, 1, c.s.sumKind == 1 ? 105.5 : 105, 100, 0, 0};
        // Set by name because the flag comes after the seven values above. Without it the 3 units
        // would multiply the price and the free unit would count as goods.
        in.valueOnly = true;
        const LineAmounts a = calcLine(in, c.mode, c.s);
        EXPECT_DOUBLE_EQ(a.qty, 0) << c.why;
        EXPECT_DOUBLE_EQ(a.giveQty, 0) << c.why;
        EXPECT_DOUBLE_EQ(a.amt, c.amt) << c.why;
        // A tolerance is used from here on because taking the tax out divides by 1.05, which may
        // leave a last-bit difference from the decimal figure.
        EXPECT_NEAR(a.netPrice, c.netPrice, 1e-12) << c.why;
        EXPECT_NEAR(a.taxAmt, c.taxAmt, 1e-12) << c.why;
        EXPECT_NEAR(a.totAmt, c.totAmt, 1e-12) << c.why;
    }
}

TEST(LineArithmetic, TaxModesPerUnit)
{
    struct Case {
        const char* why;
        TaxMode mode;
        // With tax included, 100 / 1.05 = 95.238 is the net price and the tax of 4.76 is stored as
        // 5. The unit total remains 100, so net price and stored tax need not add up to it.
        double taxAmt, netPrice, totPrice, totAmt;
    };
    // 2 units at 100, r = 5 %; the unit prices are not rounded, the unit's tax is an amount and is.
    const Case cases[] = {
        {"added: tax on top", TaxMode::Added, 5, 100, 105, 210},
        {"included: the price holds the tax of 4.76, stored whole", TaxMode::Included, 5, 100 / 1.05, 100, 200},
        {"exempt: no tax", TaxMode::Exempt, 0, 100, 100, 200},
        {"zero-rated: no tax", TaxMode::ZeroRated, 0, 100, 100, 200},
    };
    for (const Case& c : cases) {
        const LineAmounts a = calcLine({1, 2, 0, 100, 100, 0, 0}, c.mode, settings());
        EXPECT_DOUBLE_EQ(a.taxAmt, c.taxAmt) << c.why;
        EXPECT_DOUBLE_EQ(a.netPrice, c.netPrice) << c.why;
        EXPECT_DOUBLE_EQ(a.totPrice, c.totPrice) << c.why;
        EXPECT_DOUBLE_EQ(a.totAmt, c.totAmt) << c.why;
    }
}

// A line's amount, tax and total are stored at the totals' decimals as the header's are, so that a
// one-line document's header is its line: 1 x 40.11 at 5 % is 2.0055 of tax, 33.33 is 1.6665.
TEST(LineArithmetic, AmountsStoredAtTheTotalsDecimalsAsTheHeader)
{
    struct Case {
        const char* why;
        double price;
        int totDot;
        TaxMode mode;
        double amt, taxAmt, totAmt, net, tax;
    };
    // In the included row 42.12 / 1.05 = 40.114 gives a net of 40.11, and the tax is the
    // remainder, 2.01. In the whole-amount row 40.11 is first stored as 40, so its tax is taken
    // from 40 and not from 40.11.
    const Case cases[] = {
        {"two decimals, tax added", 40.11, 2, TaxMode::Added, 40.11, 2.01, 42.12, 40.11, 2.01},
        {"two decimals, tax added, half a cent down", 33.33, 2, TaxMode::Added, 33.33, 1.67, 35, 33.33, 1.67},
        {"whole amounts, tax added", 40.11, 0, TaxMode::Added, 40, 2, 42, 40, 2},
        {"two decimals, tax included", 42.12, 2, TaxMode::Included, 42.12, 2.01, 42.12, 40.11, 2.01},
        {"four decimals keep the tax whole", 40.11, 4, TaxMode::Added, 40.11, 2.0055, 42.1155, 40.11, 2.0055},
    };
    for (const Case& c : cases) {
        const DocumentSettings s = settings(2, c.totDot);
        const LineAmounts a = calcLine({1, 1, 0, c.price, 100, 0, 0}, c.mode, s);
        EXPECT_DOUBLE_EQ(a.amt, c.amt) << c.why;
        EXPECT_DOUBLE_EQ(a.taxAmt, c.taxAmt) << c.why;
        EXPECT_DOUBLE_EQ(a.totAmt, c.totAmt) << c.why;
        TotalsInput in;
        // The header starts from the line's stored amount, already rounded, as the sum over a
        // one-line document would.
        in.sumAmt = a.amt;
        const Totals t = calcTotals(in, c.mode, s);
        EXPECT_DOUBLE_EQ(t.net, c.net) << c.why;
        EXPECT_DOUBLE_EQ(t.tax, c.tax) << c.why;
        // Compared with the line's own total and not with a literal, so that line and header
        // cannot drift apart unnoticed.
        EXPECT_DOUBLE_EQ(t.total, a.totAmt) << c.why;
    }
}

TEST(LineArithmetic, ProfitMarginAndSubsidy)
{
    struct Case {
        const char* why;
        LineInput in;
        double stdProfit, prfs, grAmt, gAmt;
    };
    // Profit is (price per single unit in local currency - cost) x single units, and the margin is
    // that difference over the price. For the dollar pack, 40 x 31.5 / 12 = 105 a unit, so the
    // profit is 45 x 12 = 540 and the margin 45 / 105 = 42.86 %. The amount after subsidy stays in
    // the document's currency, here 40. A price of 0 has no margin to divide for and gives 0.
    const Case cases[] = {
        {"margin of a single unit", {1, 2, 0, 100, 100, 60, 0}, 80, 40, 200, 0},
        {"free line: margin 0, not a division by zero", {1, 2, 0, 0, 100, 60, 0}, -120, 0, 0, 0},
        {"pack line: profit and margin per single unit, the pack price of 100 being 10 a unit against a cost of 6",
         {10, 1, 0, 100, 100, 6},
         40,
         40,
         100,
         0},
        {"the quotation's pack example: 12 units at 120 a pack, unit cost 8, earn 24 at 20 %",
         {12, 1, 0, 120, 100, 8},
         24,
         20,
         120,
         0},
        {"subsidy lowers the amount after subsidy", {1, 3, 0, 100, 100, 0, 20}, 300, 100, 240, 60},
        {"a dollar price against a local cost: 2 at US$5 at 31.5 are NT$157.5 a unit against 60",
         {1, 2, 0, 5, 100, 60, 0, false, 31.5},
         195,
         61.9,
         10,
         0},
        {"a dollar pack: 12 units at US$40 are NT$105 a unit against 60",
         {12, 1, 0, 40, 100, 60, 0, false, 31.5},
         540,
         42.86,
         40,
         0},
        {"a rate of 0 is the local currency", {1, 2, 0, 100, 100, 60, 0, false, 0}, 80, 40, 200, 0},
    };
    for (const Case& c : cases) {
        const LineAmounts a = calcLine(c.in, TaxMode::Added, settings());
        EXPECT_DOUBLE_EQ(a.stdProfit, c.stdProfit) << c.why;
        EXPECT_DOUBLE_EQ(a.prfs, c.prfs) << c.why;
        EXPECT_DOUBLE_EQ(a.grAmt, c.grAmt) << c.why;
        EXPECT_DOUBLE_EQ(a.gAmt, c.gAmt) << c.why;
    }
    // A price with the tax in it earns on its net: 2 at 105 with 5 % in it are 200 net against a cost of 120.
    const LineAmounts included = calcLine({1, 2, 0, 105, 100, 60, 0}, TaxMode::Included, settings());
    EXPECT_NEAR(included.stdProfit, 80, 1e-9);
    // The same input with tax added keeps 105 as its net price, so the profit is (105 - 60) x 2 =
    // 90 and not 80.
    EXPECT_NEAR(calcLine({1, 2, 0, 105, 100, 60, 0}, TaxMode::Added, settings()).stdProfit, 90, 1e-9);
}

TEST(LineArithmetic, DiscountRateAgainstSuggestedPrice)
{
    EXPECT_DOUBLE_EQ(discountRate(80, false, 100), 80);
    // The flag marks a missing suggested price and outranks the figure beside it: 80 / 1 x 100 =
    // 8000. The 0 in the next check is a real price, and the guard against dividing by it returns
    // 0.
    EXPECT_DOUBLE_EQ(discountRate(80, true, 0), 8000) << "no suggested price counts as 1";
    EXPECT_DOUBLE_EQ(discountRate(80, false, 0), 0) << "a suggested price of 0 gives 0";
}

TEST(DocumentTotals, FourTaxModesAndRounding)
{
    struct Case {
        const char* why;
        TaxMode mode;
        double sumAmt;
        int totDot;
        double net, tax, total;
    };
    // With tax included the total is rounded first, then the net, and the tax is what remains:
    // 10.3 / 1.05 = 9.8095 gives 9.81 and leaves 0.49. Net and tax therefore add up to the total.
    // With tax added, the tax is worked out from the rounded net and put on top.
    const Case cases[] = {
        {"added: tax on the rounded net", TaxMode::Added, 1000, 0, 1000, 50, 1050},
        {"added: 0.5 tax rounds half up", TaxMode::Added, 10, 0, 10, 1, 11},
        {"added with two decimals", TaxMode::Added, 10.01, 2, 10.01, 0.5, 10.51},
        {"included: 1000 splits into 952 and 48", TaxMode::Included, 1000, 0, 952, 48, 1000},
        {"included: 105 splits into 100 and 5", TaxMode::Included, 105, 0, 100, 5, 105},
        {"included: lines of 10 stay 10, not 11", TaxMode::Included, 10, 0, 10, 0, 10},
        {"included: tax is what remains, at two decimals", TaxMode::Included, 10.3, 2, 9.81, 0.49, 10.3},
        {"exempt", TaxMode::Exempt, 999.6, 0, 1000, 0, 1000},
        {"zero-rated", TaxMode::ZeroRated, 12.345, 2, 12.35, 0, 12.35},
    };
    for (const Case& c : cases) {
        TotalsInput in;
        in.sumAmt = c.sumAmt;
        const Totals t = calcTotals(in, c.mode, settings(0, c.totDot));
        EXPECT_DOUBLE_EQ(t.net, c.net) << c.why;
        EXPECT_DOUBLE_EQ(t.tax, c.tax) << c.why;
        EXPECT_DOUBLE_EQ(t.total, c.total) << c.why;
        // No plus rows, discounts or payments are set, so the money due is just the total.
        EXPECT_DOUBLE_EQ(t.money, c.total) << c.why;
    }
}

// Figures worked out by hand where the binary value sits on or next to a half at the rounding place,
// for returns and for amounts of 2^31 units at the total decimals and beyond; each figure is what the
// screen shows, so its text at those decimals is compared as well.
TEST(DocumentTotals, HalvesAndLargeAmountsByHand)
{
    struct Case {
        const char* why;
        TaxMode mode;
        double sumAmt;
        int totDot;
        // Kept as text so that one literal serves both the comparison of what is shown and, read
        // back, the comparison of the number.
        const char *net, *tax, *total;
    };
    // Halves go up toward the larger number, not away from zero: 2.675 becomes 2.68 but -2.675
    // becomes -2.67. A return can therefore differ by one last digit from the sale it mirrors. The
    // tax follows from the rounded net: -2.67 x 5 % = -0.1335, stored as -0.13.
    const Case cases[] = {
        {"added: 2.675 to 2.68, tax 0.134 to 0.13", TaxMode::Added, 2.675, 2, "2.68", "0.13", "2.81"},
        {"added: 1.005 to 1.01, tax 0.0505 to 0.05", TaxMode::Added, 1.005, 2, "1.01", "0.05", "1.06"},
        {"added: 0.125 to 0.13, tax 0.0065 to 0.01", TaxMode::Added, 0.125, 2, "0.13", "0.01", "0.14"},
        {"added: a return of -2.675 to -2.67, tax -0.1335 to -0.13", TaxMode::Added, -2.675, 2, "-2.67", "-0.13",
         "-2.80"},
        {"added: a return of -0.125 to -0.12, tax -0.006 to -0.01", TaxMode::Added, -0.125, 2, "-0.12", "-0.01",
         "-0.13"},
        {"added: whole: 1562.5 to 1563, tax 78.15 to 78", TaxMode::Added, 1562.5, 0, "1563", "78", "1641"},
        {"added: 2^31 - 1 cents and a half", TaxMode::Added, 21474836.475, 2, "21474836.48", "1073741.82",
         "22548578.30"},
        {"added: beyond 2^31 units", TaxMode::Added, 123456789.125, 2, "123456789.13", "6172839.46", "129629628.59"},
        {"added: beyond 2^31 whole units", TaxMode::Added, 4294967296.5, 0, "4294967297", "214748365", "4509715662"},
        {"included: 1562.5 to 1563 = 1489 + 74", TaxMode::Included, 1562.5, 0, "1489", "74", "1563"},
        {"included: 2.675 to 2.68 = 2.55 + 0.13", TaxMode::Included, 2.675, 2, "2.55", "0.13", "2.68"},
        {"included: a return of -2.675 to -2.67 = -2.54 - 0.13", TaxMode::Included, -2.675, 2, "-2.54", "-0.13",
         "-2.67"},
        {"included: 21474836.475 to 21474836.48 = 20452225.22 + 1022611.26", TaxMode::Included, 21474836.475, 2,
         "20452225.22", "1022611.26", "21474836.48"},
        {"exempt: 999.995 to 1000.00", TaxMode::Exempt, 999.995, 2, "1000.00", "0.00", "1000.00"},
        {"zero-rated: 0.0005 to 0.001 at three decimals", TaxMode::ZeroRated, 0.0005, 3, "0.001", "0.000", "0.001"},
        {"zero-rated: a return of -0.0005 to -0.000 shows no sign", TaxMode::ZeroRated, -0.0005, 3, "0.000", "0.000",
         "0.000"},
    };
    for (const Case& c : cases) {
        TotalsInput in;
        in.sumAmt = c.sumAmt;
        const Totals t = calcTotals(in, c.mode, settings(0, c.totDot));
        // Text also shows a minus sign before a zero, which a comparison of doubles lets through
        // because -0.0 equals 0.0.
        const auto shown = [&](double v) { return platform::formatFixed(v, c.totDot); };
        EXPECT_EQ(shown(t.net), QString::fromLatin1(c.net)) << c.why;
        EXPECT_EQ(shown(t.tax), QString::fromLatin1(c.tax)) << c.why;
        EXPECT_EQ(shown(t.total), QString::fromLatin1(c.total)) << c.why;
        // Each rounded figure is exactly the number its text reads back as.
        EXPECT_EQ(t.net, QString::fromLatin1(c.net).toDouble()) << c.why;
        EXPECT_EQ(t.tax, QString::fromLatin1(c.tax).toDouble()) << c.why;
    }
}

TEST(DocumentTotals, MoneyReceivableAndOutstanding)
{
    TotalsInput in;
    in.sumAmt = 1000;
    in.sumGAmt = 30;
    in.totalPlus = -100; // a deduction row
    in.totalDiscount = 20;
    in.totalDisTax = 1;
    in.nowPay = 300;
    in.payedAmt = 50;
    const Totals sale = calcTotals(in, TaxMode::Added, settings());
    // 1000 plus 5 % tax is 1050; the deduction row, the discount and the tax on the discount bring
    // it down to 929.
    EXPECT_DOUBLE_EQ(sale.money, 1050 - 100 - 20 - 1);
    // Cash paid now and the subsidy come off the money due, leaving 599. What was paid earlier is
    // taken off only in the next figure, which gives 549.
    EXPECT_DOUBLE_EQ(sale.totalSurplus, 929 - 300 - 30);
    EXPECT_DOUBLE_EQ(sale.surplus, 599 - 50);
    EXPECT_DOUBLE_EQ(sale.gAmt, 30);
    // The last argument marks a return. The same input then gives -549, so an open return rises
    // toward 0 as it is settled.
    const Totals back = calcTotals(in, TaxMode::Added, settings(), true);
    EXPECT_DOUBLE_EQ(back.surplus, 50 - 599) << "returns count their outstanding amount from below";

    // Stored figures at the decimals add up to figures at the decimals, not to their binary sum.
    TotalsInput cents;
    cents.sumAmt = 0.1;
    cents.totalPlus = 0.2;
    cents.nowPay = 0.1;
    const Totals t = calcTotals(cents, TaxMode::Exempt, settings(0, 2));
    // Exact on purpose: in binary 0.1 + 0.2 is slightly more than 0.3, and EXPECT_DOUBLE_EQ would
    // accept that. The result has to be rounded again after the addition.
    EXPECT_EQ(t.money, 0.3);
    EXPECT_EQ(t.totalSurplus, 0.2);
    EXPECT_EQ(t.surplus, 0.2);
}

TEST(AddDeductRows, SignAndRate)
{
    EXPECT_DOUBLE_EQ(signedPlus("+", 30), 30);
    EXPECT_DOUBLE_EQ(signedPlus("-", 30), -30);
    EXPECT_DOUBLE_EQ(signedPlus("", 30), -30) << "any sign but + deducts";
    // The first argument is a percentage of the second. Unlike the totals, this rounds halves to
    // even, so 100.5 goes down and 101.5 goes up.
    EXPECT_DOUBLE_EQ(rateAmount(10, 1005), 100) << "100.5 rounds to even";
    EXPECT_DOUBLE_EQ(rateAmount(10, 1015), 102) << "101.5 rounds to even";
    EXPECT_DOUBLE_EQ(rateAmount(3, 1000), 30);
}

TEST(Locks, ApprovalSettlementAndCash)
{
    EXPECT_EQ(approvalRefusal("BC201404210001", "N"), "");
    EXPECT_EQ(approvalRefusal("BC201404210001", "Y"), "◤BC201404210001單號已覆核◢..!");
    // Only the exact flag N leaves a document open; any change to this test would let a record
    // with an empty flag be edited.
    EXPECT_EQ(approvalRefusal("BC201404210001", ""), "◤BC201404210001單號已覆核◢..!") << "empty is not N";
    EXPECT_EQ(settlementRefusal(false, false), "");
    EXPECT_EQ(settlementRefusal(true, false), "單據已沖帳不可修改..!");
    // The second argument only picks the wording, change or delete; it is the first that decides
    // whether the document is locked.
    EXPECT_EQ(settlementRefusal(true, true), "單據已沖帳不可刪除..!");

    struct Case {
        const char* why;
        double nowPay, payed, money, gAmt;
        const char* refusal;
        // Defaults to false so that the sale rows can leave it out.
        bool returnsValue = false;
    };
    // A sale with an earlier settlement takes no cash at all; otherwise the limit is the money due
    // less the subsidy, 1000 - 30 = 970, and the limit itself is allowed. A return may still pay
    // out after a settlement, up to what is left: 210 - 50 = 160, so 150 passes and 161 is
    // refused.
    const Case cases[] = {
        {"no cash", 0, 100, 1000, 0, ""},
        {"settled documents take no cash", 10, 100, 1000, 0, "該單據已於收款單沖帳,不可輸入現收金額"},
        {"the whole amount is allowed", 1000, 0, 1000, 0, ""},
        {"above the total", 1001, 0, 1000, 0, "現收金額不可大於應收總額..!"},
        {"the subsidy is not the customer's to pay", 980, 0, 1000, 30, "現收金額不可大於應收總額..!"},
        {"up to total less subsidy", 970, 0, 1000, 30, ""},
        // A return pays back what a receipt has not settled yet.
        {"return partly settled", 150, 50, 210, 0, "", true},
        {"return paid back beyond what is left", 161, 50, 210, 0, "現收金額不可大於應收總額..!", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nowPayRefusal(c.nowPay, c.payed, c.money, c.gAmt, c.returnsValue), QString::fromUtf8(c.refusal))
            << c.why;
}

TEST(Locks, QuantityChecks)
{
    EXPECT_EQ(quantityCheck(5, 3, 0), Check::Pass) << "rule 0 never tests";
    // The arguments are the quantity asked for, the quantity there is, and the rule. A shortage of
    // 5 against 3 warns under rule 1 and refuses under rule 2.
    EXPECT_EQ(quantityCheck(5, 3, 1), Check::Warn);
    EXPECT_EQ(quantityCheck(5, 3, 2), Check::Refuse);
    EXPECT_EQ(quantityCheck(3, 3, 2), Check::Pass) << "equal is enough";
}

TEST(RowKeys, CreationTimeAndInsertBefore)
{
    const QDateTime at(QDate(2014, 4, 21), QTime(15, 30, 12, 87));
    EXPECT_EQ(keyInTime(at), "140421-153012 087");
    // Every part keeps its width: single digits are padded, the century is dropped.
    EXPECT_EQ(keyInTime(QDateTime(QDate(2000, 1, 2), QTime(0, 0, 0, 0))), "000102-000000 000");
    EXPECT_EQ(keyInTime(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59, 999))), "991231-235959 999");
    EXPECT_EQ(keyInTime(QDateTime(QDate(2026, 10, 5), QTime(9, 8, 7, 6))), "261005-090807 006");
    // Keys made one after another: the same second, the next one, the same instant elsewhere, and
    // before 1970.
    const QDateTime utc(QDate(2014, 4, 21), QTime(15, 30, 12, 87), Qt::UTC);
    // The key takes the clock reading of the time it is given, without converting zones, so one
    // instant written at UTC+8 reads 23:30 and not 15:30. From 087, adding 913 ms reaches 1000 and
    // carries into the next second.
    const std::pair<QDateTime, const char*> runs[] = {
        {utc, "140421-153012 087"},
        {utc.addMSecs(912), "140421-153012 999"},
        {utc.addMSecs(913), "140421-153013 000"},
        {utc.addMSecs(913).toOffsetFromUtc(8 * 3600), "140421-233013 000"},
        {utc.addMSecs(913), "140421-153013 000"},
        {QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::UTC), "691231-235959 500"},
        {QDateTime(QDate(1969, 12, 31), QTime(23, 59, 58, 0), Qt::UTC), "691231-235958 000"},
    };
    for (const auto& [when, key] : runs)
        EXPECT_EQ(keyInTime(when), key) << when.toString(Qt::ISODateWithMs).toStdString();
    // The key made is one millisecond before the given key. The time passed in, a minute later
    // here, counts only when that key is empty.
    EXPECT_EQ(keyBefore("140421-153012 087", at.addSecs(60)), "140421-153012 086");
    EXPECT_EQ(keyBefore("", at), "140421-153012 087") << "a row without key: now";
    // Nothing is borrowed from the second: the millisecond part simply goes to -001.
    EXPECT_EQ(keyBefore("140421-153012 000", at), "140421-153012 -001");
    // The odd key still sorts first as text, since the minus sign comes before the digit 0 in
    // character order.
    EXPECT_LT(keyBefore("140421-153012 000", at), QString("140421-153012 000"));
}

TEST(RowKeys, RenumberedKeysFollowTheLinesAndNeverRepeat)
{
    // Set later than the keys in the cases, so a restart from now is recognizable by its 160000.
    const QDateTime now(QDate(2014, 4, 21), QTime(16, 0, 0, 0));
    struct Case {
        const char* why;
        // Keys in the order of the lines on the document, which is the order that must survive; it
        // is the keys that give way. A key not greater than the one before it becomes that one
        // plus a millisecond, so 086, 086, 087 end as 086, 087, 088. The carry works here: after
        // 153012 999 comes 153013 000, which pushes the next line to 001.
        QStringList keys;
        QStringList expected;
    } cases[] = {
        {"increasing keys stay as they are",
         {"140421-153012 087", "140421-153012 088", "140421-153100 000"},
         {"140421-153012 087", "140421-153012 088", "140421-153100 000"}},
        {"two inserts before the same line repeated its key",
         {"140421-153012 086", "140421-153012 086", "140421-153012 087"},
         {"140421-153012 086", "140421-153012 087", "140421-153012 088"}},
        {"an insert before a line at millisecond 000 starts the lines again from now",
         {"140421-153012 -001", "140421-153012 000"},
         {"140421-160000 000", "140421-160000 001"}},
        {"a key left empty takes the one before plus a millisecond",
         {"140421-153012 999", "", "140421-153013 000"},
         {"140421-153012 999", "140421-153013 000", "140421-153013 001"}},
        {"a line moved up sorts after the one now before it",
         {"140421-153012 090", "140421-153012 080"},
         {"140421-153012 090", "140421-153012 091"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(renumberKeys(c.keys, now), c.expected) << c.why;
    }
}

} // namespace

// The spread of a paid total, the footer's figures, add/deduct amounts and invoice amounts and numbers.
#include "finance/rules/Settlement.h"

#include <gtest/gtest.h>

namespace {

using core::SettleSide;
using finance::SettleRow;

// Pulls out the settled amounts in row order, so that a whole spread can be compared with one
// expected vector.
std::vector<double> patches(const std::vector<SettleRow>& rows)
{
    std::vector<double> out;
    out.reserve(rows.size());
    for (const SettleRow& r : rows)
        out.push_back(r.patch);
    return out;
}

// Each row holds its mark, its open amount and the patch it starts with; want lists the patches
// after the spread. The starting patch matters, because some rows must keep it and others must
// lose it.
struct SpreadCase {
    const char* name;
    core::SettleSide side;
    std::vector<SettleRow> rows;
    double paid;
    double due;
    std::vector<double> want;
};

// In the second case 1000 is paid against 1050 due. The return of -200 is taken first and raises
// the money to 1200; the goods then take 700 and the remaining 500 of 600. The allowance keeps its
// earlier 7. When paid equals due this order is skipped and each row is settled in full.
TEST(SettlementRules, SpreadTakesReturnsFirstThenGoodsAndLeavesAllowances)
{
    const SpreadCase cases[] = {
        {"paid equals due settles every row, allowances too",
         core::SettleSide::Payment,
         {{"P", 700, 0}, {"N", -200, 0}, {"D", -50, 0}},
         450,
         450,
         {700, -200, -50}},
        {"return first raises what is left; the allowance keeps its amount",
         core::SettleSide::Payment,
         {{"N", -200, 0}, {"P", 700, 0}, {"P", 600, 0}, {"D", -50, 7}},
         1000,
         1050,
         {-200, 700, 500, 7}},
        {"nothing paid settles no goods", core::SettleSide::Payment, {{"P", 300, 0}, {"P", 400, 0}}, 0, 700, {0, 0}},
        {"cost documents are goods on the purchase side",
         core::SettleSide::Payment,
         {{"C", 100, 0}, {"P", 100, 0}},
         150,
         200,
         {100, 50}},
        {"the receipt's second pass takes sales only",
         core::SettleSide::Receipt,
         {{"C", 100, 0}, {"P", 100, 0}},
         150,
         200,
         {0, 100}},
        // A second spread with less money must not leave the first spread's share on rows it no longer reaches.
        {"rows past the money drop an earlier share",
         core::SettleSide::Payment,
         {{"P", 700, 700}, {"P", 600, 300}},
         500,
         1300,
         {500, 0}},
    };
    for (const SpreadCase& c : cases) {
        // spreadPayment writes the patches into the rows it is given, so it works on a copy of the
        // const case.
        std::vector<SettleRow> rows = c.rows;
        finance::spreadPayment(rows, c.paid, c.due, c.side);
        EXPECT_EQ(patches(rows), c.want) << c.name;
    }
}

TEST(SettlementRules, FiguresFollowEveryChangeAndOverpaymentFallsBackToZero)
{
    finance::PaymentInputs in;
    in.surpluses = {1000, -200, 0.125};
    in.patches = {600, -200};
    // plusAmount turns the sign over: an addition of 100 enters as -100 and a deduction of 30 as
    // 30, which add up to -70.
    in.plusAmounts = {finance::plusAmount(QStringLiteral("+"), 100), finance::plusAmount(QStringLiteral("-"), 30)};
    in.chequeAmounts = {300, 200};
    in.cash = 100;
    // The two sides round differently: 1000 - 200 + 0.125 = 800.125 becomes 800.13 at two
    // decimals, while the paid side works in whole numbers.
    in.dueDecimals = 2;
    in.paidDecimals = 0;
    finance::PaymentFigures f = finance::paymentFigures(in);
    EXPECT_DOUBLE_EQ(f.due, 800.13); // the party side's decimals
    EXPECT_DOUBLE_EQ(f.settled, 400);
    EXPECT_DOUBLE_EQ(f.plus, -70); // an addition lowers what is paid
    EXPECT_DOUBLE_EQ(f.cheques, 500);
    // Cash 100, cheques 500 and the -70 of additions and deductions make 530, below the 800.13
    // due, so nothing is overpaid.
    EXPECT_DOUBLE_EQ(f.paid, 530);
    EXPECT_DOUBLE_EQ(f.overpaid, 0);
    in.cash = 500;
    f = finance::paymentFigures(in);
    EXPECT_DOUBLE_EQ(f.paid, 930);
    // 930 paid against 800.13 due leaves 129.87, which shows as 130 at the paid side's zero
    // decimals.
    EXPECT_DOUBLE_EQ(f.overpaid, 130);
    // With no cash, 430 is paid. The overpayment must return to 0 instead of keeping the earlier
    // 130 or going negative.
    in.cash = 0;
    EXPECT_DOUBLE_EQ(finance::paymentFigures(in).overpaid, 0);
}

TEST(SettlementRules, RateAmountsRoundHalvesToEven)
{
    EXPECT_DOUBLE_EQ(finance::rateAmount(2, 12345), 247);
    // 50% of 5 is 2.5 and goes down to 2, while 50% of 7 is 3.5 and goes up to 4. Rounding halves
    // upwards would give 3 for the first.
    EXPECT_DOUBLE_EQ(finance::rateAmount(50, 5), 2);
    EXPECT_DOUBLE_EQ(finance::rateAmount(50, 7), 4);
}

TEST(SettlementRules, InvoiceAmountsByClass)
{
    // The total already includes the tax: 1050 / 1.05 = 1000, and the other 50 is tax.
    const finance::InvoiceAmounts split = finance::splitInvoiceTotal(1050);
    EXPECT_DOUBLE_EQ(split.net, 1000);
    EXPECT_DOUBLE_EQ(split.tax, 50);
    // Totals-entered classes keep total = net + tax whatever the lines add up to.
    for (double sum : {105.0, 315.0, 1.0, 99999.0}) {
        const auto a = finance::invoiceFromLines(QStringLiteral("H2"), sum, 0.05, 0);
        ASSERT_TRUE(a);
        EXPECT_DOUBLE_EQ(a->total, sum);
        // The parts must add up again after rounding. A total of 1 shows the small end, where 5%
        // of tax is less than half a unit.
        EXPECT_DOUBLE_EQ(a->net + a->tax, a->total) << sum;
    }
    EXPECT_DOUBLE_EQ(finance::invoiceFromLines(QStringLiteral("E2"), 315, 0.05, 0)->net, 300);
    // For H3 the lines add up to the net amount, and the tax goes on top: 1000 + 50 = 1050.
    const auto h3 = finance::invoiceFromLines(QStringLiteral("H3"), 1000, 0.05, 0);
    EXPECT_DOUBLE_EQ(h3->net, 1000);
    EXPECT_DOUBLE_EQ(h3->tax, 50);
    EXPECT_DOUBLE_EQ(h3->total, 1050);
    // 5% of 5 is 0.25, which rounds to no tax.
    EXPECT_DOUBLE_EQ(finance::invoiceFromLines(QStringLiteral("E3"), 5, 0.05, 0)->tax, 0);
    EXPECT_FALSE(finance::invoiceFromLines(QStringLiteral("X1"), 100, 0.05, 0));
}

TEST(SettlementRules, InvoiceNumbersStayInsideTheBlock)
{
    // highest is the last number already used. Empty means the block is unused and its first
    // number is given; at the block's end the number stays empty and the refusal says why.
    struct Case {
        const char* highest;
        const char* number;
        const char* refusal;
    } const cases[] = {
        {"", "AB10000000", ""},
        {"AB10000005", "AB10000006", ""},
        {"AB10000048", "AB10000049", ""},
        {"AB10000049", "", "發票號碼已開立完畢!"},
    };
    for (const Case& c : cases) {
        const finance::InvoiceNumber n =
            finance::nextInvoiceNumber(QStringLiteral("AB"), QStringLiteral("10000000"), QStringLiteral("10000049"),
                                       QString::fromLatin1(c.highest));
        EXPECT_EQ(n.number, QString::fromLatin1(c.number)) << c.highest;
        EXPECT_EQ(n.refusal, QString::fromUtf8(c.refusal)) << c.highest;
    }
    // A lead code of spaces counts as missing and is refused with its own message, even though the
    // other arguments are empty too.
    EXPECT_EQ(finance::nextInvoiceNumber(QStringLiteral("  "), {}, {}, {}).refusal, QStringLiteral("請輸入發票字軌"));
}

} // namespace

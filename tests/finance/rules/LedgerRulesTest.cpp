// The ledger's window-free rules as tables: signed amounts, totals and balance, the cash line,
// currency conversion.
#include "finance/rules/BankBalance.h"
#include "finance/rules/Ledger.h"

#include <gtest/gtest.h>

namespace {

using finance::Side;

// The account's first digit gives its nature: in this table 1, 5, 6 and 8 count debits as
// positive, while 2, 3, 4 and 7 count credits. An entry on the opposite side turns negative, so a
// debit of 50 on 4101 gives -50. The last rows fix the edges: a leading space is ignored, an empty
// account behaves like a credit account, and an entry without a side counts 0.
TEST(LedgerRules, SignedAmountFollowsTheAccountsNature)
{
    struct Case {
        const char* account;
        Side side;
        double amount;
        double expected;
    } cases[] = {
        {"1101", Side::Debit, 5000, 5000}, {"4101", Side::Debit, 50, -50},   {"5101", Side::Debit, 50, 50},
        {"2101", Side::Credit, 800, 800},  {"2101", Side::Debit, 800, -800}, {"6101", Side::Credit, 7, -7},
        {"8101", Side::Debit, 7, 7},       {"3101", Side::Credit, 7, 7},     {"7101", Side::Debit, 7, -7},
        {" 1101", Side::Credit, 9, -9},    {"", Side::Debit, 9, -9},         {"1101", Side::None, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(finance::signedAmount(QString::fromLatin1(c.account), c.side, c.amount), c.expected) << c.account;
}

TEST(LedgerRules, SidesReadFromWordsAndDigits)
{
    EXPECT_EQ(finance::sideOf(QStringLiteral("借")), Side::Debit);
    EXPECT_EQ(finance::sideOf(QStringLiteral("1")), Side::Debit);
    EXPECT_EQ(finance::sideOf(QStringLiteral("貸")), Side::Credit);
    // Spaces around the digit are ignored, so padded column values still read as a side.
    EXPECT_EQ(finance::sideOf(QStringLiteral(" 2 ")), Side::Credit);
    // Other digits and a null string give None rather than a default side, which keeps such lines
    // out of the totals.
    EXPECT_EQ(finance::sideOf(QStringLiteral("3")), Side::None);
    EXPECT_EQ(finance::sideOf(QString()), Side::None);
    EXPECT_EQ(finance::sideName(Side::Credit) + finance::sideDigit(Side::Credit), QStringLiteral("貸2"));
}

TEST(LedgerRules, TotalsAndBalanceComparedAsRoundedAmounts)
{
    using finance::VoucherType;
    // debit and credit are the expected totals after rounding, and balanced is the verdict on
    // those two totals. The cash vouchers list lines on one side only, and the other total is
    // expected to mirror it, because the cash line is not among the lines.
    struct Case {
        const char* name;
        VoucherType type;
        std::vector<finance::VoucherLine> lines;
        int decimals;
        double debit, credit;
        bool balanced;
    } cases[] = {
        {"float sums equal once rounded",
         VoucherType::Transfer,
         {{Side::Debit, 0.1}, {Side::Debit, 0.2}, {Side::Credit, 0.3}},
         2,
         0.3,
         0.3,
         true},
        {"half a unit apart", VoucherType::Transfer, {{Side::Debit, 100}, {Side::Credit, 99.5}}, 2, 100, 99.5, false},
        // At whole numbers each line counts as stored: 99.5 is stored as 100.
        {"a half at whole numbers",
         VoucherType::Transfer,
         {{Side::Debit, 100}, {Side::Credit, 99.5}},
         0,
         100,
         100,
         true},
        {"halves that add up to a unit",
         VoucherType::Transfer,
         {{Side::Debit, 0.5}, {Side::Debit, 0.5}, {Side::Credit, 1}},
         0,
         2,
         1,
         false},
        {"100 against 98", VoucherType::Transfer, {{Side::Debit, 100}, {Side::Credit, 98}}, 0, 100, 98, false},
        {"four decimals",
         VoucherType::Transfer,
         {{Side::Debit, 1.00005}, {Side::Credit, 1.0001}},
         4,
         1.0001,
         1.0001,
         true},
        {"a cent apart", VoucherType::Transfer, {{Side::Debit, 10.01}, {Side::Credit, 10}}, 2, 10.01, 10, false},
        {"lines without a side count nowhere",
         VoucherType::Transfer,
         {{Side::Debit, 5}, {Side::None, 7}, {Side::Credit, 5}},
         0,
         5,
         5,
         true},
        {"cash payment: the debits",
         VoucherType::CashPayment,
         {{Side::Debit, 300}, {Side::Debit, 200}},
         0,
         500,
         500,
         true},
        {"cash receipt: the credits", VoucherType::CashReceipt, {{Side::Credit, 100}}, 0, 100, 100, true},
    };
    for (const Case& c : cases) {
        // Lines are rounded before they are added: at 0 decimals two debits of 0.5 become 1 + 1 =
        // 2, not 1. The sum must come back rounded as well, since 0.1 + 0.2 in binary is not
        // exactly 0.3 and the checks below compare exactly.
        const finance::VoucherTotals t = finance::voucherTotals(c.type, c.lines, c.decimals);
        EXPECT_EQ(t.debit, c.debit) << c.name;
        EXPECT_EQ(t.credit, c.credit) << c.name;
        EXPECT_EQ(finance::balanced(t.debit, t.credit, c.decimals), c.balanced) << c.name;
    }
    // The amounts appear in the message without padding zeros: 100 and 99.5, not 100.00 and 99.50.
    EXPECT_EQ(finance::imbalanceMessage(100, 99.5), QStringLiteral("借100貸99.5不平衡，請檢查金額 ."));
}

TEST(LedgerRules, RoundedLinesBalanceWhereOnlyTheRoundingPartsThem)
{
    using finance::VoucherLine;
    // stored holds the amounts expected after rounding, in the order of lines. In the second case
    // 10.5 and 20.5 round to 11 and 21, one more than the credit of 31, so the larger line drops
    // to 20. Between equal lines the first gives way: 1.5 and 1.5 become 1 and 2. Sides that
    // differ before rounding, such as 1000 and 700.4, are only rounded.
    struct Case {
        const char* name;
        std::vector<VoucherLine> lines;
        int decimals;
        std::vector<double> stored;
    } cases[] = {
        {"a payment with a discount of 25.5: each side rounds alike",
         {{Side::Debit, 1025.5}, {Side::Credit, 1000}, {Side::Credit, 25.5}},
         0,
         {1026, 1000, 26}},
        {"halves on one side only: the larger side's largest line gives the unit back",
         {{Side::Debit, 10.5}, {Side::Debit, 20.5}, {Side::Credit, 31}},
         0,
         {11, 20, 31}},
        {"the credit side larger", {{Side::Debit, 3}, {Side::Credit, 1.5}, {Side::Credit, 1.5}}, 0, {3, 1, 2}},
        {"cents at two decimals",
         {{Side::Debit, 0.005}, {Side::Debit, 0.005}, {Side::Credit, 0.01}},
         2,
         {0, 0.01, 0.01}},
        {"a real difference is left for the clerk to see",
         {{Side::Debit, 1000}, {Side::Credit, 700.4}},
         0,
         {1000, 700}},
        {"four decimals",
         {{Side::Debit, 1.0001}, {Side::Credit, 0.50005}, {Side::Credit, 0.50005}},
         4,
         {1.0001, 0.5, 0.5001}},
    };
    // The loop variable is not const because roundBalanced rewrites the line amounts in place.
    for (Case& c : cases) {
        finance::roundBalanced(c.lines, c.decimals);
        // The sizes must agree before the index loop reads both vectors; a mismatch ends the test
        // here.
        ASSERT_EQ(c.lines.size(), c.stored.size()) << c.name;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_DOUBLE_EQ(c.lines[i].amount, c.stored[i]) << c.name << ", line " << i;
    }
}

TEST(LedgerRules, CashLineBalancesACashVoucher)
{
    using finance::VoucherType;
    // A payment's cash line goes on the credit side and after the other lines: a last argument of
    // 2 gives item number 3.
    const auto payment = finance::cashLine(VoucherType::CashPayment, 500, 2);
    ASSERT_TRUE(payment);
    EXPECT_EQ(payment->itemNo, 3);
    EXPECT_EQ(payment->side, Side::Credit);
    EXPECT_EQ(payment->debit, 0);
    EXPECT_EQ(payment->credit, 500);
    EXPECT_EQ(payment->amount, 500);
    // Cash is a debit account, so crediting it gives a negative signed amount.
    EXPECT_EQ(payment->signedAmount, -500);

    // A receipt's cash line is a debit placed ahead of the others, so its item number is 0
    // whatever follows.
    const auto receipt = finance::cashLine(VoucherType::CashReceipt, 100, 1);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->itemNo, 0);
    EXPECT_EQ(receipt->side, Side::Debit);
    EXPECT_EQ(receipt->debit, 100);
    EXPECT_EQ(receipt->credit, 0);
    EXPECT_EQ(receipt->signedAmount, 100);

    // A transfer gets no cash line, as its own lines must balance.
    EXPECT_FALSE(finance::cashLine(VoucherType::Transfer, 100, 1));
    EXPECT_EQ(finance::voucherTypeOf(QStringLiteral("2")), VoucherType::CashPayment);
    // An unknown type code falls back to Transfer.
    EXPECT_EQ(finance::voucherTypeOf(QStringLiteral("9")), VoucherType::Transfer);
}

TEST(LedgerRules, HomeAmountIsTheVoucherAmountAtTheRate)
{
    // Amount and rate are variants because they may arrive as numbers, text or null. The two
    // defaults differ: a missing rate counts as 1 and leaves the amount as it is, while a missing
    // amount counts as 0.
    struct Case {
        QVariant amount, rate;
        double expected;
    } cases[] = {
        {10, 30, 300},
        {QStringLiteral("10"), QStringLiteral("30"), 300},
        {10, QVariant(), 10},           // no rate counts as 1
        {10, QStringLiteral(""), 10},   // nor an empty one
        {QVariant(), 30, 0},            // no amount is 0
        {QStringLiteral("abc"), 30, 0}, // nor text
        {2.5, 0.5, 1.25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(finance::homeAmount(c.amount, c.rate), c.expected) << c.amount.toString().toStdString();
}

TEST(LedgerRules, ChequeNumberLengthIsLeadCodeAndLastNumber)
{
    // 2 letters and 7 digits make 9.
    EXPECT_EQ(finance::chequeNumberLength(QStringLiteral("AB"), QStringLiteral("1234567")), 9);
    // Leading zeros count, so the number is measured as text: 0000500 is 7 long, not 3.
    EXPECT_EQ(finance::chequeNumberLength(QString(), QStringLiteral("0000500")), 7);
}

} // namespace

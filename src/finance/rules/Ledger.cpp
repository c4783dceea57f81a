/*
 * Does the arithmetic of voucher lines: reads sides, amounts and rates from stored text, signs
 * amounts by account, totals and balances lines, and derives the cash line of a cash voucher. The
 * functions keep no state; roundBalanced alone changes its argument. Totals come from
 * voucherTotals, which makes both sides equal for cash vouchers, and cashLine relies on that when
 * it takes the credit total for payments too.
 */
#include "finance/rules/Ledger.h"

#include "core/Rounding.h"
#include "platform/text/NumberText.h"

#include <cmath>

namespace finance {

Side sideOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t == QStringLiteral("借") || t == QLatin1String("1"))
        return Side::Debit;
    if (t == QStringLiteral("貸") || t == QLatin1String("2"))
        return Side::Credit;
    return Side::None;
}

// sideOf reads both this text and that of sideDigit back to the same side.
QString sideName(Side side)
{
    switch (side) {
    case Side::Debit:
        return QStringLiteral("借");
    case Side::Credit:
        return QStringLiteral("貸");
    case Side::None:
        break;
    }
    return {};
}

QString sideDigit(Side side)
{
    switch (side) {
    case Side::Debit:
        return QStringLiteral("1");
    case Side::Credit:
        return QStringLiteral("2");
    case Side::None:
        break;
    }
    return {};
}

// An empty code gives false, so signedAmount treats it like an account of credit nature.
bool debitNature(const QString& accountId)
{
    const QString id = accountId.trimmed();
    return !id.isEmpty() && QStringLiteral("1568").contains(id.at(0));
}

double signedAmount(const QString& accountId, Side side, double amount)
{
    if (side == Side::None)
        return 0;
    // Credit 50 on account 2101 compares false with false and stays 50; on 1101 it compares false
    // with true and becomes -50.
    const bool ownSide = (side == Side::Debit) == debitNature(accountId);
    return ownSide ? amount : -amount;
}

double numberOr(const QVariant& value, double fallback)
{
    if (value.isNull())
        return fallback;
    bool ok = false;
    const double d =
        value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    return ok && std::isfinite(d) ? d : fallback;
}

// Only an empty or unreadable rate becomes 1; a stored 0 stays 0 and makes the home amount 0.
double rateOrOne(const QVariant& rate)
{
    return numberOr(rate, 1);
}

double homeAmount(const QVariant& voucherAmount, const QVariant& rate)
{
    return numberOr(voucherAmount, 0) * rateOrOne(rate);
}

VoucherType voucherTypeOf(const QString& billType)
{
    const QString t = billType.trimmed();
    if (t == QLatin1String("1"))
        return VoucherType::CashReceipt;
    if (t == QLatin1String("2"))
        return VoucherType::CashPayment;
    return VoucherType::Transfer;
}

// Rounding comes before summing: two debits of 10.4 at 0 decimals total 20, although their sum
// 20.8 would round to 21. Lines without a side are left out.
VoucherTotals voucherTotals(VoucherType type, const std::vector<VoucherLine>& lines, int decimals)
{
    VoucherTotals t;
    for (const VoucherLine& l : lines) {
        if (l.side == Side::Debit)
            t.debit += core::RoundNum(l.amount, decimals);
        else if (l.side == Side::Credit)
            t.credit += core::RoundNum(l.amount, decimals);
    }
    // Sums of rounded amounts carry only the binary noise of the sum.
    t.debit = core::RoundNum(t.debit, decimals);
    t.credit = core::RoundNum(t.credit, decimals);
    if (type == VoucherType::CashReceipt)
        t.debit = t.credit;
    else if (type == VoucherType::CashPayment)
        t.credit = t.debit;
    return t;
}

bool balanced(double debit, double credit, int decimals)
{
    return core::RoundNum(debit, decimals) == core::RoundNum(credit, decimals);
}

void roundBalanced(std::vector<VoucherLine>& lines, int decimals)
{
    // Must be taken before the loop overwrites the amounts, since it tells whether rounding caused
    // the difference. Lines that did not balance beforehand are rounded and left unbalanced.
    const VoucherTotals before = voucherTotals(VoucherType::Transfer, lines, -1);
    for (VoucherLine& l : lines)
        l.amount = core::RoundNum(l.amount, decimals);
    const VoucherTotals after = voucherTotals(VoucherType::Transfer, lines, decimals);
    if (!balanced(before.debit, before.credit, decimals) || balanced(after.debit, after.credit, decimals))
        return;
    // Debits 10.4, 10.4 and 10.2 against credit 31 round to 30 against 31 at 0 decimals, so the
    // credit line drops to 30. Among equal lines the first one is taken.
    const Side larger = after.debit > after.credit ? Side::Debit : Side::Credit;
    VoucherLine* largest = nullptr;
    for (VoucherLine& l : lines)
        if (l.side == larger && (!largest || l.amount > largest->amount))
            largest = &l;
    if (largest)
        largest->amount = core::RoundNum(largest->amount - std::abs(after.debit - after.credit), decimals);
}

QString imbalanceMessage(double debit, double credit)
{
    return QStringLiteral("借") + platform::floatToStr(debit) + QStringLiteral("貸") + platform::floatToStr(credit) +
           QStringLiteral("不平衡，請檢查金額 .");
}

std::optional<CashLine> cashLine(VoucherType type, double creditTotal, int lineCount)
{
    const double amount = std::abs(creditTotal);
    switch (type) {
    case VoucherType::CashReceipt:
        return CashLine{0, Side::Debit, amount, 0, amount, creditTotal};
    case VoucherType::CashPayment:
        return CashLine{double(lineCount + 1), Side::Credit, 0, amount, amount, -creditTotal};
    case VoucherType::Transfer:
        break;
    }
    return std::nullopt;
}

} // namespace finance

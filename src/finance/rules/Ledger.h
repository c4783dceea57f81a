#pragma once

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace finance {

/// The side of a voucher line or an opening balance, stored twice: "借"/"貸" and "1"/"2".
enum class Side { None, Debit, Credit };

/// "借" or "1" is a debit, "貸" or "2" a credit; anything else no side.
Side sideOf(const QString& text);
QString sideName(Side side);  ///< "借", "貸" or ""
QString sideDigit(Side side); ///< "1", "2" or ""

/// Accounts whose code begins with 1, 5, 6 or 8 are of debit nature.
bool debitNature(const QString& accountId);

/// The amount signed by the account's nature: positive on the account's own side.
double signedAmount(const QString& accountId, Side side, double amount);

/// A number field read as a number: empty or not a number gives `fallback`.
double numberOr(const QVariant& value, double fallback);

/// An exchange rate as the lines take it: an empty rate counts as 1.
double rateOrOne(const QVariant& rate);

/// The home-currency amount of a line: its voucher-currency amount times the rate (0 and 1 when empty).
double homeAmount(const QVariant& voucherAmount, const QVariant& rate);

/// Voucher types ("BILL_TYPE"): transfer vouchers balance by their lines; cash vouchers by a cash
/// line the save writes.
enum class VoucherType { Transfer, CashReceipt, CashPayment };
VoucherType voucherTypeOf(const QString& billType);

struct VoucherLine {
    Side side = Side::None;
    double amount = 0; ///< home currency
};

struct VoucherTotals {
    double debit = 0;
    double credit = 0;
};

/// The debit and credit totals of the lines as stored: each line's amount rounded to the ledger's
/// amount decimals, then summed. A cash voucher's other side is its cash line, so both totals are
/// the lines' own side.
VoucherTotals voucherTotals(VoucherType type, const std::vector<VoucherLine>& lines, int decimals);

/// Whether totals of stored amounts balance. Sums of amounts at the decimals are compared at the
/// decimals only so that 0.1 + 0.2 and 0.3 compare equal; the lines themselves must be stored rounded.
bool balanced(double debit, double credit, int decimals);

/// Lines rounded to the decimals as they will be stored. Where the rounding alone parts the sides
/// (the lines balanced before it), the difference comes off the largest line of the larger side, so
/// a voucher made by the program is never left out of balance by its own rounding.
void roundBalanced(std::vector<VoucherLine>& lines, int decimals);

/// "借100貸99.5不平衡，請檢查金額 ." with the totals written in full.
QString imbalanceMessage(double debit, double credit);

/// The hidden cash line of a cash voucher, from its totals.
struct CashLine {
    double itemNo = 0;
    Side side = Side::None;
    double debit = 0;
    double credit = 0;
    double amount = 0;
    double signedAmount = 0;
};

/// Cash receipts take the cash in as line 0 on the debit side; cash payments pay it out as the
/// last line on the credit side. Nothing for a transfer voucher.
std::optional<CashLine> cashLine(VoucherType type, double creditTotal, int lineCount);

} // namespace finance

#pragma once

#include <QString>
#include <QStringList>

namespace core {

/// Taiwanese unified business number: eight digits whose weighted digit sum (weights
/// 1,2,1,2,1,2,4,1) is divisible by 5, with the seventh-digit-7 alternative. Never throws.
bool CheckBANO(const QString& number);

/// Taiwanese national identity-card number (letter + nine digits, check digit). Empty is valid.
bool CheckRocID(const QString& number);

/// Uniform invoice number: two capital letters and eight digits. Empty is valid.
bool InvoiceNumCheck(const QString& number);

/// What a money field stands for, and so what it may hold besides a finite amount within reach.
enum class AmountKind {
    Any,         ///< balances, totals and differences: either sign
    NotNegative, ///< fees, prepayments taken, cash paid beside cheques: zero or more
    Positive,    ///< face amounts, deposits, withdrawals, transfers, payouts, rates: more than zero
};

/// The largest amount the books take: a double holds every cent exactly far beyond it, and no
/// firm's single figure comes near it.
inline constexpr double kLargestAmount = 1e12;

/// One money field of a form: its field name, the caption the clerk reads beside it, its kind.
struct AmountRule {
    const char* field;
    QString caption;
    AmountKind kind;
};

/// Why `value` cannot stand in the field ("「存提金額」必須大於零..!"), naming it by its caption; empty
/// when it can. An amount beyond reach or not a number at all is refused whatever its kind.
QString amountRefusal(const AmountRule& rule, double value);

/// Why a date typed as `text` cannot stand in the field `caption`; empty when it can. A date is
/// "YYYY/MM/DD" of a real day between the years 1900 and 2999; an empty one passes unless `required`.
/// A real day outside those years reads as out of range, in the words the document save uses.
QString dateRefusal(const QString& caption, const QString& text, bool required = true);

/// Splits "a=1&b=2&c" at every "&" into the list (cleared first); a text without "&" gives one
/// entry, an empty text one empty entry. A null list is left alone.
void SplitParams(const QString& params, QStringList* list);

} // namespace core

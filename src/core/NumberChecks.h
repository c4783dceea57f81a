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

/// Splits "a=1&b=2&c" at every "&" into the list (cleared first); a text without "&" gives one
/// entry, an empty text one empty entry. A null list is left alone.
void SplitParams(const QString& params, QStringList* list);

} // namespace core

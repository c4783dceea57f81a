#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace finance {

/// The balance the bank balance rule gives an account: its opening balance plus deposits and
/// remittances in, less withdrawals and remittances out with their fees, less transfers out with
/// their fees, plus transfers in, less cashed issued cheques, plus cashed and discounted received
/// cheques. Every stored row counts, approved or not; a missing amount counts as 0.
double bankBalanceFigure(db::Connection& connection, const QString& accountId);

/// Stores that figure as the account's NOW_AMT. The account row is locked first and the figure is
/// computed and written by one statement in the same transaction, so a movement saved meanwhile
/// is either in the figure or waits for the reset and moves the stored figure afterwards: never
/// lost, never counted twice. Joins a transaction already open; a conflict with another user's
/// save is tried again a few times before its error is let through.
void resetBankBalance(db::Connection& connection, const QString& accountId);

/// The length of a whole cheque number: the lead code followed by a number as long as the last one.
int chequeNumberLength(const QString& leadCode, const QString& lastNumber);

} // namespace finance

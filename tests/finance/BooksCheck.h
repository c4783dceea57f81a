#pragma once

#include <QStringList>

namespace db {
class Connection;
}

namespace testsupport {

/// What is wrong with the books of a database, one line per fault; empty when they hold:
/// - every stored voucher balances by its stored amounts, its header totals are its lines' totals,
///   and every line's signed amount follows its account's nature; no line is left without its voucher;
/// - every total a payment's, receipt's or sale's header keeps of its rows is the sum of the rows;
///   every trade document's net, tax and taxed totals are its lines' sum under its tax mode, and its
///   amount due that with its add/deduct rows, discounts, cash paid and subsidy;
/// - every bank account's current balance is the figure the balance reset gives it, and every
///   bank slip and transfer moved it by its amount at its rate, in the direction of its type;
/// - every cheque of the issued and received registers holds its amount at its rate as its local
///   amount;
/// - every settled document's SURPLUS and PAYED_AMT are its total less the settlement rows that
///   name it (returns and allowances with their negative sign);
/// - every cheque's state is the one its batch and return rows give it;
/// - a payment's own cheques are in the issued register and a receipt's in the received one, under
///   the document at their amounts, and the registers hold none for a document that lacks it;
///   every cheque row of a payment or receipt names the document by its stored number;
/// - local amounts are foreign amounts times the rate: the ledger rows of goods bought, returned
///   and allowed in a foreign currency, and the lines of vouchers made from foreign documents;
/// - every product's stock-ledger rows form one chain from its opening, at the figures the average
///   cost recalculation gives them, and its AVG_COST is the last row's end cost;
/// - a product a goods receipt priced has its newest receipt line's local unit price as LAST_COST.
/// Voucher and document amounts are compared as stored (sums to their binary noise); ledger
/// amounts rounded to the ledger's amount decimals; bank figures to four decimals, as sums in
/// another order may differ in the last bits.
QStringList booksFaults(db::Connection& connection);

/// The part of booksFaults that holds the trade documents' header totals to their rows, for the
/// tests of the trade forms, whose books hold no vouchers or settlements of their own.
QStringList tradeTotalsFaults(db::Connection& connection);

} // namespace testsupport

/// For gtest: EXPECT_BOOKS(connection) fails with the faults listed.
#define EXPECT_BOOKS(connection)                                                                                       \
    do {                                                                                                               \
        const QStringList faults_ = testsupport::booksFaults(connection);                                              \
        EXPECT_TRUE(faults_.isEmpty()) << faults_.join(QLatin1Char('\n')).toStdString();                               \
    } while (false)

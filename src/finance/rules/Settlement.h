#pragma once

#include "core/settlement/SettledKinds.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace finance {

/// One settlement row as the spread sees it: the settled document's table mark ("P", "C", "N",
/// "D"), its open amount when loaded and the amount this payment or receipt settles.
struct SettleRow {
    QString mark;
    double surplus = 0;
    double patch = 0;
};

/// Spreads the paid total over the rows ("帳款沖銷"). Paid equal to due settles every row in full.
/// Otherwise returns take their amount first (raising what is left), then the goods documents in
/// row order until the paid total is used up; the rows of those marks that it does not reach settle
/// nothing. Allowances are left as they are.
void spreadPayment(std::vector<SettleRow>& rows, double paid, double due, core::SettleSide side);

/// A row settling `patch` of a document with `open` still open would take it past nothing left:
/// more than is open, or the other way from it (a return's open amount is negative).
bool settlesPast(double patch, double open);
/// The table of the documents a settlement row of a mark names on a side; empty for an unknown
/// mark. The only table names the settlement statements use.
QString settledTable(core::SettleSide side, const QString& mark);

/// The rows of the payments (PAY_SUB) or receipts (REC_SUB), each with the document it settles, as a
/// statement of MASTERBILLID (the payment's or receipt's), PATCH_AMT, RATE (the settled document's,
/// empty or 0 as 1) and MONEY_ID (the settled document's).
QString settledRowsSql(core::SettleSide side);

/// The rate of a payment's or receipt's amounts, as an SQL expression for the document numbered
/// `number` (an expression): the local value of the rows it settles over their amount, by their
/// size when they cancel out, 1 when it settles nothing; the rate its generated voucher books at.
QString settledRateSql(core::SettleSide side, const QString& number);

/// What a payment or receipt settles of one document, and the open amount it was loaded with.
struct SettledDocument {
    QString mark;
    QString number;
    double loaded = 0;
    double settled = 0;
};

/// Inside a save, once the settlement rows of `number` are in: why it must not be kept, empty when
/// it may. A document's open amount must now be what it was loaded with less this save's share;
/// anything else means another payment or receipt (or an edit) changed it since, and keeping both
/// would settle it twice. The rows' inserts hold the documents' rows, so a save running at once
/// waits or fails.
QString settlementChanged(db::Connection& connection, core::SettleSide side, const QString& number,
                          const std::vector<SettledDocument>& documents);

/// One open document of a party as a payment or receipt loads it.
struct OpenDocument {
    QString mark, number, flag, billDate, accDate, invoiceNum, taxFlag, projId;
    double totalSurplus = 0, surplus = 0, net = 0, tax = 0, total = 0, discount = 0;
    QString moneyId;
    double rate = 1; ///< empty or 0 as 1
};

/// The party's documents still open (SURPLUS <> 0) dated within the window, of the project when one
/// is given: payments by date, receipts by kind, then number and mark. Receipts match the billing
/// customer.
std::vector<OpenDocument> openDocuments(db::Connection& connection, core::SettleSide side, const QString& party,
                                        const QString& from, const QString& to, const QString& project);

/// The figures of a payment's or receipt's footer, worked out from its rows and typed amounts.
struct PaymentFigures {
    double due = 0;      ///< TOT_NPAY: Σ SURPLUS of the settlement rows
    double settled = 0;  ///< TOT_PATCHEDAMT: Σ PATCH_AMT
    double plus = 0;     ///< TOTAL_PLUS: Σ PLUS_AMT of the add/deduct rows
    double cheques = 0;  ///< PAGE_AMT: Σ CURR_AMT of the cheque rows
    double paid = 0;     ///< TOT_PATCH: cash + remittance + cheques + prepayment + discount + add/deduct
    double overpaid = 0; ///< OVER_PAY: what the paid total exceeds the due total by, else 0
};

struct PaymentInputs {
    std::vector<double> surpluses;
    std::vector<double> patches;
    std::vector<double> plusAmounts;
    std::vector<double> chequeAmounts;
    double cash = 0;
    double remittance = 0;
    double prepayment = 0;
    double discount = 0;
    int dueDecimals = 0;  ///< decimals of the due and settled totals (the party side's)
    int paidDecimals = 0; ///< decimals of the add/deduct, cheque and paid totals (the purchase side's)
};

PaymentFigures paymentFigures(const PaymentInputs& in);

/// The signed amount of an add/deduct row: an addition ("+") lowers what the party is paid.
double plusAmount(const QString& sign, double typed);
/// An add/deduct row's amount from its rate: the due total times the rate in percent, to a whole
/// number, halves to the even neighbour.
double rateAmount(double ratePercent, double due);

/// The amounts of an invoice.
struct InvoiceAmounts {
    double total = 0;
    double tax = 0;
    double net = 0;
};

/// Net and tax backed out of an invoice total at the fixed 5 %.
InvoiceAmounts splitInvoiceTotal(double total);

/// The invoice amounts an entry's item lines give for its class; nothing for a class whose amounts
/// are typed. Totals-entered classes ("H2", "E2") keep total = net + tax with every change.
std::optional<InvoiceAmounts> invoiceFromLines(const QString& invoiceClass, double lineSum, double taxRate,
                                               int decimals);

/// The next uniform invoice number of a book block, or the refusal: `highest` is the highest number
/// stored inside the block (empty when none). Never leaves the block.
struct InvoiceNumber {
    QString number;
    QString refusal;
};
InvoiceNumber nextInvoiceNumber(const QString& lead, const QString& first, const QString& last, const QString& highest);

} // namespace finance

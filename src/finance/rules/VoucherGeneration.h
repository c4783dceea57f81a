#pragma once

#include "finance/rules/Ledger.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace db {
class Connection;
}

namespace finance {

/// The ledger accounts and the inventory method the generated lines are booked by.
struct VoucherSettings {
    int inventoriesType = 0;  ///< 0 periodic, 1 perpetual; other values book no goods line
    int amountDecimals = 0;   ///< the ledger's amount decimals the lines are rounded to
    int purchaseDecimals = 0; ///< the decimals of the purchase side's amounts (goods bought, payments)
    int saleDecimals = 0;     ///< the decimals of the sales side's amounts (sales, receipts)
    QString purchases, inventories, prepaidSalesTax, accountsPayable, purchaseDiscounts, purchaseReturns, cash,
        accountsReceivable, salesDiscounts, salesRevenue, salesTaxPayable, salesReturn, costOfSales,
        prepaymentForPurchases, notesPayable, notesReceivable, unearnedSalesRevenue, cashInBanks;

    /// The program's settings as loaded at connect.
    static VoucherSettings fromGlobals();
};

/// How a generated line takes part when its booked amounts round apart.
enum class Balancing {
    Plain,
    Held,            ///< never moved: it clears what other vouchers booked
    TakesDifference, ///< moved first: it is itself the difference of the others
};

/// One line a document's voucher gets. The amount is in the document's currency, as the document has
/// it; a document in a foreign currency names it and its rate, and the voucher books the amount at
/// that rate (its cost of goods, kept in the local currency, is given back at the rate too). A
/// document in the local currency names none.
struct GeneratedLine {
    Side side = Side::None;
    QString accountId;
    double amount = 0;
    QString remark;
    QString moneyId;
    double rate = 1;
    Balancing balancing = Balancing::Plain;
    double booked = 0; ///< the local amount the voucher stores, as bookedAmounts gives it

    bool operator==(const GeneratedLine&) const = default;
};

/// Whether a document kind is a voucher source at all, and whether its vouchers get lines of their
/// own; the other sources give a voucher linked to the document whose lines the clerk enters.
bool isVoucherSource(const QString& kindCode);
bool writesVoucherLines(const QString& kindCode);

/// The kinds that are voucher sources, in a fixed order.
QStringList voucherSourceKinds();

/// The lines of the voucher of one document, in their order; none when the kind writes no lines or
/// the document is not there. A local document's amounts are rounded as the voucher stores them,
/// balanced where only the rounding would part the sides; a foreign one's stay the document's, at its
/// decimals (two at least, for the cost of goods given back at the rate), and `booked` holds what each
/// books. A payment or receipt is in the currency of what it settles, at their local value over their
/// amount; settling documents of more than one currency, its lines are local amounts.
/// `voucherDate` ("yyyy/MM/dd") names the month in the remarks.
std::vector<GeneratedLine> generateVoucherLines(db::Connection& connection, const QString& kindCode,
                                                const QString& sourceId, const QString& voucherDate,
                                                const VoucherSettings& settings);

/// The local amounts a voucher stores for generated lines: each line's amount at its rate, rounded to
/// the decimals, balanced as roundBalanced balances them, so that a foreign document's voucher is not
/// left out of balance by the rounding of its lines one by one. Where lines say how they balance, the
/// difference goes onto the line that takes it, else off the largest line of the larger side that is
/// not held, else onto the largest line of the other side; a held line keeps its own rounding.
std::vector<double> bookedAmounts(const std::vector<GeneratedLine>& lines, int decimals);

} // namespace finance

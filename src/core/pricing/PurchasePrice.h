#pragma once

#include <QString>
#include <memory>

namespace db {
class Connection;
}

namespace pricing {

class PriceLookup;

/// Where the inquiry price of a purchase line is looked up ("in_inquiry_price").
enum class InquiryLookup { BySupplier = 0, AnySupplier = 1, Off = 2 };

/// What a purchase line's price is looked up by.
struct PurchaseLine {
    QString suppId;
    QString code;   ///< the code as typed (a pack barcode on a pack line)
    QString prodId; ///< the product it found
    double packQty = 1;
    int priceRule = 0;
    QString date; ///< "YYYY/MM/DD"
};

/// A purchase line's unit price and discount percent, and the step that gave them.
struct PurchaseQuote {
    enum class Source { Packet, Inquiry, Promotion };
    double bPrice = 0;
    double uDis = 100;
    Source source = Source::Packet;
    /// The inquiry's currency where an inquiry gave the price; the other steps are local money.
    QString moneyId;
    double moneyRate = 0;
};

/// The purchase price chain: the supplier's price rule, then a valid inquiry, then a promotion's
/// purchase cost; each later step found wins. Validity dates are inclusive at both ends.
class PurchasePriceChain {
  public:
    PurchasePriceChain(db::Connection& connection, PriceLookup& prices);
    ~PurchasePriceChain();
    PurchasePriceChain(const PurchasePriceChain&) = delete;
    PurchasePriceChain& operator=(const PurchasePriceChain&) = delete;

    PurchaseQuote quote(const PurchaseLine& line, InquiryLookup inquiry);

  private:
    struct Statements;
    PriceLookup& m_prices;
    std::unique_ptr<Statements> m_st;
};

} // namespace pricing

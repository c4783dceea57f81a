/*
 * Builds one purchase quote by overwriting a single result: quote() fills it from the price
 * packet, then lets a matching inquiry row, and after it a matching promotion row, replace price,
 * discount, currency and source together. The four statements are created once with the chain and
 * used again by each call, which binds, opens, reads at most one row and closes. They are shared
 * state, so one quote has to end before the next begins on the same chain.
 */
#include "core/pricing/PurchasePrice.h"

#include "core/pricing/PriceLookup.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace pricing {

// quote() reads by position: 0 price, 1 discount, 2 pack size, and for inquiries 3 currency and 4
// rate. Keep that column order when changing a SELECT.
struct PurchasePriceChain::Statements {
    // Of two inquiries starting on one day the later-numbered one wins, whatever order the server reads.
    explicit Statements(db::Connection& c)
        : inquiryOfSupplier(c, QStringLiteral("SELECT FIRST 1 B_PRICE, U_DIS, PACK_QTY, MONEY_ID, MONEY_RATE FROM "
                                              "INQUIRY_DETAIL WHERE "
                                              "PROD_ID = ? AND SUPP_CORP_ID = ? AND ? BETWEEN INI_DATE AND END_DATE "
                                              "ORDER BY INI_DATE DESC, MASTERBILLID DESC")),
          inquiry(c, QStringLiteral("SELECT FIRST 1 B_PRICE, U_DIS, PACK_QTY, MONEY_ID, MONEY_RATE FROM INQUIRY_DETAIL "
                                    "WHERE PROD_ID = ? "
                                    "AND ? BETWEEN INI_DATE AND END_DATE ORDER BY INI_DATE DESC, MASTERBILLID DESC")),
          // A pack line's promotion is the pack's own row, found by the pack barcode.
          promotionOfPack(c, QStringLiteral("SELECT FIRST 1 VNEW_COST, U_DIS, PACK_QTY FROM PSALE_DETAIL WHERE "
                                            "TEMPPRODID = ? AND ? BETWEEN PINI_DATE AND PEND_DATE "
                                            "ORDER BY INI_DATE DESC")),
          promotion(c, QStringLiteral("SELECT FIRST 1 VNEW_COST, U_DIS, PACK_QTY FROM PSALE_DETAIL WHERE "
                                      "PROD_ID = ? AND ? BETWEEN PINI_DATE AND PEND_DATE ORDER BY INI_DATE DESC"))
    {
    }
    db::Query inquiryOfSupplier, inquiry, promotionOfPack, promotion;
};

PurchasePriceChain::PurchasePriceChain(db::Connection& connection, PriceLookup& prices)
    : m_prices(prices), m_st(std::make_unique<Statements>(connection))
{
}

// Defined here because unique_ptr can delete Statements only where the struct is complete.
PurchasePriceChain::~PurchasePriceChain() = default;

PurchaseQuote PurchasePriceChain::quote(const PurchaseLine& line, InquiryLookup inquiry)
{
    PurchaseQuote r;
    const InPrice packet = m_prices.inPrice(line.suppId, line.code, line.priceRule);
    r.bPrice = packet.bPrice.value_or(0);
    r.uDis = packet.uDis.value_or(100);

    // Inquiries and promotions quote a price for their own pack (a pack line's PACK_QTY units); the
    // line's price is that of one single unit times the units of the line's own unit.
    auto perUnit = [](db::Query& row) {
        // A null, zero or negative pack size counts as 1, which also keeps the division defined. A
        // price of 120 for a pack of 12 gives 10 a unit; on a line with packQty 6 the caller makes
        // that 60.
        const double pack = row.isNull(2) || row.asFloat(2) <= 0 ? 1 : row.asFloat(2);
        return (row.isNull(0) ? 0 : row.asFloat(0)) / pack;
    };
    auto take = [](db::Query& q, const QVariantList& values, auto&& use) {
        q.bindAll(values);
        q.open();
        const bool found = q.next();
        if (found)
            use(q);
        // Closed whether or not a row was found, so the next quote can bind and open the statement
        // again.
        q.close();
        return found;
    };
    if (inquiry != InquiryLookup::Off) {
        db::Query& q = inquiry == InquiryLookup::BySupplier ? m_st->inquiryOfSupplier : m_st->inquiry;
        // The values stand in the order of the statement's question marks.
        const QVariantList values = inquiry == InquiryLookup::BySupplier
                                        ? QVariantList{line.prodId, line.suppId, line.date}
                                        : QVariantList{line.prodId, line.date};
        if (take(q, values, [&](db::Query& row) {
                r.bPrice = perUnit(row) * line.packQty;
                r.uDis = row.isNull(1) ? 100 : row.asFloat(1);
                r.moneyId = row.asString(3).trimmed();
                r.moneyRate = row.asFloat(4);
            }))
            r.source = PurchaseQuote::Source::Inquiry;
    }
    const bool pack = line.packQty != 1;
    db::Query& p = pack ? m_st->promotionOfPack : m_st->promotion;
    if (take(p, {pack ? line.code : line.prodId, line.date}, [&](db::Query& row) {
            r.bPrice = perUnit(row) * line.packQty;
            r.uDis = row.isNull(1) ? 100 : row.asFloat(1);
            // An inquiry may have set its currency just before; a promotion's price must not keep
            // it.
            r.moneyId.clear();
            r.moneyRate = 0;
        }))
        r.source = PurchaseQuote::Source::Promotion;
    return r;
}

} // namespace pricing

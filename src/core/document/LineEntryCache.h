#pragma once

#include "core/document/DocumentKind.h"
#include "core/document/DocumentRules.h"
#include "core/document/DocumentSettings.h"
#include "core/pricing/PriceLookup.h"
#include "platform/data/ClientDataSet.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

namespace document {

/// What a trade document's line entry keeps from one line to the next, so that a line costs the
/// same at the end of a long document as at its start: where the fields it reads and writes stand
/// (found once while the sets keep their fields), the values a new line starts with, and the last
/// results with what they were worked out from. Window-free: the form asks it and keeps nothing of it.
class LineEntryCache {
  public:
    // --- where the fields stand ---------------------------------------------------------------------
    /// What each entered line reads or writes by name, of the line and of the header.
    data::FieldList lineEntry{"TEMPPRODID", "V_QTY", "MONEY_ID", "MONEY_RATE", "U_DIS", "KEYINTIME"};
    enum EntryAt : size_t { EntryCode, EntryQty, EntryMoney, EntryRate, EntryDiscount, EntryKeyTime };
    data::FieldList headerEntry{"MONEY_ID",     "MONEY_RATE",   "BILL_DATE", "PRICE_NO",
                                "CUST_CORP_ID", "SUPP_CORP_ID", "TAX_FLAG",  "TAX_FLAG1"};
    enum HeaderAt : size_t {
        HeaderMoney,
        HeaderRate,
        HeaderDate,
        HeaderLevel,
        HeaderCustomer,
        HeaderSupplier,
        HeaderTax,
        HeaderTax1
    };
    /// What a line's colour and its calculated fields read.
    data::FieldList lineShown{"STD_COST", "TEMPPRODID", "V_PRICE", "FR_YN", "RECNO", "SALE_PRICE", "DISCOUNT_RATE"};
    enum ShownAt : size_t {
        ShownCost,
        ShownCode,
        ShownAmount,
        ShownFirst,
        ShownRecNo,
        ShownSalePrice,
        ShownDiscountRate
    };
    /// What a line's arithmetic reads and writes.
    data::FieldList lineInputs{"PACK_QTY", "V_QTY", "V_GIVE_QTY", "B_PRICE", "U_DIS", "STD_COST", "G_PRICE"};
    enum InputAt : size_t { InPackQty, InQty, InGiveQty, InPrice, InDiscount, InCost, InSubsidy };
    data::FieldList lineOutputs{"QTY",     "GIVE_QTY",   "V_PRICE", "AMT",      "TAX_AMT", "NET_PRICE", "TOT_PRICE",
                                "TOT_AMT", "STD_PROFIT", "PRFS",    "GR_PRICE", "G_AMT",   "GR_AMT"};
    /// In the order of LineAmounts' figures; OutTax to OutTaxedAmount are the tax columns.
    enum OutputAt : size_t {
        OutQty,
        OutGiveQty,
        OutAmount,
        OutSubtotal,
        OutTax,
        OutNetPrice,
        OutTaxedPrice,
        OutTaxedAmount,
        OutProfit,
        OutMargin,
        OutSubsidisedPrice,
        OutSubsidy,
        OutSubsidisedAmount
    };
    /// What a sale price puts into a line.
    data::FieldList linePrices{"B_PRICE", "U_DIS", "STD_COST", "NOW_QTY", "FR_YN", "MS_YN"};
    enum PriceAt : size_t { PricePrice, PriceDiscount, PriceCost, PriceNowQty, PriceFirst, PriceSpecial };
    /// What the document totals read of the lines and read and write of the header.
    data::FieldList lineSums{"AMT", "G_AMT", "STD_PROFIT", "QTY", "V_QTY"};
    enum SumAt : size_t { SumSubtotal, SumSubsidy, SumProfit, SumQty, SumTypedQty };
    data::FieldList masterTotals{"TOTAL_QTY",    "TOTAL_AMT",   "TOTAL_PLUS",    "TOTAL_DISCOUNT", "TOTAL_DISTAX",
                                 "NOW_PAY",      "PAYED_AMT",   "TOTAL_GAMT",    "TOTAL_NETAMT",   "TOTAL_TAXAMT",
                                 "TOTAL_TOTAMT", "TOTAL_MONEY", "TOTAL_SURPLUS", "SURPLUS"};
    /// From TotalSubsidy on, in the order of Totals' figures, the header totals the lines work out.
    enum TotalAt : size_t {
        TotalQty,
        TotalAmount,
        TotalPlus,
        TotalDiscount,
        TotalDiscountTax,
        TotalNowPay,
        TotalPaid,
        TotalSubsidy,
        TotalNet,
        TotalTax,
        TotalTaxed,
        TotalMoney,
        TotalSurplus,
        Surplus
    };

    // --- fallbacks --------------------------------------------------------------------------------------
    /// A line field of lineEntry; a set without it raises the error of a look-up by name.
    data::Field* entryField(const data::ClientDataSet& lines, size_t index, const char* name);
    /// A line field of `list` at `index`, or the set's field by name (raising where it has none).
    static data::Field* orByName(const std::vector<data::Field*>& list, size_t index, const data::ClientDataSet& set,
                                 const char* name);
    /// The header's exchange rate; 1 when it has none.
    double moneyRate(const data::ClientDataSet& master);
    /// The header's field of the lines' tax mode; null for a kind without one.
    data::Field* taxField(const data::ClientDataSet& master, const QString& taxColumn);
    /// The header's party field; a kind without a party raises the error of a look-up by name.
    data::Field* partyField(const data::ClientDataSet& master, const DocumentKind& kind);
    /// Whether a header field is one the totals write from the lines (not one a user types).
    bool isWorkedOutTotal(const data::ClientDataSet& master, const data::Field& field);

    // --- what was worked out, with what it came from ------------------------------------------------
    /// The lines' tax mode of a header tax flag (none: the mode of an empty flag).
    TaxMode taxMode(const data::Field* taxFlag);
    /// A line's amounts; the same figures give the same amounts without working them out again.
    const LineAmounts& amounts(const LineInput& in, TaxMode mode, const DocumentSettings& settings);
    /// Nothing was written to the line or the header since the line was last worked out, under the
    /// same settings.
    bool lineStands(const data::ClientDataSet& lines, const data::ClientDataSet& master,
                    const DocumentSettings& settings) const;
    /// The current line was worked out as the sets now stand.
    void lineWorkedOut(const data::ClientDataSet& lines, const data::ClientDataSet& master);

    /// The price a line's product look-up brought along, kept for the pricing of the same line.
    void keepPrice(const QString& party, const QString& code, int level, const QString& date,
                   const pricing::SalePrice& price);
    /// The kept price when it was asked the same; it is given once.
    std::optional<pricing::SalePrice> takePrice(const QString& party, const QString& code, int level,
                                                const QString& date);
    void forgetPrice() { m_price.reset(); }

    // --- what a new line starts with -----------------------------------------------------------------------
    /// Counts the header's changes heard (but the worked-out totals): the values a new line takes
    /// from the header stand while the count does.
    void headerChanged() { ++m_headerChanges; }
    quint64 headerChanges() const { return m_headerChanges; }
    /// Gives the lines the values a new line starts with: the header's columns it shares with the
    /// lines, a full discount and the header's exchange rate. `heard` is headerChanges() while the
    /// header's changes are heard, else 0: the header is then read again.
    void keepNewLineValues(data::ClientDataSet& lines, const data::ClientDataSet& master, const DocumentKind& kind,
                           quint64 heard);

  private:
    struct LineDefault {
        data::Field* line;
        const data::Field* header;
        bool asText;
    };
    const std::vector<LineDefault>& lineDefaults(const data::ClientDataSet& lines, const data::ClientDataSet& master,
                                                 const DocumentKind& kind);

    struct LastLine {
        LineInput in;
        TaxMode mode;
        DocumentSettings settings;
        LineAmounts amounts;
    };
    std::optional<LastLine> m_lastLine;
    std::pair<quint64, quint64> m_lineStamps{}; ///< the line's and the header's change stamps then

    struct KeptPrice {
        QString party, code;
        int level = 0;
        QString date;
        pricing::SalePrice price;
    };
    std::optional<KeptPrice> m_price;

    std::optional<std::pair<QString, TaxMode>> m_taxModeOf; ///< the last flag read, and its mode

    std::vector<LineDefault> m_lineDefaults;
    std::pair<quint64, quint64> m_lineDefaultsOf{0, 0};             ///< the sets' field generations they were found for
    std::vector<std::pair<data::Field*, QVariant>> m_newLineValues; ///< what the lines were last given
    std::vector<std::pair<data::Field*, QVariant>> m_newLineScratch;
    quint64 m_newLineValuesOf = 0; ///< the lines' field generation they were given for
    quint64 m_headerChanges = 1;
    quint64 m_newLineHeard = 0; ///< m_headerChanges when the lines were last given the values
};

} // namespace document

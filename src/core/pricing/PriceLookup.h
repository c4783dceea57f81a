#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace pricing {

// Each look-up gives one row; a field no step fills stays empty (null in the packet).
using Text = std::optional<QString>;
using Number = std::optional<double>;

/// The step whose price a sale line takes: the product's own prices and a promotion are local
/// money; a quotation and an earlier sale hold their document's currency.
enum class SalePriceStep { Product, Quote, Sale, Promotion };

struct SalePrice {
    Text tempProdId;
    Text prodId;
    Text custCorpId;
    Text histPriceYn;
    Number bPrice;
    Number uDis;
    Text masterBillId;
    Number lastCost;
    Number nowQty;
    Text frYn;
    Text msYn;
    SalePriceStep step = SalePriceStep::Product;
};

/// The currency a document's line was entered in, as its MONEY_ID and MONEY_RATE hold it.
struct SourceMoney {
    QString moneyId;
    double moneyRate = 0;
};

/// What a document line takes of a product, in the order a look-up row holds it; the names are
/// the product finder's (PACK_PROD_ID, PACK_UNITNAME, ..., PROD_ID, UNIT_ID, ..., PUT_ID).
enum class LineColumn {
    PackProdId,
    PackUnitName,
    PackRate,
    PackBarcode,
    PackRemark,
    PackInPrice,
    ProdId,
    UnitId,
    ProdName,
    TaxKind,
    ProdBarcode,
    ProdScale,
    StkQtyYn,
    PdItemId,
    SalePrice,
    PutId,
    PackSalePrice,
    Count
};
using LineRow = std::array<QVariant, size_t(LineColumn::Count)>;

/// Reads the line's texts and the pack's numbers as the code table keeps them packed in one column
/// (UTF-8) into their places of `row`, and the product's MS_YN and class, null for none, into
/// `msYn` and `classId`; false where the value is not such a packing or keeps a number inexactly.
bool unpackLineTexts(QByteArrayView packed, LineRow& row, QString* msYn = nullptr, QString* classId = nullptr);

/// A sale line's price with the product it is for, by position; all null when the code names no
/// product.
struct SaleLine {
    SalePrice price;
    LineRow product;

    const QVariant& operator[](LineColumn c) const { return product[size_t(c)]; }
};

struct InPrice {
    Text prodId;
    Text tempProdId;
    Text suppCorpId;
    Number bPrice;
    Number uDis;
    Number nowQty;
};

struct CostPrice {
    Text tempProdId;
    Number costPrice;
};

struct PosPrice {
    Text tempProdId;
    Text prodId;
    Number price[7];
    Number costPrice;
};

/// The workshop edition's items: each has a customer price table and an item table.
enum class WorkshopItem { Material, Protector, WorkProcess };

struct WorkshopPrice {
    WorkshopItem item = WorkshopItem::Material;
    Text custCorpId;
    Text itemId;
    Number salePrice;
};

/// What the sale price takes of a customer, the same for every line of a document: read once when
/// the document's customer is entered and handed to each line's look-up.
struct CustomerFacts {
    QString custId;
    QString histPriceYn; ///< empty when the customer is unknown
    /// The customer's discount percentage per product class, in the order the table gives them.
    std::vector<std::pair<QString, double>> classDiscounts;

    /// The discount for a product class (trailing blanks do not count), or null when the customer
    /// has none for it.
    const double* classDiscount(const QString& classId) const;
};

/// Price and cost look-ups of a document line. One statement per look-up, prepared once on the
/// connection and reused; typed codes are always bound. Database errors reach the caller.
class PriceLookup {
  public:
    /// With `codeTable` false a sale price reads every step from its own table, as it does on a
    /// database without the code table that the schema upgrade keeps.
    explicit PriceLookup(db::Connection& connection, bool codeTable = true);
    ~PriceLookup();
    PriceLookup(const PriceLookup&) = delete;
    PriceLookup& operator=(const PriceLookup&) = delete;

    /// The customer's part of the sale price; an unknown customer gives empty facts.
    CustomerFacts customer(const QString& custId);
    /// Sale price, discount and cost basis of a typed code for a customer on a date ("YYYY/MM/DD").
    SalePrice salePrice(const CustomerFacts& customer, const QString& code, int priceLevel, const QString& date);
    SalePrice salePrice(const QString& custId, const QString& code, int priceLevel, const QString& date);
    /// The same price and, in the same statement, the product it is for as a line takes it (a pack
    /// barcode first, then the code, second code or barcode in that order). Nothing when the code
    /// is the barcode of a pack whose product is gone: only the product finder answers that.
    std::optional<SaleLine> saleLine(const CustomerFacts& customer, const QString& code, int priceLevel,
                                     const QString& date);
    std::optional<SaleLine> saleLine(const QString& custId, const QString& code, int priceLevel, const QString& date);
    /// The currency of the quotation or earlier sale whose price `price` took (the bill's line of
    /// the same code); local money for the product's prices and a promotion.
    SourceMoney sourceMoney(const SalePrice& price);
    /// Purchase price of a typed code by the supplier's price rule (0 to 3).
    InPrice inPrice(const QString& suppId, const QString& code, int priceRule);
    /// Cost of a product code, second code or barcode by a cost rule (0 to 3).
    CostPrice costPrice(const QString& code, int priceRule);
    /// The seven level prices and the standard cost of a product code, second code or barcode.
    PosPrice posPrice(const QString& code);
    /// A customer's own price for a workshop item, else the item's price.
    WorkshopPrice workshopPrice(WorkshopItem item, const QString& custId, const QString& itemId);

    // The same look-ups as the one-row XML data packet the document forms load (setXmlData).
    QByteArray GetSalePrice(const CustomerFacts& customer, const QString& code, int priceLevel, const QString& date);
    QByteArray GetSalePrice(const QString& custId, const QString& code, int priceLevel, const QString& date);
    QByteArray GetInPrice(const QString& suppId, const QString& code, int priceRule);
    QByteArray GetCostPrice(const QString& code, int priceRule);
    QByteArray GetPosPrice(const QString& code, const QString& date);
    QByteArray GetMaterial_Price(const QString& custId, const QString& itemId);
    QByteArray GetProtector_Price(const QString& custId, const QString& itemId);
    QByteArray GetWorkProcess_Price(const QString& custId, const QString& itemId);

  private:
    // False for a pack whose product is gone, which only the product finder answers as a line.
    bool find(const CustomerFacts& customer, const QString& code, int priceLevel, const QString& date, bool line,
              SalePrice& price, LineRow* row);

    struct Statements;
    std::unique_ptr<Statements> m_st;
};

// Packet forms of the results, with the fields, types and sizes the callers read; text longer
// than its field is cut to it.
QByteArray toPacket(const SalePrice& r);
QByteArray toPacket(const InPrice& r);
QByteArray toPacket(const CostPrice& r);
QByteArray toPacket(const PosPrice& r);
QByteArray toPacket(const WorkshopPrice& r);

/// Cuts text to at most `size` characters without splitting a character.
QString cut(const QString& text, int size);

} // namespace pricing

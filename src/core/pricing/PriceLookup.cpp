#include "core/pricing/PriceLookup.h"
#include "core/upgrade/PriceCodeBuyers.h"

#include "platform/data/Packet.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/text/Characters.h"

#include <charconv>

namespace pricing {

namespace {

// Widths of the columns the typed values are compared with.
constexpr int kCodeWidth = 20;
constexpr int kDateWidth = 10;
constexpr int kItemWidth = 50;

QString trimRight(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s[end - 1] == QLatin1Char(' '))
        --end;
    return s.left(end);
}

// A code that cannot equal any stored value is bound as NULL: it then matches nothing, where the
// server would refuse a text longer than the compared column. The server ignores trailing blanks.
// An empty code matches nothing either, rather than every row with an empty second code or barcode.
QVariant codeParam(const QString& code, int width = kCodeWidth)
{
    const QString t = trimRight(code);
    if (t.isEmpty() || platform::longerThan(t, width))
        return {};
    return t;
}

// A date longer than the stored dates is refused the same way: no dated line matches it.
QVariant dateParam(const QString& date)
{
    const QString t = trimRight(date);
    if (platform::longerThan(t, kDateWidth))
        return {};
    return t;
}

// The product a typed code names: its code first, then its second code, then its barcode, so
// that one code shared by two products gives the same product every time.
const char* const kCodeMatch = " (b.PROD_ID = :CODE OR b.PROD_ID2 = :CODE OR b.PROD_BARCODE = :CODE) "
                               " ORDER BY CASE WHEN b.PROD_ID = :CODE THEN 0"
                               " WHEN b.PROD_ID2 = :CODE THEN 1 ELSE 2 END ";

// The three document sources of a price, matched by the code as typed: quotation, last sale and
// promotion, each with the columns its price, discount and bill come from. Their ORDER BY names
// the equal columns too, the order of a shipped descending index, which is walked from its newest
// entry instead of sorting.
struct DocumentSource {
    const char* alias;
    const char* table;
    const char* price;
    const char* search; // FROM ... ORDER BY
};

const DocumentSource kQuote{"q", "CUSTQUOTE_DETAIL", "B_PRICE",
                            " FROM CUSTQUOTE_DETAIL WHERE TEMPPRODID = :CODE AND CUST_CORP_ID = :CUST"
                            " AND :BILL_DATE BETWEEN INI_DATE AND END_DATE"
                            " ORDER BY TEMPPRODID DESC, CUST_CORP_ID DESC, MASTERBILLID DESC"};
const DocumentSource kSale{"s", "CUSTSALE_DETAIL", "B_PRICE",
                           " FROM CUSTSALE_DETAIL WHERE TEMPPRODID = :CODE AND CUST_CORP_ID = :CUST"
                           " ORDER BY TEMPPRODID DESC, CUST_CORP_ID DESC, MASTERBILLID DESC"};
const DocumentSource kPromo{"m", "PSALE_DETAIL", "PSALE_PRICE",
                            " FROM PSALE_DETAIL WHERE TEMPPRODID = :CODE AND :BILL_DATE BETWEEN INI_DATE AND END_DATE"
                            " ORDER BY TEMPPRODID DESC, INI_DATE DESC, MASTERBILLID DESC"};

// The source's four columns: price, discount, bill and a marker that is not null when it matched.
QString sourceColumns(const DocumentSource& d, const QString& marker)
{
    return QStringLiteral(", %1.%2, %1.U_DIS, %1.MASTERBILLID, %3")
        .arg(QLatin1String(d.alias), QLatin1String(d.price), marker);
}

// The source as a derived table of at most one row, FOUND its marker.
QString sourceJoin(const DocumentSource& d)
{
    return QStringLiteral(" LEFT JOIN (SELECT FIRST 1 %1, U_DIS, MASTERBILLID, 1 AS FOUND%2) %3 ON 1 = 1")
        .arg(QLatin1String(d.price), QLatin1String(d.search), QLatin1String(d.alias));
}

// The source's row for the code table's statement, fetched by the record key of its newest match,
// looked for only where the code's row says it may have one. The typed values are read from the
// code's row: each marker is one more parameter the server takes in on every look-up.
QString sourceByKey(const DocumentSource& d, const QString& mayHave)
{
    QString search = QLatin1String(d.search);
    search.replace(QLatin1String(":CODE"), QLatin1String("x.CODE"))
        .replace(QLatin1String(":CUST"), QLatin1String("x.TYPED_CUST"))
        .replace(QLatin1String(":BILL_DATE"), QLatin1String("x.TYPED_DATE"));
    return QStringLiteral(" LEFT JOIN %1 %2 ON %2.RDB$DB_KEY = CASE WHEN %3 THEN (SELECT FIRST 1 RDB$DB_KEY%4) END")
        .arg(QLatin1String(d.table), QLatin1String(d.alias), mayHave, search);
}

// The line columns of the product finder's row, in LineColumn's order up to the pack's sale price.
QString lineColumns(const char* pack, const char* product, const char* cost)
{
    return QStringLiteral(
               ", %1.PROD_ID AS PACK_PROD_ID, %1.PACK_UNITNAME, %1.PACK_RATE, %1.PACK_BARCODE,"
               " %1.PACK_REMARK, %1.PACK_INPRICE, %2.PROD_ID AS PROD_ID, %2.UNIT_ID, %2.PROD_NAME, %2.TAX_KIND,"
               " %2.PROD_BARCODE, %2.PROD_SCALE, %2.STK_QTY_YN, %2.PD_ITEMID,"
               " %2.SALE_PRICE AS LINE_SALE_PRICE, %3.PUT_ID")
        .arg(QLatin1String(pack), QLatin1String(product), QLatin1String(cost));
}

// The statement that reads every step from its own table: for codes the code table does not hold.
// Its columns before a line's, then the line's from kFullColumns on.
constexpr int kFullColumns = 23;

QString fullSaleSql(bool line)
{
    const QString packColumns =
        line ? QStringLiteral(", PACK_UNITNAME, PACK_RATE, PACK_BARCODE, PACK_REMARK, PACK_INPRICE") : QString();
    return QStringLiteral("SELECT pk.FOUND AS PK_FOUND, pk.PROD_ID AS PK_PROD_ID, p.PROD_ID AS P_PROD_ID,"
                          " pk.PACK_SALEPRICE, p.SALE_PRICE, p.MS_YN, p.PD_CLASSID, p2.STD_COST, p2.NOW_QTY,"
                          " (SELECT FIRST 1 COALESCE(lp.DEFINE_PRICE, 0) FROM PROD_PRICE lp"
                          "   WHERE lp.PROD_ID = p.PROD_ID AND lp.PRICE_NO = :PRICE_NO) AS LEVEL_PRICE,"
                          // A pack quantity of 0 would divide by zero: such a line gives no unit cost.
                          // The cost's and the last sale's ORDER BY name the equal columns too: that is
                          // the order of a shipped descending index, so the newest row is read first
                          // instead of sorting a product's or customer's whole history on every line.
                          " (SELECT FIRST 1 ") +
           core::upgrade::unitBuyCost(QStringLiteral("pd.")) +
           QStringLiteral(" FROM PURCHASE_DETAIL pd"
                          "   WHERE pd.PROD_ID = COALESCE(pk.PROD_ID, p.PROD_ID) AND pd.BILL_DATE <= :BILL_DATE"
                          "   ORDER BY pd.PROD_ID DESC, pd.BILL_DATE DESC, pd.MASTERBILLID DESC) AS UNIT_COST") +
           sourceColumns(kQuote, QStringLiteral("q.FOUND")) + sourceColumns(kSale, QStringLiteral("s.FOUND")) +
           sourceColumns(kPromo, QStringLiteral("m.FOUND")) + (line ? lineColumns("pk", "p", "p2") : QString()) +
           QStringLiteral(" FROM RDB$DATABASE"
                          " LEFT JOIN (SELECT FIRST 1 1 AS FOUND, PROD_ID, PACK_SALEPRICE") +
           packColumns +
           QStringLiteral(" FROM PROD_PACK WHERE PACK_BARCODE = :CODE) pk ON 1 = 1"
                          // Each code column is tried only when the one before it names nothing:
                          // most typed codes are product codes, and one index look-up finds them.
                          " LEFT JOIN PRODUCT p ON p.PROD_ID = CASE WHEN pk.FOUND IS NULL THEN COALESCE("
                          "   (SELECT FIRST 1 b.PROD_ID FROM PRODUCT b WHERE b.PROD_ID = :CODE),"
                          "   (SELECT FIRST 1 b.PROD_ID FROM PRODUCT b WHERE b.PROD_ID2 = :CODE),"
                          "   (SELECT FIRST 1 b.PROD_ID FROM PRODUCT b WHERE b.PROD_BARCODE = :CODE))"
                          "   ELSE pk.PROD_ID END"
                          " LEFT JOIN PRODUCT2 p2 ON p2.PROD_ID = p.PROD_ID") +
           sourceJoin(kQuote) + sourceJoin(kSale) + sourceJoin(kPromo);
}

// The code table's row of a code: what the product gives a price, its stock figures among them.
// The newest purchase stands for the cost unless the date is before it, and a date before the
// oldest purchase has none. The document sources are looked for only where the row says the code
// may have some (a sale: a customer of the same bit bought it). A promotion overrides a
// quotation whole, so the two share their columns; FOUND has a bit for each source that matched.
// Every column costs the server a move on each look-up: a line's statement reads the product's
// code, its pack mark, MS_YN and class from its packed texts instead, its columns from
// kLineColumns on.
constexpr int kLineColumns = 13;
constexpr int kSaleFound = 1, kQuoteFound = 2, kPromoFound = 4;
// The price levels the code table holds.
constexpr int kHeldLevels = 7;

QString fastSaleSql(bool line)
{
    QString level = QStringLiteral("CASE x.TYPED_LEVEL");
    for (int n = 0; n < kHeldLevels; ++n)
        level += QStringLiteral(" WHEN %1 THEN x.PRICE%1").arg(n);
    level += QStringLiteral(" END");
    // The code's row with the typed values beside it; the code itself is the row's, equal to the
    // typed one but for trailing blanks, which no comparison counts.
    const QString row =
        QStringLiteral("SELECT pc.*, CAST(:CUST AS VARCHAR(%1)) AS TYPED_CUST, CAST(:PRICE_NO AS INTEGER)"
                       " AS TYPED_LEVEL, CAST(:BILL_DATE AS VARCHAR(%2)) AS TYPED_DATE"
                       " FROM PRICE_CODE pc WHERE pc.CODE = :CODE")
            .arg(kCodeWidth)
            .arg(kDateWidth);
    return (line ? QStringLiteral("SELECT x.PACK_SALEPRICE, x.SALE_PRICE, x.STD_COST, x.NOW_QTY, ")
                 : QStringLiteral("SELECT x.PACK_YN, x.PROD_ID, x.PACK_SALEPRICE, x.SALE_PRICE, x.MS_YN, x.PD_CLASSID,"
                                  " x.STD_COST, x.NOW_QTY, ")) +
           level +
           QStringLiteral(" AS LEVEL_PRICE,"
                          " CASE WHEN x.BUY_DATE IS NULL OR x.TYPED_DATE >= x.BUY_DATE THEN x.BUY_COST"
                          "  WHEN x.TYPED_DATE < x.BUY_FIRST THEN NULL ELSE"
                          "  (SELECT FIRST 1 ") +
           core::upgrade::unitBuyCost(QStringLiteral("pd.")) +
           QStringLiteral(" FROM PURCHASE_DETAIL pd"
                          "   WHERE pd.PROD_ID = x.PROD_ID AND pd.BILL_DATE <= x.TYPED_DATE"
                          "   ORDER BY pd.PROD_ID DESC, pd.BILL_DATE DESC, pd.MASTERBILLID DESC) END AS UNIT_COST") +
           QStringLiteral(", s.B_PRICE, s.U_DIS, s.MASTERBILLID,"
                          " IIF(m.RDB$DB_KEY IS NULL, q.B_PRICE, m.PSALE_PRICE),"
                          " IIF(m.RDB$DB_KEY IS NULL, q.U_DIS, m.U_DIS),"
                          " IIF(m.RDB$DB_KEY IS NULL, q.MASTERBILLID, m.MASTERBILLID),"
                          " IIF(s.RDB$DB_KEY IS NULL, 0, %1) + IIF(q.RDB$DB_KEY IS NULL, 0, %2)"
                          " + IIF(m.RDB$DB_KEY IS NULL, 0, %3) AS FOUND")
               .arg(kSaleFound)
               .arg(kQuoteFound)
               .arg(kPromoFound) +
           (line ? QStringLiteral(", x.LINE_TEXT") : QString()) + QStringLiteral(" FROM (") + row +
           QStringLiteral(") x") +
           sourceByKey(kSale, QStringLiteral("BIN_AND(x.SOLD_TO, %1) <> 0")
                                  .arg(core::upgrade::buyerBit(QStringLiteral("x.TYPED_CUST")))) +
           sourceByKey(kQuote, QStringLiteral("x.QUOTE_YN = 'Y'")) +
           sourceByKey(kPromo, QStringLiteral("x.PROMO_YN = 'Y'"));
}

QString inSql()
{
    return QStringLiteral("SELECT pk.FOUND AS PK_FOUND, pk.PROD_ID AS PK_PROD_ID, pk.PACK_INPRICE, pk.PACK_RATE,"
                          " pa.PROD_ID AS PA_PROD_ID, pb.PROD_ID AS PB_PROD_ID, pb.NOW_QTY, pb.STD_COST, pb.LAST_COST,"
                          " c.FOUND AS C_FOUND, c.STD_COST AS C_STD_COST, c.LAST_COST AS C_LAST_COST"
                          " FROM RDB$DATABASE"
                          " LEFT JOIN (SELECT FIRST 1 1 AS FOUND, PROD_ID, PACK_INPRICE, PACK_RATE FROM PROD_PACK"
                          "   WHERE PACK_BARCODE = :CODE) pk ON 1 = 1"
                          " LEFT JOIN PRODUCT pa ON pa.PROD_ID = pk.PROD_ID"
                          " LEFT JOIN PRODUCT2 pb ON pb.PROD_ID = pk.PROD_ID"
                          " LEFT JOIN (SELECT FIRST 1 1 AS FOUND, a.STD_COST, a.LAST_COST"
                          "   FROM PRODUCT2 a JOIN PRODUCT b ON b.PROD_ID = a.PROD_ID WHERE") +
           QLatin1String(kCodeMatch) + QStringLiteral(") c ON pk.FOUND IS NULL");
}

QString costSql()
{
    return QStringLiteral(
               "SELECT FIRST 1 a.STD_COST, a.LAST_COST FROM PRODUCT2 a JOIN PRODUCT b ON b.PROD_ID = a.PROD_ID"
               " WHERE") +
           QLatin1String(kCodeMatch);
}

QString posSql()
{
    QString levels;
    for (int n = 0; n < 7; ++n)
        levels += QStringLiteral(", (SELECT FIRST 1 DEFINE_PRICE FROM PROD_PRICE WHERE PROD_ID = b.PROD_ID"
                                 " AND PRICE_NO = %1) AS PRICE%1")
                      .arg(n);
    return QStringLiteral("SELECT FIRST 1 b.PROD_ID, a.STD_COST") + levels +
           QStringLiteral(" FROM PRODUCT b LEFT JOIN PRODUCT2 a ON a.PROD_ID = b.PROD_ID WHERE") +
           QLatin1String(kCodeMatch);
}

struct WorkshopNames {
    const char* idField;
    const char* custTable;
    const char* itemTable;
};

WorkshopNames workshopNames(WorkshopItem item)
{
    switch (item) {
    case WorkshopItem::Material:
        return {"MATERIAL_ID", "CUST_MATERIAL_PRICE", "MATERIAL"};
    case WorkshopItem::Protector:
        return {"PROTECTORITEM_ID", "CUST_PROTECTOR_PRICE", "PROTECTORITEM"};
    case WorkshopItem::WorkProcess:
        return {"WORKPROCESS_ID", "CUST_WORKPROCESS_PRICE", "WORKPROCESS"};
    }
    return {"MATERIAL_ID", "CUST_MATERIAL_PRICE", "MATERIAL"};
}

QString workshopSql(WorkshopItem item)
{
    const WorkshopNames n = workshopNames(item);
    return QStringLiteral("SELECT c.PSALE_PRICE, i.PRICE FROM RDB$DATABASE"
                          " LEFT JOIN (SELECT FIRST 1 PSALE_PRICE FROM %2 WHERE CUST_CORP_ID = :CUST"
                          "   AND %1 = :ITEM AND PSALE_PRICE IS NOT NULL) c ON 1 = 1"
                          " LEFT JOIN (SELECT FIRST 1 PRICE FROM %3 WHERE %1 = :ITEM) i ON c.PSALE_PRICE IS NULL")
        .arg(QLatin1String(n.idField), QLatin1String(n.custTable), QLatin1String(n.itemTable));
}

// A value read from a found row: empty reads as the default.
double num(const db::Query& q, int col, double fallback = 0)
{
    return q.isNull(col) ? fallback : q.asFloat(col);
}

bool has(const db::Query& q, int col)
{
    return !q.isNull(col);
}

// Standard cost for rules 0, 1 and 3; the last purchase cost for rule 2, or the standard cost when
// that is 0; no price for any other rule.
Number costByRule(int rule, double stdCost, double lastCost)
{
    switch (rule) {
    case 0:
    case 1:
    case 3:
        return stdCost;
    case 2:
        return lastCost != 0 ? lastCost : stdCost;
    default:
        return std::nullopt;
    }
}

// Runs a one-row statement; false (and nothing read) when it finds no row.
bool openRow(db::Query& q)
{
    q.open();
    return q.next();
}

} // namespace

QString sourceMoneySql(const DocumentSource& d)
{
    return QStringLiteral("SELECT FIRST 1 MONEY_ID, MONEY_RATE FROM %1 WHERE MASTERBILLID = ? AND TEMPPRODID = ?")
        .arg(QLatin1String(d.table));
}

struct PriceLookup::Statements {
    Statements(db::Connection& c, bool useCodeTable)
        : customer(c, QStringLiteral("SELECT c.HISTPRICE_YN, d.PD_CLASSID, COALESCE(d.PER_DIS, 100) FROM RDB$DATABASE"
                                     " LEFT JOIN (SELECT FIRST 1 HISTPRICE_YN FROM CUSTOMER WHERE CORP_ID = :CUST) c"
                                     " ON 1 = 1 LEFT JOIN CUSTOMER_PDCLASS_DIS d ON d.CUST_CORP_ID = :CUST")),
          sale(c, fullSaleSql(false)), saleLine(c, fullSaleSql(true)), fastSale(c, fastSaleSql(false)),
          fastLine(c, fastSaleSql(true)), codeTable(useCodeTable && c.tableExists(QStringLiteral("PRICE_CODE"))),
          in(c, inSql()), cost(c, costSql()),
          pos(c, posSql()), workshop{db::Query(c, workshopSql(WorkshopItem::Material)),
                                     db::Query(c, workshopSql(WorkshopItem::Protector)),
                                     db::Query(c, workshopSql(WorkshopItem::WorkProcess))},
          quoteMoney(c, sourceMoneySql(kQuote)), saleMoney(c, sourceMoneySql(kSale))
    {
    }
    db::Query customer;
    db::Query sale;
    db::Query saleLine;
    db::Query fastSale;
    db::Query fastLine;
    bool codeTable; // the database keeps the code table (an upgraded one does)
    db::Query in;
    db::Query cost;
    db::Query pos;
    db::Query workshop[3];
    db::Query quoteMoney;
    db::Query saleMoney;
};

PriceLookup::PriceLookup(db::Connection& connection, bool codeTable)
    : m_st(std::make_unique<Statements>(connection, codeTable))
{
}

PriceLookup::~PriceLookup() = default;

namespace {

// A price source that matched: its price, discount (100 when empty) and bill.
struct Source {
    double price = 0;
    double dis = 100;
    QString bill;
};

// What each step of a sale price found, before they override each other.
struct Found {
    bool pack = false;    // the code is a pack's barcode
    bool product = false; // and it names a product
    QString packProdId, prodId, msYn;
    std::optional<QString> classId; // null when the product has none
    double packSalePrice = 0, salePrice = 0, levelPrice = 0, stdCost = 0, nowQty = 0, unitCost = 0;
    std::optional<Source> quote, sale, promo;
};

// Three columns from `col`: price, discount and bill of a source that matched.
Source sourceAt(const db::Query& q, int col)
{
    return Source{num(q, col), num(q, col + 1, 100), q.asString(col + 2)};
}

// The three columns and then the FOUND marker of a source's derived table.
std::optional<Source> source(const db::Query& q, int col)
{
    if (!has(q, col + 3))
        return std::nullopt;
    return sourceAt(q, col);
}

// The product's part of a price, in the same columns of both statements from `col` on: the
// pack's sale price, the list price, MS_YN, the class, standard cost, quantity on hand, the level
// price and the unit cost of the purchase.
void readProduct(const db::Query& q, int col, Found& f)
{
    f.packSalePrice = num(q, col);
    f.salePrice = num(q, col + 1);
    f.msYn = q.asString(col + 2);
    if (!q.isNull(col + 3))
        f.classId = trimRight(q.asString(col + 3));
    f.stdCost = num(q, col + 4);
    f.nowQty = num(q, col + 5);
    f.levelPrice = num(q, col + 6);
    f.unitCost = num(q, col + 7);
}

// Where the product's part starts in the statement over every table, and in the code table's.
constexpr int kFullProduct = 3;
constexpr int kFastProduct = 2;

void readFull(const db::Query& q, Found& f)
{
    enum { PkFound, PkProdId, PProdId, Q = kFullProduct + 8 };
    f.pack = has(q, PkFound);
    f.product = has(q, PProdId);
    f.packProdId = q.asString(PkProdId);
    f.prodId = q.asString(PProdId);
    readProduct(q, kFullProduct, f);
    f.quote = source(q, Q);
    f.sale = source(q, Q + 4);
    f.promo = source(q, Q + 8);
}

// The document sources of the code table's statement, from the last sale's three columns on.
void readSources(const db::Query& q, int sale, Found& f)
{
    enum { QuoteOrPromo = 3, Sources = 6 };
    const qint64 found = q.asInt64(sale + Sources);
    if (found & kSaleFound)
        f.sale = sourceAt(q, sale);
    if (found & kPromoFound)
        f.promo = sourceAt(q, sale + QuoteOrPromo);
    else if (found & kQuoteFound)
        f.quote = sourceAt(q, sale + QuoteOrPromo);
}

bool readFast(const db::Query& q, Found& f)
{
    enum { PackYn, ProdId, Sale = kFastProduct + 8 };
    f.pack = q.asString(PackYn) == QLatin1String("Y");
    f.product = true;
    f.packProdId = f.prodId = q.asString(ProdId);
    readProduct(q, kFastProduct, f);
    readSources(q, Sale, f);
    return true;
}

QString textAt(const LineRow& row, LineColumn c)
{
    const QVariant& v = row[size_t(c)];
    return v.isNull() ? QString() : *static_cast<const QString*>(v.constData());
}

// A line's row and price from the code table's statement for a line; false where its row holds
// no readable line, which the statement over the tables then reads.
bool readFastLine(const db::Query& q, LineRow& row, Found& f)
{
    enum { PackSalePrice, SalePrice, StdCost, NowQty, LevelPrice, UnitCost, Sale };
    enum { Texts = kLineColumns };
    QByteArrayView texts;
    QString classId;
    if (!q.varcharBytes(Texts, texts) || !unpackLineTexts(texts, row, &f.msYn, &classId) ||
        row[size_t(LineColumn::ProdId)].isNull())
        return false;
    // The row's product code is the pack's product where a pack named it, as the pack holds it.
    f.pack = !row[size_t(LineColumn::PackProdId)].isNull();
    f.product = true;
    f.packProdId = f.prodId = textAt(row, f.pack ? LineColumn::PackProdId : LineColumn::ProdId);
    if (!classId.isNull())
        f.classId = trimRight(classId);
    f.packSalePrice = num(q, PackSalePrice);
    f.salePrice = num(q, SalePrice);
    f.stdCost = num(q, StdCost);
    f.nowQty = num(q, NowQty);
    f.levelPrice = num(q, LevelPrice);
    f.unitCost = num(q, UnitCost);
    readSources(q, Sale, f);
    // The product's list price as the line holds it: none stays none, which the discount rate
    // tells from a price of 0.
    row[size_t(LineColumn::SalePrice)] = q.value(SalePrice);
    row[size_t(LineColumn::PackSalePrice)] = q.value(PackSalePrice);
    return true;
}

// The steps in the order they override each other.
void price(const CustomerFacts& customer, const Found& f, SalePrice& r)
{
    r.histPriceYn = customer.histPriceYn;

    // The product step always fills its fields: a code that names nothing gives an empty
    // product and zero prices, which the later steps may still override.
    if (f.pack) {
        r.prodId = f.packProdId;
        r.bPrice = f.packSalePrice;
    } else {
        r.prodId = f.prodId;
        r.bPrice = f.levelPrice != 0 ? f.levelPrice : f.salePrice;
    }
    r.uDis = 100;
    r.lastCost = f.product ? f.stdCost : 0;
    r.nowQty = f.product ? f.nowQty : 0;
    r.msYn = f.msYn;

    // The class discount applies to the list price, not the level price.
    if (const double* dis = f.product && f.classId ? customer.classDiscount(*f.classId) : nullptr) {
        r.bPrice = f.salePrice;
        r.uDis = *dis;
    }
    if (f.unitCost != 0)
        r.lastCost = f.unitCost;
    const auto take = [&r](const Source& s, SalePriceStep step) {
        r.bPrice = s.price;
        r.uDis = s.dis;
        r.masterBillId = s.bill;
        r.step = step;
    };
    if (f.quote)
        take(*f.quote, SalePriceStep::Quote);
    r.frYn = QStringLiteral("Y");
    if (f.sale) {
        r.frYn = QStringLiteral("N");
        if (r.histPriceYn == QLatin1String("Y"))
            take(*f.sale, SalePriceStep::Sale);
    }
    if (f.promo)
        take(*f.promo, SalePriceStep::Promotion);
}

} // namespace

namespace {

bool continues(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}

// Whether UTF-8 bytes neither start nor end inside a character.
bool wholeCharacters(const char* begin, const char* end)
{
    if (begin == end)
        return true;
    if (continues(*begin))
        return false;
    const char* last = end - 1;
    while (last > begin && continues(*last))
        --last;
    const uchar lead = uchar(*last);
    const qsizetype size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return end - last == size;
}

} // namespace

// Each text is its length in UTF-8 bytes, a colon and the text, or a dash for none: the line's in
// LineColumn's order, the pack's rate and purchase price as millionths (a question mark for a
// number the millionths do not give exactly), then MS_YN, the class and the storage place.
bool unpackLineTexts(QByteArrayView packed, LineRow& row, QString* msYn, QString* classId)
{
    static constexpr LineColumn kTexts[] = {LineColumn::PackProdId, LineColumn::PackUnitName, LineColumn::PackBarcode,
                                            LineColumn::PackRemark, LineColumn::ProdId,       LineColumn::UnitId,
                                            LineColumn::ProdName,   LineColumn::TaxKind,      LineColumn::ProdBarcode,
                                            LineColumn::ProdScale,  LineColumn::StkQtyYn,     LineColumn::PdItemId};
    // One-letter texts, the flags and kinds, are shared rather than made on every line.
    static const std::array<QString, 128> kLetters = [] {
        std::array<QString, 128> letters;
        for (size_t c = 0; c < letters.size(); ++c)
            letters[c] = QString(QChar(char16_t(c)));
        return letters;
    }();
    const char* p = packed.data();
    const char* const end = p + packed.size();
    // The next text's bytes, a null view for none; false where the packing breaks off or a length
    // ends inside a character.
    const auto next = [&](QByteArrayView& text) {
        if (p != end && *p == '-') {
            text = QByteArrayView();
            ++p;
            return true;
        }
        qsizetype bytes = 0;
        const char* const digits = p;
        while (p != end && *p >= '0' && *p <= '9' && bytes <= packed.size())
            bytes = bytes * 10 + (*p++ - '0');
        if (p == digits || p == end || *p != ':' || bytes > end - p - 1)
            return false;
        const char* const start = ++p;
        p += bytes;
        text = QByteArrayView(start, bytes);
        return wholeCharacters(start, p);
    };
    const auto textOf = [](QByteArrayView bytes) {
        if (bytes.size() == 1 && uchar(bytes[0]) < kLetters.size())
            return kLetters[uchar(bytes[0])];
        // Empty, not null, as the server gives an empty text.
        return bytes.isEmpty() ? QString(0, QChar()) : QString::fromUtf8(bytes);
    };
    QByteArrayView text, packProdId;
    for (const LineColumn c : kTexts) {
        if (!next(text))
            return false;
        QVariant& v = row[size_t(c)];
        if (text.isNull())
            v = QVariant();
        else if (c == LineColumn::ProdId && !packProdId.isNull() && text == packProdId)
            v = row[size_t(LineColumn::PackProdId)]; // a pack's product: the same code
        else
            v = QVariant(textOf(text));
        if (c == LineColumn::PackProdId)
            packProdId = text;
    }
    for (const LineColumn c : {LineColumn::PackRate, LineColumn::PackInPrice}) {
        if (!next(text))
            return false;
        qint64 millionths = 0;
        if (text.isNull()) {
            row[size_t(c)] = QVariant();
        } else if (const auto [stop, error] = std::from_chars(text.begin(), text.end(), millionths);
                   error == std::errc() && stop == text.end()) {
            // The division the code table checked the number by.
            row[size_t(c)] = double(millionths) / 1000000;
        } else {
            return false;
        }
    }
    QByteArrayView ms, cls;
    if (!next(ms) || !next(cls) || !next(text))
        return false;
    row[size_t(LineColumn::PutId)] = text.isNull() ? QVariant() : QVariant(textOf(text));
    if (msYn)
        *msYn = ms.isNull() ? QString() : textOf(ms);
    if (classId)
        *classId = cls.isNull() ? QString() : textOf(cls);
    return p == end;
}

const double* CustomerFacts::classDiscount(const QString& classId) const
{
    for (const auto& [id, dis] : classDiscounts)
        if (id == classId)
            return &dis;
    return nullptr;
}

CustomerFacts PriceLookup::customer(const QString& custId)
{
    CustomerFacts f;
    f.custId = custId;
    const QVariant id = codeParam(custId);
    if (id.isNull())
        return f;
    // One row per class discount, the customer's flag on each; one row without a class when the
    // customer has none. The first row of a class counts, as a look-up of the class would find it.
    db::Query& q = m_st->customer;
    q.bind(QStringLiteral("CUST"), id);
    q.open();
    while (q.next()) {
        f.histPriceYn = q.asString(0);
        if (q.isNull(1))
            continue;
        const QString cls = trimRight(q.asString(1));
        if (!f.classDiscount(cls))
            f.classDiscounts.emplace_back(cls, q.asFloat(2, 100));
    }
    return f;
}

bool PriceLookup::find(const CustomerFacts& customer, const QString& code, int priceLevel, const QString& date,
                       bool line, SalePrice& r, LineRow* row)
{
    r.tempProdId = code;
    r.custCorpId = customer.custId;
    Found f;
    const QVariant codeValue = codeParam(code);
    if (m_st->codeTable && priceLevel >= 0 && priceLevel < kHeldLevels && !codeValue.isNull()) {
        db::Query& q = line ? m_st->fastLine : m_st->fastSale;
        q.bind(QStringLiteral("CUST"), codeParam(customer.custId));
        q.bind(QStringLiteral("CODE"), codeValue);
        q.bind(QStringLiteral("PRICE_NO"), priceLevel);
        q.bind(QStringLiteral("BILL_DATE"), dateParam(date));
        if (openRow(q) && (line ? readFastLine(q, *row, f) : readFast(q, f))) {
            q.close();
            price(customer, f, r);
            return true;
        }
        q.close();
        f = Found();
        if (row)
            row->fill(QVariant());
    }
    db::Query& q = line ? m_st->saleLine : m_st->sale;
    q.bind(QStringLiteral("CUST"), codeParam(customer.custId));
    q.bind(QStringLiteral("CODE"), codeValue);
    q.bind(QStringLiteral("PRICE_NO"), priceLevel);
    q.bind(QStringLiteral("BILL_DATE"), dateParam(date));
    // A statement over RDB$DATABASE always gives its row.
    if (!openRow(q))
        return true;
    readFull(q, f);
    price(customer, f, r);
    if (line) {
        const bool pack = !q.isNull(kFullColumns + int(LineColumn::PackProdId));
        const bool product = !q.isNull(kFullColumns + int(LineColumn::ProdId));
        if (pack && !product) {
            // A pack whose product is gone: the finder passes over such a pack to the code's
            // product, which this row does not hold.
            q.close();
            return false;
        }
        if (product) {
            for (int c = 0; c < int(LineColumn::PackSalePrice); ++c)
                (*row)[size_t(c)] = q.value(kFullColumns + c);
            (*row)[size_t(LineColumn::PackSalePrice)] = q.value(kFullProduct);
        }
    }
    q.close();
    return true;
}

SalePrice PriceLookup::salePrice(const CustomerFacts& customer, const QString& code, int priceLevel,
                                 const QString& date)
{
    SalePrice r;
    find(customer, code, priceLevel, date, false, r, nullptr);
    return r;
}

SalePrice PriceLookup::salePrice(const QString& custId, const QString& code, int priceLevel, const QString& date)
{
    return salePrice(customer(custId), code, priceLevel, date);
}

std::optional<SaleLine> PriceLookup::saleLine(const CustomerFacts& customer, const QString& code, int priceLevel,
                                              const QString& date)
{
    std::optional<SaleLine> line(std::in_place);
    if (!find(customer, code, priceLevel, date, true, line->price, &line->product))
        line.reset();
    return line;
}

std::optional<SaleLine> PriceLookup::saleLine(const QString& custId, const QString& code, int priceLevel,
                                              const QString& date)
{
    return saleLine(customer(custId), code, priceLevel, date);
}

SourceMoney PriceLookup::sourceMoney(const SalePrice& price)
{
    SourceMoney m;
    if (price.step != SalePriceStep::Quote && price.step != SalePriceStep::Sale)
        return m;
    db::Query& q = price.step == SalePriceStep::Quote ? m_st->quoteMoney : m_st->saleMoney;
    q.bindAll({price.masterBillId.value_or(QString()), price.tempProdId.value_or(QString())});
    q.open();
    if (q.next()) {
        m.moneyId = q.asString(0).trimmed();
        m.moneyRate = q.asFloat(1);
    }
    q.close();
    return m;
}

InPrice PriceLookup::inPrice(const QString& suppId, const QString& code, int priceRule)
{
    InPrice r;
    r.tempProdId = code;
    r.suppCorpId = suppId;
    r.uDis = 100;

    db::Query& q = m_st->in;
    q.bind(QStringLiteral("CODE"), codeParam(code));
    if (!openRow(q))
        return r;
    enum {
        PkFound,
        PkProdId,
        PackInPrice,
        PackRate,
        PaProdId,
        PbProdId,
        NowQty,
        StdCost,
        LastCost,
        CFound,
        CStdCost,
        CLastCost
    };

    if (has(q, PkFound)) {
        r.prodId = q.asString(PkProdId);
        // The cost record needs both the product and its cost row.
        const bool costRecord = has(q, PaProdId) && has(q, PbProdId);
        const double stdCost = costRecord ? num(q, StdCost) : 0;
        const double lastCost = costRecord ? num(q, LastCost) : 0;
        const double rate = num(q, PackRate, 1); // an empty pack rate means one base unit
        switch (priceRule) {
        case 0:
        case 1:
            r.bPrice = num(q, PackInPrice);
            r.nowQty = has(q, PaProdId) ? num(q, NowQty) : 0;
            break;
        case 2:
            r.bPrice = rate * (lastCost != 0 ? lastCost : stdCost);
            break;
        case 3:
            r.bPrice = rate * stdCost;
            break;
        default:
            break;
        }
    } else {
        const bool found = has(q, CFound);
        r.bPrice = costByRule(priceRule, found ? num(q, CStdCost) : 0, found ? num(q, CLastCost) : 0);
    }
    q.close();
    return r;
}

CostPrice PriceLookup::costPrice(const QString& code, int priceRule)
{
    CostPrice r;
    r.tempProdId = code;
    db::Query& q = m_st->cost;
    q.bind(QStringLiteral("CODE"), codeParam(code));
    double stdCost = 0, lastCost = 0;
    if (openRow(q)) {
        stdCost = num(q, 0);
        lastCost = num(q, 1);
        q.close();
    }
    r.costPrice = costByRule(priceRule, stdCost, lastCost);
    return r;
}

PosPrice PriceLookup::posPrice(const QString& code)
{
    PosPrice r;
    r.tempProdId = code;
    db::Query& q = m_st->pos;
    q.bind(QStringLiteral("CODE"), codeParam(code));
    if (openRow(q)) {
        r.prodId = q.asString(0);
        r.costPrice = num(q, 1);
        for (int n = 0; n < 7; ++n)
            r.price[n] = num(q, 2 + n);
        q.close();
    } else {
        r.prodId = QString();
        r.costPrice = 0;
        for (Number& p : r.price)
            p = 0;
    }
    return r;
}

WorkshopPrice PriceLookup::workshopPrice(WorkshopItem item, const QString& custId, const QString& itemId)
{
    WorkshopPrice r;
    r.item = item;
    r.custCorpId = custId;
    r.itemId = itemId;
    db::Query& q = m_st->workshop[int(item)];
    q.bind(QStringLiteral("CUST"), codeParam(custId));
    q.bind(QStringLiteral("ITEM"), codeParam(itemId, kItemWidth));
    r.salePrice = 0;
    if (openRow(q)) {
        r.salePrice = has(q, 0) ? num(q, 0) : num(q, 1);
        q.close();
    }
    return r;
}

QByteArray PriceLookup::GetSalePrice(const CustomerFacts& customer, const QString& code, int priceLevel,
                                     const QString& date)
{
    return toPacket(salePrice(customer, code, priceLevel, date));
}

QByteArray PriceLookup::GetSalePrice(const QString& custId, const QString& code, int priceLevel, const QString& date)
{
    return toPacket(salePrice(custId, code, priceLevel, date));
}

QByteArray PriceLookup::GetInPrice(const QString& suppId, const QString& code, int priceRule)
{
    return toPacket(inPrice(suppId, code, priceRule));
}

QByteArray PriceLookup::GetCostPrice(const QString& code, int priceRule)
{
    return toPacket(costPrice(code, priceRule));
}

QByteArray PriceLookup::GetPosPrice(const QString& code, const QString& /*date: not used*/)
{
    return toPacket(posPrice(code));
}

QByteArray PriceLookup::GetMaterial_Price(const QString& custId, const QString& itemId)
{
    return toPacket(workshopPrice(WorkshopItem::Material, custId, itemId));
}

QByteArray PriceLookup::GetProtector_Price(const QString& custId, const QString& itemId)
{
    return toPacket(workshopPrice(WorkshopItem::Protector, custId, itemId));
}

QByteArray PriceLookup::GetWorkProcess_Price(const QString& custId, const QString& itemId)
{
    return toPacket(workshopPrice(WorkshopItem::WorkProcess, custId, itemId));
}

namespace {

// The fields of a result: text of a size in characters, or a double.
struct Field {
    const char* name;
    int textSize; // 0 for a number
};

data::RowPacket shape(std::initializer_list<Field> fields)
{
    QList<data::FieldDef> defs;
    for (const Field& f : fields) {
        data::FieldDef d;
        d.name = QLatin1String(f.name);
        d.kind = f.textSize ? data::FieldKind::WideString : data::FieldKind::Float;
        d.size = f.textSize;
        defs << d;
    }
    return data::RowPacket(defs);
}

QVariant value(const Number& v)
{
    return v ? QVariant(*v) : QVariant();
}

QVariant value(const Text& v, int size)
{
    return v ? QVariant(cut(*v, size)) : QVariant();
}

QByteArray oneRow(const data::RowPacket& packet, const QVariantList& values)
{
    return packet.toXml(values);
}

} // namespace

QString cut(const QString& text, int size)
{
    return platform::longerThan(text, size) ? text.left(platform::charsEnd(text, size)) : text;
}

QByteArray toPacket(const SalePrice& r)
{
    static const data::RowPacket fields = shape({{"TEMPPRODID", 20},
                                                 {"PROD_ID", 20},
                                                 {"CUST_CORP_ID", 20},
                                                 {"HISTPRICE_YN", 1},
                                                 {"B_PRICE", 0},
                                                 {"U_DIS", 0},
                                                 {"MASTERBILLID", 20},
                                                 {"LAST_COST", 0},
                                                 {"NOW_QTY", 0},
                                                 {"FR_YN", 1},
                                                 {"MS_YN", 1}});
    return oneRow(fields, {value(r.tempProdId, 20), value(r.prodId, 20), value(r.custCorpId, 20),
                           value(r.histPriceYn, 1), value(r.bPrice), value(r.uDis), value(r.masterBillId, 20),
                           value(r.lastCost), value(r.nowQty), value(r.frYn, 1), value(r.msYn, 1)});
}

QByteArray toPacket(const InPrice& r)
{
    static const data::RowPacket fields = shape(
        {{"PROD_ID", 20}, {"TEMPPRODID", 20}, {"SUPP_CORP_ID", 20}, {"B_PRICE", 0}, {"U_DIS", 0}, {"NOW_QTY", 0}});
    return oneRow(fields, {value(r.prodId, 20), value(r.tempProdId, 20), value(r.suppCorpId, 20), value(r.bPrice),
                           value(r.uDis), value(r.nowQty)});
}

QByteArray toPacket(const CostPrice& r)
{
    static const data::RowPacket fields = shape({{"TEMPPRODID", 20}, {"COST_PRICE", 0}});
    return oneRow(fields, {value(r.tempProdId, 20), value(r.costPrice)});
}

QByteArray toPacket(const PosPrice& r)
{
    static const data::RowPacket fields = shape({{"TEMPPRODID", 20},
                                                 {"PROD_ID", 20},
                                                 {"PRICE0", 0},
                                                 {"PRICE1", 0},
                                                 {"PRICE2", 0},
                                                 {"PRICE3", 0},
                                                 {"PRICE4", 0},
                                                 {"PRICE5", 0},
                                                 {"PRICE6", 0},
                                                 {"COST_PRICE", 0}});
    QVariantList values = {value(r.tempProdId, 20), value(r.prodId, 20)};
    for (const Number& p : r.price)
        values << value(p);
    values << value(r.costPrice);
    return oneRow(fields, values);
}

QByteArray toPacket(const WorkshopPrice& r)
{
    static const data::RowPacket fields[] = {
        shape({{"CUST_CORP_ID", 20}, {"MATERIAL_ID", 20}, {"SALE_PRICE", 0}}),
        shape({{"CUST_CORP_ID", 20}, {"PROTECTORITEM_ID", 20}, {"SALE_PRICE", 0}}),
        shape({{"CUST_CORP_ID", 20}, {"WORKPROCESS_ID", 20}, {"SALE_PRICE", 0}}),
    };
    return oneRow(fields[int(r.item)], {value(r.custCorpId, 20), value(r.itemId, 20), value(r.salePrice)});
}

} // namespace pricing

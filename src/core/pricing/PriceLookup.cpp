#include "core/pricing/PriceLookup.h"

#include "platform/data/Packet.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace pricing {

namespace {

// Widths of the columns the typed values are compared with.
constexpr int kCodeWidth = 20;
constexpr int kDateWidth = 10;
constexpr int kItemWidth = 50;

int codePoints(const QString& s)
{
    int n = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!s[i].isLowSurrogate())
            ++n;
    return n;
}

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
    if (t.isEmpty() || codePoints(t) > width)
        return {};
    return t;
}

// A date longer than the stored dates is refused the same way: no dated line matches it.
QVariant dateParam(const QString& date)
{
    const QString t = trimRight(date);
    if (codePoints(t) > kDateWidth)
        return {};
    return t;
}

// The product a typed code names: its code first, then its second code, then its barcode, so
// that one code shared by two products gives the same product every time.
const char* const kCodeMatch = " (b.PROD_ID = :CODE OR b.PROD_ID2 = :CODE OR b.PROD_BARCODE = :CODE) "
                               " ORDER BY CASE WHEN b.PROD_ID = :CODE THEN 0"
                               " WHEN b.PROD_ID2 = :CODE THEN 1 ELSE 2 END ";

// Columns of a sale statement before those a line takes, and the pack's price among them.
constexpr int kSaleColumns = 24;
constexpr int kPackSalePriceColumn = 3;

// With `lineColumns` the row also carries what a document line takes of the product the price is
// for, named as the product finder names them, after the price's own columns in LineColumn's order.
QString saleSql(bool lineColumns)
{
    const QString line =
        lineColumns ? QStringLiteral(", pk.PROD_ID AS PACK_PROD_ID, pk.PACK_UNITNAME, pk.PACK_RATE, pk.PACK_BARCODE,"
                                     " pk.PACK_REMARK, pk.PACK_INPRICE, p.PROD_ID, p.UNIT_ID, p.PROD_NAME, p.TAX_KIND,"
                                     " p.PROD_BARCODE, p.PROD_SCALE, p.STK_QTY_YN, p.PD_ITEMID,"
                                     " COALESCE(p.SALE_PRICE, 0) AS LINE_SALE_PRICE, p2.PUT_ID")
                    : QString();
    const QString packColumns =
        lineColumns ? QStringLiteral(", PACK_UNITNAME, PACK_RATE, PACK_BARCODE, PACK_REMARK, PACK_INPRICE") : QString();
    return QStringLiteral("SELECT cu.HISTPRICE_YN,"
                          " pk.FOUND AS PK_FOUND, pk.PROD_ID AS PK_PROD_ID, pk.PACK_SALEPRICE,"
                          " p.PROD_ID AS P_PROD_ID, p.SALE_PRICE, p.MS_YN, p2.STD_COST, p2.NOW_QTY,"
                          " (SELECT FIRST 1 COALESCE(lp.DEFINE_PRICE, 0) FROM PROD_PRICE lp"
                          "   WHERE lp.PROD_ID = p.PROD_ID AND lp.PRICE_NO = :PRICE_NO) AS LEVEL_PRICE,"
                          " (SELECT FIRST 1 COALESCE(cd.PER_DIS, 100) FROM CUSTOMER_PDCLASS_DIS cd"
                          "   WHERE cd.CUST_CORP_ID = :CUST AND cd.PD_CLASSID = p.PD_CLASSID) AS CLASS_DIS,"
                          // A pack quantity of 0 would divide by zero: such a line gives no unit cost.
                          // The cost's and the last sale's ORDER BY name the equal columns too: that is
                          // the order of a shipped descending index, so the newest row is read first
                          // instead of sorting a product's or customer's whole history on every line.
                          " (SELECT FIRST 1 pd.V_PRICE / NULLIF(pd.PACK_QTY, 0) FROM PURCHASE_DETAIL pd"
                          "   WHERE pd.PROD_ID = COALESCE(pk.PROD_ID, p.PROD_ID) AND pd.BILL_DATE <= :BILL_DATE"
                          "   ORDER BY pd.PROD_ID DESC, pd.BILL_DATE DESC, pd.MASTERBILLID DESC) AS UNIT_COST,"
                          " q.FOUND AS Q_FOUND, q.B_PRICE AS Q_PRICE, q.U_DIS AS Q_DIS, q.MASTERBILLID AS Q_BILL,"
                          " s.FOUND AS S_FOUND, s.B_PRICE AS S_PRICE, s.U_DIS AS S_DIS, s.MASTERBILLID AS S_BILL,"
                          " m.FOUND AS M_FOUND, m.PSALE_PRICE AS M_PRICE, m.U_DIS AS M_DIS, m.MASTERBILLID AS M_BILL") +
           line +
           QStringLiteral(" FROM RDB$DATABASE"
                          " LEFT JOIN (SELECT FIRST 1 HISTPRICE_YN FROM CUSTOMER WHERE CORP_ID = :CUST) cu ON 1 = 1"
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
                          " LEFT JOIN PRODUCT2 p2 ON p2.PROD_ID = p.PROD_ID"
                          " LEFT JOIN (SELECT FIRST 1 1 AS FOUND, B_PRICE, U_DIS, MASTERBILLID FROM CUSTQUOTE_DETAIL"
                          "   WHERE TEMPPRODID = :CODE AND CUST_CORP_ID = :CUST"
                          "   AND :BILL_DATE BETWEEN INI_DATE AND END_DATE ORDER BY MASTERBILLID DESC) q ON 1 = 1"
                          " LEFT JOIN (SELECT FIRST 1 1 AS FOUND, B_PRICE, U_DIS, MASTERBILLID FROM CUSTSALE_DETAIL"
                          "   WHERE TEMPPRODID = :CODE AND CUST_CORP_ID = :CUST"
                          "   ORDER BY TEMPPRODID DESC, CUST_CORP_ID DESC, MASTERBILLID DESC) s ON 1 = 1"
                          " LEFT JOIN (SELECT FIRST 1 1 AS FOUND, PSALE_PRICE, U_DIS, MASTERBILLID FROM PSALE_DETAIL"
                          "   WHERE TEMPPRODID = :CODE AND :BILL_DATE BETWEEN INI_DATE AND END_DATE"
                          "   ORDER BY INI_DATE DESC, MASTERBILLID DESC) m ON 1 = 1");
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

struct PriceLookup::Statements {
    explicit Statements(db::Connection& c)
        : sale(c, saleSql(false)), saleLine(c, saleSql(true)), in(c, inSql()), cost(c, costSql()),
          pos(c, posSql()), workshop{db::Query(c, workshopSql(WorkshopItem::Material)),
                                     db::Query(c, workshopSql(WorkshopItem::Protector)),
                                     db::Query(c, workshopSql(WorkshopItem::WorkProcess))}
    {
    }
    db::Query sale;
    db::Query saleLine;
    db::Query in;
    db::Query cost;
    db::Query pos;
    db::Query workshop[3];
};

PriceLookup::PriceLookup(db::Connection& connection) : m_st(std::make_unique<Statements>(connection)) {}

PriceLookup::~PriceLookup() = default;

namespace {

// Runs a sale statement for a code; false (and nothing read) when it finds no row, which a
// statement over RDB$DATABASE never does.
bool openSale(db::Query& q, const QString& custId, const QString& code, int priceLevel, const QString& date)
{
    q.bind(QStringLiteral("CUST"), codeParam(custId));
    q.bind(QStringLiteral("CODE"), codeParam(code));
    q.bind(QStringLiteral("PRICE_NO"), priceLevel);
    q.bind(QStringLiteral("BILL_DATE"), dateParam(date));
    return openRow(q);
}

// The price steps over the open row of a sale statement, in the order they override each other.
void readSale(const db::Query& q, SalePrice& r)
{
    enum {
        HistPrice,
        PkFound,
        PkProdId,
        PackSalePrice,
        PProdId,
        SalePriceCol,
        MsYn,
        StdCost,
        NowQty,
        LevelPrice,
        ClassDis,
        UnitCost,
        QFound,
        QPrice,
        QDis,
        QBill,
        SFound,
        SPrice,
        SDis,
        SBill,
        MFound,
        MPrice,
        MDis,
        MBill
    };

    r.histPriceYn = q.asString(HistPrice);

    // The product step always fills its fields: a code that names nothing gives an empty
    // product and zero prices, which the later steps may still override.
    const bool product = has(q, PProdId);
    if (has(q, PkFound)) {
        r.prodId = q.asString(PkProdId);
        r.bPrice = num(q, PackSalePrice);
    } else {
        r.prodId = q.asString(PProdId);
        const double level = num(q, LevelPrice);
        r.bPrice = level != 0 ? level : num(q, SalePriceCol);
    }
    r.uDis = 100;
    r.lastCost = product ? num(q, StdCost) : 0;
    r.nowQty = product ? num(q, NowQty) : 0;
    r.msYn = q.asString(MsYn);

    // The class discount applies to the list price, not the level price.
    if (has(q, ClassDis)) {
        r.bPrice = num(q, SalePriceCol);
        r.uDis = num(q, ClassDis, 100);
    }
    if (const double unitCost = num(q, UnitCost); unitCost != 0)
        r.lastCost = unitCost;
    if (has(q, QFound)) {
        r.bPrice = num(q, QPrice);
        r.uDis = num(q, QDis, 100);
        r.masterBillId = q.asString(QBill);
    }
    r.frYn = QStringLiteral("Y");
    if (has(q, SFound)) {
        r.frYn = QStringLiteral("N");
        if (r.histPriceYn == QLatin1String("Y")) {
            r.bPrice = num(q, SPrice);
            r.uDis = num(q, SDis, 100);
            r.masterBillId = q.asString(SBill);
        }
    }
    if (has(q, MFound)) {
        r.bPrice = num(q, MPrice);
        r.uDis = num(q, MDis, 100);
        r.masterBillId = q.asString(MBill);
    }
}

} // namespace

SalePrice PriceLookup::salePrice(const QString& custId, const QString& code, int priceLevel, const QString& date)
{
    SalePrice r;
    r.tempProdId = code;
    r.custCorpId = custId;
    db::Query& q = m_st->sale;
    if (!openSale(q, custId, code, priceLevel, date))
        return r;
    readSale(q, r);
    q.close();
    return r;
}

std::optional<SaleLine> PriceLookup::saleLine(const QString& custId, const QString& code, int priceLevel,
                                              const QString& date)
{
    SaleLine line;
    line.price.tempProdId = code;
    line.price.custCorpId = custId;
    db::Query& q = m_st->saleLine;
    if (!openSale(q, custId, code, priceLevel, date))
        return line;
    readSale(q, line.price);
    // The line's columns follow the price's, in their order; the pack's price is among the price's.
    const bool pack = !q.isNull(kSaleColumns + int(LineColumn::PackProdId));
    const bool product = !q.isNull(kSaleColumns + int(LineColumn::ProdId));
    if (pack && !product) {
        // A pack whose product is gone: the finder passes over such a pack to the code's product,
        // which this row does not hold.
        q.close();
        return std::nullopt;
    }
    if (product) {
        for (int c = 0; c < int(LineColumn::PackSalePrice); ++c)
            line.product[size_t(c)] = q.value(kSaleColumns + c);
        line.product[size_t(LineColumn::PackSalePrice)] = q.value(kPackSalePriceColumn);
    }
    q.close();
    return line;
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

data::DataPacket shape(std::initializer_list<Field> fields)
{
    data::DataPacket p;
    for (const Field& f : fields) {
        data::FieldDef d;
        d.name = QLatin1String(f.name);
        d.kind = f.textSize ? data::FieldKind::WideString : data::FieldKind::Float;
        d.size = f.textSize;
        p.addField(d);
    }
    return p;
}

QVariant value(const Number& v)
{
    return v ? QVariant(*v) : QVariant();
}

QVariant value(const Text& v, int size)
{
    return v ? QVariant(cut(*v, size)) : QVariant();
}

QByteArray oneRow(data::DataPacket packet, const QVariantList& values)
{
    packet.addRow(values);
    return packet.toXml();
}

} // namespace

QString cut(const QString& text, int size)
{
    int chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (chars == size)
            return text.left(i);
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++chars;
    }
    return text;
}

QByteArray toPacket(const SalePrice& r)
{
    static const data::DataPacket fields = shape({{"TEMPPRODID", 20},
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
    static const data::DataPacket fields = shape(
        {{"PROD_ID", 20}, {"TEMPPRODID", 20}, {"SUPP_CORP_ID", 20}, {"B_PRICE", 0}, {"U_DIS", 0}, {"NOW_QTY", 0}});
    return oneRow(fields, {value(r.prodId, 20), value(r.tempProdId, 20), value(r.suppCorpId, 20), value(r.bPrice),
                           value(r.uDis), value(r.nowQty)});
}

QByteArray toPacket(const CostPrice& r)
{
    static const data::DataPacket fields = shape({{"TEMPPRODID", 20}, {"COST_PRICE", 0}});
    return oneRow(fields, {value(r.tempProdId, 20), value(r.costPrice)});
}

QByteArray toPacket(const PosPrice& r)
{
    static const data::DataPacket fields = shape({{"TEMPPRODID", 20},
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
    static const data::DataPacket fields[] = {
        shape({{"CUST_CORP_ID", 20}, {"MATERIAL_ID", 20}, {"SALE_PRICE", 0}}),
        shape({{"CUST_CORP_ID", 20}, {"PROTECTORITEM_ID", 20}, {"SALE_PRICE", 0}}),
        shape({{"CUST_CORP_ID", 20}, {"WORKPROCESS_ID", 20}, {"SALE_PRICE", 0}}),
    };
    return oneRow(fields[int(r.item)], {value(r.custCorpId, 20), value(r.itemId, 20), value(r.salePrice)});
}

} // namespace pricing

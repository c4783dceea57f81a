/*
 * Turns a product code or barcode into the values of a document line. Typing into the code field
 * runs ProductLineAction::fill through the hook set by bind; fill gets a LineProduct from its own
 * lookup, a kept ProductFinder or a one-off one, copies the mapped columns into the line and then
 * calls afterFill. pick enters at the same point by writing a chosen code into that field. Rows
 * from the finder and from a sale price look-up both pass through productOf, so packs and single
 * units are treated alike.
 */
#include "core/ProductLine.h"

#include "core/FrmSearchData.h"
#include "core/pricing/PriceLookup.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

namespace core {

namespace {

QString productCondition(ProductCodeKind kind)
{
    switch (kind) {
    case ProductCodeKind::Code:
        return QStringLiteral("b.PROD_ID = :CODE");
    case ProductCodeKind::SecondCode:
        return QStringLiteral("b.PROD_ID2 = :CODE");
    case ProductCodeKind::Barcode:
        return QStringLiteral("b.PROD_BARCODE = :CODE");
    case ProductCodeKind::Any:
        break;
    }
    return QStringLiteral("b.PROD_ID = :CODE OR b.PROD_ID2 = :CODE OR b.PROD_BARCODE = :CODE");
}

QString findStatement(ProductCodeKind kind, bool packs)
{
    // The pack (when packs count) and the product are found in one statement: the pack's product,
    // or else the product the code names by its kind. Each join is an indexed look-up.
    QString condition = productCondition(kind);
    // The condition is written for alias b, but the product joined by code is q in this statement.
    condition.replace(QLatin1String("b."), QLatin1String("q."));
    // RDB$DATABASE holds one row, so these left joins return a row even when nothing matches.
    // Without packs, typed NULL columns stand in for the pack, so both forms give the same column
    // names to the reader.
    const QString pack = packs ? QStringLiteral(" LEFT JOIN (SELECT FIRST 1 a.PROD_ID, a.PACK_UNITNAME, a.PACK_RATE, "
                                                "a.PACK_BARCODE, a.PACK_REMARK, a.PACK_INPRICE, a.PACK_SALEPRICE "
                                                "FROM PROD_PACK a INNER JOIN PRODUCT x ON x.PROD_ID = a.PROD_ID "
                                                "WHERE a.PACK_BARCODE = :CODE) pk ON 1 = 1"
                                                " LEFT JOIN PRODUCT p ON p.PROD_ID = pk.PROD_ID")
                               : QStringLiteral(" LEFT JOIN (SELECT CAST(NULL AS VARCHAR(20)) AS PROD_ID, "
                                                "CAST(NULL AS VARCHAR(10)) AS PACK_UNITNAME, "
                                                "CAST(NULL AS DOUBLE PRECISION) AS PACK_RATE, "
                                                "CAST(NULL AS VARCHAR(20)) AS PACK_BARCODE, "
                                                "CAST(NULL AS VARCHAR(100)) AS PACK_REMARK, "
                                                "CAST(NULL AS DOUBLE PRECISION) AS PACK_INPRICE, "
                                                "CAST(NULL AS DOUBLE PRECISION) AS PACK_SALEPRICE "
                                                "FROM RDB$DATABASE) pk ON 1 = 1"
                                                " LEFT JOIN PRODUCT p ON 1 = 0");
    QStringList columns;
    // p is the pack's product and q the one named directly. q is joined only when no pack was
    // found, so COALESCE takes whichever exists.
    for (const char* c :
         {"PROD_ID", "UNIT_ID", "PROD_NAME", "TAX_KIND", "PROD_BARCODE", "PROD_SCALE", "STK_QTY_YN", "PD_ITEMID"})
        columns << QStringLiteral("COALESCE(p.%1, q.%1) AS %1").arg(QLatin1String(c));
    return QStringLiteral("SELECT FIRST 1 pk.PROD_ID AS PACK_PROD_ID, pk.PACK_UNITNAME, pk.PACK_RATE, "
                          "pk.PACK_BARCODE, pk.PACK_REMARK, pk.PACK_INPRICE, pk.PACK_SALEPRICE, ") +
           columns.join(QStringLiteral(", ")) +
           QStringLiteral(", COALESCE(p.SALE_PRICE, q.SALE_PRICE) AS SALE_PRICE, (SELECT FIRST 1 PUT_ID FROM "
                          "PRODUCT2 WHERE PRODUCT2.PROD_ID = q.PROD_ID) AS PUT_ID FROM RDB$DATABASE") +
           pack + QStringLiteral(" LEFT JOIN PRODUCT q ON pk.PROD_ID IS NULL AND (") + condition + QLatin1Char(')') +
           // A code that is one product's code and another's barcode names the first, as the price
           // look-up reads it: the line's product is the product priced.
           (kind == ProductCodeKind::Any
                ? QStringLiteral(
                      " ORDER BY CASE WHEN q.PROD_ID = :CODE THEN 0 WHEN q.PROD_ID2 = :CODE THEN 1 ELSE 2 END")
                : QString());
}

} // namespace

ProductFinder::ProductFinder(db::Connection& connection) : m_connection(connection) {}

// Defined here because the header only forward-declares db::Query, and destroying the unique_ptrs
// needs the complete type.
ProductFinder::~ProductFinder() = default;

namespace {

using pricing::LineColumn;

// The finder's names of the line columns, in LineColumn's order.
constexpr const char* kColumnNames[] = {"PACK_PROD_ID", "PACK_UNITNAME", "PACK_RATE",  "PACK_BARCODE", "PACK_REMARK",
                                        "PACK_INPRICE", "PROD_ID",       "UNIT_ID",    "PROD_NAME",    "TAX_KIND",
                                        "PROD_BARCODE", "PROD_SCALE",    "STK_QTY_YN", "PD_ITEMID",    "SALE_PRICE",
                                        "PUT_ID",       "PACK_SALEPRICE"};
// These asserts catch a differing number of columns but not a differing order: a name in the wrong
// place would still compile and read the wrong value.
static_assert(std::size(kColumnNames) == size_t(LineColumn::Count));
static_assert(LineProduct::kColumns == int(LineColumn::Count));

// The product of a look-up row read through `value` by column, each column once: a row about to
// go may give its values up.
template <class Value> LineProduct productOf(const Value& value)
{
    // put stores a value and sets its bit in held. A column can thus be held with a NULL value,
    // which is copied to the line, while a column not held leaves the line's field alone.
    LineProduct product;
    product.fromPack = !value(LineColumn::PackProdId).isNull();
    auto put = [&](LineColumn c, auto&& v) {
        product.values[size_t(c)] = std::forward<decltype(v)>(v);
        product.held |= 1u << int(c);
    };
    for (LineColumn c : {LineColumn::ProdId, LineColumn::ProdName, LineColumn::TaxKind, LineColumn::ProdBarcode,
                         LineColumn::ProdScale, LineColumn::StkQtyYn, LineColumn::PdItemId, LineColumn::SalePrice})
        put(c, value(c));
    if (product.fromPack) {
        put(LineColumn::UnitId, value(LineColumn::PackUnitName));
        const auto& rate = value(LineColumn::PackRate);
        const double r = rate.isNull() ? 0 : rate.toDouble();
        // A missing or zero pack rate becomes 1, so later arithmetic never meets a zero rate: 12
        // stays 12, NULL gives 1.
        put(LineColumn::PackRate, r == 0 ? 1.0 : r);
        for (LineColumn c :
             {LineColumn::PackBarcode, LineColumn::PackRemark, LineColumn::PackInPrice, LineColumn::PackSalePrice})
            put(c, value(c));
    } else {
        put(LineColumn::UnitId, value(LineColumn::UnitId));
        put(LineColumn::PackRate, 1.0);
        put(LineColumn::PutId, value(LineColumn::PutId));
    }
    return product;
}

} // namespace

int LineProduct::columnOf(QStringView name)
{
    for (int c = 0; c < kColumns; ++c)
        if (name == QLatin1StringView(kColumnNames[c]))
            return c;
    return -1;
}

std::optional<LineProduct> ProductFinder::find(const QString& typed, ProductCodeKind kind, bool packs)
{
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return std::nullopt;
    db::Query* q = &query(kind, packs);
    q->bind(QStringLiteral("CODE"), code);
    q->open();
    // An unknown code still returns a row, with PROD_ID NULL, so testing next() alone would report
    // a product that does not exist.
    if (!q->next() || q->isNull(QStringLiteral("PROD_ID"))) {
        q->close();
        return std::nullopt;
    }
    // The values are copied out before close(), since the query is kept and run again for the next
    // code.
    LineProduct product = productOf([q](LineColumn c) { return q->value(QLatin1String(kColumnNames[size_t(c)])); });
    q->close();
    return product;
}

std::optional<LineProduct> lineProductOf(const pricing::SaleLine& line)
{
    if (line[LineColumn::ProdId].isNull())
        return std::nullopt;
    return productOf([&line](LineColumn c) -> const QVariant& { return line[c]; });
}

std::optional<LineProduct> lineProductOf(pricing::SaleLine&& line)
{
    if (line[LineColumn::ProdId].isNull())
        return std::nullopt;
    // Moves the values out of the look-up, so the caller must not read those columns of line
    // afterwards. This relies on productOf asking for each column once.
    return productOf([&line](LineColumn c) -> QVariant&& { return std::move(line.product[size_t(c)]); });
}

db::Query& ProductFinder::query(ProductCodeKind kind, bool packs)
{
    // Each kind has two slots, without and with packs: Barcode (2) with packs is 2 * 2 + 1 = 5.
    // Four kinds fill slots 0 to 7, so another kind needs a larger m_queries.
    std::unique_ptr<db::Query>& q = m_queries[int(kind) * 2 + (packs ? 1 : 0)];
    if (!q)
        q = std::make_unique<db::Query>(m_connection, findStatement(kind, packs));
    return *q;
}

QString ProductFinder::plan(ProductCodeKind kind, bool packs)
{
    db::Query& q = query(kind, packs);
    q.bind(QStringLiteral("CODE"), QString());
    return q.plan();
}

std::optional<LineProduct> findLineProduct(db::Connection& connection, const QString& code, ProductCodeKind kind,
                                           bool packs)
{
    return ProductFinder(connection).find(code, kind, packs);
}

namespace {

void putValue(data::Field& f, const QVariant& v)
{
    // A text with nothing to trim, as most are, goes in as it is, without a copy.
    if (v.typeId() == QMetaType::QString) {
        // Reading the QString in place is valid only because the type was checked just above. "PCS
        // " is stored as "PCS".
        const QString& text = *static_cast<const QString*>(v.constData());
        if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace())) {
            f.setAsString(text.trimmed());
            return;
        }
    }
    f.setValue(v);
}

} // namespace

void putProductIntoLine(data::ClientDataSet& line, const LineProduct& product, const LineFieldMap& fields)
{
    // Looks up names on every call, unlike fill, which caches them. An unknown column gives -1,
    // which has() rejects.
    for (const auto& [field, column] : fields) {
        const int c = LineProduct::columnOf(column);
        if (data::Field* f = line.findField(field); f && product.has(c))
            putValue(*f, product.values[size_t(c)]);
    }
}

void ProductLineAction::bind(data::ClientDataSet& lines, db::Connection& connection) const
{
    data::Field* code = lines.findField(codeField);
    if (!code)
        return;
    // The hook keeps its own copy of the action, so later changes to the original do not reach it
    // until bind is called again. The connection is held by reference and must outlive the hook.
    code->onValidate = [action = *this, &connection](data::Field& f) { action.fill(*f.dataSet(), connection); };
}

bool ProductLineAction::fill(data::ClientDataSet& lines, db::Connection& connection) const
{
    // The cached field pointers are rebuilt when the data set's field generation, the map or the
    // code field name changes. Comparing the map's data address suffices because targetsFrom
    // shares the list's storage: changing fields then detaches it to a new address. A null
    // codeTarget forces the first build.
    if (targetsOf != lines.fieldsGeneration() || targetsFrom.constData() != fields.constData() || !codeTarget ||
        codeTargetOf != codeField) {
        codeTarget = lines.fieldByName(codeField);
        codeTargetOf = codeField;
        targets.clear();
        for (const auto& [field, column] : fields)
            if (data::Field* f = lines.findField(field))
                targets.push_back({f, LineProduct::columnOf(column)});
        targetsOf = lines.fieldsGeneration();
        targetsFrom = fields;
    }
    const QString code = codeTarget->asString().trimmed();
    if (code.isEmpty())
        return false;
    // A lookup set by the form wins over the finder; with neither, a temporary finder prepares its
    // statement for this one code.
    const std::optional<LineProduct> product = lookup   ? lookup(code)
                                               : finder ? finder->find(code, kind, packs)
                                                        : findLineProduct(connection, code, kind, packs);
    if (!product) {
        if (!refusal.isEmpty())
            ui::refuse(refusal.arg(code));
        return false;
    }
    for (const Target& t : targets)
        if (product->has(t.column))
            putValue(*t.field, product->values[size_t(t.column)]);
    // Runs last so that it sees the line's new values; it is skipped when the code is empty or
    // unknown.
    if (afterFill)
        afterFill(lines, *product);
    return true;
}

bool ProductLineAction::pick(data::ClientDataSet& lines, db::Connection& connection, QWidget* owner) const
{
    TFormSearchData* dialog = TFormSearchData::init(owner);
    dialog->setConnection(&connection);
    SearchRequest request;
    request.table = QStringLiteral("PRODUCT");
    request.order = {QStringLiteral("PROD_ID")};
    if (!dialog->SHOW(request))
        return false;
    const QString picked = dialog->GetValue(QStringLiteral("PROD_ID")).toString().trimmed();
    if (picked.isEmpty())
        return false;
    // A row already being edited is kept as it is; otherwise an empty set gets a new row and a
    // filled one has its current row opened.
    if (!lines.isEditing())
        lines.isEmpty() ? lines.append() : lines.edit();
    // True means a code was written into the field, not that a product was found for it.
    lines.fieldByName(codeField)->setAsString(picked);
    return true;
}

} // namespace core

/*
 * Collects the products to label, lays their data out several to a row, and builds the sheet
 * template that prints them. labelRows and labelTemplate share slotField and kLabelsAcross, so the
 * field names in the packet match those the template asks for.
 */
#include "tools/Labels.h"

#include "core/document/DocumentKind.h"
#include "platform/Errors.h"
#include "platform/db/Query.h"

namespace tools {

namespace {

const document::DocumentKind* kindOfMode(int mode)
{
    switch (mode) {
    case 0:
        return &document::purchaseOrderKind();
    case 1:
        return &document::purchaseKind();
    case 5:
        return &document::orderKind();
    case 6:
        return &document::saleKind();
    default:
        return nullptr;
    }
}

// The order matters: labelRows appends its values for each product in this sequence.
const char* const kSlotFields[] = {"PROD_ID", "PROD_NAME", "PRICE", "BARCODE"};

// Slots count from 0 and field names from 1, so PRICE in slot 0 is PRICE_1.
QString slotField(const char* name, int slot)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(slot + 1);
}

} // namespace

QStringList labelProducts(db::Connection& connection, int mode, const QString& id)
{
    // This mode needs no query; a blank code gives an empty list.
    if (mode == 9)
        return id.trimmed().isEmpty() ? QStringList() : QStringList{id.trimmed()};
    const document::DocumentKind* kind = kindOfMode(mode);
    if (!kind)
        throw platform::Error(QStringLiteral("不明的標籤列印模式 %1").arg(mode));
    // The table comes from the fixed kinds above; the number is bound.
    db::Query q(
        connection,
        QStringLiteral("SELECT PROD_ID FROM %1 WHERE MASTERBILLID = ? ORDER BY KEYINTIME").arg(kind->detailTable()));
    q.bind(0, id);
    q.open();
    QStringList products;
    while (q.next()) {
        // Trimmed before the comparison, so padding cannot make one product count twice; the first
        // line that names it sets its place.
        const QString p = q.asString(0).trimmed();
        if (!p.isEmpty() && !products.contains(p))
            products << p;
    }
    return products;
}

data::DataPacket labelRows(db::Connection& connection, const QStringList& products)
{
    data::DataPacket packet;
    for (int slot = 0; slot < kLabelsAcross; ++slot)
        for (const char* name : kSlotFields) {
            data::FieldDef def;
            def.name = slotField(name, slot);
            def.kind = qstrcmp(name, "PRICE") == 0 ? data::FieldKind::Float : data::FieldKind::WideString;
            def.size = 100;
            packet.addField(def);
        }
    db::Query q(connection,
                QStringLiteral("SELECT PROD_ID, PROD_NAME, SALE_PRICE, PROD_BARCODE FROM PRODUCT WHERE PROD_ID = ?"));
    QVariantList row;
    for (const QString& id : products) {
        q.bind(0, id);
        q.open();
        // An unknown code adds no values, so the next product takes its slot and no gap is left on
        // the sheet.
        if (q.next()) {
            const QString barcode = q.asString(3).trimmed();
            row << q.asString(0).trimmed() << q.asString(1).trimmed()
                << (q.isNull(2) ? QVariant() : QVariant(q.asFloat(2)))
                << (barcode.isEmpty() ? q.asString(0).trimmed() : barcode);
        }
        q.close();
        // Three labels of four values fill a row at 12. Five products give one full row and 8
        // values left over.
        if (row.size() == kLabelsAcross * 4) {
            packet.addRow(row);
            row.clear();
        }
    }
    if (!row.isEmpty()) {
        // The last row is padded with null values, since a row needs one value for each defined
        // field.
        row.resize(kLabelsAcross * 4);
        packet.addRow(row);
    }
    return packet;
}

vellumry::Template labelTemplate()
{
    using vellumry::Item;
    vellumry::Template t;
    t.name = QStringLiteral("商品標籤");
    t.font = {QStringLiteral("新細明體"), 9};
    t.page.left = t.page.right = 7;
    t.page.top = t.page.bottom = 12;
    // 210 mm less the two 7 mm margins, over three labels, is about 65.3 mm each. Down the page,
    // 297 less 24 leaves 273 mm, room for eight bands of 34.
    const double w = (210 - 14) / double(kLabelsAcross);
    vellumry::Band band;
    band.kind = vellumry::Band::Detail;
    band.height = 34;
    // Use the returned pointer before the next add: another push_back may move the items.
    auto add = [&](Item::Kind kind, const QRectF& r, const QString& field, Qt::Alignment align = Qt::AlignLeft) {
        Item it;
        it.kind = kind;
        it.rect = r;
        it.field = field;
        it.align = align | Qt::AlignVCenter;
        band.items.push_back(it);
        return &band.items.back();
    };
    for (int slot = 0; slot < kLabelsAcross; ++slot) {
        const double x = slot * w + 2;
        const double inner = w - 4;
        Item* name = add(Item::Field, {x, 1.5, inner, 8}, slotField("PROD_NAME", slot));
        name->wrap = true;
        name->hasFont = true;
        name->font = {QStringLiteral("新細明體"), 9, true};
        add(Item::Barcode, {x, 10, inner, 13}, slotField("BARCODE", slot));
        // Repeats the barcode's value as readable text under the bars.
        add(Item::Field, {x, 23.5, inner, 4}, slotField("BARCODE", slot), Qt::AlignHCenter);
        add(Item::Field, {x, 28, inner / 2, 5}, slotField("PROD_ID", slot));
        Item* price = add(Item::Field, {x + inner / 2, 28, inner / 2, 5}, slotField("PRICE", slot), Qt::AlignRight);
        price->format = QStringLiteral("$#,##0.##");
        price->hasFont = true;
        price->font = {QStringLiteral("新細明體"), 11, true};
    }
    t.bands.push_back(band);
    return t;
}

} // namespace tools

#include "core/ProductLine.h"

#include "core/FrmSearchData.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

namespace core {

namespace {

QVariantMap firstRow(db::Query& q)
{
    QVariantMap row;
    q.open();
    if (!q.next())
        return row;
    const std::vector<db::Column>& columns = q.columns();
    for (int i = 0; i < int(columns.size()); ++i)
        row.insert(columns[size_t(i)].name, q.value(i));
    q.close();
    return row;
}

QString productCondition(ProductCodeKind kind)
{
    switch (kind) {
    case ProductCodeKind::Code:
        return QStringLiteral("PROD_ID = :CODE");
    case ProductCodeKind::SecondCode:
        return QStringLiteral("PROD_ID2 = :CODE");
    case ProductCodeKind::Barcode:
        return QStringLiteral("PROD_BARCODE = :CODE");
    case ProductCodeKind::Any:
        break;
    }
    return QStringLiteral("PROD_ID = :CODE OR PROD_ID2 = :CODE OR PROD_BARCODE = :CODE");
}

} // namespace

std::optional<LineProduct> findLineProduct(db::Connection& connection, const QString& typed, ProductCodeKind kind,
                                           bool packs)
{
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return std::nullopt;
    LineProduct product;
    if (packs) {
        db::Query q(connection,
                    QStringLiteral("SELECT FIRST 1 A.PROD_ID, A.PACK_UNITNAME AS UNIT_ID, A.PACK_RATE, A.PACK_BARCODE, "
                                   "A.PACK_REMARK, A.PACK_INPRICE, A.PACK_SALEPRICE, P.PROD_NAME, P.TAX_KIND, "
                                   "P.PROD_BARCODE, P.PROD_SCALE, P.STK_QTY_YN, P.PD_ITEMID, P.SALE_PRICE "
                                   "FROM PROD_PACK A INNER JOIN PRODUCT P ON A.PROD_ID = P.PROD_ID "
                                   "WHERE A.PACK_BARCODE = :CODE"));
        q.bind(QStringLiteral("CODE"), code);
        product.columns = firstRow(q);
        if (!product.columns.isEmpty()) {
            product.fromPack = true;
            if (product.columns.value(QStringLiteral("PACK_RATE")).toDouble() == 0)
                product.columns.insert(QStringLiteral("PACK_RATE"), 1.0);
            return product;
        }
    }
    db::Query q(connection, QStringLiteral("SELECT FIRST 1 PRODUCT.*, (SELECT FIRST 1 PUT_ID FROM PRODUCT2 "
                                           "WHERE PRODUCT2.PROD_ID = PRODUCT.PROD_ID) AS PUT_ID FROM PRODUCT WHERE ") +
                                productCondition(kind));
    q.bind(QStringLiteral("CODE"), code);
    product.columns = firstRow(q);
    if (product.columns.isEmpty())
        return std::nullopt;
    product.columns.insert(QStringLiteral("PACK_RATE"), 1.0);
    return product;
}

void putProductIntoLine(data::ClientDataSet& line, const LineProduct& product, const LineFieldMap& fields)
{
    for (const auto& [field, column] : fields)
        if (data::Field* f = line.findField(field)) {
            const QVariant v = product.value(column);
            if (v.typeId() == QMetaType::QString)
                f->setAsString(v.toString().trimmed());
            else
                f->setValue(v);
        }
}

void ProductLineAction::bind(data::ClientDataSet& lines, db::Connection& connection) const
{
    data::Field* code = lines.findField(codeField);
    if (!code)
        return;
    code->onValidate = [action = *this, &connection](data::Field& f) { action.fill(*f.dataSet(), connection); };
}

void ProductLineAction::fill(data::ClientDataSet& lines, db::Connection& connection) const
{
    const QString code = lines.fieldByName(codeField)->asString().trimmed();
    if (code.isEmpty())
        return;
    const std::optional<LineProduct> product = findLineProduct(connection, code, kind, packs);
    if (!product) {
        if (!refusal.isEmpty())
            ui::refuse(refusal.arg(code));
        return;
    }
    putProductIntoLine(lines, *product, fields);
    if (afterFill)
        afterFill(lines, *product);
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
    if (!lines.isEditing())
        lines.isEmpty() ? lines.append() : lines.edit();
    lines.fieldByName(codeField)->setAsString(picked);
    return true;
}

} // namespace core

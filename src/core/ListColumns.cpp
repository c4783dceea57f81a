/*
 * Decides which list columns a clerk sees and under which caption, and hides costs behind a mask.
 * Two caption tables feed sharedCaption, through one merged hash, and sharedCaptions, which writes
 * one of them out as text for a pick list. The cost right is read from the global iLoginSeek_cost
 * at every call. maskCosts leaves its mark in a field's display format, and masksCost and
 * columnShown later recognise a masked field by that format alone.
 */
#include "core/ListColumns.h"

#include "core/Globals.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Messages.h"

#include <QHash>
#include <QList>
#include <QPair>

namespace core {

namespace {

using Captions = QList<QPair<QString, QString>>;

const Captions& productCaptions()
{
    static const Captions captions{
        {"PROD_ID", "商品編號"},        {"PROD_BARCODE", "商品條碼"}, {"PROD_NAME", "商品名稱"},
        {"PROD_SNAME", "商品簡稱"},     {"PROD_SCALE", "商品規格"},   {"PROD_ID2", "第二代碼"},
        {"PROD_ENAME", "第二名稱"},     {"PD_ITEMID", "分類代號"},    {"PD_ITEMNAME", "分類名稱"},
        {"PD_CLASSID", "屬性代號"},     {"PD_CLASSNAME", "屬性名稱"}, {"SUPP_CORP_ID", "廠商代號"},
        {"SUPP_CORP_NAME", "廠商名稱"}, {"UNIT_ID", "單位"},          {"BRAND_ID", "品牌代號"},
        {"BRAND_NAME", "商品品牌"},     {"TAX_KIND", "稅別"},         {"STK_QTY_YN", "計算庫存"},
        {"MS_YN", "子項庫存"},          {"WEBSHOW_YN", "網頁展示"},   {"STOP_IN_YN", "停止進貨"},
        {"STOP_SALE_YN", "停止銷貨"},   {"DEL_FLAG_YN", "作廢"},      {"SALE_PRICE", "市價"},
        {"PRODUCTION_PLACE", "產地"},   {"MONEY_ID", "產地幣別"},     {"ORIGINAL_PRICE", "產地售價"},
        {"P_PU", "浮動售價"},           {"COMMI_ID", "傭金代號"},     {"PR_VALUE", "拆解比例"},
        {"HEA_TAX", "健康捐"}};
    return captions;
}

const Captions& packCaptions()
{
    static const Captions captions{{"PROD_ID", "商品編號"},     {"PACK_UNITNAME", "單位"},
                                   {"PACK_RATE", "包裝數"},     {"PACK_BARCODE", "包裝條碼"},
                                   {"PACK_REMARK", "包裝說明"}, {"PACK_INPRICE", "進價"},
                                   {"PACK_SALEPRICE", "售價"},  {"PACK_ORGPRICE", "原價"},
                                   {"PACK_VIPPRICE", "會員價"}, {"HEA_TAX", "健康捐"}};
    return captions;
}

// Takes the list by value, so the audit columns go onto a copy and the static tables stay as
// written.
Captions withAudit(Captions captions)
{
    ui::text::appendAuditColumns(captions);
    return captions;
}

const QHash<QString, QString>& allCaptions()
{
    static const QHash<QString, QString> all = [] {
        QHash<QString, QString> h;
        // Product captions go in after pack captions, so for a field in both, such as PROD_ID, the
        // product's caption stands.
        for (const Captions* list : {&packCaptions(), &productCaptions()})
            for (const auto& [field, caption] : withAudit(*list))
                h.insert(field, caption);
        return h;
    }();
    return all;
}

} // namespace

bool seesCosts()
{
    return iLoginSeek_cost == 1;
}

QString costMask()
{
    return QStringLiteral("*****");
}

QString costMaskArgument()
{
    return QStringLiteral("nocost");
}

bool isCostColumn(const QString& field)
{
    // The product's costs, a pack's purchase price, a line's cost, and the profits that give a cost away.
    static const QStringList costs{"FIRST_COST",  "STD_COST", "AVG_COST",  "MAVG_COST",    "LAST_COST",
                                   "NETAVG_COST", "T_COST",   "DE_COST",   "PACK_INPRICE", "PRFS",
                                   "STD_PROFIT",  "T_PROFIT", "T_STD_COST"};
    return costs.contains(field.trimmed(), Qt::CaseInsensitive);
}

// Run it after the form has set its display formats: a later format would replace the mask that
// masksCost looks for. It only adds masks and never takes one off a field.
void maskCosts(data::ClientDataSet& set, const QStringList& madeFromCosts)
{
    if (seesCosts())
        return;
    for (data::Field* f : set.fields())
        if (isCostColumn(f->fieldName()) || madeFromCosts.contains(f->fieldName(), Qt::CaseInsensitive)) {
            // This text is a mark as well as a format, so no ordinary field may use it as its own
            // display format.
            f->setDisplayFormat(costMask());
            // Over any text of the form's own, and in a box's edit text too: a box that takes the
            // focus shows its edit text.
            f->setOnGetText([](data::Field& field, bool) { return field.isNull() ? QString() : costMask(); });
            f->setProgramWritten(true);
        }
}

bool masksCost(const data::Field& field)
{
    return field.displayFormat() == costMask();
}

bool columnShown(const data::Field& field)
{
    // The name alone misses the figures a form passed in madeFromCosts; the mask on the field
    // catches those.
    return columnShown(field.fieldName()) && !masksCost(field);
}

bool columnShown(const QString& field)
{
    // The row's own id, and product columns kept for the point-of-sale tills that no form here reads.
    static const QStringList unread{"WUID", "FREE_TAX", "SEC_DIS"};
    if (unread.contains(field.trimmed(), Qt::CaseInsensitive))
        return false;
    return seesCosts() || !isCostColumn(field);
}

QString sharedCaption(const QString& field)
{
    // The keys of both caption tables are upper case, so "prod_name " is found as PROD_NAME.
    return allCaptions().value(field.trimmed().toUpper());
}

QString sharedCaptions(const QString& table)
{
    // The table name is compared exactly, case included; any other name gives an empty result.
    const Captions* list = table == QLatin1String("PROD_PACK") ? &packCaptions()
                           : table == QLatin1String("PRODUCT") ? &productCaptions()
                                                               : nullptr;
    // makePickList splits this text at each ';' and at an entry's first '=', so a caption must not
    // contain ';'.
    QStringList entries;
    if (list)
        for (const auto& [field, caption] : withAudit(*list))
            entries << field + QLatin1Char('=') + caption;
    return entries.join(QLatin1Char(';'));
}

} // namespace core

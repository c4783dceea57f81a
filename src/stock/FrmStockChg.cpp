#include "stock/FrmStockChg.h"

#include "core/ProductLine.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"

#include <QScopedValueRollback>
#include <QToolButton>

namespace stock {

TFormStockChg::TFormStockChg(QWidget* owner) : document::TFormDocument(owner, document::adjustKind())
{
    setObjectName(QStringLiteral("FormStockChg"));
    // A count has no source document, price rule or project; the columns are only carried, and
    // their captions go with their boxes.
    hideHeaderCells({{0, 4}, {0, 5}, {2, 4}, {2, 5}, {3, 2}, {3, 3}});
    wwDBLookupStock->beforeDropDown = [this, list = wwDBLookupStock->beforeDropDown] {
        // The lines hold the book quantities of the chosen store.
        return CDS_DataSub->isEmpty() && list();
    };
}

void TFormStockChg::HeaderCodeValidate(const HeaderCheck& check, data::Field& field)
{
    // Lines still on the data set when a new adjustment starts are the previous document's.
    if (check.field == QLatin1String("STOCK_ID") && CDS_DataSub->active() && !CDS_DataSub->isEmpty() &&
        L("MASTERBILLID")->asString() == M("MASTERBILLID")->asString())
        refuse(QStringLiteral("請務必先選擇分倉代號再輸入商品"));
    document::TFormDocument::HeaderCodeValidate(check, field);
}

void TFormStockChg::CDS_DataSubTEMPPRODIDValidate(data::Field& field)
{
    document::TFormDocument::CDS_DataSubTEMPPRODIDValidate(field);
    if (field.asString().trimmed().isEmpty())
        return;
    L("PACK_QTY")->setAsFloat(1);
    if (L("STK_QTY_YN")->asString() == QLatin1String("N"))
        ui::showWarning(QStringLiteral("商品標記為不計庫存,不需調整"));
}

void TFormStockChg::PriceLine()
{
    // A product the store holds no row for still has its standard cost.
    db::Query q(connection(),
                QStringLiteral("SELECT (SELECT NOW_QTY FROM STORE_QTY WHERE STOCK_ID = ? AND PROD_ID = P.PROD_ID), "
                               "P.STD_COST FROM PRODUCT2 P WHERE P.PROD_ID = ?"));
    q.bind(0, M("STOCK_ID")->asString());
    q.bind(1, L("PROD_ID")->asString());
    q.open();
    const bool found = q.next();
    m_calculating = true;
    // Without a store row the book quantity stays empty; the count still moves stock (the save
    // gives the product its row).
    L("OLD_QTY")->setValue(found ? q.value(0) : QVariant());
    L("V_QTY")->setValue(found ? q.value(0) : QVariant());
    L("V_PRICE")->setAsFloat(found && !q.isNull(1) ? q.asFloat(1) : 0);
    m_calculating = false;
}

void TFormStockChg::CalcDetailRow()
{
    if (m_calculating || !CDS_DataSub->isEditing())
        return;
    const QScopedValueRollback<bool> calculating(m_calculating, true);
    const double pack = L("PACK_QTY")->isNull() ? 1 : L("PACK_QTY")->asFloat();
    const double counted = pack * L("V_QTY")->asFloat();
    L("NEW_QTY")->setAsFloat(counted);
    L("E_QTY")->setAsFloat(counted - L("OLD_QTY")->asFloat());
    L("AMT")->setAsFloat(L("V_PRICE")->asFloat() * L("V_QTY")->asFloat());
    L("NET_PRICE")->setAsFloat(L("V_PRICE")->asFloat());
}

TALLYVO_REGISTER_FORM(TFormStockChg);

} // namespace stock

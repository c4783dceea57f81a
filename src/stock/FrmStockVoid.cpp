/*
 * Hands the scrap kind to the shared document form and adds one default of its own to each new
 * master record.
 */
#include "stock/FrmStockVoid.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/FormRegistry.h"

namespace stock {

TFormStockVoid::TFormStockVoid(QWidget* owner) : document::TFormDocument(owner, document::scrapKind())
{
    setObjectName(QStringLiteral("FormStockVoid"));
}

void TFormStockVoid::CDS_DataMasterNewRecord()
{
    document::TFormDocument::CDS_DataMasterNewRecord();
    // Set after the base call, so the base's own defaults cannot overwrite it.
    M("TAX_FLAG")->setAsString(QStringLiteral("3"));
}

TALLYVO_REGISTER_FORM(TFormStockVoid);

} // namespace stock

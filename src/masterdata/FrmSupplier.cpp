/*
 * Adapts the shared party form to suppliers. The constructor passes it supplierDef(), and the
 * overrides supply the transaction tables, the add-on forms and the new-record defaults. The copy
 * button starts a new record through the form's own new button.
 */
#include "masterdata/FrmSupplier.h"

#include "core/Globals.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/RecordButtons.h"

#include <QToolButton>

namespace masterdata {

TFormSupplier::TFormSupplier(QWidget* owner) : TFormPartyBase(owner, supplierDef())
{
    SBtnCopy->setEnabled(true);
}

void TFormSupplier::applyNewDefaults()
{
    CDS_DataMaster->fieldByName(QStringLiteral("TAX_FLAG"))->setAsString(QString::number(core::iIn_taxflag));
}

void TFormSupplier::SBtnCopyClick()
{
    if (CDS_DataMaster->state() != data::DataSetState::Browse || CDS_DataMaster->isEmpty())
        return;
    // Read before the click, since the new record then becomes the current one.
    const QString name = CDS_DataMaster->fieldByName(QStringLiteral("CORP_NAME"))->asString();
    newButton->click();
    // If the click did not lead to an insert, stopping here keeps the name from being written into
    // another record.
    if (CDS_DataMaster->state() != data::DataSetState::Insert)
        return;
    CDS_DataMaster->fieldByName(QStringLiteral("CORP_NAME"))->setAsString(name);
}

QStringList TFormSupplier::transactionTables() const
{
    return {QStringLiteral("PURCHASE_DETAIL"), QStringLiteral("PURCHASEBK_DETAIL")};
}

PartyTool TFormSupplier::exportTool() const
{
    return {QStringLiteral("farnholt"), QStringLiteral("TFormFarnholt"), QStringLiteral("Excel 轉檔外掛檔未安裝.!")};
}

PartyTool TFormSupplier::codeTool() const
{
    return {QStringLiteral("kestrune"), QStringLiteral("TFormKestrune"), QStringLiteral("廠商編號批換外掛未安裝.!")};
}

PartyTool TFormSupplier::openingTool() const
{
    return {QStringLiteral("draventh"), QStringLiteral("FormDraventh"), {}};
}

TALLYVO_REGISTER_FORM(TFormSupplier);

} // namespace masterdata

/*
 * Maintains PROD_CONITEM through the ruled code list base class and adds one check box for
 * WEBSHOW_YN. That column is left out of the edits list and gets a control built by hand, bound to
 * the same master source, so its value travels with the record like the others. A new record
 * starts with N.
 */
#include "masterdata/FrmProdConItem.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"

#include <QFormLayout>

namespace masterdata {

TFormProdConItem::TFormProdConItem(QWidget* owner)
    : TFormRuledCodeList(
          owner,
          {
              .table = QStringLiteral("PROD_CONITEM"),
              .columns = {{QStringLiteral("CON_ITEMID"), QStringLiteral("項目代號")},
                          {QStringLiteral("CON_ITEMNAME"), QStringLiteral("項目名稱")},
                          {QStringLiteral("WEBSHOW_YN"), QStringLiteral("網頁展示")}},
              .edits = {QStringLiteral("CON_ITEMID"), QStringLiteral("CON_ITEMNAME")},
              .grid = QStringList{QStringLiteral("CON_ITEMID"), QStringLiteral("CON_ITEMNAME"),
                                  QStringLiteral("WEBSHOW_YN"), QStringLiteral("CHG_DATETIME"),
                                  QStringLiteral("CHG_USER"), QStringLiteral("CHG_HOST"), QStringLiteral("CR_DATETIME"),
                                  QStringLiteral("CR_USER"), QStringLiteral("CR_HOST"), QStringLiteral("WUID")},
          },
          conItemCodeList())
{
    // Built in the body, since editPanel, masterSource and CDS_DataMaster come from the base
    // class.
    webItemCheck = new widgets::DBCheckBox(QStringLiteral("網頁項目"), editPanel);
    webItemCheck->setObjectName(QStringLiteral("DBCheckBox1"));
    webItemCheck->setDataSource(masterSource);
    webItemCheck->setDataField(QStringLiteral("WEBSHOW_YN"));
    webItemCheck->setValues(QStringLiteral("Y"), QStringLiteral("N"));
    // The cast is unchecked: the layout of editPanel has to be a QFormLayout.
    static_cast<QFormLayout*>(editPanel->layout())->addRow(QString(), webItemCheck);
    CDS_DataMaster->onNewRecord = [this](data::ClientDataSet&) { CDS_DataMasterNewRecord(); };
}

void TFormProdConItem::CDS_DataMasterNewRecord()
{
    // Gives the box, which knows Y and N, a definite value from the start.
    CDS_DataMaster->fieldByName(QStringLiteral("WEBSHOW_YN"))->setAsString(QStringLiteral("N"));
}

TALLYVO_REGISTER_FORM(TFormProdConItem);

} // namespace masterdata

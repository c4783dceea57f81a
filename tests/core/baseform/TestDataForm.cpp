/*
 * Builds a one-table form wholly in code: the constructor sets the master query, declares the
 * dataset's fields and ties two edit boxes to them through masterSource. FormCreate opens the
 * dataset, so createTable has to have run on the database before that. Once the form is open, a
 * posted or deleted row goes straight on to applyUpdates, without a separate save step. newPressed
 * puts a counter behind the base behaviour, which shows that the override was reached.
 */
#include "TestDataForm.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"

#include <QFormLayout>
#include <QLabel>

TALLYVO_REGISTER_FORM(TFormTestData);

TFormTestData::TFormTestData(QWidget* owner) : core::TFormDataClass(owner)
{
    DSP_Master->setSql(QStringLiteral("SELECT * FROM TEST_MASTER ORDER BY MASTERBILLID"));
    CDS_DataMaster->addField(QStringLiteral("MASTERBILLID"), data::FieldKind::WideString, 20)
        ->setDisplayLabel(QStringLiteral("單號"));
    CDS_DataMasterNOTE = CDS_DataMaster->addField(QStringLiteral("NOTE"), data::FieldKind::WideString, 40);
    CDS_DataMasterNOTE->setDisplayLabel(QStringLiteral("備註"));
    CDS_DataMasterQTY = CDS_DataMaster->addField(QStringLiteral("QTY"), data::FieldKind::Float);
    CDS_DataMasterQTY->setDisplayLabel(QStringLiteral("數量"));
    // One size of 50 serves all nine: WUID, the widest of them in createTable, has 50 characters,
    // SOURCE_TYPE has 2.
    for (const char* name : {"SOURCE_TYPE", "SOURCE_ID", "CR_USER", "CR_HOST", "CR_DATETIME", "CHG_USER", "CHG_HOST",
                             "CHG_DATETIME", "WUID"})
        CDS_DataMaster->addField(QLatin1String(name), data::FieldKind::String, 50);

    auto* layout = new QFormLayout(editPanel);
    numberLabel = new QLabel(QStringLiteral("單號"), editPanel);
    numberLabel->setObjectName(QStringLiteral("Label1"));
    numberLabel->setToolTip(QStringLiteral("單據號碼"));
    numberBox = new widgets::DBEdit(editPanel);
    numberBox->setObjectName(QStringLiteral("DBEdit1"));
    numberBox->setDataSource(masterSource);
    numberBox->setDataField(QStringLiteral("MASTERBILLID"));
    noteBox = new widgets::DBEdit(editPanel);
    noteBox->setObjectName(QStringLiteral("DBEdit2"));
    noteBox->setDataSource(masterSource);
    noteBox->setDataField(QStringLiteral("NOTE"));
    layout->addRow(numberLabel, numberBox);
    layout->addRow(QStringLiteral("備註"), noteBox);

    // Each posted row is written at once.
    CDS_DataMaster->afterPost = [this](data::ClientDataSet&) { CDS_DataMaster->applyUpdates(0); };
    // Without this a deleted row would leave the set but stay in the table.
    CDS_DataMaster->afterDelete = [this](data::ClientDataSet&) { CDS_DataMaster->applyUpdates(0); };
}

void TFormTestData::createTable(db::Connection& connection)
{
    connection.exec(QStringLiteral(
        "CREATE TABLE TEST_MASTER (MASTERBILLID VARCHAR(20) NOT NULL PRIMARY KEY, NOTE VARCHAR(40), "
        "QTY DOUBLE PRECISION, SOURCE_TYPE VARCHAR(2), SOURCE_ID VARCHAR(20), CR_USER VARCHAR(10), CR_HOST "
        "VARCHAR(20), CR_DATETIME VARCHAR(20), CHG_USER VARCHAR(10), CHG_HOST VARCHAR(20), CHG_DATETIME "
        "VARCHAR(20), WUID VARCHAR(50))"));
}

void TFormTestData::FormCreate()
{
    core::TFormDataClass::FormCreate();
    CDS_DataMaster->open();
}

void TFormTestData::newPressed()
{
    core::TFormDataClass::newPressed();
    // Counted after the base call, so a New that throws there is not counted.
    ++newClicks;
}

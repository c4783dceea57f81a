#include "TestReport.h"

#include "core/report/WorkTable.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/FormRegistry.h"

#include <QCheckBox>
#include <QFrame>

TForm1099001::TForm1099001(QWidget* owner) : core::TFormReportBase(owner) {}

void TForm1099001::onCreate()
{
    core::TFormReportBase::onCreate();
    PanelDate->show();
    PanelCustomer->show();
    ChkExcel->show();
}

void TForm1099001::SpeedButton2Click()
{
    core::ReportConditions where;
    addRange(where, core::ReportPanel::Customer, QStringLiteral("CORP_ID"));
    core::WorkTable table(connection(), QStringLiteral("TEST"),
                          QStringLiteral("CORP_ID VARCHAR(20), CORP_NAME VARCHAR(100), AMOUNT DOUBLE PRECISION"));
    workTable = table.name();
    where
        .statement(QStringLiteral("INSERT INTO ") + table.name() +
                   QStringLiteral(" SELECT CORP_ID, CORP_NAME, 12.5 FROM CUSTOMER WHERE 1=1"))
        .exec(connection());
    const core::ReportStatement rows = core::ReportConditions().statement(
        QStringLiteral("SELECT CORP_ID, CORP_NAME, AMOUNT FROM ") + table.name(), QStringLiteral("ORDER BY 1"));
    lastStatement = where.text();
    openRows(rows);
    CDS_DataFill->fieldByName(QStringLiteral("CORP_ID"))->setDisplayLabel(QStringLiteral("客戶代號"));
    CDS_DataFill->fieldByName(QStringLiteral("CORP_NAME"))->setDisplayLabel(QStringLiteral("客戶名稱"));
    if (exportWhenChecked(QStringLiteral("chinese")))
        return;
    setHeaderText(1, QStringLiteral("測試客戶表"));
    setHeaderText(2, periodText());
    setHeaderText(3, rangeHeader(core::ReportPanel::Customer, QStringLiteral("客戶區間:")));
    handOver(reportNumber());
}

QByteArray testReportTemplate()
{
    return R"({
  "name": "test report",
  "page": {"paper": "A4", "margins": {"left": 15, "top": 12, "right": 15, "bottom": 12}},
  "bands": [
    {"type": "pageHeader", "height": 16, "items": [
      {"type": "text", "x": 0, "y": 0, "w": 180, "h": 8, "text": "{DBPipeline2.SField_1}", "align": "center"},
      {"type": "text", "x": 0, "y": 8, "w": 180, "h": 7, "text": "{DBPipeline2.SField_3}", "align": "center"}
    ]},
    {"type": "detail", "height": 6, "items": [
      {"type": "field", "field": "CORP_ID", "x": 0, "y": 0, "w": 40, "h": 6},
      {"type": "field", "field": "CORP_NAME", "x": 45, "y": 0, "w": 90, "h": 6},
      {"type": "field", "field": "AMOUNT", "x": 140, "y": 0, "w": 40, "h": 6, "format": "#,##0.00", "align": "right"}
    ]},
    {"type": "summary", "height": 8, "items": [
      {"type": "count", "x": 0, "y": 0, "w": 30, "h": 8, "format": "0 筆"}
    ]}
  ]
})";
}

TALLYVO_REGISTER_FORM(TForm1099001);

/*
 * Builds one small report and the helpers that turn its rows into comparable text. The description
 * fills a work table from CUSTOMER within the chosen customer range and reads its rows back from
 * that table, so the fill has to run before the row query. The column names CORP_ID, CORP_NAME and
 * AMOUNT tie the work table, the query, the layout and the printed template together. rowsOf
 * passes each value it finds through text and joins a row into one line.
 */
#include "TestReport.h"
#include "platform/data/Packet.h"

using core::ReportPanel;
using core::ReportRun;

core::ReportDescription testReport()
{
    return {
        .number = QStringLiteral("1099001"),
        .title = QStringLiteral("測試客戶表"),
        .panels = {ReportPanel::Customer},
        .exportKind = QStringLiteral("chinese"),
        .workTables = {{
            .stem = QStringLiteral("TEST"),
            .columns = {"CORP_ID = CUSTOMER.CORP_ID", "CORP_NAME = CUSTOMER.CORP_NAME", "AMOUNT DOUBLE PRECISION"},
            .fill = {[](const ReportRun& run) {
                core::ReportConditions where;
                run.range(where, ReportPanel::Customer, QStringLiteral("CORP_ID"));
                // INSERT names no columns, so the SELECT order has to match the order in which the
                // work table declares them. Each customer in range gets the amount 12.5, which
                // text() writes as 12.50.
                return where.statement(QStringLiteral("INSERT INTO {WORK} SELECT CORP_ID, CORP_NAME, 12.5 FROM "
                                                      "CUSTOMER WHERE 1=1"));
            }},
        }},
        .rows =
            [](const ReportRun&) {
                // No range is repeated here because the fill has already applied it; ORDER BY 1
                // sorts by CORP_ID.
                return core::ReportConditions().statement(
                    QStringLiteral("SELECT CORP_ID, CORP_NAME, AMOUNT FROM {WORK}"), QStringLiteral("ORDER BY 1"));
            },
        .labels = {{"CORP_ID", QStringLiteral("客戶代號")}, {"CORP_NAME", QStringLiteral("客戶名稱")}},
        .header = {{core::header::Title, [](const ReportRun&) { return QStringLiteral("測試客戶表"); }},
                   {core::header::Period, [](const ReportRun& run) { return run.periodText(); }},
                   {core::header::Filter1,
                    [](const ReportRun& run) {
                        return run.rangeText(ReportPanel::Customer, QStringLiteral("客戶區間:"));
                    }}},
        .layout = {.columns = {{"CORP_ID", QStringLiteral("客戶代號"), 40},
                               {"CORP_NAME", QStringLiteral("客戶名稱"), 100},
                               {"AMOUNT", QStringLiteral("金額"), 40, core::ColumnKind::Amount, true}}},
    };
}

QByteArray testReportTemplate()
{
    // The field names have to match the columns of the row query.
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

TALLYVO_REGISTER_REPORT(testReport());

QString text(const QVariant& v)
{
    // Null is tested first, since a null double would otherwise convert to 0 and read 0.00.
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', 2);
    return v.toString();
}

QStringList rowsOf(const data::DataPacket& rows, const QStringList& fields)
{
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList values;
        for (const QString& f : fields) {
            const int i = rows.indexOf(f);
            values << (i < 0 ? "<no " + f + ">" : text(rows.value(r, i)));
        }
        // An empty value keeps its place: C01, null and 12.5 give C01||12.50.
        out << values.join('|');
    }
    return out;
}

#pragma once

#include "core/report/ReportRun.h"
#include "core/report/WorkTable.h"
#include "core/upgrade/WorkTableShapes.h"
#include "platform/data/Packet.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace data {
class ClientDataSet;
}
namespace db {
class Connection;
}

namespace core {

/// The header row's fields by what they hold in the reports (the template names them as stored).
namespace header {
inline const QString Title = QStringLiteral("SField_1");
inline const QString Period = QStringLiteral("SField_2");
inline const QString Filter1 = QStringLiteral("SField_3");
inline const QString Filter2 = QStringLiteral("SField_4");
} // namespace header

using RunStatement = std::function<ReportStatement(const ReportRun&)>;

/// A work table of the report. Its statements name it by kWorkTable ("{WORK}", "{WORK2}"...),
/// replaced by its name. A column written "NAME = TABLE.COLUMN" takes that column's type, so a value is never
/// cut to a narrower work column ("NAME = TABLE.COLUMN NOT NULL PRIMARY KEY" adds the rest). A table that
/// an edition's database may lack declares the type to take there: "NAME VARCHAR(20) = TABLE.COLUMN".
struct ReportWorkTable {
    QString stem;        ///< a short word of what it holds
    QStringList columns; ///< "NAME TYPE", "NAME = TABLE.COLUMN" or "NAME TYPE = TABLE.COLUMN"
    std::vector<RunStatement> fill;
};
inline const QString kWorkTable = QStringLiteral("{WORK}");

/// A display label of a row column (what the spreadsheet export shows).
struct ReportLabel {
    QString field;
    QString caption;
};

/// A named header field and how a run fills it: from the run's values, or read from the database.
struct HeaderField {
    QString field;
    std::function<QVariant(const ReportRun&)> value;
    std::function<QVariant(const ReportRun&, db::Connection&)> read = {};
    /// Several fields read together (one pass over their rows), by name; `field` is then unused.
    std::function<QMap<QString, QVariant>(const ReportRun&, db::Connection&)> readMany = {};
};

/// A control of the report's own on its strip. The run's options hold its value as text: a year, a
/// date or a text as typed, "1" or "0" for a check box, the index of the chosen item of a radio group
/// or a drop-down list.
struct ReportOption {
    enum Kind { Year, Date, Check, Choice, List, Text };
    Kind kind = Year;
    QString name;           ///< object name, and the key of the run's options
    QString caption;        ///< the label before it (the text of a check box, the title of a radio group)
    QStringList items = {}; ///< the radio group's items
    bool onTop = false;     ///< on the strip above the panels instead of the one below
    /// A check box that shows this panel while it is ticked (and hides it while not).
    std::optional<ReportPanel> showsPanel = {};
    /// A check box hidden until the radio group of this name is on item `shownOn`; it is ticked when it
    /// appears and unticked when it goes.
    QString shownBy = {};
    int shownOn = 1;
    int initial = 0;           ///< the item a list starts on
    bool blankAtStart = false; ///< a date left blank when the form shows, instead of today
    /// A text that, left empty, takes the named text's value when the run starts (visibly).
    QString emptyTakes = {};
};

/// How a column is printed.
enum class ColumnKind { Text, Date, Quantity, Amount, Price, Percent };

/// A printed column of the template: the field, its caption, its width in millimetres.
struct ReportColumn {
    QString field;
    QString caption;
    double width = 20;
    ColumnKind kind = ColumnKind::Text;
    bool total = false; ///< summed in the group footers and the report's summary
};

/// A group of the template: rows break on `field`; the group header prints `caption` with the field
/// (and `nameField` after it).
struct ReportGroup {
    QString field;
    QString caption;
    QString nameField;
    bool newPage = false; ///< each group starts a page
    QString more = {};    ///< a text after the name, the rows' fields in braces
    QString footer = {};  ///< the footer's caption, the rows' fields in braces; empty: the caption and "小計"
};

/// The layout a report's template is made from.
struct ReportLayout {
    std::vector<ReportColumn> columns;
    /// A second line of each row: below[i] is printed under columns[i] (an empty field leaves it blank).
    std::vector<ReportColumn> below;
    std::vector<ReportGroup> groups;
    /// The columns of the second rows set (DBPipeline3), printed after the rows under `thirdCaption`.
    std::vector<ReportColumn> third = {};
    QString thirdCaption = {};
    /// The summary totals every row; off where the rows are sides that must not be added together.
    bool reportTotal = true;
    bool landscape = false;
    /// The lines under the title: texts with the header row's fields in braces.
    QStringList headerLines{QStringLiteral("日期區間：{DBPipeline2.SField_2}"),
                            QStringLiteral("{DBPipeline2.SField_3}"), QStringLiteral("{DBPipeline2.SField_4}")};
};

/// A report: its number, panels, own controls, statements, header and template.
struct ReportDescription {
    QString number; ///< seven digits; the form is "TForm" + number
    QString title;
    /// The report's name in the report menu and the rights where it is not its title; empty: the title.
    QString menuName = {};
    bool period = true; ///< shows the date panel
    std::vector<ReportPanel> panels;
    std::vector<ReportOption> options;
    QString exportKind; ///< "chinese" or "all": the form offers the spreadsheet step
    std::vector<ReportWorkTable> workTables;
    RunStatement rows;
    /// A second rows set (temp3.cds); a run for which it gives no statement hands "tempfile3" over empty.
    RunStatement rows3 = {};
    /// The report's own work on the fetched rows (figures that need all of them, such as shares).
    std::function<void(data::ClientDataSet& rows, const ReportRun&)> finish = {};
    /// A warning that stops the run before anything runs; empty lets it go on.
    std::function<QString(const ReportRun&)> refusal = {};
    bool oneProject = false; ///< the project panel takes one project (its range fixed to it)
    std::vector<ReportLabel> labels;
    std::vector<HeaderField> header;
    std::function<QString(const ReportRun&)> templateName; ///< empty: the report number
    bool showStatement = false;                            ///< the rows statement goes into the memo below the panels
    ReportLayout layout;
    /// The layouts of the report's other templates, by template name ("1009003_1").
    std::map<QString, ReportLayout> variants = {};

    QString templateFor(const ReportRun& run) const { return templateName ? templateName(run) : number; }
    QString nameInMenu() const { return menuName.isEmpty() ? title : menuName; }
};

/// What a run gives: the rows, the header values, the template, the statements run. The work
/// tables keep the run's rows as long as the result.
struct ReportResult {
    data::DataPacket rows;
    data::DataPacket rows3;
    bool hasRows3 = false;
    QMap<QString, QVariant> header;
    QString templateName;
    QList<ReportStatement> statements; ///< in the order they ran, the rows statement last
    QStringList workTableNames;
    std::vector<std::unique_ptr<WorkTable>> workTables;

    /// Empties the work tables now.
    void dropWorkTables();
};

/// Runs a report without a window: work tables, rows (into `rows` when given, with its labels, and
/// then not also in the result), header values. `firstRowsOnly`: the given set reads its first rows
/// and keeps the statement open for the rest, which it reads as they are shown (a report that
/// reworks its rows once they are in reads them all).
ReportResult runReport(const ReportDescription& report, const ReportRun& run, db::Connection& connection,
                       data::ClientDataSet* rows = nullptr, bool firstRowsOnly = false);

/// The rows a report's set reads at once when the rest are read as they are shown: a page's and more.
inline constexpr int kReportFirstRows = 200;

/// The name of a report's work table (`index` counts from 0): the upgrade makes it from the registered report.
QString workTableName(const QString& reportNumber, int index);

/// The header row a run hands over: the company settings, "SField_1".."12", "DField_1".."12".
void defineHeader(data::ClientDataSet& header);
/// Sets a slot of the header row. A text longer than its slot (a range of long typed codes) is cut
/// to what the slot holds: it only heads the pages, and the run goes on.
void setHeaderValue(data::Field& slot, const QVariant& value);
data::DataPacket headerPacket(db::Connection& connection, const QMap<QString, QVariant>& values);

/// The report registry, keyed by report number.
void registerReport(ReportDescription report);
const ReportDescription* findReport(const QString& number);
/// Every registered report, by number.
std::vector<const ReportDescription*> registeredReports();

/// A Vellumry template laid out from the description: A4, title and header lines, column captions,
/// groups with their totals and the report's totals.
QByteArray reportTemplate(const ReportDescription& report);
/// The same with another of its layouts.
QByteArray reportTemplate(const ReportDescription& report, const ReportLayout& layout);

} // namespace core

#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace data {
class DataPacket;
}

namespace vellumry {

class Report;
struct Template;

constexpr int exportFormatCount = 15;

/// The export dialog's filters in engine order (filter index 1 is PDF, 15 is GIF).
QStringList exportFilters();
/// Writes the report in the format of a filter index 1..15 under the name the dialog returned
/// (the format's extension is added when the name has none). Picture formats write one file per
/// page, the pages after the first numbered "_2", "_3", ... Returns the files written; throws
/// platform::Error when a file cannot be written or the format cannot be written here.
QStringList exportReport(const Report& report, int filterIndex, const QString& fileName);

/// The spreadsheet name rule: ".xlsx" is appended unless the name contains it (case-sensitive);
/// "" when the name is then exactly ".xlsx" (a cancelled dialog).
QString spreadsheetName(const QString& chosen);
/// The rows as a workbook: the field labels, then one line per row, every value as text. Wide-text
/// fields and the audit columns get U+007F in front; line breaks stay inside their cell. With the
/// report's template, the columns are those its rows print, headed with the captions printed above them.
void rowsToSpreadsheet(const data::DataPacket& rows, const QString& path, const Template* printed = nullptr);
/// The captions a template prints above the fields of its main rows, by field name.
QHash<QString, QString> printedCaptions(const Template& t);

} // namespace vellumry

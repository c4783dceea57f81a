#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace os {

/// The export's file-name rule: "" or exactly ".xls" gives "" (the caller stops silently); ".xls" is
/// appended unless the name contains it; a final ".xls" becomes ".xlsx" so the name matches the content.
QString spreadsheetFileName(const QString& chosen);

/// The report exports' file-name rule: ".xlsx" is appended unless the name contains it (exact case);
/// "" when nothing else is left (a cancelled dialog), and the caller then writes nothing.
QString xlsxFileName(const QString& chosen);

/// Writes a workbook with one sheet "Sheet1": the header row, then rowCount rows read through row(i);
/// every cell is text. Throws platform::Error when the file cannot be written.
void writeSpreadsheet(const QString& path, const QStringList& header, int rowCount,
                      const std::function<QStringList(int row)>& row);

/// A typed cell: a string is text, a number a number, a QDate or QDateTime a date; null or an
/// empty string leaves the cell empty. format is the cell's number format ("" for the default).
struct SheetCell {
    QVariant value;
    QString format;
};

/// As writeSpreadsheet, with typed cells so a spreadsheet can calculate with the numbers and dates.
void writeTypedSpreadsheet(const QString& path, const QStringList& header, int rowCount,
                           const std::function<std::vector<SheetCell>(int row)>& row);

/// The cells of a workbook's first sheet (.xlsx), row by row from the first row; each row as far as
/// its last filled cell, empty cells as "". Numbers come as their stored text ("12.5"), booleans as
/// "1"/"0", shared and inline strings as their text. Throws platform::Error naming the file when it
/// is no workbook this can read.
QList<QStringList> readSpreadsheet(const QString& path);

} // namespace os

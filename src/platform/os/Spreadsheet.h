#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace os {

/// The export's file-name rule: "" or exactly ".xls" gives "" (the caller stops silently); ".xls" is
/// appended unless the name contains it; a final ".xls" becomes ".xlsx" so the name matches the content.
QString spreadsheetFileName(const QString& chosen);

/// Writes a workbook with one sheet "Sheet1": the header row, then rowCount rows read through row(i);
/// every cell is text. Throws platform::Error when the file cannot be written.
void writeSpreadsheet(const QString& path, const QStringList& header, int rowCount,
                      const std::function<QStringList(int row)>& row);

} // namespace os

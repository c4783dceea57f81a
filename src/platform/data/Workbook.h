#pragma once

#include "platform/data/Packet.h"

#include <QList>
#include <QString>

namespace data {

/// A column of rows written to a workbook: the packet's field and the header cell above it.
struct WorkbookColumn {
    int field = 0;
    QString label;
};

/// The fields whose values a spreadsheet must keep as text: wide text and the audit columns
/// (CHG_DATETIME, CHG_USER, CHG_HOST, CR_DATETIME, CR_USER, CR_HOST, WUID), written as text cells
/// even when they read as numbers or dates.
bool keptAsText(const FieldDef& field);

/// Writes the rows under one header row into a workbook with the sheet "Sheet1": numbers as
/// numbers, dates as dates, the rest as text as shown, line breaks inside their cell. Raises
/// platform::Error when the file cannot be written.
void writeWorkbook(const QString& path, const DataPacket& rows, const QList<WorkbookColumn>& columns);

} // namespace data

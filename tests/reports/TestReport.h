#pragma once

#include "core/report/ReportForm.h"

#include <QStringList>
#include <QVariant>

namespace data {
class DataPacket;
}

/// A report as the report forms are written: date and customer panels, a work table filled with
/// bound conditions, rows read from it, the header, then the spreadsheet step or the preview.
core::ReportDescription testReport();

/// A template over the test report's rows and header.
QByteArray testReportTemplate();

/// A value as the row tables of the report tests write it: doubles with two decimals, null empty.
QString text(const QVariant& v);

/// The rows as "a|b|c" of the named fields; a field the rows lack reads "<no FIELD>".
QStringList rowsOf(const data::DataPacket& rows, const QStringList& fields);

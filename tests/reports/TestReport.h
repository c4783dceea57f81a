#pragma once

#include "core/report/ReportForm.h"

/// A report as the report forms are written: date and customer panels, a work table filled with
/// bound conditions, rows read from it, the header, then the spreadsheet step or the preview.
core::ReportDescription testReport();

/// A template over the test report's rows and header.
QByteArray testReportTemplate();

#pragma once

#include <QImage>
#include <QString>
#include <functional>

class QPrinter;

namespace vellumry {

class Report;

/// Writes every page to a PDF file; the fonts go into the file. Throws platform::Error.
void writePdf(const Report& report, const QString& path);
/// One page as a picture at the given resolution, white paper.
QImage renderPage(const Report& report, int page, int dpi, QImage::Format format = QImage::Format_RGB32);
/// Prints the pages the printer's settings ask for (all when no range is set). After each page
/// `progress` runs (the window lets events through there); false from it stops the print.
void printReport(const Report& report, QPrinter& printer, const std::function<bool(int page)>& progress = {});
/// Sets the printer's paper and orientation from the template.
void setupPrinter(const Report& report, QPrinter& printer);

} // namespace vellumry

#pragma once

#include <QByteArray>

namespace vellumry {

class Report;

/// One page as an enhanced metafile (EMF) at 96 dots per inch: texts, lines and boxes as records.
QByteArray enhancedMetafile(const Report& report, int page);
/// One page as a placeable Windows metafile (WMF) at 96 dots per inch; texts in code page 950.
QByteArray windowsMetafile(const Report& report, int page);

} // namespace vellumry

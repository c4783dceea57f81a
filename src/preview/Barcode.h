#pragma once

#include <QString>
#include <vector>

namespace vellumry {

/// The modules of a barcode, left to right: true for a bar. Thirteen digits whose last is their
/// check digit become EAN-13, as the shelf scanners of a shop expect; anything else printable is
/// Code 128. Empty when the text cannot be encoded (empty, or characters outside printable ASCII).
std::vector<bool> barcodeModules(const QString& text);

/// The quiet zone a reader needs on each side, in modules.
constexpr int kBarcodeQuietModules = 10;

/// True when the thirteen digits carry a valid EAN-13 check digit.
bool isEan13(const QString& text);

} // namespace vellumry

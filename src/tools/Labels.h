#pragma once

#include "platform/data/Packet.h"
#include "preview/Template.h"

#include <QStringList>

namespace db {
class Connection;
}

namespace tools {

/// The label sheet's template in rtm/.
inline constexpr const char* kLabelTemplate = "labels";
/// Labels across one row of the sheet.
inline constexpr int kLabelsAcross = 3;

/// The products a label command names: mode 9 one product by its code; modes 0 (purchase order),
/// 1 (goods receipt), 5 (customer order) and 6 (sale) the products on that document's lines, each
/// once, in line order. Throws platform::Error for another mode.
QStringList labelProducts(db::Connection& connection, int mode, const QString& id);

/// The label rows: kLabelsAcross products to a row, each with its code, name, sale price and the
/// value its barcode encodes (the product's barcode, else its code). Unknown codes are left out.
data::DataPacket labelRows(db::Connection& connection, const QStringList& products);

/// A4 sheet of 3 x 8 labels, each with name, barcode, code and price.
vellumry::Template labelTemplate();

} // namespace tools

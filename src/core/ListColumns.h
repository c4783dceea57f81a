#pragma once

#include <QString>
#include <QStringList>

namespace data {
class ClientDataSet;
class Field;
} // namespace data

/// What a person may read of a list's columns, and under which caption: one rule for the product
/// form, the pickers and every list that shows a product's costs.
namespace core {

/// Whether the clerk logged in may see costs and purchase prices (the employee's cost right).
bool seesCosts();

/// What a cost shows to a clerk without the cost right.
QString costMask();

/// The argument that has the document printer print costs as the mask ("nocost").
QString costMaskArgument();

/// Whether a column holds a product's cost or purchase price, or a figure that tells one (a profit).
bool isCostColumn(const QString& field);

/// For a clerk without the cost right: the set's cost columns, and the columns a form names as
/// figures made from a cost, show the mask (as display and as edit text, whatever text the form
/// gave them before) and are not typed over. Nothing changes for a clerk with the right.
void maskCosts(data::ClientDataSet& set, const QStringList& madeFromCosts = {});

/// Whether the field shows the mask in place of its figures (maskCosts masked it).
bool masksCost(const data::Field& field);

/// Whether a list may show the field and search or sort by it: as columnShown of its name, and not a
/// figure its set masks. A search or an order by a masked figure would tell it as well.
bool columnShown(const data::Field& field);

/// Whether a list may show the column to the clerk logged in: not a column of the system's own
/// (WUID) or one no form reads (the tills' FREE_TAX, SEC_DIS), and not a cost unless the clerk may
/// see costs.
bool columnShown(const QString& field);

/// The caption of a column the program's lists share (product, pack and audit columns); empty for
/// any other column.
QString sharedCaption(const QString& field);

/// "FIELD=標題;..." of the shared captions of the columns of one table's list: "PRODUCT",
/// "PROD_PACK".
QString sharedCaptions(const QString& table);

} // namespace core

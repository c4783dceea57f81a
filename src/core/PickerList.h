#pragma once

namespace data {
class ClientDataSet;
}
namespace widgets {
class DataGrid;
}

namespace core {

/// Makes a grid a list kept in place whose every post and delete is written to the database at
/// once: Enter acts as Tab, closing a cell editor with Enter or Tab posts the row, Insert or Down
/// on the last row appends one. A double click stays free for taking a value.
void keepListInPlace(widgets::DataGrid& grid, data::ClientDataSet& set);

/// Appends a row and opens the editor of the grid's first visible column.
void appendInPlace(widgets::DataGrid& grid, data::ClientDataSet& set);

} // namespace core

#pragma once

#include <QString>

class QGridLayout;
class QWidget;

namespace core {
class TFormDataClass;
}

// The browse tools the role and user windows share.
namespace shell {

/// Quick search: the rows whose column chosen in the search list contains the typed text, ordered
/// by that column; an empty text gives every row where the column is not null. The column comes from
/// the grid's own list, the text is a bound value.
void quickSearch(core::TFormDataClass& form, const QString& selectPart, const QString& table);

/// Sort list: every row ordered by the clicked column.
void sortByList(core::TFormDataClass& form, const QString& selectPart, const QString& table);

/// Puts a caption and its control into a two-column edit page.
void addEditRow(QGridLayout* grid, int row, int col, const QString& caption, QWidget* control);

} // namespace shell

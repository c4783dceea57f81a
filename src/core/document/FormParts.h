#pragma once

#include <QString>
#include <initializer_list>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QObject;
class QWidget;

namespace db {
class Connection;
}
namespace data {
class ClientDataSet;
}
namespace widgets {
class DataGrid;
}

/// Pieces every document form builds its pages from, so the documents look and walk alike.
namespace document::formparts {

/// A caption right-aligned beside its box.
QLabel* label(const QString& text, QWidget* parent);
/// A box that shows a value the form fills in; the user cannot type into it or stop on it.
QLineEdit* readOnlyBox(const char* name, int width, QWidget* parent);
/// A page's button; it leaves the focus where the clerk is typing.
QToolButton* toolButton(const char* name, const QString& text, QWidget* parent);
/// A total under its caption, added to `layout` in a cell of its own: the box is right-aligned,
/// shows the widest total (99,999,999.00) whole in the desktop's font, and is read-only and passed
/// by Enter unless `typed`. Returns the cell.
QWidget* totalCell(QBoxLayout* layout, const QString& caption, QLineEdit* box, bool typed = false);
/// Boxes side by side in one cell of a page's grid.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets);
/// A code box with its name beside it in one cell; the name takes the rest of the cell, at least
/// `leastWidth`, so a long name shows whole where the cell has the room.
QWidget* codeAndName(QWidget* parent, QWidget* code, QWidget* name, int leastWidth);
/// A list for a look-up combo, on the form's connection; opened when it first drops down.
/// `labels` ("FIELD=標題;...") head the list's columns wherever it shows: a drop-down, a picker.
data::ClientDataSet* pickList(QObject* owner, db::Connection& connection, const QString& sql,
                              const QString& labels = {});
/// "品號識別" (codeModeBox): which product columns a typed code is matched with; any mode outside 0
/// to 3 starts on all of them.
QComboBox* codeModeCombo(QWidget* parent, int mode);
/// Enter past a line grid's last cell posts the line and opens the next one (a new one at the end)
/// on its first cell, the code unless told.
void enterWalksToNextLine(widgets::DataGrid& grid, data::ClientDataSet& lines,
                          const QString& firstField = QStringLiteral("TEMPPRODID"));
/// The current add/deduct row names nothing and counts nothing: no item, account or remark, no
/// rate and no amount (its sign alone, which a new row starts with, is not something typed).
bool addDeductRowLeftBlank(const data::ClientDataSet& rows);

} // namespace document::formparts

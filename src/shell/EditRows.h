#pragma once

#include <QString>

class QGridLayout;
class QWidget;

namespace shell {

/// Puts a caption and its control into a two-column edit page.
void addEditRow(QGridLayout* grid, int row, int col, const QString& caption, QWidget* control);

} // namespace shell

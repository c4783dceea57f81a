/*
 * Places a right-aligned caption and its control side by side in an edit grid, where col 1 means
 * grid columns 2 and 3.
 */
#include "shell/EditRows.h"

#include <QGridLayout>
#include <QLabel>

namespace shell {

void addEditRow(QGridLayout* grid, int row, int col, const QString& caption, QWidget* control)
{
    auto* label = new QLabel(caption, grid->parentWidget());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, row, col * 2);
    grid->addWidget(control, row, col * 2 + 1);
}

} // namespace shell

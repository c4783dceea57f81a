/*
 * Wires a grid and its data set so that rows are edited directly in the list. Keys and closing
 * editors lead to a post, and each post or delete then runs applyUpdates through the data set's
 * hooks. The hooks hold references, so the grid and the set must outlive them.
 */
#include "core/PickerList.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/DataGrid.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>

namespace core {

void keepListInPlace(widgets::DataGrid& grid, data::ClientDataSet& set)
{
    grid.setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    set.afterPost = [](data::ClientDataSet& s) { s.applyUpdates(); };
    set.afterDelete = [](data::ClientDataSet& s) { s.applyUpdates(); };
    grid.onKeyDown = [&grid, &set](ui::Key& key) {
        const bool lastRow = set.isEmpty() || set.recNo() == set.recordCount();
        // Down during an edit keeps its normal meaning, so an unfinished row is not followed by
        // another.
        if (key.key == Qt::Key_Insert || (key.key == Qt::Key_Down && lastRow && !set.isEditing())) {
            key.swallow();
            appendInPlace(grid, set);
        } else if (key.isEnter()) {
            if (set.isEditing())
                set.post();
            key.replace(Qt::Key_Tab);
        }
    };
    QObject::connect(grid.itemDelegate(), &QAbstractItemDelegate::closeEditor, &grid,
                     ui::guard([&set](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                         // RevertModelCache is the hint for a cancelled editor, as with Escape;
                         // that must not post.
                         if (hint != QAbstractItemDelegate::RevertModelCache && set.isEditing())
                             set.post();
                     }));
}

void appendInPlace(widgets::DataGrid& grid, data::ClientDataSet& set)
{
    set.append();
    grid.setFocus();
    // Takes the column shown first, even after columns were moved; -1 from an empty header becomes
    // 0.
    const int column = grid.horizontalHeader()->logicalIndex(0);
    const QModelIndex cell = grid.model()->index(set.currentIndex(), qMax(0, column));
    if (cell.isValid()) {
        grid.setCurrentIndex(cell);
        static_cast<QAbstractItemView&>(grid).edit(cell);
    }
}

} // namespace core

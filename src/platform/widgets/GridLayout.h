#pragma once

#include <QString>
#include <vector>

namespace widgets {

/// One grid column as its layout remembers it.
struct ColumnLayout {
    QString field;
    QString title;
    int width = 64;
    bool visible = true;
};

/// Where a grid's layout lives: a whole file ("component/FormCustSale_DBGrid1",
/// "CUSTOMER_DBGrid.ini"), or sections of a shared file ("FormSearchProd.ini") named after a prefix.
struct GridLayoutFile {
    QString path;
    QString prefix; ///< empty for a file of its own
};

/// Writes the columns in display order, one ini section per column.
void saveGridLayout(const GridLayoutFile& file, const std::vector<ColumnLayout>& columns);

/// The saved columns in display order; empty when the file is missing or unreadable.
std::vector<ColumnLayout> readGridLayout(const GridLayoutFile& file);

/// Lays the saved columns over the design: saved columns that still exist come first in their
/// saved order with their saved title, width and visibility; stale ones are skipped; columns
/// new since the save follow in design order.
std::vector<ColumnLayout> mergeGridLayout(const std::vector<ColumnLayout>& design,
                                          const std::vector<ColumnLayout>& saved);

/// Forgets the saved layout: deletes the file, or the prefix's sections of a shared file.
void resetGridLayout(const GridLayoutFile& file);

} // namespace widgets

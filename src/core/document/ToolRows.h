#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace data {
class ClientDataSet;
}

namespace document {

/// One row that an outside tool (the handheld terminal, the spreadsheet import) leaves in its
/// exchange packet: a code as typed or scanned, the quantity in the entered unit and, from the
/// spreadsheet, a unit price.
struct ToolRow {
    int row = 0; ///< 1-based, as the clerk counts the rows of the sheet
    QString code;
    double qty = 0;
    std::optional<double> price; ///< only a price above 0 is taken
};

/// The rows of an exchange packet that can become lines, and a message for each one that cannot.
struct ToolRows {
    std::vector<ToolRow> rows;
    QStringList problems;
};

/// Reads TEMPPRODID, P_QTY and, where present, P_PRICE of every row. A blank row is passed over; a
/// row with a quantity or price but no code, or with a quantity or price that is not a number, is
/// left out with a message naming its row. A packet without TEMPPRODID gives no row and one message.
ToolRows readToolRows(data::ClientDataSet& packet);

} // namespace document

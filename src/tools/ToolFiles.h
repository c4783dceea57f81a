#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tools {

/// One row handed to a document: a code as scanned or typed, its quantity and, from a workbook, a
/// unit price.
struct ExchangeRow {
    QString code;
    double qty = 0;
    std::optional<double> price;
};

/// The rows read from a file, or the reasons it is refused, each naming its line.
struct ReadResult {
    std::vector<ExchangeRow> rows;
    QStringList problems;
    bool ok() const { return problems.isEmpty(); }
};

/// Largest quantity one row may carry; more is a scanning or typing slip.
inline constexpr double kMaxQuantity = 999999;
/// Longest product code or barcode.
inline constexpr int kMaxCodeLength = 20;

/// A handheld scanner's export, UTF-8 or Big5: one scan per line, "code,quantity" (tab, semicolon or
/// comma between; a line with a code alone counts one; a comma in a quantity only groups thousands).
/// A first line whose quantity is a word is a heading. A
/// quantity that is no number, not finite, not above 0 or above kMaxQuantity refuses its line, as
/// does a missing or overlong code. Problems read "第3行：...".
ReadResult readScannerCsv(const QString& path);

/// A workbook's rows as cells: code, quantity, price (the price may be empty, the quantity not). A
/// first row whose quantity is a word is a heading; blank rows are passed over. Problems read "第3列：...".
ReadResult readSheetRows(const QList<QStringList>& cells);

/// Writes the exchange file the document forms merge: TEMPPRODID, P_QTY and, with prices, P_PRICE.
/// Throws platform::Error when it cannot be written.
void writeExchangeFile(const QString& path, const std::vector<ExchangeRow>& rows, bool withPrices);

/// A master table that a spreadsheet export writes in full.
struct ExportTable {
    QString program;   ///< "tembrook"
    QString className; ///< "TFormTembrook"
    QString title;     ///< "商品資料"
    QString table;
    QString order;
    QList<QPair<QString, QString>> columns; ///< column, caption
};
const QList<ExportTable>& exportTables();
const ExportTable* exportTableOf(const QString& program);

} // namespace tools

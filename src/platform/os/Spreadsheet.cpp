#include "platform/os/Spreadsheet.h"

#include "platform/Errors.h"

#include <xlsxwriter.h>

namespace os {

QString spreadsheetFileName(const QString& chosen)
{
    QString name = chosen;
    if (name.isEmpty() || name == QLatin1String(".xls"))
        return {};
    if (!name.contains(QLatin1String(".xls"), Qt::CaseInsensitive))
        name += QLatin1String(".xls");
    if (name.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        name += 'x';
    return name;
}

void writeSpreadsheet(const QString& path, const QStringList& header, int rowCount,
                      const std::function<QStringList(int)>& row)
{
    const QByteArray file = path.toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go out in order, so memory stays flat for large exports
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book)
        throw platform::Error(QStringLiteral("Cannot create file ") + path);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    auto writeRow = [sheet](lxw_row_t r, const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c) {
            if (cells[c].isEmpty())
                continue;
            worksheet_write_string(sheet, r, lxw_col_t(c), cells[c].toUtf8().constData(), nullptr);
        }
    };
    writeRow(0, header);
    for (int i = 0; i < rowCount; ++i)
        writeRow(lxw_row_t(i + 1), row(i));
    if (workbook_close(book) != LXW_NO_ERROR)
        throw platform::Error(QStringLiteral("Cannot create file ") + path);
}

} // namespace os

#include "platform/os/Spreadsheet.h"

#include "platform/Errors.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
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

QString xlsxFileName(const QString& chosen)
{
    QString name = chosen;
    if (!name.contains(QLatin1String(".xlsx")))
        name += QLatin1String(".xlsx");
    return name == QLatin1String(".xlsx") ? QString() : name;
}

void writeSpreadsheet(const QString& path, const QStringList& header, int rowCount,
                      const std::function<QStringList(int)>& row)
{
    writeTypedSpreadsheet(path, header, rowCount, [&row](int i) {
        std::vector<SheetCell> cells;
        for (const QString& text : row(i))
            cells.push_back({text, {}});
        return cells;
    });
}

void writeTypedSpreadsheet(const QString& path, const QStringList& header, int rowCount,
                           const std::function<std::vector<SheetCell>(int)>& row)
{
    const QByteArray file = path.toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go out in order, so memory stays flat for large exports
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book)
        throw platform::Error(QStringLiteral("Cannot create file ") + path);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    QHash<QString, lxw_format*> formats;
    auto format = [&](const QString& pattern) -> lxw_format* {
        if (pattern.isEmpty())
            return nullptr;
        lxw_format*& f = formats[pattern];
        if (!f) {
            f = workbook_add_format(book);
            format_set_num_format(f, pattern.toUtf8().constData());
        }
        return f;
    };
    auto writeCell = [&](lxw_row_t r, lxw_col_t c, const SheetCell& cell) -> lxw_error {
        const QVariant& v = cell.value;
        if (v.isNull())
            return LXW_NO_ERROR;
        switch (v.typeId()) {
        case QMetaType::QString:
            if (v.toString().isEmpty())
                return LXW_NO_ERROR;
            return worksheet_write_string(sheet, r, c, v.toString().toUtf8().constData(), format(cell.format));
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return worksheet_write_number(sheet, r, c, v.toDouble(), format(cell.format));
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            const QDateTime at = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
            lxw_datetime dt{at.date().year(), at.date().month(),  at.date().day(),
                            at.time().hour(), at.time().minute(), at.time().second() + at.time().msec() / 1000.0};
            // A date needs a date format, or the spreadsheet shows the day number.
            const QString pattern = !cell.format.isEmpty()     ? cell.format
                                    : at.time() == QTime(0, 0) ? QStringLiteral("yyyy/mm/dd")
                                                               : QStringLiteral("yyyy/mm/dd hh:mm:ss");
            return worksheet_write_datetime(sheet, r, c, &dt, format(pattern));
        }
        default:
            if (v.toString().isEmpty())
                return LXW_NO_ERROR;
            return worksheet_write_string(sheet, r, c, v.toString().toUtf8().constData(), format(cell.format));
        }
    };
    // A value the sheet cannot hold would otherwise leave its cell empty without a word.
    auto put = [&](lxw_row_t r, lxw_col_t c, const SheetCell& cell) {
        const lxw_error result = writeCell(r, c, cell);
        if (result == LXW_NO_ERROR)
            return;
        workbook_close(book);
        QFile::remove(path);
        if (result == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            throw platform::Error(QStringLiteral("第 %1 列第 %2 欄的內容超過試算表一格可容納的 32,767 字，無法匯出。")
                                      .arg(r + 1)
                                      .arg(c + 1));
        if (result == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
            throw platform::Error(
                QStringLiteral("資料超過試算表可容納的 %1 列、%2 欄，無法匯出。").arg(LXW_ROW_MAX).arg(LXW_COL_MAX));
        throw platform::Error(QStringLiteral("Cannot create file ") + path + QStringLiteral(": ") +
                              QString::fromUtf8(lxw_strerror(result)));
    };
    for (int c = 0; c < header.size(); ++c)
        put(0, lxw_col_t(c), {header[c], {}});
    for (int i = 0; i < rowCount; ++i) {
        const std::vector<SheetCell> cells = row(i);
        for (size_t c = 0; c < cells.size(); ++c)
            put(lxw_row_t(i + 1), lxw_col_t(c), cells[c]);
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        throw platform::Error(QStringLiteral("Cannot create file ") + path);
}

} // namespace os

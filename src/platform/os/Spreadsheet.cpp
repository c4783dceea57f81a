/*
 * Writes rows of text or typed cells to an .xlsx file through libxlsxwriter, and reads the first
 * sheet of such a file back from the XML parts in its archive. Both writers share one path: the
 * text writer wraps its row callback into typed cells, and the typed writer asks for the rows one
 * at a time in ascending order. The reader goes from workbook to relationship to sheet part, loads
 * the shared strings, then places each cell by its reference. Failures to write or read leave as
 * platform::Error.
 */
#include "platform/os/Spreadsheet.h"

#include "platform/Errors.h"
#include "platform/os/Archive.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <xlsxwriter.h>

namespace os {

QString spreadsheetFileName(const QString& chosen)
{
    QString name = chosen;
    if (name.isEmpty() || name == QLatin1String(".xls"))
        return {};
    // The order of the two steps matters: "report" first becomes "report.xls" and then
    // "report.xlsx". "a.xlsx" already contains ".xls" and does not end in it, so it passes both
    // unchanged.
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
    // An empty choice has become just ".xlsx" by now, which is how a cancelled dialog is
    // recognised.
    return name == QLatin1String(".xlsx") ? QString() : name;
}

void writeSpreadsheet(const QString& path, const QStringList& header, int rowCount,
                      const std::function<QStringList(int)>& row)
{
    // Capturing row by reference is enough, because the typed writer calls the lambda only before
    // it returns.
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
    // One workbook format per distinct pattern, however many cells use it. The workbook owns the
    // formats and frees them on close; a null format means the default.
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
    // Returns the library's result instead of throwing, so that put() can close the workbook and
    // remove the file first.
    auto writeCell = [&](lxw_row_t r, lxw_col_t c, const SheetCell& cell) -> lxw_error {
        const QVariant& v = cell.value;
        if (v.isNull())
            return LXW_NO_ERROR;
        switch (v.typeId()) {
        case QMetaType::QString:
            // A variant holding an empty string is not itself null, so empty text has to be caught
            // here.
            if (v.toString().isEmpty())
                return LXW_NO_ERROR;
            return worksheet_write_string(sheet, r, c, v.toString().toUtf8().constData(), format(cell.format));
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            // Sheet numbers are doubles, so integers are exact only up to 2^53.
            return worksheet_write_number(sheet, r, c, v.toDouble(), format(cell.format));
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            // A plain date becomes midnight of that day, which also selects the pattern without a
            // time below.
            const QDateTime at = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
            lxw_datetime dt{at.date().year(), at.date().month(),  at.date().day(),
                            at.time().hour(), at.time().minute(), at.time().second() + at.time().msec() / 1000.0};
            // A date needs a date format, or the spreadsheet shows the day number.
            const QString pattern = !cell.format.isEmpty()     ? cell.format
                                    : at.time() == QTime(0, 0) ? QStringLiteral("yyyy/mm/dd")
                                                               : QStringLiteral("yyyy/mm/dd hh:mm:ss");
            return worksheet_write_datetime(sheet, r, c, &dt, format(pattern));
        }
        // Other types go out as their QVariant text, a bool as "true" or "false"; a type without a
        // text form leaves the cell empty.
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
        // Closing frees the workbook and still writes the file, so the removal must come after it
        // or a partial export would stay on disk.
        workbook_close(book);
        QFile::remove(path);
        // The library counts rows and columns from 0 and the message from 1, so the header is row
        // 1 and the first data row is row 2.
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
    // The header must go first: in constant-memory mode a row is flushed once a later one is
    // begun, and cannot be written afterwards.
    for (int c = 0; c < header.size(); ++c)
        put(0, lxw_col_t(c), {header[c], {}});
    for (int i = 0; i < rowCount; ++i) {
        const std::vector<SheetCell> cells = row(i);
        for (size_t c = 0; c < cells.size(); ++c)
            put(lxw_row_t(i + 1), lxw_col_t(c), cells[c]);
    }
    // The archive is put together only on close, so a full disk or an unwritable path can first
    // show up here.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw platform::Error(QStringLiteral("Cannot create file ") + path);
}

} // namespace os

// ---- reading

namespace os {

namespace {

/// "BC12" -> column 54 (0-based); -1 when the reference has no letters.
int columnOf(QStringView ref)
{
    // Base 26 with A as 1: "BC" gives 2 * 26 + 3 = 55, less 1 is 54. More than three letters give
    // -1, which also keeps the sum from overflowing; "ZZZ" gives 18277, which the reader's column
    // limit catches.
    int col = 0;
    int letters = 0;
    for (const QChar c : ref) {
        if (c < 'A' || c > 'Z')
            break;
        col = col * 26 + (c.unicode() - 'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters ? col - 1 : -1;
}

/// The text of the <t> elements inside the current element (rich text has several runs).
QString runsText(QXmlStreamReader& xml)
{
    QString text;
    // Taken before reading on, since name() changes with each token. The reader must stand on the
    // start of the enclosing element and is left on its end.
    const QString endName = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("t"))
            text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (xml.isEndElement() && xml.name() == endName)
            break;
    }
    return text;
}

// Returns the target of the relationship with this id, or "" when none has it, as with an empty
// part.
QString relTarget(const QByteArray& rels, const QString& id)
{
    QXmlStreamReader xml(rels);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship") &&
            xml.attributes().value(QLatin1String("Id")) == id)
            return xml.attributes().value(QLatin1String("Target")).toString();
    }
    return {};
}

} // namespace

QList<QStringList> readSpreadsheet(const QString& path)
{
    // Builds the error and leaves the throw to the caller, so each exit stays visible as a throw.
    const auto fail = [&](const QString& why) {
        return platform::Error(QStringLiteral("無法讀取活頁簿 %1：%2").arg(path, why));
    };
    QHash<QString, QByteArray> parts;
    try {
        parts =
            readArchiveMembers(path, {QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/_rels/workbook.xml.rels"),
                                      QStringLiteral("xl/sharedStrings.xml")});
    } catch (const platform::Error&) {
        throw fail(QStringLiteral("不是 .xlsx 檔"));
    }
    // Another kind of archive may open without trouble but has no workbook part.
    if (!parts.contains(QStringLiteral("xl/workbook.xml")))
        throw fail(QStringLiteral("不是 .xlsx 檔"));

    // The first sheet of the workbook, wherever its part lies.
    QString sheetId;
    {
        QXmlStreamReader xml(parts.value(QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd() && sheetId.isEmpty()) {
            xml.readNext();
            // name() is the local name without its prefix, so this takes "r:id" and passes over
            // "sheetId".
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == QLatin1String("id"))
                        sheetId = a.value().toString();
        }
    }
    QString target = relTarget(parts.value(QStringLiteral("xl/_rels/workbook.xml.rels")), sheetId);
    if (target.isEmpty())
        target = QStringLiteral("worksheets/sheet1.xml");
    // A target is either absolute in the archive or relative to xl/: "/xl/worksheets/sheet1.xml"
    // and "worksheets/sheet1.xml" both become "xl/worksheets/sheet1.xml".
    target = target.startsWith('/') ? target.mid(1) : QStringLiteral("xl/") + target;
    if (target.contains(QLatin1String("..")))
        throw fail(QStringLiteral("工作表位置不正確"));
    const QByteArray sheet = readArchiveMembers(path, {target}).value(target);
    if (sheet.isEmpty())
        throw fail(QStringLiteral("沒有工作表"));

    // Cells refer to these strings by position, so an empty entry must be added too or the later
    // ones would shift.
    QStringList shared;
    {
        QXmlStreamReader xml(parts.value(QStringLiteral("xl/sharedStrings.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                shared << runsText(xml);
        }
    }

    QList<QStringList> rows;
    QXmlStreamReader xml(sheet);
    int rowNo = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("row")) {
            const int r = xml.attributes().value(QLatin1String("r")).toInt();
            // Row numbers count from 1. A row without a number follows the one before it: after
            // row 3 comes row 4.
            rowNo = r > 0 ? r : rowNo + 1;
            // Checked before the list grows, because the next loop adds an entry for every skipped
            // row.
            if (rowNo > 1000000)
                throw fail(QStringLiteral("列數過多"));
            while (rows.size() < rowNo)
                rows.append(QStringList());
        } else if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            const QString type = xml.attributes().value(QLatin1String("t")).toString();
            int col = columnOf(xml.attributes().value(QLatin1String("r")));
            QStringList& row = rows[rowNo > 0 ? rowNo - 1 : 0];
            // A cell without a usable reference goes right after the last one in its row.
            if (col < 0)
                col = int(row.size());
            // Column 16383 is "XFD", the last one a sheet can have; the check comes before the row
            // is padded to that width.
            if (col > 16383)
                throw fail(QStringLiteral("欄位過多"));
            QString value;
            if (type == QLatin1String("inlineStr")) {
                value = runsText(xml);
            } else {
                // Reads on to the end of the cell, passing over a formula and taking its stored
                // result; without a value element the cell stays "".
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isStartElement() && xml.name() == QLatin1String("v"))
                        value = xml.readElementText();
                    else if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                        break;
                }
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int i = value.toInt(&ok);
                    // An index that is no number or lies outside the list gives an empty cell, not
                    // an error.
                    value = ok && i >= 0 && i < shared.size() ? shared[i] : QString();
                }
            }
            while (row.size() <= col)
                row.append(QString());
            row[col] = value;
        }
    }
    // A parse error also ends the loop above, so without this check a cut-off sheet would pass as
    // a shorter one.
    if (xml.hasError())
        throw fail(xml.errorString());
    return rows;
}

} // namespace os

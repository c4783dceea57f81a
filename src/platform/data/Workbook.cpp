/*
 * Writes the rows of a data packet to a spreadsheet, one sheet row for each packet row. Whether a
 * column stays text is settled per column before writing starts; a callback then builds the cells
 * of the row asked for, each holding a double, a date-time or a text. plainText makes the text for
 * whatever gets no typed cell, NULL included.
 */
#include "platform/data/Workbook.h"

#include "platform/os/Spreadsheet.h"

#include <QDateTime>

namespace data {

namespace {

QString plainText(const QVariant& value)
{
    // Tested before the type, because a null variant can still carry one: a null Bool would
    // otherwise read as False.
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        // Midnight is taken to mean a date without a time, so only the day is written.
        return at.toString(at.time() == QTime(0, 0) ? QStringLiteral("yyyy/MM/dd")
                                                    : QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen digits hide binary rounding: 0.1 + 0.2 gives 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace

bool keptAsText(const FieldDef& field)
{
    static const QStringList audit{"chg_datetime", "chg_user", "chg_host", "cr_datetime", "cr_user", "cr_host", "wuid"};
    return field.kind == FieldKind::WideString || audit.contains(field.name.toLower());
}

void writeWorkbook(const QString& path, const DataPacket& rows, const QList<WorkbookColumn>& columns)
{
    QStringList header;
    std::vector<bool> asText;
    for (const WorkbookColumn& c : columns) {
        header << c.label;
        asText.push_back(keptAsText(rows.fields()[c.field]));
    }
    // The callback refers to locals of this function, so it may run only until this function
    // returns.
    os::writeTypedSpreadsheet(path, header, rows.rowCount(), [&](int r) {
        std::vector<os::SheetCell> cells;
        cells.reserve(size_t(columns.size()));
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const int f = columns[i].field;
            const QVariant v = rows.value(r, f);
            const FieldKind kind = rows.fields()[f].kind;
            // NULL fails this test and the next, and ends as an empty text cell, not as 0.
            if (!asText[size_t(i)] && !v.isNull() &&
                (kind == FieldKind::Integer || kind == FieldKind::LargeInt || kind == FieldKind::Float)) {
                cells.push_back({v.toDouble(), {}});
                continue;
            }
            if (!asText[size_t(i)] && !v.isNull() && kind == FieldKind::DateTime) {
                cells.push_back({v.toDateTime(), {}});
                continue;
            }
            // A text cell of the sheet is text already: the reader sees the value as the screen shows
            // it, line breaks and leading zeros kept, with no marker before it.
            cells.push_back({plainText(v), {}});
        }
        return cells;
    });
}

} // namespace data

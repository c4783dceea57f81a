/*
 * Turns the rows of an exchange packet into typed rows or messages. readToolRows looks the fields
 * up once and then walks the packet, while numberOf decides for quantity and price what reads as 0
 * and what is refused. A row yields at most one message, because its first problem ends its
 * handling.
 */
#include "core/document/ToolRows.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MasterDetail.h"
#include "platform/text/NumberText.h"

#include <cmath>

namespace document {

namespace {

/// A number cell: empty is 0; nullopt when the text is no number, or the number is not finite (a
/// NaN quantity merged into a line would stay in the store's quantity for good).
std::optional<double> numberOf(const data::Field* f)
{
    // A packet without a P_QTY or P_PRICE column arrives here as a null pointer and reads as 0.
    if (!f || f->isNull())
        return 0.0;
    double value = 0;
    if (!f->isText()) {
        value = f->asFloat();
    } else {
        const QString text = f->asString().trimmed();
        if (text.isEmpty())
            return 0.0;
        if (!platform::tryStrToFloat(text, value))
            return std::nullopt;
    }
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

ToolRows readToolRows(data::ClientDataSet& packet)
{
    ToolRows result;
    const data::Field* code = packet.findField(QStringLiteral("TEMPPRODID"));
    if (!code) {
        result.problems << QStringLiteral("轉入檔沒有品號條碼欄位(TEMPPRODID)..!");
        return result;
    }
    const data::Field* qty = packet.findField(QStringLiteral("P_QTY"));
    const data::Field* price = packet.findField(QStringLiteral("P_PRICE"));
    int row = 0;
    data::forEachRow(packet, [&] {
        // Counted before the checks, so blank and refused rows still keep the numbers in step with
        // the sheet.
        ++row;
        const QString c = code->asString().trimmed();
        const QString qtyText = qty ? qty->asString().trimmed() : QString();
        const QString priceText = price ? price->asString().trimmed() : QString();
        const QString where = QStringLiteral("第%1列").arg(row);
        if (c.isEmpty()) {
            if (!qtyText.isEmpty() || !priceText.isEmpty())
                result.problems << where + QStringLiteral("沒有品號條碼");
            return;
        }
        const std::optional<double> q = numberOf(qty);
        if (!q) {
            // Both values go into one arg call, so a "%2" inside the code is not taken for the
            // second placeholder.
            result.problems << where + QStringLiteral("[%1]數量[%2]不是數值").arg(c, qtyText);
            return;
        }
        const std::optional<double> p = numberOf(price);
        if (!p) {
            result.problems << where + QStringLiteral("[%1]單價[%2]不是數值").arg(c, priceText);
            return;
        }
        ToolRow r{row, c, *q, std::nullopt};
        // A missing, empty, zero or negative price leaves the row without one.
        if (*p > 0)
            r.price = *p;
        result.rows.push_back(r);
    });
    return result;
}

} // namespace document

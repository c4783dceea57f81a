// The exchange packet an outside tool leaves: which rows become lines and what the clerk is told
// of the others.
#include "core/document/ToolRows.h"
#include "platform/data/ClientDataSet.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

struct Cell {
    const char* code;
    const char* qty;
    const char* price;
};

/// A packet as the spreadsheet tool writes it when it keeps the cells as text.
void fill(data::ClientDataSet& packet, std::initializer_list<Cell> cells)
{
    packet.addField("TEMPPRODID", data::FieldKind::String, 20);
    packet.addField("P_QTY", data::FieldKind::String, 20);
    packet.addField("P_PRICE", data::FieldKind::String, 20);
    packet.createDataSet();
    for (const Cell& c : cells) {
        packet.append();
        packet.fieldByName("TEMPPRODID")->setAsString(QString::fromUtf8(c.code));
        packet.fieldByName("P_QTY")->setAsString(QString::fromUtf8(c.qty));
        packet.fieldByName("P_PRICE")->setAsString(QString::fromUtf8(c.price));
        packet.post();
    }
}

QString shown(const document::ToolRows& r)
{
    QStringList rows;
    for (const document::ToolRow& row : r.rows)
        rows << QStringLiteral("%1:%2×%3@%4")
                    .arg(row.row)
                    .arg(row.code)
                    .arg(row.qty)
                    .arg(row.price ? QString::number(*row.price) : QStringLiteral("-"));
    return rows.join(QLatin1Char(' '));
}

TEST(ToolRows, GoodRowsBecomeLinesAndBadRowsAreNamed)
{
    data::ClientDataSet packet;
    fill(packet, {
                     {"P1", "3", "12.5"},
                     {"", "", ""},      // a blank row of the sheet
                     {" P2 ", "", "0"}, // no quantity is 0; price 0 keeps the chain's price
                     {"", "4", ""},     // a quantity without a code
                     {"P3", "三", ""},
                     {"P4", "2", "abc"},
                     {"P5", "-1", "-5"}, // a negative price is no price
                 });
    const document::ToolRows r = document::readToolRows(packet);
    EXPECT_EQ(shown(r), "1:P1×3@12.5 3:P2×0@- 7:P5×-1@-");
    EXPECT_EQ(r.problems,
              QStringList({"第4列沒有品號條碼", "第5列[P3]數量[三]不是數值", "第6列[P4]單價[abc]不是數值"}));
}

TEST(ToolRows, TypedColumnsAndAMissingCodeColumn)
{
    data::ClientDataSet scans; // the handheld tool: typed columns, no price
    scans.addField("TEMPPRODID", data::FieldKind::String, 20);
    scans.addField("P_QTY", data::FieldKind::Float);
    scans.createDataSet();
    scans.append();
    scans.fieldByName("TEMPPRODID")->setAsString("P1");
    scans.post();
    // A quantity that is no finite number would stay in the store's quantity for good. A field refuses
    // one typed or set; a file read in brings it as stored, past that check.
    for (const double odd : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        scans.append();
        scans.fieldByName("TEMPPRODID")->setAsString("P2");
        scans.post();
        scans.takeStoredValues({{scans.fieldByName("P_QTY"), odd}});
    }
    const document::ToolRows typed = document::readToolRows(scans);
    EXPECT_EQ(shown(typed), "1:P1×0@-");
    ASSERT_EQ(typed.problems.size(), 2);
    EXPECT_TRUE(typed.problems.at(0).startsWith(QStringLiteral("第2列[P2]數量")));
    EXPECT_TRUE(typed.problems.at(1).startsWith(QStringLiteral("第3列[P2]數量")));

    data::ClientDataSet wrong;
    wrong.addField("CODE", data::FieldKind::String, 20);
    wrong.createDataSet();
    const document::ToolRows r = document::readToolRows(wrong);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.problems, QStringList{"轉入檔沒有品號條碼欄位(TEMPPRODID)..!"});
}

} // namespace

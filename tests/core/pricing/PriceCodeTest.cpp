// The sale price read through the code table must equal the price read from the tables
// themselves, whatever was written before: the table is kept by triggers alone.
#include "core/HostInfo.h"
#include "core/pricing/PriceLookup.h"
#include "core/upgrade/Upgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>

namespace {

// A few codes shared by every code column, so that codes meet: one product's code is another's
// barcode, a pack's barcode is a product's code, one code carries a trailing blank.
const char* const kCodes[] = {"A1", "A2", "A3", "A4", "B1", "B1 ", "K1", "Z9", ""};
// Year, month and day have fixed widths, so the texts sort as dates do. A promotion that step()
// starts on 2024/12/31 ends before it begins, as its end is always 2024/10/31.
const char* const kDates[] = {"2024/01/01", "2024/03/15", "2024/06/30", "2024/09/01", "2024/12/31"};

// Makes random writes from a seed. Each choice is a draw from m_rnd, so adding, removing or
// reordering a draw changes the whole series that follows for a seed.
class Writer {
  public:
    Writer(db::Connection& c, quint32 seed) : m_c(c), m_rnd(seed) {}

    QVariant code(bool nullable = true)
    {
        // The upper bound is exclusive. With nine codes a nullable draw gives 0 to 9, where 9
        // stands for null; otherwise it gives 0 to 8. The empty text can come up in both cases.
        const int n = int(m_rnd.bounded(int(std::size(kCodes)) + (nullable ? 1 : 0)));
        return n < int(std::size(kCodes)) ? QVariant(QString::fromLatin1(kCodes[n])) : QVariant();
    }
    QVariant date()
    {
        // Five dates and one draw more, so null comes up one time in six.
        const int n = int(m_rnd.bounded(int(std::size(kDates)) + 1));
        return n < int(std::size(kDates)) ? QVariant(QString::fromLatin1(kDates[n])) : QVariant();
    }
    // Null one time in five, otherwise a whole number from 0 to 199. Zero and null are both
    // possible, and have to stay different prices.
    QVariant price() { return m_rnd.bounded(5) == 0 ? QVariant() : QVariant(double(m_rnd.bounded(200))); }
    QVariant pick(std::initializer_list<const char*> values)
    {
        // One draw beyond the list gives null, so a caller never names null among its values.
        const int n = int(m_rnd.bounded(int(values.size()) + 1));
        return n < int(values.size()) ? QVariant(QString::fromLatin1(values.begin()[n])) : QVariant();
    }
    // A product code not in use, or nothing when all are.
    QVariant freeProductId()
    {
        // Only one code is drawn, so nothing comes back when that one is taken, even if others are
        // free. The empty code is refused by the trim; 'B1 ' passes it, but SQL compares it equal
        // to 'B1', so the two cannot both become products.
        QVariant id = code(false);
        if (id.toString().trimmed().isEmpty() ||
            m_c.scalar(QStringLiteral("SELECT 1 FROM PRODUCT WHERE PROD_ID = ?"), {id}).isValid())
            return {};
        return id;
    }
    QVariant someProductId()
    {
        // bounded() needs a bound above zero, hence the 1 for an empty table. The query then finds
        // no row and the result is an invalid value, which as a parameter matches no product.
        return m_c.scalar(QStringLiteral("SELECT FIRST 1 SKIP ? PROD_ID FROM PRODUCT"),
                          {int(m_rnd.bounded(std::max(1, count("PRODUCT"))))});
    }
    int count(const char* table)
    {
        // A table's name cannot be a parameter and is pasted into the statement, so callers pass
        // literals only.
        return m_c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    }
    // A random row of a table, by its key column.
    QVariant someKey(const char* table, const char* key)
    {
        // The two names are filled in by number, so %2, the key column, may stand before %1, the
        // table. An empty table gives no key, as in someProductId.
        return m_c.scalar(
            QStringLiteral("SELECT FIRST 1 SKIP ? %2 FROM %1").arg(QLatin1String(table), QLatin1String(key)),
            {int(m_rnd.bounded(std::max(1, count(table))))});
    }

    // One random write to one of the tables a sale price reads.
    QString step()
    {
        // Seventeen kinds, 0 to 16. Cases 0 and 1 share a body, as do 11 and 12, so new products
        // and purchases come twice as often as the rest; default is reached by 16 alone.
        const int kind = int(m_rnd.bounded(17));
        // The number goes up on every step, used or not: the first bill is D00001. A new Writer
        // counts from 1 again, so rows of several seeds in one database can share a bill, and a
        // write by MASTERBILLID can touch them all.
        const QString bill = QStringLiteral("D%1").arg(++m_bills, 5, 10, QLatin1Char('0'));
        switch (kind) {
        case 0:
        case 1:
            // When no free code was drawn the step writes nothing and returns an empty text, which
            // keeps it out of the list of steps a failure prints.
            if (const QVariant id = freeProductId(); id.isValid()) {
                // PROD_ID2 and PROD_BARCODE are drawn from the same few codes as PROD_ID, so one
                // code often leads to several products. The elements in braces are evaluated from
                // left to right, which keeps the order of the draws fixed.
                m_c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_ID2, PROD_BARCODE, PROD_NAME, SALE_PRICE,"
                                        " PD_CLASSID, MS_YN) VALUES (?, ?, ?, '品名', ?, ?, ?)"),
                         {id, code(), code(), price(), pick({"C1", "C2", "C1 "}), pick({"Y", "N"})});
                // One new product in four gets no cost row, so a missing PRODUCT2 row is part of
                // the series.
                if (m_rnd.bounded(4))
                    m_c.exec(QStringLiteral(
                                 "INSERT INTO PRODUCT2 (PROD_ID, STD_COST, NOW_QTY, PUT_ID) VALUES (?, ?, ?, 'S1')"),
                             {id, price(), price()});
                return QStringLiteral("new product ") + id.toString();
            }
            return {};
        case 2: {
            // Columns that decide a price stand together with columns that only appear on the
            // line, as the code table holds both and has to follow a change in either.
            static const char* const columns[] = {"PROD_ID2",   "PROD_BARCODE", "SALE_PRICE", "PD_CLASSID",
                                                  "MS_YN",      "UNIT_ID",      "PROD_NAME",  "TAX_KIND",
                                                  "PROD_SCALE", "STK_QTY_YN",   "PD_ITEMID"};
            // A QByteArray, so that the comparisons below look at the characters; on a const char*
            // they would compare addresses.
            const QByteArray column = columns[m_rnd.bounded(int(std::size(columns)))];
            // Codes go to PROD_ID2 and PROD_BARCODE. The free texts in the last choice include a
            // trailing blank, the empty text and '2:𠀀-', which imitates the length, colon and dash
            // of the packed line texts.
            const QVariant value = column == "SALE_PRICE"                        ? price()
                                   : column == "PD_CLASSID"                      ? pick({"C1", "C2"})
                                   : column == "MS_YN" || column == "STK_QTY_YN" ? pick({"Y", "N"})
                                   : column == "TAX_KIND"                        ? pick({"1", "2"})
                                   : column.startsWith("PROD_ID") || column == "PROD_BARCODE"
                                       ? code()
                                       : pick({"N1", "N1 ", "N2", "", "2:𠀀-"});
            m_c.exec(QStringLiteral("UPDATE PRODUCT SET %1 = ? WHERE PROD_ID = ?").arg(QLatin1String(column)),
                     {value, someProductId()});
            return QStringLiteral("product's ") + QLatin1String(column);
        }
        case 3:
            if (const QVariant id = freeProductId(); id.isValid()) {
                // A product's code changes, and its cost row with it, as the product form does.
                const QVariant old = someProductId();
                // freeProductId has made sure that the new code is not taken. The two updates are
                // separate statements, so after the first one the product stands for a moment
                // without its cost row.
                m_c.exec(QStringLiteral("UPDATE PRODUCT SET PROD_ID = ? WHERE PROD_ID = ?"), {id, old});
                m_c.exec(QStringLiteral("UPDATE PRODUCT2 SET PROD_ID = ? WHERE PROD_ID = ?"), {id, old});
                return QStringLiteral("product renamed");
            }
            return {};
        case 4: {
            const QVariant id = someProductId();
            m_c.exec(QStringLiteral("DELETE FROM PRODUCT WHERE PROD_ID = ?"), {id});
            // Half the time the cost row stays behind without its product, and a later product
            // with the same code can meet it.
            if (m_rnd.bounded(2))
                m_c.exec(QStringLiteral("DELETE FROM PRODUCT2 WHERE PROD_ID = ?"), {id});
            return QStringLiteral("product deleted");
        }
        case 5:
            // PUT_ID is a text on the sale line and the other two are figures, so a place change
            // and a stock change are tried apart.
            if (m_rnd.bounded(3) == 0) {
                m_c.exec(QStringLiteral("UPDATE PRODUCT2 SET PUT_ID = ? WHERE PROD_ID = ?"),
                         {pick({"S1", "S1 ", "S2"}), someProductId()});
                return QStringLiteral("product's PUT_ID");
            }
            // NOW_QTY may have been written as null, and null plus a number stays null; COALESCE
            // counts it from 0.
            m_c.exec(QStringLiteral("UPDATE PRODUCT2 SET STD_COST = ?, NOW_QTY = COALESCE(NOW_QTY, 0) + ?"
                                    " WHERE PROD_ID = ?"),
                     {price(), double(m_rnd.bounded(10)), someProductId()});
            return QStringLiteral("stock figures");
        case 6:
            // Three packs in four belong to a product that exists. The others get any code,
            // perhaps one without a product, the empty text or null. The barcode may be empty or
            // already in use by another pack.
            m_c.exec(QStringLiteral("INSERT INTO PROD_PACK (PACK_BARCODE, PROD_ID, PACK_UNITNAME, PACK_RATE,"
                                    " PACK_SALEPRICE) VALUES (?, ?, '箱', 6, ?)"),
                     {code(false), m_rnd.bounded(4) ? someProductId() : code(), price()});
            return QStringLiteral("new pack");
        case 7:
            if (m_rnd.bounded(2)) {
                // '-' and '9:' are texts that look like the packing's own signs: a null mark, and
                // a length with nothing behind it.
                m_c.exec(
                    QStringLiteral("UPDATE PROD_PACK SET PACK_UNITNAME = ?, PACK_RATE = ?, PACK_REMARK = ?,"
                                   " PACK_INPRICE = ? WHERE PACK_BARCODE = ?"),
                    {pick({"U1", "U1 ", "U2", ""}), price(), pick({"R1", "R1 ", "-", "9:"}), price(), code(false)});
                return QStringLiteral("pack's line columns");
            }
            // The pack moves to another product along with its new price, so its line has to take
            // on that product's columns.
            m_c.exec(QStringLiteral("UPDATE PROD_PACK SET PACK_SALEPRICE = ?, PROD_ID = ? WHERE PACK_BARCODE = ?"),
                     {price(), someProductId(), code(false)});
            return QStringLiteral("pack changed");
        case 8:
            m_c.exec(QStringLiteral("DELETE FROM PROD_PACK WHERE PACK_BARCODE = ?"), {code(false)});
            return QStringLiteral("pack deleted");
        case 9: {
            const QVariant id = someProductId();
            const int level = int(m_rnd.bounded(8));
            // The insert runs only when the update's result is zero, so a product keeps one row
            // for each level from 0 to 7.
            if (!m_c.exec(QStringLiteral("UPDATE PROD_PRICE SET DEFINE_PRICE = ? WHERE PROD_ID = ? AND PRICE_NO = ?"),
                          {price(), id, level}))
                m_c.exec(QStringLiteral("INSERT INTO PROD_PRICE (PROD_ID, PRICE_NO, DEFINE_PRICE) VALUES (?, ?, ?)"),
                         {id, level, price()});
            return QStringLiteral("level price");
        }
        case 10:
            // The level is drawn without a look at what is there, so often there is nothing to
            // delete.
            m_c.exec(QStringLiteral("DELETE FROM PROD_PRICE WHERE PROD_ID = ? AND PRICE_NO = ?"),
                     {someProductId(), int(m_rnd.bounded(8))});
            return QStringLiteral("level price deleted");
        case 11:
        case 12:
            // One purchase in five takes any code instead of an existing product. Date and price
            // may be null, and the quantity runs from 0 to 3, zero included.
            m_c.exec(QStringLiteral("INSERT INTO PURCHASE_DETAIL (MASTERBILLID, PROD_ID, BILL_DATE, V_PRICE, PACK_QTY)"
                                    " VALUES (?, ?, ?, ?, ?)"),
                     {bill, m_rnd.bounded(5) ? someProductId() : code(), date(), price(), double(m_rnd.bounded(4))});
            return QStringLiteral("purchase");
        case 13:
            // An insert only adds a purchase; these take one away or move it to another date, or
            // to none, so a result based on it has to be worked out again.
            if (m_rnd.bounded(2))
                m_c.exec(QStringLiteral("DELETE FROM PURCHASE_DETAIL WHERE MASTERBILLID = ?"),
                         {someKey("PURCHASE_DETAIL", "MASTERBILLID")});
            else
                m_c.exec(QStringLiteral("UPDATE PURCHASE_DETAIL SET BILL_DATE = ? WHERE MASTERBILLID = ?"),
                         {date(), someKey("PURCHASE_DETAIL", "MASTERBILLID")});
            return QStringLiteral("purchase deleted or re-dated");
        case 14:
            // The range is fixed: of the days the price test asks for, only 2024/06/30 lies
            // between 2024/03/01 and 2024/08/31. The customer or the price may be null.
            m_c.exec(QStringLiteral("INSERT INTO CUSTQUOTE_DETAIL (MASTERBILLID, CUST_CORP_ID, TEMPPRODID, INI_DATE,"
                                    " END_DATE, B_PRICE, U_DIS) VALUES (?, ?, ?, '2024/03/01', '2024/08/31', ?, 95)"),
                     {bill, pick({"C1", "C2"}), code(false), price()});
            // The quotation removed is any of them, perhaps the one just added. The code's mark
            // may then outlast its last quotation.
            if (m_rnd.bounded(3) == 0)
                m_c.exec(QStringLiteral("DELETE FROM CUSTQUOTE_DETAIL WHERE MASTERBILLID = ?"),
                         {someKey("CUSTQUOTE_DETAIL", "MASTERBILLID")});
            return QStringLiteral("quotation");
        case 15:
            // The start is drawn and may be null or later than the end, which leaves a promotion
            // that covers no day.
            m_c.exec(QStringLiteral("INSERT INTO PSALE_DETAIL (MASTERBILLID, TEMPPRODID, INI_DATE, END_DATE,"
                                    " PSALE_PRICE, U_DIS) VALUES (?, ?, ?, '2024/10/31', ?, 90)"),
                     {bill, code(false), date(), price()});
            // The promotion moves to another code, which then needs a mark although no row was
            // inserted for it.
            if (m_rnd.bounded(3) == 0)
                m_c.exec(QStringLiteral("UPDATE PSALE_DETAIL SET TEMPPRODID = ? WHERE MASTERBILLID = ?"),
                         {code(false), someKey("PSALE_DETAIL", "MASTERBILLID")});
            return QStringLiteral("promotion");
        default:
            // A customer's code with a trailing blank is the same customer.
            m_c.exec(QStringLiteral("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, CUST_CORP_ID, TEMPPRODID, B_PRICE,"
                                    " U_DIS) VALUES (?, ?, ?, ?, 98)"),
                     {bill, pick({"C1", "C2", "C1 "}), code(false), price()});
            // A sale that passes to another customer must count as that customer's purchase of the
            // code, though it was saved under someone else.
            if (m_rnd.bounded(4) == 0) {
                m_c.exec(QStringLiteral("UPDATE CUSTSALE_DETAIL SET CUST_CORP_ID = ? WHERE MASTERBILLID = ?"),
                         {pick({"C1", "C2"}), someKey("CUSTSALE_DETAIL", "MASTERBILLID")});
                return QStringLiteral("sale, another's customer changed");
            }
            return QStringLiteral("sale");
        }
    }

  private:
    // Only a reference: the connection belongs to the test and must outlive the Writer.
    db::Connection& m_c;
    QRandomGenerator m_rnd;
    int m_bills = 0;
};

// Every row of the code table, its code without trailing blanks: the code is the key, and two
// spellings of it are the same code. The marks of codes quoted or promoted and the bits of the
// customers a code was sold to are set but never cleared by a write, so they go apart: `marks`
// gets the codes' marks and bits.
std::string codeRows(db::Connection& c, std::set<std::string>* marks = nullptr)
{
    // With all columns selected, a column added to the table later joins the comparison by itself.
    // CODE has to stay the first one, as it is read by position 0 and the loop starts at 1. The
    // order by code lets two readings be compared as one text.
    db::Query q(c, QStringLiteral("SELECT * FROM PRICE_CODE ORDER BY CODE"));
    q.open();
    std::string out;
    while (q.next()) {
        const std::string code = q.asString(0).trimmed().toStdString();
        out += code;
        for (int i = 1; i < q.columnCount(); ++i) {
            const std::string name = q.columns()[size_t(i)].name.toStdString();
            // A null is written as a word, so that a column changing between null and the empty
            // text counts as a difference.
            const std::string value = q.isNull(i) ? std::string("null") : q.asString(i).toStdString();
            // It uses marks without a check, so both callers below test the pointer first.
            const auto mark = [&](const std::string& what) {
                std::string m = code;
                m += ' ';
                m += what;
                marks->insert(std::move(m));
            };
            // A mark is left out of the row's text even when the caller gave no set, so a leftover
            // mark never makes two readings differ.
            if (name == "QUOTE_YN" || name == "PROMO_YN") {
                if (marks && value == "Y")
                    mark(name);
                continue;
            }
            if (name == "SOLD_TO") {
                // The shift binds tighter than the &, so this tests one bit at a time. A value of
                // 5 under code A1 adds 'A1 sold to 0' and 'A1 sold to 2'.
                for (int bit = 0; marks && bit < 64; ++bit)
                    if (q.asInt64(i) >> bit & 1)
                        mark("sold to " + std::to_string(bit));
                continue;
            }
            out += '|';
            out += value;
        }
        out += '\n';
    }
    return out;
}

// The rows as they would be made from scratch now; nothing of it is kept.
std::string rebuiltRows(db::Connection& c, std::set<std::string>& marks)
{
    // It starts and rolls back a transaction of its own, so it is called with none open on this
    // connection. The rollback puts back the rows that the triggers had made, and the next step is
    // tested on those.
    c.startTransaction();
    c.exec(QStringLiteral("DELETE FROM PRICE_CODE"));
    // Only these codes are made again, so a test that compares with this may write no others: a
    // row for any other code would count as a difference. 'B1' and 'B1 ' are the same key, so the
    // procedure also runs twice for one code.
    for (const char* code : kCodes)
        c.exec(QStringLiteral("EXECUTE PROCEDURE PRICE_CODE_SET(?)"), {QString::fromLatin1(code)});
    std::string rows = codeRows(c, &marks);
    c.rollback();
    return rows;
}

// The price comes first, then the columns in their order. The word null keeps a null column apart
// from an empty one, which toString() alone would not.
std::string show(const pricing::SaleLine& line)
{
    std::string out = pricing::toPacket(line.price).toStdString();
    for (const QVariant& v : line.product)
        out += '|' + (v.isNull() ? std::string("null") : v.toString().toStdString());
    return out;
}

// Each row's packed line texts read back as its own text columns, so that a line is read from the
// code table and not from the tables behind it.
void expectPackedTexts(db::Connection& c, const std::string& after)
{
    // The checks below go by position: the thirteen texts of kTexts are columns 2 to 14, MS_YN is
    // 15, PD_CLASSID 16, PACK_RATE 17 and PACK_INPRICE 18. This list and kTexts must change
    // together.
    db::Query q(c, QStringLiteral("SELECT CODE, LINE_TEXT, PK_PROD_ID, PACK_UNITNAME, PACK_BARCODE, PACK_REMARK,"
                                  " P_PROD_ID, UNIT_ID, PROD_NAME, TAX_KIND, PROD_BARCODE, PROD_SCALE, STK_QTY_YN,"
                                  " PD_ITEMID, PUT_ID, MS_YN, PD_CLASSID, PACK_RATE, PACK_INPRICE FROM PRICE_CODE"));
    static constexpr pricing::LineColumn kTexts[] = {
        pricing::LineColumn::PackProdId, pricing::LineColumn::PackUnitName, pricing::LineColumn::PackBarcode,
        pricing::LineColumn::PackRemark, pricing::LineColumn::ProdId,       pricing::LineColumn::UnitId,
        pricing::LineColumn::ProdName,   pricing::LineColumn::TaxKind,      pricing::LineColumn::ProdBarcode,
        pricing::LineColumn::ProdScale,  pricing::LineColumn::StkQtyYn,     pricing::LineColumn::PdItemId,
        pricing::LineColumn::PutId};
    q.open();
    while (q.next()) {
        pricing::LineRow row;
        QString msYn, classId;
        // The lengths in the packing count UTF-8 bytes, so the text is turned into those before it
        // is unpacked.
        const QByteArray packed = q.asString(1).toUtf8();
        // Each row has to unpack here: Writer's pack numbers are null or whole numbers up to 199,
        // which millionths give exactly. A refusal ends this function but not the test that called
        // it.
        ASSERT_TRUE(pricing::unpackLineTexts(packed, row, &msYn, &classId))
            << q.asString(0).toStdString() << ": " << q.asString(1).toStdString() << " after " << after;
        const auto expectColumn = [&](int column, const QString& text) {
            const std::string name = q.columns()[size_t(column)].name.toStdString();
            // A null QString equals an empty one, so nullness is compared apart from the text.
            EXPECT_EQ(text.isNull(), q.isNull(column)) << name << " after " << after;
            EXPECT_EQ(text, q.asString(column)) << name << " after " << after;
        };
        for (size_t i = 0; i < std::size(kTexts); ++i) {
            const QVariant& v = row[size_t(kTexts[i])];
            EXPECT_EQ(v, q.value(int(i) + 2)) << q.columns()[i + 2].name.toStdString();
            expectColumn(int(i) + 2, v.toString());
        }
        // These two are not columns of the line and come back through the extra arguments of
        // unpackLineTexts.
        expectColumn(int(std::size(kTexts)) + 2, msYn);
        expectColumn(int(std::size(kTexts)) + 3, classId);
        EXPECT_EQ(row[size_t(pricing::LineColumn::PackRate)], q.value(int(std::size(kTexts)) + 4)) << after;
        EXPECT_EQ(row[size_t(pricing::LineColumn::PackInPrice)], q.value(int(std::size(kTexts)) + 5)) << after;
    }
}

TEST(PriceCodeTable, LineTextsThatAreNotAPackingAreRefused)
{
    // Fifteen texts and two numbers, some empty, some none, one beyond the basic plane, some with
    // colons and dashes.
    const QByteArray packed = QStringLiteral("2:A1-0:-6:𠀀x:1:Y-0:-4:a:b--0:-8:125000001:N-3:S1 ").toUtf8();
    // A dash is a null, and a length with a colon comes before each other value. '2:A1' is
    // PackProdId, '-' a null PackUnitName, '0:' an empty PackBarcode, and '6:𠀀x:' six bytes, four
    // of them for the first character. After PdItemId come the rate '-', the price '8:12500000',
    // MS_YN '1:N', the class '-' and last PutId '3:S1 '.
    pricing::LineRow row;
    QString msYn, classId;
    ASSERT_TRUE(pricing::unpackLineTexts(packed, row, &msYn, &classId));
    using pricing::LineColumn;
    // In Qt 6 a QVariant that holds a null QString is not null itself. So QString() stands here
    // for a text that is there but empty, and {} for a null column.
    const std::pair<LineColumn, QVariant> expected[] = {{LineColumn::PackProdId, QStringLiteral("A1")},
                                                        {LineColumn::PackUnitName, {}},
                                                        {LineColumn::PackBarcode, QString()},
                                                        {LineColumn::PackRemark, {}},
                                                        {LineColumn::ProdId, QStringLiteral("𠀀x:")},
                                                        {LineColumn::UnitId, QStringLiteral("Y")},
                                                        {LineColumn::ProdName, {}},
                                                        {LineColumn::TaxKind, QString()},
                                                        {LineColumn::ProdBarcode, {}},
                                                        {LineColumn::ProdScale, QStringLiteral("a:b-")},
                                                        {LineColumn::StkQtyYn, {}},
                                                        {LineColumn::PdItemId, QString()},
                                                        {LineColumn::PutId, QStringLiteral("S1 ")}};
    for (const auto& [column, value] : expected) {
        // Both checks are needed, as toString() gives an equal text for null and for empty.
        EXPECT_EQ(row[size_t(column)].isNull(), value.isNull()) << int(column);
        EXPECT_EQ(row[size_t(column)].toString(), value.toString()) << int(column);
    }
    EXPECT_TRUE(row[size_t(LineColumn::PackRate)].isNull());
    // The packed number counts millionths: 12500000 / 1000000 = 12.5.
    EXPECT_EQ(row[size_t(LineColumn::PackInPrice)], QVariant(12.5));
    EXPECT_EQ(msYn, QStringLiteral("N"));
    EXPECT_TRUE(classId.isNull());
    // All but the first spoil the good text above in one place. With 5 in place of 6, '𠀀x' is
    // taken and the next item would begin at the colon; with 3, the cut falls inside the four
    // bytes of the first character. They are plain bytes and not QStrings because one of them
    // holds a broken character.
    const struct {
        const char* packed;
        const char* why;
    } bad[] = {
        {"", "nothing"},
        {"2:A1-0:-6:𠀀x:1:Y-0:-4:a:b--0:-8:125000001:N-", "one text short"},
        {"2:A1-0:-6:𠀀x:1:Y-0:-4:a:b--0:-8:125000001:N-3:S1 -", "one text over"},
        {"2:A1-0:-6:𠀀x:1:Y-0:-4:a:b--0:-8:125000001:N-9:S1 ", "a length beyond the end"},
        {"x:A1-0:-6:𠀀x:1:Y-0:-4:a:b--0:-8:125000001:N-3:S1 ", "no length"},
        {"2A1-0:-6:𠀀x:1:Y-0:-4:a:b--0:-8:125000001:N-3:S1 ", "no colon"},
        {"2:A1-0:-5:𠀀x:1:Y-0:-4:a:b--0:-8:125000001:N-3:S1 ", "a length that splits the texts elsewhere"},
        {"2:A1-0:-3:𠀀x:1:Y-0:-4:a:b--0:-8:125000001:N-3:S1 ", "a length that ends inside a character"},
        {"2:A1-0:-2:\xa0\x80x:1:Y-0:-4:a:b--0:-8:125000001:N-3:S1 ", "a text that starts inside a character"},
        {"2:A1-0:-6:𠀀x:1:Y-0:-4:a:b--0:-?1:N-3:S1 ", "a number not kept exactly"},
        {"2:A1-0:-6:𠀀x:1:Y-0:-4:a:b--0:-2:1x1:N-3:S1 ", "a number that is not one"},
        {"99999999999999999999999:A1-0:-6:𠀀x:1:Y-0:-4:a:b--0:-8:125000001:N-3:S1 ", "a length beyond any number"},
    };
    // The two optional outputs are left out here, so a text must be refused whether or not the
    // caller asks for them.
    for (const auto& b : bad)
        EXPECT_FALSE(pricing::unpackLineTexts(QByteArrayView(b.packed), row)) << b.why;
}

TEST(PriceCodeTable, GivesThePriceOfTheTablesThroughAnySeriesOfWrites)
{
    db::Connection c(testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("price-codes"))));
    // The customers differ in HISTPRICE_YN, and only C1 has a class discount, so each code is
    // priced along two different paths.
    c.exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, HISTPRICE_YN) VALUES ('C1', '甲', 'Y')"));
    c.exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, HISTPRICE_YN) VALUES ('C2', '乙', 'N')"));
    c.exec(
        QStringLiteral("INSERT INTO CUSTOMER_PDCLASS_DIS (CUST_CORP_ID, PD_CLASSID, PER_DIS) VALUES ('C1', 'C1', 90)"));
    // Both look-ups live through all the seeds, so anything they keep between calls is tested
    // against every later write.
    pricing::PriceLookup fast(c);
    pricing::PriceLookup tables(c, false);
    // The rows are not cleared between seeds; the second and third series start from what the one
    // before left.
    for (const quint32 seed : {1u, 2u, 3u}) {
        Writer w(c, seed);
        QStringList done;
        for (int n = 0; n < 150; ++n) {
            if (const QString what = w.step(); !what.isEmpty())
                done << what;
            std::set<std::string> marked, needed;
            // Checked after each single write, so the last step named in the message is the one
            // that broke a row. The order in which the two sides are evaluated does not matter,
            // because rebuiltRows leaves nothing behind.
            ASSERT_EQ(codeRows(c, &marked), rebuiltRows(c, needed))
                << "seed " << seed << " after " << done.join(", ").toStdString();
            // Marks are never cleared, so the table may hold more of them than a fresh build
            // gives. One too few is an error, hence a subset test and not equality.
            ASSERT_TRUE(std::includes(marked.begin(), marked.end(), needed.begin(), needed.end()))
                << "a code with a quotation, promotion or sale is not marked, seed " << seed;
            // The costlier checks run for n = 0, 5, 10 up to 145, thirty times a seed. Each time
            // they compare 2 customers, 8 codes, 3 levels and 3 days, 144 cases in all.
            if (n % 5)
                continue;
            expectPackedTexts(c, done.join(", ").toStdString());
            for (const char* cust : {"C1", "C2"}) {
                const pricing::CustomerFacts facts = fast.customer(QString::fromLatin1(cust));
                // NONE is written nowhere, so both look-ups have to agree that a code is unknown.
                for (const char* typed : {"A1", "A2", "A3", "A4", "B1", "K1", "Z9", "NONE"}) {
                    // Writer gives levels 0 to 7; both ends are asked for and one between.
                    for (const int level : {0, 1, 7}) {
                        // One day before the quotations begin, one inside their range, and one
                        // after every quotation and promotion has ended.
                        for (const char* date : {"2024/02/01", "2024/06/30", "2025/01/01"}) {
                            const QString code = QString::fromLatin1(typed), day = QString::fromLatin1(date);
                            const std::optional<pricing::SaleLine> a = fast.saleLine(facts, code, level, day);
                            const std::optional<pricing::SaleLine> b = tables.saleLine(facts, code, level, day);
                            ASSERT_EQ(a.has_value(), b.has_value())
                                << typed << " after " << done.join(", ").toStdString();
                            if (a) {
                                ASSERT_EQ(show(*a), show(*b))
                                    << "seed " << seed << " code " << typed << " level " << level << " " << date
                                    << " after " << done.join(", ").toStdString();
                            }
                            // Compared even when there is no line, so the answer for an unknown
                            // code has to be the same as well.
                            ASSERT_EQ(pricing::toPacket(fast.salePrice(facts, code, level, day)),
                                      pricing::toPacket(tables.salePrice(facts, code, level, day)));
                        }
                    }
                }
            }
        }
    }
    // The series reached the code table's paths: codes it holds, and some it does not.
    EXPECT_GT(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PRICE_CODE")).toInt(), 0);
}

// The upgrade makes the whole table in a few statements; its rows, marks and buyers are those the
// triggers' procedure makes code by code, whatever the writes left: duplicate codes, a code in
// several columns, codes that differ by trailing blanks, packs of a product that is gone.
TEST(PriceCodeTable, TheUpgradesFillMakesTheRowsOfTheCodeByCodeProcedure)
{
    db::Connection c(testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("price-code-fill"))));
    c.exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, HISTPRICE_YN) VALUES ('C1', '甲', 'Y')"));
    core::UpgradeOptions options;
    options.programVersion = core::GetExeVersion();
    options.localDatabase = true;
    QStringList steps;
    // The callback holds a reference to steps, which therefore must outlive each call of
    // upgradeDatabase that uses these options.
    options.onStep = [&](const QString& what) { steps << what; };
    for (const quint32 seed : {11u, 12u, 13u}) {
        Writer w(c, seed);
        QStringList done;
        for (int n = 0; n < 120; ++n)
            if (const QString what = w.step(); !what.isEmpty())
                done << what;
        // A routine unlike the shipped one makes the upgrade fill the table again.
        c.exec(QStringLiteral("CREATE OR ALTER PROCEDURE PRICE_CODE_PROMOTED (A_CODE VARCHAR(20)) AS BEGIN END"));
        // Cleared for each seed, so the count below is of this upgrade alone.
        steps.clear();
        const core::UpgradeResult r = core::upgradeDatabase(c, options);
        ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();
        EXPECT_GT(steps.size(), 3) << "the user is told each step";
        std::set<std::string> filledMarks, codeMarks;
        // Read before rebuiltRows runs the procedure, so these rows are the upgrade's own work.
        const std::string filled = codeRows(c, &filledMarks);
        ASSERT_EQ(filled, rebuiltRows(c, codeMarks)) << "seed " << seed << " after " << done.join(", ").toStdString();
        // Full equality here, unlike the series test: a table just filled has no marks left over
        // from rows since deleted.
        EXPECT_EQ(filledMarks, codeMarks) << "seed " << seed;
        // Two empty tables would also agree, so the filled one must have rows.
        EXPECT_NE(filled, "");
    }
}

} // namespace

namespace {

// Two users' writes that overlap in time: each trigger sees the other's work only once committed.
TEST(PriceCodeTable, OverlappingWritersLeaveTheCodeTableRight)
{
    const QString path = testsupport::upgradedDatabase(QStringLiteral("price-code-race"));
    // Two connections to one file, each with transactions of its own. The test runs on one thread,
    // so the order of the statements below is the exact order of the overlap.
    db::Connection a(testsupport::embeddedParams(path));
    db::Connection b(testsupport::embeddedParams(path));
    a.exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, HISTPRICE_YN) VALUES ('C1', '甲', 'N')"));
    a.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, SALE_PRICE) VALUES ('A1', '品名', 100)"));
    const QString quote =
        QStringLiteral("INSERT INTO CUSTQUOTE_DETAIL (MASTERBILLID, CUST_CORP_ID, TEMPPRODID, INI_DATE,"
                       " END_DATE, B_PRICE, U_DIS) VALUES (?, ?, 'A1', '2024/01/01', '2024/12/31', ?, 100)");
    // Q1 is for C2, while the look-up below asks for C1; it only serves to give the code a
    // quotation and its mark.
    a.exec(quote, {QStringLiteral("Q1"), QStringLiteral("C2"), 90.0});
    const QString promo = QStringLiteral("INSERT INTO PSALE_DETAIL (MASTERBILLID, TEMPPRODID, INI_DATE, END_DATE,"
                                         " PSALE_PRICE, U_DIS) VALUES (?, 'A1', '2024/01/01', '2024/12/31', ?, 100)");
    a.exec(promo, {QStringLiteral("M1"), 80.0});

    // One user removes the code's only quotation and promotion while another adds new ones.
    a.startTransaction();
    a.exec(QStringLiteral("DELETE FROM CUSTQUOTE_DETAIL WHERE MASTERBILLID = 'Q1'"));
    a.exec(QStringLiteral("DELETE FROM PSALE_DETAIL WHERE MASTERBILLID = 'M1'"));
    // b adds Q2 and commits while a's deletes are still open, and a commits last. Neither sees the
    // other's work, so if a cleared the mark because it found no quotation left, Q2 would be lost
    // to the look-up.
    b.startTransaction();
    b.exec(quote, {QStringLiteral("Q2"), QStringLiteral("C1"), 70.0});
    b.commit();
    a.commit();

    pricing::PriceLookup lookup(a);
    // Returns the bill the price came from, or an empty text when it came from none. The day asked
    // for lies inside the quotations' range, and each call reads afresh, so it serves after each
    // overlap.
    const auto quoted = [&] {
        return lookup.salePrice(QStringLiteral("C1"), QStringLiteral("A1"), 0, QStringLiteral("2024/06/01"))
            .masterBillId.value_or(QString());
    };
    EXPECT_EQ(quoted(), "Q2") << "the quotation that stands";

    // The code's row is made again by one user while another adds a quotation under its mark.
    a.exec(QStringLiteral("DELETE FROM CUSTQUOTE_DETAIL"));
    a.startTransaction();
    a.exec(quote, {QStringLiteral("Q3"), QStringLiteral("C1"), 60.0});
    b.startTransaction();
    // This remakes the row of A1 while Q3 is not yet committed, so b cannot see it. The mark must
    // survive that, or Q3 would not be found once a commits.
    b.exec(QStringLiteral("UPDATE PRODUCT SET SALE_PRICE = 101 WHERE PROD_ID = 'A1'"));
    b.commit();
    a.commit();
    EXPECT_EQ(quoted(), "Q3");

    // A new pack of the product is saved while another user's change to the product's cost is
    // open: the pack's row cannot see that change, so one of the two must wait and give way.
    db::Params quick = testsupport::embeddedParams(path);
    // The transaction that c waits for is ended later by this same thread. Without a limit on the
    // wait the test would stand still for good.
    quick.setValue(QStringLiteral("LockTimeout"), QStringLiteral("1"));
    db::Connection c(quick);
    a.exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, STD_COST) VALUES ('A1', 5)"));
    a.startTransaction();
    a.exec(QStringLiteral("UPDATE PRODUCT2 SET STD_COST = 7 WHERE PROD_ID = 'A1'"));
    c.startTransaction();
    // Two outcomes are allowed: the pack is saved, or c is told that the row is in use and rolls
    // back. What counts is the comparison after a's commit, which must hold either way.
    try {
        c.exec(QStringLiteral("INSERT INTO PROD_PACK (PROD_ID, PACK_BARCODE, PACK_SALEPRICE) VALUES ('A1', 'K1', 0)"));
        c.commit();
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.inUse()) << e.message().toStdString();
        c.rollback();
    }
    a.commit();
    std::set<std::string> marked, needed;
    // Only A1 and K1 are written in this test, and both are in kCodes, so the fresh build covers
    // each row.
    EXPECT_EQ(codeRows(a, &marked), rebuiltRows(a, needed));

    // Two users save the first sales of the code to customers of two bits at once: the second
    // waits for the first and is told to save again, and then each customer's sale is found.
    a.exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, HISTPRICE_YN) VALUES ('C2', '乙', 'Y')"));
    // C1 was entered with 'N'. Now both customers carry 'Y', as their earlier sales are looked for
    // at the end.
    a.exec(QStringLiteral("UPDATE CUSTOMER SET HISTPRICE_YN = 'Y' WHERE CORP_ID = 'C1'"));
    const QString sale = QStringLiteral("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, CUST_CORP_ID, TEMPPRODID, B_PRICE,"
                                        " U_DIS) VALUES (?, ?, 'A1', ?, 100)");
    a.startTransaction();
    a.exec(sale, {QStringLiteral("S1"), QStringLiteral("C1"), 50.0});
    c.startTransaction();
    // Unlike the pack above, this insert must fail: both sales change the set of buyers in the row
    // of A1. ADD_FAILURE does not leave the block, so the rollback below runs in either case.
    try {
        c.exec(sale, {QStringLiteral("S2"), QStringLiteral("C2"), 40.0});
        ADD_FAILURE() << "the second sale did not wait for the first";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.inUse()) << e.message().toStdString();
    }
    // Ends the failed attempt so that c can start anew; S2 is saved again after a's commit, when
    // the row is free and shows the first buyer.
    c.rollback();
    a.commit();
    c.exec(sale, {QStringLiteral("S2"), QStringLiteral("C2"), 40.0});
    for (const char* cust : {"C1", "C2"}) {
        // On this day the quotations, which end on 2024/12/31, no longer apply, so the customer's
        // own sale decides. Each must find its own bill, which fails if one buyer's bit overwrote
        // the other's.
        const pricing::SalePrice p =
            lookup.salePrice(QString::fromLatin1(cust), QStringLiteral("A1"), 0, QStringLiteral("2025/01/01"));
        // The std::string makes this a comparison of characters; two const char* would compare
        // addresses.
        EXPECT_EQ(p.masterBillId.value_or(QString()), cust == std::string("C1") ? "S1" : "S2");
    }
}

// A code table an earlier program made, with one mark for a code sold to anybody, gets the set of
// its codes' buyers from the sales already saved, and the room its packed line texts now need.
TEST(PriceCodeTable, AnEarlierCodeTableGetsTheBuyersOfItsCodes)
{
    db::Connection c(testsupport::embeddedParams(testsupport::freshDatabase(QStringLiteral("price-code-buyers"))));
    // The old form is made by hand, before the upgrade runs: SOLD_YN instead of a set of buyers,
    // and LINE_TEXT with 480 characters where the end of the test expects 520.
    c.exec(
        QStringLiteral("CREATE TABLE PRICE_CODE (CODE VARCHAR(20) NOT NULL PRIMARY KEY, PROD_ID VARCHAR(20) NOT NULL,"
                       " QUOTE_YN VARCHAR(1), PROMO_YN VARCHAR(1), SOLD_YN VARCHAR(1), LINE_TEXT VARCHAR(480))"));
    c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, SALE_PRICE) VALUES ('A1', '品名', 100)"));
    for (const char* cust : {"C1", "C2"})
        c.exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, HISTPRICE_YN) VALUES (?, '甲', 'Y')"),
               {QString::fromLatin1(cust)});
    // The sale is saved before the upgrade and under 'C1 ' with a trailing blank. The buyers must
    // be gathered from such old rows, and the blank must not make it another customer.
    c.exec(QStringLiteral("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, CUST_CORP_ID, TEMPPRODID, B_PRICE, U_DIS)"
                          " VALUES ('S1', 'C1 ', 'A1', 90, 100)"));
    core::UpgradeOptions options;
    options.programVersion = core::GetExeVersion();
    options.localDatabase = true;
    const core::UpgradeResult r = core::upgradeDatabase(c, options);
    ASSERT_FALSE(r.failed()) << r.serverMessage.toStdString();

    pricing::PriceLookup lookup(c);
    const auto lastSale = [&](const char* cust) {
        return lookup.salePrice(QString::fromLatin1(cust), QStringLiteral("A1"), 0, QStringLiteral("2025/01/01"))
            .masterBillId.value_or(QString());
    };
    EXPECT_EQ(lastSale("C1"), "S1");
    // C2 has bought nothing, so no bill may come back. The old single mark could not tell the two
    // customers apart.
    EXPECT_EQ(lastSale("C2"), "");
    // Its packed line texts, narrower then, take the pack's numbers now.
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT f.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS r JOIN RDB$FIELDS f"
                                " ON f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE WHERE r.RDB$RELATION_NAME = 'PRICE_CODE'"
                                " AND r.RDB$FIELD_NAME = 'LINE_TEXT'"))
            .toInt(),
        520);
}

} // namespace

namespace {

// Texts at the edges of their columns read the same from the code table as from the tables, and a
// change another user commits shows at the next look-up.
TEST(PriceCodeTable, EdgeTextsReadAsTheTablesHoldThem)
{
    const QString path = testsupport::upgradedDatabase(QStringLiteral("price-code-edges"));
    db::Connection c(testsupport::embeddedParams(path));
    c.exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, HISTPRICE_YN) VALUES ('C1', '甲', 'N')"));
    const QString wide = QString(100, QChar(u'名'));
    QString astral;
    // A QChar holds one UTF-16 unit and this character needs two, so the text is built by
    // appending. It ends up with 100 characters, 200 units and 400 bytes in UTF-8.
    for (int i = 0; i < 100; ++i)
        astral += QStringLiteral("𠀀");
    // The codes '1:' and '-' and several of the texts imitate the packing's lengths and dashes, so
    // a reader that searched for those signs instead of counting would split them wrongly. The
    // last code has 20 characters.
    const struct {
        const char* code;
        QString name;
        QString scale;
        QString unit;
    } products[] = {
        {"T1", QStringLiteral("尾空白  "), QStringLiteral("  "), QStringLiteral("個 ")},
        {"T2", QString(""), QString(""), QString("")},
        {"T3", wide, wide, QStringLiteral("1234567890")},
        {"T4", astral, astral, QStringLiteral("𠀀𠀀")},
        {"1:", QStringLiteral("3:ab-"), QStringLiteral("-"), QStringLiteral("0:")},
        {"-", QStringLiteral("12:名"), QStringLiteral("9"), QStringLiteral("-")},
        {"12345678901234567890", QStringLiteral("𠀀-:9"), QString(), QString()},
    };
    // A barcode is 'B' and at most 19 characters of the code, so the longest one stays at 20. A
    // null QString put into a QVariant is not a null variant in Qt 6, hence the explicit
    // QVariant() for columns that should be null.
    for (const auto& p : products)
        c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_BARCODE, PROD_NAME, PROD_SCALE, UNIT_ID, TAX_KIND,"
                              " STK_QTY_YN, SALE_PRICE) VALUES (?, ?, ?, ?, ?, '1', 'Y', 10)"),
               {QString::fromUtf8(p.code), QStringLiteral("B") + QString::fromUtf8(p.code).left(19), p.name,
                p.scale.isNull() ? QVariant() : QVariant(p.scale), p.unit.isNull() ? QVariant() : QVariant(p.unit)});
    // This pack puts its own 100 wide characters on top of the longest name and scale of T4, the
    // fullest line in the test.
    c.exec(QStringLiteral("INSERT INTO PROD_PACK (PACK_BARCODE, PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_REMARK,"
                          " PACK_SALEPRICE, PACK_INPRICE) VALUES ('P4', 'T4', '𠀀箱 ', 12, ?, 100, 90)"),
           {astral});
    c.exec(QStringLiteral("INSERT INTO PROD_PACK (PACK_BARCODE, PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_REMARK,"
                          " PACK_SALEPRICE, PACK_INPRICE) VALUES ('2:', 'T1', '', 6, '  ', 50, 40)"));
    // Pack numbers that millionths give exactly, and some they do not: a sum with a binary tail,
    // one too large, one too small; those lines are read from the tables.
    const struct {
        const char* barcode;
        double rate;
        double inPrice;
    } numbers[] = {{"N1", -2.5, 0.000001},
                   {"N2", 0.1 + 0.2, 12.345678},
                   {"N3", 1e12, 8999999999.5},
                   {"N4", 1e-7, -0.5},
                   {"N5", 1.0 / 3, 1234567.25}};
    // These packs belong to T2, whose texts are empty, so the number is what sets one line apart
    // from another.
    for (const auto& n : numbers)
        c.exec(QStringLiteral("INSERT INTO PROD_PACK (PACK_BARCODE, PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_SALEPRICE,"
                              " PACK_INPRICE) VALUES (?, 'T2', '箱', ?, 10, ?)"),
               {QString::fromLatin1(n.barcode), n.rate, n.inPrice});

    pricing::PriceLookup fast(c);
    pricing::PriceLookup tables(c, false);
    const pricing::CustomerFacts facts = fast.customer(QStringLiteral("C1"));
    // Both look-ups must find the code here; two equal misses would count as a failure.
    const auto same = [&](const QString& code) {
        const std::optional<pricing::SaleLine> a = fast.saleLine(facts, code, 0, QStringLiteral("2024/06/01"));
        const std::optional<pricing::SaleLine> b = tables.saleLine(facts, code, 0, QStringLiteral("2024/06/01"));
        ASSERT_TRUE(a && b) << code.toStdString();
        EXPECT_EQ(show(*a), show(*b)) << code.toStdString();
    };
    // Each product is reached by its code and by its barcode, which are two codes for the same
    // line.
    for (const auto& p : products) {
        same(QString::fromUtf8(p.code));
        same(QStringLiteral("B") + QString::fromUtf8(p.code).left(19));
    }
    same(QStringLiteral("P4"));
    same(QStringLiteral("2:"));
    for (const auto& n : numbers) {
        same(QString::fromLatin1(n.barcode));
        const std::optional<pricing::SaleLine> line =
            fast.saleLine(facts, QString::fromLatin1(n.barcode), 0, QStringLiteral("2024/06/01"));
        ASSERT_TRUE(line);
        // Held against the number as written and without tolerance, since same() only shows that
        // both look-ups agree.
        EXPECT_EQ((*line)[pricing::LineColumn::PackRate].toDouble(), n.rate) << n.barcode;
        EXPECT_EQ((*line)[pricing::LineColumn::PackInPrice].toDouble(), n.inPrice) << n.barcode;
    }
    // Every row the code table holds carries its texts packed: none falls back to the tables.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PRICE_CODE WHERE LINE_TEXT IS NULL")).toInt(), 0);

    // Another user renames a product while this one has a sale open.
    {
        // The connection lives only in this block, so it is closed before the next look-up.
        db::Connection other(testsupport::embeddedParams(path));
        other.exec(QStringLiteral("UPDATE PRODUCT SET PROD_NAME = ? WHERE PROD_ID = 'T1'"), {QStringLiteral("新名 ")});
    }
    const std::optional<pricing::SaleLine> renamed =
        fast.saleLine(facts, QStringLiteral("T1"), 0, QStringLiteral("2024/06/01"));
    ASSERT_TRUE(renamed);
    // Checked against the new name itself, trailing blank included; agreement alone would also
    // pass with the old name in both.
    EXPECT_EQ(renamed->product[size_t(pricing::LineColumn::ProdName)].toString(), QStringLiteral("新名 "));
    same(QStringLiteral("T1"));
    // The pack '2:' belongs to T1, so the rename has to reach its line as well as the product's
    // own.
    same(QStringLiteral("2:"));
}

} // namespace

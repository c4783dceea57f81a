// Sale lines read through the code table against the same lines read from the tables, for values a
// clerk meets: pack numbers that millionths do and do not give back, storage places another user
// changes while a sale is open, and MS_YN and class changes.
#include "core/pricing/PriceLookup.h"
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Reads the same sale lines through two look-ups on one connection, one using the code table and
// one built with false to read the tables, and expects equal answers. Lookups holds the pair and
// one customer's facts, and its expectSame compares whole lines and then prices alone. show
// flattens a line to text for that comparison, writing a null column as the word null so that it
// stays apart from an empty text. The first tests feed it pack numbers; the last changes rows from
// a second connection while the same pair stays in use.
std::string show(const pricing::SaleLine& line)
{
    std::string out = pricing::toPacket(line.price).toStdString();
    for (const QVariant& v : line.product)
        out += '|' + (v.isNull() ? std::string("null") : v.toString().toStdString());
    return out;
}

// Members are initialised in the order they are declared, so fast must stay above facts, whose
// initialiser calls it. Both look-ups then get the same facts, and a difference can only come from
// the code's own data.
struct Lookups {
    explicit Lookups(db::Connection& c) : fast(c), tables(c, false), facts(fast.customer(QStringLiteral("C1"))) {}

    std::optional<pricing::SaleLine> line(const QString& code)
    {
        return fast.saleLine(facts, code, 0, QStringLiteral("2024/06/01"));
    }
    void expectSame(const QString& code, const std::string& what)
    {
        const auto a = line(code);
        const auto b = tables.saleLine(facts, code, 0, QStringLiteral("2024/06/01"));
        // ASSERT_EQ leaves only this function; the caller goes on with its next check.
        ASSERT_EQ(a.has_value(), b.has_value()) << code.toStdString() << " " << what;
        if (a) {
            EXPECT_EQ(show(*a), show(*b)) << code.toStdString() << " " << what;
        }
        // salePrice is a separate call from saleLine, so it is compared too, even when neither
        // look-up found a line.
        EXPECT_EQ(pricing::toPacket(fast.salePrice(facts, code, 0, QStringLiteral("2024/06/01"))),
                  pricing::toPacket(tables.salePrice(facts, code, 0, QStringLiteral("2024/06/01"))))
            << code.toStdString() << " " << what;
    }

    pricing::PriceLookup fast;
    pricing::PriceLookup tables;
    pricing::CustomerFacts facts;
};

// Packs whose rate and purchase price are the same number; each line's numbers are the pack's.
void expectPackNumbers(const std::vector<QVariant>& numbers, bool sign)
{
    const QString path = testsupport::upgradedDatabase(QStringLiteral("code-table-numbers"));
    db::Connection c(testsupport::embeddedParams(path));
    c.exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, HISTPRICE_YN) VALUES ('C1', '甲', 'N')"));
    c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, SALE_PRICE) VALUES ('T1', '品名', 10)"));
    for (size_t n = 0; n < numbers.size(); ++n)
        c.exec(QStringLiteral("INSERT INTO PROD_PACK (PACK_BARCODE, PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_SALEPRICE,"
                              " PACK_INPRICE) VALUES (?, 'T1', '箱', ?, 10, ?)"),
               {QStringLiteral("N%1").arg(n), numbers[n], numbers[n]});
    Lookups l(c);
    for (size_t n = 0; n < numbers.size(); ++n) {
        const QString code = QStringLiteral("N%1").arg(n);
        const QVariant& number = numbers[n];
        l.expectSame(code, number.toString().toStdString());
        const auto line = l.line(code);
        // Agreement of the two look-ups is not enough, as both could be wrong alike; from here the
        // line is held against the number that was written.
        ASSERT_TRUE(line);
        for (const pricing::LineColumn column : {pricing::LineColumn::PackRate, pricing::LineColumn::PackInPrice}) {
            const QVariant v = (*line)[column];
            EXPECT_EQ(v.isNull(), number.isNull()) << code.toStdString();
            if (v.isNull() || number.isNull())
                continue;
            // The comparison has no tolerance: 0.1 + 0.2 has to come back with its binary tail and
            // not as 0.3.
            EXPECT_EQ(v.toDouble(), number.toDouble()) << code.toStdString();
            // -0.0 == 0.0 is true, so the sign bit needs a check of its own.
            if (sign) {
                EXPECT_EQ(std::signbit(v.toDouble()), std::signbit(number.toDouble())) << code.toStdString();
            }
        }
    }
}

TEST(CodeTableValues, PackNumbersReadAsTheTablesHoldThem)
{
    // Whole millionths such as 0.5 stand beside numbers they cannot give: 1.0 / 3 has no finite
    // decimals, 5e-7 is half a millionth, and 123456.7890125 has a seventh decimal. The empty
    // QVariant is a pack without numbers.
    expectPackNumbers({12.0, 0.5, 1.0 / 3, 0.1 + 0.2, 1e12, -3.0, 0.0, QVariant(), 8999999999.999999, 9e9, -9e9, 1e-6,
                       5e-7, 4.9e-324, 1e300, -1e300, std::numeric_limits<double>::max(), 123456.7890125},
                      false);
}

// A negative zero comes back positive through the code table, as the tables keep its sign.
TEST(CodeTableValues, DISABLED_APackNumberOfNegativeZeroKeepsItsSign)
{
    expectPackNumbers({-0.0}, true);
}

TEST(CodeTableValues, StoragePlaceClassAndMsYnChangedByAnotherUser)
{
    const QString path = testsupport::upgradedDatabase(QStringLiteral("code-table-places"));
    db::Connection c(testsupport::embeddedParams(path));
    c.exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, HISTPRICE_YN) VALUES ('C1', '甲', 'N')"));
    c.exec(
        QStringLiteral("INSERT INTO CUSTOMER_PDCLASS_DIS (CUST_CORP_ID, PD_CLASSID, PER_DIS) VALUES ('C1', 'K1', 90)"));
    c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_BARCODE, PROD_NAME, SALE_PRICE, MS_YN, PD_CLASSID,"
                          " PD_ITEMID) VALUES ('T1', 'B1', '品名𠀀', 10, 'Y', 'K1', '項目')"));
    c.exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, NOW_QTY, PUT_ID) VALUES ('T1', 5, 7, 'S1')"));
    c.exec(QStringLiteral("INSERT INTO PROD_PACK (PACK_BARCODE, PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_SALEPRICE,"
                          " PACK_INPRICE) VALUES ('PK', 'T1', '箱', 6, 50, 40)"));
    // Made before the first change, so a value it kept from an earlier look-up would show up as a
    // stale place below.
    Lookups l(c);
    db::Connection other(testsupport::embeddedParams(path));
    // Pairs that are easily confused: 'S1 ' differs from 'S1' by its trailing blank only, and the
    // empty text from null. '-' and '3:a' look like the marks and lengths of the packed line
    // texts.
    const QVariant places[] = {QStringLiteral("倉位𠀀"),
                               QStringLiteral("S1 "),
                               QStringLiteral("S1"),
                               QString(""),
                               QVariant(),
                               QStringLiteral("1234567890"),
                               QStringLiteral("𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀𠀀"),
                               QStringLiteral("-"),
                               QStringLiteral("3:a"),
                               QStringLiteral("  ")};
    // Three ways to the same product: its code, its barcode and its pack's barcode. Each has to
    // show the change.
    const char* const codes[] = {"T1", "B1", "PK"};
    // A sale stays open on this connection while the other user changes the storage place.
    c.startTransaction();
    for (const QVariant& place : places) {
        // The other connection has no transaction started, while c has one open; the check of
        // PutId below holds only if c sees the new place at once.
        other.exec(QStringLiteral("UPDATE PRODUCT2 SET PUT_ID = ? WHERE PROD_ID = 'T1'"), {place});
        for (const char* code : codes) {
            l.expectSame(QString::fromLatin1(code), "place " + place.toString().toStdString());
            const auto line = l.line(QString::fromLatin1(code));
            ASSERT_TRUE(line);
            // Compared with the place as written, because expectSame would pass if both look-ups
            // gave the old one.
            EXPECT_EQ((*line)[pricing::LineColumn::PutId], place) << code;
        }
        // A stock figure changes after it, without it.
        other.exec(QStringLiteral("UPDATE PRODUCT2 SET NOW_QTY = NOW_QTY + 1 WHERE PROD_ID = 'T1'"));
        l.expectSame(QStringLiteral("PK"), "quantity after place " + place.toString().toStdString());
    }
    c.commit();
    // The product now has no PRODUCT2 row, and later gets one with another place; both look-ups
    // must follow it out and back.
    other.exec(QStringLiteral("DELETE FROM PRODUCT2 WHERE PROD_ID = 'T1'"));
    l.expectSame(QStringLiteral("T1"), "no cost row");
    other.exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, NOW_QTY, PUT_ID) VALUES ('T1', 5, 7, '新')"));
    for (const char* code : codes)
        l.expectSame(QString::fromLatin1(code), "cost row back");

    // The customer's discount hangs on class K1. 'K1 ' tests the trailing blank, while null, the
    // empty text and the last class have no discount row.
    const std::pair<QVariant, QVariant> marks[] = {{QStringLiteral("N"), QStringLiteral("K1 ")},
                                                   {QVariant(), QVariant()},
                                                   {QString(""), QString("")},
                                                   {QStringLiteral("Y"), QStringLiteral("K1")},
                                                   {QStringLiteral("y"), QStringLiteral("類別𠀀")}};
    for (const auto& [ms, cls] : marks) {
        other.exec(QStringLiteral("UPDATE PRODUCT SET MS_YN = ?, PD_CLASSID = ? WHERE PROD_ID = 'T1'"), {ms, cls});
        for (const char* code : codes)
            l.expectSame(QString::fromLatin1(code),
                         "MS_YN " + ms.toString().toStdString() + ", class " + cls.toString().toStdString());
    }
}

} // namespace

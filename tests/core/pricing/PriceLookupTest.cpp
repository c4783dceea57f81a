/*
 * Runs the price look-ups against a real embedded database and compares each result with expected
 * values written out in tables of cases. The suite opens one connection, creates the look-up
 * tables, inserts the fixture rows and builds one PriceLookup that the PriceLookupTest cases
 * share, so a changed fixture number can move expectations in several tests. Results are checked
 * first as plain structs, where null and empty text differ, and then as packets loaded into a
 * client data set, where field names, order and text length count. The last test opens a database
 * of its own, because it needs the look-up tables to be absent.
 */
#include "core/pricing/PriceLookup.h"
#include "core/pricing/LookupTables.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "support/TestDatabase.h"

#include <QMap>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

using pricing::Number;
using pricing::Text;

namespace {

// A default QVariant is bound as SQL NULL, which lets the fixture store a missing price, rate or
// discount as something other than 0.
const QVariant Null;

// Products, packs, parties and past documents that every case reads.
void fillFixture(db::Connection& c)
{
    // The name is the same for each product, and the sale line test expects exactly this text
    // back.
    auto product = [&](const char* id, const char* id2, const char* barcode, double salePrice, const char* cls,
                       const char* msYn) {
        c.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_ID2, PROD_BARCODE, PROD_NAME, SALE_PRICE, PD_CLASSID,"
                              " MS_YN) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {QString::fromUtf8(id), QString::fromUtf8(id2), QString::fromUtf8(barcode), QStringLiteral("品名"),
                salePrice, QString::fromUtf8(cls), QString::fromUtf8(msYn)});
    };
    // Costs go in by a separate call so that a product can exist without a PRODUCT2 row, as P003
    // does.
    auto costs = [&](const char* id, double stdCost, double lastCost, double nowQty) {
        c.exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, NOW_QTY) VALUES (?, ?, ?, ?)"),
               {QString::fromUtf8(id), stdCost, lastCost, nowQty});
    };
    // The price is a QVariant because a level row can hold 0 or NULL, and both have to fall back
    // to the list price in a sale look-up.
    auto level = [&](const char* id, int no, const QVariant& price, const char* money) {
        c.exec(QStringLiteral("INSERT INTO PROD_PRICE (PROD_ID, PRICE_NO, DEFINE_PRICE, MONEY_ID) VALUES (?, ?, ?, ?)"),
               {QString::fromUtf8(id), no, price, QString::fromUtf8(money)});
    };
    // The unit name is fixed in the SQL, and the sale line test compares it with the unit it gets
    // for a pack barcode.
    auto pack = [&](const char* barcode, const char* id, const QVariant& rate, double in, double sale) {
        c.exec(QStringLiteral("INSERT INTO PROD_PACK (PACK_BARCODE, PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_INPRICE,"
                              " PACK_SALEPRICE) VALUES (?, ?, '箱', ?, ?, ?)"),
               {QString::fromUtf8(barcode), QString::fromUtf8(id), rate, in, sale});
    };

    // The figures of P001 are all different, so a wrong source shows in the result: list price
    // 100, level price 90, standard cost 60, last cost 70, stock 15.
    product("P001", "X001", "4710001", 100, "C1", "N");
    costs("P001", 60, 70, 15);
    // Levels 1 to 4 have rows, while 0, 5, 6 and 9 have none. Level 1 is the only plain price; the
    // others stand for zero, empty and foreign currency.
    level("P001", 1, 90, "NTD");
    level("P001", 2, 0, "NTD");
    level("P001", 3, Null, "NTD");
    level("P001", 4, 3.2, "USD");
    product("茶葉禮盒", "", "4710002", 500, "C2", "Y");
    // The last cost of 0 makes the rules that ask for the last cost fall back to the standard cost
    // of 300.
    costs("茶葉禮盒", 300, 0, 4);
    product("P003", "", "", 20, "", "N");        // no cost row; empty second code and barcode
    product("P004", "", "P001", 999, "C1", "N"); // a barcode equal to another product's code
    costs("P004", 1, 1, 1);
    // The pack prices are not multiples of the unit prices: 12 units at the list price make 1200,
    // not 1100, and 12 at the standard cost make 720, not 650. A result therefore tells whether it
    // was stored or multiplied.
    pack("PK001-12", "P001", 12, 650, 1100);
    pack("PK001-0", "P001", Null, 0, 0);
    pack("PK002-6", "茶葉禮盒", 6, 1700, 2900);
    pack("PK-GONE", "P999", 2, 10, 20); // a pack of a deleted product
    // A pack that names no product, under the barcode of a product.
    c.exec(QStringLiteral("INSERT INTO PROD_PACK (PACK_BARCODE, PACK_SALEPRICE) VALUES ('4710002', 30)"));

    auto customer = [&](const char* id, const QVariant& hist) {
        c.exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, HISTPRICE_YN) VALUES (?, '客戶', ?)"),
               {QString::fromUtf8(id), hist});
    };
    // C01 and C03 take their last sale price and C02 does not. C02 has a past sale too, at 99,
    // which must never show up as its price.
    customer("C01", QStringLiteral("Y"));
    customer("C02", QStringLiteral("N"));
    customer("C03", QStringLiteral("Y"));
    c.exec(QStringLiteral("INSERT INTO CUSTOMER_PDCLASS_DIS (CUST_CORP_ID, PD_CLASSID, PER_DIS) VALUES (?, ?, ?)"),
           {QStringLiteral("C01"), QStringLiteral("C1"), 90});
    // A discount row that exists but holds NULL has to read as 100, the same as no discount row.
    c.exec(QStringLiteral("INSERT INTO CUSTOMER_PDCLASS_DIS (CUST_CORP_ID, PD_CLASSID, PER_DIS) VALUES (?, ?, ?)"),
           {QStringLiteral("C03"), QStringLiteral("C2"), Null});

    // The unit cost is V_PRICE divided by PACK_QTY, taken from the latest line on or before the
    // date asked for. For P001 that gives 60, the standard cost, on 2024/02/01, 780 / 12 = 65 on
    // 2024/04/01 and 80 from 2024/06/01.
    auto purchase = [&](const char* id, const char* date, double vPrice, const QVariant& packQty) {
        c.exec(QStringLiteral("INSERT INTO PURCHASE_DETAIL (MASTERBILLID, PROD_ID, BILL_DATE, V_PRICE, PACK_QTY)"
                              " VALUES ('B', ?, ?, ?, ?)"),
               {QString::fromUtf8(id), QString::fromUtf8(date), vPrice, packQty});
    };
    purchase("P001", "2024/03/01", 780, 12); // 65 a unit
    purchase("P001", "2024/06/01", 80, 1);
    purchase("茶葉禮盒", "2024/01/10", 0, 1); // a free delivery does not replace the cost
    purchase("P003", "2024/01/10", 50, 0);    // a broken line must not divide by zero

    // A quotation is stored under the code as typed, in TEMPPRODID, so one for P001 does not serve
    // a look-up by the barcode of P001. Both end dates belong to the period.
    auto quote = [&](const char* bill, const char* cust, const char* code, const char* from, const char* to,
                     double price, const QVariant& dis, const char* money) {
        c.exec(
            QStringLiteral("INSERT INTO CUSTQUOTE_DETAIL (MASTERBILLID, CUST_CORP_ID, TEMPPRODID, INI_DATE, END_DATE,"
                           " B_PRICE, U_DIS, MONEY_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {QString::fromUtf8(bill), QString::fromUtf8(cust), QString::fromUtf8(code), QString::fromUtf8(from),
             QString::fromUtf8(to), price, dis, QString::fromUtf8(money)});
    };
    quote("Q20240501001", "C02", "P001", "2024/05/01", "2024/05/31", 85, 95, "NTD");
    quote("Q20240701001", "C02", "P001", "2024/07/01", "2024/07/31", 2.5, Null, "USD");

    // A sale is also kept by customer and typed code, which is why a code that no product has any
    // more can still find a price.
    auto sale = [&](const char* bill, const char* cust, const char* code, double price, const QVariant& dis) {
        c.exec(QStringLiteral("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, CUST_CORP_ID, TEMPPRODID, B_PRICE, U_DIS)"
                              " VALUES (?, ?, ?, ?, ?)"),
               {QString::fromUtf8(bill), QString::fromUtf8(cust), QString::fromUtf8(code), price, dis});
    };
    // This bill has the higher number but is inserted before S20240101001. The expected price is
    // 87, so code that simply took the row inserted last would fail.
    sale("S20240201001", "C01", "P001", 87, Null);
    sale("S20240101001", "C01", "P001", 88, 98);
    sale("S20240115001", "C02", "P001", 99, 100);
    sale("S20240116001", "C01", "OLD-CODE", 55, 80);

    // A promotion row names no customer, so the same rows decide the price for C01 and C02.
    auto promo = [&](const char* bill, const char* code, const char* from, const char* to, double price,
                     const QVariant& dis) {
        c.exec(
            QStringLiteral("INSERT INTO PSALE_DETAIL (MASTERBILLID, TEMPPRODID, INI_DATE, END_DATE, PSALE_PRICE, U_DIS)"
                           " VALUES (?, ?, ?, ?, ?, ?)"),
            {QString::fromUtf8(bill), QString::fromUtf8(code), QString::fromUtf8(from), QString::fromUtf8(to), price,
             dis});
    };
    // The two periods overlap from 10 to 20 July. On 5 July only PS001 is valid and gives 75; on
    // 15 July both are, and PS002 gives 70 with discount 90 because it started later.
    promo("PS001", "P001", "2024/07/05", "2024/07/31", 75, Null);
    promo("PS002", "P001", "2024/07/10", "2024/07/20", 70, 90);

    c.exec(QStringLiteral("INSERT INTO MATERIAL (MATERIAL_ID, PRICE) VALUES ('M1', 30)"));
    c.exec(QStringLiteral(
        "INSERT INTO CUST_MATERIAL_PRICE (CUST_CORP_ID, MATERIAL_ID, PSALE_PRICE) VALUES ('C01', 'M1', 25)"));
    // F1 gets no price of its own for any customer, so the item's price of 12 is the only one to
    // find.
    c.exec(QStringLiteral("INSERT INTO PROTECTORITEM (PROTECTORITEM_ID, PRICE) VALUES ('F1', 12)"));
    c.exec(QStringLiteral("INSERT INTO WORKPROCESS (WORKPROCESS_ID, PRICE) VALUES ('W1', 8)"));
    // The customer row exists with a NULL price, which must lead back to the 8 of WORKPROCESS and
    // not to 0.
    c.exec(QStringLiteral(
        "INSERT INTO CUST_WORKPROCESS_PRICE (CUST_CORP_ID, WORKPROCESS_ID, PSALE_PRICE) VALUES ('C01', 'W1', NULL)"));
}

// GoogleTest makes a new fixture object for each test, so the connection and the look-up are
// static to live through the whole suite.
class PriceLookupTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // The order matters: the inserts need the tables that ensureLookupTables adds, and the
        // look-up is built on the open connection.
        conn = std::make_unique<db::Connection>(testsupport::embeddedParams(testsupport::freshDatabase("pricing")));
        pricingtest::ensureLookupTables(*conn);
        fillFixture(*conn);
        lookup = std::make_unique<pricing::PriceLookup>(*conn);
    }
    static void TearDownTestSuite()
    {
        // The look-up works on the connection it was built with, so it is released first.
        lookup.reset();
        conn.reset();
    }
    static std::unique_ptr<db::Connection> conn;
    static std::unique_ptr<pricing::PriceLookup> lookup;
};

std::unique_ptr<db::Connection> PriceLookupTest::conn;
std::unique_ptr<pricing::PriceLookup> PriceLookupTest::lookup;

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// Failure messages need this form because a null text and an empty one are different results here:
// null prints as the bare word, empty text as a pair of quotes.
std::string show(const Text& t)
{
    return t ? '"' + t->toStdString() + '"' : std::string("null");
}

std::string show(const Number& n)
{
    return n ? std::to_string(*n) : std::string("null");
}

// Expected where a result has no value at all. It does not equal u(""), which is what an unknown
// product gives in a sale look-up.
const Text none;
const Number nothing;

TEST_F(PriceLookupTest, SalePriceFollowsThePrecedenceOfItsSources)
{
    // One look-up and its full expected answer. The label in the first field is printed when a
    // check of that row fails.
    struct Case {
        const char* what;
        const char* cust;
        const char* code;
        int level;
        const char* date;
        Text prodId;
        Number bPrice, uDis;
        Text bill;
        Number lastCost, nowQty;
        // In these rows N goes with a customer and typed code that have a CUSTSALE_DETAIL row,
        // whichever source sets the price. P001 gives N for C02 but Y for C99, and OLD-CODE gives
        // N for C01 although no product has that code.
        const char* frYn;
        // Taken from the product, so it is empty text when no product row is found, as for a pack
        // whose product is deleted.
        const char* msYn;
        // The customer's HISTPRICE_YN, or empty text for a customer that does not exist.
        const char* hist;
    };
    const Text P001 = u("P001");
    // For C01 and P001 the order shows in three rows: the promotion gives 70 in July, the last
    // sale gives 87 in April, and X001, which has no sale of its own, gets the list price 100 with
    // class discount 90. For C02 a promotion comes before a quotation, and a quotation before the
    // level price. No row sets a quotation against a last sale, so that order is not pinned here.
    const Case cases[] = {
        {"level price; cost of the last purchase on or before the date", "C02", "P001", 1, "2024/04/01", P001, 90, 100,
         none, 65, 15, "N", "N", "N"},
        {"level price 0 falls back to the list price; no purchase yet", "C02", "P001", 2, "2024/02/01", P001, 100, 100,
         none, 60, 15, "N", "N", "N"},
        {"empty level price falls back to the list price", "C02", "P001", 3, "2024/04/01", P001, 100, 100, none, 65, 15,
         "N", "N", "N"},
        {"missing level falls back to the list price", "C02", "P001", 9, "2024/04/01", P001, 100, 100, none, 65, 15,
         "N", "N", "N"},
        {"a level kept in another currency is taken as stored", "C02", "P001", 4, "2024/04/01", P001, 3.2, 100, none,
         65, 15, "N", "N", "N"},
        {"barcode: the quotation of the typed product code does not apply", "C02", "4710001", 1, "2024/05/15", P001, 90,
         100, none, 65, 15, "Y", "N", "N"},
        {"second code", "C02", "X001", 1, "2024/04/01", P001, 90, 100, none, 65, 15, "Y", "N", "N"},
        {"valid quotation", "C02", "P001", 1, "2024/05/15", P001, 85, 95, u("Q20240501001"), 65, 15, "N", "N", "N"},
        {"quotation on its last day", "C02", "P001", 1, "2024/05/31", P001, 85, 95, u("Q20240501001"), 65, 15, "N", "N",
         "N"},
        {"quotation no longer valid", "C02", "P001", 1, "2024/06/01", P001, 90, 100, none, 80, 15, "N", "N", "N"},
        {"quotation kept in another currency is taken as stored", "C02", "P001", 1, "2024/07/02", P001, 2.5, 100,
         u("Q20240701001"), 80, 15, "N", "N", "N"},
        {"promotion beats a quotation", "C02", "P001", 1, "2024/07/05", P001, 75, 100, u("PS001"), 80, 15, "N", "N",
         "N"},
        {"the promotion that started last wins", "C02", "P001", 1, "2024/07/15", P001, 70, 90, u("PS002"), 80, 15, "N",
         "N", "N"},
        {"pack price, not the level price; purchase cost per unit", "C02", "PK001-12", 1, "2024/06/15", P001, 1100, 100,
         none, 80, 15, "Y", "N", "N"},
        {"pack price 0 has no fall-back", "C02", "PK001-0", 1, "2024/04/01", P001, 0, 100, none, 65, 15, "Y", "N", "N"},
        {"class discount on the list price", "C01", "X001", 1, "2024/04/01", P001, 100, 90, none, 65, 15, "Y", "N",
         "Y"},
        {"class discount replaces a pack price too", "C01", "PK001-12", 1, "2024/04/01", P001, 100, 90, none, 65, 15,
         "Y", "N", "Y"},
        {"last sale price for a customer who takes it", "C01", "P001", 1, "2024/04/01", P001, 87, 100,
         u("S20240201001"), 65, 15, "N", "N", "Y"},
        {"promotion beats the last sale", "C01", "P001", 1, "2024/07/15", P001, 70, 90, u("PS002"), 80, 15, "N", "N",
         "Y"},
        {"empty class discount reads 100; a zero purchase price keeps the standard cost", "C03", "茶葉禮盒", 1,
         "2024/04/01", u("茶葉禮盒"), 500, 100, none, 300, 4, "Y", "Y", "Y"},
        {"no cost row; a purchase line of pack quantity 0 is skipped", "C02", "P003", 1, "2024/04/01", u("P003"), 20,
         100, none, 0, 0, "Y", "N", "N"},
        {"pack of a deleted product", "C02", "PK-GONE", 1, "2024/04/01", u("P999"), 20, 100, none, 0, 0, "Y", "", "N"},
        {"a pack without product hides the product of the same barcode", "C02", "4710002", 1, "2024/04/01", u(""), 30,
         100, none, 0, 0, "Y", "", "N"},
        {"unknown code still takes the last sale", "C01", "OLD-CODE", 1, "2024/04/01", u(""), 55, 80, u("S20240116001"),
         0, 0, "N", "", "Y"},
        {"unknown code", "C02", "NOPE", 1, "2024/07/15", u(""), 0, 100, none, 0, 0, "Y", "", "N"},
        {"empty code matches no product with an empty barcode", "C02", "  ", 1, "2024/04/01", u(""), 0, 100, none, 0, 0,
         "Y", "", "N"},
        {"code longer than any column", "C02", "P001-THIS-CODE-IS-TOO-LONG", 1, "2024/04/01", u(""), 0, 100, none, 0, 0,
         "Y", "", "N"},
        {"unknown customer", "C99", "P001", 1, "2024/04/01", P001, 90, 100, none, 65, 15, "Y", "N", ""},
    };
    for (const Case& k : cases) {
        // The trace names the row, and the EXPECT checks let the remaining rows run after a
        // failure.
        SCOPED_TRACE(k.what);
        const pricing::SalePrice r = lookup->salePrice(u(k.cust), u(k.code), k.level, u(k.date));
        // The code comes back as typed, even the two blanks and the 26 characters of the overlong
        // one. Cutting to the field size happens only in the packet.
        EXPECT_EQ(r.tempProdId, u(k.code));
        EXPECT_EQ(r.custCorpId, u(k.cust));
        EXPECT_EQ(r.prodId, k.prodId) << show(r.prodId);
        // Exact comparison of doubles works because the prices are passed through as stored and
        // the one division, 780 / 12, has the exact result 65.
        EXPECT_EQ(r.bPrice, k.bPrice) << show(r.bPrice);
        EXPECT_EQ(r.uDis, k.uDis) << show(r.uDis);
        EXPECT_EQ(r.masterBillId, k.bill) << show(r.masterBillId);
        EXPECT_EQ(r.lastCost, k.lastCost) << show(r.lastCost);
        EXPECT_EQ(r.nowQty, k.nowQty) << show(r.nowQty);
        EXPECT_EQ(r.frYn, u(k.frYn));
        EXPECT_EQ(r.msYn, u(k.msYn)) << show(r.msYn);
        EXPECT_EQ(r.histPriceYn, u(k.hist)) << show(r.histPriceYn);
    }
}

TEST_F(PriceLookupTest, InPriceByPriceRule)
{
    // The product code is expected only for a pack barcode, and the stock only for a pack under
    // rules 0 and 1. In the other rows these fields stay null.
    struct Case {
        const char* code;
        int rule;
        Text prodId;
        Number bPrice, nowQty;
    };
    const Text P001 = u("P001");
    // Rules 0 and 1 give a pack its own purchase price, 650, while rule 2 gives 12 * 70 = 840 and
    // rule 3 gives 12 * 60 = 720. For a product's own code, rules 0, 1 and 3 give the standard
    // cost and rule 2 the last cost. The 70 comes from PRODUCT2, not from the purchase lines of 65
    // and 80. Rules 4 and 5 leave the price null, whereas an unknown code under rule 0 gives 0.
    const Case cases[] = {
        {"PK001-12", 0, P001, 650, 15},
        {"PK001-12", 1, P001, 650, 15},
        {"PK001-12", 2, P001, 12 * 70, nothing}, // pack rate times the last purchase cost
        {"PK001-12", 3, P001, 12 * 60, nothing},
        {"PK001-12", 5, P001, nothing, nothing},
        {"PK002-6", 2, u("茶葉禮盒"), 6 * 300, nothing}, // no last cost: the standard cost
        {"PK001-0", 3, P001, 60, nothing},               // an empty pack rate is one unit
        {"PK-GONE", 2, u("P999"), 0, nothing},
        {"PK-GONE", 0, u("P999"), 10, 0},
        {"P001", 0, none, 60, nothing},
        {"P001", 1, none, 60, nothing},
        {"4710001", 2, none, 70, nothing},
        {"X001", 3, none, 60, nothing},
        {"P001", 4, none, nothing, nothing},
        {"茶葉禮盒", 2, none, 300, nothing},
        {"NOPE", 0, none, 0, nothing},
        {"P003", 2, none, 0, nothing},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.code) + " rule " + std::to_string(k.rule));
        // The fixture has no supplier S01. The look-up must answer all the same and hand the code
        // back unchanged.
        const pricing::InPrice r = lookup->inPrice(u("S01"), u(k.code), k.rule);
        EXPECT_EQ(r.tempProdId, u(k.code));
        EXPECT_EQ(r.suppCorpId, u("S01"));
        EXPECT_EQ(r.prodId, k.prodId) << show(r.prodId);
        EXPECT_EQ(r.bPrice, k.bPrice) << show(r.bPrice);
        EXPECT_EQ(r.uDis, 100.0);
        EXPECT_EQ(r.nowQty, k.nowQty) << show(r.nowQty);
    }
}

TEST_F(PriceLookupTest, CostPriceByCostRule)
{
    struct Case {
        const char* code;
        int rule;
        Number cost;
    };
    // Rules 0, 1 and 3 read the standard cost and rule 2 the last cost, or the standard cost when
    // the last one is 0. Rule 5 gives null even for an unknown code, while a known rule without a
    // cost row gives 0, so callers can tell the two apart.
    const Case cases[] = {
        {"P001", 0, 60},
        {"P001", 1, 60},
        {"P001", 2, 70},
        {"P001", 3, 60},
        {"P001", 5, nothing},
        {"4710001", 0, 60},
        {"X001", 2, 70},
        {"茶葉禮盒", 2, 300},
        // a pack barcode is not a product code here
        {"PK001-12", 0, 0},
        {"NOPE", 0, 0},
        {"NOPE", 5, nothing},
        {"P003", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.code) + " rule " + std::to_string(k.rule));
        const pricing::CostPrice r = lookup->costPrice(u(k.code), k.rule);
        EXPECT_EQ(r.tempProdId, u(k.code));
        EXPECT_EQ(r.costPrice, k.cost) << show(r.costPrice);
    }
}

TEST_F(PriceLookupTest, PosPriceGivesEveryLevelAndTheStandardCost)
{
    const pricing::PosPrice r = lookup->posPrice(u("4710001"));
    EXPECT_EQ(r.prodId, u("P001"));
    EXPECT_EQ(r.costPrice, 60.0);
    // The index is PRICE_NO. Level 2 is stored as 0, level 3 as NULL, and 0, 5 and 6 have no row;
    // all five read 0. Unlike a sale look-up, none of them falls back to the list price of 100.
    const double levels[7] = {0, 90, 0, 0, 3.2, 0, 0};
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(r.price[n], levels[n]) << "level " << n;

    // A missing PRODUCT2 row must not lose the product: the code is still found and only the cost
    // reads 0.
    const pricing::PosPrice noCosts = lookup->posPrice(u("P003"));
    EXPECT_EQ(noCosts.prodId, u("P003"));
    EXPECT_EQ(noCosts.costPrice, 0.0);
    const pricing::PosPrice unknown = lookup->posPrice(u("NOPE"));
    EXPECT_EQ(unknown.prodId, u(""));
    EXPECT_EQ(unknown.price[1], 0.0);
}

TEST_F(PriceLookupTest, WorkshopPriceIsTheCustomersOwnElseTheItems)
{
    using W = pricing::WorkshopItem;
    struct Case {
        W item;
        const char* cust;
        const char* id;
        double price;
    };
    // C01 pays its own 25 for M1, and C02, without a row, pays the item's 30. An item in neither
    // table gives 0, not null.
    const Case cases[] = {
        {W::Material, "C01", "M1", 25},
        {W::Material, "C02", "M1", 30},
        {W::Material, "C01", "M9", 0},
        {W::Protector, "C01", "F1", 12},
        {W::WorkProcess, "C02", "W1", 8},
        {W::WorkProcess, "C01", "W1", 8}, // a customer row without a price is no price
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.cust) + " " + k.id);
        const pricing::WorkshopPrice r = lookup->workshopPrice(k.item, u(k.cust), u(k.id));
        EXPECT_EQ(r.salePrice, k.price);
        EXPECT_EQ(r.custCorpId, u(k.cust));
        EXPECT_EQ(r.itemId, u(k.id));
    }
}

// The packet as a caller loads it: into a client data set, fields read by name.
std::unique_ptr<data::ClientDataSet> load(const QByteArray& packet)
{
    auto set = std::make_unique<data::ClientDataSet>();
    set->setXmlData(packet);
    // This has to be EXPECT, since ASSERT returns without a value and does not compile in a
    // function with a return type.
    EXPECT_EQ(set->recordCount(), 1);
    return set;
}

QStringList names(const data::ClientDataSet& set)
{
    QStringList out;
    for (const data::Field* f : set.fields())
        out << f->fieldName();
    return out;
}

TEST_F(PriceLookupTest, SaleLineBringsThePricedProductAlong)
{
    // The expected pack columns matter only for a pack barcode. A null unit marks the rows where
    // the code is the product's own.
    const struct {
        const char* cust;
        const char* code;
        const char* product;           // "" when the code names none
        QVariant unit, rate, packSale; // of a pack barcode; a null unit for a product's own code
        const char* why;
    } cases[] = {
        {"C01", "P001", "P001", Null, 1.0, Null, "a code that is also another product's barcode is that code"},
        {"C02", "X001", "P001", Null, 1.0, Null, "the second code"},
        {"C01", "PK001-12", "P001", u("箱"), 12.0, 1100.0, "a pack barcode gives the pack's unit, rate and price"},
        {"C01", "PK001-0", "P001", u("箱"), Null, 0.0, "a pack without a rate comes as stored"},
        {"C03", "茶葉禮盒", "茶葉禮盒", Null, 1.0, Null, "a code in Chinese"},
        {"C01", "NOPE", "", Null, Null, Null, "no product: still the price look-up's answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // On 12 July both promotions for P001 are valid, so the price half of the line is put to
        // work too.
        const std::optional<pricing::SaleLine> line = lookup->saleLine(u(c.cust), u(c.code), 1, u("2024/07/12"));
        // The line is dereferenced below, so an empty result has to end the test here.
        ASSERT_TRUE(line);
        // The price is the plain look-up's, field for field.
        EXPECT_EQ(pricing::toPacket(line->price),
                  pricing::toPacket(lookup->salePrice(u(c.cust), u(c.code), 1, u("2024/07/12"))));
        // A null column converts to an empty string, so this also holds for the code that names no
        // product.
        EXPECT_EQ((*line)[pricing::LineColumn::ProdId].toString(), u(c.product));
        if (!*c.product)
            continue;
        EXPECT_EQ((*line)[pricing::LineColumn::ProdName].toString(), u("品名"));
        EXPECT_EQ((*line)[pricing::LineColumn::PackUnitName], c.unit);
        // For a product's own code the empty PackProdId is what shows that no pack was matched.
        if (c.unit.isNull()) {
            EXPECT_TRUE((*line)[pricing::LineColumn::PackProdId].isNull());
            continue;
        }
        EXPECT_EQ((*line)[pricing::LineColumn::PackProdId].toString(), u(c.product));
        EXPECT_EQ((*line)[pricing::LineColumn::PackRate], c.rate);
        EXPECT_EQ((*line)[pricing::LineColumn::PackSalePrice], c.packSale);
    }
    // The pack of a deleted product is left to the product finder, which reads past it.
    EXPECT_FALSE(lookup->saleLine(u("C01"), u("PK-GONE"), 1, u("2024/07/12")));
}

TEST_F(PriceLookupTest, PacketsLoadAsOneRowWithTheFieldsInOrder)
{
    const auto sale = load(lookup->GetSalePrice(u("C02"), u("P001"), 1, u("2024/05/15")));
    // The lists are compared in order, so moving a field in the packet fails here just as renaming
    // one does.
    EXPECT_EQ(names(*sale), QStringList({"TEMPPRODID", "PROD_ID", "CUST_CORP_ID", "HISTPRICE_YN", "B_PRICE", "U_DIS",
                                         "MASTERBILLID", "LAST_COST", "NOW_QTY", "FR_YN", "MS_YN"}));
    EXPECT_TRUE(sale->fieldByName("TEMPPRODID")->isText());
    EXPECT_EQ(sale->fieldByName("TEMPPRODID")->size(), 20);
    EXPECT_EQ(sale->fieldByName("FR_YN")->size(), 1);
    EXPECT_EQ(sale->fieldByName("B_PRICE")->kind(), data::FieldKind::Float);
    EXPECT_EQ(sale->fieldByName("B_PRICE")->asFloat(), 85);
    EXPECT_EQ(sale->fieldByName("U_DIS")->asFloat(), 95);
    EXPECT_EQ(sale->fieldByName("MASTERBILLID")->asString(), u("Q20240501001"));

    // A field no step fills loads as null.
    const auto noQuote = load(lookup->GetSalePrice(u("C02"), u("P001"), 4, u("2024/04/01")));
    // On 1 April no quotation or promotion is valid and C02 does not take its last sale, so no
    // step supplies a bill number.
    EXPECT_TRUE(noQuote->fieldByName("MASTERBILLID")->isNull());
    EXPECT_EQ(noQuote->fieldByName("B_PRICE")->asFloat(), 3.2);

    EXPECT_EQ(names(*load(lookup->GetInPrice(u("S01"), u("P001"), 2))),
              QStringList({"PROD_ID", "TEMPPRODID", "SUPP_CORP_ID", "B_PRICE", "U_DIS", "NOW_QTY"}));
    const auto cost = load(lookup->GetCostPrice(u("P001"), 5));
    EXPECT_EQ(names(*cost), QStringList({"TEMPPRODID", "COST_PRICE"}));
    // The null of an unhandled rule has to survive the packet and not turn into 0.
    EXPECT_TRUE(cost->fieldByName("COST_PRICE")->isNull());
    EXPECT_EQ(names(*load(lookup->GetPosPrice(u("P001"), u("2024/04/01")))),
              QStringList({"TEMPPRODID", "PROD_ID", "PRICE0", "PRICE1", "PRICE2", "PRICE3", "PRICE4", "PRICE5",
                           "PRICE6", "COST_PRICE"}));
    const auto film = load(lookup->GetProtector_Price(u("C01"), u("F1")));
    EXPECT_EQ(names(*film), QStringList({"CUST_CORP_ID", "PROTECTORITEM_ID", "SALE_PRICE"}));
    EXPECT_EQ(film->fieldByName("SALE_PRICE")->asFloat(), 12);
}

TEST_F(PriceLookupTest, PacketTextIsCutByCharactersNeverInsideOne)
{
    const auto chinese = load(lookup->GetSalePrice(u("C03"), u("茶葉禮盒"), 1, u("2024/04/01")));
    EXPECT_EQ(chinese->fieldByName("TEMPPRODID")->asString(), u("茶葉禮盒"));
    EXPECT_EQ(chinese->fieldByName("PROD_ID")->asString(), u("茶葉禮盒"));

    // 21 characters: the code's field keeps the first 20 whole characters.
    const QString longCode = QString(20, QChar(0x8336)) + QChar(0x8449);
    // Each of these characters takes three bytes in UTF-8, so a cut after 20 bytes would fall
    // inside the seventh. The expected text is 20 characters, or 60 bytes.
    EXPECT_EQ(load(lookup->GetCostPrice(longCode, 0))->fieldByName("TEMPPRODID")->asString(),
              QString(20, QChar(0x8336)));
    // A character outside the basic plane is two UTF-16 units and still one character.
    const QString wide = QString(19, QChar('A')) + QString::fromUcs4(U"\U00020000") + u("B");
    // The text has 21 characters in 22 UTF-16 units. Keeping 20 units would split the surrogate
    // pair; keeping 20 characters leaves 21 units and drops only the B.
    EXPECT_EQ(load(lookup->GetCostPrice(wide, 0))->fieldByName("TEMPPRODID")->asString(),
              QString(19, QChar('A')) + QString::fromUcs4(U"\U00020000"));
}

TEST(PriceLookupErrors, AMissingTableReachesTheCaller)
{
    // The base schema alone lacks the promotion and class-discount tables.
    db::Connection c(testsupport::embeddedParams(testsupport::freshDatabase("pricing-bare")));
    pricing::PriceLookup lookup(c);
    // The database error must come through to the caller and not be turned into a fall-back price.
    EXPECT_THROW(lookup.salePrice(u("C01"), u("P001"), 1, u("2024/04/01")), db::Error);
    EXPECT_EQ(lookup.costPrice(u("P001"), 0).costPrice, 0.0); // the others need only the base tables
}

} // namespace

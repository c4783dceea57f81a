// The window-free product rules: line keys and amounts, split numbering, delete refusals, the
// per-store reset and the companions' one transaction.
#include "masterdata/ProductRules.h"
#include "ProductFixture.h"

using namespace masterdata;

namespace producttest {
namespace {

// Checks the product rules by calling them directly, without opening the form. The line rules are
// pure functions compared on literal values. The other tests seed rows through the fixture, call a
// rule on conn() and read the tables back with count() and scalar(), so they assert what was
// stored, while the delete refusals are compared as returned text. The reset runs without a
// transaction opened by the test, whereas the write of the companions is enclosed in one that the
// caller starts and commits.
TEST(ProductLineRules, KeysAmountsAndNumbers)
{
    // The key is two digits each of year, month and day, a hyphen, hours, minutes and seconds, a
    // space and the milliseconds. 89 ms is padded to "089", and with fixed widths keys compare as
    // text in the order of their times.
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    EXPECT_EQ(bomKey(at), QStringLiteral("260304-050607 089"));
    // A line inserted before another takes its key lowered by one in the last three digits.
    EXPECT_EQ(bomKeyBefore(QStringLiteral("260304-050607 120"), at), QStringLiteral("260304-050607 119"));
    // The lowered number keeps its leading zeros, 010 giving 009 and not 9, because the key is
    // text and a shorter tail would no longer compare by value.
    EXPECT_EQ(bomKeyBefore(QStringLiteral("260304-050607 010"), at), QStringLiteral("260304-050607 009"));
    EXPECT_EQ(bomKeyBefore(QString(), at), bomKey(at)) << "no key: a fresh one";

    struct Case {
        double qty, cost;
        // A QVariant, so that a ratio never entered can be told from one entered as 0; both end up
        // as a division by 1.
        QVariant div;
        double amount;
    } cases[] = {
        {2, 30, 4.0, 15},        // the worked example: 2 × 30 ÷ 4
        {2, 30, QVariant(), 60}, // an empty ratio counts as 1
        {2, 30, 0.0, 60},        // and so does 0 (it never divides)
        {1, 7.5, 1.0, 7.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(bomLineAmount(c.qty, c.cost, c.div), c.amount) << c.qty << ' ' << c.cost;

    // With no lines the highest number counts as 0, so numbering starts at 001, padded to three
    // digits like the rest.
    EXPECT_EQ(nextSplitSerNo({}), QStringLiteral("001"));
    EXPECT_EQ(nextSplitSerNo({QStringLiteral("001"), QStringLiteral("002")}), QStringLiteral("003"));
    // After deleting line 002 of three, the count would give 003 again; the highest does not.
    EXPECT_EQ(nextSplitSerNo({QStringLiteral("001"), QStringLiteral("003")}), QStringLiteral("004"));
}

// A delete is refused in two stages: productQuantityRefusal() looks at the quantities and
// productUseRefusal() at the documents naming the product, an empty text meaning no objection. The
// lock on the code is a separate question: an adjustment line blocks the delete of P-ADJ yet
// leaves its code editable, while a sales line does both to P-SALE.
TEST_F(ProductTest, DeleteRefusalsNameTheReason)
{
    // The two numbers are the opening and the current quantity, so P-OPEN and P-NOW each trip a
    // different quantity check.
    product(QStringLiteral("P-OPEN"), QStringLiteral("期初"), 2, 0);
    product(QStringLiteral("P-NOW"), QStringLiteral("現有"), 0, 3);
    product(QStringLiteral("P-SALE"), QStringLiteral("已銷"));
    product(QStringLiteral("P-ADJ"), QStringLiteral("已調整"));
    product(QStringLiteral("P-FREE"), QStringLiteral("可刪"));
    // The kind in FLAG and the number in MASTERBILLID both come back in the refusal text expected
    // below.
    exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, FLAG, PROD_ID) VALUES ('S001', '銷貨單', 'P-SALE')");
    exec("INSERT INTO CHGQTY_DETAIL (MASTERBILLID, FLAG, PROD_ID) VALUES ('E001', '調整單', 'P-ADJ')");

    struct Case {
        const char* id;
        const char* before; // refusal before the confirmation
        const char* after;  // refusal after it
        bool locked;        // the code is read-only while editing
    } cases[] = {
        {"P-OPEN", "商品資料有期初數,不可刪除", "", false},
        {"P-NOW", "商品資料有現有數,不可刪除", "", false},
        {"P-SALE", "", "P-SALE代號已關聯於銷貨單檔◤S001◢..!", true},
        {"P-ADJ", "", "P-ADJ代號已關聯於調整單檔◤E001◢..!", false},
        {"P-FREE", "", "", false},
    };
    for (const Case& c : cases) {
        const QString id = QLatin1String(c.id);
        // Both stages are asked for each product whatever the first one answered, so P-OPEN also
        // shows that a quantity alone does not count as a use.
        EXPECT_EQ(productQuantityRefusal(conn(), id), QString::fromUtf8(c.before)) << c.id;
        EXPECT_EQ(productUseRefusal(conn(), id), QString::fromUtf8(c.after)) << c.id;
        EXPECT_EQ(productCodeLock(conn(), id).has_value(), c.locked) << c.id;
    }

    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('P-FREE', 'A1', 0, 0)");
    // The split line belongs to P-FREE but names P-NOW as its part: the delete has to go by the
    // owner and must leave the named product alone.
    exec("INSERT INTO PROD_WORK (PROD_ID, SER_NO, DE_PROD_ID, TEMPPRODID) VALUES ('P-FREE', '001', 'P-NOW', 'P-NOW')");
    deleteProductRows(conn(), QStringLiteral("P-FREE"));
    for (const char* t : {"PRODUCT", "PRODUCT2", "STORE_QTY", "PROD_WORK"})
        EXPECT_EQ(count(t, QStringLiteral("P-FREE")), 0) << t;
    EXPECT_EQ(count("PRODUCT", QStringLiteral("P-NOW")), 1);
}

// The reset rebuilds the store rows from opening quantities and documents. Store A1 has 2.5 + 1 =
// 3.5 and no movement; store B2 gets 3 bought + 1 given = 4; the product total becomes 7.5. Safety
// quantities are not carried over and end as 0.
TEST_F(ProductTest, ResetKeepsOpeningQuantitiesAndRecountsInOneStep)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    // No document accounts for the 99, so the recount replaces it with 3.5.
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, SAFE_QTY, BEFORE_QTY, NOW_QTY, UPPER_QTY) VALUES ('P1', 'A1', 4, "
         "2.5, 99, 7)");
    // A repeated row of the same store: its opening quantity counts too.
    exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, SAFE_QTY, BEFORE_QTY) VALUES ('P1', 'A1', 1, 1)");
    exec("UPDATE PRODUCT2 SET SAFE_QTY = 5 WHERE PROD_ID = 'P1'");
    // B2 has no store row yet; the reset has to create it from this purchase.
    exec("INSERT INTO PURCHASE_DETAIL (MASTERBILLID, FLAG, PROD_ID, STOCK_ID, QTY, GIVE_QTY) "
         "VALUES ('R1', '進貨單', 'P1', 'B2', 3, 1)");
    resetProductStores(conn(), QStringLiteral("P1"));
    // The two A1 rows become one and B2 is added, so the count is 2 again but for different rows.
    EXPECT_EQ(count("STORE_QTY", QStringLiteral("P1")), 2) << "one row per store";
    EXPECT_DOUBLE_EQ(scalar("SELECT BEFORE_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'A1'").toDouble(),
                     3.5);
    EXPECT_DOUBLE_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'A1'").toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(scalar("SELECT SAFE_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'A1'").toDouble(), 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'B2'").toDouble(), 4);
    EXPECT_DOUBLE_EQ(scalar("SELECT NOW_QTY FROM PRODUCT2 WHERE PROD_ID = 'P1'").toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(scalar("SELECT SAFE_QTY FROM PRODUCT2 WHERE PROD_ID = 'P1'").toDouble(), 0)
        << "the total safety quantity follows the reset stores";

    // A recount that cannot run leaves the old rows as they were.
    exec("UPDATE STORE_QTY SET NOW_QTY = 42 WHERE PROD_ID = 'P1'");
    exec("CREATE EXCEPTION E_NO_RECOUNT 'no recount'");
    // The reset stores its total in PRODUCT2, so this trigger makes it fail there; whatever it did
    // to STORE_QTY by then must be undone.
    exec("CREATE TRIGGER T_NO_RECOUNT FOR PRODUCT2 BEFORE UPDATE AS BEGIN EXCEPTION E_NO_RECOUNT; END");
    EXPECT_ANY_THROW(resetProductStores(conn(), QStringLiteral("P1")));
    EXPECT_EQ(count("STORE_QTY", QStringLiteral("P1")), 2);
    // Two rows of 42 each make 84.
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(NOW_QTY) FROM STORE_QTY WHERE PROD_ID = 'P1'").toDouble(), 84);
}

// writeProductCompanions() is called between the caller's startTransaction() and commit(), so its
// writes to several tables become visible together.
TEST_F(ProductTest, CompanionsKeepTheLongDescriptionAndStoreFirstOfRepeatedUnits)
{
    product(QStringLiteral("P1"), QStringLiteral("螺絲"));
    exec("INSERT INTO PRODUCT_DESCRIPTION (PROD_ID, PROD_SIMPLEDESCRIPTION, PROD_DESCRIPTION, PHOTOPATH, WUID) "
         "VALUES ('P1', '舊', '很長的說明', '/old.jpg', 'owner')");
    exec("UPDATE PRICE_ITEM SET ACTIVE_YN = 'N' WHERE PRICE_NO = 1");
    // Level 1 is switched off and is not in the prices passed below, so its 77 must survive the
    // write.
    exec("INSERT INTO PROD_PRICE (PROD_ID, PRICE_NO, DEFINE_PRICE) VALUES ('P1', 1, 77)");
    ProductCompanions d;
    d.cost.firstCost = 10;
    // The remark is stored trimmed, and as the short description only; the long one is not part of
    // the companions.
    d.remark = QStringLiteral("  新備註 ");
    d.photoPath = QStringLiteral("/new.jpg");
    // A level passed with an empty price is stored as 0, not left out.
    d.prices = {{0, 120.0}, {2, QVariant()}};
    PackRow box;
    box.unitName = QStringLiteral("盒");
    box.rate = 12.0;
    // The same unit with another rate: the first row wins, so 12 is stored and 6 is dropped. The
    // row without a unit is skipped as well, which leaves one of three rows. The form refuses such
    // rows before it saves; here they are reduced silently.
    PackRow again = box;
    again.rate = 6.0;
    PackRow none;
    d.packs = {box, again, none};
    conn().startTransaction();
    writeProductCompanions(conn(), QStringLiteral("P1"), d);
    conn().commit();
    EXPECT_EQ(scalar("SELECT PROD_DESCRIPTION FROM PRODUCT_DESCRIPTION WHERE PROD_ID = 'P1'").toString(),
              QStringLiteral("很長的說明"));
    EXPECT_EQ(scalar("SELECT PROD_SIMPLEDESCRIPTION FROM PRODUCT_DESCRIPTION WHERE PROD_ID = 'P1'").toString(),
              QStringLiteral("新備註"));
    // Still one row: the write must not add a second description beside the seeded one.
    EXPECT_EQ(count("PRODUCT_DESCRIPTION", QStringLiteral("P1")), 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT DEFINE_PRICE FROM PROD_PRICE WHERE PROD_ID = 'P1' AND PRICE_NO = 0").toDouble(),
                     120);
    EXPECT_DOUBLE_EQ(scalar("SELECT DEFINE_PRICE FROM PROD_PRICE WHERE PROD_ID = 'P1' AND PRICE_NO = 2").toDouble(), 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT DEFINE_PRICE FROM PROD_PRICE WHERE PROD_ID = 'P1' AND PRICE_NO = 1").toDouble(), 77)
        << "an inactive level keeps its price";
    EXPECT_EQ(count("PROD_PACK", QStringLiteral("P1")), 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT PACK_RATE FROM PROD_PACK WHERE PROD_ID = 'P1'").toDouble(), 12);
}

} // namespace
} // namespace producttest

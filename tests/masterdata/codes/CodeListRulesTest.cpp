/*
 * Checks the rules for the masterdata code lists against a real database: which codes are taken,
 * which references lock an edit or stop a delete, and what a delete removes. SetUp runs before
 * each test and enters the codes together with the rows that refer to them. The tests then pass
 * one of the CodeListRules tables to the shared functions and compare the returned texts in full,
 * so a changed wording fails here too.
 */
#include "masterdata/CodeListRules.h"
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace masterdata;

class CodeListRulesTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        conn = std::make_unique<db::Connection>(testsupport::embeddedParams(testsupport::upgradedDatabase("rules")));
        conn->exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME) VALUES ('J1', '捷運案')");
        conn->exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME) VALUES ('J2', '校舍案')");
        conn->exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME) VALUES ('J3', '醫院案')");
        // Each project is held by exactly one bill: J1, J2 and J3 sit in three different tables.
        // The refusal text therefore shows which table was searched, whatever order the references
        // are tried in.
        conn->exec("INSERT INTO CUSTORDER_MASTER (MASTERBILLID, FLAG, PROJ_ID) VALUES ('AO20240101001', 'AO', 'J1')");
        conn->exec("INSERT INTO CUSTSALEBK_MASTER (MASTERBILLID, FLAG, PROJ_ID) VALUES ('AB20240101001', 'AB', 'J2')");
        conn->exec("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, FLAG, PROJ_ID) VALUES ('AA20240102001', 'AA', 'J3')");
        conn->exec("INSERT INTO PROD_CLASS (PD_CLASSID, PD_CLASSNAME) VALUES ('C1', '屬性一')");
        conn->exec("INSERT INTO PROD_CLASS (PD_CLASSID, PD_CLASSNAME) VALUES ('C2', '屬性二')");
        conn->exec("INSERT INTO PROD_BRAND (BRAND_ID, BRAND_NAME) VALUES ('B1', '廠牌一')");
        conn->exec("INSERT INTO PROD_CONITEM (CON_ITEMID, CON_ITEMNAME) VALUES ('R1', '配件')");
        // A product marked deleted still holds its class and brand.
        conn->exec("INSERT INTO PRODUCT (PROD_ID, PD_CLASSID, BRAND_ID, DEL_FLAG_YN) VALUES ('P9', 'C1', 'B1', 'Y')");
        conn->exec("INSERT INTO PROD_CON (PROD_ID, CON_ITEMID) VALUES ('P7', 'R1')");
    }
    std::unique_ptr<db::Connection> conn;
};

TEST_F(CodeListRulesTest, TakenCodesNameTheirRow)
{
    EXPECT_EQ(codeTakenBy(*conn, projectCodeList(), "J1"), QStringLiteral("捷運案"));
    EXPECT_EQ(codeTakenBy(*conn, prodClassCodeList(), "C2"), QStringLiteral("屬性二"));
    EXPECT_EQ(codeTakenBy(*conn, prodBrandCodeList(), "B2"), std::nullopt);
    // R1 exists, so a condition pasted into the SQL text would be true and return its name. No
    // value means the whole string was compared as one code.
    EXPECT_EQ(codeTakenBy(*conn, conItemCodeList(), "R1' OR '1'='1"), std::nullopt);
    EXPECT_EQ(codeTakenMessage("J1", QStringLiteral("捷運案")), QStringLiteral("J1代號已被◤捷運案◢使用..!"));
}

TEST_F(CodeListRulesTest, ReferencesLockEditsAndStopDeletes)
{
    struct Case {
        const CodeListRules& table;
        const char* code;
        const char* editLock;   // refusal text of the first reference, "" for none
        const char* deleteStop; // "" when the delete may go on
    };
    // Projects lock on orders, sales and returns, but only a sale stops their delete.
    const Case cases[] = {
        {projectCodeList(), "J1", "J1代號已關聯於AO檔◤AO20240101001◢..!", ""},
        {projectCodeList(), "J2", "J2代號已關聯於AB檔◤AB20240101001◢..!", ""},
        {projectCodeList(), "J3", "J3代號已關聯於AA檔◤AA20240102001◢..!", "J3代號已關聯於AA檔◤AA20240102001◢..!"},
        {projectCodeList(), "J4", "", ""},
        {prodClassCodeList(), "C1", "C1代號已關聯於商品檔◤P9◢..!", "C1代號已關聯於商品檔◤P9◢..!"},
        {prodClassCodeList(), "C2", "", ""},
        {prodBrandCodeList(), "B1", "B1代號已關聯於商品檔◤P9◢..!", "B1代號已關聯於商品檔◤P9◢..!"},
        {conItemCodeList(), "R1", "R1代號已關聯於商品檔◤P7◢..!", "R1代號已關聯於商品檔◤P7◢..!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Both reference lists go through the same path: findUse looks for a row holding the code,
        // and deleteRefusal words it. No use gives a null QString, which compares equal to the
        // empty expected text.
        const auto text = [&](const std::vector<CodeReference>& refs) {
            const auto use = findUse(*conn, refs, QString::fromLatin1(c.code));
            return use ? deleteRefusal(QString::fromLatin1(c.code), *use) : QString();
        };
        EXPECT_EQ(text(c.table.editLocks), QString::fromUtf8(c.editLock));
        EXPECT_EQ(text(c.table.deleteBlocks), QString::fromUtf8(c.deleteStop));
    }
}

TEST_F(CodeListRulesTest, DeleteRemovesTheCodesRowAtOnce)
{
    deleteCode(*conn, prodClassCodeList(), "C2");
    // SetUp entered C1 and C2; one row left means the delete was limited to C2. The count relies
    // on PROD_CLASS holding no other rows.
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM PROD_CLASS").toInt(), 1);
    // A CUSTSALEBK_MASTER row still names J2, which locks its edit but does not stop its delete.
    deleteCode(*conn, projectCodeList(), "J2");
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM PROJ_ITEM WHERE PROJ_ID = 'J2'").toInt(), 0);
}

} // namespace

// The lines each source kind's voucher gets, on documents stored in a real database.
#include "finance/rules/VoucherGeneration.h"
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using finance::GeneratedLine;
using finance::Side;
// Short names for the sides keep each expected line in the tables below on one row.
constexpr Side D = Side::Debit;
constexpr Side C = Side::Credit;

// The account codes all differ from one another and from the accounts stored with the partners,
// items and bank account below. A line booked on the wrong setting therefore shows up as a wrong
// code.
finance::VoucherSettings settings(int method)
{
    finance::VoucherSettings s;
    // The method decides the goods lines. In the tables below, 0 books purchases on 5101, 1 books
    // them on inventories 1231 and adds cost lines to sales, and 2 books no goods line.
    s.inventoriesType = method;
    s.purchases = "5101";
    s.inventories = "1231";
    s.prepaidSalesTax = "1147";
    s.accountsPayable = "2171";
    s.purchaseDiscounts = "5104";
    s.purchaseReturns = "5103";
    s.cash = "1111";
    s.accountsReceivable = "1141";
    s.salesDiscounts = "4104";
    s.salesRevenue = "4101";
    s.salesTaxPayable = "2204";
    s.salesReturn = "4103";
    s.costOfSales = "5111";
    s.prepaymentForPurchases = "1266";
    s.notesPayable = "2141";
    s.notesReceivable = "1131";
    s.unearnedSalesRevenue = "2261";
    s.cashInBanks = "1113";
    return s;
}

// The tests share one database, filled once before the first of them runs. Documents added by a
// later test stay in it, so each test that adds some needs numbers not used here.
class VoucherGeneration : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // The path to every test below goes through this one connection, which must exist before
        // the inserts and before lines() uses it.
        conn = std::make_unique<db::Connection>(
            testsupport::embeddedParams(testsupport::upgradedDatabase("vouchergeneration")));
        db::Connection& c = *conn;
        // S1 gets a payable account of its own, 2172; S2 has no row here and so falls back to 2171
        // from the settings.
        c.exec("INSERT INTO SUPPLIER_ACID (CORP_ID, ACID_ACCOUNTS_PAYABLE) VALUES ('S1', '2172')");
        // K1 likewise has 1142, while K2 and K9 fall back to 1141.
        c.exec("INSERT INTO CUSTOMER_ACID (CORP_ID, ACID_ACCOUNTS_RECEIVABLE) VALUES ('K1', '1142')");
        // The item's remark goes in front of the rate in a line's note, giving 運費率2.5(%) for BC2.
        c.exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, ITEM_REMARK, ACCOUNT_ID) VALUES "
               "('P1', '運費', '運費率', '6101')");
        // With an empty remark the note shows the bare rate, as in 5(%) on payment DA1.
        c.exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, ITEM_REMARK, ACCOUNT_ID) VALUES "
               "('P2', '手續費', '', '6102')");
        c.exec("INSERT INTO PLUSCOST_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, ACCOUNT_ID) VALUES ('F1', '報關費', '6201')");
        // 1114 differs from the settings' 1113, so the tables can tell a remittance booked on its
        // own bank account from one that fell back to the settings.
        c.exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACID_CASHINBANK, BEFORE_AMT, NOW_AMT) VALUES ('B1', '1114', 0, 0)");

        // Sales: the first with cash, credit and tax; the second with a discount and add/deduct rows.
        c.exec("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, CUST_CORP_ID, CUST_CORP_NAME, NOW_PAY, TOTAL_SURPLUS, "
               "TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT, TOTAL_PLUS) VALUES "
               "('BC1', 'K9', '甲乙丙丁戊', 500, 550, 1000, 50, 0, 0)");
        // The figures balance: 1040 + 20 of discount on the debit side against 1000 + 50 + 40 - 30
        // on the credit side. TOTAL_PLUS is the net 10 of the two add/deduct rows that follow.
        c.exec("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, CUST_CORP_ID, CUST_CORP_NAME, NOW_PAY, TOTAL_SURPLUS, "
               "TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT, TOTAL_PLUS) VALUES "
               "('BC2', 'K1', '大華', 0, 1040, 1000, 50, 20, 10)");
        c.exec("INSERT INTO CUSTSALE_PLUS (MASTERBILLID, KEYINTIME, PLUS_ITEMID, PLUS_ITEMNAME, PLUS_AMT, U_RATE) "
               "VALUES ('BC2', 'k1', 'P1', '運費', 40, 2.5)");
        // A negative amount is a deduction and is booked as a positive 30 on the opposite side.
        // Its rate of 0 leaves the note without a percentage.
        c.exec("INSERT INTO CUSTSALE_PLUS (MASTERBILLID, KEYINTIME, PLUS_ITEMID, PLUS_ITEMNAME, PLUS_AMT, U_RATE) "
               "VALUES ('BC2', 'k2', 'P2', '手續費', -30, 0)");
        // The cost of BC2 adds up over its detail rows: 12.5 x 4 + 100 x 1 = 150.
        c.exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, KEYINTIME, STD_COST, QTY) VALUES ('BC2', 'a', 12.5, 4)");
        c.exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, KEYINTIME, STD_COST, QTY) VALUES ('BC2', 'b', 100, 1)");
        // A return reverses the sale: 200 + 10 + 10 on the debit side equal 100 in cash, 115 on
        // account and 5 of discount taken back.
        c.exec("INSERT INTO CUSTSALEBK_MASTER (MASTERBILLID, CUST_CORP_ID, CUST_CORP_NAME, NOW_PAY, TOTAL_SURPLUS, "
               "TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT, TOTAL_PLUS) VALUES "
               "('BD1', 'K2', '小明', 100, 115, 200, 10, 5, 10)");
        c.exec("INSERT INTO CUSTSALEBK_PLUS (MASTERBILLID, KEYINTIME, PLUS_ITEMID, PLUS_ITEMNAME, PLUS_AMT, U_RATE) "
               "VALUES ('BD1', 'k1', 'P1', '運費', 10, 0)");
        c.exec("INSERT INTO CUSTSALEBK_DETAIL (MASTERBILLID, KEYINTIME, STD_COST, QTY) VALUES ('BD1', 'a', 30, 2)");
        c.exec("INSERT INTO CUSTSALEDIS_MASTER (MASTERBILLID, CUST_CORP_ID, CUST_CORP_NAME, TOTAL_SURPLUS, "
               "TOTAL_NETAMT, TOTAL_TAXAMT) VALUES ('BE1', 'K1', '大華', 105, 100, 5)");

        // Purchases: the supplier with an account of its own, then one without.
        c.exec("INSERT INTO PURCHASE_MASTER (MASTERBILLID, SUPP_CORP_ID, SUPP_CORP_NAME, TOTAL_SURPLUS, "
               "TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT) VALUES ('AC1', 'S1', '東方公司', 1030, 1000, 50, 20)");
        // S2 has to follow S1 in the cases below, which shows that the account found for one
        // supplier is not carried over to the next.
        c.exec("INSERT INTO PURCHASE_MASTER (MASTERBILLID, SUPP_CORP_ID, SUPP_CORP_NAME, TOTAL_SURPLUS, "
               "TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT) VALUES ('AC2', 'S2', '西方', 210, 200, 10, 0)");
        // In US dollars: the voucher keeps the dollars and their rate.
        c.exec("INSERT INTO PURCHASE_MASTER (MASTERBILLID, SUPP_CORP_ID, SUPP_CORP_NAME, TOTAL_SURPLUS, "
               "TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT, MONEY_ID, MONEY_RATE) "
               "VALUES ('AC3', 'S2', '西方', 345, 345, 0, 0, 'USD', 31.5)");
        c.exec("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, CUST_CORP_ID, CUST_CORP_NAME, NOW_PAY, TOTAL_SURPLUS, "
               "TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT, TOTAL_PLUS, MONEY_ID, MONEY_RATE) VALUES "
               "('BC3', 'K1', '大華', 0, 100, 100, 0, 0, 0, 'USD', 31.5)");
        // STD_COST is in local money although the sale is in dollars, so the generated cost lines
        // have to divide by the rate.
        c.exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, KEYINTIME, STD_COST, QTY) VALUES ('BC3', 'a', 1575, 2)");
        c.exec("INSERT INTO PURCHASEBK_MASTER (MASTERBILLID, SUPP_CORP_ID, SUPP_CORP_NAME, TOTAL_SURPLUS, "
               "TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT) VALUES ('AE1', 'S1', '東方公司', 100, 100, 5, 5)");
        c.exec("INSERT INTO PURCHASEDIS_MASTER (MASTERBILLID, SUPP_CORP_ID, SUPP_CORP_NAME, TOTAL_SURPLUS, "
               "TOTAL_NETAMT, TOTAL_TAXAMT) VALUES ('AF1', 'S2', '西方', 42, 40, 2)");
        // The net 80 is the sum of the two cost rows below, 100 - 20, and with 4 of tax it gives
        // the 84 payable.
        c.exec("INSERT INTO PURCHASECOST_MASTER (MASTERBILLID, SUPP_CORP_ID, SUPP_CORP_NAME, TOTAL_SURPLUS, "
               "TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT) VALUES ('AH1', 'S2', '西方', 84, 80, 4, 0)");
        // AMT and NET_PRICE differ on purpose: booking 105 instead of 100 would break the expected
        // line and the balance.
        c.exec("INSERT INTO PURCHASECOST_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_NAME, AMT, NET_PRICE) "
               "VALUES ('AH1', 'a', 'F1', '報關費', 105, 100)");
        // A negative cost row turns into a credit of 20 on the same account.
        c.exec("INSERT INTO PURCHASECOST_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_NAME, AMT, NET_PRICE) "
               "VALUES ('AH1', 'b', 'F1', '退費', -21, -20)");

        // A payment by cash, remittance and cheques, over the amount due, with add/deduct rows.
        c.exec("INSERT INTO PAY_MASTER (MASTERBILLID, SUPP_CORP_ID, SUPP_CORP_NAME, TOT_PATCH, OVER_PAY, CASH_AMT, "
               "BANK_IO, PAGE_AMT, TOT_DISCOUNT, TAKE_PRE) VALUES ('DA1', 'S1', '東方公司', 1000, 100, 300, 200, "
               "400, 50, 40)");
        c.exec("INSERT INTO PAY_PLUS (MASTERBILLID, KEYINTIME, PLUS_ITEMID, PLUS_ITEMNAME, PLUS_AMT, U_RATE) "
               "VALUES ('DA1', 'k1', 'P1', '運費', 20, 0)");
        // A deduction with a rate, on an item without a remark: it becomes a debit of 10 whose
        // note ends in 5(%).
        c.exec("INSERT INTO PAY_PLUS (MASTERBILLID, KEYINTIME, PLUS_ITEMID, PLUS_ITEMNAME, PLUS_AMT, U_RATE) "
               "VALUES ('DA1', 'k2', 'P2', '手續費', -10, 5)");
        // The remittance is tied to payment DA1 by its source type and number, and through ACNT_ID
        // it leads to ledger account 1114.
        c.exec("INSERT INTO BANK_IO (MASTERBILLID, ACNT_ID, CASH_TYPE, AMT, CURR_AMT, SOURCE_TYPE, SOURCE_ID) "
               "VALUES ('CI1', 'B1', '1', 200, 200, 'DA', 'DA1')");
        // Receipts: cash and a cheque; by remittance not yet made; a refund.
        c.exec("INSERT INTO REC_MASTER (MASTERBILLID, CUST_CORP_ID, CUST_CORP_NAME, TOT_PATCH, OVER_PAY, CASH_AMT, "
               "PAGE_AMT) VALUES ('DB1', 'K1', '大華', 1000, 0, 400, 600)");
        // DB2 has a remittance of 500 but no BANK_IO row, so its bank line falls back to 1113. Of
        // the 700 settled, 50 is overpaid, leaving 650 on the receivable and 50 on the unearned
        // account.
        c.exec("INSERT INTO REC_MASTER (MASTERBILLID, CUST_CORP_ID, CUST_CORP_NAME, TOT_PATCH, OVER_PAY, CASH_AMT, "
               "BANK_IO, TOT_DISCOUNT, TAKE_PRE) VALUES ('DB2', 'K1', '大華', 700, 50, 100, 500, 30, 70)");
        c.exec("INSERT INTO REC_PLUS (MASTERBILLID, KEYINTIME, PLUS_ITEMID, PLUS_ITEMNAME, PLUS_AMT, U_RATE) "
               "VALUES ('DB3', 'k1', 'P2', '手續費', -20, 0)");
        // Nothing is settled here, so no receivable line is expected; the 20 in cash is matched
        // only by the deduction row stored above.
        c.exec("INSERT INTO REC_MASTER (MASTERBILLID, CUST_CORP_ID, CUST_CORP_NAME, TOT_PATCH, OVER_PAY, CASH_AMT) "
               "VALUES ('DB3', 'K1', '大華', 0, 0, 20)");
    }
    // Closes the shared connection after the last test of the suite, instead of leaving it to the
    // destruction of statics at program exit.
    static void TearDownTestSuite() { conn.reset(); }

    // Generates the lines for one stored document. The fixed date supplies the 2026/12 in the
    // expected remarks, and the method falls back to 0 where a test does not care about
    // inventories.
    static std::vector<GeneratedLine> lines(const char* kind, const char* number, int method = 0)
    {
        return finance::generateVoucherLines(*conn, QString::fromLatin1(kind), QString::fromLatin1(number),
                                             QStringLiteral("2026/12/15"), settings(method));
    }

    // inline lets the static member be defined inside the class, without a separate definition
    // below it.
    static inline std::unique_ptr<db::Connection> conn;
};

// Writes the lines as text, one per row, for failure messages. It leaves out booked and balancing,
// which the table test resets before it compares.
std::string shown(const std::vector<GeneratedLine>& lines)
{
    std::string out;
    for (const GeneratedLine& l : lines)
        out += (l.side == D ? "借 " : "貸 ") + l.accountId.toStdString() + " " + std::to_string(l.amount) + " " +
               l.remark.toStdString() + " " + l.moneyId.toStdString() + " " + std::to_string(l.rate) + "\n";
    return out;
}

// want is compared in full and in order. Rows that stop after the remark leave the currency and
// rate at the defaults of GeneratedLine.
struct Case {
    const char* kind;
    const char* number;
    int method;
    std::vector<GeneratedLine> want;
};

// Parts of a document that are zero give no line: BC2 took no cash and so has no 1111 row. The
// cost pair of the perpetual method is the exception and appears even at 0.
TEST_F(VoucherGeneration, EachKindBooksItsDocumentByItsTable)
{
    // The customer's name is cut to four characters, so 甲乙丙丁戊 appears as 甲乙丙丁. The trailing space
    // belongs to the expected remark.
    const QString bc1 = QStringLiteral("甲乙丙丁銷貨單:BC1,2026/12帳 ");
    const QString bc2 = QStringLiteral("大華銷貨單:BC2,2026/12帳 ");
    const QString bd1 = QStringLiteral("小明銷貨退回單:BD1,2026/12帳 ");
    const QString be1 = QStringLiteral("大華銷貨退回單:BE1,2026/12帳 ");
    const QString ac1 = QStringLiteral("東方公司進貨單:AC1,2026/12帳 ");
    const QString ac2 = QStringLiteral("西方進貨單:AC2,2026/12帳 ");
    const QString ac3 = QStringLiteral("西方進貨單:AC3,2026/12帳 ");
    const QString bc3 = QStringLiteral("大華銷貨單:BC3,2026/12帳 ");
    const QString ae1 = QStringLiteral("東方公司進貨退出單:AE1,2026/12帳 ");
    const QString af1 = QStringLiteral("西方進貨折讓單:AF1,2026/12帳 ");
    const QString ah1 = QStringLiteral("西方費用單:AH1,2026/12帳 ");
    // Payments and receipts carry only the kind and the partner's name, without a number or month.
    const QString da1 = QStringLiteral("付款單:東方公司");
    const QString db = QStringLiteral("收款單:大華");
    const Case cases[] = {
        // Cash, credit and tax of a sale.
        {"BC", "BC1", 0, {{D, "1111", 500, bc1}, {D, "1141", 550, bc1}, {C, "4101", 1000, bc1}, {C, "2204", 50, bc1}}},
        // The perpetual method books the goods at cost, even at no cost.
        {"BC",
         "BC1",
         1,
         {{D, "1111", 500, bc1},
          {D, "1141", 550, bc1},
          {C, "4101", 1000, bc1},
          {C, "2204", 50, bc1},
          {D, "5111", 0, bc1},
          {C, "1231", 0, bc1}}},
        // The customer's own receivable; a discount; an addition and a deduction with its rate note.
        {"BC",
         "BC2",
         1,
         {{D, "1142", 1040, bc2},
          {D, "4104", 20, bc2},
          {C, "4101", 1000, bc2},
          {C, "2204", 50, bc2},
          {C, "6101", 40, QStringLiteral("銷貨單:BC2[運費][大華] 運費率2.5(%)")},
          {D, "6102", 30, QStringLiteral("銷貨單:BC2[手續費][大華] ")},
          {D, "5111", 150, bc2},
          {C, "1231", 150, bc2}}},
        {"BD",
         "BD1",
         1,
         {{D, "4103", 200, bd1},
          {D, "2204", 10, bd1},
          {D, "6101", 10, QStringLiteral("銷退單:BD1[運費][小明] ")},
          {C, "1111", 100, bd1},
          {C, "1141", 115, bd1},
          {C, "4104", 5, bd1},
          {D, "1231", 60, bd1},
          {C, "5111", 60, bd1}}},
        {"BE", "BE1", 0, {{D, "4104", 100, be1}, {D, "2204", 5, be1}, {C, "1142", 105, be1}}},
        {"AC", "AC1", 0, {{D, "5101", 1000, ac1}, {D, "1147", 50, ac1}, {C, "2172", 1030, ac1}, {C, "5104", 20, ac1}}},
        // The next supplier, without an account of its own, gets the plain payable account.
        {"AC", "AC2", 1, {{D, "1231", 200, ac2}, {D, "1147", 10, ac2}, {C, "2171", 210, ac2}}},
        // An inventory method the table does not know books no goods line.
        {"AC", "AC2", 2, {{D, "1147", 10, ac2}, {C, "2171", 210, ac2}}},
        {"AC", "AC3", 0, {{D, "5101", 345, ac3, "USD", 31.5}, {C, "2171", 345, ac3, "USD", 31.5}}},
        // The goods' cost is kept in NT$: 2 x 1,575 is 100 dollars at the rate.
        {"BC",
         "BC3",
         1,
         {{D, "1142", 100, bc3, "USD", 31.5},
          {C, "4101", 100, bc3, "USD", 31.5},
          {D, "5111", 100, bc3, "USD", 31.5},
          {C, "1231", 100, bc3, "USD", 31.5}}},
        {"AE", "AE1", 0, {{D, "2172", 100, ae1}, {D, "5104", 5, ae1}, {C, "5103", 100, ae1}, {C, "1147", 5, ae1}}},
        {"AE", "AE1", 1, {{D, "2172", 100, ae1}, {D, "5104", 5, ae1}, {C, "1231", 100, ae1}, {C, "1147", 5, ae1}}},
        {"AF", "AF1", 0, {{D, "2171", 42, af1}, {C, "5104", 40, af1}, {C, "1147", 2, af1}}},
        // Cost lines at their net price on both sides, whichever column sides them.
        {"AH",
         "AH1",
         0,
         {{D, "6201", 100, QStringLiteral("費用單:AH1[報關費][西方] ")},
          {C, "6201", 20, QStringLiteral("費用單:AH1[退費][西方] ")},
          {D, "1147", 4, ah1},
          {C, "2171", 84, ah1}}},
        {"AH",
         "AH1",
         1,
         {{D, "6201", 100, QStringLiteral("費用單:AH1[報關費][西方] ")},
          {C, "6201", 20, QStringLiteral("費用單:AH1[退費][西方] ")},
          {D, "1147", 4, ah1},
          {C, "2171", 84, ah1}}},
        // The remittance is booked on its bank account's ledger account.
        {"DA",
         "DA1",
         0,
         {{D, "2172", 900, da1},
          {D, "1266", 100, da1},
          {C, "1111", 300, da1},
          {C, "1114", 200, da1},
          {C, "2141", 400, da1},
          {C, "5104", 50, da1},
          {C, "1266", 40, da1},
          {C, "6101", 20, QStringLiteral("轉自付款單[東方公司] ")},
          {D, "6102", 10, QStringLiteral("轉自付款單[東方公司] 5(%)")}}},
        {"DB", "DB1", 0, {{D, "1111", 400, db}, {D, "1131", 600, db}, {C, "1141", 1000, db}}},
        // A remittance not made yet goes to the settings' bank account.
        {"DB",
         "DB2",
         0,
         {{D, "1111", 100, db},
          {D, "1113", 500, db},
          {D, "4104", 30, db},
          {D, "2261", 70, db},
          {C, "1141", 650, db},
          {C, "2261", 50, db}}},
        // A refund turns the sides over.
        {"DB", "DB3", 0, {{C, "1111", 20, db}, {D, "6102", 20, QStringLiteral("轉自收款單[大華] ")}}},
    };
    for (const Case& k : cases) {
        // The copy is not const because booked and balancing are reset before the comparison.
        std::vector<GeneratedLine> got = lines(k.kind, k.number, k.method);
        // What each line books is its amount at the rate, to the unit; the table gives what it says.
        for (GeneratedLine& l : got) {
            // A tolerance of 1 is needed because booked is a whole number and one line may take up
            // the rounding of the others.
            EXPECT_NEAR(l.booked, l.amount * l.rate, 1) << k.number << " " << l.accountId.toStdString();
            // The table rows do not state booked amounts, so the generated ones are cleared after
            // their check; otherwise the comparison of whole lines would fail.
            l.booked = 0;
            l.balancing = finance::Balancing::Plain;
        }
        // Vector equality also checks the number and the order of the lines, and the message
        // prints what was generated.
        EXPECT_EQ(got, k.want) << k.number << " method " << k.method << ":\n" << shown(got);
        double debit = 0, credit = 0;
        for (const GeneratedLine& l : got)
            (l.side == D ? debit : credit) += l.amount;
        // Method 2 books no goods line, which leaves AC2 with a debit of 10 against a credit of
        // 210, so the balance is checked for the other methods only.
        if (k.method != 2) {
            EXPECT_DOUBLE_EQ(debit, credit) << k.number << " method " << k.method;
        }
    }
}

// A payment or receipt books in the currency of what it settles, at the settled documents' local
// value over their amount; the payable or receivable clears what they booked and the discount takes
// the rounding. Settling two currencies, it books local amounts. A dollar sale's cost given back in
// dollars is stored at cents: 3,149.685 / 31.5 is 99.99, not 99.98999999999999.
TEST_F(VoucherGeneration, SettlementsBookAtTheRateOfWhatTheySettle)
{
    db::Connection& c = *conn;
    // The parameters are the number, the amount settled, the cash and the discount. S2 has no
    // payable account of its own, so 2171 is expected.
    const char* pay = "INSERT INTO PAY_MASTER (MASTERBILLID, SUPP_CORP_ID, SUPP_CORP_NAME, TOT_PATCH, OVER_PAY, "
                      "CASH_AMT, TOT_DISCOUNT) VALUES (?, 'S2', '西方', ?, 0, ?, ?)";
    // Links a payment to a document it settles; the currency and rate of the voucher come from
    // these linked documents.
    const char* row = "INSERT INTO PAY_SUB (MASTERBILLID, TRAN_BILLID, FLAG_MARK, PATCH_AMT) VALUES (?, ?, 'P', ?)";
    // 345 dollars at 31.5 are 10,867.5, booked as 10868, and the cash of 319.5 is 10,064.25,
    // booked as 10064. The discount takes the remaining 804, although 25.5 at the rate is 803.25.
    c.exec(pay, {"DA5", 345, 319.5, 25.5});
    c.exec(row, {"DA5", "AC3", 345});
    // 100 dollars (3,150) and NT$1,000 paid with 1,100 of mixed money: NT$4,150.
    c.exec(pay, {"DA6", 1100, 1100, 0});
    c.exec(row, {"DA6", "AC3", 100});
    c.exec(row, {"DA6", "AC2", 1000});
    // Here the discount gives way downwards: 45.5 dollars book 1433 and the cash of 45 books 1418,
    // which leaves 15, while 0.5 x 31.5 = 15.75 would have rounded to 16 and unbalanced the
    // voucher.
    c.exec("INSERT INTO REC_MASTER (MASTERBILLID, CUST_CORP_ID, CUST_CORP_NAME, TOT_PATCH, OVER_PAY, CASH_AMT, "
           "TOT_DISCOUNT) VALUES ('DB5', 'K1', '大華', 45.5, 0, 45, 0.5)");
    c.exec("INSERT INTO REC_SUB (MASTERBILLID, TRAN_BILLID, FLAG_MARK, PATCH_AMT) VALUES ('DB5', 'BC3', 'P', 45.5)");
    c.exec("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, CUST_CORP_ID, CUST_CORP_NAME, NOW_PAY, TOTAL_SURPLUS, "
           "TOTAL_NETAMT, TOTAL_TAXAMT, TOTAL_DISCOUNT, TOTAL_PLUS, MONEY_ID, MONEY_RATE) VALUES "
           "('BC5', 'K1', '大華', 0, 99.99, 99.99, 0, 0, 0, 'USD', 31.5)");
    // 3,149.685 is 99.99 x 31.5, chosen because dividing it back does not give exactly 99.99 in
    // binary.
    c.exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, KEYINTIME, STD_COST, QTY) VALUES ('BC5', 'a', 3149.685, 1)");

    // amount is in the voucher's currency and booked in local money. Sides are left out, as the
    // table test above covers them.
    struct Line {
        const char* account;
        double amount, booked;
    };
    // Currency and rate stand once per voucher because every line of it must share them. DA6
    // settles two currencies, so it expects an empty currency and a rate of 1.
    const struct {
        const char *kind, *number;
        int method;
        const char* money;
        double rate;
        std::vector<Line> want;
    } cases[] = {
        {"DA", "DA5", 0, "USD", 31.5, {{"2171", 345, 10868}, {"1111", 319.5, 10064}, {"5104", 25.5, 804}}},
        {"DA", "DA6", 0, "", 1, {{"2171", 4150, 4150}, {"1111", 4150, 4150}}},
        {"DB", "DB5", 0, "USD", 31.5, {{"1111", 45, 1418}, {"4104", 0.5, 15}, {"1141", 45.5, 1433}}},
        {"BC",
         "BC5",
         1,
         "USD",
         31.5,
         {{"1142", 99.99, 3150}, {"4101", 99.99, 3150}, {"5111", 99.99, 3150}, {"1231", 99.99, 3150}}},
    };
    for (const auto& k : cases) {
        // Names the document in each failure below, since the loop runs the same checks for all of
        // them.
        SCOPED_TRACE(k.number);
        const std::vector<GeneratedLine> got = lines(k.kind, k.number, k.method);
        // A different number of lines ends the test here, before the loop indexes want by the
        // position in got.
        ASSERT_EQ(got.size(), k.want.size()) << shown(got);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].accountId, QLatin1String(k.want[i].account));
            // The comparison is exact on purpose: a near check would let an unrounded
            // 99.98999999999999 pass as 99.99.
            EXPECT_EQ(got[i].amount, k.want[i].amount) << k.want[i].account;
            EXPECT_EQ(got[i].booked, k.want[i].booked) << k.want[i].account;
            EXPECT_EQ(got[i].moneyId, QLatin1String(k.money));
            EXPECT_EQ(got[i].rate, k.rate);
        }
    }
}

TEST_F(VoucherGeneration, OtherKindsAndMissingDocumentsGiveNoLines)
{
    // A valid kind with an unknown number gives an empty result, not an error.
    EXPECT_TRUE(lines("BC", "NOPE").empty());
    // CI1 does exist in the database, so the empty result comes from the kind and not from a
    // missing document.
    EXPECT_TRUE(lines("CI", "CI1").empty());
    EXPECT_TRUE(lines("ZZ", "BC1").empty());
    // The kind has to match a known one as a whole; starting with BC and naming an existing sale
    // is not enough.
    EXPECT_TRUE(lines("BC; DROP TABLE X", "BC1").empty());
    // The two questions differ: CI is accepted as the source of a voucher, but no lines are
    // generated for it.
    EXPECT_TRUE(finance::isVoucherSource("CI"));
    EXPECT_FALSE(finance::writesVoucherLines("CI"));
    // Spaces around the kind are ignored, as they are for sides in the ledger rules.
    EXPECT_TRUE(finance::writesVoucherLines(" DB "));
    EXPECT_FALSE(finance::isVoucherSource("ZZ"));
    // These are the nine kinds with generated lines, and each has at least one document in the
    // table test above. A new kind needs an entry in both places.
    for (const char* kind : {"AC", "AH", "AE", "AF", "BC", "BD", "BE", "DA", "DB"})
        EXPECT_TRUE(finance::writesVoucherLines(QString::fromLatin1(kind))) << kind;
}

} // namespace

// The voucher's source list and the books check itself, on a real database.
#include "finance/BooksCheck.h"
#include "finance/rules/Voucher.h"
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

TEST(VoucherRules, SourceListOffersTheNewestDocumentsWithoutAVoucher)
{
    db::Connection c(testsupport::embeddedParams(testsupport::upgradedDatabase("vouchersources")));
    for (const char* id : {"BC1", "BC2", "BC3", "BC4"})
        c.exec(QStringLiteral("INSERT INTO CUSTSALE_MASTER (MASTERBILLID) VALUES (?)"), {QString::fromLatin1(id)});
    c.exec(QStringLiteral(
        "INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('V1', 'BC', 'BC2')"));
    // A voucher of the kind without a number hides nothing; one of another kind hides nothing either.
    c.exec(QStringLiteral(
        "INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('V2', 'BC', NULL)"));
    c.exec(QStringLiteral(
        "INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('V3', 'AC', 'BC4')"));
    EXPECT_EQ(finance::unvouchedSources(c, QStringLiteral("BC")), QStringList({"BC4", "BC3", "BC1"}));
    EXPECT_EQ(finance::unvouchedSources(c, QStringLiteral("BC"), 2), QStringList({"BC4", "BC3"}));
    EXPECT_TRUE(finance::unvouchedSources(c, QStringLiteral("BC; DROP TABLE X")).isEmpty());
    EXPECT_TRUE(finance::unvouchedSources(c, QStringLiteral("ZZ")).isEmpty());
    EXPECT_EQ(finance::voucherSourceTable(QStringLiteral("DA")), QStringLiteral("PAY_MASTER"));
}

TEST(VoucherRules, TheBooksCheckNamesEachFault)
{
    db::Connection c(testsupport::embeddedParams(testsupport::upgradedDatabase("bookscheck")));
    EXPECT_TRUE(testsupport::booksFaults(c).isEmpty());
    // Amounts are compared as stored: at the whole numbers a new database ships with, half a unit
    // apart is out of balance all the same, and 0.1 + 0.2 against 0.3 is not.
    const auto line = [&](const char* voucher, const char* key, const char* side, const char* account, double amount,
                          double signedAmount) {
        const bool debit = QString::fromUtf8(side) == QStringLiteral("借");
        c.exec(
            QStringLiteral("INSERT INTO ACCOUNTVOUCHER_DETAIL (MASTERBILLID, KEYINTIME, ITEM_NO, CORD_NO, CORD_NAME, "
                           "ACCOUNT_ID, D_AMT, C_AMT, AMOUNT, R_AMOUNT) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?)"),
            {QString::fromLatin1(voucher), QString::fromLatin1(key), debit ? "1" : "2", QString::fromUtf8(side),
             QString::fromLatin1(account), debit ? amount : 0, debit ? 0 : amount, amount, signedAmount});
    };
    c.exec(QStringLiteral("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, D_TAMT, C_TAMT) VALUES ('V1', 0.3, 0.3)"));
    line("V1", "a", "借", "5101", 0.1, 0.1);
    line("V1", "b", "借", "5101", 0.2, 0.2);
    line("V1", "c", "貸", "4101", 0.3, 0.3);
    EXPECT_TRUE(testsupport::booksFaults(c).isEmpty()) << testsupport::booksFaults(c).join('\n').toStdString();

    c.exec(QStringLiteral("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, D_TAMT, C_TAMT) VALUES ('V2', 100, 100)"));
    line("V2", "a", "借", "5101", 100, -100); // signed against the account's nature
    line("V2", "b", "貸", "4101", 99.5, 99.5);
    line("V9", "a", "借", "5101", 1, 1); // a line whose voucher is gone
    c.exec(QStringLiteral("INSERT INTO BANK_ACCOUNT (ACNT_ID, BEFORE_AMT, NOW_AMT) VALUES ('A1', 10, 0)"));
    // A payment whose settled total was rounded while its row was not.
    c.exec(QStringLiteral("INSERT INTO PAY_MASTER (MASTERBILLID, TOT_NPAY, TOT_PATCHEDAMT) VALUES ('P1', 1026, 1026)"));
    c.exec(QStringLiteral("INSERT INTO PAY_SUB (MASTERBILLID, FLAG_MARK, TRAN_BILLID, SURPLUS, PATCH_AMT) "
                          "VALUES ('P1', 'P', 'AC1', 1026, 1025.5)"));
    const QStringList faults = testsupport::booksFaults(c);
    ASSERT_EQ(faults.size(), 6) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults.at(0).startsWith("voucher V2: lines debit 100, credit 99.5"));
    EXPECT_TRUE(faults.at(1).startsWith("voucher V2: header 100/100"));
    EXPECT_TRUE(faults.contains("PAY_MASTER P1: TOT_PATCHEDAMT 1026, its rows' PATCH_AMT sum to 1025.5"));
}

} // namespace

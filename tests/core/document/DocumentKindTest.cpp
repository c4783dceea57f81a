// The sale's descriptor and the trade column sets every other kind shares.
#include "core/document/DocumentKind.h"

#include <gtest/gtest.h>

using namespace document;

// Holds the descriptors that saleKind() and its siblings return to literal table names, menu
// numbers and column lists. A two-letter code must lead back through kindByCode() to the same
// object, since the addresses are compared and not the contents. The later tests cover what sets
// other kinds apart from the sale: party columns renamed for a supplier, sale-only columns left
// out, and the ledger and stock effect of returns and allowances.
TEST(DocumentKind, SaleTablesAndColumns)
{
    const DocumentKind& k = saleKind();
    EXPECT_EQ(k.masterTable(), "CUSTSALE_MASTER");
    EXPECT_EQ(k.counterTable(), "CUSTSALE_NUM");
    EXPECT_EQ(k.menuItem(), "36");
    EXPECT_EQ(k.masterColumns.first(), "MASTERBILLID");
    EXPECT_EQ(k.masterColumns.last(), "TOTAL_GAMT");
    EXPECT_EQ(k.lineColumns.last(), "GR_AMT");
    EXPECT_EQ(kindByCode("BC"), &k);
    // An unknown code gives a null pointer and no default kind, so a caller has to test the result
    // before using it.
    EXPECT_EQ(kindByCode("ZZ"), nullptr);
}

TEST(DocumentKind, SupplierSideRenamesThePartyColumns)
{
    const QStringList m = tradeMasterColumns(PartySide::Supplier);
    EXPECT_TRUE(m.contains("SUPP_CORP_ID"));
    EXPECT_TRUE(m.contains("SUPP_CORP_NAME"));
    EXPECT_TRUE(m.contains("SUPP_CORP_IDAC"));
    // Searching the joined names catches a customer prefix left on any column, not just on the
    // three named above.
    EXPECT_FALSE(m.join(',').contains("CUST_"));
}

TEST(DocumentKind, ReceiptLeavesOutTheSaleOnlyColumns)
{
    const DocumentKind& k = purchaseKind();
    EXPECT_EQ(k.masterTable(), "PURCHASE_MASTER");
    EXPECT_EQ(k.counterTable(), "PURCHASE_NUM");
    EXPECT_EQ(k.menuItem(), "31");
    // Positions count from 0: AGREE_USER is column 39 and the three MONEY_ columns are 40 to 42. A
    // column added or dropped before them fails here even when all the names are still present.
    EXPECT_EQ(k.masterColumns.mid(39, 4), (QStringList{"AGREE_USER", "MONEY_ID", "MONEY_NAME", "MONEY_RATE"}));
    EXPECT_EQ(k.lineColumns.mid(43, 3), (QStringList{"FLAG_ID", "SUPP_CORP_ID", "ACC_DATE"}));
    EXPECT_EQ(k.lineColumns.last(), "PRFS");
    for (const char* sale : {"TOTAL_PLUS", "PAYMENT_CLASSID", "MANAGER_USER", "TOTAL_GAMT"})
        EXPECT_FALSE(k.masterColumns.contains(sale)) << sale;
    EXPECT_EQ(kindByCode("AC"), &k);
}

TEST(DocumentKind, RepairOrderStoresItsOwnColumnsWithoutTheWorkingCosts)
{
    const DocumentKind& k = repairKind();
    EXPECT_EQ(k.masterTable(), "FIXBILL_MASTER");
    EXPECT_EQ(k.counterTable(), "FIXBILL_NUM");
    EXPECT_EQ(k.menuItem(), "132");
    EXPECT_EQ(k.taxColumn, "TAX_FLAG1");
    EXPECT_FALSE(k.lineColumns.contains("T_COST"));
    EXPECT_FALSE(k.lineColumns.contains("T_PROFIT"));
    EXPECT_EQ(kindByCode("YA"), &k);
    // A supplier column keeps the supplier's caption on a customer's document.
    EXPECT_EQ(masterCaption("SUPP_CORP_NAME", k.party), "廠商名稱");
}

TEST(DocumentKind, ReturnsAndAllowancesKeepTheirTablesColumns)
{
    struct Case {
        // Held by reference because the loop compares addresses; a copy in the table would have
        // its own address and never equal what kindByCode() returns.
        const DocumentKind& kind;
        const char* code;
        const char* master;
        // Ledger and stock are separate choices: a purchase allowance has ValueOnly ledger rows
        // yet moves no stock, while a sale allowance has None for both.
        LedgerRows ledger;
        StockSign stock;
    };
    const Case cases[] = {
        {saleReturnKind(), "BD", "CUSTSALEBK_MASTER", LedgerRows::NegatedOutgoing, StockSign::In},
        {saleAllowanceKind(), "BE", "CUSTSALEDIS_MASTER", LedgerRows::None, StockSign::None},
        {purchaseReturnKind(), "AE", "PURCHASEBK_MASTER", LedgerRows::NegatedIncoming, StockSign::Out},
        {purchaseAllowanceKind(), "AF", "PURCHASEDIS_MASTER", LedgerRows::ValueOnly, StockSign::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kindByCode(c.code), &c.kind) << c.code;
        EXPECT_EQ(c.kind.masterTable(), c.master) << c.code;
        EXPECT_EQ(c.kind.ledger, c.ledger) << c.code;
        EXPECT_EQ(c.kind.stock, c.stock) << c.code;
        EXPECT_TRUE(c.kind.returnsValue) << c.code << ": owed toward 0 from below";
    }
    EXPECT_FALSE(saleReturnKind().masterColumns.contains("MANAGER_USER"));
    EXPECT_EQ(saleReturnKind().masterColumns.last(), "TOTAL_GAMT");
    EXPECT_EQ(saleAllowanceKind().lineColumns.last(), "CUST_CORP_IDAC");
    EXPECT_EQ(saleReturnKind().pointTable(), "CUSTSALE_POINT") << "one balance over sales and returns";
}

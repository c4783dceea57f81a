// The sale's descriptor and the trade column sets every other kind shares.
#include "core/document/DocumentKind.h"

#include <gtest/gtest.h>

using namespace document;

TEST(DocumentKind, SaleTablesAndColumns)
{
    const DocumentKind& k = saleKind();
    EXPECT_EQ(k.masterTable(), "CUSTSALE_MASTER");
    EXPECT_EQ(k.counterTable(), "CUSTSALE_NUM");
    EXPECT_EQ(k.menuItem(), "36");
    EXPECT_EQ(k.masterColumns.size(), 55);
    EXPECT_EQ(k.lineColumns.size(), 67);
    EXPECT_EQ(k.masterColumns.first(), "MASTERBILLID");
    EXPECT_EQ(k.masterColumns.last(), "TOTAL_GAMT");
    EXPECT_EQ(k.lineColumns.last(), "GR_AMT");
    EXPECT_EQ(kindByCode("BC"), &k);
    EXPECT_EQ(kindByCode("ZZ"), nullptr);
}

TEST(DocumentKind, SupplierSideRenamesThePartyColumns)
{
    const QStringList m = tradeMasterColumns(PartySide::Supplier);
    EXPECT_TRUE(m.contains("SUPP_CORP_ID"));
    EXPECT_TRUE(m.contains("SUPP_CORP_NAME"));
    EXPECT_TRUE(m.contains("SUPP_CORP_IDAC"));
    EXPECT_FALSE(m.join(',').contains("CUST_"));
    EXPECT_EQ(m.size(), 55);
}

TEST(DocumentKind, ReceiptLeavesOutTheSaleOnlyColumns)
{
    const DocumentKind& k = purchaseKind();
    EXPECT_EQ(k.masterTable(), "PURCHASE_MASTER");
    EXPECT_EQ(k.counterTable(), "PURCHASE_NUM");
    EXPECT_EQ(k.menuItem(), "31");
    EXPECT_EQ(k.masterColumns.size(), 50);
    EXPECT_EQ(k.lineColumns.size(), 55);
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
    EXPECT_EQ(k.masterColumns.size(), 50);
    EXPECT_EQ(k.lineColumns.size(), 62);
    EXPECT_FALSE(k.lineColumns.contains("T_COST"));
    EXPECT_FALSE(k.lineColumns.contains("T_PROFIT"));
    EXPECT_EQ(kindByCode("YA"), &k);
    // A supplier column keeps the supplier's caption on a customer's document.
    EXPECT_EQ(masterCaption("SUPP_CORP_NAME", k.party), "廠商名稱");
}

#include "core/upgrade/Indexes.h"

namespace core {

namespace {

IndexDef ix(const char* name, const char* table, std::initializer_list<const char*> columns, bool descending = false)
{
    IndexDef i{QString::fromLatin1(name), QString::fromLatin1(table), {}, descending};
    for (const char* c : columns)
        i.columns << QString::fromLatin1(c);
    return i;
}

} // namespace

const std::vector<IndexDef>& tuneUpIndexes()
{
    static const std::vector<IndexDef> indexes = {
        ix("IX_PURCHASE_DET2", "PURCHASE_DETAIL", {"PROD_ID", "BILL_DATE"}),
        ix("IDX_PROD_PACK2", "PROD_PACK", {"PACK_BARCODE"}),
        ix("IDX_PRODUCT1", "PRODUCT", {"PROD_ID"}),
        ix("IDX_PRODUCT2", "PRODUCT", {"PROD_BARCODE"}),
        ix("IDX_PRODUCT3", "PRODUCT", {"PROD_ID2"}),
        ix("IX_CUSTOMER1", "CUSTOMER", {"CORP_ID"}),
        ix("IX_CUSTOMER2", "CUSTOMER", {"CLASS_ID"}),
        ix("IX_CUSTOMER3", "CUSTOMER", {"CORP_SNAME"}),
        ix("IX_CUSTQUOTE_MASTER1", "CUSTQUOTE_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTQUOTE_DETAIL1", "CUSTQUOTE_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTORDER_MASTER1", "CUSTORDER_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTORDER_DETAIL1", "CUSTORDER_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTSALE_MASTER1", "CUSTSALE_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTSALE_DETAIL1", "CUSTSALE_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTSALEBK_MASTER1", "CUSTSALEBK_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTSALEBK_DETAIL1", "CUSTSALEBK_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTSALEDIS_MASTER1", "CUSTSALEDIS_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTSALEDIS_DETAIL1", "CUSTSALEDIS_DETAIL", {"MASTERBILLID"}),
        ix("IX_PURCHASEDIS_MASTER1", "PURCHASEDIS_MASTER", {"MASTERBILLID"}),
        ix("IX_PURCHASEDIS_DETAIL1", "PURCHASEDIS_DETAIL", {"MASTERBILLID"}),
        ix("IX_SUPPBROW_MASTER1", "SUPPBROW_MASTER", {"MASTERBILLID"}),
        ix("IX_SUPPBROW_DETAIL1", "SUPPBROW_DETAIL", {"MASTERBILLID"}),
        ix("IX_SUPPBROWBK_MASTER1", "SUPPBROWBK_MASTER", {"MASTERBILLID"}),
        ix("IX_SUPPBROWBK_DETAIL1", "SUPPBROWBK_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTLEND_MASTER1", "CUSTLEND_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTLEND_DETAIL1", "CUSTLEND_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTLENDBK_MASTER1", "CUSTLENDBK_MASTER", {"MASTERBILLID"}),
        ix("IX_CUSTLENDBK_DETAIL1", "CUSTLENDBK_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTOMER2_1", "CUSTOMER2", {"CORP_ID"}),
        ix("IX_CUSTOMER_ACCOUNTS1", "CUSTOMER_ACCOUNTS", {"CORP_ID"}),
        ix("IX_CUSTOMER_DESCRIPTION1", "CUSTOMER_DESCRIPTION", {"CORP_ID"}),
        ix("IX_CUSTOMER_FREI1", "CUSTOMER_FREI", {"CORP_ID"}),
        ix("IX_SUPPLIER1", "SUPPLIER", {"CORP_ID"}),
        ix("IX_SUPPLIER_ACCOUNTS1", "SUPPLIER_ACCOUNTS", {"CORP_ID"}),
        ix("IX_SUPPLIER_DESCRIPTION1", "SUPPLIER_DESCRIPTION", {"CORP_ID"}),
        ix("IX_CHGQTY_MASTER1", "CHGQTY_MASTER", {"MASTERBILLID"}),
        ix("IX_CHGQTY_DETAIL1", "CHGQTY_DETAIL", {"MASTERBILLID"}),
        ix("IX_CUSTSALE_MASTER0", "CUSTSALE_MASTER", {"CR_DATETIME"}),
        ix("IX_CUSTSALE_MASTER2", "CUSTSALE_MASTER", {"BILL_DATE"}),
        ix("IX_CUSTSALEBK_MASTER2", "CUSTSALEBK_MASTER", {"BILL_DATE"}),
        ix("IX_CUSTSALE_DET0", "CUSTSALE_DETAIL", {"BILL_DATE"}),
        ix("IX_CUSTSALEBK_DET0", "CUSTSALEBK_DETAIL", {"BILL_DATE"}),
        ix("IX_CUSTSALEDIS_DET0", "CUSTSALEDIS_DETAIL", {"BILL_DATE"}),
        ix("IX_CUSTSALE_DET1", "CUSTSALE_DETAIL", {"PROD_ID", "BILL_DATE"}),
        ix("IX_CUSTSALEBK_DET1", "CUSTSALEBK_DETAIL", {"PROD_ID", "BILL_DATE"}),
        ix("IX_CUSTSALEDIS_DET1", "CUSTSALEDIS_DETAIL", {"PROD_ID", "BILL_DATE"}),
        ix("IX_CUSTSALE_DET2", "CUSTSALE_DETAIL", {"CUST_CORP_ID", "BILL_DATE"}),
        ix("IX_CUSTSALEBK_DET2", "CUSTSALEBK_DETAIL", {"CUST_CORP_ID", "BILL_DATE"}),
        ix("IX_CUSTSALEDIS_DET2", "CUSTSALEDIS_DETAIL", {"CUST_CORP_ID", "BILL_DATE"}),
        ix("IX_CUSTSALE_DET3", "CUSTSALE_DETAIL", {"PD_ITEMID", "BILL_DATE"}),
        ix("IX_CUSTSALEBK_DET3", "CUSTSALEBK_DETAIL", {"PD_ITEMID", "BILL_DATE"}),
        ix("IX_CUSTSALEDIS_DET3", "CUSTSALEDIS_DETAIL", {"PD_ITEMID", "BILL_DATE"}),
        ix("IX_CUSTSALEBK_MASTER3", "CUSTSALEBK_MASTER", {"CUST_CORP_ID"}),
    };
    return indexes;
}

const std::vector<IndexDef>& listIndexes()
{
    // The per-store quantity row is found by product and store in every stock trigger.
    static const std::vector<IndexDef> indexes = {
        ix("IX_STORE_QTY1", "STORE_QTY", {"PROD_ID", "STOCK_ID"}),
        ix("IX_STORE_QTY2", "STORE_QTY", {"STOCK_ID"}),
        ix("IX_PRODUCT_NAME", "PRODUCT", {"PROD_NAME"}),
        ix("IX_PRODUCT_SNAME", "PRODUCT", {"PROD_SNAME"}),
        ix("IX_PRODUCT_ITEM", "PRODUCT", {"PD_ITEMID"}),
        ix("IX_PRODUCT_CLASS", "PRODUCT", {"PD_CLASSID"}),
        ix("IX_PRODUCT_SUPP", "PRODUCT", {"SUPP_CORP_ID"}),
        ix("IX_PRODUCT_BRAND", "PRODUCT", {"BRAND_ID"}),
        // The rest of the product list's columns, so that a sort by any of them reads a screen, not the catalogue.
        ix("IX_PRODUCT_SCALE", "PRODUCT", {"PROD_SCALE"}),
        ix("IX_PRODUCT_UNIT", "PRODUCT", {"UNIT_ID"}),
        ix("IX_PRODUCT_PRICE", "PRODUCT", {"SALE_PRICE"}),
        ix("IX_PRODUCT_ITEMNAME", "PRODUCT", {"PD_ITEMNAME"}),
        ix("IX_PRODUCT_SUPPNAME", "PRODUCT", {"SUPP_CORP_NAME"}),
        ix("IX_PRODUCT_BRANDNAME", "PRODUCT", {"BRAND_NAME"}),
        ix("IX_CUSTOMER_NAME", "CUSTOMER", {"CORP_NAME"}),
        // The party lists' columns a clerk sorts by; the rest of their many columns sort in the server.
        ix("IX_CUSTOMER_TEL", "CUSTOMER", {"CORP_TEL"}),
        ix("IX_CUSTOMER_BUSINESS", "CUSTOMER", {"BUSINESS_NUM"}),
        ix("IX_CUSTOMER_CONTACT", "CUSTOMER", {"CONT_PEOPLE"}),
        ix("IX_CUSTOMER_MOBILE", "CUSTOMER", {"CONT_MOBILE"}),
        ix("IX_CUSTOMER_EMPLOYEE", "CUSTOMER", {"EMPLOYEE_NAME"}),
        ix("IX_CUSTOMER_ADDRESS", "CUSTOMER", {"CORP_ADDRESS"}),
        ix("IX_SUPPLIER_TEL", "SUPPLIER", {"CORP_TEL"}),
        ix("IX_SUPPLIER_BUSINESS", "SUPPLIER", {"BUSINESS_NUM"}),
        ix("IX_SUPPLIER_CONTACT", "SUPPLIER", {"CONT_PEOPLE"}),
        ix("IX_SUPPLIER_MOBILE", "SUPPLIER", {"CONT_MOBILE"}),
        ix("IX_SUPPLIER_EMPLOYEE", "SUPPLIER", {"EMPLOYEE_NAME"}),
        ix("IX_SUPPLIER_ADDRESS", "SUPPLIER", {"CORP_ADDRESS"}),
        ix("IX_SUPPLIER_NAME", "SUPPLIER", {"CORP_NAME"}),
        ix("IX_SUPPLIER_SNAME", "SUPPLIER", {"CORP_SNAME"}),
        ix("IX_SUPPLIER_CLASS", "SUPPLIER", {"CLASS_ID"}),
        // The latest ledger row of a product (or of a product in a store) is the first entry of a
        // descending walk; a document finds its own rows to replace them.
        ix("IX_PROD_CHGDATA_PREV", "PROD_CHGDATA", {"PROD_ID", "BILL_DATE", "FLAG_ID", "MASTERBILLID", "KEYINTIME"},
           true),
        ix("IX_PROD_CHGDATA_STORE", "PROD_CHGDATA", {"PROD_ID", "STOCK_ID", "BILL_DATE", "FLAG_ID"}, true),
        ix("IX_PROD_CHGDATA_BILL", "PROD_CHGDATA", {"MASTERBILLID", "FLAG_ID"}),
        // The orphan clean-up of every connect reads the adjustment rows only.
        ix("IX_PROD_CHGDATA_FLAG", "PROD_CHGDATA", {"FLAG_ID"}),
    };
    return indexes;
}

const std::vector<IndexDef>& priceIndexes()
{
    static const std::vector<IndexDef> indexes = {
        ix("IX_PURCHASE_DET_LAST", "PURCHASE_DETAIL", {"PROD_ID", "BILL_DATE", "MASTERBILLID"}, true),
        ix("IX_CUSTSALE_DET_LAST", "CUSTSALE_DETAIL", {"TEMPPRODID", "CUST_CORP_ID", "MASTERBILLID"}, true),
        // A code's newest quotation for a customer and its latest promotion are read first too,
        // where a sort would take a buffer of its own on every line.
        ix("IX_CUSTQUOTE_DET_LAST", "CUSTQUOTE_DETAIL", {"TEMPPRODID", "CUST_CORP_ID", "MASTERBILLID"}, true),
        ix("IX_PSALE_DETAIL_LAST", "PSALE_DETAIL", {"TEMPPRODID", "INI_DATE", "MASTERBILLID"}, true),
    };
    return indexes;
}

const QStringList& documentListColumns()
{
    static const QStringList columns =
        QStringLiteral("MASTERBILLID BILL_DATE AGREE_YN NOTE EMPLOYEE_NAME CUST_CORP_ID CUST_CORP_NAME SUPP_CORP_ID "
                       "SUPP_CORP_NAME TOTAL_MONEY TOTAL_SURPLUS SURPLUS TOTAL_QTY TOTAL_AMT TOTAL_NETAMT TOTAL_TAXAMT "
                       "TOTAL_TOTAMT TOTAL_TOTAMT1 STOCK_ID STOCK_NAME SRC_STOCK_ID SRC_STOCK_NAME TAR_STOCK_ID "
                       "TAR_STOCK_NAME SOURCE_TYPE SOURCE_ID SECBILLID INVOICE_NUM INI_DATE END_DATE CLOSED_YN "
                       "PROD_ID PROD_NAME PD_SERNO FIX_STATE")
            .split(QLatin1Char(' '));
    return columns;
}

const QStringList& lookupColumns()
{
    static const QStringList columns = {QStringLiteral("MASTERBILLID"), QStringLiteral("PROD_ID"),
                                        QStringLiteral("CORP_ID")};
    return columns;
}

} // namespace core

/*
 * Holds the index definitions and list sort orders that the database upgrade works from, as plain
 * tables; no statement is sent from here. The fixed lists are built on first use as function-local
 * statics and handed out by reference, so callers share one copy for the life of the program. Two
 * SQL fragments, openDocumentDate() and shortOfStockCode(), serve both as index expressions here
 * and as text for queries, which keeps the two in step. The sort tables are written compactly as
 * space-separated words and expanded into ListSort entries, which sortColumns() then searches by
 * table and key.
 */
#include "core/upgrade/Indexes.h"

namespace core {

namespace {

// Shorthand for a table row of an index on plain columns. The order of `columns` is the segment
// order of the index, so it decides which searches the index can serve.
IndexDef ix(const char* name, const char* table, std::initializer_list<const char*> columns, bool descending = false)
{
    // `expression` is left empty, which marks the index as one on its columns; the indexes on
    // expressions are filled in by hand further down.
    IndexDef i{QString::fromLatin1(name), QString::fromLatin1(table), {}, descending};
    for (const char* c : columns)
        i.columns << QString::fromLatin1(c);
    return i;
}

} // namespace

// Where a column appears both alone and as a second segment, both indexes have a use: {"PROD_ID",
// "BILL_DATE"} finds one product's rows within a period, but a search by date alone cannot use it,
// so CUSTSALE_DETAIL also has an index on BILL_DATE by itself. Keep the order of the rows, since
// the tune-up tests them in this order.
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

// A second segment cannot be searched without the first, which is why STOCK_ID has IX_STORE_QTY2
// beside the pair in IX_STORE_QTY1, and FLAG_ID an index of its own although three others contain
// it. The two marked `true` are descending as a whole: each of their segments runs from high to
// low.
const std::vector<IndexDef>& listIndexes()
{
    // The per-store quantity row is found by product and store in every stock trigger.
    static const std::vector<IndexDef> indexes = {
        ix("IX_STORE_QTY1", "STORE_QTY", {"PROD_ID", "STOCK_ID"}),
        ix("IX_STORE_QTY2", "STORE_QTY", {"STOCK_ID"}),
        // Looked up by these; the list's own columns have the sort indexes of listSorts().
        ix("IX_PRODUCT_SNAME", "PRODUCT", {"PROD_SNAME"}),
        ix("IX_PRODUCT_ITEM", "PRODUCT", {"PD_ITEMID"}),
        ix("IX_PRODUCT_CLASS", "PRODUCT", {"PD_CLASSID"}),
        ix("IX_PRODUCT_SUPP", "PRODUCT", {"SUPP_CORP_ID"}),
        ix("IX_PRODUCT_BRAND", "PRODUCT", {"BRAND_ID"}),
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

// These work only when the query fixes the leading segments and orders by the rest, descending.
// With TEMPPRODID and CUST_CORP_ID given, IX_CUSTSALE_DET_LAST leaves MASTERBILLID falling, so the
// first entry is the highest bill of that code for that customer, and one row is read instead of
// the whole history.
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

// The server uses an expression index only for a condition written with the same expression, so
// queries must take the text from here rather than spell it out. Changing it means the existing
// indexes must be made again, or they no longer match.
QString openDocumentDate(const QString& dateColumn)
{
    // A missing SURPLUS counts as 0, hence as settled. A row with SURPLUS 150 yields its date, one
    // with 0 or NULL yields NULL, and as no comparison with NULL is true, `<= date` passes over
    // the settled rows without a further condition.
    return QStringLiteral("IIF(COALESCE(SURPLUS, 0) = 0, NULL, %1)").arg(dateColumn);
}

namespace {

// Shared by openDocumentIndexes() and accountDateIndexes(): a table added here gets three indexes
// and must have SURPLUS, BILL_DATE and ACC_DATE. Mind the length of its name, since the index
// names are built from it: IX_PURCHASECOST_MASTER_OPEN_ACC already has 31 characters, the most
// that older Firebird servers accept.
const char* const kBalanceMasters[] = {"CUSTSALE_MASTER",    "CUSTSALEBK_MASTER", "CUSTSALEDIS_MASTER",
                                       "PURCHASE_MASTER",    "PURCHASEBK_MASTER", "PURCHASEDIS_MASTER",
                                       "PURCHASECOST_MASTER"};

} // namespace

// Two indexes for each of the seven masters, fourteen in all. CUSTSALE_MASTER, for one, gets
// IX_CUSTSALE_MASTER_OPEN on the document date and IX_CUSTSALE_MASTER_OPEN_ACC on the account
// date.
const std::vector<IndexDef>& openDocumentIndexes()
{
    // The aging and the balances read what is still open before their period, by either date a
    // report may be asked for; a firm's settled history would otherwise be read again at every run.
    static const std::vector<IndexDef> indexes = [] {
        std::vector<IndexDef> out;
        for (const char* table : kBalanceMasters) {
            const QString t = QString::fromLatin1(table);
            // SURPLUS and the date are listed only to name what the expression reads; the index
            // itself has the single segment that openDocumentDate() gives.
            for (const QString& date : {QStringLiteral("BILL_DATE"), QStringLiteral("ACC_DATE")})
                out.push_back({date == QLatin1String("BILL_DATE") ? QStringLiteral("IX_%1_OPEN").arg(t)
                                                                  : QStringLiteral("IX_%1_OPEN_ACC").arg(t),
                               t,
                               {QStringLiteral("SURPLUS"), date},
                               false,
                               openDocumentDate(date)});
        }
        return out;
    }();
    return indexes;
}

const std::vector<IndexDef>& accountDateIndexes()
{
    // A balance report asked for by 帳款日期 reads its period by that date; by document date the
    // masters' sort index on BILL_DATE serves it.
    static const std::vector<IndexDef> indexes = [] {
        std::vector<IndexDef> out;
        for (const char* table : kBalanceMasters) {
            const QString t = QString::fromLatin1(table);
            // The members left out keep their defaults: ascending, and no expression, so this is
            // an index on the column itself and covers settled and open documents alike.
            out.push_back({QStringLiteral("IX_%1_ACC").arg(t), t, {QStringLiteral("ACC_DATE")}});
        }
        return out;
    }();
    return indexes;
}

// The comparison is strict: a safety quantity of 10 with 4 on hand gives the code, 10 with 10
// gives NULL. A NULL in either quantity makes the test unknown, and IIF then takes the NULL branch
// too. Queries must use this very text for the index IX_PRODUCT2_SHORT to serve them.
QString shortOfStockCode()
{
    return QStringLiteral("IIF(SAFE_QTY > NOW_QTY, PROD_ID, NULL)");
}

// Returned by value, unlike the other lists, because it is put together anew at each call; a
// caller that loops over it should keep the result in a variable.
std::vector<IndexDef> expressionIndexes()
{
    // A copy, so the entry added below does not reach the shared list of openDocumentIndexes().
    std::vector<IndexDef> out = openDocumentIndexes();
    // The home page lists the first products short of stock at every start.
    out.push_back({QStringLiteral("IX_PRODUCT2_SHORT"),
                   QStringLiteral("PRODUCT2"),
                   {QStringLiteral("SAFE_QTY"), QStringLiteral("NOW_QTY"), QStringLiteral("PROD_ID")},
                   false,
                   shortOfStockCode()});
    return out;
}

namespace {

// Splits the cells of the sort table. Empty parts are dropped, so a doubled space, easily made
// where two literals are joined over a line break, does no harm; a missing space there would fuse
// two column names into one.
QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// The columns of a row are candidates, not a promise that every table of the row has them:
// "*_MASTER" lists customer and supplier columns side by side for masters of either kind.
const std::vector<ListSort>& listSorts()
{
    // Every column here costs an index on its table: a column joins when a list shows it and a
    // clerk would order by it. Rows: tables, their key, their columns.
    static const char* const kRows[][3] = {
        {"PRODUCT", "PROD_ID",
         "PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID SALE_PRICE PD_ITEMNAME SUPP_CORP_NAME BRAND_NAME PROD_ID2"},
        {"CUSTOMER SUPPLIER", "CORP_ID",
         "CORP_NAME CORP_SNAME CORP_TEL CLASS_ID BUSINESS_NUM CORP_ADDRESS CONT_PEOPLE CONT_MOBILE EMPLOYEE_NAME "
         "PRICE_NO"},
        {"*_MASTER", "MASTERBILLID",
         "BILL_DATE AGREE_YN NOTE REMARK EMPLOYEE_NAME CUST_CORP_ID CUST_CORP_NAME SUPP_CORP_ID SUPP_CORP_NAME "
         "TOTAL_MONEY TOTAL_SURPLUS SURPLUS TOTAL_QTY TOTAL_AMT TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT TOTAL_TOTAMT1 "
         "STOCK_ID STOCK_NAME SRC_STOCK_ID SRC_STOCK_NAME TAR_STOCK_ID TAR_STOCK_NAME SOURCE_TYPE SOURCE_ID SECBILLID "
         "INVOICE_NUM INI_DATE END_DATE CLOSED_YN PROD_ID PROD_NAME PD_SERNO FIX_STATE BILL_TYPE DEPART_NAME ACNT_ID "
         "TOTAL_AMOUNT PAY_DATE INVOICE_DATE INVOICE_TOTAMT TOT_NPAY D_TAMT"},
        {"BANK_CASH BANK_IO", "MASTERBILLID", "BILL_DATE ACNT_ID AMT EMPLOYEE_NAME SOURCE_ID AGREE_YN NOTE"},
        {"BANK_TRAN", "MASTERBILLID", "BILL_DATE OUT_ACNT_ID OUT_AMT IN_ACNT_ID EMPLOYEE_NAME AGREE_YN NOTE"},
        {"CHK_RCV CHK_RCVBK CHK_PAY", "CHK_ID",
         "RCVDATE EXPDATE ACNT_ID CORP_ID CORP_NAME BANK_NAME AMT CHK_TYPE SOURCE_ID"},
        {"EMPLOYEE", "EMPLOYEE_ID", "EMPLOYEE_NAME DEPART_ID DEPART_NAME ORG_ID ORG_NAME"},
        {"BANK_ACCOUNT", "ACNT_ID", "ACNT_NAME BANK_ID BANK_NAME ACNT_NO"},
        {"PROJ_ITEM", "PROJ_ID", "PROJ_NAME CUST_CORP_ID INI_DATE END_DATE"},
        {"PLUS_ITEM", "PLUS_ITEMID", "PLUS_ITEMNAME ACCOUNT_ID"},
        {"ACCOUNT_REMARK", "REMARK", "ORDSEQ"},
        // The code lists: a code and its name.
        {"ACCOUNT_CLASS CUST_CLASS SUPP_CLASS", "CLASS_ID", "CLASS_NAME"},
        {"ACCOUNTS", "ACCOUNT_ID", "ACCOUNT_NAME"},
        {"BANK_ITEM", "BANK_ID", "BANK_NAME"},
        {"CORP_DEPART", "DEPART_ID", "DEPART_NAME"},
        {"MONEY_ITEM", "MONEY_ID", "MONEY_NAME"},
        {"ORG_ITEM", "ORG_ID", "ORG_NAME"},
        {"PROD_BRAND", "BRAND_ID", "BRAND_NAME"},
        {"PROD_CLASS", "PD_CLASSID", "PD_CLASSNAME"},
        {"PROD_CONITEM", "CON_ITEMID", "CON_ITEMNAME"},
        {"PROD_ITEM", "PD_ITEMID", "PD_ITEMNAME"},
        {"PROD_UNIT", "UNIT_ID", "UNIT_NAME"},
        {"STOCK_ITEM", "STOCK_ID", "STOCK_NAME"},
    };
    static const std::vector<ListSort> sorts = [] {
        std::vector<ListSort> out;
        // A row that names several tables becomes one entry for each, with the same key and
        // columns: "CUSTOMER SUPPLIER" gives two. "*_MASTER" stays a single entry with its star,
        // which sortColumns() resolves.
        for (const auto& row : kRows)
            for (const QString& table : words(row[0]))
                out.push_back({table, QString::fromLatin1(row[1]), words(row[2])});
        return out;
    }();
    return sorts;
}

// The key comes first and is there even when no entry fits, so the result is never empty. Entries
// that fit are merged in table order without repeats. Whether the table really has a column is not
// tested here.
QStringList sortColumns(const QString& table, const QString& key)
{
    QStringList columns{key};
    for (const ListSort& s : listSorts()) {
        // The star stands for any beginning: mid(1) leaves "_MASTER", which CUSTSALE_MASTER ends
        // with. Other entries need the exact name, and case counts in both tests.
        const bool names = s.table.startsWith(QLatin1Char('*')) ? table.endsWith(s.table.mid(1)) : s.table == table;
        // The key must agree as well, so a master browsed by another key than MASTERBILLID gets
        // none of the shared columns.
        if (names && s.key == key)
            for (const QString& c : s.columns)
                if (!columns.contains(c))
                    columns << c;
    }
    return columns;
}

// Rows with equal values in `column` would otherwise come in no fixed order; the key settles it.
// BILL_DATE with the key MASTERBILLID gives "BILL_DATE, MASTERBILLID", while the key itself gives
// just "MASTERBILLID", without naming it twice.
QString sortOrder(const QString& column, const QString& key)
{
    return column == key ? column : column + QStringLiteral(", ") + key;
}

const QStringList& lookupColumns()
{
    static const QStringList columns = {QStringLiteral("MASTERBILLID"), QStringLiteral("PROD_ID"),
                                        QStringLiteral("CORP_ID")};
    return columns;
}

} // namespace core

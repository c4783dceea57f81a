/*
 * Describes the trade documents as plain data and answers questions about them: which columns a
 * document stores and shows, which tables it writes, and what a column is called on screen. Column
 * lists and grids are built by small list functions, and a builder for each kind puts them
 * together into one description. Accessors made by a macro keep each description in a static of
 * their own, built on its first use, so its address can serve as its identity. A second list
 * begins with these kinds and takes further bills by registration. The look-ups by code and by
 * table walk one of the two lists and give null when nothing matches, so a caller has to test the
 * result.
 */
#include "core/document/DocumentKind.h"

#include "platform/Errors.h"
#include "platform/ui/Messages.h"

#include <QHash>

namespace document {

// Turns a blank-separated literal into a list of names, in the order written. Empty parts are
// skipped, so a leading blank or two blanks where string literals join add no empty column name.
// The text is read as Latin-1, so the literals have to stay plain column names.
QStringList columnNames(const char* spaced)
{
    return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

namespace {

QStringList split(const char* columns)
{
    return columnNames(columns);
}

// Renames the party columns of a customer-side list for the supplier side by swapping the first
// four letters: CUST_CORP_ID becomes SUPP_CORP_ID and CUST_CORP_IDAC becomes SUPP_CORP_IDAC. The
// test is on the whole prefix CUST_CORP_, so a name such as CUSTPAY_ID stays as it is. For a
// customer, and for a kind with no party, the list comes back unchanged.
QStringList forParty(QStringList columns, PartySide party)
{
    if (party == PartySide::Supplier)
        for (QString& c : columns)
            if (c.startsWith(QLatin1String("CUST_CORP_")))
                c.replace(0, 4, QStringLiteral("SUPP"));
    return columns;
}

// Joins the side's prefix and a suffix, so "NAME" gives CUST_CORP_NAME for a customer and
// SUPP_CORP_NAME for a supplier. A kind with no party gets an empty string, which a caller has to
// test before it looks up a field by it.
QString partyColumn(PartySide party, const char* suffix)
{
    switch (party) {
    case PartySide::Customer:
        return QStringLiteral("CUST_CORP_") + QLatin1String(suffix);
    case PartySide::Supplier:
        return QStringLiteral("SUPP_CORP_") + QLatin1String(suffix);
    case PartySide::None:
        break;
    }
    return {};
}

// The voucher-number box names what its number may be on the forms that give it a hint. Functions,
// not QString objects: the kinds are made while other files' static objects register them, before
// this file's own objects may have been constructed.
QString deliveryHint()
{
    return QStringLiteral("可輸入宅配單號或相關手開憑證");
}
QString shipmentHint()
{
    return QStringLiteral("可輸入廠商出貨單號或相關手開憑證");
}

// Removes the named columns and keeps the order of the rest. A name the list does not hold is
// passed over without complaint, which is what lets one drop list serve several column lists that
// differ a little. It also means that a misspelt name drops nothing and says nothing.
QStringList without(QStringList columns, const char* dropped)
{
    for (const QString& c : split(dropped))
        columns.removeAll(c);
    return columns;
}

/// The columns of a customer-side list on the supplier side, less those only the customer side keeps.
QStringList onSupplierSide(const QStringList& columns, const char* dropped)
{
    // The renaming comes first and the dropping second, so a party column in `dropped` has to be
    // written in its supplier spelling. Written as CUST_CORP_IDAC it would no longer be found and
    // the column would stay.
    return without(forParty(columns, PartySide::Supplier), dropped);
}

/// Grid columns, less those named in `dropped`.
QList<LineColumn> withoutColumns(QList<LineColumn> grid, const char* dropped)
{
    // The names are split once, outside the test below, so the literal is not taken apart again
    // for every grid column.
    const QStringList fields = split(dropped);
    // The grid came in by value, so the columns go from this copy and not from the grid the caller
    // passed. What remains keeps its order, and later positions move up: quoteGrid relies on that
    // when it inserts by index.
    grid.removeIf([&fields](const LineColumn& c) { return fields.contains(c.field); });
    return grid;
}

/// The product's 規格 column (PROD_SCALE) typed as it is, without its picker.
QList<LineColumn> noScalePicker(QList<LineColumn> grid)
{
    // Only the button is switched off; the column keeps its caption, width and place and can still
    // be typed in. A grid without PROD_SCALE comes back as it was.
    for (LineColumn& c : grid)
        if (c.field == QLatin1String("PROD_SCALE"))
            c.button = false;
    return grid;
}

// The purchase side has no add/deduct rows, payment classes, subsidies, salesperson or cost columns.
const char* const kSaleOnlyMaster = "TOTAL_PLUS PAYMENT_CLASSID PAYMENT_CLASSNAME MANAGER_USER TOTAL_GAMT";
// SUPP_CORP_IDAC stands here in its supplier spelling because the list is applied to
// tradeLineColumns(PartySide::Supplier), where the renaming has already been done. The header
// keeps its own SUPP_CORP_IDAC and EMPLOYEE_ID: those two are dropped from the lines and not from
// the master columns.
const char* const kSaleOnlyLines = "EMPLOYEE_ID SUPP_CORP_IDAC PUT_ID STD_COST STD_PROFIT NOW_QTY FR_YN MS_YN G_PRICE "
                                   "GR_PRICE G_AMT GR_AMT";
// What the supplier-side twins of the order family leave out of the customer side's columns.
const char* const kCustomerOnlyMaster = "TOTAL_PLUS CUSTPAY_ID PAYMENT_CLASSID PAYMENT_CLASSNAME ACNT_ID";
// One list for the twins of orders, quotations and loans, though none of the three line lists
// holds all of these names. PUT_ID is found in the order lines, STD_COST and STD_PROFIT in the
// quotation lines, and EMPLOYEE_ID in the loan lines. The names a list lacks are passed over by
// without().
const char* const kCustomerOnlyLines = "EMPLOYEE_ID STD_COST STD_PROFIT T_COST T_PROFIT PUT_ID NOW_QTY FR_YN "
                                       "DISCOUNT_RATE";
// The closing audit columns of a stored row. The list is split by itself and appended with +, so
// its leading blank is harmless. It goes last, which suits only tables whose audit columns come
// last; a list with another order writes the names out itself.
const char* const kAudit = " CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID";

// The browse columns shared by the sale, its return and its allowance. purchaseBrowse derives from
// them as well, so a column added here also appears in the lists of the three purchase documents.
QStringList saleBrowse()
{
    return split("MASTERBILLID BILL_DATE CUST_CORP_ID CUST_CORP_NAME TOTAL_MONEY TOTAL_SURPLUS SURPLUS "
                 "EMPLOYEE_NAME STOCK_NAME INVOICE_NUM AGREE_YN NOTE");
}

// Two names differ from the sale's list, CUST_CORP_ID and CUST_CORP_NAME, which become the
// supplier's. The other columns have the same names on both sides; it is masterCaption that words
// them differently.
QStringList purchaseBrowse()
{
    return forParty(saleBrowse(), PartySide::Supplier);
}

// The full line grid of a sale, from which the sale return's grid is derived by leaving columns
// out. RECNO and DISCOUNT_RATE are shown although tradeLineColumns does not list them, so a field
// in this grid is not proof of a column in the kind's line columns.
QList<LineColumn> saleGrid()
{
    return {
        {.field = QStringLiteral("RECNO"), .caption = QStringLiteral("序"), .width = 32, .readOnly = true},
        {.field = QStringLiteral("TEMPPRODID"), .caption = QStringLiteral("品號條碼"), .width = 130, .button = true},
        {.field = QStringLiteral("V_NAME"), .caption = QStringLiteral("品名"), .width = 200},
        {.field = QStringLiteral("V_QTY"), .caption = QStringLiteral("數量"), .width = 60},
        {.field = QStringLiteral("V_UNIT"),
         .caption = QStringLiteral("單位"),
         .width = 50,
         .readOnly = true,
         .button = true},
        {.field = QStringLiteral("MONEY_ID"), .caption = QStringLiteral("幣別"), .width = 45, .readOnly = true},
        {.field = QStringLiteral("B_PRICE"), .caption = QStringLiteral("單價"), .width = 80},
        {.field = QStringLiteral("U_DIS"), .caption = QStringLiteral("折扣%"), .width = 55},
        {.field = QStringLiteral("V_PRICE"), .caption = QStringLiteral("金額"), .width = 80, .readOnly = true},
        {.field = QStringLiteral("AMT"), .caption = QStringLiteral("小計"), .width = 90, .readOnly = true},
        {.field = QStringLiteral("V_GIVE_QTY"), .caption = QStringLiteral("贈品數量"), .width = 65},
        {.field = QStringLiteral("REMARK"), .caption = QStringLiteral("備忘錄"), .width = 120, .button = true},
        {.field = QStringLiteral("PROD_SCALE"), .caption = QStringLiteral("規格"), .width = 120, .button = true},
        {.field = QStringLiteral("PUT_ID"), .caption = QStringLiteral("儲位"), .width = 60, .readOnly = true},
        {.field = QStringLiteral("STD_COST"), .caption = QStringLiteral("單位成本"), .width = 75},
        {.field = QStringLiteral("SALE_PRICE"), .caption = QStringLiteral("建議售價"), .width = 75},
        {.field = QStringLiteral("DISCOUNT_RATE"),
         .caption = QStringLiteral("售價折數%"),
         .width = 70,
         .readOnly = true},
        {.field = QStringLiteral("PD_SERNO"), .caption = QStringLiteral("產品序號"), .width = 100},
        {.field = QStringLiteral("PH_NO"), .caption = QStringLiteral("批號"), .width = 80},
        {.field = QStringLiteral("PRFS"), .caption = QStringLiteral("毛利率%"), .width = 65},
        {.field = QStringLiteral("G_PRICE"), .caption = QStringLiteral("補助金額"), .width = 70},
        {.field = QStringLiteral("GR_PRICE"), .caption = QStringLiteral("補助後單價"), .width = 80, .readOnly = true},
        {.field = QStringLiteral("GR_AMT"), .caption = QStringLiteral("補助後小計"), .width = 90, .readOnly = true},
    };
}

// Written out instead of filtered from saleGrid because more than the set of columns differs.
// SALE_PRICE and PRFS are read-only here while a sale lets them be typed, and PRFS stands before
// the serial number instead of after the batch number. The storage place, cost, discount rate and
// subsidy columns are absent.
QList<LineColumn> purchaseGrid()
{
    return {
        {.field = QStringLiteral("RECNO"), .caption = QStringLiteral("序"), .width = 32, .readOnly = true},
        {.field = QStringLiteral("TEMPPRODID"), .caption = QStringLiteral("品號條碼"), .width = 130, .button = true},
        {.field = QStringLiteral("V_NAME"), .caption = QStringLiteral("品名"), .width = 200},
        {.field = QStringLiteral("V_QTY"), .caption = QStringLiteral("數量"), .width = 60},
        {.field = QStringLiteral("V_UNIT"),
         .caption = QStringLiteral("單位"),
         .width = 50,
         .readOnly = true,
         .button = true},
        {.field = QStringLiteral("MONEY_ID"), .caption = QStringLiteral("幣別"), .width = 45, .readOnly = true},
        {.field = QStringLiteral("B_PRICE"), .caption = QStringLiteral("單價"), .width = 80},
        {.field = QStringLiteral("U_DIS"), .caption = QStringLiteral("折扣%"), .width = 55},
        {.field = QStringLiteral("V_PRICE"), .caption = QStringLiteral("金額"), .width = 80, .readOnly = true},
        {.field = QStringLiteral("AMT"), .caption = QStringLiteral("小計"), .width = 90, .readOnly = true},
        {.field = QStringLiteral("V_GIVE_QTY"), .caption = QStringLiteral("贈品數量"), .width = 65},
        {.field = QStringLiteral("REMARK"), .caption = QStringLiteral("備忘錄"), .width = 120, .button = true},
        {.field = QStringLiteral("PROD_SCALE"), .caption = QStringLiteral("規格"), .width = 120, .button = true},
        {.field = QStringLiteral("SALE_PRICE"), .caption = QStringLiteral("建議售價"), .width = 75, .readOnly = true},
        {.field = QStringLiteral("PRFS"), .caption = QStringLiteral("毛利率%"), .width = 65, .readOnly = true},
        {.field = QStringLiteral("PD_SERNO"), .caption = QStringLiteral("產品序號"), .width = 100},
        {.field = QStringLiteral("PH_NO"), .caption = QStringLiteral("批號"), .width = 80},
    };
}

// The grid of an allowance: the product and the amount credited on it.
QList<LineColumn> allowanceGrid()
{
    // Shared by the sales and the purchase allowance. B_PRICE, the unit price in the other grids,
    // is captioned here as the amount allowed, and there is no quantity, unit or subtotal column
    // to look at. V_QTY and AMT still belong to the line columns of both kinds; they are just not
    // shown.
    return {
        {.field = QStringLiteral("RECNO"), .caption = QStringLiteral("序"), .width = 32, .readOnly = true},
        {.field = QStringLiteral("TEMPPRODID"), .caption = QStringLiteral("品號條碼"), .width = 130, .button = true},
        {.field = QStringLiteral("V_NAME"), .caption = QStringLiteral("品名"), .width = 200},
        {.field = QStringLiteral("MONEY_ID"), .caption = QStringLiteral("幣別"), .width = 45, .readOnly = true},
        {.field = QStringLiteral("B_PRICE"), .caption = QStringLiteral("折讓金額"), .width = 90},
        {.field = QStringLiteral("REMARK"), .caption = QStringLiteral("備忘錄"), .width = 160, .button = true},
    };
}

// The order family's columns: orders, quotations and loans, and their supplier-side twins.
QStringList orderMasterColumns()
{
    // Compared with the trade header this has CUSTPAY_ID and CLOSED_YN and lacks FLAG_ID,
    // MANAGER_USER and TOTAL_GAMT. The purchase order and the return preparation are made from the
    // same list, so a column added here reaches them too unless kCustomerOnlyMaster names it.
    return split("MASTERBILLID BILL_DATE FLAG EMPLOYEE_ID EMPLOYEE_NAME CUST_CORP_ID CUST_CORP_NAME TAX_FLAG PRICE_NO "
                 "SOURCE_TYPE SOURCE_ID TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT TOTAL_DISCOUNT TOTAL_DISTAX TOTAL_MONEY "
                 "NOW_PAY PAYED_AMT TOTAL_SURPLUS SURPLUS STOCK_ID STOCK_NAME NOTE FR_FLAG FR_NAME FR_ADDRESS FR_PHONE "
                 "INVOICE_CLASS INVOICE_DATE INVOICE_NUM BILL_KIND ACC_DATE PROJ_ID DEPART_ID CUST_CORP_IDAC SECBILLID "
                 "AGREE_YN AGREE_USER MONEY_ID MONEY_NAME MONEY_RATE TOTAL_PLUS CUSTPAY_ID PAYMENT_CLASSID "
                 "PAYMENT_CLASSNAME CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST CLOSED_YN WUID");
}

QStringList orderLineColumns()
{
    // The line columns of the order, and through onSupplierSide those of the purchase order and
    // the return preparation. Unlike a sale's lines they carry neither the clerk nor the account
    // party nor the cost columns.
    return split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT B_PRICE U_DIS V_PRICE AMT MONEY_ID MONEY_RATE "
                 "TAX_FLAG TAX_KIND TAX_AMT NET_PRICE TOT_PRICE TOT_AMT V_GIVE_QTY REMARK PD_SERNO PH_NO PACK_REMARK "
                 "PROD_ID PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID SALE_PRICE PACK_QTY QTY "
                 "GIVE_QTY U_V_PRICE U_TAX_FLAG U_TAX_KIND U_SAL_TAX U_NET_PRICE U_TOT_PRICE BILL_DATE STOCK_ID FLAG "
                 "CUST_CORP_ID ACC_DATE SOURCE_TYPE SOURCE_ID SOURCE_QTY SOURCE_UNIT CHG_DATETIME CHG_USER CHG_HOST "
                 "BK_DATE PRFS PUT_ID NOW_QTY FR_YN");
}

// CLOSED_YN is in this list because the order header has that column; quotations and loans have
// none and bring browse lists without it.
QStringList orderBrowse()
{
    return split("MASTERBILLID BILL_DATE CUST_CORP_ID CUST_CORP_NAME TOTAL_MONEY EMPLOYEE_NAME STOCK_NAME SOURCE_TYPE "
                 "SOURCE_ID AGREE_YN CLOSED_YN NOTE");
}

// The header of a quotation and, renamed, of a supplier inquiry. It has the validity period
// INI_DATE to END_DATE and ACNT_ID where the order has TOTAL_PLUS, CUSTPAY_ID and CLOSED_YN. The
// missing TOTAL_PLUS agrees with hasPlusRows being false for both kinds: without add/deduct rows
// there is no sum of them to store.
QStringList quoteMasterColumns()
{
    return split("MASTERBILLID BILL_DATE FLAG EMPLOYEE_ID EMPLOYEE_NAME CUST_CORP_ID CUST_CORP_NAME TAX_FLAG PRICE_NO "
                 "SOURCE_TYPE SOURCE_ID TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT TOTAL_DISCOUNT TOTAL_DISTAX TOTAL_MONEY "
                 "NOW_PAY PAYED_AMT TOTAL_SURPLUS SURPLUS STOCK_ID STOCK_NAME NOTE FR_FLAG FR_NAME FR_ADDRESS FR_PHONE "
                 "INVOICE_CLASS INVOICE_DATE INVOICE_NUM BILL_KIND ACC_DATE PROJ_ID DEPART_ID CUST_CORP_IDAC SECBILLID "
                 "AGREE_YN AGREE_USER MONEY_ID MONEY_NAME MONEY_RATE INI_DATE END_DATE ACNT_ID PAYMENT_CLASSID "
                 "PAYMENT_CLASSNAME CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID");
}

// INI_DATE and END_DATE are line columns as well as header columns, so a single line can tell for
// which days its price holds. STD_PROFIT and STD_COST are stored for a quotation but dropped for
// the supplier's twin.
QStringList quoteLineColumns()
{
    return split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT B_PRICE U_DIS V_PRICE AMT MONEY_ID MONEY_RATE "
                 "TAX_FLAG TAX_KIND TAX_AMT NET_PRICE TOT_PRICE TOT_AMT V_GIVE_QTY REMARK PD_SERNO PH_NO PACK_REMARK "
                 "PROD_ID PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID SALE_PRICE PACK_QTY QTY "
                 "GIVE_QTY U_V_PRICE U_TAX_FLAG U_TAX_KIND U_SAL_TAX U_NET_PRICE U_TOT_PRICE BILL_DATE STOCK_ID FLAG "
                 "CUST_CORP_ID ACC_DATE SOURCE_TYPE SOURCE_ID SOURCE_QTY SOURCE_UNIT CHG_DATETIME CHG_USER CHG_HOST "
                 "BK_DATE PRFS INI_DATE END_DATE NOW_QTY FR_YN STD_PROFIT STD_COST");
}

// The header of the four loan documents. It has no payment class, no TOTAL_PLUS and no CLOSED_YN,
// so for the borrowing side kCustomerOnlyMaster finds nothing to drop and onSupplierSide does no
// more than rename the party columns.
QStringList lendMasterColumns()
{
    return split(
        "MASTERBILLID BILL_DATE FLAG EMPLOYEE_ID EMPLOYEE_NAME CUST_CORP_ID CUST_CORP_NAME TAX_FLAG PRICE_NO "
        "SOURCE_TYPE SOURCE_ID TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT TOTAL_DISCOUNT TOTAL_DISTAX TOTAL_MONEY "
        "NOW_PAY PAYED_AMT TOTAL_SURPLUS SURPLUS STOCK_ID STOCK_NAME NOTE FR_FLAG FR_NAME FR_ADDRESS FR_PHONE "
        "INVOICE_CLASS INVOICE_DATE INVOICE_NUM BILL_KIND ACC_DATE PROJ_ID DEPART_ID CUST_CORP_IDAC SECBILLID "
        "AGREE_YN AGREE_USER MONEY_ID MONEY_NAME MONEY_RATE CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER "
        "CR_HOST WUID");
}

// EMPLOYEE_ID is a line column here, unlike in the order and quotation lines. It is also the one
// name in this list that kCustomerOnlyLines takes away for the borrowing side.
QStringList lendLineColumns()
{
    return split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT B_PRICE U_DIS V_PRICE AMT MONEY_ID MONEY_RATE "
                 "TAX_FLAG TAX_KIND TAX_AMT NET_PRICE TOT_PRICE TOT_AMT V_GIVE_QTY REMARK PD_SERNO PH_NO PACK_REMARK "
                 "PROD_ID PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID SALE_PRICE PACK_QTY QTY "
                 "GIVE_QTY U_V_PRICE U_TAX_FLAG U_TAX_KIND U_SAL_TAX U_NET_PRICE U_TOT_PRICE BILL_DATE STOCK_ID FLAG "
                 "CUST_CORP_ID EMPLOYEE_ID ACC_DATE SOURCE_TYPE SOURCE_ID SOURCE_QTY SOURCE_UNIT CHG_DATETIME CHG_USER "
                 "CHG_HOST BK_DATE PRFS");
}

// SECBILLID is offered for browsing because loans are traced by the number of an outside slip; the
// total stands without the settlement columns a sale's list has.
QStringList lendBrowse()
{
    return split("MASTERBILLID BILL_DATE CUST_CORP_ID CUST_CORP_NAME TOTAL_MONEY EMPLOYEE_NAME SOURCE_TYPE SOURCE_ID "
                 "AGREE_YN SECBILLID NOTE");
}

// The base of several grids: the quotation, both lending kinds and the supplier-side grids start
// from it and leave columns out. A column added here shows up in them all unless it is added to
// their drop lists too. One added ahead of SALE_PRICE also shifts the position quoteGrid inserts
// at.
QList<LineColumn> orderGrid()
{
    return {
        {.field = QStringLiteral("RECNO"), .caption = QStringLiteral("序"), .width = 25, .readOnly = true},
        {.field = QStringLiteral("TEMPPRODID"), .caption = QStringLiteral("品號條碼"), .width = 130, .button = true},
        {.field = QStringLiteral("V_NAME"), .caption = QStringLiteral("商品名稱"), .width = 200},
        {.field = QStringLiteral("V_QTY"), .caption = QStringLiteral("數量"), .width = 60},
        {.field = QStringLiteral("V_UNIT"),
         .caption = QStringLiteral("單位"),
         .width = 50,
         .readOnly = true,
         .button = true},
        {.field = QStringLiteral("MONEY_ID"), .caption = QStringLiteral("幣別"), .width = 49, .readOnly = true},
        {.field = QStringLiteral("B_PRICE"), .caption = QStringLiteral("單價"), .width = 80},
        {.field = QStringLiteral("U_DIS"), .caption = QStringLiteral("折扣%"), .width = 48},
        {.field = QStringLiteral("V_PRICE"), .caption = QStringLiteral("金額"), .width = 80, .readOnly = true},
        {.field = QStringLiteral("AMT"), .caption = QStringLiteral("小計"), .width = 90, .readOnly = true},
        {.field = QStringLiteral("V_GIVE_QTY"), .caption = QStringLiteral("贈品數量"), .width = 65},
        {.field = QStringLiteral("REMARK"), .caption = QStringLiteral("備忘錄"), .width = 200, .button = true},
        {.field = QStringLiteral("PROD_SCALE"), .caption = QStringLiteral("單品規格"), .width = 150, .button = true},
        {.field = QStringLiteral("PUT_ID"), .caption = QStringLiteral("儲位"), .width = 80, .readOnly = true},
        {.field = QStringLiteral("SALE_PRICE"), .caption = QStringLiteral("建議售價"), .width = 75},
        {.field = QStringLiteral("DISCOUNT_RATE"),
         .caption = QStringLiteral("售價折數%"),
         .width = 60,
         .readOnly = true},
        {.field = QStringLiteral("PD_SERNO"), .caption = QStringLiteral("產品序號"), .width = 250},
        {.field = QStringLiteral("PH_NO"), .caption = QStringLiteral("批號"), .width = 200},
        {.field = QStringLiteral("PRFS"), .caption = QStringLiteral("毛利率%"), .width = 65},
    };
}

QList<LineColumn> quoteGrid()
{
    // The margin sits before the suggested price on a quotation.
    QList<LineColumn> grid = withoutColumns(orderGrid(), "PUT_ID PD_SERNO PH_NO PRFS");
    // Without the four dropped columns, positions 0 to 12 run from RECNO to PROD_SCALE, 13 is
    // SALE_PRICE and 14 is DISCOUNT_RATE. Inserting at 13 pushes SALE_PRICE to 14 and gives 16
    // columns. The index is a bare count, so it has to be worked out again when orderGrid gains,
    // loses or moves a column before that point.
    grid.insert(13, {.field = QStringLiteral("PRFS"), .caption = QStringLiteral("毛利率%"), .width = 65});
    return grid;
}

/// The supplier side's line grid: cost-side columns, the margin where the kind shows one.
QList<LineColumn> supplierGrid(bool scaleButton, const char* tail)
{
    // Twelve columns remain, RECNO to REMARK, which the supplier-side kinds have in common. The
    // dropped ones are not all gone for good: those named in `tail` are put back below, in the
    // kind's own order and with supplier-side settings.
    QList<LineColumn> grid =
        withoutColumns(orderGrid(), "PROD_SCALE PUT_ID SALE_PRICE DISCOUNT_RATE PD_SERNO PH_NO PRFS");
    // The product's scale is set up apart from the others because its button depends on the kind:
    // the purchase order and the borrowing kinds offer the picker, the inquiry and the return
    // preparation do not.
    const LineColumn scale{.field = QStringLiteral("PROD_SCALE"),
                           .caption = QStringLiteral("單品規格"),
                           .width = 150,
                           .button = scaleButton};
    // The columns `tail` may ask for. SALE_PRICE and PRFS are read-only here though orderGrid lets
    // them be typed, which is why they are described anew instead of being kept from that grid.
    const QHash<QString, LineColumn> more = {
        {QStringLiteral("PROD_SCALE"), scale},
        {QStringLiteral("SALE_PRICE"),
         {.field = QStringLiteral("SALE_PRICE"), .caption = QStringLiteral("建議售價"), .width = 75, .readOnly = true}},
        {QStringLiteral("PRFS"),
         {.field = QStringLiteral("PRFS"), .caption = QStringLiteral("毛利率%"), .width = 65, .readOnly = true}},
        {QStringLiteral("PD_SERNO"),
         {.field = QStringLiteral("PD_SERNO"), .caption = QStringLiteral("產品序號"), .width = 250}},
        {QStringLiteral("PH_NO"), {.field = QStringLiteral("PH_NO"), .caption = QStringLiteral("批號"), .width = 200}},
    };
    // Appending in the order of `tail` is what places the columns: "PD_SERNO PH_NO PROD_SCALE"
    // puts the scale last. A name that is not a key of the table above yields a default-made
    // column with an empty field, so `tail` must keep to those five names. With three names the
    // grid has 15 columns, with five it has 17.
    for (const QString& field : split(tail))
        grid.append(more.value(field));
    return grid;
}

// The stock documents have no party: the clerk, the store(s) and the currency make the header.
QList<LineColumn> stockGrid()
{
    // The grid of the transfer and the scrap document. Compared with orderGrid it has no free
    // quantity, scale or later columns, and the unit and the remark have no button, so the one
    // cell with a picker is the product code. The stock adjustment needs book and counted
    // quantities and therefore writes a grid of its own.
    return {
        {.field = QStringLiteral("RECNO"), .caption = QStringLiteral("序"), .width = 25, .readOnly = true},
        {.field = QStringLiteral("TEMPPRODID"), .caption = QStringLiteral("品號條碼"), .width = 130, .button = true},
        {.field = QStringLiteral("V_NAME"), .caption = QStringLiteral("商品名稱"), .width = 200},
        {.field = QStringLiteral("V_QTY"), .caption = QStringLiteral("數量"), .width = 60},
        {.field = QStringLiteral("V_UNIT"), .caption = QStringLiteral("單位"), .width = 50, .readOnly = true},
        {.field = QStringLiteral("MONEY_ID"), .caption = QStringLiteral("幣別"), .width = 49, .readOnly = true},
        {.field = QStringLiteral("B_PRICE"), .caption = QStringLiteral("單價"), .width = 80},
        {.field = QStringLiteral("U_DIS"), .caption = QStringLiteral("折扣%"), .width = 48},
        {.field = QStringLiteral("V_PRICE"), .caption = QStringLiteral("金額"), .width = 80, .readOnly = true},
        {.field = QStringLiteral("AMT"), .caption = QStringLiteral("小計"), .width = 90, .readOnly = true},
        {.field = QStringLiteral("REMARK"), .caption = QStringLiteral("備忘錄"), .width = 200},
    };
}

// --- the kinds -----------------------------------------------------------------------------------------
// Each kind is written out whole: what it shares with another is a named column list or grid, never
// a copy of that kind with some fields turned. Fields left out keep BillKind's and TradeTraits'
// defaults.

namespace described {

// The two brace groups fill the two base parts, BillKind first and TradeTraits second. C++ accepts
// named fields only in the order the struct declares them, so a field added to a kind goes to its
// declared place and not to the end. A sale takes the full customer-side columns, moves goods out,
// and is settled through REC_SUB, as the return and the allowance are.
DocumentKind sale()
{
    return {
        BillKind{
            .kindCode = QStringLiteral("BC"),
            .name = QStringLiteral("銷貨單"),
            .stem = QStringLiteral("CUSTSALE"),
            .menuTitle = QStringLiteral("36<銷貨單據維護>"),
            .masterColumns = tradeMasterColumns(PartySide::Customer),
            .lineColumns = tradeLineColumns(PartySide::Customer),
            .lineGrid = saleGrid(),
            .browseColumns = saleBrowse(),
            .settleTable = QStringLiteral("REC_SUB"),
            .makesVoucher = true,
        },
        TradeTraits{
            .stock = StockSign::Out,
            .ledger = LedgerRows::Outgoing,
            .hasPoints = true,
            .cashTotals = true,
            .labelMode = 6,
            .handheldClass = 1,
            .historyTable = QStringLiteral("CUSTSALE_DETAIL"),
            .checksInvoiceNumber = true,
            .saveFailureWarning = true,
            .plusColumns = tradePlusColumns(),
            .makesStoreRows = true,
            .voucherFields = true,
        },
    };
}

// kitOrders takes the address of the openWork kind, which builds that kind while this one is still
// being built. That works because openWork refers back to no other kind. Two kinds naming each
// other would enter a static's initialisation a second time before it had finished, which C++
// leaves undefined. The order form is held by name, as text, so renaming that class means changing
// the text here as well.
DocumentKind saleReturn()
{
    // Goods back at the running cost, points taken back, kits taken apart.
    return {
        BillKind{
            .kindCode = QStringLiteral("BD"),
            .name = QStringLiteral("銷貨退回單"),
            .stem = QStringLiteral("CUSTSALEBK"),
            .menuTitle = QStringLiteral("37<銷退單據維護>"),
            .masterColumns = without(tradeMasterColumns(PartySide::Customer), "MANAGER_USER"),
            .lineColumns = without(tradeLineColumns(PartySide::Customer), "PUT_ID"),
            // No storage place and no cost column; PROD_SCALE is typed, without its picker.
            .lineGrid = noScalePicker(withoutColumns(saleGrid(), "PUT_ID STD_COST")),
            .browseColumns = saleBrowse(),
            .settleTable = QStringLiteral("REC_SUB"),
            .makesVoucher = true,
        },
        TradeTraits{
            .stock = StockSign::In,
            .ledger = LedgerRows::NegatedOutgoing,
            .hasPoints = true,
            .returnsValue = true,
            .cashTotals = true,
            .handheldClass = 5,
            .importsProject = true,
            .historyTable = QStringLiteral("CUSTSALE_DETAIL"),
            .codeInMessages = false,
            .nameBySetting = false,
            .paysOnEntry = false,
            .checksHandheld = false,
            .kitOrders = &openWorkKind(),
            .kitOrderForm = QStringLiteral("TFormOpenWork"),
            .plusColumns = tradePlusColumns(),
            .makesStoreRows = true,
            .voucherFields = true,
        },
    };
}

// The drop lists mirror the traits: TOTAL_PLUS goes because there are no add/deduct rows, and the
// storage place, cost and subsidy columns go from the lines. No stock sign or ledger kind is
// given, so both keep their defaults, and clearsLedgerRows is set. The purchase allowance takes
// the other way and does write ledger rows, of value alone.
DocumentKind saleAllowance()
{
    // An amount credited: nothing to scan, no goods to label or move.
    return {
        BillKind{
            .kindCode = QStringLiteral("BE"),
            .name = QStringLiteral("銷貨折讓單"),
            .stem = QStringLiteral("CUSTSALEDIS"),
            .menuTitle = QStringLiteral("42<銷貨折讓維護>"),
            .masterColumns = without(tradeMasterColumns(PartySide::Customer), "TOTAL_GAMT TOTAL_PLUS MANAGER_USER"),
            .lineColumns = without(tradeLineColumns(PartySide::Customer),
                                   "PUT_ID STD_COST STD_PROFIT NOW_QTY FR_YN MS_YN G_PRICE GR_PRICE G_AMT GR_AMT"),
            .lineGrid = allowanceGrid(),
            .browseColumns = saleBrowse(),
            .settleTable = QStringLiteral("REC_SUB"),
            .makesVoucher = true,
        },
        TradeTraits{
            .clearsLedgerRows = true,
            .hasPlusRows = false,
            .returnsValue = true,
            .importsProject = true,
            .codeInMessages = false,
            .nameBySetting = false,
            .paysOnEntry = false,
            .voucherFields = true,
            .secBillHint = deliveryHint(),
        },
    };
}

// The supplier-side counterpart of the sale. The party columns are renamed inside
// tradeMasterColumns and tradeLineColumns, and only then are the sale-only columns dropped, the
// order kSaleOnlyLines is spelt for. Party, price source and settings side are three separate
// traits, so a new purchase document has to set all three; it settles through PAY_SUB instead of
// REC_SUB.
DocumentKind purchase()
{
    return {
        BillKind{
            .kindCode = QStringLiteral("AC"),
            .name = QStringLiteral("進貨單"),
            .stem = QStringLiteral("PURCHASE"),
            .menuTitle = QStringLiteral("31<進貨單據維護>"),
            .masterColumns = without(tradeMasterColumns(PartySide::Supplier), kSaleOnlyMaster),
            .lineColumns = without(tradeLineColumns(PartySide::Supplier), kSaleOnlyLines),
            .lineGrid = purchaseGrid(),
            .browseColumns = purchaseBrowse(),
            .settleTable = QStringLiteral("PAY_SUB"),
            .makesVoucher = true,
            .oneVoucher = true,
        },
        TradeTraits{
            .party = PartySide::Supplier,
            .price = PriceSource::Purchase,
            .settings = SettingsSide::Purchase,
            .stock = StockSign::In,
            .ledger = LedgerRows::Incoming,
            .hasPlusRows = false,
            .labelMode = 1,
            .handheldClass = 1,
            .importsProject = true,
            .historyTable = QStringLiteral("PURCHASE_DETAIL"),
            .checksInvoiceNumber = true,
            .repairCostPrices = true,
            .spreadsheetImport = true,
            .makesStoreRows = true,
            .voucherFields = true,
        },
    };
}

// Stores the same columns as a purchase but turns the direction: stock goes out and the ledger
// takes the incoming rows negated. The history still comes from PURCHASE_DETAIL, since what
// matters for a return is what was bought. The invoice number check, the spreadsheet import and
// the repair of cost prices, which the purchase switches on, are left at their defaults.
DocumentKind purchaseReturn()
{
    return {
        BillKind{
            .kindCode = QStringLiteral("AE"),
            .name = QStringLiteral("進貨退出單"),
            .stem = QStringLiteral("PURCHASEBK"),
            .menuTitle = QStringLiteral("33<進退單據維護>"),
            .masterColumns = without(tradeMasterColumns(PartySide::Supplier), kSaleOnlyMaster),
            .lineColumns = without(tradeLineColumns(PartySide::Supplier), kSaleOnlyLines),
            .lineGrid = noScalePicker(purchaseGrid()),
            .browseColumns = purchaseBrowse(),
            .settleTable = QStringLiteral("PAY_SUB"),
            .makesVoucher = true,
            .oneVoucher = true,
        },
        TradeTraits{
            .party = PartySide::Supplier,
            .price = PriceSource::Purchase,
            .settings = SettingsSide::Purchase,
            .stock = StockSign::Out,
            .ledger = LedgerRows::NegatedIncoming,
            .hasPlusRows = false,
            .returnsValue = true,
            .handheldClass = 5,
            .importsProject = true,
            .historyTable = QStringLiteral("PURCHASE_DETAIL"),
            .paysOnEntry = false,
            .makesStoreRows = true,
            .voucherFields = true,
        },
    };
}

// PriceSource::None fits lines whose price is the credited amount itself: there is no list price
// to fetch. valueLines and LedgerRows::ValueOnly go together with the absent stock sign, so a
// change to one of the three should be weighed against the other two.
DocumentKind purchaseAllowance()
{
    // A credit that lowers the value of the stock without moving any.
    return {
        BillKind{
            .kindCode = QStringLiteral("AF"),
            .name = QStringLiteral("進貨折讓單"),
            .stem = QStringLiteral("PURCHASEDIS"),
            .menuTitle = QStringLiteral("34<進貨折讓維護>"),
            .masterColumns = without(tradeMasterColumns(PartySide::Supplier), kSaleOnlyMaster),
            .lineColumns = without(tradeLineColumns(PartySide::Supplier), kSaleOnlyLines),
            .lineGrid = allowanceGrid(),
            .browseColumns = purchaseBrowse(),
            .settleTable = QStringLiteral("PAY_SUB"),
            .makesVoucher = true,
            .oneVoucher = true,
        },
        TradeTraits{
            .party = PartySide::Supplier,
            .price = PriceSource::None,
            .settings = SettingsSide::Purchase,
            .ledger = LedgerRows::ValueOnly,
            .hasPlusRows = false,
            .returnsValue = true,
            .valueLines = true,
            .paysOnEntry = false,
            .voucherFields = true,
            .secBillHint = shipmentHint(),
        },
    };
}

// An order names no settlement table, voucher, stock sign or ledger rows, so those fields keep
// their defaults. It does keep add/deduct rows, and so needs both plusColumns here and TOTAL_PLUS
// in the header list. Its history is read from the lines of sales, CUSTSALE_DETAIL, and not from
// earlier orders.
DocumentKind order()
{
    return {
        BillKind{
            .kindCode = QStringLiteral("BB"),
            .name = QStringLiteral("訂購單"),
            .stem = QStringLiteral("CUSTORDER"),
            .menuTitle = QStringLiteral("41<訂購單據維護>"),
            .masterColumns = orderMasterColumns(),
            .lineColumns = orderLineColumns(),
            .lineGrid = orderGrid(),
            .browseColumns = orderBrowse(),
        },
        TradeTraits{
            .labelMode = 5,
            .handheldClass = 1,
            .historyTable = QStringLiteral("CUSTSALE_DETAIL"),
            .plusColumns = tradePlusColumns(),
        },
    };
}

// The browse columns are written out because the validity period takes the place of the store and
// source columns of orderBrowse. hasPlusRows is false and no plusColumns are given; the two belong
// together in the kinds here, as does the absence of TOTAL_PLUS from the header.
DocumentKind quote()
{
    return {
        BillKind{
            .kindCode = QStringLiteral("BA"),
            .name = QStringLiteral("報價單"),
            .stem = QStringLiteral("CUSTQUOTE"),
            .menuTitle = QStringLiteral("40<報價單據維護>"),
            .masterColumns = quoteMasterColumns(),
            .lineColumns = quoteLineColumns(),
            .lineGrid = quoteGrid(),
            .browseColumns = split("MASTERBILLID BILL_DATE CUST_CORP_ID CUST_CORP_NAME TOTAL_MONEY EMPLOYEE_NAME "
                                   "INI_DATE END_DATE AGREE_YN NOTE"),
        },
        TradeTraits{
            .hasPlusRows = false,
            .handheldClass = 1,
        },
    };
}

/// Goods lent to a customer (BH) and back (BI).
DocumentKind lending(const char* code, const QString& name, const char* stem, const QString& menuTitle, bool returns)
{
    // Both directions share everything but the identity passed in and returnsValue, so a change
    // here reaches the loan and its return alike. PRFS is taken off the grid but remains a line
    // column, so the margin can be stored without being shown. The texts given as char pointers
    // are copied into strings, and nothing keeps the pointers.
    return {
        BillKind{
            .kindCode = QLatin1String(code),
            .name = name,
            .stem = QLatin1String(stem),
            .menuTitle = menuTitle,
            .masterColumns = lendMasterColumns(),
            .lineColumns = lendLineColumns(),
            .lineGrid = withoutColumns(orderGrid(), "PUT_ID SALE_PRICE DISCOUNT_RATE PRFS"),
            .browseColumns = lendBrowse(),
        },
        TradeTraits{
            .hasPlusRows = false,
            .returnsValue = returns,
            .costDecimalPrices = true,
            .voucherFields = true,
            .secBillHint = deliveryHint(),
            .copyWarnsWhileEditing = false,
        },
    };
}

// The outward half of the pair. The last argument is false, since the goods leave on loan and
// nothing is being given back.
DocumentKind lend()
{
    return lending("BH", QStringLiteral("借出單"), "CUSTLEND", QStringLiteral("43<借出單據維護>"), false);
}

// The same document the other way round: `returns` is true. It has a code and a stem of its own,
// so the look-ups by code keep it apart from the loan although the columns are identical.
DocumentKind lendReturn()
{
    return lending("BI", QStringLiteral("借出還入單"), "CUSTLENDBK", QStringLiteral("44<借出還入維護>"), true);
}

// Made from the quotation's columns. On the way to the supplier side the header loses ACNT_ID and
// the payment class, and the lines lose STD_COST, STD_PROFIT, NOW_QTY and FR_YN; INI_DATE and
// END_DATE stay in both. offerPrices is off here, as it is for the borrowing kinds, while the
// purchase order leaves it at its default.
DocumentKind inquiry()
{
    // The supplier's quotation: a price source with a validity period.
    return {
        BillKind{
            .kindCode = QStringLiteral("AA"),
            .name = QStringLiteral("詢價單"),
            .stem = QStringLiteral("INQUIRY"),
            .menuTitle = QStringLiteral("30<詢價單據維護>"),
            .masterColumns = onSupplierSide(quoteMasterColumns(), kCustomerOnlyMaster),
            .lineColumns = onSupplierSide(quoteLineColumns(), kCustomerOnlyLines),
            .lineGrid = supplierGrid(false, "PROD_SCALE SALE_PRICE PRFS"),
            .browseColumns = split("MASTERBILLID BILL_DATE SUPP_CORP_ID SUPP_CORP_NAME TOTAL_MONEY EMPLOYEE_NAME "
                                   "INI_DATE END_DATE AGREE_YN NOTE"),
            .redApproval = false,
        },
        TradeTraits{
            .party = PartySide::Supplier,
            .price = PriceSource::Purchase,
            .settings = SettingsSide::Purchase,
            .hasPlusRows = false,
            .handheldClass = 1,
            .offerPrices = false,
        },
    };
}

// Made from the order's columns. The header loses TOTAL_PLUS, CUSTPAY_ID and the payment class,
// and the lines lose PUT_ID, NOW_QTY and FR_YN; CLOSED_YN stays. The longer tail gives its grid
// the serial and batch numbers, 17 columns in all, which the inquiry and the return preparation
// leave out.
DocumentKind purchaseOrder()
{
    return {
        BillKind{
            .kindCode = QStringLiteral("AB"),
            .name = QStringLiteral("採購單"),
            .stem = QStringLiteral("PURCHASEORDER"),
            .menuTitle = QStringLiteral("32<採購單據維護>"),
            .masterColumns = onSupplierSide(orderMasterColumns(), kCustomerOnlyMaster),
            .lineColumns = onSupplierSide(orderLineColumns(), kCustomerOnlyLines),
            .lineGrid = supplierGrid(true, "PROD_SCALE SALE_PRICE PRFS PD_SERNO PH_NO"),
            .browseColumns = forParty(orderBrowse(), PartySide::Supplier),
        },
        TradeTraits{
            .party = PartySide::Supplier,
            .price = PriceSource::Purchase,
            .settings = SettingsSide::Purchase,
            .hasPlusRows = false,
            .labelMode = 0,
            .handheldClass = 1,
            .importsProject = true,
            .historyTable = QStringLiteral("PURCHASE_DETAIL"),
        },
    };
}

// Stores the same columns as the purchase order, so the two can be read alike, but shows fewer and
// has no scale picker. handheldClass is 5, the value the sales and purchase returns use as well,
// while the purchase order has 1. It names no stock sign or ledger rows, unlike the purchase
// return it prepares.
DocumentKind returnReady()
{
    // The purchase order's twin for returns.
    return {
        BillKind{
            .kindCode = QStringLiteral("AD"),
            .name = QStringLiteral("進退準備單"),
            .stem = QStringLiteral("PURCHASEBKREADY"),
            .menuTitle = QStringLiteral("35<進退準備單維護>"),
            .masterColumns = onSupplierSide(orderMasterColumns(), kCustomerOnlyMaster),
            .lineColumns = onSupplierSide(orderLineColumns(), kCustomerOnlyLines),
            .lineGrid = supplierGrid(false, "PROD_SCALE SALE_PRICE PRFS"),
            .browseColumns = forParty(orderBrowse(), PartySide::Supplier),
            .redApproval = false,
        },
        TradeTraits{
            .party = PartySide::Supplier,
            .price = PriceSource::Purchase,
            .settings = SettingsSide::Purchase,
            .hasPlusRows = false,
            .handheldClass = 5,
            .historyTable = QStringLiteral("PURCHASE_DETAIL"),
        },
    };
}

/// Goods borrowed from a supplier (AL) and back (AM).
DocumentKind borrowing(const char* code, const QString& name, const char* stem, const QString& menuTitle, bool returns)
{
    // The two directions differ in returnsValue and also in the grid: on the way back the serial
    // and batch numbers come before the scale, on the way in after it. Neither tail names
    // SALE_PRICE or PRFS, in line with margins being off. PRFS stays among the stored columns all
    // the same, because kCustomerOnlyLines does not drop it.
    return {
        BillKind{
            .kindCode = QLatin1String(code),
            .name = name,
            .stem = QLatin1String(stem),
            .menuTitle = menuTitle,
            .masterColumns = onSupplierSide(lendMasterColumns(), kCustomerOnlyMaster),
            .lineColumns = onSupplierSide(lendLineColumns(), kCustomerOnlyLines),
            .lineGrid = supplierGrid(true, returns ? "PD_SERNO PH_NO PROD_SCALE" : "PROD_SCALE PD_SERNO PH_NO"),
            .browseColumns = forParty(lendBrowse(), PartySide::Supplier),
            .redApproval = false,
        },
        TradeTraits{
            .party = PartySide::Supplier,
            .price = PriceSource::Purchase,
            .settings = SettingsSide::Purchase,
            .hasPlusRows = false,
            .returnsValue = returns,
            .costDecimalPrices = true,
            .offerPrices = false,
            .margins = false,
            .voucherFields = true,
            .secBillHint = shipmentHint(),
            .copyWarnsWhileEditing = false,
        },
    };
}

// Goods coming in on loan, so `returns` is false and the scale is shown ahead of the serial and
// batch numbers.
DocumentKind borrow()
{
    return borrowing("AL", QStringLiteral("借入單"), "SUPPBROW", QStringLiteral("38<借入單據維護>"), false);
}

// Goods going back to their lender. Passing true sets returnsValue and also picks the other column
// order in the grid, so the flag cannot be changed for one without the other.
DocumentKind borrowReturn()
{
    return borrowing("AM", QStringLiteral("借入還出單"), "SUPPBROWBK", QStringLiteral("39<借入還出維護>"), true);
}

// The header holds both parties and two sets of totals, the ones ending in 1 for the customer and
// in 2 for the supplier. It has no plain TAX_FLAG, which is why taxColumn names TAX_FLAG1, and no
// STOCK_ID, which is why storeColumns is emptied. Its list must not go through forParty for the
// supplier side: CUST_CORP_ID would turn into a second SUPP_CORP_ID.
DocumentKind repair()
{
    // A job priced for the customer, costed from the purchase side.
    return {
        BillKind{
            .kindCode = QStringLiteral("YA"),
            .name = QStringLiteral("維修單"),
            .stem = QStringLiteral("FIXBILL"),
            .menuTitle = QStringLiteral("132<維修單據>"),
            .masterColumns = split(
                "MASTERBILLID BILL_DATE REFIXBILLID EMPLOYEE_ID EMPLOYEE_NAME PROD_ID PROD_NAME PROD_SCALE PD_SERNO "
                "CUST_CORP_ID CUST_CORP_NAME CONT_PEOPLE CONT_PHONE CONT_MOBILE CALL_DATE AGREED_DATE AGREED_TIME "
                "TAKE_ADDRESS TAKE_FLAG BUY_FLAG BUY_DATE ERR_REMARK TAX_FLAG1 TOTAL_NETAMT1 TOTAL_TAXAMT1 "
                "TOTAL_TOTAMT1 PICKUP_DATE PICKUP_TIME FIX_STATE WARRANTY_FLAG SUPP_CORP_ID SUPP_CORP_NAME "
                "REPAIR_DATE REPAIRED_DATE REPAIR_REMARK TAX_FLAG2 TOTAL_NETAMT2 TOTAL_TAXAMT2 TOTAL_TOTAMT2 AGREE_YN "
                "AGREE_USER FLAG FLAG_ID CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID"),
            // T_COST and T_PROFIT are working values the save leaves out.
            .lineColumns = split(
                "MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT B_PRICE U_DIS V_PRICE AMT MONEY_ID MONEY_RATE "
                "TAX_FLAG TAX_KIND TAX_AMT NET_PRICE TOT_PRICE TOT_AMT V_GIVE_QTY REMARK PD_SERNO PH_NO PACK_REMARK "
                "PROD_ID PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID SALE_PRICE PACK_QTY QTY "
                "GIVE_QTY U_V_PRICE U_TAX_FLAG U_TAX_KIND U_SAL_TAX U_NET_PRICE U_TOT_PRICE BILL_DATE STOCK_ID FLAG "
                "FLAG_ID CUST_CORP_ID EMPLOYEE_ID ACC_DATE SOURCE_TYPE SOURCE_ID SOURCE_QTY SOURCE_UNIT CHG_DATETIME "
                "CHG_USER CHG_HOST BK_DATE STD_COST STD_PROFIT PRFS CUST_CORP_IDAC PUT_ID NOW_QTY FR_YN"),
            .lineGrid =
                {
                    {.field = QStringLiteral("RECNO"), .caption = QStringLiteral("序"), .width = 25, .readOnly = true},
                    {.field = QStringLiteral("TEMPPRODID"),
                     .caption = QStringLiteral("品號條碼"),
                     .width = 130,
                     .button = true},
                    {.field = QStringLiteral("V_NAME"), .caption = QStringLiteral("商品名稱"), .width = 200},
                    {.field = QStringLiteral("V_QTY"), .caption = QStringLiteral("數量"), .width = 60},
                    {.field = QStringLiteral("V_UNIT"),
                     .caption = QStringLiteral("單位"),
                     .width = 50,
                     .readOnly = true,
                     .button = true},
                    {.field = QStringLiteral("B_PRICE"), .caption = QStringLiteral("單價"), .width = 80},
                    {.field = QStringLiteral("U_DIS"), .caption = QStringLiteral("折扣%"), .width = 48},
                    {.field = QStringLiteral("V_PRICE"),
                     .caption = QStringLiteral("金額"),
                     .width = 80,
                     .readOnly = true},
                    {.field = QStringLiteral("AMT"), .caption = QStringLiteral("小計"), .width = 90, .readOnly = true},
                    {.field = QStringLiteral("V_GIVE_QTY"), .caption = QStringLiteral("贈品數量"), .width = 65},
                    {.field = QStringLiteral("REMARK"),
                     .caption = QStringLiteral("備忘錄"),
                     .width = 200,
                     .button = true},
                    {.field = QStringLiteral("PROD_SCALE"),
                     .caption = QStringLiteral("單品規格"),
                     .width = 150,
                     .button = true},
                    {.field = QStringLiteral("PUT_ID"),
                     .caption = QStringLiteral("儲位"),
                     .width = 80,
                     .readOnly = true},
                    {.field = QStringLiteral("STD_COST"), .caption = QStringLiteral("單位成本"), .width = 75},
                    {.field = QStringLiteral("SALE_PRICE"), .caption = QStringLiteral("建議售價"), .width = 75},
                    {.field = QStringLiteral("DISCOUNT_RATE"),
                     .caption = QStringLiteral("折扣率%"),
                     .width = 60,
                     .readOnly = true},
                },
            .browseColumns = split("MASTERBILLID BILL_DATE CUST_CORP_ID CUST_CORP_NAME PROD_ID PROD_NAME PD_SERNO "
                                   "FIX_STATE EMPLOYEE_NAME SUPP_CORP_NAME TOTAL_TOTAMT1 AGREE_YN"),
        },
        TradeTraits{
            .hasPlusRows = false,
            // The sale made for a repair charges what was agreed on the repair order.
            .importKeepsPrices = true,
            .taxColumn = QStringLiteral("TAX_FLAG1"),
            .saveFailureWarning = true,
            .storeColumns = {},
            .copiedColumns = {QStringLiteral("PROD_ID"), QStringLiteral("ERR_REMARK")},
        },
    };
}

/// Work orders putting kits together (AJ) or taking them apart (AI): what they consume and what they
/// produce are line tables of their own.
DocumentKind workOrder(const char* code, const QString& name, const char* stem, const QString& menuTitle,
                       const char* masterTail)
{
    // Both line tables are stored without SUPP_CORP_ID, in the tables' own column order.
    const QStringList consumed =
        split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT PROD_ID PROD_SCALE UNIT_ID "
              "STK_QTY_YN QTY PD_ITEMID REMARK STOCK_ID BILL_DATE MS_YN PACK_QTY PROD_BARCODE "
              "PSALE_PRICE STD_PRICE PUT_ID STD_COST AVG_COST NEAR_COST COST COST_AMT DIV_C NEED_QTY "
              "RU_QTY MITEM MAIN_PROD PR_VALUE PH_NO P_PACK P_PACKQTY MONEY_ID MONEY_RATE FLAG FLAG_ID") +
        split(kAudit);
    // This list shares its opening columns with the consumed one but places QTY before UNIT_ID,
    // and it has cost totals in three valuations, T_STD_AMT, T_AVG_AMT and T_NEAR_AMT, that the
    // consumed side lacks. The two cannot be folded into one list without losing the order their
    // tables have.
    const QStringList produced =
        split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT PROD_ID PROD_SCALE QTY UNIT_ID "
              "STK_QTY_YN PD_ITEMID REMARK STOCK_ID BILL_DATE MS_YN PACK_QTY PROD_BARCODE PSALE_PRICE "
              "STD_PRICE PUT_ID FLAG FLAG_ID CACU_COST U_COST BOX_PACKQTY BOX_QTY STD_COST AVG_COST "
              "NEAR_COST T_STD_AMT T_AVG_AMT T_NEAR_AMT MITEM MAIN_PROD PR_VALUE PH_NO P_PACK P_PACKQTY "
              "MONEY_ID MONEY_RATE") +
        split(kAudit);
    // The lines are described by lineSets, so lineColumns and lineGrid are left out. lineTables()
    // joins the stem and each suffix: ASMPROD gives ASMPROD_SRCSUB and ASMPROD_TARSUB. The last
    // entry of a set names a cost column that has to exist in that set's list, COST for what is
    // consumed and U_COST for what is produced. The browse list shows SOURCE_TYPE and SOURCE_ID,
    // which reach the header only through `masterTail`.
    return {
        BillKind{
            .kindCode = QLatin1String(code),
            .name = name,
            .stem = QLatin1String(stem),
            .menuTitle = menuTitle,
            .masterColumns = split("MASTERBILLID BILL_DATE EMPLOYEE_ID EMPLOYEE_NAME NOTE S_QTY S_COST S_AMT T_QTY "
                                   "T_COST T_AMT DEPART_ID FLAG FLAG_ID AGREE_YN AGREE_USER MONEY_ID MONEY_RATE") +
                             split(masterTail),
            .browseColumns = split("MASTERBILLID BILL_DATE EMPLOYEE_NAME SOURCE_TYPE SOURCE_ID AGREE_YN NOTE"),
            .lineSets = {{QStringLiteral("_SRCSUB"), consumed, LedgerRows::Consumed, QStringLiteral("拆解耗用"),
                          QStringLiteral("COST")},
                         {QStringLiteral("_TARSUB"), produced, LedgerRows::Produced, QStringLiteral("拆解產出"),
                          QStringLiteral("U_COST")}},
        },
        TradeTraits{
            .party = PartySide::None,
            .price = PriceSource::Cost,
            .settings = SettingsSide::Purchase,
            .ledger = LedgerRows::Consumed,
            .hasPlusRows = false,
            .makesStoreRows = true,
        },
    };
}

// `masterTail` holds the same nine names as for the opposite work order, but with the audit
// columns ahead of the source columns. Both tails must contain SOURCE_TYPE and SOURCE_ID, because
// the common browse list shows them.
DocumentKind asmWork()
{
    return workOrder("AJ", QStringLiteral("組合加工"), "ASMPROD", QStringLiteral("131<組合加工>"),
                     "CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID SOURCE_TYPE SOURCE_ID");
}

// The kind a sales return names in kitOrders for the kits it takes apart. Here the source columns
// stand ahead of the audit columns.
DocumentKind openWork()
{
    return workOrder("AI", QStringLiteral("拆解加工"), "OPENPROD", QStringLiteral("130<拆解加工>"),
                     "SOURCE_TYPE SOURCE_ID CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID");
}

// A line holds three quantities: OLD_QTY is the book quantity, V_QTY the counted one that is
// typed, and E_QTY their difference; the first and last are read-only in the grid. There is no
// B_PRICE in this table. The cost is typed straight into V_PRICE, so both ledgerPrice and
// amountFields have to name that column.
DocumentKind adjust()
{
    // Counted quantities of one store and their differences; only the newest may change.
    return {
        BillKind{
            .kindCode = QStringLiteral("EB"),
            .name = QStringLiteral("庫存調整單"),
            .stem = QStringLiteral("CHGQTY"),
            .menuTitle = QStringLiteral("45<庫存調整維護>"),
            .masterColumns = split("MASTERBILLID BILL_DATE FLAG FLAG_ID EMPLOYEE_ID EMPLOYEE_NAME SOURCE_TYPE "
                                   "SOURCE_ID STOCK_ID STOCK_NAME PRICE_NO TOTAL_NETAMT TOTAL_QTY NOTE PROJ_ID "
                                   "DEPART_ID AGREE_YN MONEY_ID MONEY_NAME MONEY_RATE") +
                             split(kAudit),
            .lineColumns =
                split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT V_PRICE AMT PACK_QTY NEW_QTY OLD_QTY "
                      "E_QTY REMARK PROD_ID PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID AVG_COST "
                      "STD_COST LAST_COST STOCK_ID BILL_DATE FLAG FLAG_ID CHG_DATETIME CHG_USER CHG_HOST WUID "
                      "MONEY_ID MONEY_RATE TAX_KIND NET_PRICE PD_SERNO PH_NO PACK_REMARK SALE_PRICE SOURCE_TYPE "
                      "SOURCE_ID"),
            .lineGrid =
                {
                    {.field = QStringLiteral("RECNO"), .caption = QStringLiteral("序"), .width = 25, .readOnly = true},
                    {.field = QStringLiteral("TEMPPRODID"),
                     .caption = QStringLiteral("品號條碼"),
                     .width = 130,
                     .button = true},
                    {.field = QStringLiteral("V_NAME"), .caption = QStringLiteral("商品名稱"), .width = 200},
                    {.field = QStringLiteral("PROD_SCALE"), .caption = QStringLiteral("規格"), .width = 100},
                    {.field = QStringLiteral("V_UNIT"),
                     .caption = QStringLiteral("單位"),
                     .width = 50,
                     .readOnly = true},
                    {.field = QStringLiteral("OLD_QTY"),
                     .caption = QStringLiteral("帳面數量"),
                     .width = 70,
                     .readOnly = true},
                    {.field = QStringLiteral("V_QTY"), .caption = QStringLiteral("現有數量"), .width = 70},
                    {.field = QStringLiteral("E_QTY"),
                     .caption = QStringLiteral("差異數量"),
                     .width = 70,
                     .readOnly = true},
                    {.field = QStringLiteral("V_PRICE"), .caption = QStringLiteral("成本"), .width = 80},
                    {.field = QStringLiteral("AMT"), .caption = QStringLiteral("小計"), .width = 90, .readOnly = true},
                    {.field = QStringLiteral("REMARK"), .caption = QStringLiteral("備忘錄"), .width = 200},
                },
            .browseColumns =
                split("MASTERBILLID BILL_DATE STOCK_ID STOCK_NAME TOTAL_QTY TOTAL_NETAMT EMPLOYEE_NAME AGREE_YN NOTE"),
            .newestOnly = true,
        },
        TradeTraits{
            .party = PartySide::None,
            .price = PriceSource::Cost,
            .settings = SettingsSide::Purchase,
            .stock = StockSign::In,
            .ledger = LedgerRows::Change,
            .hasPlusRows = false,
            // Counting goods in a store the product has no row in yet must not lose them.
            .makesStoreRows = true,
            .ledgerWord = QStringLiteral("存貨調整"),
            .ledgerPrice = QStringLiteral("V_PRICE"),
            .copies = false,
            .packBarcodes = false,
            .amountFields = split("V_QTY V_PRICE"),
        },
    };
}

// Two stores stand in the header and on the lines, and there is no STOCK_ID at all. storeColumns
// therefore names SRC_STOCK_ID and TAR_STOCK_ID, and copiedColumns names the same pair. The totals
// are TOTAL_QTY and TOTAL_AMT, without the tax totals other documents have. No single stock sign
// could describe goods that leave one store and enter another, and none is given.
DocumentKind transfer()
{
    // Goods out of one store into another, at cost.
    return {
        BillKind{
            .kindCode = QStringLiteral("EC"),
            .name = QStringLiteral("分倉調撥單"),
            .stem = QStringLiteral("STOCKMOVE"),
            .menuTitle = QStringLiteral("46<分倉調撥維護>"),
            .masterColumns =
                split("MASTERBILLID BILL_DATE FLAG FLAG_ID SRC_STOCK_ID SRC_STOCK_NAME TAR_STOCK_ID "
                      "TAR_STOCK_NAME EMPLOYEE_ID EMPLOYEE_NAME SOURCE_TYPE SOURCE_ID TOTAL_QTY "
                      "TOTAL_AMT NOTE PROJ_ID DEPART_ID AGREE_YN MONEY_ID MONEY_NAME MONEY_RATE PRICE_NO") +
                split(kAudit),
            .lineColumns = split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT B_PRICE U_DIS V_PRICE AMT "
                                 "TAX_KIND TAX_AMT NET_PRICE TOT_PRICE TOT_AMT REMARK PD_SERNO PH_NO PACK_REMARK "
                                 "PROD_ID PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID SALE_PRICE "
                                 "PACK_QTY QTY BILL_DATE SRC_STOCK_ID TAR_STOCK_ID FLAG FLAG_ID SOURCE_TYPE SOURCE_ID "
                                 "SOURCE_QTY SOURCE_UNIT CHG_DATETIME CHG_USER CHG_HOST WUID MONEY_ID MONEY_RATE"),
            .lineGrid = stockGrid(),
            .browseColumns = split("MASTERBILLID BILL_DATE SRC_STOCK_ID SRC_STOCK_NAME TAR_STOCK_ID TAR_STOCK_NAME "
                                   "TOTAL_QTY TOTAL_AMT EMPLOYEE_NAME AGREE_YN NOTE"),
        },
        TradeTraits{
            .party = PartySide::None,
            .price = PriceSource::Cost,
            .settings = SettingsSide::Purchase,
            .hasPlusRows = false,
            .storeColumns = split("SRC_STOCK_ID TAR_STOCK_ID"),
            .makesStoreRows = true,
            .employeeLabel = QStringLiteral("登錄人員"),
            .copiedColumns = split("SRC_STOCK_ID TAR_STOCK_ID"),
            .packBarcodes = false,
        },
    };
}

// Priced at cost like the other stock documents but with the tax columns of a trade document, so
// ledgerPrice is NET_PRICE, the price without tax, where the adjustment uses V_PRICE. It keeps one
// store in STOCK_ID and leaves storeColumns at its default. The grid is the transfer's, so
// V_GIVE_QTY and GIVE_QTY are stored but not shown.
DocumentKind scrap()
{
    // Goods written off one store, with tax totals.
    return {
        BillKind{
            .kindCode = QStringLiteral("ED"),
            .name = QStringLiteral("貨品報廢單"),
            .stem = QStringLiteral("STOCKVOID"),
            .menuTitle = QStringLiteral("47<貨品報廢維護>"),
            .masterColumns = split("MASTERBILLID BILL_DATE FLAG FLAG_ID EMPLOYEE_ID EMPLOYEE_NAME TAX_FLAG PRICE_NO "
                                   "SOURCE_TYPE SOURCE_ID TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT TOTAL_DISCOUNT "
                                   "TOTAL_DISTAX TOTAL_MONEY NOW_PAY PAYED_AMT TOTAL_SURPLUS SURPLUS STOCK_ID "
                                   "STOCK_NAME NOTE BILL_KIND PROJ_ID DEPART_ID SECBILLID AGREE_YN MONEY_ID "
                                   "MONEY_NAME MONEY_RATE") +
                             split(kAudit),
            .lineColumns = split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT B_PRICE U_DIS V_PRICE AMT "
                                 "MONEY_ID MONEY_RATE TAX_FLAG TAX_KIND TAX_AMT NET_PRICE TOT_PRICE TOT_AMT "
                                 "V_GIVE_QTY REMARK PD_SERNO PH_NO PACK_REMARK PROD_ID PROD_BARCODE PROD_NAME "
                                 "PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID SALE_PRICE PACK_QTY QTY GIVE_QTY U_V_PRICE "
                                 "U_TAX_FLAG U_TAX_KIND U_SAL_TAX U_NET_PRICE U_TOT_PRICE BILL_DATE STOCK_ID FLAG "
                                 "FLAG_ID SOURCE_TYPE SOURCE_ID SOURCE_QTY SOURCE_UNIT CHG_DATETIME CHG_USER CHG_HOST "
                                 "PRFS"),
            .lineGrid = stockGrid(),
            .browseColumns = split("MASTERBILLID BILL_DATE STOCK_ID STOCK_NAME TOTAL_NETAMT TOTAL_TAXAMT "
                                   "TOTAL_TOTAMT EMPLOYEE_NAME AGREE_YN NOTE"),
        },
        TradeTraits{
            .party = PartySide::None,
            .price = PriceSource::Cost,
            .settings = SettingsSide::Purchase,
            .stock = StockSign::Out,
            .ledger = LedgerRows::Scrapped,
            .hasPlusRows = false,
            .makesStoreRows = true,
            .ledgerWord = QStringLiteral("報廢"),
            .ledgerPrice = QStringLiteral("NET_PRICE"),
            .employeeLabel = QStringLiteral("報廢人員"),
            .copies = false,
            .packBarcodes = false,
        },
    };
}

} // namespace described

} // namespace

// Names the line tables of a bill, in the order of its line sets. A bill has none, one detail
// table, or a table for each of its sets.
QStringList BillKind::lineTables() const
{
    // Tested first, so a one-row bill gets an empty list even if line sets were described for it,
    // and a caller looping over the result simply does nothing.
    if (oneRow)
        return {};
    if (lineSets.isEmpty())
        return {detailTable()};
    QStringList tables;
    // The table name is the stem with the suffix joined on directly, so the suffix brings its own
    // underscore: OPENPROD and _SRCSUB give OPENPROD_SRCSUB.
    for (const LineTable& t : lineSets)
        tables.append(stem + t.suffix);
    return tables;
}

// The widest header list, meant to be cut down: the return and allowance of a sale and the
// purchase documents each take it less the columns they lack. A column added here therefore
// appears in six kinds, unless the drop lists of those kinds name it.
QStringList tradeMasterColumns(PartySide party)
{
    return forParty(
        split("MASTERBILLID BILL_DATE FLAG FLAG_ID EMPLOYEE_ID EMPLOYEE_NAME CUST_CORP_ID CUST_CORP_NAME TAX_FLAG "
              "PRICE_NO SOURCE_TYPE SOURCE_ID TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT TOTAL_DISCOUNT TOTAL_DISTAX "
              "TOTAL_MONEY NOW_PAY PAYED_AMT TOTAL_SURPLUS SURPLUS STOCK_ID STOCK_NAME NOTE FR_FLAG FR_NAME "
              "FR_ADDRESS FR_PHONE INVOICE_CLASS INVOICE_DATE INVOICE_NUM BILL_KIND ACC_DATE PROJ_ID DEPART_ID "
              "CUST_CORP_IDAC SECBILLID AGREE_YN AGREE_USER MONEY_ID MONEY_NAME MONEY_RATE TOTAL_PLUS "
              "PAYMENT_CLASSID PAYMENT_CLASSNAME MANAGER_USER CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER "
              "CR_HOST WUID TOTAL_GAMT"),
        party);
}

// The line counterpart, used by the same six kinds. V_ columns and plain ones stand side by side,
// such as V_QTY and QTY or V_GIVE_QTY and GIVE_QTY, so a drop list has to name exactly the one it
// means: removal compares whole names.
QStringList tradeLineColumns(PartySide party)
{
    return forParty(
        split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT B_PRICE U_DIS V_PRICE AMT MONEY_ID MONEY_RATE "
              "TAX_FLAG TAX_KIND TAX_AMT NET_PRICE TOT_PRICE TOT_AMT V_GIVE_QTY REMARK PD_SERNO PH_NO PACK_REMARK "
              "PROD_ID PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID SALE_PRICE PACK_QTY QTY "
              "GIVE_QTY U_V_PRICE U_TAX_FLAG U_TAX_KIND U_SAL_TAX U_NET_PRICE U_TOT_PRICE BILL_DATE STOCK_ID FLAG "
              "FLAG_ID CUST_CORP_ID EMPLOYEE_ID ACC_DATE SOURCE_TYPE SOURCE_ID SOURCE_QTY SOURCE_UNIT CHG_DATETIME "
              "CHG_USER CHG_HOST BK_DATE PRFS CUST_CORP_IDAC PUT_ID STD_COST STD_PROFIT NOW_QTY FR_YN MS_YN "
              "G_PRICE GR_PRICE G_AMT GR_AMT"),
        party);
}

// The stored columns of an add/deduct row, used by the sale, the sales return and the order. As on
// a product line, MASTERBILLID ties the row to its document and KEYINTIME tells the rows of one
// document apart. There is no party column here, so no renaming for a side is needed.
QStringList tradePlusColumns()
{
    return split("MASTERBILLID KEYINTIME PLUS_ITEMID PLUS_ITEMNAME P_M V_PLUS_AMT PLUS_AMT PLUS_REMARK U_RATE "
                 "ACCOUNT_ID ACCOUNT_NAME WUID");
}

// Gives the caption of a header column as a person on the given side reads it. The side is settled
// from the full column name before the prefix is cut off below, since afterwards the two parties
// could no longer be told apart. A document with no party reads the customer half: EMPLOYEE_ID on
// a transfer gives 業務代號.
QString masterCaption(const QString& column, PartySide party)
{
    // A supplier column is the supplier's whatever the document's party (a repair order has both).
    const bool supplier = party == PartySide::Supplier || column.startsWith(QLatin1String("SUPP_CORP_"));
    // Columns whose caption depends on the side, as "customer side|supplier side".
    static const QHash<QString, QString> captions = {
        {"MASTERBILLID", "單據號碼"},
        {"BILL_DATE", "單據日期"},
        {"FLAG", "單別"},
        {"FLAG_ID", "單別代號"},
        {"EMPLOYEE_ID", "業務代號|採購代號"},
        {"EMPLOYEE_NAME", "業務人員|採購人員"},
        {"CORP_ID", "客戶代號|廠商代號"},
        {"CORP_NAME", "客戶名稱|廠商名稱"},
        {"CORP_IDAC", "帳款客戶|帳款廠商"},
        {"TAX_FLAG", "稅別"},
        {"PRICE_NO", "取價條件"},
        {"SOURCE_TYPE", "來源單別"},
        {"SOURCE_ID", "來源單號"},
        {"TOTAL_NETAMT", "未稅合計"},
        {"TOTAL_TAXAMT", "稅額"},
        {"TOTAL_TOTAMT", "含稅總計"},
        {"TOTAL_DISCOUNT", "折讓金額"},
        {"TOTAL_DISTAX", "折讓稅額"},
        {"TOTAL_MONEY", "單據合計"},
        {"NOW_PAY", "現收金額|現付金額"},
        {"PAYED_AMT", "已收金額|已付金額"},
        {"TOTAL_SURPLUS", "應收額|應付額"},
        {"SURPLUS", "未收總額|未付總額"},
        {"STOCK_ID", "分倉代號"},
        {"STOCK_NAME", "分倉名稱"},
        {"SRC_STOCK_ID", "撥出倉號"},
        {"SRC_STOCK_NAME", "撥出倉名"},
        {"TAR_STOCK_ID", "撥入倉號"},
        {"TAR_STOCK_NAME", "撥入倉名"},
        {"TOTAL_QTY", "數量合計"},
        {"TOTAL_AMT", "金額合計"},
        {"NOTE", "備註"},
        {"FR_FLAG", "送貨類別"},
        {"FR_NAME", "收貨人"},
        {"FR_ADDRESS", "送貨地址"},
        {"FR_PHONE", "收貨電話"},
        {"INVOICE_CLASS", "發票類別"},
        {"INVOICE_DATE", "發票日期"},
        {"INVOICE_NUM", "發票號碼"},
        {"BILL_KIND", "單據種類"},
        {"ACC_DATE", "帳款日期"},
        {"PROJ_ID", "專案代號"},
        {"CLOSED_YN", "結案"},
        {"INI_DATE", "生效日期"},
        {"END_DATE", "有效日期"},
        {"DEPART_ID", "部門代號"},
        {"SECBILLID", "憑證號碼"},
        {"AGREE_YN", "覆核"},
        {"AGREE_USER", "覆核人員"},
        {"MONEY_ID", "幣別"},
        {"MONEY_NAME", "幣別名稱"},
        {"MONEY_RATE", "匯率"},
        {"TOTAL_PLUS", "加減項"},
        {"PAYMENT_CLASSID", "付款條件"},
        {"PAYMENT_CLASSNAME", "條件名稱"},
        {"MANAGER_USER", "經辦人員"},
        {"CHG_DATETIME", ui::text::changedAt},
        {"CHG_USER", ui::text::changedBy},
        {"CHG_HOST", "異動主機"},
        {"CR_DATETIME", ui::text::createdAt},
        {"CR_USER", ui::text::createdBy},
        {"CR_HOST", "建檔主機"},
        {"WUID", "公司識別"},
        {"TOTAL_GAMT", "補助金額"},
        // The repair order's own columns.
        {"REFIXBILLID", "重修單號"},
        {"PROD_ID", "商品編號"},
        {"PROD_NAME", "貨品名稱"},
        {"PROD_SCALE", "貨品規格"},
        {"PD_SERNO", "貨品序號"},
        {"CONT_PEOPLE", "聯絡人"},
        {"CONT_PHONE", "聯絡電話"},
        {"CONT_MOBILE", "行動電話"},
        {"CALL_DATE", "叫修日期"},
        {"AGREED_DATE", "約定日期"},
        {"AGREED_TIME", "約定時間"},
        {"TAKE_ADDRESS", "維修地址"},
        {"TAKE_FLAG", "叫修方式"},
        {"BUY_FLAG", "購買類別"},
        {"BUY_DATE", "購買日期"},
        {"ERR_REMARK", "故障原因"},
        {"TAX_FLAG1", "銷項稅別"},
        {"TOTAL_NETAMT1", "稅前金額"},
        {"TOTAL_TAXAMT1", "稅額"},
        {"TOTAL_TOTAMT1", "總計"},
        {"PICKUP_DATE", "送件日期"},
        {"PICKUP_TIME", "送件時間"},
        {"FIX_STATE", "維修狀態"},
        {"WARRANTY_FLAG", "維修類別"},
        {"REPAIR_DATE", "送修日期"},
        {"REPAIRED_DATE", "完修日期"},
        {"REPAIR_REMARK", "維修說明"},
        {"TAX_FLAG2", "進銷稅別"},
        {"TOTAL_NETAMT2", "未稅金額"},
        {"TOTAL_TAXAMT2", "進項稅額"},
        {"TOTAL_TOTAMT2", "進項合計"},
    };
    // The table keeps one entry for both parties, so the five characters CUST_ or SUPP_ are cut
    // off first: SUPP_CORP_IDAC is looked up as CORP_IDAC. The work is done on a copy because the
    // full name is still wanted when there is no entry.
    QString key = column;
    if (key.startsWith(QLatin1String("CUST_CORP_")) || key.startsWith(QLatin1String("SUPP_CORP_")))
        key.remove(0, 5);
    const auto it = captions.constFind(key);
    // A column without an entry is shown under its own name, so it stays recognisable: CUSTPAY_ID,
    // whose prefix is not cut, comes back as CUSTPAY_ID. Adding a column to a kind thus does not
    // fail without a caption; it just shows the raw name.
    if (it == captions.constEnd())
        return column;
    // For a customer, section 0 to 0 is the text before the bar, or the whole text where there is
    // none. For a supplier, section 1 to 1 is the text after it, so 現收金額|現付金額 gives 現付金額. A text
    // without a bar is asked for sections 0 to 1, which is the whole text; asking for section 1
    // alone would give an empty caption.
    return it->section(QLatin1Char('|'), supplier && it->contains(QLatin1Char('|')) ? 1 : 0, supplier ? 1 : 0);
}

// Names the columns that reveal cost on a document priced at cost. Header and line columns share
// one list, and no kind has them all: a transfer has TOTAL_AMT but no TOTAL_NETAMT. Whoever walks
// the list must expect names that its data set lacks.
QStringList DocumentKind::costFigures() const
{
    // On a document priced for sale or purchase the same columns hold trade prices, so for those
    // kinds the list is empty.
    if (price != PriceSource::Cost)
        return {};
    // A stock document's price is a cost, and so is every amount and total worked out from it.
    static const QStringList figures =
        split("B_PRICE V_PRICE AMT NET_PRICE TOT_PRICE TAX_AMT TOT_AMT U_V_PRICE U_NET_PRICE U_TOT_PRICE U_SAL_TAX "
              "TOTAL_AMT TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT TOTAL_DISCOUNT TOTAL_DISTAX TOTAL_MONEY NOW_PAY "
              "PAYED_AMT TOTAL_SURPLUS SURPLUS S_COST S_AMT T_COST T_AMT");
    return figures;
}

// Gives the party's code column, or an empty string for stock documents and work orders. The two
// names must stay the same as what partyColumn would build from "ID", because the name and account
// columns do come from there.
QString DocumentKind::partyIdColumn() const
{
    // Asked at every line: the names are the literals themselves, not put together.
    switch (party) {
    case PartySide::Customer:
        // QStringLiteral lays the text out at compile time, so returning it allocates nothing,
        // while partyColumn has to join two pieces on each call.
        return QStringLiteral("CUST_CORP_ID");
    case PartySide::Supplier:
        return QStringLiteral("SUPP_CORP_ID");
    case PartySide::None:
        break;
    }
    return {};
}

// CUST_CORP_NAME or SUPP_CORP_NAME, and empty for a kind with no party. It is put together anew at
// each call, so a loop over many lines does better to keep the result.
QString DocumentKind::partyNameColumn() const
{
    return partyColumn(party, "NAME");
}

// The column of the party that the account is kept under, which a document stores beside its
// trading party: CUST_CORP_IDAC or SUPP_CORP_IDAC. Being named for the side does not mean that a
// kind has it; the stock documents get an empty name.
QString DocumentKind::partyAccountColumn() const
{
    return partyColumn(party, "IDAC");
}

// The part of the menu title before the first angle bracket: "36<銷貨單據維護>" gives "36". A title
// without a bracket comes back whole, so the titles of the kinds have to keep the number first and
// the bracket right after it.
QString BillKind::menuItem() const
{
    return menuTitle.section(QLatin1Char('<'), 0, 0);
}

namespace {

// The one list behind billKinds() and registerBillKind(). It is a static inside a function, so it
// exists as soon as something asks for it, even if that is another file's static object
// registering its kind before main. It holds pointers and owns none of the kinds.
QList<const BillKind*>& registeredBills()
{
    // The first call fills the list with the trade kinds, whoever makes that call. They thus stand
    // ahead of the registered bills, and a registration is checked against their codes even when
    // it is the first use of the list.
    static QList<const BillKind*> kinds = [] {
        QList<const BillKind*> all;
        for (const DocumentKind* k : documentKinds())
            all.append(k);
        return all;
    }();
    return kinds;
}

// Brings a table name from outside into the form the kinds use: " custsale_master " becomes
// CUSTSALE_MASTER. Only the question is treated this way, not the kind's own names, so a stem or
// suffix written in small letters would not be found.
QString normalTable(const QString& table)
{
    return table.trimmed().toUpper();
}

} // namespace

// Makes one accessor for a kind: for sale it defines saleKind(), which builds described::sale() at
// its first call and returns the same object from then on. Callers may keep its address. The list
// of kinds, kitOrders and tradeKindOf depend on that, so an accessor must not start to return a
// copy or a new object.
#define TALLYVO_DEFINE_KIND(name)                                                                                      \
    const DocumentKind& name##Kind()                                                                                   \
    {                                                                                                                  \
        static const DocumentKind kind = described::name();                                                            \
        return kind;                                                                                                   \
    }
// Applies the macro to each name on the list of trade kinds. A name on that list needs a builder
// of the same name in `described`, or this does not compile; a builder whose name is not on the
// list gets no accessor and is not found by the look-ups.
TALLYVO_TRADE_KINDS(TALLYVO_DEFINE_KIND)
#undef TALLYVO_DEFINE_KIND

const QList<const DocumentKind*>& documentKinds()
{
// Turns each name into the address of its accessor's object followed by a comma; the comma left
// after the last one is allowed in a braced list.
#define TALLYVO_LIST_KIND(name) &name##Kind(),
    // The same name list feeds the accessors and this list, so the two cannot drift apart, and its
    // order is the order in which the look-ups try the kinds. The first call builds each kind that
    // has not been built yet.
    static const QList<const DocumentKind*> kinds = {TALLYVO_TRADE_KINDS(TALLYVO_LIST_KIND)};
#undef TALLYVO_LIST_KIND
    return kinds;
}

// Read access to the trade kinds and the bills registered so far. It is the live list and not a
// copy: a later registration shows up in it and may move its storage, so nothing should be
// registered while a loop is running over it.
const QList<const BillKind*>& billKinds()
{
    return registeredBills();
}

// Adds a bill that is not a trade document to the common list. The address is kept and nothing is
// copied, so `kind` has to live as long as the program looks kinds up; a static object does, a
// local one does not.
void registerBillKind(const BillKind& kind)
{
    // The check comes before the append, so a refused kind leaves the list as it was. Trade kinds
    // count too: a bill registered with the code BC is refused because the sale has it. When the
    // registration runs from a static object's constructor, nothing can catch the error and the
    // program ends at start-up, which brings a doubled code to light at once.
    if (billKindByCode(kind.kindCode))
        throw platform::Error(QStringLiteral("Kind %1 is registered twice").arg(kind.kindCode));
    registeredBills().append(&kind);
}

// Finds a trade kind by its code, compared exactly, so "bc" does not find BC. Registered bills
// that are not trade documents are not searched and give null here; billKindByCode finds those as
// well.
const DocumentKind* kindByCode(const QString& kindCode)
{
    for (const DocumentKind* k : documentKinds())
        if (k->kindCode == kindCode)
            return k;
    return nullptr;
}

// Searches the trade kinds and then the registered bills. Since registration refuses a code
// already present, the first match is the only one among registered kinds. The result is the
// BillKind part; tradeKindOf leads from there to the trade traits, where there are any.
const BillKind* billKindByCode(const QString& kindCode)
{
    for (const BillKind* k : billKinds())
        if (k->kindCode == kindCode)
            return k;
    return nullptr;
}

// Finds the bill a table belongs to, by its header table, its counter table or one of its line
// tables: openprod_tarsub leads to the kind AI. Other tables a kind mentions, such as its
// settleTable or historyTable, do not count, because several kinds share them.
const BillKind* kindByTable(const QString& table)
{
    const QString t = normalTable(table);
    // The line tables are asked last because lineTables() builds a new list each time, which the
    // short-circuit saves when the header or counter table already matches.
    for (const BillKind* k : billKinds())
        if (t == k->masterTable() || t == k->counterTable() || k->lineTables().contains(t))
            return k;
    return nullptr;
}

// Leads from a bill back to its trade description, or to null for a bill that is not a trade
// document. It compares addresses and not codes, so `kind` must be the registered object itself: a
// copy of it is not recognised.
const DocumentKind* tradeKindOf(const BillKind& kind)
{
    // Walking the known kinds avoids casting down from BillKind on trust, which would be undefined
    // for a registered bill that is no DocumentKind. The cast here goes up, which is valid for
    // each of them.
    for (const DocumentKind* k : documentKinds())
        if (static_cast<const BillKind*>(k) == &kind)
            return k;
    return nullptr;
}

// Tells whether a table is a header or detail table of a trade document. It is narrower than
// kindByTable, as counter tables and registered bills are not asked about, and wider by the stems
// below, which have no kind.
bool knownDocumentTable(const QString& table)
{
    const QString t = normalTable(table);
    for (const DocumentKind* k : documentKinds())
        if (t == k->masterTable() || t == k->detailTable())
            return true;
    // Kinds the schema ships whose forms are not built yet: imports may read them already.
    static const QStringList unbuilt = split("PURCHASECOST PAY REC CUSTWORKQUOTE");
    // Both names are put together from the stem, so PAY stands for PAY_MASTER and PAY_DETAIL. The
    // comparison is of the whole name, and another table that merely starts with the stem, such as
    // PAY_SUB, is not matched by it.
    for (const QString& stem : unbuilt)
        if (t == stem + QLatin1String("_MASTER") || t == stem + QLatin1String("_DETAIL"))
            return true;
    return false;
}

// The traits for a bill that is not a trade document. It starts from the defaults, which are those
// of a trade document, and switches off or empties what such a bill lacks. Traits not named here
// keep their default, so a new trait whose default suits a trade document has to be turned off
// here as well.
TradeTraits TradeTraits::none()
{
    TradeTraits t;
    t.party = PartySide::None;
    t.price = PriceSource::None;
    t.hasPlusRows = false;
    // Emptied for the same reason the repair order empties it: a store column named here but
    // absent from the bill's header would be looked for in vain.
    t.storeColumns.clear();
    t.amountFields.clear();
    t.copies = false;
    t.packBarcodes = false;
    return t;
}

} // namespace document

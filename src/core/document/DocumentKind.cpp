#include "core/document/DocumentKind.h"

#include "platform/Errors.h"

#include <QHash>

namespace document {

namespace {

QStringList split(const char* columns)
{
    return QString::fromLatin1(columns).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList forParty(QStringList columns, PartySide party)
{
    if (party == PartySide::Supplier)
        for (QString& c : columns)
            if (c.startsWith(QLatin1String("CUST_CORP_")))
                c.replace(0, 4, QStringLiteral("SUPP"));
    return columns;
}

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

DocumentKind makeSale()
{
    DocumentKind k;
    k.kindCode = QStringLiteral("BC");
    k.name = QStringLiteral("銷貨單");
    k.stem = QStringLiteral("CUSTSALE");
    k.menuTitle = QStringLiteral("36<銷貨單據維護>");
    k.party = PartySide::Customer;
    k.price = PriceSource::Sale;
    k.settings = SettingsSide::Sale;
    k.stock = StockSign::Out;
    k.ledger = LedgerRows::Outgoing;
    k.makesStoreRows = true;
    k.voucherFields = true;
    k.hasPlusRows = true;
    k.hasPoints = true;
    k.settleTable = QStringLiteral("REC_SUB");
    k.cashTotals = true;
    k.labelMode = 6;
    k.handheldClass = 1;
    k.makesVoucher = true;
    k.checksInvoiceNumber = true;
    k.saveFailureWarning = true;
    k.historyTable = QStringLiteral("CUSTSALE_DETAIL");
    k.masterColumns = tradeMasterColumns(k.party);
    k.lineColumns = tradeLineColumns(k.party);
    k.plusColumns = tradePlusColumns();
    k.lineGrid = {
        {QStringLiteral("RECNO"), QStringLiteral("序"), 32, true},
        {QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 130, false, true},
        {QStringLiteral("V_NAME"), QStringLiteral("品名"), 200},
        {QStringLiteral("V_QTY"), QStringLiteral("數量"), 60},
        {QStringLiteral("V_UNIT"), QStringLiteral("單位"), 50, true, true},
        {QStringLiteral("MONEY_ID"), QStringLiteral("幣別"), 45, true},
        {QStringLiteral("B_PRICE"), QStringLiteral("單價"), 80},
        {QStringLiteral("U_DIS"), QStringLiteral("折扣%"), 55},
        {QStringLiteral("V_PRICE"), QStringLiteral("金額"), 80, true},
        {QStringLiteral("AMT"), QStringLiteral("小計"), 90, true},
        {QStringLiteral("V_GIVE_QTY"), QStringLiteral("贈品數量"), 65},
        {QStringLiteral("REMARK"), QStringLiteral("備忘錄"), 120, false, true},
        {QStringLiteral("PROD_SCALE"), QStringLiteral("規格"), 120, false, true},
        {QStringLiteral("PUT_ID"), QStringLiteral("儲位"), 60, true},
        {QStringLiteral("STD_COST"), QStringLiteral("單位成本"), 75},
        {QStringLiteral("SALE_PRICE"), QStringLiteral("建議售價"), 75},
        {QStringLiteral("DISCOUNT_RATE"), QStringLiteral("售價折數%"), 70, true},
        {QStringLiteral("PD_SERNO"), QStringLiteral("產品序號"), 100},
        {QStringLiteral("PH_NO"), QStringLiteral("批號"), 80},
        {QStringLiteral("PRFS"), QStringLiteral("毛利率%"), 65},
        {QStringLiteral("G_PRICE"), QStringLiteral("補助金額"), 70},
        {QStringLiteral("GR_PRICE"), QStringLiteral("補助後單價"), 80, true},
        {QStringLiteral("GR_AMT"), QStringLiteral("補助後小計"), 90, true},
    };
    k.browseColumns = split("MASTERBILLID BILL_DATE CUST_CORP_ID CUST_CORP_NAME TOTAL_MONEY TOTAL_SURPLUS SURPLUS "
                            "EMPLOYEE_NAME STOCK_NAME INVOICE_NUM AGREE_YN NOTE");
    return k;
}

QStringList without(QStringList columns, const char* dropped)
{
    for (const QString& c : split(dropped))
        columns.removeAll(c);
    return columns;
}

// The purchase side has no add/deduct rows, payment classes, subsidies, salesperson or cost columns.
const char* const kSaleOnlyMaster = "TOTAL_PLUS PAYMENT_CLASSID PAYMENT_CLASSNAME MANAGER_USER TOTAL_GAMT";
const char* const kSaleOnlyLines = "EMPLOYEE_ID SUPP_CORP_IDAC PUT_ID STD_COST STD_PROFIT NOW_QTY FR_YN MS_YN G_PRICE "
                                   "GR_PRICE G_AMT GR_AMT";

DocumentKind makePurchase()
{
    DocumentKind k;
    k.kindCode = QStringLiteral("AC");
    k.name = QStringLiteral("進貨單");
    k.stem = QStringLiteral("PURCHASE");
    k.menuTitle = QStringLiteral("31<進貨單據維護>");
    k.party = PartySide::Supplier;
    k.price = PriceSource::Purchase;
    k.settings = SettingsSide::Purchase;
    k.stock = StockSign::In;
    k.ledger = LedgerRows::Incoming;
    k.makesStoreRows = true;
    k.voucherFields = true;
    k.hasPlusRows = false;
    k.hasPoints = false;
    k.settleTable = QStringLiteral("PAY_SUB");
    k.labelMode = 1;
    k.handheldClass = 1;
    k.makesVoucher = true;
    k.oneVoucher = true;
    k.checksInvoiceNumber = true;
    k.repairCostPrices = true;
    k.importsProject = true;
    k.spreadsheetImport = true;
    k.historyTable = QStringLiteral("PURCHASE_DETAIL");
    k.masterColumns = without(tradeMasterColumns(k.party), kSaleOnlyMaster);
    k.lineColumns = without(tradeLineColumns(k.party), kSaleOnlyLines);
    k.lineGrid = {
        {QStringLiteral("RECNO"), QStringLiteral("序"), 32, true},
        {QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 130, false, true},
        {QStringLiteral("V_NAME"), QStringLiteral("品名"), 200},
        {QStringLiteral("V_QTY"), QStringLiteral("數量"), 60},
        {QStringLiteral("V_UNIT"), QStringLiteral("單位"), 50, true, true},
        {QStringLiteral("MONEY_ID"), QStringLiteral("幣別"), 45, true},
        {QStringLiteral("B_PRICE"), QStringLiteral("單價"), 80},
        {QStringLiteral("U_DIS"), QStringLiteral("折扣%"), 55},
        {QStringLiteral("V_PRICE"), QStringLiteral("金額"), 80, true},
        {QStringLiteral("AMT"), QStringLiteral("小計"), 90, true},
        {QStringLiteral("V_GIVE_QTY"), QStringLiteral("贈品數量"), 65},
        {QStringLiteral("REMARK"), QStringLiteral("備忘錄"), 120, false, true},
        {QStringLiteral("PROD_SCALE"), QStringLiteral("規格"), 120, false, true},
        {QStringLiteral("SALE_PRICE"), QStringLiteral("建議售價"), 75, true},
        {QStringLiteral("PRFS"), QStringLiteral("毛利率%"), 65, true},
        {QStringLiteral("PD_SERNO"), QStringLiteral("產品序號"), 100},
        {QStringLiteral("PH_NO"), QStringLiteral("批號"), 80},
    };
    k.browseColumns = split("MASTERBILLID BILL_DATE SUPP_CORP_ID SUPP_CORP_NAME TOTAL_MONEY TOTAL_SURPLUS SURPLUS "
                            "EMPLOYEE_NAME STOCK_NAME INVOICE_NUM AGREE_YN NOTE");
    return k;
}

// The grid of an allowance: the product and the amount credited on it.
QList<LineColumn> allowanceGrid()
{
    return {
        {QStringLiteral("RECNO"), QStringLiteral("序"), 32, true},
        {QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 130, false, true},
        {QStringLiteral("V_NAME"), QStringLiteral("品名"), 200},
        {QStringLiteral("MONEY_ID"), QStringLiteral("幣別"), 45, true},
        {QStringLiteral("B_PRICE"), QStringLiteral("折讓金額"), 90},
        {QStringLiteral("REMARK"), QStringLiteral("備忘錄"), 160, false, true},
    };
}

void noScalePicker(DocumentKind& k)
{
    for (LineColumn& c : k.lineGrid)
        if (c.field == QLatin1String("PROD_SCALE"))
            c.button = false;
}

DocumentKind makeSaleReturn()
{
    DocumentKind k = makeSale();
    k.kindCode = QStringLiteral("BD");
    k.name = QStringLiteral("銷貨退回單");
    k.stem = QStringLiteral("CUSTSALEBK");
    k.menuTitle = QStringLiteral("37<銷退單據維護>");
    k.stock = StockSign::In;
    k.ledger = LedgerRows::NegatedOutgoing;
    k.returnsValue = true;
    k.paysOnEntry = false;
    k.labelMode = -1;
    k.handheldClass = 5;
    k.checksHandheld = false;
    k.codeInMessages = false;
    k.nameBySetting = false;
    k.checksInvoiceNumber = false;
    k.saveFailureWarning = false;
    k.kitOrders = &openWorkKind();
    k.kitOrderForm = QStringLiteral("TFormOpenWork");
    k.importsProject = true;
    k.historyTable = QStringLiteral("CUSTSALE_DETAIL");
    k.masterColumns = without(k.masterColumns, "MANAGER_USER");
    k.lineColumns = without(k.lineColumns, "PUT_ID");
    // No storage place and no cost column; PROD_SCALE is typed, without its picker.
    k.lineGrid.removeIf(
        [](const LineColumn& c) { return c.field == QLatin1String("PUT_ID") || c.field == QLatin1String("STD_COST"); });
    noScalePicker(k);
    return k;
}

DocumentKind makeSaleAllowance()
{
    DocumentKind k = makeSale();
    k.kindCode = QStringLiteral("BE");
    k.name = QStringLiteral("銷貨折讓單");
    k.stem = QStringLiteral("CUSTSALEDIS");
    k.menuTitle = QStringLiteral("42<銷貨折讓維護>");
    k.secBillHint = deliveryHint();
    k.stock = StockSign::None;
    k.ledger = LedgerRows::None;
    k.clearsLedgerRows = true;
    k.makesStoreRows = false;
    k.hasPlusRows = false;
    k.hasPoints = false;
    k.returnsValue = true;
    k.paysOnEntry = false;
    k.cashTotals = false;
    k.codeInMessages = false;
    k.nameBySetting = false;
    k.checksInvoiceNumber = false;
    k.saveFailureWarning = false;
    k.importsProject = true;
    // Nothing to scan and no goods to label: an allowance credits an amount.
    k.labelMode = -1;
    k.handheldClass = -1;
    k.historyTable.clear();
    k.masterColumns = without(k.masterColumns, "TOTAL_GAMT TOTAL_PLUS MANAGER_USER");
    k.lineColumns =
        without(k.lineColumns, "PUT_ID STD_COST STD_PROFIT NOW_QTY FR_YN MS_YN G_PRICE GR_PRICE G_AMT GR_AMT");
    k.plusColumns.clear();
    k.lineGrid = allowanceGrid();
    return k;
}

DocumentKind makePurchaseReturn()
{
    DocumentKind k = makePurchase();
    k.kindCode = QStringLiteral("AE");
    k.name = QStringLiteral("進貨退出單");
    k.stem = QStringLiteral("PURCHASEBK");
    k.menuTitle = QStringLiteral("33<進退單據維護>");
    k.stock = StockSign::Out;
    k.ledger = LedgerRows::NegatedIncoming;
    k.returnsValue = true;
    k.paysOnEntry = false;
    k.spreadsheetImport = false;
    k.checksInvoiceNumber = false;
    k.repairCostPrices = false;
    k.labelMode = -1;
    k.handheldClass = 5;
    noScalePicker(k);
    return k;
}

DocumentKind makePurchaseAllowance()
{
    DocumentKind k = makePurchase();
    k.kindCode = QStringLiteral("AF");
    k.name = QStringLiteral("進貨折讓單");
    k.stem = QStringLiteral("PURCHASEDIS");
    k.menuTitle = QStringLiteral("34<進貨折讓維護>");
    k.secBillHint = shipmentHint();
    k.price = PriceSource::None;
    k.stock = StockSign::None;
    k.ledger = LedgerRows::ValueOnly;
    k.makesStoreRows = false;
    k.returnsValue = true;
    k.paysOnEntry = false;
    k.spreadsheetImport = false;
    k.valueLines = true;
    k.checksInvoiceNumber = false;
    k.repairCostPrices = false;
    k.importsProject = false;
    k.historyTable.clear();
    k.labelMode = -1;
    k.handheldClass = -1;
    k.lineGrid = allowanceGrid();
    return k;
}

DocumentKind makeOrder()
{
    DocumentKind k;
    k.kindCode = QStringLiteral("BB");
    k.name = QStringLiteral("訂購單");
    k.stem = QStringLiteral("CUSTORDER");
    k.menuTitle = QStringLiteral("41<訂購單據維護>");
    k.party = PartySide::Customer;
    k.price = PriceSource::Sale;
    k.settings = SettingsSide::Sale;
    k.stock = StockSign::None;
    k.ledger = LedgerRows::None;
    k.hasPlusRows = true;
    k.labelMode = 5;
    k.handheldClass = 1;
    k.historyTable = QStringLiteral("CUSTSALE_DETAIL");
    k.masterColumns =
        split("MASTERBILLID BILL_DATE FLAG EMPLOYEE_ID EMPLOYEE_NAME CUST_CORP_ID CUST_CORP_NAME TAX_FLAG PRICE_NO "
              "SOURCE_TYPE SOURCE_ID TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT TOTAL_DISCOUNT TOTAL_DISTAX TOTAL_MONEY "
              "NOW_PAY PAYED_AMT TOTAL_SURPLUS SURPLUS STOCK_ID STOCK_NAME NOTE FR_FLAG FR_NAME FR_ADDRESS FR_PHONE "
              "INVOICE_CLASS INVOICE_DATE INVOICE_NUM BILL_KIND ACC_DATE PROJ_ID DEPART_ID CUST_CORP_IDAC SECBILLID "
              "AGREE_YN AGREE_USER MONEY_ID MONEY_NAME MONEY_RATE TOTAL_PLUS CUSTPAY_ID PAYMENT_CLASSID "
              "PAYMENT_CLASSNAME CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST CLOSED_YN WUID");
    k.lineColumns =
        split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT B_PRICE U_DIS V_PRICE AMT MONEY_ID MONEY_RATE "
              "TAX_FLAG TAX_KIND TAX_AMT NET_PRICE TOT_PRICE TOT_AMT V_GIVE_QTY REMARK PD_SERNO PH_NO PACK_REMARK "
              "PROD_ID PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID SALE_PRICE PACK_QTY QTY "
              "GIVE_QTY U_V_PRICE U_TAX_FLAG U_TAX_KIND U_SAL_TAX U_NET_PRICE U_TOT_PRICE BILL_DATE STOCK_ID FLAG "
              "CUST_CORP_ID ACC_DATE SOURCE_TYPE SOURCE_ID SOURCE_QTY SOURCE_UNIT CHG_DATETIME CHG_USER CHG_HOST "
              "BK_DATE PRFS PUT_ID NOW_QTY FR_YN");
    k.plusColumns = tradePlusColumns();
    k.lineGrid = {
        {QStringLiteral("RECNO"), QStringLiteral("序"), 25, true},
        {QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 130, false, true},
        {QStringLiteral("V_NAME"), QStringLiteral("商品名稱"), 200},
        {QStringLiteral("V_QTY"), QStringLiteral("數量"), 60},
        {QStringLiteral("V_UNIT"), QStringLiteral("單位"), 50, true, true},
        {QStringLiteral("MONEY_ID"), QStringLiteral("幣別"), 49, true},
        {QStringLiteral("B_PRICE"), QStringLiteral("單價"), 80},
        {QStringLiteral("U_DIS"), QStringLiteral("折扣%"), 48},
        {QStringLiteral("V_PRICE"), QStringLiteral("金額"), 80, true},
        {QStringLiteral("AMT"), QStringLiteral("小計"), 90, true},
        {QStringLiteral("V_GIVE_QTY"), QStringLiteral("贈品數量"), 65},
        {QStringLiteral("REMARK"), QStringLiteral("備忘錄"), 200, false, true},
        {QStringLiteral("PROD_SCALE"), QStringLiteral("單品規格"), 150, false, true},
        {QStringLiteral("PUT_ID"), QStringLiteral("儲位"), 80, true},
        {QStringLiteral("SALE_PRICE"), QStringLiteral("建議售價"), 75},
        {QStringLiteral("DISCOUNT_RATE"), QStringLiteral("售價折數%"), 60, true},
        {QStringLiteral("PD_SERNO"), QStringLiteral("產品序號"), 250},
        {QStringLiteral("PH_NO"), QStringLiteral("批號"), 200},
        {QStringLiteral("PRFS"), QStringLiteral("毛利率%"), 65},
    };
    k.browseColumns = split("MASTERBILLID BILL_DATE CUST_CORP_ID CUST_CORP_NAME TOTAL_MONEY EMPLOYEE_NAME "
                            "STOCK_NAME SOURCE_TYPE SOURCE_ID AGREE_YN CLOSED_YN NOTE");
    return k;
}

DocumentKind makeQuote()
{
    DocumentKind k = makeOrder();
    k.kindCode = QStringLiteral("BA");
    k.name = QStringLiteral("報價單");
    k.stem = QStringLiteral("CUSTQUOTE");
    k.menuTitle = QStringLiteral("40<報價單據維護>");
    k.hasPlusRows = false;
    k.labelMode = -1;
    k.historyTable.clear();
    k.masterColumns =
        split("MASTERBILLID BILL_DATE FLAG EMPLOYEE_ID EMPLOYEE_NAME CUST_CORP_ID CUST_CORP_NAME TAX_FLAG PRICE_NO "
              "SOURCE_TYPE SOURCE_ID TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT TOTAL_DISCOUNT TOTAL_DISTAX TOTAL_MONEY "
              "NOW_PAY PAYED_AMT TOTAL_SURPLUS SURPLUS STOCK_ID STOCK_NAME NOTE FR_FLAG FR_NAME FR_ADDRESS FR_PHONE "
              "INVOICE_CLASS INVOICE_DATE INVOICE_NUM BILL_KIND ACC_DATE PROJ_ID DEPART_ID CUST_CORP_IDAC SECBILLID "
              "AGREE_YN AGREE_USER MONEY_ID MONEY_NAME MONEY_RATE INI_DATE END_DATE ACNT_ID PAYMENT_CLASSID "
              "PAYMENT_CLASSNAME CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID");
    k.lineColumns =
        split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT B_PRICE U_DIS V_PRICE AMT MONEY_ID MONEY_RATE "
              "TAX_FLAG TAX_KIND TAX_AMT NET_PRICE TOT_PRICE TOT_AMT V_GIVE_QTY REMARK PD_SERNO PH_NO PACK_REMARK "
              "PROD_ID PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID SALE_PRICE PACK_QTY QTY "
              "GIVE_QTY U_V_PRICE U_TAX_FLAG U_TAX_KIND U_SAL_TAX U_NET_PRICE U_TOT_PRICE BILL_DATE STOCK_ID FLAG "
              "CUST_CORP_ID ACC_DATE SOURCE_TYPE SOURCE_ID SOURCE_QTY SOURCE_UNIT CHG_DATETIME CHG_USER CHG_HOST "
              "BK_DATE PRFS INI_DATE END_DATE NOW_QTY FR_YN STD_PROFIT STD_COST");
    k.plusColumns.clear();
    k.lineGrid.clear();
    for (const LineColumn& c : makeOrder().lineGrid)
        if (c.field != QLatin1String("PUT_ID") && c.field != QLatin1String("PD_SERNO") &&
            c.field != QLatin1String("PH_NO") && c.field != QLatin1String("PRFS"))
            k.lineGrid.append(c);
    // The margin sits before the suggested price on a quotation.
    k.lineGrid.insert(13, {QStringLiteral("PRFS"), QStringLiteral("毛利率%"), 65});
    k.browseColumns = split("MASTERBILLID BILL_DATE CUST_CORP_ID CUST_CORP_NAME TOTAL_MONEY EMPLOYEE_NAME INI_DATE "
                            "END_DATE AGREE_YN NOTE");
    return k;
}

DocumentKind makeLend(const char* code, const QString& name, const char* stem, const QString& menuTitle, bool returns)
{
    DocumentKind k = makeOrder();
    k.kindCode = QLatin1String(code);
    k.name = name;
    k.stem = QLatin1String(stem);
    k.menuTitle = menuTitle;
    k.copyWarnsWhileEditing = false;
    k.hasPlusRows = false;
    k.returnsValue = returns;
    k.costDecimalPrices = true;
    k.labelMode = -1;
    k.handheldClass = -1;
    k.historyTable.clear();
    k.secBillHint = deliveryHint();
    k.voucherFields = true;
    k.masterColumns =
        split("MASTERBILLID BILL_DATE FLAG EMPLOYEE_ID EMPLOYEE_NAME CUST_CORP_ID CUST_CORP_NAME TAX_FLAG PRICE_NO "
              "SOURCE_TYPE SOURCE_ID TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT TOTAL_DISCOUNT TOTAL_DISTAX TOTAL_MONEY "
              "NOW_PAY PAYED_AMT TOTAL_SURPLUS SURPLUS STOCK_ID STOCK_NAME NOTE FR_FLAG FR_NAME FR_ADDRESS FR_PHONE "
              "INVOICE_CLASS INVOICE_DATE INVOICE_NUM BILL_KIND ACC_DATE PROJ_ID DEPART_ID CUST_CORP_IDAC SECBILLID "
              "AGREE_YN AGREE_USER MONEY_ID MONEY_NAME MONEY_RATE CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER "
              "CR_HOST WUID");
    k.lineColumns =
        split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT B_PRICE U_DIS V_PRICE AMT MONEY_ID MONEY_RATE "
              "TAX_FLAG TAX_KIND TAX_AMT NET_PRICE TOT_PRICE TOT_AMT V_GIVE_QTY REMARK PD_SERNO PH_NO PACK_REMARK "
              "PROD_ID PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID SALE_PRICE PACK_QTY QTY "
              "GIVE_QTY U_V_PRICE U_TAX_FLAG U_TAX_KIND U_SAL_TAX U_NET_PRICE U_TOT_PRICE BILL_DATE STOCK_ID FLAG "
              "CUST_CORP_ID EMPLOYEE_ID ACC_DATE SOURCE_TYPE SOURCE_ID SOURCE_QTY SOURCE_UNIT CHG_DATETIME CHG_USER "
              "CHG_HOST BK_DATE PRFS");
    k.plusColumns.clear();
    k.lineGrid.clear();
    for (const LineColumn& c : makeOrder().lineGrid)
        if (c.field != QLatin1String("PUT_ID") && c.field != QLatin1String("SALE_PRICE") &&
            c.field != QLatin1String("DISCOUNT_RATE") && c.field != QLatin1String("PRFS"))
            k.lineGrid.append(c);
    k.browseColumns = split("MASTERBILLID BILL_DATE CUST_CORP_ID CUST_CORP_NAME TOTAL_MONEY EMPLOYEE_NAME "
                            "SOURCE_TYPE SOURCE_ID AGREE_YN SECBILLID NOTE");
    return k;
}

/// A customer-side twin turned to the supplier: its columns name the supplier, lose the sales
/// columns, and its prices are purchase prices on the purchase side's settings.
DocumentKind toSupplier(DocumentKind k, const char* code, const QString& name, const char* stem,
                        const QString& menuTitle)
{
    k.kindCode = QLatin1String(code);
    k.name = name;
    k.stem = QLatin1String(stem);
    k.menuTitle = menuTitle;
    k.party = PartySide::Supplier;
    k.price = PriceSource::Purchase;
    k.settings = SettingsSide::Purchase;
    k.hasPlusRows = false;
    k.plusColumns.clear();
    k.masterColumns =
        without(forParty(k.masterColumns, k.party), "TOTAL_PLUS CUSTPAY_ID PAYMENT_CLASSID PAYMENT_CLASSNAME ACNT_ID");
    k.lineColumns = without(forParty(k.lineColumns, k.party),
                            "EMPLOYEE_ID STD_COST STD_PROFIT T_COST T_PROFIT PUT_ID NOW_QTY FR_YN DISCOUNT_RATE");
    for (QString& c : k.browseColumns)
        if (c.startsWith(QLatin1String("CUST_CORP_")))
            c.replace(0, 4, QStringLiteral("SUPP"));
    return k;
}

/// The supplier side's line grid: cost-side columns, the margin where the kind shows one.
QList<LineColumn> supplierGrid(bool scaleButton, const char* tail)
{
    QList<LineColumn> grid = {
        {QStringLiteral("RECNO"), QStringLiteral("序"), 25, true},
        {QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 130, false, true},
        {QStringLiteral("V_NAME"), QStringLiteral("商品名稱"), 200},
        {QStringLiteral("V_QTY"), QStringLiteral("數量"), 60},
        {QStringLiteral("V_UNIT"), QStringLiteral("單位"), 50, true, true},
        {QStringLiteral("MONEY_ID"), QStringLiteral("幣別"), 49, true},
        {QStringLiteral("B_PRICE"), QStringLiteral("單價"), 80},
        {QStringLiteral("U_DIS"), QStringLiteral("折扣%"), 48},
        {QStringLiteral("V_PRICE"), QStringLiteral("金額"), 80, true},
        {QStringLiteral("AMT"), QStringLiteral("小計"), 90, true},
        {QStringLiteral("V_GIVE_QTY"), QStringLiteral("贈品數量"), 65},
        {QStringLiteral("REMARK"), QStringLiteral("備忘錄"), 200, false, true},
    };
    const LineColumn scale{QStringLiteral("PROD_SCALE"), QStringLiteral("單品規格"), 150, false, scaleButton};
    const QHash<QString, LineColumn> more = {
        {QStringLiteral("PROD_SCALE"), scale},
        {QStringLiteral("SALE_PRICE"), {QStringLiteral("SALE_PRICE"), QStringLiteral("建議售價"), 75, true}},
        {QStringLiteral("PRFS"), {QStringLiteral("PRFS"), QStringLiteral("毛利率%"), 65, true}},
        {QStringLiteral("PD_SERNO"), {QStringLiteral("PD_SERNO"), QStringLiteral("產品序號"), 250}},
        {QStringLiteral("PH_NO"), {QStringLiteral("PH_NO"), QStringLiteral("批號"), 200}},
    };
    for (const QString& field : split(tail))
        grid.append(more.value(field));
    return grid;
}

DocumentKind makePurchaseOrder()
{
    DocumentKind k =
        toSupplier(makeOrder(), "AB", QStringLiteral("採購單"), "PURCHASEORDER", QStringLiteral("32<採購單據維護>"));
    k.labelMode = 0;
    k.handheldClass = 1;
    k.importsProject = true;
    k.historyTable = QStringLiteral("PURCHASE_DETAIL");
    k.lineGrid = supplierGrid(true, "PROD_SCALE SALE_PRICE PRFS PD_SERNO PH_NO");
    return k;
}

DocumentKind makeReturnReady()
{
    DocumentKind k = toSupplier(makeOrder(), "AD", QStringLiteral("進退準備單"), "PURCHASEBKREADY",
                                QStringLiteral("35<進退準備單維護>"));
    k.labelMode = -1;
    k.handheldClass = 5;
    k.redApproval = false;
    k.historyTable = QStringLiteral("PURCHASE_DETAIL");
    k.lineGrid = supplierGrid(false, "PROD_SCALE SALE_PRICE PRFS");
    return k;
}

DocumentKind makeInquiry()
{
    DocumentKind k =
        toSupplier(makeQuote(), "AA", QStringLiteral("詢價單"), "INQUIRY", QStringLiteral("30<詢價單據維護>"));
    k.labelMode = -1;
    k.handheldClass = 1;
    k.offerPrices = false;
    k.redApproval = false;
    k.lineGrid = supplierGrid(false, "PROD_SCALE SALE_PRICE PRFS");
    k.browseColumns = split("MASTERBILLID BILL_DATE SUPP_CORP_ID SUPP_CORP_NAME TOTAL_MONEY EMPLOYEE_NAME INI_DATE "
                            "END_DATE AGREE_YN NOTE");
    return k;
}

DocumentKind makeBorrow(const char* code, const QString& name, const char* stem, const QString& menuTitle, bool returns)
{
    DocumentKind k = toSupplier(makeLend(code, name, stem, menuTitle, returns), code, name, stem, menuTitle);
    k.secBillHint = shipmentHint();
    k.offerPrices = false;
    k.margins = false;
    k.redApproval = false;
    k.lineGrid = supplierGrid(true, returns ? "PD_SERNO PH_NO PROD_SCALE" : "PROD_SCALE PD_SERNO PH_NO");
    return k;
}

DocumentKind makeRepair()
{
    DocumentKind k;
    k.kindCode = QStringLiteral("YA");
    k.name = QStringLiteral("維修單");
    k.stem = QStringLiteral("FIXBILL");
    k.menuTitle = QStringLiteral("132<維修單據>");
    k.party = PartySide::Customer;
    k.price = PriceSource::Sale;
    k.settings = SettingsSide::Sale;
    k.hasPlusRows = false;
    k.taxColumn = QStringLiteral("TAX_FLAG1");
    // The sale made for a repair charges what was agreed on the repair order.
    k.importKeepsPrices = true;
    k.saveFailureWarning = true;
    k.copiedColumns = {QStringLiteral("PROD_ID"), QStringLiteral("ERR_REMARK")};
    k.storeColumns.clear();
    k.masterColumns =
        split("MASTERBILLID BILL_DATE REFIXBILLID EMPLOYEE_ID EMPLOYEE_NAME PROD_ID PROD_NAME PROD_SCALE PD_SERNO "
              "CUST_CORP_ID CUST_CORP_NAME CONT_PEOPLE CONT_PHONE CONT_MOBILE CALL_DATE AGREED_DATE AGREED_TIME "
              "TAKE_ADDRESS TAKE_FLAG BUY_FLAG BUY_DATE ERR_REMARK TAX_FLAG1 TOTAL_NETAMT1 TOTAL_TAXAMT1 "
              "TOTAL_TOTAMT1 PICKUP_DATE PICKUP_TIME FIX_STATE WARRANTY_FLAG SUPP_CORP_ID SUPP_CORP_NAME "
              "REPAIR_DATE REPAIRED_DATE REPAIR_REMARK TAX_FLAG2 TOTAL_NETAMT2 TOTAL_TAXAMT2 TOTAL_TOTAMT2 AGREE_YN "
              "AGREE_USER FLAG FLAG_ID CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID");
    // T_COST and T_PROFIT are working values the save leaves out.
    k.lineColumns =
        split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT B_PRICE U_DIS V_PRICE AMT MONEY_ID MONEY_RATE "
              "TAX_FLAG TAX_KIND TAX_AMT NET_PRICE TOT_PRICE TOT_AMT V_GIVE_QTY REMARK PD_SERNO PH_NO PACK_REMARK "
              "PROD_ID PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID SALE_PRICE PACK_QTY QTY "
              "GIVE_QTY U_V_PRICE U_TAX_FLAG U_TAX_KIND U_SAL_TAX U_NET_PRICE U_TOT_PRICE BILL_DATE STOCK_ID FLAG "
              "FLAG_ID CUST_CORP_ID EMPLOYEE_ID ACC_DATE SOURCE_TYPE SOURCE_ID SOURCE_QTY SOURCE_UNIT CHG_DATETIME "
              "CHG_USER CHG_HOST BK_DATE STD_COST STD_PROFIT PRFS CUST_CORP_IDAC PUT_ID NOW_QTY FR_YN");
    k.lineGrid = {
        {QStringLiteral("RECNO"), QStringLiteral("序"), 25, true},
        {QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 130, false, true},
        {QStringLiteral("V_NAME"), QStringLiteral("商品名稱"), 200},
        {QStringLiteral("V_QTY"), QStringLiteral("數量"), 60},
        {QStringLiteral("V_UNIT"), QStringLiteral("單位"), 50, true, true},
        {QStringLiteral("B_PRICE"), QStringLiteral("單價"), 80},
        {QStringLiteral("U_DIS"), QStringLiteral("折扣%"), 48},
        {QStringLiteral("V_PRICE"), QStringLiteral("金額"), 80, true},
        {QStringLiteral("AMT"), QStringLiteral("小計"), 90, true},
        {QStringLiteral("V_GIVE_QTY"), QStringLiteral("贈品數量"), 65},
        {QStringLiteral("REMARK"), QStringLiteral("備忘錄"), 200, false, true},
        {QStringLiteral("PROD_SCALE"), QStringLiteral("單品規格"), 150, false, true},
        {QStringLiteral("PUT_ID"), QStringLiteral("儲位"), 80, true},
        {QStringLiteral("STD_COST"), QStringLiteral("單位成本"), 75},
        {QStringLiteral("SALE_PRICE"), QStringLiteral("建議售價"), 75},
        {QStringLiteral("DISCOUNT_RATE"), QStringLiteral("折扣率%"), 60, true},
    };
    k.browseColumns = split("MASTERBILLID BILL_DATE CUST_CORP_ID CUST_CORP_NAME PROD_ID PROD_NAME PD_SERNO FIX_STATE "
                            "EMPLOYEE_NAME SUPP_CORP_NAME TOTAL_TOTAMT1 AGREE_YN");
    return k;
}

const char* const kAudit = " CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID";

DocumentKind makeWorkOrder(const char* code, const QString& name, const char* stem, const QString& menuTitle,
                           const char* masterTail)
{
    DocumentKind k;
    k.kindCode = QLatin1String(code);
    k.name = name;
    k.stem = QLatin1String(stem);
    k.menuTitle = menuTitle;
    k.party = PartySide::None;
    k.price = PriceSource::Cost;
    k.settings = SettingsSide::Purchase;
    k.ledger = LedgerRows::Consumed;
    k.makesStoreRows = true;
    k.hasPlusRows = false;
    k.masterColumns = split("MASTERBILLID BILL_DATE EMPLOYEE_ID EMPLOYEE_NAME NOTE S_QTY S_COST S_AMT T_QTY T_COST "
                            "T_AMT DEPART_ID FLAG FLAG_ID AGREE_YN AGREE_USER MONEY_ID MONEY_RATE") +
                      split(masterTail);
    // Both line tables are stored without SUPP_CORP_ID, in the tables' own column order.
    const QStringList consumed =
        split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT PROD_ID PROD_SCALE UNIT_ID "
              "STK_QTY_YN QTY PD_ITEMID REMARK STOCK_ID BILL_DATE MS_YN PACK_QTY PROD_BARCODE "
              "PSALE_PRICE STD_PRICE PUT_ID STD_COST AVG_COST NEAR_COST COST COST_AMT DIV_C NEED_QTY "
              "RU_QTY MITEM MAIN_PROD PR_VALUE PH_NO P_PACK P_PACKQTY MONEY_ID MONEY_RATE FLAG FLAG_ID") +
        split(kAudit);
    const QStringList produced =
        split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT PROD_ID PROD_SCALE QTY UNIT_ID "
              "STK_QTY_YN PD_ITEMID REMARK STOCK_ID BILL_DATE MS_YN PACK_QTY PROD_BARCODE PSALE_PRICE "
              "STD_PRICE PUT_ID FLAG FLAG_ID CACU_COST U_COST BOX_PACKQTY BOX_QTY STD_COST AVG_COST "
              "NEAR_COST T_STD_AMT T_AVG_AMT T_NEAR_AMT MITEM MAIN_PROD PR_VALUE PH_NO P_PACK P_PACKQTY "
              "MONEY_ID MONEY_RATE") +
        split(kAudit);
    k.lineSets = {
        {QStringLiteral("_SRCSUB"), consumed, LedgerRows::Consumed, QStringLiteral("拆解耗用"), QStringLiteral("COST")},
        {QStringLiteral("_TARSUB"), produced, LedgerRows::Produced, QStringLiteral("拆解產出"),
         QStringLiteral("U_COST")}};
    k.browseColumns = split("MASTERBILLID BILL_DATE EMPLOYEE_NAME SOURCE_TYPE SOURCE_ID AGREE_YN NOTE");
    return k;
}

// The stock documents have no party: the clerk, the store(s) and the currency make the header.
DocumentKind makeStockDocument(const char* code, const QString& name, const char* stem, const QString& menuTitle)
{
    DocumentKind k;
    k.kindCode = QLatin1String(code);
    k.name = name;
    k.stem = QLatin1String(stem);
    k.menuTitle = menuTitle;
    k.party = PartySide::None;
    k.price = PriceSource::Cost;
    k.settings = SettingsSide::Purchase;
    k.hasPlusRows = false;
    k.packBarcodes = false;
    // Counting, moving or writing off goods in a store the product has no row in yet must not lose them.
    k.makesStoreRows = true;
    k.lineGrid = {
        {QStringLiteral("RECNO"), QStringLiteral("序"), 25, true},
        {QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 130, false, true},
        {QStringLiteral("V_NAME"), QStringLiteral("商品名稱"), 200},
        {QStringLiteral("V_QTY"), QStringLiteral("數量"), 60},
        {QStringLiteral("V_UNIT"), QStringLiteral("單位"), 50, true},
        {QStringLiteral("MONEY_ID"), QStringLiteral("幣別"), 49, true},
        {QStringLiteral("B_PRICE"), QStringLiteral("單價"), 80},
        {QStringLiteral("U_DIS"), QStringLiteral("折扣%"), 48},
        {QStringLiteral("V_PRICE"), QStringLiteral("金額"), 80, true},
        {QStringLiteral("AMT"), QStringLiteral("小計"), 90, true},
        {QStringLiteral("REMARK"), QStringLiteral("備忘錄"), 200},
    };
    return k;
}

DocumentKind makeAdjust()
{
    DocumentKind k =
        makeStockDocument("EB", QStringLiteral("庫存調整單"), "CHGQTY", QStringLiteral("45<庫存調整維護>"));
    k.stock = StockSign::In;
    k.ledger = LedgerRows::Change;
    k.newestOnly = true;
    k.copies = false;
    k.ledgerWord = QStringLiteral("存貨調整");
    k.ledgerPrice = QStringLiteral("V_PRICE");
    k.amountFields = split("V_QTY V_PRICE");
    k.masterColumns = split("MASTERBILLID BILL_DATE FLAG FLAG_ID EMPLOYEE_ID EMPLOYEE_NAME SOURCE_TYPE SOURCE_ID "
                            "STOCK_ID STOCK_NAME PRICE_NO TOTAL_NETAMT TOTAL_QTY NOTE PROJ_ID DEPART_ID AGREE_YN "
                            "MONEY_ID MONEY_NAME MONEY_RATE") +
                      split(kAudit);
    k.lineColumns =
        split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT V_PRICE AMT PACK_QTY NEW_QTY OLD_QTY "
              "E_QTY REMARK PROD_ID PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID AVG_COST "
              "STD_COST LAST_COST STOCK_ID BILL_DATE FLAG FLAG_ID CHG_DATETIME CHG_USER CHG_HOST WUID "
              "MONEY_ID MONEY_RATE TAX_KIND NET_PRICE PD_SERNO PH_NO PACK_REMARK SALE_PRICE SOURCE_TYPE "
              "SOURCE_ID");
    k.lineGrid = {
        {QStringLiteral("RECNO"), QStringLiteral("序"), 25, true},
        {QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 130, false, true},
        {QStringLiteral("V_NAME"), QStringLiteral("商品名稱"), 200},
        {QStringLiteral("PROD_SCALE"), QStringLiteral("規格"), 100},
        {QStringLiteral("V_UNIT"), QStringLiteral("單位"), 50, true},
        {QStringLiteral("OLD_QTY"), QStringLiteral("帳面數量"), 70, true},
        {QStringLiteral("V_QTY"), QStringLiteral("現有數量"), 70},
        {QStringLiteral("E_QTY"), QStringLiteral("差異數量"), 70, true},
        {QStringLiteral("V_PRICE"), QStringLiteral("成本"), 80},
        {QStringLiteral("AMT"), QStringLiteral("小計"), 90, true},
        {QStringLiteral("REMARK"), QStringLiteral("備忘錄"), 200},
    };
    k.browseColumns =
        split("MASTERBILLID BILL_DATE STOCK_ID STOCK_NAME TOTAL_QTY TOTAL_NETAMT EMPLOYEE_NAME AGREE_YN NOTE");
    return k;
}

DocumentKind makeTransfer()
{
    DocumentKind k =
        makeStockDocument("EC", QStringLiteral("分倉調撥單"), "STOCKMOVE", QStringLiteral("46<分倉調撥維護>"));
    k.storeColumns = split("SRC_STOCK_ID TAR_STOCK_ID");
    k.copiedColumns = split("SRC_STOCK_ID TAR_STOCK_ID");
    k.employeeLabel = QStringLiteral("登錄人員");
    k.masterColumns = split("MASTERBILLID BILL_DATE FLAG FLAG_ID SRC_STOCK_ID SRC_STOCK_NAME TAR_STOCK_ID "
                            "TAR_STOCK_NAME EMPLOYEE_ID EMPLOYEE_NAME SOURCE_TYPE SOURCE_ID TOTAL_QTY TOTAL_AMT NOTE "
                            "PROJ_ID DEPART_ID AGREE_YN MONEY_ID MONEY_NAME MONEY_RATE PRICE_NO") +
                      split(kAudit);
    k.lineColumns = split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT B_PRICE U_DIS V_PRICE AMT TAX_KIND "
                          "TAX_AMT NET_PRICE TOT_PRICE TOT_AMT REMARK PD_SERNO PH_NO PACK_REMARK PROD_ID PROD_BARCODE "
                          "PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID SALE_PRICE PACK_QTY QTY BILL_DATE "
                          "SRC_STOCK_ID TAR_STOCK_ID FLAG FLAG_ID SOURCE_TYPE SOURCE_ID SOURCE_QTY SOURCE_UNIT "
                          "CHG_DATETIME CHG_USER CHG_HOST WUID MONEY_ID MONEY_RATE");
    k.browseColumns = split("MASTERBILLID BILL_DATE SRC_STOCK_ID SRC_STOCK_NAME TAR_STOCK_ID TAR_STOCK_NAME TOTAL_QTY "
                            "TOTAL_AMT EMPLOYEE_NAME AGREE_YN NOTE");
    return k;
}

DocumentKind makeScrap()
{
    DocumentKind k =
        makeStockDocument("ED", QStringLiteral("貨品報廢單"), "STOCKVOID", QStringLiteral("47<貨品報廢維護>"));
    k.stock = StockSign::Out;
    k.ledger = LedgerRows::Scrapped;
    k.copies = false;
    k.ledgerWord = QStringLiteral("報廢");
    k.employeeLabel = QStringLiteral("報廢人員");
    k.ledgerPrice = QStringLiteral("NET_PRICE");
    k.masterColumns = split("MASTERBILLID BILL_DATE FLAG FLAG_ID EMPLOYEE_ID EMPLOYEE_NAME TAX_FLAG PRICE_NO "
                            "SOURCE_TYPE SOURCE_ID TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT TOTAL_DISCOUNT TOTAL_DISTAX "
                            "TOTAL_MONEY NOW_PAY PAYED_AMT TOTAL_SURPLUS SURPLUS STOCK_ID STOCK_NAME NOTE BILL_KIND "
                            "PROJ_ID DEPART_ID SECBILLID AGREE_YN MONEY_ID MONEY_NAME MONEY_RATE") +
                      split(kAudit);
    k.lineColumns = split("MASTERBILLID KEYINTIME TEMPPRODID V_NAME V_QTY V_UNIT B_PRICE U_DIS V_PRICE AMT MONEY_ID "
                          "MONEY_RATE TAX_FLAG TAX_KIND TAX_AMT NET_PRICE TOT_PRICE TOT_AMT V_GIVE_QTY REMARK PD_SERNO "
                          "PH_NO PACK_REMARK PROD_ID PROD_BARCODE PROD_NAME PROD_SCALE UNIT_ID STK_QTY_YN PD_ITEMID "
                          "SALE_PRICE PACK_QTY QTY GIVE_QTY U_V_PRICE U_TAX_FLAG U_TAX_KIND U_SAL_TAX U_NET_PRICE "
                          "U_TOT_PRICE BILL_DATE STOCK_ID FLAG FLAG_ID SOURCE_TYPE SOURCE_ID SOURCE_QTY SOURCE_UNIT "
                          "CHG_DATETIME CHG_USER CHG_HOST PRFS");
    k.browseColumns = split("MASTERBILLID BILL_DATE STOCK_ID STOCK_NAME TOTAL_NETAMT TOTAL_TAXAMT TOTAL_TOTAMT "
                            "EMPLOYEE_NAME AGREE_YN NOTE");
    return k;
}

} // namespace

QStringList BillKind::lineTables() const
{
    if (lineSets.isEmpty())
        return {detailTable()};
    QStringList tables;
    for (const LineTable& t : lineSets)
        tables.append(stem + t.suffix);
    return tables;
}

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

QStringList tradePlusColumns()
{
    return split("MASTERBILLID KEYINTIME PLUS_ITEMID PLUS_ITEMNAME P_M V_PLUS_AMT PLUS_AMT PLUS_REMARK U_RATE "
                 "ACCOUNT_ID ACCOUNT_NAME WUID");
}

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
        {"CHG_DATETIME", "異動時間"},
        {"CHG_USER", "異動人員"},
        {"CHG_HOST", "異動主機"},
        {"CR_DATETIME", "建檔時間"},
        {"CR_USER", "建檔人員"},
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
    QString key = column;
    if (key.startsWith(QLatin1String("CUST_CORP_")) || key.startsWith(QLatin1String("SUPP_CORP_")))
        key.remove(0, 5);
    const auto it = captions.constFind(key);
    if (it == captions.constEnd())
        return column;
    return it->section(QLatin1Char('|'), supplier && it->contains(QLatin1Char('|')) ? 1 : 0, supplier ? 1 : 0);
}

QString DocumentKind::partyIdColumn() const
{
    // Asked at every line: the names are the literals themselves, not put together.
    switch (party) {
    case PartySide::Customer:
        return QStringLiteral("CUST_CORP_ID");
    case PartySide::Supplier:
        return QStringLiteral("SUPP_CORP_ID");
    case PartySide::None:
        break;
    }
    return {};
}

QString DocumentKind::partyNameColumn() const
{
    return partyColumn(party, "NAME");
}

QString DocumentKind::partyAccountColumn() const
{
    return partyColumn(party, "IDAC");
}

QString BillKind::menuItem() const
{
    return menuTitle.section(QLatin1Char('<'), 0, 0);
}

namespace {

// The kinds of TALLYVO_TRADE_KINDS, each made by the function of its name.
namespace made {
DocumentKind sale()
{
    return makeSale();
}
DocumentKind saleReturn()
{
    return makeSaleReturn();
}
DocumentKind saleAllowance()
{
    return makeSaleAllowance();
}
DocumentKind purchase()
{
    return makePurchase();
}
DocumentKind purchaseReturn()
{
    return makePurchaseReturn();
}
DocumentKind purchaseAllowance()
{
    return makePurchaseAllowance();
}
DocumentKind order()
{
    return makeOrder();
}
DocumentKind quote()
{
    return makeQuote();
}
DocumentKind lend()
{
    return makeLend("BH", QStringLiteral("借出單"), "CUSTLEND", QStringLiteral("43<借出單據維護>"), false);
}
DocumentKind lendReturn()
{
    return makeLend("BI", QStringLiteral("借出還入單"), "CUSTLENDBK", QStringLiteral("44<借出還入維護>"), true);
}
DocumentKind inquiry()
{
    return makeInquiry();
}
DocumentKind purchaseOrder()
{
    return makePurchaseOrder();
}
DocumentKind returnReady()
{
    return makeReturnReady();
}
DocumentKind borrow()
{
    return makeBorrow("AL", QStringLiteral("借入單"), "SUPPBROW", QStringLiteral("38<借入單據維護>"), false);
}
DocumentKind borrowReturn()
{
    return makeBorrow("AM", QStringLiteral("借入還出單"), "SUPPBROWBK", QStringLiteral("39<借入還出維護>"), true);
}
DocumentKind repair()
{
    return makeRepair();
}
DocumentKind asmWork()
{
    return makeWorkOrder("AJ", QStringLiteral("組合加工"), "ASMPROD", QStringLiteral("131<組合加工>"),
                         "CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID SOURCE_TYPE SOURCE_ID");
}
DocumentKind openWork()
{
    return makeWorkOrder("AI", QStringLiteral("拆解加工"), "OPENPROD", QStringLiteral("130<拆解加工>"),
                         "SOURCE_TYPE SOURCE_ID CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID");
}
DocumentKind adjust()
{
    return makeAdjust();
}
DocumentKind transfer()
{
    return makeTransfer();
}
DocumentKind scrap()
{
    return makeScrap();
}
} // namespace made

QList<const BillKind*>& registeredBills()
{
    static QList<const BillKind*> kinds = [] {
        QList<const BillKind*> all;
        for (const DocumentKind* k : documentKinds())
            all.append(k);
        return all;
    }();
    return kinds;
}

QString normalTable(const QString& table)
{
    return table.trimmed().toUpper();
}

} // namespace

#define TALLYVO_DEFINE_KIND(name)                                                                                      \
    const DocumentKind& name##Kind()                                                                                   \
    {                                                                                                                  \
        static const DocumentKind kind = made::name();                                                                 \
        return kind;                                                                                                   \
    }
TALLYVO_TRADE_KINDS(TALLYVO_DEFINE_KIND)
#undef TALLYVO_DEFINE_KIND

const QList<const DocumentKind*>& documentKinds()
{
#define TALLYVO_LIST_KIND(name) &name##Kind(),
    static const QList<const DocumentKind*> kinds = {TALLYVO_TRADE_KINDS(TALLYVO_LIST_KIND)};
#undef TALLYVO_LIST_KIND
    return kinds;
}

const QList<const BillKind*>& billKinds()
{
    return registeredBills();
}

void registerBillKind(const BillKind& kind)
{
    if (billKindByCode(kind.kindCode))
        throw platform::Error(QStringLiteral("Kind %1 is registered twice").arg(kind.kindCode));
    registeredBills().append(&kind);
}

const DocumentKind* kindByCode(const QString& kindCode)
{
    for (const DocumentKind* k : documentKinds())
        if (k->kindCode == kindCode)
            return k;
    return nullptr;
}

const BillKind* billKindByCode(const QString& kindCode)
{
    for (const BillKind* k : billKinds())
        if (k->kindCode == kindCode)
            return k;
    return nullptr;
}

const BillKind* kindByTable(const QString& table)
{
    const QString t = normalTable(table);
    for (const BillKind* k : billKinds())
        if (t == k->masterTable() || t == k->counterTable() || k->lineTables().contains(t))
            return k;
    return nullptr;
}

const DocumentKind* tradeKindOf(const BillKind& kind)
{
    for (const DocumentKind* k : documentKinds())
        if (static_cast<const BillKind*>(k) == &kind)
            return k;
    return nullptr;
}

bool knownDocumentTable(const QString& table)
{
    const QString t = normalTable(table);
    for (const DocumentKind* k : documentKinds())
        if (t == k->masterTable() || t == k->detailTable())
            return true;
    // Kinds the schema ships whose forms are not built yet: imports may read them already.
    static const QStringList unbuilt = split("PURCHASECOST PAY REC CUSTWORKQUOTE");
    for (const QString& stem : unbuilt)
        if (t == stem + QLatin1String("_MASTER") || t == stem + QLatin1String("_DETAIL"))
            return true;
    return false;
}

TradeTraits TradeTraits::none()
{
    TradeTraits t;
    t.party = PartySide::None;
    t.price = PriceSource::None;
    t.hasPlusRows = false;
    t.storeColumns.clear();
    t.amountFields.clear();
    t.copies = false;
    t.packBarcodes = false;
    return t;
}

} // namespace document

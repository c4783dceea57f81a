/*
 * Describes the printable forms as PrintLayout values and turns such a value into a page template
 * and into the data that fills it. The layouts are built once, on first use, and looked up by form
 * name. layoutTemplate and readPrintData walk the same header, column and total lists, so a field
 * added to a layout reaches both the page and the packet. The header packet holds one row with the
 * firm, the document head and the totals; the other packet holds the lines. costFigures gives
 * field names in the form readPrintData takes for its masked fields.
 */
#include "tools/PrintLayouts.h"

#include "core/ListColumns.h"
#include "core/Settings.h"
#include "core/document/DocumentKind.h"
#include "platform/Errors.h"
#include "platform/db/Query.h"

namespace tools {

namespace {

using document::DocumentKind;

// A format does more than shape the digits: a column that has one is treated as a number, so its
// caption and cells align right and readPrintData types it as Float. A column with an empty format
// is read as trimmed text and aligns left.
const QString kQty = QStringLiteral("#,##0.##");
const QString kMoney = QStringLiteral("#,##0.##");

// Firm lines at the top of every page set, from the program's basic settings.
const char* const kFirmFields[] = {"CORP_TITLE", "CORP_ADDR", "CORP_TEL", "CORP_IDNO"};

// The widths are in millimetres and add up to 190, the full kWidth; widening one column means
// narrowing another. LINE_NO is not read from the table: readPrintData counts it.
QList<PrintColumn> tradeColumns()
{
    return {{QStringLiteral("LINE_NO"), QStringLiteral("序"), 8, {}},
            {QStringLiteral("TEMPPRODID"), QStringLiteral("品號"), 28, {}},
            {QStringLiteral("V_NAME"), QStringLiteral("品名規格"), 66, {}},
            {QStringLiteral("V_QTY"), QStringLiteral("數量"), 16, kQty},
            {QStringLiteral("V_UNIT"), QStringLiteral("單位"), 12, {}},
            {QStringLiteral("B_PRICE"), QStringLiteral("單價"), 20, kMoney},
            {QStringLiteral("U_DIS"), QStringLiteral("折扣%"), 14, kQty},
            {QStringLiteral("AMT"), QStringLiteral("金額"), 26, kMoney}};
}

// The suffix goes on each field name, so "1" turns TOTAL_TAXAMT into TOTAL_TAXAMT1; the captions
// stay the same.
QList<Labelled> taxTotals(const QString& suffix = {})
{
    return {{QStringLiteral("未稅合計"), QStringLiteral("TOTAL_NETAMT") + suffix},
            {QStringLiteral("營業稅"), QStringLiteral("TOTAL_TAXAMT") + suffix},
            {QStringLiteral("總計"), QStringLiteral("TOTAL_TOTAMT") + suffix}};
}

/// A document bought or sold: the party, its lines with prices, totals with tax.
PrintLayout trade(const char* form, const DocumentKind& kind, const QString& title, const QStringList& signatures)
{
    // The party side picks the captions, while the kind supplies the matching name and id columns,
    // so one function serves sales and purchases.
    const bool customer = kind.party == document::PartySide::Customer;
    const QString party = customer ? QStringLiteral("客戶") : QStringLiteral("廠商");
    PrintLayout l;
    l.form = QLatin1String(form);
    l.title = title;
    l.table = kind.masterTable();
    // One line table with an empty caption. The caption is what a SECTION column would show, and
    // these layouts have none.
    l.lineTables = {{{}, kind.detailTable()}};
    l.key = QStringLiteral("MASTERBILLID");
    // The page places these two to a row, left then right, so their order here decides the
    // position: the party name stands top left with the document number beside it.
    l.header = {{party + QStringLiteral("名稱"), kind.partyNameColumn()},
                {QStringLiteral("單據號碼"), QStringLiteral("MASTERBILLID")},
                {party + QStringLiteral("代號"), kind.partyIdColumn()},
                {QStringLiteral("單據日期"), QStringLiteral("BILL_DATE")},
                {customer ? QStringLiteral("業務人員") : QStringLiteral("採購人員"), QStringLiteral("EMPLOYEE_NAME")},
                {QStringLiteral("倉庫"), QStringLiteral("STOCK_NAME")},
                {QStringLiteral("備註"), QStringLiteral("NOTE")}};
    l.columns = tradeColumns();
    l.totals = taxTotals();
    l.signatures = signatures;
    return l;
}

/// A document that only moves goods between or out of stores: quantities and their cost.
PrintLayout stock(const char* form, const DocumentKind& kind, const QList<Labelled>& stores,
                  const QList<PrintColumn>& columns, const QList<Labelled>& totals)
{
    PrintLayout l;
    l.form = QLatin1String(form);
    l.title = kind.name;
    l.table = kind.masterTable();
    l.lineTables = {{{}, kind.detailTable()}};
    l.key = QStringLiteral("MASTERBILLID");
    l.header = {{QStringLiteral("單據號碼"), QStringLiteral("MASTERBILLID")},
                {QStringLiteral("單據日期"), QStringLiteral("BILL_DATE")}};
    // The stores go in the middle, so a transfer with two of them has six entries in three full
    // rows, and a document with one store has five, leaving the last cell on the right empty.
    l.header += stores;
    l.header += {{QStringLiteral("經辦人員"), QStringLiteral("EMPLOYEE_NAME")},
                 {QStringLiteral("備註"), QStringLiteral("NOTE")}};
    l.columns = columns;
    l.totals = totals;
    l.signatures = {QStringLiteral("核准"), QStringLiteral("倉管"), QStringLiteral("經辦")};
    return l;
}

PrintLayout workOrder(const char* form, const DocumentKind& kind)
{
    PrintLayout l;
    l.form = QLatin1String(form);
    l.title = kind.name;
    l.table = kind.masterTable();
    // Each line set becomes its own table, named from the stem and the suffix. The suffix
    // "_SRCSUB" marks the consumed goods; any other suffix is captioned as output. readPrintData
    // reads the sets in this order and prints the caption in the SECTION column.
    for (const document::LineTable& set : kind.lineSets)
        l.lineTables.append({set.suffix == QLatin1String("_SRCSUB") ? QStringLiteral("耗用") : QStringLiteral("產出"),
                             kind.stem + set.suffix});
    l.key = QStringLiteral("MASTERBILLID");
    l.header = {{QStringLiteral("單據號碼"), QStringLiteral("MASTERBILLID")},
                {QStringLiteral("單據日期"), QStringLiteral("BILL_DATE")},
                {QStringLiteral("經辦人員"), QStringLiteral("EMPLOYEE_NAME")},
                {QStringLiteral("備註"), QStringLiteral("NOTE")}};
    // SECTION has no column in the line tables' role here: its value is the caption of the set the
    // line came from. The store is shown on each line, not in the header.
    l.columns = {{QStringLiteral("LINE_NO"), QStringLiteral("序"), 8, {}},
                 {QStringLiteral("SECTION"), QStringLiteral("類別"), 14, {}},
                 {QStringLiteral("TEMPPRODID"), QStringLiteral("品號"), 30, {}},
                 {QStringLiteral("V_NAME"), QStringLiteral("品名規格"), 74, {}},
                 {QStringLiteral("STOCK_ID"), QStringLiteral("倉庫"), 18, {}},
                 {QStringLiteral("V_QTY"), QStringLiteral("數量"), 20, kQty},
                 {QStringLiteral("V_UNIT"), QStringLiteral("單位"), 14, {}},
                 {QStringLiteral("REMARK"), QStringLiteral("備註"), 12, {}}};
    l.totals = {{QStringLiteral("耗用數量"), QStringLiteral("S_QTY")},
                {QStringLiteral("耗用金額"), QStringLiteral("S_AMT")},
                {QStringLiteral("產出數量"), QStringLiteral("T_QTY")},
                {QStringLiteral("產出金額"), QStringLiteral("T_AMT")}};
    l.signatures = {QStringLiteral("核准"), QStringLiteral("生管"), QStringLiteral("倉管"), QStringLiteral("經辦")};
    return l;
}

// Header, line tables, totals and signatures stay empty, so the page goes from the title straight
// to the captions. The key is the column the rows are sorted by.
PrintLayout masterList(const char* form, const QString& title, const char* table, const char* key,
                       const QList<PrintColumn>& columns)
{
    PrintLayout l;
    l.form = QLatin1String(form);
    l.title = title;
    l.table = QLatin1String(table);
    l.key = QLatin1String(key);
    l.columns = columns;
    return l;
}

QList<PrintLayout> makeLayouts()
{
    using namespace document;
    // Each name becomes one signature box across the page width: five names give boxes of 38 mm,
    // three give about 63 mm. The order here is the order from left to right.
    const QStringList sold = {QStringLiteral("核准"), QStringLiteral("會計"), QStringLiteral("倉管"),
                              QStringLiteral("業務"), QStringLiteral("客戶簽收")};
    const QStringList offered = {QStringLiteral("核准"), QStringLiteral("業務"), QStringLiteral("客戶回簽")};
    const QStringList bought = {QStringLiteral("核准"), QStringLiteral("會計"), QStringLiteral("倉管"),
                                QStringLiteral("採購"), QStringLiteral("廠商簽章")};
    // The first argument is the form name that layoutForForm searches for, so it must match the
    // name the caller asks with, apart from letter case.
    QList<PrintLayout> all = {
        trade("FormCustSale", saleKind(), QStringLiteral("銷貨單"), sold),
        trade("FormCustSalebk", saleReturnKind(), QStringLiteral("銷貨退回單"), sold),
        trade("FormCustSaleDis", saleAllowanceKind(), QStringLiteral("銷貨折讓單"), sold),
        trade("FormCustOrder", orderKind(), QStringLiteral("客戶訂購單"), offered),
        trade("FormCustQuote", quoteKind(), QStringLiteral("報價單"), offered),
        trade("FormCustLend", lendKind(), QStringLiteral("借出單"), sold),
        trade("FormCustLendbk", lendReturnKind(), QStringLiteral("借出還回單"), sold),
        trade("FormPurchase", purchaseKind(), QStringLiteral("進貨單"), bought),
        trade("FormPurchasebk", purchaseReturnKind(), QStringLiteral("進貨退出單"), bought),
        trade("FormPurchasedis", purchaseAllowanceKind(), QStringLiteral("進貨折讓單"), bought),
        trade("FormPurchaseOrder", purchaseOrderKind(), QStringLiteral("採購單"), bought),
        trade("FormPurchasebkReady", returnReadyKind(), QStringLiteral("退貨準備單"), bought),
        trade("FormInQuiry", inquiryKind(), QStringLiteral("詢價單"), bought),
        trade("FormSuppBrow", borrowKind(), QStringLiteral("借入單"), bought),
        trade("FormSuppBrowbk", borrowReturnKind(), QStringLiteral("借入還出單"), bought),
    };
    // A repair order is made out to the customer for the job; its own totals carry a suffix.
    PrintLayout repair = trade("FormFixBill", repairKind(), QStringLiteral("維修單"), offered);
    // Replaces the header trade() built, party and store included; its columns and signatures are
    // kept. Eight entries fill four rows of two.
    repair.header = {{QStringLiteral("客戶名稱"), QStringLiteral("CUST_CORP_NAME")},
                     {QStringLiteral("單據號碼"), QStringLiteral("MASTERBILLID")},
                     {QStringLiteral("聯絡人"), QStringLiteral("CONT_PEOPLE")},
                     {QStringLiteral("單據日期"), QStringLiteral("BILL_DATE")},
                     {QStringLiteral("聯絡電話"), QStringLiteral("CONT_PHONE")},
                     {QStringLiteral("維修品名"), QStringLiteral("PROD_NAME")},
                     {QStringLiteral("機號"), QStringLiteral("PD_SERNO")},
                     {QStringLiteral("故障說明"), QStringLiteral("ERR_REMARK")}};
    repair.totals = taxTotals(QStringLiteral("1"));
    all.append(repair);

    // Shared by the transfer and scrap layouts; the widths add up to 190.
    const QList<PrintColumn> movedColumns = {{QStringLiteral("LINE_NO"), QStringLiteral("序"), 8, {}},
                                             {QStringLiteral("TEMPPRODID"), QStringLiteral("品號"), 30, {}},
                                             {QStringLiteral("V_NAME"), QStringLiteral("品名規格"), 72, {}},
                                             {QStringLiteral("V_QTY"), QStringLiteral("數量"), 20, kQty},
                                             {QStringLiteral("V_UNIT"), QStringLiteral("單位"), 14, {}},
                                             {QStringLiteral("V_PRICE"), QStringLiteral("成本"), 20, kMoney},
                                             {QStringLiteral("AMT"), QStringLiteral("金額"), 26, kMoney}};
    // An adjustment needs the book, counted and difference quantities side by side, so it has
    // narrower columns of its own, again 190 in all.
    all.append(stock("FormStockChg", adjustKind(), {{QStringLiteral("倉庫"), QStringLiteral("STOCK_NAME")}},
                     {{QStringLiteral("LINE_NO"), QStringLiteral("序"), 8, {}},
                      {QStringLiteral("TEMPPRODID"), QStringLiteral("品號"), 28, {}},
                      {QStringLiteral("V_NAME"), QStringLiteral("品名規格"), 54, {}},
                      {QStringLiteral("V_UNIT"), QStringLiteral("單位"), 12, {}},
                      {QStringLiteral("OLD_QTY"), QStringLiteral("帳面數量"), 18, kQty},
                      {QStringLiteral("V_QTY"), QStringLiteral("現有數量"), 18, kQty},
                      {QStringLiteral("E_QTY"), QStringLiteral("差異數量"), 18, kQty},
                      {QStringLiteral("V_PRICE"), QStringLiteral("成本"), 16, kMoney},
                      {QStringLiteral("AMT"), QStringLiteral("金額"), 18, kMoney}},
                     {{QStringLiteral("數量合計"), QStringLiteral("TOTAL_QTY")},
                      {QStringLiteral("金額合計"), QStringLiteral("TOTAL_NETAMT")}}));
    all.append(stock("FormStockMove", transferKind(),
                     {{QStringLiteral("調出倉庫"), QStringLiteral("SRC_STOCK_NAME")},
                      {QStringLiteral("調入倉庫"), QStringLiteral("TAR_STOCK_NAME")}},
                     movedColumns,
                     {{QStringLiteral("數量合計"), QStringLiteral("TOTAL_QTY")},
                      {QStringLiteral("金額合計"), QStringLiteral("TOTAL_AMT")}}));
    // Scrapping shares the columns of a transfer but closes with the tax totals of a trade
    // document.
    all.append(stock("FormStockVoid", scrapKind(), {{QStringLiteral("倉庫"), QStringLiteral("STOCK_NAME")}},
                     movedColumns, taxTotals()));
    all.append(workOrder("FormAsmWork", asmWorkKind()));
    all.append(workOrder("FormOpenWork", openWorkKind()));

    const QList<PrintColumn> parties = {{QStringLiteral("CORP_ID"), QStringLiteral("代號"), 24, {}},
                                        {QStringLiteral("CORP_NAME"), QStringLiteral("名稱"), 50, {}},
                                        {QStringLiteral("BUSINESS_NUM"), QStringLiteral("統一編號"), 20, {}},
                                        {QStringLiteral("CONT_PEOPLE"), QStringLiteral("聯絡人"), 20, {}},
                                        {QStringLiteral("CORP_TEL"), QStringLiteral("電話"), 26, {}},
                                        {QStringLiteral("CORP_ADDRESS"), QStringLiteral("地址"), 50, {}}};
    all.append(masterList("FormCustomer", QStringLiteral("客戶資料表"), "CUSTOMER", "CORP_ID", parties));
    all.append(masterList("FormSupplier", QStringLiteral("廠商資料表"), "SUPPLIER", "CORP_ID", parties));
    all.append(masterList("FormProduct", QStringLiteral("商品資料表"), "PRODUCT", "PROD_ID",
                          {{QStringLiteral("PROD_ID"), QStringLiteral("商品編號"), 28, {}},
                           {QStringLiteral("PROD_BARCODE"), QStringLiteral("條碼"), 30, {}},
                           {QStringLiteral("PROD_NAME"), QStringLiteral("商品名稱"), 60, {}},
                           {QStringLiteral("PROD_SCALE"), QStringLiteral("規格"), 30, {}},
                           {QStringLiteral("UNIT_ID"), QStringLiteral("單位"), 14, {}},
                           {QStringLiteral("SALE_PRICE"), QStringLiteral("售價"), 28, kMoney}}));
    // The code lists: code and name, and what else a list of them is read for.
    struct CodeList {
        const char* form;
        const char* title;
        const char* table;
        QList<PrintColumn> columns;
    };
    // Field names are plain ASCII, but the captions hold Chinese text and must go through
    // fromUtf8; read as Latin-1 they would come out garbled.
    auto codeName = [](const char* code, const char* name, const char* codeCaption, const char* nameCaption) {
        return QList<PrintColumn>{{QLatin1String(code), QString::fromUtf8(codeCaption), 40, {}},
                                  {QLatin1String(name), QString::fromUtf8(nameCaption), 80, {}}};
    };
    // The code column comes first in each entry because the loop below sorts by it. Code and name
    // take 120 mm, and an extra column of 30 brings the table to 150, within the 190 mm of the
    // page.
    const CodeList codeLists[] = {
        {"FormCustClass", "客戶類別表", "CUST_CLASS", codeName("CLASS_ID", "CLASS_NAME", "類別代號", "類別名稱")},
        {"FormSuppClass", "廠商類別表", "SUPP_CLASS", codeName("CLASS_ID", "CLASS_NAME", "類別代號", "類別名稱")},
        {"FormDepart", "部門資料表", "CORP_DEPART", codeName("DEPART_ID", "DEPART_NAME", "部門代號", "部門名稱")},
        {"FormProdUnit", "單位資料表", "PROD_UNIT", codeName("UNIT_ID", "UNIT_NAME", "單位", "單位說明")},
        {"FormStockItem", "分倉資料表", "STOCK_ITEM", codeName("STOCK_ID", "STOCK_NAME", "分倉代號", "分倉名稱")},
        {"FormMoneyItem", "幣別資料表", "MONEY_ITEM",
         codeName("MONEY_ID", "MONEY_NAME", "幣別代號", "幣別名稱") +
             QList<PrintColumn>{
                 {QStringLiteral("MONEY_RATE"), QStringLiteral("幣別匯率"), 30, QStringLiteral("#,##0.000")}}},
        {"FormProdItem", "商品類別表", "PROD_ITEM",
         codeName("PD_ITEMID", "PD_ITEMNAME", "類別代號", "類別名稱") +
             QList<PrintColumn>{{QStringLiteral("PD_GRPID"), QStringLiteral("上層分類"), 30, {}}}},
    };
    // The temporary byte array behind constData() lives until the end of the whole expression, and
    // masterList copies the text into a QString before then. Keeping that pointer in a variable of
    // its own would leave it dangling.
    for (const CodeList& c : codeLists)
        all.append(masterList(c.form, QString::fromUtf8(c.title), c.table,
                              c.columns.first().field.toLatin1().constData(), c.columns));
    return all;
}

// ---- template

constexpr double kWidth = 190; // A4 less 10 mm each side
constexpr double kRow = 6;

vellumry::Item text(const QRectF& r, const QString& s, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    vellumry::Item it;
    it.kind = vellumry::Item::Text;
    it.rect = r;
    it.text = s;
    it.align = align;
    return it;
}

// Alignment follows the format: formatted values go right, plain ones left. A caller that wants
// something else sets align on the item afterwards, as the firm title does.
vellumry::Item field(const QRectF& r, const QString& name, const QString& format = {}, const QString& pipeline = {})
{
    vellumry::Item it;
    it.kind = vellumry::Item::Field;
    it.rect = r;
    it.field = name;
    it.format = format;
    it.pipeline = pipeline;
    it.align = (format.isEmpty() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
    return it;
}

vellumry::Item shape(vellumry::Item::Kind kind, const QRectF& r, double pen = 0.2)
{
    vellumry::Item it;
    it.kind = kind;
    it.rect = r;
    it.penWidth = pen;
    return it;
}

// Takes the item by value and returns the changed copy, so it can wrap a new item in place; called
// on one already in a band, its result has to be assigned back.
vellumry::Item sized(vellumry::Item it, double points, bool bold)
{
    it.hasFont = true;
    it.font = {QStringLiteral("新細明體"), points, bold};
    return it;
}

} // namespace

const QList<PrintLayout>& printLayouts()
{
    // Built on the first call and kept for the life of the program, so the pointers layoutForForm
    // returns stay valid. Being const, the list cannot be changed through them.
    static const QList<PrintLayout> layouts = makeLayouts();
    return layouts;
}

const PrintLayout* layoutForForm(const QString& form)
{
    // Letter case is ignored. A form without a layout gives null, which the caller has to check
    // for.
    for (const PrintLayout& l : printLayouts())
        if (l.form.compare(form, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

// Builds the bands from top to bottom. Inside a band, y is a running cursor in millimetres: each
// block is placed at y and then moves it down, and the band's height is taken from it at the end.
// A block added without moving y would overlap the next one.
vellumry::Template layoutTemplate(const PrintLayout& layout)
{
    using vellumry::Band;
    using vellumry::Item;
    vellumry::Template t;
    t.name = layout.title;
    t.font = {QStringLiteral("新細明體"), 10};
    // Firm, head and total fields name this pipeline, because readPrintData defines them in the
    // header packet. The line cells below name none.
    const QString head = QStringLiteral("DBPipeline2");

    // Firm, title and the header box: on every page, so each sheet of a long document stands alone.
    Band top;
    top.kind = Band::PageHeader;
    double y = 0;
    top.items.push_back(sized(field({0, y, kWidth, 9}, QStringLiteral("CORP_TITLE"), {}, head), 16, true));
    top.items.back().align = Qt::AlignCenter;
    y += 9;
    top.items.push_back(
        text({0, y, kWidth, 5},
             QStringLiteral("{DBPipeline2.CORP_ADDR}　電話：{DBPipeline2.CORP_TEL}　統一編號：{DBPipeline2.CORP_IDNO}"),
             Qt::AlignCenter));
    top.items.back() = sized(top.items.back(), 9, false);
    y += 6;
    top.items.push_back(sized(text({0, y, kWidth, 10}, layout.title, Qt::AlignCenter), 18, true));
    top.items.push_back(sized(text({kWidth - 50, y + 3, 50, 6}, QStringLiteral("第 {page} 頁，共 {pages} 頁"),
                                   Qt::AlignRight | Qt::AlignVCenter),
                              9, false));
    y += 12;
    if (!layout.header.isEmpty()) {
        // Two entries share a row, and an odd count is rounded up: seven entries give four rows
        // and a box of 4 * 6 + 2 = 26 mm.
        const int rows = int((layout.header.size() + 1) / 2);
        top.items.push_back(shape(Item::Box, {0, y, kWidth, rows * kRow + 2}, 0.3));
        for (int i = 0; i < layout.header.size(); ++i) {
            // Even entries go left and odd ones right. Entry 3 stands at x = 95 + 2 = 97 on the
            // second row, its caption taking 22 mm and its value the next 69.
            const double x = (i % 2) * (kWidth / 2) + 2;
            const int line = i / 2;
            const double ry = y + 1 + line * kRow;
            top.items.push_back(text({x, ry, 22, kRow}, layout.header[i].caption + QStringLiteral("：")));
            top.items.push_back(field({x + 22, ry, kWidth / 2 - 26, kRow}, layout.header[i].field, {}, head));
            top.items.back().align = Qt::AlignLeft | Qt::AlignVCenter;
        }
        y += rows * kRow + 4;
    }
    // Column captions, ruled above and below.
    double x = 0;
    top.items.push_back(shape(Item::Line, {0, y, kWidth, 0}, 0.4));
    // Captions and the detail cells further down use the same x steps and the same half millimetre
    // inset, so they line up. Change both loops together.
    for (const PrintColumn& c : layout.columns) {
        top.items.push_back(text({x + 0.5, y, c.width - 1, kRow}, c.caption,
                                 (c.format.isEmpty() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter));
        x += c.width;
    }
    top.items.push_back(shape(Item::Line, {0, y + kRow, kWidth, 0}, 0.4));
    // Covers everything placed so far. Seven header entries bring y to 55, so the band is 62 mm
    // high; a list without a header stops at 34.
    top.height = y + kRow + 1;
    t.bands.push_back(top);

    Band lines;
    lines.kind = Band::Detail;
    lines.height = kRow;
    // x still stands at the right edge after the captions, so it starts again at 0 for the cells.
    x = 0;
    for (const PrintColumn& c : layout.columns) {
        lines.items.push_back(field({x + 0.5, 0, c.width - 1, kRow}, c.field, c.format));
        x += c.width;
    }
    t.bands.push_back(lines);

    Band summary;
    summary.kind = Band::Summary;
    y = 0;
    summary.items.push_back(shape(Item::Line, {0, 0, kWidth, 0}, 0.4));
    // A list closes with its number of rows, a document with its totals; either branch leaves y
    // where the signature boxes may start.
    if (layout.isList()) {
        summary.items.push_back(text({0, 1, 6, kRow}, QStringLiteral("共")));
        vellumry::Item count;
        count.kind = Item::Count;
        count.rect = {5, 1, 14, kRow};
        count.align = Qt::AlignCenter;
        summary.items.push_back(count);
        summary.items.push_back(text({19, 1, 10, kRow}, QStringLiteral("筆")));
        y = kRow + 2;
    } else {
        y = 1;
        // Totals stack at the right edge, caption then amount in 40 mm each. Three of them bring y
        // from 1 to 19, and the gap after them to 22.
        for (const Labelled& total : layout.totals) {
            summary.items.push_back(text({kWidth - 80, y, 40, kRow}, total.caption + QStringLiteral("："),
                                         Qt::AlignRight | Qt::AlignVCenter));
            summary.items.push_back(sized(field({kWidth - 40, y, 40, kRow}, total.field, kMoney, head), 10, true));
            y += kRow;
        }
        y += 3;
    }
    if (!layout.signatures.isEmpty()) {
        // The boxes share the full width equally. The check above also keeps this from dividing by
        // zero when a layout has no signatures.
        const double w = kWidth / double(layout.signatures.size());
        for (int i = 0; i < layout.signatures.size(); ++i) {
            summary.items.push_back(shape(Item::Box, {i * w, y, w, 22}, 0.3));
            summary.items.push_back(text({i * w, y, w, kRow}, layout.signatures[i], Qt::AlignCenter));
            // Rules off the name from the space below it: 6 mm for the name and 16 mm to sign in.
            summary.items.push_back(shape(Item::Line, {i * w, y + kRow, w, 0}));
        }
        y += 22;
    }
    // With three totals and signatures, y is 44 and the band 45 mm high; a list has neither and
    // ends at 9.
    summary.height = y + 1;
    t.bands.push_back(summary);

    Band foot;
    foot.kind = Band::PageFooter;
    foot.height = 6;
    foot.items.push_back(sized(
        text({0, 0, kWidth, 5}, QStringLiteral("列印時間：{datetime}"), Qt::AlignRight | Qt::AlignVCenter), 8, false));
    t.bands.push_back(foot);
    return t;
}

// ---- data

namespace {

bool numeric(const QVariant& v)
{
    const int type = v.metaType().id();
    return type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int;
}

/// Fields in order, typed by the layout: numbers where it formats numbers.
void defineFields(data::DataPacket& packet, const QStringList& names, const QStringList& numbers)
{
    // The order of the names fixes the order of the values in each row, so the lists built in
    // readPrintData must follow it.
    for (const QString& name : names) {
        data::FieldDef def;
        def.name = name;
        def.kind = numbers.contains(name) ? data::FieldKind::Float : data::FieldKind::WideString;
        def.size = 200;
        packet.addField(def);
    }
}

QVariant valueOf(db::Query& q, const QString& name, bool number)
{
    // A column the table lacks and a null value both come back as an empty QVariant, so a layout
    // may name a field that prints blank instead of failing.
    const int i = q.indexOf(name);
    if (i < 0 || q.isNull(i))
        return {};
    const QVariant v = q.value(i);
    // Values already held as double or integer are converted directly; other types go through the
    // query's own float reading.
    if (number)
        return numeric(v) ? QVariant(v.toDouble()) : QVariant(q.asFloat(i));
    return q.asString(i).trimmed();
}

} // namespace

QStringList costFigures(const PrintLayout& layout)
{
    // Works back from the master table to the trade kind. Either lookup may find nothing, and the
    // result is then an empty list, so nothing is masked on its account.
    const document::BillKind* bill = document::kindByTable(layout.table);
    const document::DocumentKind* kind = bill ? document::tradeKindOf(*bill) : nullptr;
    return kind ? kind->costFigures() : QStringList();
}

PrintData readPrintData(db::Connection& connection, const PrintLayout& layout, const QString& number,
                        const QStringList& masked)
{
    PrintData out;
    // A masked column is left out here even when it has a format, because its cells will hold the
    // mask text and need a text field.
    QStringList numbers;
    for (const PrintColumn& c : layout.columns)
        if (!c.format.isEmpty() && !masked.contains(c.field))
            numbers << c.field;
    QStringList headerFields;
    for (const char* f : kFirmFields)
        headerFields << QLatin1String(f);
    for (const Labelled& h : layout.header)
        headerFields << h.field;
    QStringList totals;
    for (const Labelled& t : layout.totals)
        totals << t.field;
    // The totals join the header fields before the masked ones are removed from the totals list. A
    // masked total therefore keeps its place in the packet but is typed as text, ready for the
    // mask.
    headerFields += totals;
    // The first occurrence stays, so the firm fields remain the first four and a field named both
    // as header and total has one value.
    headerFields.removeDuplicates();
    for (const QString& m : masked)
        totals.removeAll(m);
    defineFields(out.header, headerFields, totals);
    // What the clerk may not read is printed as the screen shows it.
    const auto shown = [&](const QString& field, const QVariant& value) {
        // An empty value stays empty; the mask replaces only one that is there.
        return masked.contains(field) && !value.isNull() ? QVariant(core::costMask()) : value;
    };
    QStringList lineFields;
    for (const PrintColumn& c : layout.columns)
        lineFields << c.field;
    defineFields(out.rows, lineFields, numbers);

    QVariantList head;
    QString firm = core::LoadParam(connection, QStringLiteral("corp_title"));
    // A new database's title is the settings page's prompt, not a firm's name.
    if (firm == QStringLiteral("請輸入公司名稱"))
        firm.clear();
    // Four values in the order of kFirmFields. The document fields are appended after them by
    // position, so a firm line added there needs its value here too.
    head << firm << core::LoadParam(connection, QStringLiteral("corp_addr"))
         << core::LoadParam(connection, QStringLiteral("corp_tel"))
         << core::LoadParam(connection, QStringLiteral("corp_idno"));

    // Gives one value for each layout column, in column order. The line number and section come
    // from the arguments, the rest from the current row of the query.
    auto lineValues = [&](db::Query& q, int lineNo, const QString& section) {
        QVariantList values;
        for (const PrintColumn& c : layout.columns) {
            if (c.field == QLatin1String("LINE_NO"))
                values << lineNo;
            else if (c.field == QLatin1String("SECTION"))
                values << section;
            else
                values << shown(c.field, valueOf(q, c.field, !c.format.isEmpty()));
        }
        return values;
    };

    // Table and column names come from the fixed layouts above, never from the command line.
    if (layout.isList()) {
        // A list prints the whole table in key order and does not use the document number.
        db::Query q(connection, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(layout.table, layout.key));
        q.open();
        int n = 0;
        while (q.next())
            out.rows.addRow(lineValues(q, ++n, {}));
        // Pads the row to the number of defined fields, in case a list layout names header fields
        // or totals.
        head.resize(headerFields.size());
        out.header.addRow(head);
        return out;
    }

    db::Query master(connection, QStringLiteral("SELECT * FROM %1 WHERE MASTERBILLID = ?").arg(layout.table));
    master.bind(0, number);
    master.open();
    // A document that does not exist stops the print here, before any line table is read.
    if (!master.next())
        throw platform::Error(QStringLiteral("找不到單據 %1").arg(number));
    // Starts after the firm values already in head. A sale has 4 firm fields, 7 header fields and
    // 3 totals, so i runs from 4 to 13.
    for (qsizetype i = head.size(); i < headerFields.size(); ++i)
        head << shown(headerFields[i], valueOf(master, headerFields[i], totals.contains(headerFields[i])));
    master.close();
    out.header.addRow(head);

    // Declared outside the loop so numbering runs on through the sets: if a work order consumes
    // three goods, its first output line is number 4.
    int n = 0;
    for (const Labelled& set : layout.lineTables) {
        db::Query q(connection,
                    QStringLiteral("SELECT * FROM %1 WHERE MASTERBILLID = ? ORDER BY KEYINTIME").arg(set.field));
        q.bind(0, number);
        q.open();
        while (q.next())
            out.rows.addRow(lineValues(q, ++n, set.caption));
    }
    return out;
}

} // namespace tools

// Stock reports: the movements of a period line by line, the stock ledger as booked, the balances of
// a period, the quantity and value on hand at a cut-off date or now, and the products short of their
// safety quantity. Every count of movements reads the stock rules' one list of moving line tables, so
// an opening plus the movements is always the quantity the stores hold.
#include "core/document/QuantityRecount.h"
#include "core/report/ReportForm.h"
#include "reports/TradeReports.h"

#include <QMap>

namespace reports {

namespace {

using core::ColumnKind;
using core::ReportOption;
using core::ReportPanel;
using core::ReportRun;
using document::StockTerm;

// Recognised by the store column and not by the table: a transfer line has separate columns for
// its two stores, while other lines have a plain STOCK_ID. A rule with any other store column
// would therefore count as a transfer too, and termsFor would leave it out of the totals over all
// stores.
bool isTransfer(const StockTerm& t)
{
    return t.store != QLatin1String("STOCK_ID");
}

// The movements report needs this to put adjustments in CHG_QTY and keep them out of IN_QTY, as an
// adjustment may raise or lower the stock.
bool isAdjustment(const StockTerm& t)
{
    return t.table == QLatin1String("CHGQTY_DETAIL");
}

/// " AND D.STK_QTY_YN = 'Y'" for the tables whose triggers move only stocked lines.
QString stockedOnly(const StockTerm& t)
{
    // The text is appended straight after another condition, so it brings its own leading space
    // and AND. It also relies on the moving table having the alias D in the statement.
    return t.stockedOnly ? QStringLiteral(" AND D.STK_QTY_YN = 'Y'") : QString();
}

/// The party of a moving line: its code column and the party table, empty for the kinds without one.
std::pair<QString, QString> partyOf(const StockTerm& t)
{
    // Customer tables hold the code in CUST_CORP_ID and supplier tables in SUPP_CORP_ID. A table
    // in neither list still appears in the movements, only without a party, so a new moving table
    // with a party has to be entered here to show its name.
    static const QStringList customers{"CUSTSALE_DETAIL", "CUSTSALEBK_DETAIL"};
    static const QStringList suppliers{"PURCHASE_DETAIL", "PURCHASEBK_DETAIL", "ASMPROD_TARSUB",    "ASMPROD_SRCSUB",
                                       "OPENPROD_TARSUB", "OPENPROD_SRCSUB",   "REWORKORDER_DETAIL"};
    if (customers.contains(t.table))
        return {"CUST_CORP_ID", "CUSTOMER"};
    if (suppliers.contains(t.table))
        return {"SUPP_CORP_ID", "SUPPLIER"};
    // Two empty strings; movements() tests the first one and then selects typed blanks in place of
    // the party's code and name.
    return {};
}

/// The column of the historical reports that sums a moving table up to the cut-off.
QString historyColumn(const StockTerm& t)
{
    // These names become column aliases of the inner statement in history(), which then refers to
    // them as y.TIN_QTY and so on. They must be unique among the terms, and the five that have a
    // printed column must match the layout's field names.
    static const QMap<QString, QString> names{
        {"PURCHASE_DETAIL", "TIN_QTY"},     {"PURCHASEBK_DETAIL", "TINBK_QTY"},
        {"CUSTSALE_DETAIL", "TSALE_QTY"},   {"CUSTSALEBK_DETAIL", "TSALEBK_QTY"},
        {"POS_DETAIL", "TPOSSALE_QTY"},     {"STOCKVOID_DETAIL", "TVOID_QTY"},
        {"CHGQTY_DETAIL", "TCHG_QTY"},      {"ASMPROD_SRCSUB", "TASM_OUT_QTY"},
        {"ASMPROD_TARSUB", "TASM_IN_QTY"},  {"OPENPROD_SRCSUB", "TDIS_OUT_QTY"},
        {"OPENPROD_TARSUB", "TDIS_IN_QTY"}, {"REWORKORDER_DETAIL", "TREWORK_QTY"}};
    // Tested before the map because the sign is what tells the two sides of a transfer apart: '-'
    // is the issuing store, anything else the receiving one. Looking up the table alone could give
    // both sides the same alias.
    if (isTransfer(t))
        return t.sign == '-' ? QStringLiteral("TMOVE_OUT_QTY") : QStringLiteral("TMOVE_IN_QTY");
    // A table the map lacks still gets a column, "T_" and its own name. history() then counts it
    // in NOW_QTY and OTHER_QTY, so its quantity is not lost from the balance.
    return names.value(t.table, QStringLiteral("T_") + t.table);
}

/// The moving tables that count for a product over all stores (a transfer moves nothing there) or
/// for a product in one store.
std::vector<StockTerm> termsFor(bool perStore)
{
    // Leaving both sides of a transfer out is sound only over all stores: 5 out of one store and 5
    // into another add up to 0 for the product. For a single store each side is a real movement
    // and has to stay.
    std::vector<StockTerm> out;
    for (const StockTerm& t : document::stockTerms())
        if (perStore || !isTransfer(t))
            out.push_back(t);
    return out;
}

/// The sum of one moving table's quantity for the product (and store) of row `a`, with a date
/// condition of the caller's.
QString termSum(const StockTerm& t, bool perStore, const QString& dateCondition)
{
    // Yields a correlated scalar sub-select in brackets, ready to stand in a sum or a column list.
    // COALESCE turns the NULL of a product without lines into 0; otherwise one empty table would
    // make the whole balance NULL. The surrounding statement must name its row a, with a STOCK_ID
    // column when perStore is set. The quantity comes back without the term's sign, which the
    // caller applies. dateCondition holds operator and bound, such as "<= " and a bound text, and
    // follows the date column.
    return QStringLiteral("(SELECT COALESCE(SUM(%1), 0) FROM %2 D WHERE D.PROD_ID = a.PROD_ID%3 AND D.%4 %5%6)")
        .arg(t.quantity, t.table, perStore ? QStringLiteral(" AND D.%1 = a.STOCK_ID").arg(t.store) : QString(), t.date,
             dateCondition, stockedOnly(t));
}

/// The products' opening quantity: what their store rows held before any document.
const QString kOpening = QStringLiteral("(SELECT SUM(S.BEFORE_QTY) FROM STORE_QTY S WHERE S.PROD_ID = a.PROD_ID)");

// Gives the header a text that is the same for every run, in contrast to fields like the range or
// the period, which are worked out from the run.
core::HeaderField headerText(const QString& field, const QString& text)
{
    return fixedHeader(field, text);
}

// The default label is for a printed caption before the range; stockBook() and balances() pass
// their own label instead.
core::HeaderField productRange(const QString& field, const QString& label = QStringLiteral("商品區間:"))
{
    return rangeHeader(field, ReportPanel::Product, label);
}

// --- movements, stock book, balances -----------------------------------------------------------------

core::ReportDescription movements()
{
    // The report works in two steps. The work table first gets one row per product with its
    // opening quantity, then the rows statement lists the movements and looks that opening up by
    // product. Both steps read the same stock terms, so opening and movements fit together.
    const QString title = "商品存貨異動明細表";
    core::ReportWorkTable opening{
        "BEFORE",
        {"PROD_ID VARCHAR(20)", "BILL_DATE VARCHAR(10)", "FLAG VARCHAR(10)", "MASTERBILLID VARCHAR(20)",
         "CORP_ID VARCHAR(20)", "BEFORE_QTY DOUBLE PRECISION", "BEFORE_UCOST DOUBLE PRECISION",
         "BEFORE_TCOST DOUBLE PRECISION"},
        {[](const ReportRun& run) {
            // Fills the opening per product as BEFORE_QTY plus or minus all moves dated before the
            // period. With 10 at the start, 5 in a '+' table and 3 in a '-' table the opening is
            // 10 + 5 - 3 = 12.
            core::ReportConditions w;
            const QString from = w.bind(run.iniDate.trimmed());
            // The outer COALESCE covers a product without store rows, for which the SUM in
            // kOpening is NULL and would make the opening NULL whatever its movements.
            QString sum = "COALESCE(" + kOpening + ", 0)";
            // The comparison is strictly "less than": lines dated on the first day belong to the
            // listed movements and would be counted twice if the opening took them as well.
            // Transfers are left out because the opening is kept per product and not per store.
            for (const StockTerm& t : termsFor(false))
                sum += QStringLiteral(" %1 ").arg(QChar(t.sign)) + termSum(t, false, "< " + from);
            // The same product range as in the rows statement, so the opening is worked out only
            // for products that can be listed.
            run.range(w, ReportPanel::Product, "a.PROD_ID");
            return w.statement(QStringLiteral("INSERT INTO %1 (PROD_ID, BILL_DATE, BEFORE_QTY) SELECT a.PROD_ID, "
                                              "'承轉上期', %2 FROM PRODUCT2 a WHERE 1=1")
                                   .arg(core::kWorkTable, sum));
        }}};
    return {
        .number = "1009009",
        .title = title,
        .panels = {ReportPanel::Product},
        .workTables = {opening},
        .rows =
            [](const ReportRun& run) {
                // One row per moving line, two equal lines of a document being two movements; a
                // transfer leaves one store and reaches the other.
                core::ReportStatement all;
                // The first term's statement stands alone and later ones are joined to it; joining
                // from the start would put a UNION ALL before the first SELECT.
                bool first = true;
                // Here transfers are included, unlike in the opening, so that both stores show
                // their line. Over the product the two SURPLUS_QTY values cancel out, -5 and +5
                // for a move of 5, and the total still agrees with the opening.
                for (const StockTerm& t : termsFor(true)) {
                    const auto [party, partyTable] = partyOf(t);
                    // Quantities and zeros are cast to one type because the members of the UNION
                    // ALL must agree column by column, whatever type a table gives its quantity.
                    const QString q = "CAST(" + t.quantity + " AS DOUBLE PRECISION)";
                    const QString zero = "CAST(0 AS DOUBLE PRECISION)";
                    // An adjustment is kept out of IN_QTY even though its term adds. A plain '+'
                    // line of 5 gives IN 5, OUT 0, CHG 0 and SURPLUS 5; a '-' line of 3 gives IN
                    // 0, OUT 3, CHG 0 and SURPLUS -3; an added adjustment of -2 gives CHG -2 and
                    // SURPLUS -2.
                    const bool in = t.sign == '+' && !isAdjustment(t), out = t.sign == '-';
                    // A fresh set of conditions for each member, as every table has its own date
                    // column and each SELECT needs its own period and product range.
                    core::ReportConditions w;
                    run.period(w, "D." + t.date);
                    run.range(w, ReportPanel::Product, "D.PROD_ID");
                    // Every member must select the same thirteen columns in the same order, since
                    // a union pairs them by position. All eleven arguments go in through a single
                    // arg call, which does not look for place markers inside the inserted text; a
                    // chain of calls would.
                    const QString head =
                        QStringLiteral(
                            "SELECT D.PROD_ID, D.%1 AS BILL_DATE, D.FLAG, D.MASTERBILLID, %2 AS CORP_ID, %3 AS "
                            "CORP_NAME, (SELECT PROD_NAME FROM PRODUCT WHERE PROD_ID = D.PROD_ID) AS PROD_NAME, "
                            "%4 AS IN_QTY, %5 AS OUT_QTY, %6 AS CHG_QTY, %7 AS SURPLUS_QTY, (SELECT FIRST 1 "
                            "BEFORE_QTY FROM %8 WHERE PROD_ID = D.PROD_ID) AS BEFORE_QTY, D.%9 AS STOCK_ID FROM %10 "
                            "D WHERE 1=1%11")
                            .arg(t.date, party.isEmpty() ? QStringLiteral("CAST('' AS VARCHAR(20))") : "D." + party,
                                 party.isEmpty()
                                     ? QStringLiteral("CAST(NULL AS VARCHAR(100))")
                                     : QStringLiteral("(SELECT FIRST 1 CORP_NAME FROM %1 WHERE CORP_ID = D.%2)")
                                           .arg(partyTable, party),
                                 in ? q : zero, out ? q : zero, isAdjustment(t) ? q : zero, t.sign == '-' ? "-" + q : q,
                                 core::kWorkTable, t.store, t.table, stockedOnly(t));
                    // The member is finished with its conditions before it is joined; only the
                    // sort is left for the end.
                    const core::ReportStatement member = w.statement(head);
                    all = first ? member : all.joined(" UNION ALL ", member);
                    first = false;
                }
                // Added to the finished text because the sort is for the union as a whole. The
                // numbers are column positions: product, date, document and, as the thirteenth,
                // STOCK_ID. A column inserted into the SELECT above shifts them.
                all.sql += " ORDER BY 1, 2, 4, 13";
                return all;
            },
        .header = {headerText(core::header::Title, title), periodHeader(), productRange(core::header::Filter1)},
        .layout = {.columns = {{"BILL_DATE", "日期", 20, ColumnKind::Date},
                               {"FLAG", "單別", 18},
                               {"MASTERBILLID", "單據編號", 30},
                               {"STOCK_ID", "倉別", 12},
                               {"CORP_NAME", "往來對象", 40},
                               {"IN_QTY", "入庫數量", 22, ColumnKind::Quantity, true},
                               {"OUT_QTY", "出庫數量", 22, ColumnKind::Quantity, true},
                               {"CHG_QTY", "調整數量", 22, ColumnKind::Quantity, true},
                               {"SURPLUS_QTY", "異動數量", 22, ColumnKind::Quantity, true},
                               {"BEFORE_QTY", "期初數量", 22, ColumnKind::Quantity}},
                   .groups = {{"PROD_ID", "商品", "PROD_NAME"}},
                   .landscape = true},
    };
}

// Joined with ", A." behind a template that already holds the first "A.", so the list expands to
// "A.BEFORE_QTY, A.BEFORE_COST" and so on. Each movement kind has quantity, cost and amount,
// framed by the state before and after the row.
const QStringList kLedgerFigures{"BEFORE_QTY", "BEFORE_COST", "BEFORE_AMT", "IN_QTY",   "IN_COST",
                                 "IN_AMT",     "OUT_QTY",     "OUT_COST",   "OUT_AMT",  "CHG_QTY",
                                 "CHG_COST",   "CHG_AMT",     "END_QTY",    "END_COST", "END_AMT"};

// Prints the ledger rows as PROD_CHGDATA holds them and recalculates nothing, unlike movements(),
// which reads the document lines. The party's name is looked up by code, with FIRST 1 so that a
// repeated code cannot make the sub-select fail.
core::ReportDescription stockBook()
{
    const QString title = "存貨簿";
    return {
        .number = "1009010",
        .title = title,
        .panels = {ReportPanel::Product},
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                run.period(w, "A.BILL_DATE");
                run.range(w, ReportPanel::Product, "A.PROD_ID");
                // Rows of customer documents (kind codes B...) hold a customer's code.
                const QString head =
                    QStringLiteral(
                        "SELECT A.PROD_ID, A.BILL_DATE, A.FLAG_ID, A.FLAG, A.MASTERBILLID, A.CORP_ID, CASE WHEN "
                        "A.FLAG_ID STARTING WITH 'B' THEN (SELECT FIRST 1 CORP_NAME FROM CUSTOMER WHERE CORP_ID = "
                        "A.CORP_ID) ELSE (SELECT FIRST 1 CORP_NAME FROM SUPPLIER WHERE CORP_ID = A.CORP_ID) END AS "
                        "CORP_NAME, (SELECT PROD_NAME FROM PRODUCT WHERE PROD_ID = A.PROD_ID) AS PROD_NAME, A.%1 "
                        "FROM PROD_CHGDATA A WHERE 1=1")
                        .arg(kLedgerFigures.join(", A."));
                // This is the order in which one row's END_QTY should lead to the next row's
                // BEFORE_QTY. The sub-selects in balances() use the same four keys after the
                // product to find the first and last row, so both places have to change together.
                return w.statement(head, "ORDER BY A.PROD_ID, A.BILL_DATE, A.FLAG_ID, A.MASTERBILLID, A.KEYINTIME");
            },
        .header = {headerText(core::header::Title, title), periodHeader(), productRange(core::header::Filter1, "")},
        .layout = {.columns = {{"BILL_DATE", "日期", 19, ColumnKind::Date},
                               {"MASTERBILLID", "單據編號", 29},
                               {"CORP_NAME", "往來對象", 30},
                               {"BEFORE_QTY", "前期數量", 19, ColumnKind::Quantity},
                               {"IN_QTY", "入庫數量", 19, ColumnKind::Quantity, true},
                               {"IN_COST", "入庫單價", 19, ColumnKind::Price},
                               {"IN_AMT", "入庫金額", 22, ColumnKind::Amount, true},
                               {"OUT_QTY", "出庫數量", 19, ColumnKind::Quantity, true},
                               {"OUT_AMT", "出庫金額", 22, ColumnKind::Amount, true},
                               {"CHG_QTY", "調整數量", 19, ColumnKind::Quantity, true},
                               {"END_QTY", "結存數量", 19, ColumnKind::Quantity},
                               {"END_COST", "結存單價", 19, ColumnKind::Price},
                               {"END_AMT", "結存金額", 22, ColumnKind::Amount}},
                   .groups = {{"PROD_ID", "商品", "PROD_NAME"}},
                   .landscape = true},
    };
}

// Condenses each product's ledger rows of the period into one. Opening figures come from its first
// row, closing figures from its last, and the flows between are summed. Rows of 10 before and 5
// in, then 3 out with 12 after, give 10, 5, 3 and 12. A product without a ledger row in the period
// does not appear at all.
core::ReportDescription balances()
{
    const QString title = "存貨餘額統計表";
    return {
        .number = "1009011",
        .title = title,
        .panels = {ReportPanel::Product},
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                // A blank bound leaves its side open, as the period does.
                const QString from = w.bind(core::isBlankDate(run.iniDate) ? QString() : run.iniDate.trimmed());
                // The dates are compared as text, and "9999/99/99" sorts after every date written
                // as year/month/day. Each bound text is used again in two of the sub-selects
                // below.
                const QString to =
                    w.bind(core::isBlankDate(run.endDate) ? QStringLiteral("9999/99/99") : run.endDate.trimmed());
                // Limits the rows that are summed. The sub-selects read the ledger anew under
                // alias L, so they need their own bound and do not see this condition.
                run.period(w, "a.BILL_DATE");
                run.range(w, ReportPanel::Product, "a.PROD_ID");
                // The first and last rows of the period in the ledger's own order.
                auto edge = [&](const char* column, bool last) {
                    // Each sub-select tests only one side of the period. That is enough: a product
                    // is listed only if it has a row in the period, so its first row from the
                    // start date on cannot lie beyond the end, and likewise for the last. For the
                    // last row all four keys turn to DESC, since reversing only the date would
                    // pick the wrong row among several of one day.
                    return QStringLiteral("(SELECT FIRST 1 L.%1 FROM PROD_CHGDATA L WHERE L.PROD_ID = a.PROD_ID AND "
                                          "L.BILL_DATE %2 %3 ORDER BY L.BILL_DATE %4, L.FLAG_ID %4, L.MASTERBILLID "
                                          "%4, L.KEYINTIME %4)")
                        .arg(QLatin1String(column), last ? "<=" : ">=", last ? to : from, last ? "DESC" : "ASC");
                };
                const QString head =
                    QStringLiteral(
                        "SELECT a.PROD_ID, (SELECT PROD_NAME FROM PRODUCT WHERE PROD_ID = a.PROD_ID) AS PROD_NAME, "
                        "%1 AS BEFORE_QTY, %2 AS BEFORE_AMT, COALESCE(SUM(a.IN_QTY), 0) AS TIN_QTY, "
                        "COALESCE(SUM(a.IN_AMT), 0) AS TIN_AMT, "
                        "COALESCE(SUM(a.OUT_QTY), 0) AS TOUT_QTY, COALESCE(SUM(a.OUT_AMT), 0) AS TOUT_AMT, "
                        "COALESCE(SUM(a.CHG_QTY), 0) AS TCHG_QTY, "
                        "COALESCE(SUM(a.CHG_AMT), 0) AS TCHG_AMT, %3 AS END_QTY, %4 AS END_AMT FROM PROD_CHGDATA a "
                        "WHERE 1=1")
                        .arg(edge("BEFORE_QTY", false), edge("BEFORE_AMT", false), edge("END_QTY", true),
                             edge("END_AMT", true));
                // Grouping by product makes the sums per product, and the four edge values depend
                // on a.PROD_ID alone, so they are valid beside the sums.
                return w.statement(head, "GROUP BY a.PROD_ID ORDER BY 1");
            },
        .header = {headerText(core::header::Title, title), periodHeader(), productRange(core::header::Filter1, "")},
        .layout = {.columns = {{"PROD_ID", "商品編號", 26},
                               {"PROD_NAME", "商品名稱", 45},
                               {"BEFORE_QTY", "期初數量", 20, ColumnKind::Quantity, true},
                               {"BEFORE_AMT", "期初金額", 24, ColumnKind::Amount, true},
                               {"TIN_QTY", "入庫數量", 20, ColumnKind::Quantity, true},
                               {"TIN_AMT", "入庫金額", 24, ColumnKind::Amount, true},
                               {"TOUT_QTY", "出庫數量", 20, ColumnKind::Quantity, true},
                               {"TOUT_AMT", "出庫金額", 24, ColumnKind::Amount, true},
                               {"TCHG_QTY", "調整數量", 20, ColumnKind::Quantity, true},
                               {"END_QTY", "期末數量", 20, ColumnKind::Quantity, true},
                               {"END_AMT", "期末金額", 24, ColumnKind::Amount, true}},
                   .landscape = true},
    };
}

// --- historical stock ----------------------------------------------------------------------------------

const ReportOption kCutOff{ReportOption::Date, "ED_BaseDate", "截止日期"};

// Works the stock out again from the opening quantity and all movements up to the cut-off day, and
// does not read the stored NOW_QTY. The inner statement gets one sum per moving table; the outer
// one, over alias y, combines them by their signs. perStore switches the base table from PRODUCT2
// to STORE_QTY, lets transfers count and adds the store columns, panel and sort.
core::ReportDescription history(bool perStore)
{
    const QString title = perStore ? "歷史庫存量明細表" : "歷史庫存量統計表";
    std::vector<core::ReportColumn> columns;
    if (perStore)
        columns = {{"PROD_ID", "商品編號", 24}, {"STOCK_NAME", "分倉", 16}, {"PROD_NAME", "商品名稱", 32}};
    else
        columns = {{"PROD_ID", "商品編號", 26}, {"PROD_NAME", "商品名稱", 42}};
    // The fields named here must exist in the outer SELECT: the five movement columns by the
    // aliases of historyColumn, OTHER_QTY, NOW_QTY and PROD_COST as worked out there.
    columns.insert(columns.end(), {{"UNIT_ID", "單位", 10},
                                   {"BEFORE_QTY", "期初數量", 18, ColumnKind::Quantity},
                                   {"TIN_QTY", "進貨", 17, ColumnKind::Quantity},
                                   {"TINBK_QTY", "進退", 16, ColumnKind::Quantity},
                                   {"TSALE_QTY", "銷貨", 17, ColumnKind::Quantity},
                                   {"TSALEBK_QTY", "銷退", 16, ColumnKind::Quantity},
                                   {"TCHG_QTY", "調整", 16, ColumnKind::Quantity},
                                   {"OTHER_QTY", "其他", 16, ColumnKind::Quantity},
                                   {"NOW_QTY", "庫存數量", 20, ColumnKind::Quantity, true},
                                   {"LAST_COST", "單位成本", 20, ColumnKind::Price},
                                   {"PROD_COST", "庫存金額", 24, ColumnKind::Amount, true}});
    return {
        .number = perStore ? "1009006" : "1009005",
        .title = title,
        .period = false,
        .panels = perStore ? std::vector<ReportPanel>{ReportPanel::Stock, ReportPanel::Product}
                           : std::vector<ReportPanel>{ReportPanel::Product},
        .options = {kCutOff},
        .rows =
            [perStore](const ReportRun& run) {
                core::ReportConditions w;
                // One bound text serves every movement sum and the unit cost, so quantity and cost
                // are taken at the same day.
                const QString cut = w.bind(run.option("ED_BaseDate"));
                const std::vector<StockTerm> terms = termsFor(perStore);
                // The kinds without a printed column of their own are summed into one, so that a
                // printed row adds up to its quantity on hand.
                static const QStringList printed{"TIN_QTY", "TINBK_QTY", "TSALE_QTY", "TSALEBK_QTY", "TCHG_QTY"};
                QStringList sums, names;
                // BEFORE_QTY may be NULL, as when a product has no store rows, and would make the
                // whole sum NULL. The "0" keeps the other expression valid SQL when every kind has
                // a printed column.
                QString now = "COALESCE(y.BEFORE_QTY, 0)", other = "0";
                // For each term the plain sum goes to the inner statement and its alias, with the
                // term's sign, to the outer one. An opening of 10 with 5 in a '+' column and 3 in
                // a '-' column gives 10 + 5 - 3 = 12.
                for (const StockTerm& t : terms) {
                    const QString name = historyColumn(t);
                    sums << termSum(t, perStore, "<= " + cut) + " AS " + name;
                    names << "y." + name;
                    now += QStringLiteral(" %1 y.%2").arg(QChar(t.sign)).arg(name);
                    // The printed columns show unsigned sums, while OTHER_QTY already carries the
                    // signs: 4 in and 6 out among the unprinted kinds give -2. Giving a kind a
                    // column of its own means adding its name to the printed list, otherwise it
                    // shows twice.
                    if (!printed.contains(name))
                        other += QStringLiteral(" %1 y.%2").arg(QChar(t.sign)).arg(name);
                }
                const QString cost = unitCost(run.costRule, "a.PROD_ID", cut);
                // A store row has its own BEFORE_QTY; a product's opening is the sum over its
                // store rows. Both forms must deliver the alias BEFORE_QTY, which the outer
                // statement reads.
                const QString keys = perStore ? "a.PROD_ID, a.STOCK_ID, (SELECT STOCK_NAME FROM STOCK_ITEM WHERE "
                                                "STOCK_ID = a.STOCK_ID) AS STOCK_NAME, a.BEFORE_QTY"
                                              : "a.PROD_ID, " + kOpening + " AS BEFORE_QTY";
                const QString inner =
                    QStringLiteral("SELECT %1, (SELECT PROD_NAME FROM PRODUCT WHERE PROD_ID = a.PROD_ID) AS "
                                   "PROD_NAME, (SELECT UNIT_ID FROM PRODUCT WHERE PROD_ID = a.PROD_ID) AS UNIT_ID, %2, "
                                   "%3 AS LAST_COST FROM %4 a WHERE a.PROD_ID IS NOT NULL")
                        .arg(keys, sums.join(", "), cost, perStore ? "STORE_QTY" : "PRODUCT2");
                if (perStore)
                    run.range(w, ReportPanel::Stock, "a.STOCK_ID");
                run.range(w, ReportPanel::Product, "a.PROD_ID");
                // The second level is needed because a SELECT cannot calculate with aliases
                // defined in the same list. The brackets around %3 matter, since it is a sum: with
                // 10 + 5 - 3 on hand and a cost of 2 the value is 24, but without them only the
                // last term would be multiplied and give 9.
                const QString outer =
                    QStringLiteral("SELECT y.PROD_ID, %1y.PROD_NAME, y.UNIT_ID, y.BEFORE_QTY, %2, y.LAST_COST, %3 AS "
                                   "NOW_QTY, (%3) * y.LAST_COST AS PROD_COST, CAST(%4 AS DOUBLE PRECISION) AS "
                                   "OTHER_QTY FROM (")
                        .arg(perStore ? "y.STOCK_ID, y.STOCK_NAME, " : "", names.join(", "), now, other);
                // The outer SELECT and the inner one together form the head, so the store and
                // product conditions fall after the inner WHERE. The tail then closes the bracket
                // and sorts. A condition placed after the bracket would not find the alias a.
                return w.statement(outer + inner, perStore ? ") y ORDER BY 1, 2" : ") y ORDER BY 1");
            },
        .header = {headerText(core::header::Title, title),
                   {core::header::Period, [](const ReportRun& run) { return QVariant(run.option("ED_BaseDate")); }},
                   productRange(core::header::Filter1)},
        .layout = {.columns = columns,
                   .landscape = true,
                   .headerLines = {"截止日期：{DBPipeline2.SField_2}", "{DBPipeline2.SField_3}"}},
    };
}

// --- stock on hand ---------------------------------------------------------------------------------

core::ReportDescription onHand()
{
    const QString title = "現有庫存量統計表";
    // The ungrouped layout; the grouped one is a copy that differs only in its group, so a column
    // changed here changes in both.
    core::ReportLayout layout{.columns = {{"PROD_ID", "商品編號", 26},
                                          {"PROD_NAME", "商品名稱", 48},
                                          {"PROD_SCALE", "規格", 24},
                                          {"UNIT_ID", "單位", 10},
                                          {"NOW_QTY", "現有數量", 18, ColumnKind::Quantity, true},
                                          {"LEND_QTY", "借出數量", 16, ColumnKind::Quantity, true},
                                          {"LAST_COST", "單位成本", 18, ColumnKind::Price},
                                          {"PROD_COST", "庫存金額", 22, ColumnKind::Amount, true}},
                              .headerLines = {"{DBPipeline2.SField_3}"}};
    core::ReportLayout grouped = layout;
    grouped.groups = {{"PD_ITEMID", "分類", "PD_ITEMNAME"}};
    return {
        .number = "1009003",
        .title = title,
        .period = false,
        .panels = {ReportPanel::Product},
        .options = {{ReportOption::Check, "CheckGroup", "分類分組", {}, true}},
        .exportKind = "chinese",
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                run.range(w, ReportPanel::Product, "P.PROD_ID");
                // No cut-off is passed here, in contrast to history(), as the report shows the
                // stock of the moment.
                const QString cost = unitCost(run.costRule, "P.PROD_ID");
                // The P. before the last PROD_ID is essential: a bare name would mean STORE_QTY's
                // own column, the test would be true for every row and each product would show the
                // stock of all. The text is used twice, for the quantity and for its value.
                const QString qty = "(SELECT COALESCE(SUM(NOW_QTY), 0) FROM STORE_QTY WHERE PROD_ID = P.PROD_ID)";
                const QString head =
                    QStringLiteral(
                        "SELECT P.PROD_ID, P.PROD_NAME, P.PROD_SCALE, P.UNIT_ID, P.PD_ITEMID, P.PD_ITEMNAME, %1 AS "
                        "NOW_QTY, (SELECT COALESCE(SUM(LEND_QTY), 0) FROM STORE_QTY WHERE PROD_ID = P.PROD_ID) AS "
                        "LEND_QTY, %2 AS LAST_COST, (SELECT MAX(BILL_DATE) FROM PURCHASE_DETAIL WHERE PROD_ID = "
                        "P.PROD_ID) AS LAST_INDATE, %1 * %2 AS PROD_COST FROM PRODUCT P WHERE 1=1")
                        .arg(qty, cost);
                // Column 5 is PD_ITEMID. The grouped layout needs the rows of a category together,
                // so this test must stay the same as the one in templateName, which picks the
                // grouped variant "1009003_1".
                return w.statement(head, run.option("CheckGroup") == "1" ? "ORDER BY 5, 1" : "ORDER BY 1");
            },
        .labels = {{"PROD_ID", "商品編號"},
                   {"PROD_NAME", "商品名稱"},
                   {"PROD_SCALE", "規格"},
                   {"UNIT_ID", "單位"},
                   {"NOW_QTY", "現有數量"},
                   {"LEND_QTY", "借出數量"},
                   {"LAST_COST", "末次進價"},
                   {"LAST_INDATE", "進貨日期"},
                   {"PROD_COST", "庫存金額"}},
        .header = {headerText(core::header::Title, title), productRange(core::header::Filter1)},
        .templateName = [](const ReportRun& run) { return run.option("CheckGroup") == "1" ? "1009003_1" : "1009003"; },
        .layout = layout,
        .variants = {{"1009003_1", grouped}},
    };
}

/// The product columns of the store-row reports, read by sub-select as the product of row `a`.
QString productColumns(const QStringList& names)
{
    QStringList out;
    // "UNIT_ID" becomes a sub-select on PRODUCT named UNIT_ID. It relies on PRODUCT having at most
    // one row per code, as a second one would make the sub-select fail; a missing product gives
    // NULL and the store row stays. The caller's row must be called a, and the joined text has no
    // comma at either end.
    for (const QString& n : names)
        out << QStringLiteral("(SELECT %1 FROM PRODUCT WHERE PROD_ID = a.PROD_ID) AS %1").arg(n);
    return out.join(", ");
}

core::ReportDescription onHandByStore()
{
    const QString title = "現有庫存量明細表";
    return {
        .number = "1009004",
        .title = title,
        .period = false,
        .panels = {ReportPanel::Stock, ReportPanel::Product},
        .options = {{ReportOption::Check, "Chk_ZeroQty", "庫存零不顯式"}},
        .exportKind = "chinese",
        .rows =
            [](const ReportRun& run) {
                core::ReportConditions w;
                run.range(w, ReportPanel::Stock, "a.STOCK_ID");
                run.range(w, ReportPanel::Product, "a.PROD_ID");
                // Only an exact zero is dropped, and by SQL's rules a NULL quantity with it.
                // Negative stock stays in the list, which "> 0" would hide.
                if (run.option("Chk_ZeroQty") == "1")
                    w.add("a.NOW_QTY <> 0");
                const QString cost = unitCost(run.costRule, "a.PROD_ID");
                // Starts from the store rows, so a product has one line per store and its value is
                // that store's quantity times the product's unit cost. The sort by product and
                // then store keeps the product groups together.
                const QString head =
                    QStringLiteral("SELECT a.PROD_ID, a.STOCK_ID, (SELECT STOCK_NAME FROM STOCK_ITEM WHERE STOCK_ID = "
                                   "a.STOCK_ID) AS STOCK_NAME, %1, %2 AS LAST_COST, %2 * a.NOW_QTY AS PROD_COST, "
                                   "a.NOW_QTY FROM STORE_QTY a WHERE a.PROD_ID IS NOT NULL")
                        .arg(productColumns({"PROD_NAME", "PROD_SNAME", "PROD_SCALE", "UNIT_ID"}), cost);
                return w.statement(head, "ORDER BY 1, 2");
            },
        .labels = {{"PROD_ID", "商品編號"},
                   {"STOCK_ID", "分倉代號"},
                   {"STOCK_NAME", "分倉名稱"},
                   {"PROD_NAME", "商品名稱"},
                   {"PROD_SNAME", "商品簡稱"},
                   {"PROD_SCALE", "規格"},
                   {"UNIT_ID", "單位"},
                   {"LAST_COST", "末次進價"},
                   {"PROD_COST", "庫存成本"},
                   {"NOW_QTY", "現有數量"}},
        .header = {headerText(core::header::Title, title), productRange(core::header::Filter1)},
        .layout = {.columns = {{"STOCK_ID", "倉別", 12},
                               {"STOCK_NAME", "分倉名稱", 22},
                               {"PROD_NAME", "商品名稱", 50},
                               {"UNIT_ID", "單位", 10},
                               {"NOW_QTY", "現有數量", 20, ColumnKind::Quantity, true},
                               {"LAST_COST", "單位成本", 20, ColumnKind::Price},
                               {"PROD_COST", "庫存成本", 24, ColumnKind::Amount, true}},
                   .groups = {{"PROD_ID", "商品", "PROD_NAME"}},
                   .headerLines = {"{DBPipeline2.SField_3}"}},
    };
}

// --- safety stock ------------------------------------------------------------------------------------

/// A product's quantity on hand: what its store rows hold.
const QString kProductOnHand = "(SELECT COALESCE(SUM(S.NOW_QTY), 0) FROM STORE_QTY S WHERE S.PROD_ID = a.PROD_ID)";

// Lists what is strictly below the safety quantity: 12 on hand against 20 gives a shortage of 8,
// while exactly 20 is not listed. Per store the limit is the store row's own SAFE_QTY; over all
// stores it is the one in PRODUCT2, held against the sum of the stores. A product can therefore be
// short in one store and not be listed in total.
core::ReportDescription belowSafety(bool perStore)
{
    const QString title = "低於安全存量統計表";
    std::vector<core::ReportLabel> labels{{"PROD_ID", "商品編號"}};
    if (perStore)
        labels.insert(labels.end(), {{"STOCK_ID", "分倉代號"}, {"STOCK_NAME", "分倉名稱"}});
    labels.insert(labels.end(), {{"PROD_NAME", "商品名稱"},
                                 {"PROD_SNAME", "商品簡稱"},
                                 {"PROD_SCALE", "規格"},
                                 {"UNIT_ID", "單位"},
                                 {"SAFE_QTY", "安全存量"},
                                 {"NOW_QTY", "現有數量"},
                                 {"NEQTY", "不足數量"}});
    std::vector<core::ReportColumn> columns{{"PROD_ID", "商品編號", 26}};
    if (perStore)
        columns.push_back({"STOCK_NAME", "分倉", 18});
    columns.insert(columns.end(), {{"PROD_NAME", "商品名稱", perStore ? 48.0 : 60.0},
                                   {"UNIT_ID", "單位", 10},
                                   {"SAFE_QTY", "安全存量", 20, ColumnKind::Quantity},
                                   {"NOW_QTY", "現有數量", 20, ColumnKind::Quantity},
                                   {"NEQTY", "不足數量", 20, ColumnKind::Quantity, true}});
    return {
        .number = perStore ? "1009002" : "1009001",
        .title = title,
        .menuName = perStore ? "低於安全存量明細表" : "",
        .period = false,
        .panels = perStore ? std::vector<ReportPanel>{ReportPanel::Stock, ReportPanel::Product}
                           : std::vector<ReportPanel>{ReportPanel::Product},
        .exportKind = "all",
        .rows =
            [perStore](const ReportRun& run) {
                core::ReportConditions w;
                if (perStore)
                    run.range(w, ReportPanel::Stock, "a.STOCK_ID");
                run.range(w, ReportPanel::Product, "a.PROD_ID");
                const QString products = productColumns({"PROD_NAME", "PROD_SNAME", "PROD_SCALE", "UNIT_ID"});
                // Both quantities are columns of the same store row, so the test can stand
                // directly in the WHERE and no second level is needed.
                if (perStore)
                    return w.statement(
                        QStringLiteral("SELECT a.PROD_ID, a.STOCK_ID, (SELECT STOCK_NAME FROM STOCK_ITEM WHERE "
                                       "STOCK_ID = a.STOCK_ID) AS STOCK_NAME, %1, a.SAFE_QTY, a.NOW_QTY, a.SAFE_QTY - "
                                       "a.NOW_QTY AS NEQTY FROM STORE_QTY a WHERE a.NOW_QTY < a.SAFE_QTY")
                            .arg(products),
                        "ORDER BY 1, 2");
                // NOW_QTY is worked out by a sub-select, and a WHERE cannot use an alias of its
                // own SELECT, so the comparison stands outside around x. The product range lands
                // inside, behind "WHERE 1=1", where the alias a is known.
                return w.statement(
                    QStringLiteral("SELECT * FROM (SELECT a.PROD_ID, %1, a.SAFE_QTY, %2 AS NOW_QTY, a.SAFE_QTY - %2 "
                                   "AS NEQTY FROM PRODUCT2 a WHERE 1=1")
                        .arg(products, kProductOnHand),
                    ") x WHERE x.NOW_QTY < x.SAFE_QTY ORDER BY 1");
            },
        .labels = labels,
        .header = {headerText(core::header::Title, title), productRange(core::header::Filter1)},
        .layout = {.columns = columns, .headerLines = {"{DBPipeline2.SField_3}"}},
    };
}

// Lists all products of the suppliers in range, whether short or not, grouped by supplier. The
// supplier code comes from PRODUCT through the inner join, so a stock row whose product has no
// PRODUCT row is left out.
core::ReportDescription supplierStock(bool perStore)
{
    const QString title = perStore ? "廠商商品現有庫存明細表" : "廠商商品現有庫存統計表";
    std::vector<core::ReportColumn> columns{{"PROD_ID", "商品編號", 26}};
    if (perStore)
        columns.push_back({"STOCK_NAME", "分倉", 18});
    columns.insert(columns.end(), {{"PROD_NAME", "商品名稱", perStore ? 48.0 : 60.0},
                                   {"UNIT_ID", "單位", 10},
                                   {"SAFE_QTY", "安全存量", 20, ColumnKind::Quantity},
                                   {"NOW_QTY", "現有數量", 20, ColumnKind::Quantity, true},
                                   {"NEQTY", "不足數量", 20, ColumnKind::Quantity, true}});
    return {
        .number = perStore ? "1009008" : "1009007",
        .title = title,
        .period = false,
        .panels = perStore ? std::vector<ReportPanel>{ReportPanel::Supplier, ReportPanel::Stock}
                           : std::vector<ReportPanel>{ReportPanel::Supplier},
        .rows =
            [perStore](const ReportRun& run) {
                core::ReportConditions w;
                run.range(w, ReportPanel::Supplier, "p.SUPP_CORP_ID");
                if (perStore)
                    run.range(w, ReportPanel::Stock, "a.STOCK_ID");
                const QString supplier =
                    "(SELECT FIRST 1 CORP_NAME FROM SUPPLIER WHERE CORP_ID = p.SUPP_CORP_ID) AS SUPP_CORP_NAME";
                const QString products = productColumns({"PROD_NAME", "PROD_SNAME", "UNIT_ID"});
                // A shortage never goes below 0: 20 wanted and 12 on hand give 8, but 20 wanted
                // and 25 on hand give 0 and not -5. Surplus in one row thus cannot hide a shortage
                // in another when the column is added up. A NULL on either side also ends in 0.
                const QString shortage = "CASE WHEN %1 > %2 THEN %1 - %2 ELSE 0 END AS NEQTY";
                // Both forms fill the shortage text before it goes into the statement, because %1
                // and %2 mean the wanted quantity and the stock there, but other parts of the
                // statement here. The supplier is the first sort column, as the layout groups by
                // it.
                if (perStore)
                    return w.statement(
                        QStringLiteral("SELECT p.SUPP_CORP_ID, a.PROD_ID, a.STOCK_ID, %1, (SELECT STOCK_NAME FROM "
                                       "STOCK_ITEM WHERE STOCK_ID = a.STOCK_ID) AS STOCK_NAME, %2, a.SAFE_QTY, "
                                       "a.NOW_QTY, %3 FROM STORE_QTY a INNER JOIN PRODUCT p ON a.PROD_ID = p.PROD_ID "
                                       "WHERE 1=1")
                            .arg(supplier, products, QString(shortage).arg("a.SAFE_QTY", "a.NOW_QTY")),
                        "ORDER BY 1, 2, 3");
                return w.statement(
                    QStringLiteral("SELECT p.SUPP_CORP_ID, a.PROD_ID, %1, %2, a.SAFE_QTY, %3 AS NOW_QTY, "
                                   "%4 FROM PRODUCT2 a INNER JOIN PRODUCT p ON a.PROD_ID = p.PROD_ID "
                                   "WHERE 1=1")
                        .arg(supplier, products, kProductOnHand, QString(shortage).arg("a.SAFE_QTY", kProductOnHand)),
                    "ORDER BY 1, 2");
            },
        .header = {headerText(core::header::Title, title),
                   rangeHeader(core::header::Filter1, ReportPanel::Supplier, "廠商區間:")},
        .layout = {.columns = columns,
                   .groups = {{"SUPP_CORP_ID", "廠商", "SUPP_CORP_NAME"}},
                   .headerLines = {"{DBPipeline2.SField_3}"}},
    };
}

} // namespace

// The paired reports come from one function called with false and true, so a change there affects
// both numbers. kCutOff is copied into the descriptions as they are built and must stay defined
// above this point. The stock terms are read only when a report runs.
TALLYVO_REGISTER_REPORT(std::vector<core::ReportDescription>{
    movements(), stockBook(), balances(), history(false), history(true), onHand(), onHandByStore(), belowSafety(false),
    belowSafety(true), supplierStock(false), supplierStock(true)});

} // namespace reports

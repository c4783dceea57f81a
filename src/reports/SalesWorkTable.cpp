/*
 * Builds the single INSERT that fills a run's sales work table from the sale, return and allowance
 * line tables. One list of names drives the table's definition, the INSERT's columns and each
 * SELECT, so all three agree by position. For each source the caller's filter adds its conditions
 * and names the date and customer columns, the period is applied, and a value is chosen for each
 * column. The parts are then joined with UNION ALL, with line costs coming from subqueries picked
 * by the cost rule.
 */
#include "reports/SalesWorkTable.h"

#include "reports/TradeReports.h"

namespace reports {

namespace {

// The table's columns in their order; each takes the type of the sales line's column of its name.
// Made on first use: the reports that describe themselves at start call in from other files.
const QStringList& lineColumns()
{
    static const QStringList columns{
        "MASTERBILLID", "KEYINTIME",    "TEMPPRODID", "V_NAME",       "V_QTY",       "V_UNIT",     "B_PRICE",
        "U_DIS",        "V_PRICE",      "AMT",        "MONEY_ID",     "MONEY_RATE",  "TAX_FLAG",   "TAX_KIND",
        "TAX_AMT",      "NET_PRICE",    "TOT_PRICE",  "TOT_AMT",      "V_GIVE_QTY",  "REMARK",     "PD_SERNO",
        "PH_NO",        "PACK_REMARK",  "PROD_ID",    "PROD_BARCODE", "PROD_NAME",   "PROD_SCALE", "UNIT_ID",
        "STK_QTY_YN",   "PD_ITEMID",    "SALE_PRICE", "PACK_QTY",     "QTY",         "GIVE_QTY",   "U_V_PRICE",
        "U_TAX_FLAG",   "U_TAX_KIND",   "U_SAL_TAX",  "U_NET_PRICE",  "U_TOT_PRICE", "BILL_DATE",  "STOCK_ID",
        "FLAG",         "CUST_CORP_ID", "ACC_DATE",   "EMPLOYEE_ID",  "SOURCE_TYPE", "SOURCE_ID",  "SOURCE_QTY",
        "SOURCE_UNIT",  "CHG_DATETIME", "CHG_USER",   "CHG_HOST",     "BK_DATE",     "STD_COST",   "STD_PROFIT",
        "T_COST",       "T_PROFIT",     "PRFS"};
    return columns;
}
const QStringList& subsidyColumns()
{
    static const QStringList columns{"G_PRICE", "G_AMT", "GR_AMT"};
    return columns;
}
// Quantities and amounts change sign but unit prices do not, so the two still multiply out: a
// return of 3 at 50 with AMT 150 goes in as V_QTY -3, V_PRICE 50, AMT -150.
const QStringList& negatedColumns()
{
    static const QStringList columns{"V_QTY", "AMT",      "TAX_AMT", "TOT_AMT", "V_GIVE_QTY",
                                     "QTY",   "GIVE_QTY", "G_AMT",   "GR_AMT"};
    return columns;
}

struct Source {
    QString table;
    QString kind;
    bool negated;
    bool subsidy; ///< the table keeps subsidy figures
};
const std::vector<Source>& sources()
{
    static const std::vector<Source> all{{"CUSTSALE_DETAIL", kSaleKind, false, true},
                                         {"CUSTSALEBK_DETAIL", kSaleReturnKind, true, true},
                                         {"CUSTSALEDIS_DETAIL", kSaleAllowanceKind, true, false}};
    return all;
}

} // namespace

// The result is a scalar expression for a statement in which `line` is an alias in scope. It is
// NULL, not 0, when neither the dated row nor the product supplies a value.
QString salesLineCost(int costRule, const QString& line)
{
    const QString product = line + ".PROD_ID", date = line + ".BILL_DATE";
    if (costRule == 1)
        // The ledger's own order of rows, for returns and allowances as for sales.
        return QStringLiteral("COALESCE((SELECT FIRST 1 C.END_COST FROM PROD_CHGDATA C WHERE C.PROD_ID = %1 AND "
                              "C.BILL_DATE <= %2 ORDER BY C.PROD_ID DESC, C.BILL_DATE DESC, C.FLAG_ID DESC, "
                              "C.MASTERBILLID DESC, C.KEYINTIME DESC), (SELECT FIRST 1 AVG_COST FROM PRODUCT2 WHERE "
                              "PROD_ID = %1))")
            .arg(product, date);
    // The newest purchase not later than the sale wins: with purchases on days 3 and 9, a sale on
    // day 7 takes the price of day 3. The price is V_PRICE, not the NET_PRICE that baseUnitPrice
    // takes by default.
    return QStringLiteral("COALESCE((SELECT FIRST 1 %1 FROM PURCHASE_DETAIL U WHERE U.PROD_ID = %2 AND U.BILL_DATE <= "
                          "%3 ORDER BY U.BILL_DATE DESC, U.MASTERBILLID DESC, U.KEYINTIME DESC), (SELECT FIRST 1 "
                          "STD_COST FROM PRODUCT2 WHERE PROD_ID = %2))")
        .arg(baseUnitPrice("U", "V_PRICE"), product, date);
}

core::ReportWorkTable salesWorkTable(SalesShape shape, const SalesFilter& filter)
{
    const QStringList names = shape == SalesShape::Subsidy ? lineColumns() + subsidyColumns() : lineColumns();
    QStringList columns;
    for (const QString& n : names)
        columns << n + " = CUSTSALE_DETAIL." + n;
    // The names and the filter are captured by value because the function is called with a run
    // after this call has returned.
    return {"SALE", columns, {[names, filter](const core::ReportRun& run) {
                core::ReportStatement all;
                for (const Source& s : sources()) {
                    core::ReportConditions w;
                    // The filter is called once per source with fresh conditions, so what it adds
                    // must fit each of the three line tables under the alias L.
                    const SalesColumns read = filter(run, w);
                    run.period(w, "L." + read.date);
                    QStringList list;
                    for (const QString& n : names) {
                        QString v = "L." + n;
                        // The first matching branch wins. G_AMT of an allowance becomes 0 before
                        // its sign is considered, since that table has no such column to read,
                        // while G_AMT of a return becomes -L.G_AMT.
                        if (n == "STD_COST")
                            v = salesLineCost(run.costRule, "L");
                        else if (n == "CUST_CORP_ID")
                            v = "L." + read.customer;
                        else if (n == "FLAG")
                            // The source decides the kind, whatever a line's FLAG says.
                            v = "CAST('" + s.kind + "' AS VARCHAR(10))";
                        else if (subsidyColumns().contains(n) && !s.subsidy)
                            v = "0";
                        else if (s.negated && negatedColumns().contains(n))
                            v = "-L." + n;
                        list << v;
                    }
                    const core::ReportStatement part =
                        w.statement(QStringLiteral("SELECT %1 FROM %2 L WHERE 1=1").arg(list.join(", "), s.table));
                    // The first part is taken as it is, because joining it to an empty statement
                    // would put UNION ALL in front.
                    all = all.sql.isEmpty() ? part : all.joined(" UNION ALL ", part);
                }
                all.sql = QStringLiteral("INSERT INTO %1 (%2) ").arg(core::kWorkTable, names.join(", ")) + all.sql;
                return all;
            }}};
}

} // namespace reports

/*
 * Supplies the pieces from which trade reports put together their SQL and page headers. The column
 * builders prefix names with a for document headers or b for lines; selectList turns them into a
 * select list, and joinedHead places that list over a join with the same two aliases. The cost
 * helpers return expressions to embed in a larger statement, unitCost building on baseUnitPrice.
 * The header helpers return fields whose values are worked out from the run.
 */
#include "reports/TradeReports.h"

#include "core/LocalMoney.h"

namespace reports {

namespace {

Columns prefixed(const char* alias, const QStringList& names)
{
    Columns out;
    for (const QString& n : names)
        out << QLatin1String(alias) + QLatin1Char('.') + n;
    return out;
}

} // namespace

// The parts of a UNION are matched by position, so they need the same `full`: with it PRICE_NO
// comes second and everything after it moves by one.
Columns headerBody(const Side& side, bool full)
{
    QStringList names{"TAX_FLAG"};
    if (full)
        names << "PRICE_NO";
    names << QStringList{
        "SOURCE_TYPE", "SOURCE_ID", "TOTAL_NETAMT", "TOTAL_TAXAMT",  "TOTAL_TOTAMT", "TOTAL_DISCOUNT", "TOTAL_DISTAX",
        "TOTAL_MONEY", "NOW_PAY",   "PAYED_AMT",    "TOTAL_SURPLUS", "SURPLUS",      "STOCK_ID",       "STOCK_NAME",
        "NOTE",        "FR_FLAG",   "FR_NAME",      "FR_ADDRESS",    "FR_PHONE",     "INVOICE_CLASS",  "INVOICE_DATE",
        "INVOICE_NUM", "BILL_KIND", "ACC_DATE",     "PROJ_ID",       "DEPART_ID",    side.partyAcct,   "SECBILLID",
        "AGREE_YN",    "MONEY_ID",  "MONEY_NAME",   "MONEY_RATE"};
    return prefixed("a", names);
}

Columns headerAudit()
{
    return prefixed("a", {"CHG_DATETIME", "CHG_USER", "CHG_HOST", "CR_DATETIME", "CR_USER", "CR_HOST", "WUID"});
}

Columns lineBody()
{
    return prefixed("b",
                    {"V_NAME",       "V_QTY",      "V_UNIT",     "B_PRICE",   "U_DIS",      "V_PRICE",     "AMT",
                     "MONEY_ID",     "MONEY_RATE", "TAX_FLAG",   "TAX_KIND",  "TAX_AMT",    "NET_PRICE",   "TOT_PRICE",
                     "TOT_AMT",      "V_GIVE_QTY", "REMARK",     "PD_SERNO",  "PH_NO",      "PACK_REMARK", "PROD_ID",
                     "PROD_BARCODE", "PROD_NAME",  "PROD_SCALE", "UNIT_ID",   "STK_QTY_YN", "PD_ITEMID",   "SALE_PRICE",
                     "PACK_QTY",     "QTY",        "GIVE_QTY",   "U_V_PRICE", "U_TAX_FLAG", "U_TAX_KIND",  "U_SAL_TAX",
                     "U_NET_PRICE",  "U_TOT_PRICE"});
}

// The party code, when asked for, sits fourth, after FLAG. Its column name differs between
// suppliers and customers and so comes from the side.
Columns lineTail(const Side& side, bool withParty)
{
    QStringList names{"BILL_DATE", "STOCK_ID", "FLAG"};
    if (withParty)
        names << side.party;
    names << QStringList{"ACC_DATE",     "SOURCE_TYPE", "SOURCE_ID", "SOURCE_QTY", "SOURCE_UNIT",
                         "CHG_DATETIME", "CHG_USER",    "CHG_HOST",  "BK_DATE",    "PRFS"};
    return prefixed("b", names);
}

QString selectList(const Columns& columns, const QSet<QString>& negated, const QSet<QString>& zeroed,
                   const QSet<QString>& local)
{
    QStringList out;
    for (const QString& c : columns) {
        const qsizetype dot = c.indexOf(QLatin1Char('.'));
        const QString name = c.mid(dot + 1);
        // Only line columns are negated or zeroed; a header column keeps its sign even if its name
        // is in either set. Conversion to local currency applies to both.
        const bool line = c.startsWith(QLatin1String("b."));
        // The rate is read through the column's own alias: b.AMT goes with b.MONEY_RATE,
        // a.TOTAL_MONEY with a.MONEY_RATE.
        const QString value =
            local.contains(name) ? core::localAmountSql(c, c.left(dot + 1) + QStringLiteral("MONEY_RATE")) : c;
        // Zeroing wins over negating when a name is in both sets. A negated b.AMT becomes -(b.AMT)
        // AS AMT, the alias restoring the name an expression loses, while an untouched column
        // passes through unchanged.
        if (line && zeroed.contains(name))
            out << QStringLiteral("CAST(0 AS DOUBLE PRECISION)");
        else if (line && negated.contains(name))
            out << QStringLiteral("-(%1) AS %2").arg(value, name);
        else if (value != c)
            out << QStringLiteral("%1 AS %2").arg(value, name);
        else
            out << c;
    }
    return out.join(QStringLiteral(", "));
}

// The inner join gives one row per line: a document with three lines repeats its header totals
// three times, and one without lines is left out. WHERE 1=1 lets further conditions follow with
// AND.
QString joinedHead(const QString& list, const Documents& documents)
{
    return QStringLiteral("SELECT %1 FROM %2 a INNER JOIN %3 b ON a.MASTERBILLID = b.MASTERBILLID WHERE 1=1")
        .arg(list, documents.master, documents.detail);
}

core::HeaderField fixedHeader(const QString& field, const QString& text)
{
    return {field, [text](const core::ReportRun&) { return QVariant(text); }};
}

core::HeaderField periodHeader()
{
    return {core::header::Period, [](const core::ReportRun& run) { return QVariant(run.periodText()); }};
}

core::HeaderField rangeHeader(const QString& field, core::ReportPanel panel, const QString& label)
{
    return {field, [panel, label](const core::ReportRun& run) { return QVariant(run.rangeText(panel, label)); }};
}

// SUM is NULL over no rows and also when all its values are NULL; both cases give 0.
QString sumOrZero(const QString& column)
{
    return QStringLiteral("CASE WHEN SUM(%1) IS NULL THEN 0 ELSE SUM(%1) END").arg(column);
}

// A PACK_QTY of 0 becomes NULL and then 1, and a NULL becomes 1 as well, so the divisor is never
// 0; a pack of 12 stays 12.
QString baseUnitPrice(const QString& alias, const QString& price)
{
    return core::localUnitPriceSql(alias + QLatin1Char('.') + price, alias + QStringLiteral(".MONEY_RATE"),
                                   QStringLiteral("COALESCE(NULLIF(%1.PACK_QTY, 0), 1)").arg(alias));
}

// The cut-off counts under rule 1 only. With ledger rows on days 10 and 20 and a cut-off on day
// 15, the cost of day 10 is used.
QString unitCost(int costRule, const QString& product, const QString& upTo)
{
    const QString average = QStringLiteral("(SELECT FIRST 1 AVG_COST FROM PRODUCT2 WHERE PROD_ID = %1)").arg(product);
    if (costRule == 1) {
        if (upTo.isEmpty())
            return QStringLiteral("COALESCE(%1, 0)").arg(average);
        // The ledger's own order of rows, as its running figures were written.
        return QStringLiteral("COALESCE((SELECT FIRST 1 L.END_COST FROM PROD_CHGDATA L WHERE L.PROD_ID = %1 AND "
                              "L.BILL_DATE <= %2 ORDER BY L.PROD_ID DESC, L.BILL_DATE DESC, L.FLAG_ID DESC, "
                              "L.MASTERBILLID DESC, L.KEYINTIME DESC), %3)")
            .arg(product, upTo, average);
    }
    // Rules 0 and 2 value alike, and a value the settings form does not offer is taken as they are.
    return QStringLiteral("COALESCE((SELECT FIRST 1 %1 FROM PURCHASE_DETAIL U WHERE U.PROD_ID = %2 ORDER BY "
                          "U.BILL_DATE DESC, U.MASTERBILLID DESC, U.KEYINTIME DESC), (SELECT FIRST 1 STD_COST FROM "
                          "PRODUCT2 WHERE PROD_ID = %2))")
        .arg(baseUnitPrice("U"), product);
}

} // namespace reports

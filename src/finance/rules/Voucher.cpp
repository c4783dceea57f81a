/*
 * Supplies the database side of vouchers: the column lists of header and lines, the search for
 * source documents that have no voucher yet, and the stored form of a cash voucher's hidden line.
 * Tables and key columns for the search are looked up by kind code, so an unknown kind yields an
 * empty list and no query.
 */
#include "finance/rules/Voucher.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace finance {

const QStringList& voucherMasterColumns()
{
    // Built on the first call and shared by reference afterwards. The names are split at single
    // spaces, so a double space would add an empty column name.
    static const QStringList columns =
        QStringLiteral("MASTERBILLID BILL_DATE FLAG BILL_TYPE EMPLOYEE_ID EMPLOYEE_NAME DEPART_ID "
                       "DEPART_NAME SOURCE_TYPE SOURCE_MEMO SOURCE_ID D_TAMT C_TAMT ACC_CLASS "
                       "CHECK_USER AGREE_YN NOTE MONEY_ID MONEY_NAME MONEY_RATE CHG_DATETIME "
                       "CHG_USER CHG_HOST CR_DATETIME CR_USER CR_HOST WUID")
            .split(QLatin1Char(' '));
    return columns;
}

const QStringList& voucherLineColumns()
{
    static const QStringList columns =
        QStringLiteral("MASTERBILLID KEYINTIME ITEM_NO PROC_CODE CORD_NO CORD_NAME ACCOUNT_ID ACCOUNT_NAME "
                       "ACCOUNT_ENAME REMARK D_AMT C_AMT MONEY_ID MONEY_RATE V_AMOUNT AMOUNT R_AMOUNT CODE1 "
                       "BILL_DATE DEPART_ID ACC_CLASS CHG_DATETIME CHG_USER CHG_HOST CR_DATETIME CR_USER "
                       "CR_HOST WUID")
            .split(QLatin1Char(' '));
    return columns;
}

QStringList unvouchedSources(db::Connection& connection, const QString& kindCode, int limit)
{
    // The table name goes into the SQL text, as it cannot be bound. An empty name or a table this
    // database lacks ends the search early, which spares the caller an SQL error.
    const QString table = voucherSourceTable(kindCode);
    if (table.isEmpty() || !connection.tableExists(table))
        return {};
    // NOT EXISTS rather than NOT IN: a voucher without a source number must not hide every document.
    db::Query q(connection, QStringLiteral("SELECT FIRST %1 S.%3 FROM %2 S WHERE NOT EXISTS ("
                                           "SELECT 1 FROM ACCOUNTVOUCHER_MASTER V WHERE V.SOURCE_TYPE = ? "
                                           "AND V.SOURCE_ID = S.%3) ORDER BY S.%3 DESC")
                                .arg(qMax(0, limit))
                                .arg(table, voucherSourceKey(kindCode)));
    // The code is trimmed here to match the lookup above, which trims as well; otherwise a padded
    // code would find its table but none of its vouchers.
    q.bind(0, kindCode.trimmed());
    q.open();
    QStringList out;
    while (q.next())
        out << q.asString(0);
    return out;
}

QVariantMap cashLineRow(const QVariantMap& header, const CashLine& line, const QString& cashAccount,
                        const QString& keyInTime)
{
    QVariantMap row;
    // These fields tie the hidden line to its header and are stored as text; a key the header
    // lacks becomes an empty string.
    for (const char* copied : {"MASTERBILLID", "MONEY_ID", "BILL_DATE", "DEPART_ID", "ACC_CLASS", "CHG_DATETIME",
                               "CHG_USER", "CHG_HOST", "CR_DATETIME", "CR_USER", "CR_HOST", "WUID"})
        row.insert(QLatin1String(copied), header.value(QLatin1String(copied)).toString());
    row.insert(QStringLiteral("MONEY_RATE"), rateOrOne(header.value(QStringLiteral("MONEY_RATE"))));
    row.insert(QStringLiteral("KEYINTIME"), keyInTime);
    row.insert(QStringLiteral("ITEM_NO"), line.itemNo);
    row.insert(QStringLiteral("PROC_CODE"), QStringLiteral("N"));
    row.insert(QStringLiteral("CORD_NO"), sideDigit(line.side));
    row.insert(QStringLiteral("CORD_NAME"), sideName(line.side));
    row.insert(QStringLiteral("ACCOUNT_ID"), cashAccount);
    row.insert(QStringLiteral("ACCOUNT_NAME"), QStringLiteral("現金"));
    row.insert(QStringLiteral("ACCOUNT_ENAME"), QStringLiteral("CASH"));
    row.insert(QStringLiteral("REMARK"), QStringLiteral("CASH"));
    row.insert(QStringLiteral("D_AMT"), line.debit);
    row.insert(QStringLiteral("C_AMT"), line.credit);
    // The voucher-currency amount of the cash line is its home amount back at the rate.
    const double rate = rateOrOne(header.value(QStringLiteral("MONEY_RATE")));
    // With a rate of 30, a home amount of 3000 is stored as 100 in the voucher's currency. AMOUNT
    // keeps the 3000.
    row.insert(QStringLiteral("V_AMOUNT"), rate != 0 ? line.amount / rate : line.amount);
    row.insert(QStringLiteral("AMOUNT"), line.amount);
    row.insert(QStringLiteral("R_AMOUNT"), line.signedAmount);
    row.insert(QStringLiteral("CODE1"), QStringLiteral("Y"));
    return row;
}

} // namespace finance

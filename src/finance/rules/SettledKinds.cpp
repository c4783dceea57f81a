/*
 * Lists the document kinds that a payment or a receipt can settle, with their tables, and builds
 * from that same list the trigger body that keeps each document's open and paid amounts in step
 * with its settlement rows. The lists are built once and handed out by reference, so a kind added
 * there reaches the trigger text as well.
 */
#include "finance/rules/SettledKinds.h"

namespace finance {

const std::vector<SettledKind>& settledKinds(SettleSide side)
{
    static const std::vector<SettledKind> payment{{"P", "PURCHASE_MASTER", false},
                                                  {"C", "PURCHASECOST_MASTER", false},
                                                  {"N", "PURCHASEBK_MASTER", true},
                                                  {"D", "PURCHASEDIS_MASTER", true}};
    static const std::vector<SettledKind> receipt{
        {"P", "CUSTSALE_MASTER", false}, {"N", "CUSTSALEBK_MASTER", true}, {"D", "CUSTSALEDIS_MASTER", true}};
    return side == SettleSide::Payment ? payment : receipt;
}

QString settlementTriggerBody(SettleSide side, const char* row, bool reverse)
{
    const QString amount = QStringLiteral("COALESCE(%1.PATCH_AMT, 0)").arg(QLatin1String(row));
    // Settling 100 of a "P" document takes 100 off SURPLUS and adds it to PAYED_AMT, while a "N"
    // row of -100 raises both by 100. Reversing swaps both signs, which undoes exactly that.
    const QChar less = reverse ? QLatin1Char('+') : QLatin1Char('-');
    const QChar more = reverse ? QLatin1Char('-') : QLatin1Char('+');
    QString out = QStringLiteral("BEGIN\n");
    for (const SettledKind& k : settledKinds(side))
        out += QStringLiteral("  IF (%1.FLAG_MARK = '%2') THEN\n"
                              "    UPDATE %3 SET SURPLUS = COALESCE(SURPLUS, 0) %4 %5, "
                              "PAYED_AMT = COALESCE(PAYED_AMT, 0) %6 %5 WHERE MASTERBILLID = %1.TRAN_BILLID;\n")
                   .arg(QLatin1String(row), QLatin1String(k.mark), QLatin1String(k.table), QString(less), amount,
                        QString(k.lowersPaid ? less : more));
    return out + QStringLiteral("END");
}

} // namespace finance

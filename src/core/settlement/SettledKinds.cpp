/*
 * Holds the document kinds each side settles and builds from them the trigger SQL that keeps a
 * document's SURPLUS and PAYED_AMT in step with its settlement rows. settlementTriggers calls
 * settlementTriggerBody twice, for NEW on insert and for OLD with the signs turned on delete. Both
 * bodies come from the same list, so a delete takes back the amount the row holds.
 */
#include "core/settlement/SettledKinds.h"

namespace core {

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

QString settlementRowsTable(SettleSide side)
{
    return side == SettleSide::Payment ? QStringLiteral("PAY_SUB") : QStringLiteral("REC_SUB");
}

QString settlementTriggerBody(SettleSide side, const char* row, bool reverse, const TablePresent& present)
{
    // A null amount counts as 0, since adding null would turn both sums null.
    const QString amount = QStringLiteral("COALESCE(%1.PATCH_AMT, 0)").arg(QLatin1String(row));
    // With reverse false, a P row of 30 against SURPLUS 100 and PAYED_AMT 0 leaves 70 and 30,
    // while an N row takes 30 from both. With reverse true each sign flips.
    const QChar less = reverse ? QLatin1Char('+') : QLatin1Char('-');
    const QChar more = reverse ? QLatin1Char('-') : QLatin1Char('+');
    QString out = QStringLiteral("BEGIN\n");
    for (const SettledKind& k : settledKinds(side)) {
        // An UPDATE naming a missing table would keep the trigger from compiling.
        if (present && !present(QLatin1String(k.table)))
            continue;
        out += QStringLiteral("  IF (%1.FLAG_MARK = '%2') THEN\n"
                              "    UPDATE %3 SET SURPLUS = COALESCE(SURPLUS, 0) %4 %5, "
                              "PAYED_AMT = COALESCE(PAYED_AMT, 0) %6 %5 WHERE MASTERBILLID = %1.TRAN_BILLID;\n")
                   .arg(QLatin1String(row), QLatin1String(k.mark), QLatin1String(k.table), QString(less), amount,
                        QString(k.lowersPaid ? less : more));
    }
    return out + QStringLiteral("END");
}

std::vector<SettlementTrigger> settlementTriggers(SettleSide side, const TablePresent& present)
{
    // Firebird's RDB$TRIGGER_TYPE codes: 2 after insert, 5 before delete.
    const QString table = settlementRowsTable(side);
    // An update of a settlement row fires neither trigger.
    return {{table + QStringLiteral("_TRGINS1"), table, QStringLiteral("AFTER INSERT"), 2,
             QStringLiteral("AS\n") + settlementTriggerBody(side, "NEW", false, present)},
            {table + QStringLiteral("_TRGDEL1"), table, QStringLiteral("BEFORE DELETE"), 5,
             QStringLiteral("AS\n") + settlementTriggerBody(side, "OLD", true, present)}};
}

} // namespace core

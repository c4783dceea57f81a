/*
 * Turns the kit lines of a stored document into assembly orders, and finds or removes the orders
 * made earlier from the same document. The lines read from the detail table can first be tested
 * for a usable bill of materials and listed as stock rows that will move. Making an order then
 * explodes the same lines again and writes the consumed lines, the produced line, their ledger
 * rows and the master row. The pair SOURCE_TYPE and SOURCE_ID stored in the master row is how an
 * order is found again. No transaction is opened here, so the caller must hold one around making
 * or deleting.
 */
#include "core/document/KitOrders.h"

#include "core/Numbering.h"
#include "core/document/DocumentKind.h"
#include "core/document/DocumentRules.h"
#include "core/document/StockLedger.h"
#include "core/document/WorkOrder.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QVariantMap>
#include <utility>

namespace document {

namespace {

/// The product columns a work-order line repeats.
struct ProductFacts {
    // The unit fills both V_UNIT and UNIT_ID of an order line, and classId is the product's
    // PD_ITEMID.
    QString name, unit, stkQty, scale, classId;
    double stdCost = 0, prValue = 0;
};

// A product that is not found gives empty texts and zero costs instead of an error, so its line
// would be written with a cost of 0.
ProductFacts productFacts(db::Connection& c, const QString& prodId)
{
    // The standard cost comes from a subselect with FIRST 1, so a product with several PRODUCT2
    // rows still gives one row and a product with none is still found.
    db::Query q(c, QStringLiteral("SELECT P.PROD_NAME, P.UNIT_ID, P.STK_QTY_YN, P.PROD_SCALE, P.PD_ITEMID, "
                                  "P.PR_VALUE, (SELECT FIRST 1 STD_COST FROM PRODUCT2 WHERE PROD_ID = P.PROD_ID) "
                                  "FROM PRODUCT P WHERE P.PROD_ID = ?"));
    q.bind(0, prodId);
    q.open();
    ProductFacts f;
    // The values fill the struct by position, not in the order of the SELECT: the cost in column 6
    // goes before PR_VALUE in column 5. A new field has to keep both lists in step.
    if (q.next())
        f = {q.asString(0), q.asString(1),   q.asString(2),  q.asString(3),
             q.asString(4), q.asFloat(6, 0), q.asFloat(5, 0)};
    return f;
}

// A QVariantMap is sorted by key, so keys() and values() run in the same order and each value
// meets its own column. Table and column names go into the text of the statement; the values are
// bound.
void insertRow(db::Connection& c, const QString& table, const QVariantMap& row)
{
    QStringList marks;
    for (int i = 0; i < row.size(); ++i)
        marks << QStringLiteral("?");
    c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(table, row.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
           row.values());
}

/// Keys in the order the lines are written, unique within the order.
QString lineKey(int line)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) +
           QStringLiteral("%1").arg(line, 3, 10, QLatin1Char('0'));
}

} // namespace

// Kits are told by the product's flag as it stands now, not by anything stored on the line. EXISTS
// keeps one result per document line.
QList<KitLine> storedKitLines(db::Connection& connection, const DocumentKind& kind, const QString& number)
{
    // Both quantities go through COALESCE because a NULL in either would make the whole sum NULL:
    // 10 sold with no free goods recorded must give 10.
    db::Query q(
        connection,
        QStringLiteral("SELECT D.PROD_ID, D.STOCK_ID, D.BILL_DATE, COALESCE(D.QTY, 0) + COALESCE(D.GIVE_QTY, 0) "
                       "FROM %1 D WHERE D.MASTERBILLID = ? AND EXISTS (SELECT 1 FROM PRODUCT P WHERE "
                       "P.PROD_ID = D.PROD_ID AND P.MS_YN = 'Y') ORDER BY D.KEYINTIME")
            .arg(kind.detailTable()));
    q.bind(0, number);
    q.open();
    QList<KitLine> lines;
    while (q.next())
        lines.append({q.asString(0).trimmed(), q.asString(1).trimmed(), q.asString(2).trimmed(), q.asFloat(3, 0)});
    return lines;
}

namespace {

// The flag is kept as stored, because the ledger rows are looked up by it; the approval is trimmed
// before it is judged.
struct MadeOrder {
    QString number, flag, agree;
};

// Each order made from the source with the kind code it was stored under and its approval.
QList<MadeOrder> madeFrom(db::Connection& connection, const DocumentKind& orderKind, const QString& sourceType,
                          const QString& sourceId)
{
    // Sorting by number makes the refusal reported for several approved orders the one with the
    // lowest number.
    db::Query q(connection, QStringLiteral("SELECT MASTERBILLID, FLAG_ID, AGREE_YN FROM %1 WHERE SOURCE_TYPE = ? AND "
                                           "SOURCE_ID = ? ORDER BY MASTERBILLID")
                                .arg(orderKind.masterTable()));
    q.bind(0, sourceType);
    q.bind(1, sourceId);
    q.open();
    QList<MadeOrder> found;
    while (q.next())
        found.append({q.asString(0), q.asString(1), q.asString(2).trimmed()});
    return found;
}

} // namespace

QStringList ordersMadeFrom(db::Connection& connection, const DocumentKind& orderKind, const QString& sourceType,
                           const QString& sourceId)
{
    QStringList numbers;
    for (const MadeOrder& order : madeFrom(connection, orderKind, sourceType, sourceId))
        numbers << order.number;
    return numbers;
}

namespace {

// An empty text from approvalRefusal means the order may be changed, so the search goes on until
// one gives a reason.
QString firstRefusal(const QList<MadeOrder>& orders)
{
    for (const MadeOrder& order : orders)
        if (QString refusal = approvalRefusal(order.number, order.agree); !refusal.isEmpty())
            return refusal;
    return {};
}

} // namespace

QString approvedOrderRefusal(db::Connection& connection, const DocumentKind& orderKind, const QString& sourceType,
                             const QString& sourceId)
{
    return firstRefusal(madeFrom(connection, orderKind, sourceType, sourceId));
}

void deleteOrdersMadeFrom(db::Connection& connection, const DocumentKind& orderKind, const QString& sourceType,
                          const QString& sourceId)
{
    // The orders are read once and all of them are checked before the first DELETE, so one
    // approved order among several leaves every one in place.
    const QList<MadeOrder> orders = madeFrom(connection, orderKind, sourceType, sourceId);
    // The forms refuse first; this holds when an order was approved in the meantime.
    if (const QString refusal = firstRefusal(orders); !refusal.isEmpty())
        throw platform::Error(refusal);
    for (const MadeOrder& order : orders) {
        // The master row and the rows of every line table share MASTERBILLID, so one statement
        // serves them all.
        for (const QString& table : QStringList{orderKind.masterTable()} + orderKind.lineTables())
            connection.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(table), {order.number});
        // An order's ledger rows carry the kind code it was stored under; the rows that followed
        // them go on from the rows before them.
        StockLedger ledger(connection);
        // An order stored without a kind code falls back on the code of its kind; a flag of blanks
        // counts as none.
        ledger.removeDocument(order.number, order.flag.trimmed().isEmpty() ? orderKind.kindCode : order.flag);
        ledger.chain();
    }
}

// Each line is exploded by itself and the first refusal ends the search. Lines with a quantity of
// 0 are tested here too, although makeAssemblyOrders passes over them.
QString kitRefusal(db::Connection& connection, const QList<KitLine>& lines)
{
    for (const KitLine& line : lines) {
        const Explosion e = explodeBom(connection, {{line.prodId, line.qty}});
        if (!e.refusal.isEmpty())
            return e.refusal;
    }
    return {};
}

// The result is gathered per product as a set of stores, so a part shared by two kits in one store
// is listed once. A refusal of the explosion is not looked at here; kitRefusal is the one that
// reports it.
void addKitRows(db::Connection& connection, const QList<KitLine>& lines, MovedRows& moved)
{
    for (const KitLine& kit : lines) {
        if (kit.qty == 0 || kit.prodId.isEmpty() || kit.stockId.isEmpty())
            continue;
        moved[kit.prodId].insert(kit.stockId);
        for (const ComponentNeed& n : explodeBom(connection, {{kit.prodId, kit.qty}}).needs)
            moved[n.prodId].insert(kit.stockId);
    }
}

// A refused bill throws in the middle of the loop, when orders for earlier lines may already be
// written, so the caller has to roll back its transaction on an exception.
QStringList makeAssemblyOrders(db::Connection& connection, const QString& sourceType, const QString& sourceId,
                               const QList<KitLine>& lines, const KitStamp& stamp)
{
    const DocumentKind& kind = asmWorkKind();
    // The position in lineSets decides the role: the first table takes the parts, the second the
    // finished kit. Changing their order in the kind would swap the two.
    const LineTable& consumedTable = kind.lineSets.at(0);
    const LineTable& producedTable = kind.lineSets.at(1);
    // One ledger serves all the orders, so the rows are chained once at the end and not after each
    // order.
    StockLedger ledger(connection);
    StoreRows stores(connection);
    QStringList made;
    for (const KitLine& kit : lines) {
        // Nothing taken out, nothing to assemble.
        if (kit.qty == 0)
            continue;
        // The bill is exploded before a number is drawn, so a refused line does not use one up.
        const Explosion explosion = explodeBom(connection, {{kit.prodId, kit.qty}});
        if (!explosion.refusal.isEmpty())
            throw platform::Error(explosion.refusal);
        const QString number = core::GetMaxBillID(connection, kind.counterTable(), kit.billDate, kind.kindCode);
        // A new order counts as created and last changed by the same person at the same moment, so
        // both groups of audit columns take the stamp.
        const QVariantMap audit{
            {QStringLiteral("CHG_USER"), stamp.user},     {QStringLiteral("CHG_HOST"), stamp.host},
            {QStringLiteral("CHG_DATETIME"), stamp.when}, {QStringLiteral("CR_USER"), stamp.user},
            {QStringLiteral("CR_HOST"), stamp.host},      {QStringLiteral("CR_DATETIME"), stamp.when},
            {QStringLiteral("WUID"), stamp.wuid}};
        // Columns common to parts and kit. The callers insert their own columns afterwards, and a
        // key inserted again replaces the value set here.
        auto lineRow = [&](const QString& prodId, const ProductFacts& p, int key) {
            QVariantMap row = audit;
            row.insert({{QStringLiteral("MASTERBILLID"), number},
                        {QStringLiteral("KEYINTIME"), lineKey(key)},
                        {QStringLiteral("TEMPPRODID"), prodId},
                        {QStringLiteral("PROD_ID"), prodId},
                        {QStringLiteral("V_NAME"), p.name},
                        {QStringLiteral("V_UNIT"), p.unit},
                        {QStringLiteral("UNIT_ID"), p.unit},
                        {QStringLiteral("STK_QTY_YN"), p.stkQty},
                        {QStringLiteral("PROD_SCALE"), p.scale},
                        {QStringLiteral("PD_ITEMID"), p.classId},
                        {QStringLiteral("PR_VALUE"), p.prValue},
                        {QStringLiteral("STOCK_ID"), kit.stockId},
                        {QStringLiteral("BILL_DATE"), kit.billDate},
                        {QStringLiteral("PACK_QTY"), 1.0},
                        {QStringLiteral("STD_COST"), p.stdCost},
                        {QStringLiteral("MONEY_ID"), stamp.moneyId},
                        {QStringLiteral("MONEY_RATE"), 1.0},
                        {QStringLiteral("FLAG"), kind.name},
                        {QStringLiteral("FLAG_ID"), kind.kindCode}});
            return row;
        };
        // The corpId of these ledger rows holds the word of the line table, which tells a part's
        // row from the kit's. The sign of the quantity is passed on as it is.
        auto ledgerLine = [&](const QString& prodId, const QString& key, double qty, double price,
                              const LineTable& table) {
            LedgerLine l;
            l.flagId = kind.kindCode;
            l.flag = kind.name;
            l.masterBillId = number;
            l.billDate = kit.billDate;
            l.corpId = table.ledgerWord;
            l.stockId = kit.stockId;
            l.keyInTime = key;
            l.prodId = prodId;
            l.wuid = stamp.wuid;
            l.qty = qty;
            l.price = price;
            return l;
        };

        // Consumed lines first, as the save of an order writes them.
        QList<ConsumedCost> costs;
        // The counter runs on through both tables: with two parts they take 001 and 002 and the
        // kit takes 003.
        int key = 0;
        for (const ComponentNeed& n : explosion.needs) {
            const ProductFacts p = productFacts(connection, n.prodId);
            stores.ensure(n.prodId, kit.stockId);
            QVariantMap row = lineRow(n.prodId, p, ++key);
            // The amount is cost times needed quantity: 6 pieces at 2.5 give a COST_AMT of 15.
            row.insert({{QStringLiteral("V_QTY"), n.deQty},
                        {QStringLiteral("QTY"), n.needQty},
                        {QStringLiteral("DIV_C"), n.divC},
                        {QStringLiteral("NEED_QTY"), n.needQty},
                        {QStringLiteral("RU_QTY"), n.needQty},
                        {QStringLiteral("COST"), p.stdCost},
                        {QStringLiteral("COST_AMT"), p.stdCost * n.needQty},
                        {QStringLiteral("MAIN_PROD"), n.mainProd},
                        {QStringLiteral("MITEM"), n.ownBom ? QStringLiteral("Y") : QStringLiteral("N")}});
            insertRow(connection, kind.stem + consumedTable.suffix, row);
            // The key is read back from the row, not built again, because a second call of lineKey
            // could fall in the next second and the ledger row would no longer match its line.
            ledger.write(LedgerMove::InReversed, ledgerLine(n.prodId, row.value(QStringLiteral("KEYINTIME")).toString(),
                                                            n.needQty, p.stdCost, consumedTable));
            // The standard cost fills both cost figures, so no other price enters the roll-up.
            costs.append({n.needQty, p.stdCost, p.stdCost});
        }

        // The parts' costs must be complete before this point. The spread changes `produced` in
        // place, and its figures then go into the kit's line, its ledger row and, through
        // `source`, the order's totals.
        const SourceCost source = sourceCost(costs);
        const ProductFacts kitFacts = productFacts(connection, kit.prodId);
        QList<ProducedCost> produced{{kit.qty, kitFacts.stdCost}};
        spreadAssemblyCost(produced, source);
        stores.ensure(kit.prodId, kit.stockId);
        QVariantMap row = lineRow(kit.prodId, kitFacts, ++key);
        // STD_COST replaces the product's own figure from lineRow with the rolled-up one. PH_NO
        // joins product and order: kit K1 in order 123 gives K1-123.
        row.insert({{QStringLiteral("V_QTY"), kit.qty},
                    {QStringLiteral("QTY"), kit.qty},
                    {QStringLiteral("BOX_QTY"), kit.qty},
                    {QStringLiteral("BOX_PACKQTY"), 1.0},
                    {QStringLiteral("STD_COST"), produced[0].stdCost},
                    {QStringLiteral("T_STD_AMT"), produced[0].tStdAmt},
                    {QStringLiteral("CACU_COST"), produced[0].cacuCost},
                    {QStringLiteral("U_COST"), produced[0].uCost},
                    {QStringLiteral("PH_NO"), kit.prodId + QLatin1Char('-') + number}});
        insertRow(connection, kind.stem + producedTable.suffix, row);
        // The kit enters the ledger at the unit cost spread from its parts, not at the standard
        // cost of its product.
        ledger.write(LedgerMove::In, ledgerLine(kit.prodId, row.value(QStringLiteral("KEYINTIME")).toString(), kit.qty,
                                                produced[0].uCost, producedTable));

        // Written last because its totals come from the consumed lines. It starts unapproved, and
        // its source pair is what madeFrom searches by.
        QVariantMap master = audit;
        master.insert({{QStringLiteral("MASTERBILLID"), number},
                       {QStringLiteral("BILL_DATE"), kit.billDate},
                       {QStringLiteral("EMPLOYEE_ID"), stamp.user},
                       {QStringLiteral("FLAG"), kind.name},
                       {QStringLiteral("FLAG_ID"), kind.kindCode},
                       {QStringLiteral("AGREE_YN"), QStringLiteral("N")},
                       {QStringLiteral("MONEY_ID"), stamp.moneyId},
                       {QStringLiteral("MONEY_RATE"), 1.0},
                       {QStringLiteral("SOURCE_TYPE"), sourceType},
                       {QStringLiteral("SOURCE_ID"), sourceId},
                       {QStringLiteral("T_STD_COST"), source.standard},
                       {QStringLiteral("T_NEAR_COST"), source.used}});
        insertRow(connection, kind.masterTable(), master);
        made << number;
    }
    // Chained after all orders are written, since several kits may move the same part in the same
    // store.
    ledger.chain();
    return made;
}

} // namespace document

/*
 * Guards and carries out changes to a product's rows outside its PRODUCT row. The use checks scan
 * lists of detail tables for the first line naming the product, and their result becomes the
 * refusal text shown before a delete. The delete and the store reset open their own transaction,
 * while the move, the companion save and the recount run inside the caller's. The sums in PRODUCT2
 * are derived from STORE_QTY, so they are refreshed after store rows change. The small helpers at
 * the end number split lines, build and lower bill-of-materials keys, and price a line.
 */
#include "masterdata/ProductRules.h"

#include "core/document/QuantityRecount.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>
#include <algorithm>

namespace masterdata {

namespace {

// Document lines whose use locks a product's code (and refuses its delete).
const char* const kLockTables[] = {"CUSTQUOTE_DETAIL",     "CUSTSALE_DETAIL", "CUSTSALEBK_DETAIL", "INQUIRY_DETAIL",
                                   "PURCHASEORDER_DETAIL", "PURCHASE_DETAIL", "PURCHASEBK_DETAIL"};

// Further lines that only refuse the delete: orders, loans, adjustments, moves, work orders and the ledger.
const char* const kUseTables[] = {"CUSTORDER_DETAIL",   "CUSTLEND_DETAIL",    "CUSTLENDBK_DETAIL",
                                  "SUPPBROW_DETAIL",    "SUPPBROWBK_DETAIL",  "PURCHASEBKREADY_DETAIL",
                                  "CUSTSALEDIS_DETAIL", "PURCHASEDIS_DETAIL", "CHGQTY_DETAIL",
                                  "STOCKMOVE_DETAIL",   "STOCKVOID_DETAIL",   "ASMPROD_TARSUB",
                                  "ASMPROD_SRCSUB",     "OPENPROD_TARSUB",    "OPENPROD_SRCSUB",
                                  "POS_DETAIL",         "PROD_CHGDATA"};

// Walks the tables in list order and stops at the first one holding a line for the product, so the
// order of a list decides which document is reported. The query has no ORDER BY: within one table,
// which matching line comes back is up to the server.
std::optional<ProductUse> firstUse(db::Connection& c, const QString& prodId, const char* const* begin,
                                   const char* const* end)
{
    for (auto t = begin; t != end; ++t) {
        const QString table = QLatin1String(*t);
        // Databases may lack some of these tables, or the product column in them; such a table
        // counts as holding no use instead of failing the query.
        if (!c.tableExists(table) || !c.columnExists(table, QStringLiteral("PROD_ID")))
            continue;
        // Both result columns must be there for the reads below. Without FLAG the table's own name
        // stands in as the kind, and without MASTERBILLID the number is an empty text.
        const bool hasFlag = c.columnExists(table, QStringLiteral("FLAG"));
        const bool hasBill = c.columnExists(table, QStringLiteral("MASTERBILLID"));
        // Table names come from the lists above, never from typed text.
        db::Query q(
            c, QStringLiteral("SELECT FIRST 1 %1, %2 FROM %3 WHERE PROD_ID = ?")
                   .arg(hasFlag ? QStringLiteral("FLAG") : QStringLiteral("CAST('%1' AS VARCHAR(40))").arg(table),
                        hasBill ? QStringLiteral("MASTERBILLID") : QStringLiteral("CAST('' AS VARCHAR(20))"), table));
        q.bind(0, prodId);
        q.open();
        if (q.next())
            return ProductUse{q.asString(0).trimmed(), q.asString(1).trimmed()};
    }
    return std::nullopt;
}

QVariant number(const QVariant& v)
{
    return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty() ? QVariant(0.0) : QVariant(v.toDouble());
}

} // namespace

// Asks only the lock tables, so a product named just in CUSTORDER_DETAIL, for example, gives no
// lock here but is still found by productInUse.
std::optional<ProductUse> productCodeLock(db::Connection& connection, const QString& prodId)
{
    return firstUse(connection, prodId, std::begin(kLockTables), std::end(kLockTables));
}

// The lock tables are asked first and win: a product on both a sale line and an order line is
// reported with the sale.
std::optional<ProductUse> productInUse(db::Connection& connection, const QString& prodId)
{
    if (auto use = productCodeLock(connection, prodId))
        return use;
    return firstUse(connection, prodId, std::begin(kUseTables), std::end(kUseTables));
}

// The opening quantity is tested before the current one, so a product with both gets the opening
// message. A product without a PRODUCT2 row has no quantities to protect and is not refused.
QString productQuantityRefusal(db::Connection& connection, const QString& prodId)
{
    db::Query q(connection, QStringLiteral("SELECT BEFORE_QTY, NOW_QTY FROM PRODUCT2 WHERE PROD_ID = ?"));
    q.bind(0, prodId);
    q.open();
    if (!q.next())
        return {};
    if (q.asFloat(0) != 0)
        return QStringLiteral("商品資料有期初數,不可刪除");
    if (q.asFloat(1) != 0)
        return QStringLiteral("商品資料有現有數,不可刪除");
    return {};
}

// The kind shown is the line's FLAG, or the table name when the table has no such column; the
// number between the corner marks may be empty for the same reason.
QString productUseRefusal(db::Connection& connection, const QString& prodId)
{
    const auto use = productInUse(connection, prodId);
    if (!use)
        return {};
    return prodId + QStringLiteral("代號已關聯於") + use->flag + QStringLiteral("檔◤") + use->bill +
           QStringLiteral("◢..!");
}

// PURCHASEORDER_DETAIL is one of the lock tables, so a line whose master is gone would still lock
// the code and refuse the delete. A line with a null MASTERBILLID matches no master either and is
// removed too.
void dropOrphanOrderLines(db::Connection& connection, const QString& prodId)
{
    connection.exec(QStringLiteral("DELETE FROM PURCHASEORDER_DETAIL D WHERE D.PROD_ID = ? AND NOT EXISTS "
                                   "(SELECT 1 FROM PURCHASEORDER_MASTER M WHERE M.MASTERBILLID = D.MASTERBILLID)"),
                    {prodId});
}

// Rows that belong to one product beside its PRODUCT row.
const char* const kOwnTables[] = {"PRODUCT2", "PRODUCT_DESCRIPTION", "PROD_CHGDATA", "PROD_PRICE",
                                  "PROD_BOM", "PROD_WORK",           "PROD_PACK",    "STORE_QTY"};

// Makes no use or quantity check itself; the refusal functions have to be asked beforehand. The
// PRODUCT row and its own rows go in one transaction, and own tables the database does not have
// are skipped.
void deleteProductRows(db::Connection& connection, const QString& prodId)
{
    db::Transaction tx(connection);
    connection.exec(QStringLiteral("DELETE FROM PRODUCT WHERE PROD_ID = ?"), {prodId});
    for (const char* table : kOwnTables) {
        if (connection.tableExists(QLatin1String(table)))
            connection.exec(QStringLiteral("DELETE FROM %1 WHERE PROD_ID = ?").arg(QLatin1String(table)), {prodId});
    }
    tx.commit();
}

// Leaves the PRODUCT row itself to the caller. PROD_BOM and PROD_WORK are updated twice, once as
// lines owned by the product and once as lines of other products that use it as a part.
void moveProductRows(db::Connection& connection, const QString& from, const QString& to)
{
    for (const char* table : kOwnTables)
        if (connection.tableExists(QLatin1String(table)))
            connection.exec(QStringLiteral("UPDATE %1 SET PROD_ID = ? WHERE PROD_ID = ?").arg(QLatin1String(table)),
                            {to, from});
    // Kits and splits of other products name it as their part.
    for (const char* table : {"PROD_BOM", "PROD_WORK"})
        connection.exec(QStringLiteral("UPDATE %1 SET DE_PROD_ID = ? WHERE DE_PROD_ID = ?").arg(QLatin1String(table)),
                        {to, from});
}

// Writes in a fixed order: cost record, description, prices, packs, store safety quantities, then
// the sums. The sums come last because they need both the PRODUCT2 row and the new safety
// quantities to be in place.
void writeProductCompanions(db::Connection& c, const QString& prodId, const ProductCompanions& d)
{
    const CostRecord& k = d.cost;
    const bool hasCost =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM PRODUCT2 WHERE PROD_ID = ?"), {prodId}).toInt() > 0;
    // An existing cost record takes only the fields listed here. Its average and last costs,
    // quantities and creation stamps stay as stored, even when the form holds other values for
    // them.
    if (hasCost) {
        c.exec(QStringLiteral("UPDATE PRODUCT2 SET FIRST_COST = ?, STD_COST = ?, PUT_ID = ?, P_CHANGE_YN = ?, "
                              "CHG_DATETIME = ?, CHG_USER = ?, CHG_HOST = ? WHERE PROD_ID = ?"),
               {number(k.firstCost), number(k.stdCost), k.putId, k.changeYn.isEmpty() ? QVariant() : k.changeYn,
                d.stamp, d.user, d.host, prodId});
    } else {
        // A new cost record takes every number from the form, and the same user, host and stamp
        // fill both the change and the creation columns. NOW_QTY and SAFE_QTY are replaced by the
        // store sums further down.
        c.exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, PUT_ID, FIRST_COST, STD_COST, AVG_COST, MAVG_COST, "
                              "LAST_COST, NETAVG_COST, SAFE_DAY, SAFE_QTY, BEFORE_QTY, NOW_QTY, P_CHANGE_YN, "
                              "CHG_DATETIME, CHG_USER, CHG_HOST, CR_DATETIME, CR_USER, CR_HOST, WUID) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {prodId,
                k.putId,
                number(k.firstCost),
                number(k.stdCost),
                number(k.avgCost),
                number(k.mavgCost),
                number(k.lastCost),
                number(k.netavgCost),
                number(k.safeDay).toInt(),
                number(k.safeQty).toInt(),
                number(k.beforeQty),
                number(k.nowQty),
                k.changeYn.isEmpty() ? QStringLiteral("N") : k.changeYn,
                d.stamp,
                d.user,
                d.host,
                d.stamp,
                d.user,
                d.host,
                d.wuid});
    }

    // The long description and the row's owner stay; only the remark and the picture path change.
    if (c.exec(QStringLiteral(
                   "UPDATE PRODUCT_DESCRIPTION SET PROD_SIMPLEDESCRIPTION = ?, PHOTOPATH = ? WHERE PROD_ID = ?"),
               {d.remark.trimmed(), d.photoPath.trimmed(), prodId}) == 0)
        c.exec(QStringLiteral("INSERT INTO PRODUCT_DESCRIPTION (PROD_ID, PROD_SIMPLEDESCRIPTION, PHOTOPATH, WUID) "
                              "VALUES (?, ?, ?, ?)"),
               {prodId, d.remark.trimmed(), d.photoPath.trimmed(), d.wuid});

    // Updates first and inserts only when no row was hit. Price levels that are not in the list
    // keep their stored rows.
    for (const auto& [level, price] : d.prices) {
        if (c.exec(QStringLiteral("UPDATE PROD_PRICE SET DEFINE_PRICE = ? WHERE PROD_ID = ? AND PRICE_NO = ?"),
                   {number(price), prodId, level}) == 0)
            c.exec(QStringLiteral("INSERT INTO PROD_PRICE (PROD_ID, PRICE_NO, DEFINE_PRICE) VALUES (?, ?, ?)"),
                   {prodId, level, number(price)});
    }

    // Packs are replaced as a whole, so an empty list removes them all. Each row therefore brings
    // its own audit values along, since the stored ones are lost with the delete.
    c.exec(QStringLiteral("DELETE FROM PROD_PACK WHERE PROD_ID = ?"), {prodId});
    QStringList stored;
    for (const PackRow& p : d.packs) {
        const QString unit = p.unitName.trimmed();
        if (unit.isEmpty() || stored.contains(unit))
            continue; // a row without a unit, or a repeated unit, is not stored
        // Units are compared trimmed, so of "BOX" and " BOX " only the first is stored.
        stored << unit;
        // A rate left empty becomes 1, while an entered 0 stays 0; number() alone would turn both
        // into 0.
        const QVariant rate = number(p.rate).toDouble() == 0 && (p.rate.isNull() || p.rate.toString().isEmpty())
                                  ? QVariant(1.0)
                                  : number(p.rate);
        c.exec(QStringLiteral("INSERT INTO PROD_PACK (PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_BARCODE, PACK_REMARK, "
                              "PACK_INPRICE, PACK_SALEPRICE, CHG_DATETIME, CHG_USER, CHG_HOST, CR_DATETIME, CR_USER, "
                              "CR_HOST, WUID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {prodId, unit, rate, p.barcode, p.remark, p.inPrice, p.salePrice, p.chgDatetime, p.chgUser, p.chgHost,
                p.crDatetime, p.crUser, p.crHost, p.wuid});
    }

    // Only updates: a store for which the product has no STORE_QTY row gets none here.
    for (const StoreSafety& s : d.stores)
        c.exec(QStringLiteral("UPDATE STORE_QTY SET SAFE_QTY = ? WHERE PROD_ID = ? AND STOCK_ID = ?"),
               {number(s.safeQty), prodId, s.stockId});

    // With safety quantities 5 and 7 in two stores SAFE_QTY becomes 12; a product without store
    // rows gets 0 rather than null through COALESCE.
    c.exec(QStringLiteral("UPDATE PRODUCT2 SET "
                          "NOW_QTY = COALESCE((SELECT SUM(NOW_QTY) FROM STORE_QTY WHERE PROD_ID = ?), 0), "
                          "SAFE_QTY = COALESCE((SELECT SUM(SAFE_QTY) FROM STORE_QTY WHERE PROD_ID = ?), 0) "
                          "WHERE PROD_ID = ?"),
           {prodId, prodId, prodId});
}

// The safety sum is written separately from the recount because it adds up what was entered per
// store and does not depend on document lines.
void recountProduct(db::Connection& c, const QString& prodId)
{
    document::recountQuantities(c, prodId);
    c.exec(QStringLiteral("UPDATE PRODUCT2 SET SAFE_QTY = COALESCE((SELECT SUM(SAFE_QTY) FROM STORE_QTY WHERE "
                          "PROD_ID = ?), 0) WHERE PROD_ID = ?"),
           {prodId, prodId});
}

// Reports the first bad row only, counting rows from 1. It trims and compares as
// writeProductCompanions does, which skips such rows without a message, so this check is what
// tells the user.
QString packUnitRefusal(const QStringList& unitNames)
{
    QStringList seen;
    for (int i = 0; i < unitNames.size(); ++i) {
        const QString unit = unitNames[i].trimmed();
        if (unit.isEmpty())
            return QStringLiteral("包裝資料第%1列的包裝單位空白, 請輸入或刪除該列..!").arg(i + 1);
        if (seen.contains(unit))
            return QStringLiteral("包裝單位◤%1◢重複, 每個單位只能有一列..!").arg(unit);
        seen << unit;
    }
    return {};
}

// Saves the opening quantities, deletes the store rows, creates fresh ones, puts the openings back
// and recounts. The openings must be read before the delete, as nothing else here holds them.
void resetProductStores(db::Connection& c, const QString& prodId)
{
    db::Transaction tx(c);
    // Two rows of one store with openings 3 and 4 are kept as a single 7.
    QList<QPair<QString, QVariant>> opening;
    {
        // Repeated rows of one store all count towards its opening quantity.
        db::Query q(c, QStringLiteral("SELECT STOCK_ID, SUM(BEFORE_QTY) FROM STORE_QTY WHERE PROD_ID = ? "
                                      "GROUP BY STOCK_ID"));
        q.bind(0, prodId);
        q.open();
        while (q.next())
            opening.append({q.asString(0), q.value(1)});
    }
    c.exec(QStringLiteral("DELETE FROM STORE_QTY WHERE PROD_ID = ?"), {prodId});
    // Pairing the one product with all of STOCK_ITEM yields a zeroed row per store; without a
    // PRODUCT row for the code, none are created.
    c.exec(
        QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, SAFE_QTY, SAFE_DAY, BEFORE_QTY, NOW_QTY, UPPER_QTY, "
                       "LEND_QTY, SENDIN_QTY) SELECT P.PROD_ID, S.STOCK_ID, 0, 0, 0, 0, 0, 0, 0 "
                       "FROM STOCK_ITEM S, PRODUCT P WHERE P.PROD_ID = ?"),
        {prodId});
    for (const auto& [stock, before] : opening)
        c.exec(QStringLiteral("UPDATE STORE_QTY SET BEFORE_QTY = ? WHERE PROD_ID = ? AND STOCK_ID = ?"),
               {before, prodId, stock});
    // Runs before the commit, so the rebuilt rows and their recounted quantities become visible
    // together.
    recountProduct(c, prodId);
    tx.commit();
}

// Takes the highest number, not the first gap: "001" and "007" give "008". Text that is not a
// number counts as 0, and an empty list gives "001".
QString nextSplitSerNo(const QStringList& existing)
{
    int highest = 0;
    for (const QString& s : existing)
        highest = std::max(highest, s.trimmed().toInt());
    return QStringLiteral("%1").arg(highest + 1, 3, 10, QLatin1Char('0'));
}

// Each part has a fixed width, largest unit first, so within a century keys sort as text in time
// order: 5 January 2024, 10:15:30.250 gives "240105-101530 250".
QString bomKey(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyMMdd-hhmmss zzz"));
}

// Lowering the milliseconds makes the new line sort just ahead of the given one: "240105-101530
// 250" gives "240105-101530 249".
QString bomKeyBefore(const QString& key, const QDateTime& now)
{
    static const QRegularExpression tail(QStringLiteral(" (\\d{3})$"));
    const QRegularExpressionMatch m = tail.match(key);
    if (key.trimmed().isEmpty() || !m.hasMatch())
        return bomKey(now);
    // The number is padded back to three digits, so "010" becomes "009" and the key keeps its
    // length.
    const int lowered = m.captured(1).toInt() - 1;
    return key.left(m.capturedStart(1)) + QString::asprintf("%.3d", lowered);
}

// Quantity 3 at cost 20 with divisor 4 gives 15; with a null, zero or non-numeric divisor it gives
// 60. The result is not rounded.
double bomLineAmount(double qty, double cost, const QVariant& divisor)
{
    const double div = divisor.isNull() || !divisor.isValid() || divisor.toDouble() == 0 ? 1.0 : divisor.toDouble();
    return qty * cost / div;
}

} // namespace masterdata

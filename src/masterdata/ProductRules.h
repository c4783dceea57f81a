#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace db {
class Connection;
}

namespace masterdata {

/// A document line that names a product: the document kind's name and its number.
struct ProductUse {
    QString flag;
    QString bill;
};

/// The first line of the seven document tables whose use locks a product's code.
std::optional<ProductUse> productCodeLock(db::Connection& connection, const QString& prodId);

/// The first line of any document or stock-ledger row naming the product (the code-lock tables
/// first, then orders, loans, adjustments, work orders and the ledger).
std::optional<ProductUse> productInUse(db::Connection& connection, const QString& prodId);

/// Why the product cannot be deleted before the confirmation ("" when nothing refuses): an opening
/// or current quantity in its cost record.
QString productQuantityRefusal(db::Connection& connection, const QString& prodId);

/// The refusal after the confirmation: "<code>代號已關聯於<flag>檔◤<bill>◢..!", or "".
QString productUseRefusal(db::Connection& connection, const QString& prodId);

/// Removes left-over lines of deleted purchase orders for the product.
void dropOrphanOrderLines(db::Connection& connection, const QString& prodId);

/// Deletes the product and every row hanging off it, store rows included, in one transaction.
/// Moves the rows a product owns (costs, remark, prices, packs, store rows, kit and split lines)
/// from its old code to its new one, and the kit and split lines that name it as their part; in the
/// caller's transaction.
void moveProductRows(db::Connection& connection, const QString& from, const QString& to);

void deleteProductRows(db::Connection& connection, const QString& prodId);

/// The cost record as the form holds it; empty numbers are written as 0.
struct CostRecord {
    QString putId;
    QVariant firstCost, stdCost, avgCost, mavgCost, lastCost, netavgCost;
    QVariant safeDay, safeQty, beforeQty, nowQty;
    QString changeYn;
};

struct PackRow {
    QString unitName;
    QVariant rate, barcode, remark, inPrice, salePrice;
    QString chgDatetime, chgUser, chgHost, crDatetime, crUser, crHost, wuid;
};

struct StoreSafety {
    QString stockId;
    QVariant safeQty;
};

/// What the save writes beside the product row.
struct ProductCompanions {
    CostRecord cost;
    QString remark;
    QString photoPath;
    QList<QPair<int, QVariant>> prices; ///< active level -> price
    QList<PackRow> packs;
    QList<StoreSafety> stores;
    QString user, host, stamp, wuid; ///< audit values of this save
};

/// Writes the cost record, description, level prices, packs, store safety quantities and the
/// quantity sums, in the caller's transaction. The description's long text is kept.
void writeProductCompanions(db::Connection& connection, const QString& prodId, const ProductCompanions& data);

/// Rebuilds the product's store rows (one per store, opening quantities kept, the rest 0) and
/// recounts them from the document lines, in one transaction; a failure changes nothing.
/// Why the pack rows cannot be stored as typed: a row without a unit or a unit given twice (the
/// table keeps one row per unit); empty when they can.
QString packUnitRefusal(const QStringList& unitNames);

void resetProductStores(db::Connection& connection, const QString& prodId);

/// Recounts the store rows and the cost record's sums from the document lines (caller's transaction).
void recountProduct(db::Connection& connection, const QString& prodId);

/// The next split line number: highest of the given numbers + 1, three digits.
QString nextSplitSerNo(const QStringList& existing);

/// A bill-of-materials line key: "yymmdd-hhnnss zzz".
QString bomKey(const QDateTime& when);

/// The key of a line inserted before `key`: its last three digits lowered by one; when `key`
/// has none, a fresh key of `now`.
QString bomKeyBefore(const QString& key, const QDateTime& now);

/// DE_QTY × DE_COST ÷ DIV_C, an empty or zero divisor counting as 1.
double bomLineAmount(double qty, double cost, const QVariant& divisor);

} // namespace masterdata

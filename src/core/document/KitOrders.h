#pragma once

#include "core/document/StockLedger.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace document {

struct DocumentKind;

/// A stored document line of a kit product: a work order assembles what a sale takes out of stock,
/// or takes apart what a return brings back.
struct KitLine {
    QString prodId;
    QString stockId;
    QString billDate;
    double qty = 0; ///< QTY + GIVE_QTY: free goods leave stock too
};

/// Who made the orders, for their audit columns.
struct KitStamp {
    QString user;
    QString host;
    QString wuid;
    QString when;    ///< "yyyy/MM/dd hh:mm:ss"
    QString moneyId; ///< currency of the orders
};

/// The stored lines of a document whose product is a kit (MS_YN "Y" now), in line order.
QList<KitLine> storedKitLines(db::Connection& connection, const DocumentKind& kind, const QString& number);

/// The work orders of `orderKind` made from a document (by SOURCE_TYPE and SOURCE_ID).
QStringList ordersMadeFrom(db::Connection& connection, const DocumentKind& orderKind, const QString& sourceType,
                           const QString& sourceId);

/// The work-order form's refusal of a change to the first approved order among those
/// ("◤<number>單號已覆核◢..!"); empty when none is approved.
QString approvedOrderRefusal(db::Connection& connection, const DocumentKind& orderKind, const QString& sourceType,
                             const QString& sourceId);

/// Deletes those orders with their lines and ledger rows, inside the caller's transaction; throws
/// platform::Error with the refusal above, deleting nothing, when one of them is approved.
void deleteOrdersMadeFrom(db::Connection& connection, const DocumentKind& orderKind, const QString& sourceType,
                          const QString& sourceId);

/// The refusal of the bill of materials of a kit line ("" when every line can be exploded).
QString kitRefusal(db::Connection& connection, const QList<KitLine>& lines);

/// Adds the rows the assembly orders of those lines will move: each kit and its parts, in its store.
void addKitRows(db::Connection& connection, const QList<KitLine>& lines, MovedRows& moved);

/// One assembly order per kit line, inside the caller's transaction: the kit as the produced line,
/// its bill of materials exploded one level into the consumed lines in the line's store, the
/// components' standard cost rolled up into the kit, and the ledger rows of both. Returns the
/// numbers made; a bill that cannot be used throws platform::Error with its refusal.
QStringList makeAssemblyOrders(db::Connection& connection, const QString& sourceType, const QString& sourceId,
                               const QList<KitLine>& lines, const KitStamp& stamp);

} // namespace document

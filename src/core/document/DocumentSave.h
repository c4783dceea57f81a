#pragma once

#include "core/document/DocumentKind.h"
#include "core/document/DocumentSettings.h"

#include <QString>
#include <functional>

namespace db {
class Connection;
}
namespace data {
class ClientDataSet;
}

namespace document {

/// A posted document as its form holds it: the kind, the master's current row, the lines and the
/// add/deduct rows, with what the form shows beside them.
struct DocumentRows {
    const DocumentKind& kind;
    const data::ClientDataSet& master;
    data::ClientDataSet& lines;
    data::ClientDataSet* plus = nullptr;
    /// The approval the form shows: "N" stores "N" whatever the loaded row holds.
    QString shownApproval;
    /// The estimated profit of the lines (points are earned on it).
    double estimatedProfit = 0;
    /// One data set per table of kind.lineSets (work orders: consumed, then produced lines); `lines`
    /// is not read when the kind has them.
    QList<data::ClientDataSet*> lineSets = {};
    /// Rows other tables keep for the document (orders made from it), written last inside the
    /// save's transaction so they stand or fall with it.
    std::function<void(db::Connection&)> companions = {};
};

/// Stores the whole document (SaveBill) in one transaction: every row it stored before is deleted,
/// then its master, its lines (of each line table in turn) each with its stock-ledger row, its add/deduct rows and,
/// while the point system is on, its point row are inserted again. The database moves the stores' on-hand quantities
/// with the lines. Any error rolls the whole back and reaches the caller, so the stored version stays as it was; a
/// clash with another user's save of the same products is retried.
void SaveBill(db::Connection& connection, const DocumentRows& rows, const DocumentSettings& settings);

/// Stores a bill that trades nothing the same way: its master and its lines, in one transaction.
void SaveBill(db::Connection& connection, const BillKind& kind, const data::ClientDataSet& master,
              data::ClientDataSet& lines, const QString& shownApproval);

/// Deletes the work orders the kind's save made from the document's kit lines (its kitOrders whose
/// source is this document), with their lines and ledger rows, in the caller's transaction.
void removeKitOrders(db::Connection& connection, const DocumentKind& kind, const QString& number);

} // namespace document

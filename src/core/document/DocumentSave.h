#pragma once

#include "core/document/DocumentKind.h"
#include "core/document/DocumentSettings.h"
#include "core/document/StockLedger.h"
#include "platform/Errors.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class Connection;
class Query;
} // namespace db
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
    /// Adds the product and store rows the companions will move (the parts an assembly order
    /// consumes), so that they are taken with the document's own, in the one order, before anything
    /// is written.
    std::function<void(db::Connection&, MovedRows&)> companionRows = {};
    /// A document not stored before: its number must not be a stored document's. Otherwise it
    /// replaces the stored one, which must still be there.
    bool isNew = false;
    /// For callers without a form's row state: new unless a document is stored under the master's number.
    DocumentRows& newUnlessStored(db::Connection& connection);
};

/// Whether a document of this kind is stored under the number (a save's isNew is its opposite).
bool documentStored(db::Connection& connection, const DocumentKind& kind, const QString& number);

/// A save the document's own values refuse (a number or date no one could mean, a store that is not
/// there, a number another document has); its text names what, and nothing was written.
class SaveRefused : public platform::Error {
  public:
    using platform::Error::Error;
};

/// Stores the whole document (SaveBill) in one transaction: every row it stored before is deleted,
/// then its master, its lines (of each line table in turn) each with its stock-ledger row, its add/deduct rows and,
/// while the point system is on, its point row are inserted again. The database moves the stores' on-hand quantities
/// with the lines. Any error rolls the whole back and reaches the caller, so the stored version stays as it was.
///
/// Before anything is written the values are checked (valuesRefusal, SaveRefused), and the product and store rows
/// the save moves are taken in one order shared by every save, so saves of the same products queue rather than
/// wait on each other in a circle; a clash with another user is tried again until the connection's lock time-out
/// has passed, then reaches the caller as an "in use" db::Error. A new document (isNew)
/// never replaces a stored one of the same number.
void SaveBill(db::Connection& connection, const DocumentRows& rows, const DocumentSettings& settings);

/// Stores a bill that trades nothing the same way: its master and its lines, in one transaction; a master
/// row inserted since the last merge is a new document.
void SaveBill(db::Connection& connection, const BillKind& kind, const data::ClientDataSet& master,
              data::ClientDataSet& lines, const QString& shownApproval);

/// The same for a bill of one row (kind.oneRow): the row alone.
void SaveBill(db::Connection& connection, const BillKind& kind, const data::ClientDataSet& master,
              const QString& shownApproval);

/// The same for a bill of several line sets (kind.lineSets, one data set each in that order);
/// `within` runs last inside the transaction, so a check it throws (SaveRefused) undoes the save.
void SaveBill(db::Connection& connection, const BillKind& kind, const data::ClientDataSet& master,
              const QList<data::ClientDataSet*>& lineSets, const QString& shownApproval,
              const std::function<void(db::Connection&)>& within = {});

/// What a form keeps beside its document that goes with its delete: the product and store rows
/// those companions move, taken with the document's own, and their removal.
struct DeleteCompanions {
    std::function<void(MovedRows&)> rows = {};
    std::function<void()> remove = {};
};

/// Deletes a stored document as its form does, in one transaction: its master row first (a save and
/// a delete of the same document queue there), the product and store rows it moves taken, its lines,
/// add/deduct and point rows, its ledger rows (the rows that followed them go on from the rows before
/// them), the companions, the work orders made from it, and the voucher `voucher` names, if any.
/// `trade` is the kind's trade side, null for a bill that trades nothing; `flagId` the stored
/// FLAG_ID of its ledger rows. A document a receipt or payment settles by then is refused
/// (SaveRefused) and nothing is deleted.
void DeleteBill(db::Connection& connection, const BillKind& kind, const DocumentKind* trade, const QString& number,
                const QString& flagId, const QString& voucher, const DeleteCompanions& companions = {});

/// Whether a receipt's or payment's row settles the stored document (a non-zero PATCH_AMT naming it in
/// the kind's settleTable): a settled document is neither edited nor deleted.
bool settledDocument(db::Connection& connection, const BillKind& kind, const QString& number);

/// Why the document's values cannot be stored, naming the line; empty when they can: a number that is not
/// finite or beyond what the business holds, a date outside 1900 to 2999, or, on a kind that moves stock, a
/// store that does not exist.
QString valuesRefusal(db::Connection& connection, const DocumentRows& rows);

/// The next number of the kind's counter that no stored document has: a counter left behind the
/// stored documents (a restored table, imported documents) is passed over, not reused.
QString freeNumber(db::Connection& connection, const BillKind& kind, const QString& billDate, const QString& kindCode);

/// Takes the product and store rows a delete or save of the stored document moves (its orders' rows
/// and `companionRows`' among them), in the order every save takes them, inside the caller's transaction.
/// Takes every PRODUCT2 and STORE_QTY row a save will change, product by product in code order
/// and each product's stores in code order. The triggers then change only rows the save holds, and
/// two saves that share products meet at the first of them: the later one waits there, is told
/// the row changed, and goes on behind the earlier one instead of holding rows it needs.
class MovedRowLocks {
  public:
    /// Prepares the taking of the rows; nothing is taken yet.
    MovedRowLocks(db::Connection& connection, const MovedRows& moved);
    ~MovedRowLocks();
    MovedRowLocks(const MovedRowLocks&) = delete;
    MovedRowLocks& operator=(const MovedRowLocks&) = delete;
    /// Takes the rows, waiting for saves that hold them, within `lockTimeout`: the seconds the
    /// caller's transaction waits for a row (0: the connection's lock time-out).
    void take(int lockTimeout = 0);

  private:
    db::Connection& m_connection;
    QVariantList m_rows; ///< product and store (none for the product's own row) of each row, in order
};

void lockStoredRows(db::Connection& connection, const DocumentKind& kind, const QString& number,
                    const std::function<void(MovedRows&)>& companionRows = {});

/// Adds the rows the stored lines of the document move.
void addStoredRows(db::Connection& connection, const DocumentKind& kind, const QString& number, MovedRows& moved);

/// Adds the rows the stored orders of `orderKind` made from a document move (the orders a save or
/// delete of the document removes).
void addOrderRows(db::Connection& connection, const DocumentKind& orderKind, const QString& sourceType,
                  const QString& sourceId, MovedRows& moved);

/// Deletes the work orders the kind's save made from the document's kit lines (its kitOrders whose
/// source is this document), with their lines and ledger rows, in the caller's transaction.
void removeKitOrders(db::Connection& connection, const DocumentKind& kind, const QString& number);

} // namespace document

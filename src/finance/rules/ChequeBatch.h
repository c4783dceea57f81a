#pragma once

#include "platform/Errors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace db {
class Connection;
}

namespace finance::batches {

/// How a stored batch moves its bank account (the header triggers do it).
enum class BankEffect { None, PayoutIn, TotalIn, TotalOut };

/// One kind of cheque batch: its tables, the cheques its lines take and what they become, the
/// columns it writes and the account its payout moves. The line triggers move the cheques.
struct BatchKind {
    QString stem;        ///< CHKRDIS: stem + "_MASTER", "_DETAIL", "_NUM"
    QString chequeTable; ///< CHK_RCV or CHK_PAY
    QString accepts;     ///< the state a cheque must be in to join
    QString gives;       ///< the state a stored line gives it
    BankEffect bank = BankEffect::None;
    QStringList masterColumns; ///< written header columns besides the number and the approval mark
    QStringList lineColumns;   ///< written line columns besides the number and the cheque
    /// A re-save checks the account's balance against the batch total (cashing of issued cheques).
    bool checksBalance = false;
    QString noLines = QStringLiteral("票據資料未輸入"); ///< the refusal of a batch of no cheques
    /// The refusal to delete a batch one of whose cheques has moved on since.
    QString movedOnRefusal = QStringLiteral("單中已有異動票據, 不可任意刪除..!");

    QString masterTable() const { return stem + QStringLiteral("_MASTER"); }
    QString lineTable() const { return stem + QStringLiteral("_DETAIL"); }
};

const BatchKind& discount();
const BatchKind& collection();
const BatchKind& endorsement();
const BatchKind& receivedCashing();
const BatchKind& issuedCashing();
/// The five kinds, in that order.
const std::vector<const BatchKind*>& kinds();

/// A batch as its form holds it.
struct Batch {
    QString number;
    QVariantMap header; ///< by column; AGREE_YN is not taken from here for a stored batch
    struct Line {
        QString chequeId;
        QVariantMap values; ///< by column
    };
    QList<Line> lines;
};

/// A save the batch's own content refuses; nothing was written.
class BatchRefused : public platform::Error {
  public:
    using platform::Error::Error;
};

/// The lines that count: those with a cheque number, in order. A cheque named twice is refused
/// ("支票號碼重覆登錄..!"), and so is a batch with none (the kind's noLines).
QList<Batch::Line> countedLines(const BatchKind& kind, const Batch& batch);

/// Stores the batch in one transaction, writing only what changed: lines of cheques no longer in
/// the batch are deleted, lines of new cheques inserted, kept lines updated in their other columns,
/// so a cheque that moved on since keeps its state and no line is run through its triggers twice.
/// The header's totals are the counted lines'; a stored batch keeps its approval mark. A batch
/// that checks the balance is refused ("帳戶餘額不足..!") when the account's balance, with this
/// batch's own stored amount counted back, is below its total. Any error rolls the whole back.
void saveBatch(db::Connection& connection, const BatchKind& kind, Batch& batch, bool isNew);

/// The cheques of a stored batch that have left the state its lines gave them (cashed, returned).
QStringList movedOn(db::Connection& connection, const BatchKind& kind, const QString& number);

/// The approval toggle: a stored "N" becomes "Y", anything else "N"; returns the mark written, ""
/// when the batch is not stored.
QString toggleApproval(db::Connection& connection, const BatchKind& kind, const QString& number);

/// Deletes a stored batch, its lines first, and its voucher when one is named, in one transaction.
void deleteBatch(db::Connection& connection, const BatchKind& kind, const QString& number, const QString& voucher);

} // namespace finance::batches

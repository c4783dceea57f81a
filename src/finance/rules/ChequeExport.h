#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace db {
class Connection;
}

/// The cheques of a stored supplier payment or customer receipt copied into the cheque registers,
/// tied to the document by SOURCE_TYPE and SOURCE_ID: a payment's own cheques (class "1") become
/// issued cheques, its endorsed received cheques (class "2") one endorsement batch, a receipt's
/// cheques received cheques, all in hand.
namespace finance::chequeexport {

/// A stored payment or receipt as the export reads it.
struct Document {
    QString kindCode;           ///< "DA", "DB": SOURCE_TYPE of what it writes
    QVariantMap master;         ///< header by column
    QList<QVariantMap> cheques; ///< cheque rows by column
    QString number() const { return master.value(QStringLiteral("MASTERBILLID")).toString(); }
    /// Whether some cheque row is of the class.
    bool has(const QString& chequeClass) const;
};

/// What an earlier export of the document left in a register.
struct Earlier {
    QStringList cheques;  ///< their numbers
    bool movedOn = false; ///< one of them has left "in hand"
};
/// `table`: CHK_PAY or CHK_RCV.
Earlier earlierCheques(db::Connection& connection, const QString& table, const QString& kindCode,
                       const QString& number);
/// The endorsement batch an earlier export wrote ("" when none).
QString earlierBatch(db::Connection& connection, const QString& kindCode, const QString& number);

/// Where `table` (CHK_PAY or CHK_RCV) holds the cheque `number`, as the clerk reads it: "單據 " and the
/// document it came from, else the register's own name; "" when it holds none, or holds it as the
/// earlier export of the document (`kindCode`, `documentNumber`) being saved again.
QString chequeHolder(db::Connection& connection, const QString& table, const QString& number,
                     const QString& kindCode = {}, const QString& documentNumber = {});

/// Why the document's cheque rows of class "1" cannot go into `table` (CHK_PAY or CHK_RCV): a number
/// given twice in the document, or one the register holds for another document or as its own row,
/// named with that document; "" when none.
QString numberTaken(db::Connection& connection, const QString& table, const Document& document);
/// Whether `table` holds exactly the document's cheque rows of class "1" from its earlier export,
/// by number and amount.
bool registerMatches(db::Connection& connection, const QString& table, const Document& document);

/// The payment or receipt whose cheque rows hold the register's cheque `number` as their own (""
/// when none): its save keeps the register's row, so the row goes only with the document's.
QString holdingDocument(db::Connection& connection, const QString& table, const QString& number);

/// The document's own cheques (class "1") written to `table` (CHK_PAY or CHK_RCV) as part of its save,
/// in the save's transaction: "" when written or nothing was to be written, else why the save must
/// be refused (a number taken, or a change to cheques of which one has moved on; cheques that moved
/// on and are held as the document has them stay where their batch put them).
QString writeWithSave(db::Connection& connection, const QString& table, const Document& document);

/// Why the payment's class "2" rows cannot be endorsed by its batch `batch` ("" when none is stored
/// yet): a cheque named twice, not in the received-cheque register, or out of hand other than by
/// that batch, each named; "" when all of them can.
QString endorsementRefusal(db::Connection& connection, const Document& document, const QString& batch);
/// Whether the batch `batch` holds exactly the payment's class "2" rows, by number and amount.
bool endorsementMatches(db::Connection& connection, const Document& document, const QString& batch);
/// The payment's endorsed cheques (class "2") written as its endorsement batch as part of its save,
/// in the save's transaction, a new batch numbered from CHKRCHG_NUM: "" when written or nothing was
/// to be written, else why the save must be refused (a cheque that cannot be endorsed, or a change
/// to a batch one of whose cheques has moved on; a batch that moved on and is held as the payment
/// has it stays as it is).
QString writeEndorsementWithSave(db::Connection& connection, const Document& document);

/// In one transaction: the earlier exported cheques of the document leave the register and its
/// cheque rows of class "1" are written in hand. Refused (platform::Error) when an earlier one
/// has moved on meanwhile.
void writeIssued(db::Connection& connection, const Document& document);
void writeReceived(db::Connection& connection, const Document& document);
/// The payment's class "2" rows as the endorsement batch `batchNumber` (`isNew` when it is not
/// stored yet; a stored one keeps its number and its cheques that stay); no such rows remove it.
void writeEndorsement(db::Connection& connection, const Document& document, const QString& batchNumber, bool isNew);

} // namespace finance::chequeexport

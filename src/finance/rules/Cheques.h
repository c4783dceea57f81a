#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace finance::cheques {

// State codes of CHK_RCV, CHK_PAY and CHK_RCVBK (CHK_TYPE).
inline const QString kInHand = QStringLiteral("0");
inline const QString kCollection = QStringLiteral("1");
inline const QString kCashed = QStringLiteral("2");
inline const QString kEndorsed = QStringLiteral("3");
inline const QString kDiscounted = QStringLiteral("4");
inline const QString kReturned = QStringLiteral("5");

/// The refusal of a cheque number already on the document or in its register.
inline const QString kDuplicateCheque = QStringLiteral("支票號碼重覆登錄..!");

/// The refusal of a cheque number another document or the register already holds, naming it.
inline QString takenChequeText(const QString& number, const QString& holder)
{
    return QStringLiteral("支票號碼 %1 已存在於%2..!").arg(number, holder);
}

/// Codes "0" to "5" in order, and the registers' captions of them.
const QStringList& stateCodes();
const QStringList& stateCaptions();
/// What the issued-cheque register shows: "0", "2", "5".
const QStringList& issuedStateCodes();
const QStringList& issuedStateCaptions();
/// The collection batch's own words for "0" to "4".
const QStringList& collectionStateCaptions();

/// What storing one row of a batch or return table does to the cheque it names, and what removing
/// the row gives back. The database triggers do these moves; the forms refuse what a move does
/// not accept before they store anything.
struct Move {
    QString table;       ///< the line table: CHKRAGT_DETAIL, ..., CHK_RCVBK
    QString chequeTable; ///< CHK_RCV or CHK_PAY
    QStringList accepts; ///< the states the cheque may be in; empty: any but those in `refuses`
    QStringList refuses; ///< only for an empty `accepts`
    QString gives;       ///< the cheque's state while the row is stored
    QString takesBack;   ///< the state on removal; empty: the one kept in `keptColumn` of the row
    QString keptColumn;  ///< the row's column holding the state to go back to
    bool accept(const QString& state) const;
};
const std::vector<Move>& moves();
/// The move of a table; nullptr for a table that moves no cheque.
const Move* moveOf(const QString& table);

/// One cheque as stored.
struct Stored {
    QString state;
    QString approved; ///< AGREE_YN as stored
    QString sourceId;
    QString dueDate;
    QString keyinTime;
};
/// The stored row of a cheque number in a register table (CHK_RCV, CHK_PAY, CHK_RCVBK).
std::optional<Stored> stored(db::Connection& connection, const QString& table, const QString& number);

/// Approval toggle: "N" becomes "Y", anything else "N"; returns the flag written, "" when the
/// cheque is not stored.
QString toggleApproval(db::Connection& connection, const QString& table, const QString& number);

/// Deletes a register row and, when `voucher` is not empty, that voucher's header and lines, in one
/// transaction. Only a row still in hand and, when `needUnapproved`, still not approved is deleted;
/// false when the row was not there to delete (nothing is changed then).
bool deleteRow(db::Connection& connection, const QString& table, const QString& number, const QString& voucher,
               bool needUnapproved);

/// The voucher stored for a register row under a kind code ("" when none).
QString voucherOf(db::Connection& connection, const QString& kindCode, const QString& number);

/// The next number of an account's cheque book, or the refusal to show.
struct Proposal {
    QString number;
    QString refusal;
};
/// Counts on from the highest number of the book issued on this account, passes over numbers stored
/// already (any account), and refuses a number past the book's last one. The running part is as
/// wide as the book's last number and is compared as a number, so books of any length work.
Proposal nextChequeNumber(db::Connection& connection, const QString& accountId);

/// What is wrong with the cheque states of a database, one line per cheque: every received and
/// issued cheque's CHK_TYPE must be the state that its batch and return rows give it, every return
/// row must keep the state the cheque had without it, and no cheque may stand in two rows of one
/// table or in two batches that exclude each other.
QStringList stateFaults(db::Connection& connection);

} // namespace finance::cheques

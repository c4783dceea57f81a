/*
 * Reads, approves and deletes cheque register rows, proposes the next number of a cheque book and
 * checks stored cheque states against the batch and return rows behind them. The table built by
 * moves() is shared ground: moveOf looks a move up in it, Move::accept applies its conditions, and
 * stateFaults walks it for rows without a cheque. stateFaults derives the expected states with
 * code of its own, so a changed or added move has to be changed there too. Table names given by
 * callers pass through registerTable before they enter a statement, while cheque numbers are bound
 * as parameters. Between calls only constant lists are kept.
 */
#include "finance/rules/Cheques.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QSet>
#include <stdexcept>

namespace finance::cheques {

namespace {

/// Table names reach statements only from this list.
const QString& registerTable(const QString& table)
{
    static const QStringList tables{QStringLiteral("CHK_RCV"), QStringLiteral("CHK_PAY"), QStringLiteral("CHK_RCVBK")};
    // The match is exact, so a name in lower case or with a blank throws as well. That is an error
    // in the calling code, not something a user can cause by a wrong cheque number.
    const qsizetype at = tables.indexOf(table);
    if (at < 0)
        throw std::logic_error("not a cheque register: " + table.toStdString());
    // The reference points into the static list, not at the argument, so callers may hold it for
    // as long as they like.
    return tables.at(at);
}

// Fills with zeros on the left: 42 at width 5 gives "00042". A number with more digits than the
// width is not cut, so 1000 at width 3 stays "1000".
QString padded(qint64 n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

} // namespace

// Paired with stateCaptions() by position; an entry added or moved in one list must be added or
// moved in the other.
const QStringList& stateCodes()
{
    static const QStringList codes{kInHand, kCollection, kCashed, kEndorsed, kDiscounted, kReturned};
    return codes;
}

const QStringList& stateCaptions()
{
    static const QStringList captions{QStringLiteral("未兌"), QStringLiteral("托收"), QStringLiteral("已兌"),
                                      QStringLiteral("轉付"), QStringLiteral("貼現"), QStringLiteral("退票")};
    return captions;
}

// Here the position is not the code: index 1 is "2" (cashed). Look a code up in this list and take
// the caption at the same index of issuedStateCaptions().
const QStringList& issuedStateCodes()
{
    static const QStringList codes{kInHand, kCashed, kReturned};
    return codes;
}

const QStringList& issuedStateCaptions()
{
    static const QStringList captions{QStringLiteral("未兌"), QStringLiteral("已兌"), QStringLiteral("退票")};
    return captions;
}

// Five entries against the six of stateCodes(): "5" (returned) has no caption here, so an index
// taken from stateCodes() needs a bounds check first.
const QStringList& collectionStateCaptions()
{
    static const QStringList captions{QStringLiteral("庫存"), QStringLiteral("託收"), QStringLiteral("已兌"),
                                      QStringLiteral("轉付"), QStringLiteral("貼現")};
    return captions;
}

// An empty `accepts` switches to the exclusion list. An unlisted code such as "9" is therefore
// refused by a move that names its states, but accepted by the CHK_RCVBK move, which refuses only
// "2" and "5".
bool Move::accept(const QString& state) const
{
    return accepts.isEmpty() ? !refuses.contains(state) : accepts.contains(state);
}

// Collection and cashing form a chain: cashing takes only a cheque in state "1" and its removal
// gives "1" back, so the collection row is still there beneath it. Endorsement and discounting
// both start from "0", as collection does, which makes the three exclude each other. Discounting
// and returns go back to the state kept in their own row instead of a fixed one.
const std::vector<Move>& moves()
{
    const QString rcv = QStringLiteral("CHK_RCV");
    static const std::vector<Move> all{
        {.table = QStringLiteral("CHKRAGT_DETAIL"),
         .chequeTable = rcv,
         .accepts = {kInHand},
         .gives = kCollection,
         .takesBack = kInHand},
        {.table = QStringLiteral("CHKRCSH_DETAIL"),
         .chequeTable = rcv,
         .accepts = {kCollection},
         .gives = kCashed,
         .takesBack = kCollection},
        {.table = QStringLiteral("CHKRCHG_DETAIL"),
         .chequeTable = rcv,
         .accepts = {kInHand},
         .gives = kEndorsed,
         .takesBack = kInHand},
        {.table = QStringLiteral("CHKRDIS_DETAIL"),
         .chequeTable = rcv,
         .accepts = {kInHand},
         .gives = kDiscounted,
         .keptColumn = QStringLiteral("OLD_CHKTYPE")},
        {.table = QStringLiteral("CHKPCSH_DETAIL"),
         .chequeTable = QStringLiteral("CHK_PAY"),
         .accepts = {kInHand},
         .gives = kCashed,
         .takesBack = kInHand},
        // A return is refused for a cashed cheque and for one returned already: a second return
        // would keep "5" as the state to go back to, and the cheque could never leave it.
        {.table = QStringLiteral("CHK_RCVBK"),
         .chequeTable = rcv,
         .refuses = {kCashed, kReturned},
         .gives = kReturned,
         .keptColumn = QStringLiteral("CHK_TYPE")},
    };
    return all;
}

// The pointer leads into the static vector of moves() and stays valid after the call.
const Move* moveOf(const QString& table)
{
    for (const Move& m : moves())
        if (m.table == table)
            return &m;
    return nullptr;
}

// For CHK_RCVBK the `state` read here is the one the return keeps for going back, since CHK_TYPE
// is that table's `keptColumn`; it is not the cheque's present state. Only the first row is read
// if a number is stored more than once.
std::optional<Stored> stored(db::Connection& connection, const QString& table, const QString& number)
{
    db::Query q(connection, QStringLiteral("SELECT CHK_TYPE, AGREE_YN, SOURCE_ID, EXPDATE, KEYINTIME FROM %1 "
                                           "WHERE CHK_ID = ?")
                                .arg(registerTable(table)));
    q.bind(0, number);
    q.open();
    if (!q.next())
        return std::nullopt;
    return Stored{q.asString(0), q.asString(1), q.asString(2), q.asString(3), q.asString(4)};
}

QString toggleApproval(db::Connection& connection, const QString& table, const QString& number)
{
    const QString& t = registerTable(table);
    db::Transaction tr(connection);
    // The flip happens inside the statement, so it works on the stored flag and not on one a form
    // read earlier. A NULL flag does not equal 'N' and becomes 'N', which means that such a cheque
    // needs two toggles to reach 'Y'.
    const int rows = connection.exec(
        QStringLiteral("UPDATE %1 SET AGREE_YN = CASE WHEN AGREE_YN = 'N' THEN 'Y' ELSE 'N' END WHERE CHK_ID = ?")
            .arg(t),
        {number});
    // Read back before the commit, so the caller gets the flag as this transaction wrote it.
    QString flag =
        rows > 0
            ? connection.scalar(QStringLiteral("SELECT AGREE_YN FROM %1 WHERE CHK_ID = ?").arg(t), {number}).toString()
            : QString();
    tr.commit();
    return flag;
}

bool deleteRow(db::Connection& connection, const QString& table, const QString& number, const QString& voucher,
               bool needUnapproved)
{
    const QString& t = registerTable(table);
    db::Transaction tr(connection);
    // The guards are part of the statement, so a state or approval changed by another user since
    // the checks keeps the row.
    const int rows = connection.exec(QStringLiteral("DELETE FROM %1 WHERE CHK_ID = ? AND CHK_TYPE = '0'%2")
                                         .arg(t, needUnapproved ? QStringLiteral(" AND AGREE_YN = 'N'") : QString()),
                                     {number});
    // No row matched: the cheque is gone, has left state "0" or, with `needUnapproved`, its flag
    // is not 'N' (a NULL flag keeps the row too). Returning here leaves the voucher in place along
    // with its cheque.
    if (rows == 0) {
        tr.rollback();
        return false;
    }
    if (!voucher.isEmpty()) {
        // The lines go before their header, so at no step does a line stand without one.
        connection.exec(QStringLiteral("DELETE FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?"), {voucher});
        connection.exec(QStringLiteral("DELETE FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?"), {voucher});
    }
    tr.commit();
    return true;
}

// The empty string for no voucher is also what deleteRow takes as no voucher to delete.
QString voucherOf(db::Connection& connection, const QString& kindCode, const QString& number)
{
    return connection
        .scalar(QStringLiteral("SELECT FIRST 1 MASTERBILLID FROM ACCOUNTVOUCHER_MASTER WHERE SOURCE_TYPE = ? AND "
                               "SOURCE_ID = ?"),
                {kindCode, number})
        .toString();
}

// With lead "AB", first "001" and last "050", a stored AB007 of this account and AB008 of another,
// counting starts at 8, passes over it and proposes "AB009". Nothing is reserved: two calls give
// the same number until a cheque using it is stored.
Proposal nextChequeNumber(db::Connection& connection, const QString& accountId)
{
    const QString noLead = QStringLiteral("請輸入票號前導碼");
    if (accountId.trimmed().isEmpty())
        return {{}, noLead};
    db::Query book(connection, QStringLiteral("SELECT PAGE_LEADCODE, PAGE_INICODE, PAGE_ENDCODE, PAGE_LENGTH FROM "
                                              "BANK_ACCOUNT WHERE ACNT_ID = ?"));
    book.bind(0, accountId);
    book.open();
    if (!book.next())
        return {{}, noLead};
    const QString lead = book.asString(0).trimmed();
    const QString first = book.asString(1).trimmed();
    const QString last = book.asString(2).trimmed();
    bool lengthOk = false;
    const int length = book.asString(3).trimmed().toInt(&lengthOk);
    if (lead.isEmpty())
        return {{}, noLead};
    // Width of the running part: the last number's length, else the total length less the lead,
    // else the first number's length. A total of 9 with lead "AB" and no last number gives 7.
    int width = int(last.length());
    if (width == 0 && lengthOk)
        width = length - int(lead.length());
    if (width <= 0)
        width = int(first.length());
    const QString usedUp = QStringLiteral("支票號碼已開立完畢!");
    // A book without a usable width gets the same refusal as a finished one. The upper limit keeps
    // the power of ten computed below, at most 10^17, within qint64.
    if (width <= 0 || width > 17)
        return {{}, usedUp};
    bool ok = false;
    qint64 from = first.toLongLong(&ok);
    if (!ok || from < 0)
        from = 1;
    qint64 to = last.toLongLong(&ok);
    // Without a readable last number the book ends at the largest number of its width: width 3
    // gives 1000 - 1 = 999.
    if (!ok) {
        to = 1;
        for (int i = 0; i < width; ++i)
            to *= 10;
        --to;
    }

    QSet<qint64> issued;
    // -1 means none found; 0 cannot serve because a book may start at 0.
    qint64 highestOwn = -1;
    // A cheque written on a stored payment is issued, though not yet exported into the register.
    db::Query q(connection, QStringLiteral("SELECT CHK_ID, ACNT_ID FROM CHK_PAY WHERE CHK_ID STARTING WITH ? UNION ALL "
                                           "SELECT CHK_ID, ACNT_ID FROM PAY_CHK WHERE CHK_CLASSNO = '1' AND CHK_ID "
                                           "STARTING WITH ?"));
    q.bind(0, lead);
    q.bind(1, lead);
    q.open();
    while (q.next()) {
        const QString rest = q.asString(0).mid(lead.length());
        // A number of another width belongs to a different book that shares the lead, or to a
        // longer lead that begins the same way.
        if (rest.length() != width)
            continue;
        const qint64 n = rest.toLongLong(&ok);
        // toLongLong would read a sign as part of the number, so "-12" would pass as a
        // three-character running part.
        if (!ok || rest.contains(QLatin1Char('-')) || rest.contains(QLatin1Char('+')))
            continue;
        issued.insert(n);
        // Only this account's numbers within the book's range move the starting point; a stray
        // number beyond the last one would otherwise make the book look finished. Those left out
        // here are still in `issued` and get skipped.
        if (q.asString(1) == accountId && n >= from && n <= to && n > highestOwn)
            highestOwn = n;
    }
    qint64 next = highestOwn >= 0 ? highestOwn + 1 : from;
    while (issued.contains(next))
        ++next;
    // Also reached when the book's first number lies beyond its last. The number that did not fit
    // is put before the message only for a total length of 9.
    if (next > to)
        return {{}, (lengthOk && length == 9 ? lead + padded(next, width) : QString()) + usedUp};
    return {lead + padded(next, width), {}};
}

QStringList stateFaults(db::Connection& connection)
{
    QStringList faults;
    // Builds a subquery counting a table's rows for the outer cheque C. The names are literals
    // from this function, so they do not go through registerTable.
    const auto count = [](const char* table) {
        return QStringLiteral("(SELECT COUNT(*) FROM %1 X WHERE X.CHK_ID = C.CHK_ID)").arg(QLatin1String(table));
    };
    // Result columns: 0 number, 1 state, 2 to 6 the row counts in the order of the arguments, 7
    // the state kept by the return, 8 the one kept by discounting, 9 the register rows of the
    // number. A new subquery must not shift these indexes.
    db::Query rcv(connection, QStringLiteral("SELECT C.CHK_ID, C.CHK_TYPE, %1, %2, %3, %4, %5, "
                                             "(SELECT FIRST 1 X.CHK_TYPE FROM CHK_RCVBK X WHERE X.CHK_ID = C.CHK_ID), "
                                             "(SELECT FIRST 1 X.OLD_CHKTYPE FROM CHKRDIS_DETAIL X WHERE X.CHK_ID = "
                                             "C.CHK_ID), "
                                             "(SELECT COUNT(*) FROM CHK_RCV Y WHERE Y.CHK_ID = C.CHK_ID) "
                                             "FROM CHK_RCV C WHERE C.CHK_ID IS NOT NULL")
                                  .arg(count("CHKRAGT_DETAIL"), count("CHKRCSH_DETAIL"), count("CHKRCHG_DETAIL"),
                                       count("CHKRDIS_DETAIL"), count("CHK_RCVBK")));
    rcv.open();
    while (rcv.next()) {
        const QString id = rcv.asString(0);
        const QString state = rcv.asString(1);
        const int collected = rcv.asInteger(2), cashed = rcv.asInteger(3), endorsed = rcv.asInteger(4),
                  discounted = rcv.asInteger(5), returned = rcv.asInteger(6);
        const QString where = QStringLiteral("received cheque %1").arg(id);
        if (rcv.asInteger(9) > 1)
            faults << where + QStringLiteral(": %1 rows of the number").arg(rcv.asInteger(9));
        const std::pair<const char*, int> counts[] = {{"collection", collected},
                                                      {"cashing", cashed},
                                                      {"endorsement", endorsed},
                                                      {"discounting", discounted},
                                                      {"return", returned}};
        for (const auto& [what, n] : counts)
            if (n > 1)
                faults << where + QStringLiteral(": in %1 %2 rows").arg(n).arg(QLatin1String(what));
        // Each comparison adds 0 or 1, so the sum is the number of different batch kinds holding
        // the cheque, however many rows each has.
        if ((collected > 0) + (endorsed > 0) + (discounted > 0) > 1)
            faults << where + QStringLiteral(": collected %1, endorsed %2, discounted %3 at once")
                                  .arg(collected)
                                  .arg(endorsed)
                                  .arg(discounted);
        if (cashed > 0 && collected == 0)
            faults << where + QStringLiteral(": cashed without collection");
        if (discounted > 0 && rcv.asString(8) != kInHand)
            faults << where + QStringLiteral(": discounting keeps state %1").arg(rcv.asString(8));
        // The latest step wins. A cashed cheque still has its collection row, so cashing must be
        // tested before collection: one row in each gives "2", not "1".
        QString given = kInHand;
        if (cashed > 0)
            given = kCashed;
        else if (collected > 0)
            given = kCollection;
        else if (endorsed > 0)
            given = kEndorsed;
        else if (discounted > 0)
            given = kDiscounted;
        // Judged last, because the return must keep the state the other rows give. A collected
        // cheque that is returned should keep "1" and itself stand at "5".
        if (returned > 0) {
            if (rcv.asString(7) != given)
                faults << where +
                              QStringLiteral(": its return keeps %1, its batches give %2").arg(rcv.asString(7), given);
            given = kReturned;
        }
        if (state != given)
            faults << where + QStringLiteral(": state %1, its rows give %2").arg(state, given);
    }

    db::Query pay(connection, QStringLiteral("SELECT C.CHK_ID, C.CHK_TYPE, %1, "
                                             "(SELECT COUNT(*) FROM CHK_PAY Y WHERE Y.CHK_ID = C.CHK_ID) "
                                             "FROM CHK_PAY C WHERE C.CHK_ID IS NOT NULL")
                                  .arg(count("CHKPCSH_DETAIL")));
    pay.open();
    while (pay.next()) {
        const QString where = QStringLiteral("issued cheque %1").arg(pay.asString(0));
        if (pay.asInteger(3) > 1)
            faults << where + QStringLiteral(": %1 rows of the number").arg(pay.asInteger(3));
        if (pay.asInteger(2) > 1)
            faults << where + QStringLiteral(": in %1 cashing rows").arg(pay.asInteger(2));
        // CHKPCSH_DETAIL is the one table in moves() that acts on CHK_PAY, so its rows alone
        // decide between "0" and "2".
        const QString given = pay.asInteger(2) > 0 ? kCashed : kInHand;
        if (pay.asString(1) != given)
            faults << where + QStringLiteral(": state %1, its rows give %2").arg(pay.asString(1), given);
    }

    // A row that names no stored cheque moved nothing, and its removal would move nothing back.
    for (const Move& m : moves()) {
        // Both table names come from moves(), so a move added there is covered without a change
        // here. A row whose CHK_ID is NULL matches no cheque and is listed as well, with an empty
        // number.
        db::Query orphans(connection, QStringLiteral("SELECT X.CHK_ID FROM %1 X WHERE NOT EXISTS (SELECT 1 FROM %2 C "
                                                     "WHERE C.CHK_ID = X.CHK_ID)")
                                          .arg(m.table, m.chequeTable));
        orphans.open();
        while (orphans.next())
            faults << QStringLiteral("%1 row of %2 names no cheque").arg(m.table, orphans.asString(0));
    }
    return faults;
}

} // namespace finance::cheques

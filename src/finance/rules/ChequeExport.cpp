/*
 * Carries the cheques of a payment or receipt document into the cheque registers, and the cheques
 * it passes on into an endorsement batch. Rows of class "1" become rows of CHK_PAY or CHK_RCV,
 * tied to the document by SOURCE_TYPE and SOURCE_ID; rows of class "2" name cheques already in
 * CHK_RCV and go through batches::saveBatch. The two WithSave functions look for an earlier
 * export, refuse or leave it if its cheques have moved on, and otherwise call a writer that
 * replaces it. They return a refusal as a message, and an empty string when the save may go on.
 */
#include "finance/rules/ChequeExport.h"

#include "core/Numbering.h"
#include "finance/rules/ChequeBatch.h"
#include "finance/rules/Cheques.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace finance::chequeexport {

namespace {

const QStringList& auditColumns()
{
    static const QStringList columns{QStringLiteral("CHG_DATETIME"), QStringLiteral("CHG_USER"),
                                     QStringLiteral("CHG_HOST"),     QStringLiteral("CR_DATETIME"),
                                     QStringLiteral("CR_USER"),      QStringLiteral("CR_HOST"),
                                     QStringLiteral("WUID")};
    return columns;
}

// An absent column, a null and a string of blanks all come out empty, so one isEmpty test covers
// them.
QString text(const QVariantMap& row, const char* column)
{
    return row.value(QLatin1String(column)).toString().trimmed();
}

// Falls back when the text does not parse, not when it is zero: with a fallback of 1, an empty
// MONEY_RATE gives 1 and "0" gives 0.
double number(const QVariantMap& row, const char* column, double otherwise)
{
    bool ok = false;
    const double value = row.value(QLatin1String(column)).toString().trimmed().toDouble(&ok);
    return ok ? value : otherwise;
}

/// Table names reach statements only from this list.
const QString& registerTable(const QString& table)
{
    // The function returns references to these statics, so a caller may keep one, and the SQL is
    // built from them and not from the string passed in.
    static const QString pay = QStringLiteral("CHK_PAY"), rcv = QStringLiteral("CHK_RCV");
    if (table == pay)
        return pay;
    if (table == rcv)
        return rcv;
    throw platform::Error(QStringLiteral("not a cheque register: ") + table);
}

// Values are matched to columns by position alone, so both lists must have the same length and
// order.
void insert(db::Connection& c, const QString& table, const QStringList& columns, const QVariantList& values)
{
    c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(table, columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(',')),
           values);
}

/// The earlier rows leave the register, refused when one of them has moved on since it was looked at.
void clearEarlier(db::Connection& c, const QString& table, const Document& d)
{
    // Must run inside the writer's transaction, ahead of its inserts. A cheque may have been
    // collected or cashed after writeWithSave looked, and deleting its row would lose that, so the
    // exception comes before the DELETE.
    const QVariant moved = c.scalar(QStringLiteral("SELECT FIRST 1 CHK_ID FROM %1 WHERE SOURCE_TYPE = ? AND SOURCE_ID "
                                                   "= ? AND CHK_TYPE IS DISTINCT FROM ? WITH LOCK")
                                        .arg(table),
                                    {d.kindCode, d.number(), cheques::kInHand});
    if (moved.isValid())
        throw platform::Error(QStringLiteral("支票 %1 已異動，不可重新匯出..!").arg(moved.toString()));
    // Takes out the document's rows whatever cheques it lists now, so one dropped from the form
    // also leaves the register.
    c.exec(QStringLiteral("DELETE FROM %1 WHERE SOURCE_TYPE = ? AND SOURCE_ID = ?").arg(table),
           {d.kindCode, d.number()});
}

} // namespace

// The class tells the cheques a document registers ("1") from those it passes on ("2"). A row
// without a number does not count, as the writers skip it too.
bool Document::has(const QString& chequeClass) const
{
    for (const QVariantMap& row : cheques)
        if (text(row, "CHK_CLASSNO") == chequeClass && !text(row, "CHK_ID").isEmpty())
            return true;
    return false;
}

// Gives the message for the first clash. A number typed twice is looked for within the document
// itself, since the register may not hold it yet and the query would miss it.
QString numberTaken(db::Connection& connection, const QString& table, const Document& d)
{
    const QString& name = registerTable(table);
    QStringList seen;
    for (const QVariantMap& row : d.cheques) {
        const QString id = text(row, "CHK_ID");
        if (text(row, "CHK_CLASSNO") != QLatin1String("1") || id.isEmpty())
            continue;
        if (seen.contains(id))
            return QStringLiteral("支票號碼 %1 重複輸入, 無法存檔..!").arg(id);
        seen << id;
        // The document's own kind and number go along so that its earlier export is not taken for
        // a clash, which would block a re-save.
        if (const QString holder = chequeHolder(connection, name, id, d.kindCode, d.number()); !holder.isEmpty())
            return QStringLiteral("支票號碼 %1 已存在於%2, 無法存檔..!").arg(id, holder);
    }
    return {};
}

// With an empty kindCode no row counts as the asker's own. A row without a source document is
// reported by the name of its register.
QString chequeHolder(db::Connection& connection, const QString& table, const QString& number, const QString& kindCode,
                     const QString& documentNumber)
{
    const QString& name = registerTable(table);
    db::Query q(connection, QStringLiteral("SELECT SOURCE_TYPE, SOURCE_ID FROM %1 WHERE CHK_ID = ?").arg(name));
    q.bind(0, number.trimmed());
    q.open();
    if (!q.next())
        return {};
    const QString type = q.asString(0).trimmed(), source = q.asString(1).trimmed();
    if (!kindCode.isEmpty() && type == kindCode && source == documentNumber)
        return {}; // its own earlier export, replaced by this save
    return !source.isEmpty()                  ? QStringLiteral("單據 ") + source
           : name == QLatin1String("CHK_RCV") ? QStringLiteral("應收票據資料")
                                              : QStringLiteral("應付票據資料");
}

// Whether the rows `sql` reads (number, amount; bound to `values`) are the document's cheques of a
// class, whatever their order.
bool holdsTheCheques(db::Connection& connection, const Document& d, const char* chequeClass, const QString& sql,
                     const QVariantList& values)
{
    // Fifteen significant digits drop the noise of double arithmetic: 0.1 + 0.2 and 0.3 both give
    // "0.3". A cheque AB12 of 1500 becomes "AB12:1500".
    const auto key = [](const QString& id, double amount) {
        return id + QLatin1Char(':') + QString::number(amount, 'g', 15);
    };
    QStringList wanted;
    for (const QVariantMap& row : d.cheques)
        if (text(row, "CHK_CLASSNO") == QLatin1String(chequeClass) && !text(row, "CHK_ID").isEmpty())
            wanted << key(text(row, "CHK_ID"), number(row, "AMT", 0));
    QStringList held;
    db::Query q(connection, sql);
    q.bindAll(values);
    q.open();
    while (q.next())
        held << key(q.asString(0).trimmed(), q.asFloat(1));
    // Sorting makes row order irrelevant while repeats still count: A, A, B does not equal A, B.
    wanted.sort();
    held.sort();
    return wanted == held;
}

// Number and amount alone are compared, so a changed due date or bank still counts as a match.
bool registerMatches(db::Connection& connection, const QString& table, const Document& d)
{
    return holdsTheCheques(
        connection, d, "1",
        QStringLiteral("SELECT CHK_ID, AMT FROM %1 WHERE SOURCE_TYPE = ? AND SOURCE_ID = ?").arg(registerTable(table)),
        {d.kindCode, d.number()});
}

Earlier earlierCheques(db::Connection& connection, const QString& table, const QString& kindCode, const QString& number)
{
    db::Query q(connection, QStringLiteral("SELECT CHK_ID, CHK_TYPE FROM %1 WHERE SOURCE_TYPE = ? AND SOURCE_ID = ?")
                                .arg(registerTable(table)));
    q.bind(0, kindCode);
    q.bind(1, number);
    q.open();
    Earlier out;
    while (q.next()) {
        out.cheques << q.asString(0);
        // Once set, the mark stays set: a later cheque still in hand does not clear it.
        out.movedOn = out.movedOn || q.asString(1) != cheques::kInHand;
    }
    return out;
}

// Relies on writeEndorsement putting the same kind and number in the batch header. An empty result
// means the document has no batch yet.
QString earlierBatch(db::Connection& connection, const QString& kindCode, const QString& number)
{
    return connection
        .scalar(
            QStringLiteral("SELECT FIRST 1 MASTERBILLID FROM CHKRCHG_MASTER WHERE SOURCE_TYPE = ? AND SOURCE_ID = ?"),
            {kindCode, number})
        .toString();
}

// The join asks the document's own cheque table whether it still lists this cheque as class "1". A
// register row that names a source with no such line behind it gives an empty result.
QString holdingDocument(db::Connection& connection, const QString& table, const QString& number)
{
    const QString& name = registerTable(table);
    const QString rows = name == QLatin1String("CHK_RCV") ? QStringLiteral("REC_CHK") : QStringLiteral("PAY_CHK");
    return connection
        .scalar(QStringLiteral("SELECT FIRST 1 R.SOURCE_ID FROM %1 R JOIN %2 D ON D.MASTERBILLID = R.SOURCE_ID AND "
                               "D.CHK_ID = R.CHK_ID AND D.CHK_CLASSNO = '1' WHERE R.CHK_ID = ?")
                    .arg(name, rows),
                {number})
        .toString()
        .trimmed();
}

// Besides returning a refusal this can throw: clearEarlier does so if a cheque moves on between
// the checks here and the rewrite.
QString writeWithSave(db::Connection& connection, const QString& table, const Document& d)
{
    const bool received = registerTable(table) == QLatin1String("CHK_RCV");
    if (QString taken = numberTaken(connection, table, d); !taken.isEmpty())
        return taken;
    const Earlier earlier = earlierCheques(connection, table, d.kindCode, d.number());
    // A document that has lost its last class "1" cheque still goes on if it exported some before,
    // because the writer has to clear those rows.
    if (!d.has(QStringLiteral("1")) && earlier.cheques.isEmpty())
        return {};
    if (earlier.movedOn) {
        // Once a cheque has moved on, the register is not rewritten. If A was exported at 100 and
        // then cashed, saving the document with A at 100 passes and writes nothing, while changing
        // A to 120 or adding B is refused.
        if (registerMatches(connection, table, d))
            return {};
        return received ? QStringLiteral("支票已兌付或託收不可重新匯出..!")
                        : QStringLiteral("支票已兌付不可重新匯出..!");
    }
    if (received)
        writeReceived(connection, d);
    else
        writeIssued(connection, d);
    return {};
}

// Stops at the first cheque that may not be passed on. Each must be in CHK_RCV and either be in
// hand or already sit in this document's own batch; batch is empty when there is none yet.
QString endorsementRefusal(db::Connection& connection, const Document& d, const QString& batch)
{
    QStringList seen;
    for (const QVariantMap& row : d.cheques) {
        const QString id = text(row, "CHK_ID");
        if (text(row, "CHK_CLASSNO") != QLatin1String("2") || id.isEmpty())
            continue;
        if (seen.contains(id))
            return QStringLiteral("轉付票據 %1 重複輸入, 無法存檔..!").arg(id);
        seen << id;
        db::Query q(connection, QStringLiteral("SELECT CHK_TYPE, CHKRCHG_ID FROM CHK_RCV WHERE CHK_ID = ?"));
        q.bind(0, id);
        q.open();
        if (!q.next())
            return QStringLiteral("轉付票據 %1 票據號碼輸入錯誤..!").arg(id);
        const QString state = q.asString(0).trimmed(), by = q.asString(1).trimmed();
        if (state == cheques::kInHand)
            continue;
        // Its own batch already holds it: a re-save keeps the line.
        if (state == cheques::kEndorsed && !batch.isEmpty() && by == batch)
            continue;
        // Naming the other batch needs a recorded number. An endorsed cheque without one falls
        // through to the general message.
        if (state == cheques::kEndorsed && !by.isEmpty())
            return QStringLiteral("轉付票據 %1 已轉付於 %2, 無法存檔..!").arg(id, by);
        return QStringLiteral("轉付票據 %1 票據已託收或兌現..!").arg(id);
    }
    return {};
}

// Reads the batch's lines and not the register, because a CHK_RCV row names the document that
// received the cheque, not the one that passes it on. Without a batch the result is true just for
// a document with no class "2" cheques.
bool endorsementMatches(db::Connection& connection, const Document& d, const QString& batch)
{
    // Without a batch nothing is held: a null number matches no row.
    return holdsTheCheques(connection, d, "2",
                           QStringLiteral("SELECT CHK_ID, AMT FROM CHKRCHG_DETAIL WHERE MASTERBILLID = ?"),
                           {batch.isEmpty() ? QVariant() : QVariant(batch)});
}

QString writeEndorsementWithSave(db::Connection& connection, const Document& d)
{
    const QString batch = earlierBatch(connection, d.kindCode, d.number()).trimmed();
    // With no cheques to pass on but a batch from before, the save carries on so that
    // writeEndorsement deletes that batch.
    if (!d.has(QStringLiteral("2")) && batch.isEmpty())
        return {};
    if (!batch.isEmpty() && !batches::movedOn(connection, batches::endorsement(), batch).isEmpty()) {
        // A cheque returned since stays where its return put it while the payment keeps it.
        if (endorsementMatches(connection, d, batch))
            return {};
        return QStringLiteral("支票已兌付不可重新匯出..!");
    }
    // Checked before a number is drawn, so a save refused here uses none up.
    if (QString refusal = endorsementRefusal(connection, d, batch); !refusal.isEmpty())
        return refusal;
    // The counter commits on its own, as every number drawn; a save undone leaves a gap only.
    const QString day = text(d.master, "PAY_DATE").isEmpty() ? text(d.master, "BILL_DATE") : text(d.master, "PAY_DATE");
    // A re-save keeps its batch number. A new one is dated by PAY_DATE, or by BILL_DATE when that
    // is empty.
    const QString number =
        batch.isEmpty() ? core::GetMaxBillID(connection, QStringLiteral("CHKRCHG_NUM"), day, QStringLiteral("FI"))
                        : batch;
    // Duplicates and empty batches are settled before saveBatch is reached, so the refusal left to
    // catch is a new number that already exists. Other errors pass on to the caller.
    try {
        writeEndorsement(connection, d, number, batch.isEmpty());
    } catch (const batches::BatchRefused& e) {
        return e.message();
    }
    return {};
}

// Replaces the document's whole export in one transaction. With no class "1" cheque left, the
// delete alone is committed, which is how an emptied document leaves the register.
void writeIssued(db::Connection& connection, const Document& d)
{
    const QVariantMap& m = d.master;
    const QString table = QStringLiteral("CHK_PAY");
    // These names and the values in the loop pair up by position, audit columns last. A column
    // added here needs its value at the same place there.
    const QStringList columns =
        QStringList{QStringLiteral("CHK_ID"),    QStringLiteral("RCVDATE"),     QStringLiteral("EXPDATE"),
                    QStringLiteral("ADVDATE"),   QStringLiteral("SUPPORCUST"),  QStringLiteral("CORP_ID"),
                    QStringLiteral("CORP_NAME"), QStringLiteral("CHKTITLE"),    QStringLiteral("ACNT_ID"),
                    QStringLiteral("MONEY_ID"),  QStringLiteral("MONEY_RATE"),  QStringLiteral("AMT"),
                    QStringLiteral("CURR_AMT"),  QStringLiteral("TITLE_YN"),    QStringLiteral("BACK_YN"),
                    QStringLiteral("DRAW_YN"),   QStringLiteral("EMPLOYEE_ID"), QStringLiteral("EMPLOYEE_NAME"),
                    QStringLiteral("CHK_TYPE"),  QStringLiteral("CHG_DATE"),    QStringLiteral("KEYINTIME"),
                    QStringLiteral("DEPART_ID"), QStringLiteral("SOURCE_TYPE"), QStringLiteral("SOURCE_ID"),
                    QStringLiteral("ACID_TAR"),  QStringLiteral("AGREE_YN"),    QStringLiteral("REMARK")} +
        auditColumns();
    db::Transaction tr(connection);
    clearEarlier(connection, table, d);
    for (const QVariantMap& row : d.cheques) {
        if (text(row, "CHK_CLASSNO") != QLatin1String("1") || text(row, "CHK_ID").isEmpty())
            continue;
        // EXPDATE and ADVDATE both start as the row's EXPDATE. A missing rate counts as 1 and a
        // missing amount as 0. The cheque enters in hand, the state clearEarlier requires before
        // it deletes the row on a later save.
        QVariantList v{text(row, "CHK_ID"),
                       text(m, "PAY_DATE"),
                       text(row, "EXPDATE"),
                       text(row, "EXPDATE"),
                       QStringLiteral("S"),
                       text(m, "SUPP_CORP_ID"),
                       text(m, "SUPP_CORP_NAME"),
                       text(row, "CHKTITLE"),
                       text(row, "ACNT_ID"),
                       text(row, "MONEY_ID"),
                       number(row, "MONEY_RATE", 1),
                       number(row, "AMT", 0),
                       number(row, "CURR_AMT", 0),
                       QStringLiteral("Y"),
                       QStringLiteral("N"),
                       QStringLiteral("Y"),
                       text(m, "EMPLOYEE_ID"),
                       text(m, "EMPLOYEE_NAME"),
                       cheques::kInHand,
                       text(row, "CHG_DATE"),
                       text(row, "KEYINTIME"),
                       text(m, "DEPART_ID"),
                       d.kindCode,
                       d.number(),
                       QString(),
                       QStringLiteral("N"),
                       QStringLiteral("應付沖帳單") + d.number() + QStringLiteral("轉入")};
        for (const QString& c : auditColumns())
            v << m.value(c).toString();
        insert(connection, table, columns, v);
    }
    tr.commit();
}

// Works as writeIssued does, with the customer in place of the supplier and without CHKTITLE and
// ACNT_ID; the bank details come from the cheque's row.
void writeReceived(db::Connection& connection, const Document& d)
{
    const QVariantMap& m = d.master;
    const QString table = QStringLiteral("CHK_RCV");
    const QStringList columns =
        QStringList{QStringLiteral("CHK_ID"),    QStringLiteral("RCVDATE"),     QStringLiteral("EXPDATE"),
                    QStringLiteral("ADVDATE"),   QStringLiteral("CORP_ID"),     QStringLiteral("CORP_NAME"),
                    QStringLiteral("MONEY_ID"),  QStringLiteral("MONEY_RATE"),  QStringLiteral("AMT"),
                    QStringLiteral("CURR_AMT"),  QStringLiteral("TITLE_YN"),    QStringLiteral("BACK_YN"),
                    QStringLiteral("DRAW_YN"),   QStringLiteral("EMPLOYEE_ID"), QStringLiteral("EMPLOYEE_NAME"),
                    QStringLiteral("CHK_TYPE"),  QStringLiteral("CHG_DATE"),    QStringLiteral("KEYINTIME"),
                    QStringLiteral("DEPART_ID"), QStringLiteral("SOURCE_TYPE"), QStringLiteral("SOURCE_ID"),
                    QStringLiteral("ACID_TAR"),  QStringLiteral("AGREE_YN"),    QStringLiteral("REMARK")} +
        auditColumns() +
        QStringList{QStringLiteral("BANK_ID"), QStringLiteral("BANK_NAME"), QStringLiteral("CUST_ACNT"),
                    QStringLiteral("CHK_KIND")};
    db::Transaction tr(connection);
    // Has to precede the inserts: a kept cheque's old row would otherwise still stand beside the
    // new one under the same CHK_ID.
    clearEarlier(connection, table, d);
    for (const QVariantMap& row : d.cheques) {
        if (text(row, "CHK_CLASSNO") != QLatin1String("1") || text(row, "CHK_ID").isEmpty())
            continue;
        QVariantList v{text(row, "CHK_ID"),
                       text(m, "PAY_DATE"),
                       text(row, "EXPDATE"),
                       text(row, "EXPDATE"),
                       text(m, "CUST_CORP_ID"),
                       text(m, "CUST_CORP_NAME"),
                       text(row, "MONEY_ID"),
                       number(row, "MONEY_RATE", 1),
                       number(row, "AMT", 0),
                       number(row, "CURR_AMT", 0),
                       QStringLiteral("Y"),
                       QStringLiteral("N"),
                       QStringLiteral("Y"),
                       text(m, "EMPLOYEE_ID"),
                       text(m, "EMPLOYEE_NAME"),
                       cheques::kInHand,
                       text(row, "CHG_DATE"),
                       text(row, "KEYINTIME"),
                       text(m, "DEPART_ID"),
                       d.kindCode,
                       d.number(),
                       QString(),
                       QStringLiteral("N"),
                       QStringLiteral("應收沖帳單") + d.number() + QStringLiteral("轉入")};
        for (const QString& c : auditColumns())
            v << m.value(c).toString();
        // These four follow the audit values because their names come after auditColumns() in the
        // list above.
        v << text(row, "BANK_ID") << text(row, "BANK_NAME") << text(row, "CUST_ACNT") << QStringLiteral("支票");
        insert(connection, table, columns, v);
    }
    tr.commit();
}

// Turns the class "2" rows into a batch and leaves the storing to saveBatch, which also works out
// the totals, so none are set here.
void writeEndorsement(db::Connection& connection, const Document& d, const QString& batchNumber, bool isNew)
{
    const batches::BatchKind& kind = batches::endorsement();
    const QVariantMap& m = d.master;
    batches::Batch b;
    b.number = batchNumber;
    for (const char* c : {"SUPP_CORP_ID", "SUPP_CORP_NAME", "EMPLOYEE_ID", "EMPLOYEE_NAME", "DEPART_ID"})
        b.header.insert(QLatin1String(c), text(m, c));
    b.header.insert(QStringLiteral("BILL_DATE"), text(m, "PAY_DATE"));
    b.header.insert(QStringLiteral("PAY_BILLID"), d.number());
    // earlierBatch finds the batch by SOURCE_TYPE and SOURCE_ID on the next save; without them a
    // re-save would open a second batch.
    b.header.insert(QStringLiteral("SOURCE_TYPE"), d.kindCode);
    b.header.insert(QStringLiteral("SOURCE_ID"), d.number());
    b.header.insert(QStringLiteral("ACID_MAIN"), QString());
    b.header.insert(QStringLiteral("NOTE"), QStringLiteral("應付沖帳單") + d.number() + QStringLiteral("轉入"));
    for (const QString& c : auditColumns())
        b.header.insert(c, m.value(c).toString());
    for (const QVariantMap& row : d.cheques) {
        if (text(row, "CHK_CLASSNO") != QLatin1String("2") || text(row, "CHK_ID").isEmpty())
            continue;
        const QString id = text(row, "CHK_ID");
        // SUPP_CORP_ID is left out because saveBatch copies it from the header. The bank name is
        // read from the cheque's register row, not from the document.
        const QVariantMap values{
            {QStringLiteral("KEYINTIME"), text(row, "KEYINTIME")},
            {QStringLiteral("ADVDATE"), text(row, "EXPDATE")},
            {QStringLiteral("MONEY_ID"), text(row, "MONEY_ID")},
            {QStringLiteral("MONEY_RATE"), number(row, "MONEY_RATE", 1)},
            {QStringLiteral("AMT"), number(row, "AMT", 0)},
            {QStringLiteral("CURR_AMT"), number(row, "CURR_AMT", 0)},
            {QStringLiteral("BANK_NAME"),
             connection.scalar(QStringLiteral("SELECT FIRST 1 BANK_NAME FROM CHK_RCV WHERE CHK_ID = ?"), {id})
                 .toString()},
            {QStringLiteral("REMARK"), text(row, "REMARK")},
            {QStringLiteral("CHG_DATE"), text(row, "CHG_DATE")},
            {QStringLiteral("CUST_CORP_ID"), text(row, "CORP_ID")},
            {QStringLiteral("CUST_CORP_NAME"), text(row, "CORP_NAME")}};
        b.lines.append({id, values});
    }
    // saveBatch would refuse a batch of no lines, so the case is settled here: a stored batch is
    // deleted, and for a new one nothing is written. The empty voucher number leaves the
    // accounting tables alone.
    if (b.lines.isEmpty()) {
        if (!isNew)
            batches::deleteBatch(connection, kind, batchNumber, {});
        return;
    }
    batches::saveBatch(connection, kind, b, isNew);
}

} // namespace finance::chequeexport

/*
 * Describes five kinds of cheque batch as data, and saves, checks, approves and deletes them
 * through one set of functions. A kind names its tables, the cheque states it takes and gives, and
 * its column lists, from which the SQL is put together. A save filters and totals the lines, locks
 * the stored header, writes the header and then brings the detail rows into step with the form.
 * None of the statements here changes a cheque's state: the tables' line triggers do that.
 */
#include "finance/rules/ChequeBatch.h"

#include "finance/rules/Cheques.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QSet>

namespace finance::batches {

namespace {

const QStringList kAudit{QStringLiteral("CHG_DATETIME"), QStringLiteral("CHG_USER"), QStringLiteral("CHG_HOST"),
                         QStringLiteral("CR_DATETIME"),  QStringLiteral("CR_USER"),  QStringLiteral("CR_HOST"),
                         QStringLiteral("WUID")};
const QStringList kTotals{QStringLiteral("TOTAL_COUNT"), QStringLiteral("TOTAL_AMOUNT"),
                          QStringLiteral("TOTAL_CURRAMT")};

// Trims each name, so a list can run over several source lines. Order is kept and empty parts are
// dropped: "A,,B" gives A and B.
QStringList words(const char* list)
{
    QStringList out;
    for (const QString& w : QString::fromLatin1(list).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << w.trimmed();
    return out;
}

/// Line columns a line takes from its header when the form left them out.
const QStringList kFromHeader{QStringLiteral("BILL_DATE"), QStringLiteral("ACNT_ID"), QStringLiteral("IN_ACNT_ID"),
                              QStringLiteral("SUPP_CORP_ID")};

QString marks(qsizetype n)
{
    return QStringList(n, QStringLiteral("?")).join(QLatin1Char(','));
}

} // namespace

// The one kind whose lines have OLD_CHKTYPE, so saveBatch records the state a cheque is taken
// from. It sets neither refusal text and gets the defaults of BatchKind. The static lives to the
// end of the program, so references and pointers to it stay valid.
const BatchKind& discount()
{
    static const BatchKind k{
        .stem = QStringLiteral("CHKRDIS"),
        .chequeTable = QStringLiteral("CHK_RCV"),
        .accepts = cheques::kInHand,
        .gives = cheques::kDiscounted,
        .bank = BankEffect::PayoutIn,
        .masterColumns =
            words("BILL_DATE,ACNT_ID,EMPLOYEE_ID,EMPLOYEE_NAME,TOTAL_COUNT,TOTAL_AMOUNT,TOTAL_CURRAMT,NOTE,"
                  "IN_ACNT_ID,IN_MONEY_ID,IN_MONEY_RATE,IN_AMT,IN_CURR_AMT,DEPART_ID,DEF_AMT,DEF_RATE,"
                  "DEF_CURR_AMT,ACID_EXPENSES") +
            kAudit,
        .lineColumns = words("EXPDATE,ADVDATE,AMT,MONEY_ID,MONEY_RATE,CURR_AMT,CUST_CORP_ID,CUST_CORP_NAME,BANK_NAME,"
                             "CUST_ACNT,BILL_DATE,ACNT_ID,REMARK,IN_ACNT_ID,OLD_CHKTYPE,CHG_DATE,KEYINTIME"),
    };
    return k;
}

// Gives cheques the state that receivedCashing accepts, so this is the step before that one. No
// bank effect is set, which leaves it at None.
const BatchKind& collection()
{
    static const BatchKind k{
        .stem = QStringLiteral("CHKRAGT"),
        .chequeTable = QStringLiteral("CHK_RCV"),
        .accepts = cheques::kInHand,
        .gives = cheques::kCollection,
        .masterColumns =
            words("BILL_DATE,TOTAL_COUNT,TOTAL_AMOUNT,TOTAL_CURRAMT,EMPLOYEE_ID,EMPLOYEE_NAME,ACNT_ID,DEPART_ID,NOTE") +
            kAudit,
        .lineColumns = words("KEYINTIME,ADVDATE,MONEY_ID,MONEY_RATE,AMT,CURR_AMT,CORP_NAME,BANK_NAME,REMARK,ACNT_ID,"
                             "CHG_DATE"),
        .noLines = QStringLiteral("無託收票據資料..!"),
        .movedOnRefusal = QStringLiteral("託收單中已有兌現票據, 不可任意刪除..!"),
    };
    return k;
}

// The header has no ACNT_ID, so saveBatch reads an empty stored account for this kind. SOURCE_TYPE
// and SOURCE_ID hold the document a batch was made from, and the export finds the batch again by
// them.
const BatchKind& endorsement()
{
    static const BatchKind k{
        .stem = QStringLiteral("CHKRCHG"),
        .chequeTable = QStringLiteral("CHK_RCV"),
        .accepts = cheques::kInHand,
        .gives = cheques::kEndorsed,
        .masterColumns = words("BILL_DATE,SUPP_CORP_ID,SUPP_CORP_NAME,EMPLOYEE_ID,EMPLOYEE_NAME,TOTAL_COUNT,"
                               "TOTAL_AMOUNT,TOTAL_CURRAMT,PAY_BILLID,SOURCE_TYPE,SOURCE_ID,DEPART_ID,ACID_MAIN,NOTE") +
                         kAudit,
        .lineColumns = words("KEYINTIME,ADVDATE,MONEY_ID,MONEY_RATE,AMT,CURR_AMT,BANK_NAME,REMARK,CHG_DATE,"
                             "SUPP_CORP_ID,CUST_CORP_ID,CUST_CORP_NAME"),
        .noLines = QStringLiteral("無轉付票據資料..!"),
    };
    return k;
}

const BatchKind& receivedCashing()
{
    static const BatchKind k{
        .stem = QStringLiteral("CHKRCSH"),
        .chequeTable = QStringLiteral("CHK_RCV"),
        .accepts = cheques::kCollection,
        .gives = cheques::kCashed,
        .bank = BankEffect::TotalIn,
        .masterColumns = words("BILL_DATE,ACNT_ID,EMPLOYEE_ID,EMPLOYEE_NAME,TOTAL_COUNT,TOTAL_AMOUNT,TOTAL_CURRAMT,"
                               "NOTE,CHG_DATE,DEPART_ID,ACID_MAIN") +
                         kAudit,
        .lineColumns = words("CORP_ID,CORP_NAME,EXPDATE,ADVDATE,AMT,MONEY_ID,MONEY_RATE,CURR_AMT,REMARK,KEYINTIME,"
                             "CHECKED,BILL_DATE,CHKRAGT_DATE,CHG_DATE"),
        .noLines = QStringLiteral("未勾選兌付票據..!"),
    };
    return k;
}

// The one kind on CHK_PAY and the one that checks the balance, since cashing issued cheques takes
// money out of the account.
const BatchKind& issuedCashing()
{
    static const BatchKind k{
        .stem = QStringLiteral("CHKPCSH"),
        .chequeTable = QStringLiteral("CHK_PAY"),
        .accepts = cheques::kInHand,
        .gives = cheques::kCashed,
        .bank = BankEffect::TotalOut,
        .masterColumns = words("BILL_DATE,ACNT_ID,EMPLOYEE_ID,EMPLOYEE_NAME,TOTAL_COUNT,TOTAL_AMOUNT,TOTAL_CURRAMT,"
                               "NOTE,DEPART_ID,ACID_MAIN") +
                         kAudit,
        .lineColumns = words("CORP_ID,CORP_NAME,EXPDATE,ADVDATE,AMT,MONEY_ID,MONEY_RATE,CURR_AMT,REMARK,KEYINTIME,"
                             "CHECKED,CHG_DATE"),
        .checksBalance = true,
        .noLines = QStringLiteral("未勾選兌付票據..!"),
    };
    return k;
}

const std::vector<const BatchKind*>& kinds()
{
    static const std::vector<const BatchKind*> all{&discount(), &collection(), &endorsement(), &receivedCashing(),
                                                   &issuedCashing()};
    return all;
}

// Numbers are trimmed before they are compared, so "A1" and " A1 " are the same cheque. The lines
// returned carry the trimmed number, which saveBatch writes and matches against the stored rows.
QList<Batch::Line> countedLines(const BatchKind& kind, const Batch& batch)
{
    QList<Batch::Line> out;
    QSet<QString> seen;
    for (const Batch::Line& line : batch.lines) {
        const QString id = line.chequeId.trimmed();
        if (id.isEmpty())
            continue;
        if (seen.contains(id))
            throw BatchRefused(cheques::kDuplicateCheque);
        seen.insert(id);
        out.append({id, line.values});
    }
    if (out.isEmpty())
        throw BatchRefused(kind.noLines);
    return out;
}

// The lines are checked before the transaction opens, so a duplicate or empty batch is refused
// without touching the database. The caller's batch is changed: its totals stay set even if the
// save is refused later on.
void saveBatch(db::Connection& connection, const BatchKind& kind, Batch& batch, bool isNew)
{
    const QList<Batch::Line> lines = countedLines(kind, batch);
    double amount = 0, local = 0;
    // An amount that is missing or not a number adds 0. Two lines with AMT 100 and 250 give
    // TOTAL_COUNT 2 and TOTAL_AMOUNT 350.
    for (const Batch::Line& l : lines) {
        amount += l.values.value(QStringLiteral("AMT")).toDouble();
        local += l.values.value(QStringLiteral("CURR_AMT")).toDouble();
    }
    batch.header.insert(QStringLiteral("TOTAL_COUNT"), double(lines.size()));
    batch.header.insert(QStringLiteral("TOTAL_AMOUNT"), amount);
    batch.header.insert(QStringLiteral("TOTAL_CURRAMT"), local);

    db::Transaction tr(connection);
    const QString master = kind.masterTable();
    const QString detail = kind.lineTable();
    const bool hasAccount = kind.masterColumns.contains(QStringLiteral("ACNT_ID"));
    // WITH LOCK keeps other transactions from changing the header row until this one ends, so the
    // stored total used below stays true. Kinds without an account select an empty literal, which
    // keeps the second field readable.
    db::Query stored(connection, QStringLiteral("SELECT TOTAL_CURRAMT, %1 FROM %2 WHERE MASTERBILLID = ? WITH LOCK")
                                     .arg(hasAccount ? QStringLiteral("ACNT_ID") : QStringLiteral("''"), master));
    stored.bind(0, batch.number);
    stored.open();
    const bool exists = stored.next();
    const double storedTotal = exists ? stored.asFloat(0) : 0;
    const QString storedAccount = exists ? stored.asString(1) : QString();
    stored.close();
    // The other way round is let through: a batch saved as not new whose row is missing is
    // inserted below.
    if (isNew && exists)
        throw BatchRefused(QStringLiteral("單號重覆..!"));

    if (kind.checksBalance) {
        // The stored batch's own amount is out of the account already: a re-save counts it back.
        const QString account = batch.header.value(QStringLiteral("ACNT_ID")).toString();
        // Example: 500 is left in the account after a stored batch of 300. A re-save at 700
        // passes, as 500 + 300 covers it, and one at 900 is refused. If the batch was stored on
        // another account, its 300 left that one and is not counted here.
        const double balance =
            connection.scalar(QStringLiteral("SELECT NOW_AMT FROM BANK_ACCOUNT WHERE ACNT_ID = ? WITH LOCK"), {account})
                .toDouble() +
            (exists && storedAccount == account ? storedTotal : 0);
        // The small allowance absorbs rounding in summed doubles: 0.1 + 0.2 comes out slightly
        // above 0.3 and would otherwise be refused against a balance of 0.3.
        if (balance + 1e-9 < local)
            throw BatchRefused(QStringLiteral("帳戶餘額不足..!"));
    }

    // Gathered in the order of masterColumns, in which both statements below name their columns. A
    // column the header lacks is still written, with an empty value, so a re-save needs the
    // complete header too.
    QVariantList headerValues;
    for (const QString& c : kind.masterColumns)
        headerValues << batch.header.value(c);
    if (exists) {
        QStringList sets;
        for (const QString& c : kind.masterColumns)
            sets << c + QStringLiteral(" = ?");
        // The approval mark is the approval button's alone.
        connection.exec(
            QStringLiteral("UPDATE %1 SET %2 WHERE MASTERBILLID = ?").arg(master, sets.join(QLatin1Char(','))),
            headerValues + QVariantList{batch.number});
    } else {
        connection.exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, AGREE_YN, %2) VALUES (?, 'N', %3)")
                            .arg(master, kind.masterColumns.join(QLatin1Char(',')), marks(kind.masterColumns.size())),
                        QVariantList{batch.number} + headerValues);
    }

    // Set against the numbers now in the batch, the stored ones sort the lines: stored A and B
    // with a form of B and C means A is deleted, B updated and C inserted.
    QSet<QString> before;
    db::Query old(connection, QStringLiteral("SELECT CHK_ID FROM %1 WHERE MASTERBILLID = ?").arg(detail));
    old.bind(0, batch.number);
    old.open();
    while (old.next())
        before.insert(old.asString(0));
    QSet<QString> now;
    for (const Batch::Line& l : lines)
        now.insert(l.chequeId);
    for (const QString& id : before)
        if (!now.contains(id))
            connection.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ? AND CHK_ID = ?").arg(detail),
                            {batch.number, id});
    for (const Batch::Line& l : lines) {
        QVariantMap values = l.values;
        // The header's value replaces the line's own whenever the kind writes that column and the
        // header has it, so the lines agree with their header.
        for (const QString& c : kFromHeader)
            if (kind.lineColumns.contains(c) && batch.header.contains(c))
                values.insert(c, batch.header.value(c));
        // A line without a recorded state gets the one this kind accepts, which its cheque must be
        // in to join.
        if (kind.lineColumns.contains(QStringLiteral("OLD_CHKTYPE")) && !values.contains(QStringLiteral("OLD_CHKTYPE")))
            values.insert(QStringLiteral("OLD_CHKTYPE"), kind.accepts);
        if (before.contains(l.chequeId)) {
            // A kept line keeps the state it recorded when it was entered.
            QStringList sets;
            QVariantList v;
            for (const QString& c : kind.lineColumns)
                if (c != QLatin1String("OLD_CHKTYPE")) {
                    sets << c + QStringLiteral(" = ?");
                    v << values.value(c);
                }
            connection.exec(QStringLiteral("UPDATE %1 SET %2 WHERE MASTERBILLID = ? AND CHK_ID = ?")
                                .arg(detail, sets.join(QLatin1Char(','))),
                            v + QVariantList{batch.number, l.chequeId});
            continue;
        }
        QVariantList v{batch.number, l.chequeId};
        for (const QString& c : kind.lineColumns)
            v << values.value(c);
        connection.exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, CHK_ID, %2) VALUES (?, ?, %3)")
                            .arg(detail, kind.lineColumns.join(QLatin1Char(',')), marks(kind.lineColumns.size())),
                        v);
    }
    tr.commit();
}

// IS DISTINCT FROM also reports a cheque whose CHK_TYPE is null, which a plain <> would pass over.
// A line whose cheque is not in the register drops out in the join.
QStringList movedOn(db::Connection& connection, const BatchKind& kind, const QString& number)
{
    db::Query q(connection, QStringLiteral("SELECT L.CHK_ID FROM %1 L JOIN %2 C ON C.CHK_ID = L.CHK_ID WHERE "
                                           "L.MASTERBILLID = ? AND C.CHK_TYPE IS DISTINCT FROM ?")
                                .arg(kind.lineTable(), kind.chequeTable));
    q.bind(0, number);
    q.bind(1, kind.gives);
    q.open();
    QStringList out;
    while (q.next())
        out << q.asString(0);
    return out;
}

QString toggleApproval(db::Connection& connection, const BatchKind& kind, const QString& number)
{
    // COALESCE keeps two cases apart: a stored batch with a null mark gives an empty string and
    // turns to "N", while an invalid value means there is no such batch.
    const QVariant stored = connection.scalar(
        QStringLiteral("SELECT COALESCE(AGREE_YN, '') FROM %1 WHERE MASTERBILLID = ?").arg(kind.masterTable()),
        {number});
    if (!stored.isValid())
        return {};
    QString flag = stored.toString() == QLatin1String("N") ? QStringLiteral("Y") : QStringLiteral("N");
    connection.exec(QStringLiteral("UPDATE %1 SET AGREE_YN = ? WHERE MASTERBILLID = ?").arg(kind.masterTable()),
                    {flag, number});
    return flag;
}

// Does not look at the cheques' states itself, so a caller that must keep cashed or returned
// cheques asks movedOn first.
void deleteBatch(db::Connection& connection, const BatchKind& kind, const QString& number, const QString& voucher)
{
    db::Transaction tr(connection);
    connection.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(kind.lineTable()), {number});
    connection.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(kind.masterTable()), {number});
    if (!voucher.isEmpty()) {
        connection.exec(QStringLiteral("DELETE FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?"), {voucher});
        connection.exec(QStringLiteral("DELETE FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?"), {voucher});
    }
    tr.commit();
}

} // namespace finance::batches

#include "core/Numbering.h"

#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

namespace core {

namespace {

// Firebird status codes that mean "another user got there first; try again".
constexpr long kUpdateConflict = 335544451; // isc_update_conflict
constexpr long kDeadlock = 335544336;       // isc_deadlock
constexpr long kLockConflict = 335544345;   // isc_lock_conflict
constexpr long kUniqueKey = 335544665;      // isc_unique_key_violation
constexpr long kNoDup = 335544349;          // isc_no_dup

bool isRace(const db::Error& e)
{
    for (long code : {kUpdateConflict, kDeadlock, kLockConflict, kUniqueKey, kNoDup})
        if (e.gdsCode() == code)
            return true;
    // Errors raised inside the block may arrive behind a wrapper code; the text still names them.
    const QString m = e.message().toLower();
    return m.contains(QLatin1String("update conflicts with concurrent update")) ||
           m.contains(QLatin1String("violation of primary or unique key"));
}

QString checkedTable(const QString& table)
{
    // The table name is part of the statement text, so only a plain identifier may pass.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!identifier.match(table).hasMatch())
        throw platform::Error(QStringLiteral("Invalid counter table name: %1").arg(table));
    return table.toUpper();
}

} // namespace

int drawCounter(db::Connection& connection, const QString& counterTable, const QString& billDate)
{
    const QString table = checkedTable(counterTable);
    // LAST_ID holds the next value to give out. Advancing it with UPDATE ... RETURNING locks the
    // row for the rest of that tiny transaction; the autonomous transaction commits it at once,
    // outside whatever document save the caller may have open. A missing day row is inserted,
    // and a concurrent insert of the same day surfaces as a key conflict, retried below.
    const QString sql =
        QStringLiteral("EXECUTE BLOCK (V_DAY VARCHAR(10) = ?) RETURNS (V_N INTEGER) AS\n"
                       "BEGIN\n"
                       "  IN AUTONOMOUS TRANSACTION DO\n"
                       "  BEGIN\n"
                       "    V_N = NULL;\n"
                       "    UPDATE %1 SET LAST_ID = COALESCE(LAST_ID, 1) + 1 WHERE BILL_DATE = :V_DAY RETURNING "
                       "LAST_ID - 1 INTO :V_N;\n"
                       "    IF (V_N IS NULL) THEN\n"
                       "    BEGIN\n"
                       "      INSERT INTO %1 (BILL_DATE, LAST_ID, CHG_DATE) VALUES (:V_DAY, 2, :V_DAY);\n"
                       "      V_N = 1;\n"
                       "    END\n"
                       "  END\n"
                       "  SUSPEND;\n"
                       "END")
            .arg(table);
    db::Query q(connection, sql);
    q.bind(0, billDate);
    // Under heavy contention a read-committed update may meet a newer committed version and fail
    // with an update conflict; each retry sees the latest value, so the loop ends quickly.
    // A holder that does not let go (a program that died in the middle) ends the retries once the
    // lock time-out has passed: the user is told the counter is in use and may try again.
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0;; ++attempt) {
        try {
            q.exec();
            const QVariant n = q.value(0);
            if (!n.isValid())
                throw platform::Error(QStringLiteral("The counter of %1 gave no value").arg(table));
            return n.toInt();
        } catch (const db::Error& e) {
            if (!isRace(e) || attempt >= 200 || waited.elapsed() >= connection.lockTimeout() * 1000LL)
                throw;
            if (attempt > 2)
                QThread::usleep(200 * attempt);
        }
    }
}

QString GetMaxBillID(db::Connection& connection, const QString& counterTable, const QString& billDate,
                     const QString& kindCode)
{
    const int n = drawCounter(connection, counterTable, billDate);
    const QString day = billDate.mid(0, 4) + billDate.mid(5, 2) + billDate.mid(8, 2);
    return kindCode + day + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

} // namespace core

/*
 * Works out a bank account's balance from its opening amount and the stored movements, and writes
 * it back to the account. Reading and resetting both use the one SQL expression from figureOf, so
 * the two cannot drift apart; a new kind of movement belongs there. The expression refers to the
 * account row as B, and each statement using it must give BANK_ACCOUNT that alias.
 */
#include "finance/rules/BankBalance.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"

namespace finance {

namespace {

/// The rule as one expression over the account row "B".
QString figureOf()
{
    // The outer COALESCE covers an account without any movements in a table: SUM is then null, and
    // one null term would make the whole figure null.
    const auto sum = [](const char* amount, const char* table, const char* account, const char* where) {
        return QStringLiteral("(SELECT COALESCE(SUM(%1), 0) FROM %2 X WHERE X.%3 = B.ACNT_ID%4)")
            .arg(QLatin1String(amount), QLatin1String(table), QLatin1String(account), QLatin1String(where));
    };
    const char* in = " AND X.CASH_ETYPE = '0'";
    const char* out = " AND X.CASH_ETYPE = '1'";
    // Amount and fee are defaulted separately: 500 with a null fee must count as 500, while a
    // plain 500 + null would be null and drop out of the sum.
    const char* slipOut = "COALESCE(X.CURR_AMT, 0) + COALESCE(X.CASH_COST, 0)";
    return QStringLiteral("COALESCE(B.BEFORE_AMT, 0)") +                        //
           " + " + sum("COALESCE(X.CURR_AMT, 0)", "BANK_CASH", "ACNT_ID", in) + //
           " - " + sum(slipOut, "BANK_CASH", "ACNT_ID", out) +                  //
           " - " + sum("COALESCE(X.OUT_CURR_AMT, 0) + COALESCE(X.OUT_COST, 0)", "BANK_TRAN", "OUT_ACNT_ID", "") +
           " + " + sum("COALESCE(X.IN_CURR_AMT, 0)", "BANK_TRAN", "IN_ACNT_ID", "") +     //
           " - " + sum("COALESCE(X.TOTAL_CURRAMT, 0)", "CHKPCSH_MASTER", "ACNT_ID", "") + //
           " + " + sum("COALESCE(X.IN_CURR_AMT, 0)", "CHKRDIS_MASTER", "ACNT_ID", "") +   //
           " + " + sum("COALESCE(X.TOTAL_CURRAMT, 0)", "CHKRCSH_MASTER", "ACNT_ID", "") + //
           " + " + sum("COALESCE(X.CURR_AMT, 0)", "BANK_IO", "ACNT_ID", in) +             //
           " - " + sum(slipOut, "BANK_IO", "ACNT_ID", out);
}

} // namespace

double bankBalanceFigure(db::Connection& connection, const QString& accountId)
{
    // An account that is not found also comes out as 0.
    return connection
        .scalar(QStringLiteral("SELECT FIRST 1 %1 FROM BANK_ACCOUNT B WHERE B.ACNT_ID = ?").arg(figureOf()),
                {accountId})
        .toDouble();
}

void resetBankBalance(db::Connection& connection, const QString& accountId)
{
    static const QString lock = QStringLiteral("SELECT ACNT_ID FROM BANK_ACCOUNT WHERE ACNT_ID = ? WITH LOCK");
    static const QString reset =
        QStringLiteral("UPDATE BANK_ACCOUNT B SET B.NOW_AMT = %1 WHERE B.ACNT_ID = ?").arg(figureOf());
    // At most three tries: a conflict on the first or second is rolled back and run again in a new
    // transaction, and one on the third is thrown on.
    for (int attempt = 1;; ++attempt) {
        db::Transaction tr(connection);
        try {
            connection.scalar(lock, {accountId});
            connection.exec(reset, {accountId});
            tr.commit();
            return;
        } catch (const db::Error& e) {
            // Only a transaction of our own can be tried again; a joined one belongs to the caller.
            if (!e.inUse() || !tr.owns() || attempt == 3)
                throw;
            tr.rollback();
        }
    }
}

// For example, "AB" and "0001234" give 2 + 7 = 9.
int chequeNumberLength(const QString& leadCode, const QString& lastNumber)
{
    return int(leadCode.length() + lastNumber.length());
}

} // namespace finance

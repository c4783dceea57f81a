// A long seeded sequence of saves, re-saves and deletes on every table that moves a bank balance,
// some failing half-way, with the books checked after every step. TALLYVO_SEED replays a run.
#include "finance/BooksCheck.h"
#include "finance/rules/BankBalance.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "support/TestDatabase.h"

#include <QVariantList>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

// One text drives both halves of a statement: insertSql and updateSql put the columns into the
// SQL, and values() walks the same list to draw what is bound. A column whose name matches no
// branch in values() is given an amount.
struct Table {
    const char* name;
    /// Columns a row is written with, in order; the values come from `values`.
    const char* columns;
};

// Each table with the columns the balance rule reads; NOTE lets a row be told apart.
const Table kTables[] = {
    {"BANK_CASH", "ACNT_ID, CASH_ETYPE, MONEY_ID, CURR_AMT, CASH_COST, AGREE_YN"},
    {"BANK_IO", "ACNT_ID, CASH_ETYPE, MONEY_ID, CURR_AMT, CASH_COST, AGREE_YN"},
    {"BANK_TRAN", "OUT_ACNT_ID, IN_ACNT_ID, OUT_MONEY_ID, OUT_CURR_AMT, OUT_COST, IN_CURR_AMT"},
    {"CHKPCSH_MASTER", "ACNT_ID, TOTAL_CURRAMT"},
    {"CHKRCSH_MASTER", "ACNT_ID, TOTAL_CURRAMT"},
    {"CHKRDIS_MASTER", "ACNT_ID, IN_ACNT_ID, IN_CURR_AMT"},
};

// Keeps its own list of the keys it has stored, so that updates and deletes hit real rows. A step
// that opens a transaction closes it again before returning, which lets the test read the books
// between steps.
class Sequence {
  public:
    // std::mt19937 yields the same numbers for the same seed on any standard library, so a seed
    // replays a run only while the draws keep their number and order. An extra draw anywhere
    // changes what follows it.
    Sequence(db::Connection& c, unsigned seed) : m_conn(c), m_rng(seed) {}

    void step()
    {
        // Out of 100: 40 inserts, 22 updates, 15 deletes, 8 re-saves, 5 resets and 10 failing
        // saves. Inserts outnumber deletes, so the tables fill up as the run goes on.
        const int pick = int(m_rng() % 100);
        if (pick < 40)
            insert(table());
        else if (pick < 62)
            update(table());
        else if (pick < 77)
            remove(table());
        else if (pick < 85)
            resave(table());
        else if (pick < 90)
            reset();
        else
            failHalfWay();
    }

  private:
    const Table& table() { return kTables[m_rng() % std::size(kTables)]; }
    bool chance(int percent) { return int(m_rng() % 100) < percent; }
    QVariant account()
    {
        // Now and then an account that is not there, or none.
        static const char* const accounts[] = {"A1", "A2", "A3", "A4", "A5", "A1", "A2", "ZZ"};
        // A null account comes up in 3 of 100 draws. Otherwise ZZ, which has no BANK_ACCOUNT row,
        // is one slot in eight, and A1 and A2 have two slots so that rows pile up on them.
        if (chance(3))
            return {};
        return QString::fromLatin1(accounts[m_rng() % std::size(accounts)]);
    }
    QVariant amount()
    {
        if (chance(8))
            return {};
        // From -2000.00 (draw 0) to 17999.99 (draw 1999999), in cents. The cast to a signed type
        // comes before the subtraction, since an unsigned draw below 200000 would wrap round
        // instead of going negative.
        return double(qint64(m_rng() % 2000000) - 200000) / 100.0;
    }
    QVariant type()
    {
        static const char* const types[] = {"0", "1", "0", "1", "2"};
        if (chance(3))
            return {};
        return QString::fromLatin1(types[m_rng() % std::size(types)]);
    }
    QVariant currency()
    {
        static const char* const currencies[] = {"NTD", "USD", "JPY"};
        return QString::fromLatin1(currencies[m_rng() % std::size(currencies)]);
    }
    QVariantList values(const Table& t)
    {
        QVariantList v;
        // Splitting at the commas leaves a leading blank on the later names, hence the trim.
        // Matching by ending lets OUT_ACNT_ID and IN_ACNT_ID draw accounts and OUT_MONEY_ID a
        // currency, so a transfer may well name the same account twice.
        for (QString column : QString::fromLatin1(t.columns).split(QLatin1Char(','))) {
            column = column.trimmed();
            if (column.endsWith(QLatin1String("ACNT_ID")))
                v << account();
            else if (column == QLatin1String("CASH_ETYPE"))
                v << type();
            else if (column.endsWith(QLatin1String("MONEY_ID")))
                v << currency();
            else if (column == QLatin1String("AGREE_YN"))
                v << QString::fromLatin1(chance(50) ? "Y" : "N");
            else
                v << amount();
        }
        return v;
    }
    QString insertSql(const Table& t) const
    {
        const int n = int(QString::fromLatin1(t.columns).count(QLatin1Char(','))) + 1;
        // One mark more than there are columns, for MASTERBILLID in front. BANK_CASH has five
        // commas, so six columns and seven marks; callers must bind the key first.
        QStringList marks(n + 1, QStringLiteral("?"));
        return QStringLiteral("INSERT INTO %1 (MASTERBILLID, %2) VALUES (%3)")
            .arg(QLatin1String(t.name), QLatin1String(t.columns), marks.join(QLatin1Char(',')));
    }
    static QString updateSql(const Table& t)
    {
        QStringList sets;
        for (const QString& c : QString::fromLatin1(t.columns).split(QLatin1Char(',')))
            sets << c.trimmed() + QStringLiteral(" = ?");
        // Here the key is the last mark, so callers append it after the values, the reverse of
        // insertSql.
        return QStringLiteral("UPDATE %1 SET %2 WHERE MASTERBILLID = ?")
            .arg(QLatin1String(t.name), sets.join(QLatin1Char(',')));
    }
    QString someKey(const Table& t)
    {
        const auto& keys = m_keys[t.name];
        // An empty string means the table has no stored row; in that case nothing is drawn from
        // the generator.
        return keys.empty() ? QString() : keys[m_rng() % keys.size()];
    }

    void insert(const Table& t)
    {
        const QString key = QStringLiteral("K%1").arg(++m_next);
        m_conn.exec(insertSql(t), QVariantList{key} + values(t));
        // Remembered only once the statement has gone through, so a refused insert never leaves a
        // key without a row.
        m_keys[t.name].push_back(key);
    }
    void update(const Table& t)
    {
        const QString key = someKey(t);
        // With nothing to update yet the step becomes an insert, so early steps still move a
        // balance.
        if (key.isEmpty())
            return insert(t);
        m_conn.exec(updateSql(t), values(t) + QVariantList{key});
    }
    void remove(const Table& t)
    {
        auto& keys = m_keys[t.name];
        if (keys.empty())
            return;
        const size_t at = m_rng() % keys.size();
        m_conn.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(QLatin1String(t.name)), {keys[at]});
        keys.erase(keys.begin() + long(at));
    }
    /// A save as the batch forms make it: the stored rows deleted and written again, in one transaction.
    void resave(const Table& t)
    {
        const QString key = someKey(t);
        if (key.isEmpty())
            return insert(t);
        // The key stays the same, so m_keys needs no change. The delete takes the old amounts off
        // the balance and the insert puts new ones on, possibly at another account.
        m_conn.startTransaction();
        m_conn.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(QLatin1String(t.name)), {key});
        m_conn.exec(insertSql(t), QVariantList{key} + values(t));
        m_conn.commit();
    }
    void reset()
    {
        static const char* const accounts[] = {"A1", "A2", "A3", "A4", "A5"};
        const QString account = QString::fromLatin1(accounts[m_rng() % std::size(accounts)]);
        // In 30 of 100 resets the opening balance changes too. The transaction keeps the two
        // together, as a new BEFORE_AMT with the old NOW_AMT would not agree.
        if (chance(30)) {
            // A new opening balance and its reset together.
            m_conn.startTransaction();
            m_conn.exec(QStringLiteral("UPDATE BANK_ACCOUNT SET BEFORE_AMT = ? WHERE ACNT_ID = ?"),
                        {amount(), account});
            finance::resetBankBalance(m_conn, account);
            m_conn.commit();
        } else {
            finance::resetBankBalance(m_conn, account);
        }
    }
    /// A save whose last statement a trigger refuses after the balance triggers have run; the save
    /// is rolled back, or its earlier statements kept.
    void failHalfWay()
    {
        const Table& t = table();
        const bool keepEarlier = chance(50);
        m_conn.startTransaction();
        const QString key = QStringLiteral("K%1").arg(++m_next);
        // Runs before the switch is set, so the test trigger lets it pass and there is an earlier
        // statement to keep or roll back.
        m_conn.exec(insertSql(t), QVariantList{key} + values(t));
        m_conn.exec(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'FAIL', '1') FROM RDB$DATABASE"));
        const int op = int(m_rng() % 3);
        // The new key is not in m_keys yet, so the victim is a row from an earlier step. Op 0, or
        // a table without rows, leaves it empty and the failing statement is an insert.
        const QString victim = op == 0 ? QString() : someKey(t);
        try {
            if (victim.isEmpty())
                m_conn.exec(insertSql(t), QVariantList{QStringLiteral("X")} + values(t));
            else if (op == 1)
                m_conn.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(QLatin1String(t.name)),
                            {victim});
            else
                m_conn.exec(updateSql(t), values(t) + QVariantList{victim});
            ADD_FAILURE() << "the test trigger did not refuse the statement";
        } catch (const db::Error&) {
        }
        // Firebird undoes a failing statement together with what its triggers did, while the
        // transaction stays usable. The first insert can therefore be committed alone, and only
        // then does its key count as stored.
        if (keepEarlier) {
            m_conn.exec(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'FAIL', NULL) FROM RDB$DATABASE"));
            m_conn.commit();
            m_keys[t.name].push_back(key);
        } else {
            m_conn.rollback();
        }
    }

    db::Connection& m_conn;
    std::mt19937 m_rng;
    // Ordered by the address of the name, not by its text, so look-ups must use the pointer held
    // in kTables.
    std::map<const char*, std::vector<QString>> m_keys;
    int m_next = 0;
};

constexpr int kParts = 4;
class BankSequence : public ::testing::TestWithParam<int> {};

TEST_P(BankSequence, BooksHoldAfterEveryStep)
{
    const unsigned seed = testsupport::sequenceSeed(GetParam());
    const int steps = testsupport::sequenceSteps(nullptr, 4000, kParts);
    // The part number goes into the database name, so the four parts never share rows.
    db::Connection c(
        testsupport::embeddedParams(testsupport::upgradedDatabase(QStringLiteral("banksequence%1").arg(GetParam()))));
    // The failing steps: a trigger after the balance triggers that refuses while the switch is on.
    c.exec(QStringLiteral("CREATE EXCEPTION E_STEP_FAILS 'step fails half-way'"));
    // A context variable that was not set reads as null, and null = '1' is not true, so these
    // triggers stay quiet outside failHalfWay.
    for (const Table& t : kTables)
        c.exec(QStringLiteral(
                   "CREATE TRIGGER TEST_FAIL_%1 FOR %1 ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS "
                   "BEGIN IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'FAIL') = '1') THEN EXCEPTION E_STEP_FAILS; END")
                   .arg(QLatin1String(t.name)));
    // A1 opens at 1000 NTD, A2 at 2000 USD, up to A5 at 5000 USD. NOW_AMT equals BEFORE_AMT
    // because nothing has moved yet.
    const char* const currencies[] = {"NTD", "USD", "JPY", "NTD", "USD"};
    for (int i = 1; i <= 5; ++i)
        c.exec(
            QStringLiteral(
                "INSERT INTO BANK_ACCOUNT (ACNT_ID, MONEY_ID, BEFORE_AMT, SAFE_AMT, NOW_AMT) VALUES (?, ?, ?, 0, ?)"),
            {QStringLiteral("A%1").arg(i), QString::fromLatin1(currencies[i - 1]), i * 1000.0, i * 1000.0});
    // The books must agree before the first step, or a later fault could not be blamed on a step.
    ASSERT_TRUE(testsupport::booksFaults(c).isEmpty());

    Sequence sequence(c, seed);
    for (int step = 1; step <= steps; ++step) {
        sequence.step();
        // Stops at the first fault, so the seed and step in the message name the step that caused
        // it.
        const QStringList faults = testsupport::booksFaults(c);
        ASSERT_TRUE(faults.isEmpty()) << "seed " << seed << ", step " << step << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_FALSE(c.inTransaction());
}
INSTANTIATE_TEST_SUITE_P(Parts, BankSequence, ::testing::Range(0, kParts));

} // namespace

// The tune-up on the fixture database: what it creates, that a second run sends nothing, and
// what the three re-defined triggers do.
#include "shell/TuneUp.h"
#include "platform/db/Connection.h"
#include "support/TestDatabase.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace {

/// The three triggers as an older database holds them: present, with bodies that do nothing.
void addOldTriggers(db::Connection& c)
{
    for (const shell::TuneUpTrigger& t : shell::tuneUpTriggers())
        c.exec(QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE %3 POSITION 0 AS BEGIN END")
                   .arg(t.name, t.table, t.event));
}

TEST(TuneUp, CreatesWhatIsMissingAndASecondRunSendsNothing)
{
    const QString dbPath = testsupport::freshDatabase(QStringLiteral("tuneup_twice"));
    db::Connection c(testsupport::embeddedParams(dbPath));
    addOldTriggers(c);
    // A same-named index on another table counts as present.
    c.exec(QStringLiteral("CREATE INDEX IX_CUSTOMER1 ON SUPPLIER (CORP_ID)"));

    QStringList sent;
    const shell::TuneUpResult first = shell::tuneUpDatabase(c, [&](const QString& sql) { sent << sql; });
    EXPECT_FALSE(first.createdIndexes.contains(QStringLiteral("IX_CUSTOMER1")));
    EXPECT_TRUE(first.createdIndexes.contains(QStringLiteral("IX_CUSTSALE_DET1")));
    EXPECT_EQ(first.alteredTriggers.size(), 3);
    EXPECT_TRUE(sent.contains(QStringLiteral("CREATE INDEX IX_PURCHASE_DET2 ON PURCHASE_DETAIL(PROD_ID, BILL_DATE)")));
    EXPECT_TRUE(c.indexExists(QStringLiteral("IX_CUSTSALEBK_MASTER3")));
    // Indexes 1-40 come before the triggers, 41-53 after them.
    const auto at = [&](const QString& prefix) {
        for (int i = 0; i < sent.size(); ++i)
            if (sent[i].startsWith(prefix))
                return i;
        return -1;
    };
    EXPECT_LT(at(QStringLiteral("CREATE INDEX IX_CUSTSALEBK_MASTER2 ")),
              at(QStringLiteral("ALTER TRIGGER CHGQTY_DET_EDIT1")));
    EXPECT_GT(at(QStringLiteral("CREATE INDEX IX_CUSTSALE_DET0 ")),
              at(QStringLiteral("ALTER TRIGGER REC_SUB_TRGINS1")));
    // Every index is either there now or its table is missing in this database.
    for (const shell::TuneUpIndex& index : shell::tuneUpIndexes())
        EXPECT_TRUE(c.indexExists(index.name) || first.skippedIndexes.contains(index.name)) << index.name.toStdString();

    sent.clear();
    const shell::TuneUpResult second = shell::tuneUpDatabase(c, [&](const QString& sql) { sent << sql; });
    EXPECT_TRUE(sent.isEmpty()) << sent.join('\n').toStdString();
    EXPECT_TRUE(second.createdIndexes.isEmpty());
    EXPECT_TRUE(second.alteredTriggers.isEmpty());
}

TEST(TuneUp, TriggersThatAreMissingStayMissing)
{
    const QString dbPath = testsupport::freshDatabase(QStringLiteral("tuneup_notriggers"));
    db::Connection c(testsupport::embeddedParams(dbPath));
    // The receipts' settlement triggers come with the upgrade, which this database has not had.
    c.exec(QStringLiteral("DROP TRIGGER CHGQTY_DET_EDIT1"));
    const shell::TuneUpResult result = shell::tuneUpDatabase(c);
    EXPECT_TRUE(result.alteredTriggers.isEmpty());
    EXPECT_FALSE(c.triggerExists(QStringLiteral("REC_SUB_TRGINS1")));
}

TEST(TuneUp, ReceiptLinesMoveOutstandingIntoPaidAndBack)
{
    const QString dbPath = testsupport::freshDatabase(QStringLiteral("tuneup_recsub"));
    db::Connection c(testsupport::embeddedParams(dbPath));
    addOldTriggers(c);
    shell::tuneUpDatabase(c);

    // Per flag: the document table, and the sign the insert gives SURPLUS and PAYED_AMT.
    const struct {
        const char* flag;
        const char* table;
        double surplusAfterInsert;
        double payedAfterInsert;
    } cases[] = {
        {"P", "CUSTSALE_MASTER", 400, 100},     // a sale: outstanding moves into paid
        {"N", "CUSTSALEBK_MASTER", 400, -100},  // a return: both go down
        {"D", "CUSTSALEDIS_MASTER", 400, -100}, // an allowance: as a return
    };
    for (const auto& k : cases) {
        const QString table = QString::fromLatin1(k.table);
        const QString bill = QStringLiteral("B-") + QString::fromLatin1(k.flag);
        c.exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, SURPLUS, PAYED_AMT) VALUES (?, 500, 0)").arg(table),
               {bill});
        c.exec(QStringLiteral(
                   "INSERT INTO REC_SUB (MASTERBILLID, TRAN_BILLID, FLAG_MARK, PATCH_AMT) VALUES (?, ?, ?, 100)"),
               {QStringLiteral("R-") + QString::fromLatin1(k.flag), bill, QString::fromLatin1(k.flag)});
        EXPECT_DOUBLE_EQ(
            c.scalar(QStringLiteral("SELECT SURPLUS FROM %1 WHERE MASTERBILLID = ?").arg(table), {bill}).toDouble(),
            k.surplusAfterInsert)
            << k.flag;
        EXPECT_DOUBLE_EQ(
            c.scalar(QStringLiteral("SELECT PAYED_AMT FROM %1 WHERE MASTERBILLID = ?").arg(table), {bill}).toDouble(),
            k.payedAfterInsert)
            << k.flag;
        c.exec(QStringLiteral("DELETE FROM REC_SUB WHERE TRAN_BILLID = ?"), {bill});
        EXPECT_DOUBLE_EQ(
            c.scalar(QStringLiteral("SELECT SURPLUS FROM %1 WHERE MASTERBILLID = ?").arg(table), {bill}).toDouble(),
            500)
            << k.flag;
        EXPECT_DOUBLE_EQ(
            c.scalar(QStringLiteral("SELECT PAYED_AMT FROM %1 WHERE MASTERBILLID = ?").arg(table), {bill}).toDouble(),
            0)
            << k.flag;
    }

    // A line without an amount settles nothing and leaves the figures as numbers.
    c.exec(QStringLiteral("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, SURPLUS, PAYED_AMT) VALUES ('B-0', 500, 0)"));
    c.exec(QStringLiteral("INSERT INTO REC_SUB (MASTERBILLID, TRAN_BILLID, FLAG_MARK) VALUES ('R-0', 'B-0', 'P')"));
    c.exec(QStringLiteral("DELETE FROM REC_SUB WHERE MASTERBILLID = 'R-0'"));
    for (const char* column : {"SURPLUS", "PAYED_AMT"}) {
        const QVariant v = c.scalar(
            QStringLiteral("SELECT %1 FROM CUSTSALE_MASTER WHERE MASTERBILLID = 'B-0'").arg(QLatin1String(column)));
        EXPECT_FALSE(v.isNull()) << column;
        EXPECT_DOUBLE_EQ(v.toDouble(), QLatin1String(column) == QLatin1String("SURPLUS") ? 500 : 0) << column;
    }
}

TEST(TuneUp, AdjustmentLineFollowsItsStore)
{
    const QString dbPath = testsupport::freshDatabase(QStringLiteral("tuneup_chgqty"));
    db::Connection c(testsupport::embeddedParams(dbPath));
    addOldTriggers(c);
    shell::tuneUpDatabase(c);

    for (const char* store : {"A", "B"})
        c.exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES ('P1', ?, 10)"),
               {QString::fromLatin1(store)});
    c.exec(QStringLiteral("INSERT INTO CHGQTY_DETAIL (MASTERBILLID, PROD_ID, STOCK_ID, STK_QTY_YN, E_QTY) VALUES "
                          "('C1', 'P1', 'A', 'Y', 3)"));
    const auto qty = [&](const char* store) {
        return c
            .scalar(QStringLiteral("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = ?"),
                    {QString::fromLatin1(store)})
            .toDouble();
    };
    const double a0 = qty("A"), b0 = qty("B");

    c.exec(QStringLiteral("UPDATE CHGQTY_DETAIL SET STOCK_ID = 'B' WHERE MASTERBILLID = 'C1'"));
    EXPECT_DOUBLE_EQ(qty("A"), a0 - 3);
    EXPECT_DOUBLE_EQ(qty("B"), b0 + 3);

    // From "Y" to "N": only the old effect is taken away.
    c.exec(QStringLiteral("UPDATE CHGQTY_DETAIL SET STK_QTY_YN = 'N' WHERE MASTERBILLID = 'C1'"));
    EXPECT_DOUBLE_EQ(qty("B"), b0);
    EXPECT_DOUBLE_EQ(qty("A"), a0 - 3);
}

} // namespace

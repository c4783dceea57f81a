// The stock ledger and the settlement of goods documents under a seeded random sequence: receipts,
// sales, returns both ways and allowances, in NT$ and US$, dated back and forth over a month, stored
// new, stored again and deleted, and payments and receipts settling them in either currency with
// discounts and add/deduct rows, each with the voucher generated from it; each step now and then
// failing at a random statement. The books check (one ledger chain per product at the recalculation's
// figures, the documents' totals and open amounts, the vouchers among its checks) holds after every
// step, at 0 and at 2 decimals; and two clients running sequences of their own at once on the private
// server leave it holding, at both decimals too. TALLYVO_SEED replays a run, TALLYVO_STOCK_STEPS sets
// its length.
#include "StoredSettlement.h"
#include "core/Rounding.h"
#include "core/document/DocumentKind.h"
#include "core/document/DocumentRules.h"
#include "core/document/DocumentSave.h"
#include "finance/BooksCheck.h"
#include "finance/FrmPay.h"
#include "finance/rules/Ledger.h"
#include "finance/rules/Settlement.h"
#include "finance/rules/VoucherGeneration.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "support/TestDatabase.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>

namespace {

using data::ClientDataSet;
using testsupport::InjectedFailure;
using testsupport::StoredSettlement;

/// What a sequence went through, counted as it was committed or rolled back.
struct Reached {
    int saved = 0, resaved = 0, deleted = 0, failed = 0, dollars = 0, backDated = 0;
    int settled = 0, dollarsSettled = 0, settlementsDeleted = 0;
};

class StockBooks {
  public:
    StockBooks(db::Connection& c, unsigned seed, const QString& numbers, int decimals)
        : m_conn(c), m_rng(seed), m_numbers(numbers), m_decimals(decimals)
    {
    }

    /// One step: a document saved (new or again) or deleted, maybe failing at a statement.
    void step()
    {
        const int failAt = chance(15) ? int(m_rng() % 30) + 1 : 0;
        int seen = 0;
        m_conn.setBeforeStatement([&](const QString& sql) {
            if (!sql.startsWith(QLatin1String("SELECT")) && ++seen == failAt) {
                ++m_reached.failed;
                throw InjectedFailure();
            }
        });
        try {
            if (chance(25)) {
                settle(chance(50));
            } else {
                const document::DocumentKind& kind = pickKind();
                const QString number = QStringLiteral("%1%2%3").arg(kind.kindCode, m_numbers).arg(m_rng() % 6);
                // A settled document is refused by its form, to edit as to delete.
                if (!settled(kind, number)) {
                    if (stored(kind, number) && chance(25))
                        remove(kind, number);
                    else
                        save(kind, number);
                }
            }
        } catch (const std::exception&) {
            // Refused, failed or held by the other client: what it wrote went back with its transaction.
            if (m_conn.inTransaction())
                m_conn.rollback();
        }
        m_conn.setBeforeStatement({});
    }

    const Reached& reached() const { return m_reached; }

  private:
    bool chance(int percent) { return int(m_rng() % 100) < percent; }
    const document::DocumentKind& pickKind()
    {
        using Kind = const document::DocumentKind& (*)();
        const Kind kinds[] = {document::purchaseKind,
                              document::purchaseKind,
                              document::saleKind,
                              document::saleKind,
                              document::saleReturnKind,
                              document::purchaseReturnKind,
                              document::purchaseAllowanceKind};
        return kinds[m_rng() % std::size(kinds)]();
    }
    bool stored(const document::BillKind& kind, const QString& number)
    {
        return m_conn
            .scalar(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE MASTERBILLID = ?").arg(kind.masterTable()), {number})
            .isValid();
    }
    bool settled(const document::DocumentKind& kind, const QString& number)
    {
        return m_conn
            .scalar(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE TRAN_BILLID = ? AND PATCH_AMT <> 0")
                        .arg(kind.settleTable),
                    {number})
            .isValid();
    }
    /// Amounts at the totals' decimals, cents at least in dollars.
    double rounded(double amount, bool dollars) const
    {
        return core::RoundNum(amount, dollars ? std::max(m_decimals, 2) : m_decimals);
    }

    /// Stored as its form stores it: a month's day, one to three lines over three products and two
    /// stores, in NT$ or in US$ at 31.5.
    void save(const document::DocumentKind& kind, const QString& number)
    {
        data::Provider provider(&m_conn);
        ClientDataSet master, lines;
        for (auto [set, table] : {std::pair{&master, kind.masterTable()}, std::pair{&lines, kind.detailTable()}}) {
            set->setProvider(&provider);
            set->setCommandText(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
            set->open();
        }
        const bool dollars = chance(30);
        const QString date = QStringLiteral("2026/11/%1").arg(m_rng() % 28 + 1, 2, 10, QLatin1Char('0'));
        const QList<std::pair<QString, QVariant>> head = {{"MASTERBILLID", number},
                                                          {"BILL_DATE", date},
                                                          {"FLAG", kind.name},
                                                          {"FLAG_ID", kind.kindCode},
                                                          {"STOCK_ID", "A1"},
                                                          {"AGREE_YN", "N"},
                                                          {"MONEY_ID", dollars ? "USD" : "NTD"},
                                                          {"MONEY_RATE", dollars ? 31.5 : 1.0},
                                                          {kind.partyIdColumn(), "X01"}};
        master.append();
        for (const auto& [f, v] : head)
            if (data::Field* field = master.findField(f))
                field->setValue(v);
        master.post();
        for (int i = int(m_rng() % 3) + 1, key = 0; i > 0; --i) {
            lines.append();
            for (const auto& [f, v] : head)
                if (data::Field* field = lines.findField(f); field && f != QLatin1String("AGREE_YN"))
                    field->setValue(v);
            const QString product = QStringLiteral("P%1").arg(m_rng() % 3 + 1);
            lines.fieldByName("STOCK_ID")->setAsString(chance(70) ? "A1" : "A2");
            lines.fieldByName("KEYINTIME")
                ->setAsString(QStringLiteral("261101-090000 %1").arg(++key, 3, 10, QChar('0')));
            for (const char* f : {"PROD_ID", "TEMPPRODID"})
                lines.fieldByName(QLatin1String(f))->setAsString(product);
            const double qty = double(m_rng() % 20 + 1);
            const double price = double(m_rng() % 20000 + 1) / 100.0;
            for (const auto& [f, v] :
                 {std::pair{"QTY", qty}, std::pair{"V_QTY", qty}, std::pair{"PACK_QTY", 1.0},
                  std::pair{"GIVE_QTY", chance(10) ? 1.0 : 0.0}, std::pair{"NET_PRICE", price},
                  std::pair{"B_PRICE", price}, std::pair{"AMT", price * qty}, std::pair{"STD_COST", price / 2}})
                if (data::Field* field = lines.findField(QLatin1String(f)))
                    field->setAsFloat(v);
            lines.post();
        }
        // The totals as the form works them out from the lines, tax added; nothing of it paid yet, as
        // a settled document is never stored again.
        document::TotalsInput in;
        for (int i = 0; i < lines.recordCount(); ++i) {
            ClientDataSet::RowScope row(lines, i);
            in.sumAmt += lines.fieldByName("AMT")->asFloat();
        }
        document::DocumentSettings settings;
        settings.totalDecimals = dollars ? std::max(m_decimals, 2) : m_decimals;
        const document::Totals t = document::calcTotals(in, document::TaxMode::Added, settings, kind.returnsValue);
        master.edit();
        for (const auto& [f, v] :
             {std::pair{"TOTAL_NETAMT", t.net}, std::pair{"TOTAL_TAXAMT", t.tax}, std::pair{"TOTAL_TOTAMT", t.total},
              std::pair{"TOTAL_MONEY", t.money}, std::pair{"TOTAL_SURPLUS", t.totalSurplus},
              std::pair{"SURPLUS", t.surplus}, std::pair{"TOTAL_PLUS", 0.0}, std::pair{"TOTAL_DISCOUNT", 0.0},
              std::pair{"TOTAL_DISTAX", 0.0}, std::pair{"NOW_PAY", 0.0}, std::pair{"PAYED_AMT", 0.0},
              std::pair{"TOTAL_GAMT", 0.0}})
            if (data::Field* field = master.findField(QLatin1String(f)))
                field->setAsFloat(v);
        if (data::Field* tax = master.findField(QStringLiteral("TAX_FLAG")))
            tax->setAsString(QStringLiteral("0"));
        master.post();
        document::DocumentRows rows{kind, master, lines, nullptr, QStringLiteral("N")};
        rows.isNew = !stored(kind, number);
        document::SaveBill(m_conn, rows, {});
        ++(rows.isNew ? m_reached.saved : m_reached.resaved);
        m_reached.dollars += dollars;
        m_reached.backDated += date < m_latest;
        m_latest = std::max(m_latest, date);
    }

    /// Deleted by the delete its form runs.
    void remove(const document::DocumentKind& kind, const QString& number)
    {
        document::DeleteBill(m_conn, kind, &kind, number, kind.kindCode, {});
        ++m_reached.deleted;
    }

    /// A payment (receipt) of the sequence's documents in one currency, stored again or deleted
    /// when stored already: each document with something open is settled in part or in full, the
    /// returns and allowances among them while the whole stays above nothing; paid in cash, now and
    /// then with a discount or a fee on its own account. Its voucher is made again from it after
    /// every save, as the clerk deletes a voucher and generates it afresh.
    void settle(bool receipt)
    {
        const core::SettleSide side = receipt ? core::SettleSide::Receipt : core::SettleSide::Payment;
        const document::BillKind& kind = receipt ? finance::recKind() : finance::payKind();
        const QString id = QStringLiteral("%1%2%3").arg(kind.kindCode, m_numbers).arg(m_rng() % 4);
        const QString voucher = QStringLiteral("V") + id;
        if (stored(kind, id) && chance(25)) {
            document::DeleteBill(m_conn, kind, nullptr, id, {}, voucher);
            ++m_reached.settlementsDeleted;
            return;
        }
        const bool dollars = chance(40);
        StoredSettlement s(m_conn, kind, id);
        ClientDataSet& m = s.master();
        if (m.isEmpty()) {
            m.append();
            m.fieldByName("MASTERBILLID")->setAsString(id);
            m.fieldByName("AGREE_YN")->setAsString("N");
        } else {
            m.edit();
        }
        m.fieldByName("BILL_DATE")->setAsString(QStringLiteral("2026/11/%1").arg(m_rng() % 28 + 1, 2, 10, QChar('0')));
        m.fieldByName(receipt ? "CUST_CORP_ID" : "SUPP_CORP_ID")->setAsString("X01");
        for (ClientDataSet* rows : {&s.sub(), s.sets[2].get()})
            while (!rows->isEmpty())
                rows->deleteRecord();

        // The client's own documents: another client's may be stored again meanwhile, as their forms
        // allow while nothing settles them.
        const QStringList marks = receipt ? QStringList{"P", "N"} : QStringList{"P", "N", "D"};
        std::vector<finance::SettledDocument> documents;
        double due = 0, patched = 0;
        for (const QString& mark : marks) {
            db::Query q(m_conn, QStringLiteral("SELECT D.MASTERBILLID, COALESCE(D.SURPLUS, 0) + (SELECT "
                                               "COALESCE(SUM(S.PATCH_AMT), 0) FROM %2 S WHERE S.MASTERBILLID = ? AND "
                                               "S.TRAN_BILLID = D.MASTERBILLID AND S.FLAG_MARK = ?) FROM %1 D WHERE "
                                               "D.MASTERBILLID STARTING WITH ? AND D.MONEY_ID = ? ORDER BY 1")
                                    .arg(finance::settledTable(side, mark), kind.stem + QStringLiteral("_SUB")));
            const QString kindCode = document::kindByTable(finance::settledTable(side, mark))->kindCode;
            q.bindAll({id, mark, kindCode + m_numbers, dollars ? QStringLiteral("USD") : QStringLiteral("NTD")});
            q.open();
            while (q.next()) {
                const double loaded = q.asFloat(1);
                if (loaded == 0 || chance(30))
                    continue;
                double patch = rounded(loaded * double(m_rng() % 5) / 4.0, dollars);
                if (patched + patch <= 0)
                    patch = 0;
                documents.push_back({mark, q.asString(0), loaded, patch});
                due += loaded;
                patched += patch;
            }
        }
        if (patched <= 0) // nothing paid: the form refuses it
            return;
        for (const finance::SettledDocument& d : documents) {
            s.sub().append();
            s.sub().fieldByName("MASTERBILLID")->setAsString(id);
            s.sub().fieldByName("FLAG_MARK")->setAsString(d.mark);
            s.sub().fieldByName("TRAN_BILLID")->setAsString(d.number);
            s.sub().fieldByName("SURPLUS")->setAsFloat(d.loaded);
            s.sub().fieldByName("PATCH_AMT")->setAsFloat(d.settled);
            s.sub().fieldByName("NEW_SURPLUS")->setAsFloat(rounded(d.loaded - d.settled, dollars));
            s.sub().post();
        }
        const double discount = chance(30) ? rounded(patched * double(m_rng() % 5) / 100.0, dollars) : 0;
        const double fee = chance(30) ? rounded(patched * double(m_rng() % 4) / 100.0, dollars) : 0;
        if (fee != 0) {
            ClientDataSet& plus = *s.sets[2];
            plus.append();
            for (const auto& [f, v] :
                 {std::pair{"MASTERBILLID", id}, std::pair{"KEYINTIME", QString("261101-090000 001")},
                  std::pair{"PLUS_ITEMID", QString("F9")}, std::pair{"PLUS_ITEMNAME", QString("手續費")},
                  std::pair{"P_M", QString("-")}, std::pair{"ACCOUNT_ID", QString("5103")}})
                plus.fieldByName(QLatin1String(f))->setAsString(v);
            plus.fieldByName("V_PLUS_AMT")->setAsFloat(fee);
            plus.fieldByName("PLUS_AMT")->setAsFloat(fee);
            plus.post();
        }
        for (const auto& [f, v] :
             {std::pair{"TOT_NPAY", due}, std::pair{"TOT_PATCHEDAMT", patched}, std::pair{"TOT_PATCH", patched},
              std::pair{"CASH_AMT", rounded(patched - discount - fee, dollars)}, std::pair{"TOT_DISCOUNT", discount},
              std::pair{"TOTAL_PLUS", fee}, std::pair{"OVER_PAY", 0.0}, std::pair{"BANK_IO", 0.0},
              std::pair{"PAGE_AMT", 0.0}, std::pair{"TAKE_PRE", 0.0}})
            m.fieldByName(QLatin1String(f))->setAsFloat(v);
        m.post();
        document::SaveBill(m_conn, kind, m, {s.sets[1].get(), s.sets[2].get(), s.sets[3].get()}, "N",
                           [&](db::Connection& within) {
                               const QString refusal = finance::settlementChanged(within, side, id, documents);
                               if (!refusal.isEmpty())
                                   throw document::SaveRefused(refusal);
                           });
        ++m_reached.settled;
        m_reached.dollarsSettled += dollars;
        writeVoucher(kind.kindCode, id, voucher);
    }

    /// The voucher generated from a stored document, as the voucher form stores the lines it takes in.
    void writeVoucher(const QString& kindCode, const QString& source, const QString& voucher)
    {
        const std::vector<finance::GeneratedLine> lines =
            finance::generateVoucherLines(m_conn, kindCode, source, QStringLiteral("2026/11/30"), m_voucherSettings);
        db::Transaction t(m_conn);
        m_conn.exec("DELETE FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?", {voucher});
        m_conn.exec("DELETE FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?", {voucher});
        double debit = 0, credit = 0;
        int key = 0;
        for (const finance::GeneratedLine& g : lines) {
            const bool isDebit = g.side == finance::Side::Debit;
            (isDebit ? debit : credit) += g.booked;
            m_conn.exec("INSERT INTO ACCOUNTVOUCHER_DETAIL (MASTERBILLID, KEYINTIME, ITEM_NO, ACCOUNT_ID, CORD_NO, "
                        "CORD_NAME, D_AMT, C_AMT, AMOUNT, V_AMOUNT, R_AMOUNT, MONEY_ID, MONEY_RATE, REMARK) VALUES "
                        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {voucher, QStringLiteral("261130-090000 %1").arg(++key, 3, 10, QChar('0')), key, g.accountId,
                         isDebit ? QStringLiteral("1") : QStringLiteral("2"), finance::sideName(g.side),
                         isDebit ? g.booked : 0.0, isDebit ? 0.0 : g.booked, g.booked, g.amount,
                         finance::signedAmount(g.accountId, g.side, g.booked),
                         g.moneyId.isEmpty() ? QStringLiteral("NTD") : g.moneyId, g.rate, g.remark});
        }
        m_conn.exec("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, BILL_DATE, SOURCE_TYPE, SOURCE_ID, D_TAMT, "
                    "C_TAMT) VALUES (?, '2026/11/30', ?, ?, ?, ?)",
                    {voucher, kindCode, source, debit, credit});
        t.commit();
    }

    db::Connection& m_conn;
    std::mt19937 m_rng;
    QString m_numbers;
    int m_decimals;
    finance::VoucherSettings m_voucherSettings = voucherSettings();
    Reached m_reached;
    QString m_latest; ///< the latest date saved

    /// The shipped accounts, at the sequence's decimals.
    finance::VoucherSettings voucherSettings() const
    {
        finance::VoucherSettings v;
        v.amountDecimals = v.purchaseDecimals = v.saleDecimals = m_decimals;
        v.cash = QStringLiteral("1111");
        v.accountsReceivable = QStringLiteral("1122");
        v.accountsPayable = QStringLiteral("2122");
        v.salesDiscounts = QStringLiteral("4103");
        v.purchaseDiscounts = QStringLiteral("5104");
        v.prepaymentForPurchases = QStringLiteral("1141");
        v.unearnedSalesRevenue = QStringLiteral("2131");
        return v;
    }
};

/// The sequence went where it is meant to go: new, again, deleted, failed, in dollars, back-dated.
void expectReached(const Reached& r, const std::string& who)
{
    EXPECT_GT(r.saved, 0) << who;
    EXPECT_GT(r.resaved, 0) << who;
    EXPECT_GT(r.deleted, 0) << who;
    EXPECT_GT(r.failed, 0) << who;
    EXPECT_GT(r.dollars, 0) << who;
    EXPECT_GT(r.backDated, 0) << who;
    EXPECT_GT(r.settled, 0) << who;
    EXPECT_GT(r.dollarsSettled, 0) << who;
    EXPECT_GT(r.settlementsDeleted, 0) << who;
}

QString stockDatabase(const QString& name, int decimals)
{
    QString path = testsupport::upgradedDatabase(name);
    db::Connection c(testsupport::embeddedParams(path));
    c.exec("UPDATE PARAM_DEFINE SET PARAM_VALUE = ? WHERE PARAM_ID IN ('account_amtdot', 'in_totdot', 'sal_totdot')",
           {QString::number(decimals)});
    c.exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', 'A1')");
    c.exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A2', 'A2')");
    c.exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, P_M) VALUES ('F9', '手續費', '-')");
    c.exec("UPDATE OR INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', 'USD', 31.5) "
           "MATCHING (MONEY_ID)");
    for (const char* p : {"P1", "P2", "P3"}) {
        c.exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME) VALUES (?, ?)", {p, p});
        c.exec("INSERT INTO PRODUCT2 (PROD_ID, FIRST_COST, AVG_COST, BEFORE_QTY, NOW_QTY) VALUES (?, 5, 5, 10, 10)",
               {p});
        for (const char* s : {"A1", "A2"})
            c.exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES (?, ?, 5, 5)", {p, s});
    }
    return path;
}

unsigned seed()
{
    const QByteArray given = qgetenv("TALLYVO_SEED");
    return given.isEmpty() ? 20261215u : given.toUInt();
}

int steps()
{
    const QByteArray wanted = qgetenv("TALLYVO_STOCK_STEPS");
    return wanted.isEmpty() ? 800 : wanted.toInt();
}

// Each at the decimals a new database ships with and at two, as tests of their own so that they run side by side.
class StockBooksSequence : public ::testing::TestWithParam<int> {};

TEST_P(StockBooksSequence, EverySaveResaveAndDeleteKeepsOneLedgerChain)
{
    const int decimals = GetParam();
    db::Connection c(
        testsupport::embeddedParams(stockDatabase(QStringLiteral("stockbooks%1").arg(decimals), decimals)));
    ASSERT_TRUE(testsupport::booksFaults(c).isEmpty());
    StockBooks books(c, seed() + unsigned(decimals), QStringLiteral("0"), decimals);
    for (int step = 1; step <= steps(); ++step) {
        books.step();
        const QStringList faults = testsupport::booksFaults(c);
        ASSERT_TRUE(faults.isEmpty()) << "seed " << seed() << ", decimals " << decimals << ", step " << step << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_FALSE(c.inTransaction());
    // The sequence reached what it is for: every kind stored, back-dated rows among them.
    EXPECT_GE(c.scalar("SELECT COUNT(DISTINCT FLAG_ID) FROM PROD_CHGDATA").toInt(), 5);
    expectReached(books.reached(), "decimals " + std::to_string(decimals));
}

TEST_P(StockBooksSequence, TwoClientsAtOnceOnTheServerLeaveOneLedgerChain)
{
    if (testsupport::serverHost().isEmpty())
        GTEST_SKIP() << "no Firebird server (TALLYVO_TEST_SERVER)";
    const int decimals = GetParam();
    const QString path = stockDatabase(QStringLiteral("stockbooks_server%1").arg(decimals), decimals);
    const db::Params params = testsupport::serverParams(path);
    QString failure[2];
    Reached reached[2];
    auto client = [&](int n) {
        try {
            db::Connection c(params);
            StockBooks books(c, seed() + 7 * unsigned(n + 1) + unsigned(decimals), QString::number(n + 1), decimals);
            for (int step = 1; step <= steps() / 3; ++step)
                books.step();
            reached[n] = books.reached();
        } catch (const std::exception& e) {
            failure[n] = QString::fromUtf8(e.what());
        }
    };
    std::thread a(client, 0), b(client, 1);
    a.join();
    b.join();
    const std::string at = "decimals " + std::to_string(decimals);
    EXPECT_TRUE(failure[0].isEmpty()) << at << ": " << failure[0].toStdString();
    EXPECT_TRUE(failure[1].isEmpty()) << at << ": " << failure[1].toStdString();
    for (int n = 0; n < 2; ++n)
        expectReached(reached[n], at + ", client " + std::to_string(n + 1));
    db::Connection c(params);
    const QStringList faults = testsupport::booksFaults(c);
    EXPECT_TRUE(faults.isEmpty()) << "seed " << seed() << ", " << at << ":\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}
INSTANTIATE_TEST_SUITE_P(Decimals, StockBooksSequence, ::testing::Values(0, 2));

} // namespace

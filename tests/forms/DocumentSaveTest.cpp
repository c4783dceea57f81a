// The save of every document kind as a clerk meets it: a drawn number that is already stored,
// values no one could mean, a store that is gone, another user's rows, a failing statement at any
// step, and the screen's refresh after the commit.
#include "core/Globals.h"
#include "core/document/DocumentForm.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/RecordButtons.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"

#include <QDate>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using testsupport::DialogScript;

struct Kind {
    const char* className;
    const char* caption;
    const char* stem;
    const char* partyColumn; // null: a stock document without a party
    const char* party;
    bool movesStock;
};

const Kind kSale{"TFormCustSale", "app=36<銷貨單據維護>", "CUSTSALE", "CUST_CORP_ID", "C01", true};
const Kind kReceipt{"TFormPurchase", "app=31<進貨單據維護>", "PURCHASE", "SUPP_CORP_ID", "S01", true};
const Kind kTransfer{"TFormStockMove", "app=46<分倉調撥維護>", "STOCKMOVE", nullptr, nullptr, true};
const Kind kKinds[] = {
    kSale,
    {"TFormCustSalebk", "app=37<銷退單據維護>", "CUSTSALEBK", "CUST_CORP_ID", "C01", true},
    {"TFormCustOrder", "app=41<訂購單據維護>", "CUSTORDER", "CUST_CORP_ID", "C01", false},
    kReceipt,
    {"TFormPurchasebk", "app=33<進退單據維護>", "PURCHASEBK", "SUPP_CORP_ID", "S01", true},
    kTransfer,
    {"TFormStockVoid", "app=47<貨品報廢維護>", "STOCKVOID", nullptr, nullptr, true},
};

// A clerk with every right on the kinds above; stores A1 (the main store) and A2; a customer, a
// supplier and twenty products with 1000 of each in both stores.
class DocumentSave : public ::testing::Test {
  protected:
    /// Product number n, with 1000 in each of the two stores.
    void addProduct(int n)
    {
        const QString p = product(n);
        exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, STK_QTY_YN, UNIT_ID, SALE_PRICE, MONEY_ID, STOP_IN_YN) "
             "VALUES (?, ?, 'Y', '個', 100, 'NTD', 'N')",
             {p, QStringLiteral("商品") + p});
        exec("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, AVG_COST, FIRST_COST, NOW_QTY) "
             "VALUES (?, 60, 60, 60, 60, 2000)",
             {p});
        for (const char* s : {"A1", "A2"})
            exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES (?, ?, 0, 1000)",
                 {p, QString::fromLatin1(s)});
    }

    void SetUp() override
    {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("docsave_") + name, QString(),
                                                                QStringLiteral("A01"), QStringLiteral("CLERK"));
        exec("DELETE FROM ORG_POWER WHERE ORG_ID = 'CLERK'");
        for (int item : {31, 33, 36, 37, 41, 46, 47})
            session->grantAll(QStringLiteral("CLERK"), item);
        exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王小明', 'Y')");
        exec("DELETE FROM STOCK_ITEM");
        exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', '總倉')");
        exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A2', '門市')");
        exec("DELETE FROM MONEY_ITEM");
        exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('NTD', '新台幣', 1)");
        exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, TAX_FLAG, PRICE_NO) VALUES ('C01', '大同商行', '0', 1)");
        exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME, TAX_FLAG) VALUES ('S01', '永豐五金', '0')");
        for (int i = 1; i <= 20; ++i)
            addProduct(i);
        core::iLoginSeek_cost = 1;
        core::sMain_stockid = QStringLiteral("A1");
        core::sSal_money_id = QStringLiteral("NTD");
        core::sIn_money_id = QStringLiteral("NTD");
        core::fSal_tax = 0.05;
        core::fIn_tax = 0.05;
        core::iProdCodeKind = 3;
    }

    void TearDown() override
    {
        session->connection().setBeforeStatement({});
        forms.clear();
        session.reset();
    }

    static QString product(int i) { return QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')); }
    db::Connection& conn() { return session->connection(); }
    void exec(const char* sql, const QVariantList& values = {}) { session->exec(QString::fromUtf8(sql), values); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return session->scalar(sql, values); }

    document::TFormDocument& open(const Kind& k)
    {
        auto* form = static_cast<document::TFormDocument*>(ui::createFormByClassName(QString::fromLatin1(k.className)));
        form->setCaption(QString::fromUtf8(k.caption));
        form->show();
        form->fireFormTimer();
        forms.emplace_back(form);
        return *form;
    }

    /// A new document of the kind with a line of each product, n units each.
    void enter(document::TFormDocument& f, const Kind& k, int lines, double qty = 1)
    {
        f.newButton->click();
        data::ClientDataSet* m = f.CDS_DataMaster;
        if (k.partyColumn)
            m->fieldByName(QString::fromLatin1(k.partyColumn))->setAsString(QString::fromLatin1(k.party));
        if (m->findField(QStringLiteral("TAR_STOCK_ID")))
            m->fieldByName(QStringLiteral("TAR_STOCK_ID"))->setAsString(QStringLiteral("A2"));
        for (int i = 1; i <= lines; ++i)
            f.enterLine(product(i), qty);
    }

    QString number(document::TFormDocument& f) const
    {
        return f.CDS_DataMaster->fieldByName(QStringLiteral("MASTERBILLID"))->asString();
    }
    int count(const Kind& k, const char* suffix, const QString& number = {})
    {
        const QString table = QString::fromLatin1(k.stem) + QLatin1String(suffix);
        return number.isEmpty()
                   ? scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt()
                   : scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MASTERBILLID = ?").arg(table), {number})
                         .toInt();
    }
    /// What a save of the kind can change, in one line.
    QString stored(const Kind& k)
    {
        const QString master = QString::fromLatin1(k.stem) + QLatin1String("_MASTER");
        const QString detail = QString::fromLatin1(k.stem) + QLatin1String("_DETAIL");
        return testsupport::rowText(
            conn(), QStringLiteral("SELECT (SELECT LIST(MASTERBILLID) FROM %1), (SELECT COUNT(*) FROM %2), "
                                   "(SELECT SUM(QTY) FROM %2), (SELECT COUNT(*) FROM PROD_CHGDATA), "
                                   "(SELECT SUM(END_COST) FROM PROD_CHGDATA), (SELECT SUM(NOW_QTY) FROM STORE_QTY), "
                                   "(SELECT SUM(NOW_QTY) FROM PRODUCT2), (SELECT SUM(AVG_COST + LAST_COST) FROM "
                                   "PRODUCT2) FROM RDB$DATABASE")
                        .arg(master, detail));
    }

    std::unique_ptr<testsupport::ProgramSession> session;
    std::vector<std::unique_ptr<ui::Form>> forms;
};

// A counter set back (a restored table, documents imported) must not turn a new document into
// the replacement of a stored one: the new one takes the next free number.
TEST_F(DocumentSave, ANewDocumentNeverReplacesAStoredOne)
{
    DialogScript script;
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.className);
        document::TFormDocument& f = open(k);
        enter(f, k, 1);
        f.saveButton->click();
        const QString first = number(f);
        ASSERT_EQ(count(k, "_MASTER", first), 1);
        session->exec(QStringLiteral("UPDATE %1_NUM SET LAST_ID = 1").arg(QLatin1String(k.stem)));
        enter(f, k, 2);
        f.saveButton->click();
        EXPECT_NE(number(f), first);
        EXPECT_EQ(count(k, "_DETAIL", first), 1) << "the stored document keeps its line";
        EXPECT_EQ(count(k, "_DETAIL", number(f)), 2);
    }
    EXPECT_EQ(script.pending(), 0);
}

// Values that would store nonsense for good are refused, naming the line; nothing is written and
// what was typed stays to be put right.
TEST_F(DocumentSave, ValuesNoOneCouldMeanAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(document::TFormDocument&)> apply;
        const char* message;
        const char* line; // the refusal names this line; null: the header
    };
    auto lineQty = [](double qty) {
        return [qty](document::TFormDocument& f) {
            f.CDS_DataSub->setRecNo(2);
            f.CDS_DataSub->edit();
            // A quantity whose amount no number holds is told at once; the save refuses it as well.
            try {
                f.CDS_DataSub->fieldByName(QStringLiteral("V_QTY"))->setAsFloat(qty);
                f.CDS_DataSub->post();
            } catch (const platform::Error& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("數值超出範圍"))) << e.what();
            }
        };
    };
    const Case cases[] = {
        // Its amount is no number: refused as the line's figures are worked out, before the save's checks.
        {"a quantity typed as 1e308", lineQty(1e308), "金額數值超出範圍", nullptr},
        {"a quantity beyond any business", lineQty(5e12), "數值超出範圍", "第2行"},
        {"a date in the year 3000",
         [](document::TFormDocument& f) {
             f.CDS_DataMaster->fieldByName(QStringLiteral("BILL_DATE"))->setAsString(QStringLiteral("3000/01/01"));
         },
         "日期超出範圍", nullptr},
    };
    DialogScript script;
    for (const Kind& k : kKinds) {
        document::TFormDocument& f = open(k);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.className) + ": " + c.what);
            enter(f, k, 2);
            c.apply(f);
            script.expectMessage(QString::fromUtf8(c.message));
            f.saveButton->click();
            ASSERT_FALSE(script.messages().empty());
            if (c.line) {
                EXPECT_TRUE(script.messages().back().text.startsWith(QString::fromUtf8(c.line)))
                    << script.messages().back().text.toStdString();
            }
            EXPECT_EQ(count(k, "_MASTER"), 0);
            EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
            EXPECT_EQ(f.CDS_DataSub->recordCount(), 2);
            script.expectMessage(QStringLiteral("放棄"), ui::Yes);
            f.cancelButton->click();
        }
    }
    EXPECT_EQ(script.pending(), 0);
}

// A main store since removed: a document that moves stock is refused instead of moving the ledger
// and no store; the others are stored.
TEST_F(DocumentSave, StockMovesOnlyInAStoreThatExists)
{
    DialogScript script;
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.className);
        document::TFormDocument& f = open(k);
        enter(f, k, 1);
        exec("DELETE FROM STOCK_ITEM WHERE STOCK_ID = 'A1'");
        if (k.movesStock)
            script.expectMessage(QStringLiteral("分倉代號錯誤!"));
        f.saveButton->click();
        EXPECT_EQ(count(k, "_MASTER"), k.movesStock ? 0 : 1);
        if (k.movesStock) {
            script.expectMessage(QStringLiteral("放棄"), ui::Yes);
            f.cancelButton->click();
        }
        exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', '總倉')");
    }
    EXPECT_EQ(script.pending(), 0);
}

// A delete inside a transaction someone else opened would be undone by its rollback after the
// list showed it gone: it is refused as the save is.
TEST_F(DocumentSave, DeleteRefusesAnotherOnesTransaction)
{
    DialogScript script;
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.className);
        document::TFormDocument& f = open(k);
        enter(f, k, 1);
        f.saveButton->click();
        conn().startTransaction();
        script.expectMessage(QStringLiteral("本單據尚未刪除"));
        f.deleteButton->click();
        conn().rollback();
        EXPECT_EQ(count(k, "_MASTER"), 1);
        script.expectMessage(QStringLiteral("確定刪除"), ui::Yes);
        f.deleteButton->click();
        EXPECT_EQ(count(k, "_MASTER"), 0);
    }
    EXPECT_EQ(script.pending(), 0);
}

// What the clerk is told when the save fails: another user's rows, the kind's own words or the
// database's; and after the commit, that the document is stored.
TEST_F(DocumentSave, EachFailureIsToldForWhatItIs)
{
    conn().params().setValue(QStringLiteral("LockTimeout"), QStringLiteral("1"));
    DialogScript script;
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.className);
        document::TFormDocument& f = open(k);
        const QString detailInsert = QStringLiteral("INSERT INTO %1_DETAIL").arg(QLatin1String(k.stem));
        struct Failure {
            db::Error error;
            QString told;
        };
        const Failure failures[] = {
            {db::Error::fromServer(QStringLiteral("lock conflict on no wait transaction"), -913, {335544345}, {}),
             QStringLiteral("資料正由其他使用者使用中")},
            {db::Error(QStringLiteral("exception 1 E_PROBE injected"), -836, 335544517),
             k.stem == QLatin1String("CUSTSALE") ? QStringLiteral("資料存檔失敗..!") : QStringLiteral("E_PROBE")},
        };
        for (const Failure& failure : failures) {
            enter(f, k, 2);
            conn().setBeforeStatement([&](const QString& sql) {
                if (sql.startsWith(detailInsert))
                    throw failure.error;
            });
            script.expectMessage(failure.told);
            f.saveButton->click();
            conn().setBeforeStatement({});
            EXPECT_EQ(count(k, "_MASTER"), 0);
            EXPECT_EQ(f.CDS_DataSub->recordCount(), 2) << "what was typed stays";
            f.saveButton->click();
            EXPECT_EQ(count(k, "_MASTER", number(f)), 1) << "saved once put right";
            script.expectMessage(QStringLiteral("確定刪除"), ui::Yes);
            f.deleteButton->click();
        }

        // Every statement after the commit fails: stored, and said so.
        enter(f, k, 2);
        bool committed = false;
        conn().setBeforeStatement([&](const QString& sql) {
            if (committed)
                throw db::Error(QStringLiteral("refresh failed"), -836, 335544517);
            if (sql.startsWith(detailInsert) && conn().inTransaction())
                conn().onTransactionEnd([&](bool done) { committed = done; });
        });
        script.expectMessage(QStringLiteral("資料已存檔"));
        f.saveButton->click();
        conn().setBeforeStatement({});
        EXPECT_EQ(count(k, "_MASTER", number(f)), 1);
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse) << "not left to be saved twice";
    }
    EXPECT_EQ(script.pending(), 0);
}

// Fails the n-th statement of a 20-line save for every n, new and re-saved, through the form:
// before the commit nothing of it stays and what was typed does; after it the document is stored
// and never told as failed.
void sweep(document::TFormDocument& f, db::Connection& c, const std::function<QString()>& stored,
           const std::function<int(const QString&)>& masters)
{
    for (const bool resave : {false, true}) {
        SCOPED_TRACE(resave ? "re-save" : "new");
        if (resave) {
            f.editButton->click();
            f.CDS_DataSub->setRecNo(3);
            f.CDS_DataSub->edit();
            f.CDS_DataSub->fieldByName(QStringLiteral("V_QTY"))->setAsFloat(5);
            f.CDS_DataSub->post();
        }
        const QString before = stored();
        bool done = false;
        for (int n = 1; !done && n < 5000; ++n) {
            DialogScript script;
            int seen = 0;
            c.setBeforeStatement([&](const QString&) {
                if (++seen == n)
                    throw db::Error(QStringLiteral("injected failure"), -836, 335544517);
            });
            script.expectMessage(QString());
            f.saveButton->click();
            c.setBeforeStatement({});
            const QString told = script.messages().empty() ? QString() : script.messages().back().text;
            if (seen < n) {
                ADD_FAILURE() << "the save ran through without a statement after its commit";
                return;
            }
            if (f.CDS_DataMaster->state() == data::DataSetState::Browse) {
                EXPECT_TRUE(told.contains(QStringLiteral("資料已存檔"))) << "n = " << n << ": " << told.toStdString();
                EXPECT_EQ(masters(f.CDS_DataMaster->fieldByName(QStringLiteral("MASTERBILLID"))->asString()), 1);
                // Every line's insert and ledger row came before the commit and failed in turn.
                EXPECT_GT(n, 60);
                done = true;
            } else {
                EXPECT_FALSE(told.contains(QStringLiteral("資料已存檔"))) << "n = " << n;
                ASSERT_EQ(stored(), before) << "n = " << n << ": " << told.toStdString();
                ASSERT_EQ(f.CDS_DataSub->recordCount(), 20) << "n = " << n;
            }
        }
        EXPECT_TRUE(done);
    }
}

TEST_F(DocumentSave, AFailingStatementAtAnyStepLeavesNoTraceAndNoFalseFailure)
{
    for (const Kind& k : {kSale, kReceipt, kTransfer}) {
        SCOPED_TRACE(k.className);
        document::TFormDocument& f = open(k);
        {
            DialogScript script;
            enter(f, k, 20);
        }
        sweep(
            f, conn(), [&] { return stored(k); }, [&](const QString& n) { return count(k, "_MASTER", n); });
        EXPECT_EQ(count(k, "_DETAIL"), 20);
    }
}

} // namespace

namespace {

// Another user who takes a product's rows as a save does (the product, then its store A1) and,
// when let go, commits a change of its own to them.
class OtherUser {
  public:
    explicit OtherUser(const db::Params& params) : m_other(params) { m_other.open(); }
    ~OtherUser() { letGo(); }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    void hold(const QString& prod, int ms = -1)
    {
        m_other.startTransaction(30);
        m_other.scalar(QStringLiteral("SELECT PROD_ID FROM PRODUCT2 WHERE PROD_ID = ? WITH LOCK"), {prod});
        m_other.scalar(QStringLiteral("SELECT PROD_ID FROM STORE_QTY WHERE PROD_ID = ? AND STOCK_ID = 'A1' WITH LOCK"),
                       {prod});
        m_thread = std::thread([this, prod, ms] {
            QElapsedTimer held;
            held.start();
            while (!m_letGo && (ms < 0 || held.elapsed() < ms))
                QThread::msleep(10);
            try {
                m_other.exec(QStringLiteral("UPDATE STORE_QTY SET NOW_QTY = NOW_QTY + 5 WHERE PROD_ID = ? AND "
                                            "STOCK_ID = 'A1'"),
                             {prod});
                m_other.commit();
                m_failed.clear();
            } catch (const std::exception& e) {
                m_failed = QString::fromUtf8(e.what());
                m_other.rollback();
            }
        });
    }
    /// Lets go now; what failed of its own change, empty if none.
    QString letGo()
    {
        m_letGo = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_failed;
    }

  private:
    db::Connection m_other;
    std::thread m_thread;
    std::atomic<bool> m_letGo{false};
    QString m_failed = QStringLiteral("not run");
};

} // namespace

// A document of more lines than one statement takes rows for, while another user holds one of
// its products: a save, a re-save and a delete queue behind that user and count its change; held
// past the lock time-out, the clerk is told so within that time and keeps what was typed.
TEST_F(DocumentSave, AnotherUsersRowsAreWaitedForWithinTheLockTimeOut)
{
    for (int i = 21; i <= 65; ++i)
        addProduct(i);
    auto inA1 = [&](const QString& p) {
        return scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = ? AND STOCK_ID = 'A1'", {p}).toDouble();
    };
    const QString inUse = db::Error::inUseMessage();
    DialogScript script;
    for (const Kind& k : {kSale, kReceipt, kTransfer}) {
        SCOPED_TRACE(k.className);
        conn().params().setValue(QStringLiteral("LockTimeout"), QStringLiteral("2"));
        const double sign = k.stem == QLatin1String("PURCHASE") ? 1 : -1;
        const QString last = product(65), third = product(3);
        const double lastBefore = inA1(last), thirdBefore = inA1(third);
        document::TFormDocument& f = open(k);
        enter(f, k, 65);
        {
            OtherUser other(conn().params());
            other.hold(last, 700);
            f.saveButton->click();
            EXPECT_EQ(other.letGo(), QString());
            EXPECT_EQ(count(k, "_DETAIL", number(f)), 65);
            EXPECT_DOUBLE_EQ(inA1(last), lastBefore + 5 + sign);
        }
        {
            f.editButton->click();
            f.CDS_DataSub->setRecNo(3);
            f.CDS_DataSub->edit();
            f.CDS_DataSub->fieldByName(QStringLiteral("V_QTY"))->setAsFloat(4);
            f.CDS_DataSub->post();
            OtherUser other(conn().params());
            other.hold(third, 700);
            f.saveButton->click();
            EXPECT_EQ(other.letGo(), QString());
            EXPECT_DOUBLE_EQ(inA1(third), thirdBefore + 5 + 4 * sign);
        }
        {
            OtherUser other(conn().params());
            other.hold(third);
            script.expectMessage(QStringLiteral("確定刪除"), ui::Yes);
            script.expectMessage(inUse);
            f.deleteButton->click();
            other.letGo();
            EXPECT_EQ(count(k, "_MASTER", number(f)), 1);
        }
        {
            OtherUser other(conn().params());
            other.hold(third, 700);
            script.expectMessage(QStringLiteral("確定刪除"), ui::Yes);
            f.deleteButton->click();
            EXPECT_EQ(other.letGo(), QString());
            EXPECT_EQ(count(k, "_MASTER"), 0);
            EXPECT_DOUBLE_EQ(inA1(third), thirdBefore + 15);
            EXPECT_DOUBLE_EQ(inA1(last), lastBefore + 5);
        }

        // The engine's lock time-out comes as a conflict and up to a second early; waiting again
        // after it would keep the clerk a second time-out.
        conn().params().setValue(QStringLiteral("LockTimeout"), QStringLiteral("6"));
        enter(f, k, 65);
        OtherUser other(conn().params());
        other.hold(last);
        script.expectMessage(inUse);
        QElapsedTimer waited;
        waited.start();
        f.saveButton->click();
        EXPECT_LT(waited.elapsed(), 9000);
        other.letGo();
        EXPECT_EQ(count(k, "_MASTER"), 0);
        EXPECT_EQ(f.CDS_DataSub->recordCount(), 65) << "what was typed stays";
        script.expectMessage(QStringLiteral("放棄"), ui::Yes);
        f.cancelButton->click();
    }
    EXPECT_EQ(script.pending(), 0);
}

// A delete of a document another user is saving again at that moment: the two queue at the
// document instead of each holding a row the other waits for until one is refused.
TEST_F(DocumentSave, ADeleteQueuesBehindASaveOfTheSameDocument)
{
    conn().params().setValue(QStringLiteral("LockTimeout"), QStringLiteral("4"));
    DialogScript script;
    document::TFormDocument& f = open(kSale);
    enter(f, kSale, 3);
    f.saveButton->click();
    const QString sale = number(f);

    // The other user's save has taken the document and takes its products next.
    db::Connection other(conn().params());
    other.open();
    other.startTransaction(4);
    other.exec(QStringLiteral("UPDATE CUSTSALE_MASTER SET AGREE_YN = AGREE_YN WHERE MASTERBILLID = ?"), {sale});
    QString otherFailed = QStringLiteral("not run");
    std::thread save([&] {
        QThread::msleep(500);
        try {
            other.scalar(QStringLiteral("SELECT PROD_ID FROM PRODUCT2 WHERE PROD_ID = ? WITH LOCK"), {product(1)});
            other.commit();
            otherFailed.clear();
        } catch (const std::exception& e) {
            otherFailed = QString::fromUtf8(e.what());
            other.rollback();
        }
    });
    // The document changed while the delete waited for it: not deleted, and told so at once.
    script.expectMessage(QStringLiteral("確定刪除"), ui::Yes);
    script.expectMessage(db::Error::inUseMessage());
    f.deleteButton->click();
    save.join();
    EXPECT_EQ(otherFailed, QString()) << "the other user's save is not refused";
    EXPECT_EQ(count(kSale, "_MASTER", sale), 1);
    EXPECT_EQ(count(kSale, "_DETAIL", sale), 3);
    EXPECT_EQ(script.pending(), 0);
}

// Lines and ledger rows left under a number without their header (a header removed by hand): a
// new document drawing that number replaces them, and their stock goes back.
TEST_F(DocumentSave, ANewDocumentReplacesLinesLeftWithoutTheirHeader)
{
    DialogScript script;
    for (const Kind& k : {kSale, kReceipt, kTransfer}) {
        SCOPED_TRACE(k.className);
        const double onHand = scalar("SELECT SUM(NOW_QTY) FROM STORE_QTY").toDouble();
        const int ledgerRows = scalar("SELECT COUNT(*) FROM PROD_CHGDATA").toInt();
        document::TFormDocument& f = open(k);
        enter(f, k, 3, 7);
        f.saveButton->click();
        const QString first = number(f);
        exec(QStringLiteral("DELETE FROM %1_MASTER").arg(QLatin1String(k.stem)).toUtf8().constData());
        exec(QStringLiteral("DELETE FROM %1_NUM").arg(QLatin1String(k.stem)).toUtf8().constData());
        enter(f, k, 2, 7);
        f.saveButton->click();
        ASSERT_EQ(number(f), first);
        EXPECT_EQ(count(k, "_DETAIL", first), 2);
        // A transfer keeps no ledger rows.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA").toInt(),
                  ledgerRows + (k.stem == QLatin1String("STOCKMOVE") ? 0 : 2));
        const double moved = k.stem == QLatin1String("PURCHASE") ? 14 : k.stem == QLatin1String("CUSTSALE") ? -14 : 0;
        EXPECT_DOUBLE_EQ(scalar("SELECT SUM(NOW_QTY) FROM STORE_QTY").toDouble(), onHand + moved);
    }
    EXPECT_EQ(script.pending(), 0);
}

// A long seeded sequence on the deposit, remittance and transfer forms: new rows, edits, deletes
// with and without their vouchers, approvals, rate changes and balance resets, with the database
// refusing a save or a delete half-way at random. After every step the books hold (every balance
// is what a reset computes, every slip moved it by its amount at its rate) and every form lists
// exactly the rows its table holds. TALLYVO_SEED replays a run.
#include "finance/FrmBankSlip.h"
#include "finance/forms/FinanceForms.h"
#include "finance/rules/BankBalance.h"
#include "platform/Errors.h"
#include "platform/ui/Dialogs.h"

#include <random>

namespace {

using financetest::FinanceForms;

/// Answers every box: Yes or No as the sequence draws, OK to warnings; remembers the last text.
class Answers : public ui::DialogService {
  public:
    // Installs itself as the dialog service for its lifetime. The generator is shared with the
    // steps, so one seed fixes both the actions and the answers given to the boxes they raise.
    explicit Answers(std::mt19937& rng) : m_rng(rng) { ui::setDialogService(this); }
    ~Answers() override { ui::setDialogService(nullptr); }
    // A copy would clear the service in its destructor while the first object still expects to be
    // answering.
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;
    ui::Button message(const ui::MessageRequest& request) override
    {
        last = request.text;
        // A box without a Yes button takes no number from the generator, so warnings do not shift
        // the sequence.
        if (!(request.buttons & ui::Yes))
            return ui::Ok;
        return m_rng() % 100 < 80 ? ui::Yes : ui::No;
    }
    std::optional<QString> input(const ui::InputRequest&) override { return std::nullopt; }
    QString fileName(const ui::FileRequest&) override { return {}; }
    int execModal(QDialog&) override { return 0; }
    QString last;

  private:
    std::mt19937& m_rng;
};

class BankSlipSequence : public FinanceForms {
  protected:
    static void SetUpTestSuite()
    {
        FinanceForms::SetUpTestSuite();
        // The same three numbers under which the test opens its forms.
        for (int item : {53, 54, 55})
            session->grantAll(QStringLiteral("CLERK"), item);
        session->exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王出納', 'Y')");
        session->exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美元', 30)");
        // Stored without a rate, unlike USD, so slips also meet a currency that has no rate set.
        session->exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME) VALUES ('JPY', '日圓')");
        // B1 to B4 open with 1000 to 4000. Both columns start equal because no slip has moved
        // anything yet.
        for (int i = 1; i <= 4; ++i)
            session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, BEFORE_AMT, NOW_AMT) VALUES (?, ?, ?)",
                          {QStringLiteral("B%1").arg(i), i * 1000.0, i * 1000.0});
        // A save or delete fails half-way, after the balance triggers, while the switch is on.
        session->exec("CREATE EXCEPTION E_STEP_FAILS 'step fails half-way'");
        // Firebird fires triggers of one phase in order of position. The exception undoes the
        // statement together with what earlier triggers did for it. The switch is a session
        // variable, so it affects just the connection that set it.
        for (const char* table : {"BANK_CASH", "BANK_IO", "BANK_TRAN"})
            session->exec(QStringLiteral("CREATE TRIGGER TEST_FAIL_%1 FOR %1 ACTIVE AFTER INSERT OR UPDATE OR DELETE "
                                         "POSITION 10 AS BEGIN IF (RDB$GET_CONTEXT('USER_SESSION', 'FAIL') = '1') "
                                         "THEN EXCEPTION E_STEP_FAILS; END")
                              .arg(QLatin1String(table)));
    }

    // The remainder runs from 0 to 99, so chance(3) holds for 0, 1 and 2.
    bool chance(int percent) { return int(rng() % 100) < percent; }
    // Repeating an entry gives it more weight. The list must not be empty, and the reference must
    // be used within the calling expression, because the list's storage ends there.
    template <typename T> const T& pick(std::initializer_list<T> list) { return list.begin()[rng() % list.size()]; }
    // Swallows a silent abort, which a form may raise to refuse a value. Other exceptions pass
    // through and fail the test.
    static void attempt(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const platform::SilentAbort&) {
        }
    }
    // A refused value leaves the fill running, so the remaining fields are still set and the save
    // meets a partly filled row.
    void set(core::TFormDataClass& f, const char* name, const QVariant& v)
    {
        attempt([&] { field(f, name)->setValue(v); });
    }
    QString account() { return chance(3) ? QString() : QStringLiteral("B%1").arg(1 + rng() % 4); }
    QString currency() { return QString::fromLatin1(pick({"NTD", "NTD", "USD", "USD", "JPY", "EUR"})); }
    // Drawn in whole cents: 1234567 becomes 12345.67, and the largest value is 19999.99. Three in
    // a hundred are null.
    QVariant amount() { return chance(3) ? QVariant() : QVariant(double(qint64(rng() % 2000000)) / 100.0); }
    QVariant fee() { return chance(70) ? 0.0 : double(rng() % 100); }
    QString feeAccount() { return chance(50) ? QString() : QStringLiteral("6000"); }

    void fillSlip(finance::TFormBankSlip& f)
    {
        // In the order a clerk may take: the currency before or after the amount.
        const bool currencyFirst = chance(50);
        // The currency is set exactly once, on one side of the amount, so both orders of
        // recalculation in the form are exercised.
        if (currencyFirst)
            set(f, "MONEY_ID", currency());
        set(f, "ACNT_ID", account());
        set(f, "AMT", amount());
        if (!currencyFirst)
            set(f, "MONEY_ID", currency());
        const QString in = f.inward();
        const QString out = f.remittance() ? QStringLiteral("匯出") : QStringLiteral("提出");
        set(f, "CASH_TYPE", chance(10) ? QStringLiteral("其他") : chance(50) ? in : out);
        set(f, "CASH_COST", fee());
        set(f, "ACID_CASH_COST", feeAccount());
    }
    void fillTransfer(finance::TFormBankTran& f)
    {
        set(f, "OUT_ACNT_ID", account());
        set(f, "IN_ACNT_ID", account());
        set(f, "IN_MONEY_ID", currency());
        set(f, "OUT_AMT", amount());
        set(f, "OUT_MONEY_ID", currency());
        // When this is skipped, the incoming amount stays as the form left it after the outgoing
        // one. The second currency draw below changes the currency after the amounts are in.
        if (chance(40))
            set(f, "IN_AMT", amount());
        if (chance(30))
            set(f, "IN_MONEY_ID", currency());
        set(f, "OUT_COST", fee());
        set(f, "ACID_EXPENSES", feeAccount());
    }
    void fill(finance::TFormBankBill& f)
    {
        // Anything that is not a slip is taken for a transfer by an unchecked cast, so a further
        // kind of form needs its own branch here.
        if (auto* slip = dynamic_cast<finance::TFormBankSlip*>(&f))
            fillSlip(*slip);
        else
            fillTransfer(static_cast<finance::TFormBankTran&>(f));
    }
    /// The save, failing half-way now and then; a save not taken is dropped.
    void save(finance::TFormBankBill& f)
    {
        const bool fails = chance(10);
        if (fails)
            conn().exec("SELECT RDB$SET_CONTEXT('USER_SESSION', 'FAIL', '1') FROM RDB$DATABASE");
        f.saveButton->click();
        // Cleared whether or not it was set. Left on, it would make the writes of later steps fail
        // as well.
        conn().exec("SELECT RDB$SET_CONTEXT('USER_SESSION', 'FAIL', NULL) FROM RDB$DATABASE");
        // A save that was refused or failed leaves the form editing. Cancelling returns it to
        // browsing, the state checked for each form after every step.
        if (f.CDS_DataMaster->state() != data::DataSetState::Browse)
            f.cancelQuietly();
    }
    bool onSomeRow(finance::TFormBankBill& f)
    {
        // Also keeps the modulo below from dividing by zero. Record numbers start at 1, so five
        // rows give 1 to 5.
        if (f.CDS_DataMaster->isEmpty())
            return false;
        f.CDS_DataMaster->setRecNo(1 + int(rng() % unsigned(f.CDS_DataMaster->recordCount())));
        return true;
    }

    void step(finance::TFormBankBill& f)
    {
        // Out of 100: 35 new rows, 20 edits, 15 deletes, 10 approvals, 8 vouchers, 6 rate changes
        // and 6 balance resets.
        const int what = int(rng() % 100);
        if (what < 35) {
            f.newButton->click();
            // The form may not enter insert mode. Filling and saving would then act on a row that
            // is not being added.
            if (f.CDS_DataMaster->state() != data::DataSetState::Insert)
                return;
            fill(f);
            save(f);
        } else if (what < 55) {
            if (!onSomeRow(f))
                return;
            f.editButton->click();
            if (f.CDS_DataMaster->state() != data::DataSetState::Edit)
                return;
            fill(f);
            save(f);
        } else if (what < 70) {
            if (!onSomeRow(f))
                return;
            const bool fails = chance(15);
            if (fails)
                conn().exec("SELECT RDB$SET_CONTEXT('USER_SESSION', 'FAIL', '1') FROM RDB$DATABASE");
            f.deleteButton->click();
            conn().exec("SELECT RDB$SET_CONTEXT('USER_SESSION', 'FAIL', NULL) FROM RDB$DATABASE");
        } else if (what < 80) {
            if (onSomeRow(f))
                f.SBtnAgree->click();
        } else if (what < 88) {
            // Written straight to the table, so the slip gains a voucher without the form taking
            // part. Later edits and deletes of that slip then meet it.
            if (onSomeRow(f))
                conn().exec("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES (?, ?, ?)",
                            {QStringLiteral("V%1").arg(++vouchers), f.sMainFlag, field(f, "MASTERBILLID")->asString()});
        } else if (what < 94) {
            // Changes the currency's row alone, to a rate from 25 to 34. The check after this step
            // shows whether balances from slips already stored still hold.
            conn().exec("UPDATE MONEY_ITEM SET MONEY_RATE = ? WHERE MONEY_ID = 'USD'", {double(25 + rng() % 10)});
        } else {
            finance::resetBankBalance(conn(), QStringLiteral("B%1").arg(1 + rng() % 4));
        }
    }

    std::mt19937 rng;
    int vouchers = 0;
};

TEST_F(BankSlipSequence, BooksAndListsHoldAfterEveryStep)
{
    // Text that is not a number converts to 0, so it runs with seed 0 instead of the default.
    const QByteArray given = qgetenv("TALLYVO_SEED");
    const unsigned seed = given.isEmpty() ? 20261215u : given.toUInt();
    rng.seed(seed);
    // Created before the forms open, so boxes raised while opening are answered too.
    Answers answers(rng);
    // All three stay open on the same data throughout, so a step on one form is also checked
    // against what the other two list.
    finance::TFormBankBill* all[] = {&open<finance::TFormBankBill>(54), &open<finance::TFormBankBill>(53),
                                     &open<finance::TFormBankBill>(55)};
    const int steps = 1000;
    for (int n = 1; n <= steps; ++n) {
        finance::TFormBankBill& f = *all[rng() % 3];
        step(f);
        QStringList faults = testsupport::booksFaults(conn());
        for (finance::TFormBankBill* form : all) {
            const QString table = form->kind().masterTable();
            const int stored = count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
            if (form->CDS_DataMaster->state() != data::DataSetState::Browse)
                faults << table + QStringLiteral(" left in edit");
            if (form->CDS_DataMaster->recordCount() != stored)
                faults << QStringLiteral("%1 lists %2 rows, holds %3")
                              .arg(table)
                              .arg(form->CDS_DataMaster->recordCount())
                              .arg(stored);
        }
        // Stops at the first fault, because later steps would build on broken books. The seed and
        // step number are enough to replay up to it.
        ASSERT_TRUE(faults.isEmpty()) << "seed " << seed << ", step " << n << " (last message "
                                      << answers.last.toStdString() << "):\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
    }
    // The sequence reached every kind of row, approved some and left some vouchers.
    for (const char* table : {"BANK_CASH", "BANK_IO", "BANK_TRAN"})
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 5) << table;
    // Slips of either table count, so the check does not depend on which of them the draws
    // approved.
    EXPECT_GT(count("SELECT COUNT(*) FROM BANK_CASH WHERE AGREE_YN = 'Y'") +
                  count("SELECT COUNT(*) FROM BANK_TRAN WHERE AGREE_YN = 'Y'"),
              0);
    EXPECT_FALSE(conn().inTransaction());
}

} // namespace

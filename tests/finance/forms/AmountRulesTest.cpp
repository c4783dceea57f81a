// Amounts, accounts and dates no clerk could mean, typed into the finance forms' boxes: each is
// refused with a message naming the box, the document stays in its edit with what was typed, and
// nothing is stored. One case per kind of field and form family; every test ends with the books check.
#include "core/Globals.h"
#include "core/document/LineBillForm.h"
#include "finance/FrmBankSlip.h"
#include "finance/FrmChkBatch.h"
#include "finance/FrmPay.h"
#include "finance/forms/FinanceForms.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"

#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>
#include <map>
#include <optional>
#include <vector>

namespace {

using financetest::FinanceForms;

class AmountRules : public FinanceForms {
  protected:
    static void SetUpTestSuite()
    {
        FinanceForms::SetUpTestSuite();
        for (int item : {53, 54, 55, 56, 57, 59, 64, 67})
            session->grantAll(QStringLiteral("CLERK"), item);
        session->exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王出納', 'Y')");
        session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S1', '大同')");
        session->exec("INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES ('6100', '利息費用')");
        for (const char* account : {"K1", "K2"})
            session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, ACNT_NO, BANK_NAME, BEFORE_AMT, NOW_AMT) "
                          "VALUES (?, '活存', '012-345', '臺灣銀行', 1000, 1000)",
                          {QString::fromLatin1(account)});
        session->exec("INSERT INTO CHK_RCV (CHK_ID, RCVDATE, CORP_ID, CORP_NAME, EXPDATE, ADVDATE, MONEY_ID, "
                      "MONEY_RATE, AMT, CURR_AMT, BANK_NAME, CUST_ACNT, CHK_KIND, AGREE_YN, CHK_TYPE, KEYINTIME) "
                      "VALUES ('D-1', '2026/01/05', 'C1', '客一', '2026/03/01', '2026/03/01', 'NTD', 1, 5000, 5000, "
                      "'華南銀行', '88-1', '支票', 'N', '0', '2026010512000000')");
    }

    static void enter(QWidget& form, const char* box, const char* text)
    {
        QWidget* w = child(form, box);
        type(w, QString::fromUtf8(text));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    /// A new document of the form, valid but for what a case types: the account and, on a batch,
    /// a cheque in its lines.
    void start(core::TFormDataClass& form, int item)
    {
        form.newButton->click();
        ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
        switch (item) {
        case 53:
        case 54:
            enter(form, "wwDBLookupCombo1", "K1");
            break;
        case 55:
            enter(form, "wwDBLookupCombo1", "K1");
            enter(form, "wwDBLookupCombo3", "K2");
            break;
        case 64:
            enter(form, "wwDBLookupCombo3", "S1");
            break;
        case 59: { // the interest's account is left to the case
            enter(form, "wwDBLookupCombo1", "K1");
            auto& batch = dynamic_cast<finance::TFormChkBatch&>(form);
            batch.linesGrid->setFocus();
            QCoreApplication::processEvents();
            QTest::keyClicks(QApplication::focusWidget(), "D-1");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
            batch.CDS_DataSub->checkBrowseMode();
            break;
        }
        default:
            break;
        }
    }
    core::TFormDataClass& formOf(int item)
    {
        auto it = opened.find(item);
        if (it == opened.end())
            it = opened.emplace(item, &open(item)).first;
        return *it->second;
    }

    std::map<int, core::TFormDataClass*> opened;
};

// What each kind of field refuses: face amounts, deposits, withdrawals, transfers and payouts take
// only more than zero; cash paid and fees nothing below zero; no amount beyond 1e12 or not a
// number at all, so a text the box refuses leaves the 0 of a new document, which is refused in
// turn. Accounts must be the firm's, dates real days of the years 1900 to 2999, a cheque's due date
// given.
TEST_F(AmountRules, EachKindOfFieldRefusesWhatNoClerkCouldMeanAndStoresNothing)
{
    struct Case {
        int item;
        const char* table;
        std::vector<std::pair<const char*, const char*>> before; ///< valid boxes typed first
        const char* box;
        const char* typed;
        std::optional<QString> atTyping; ///< the box's own refusal ("" any); none: it takes the text
        QString atSave;                  ///< the save's refusal; empty: not saved
    };
    const QString deposit = QStringLiteral("「存提金額」必須大於零..!");
    const Case cases[] = {
        // deposits and withdrawals
        {54, "BANK_CASH", {}, "DBEdit3", "-5", {}, deposit},
        {54, "BANK_CASH", {}, "DBEdit3", "0", {}, deposit},
        {54, "BANK_CASH", {}, "DBEdit3", "1e15", QStringLiteral("「存提金額」數值超出範圍..!"), {}},
        {54,
         "BANK_CASH",
         {{"DBEdit3", "100"}},
         "DBEdit1",
         "10261215",
         {},
         QStringLiteral("「存提日期」日期超出範圍(1900~2999)..!")},
        // text that is no number is refused by the box, naming it as the clerk reads it
        {54, "BANK_CASH", {}, "DBEdit3", "nan", QStringLiteral("「存提金額」輸入的「nan」不是有效的數值..!"), deposit},
        {54, "BANK_CASH", {}, "DBEdit3", "1,000", QString(), deposit},
        {54, "BANK_CASH", {}, "DBEdit3", "１２３", QString(), deposit},
        {54,
         "BANK_CASH",
         {},
         "DBEdit3",
         "12abc",
         QStringLiteral("「存提金額」輸入的「12abc」不是有效的數值..!"),
         deposit},
        {54,
         "BANK_CASH",
         {{"DBEdit3", "100"}, {"wwDBLookupCombo5", "6100"}},
         "DBEdit7",
         "-1",
         {},
         QStringLiteral("「存提費用」不可為負數..!")},
        // transfers: the in-amount follows the out-amount and may then be typed apart
        {55, "BANK_TRAN", {}, "DBEdit3", "-5", {}, QStringLiteral("「轉出金額」必須大於零..!")},
        {55, "BANK_TRAN", {{"DBEdit3", "100"}}, "DBEdit8", "0", {}, QStringLiteral("「轉入金額」必須大於零..!")},
        {55, "BANK_TRAN", {}, "DBEdit3", "1e308", QStringLiteral("「轉出金額」數值超出範圍..!"), {}},
        // remittances
        {53, "BANK_IO", {}, "DBEdit3", "-5", {}, QStringLiteral("「匯款金額」必須大於零..!")},
        // cheque registers: the face amount more than zero, and beyond what its box shows refused
        // as it is typed
        {57, "CHK_RCV", {}, "DBEdit12", "1e15", QStringLiteral("「票面金額」數值超出範圍..!"), {}},
        {57, "CHK_RCV", {}, "DBEdit12", "1e308", QStringLiteral("「票面金額」數值超出範圍..!"), {}},
        {57,
         "CHK_RCV",
         {{"DBEdit2", "E-2"}, {"DBEdit8", "2026/03/01"}},
         "DBEdit12",
         "-5",
         {},
         QStringLiteral("票面金額不可小於等於零")},
        {56,
         "CHK_PAY",
         {{"DBEdit2", "E-3"}, {"wwDBLookupCombo1", "K1"}, {"DBEdit3", "S1"}},
         "DBEdit12",
         "0",
         {},
         QStringLiteral("票面金額不可小於等於零")},
        // a cheque falls due: without its due date it is no cheque
        {57,
         "CHK_RCV",
         {{"DBEdit2", "E-1"}, {"DBEdit12", "100"}},
         "DBEdit8",
         "",
         {},
         QStringLiteral("「到期日」不可空白..!")},
        // payments: cash paid
        {64, "PAY_MASTER", {}, "PanelPaid_CASH_AMT", "-500", {}, QStringLiteral("「支付現金」不可為負數..!")},
        // discount batches: the payout, refused as such before its interest's account is asked for
        {59, "CHKRDIS_MASTER", {}, "DBEditInAmt", "-100", {}, QStringLiteral("「撥入金額」必須大於零..!")},
        {59,
         "CHKRDIS_MASTER",
         {{"wwDBLookupCombo4", "6100"}},
         "DBEditInAmt",
         "-100",
         {},
         QStringLiteral("「撥入金額」必須大於零..!")},
        // the interest's account must be one of the books
        {59,
         "CHKRDIS_MASTER",
         {{"DBEditInAmt", "4900"}},
         "wwDBLookupCombo4",
         "K1GX-1",
         QStringLiteral("費用科目不存在..!"),
         {}},
        // collection batches: the account and the date
        {67, "CHKRAGT_MASTER", {}, "wwDBLookupCombo1", "K1GX-1", QStringLiteral("銀行帳號不存在..!"), {}},
        {67,
         "CHKRAGT_MASTER",
         {},
         "DBEditBillDate",
         "10261215",
         {},
         QStringLiteral("「單據日期」日期超出範圍(1900~2999)..!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.box << " " << c.typed);
        testsupport::DialogScript script;
        core::TFormDataClass& form = formOf(c.item);
        const int stored = count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table)));
        start(form, c.item);
        for (const auto& [box, text] : c.before)
            enter(form, box, text);
        if (c.atTyping)
            script.expectMessage(*c.atTyping);
        enter(form, c.box, c.typed);
        if (!c.atSave.isEmpty()) {
            script.expectMessage(c.atSave);
            form.saveButton->click();
        }
        EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
        EXPECT_EQ(script.pending(), 0);
        script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
        form.cancelButton->click();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table))), stored);
    }
}

// A payment's rows take the same rules as its boxes: a cheque's face more than zero and within
// reach, an add/deduct row's amount never below zero (its 加減 column gives the sign). The row
// typed by keys is refused as it is left, naming the column, and stays to be mended.
TEST_F(AmountRules, APaymentsRowsRefuseWhatNoClerkCouldMean)
{
    session->exec("UPDATE OR INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, ITEM_REMARK, ACCOUNT_ID) VALUES "
                  "('F1', '運費', '', '2151') MATCHING (PLUS_ITEMID)");
    struct Case {
        const char* grid;
        QList<std::pair<const char*, const char*>> cells; ///< typed in turn, each left with Enter
        QString refusal;
    };
    const Case cases[] = {
        {"DBGrid4", {{"CHK_ID", "RA-1"}, {"AMT", "0"}}, QStringLiteral("「票面金額」必須大於零..!")},
        {"DBGrid4", {{"CHK_ID", "RA-2"}, {"AMT", "-5"}}, QStringLiteral("「票面金額」必須大於零..!")},
        {"DBGrid4", {{"CHK_ID", "RA-3"}, {"AMT", "1e15"}}, QStringLiteral("「票面金額」數值超出範圍..!")},
        {"DBGrid3", {{"PLUS_ITEMID", "F1"}, {"V_PLUS_AMT", "-1"}}, QStringLiteral("「加減項金額」不可為負數..!")},
    };
    auto& form = dynamic_cast<finance::TFormSettlement&>(formOf(64));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grid << " " << c.cells.last().second);
        testsupport::DialogScript script;
        const int stored = count(QStringLiteral("SELECT COUNT(*) FROM PAY_MASTER"));
        start(form, 64);
        auto* grid = child<widgets::DataGrid>(form, c.grid);
        form.documentPages->setCurrentWidget(grid->parentWidget());
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Insert);
        QCoreApplication::processEvents();
        script.expectMessage(c.refusal);
        for (const auto& [column, text] : c.cells) {
            grid->editField(QString::fromLatin1(column));
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        // Left for a next row: the row is posted, or refused.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(script.pending(), 0);
        EXPECT_TRUE(grid->dataSource()->dataSet()->isEditing()) << "the row stays to be mended";
        EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
        script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
        form.cancelButton->click();
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAY_MASTER")), stored);
    }
}

// The largest face amount a cheque may have shows whole in its boxes, as the list writes it.
TEST_F(AmountRules, AChequesAmountBoxesShowTheLargestAmountWhole)
{
    // An NT$ amount keeps the firm's decimals: cents, so that the widest amount there is shows.
    const QScopedValueRollback<int> cents(core::iIn_totdot, 2);
    testsupport::DialogScript script;
    core::TFormDataClass& form = formOf(57);
    start(form, 57);
    enter(form, "DBEdit12", "999999999999.99");
    for (const char* box : {"DBEdit12", "DBEdit13"}) {
        auto* shown = child<QLineEdit>(form, box);
        EXPECT_EQ(shown->text(), QStringLiteral("999,999,999,999.99")) << box;
        EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->contentsRect().width() - 4) << box;
    }
    EXPECT_EQ(script.pending(), 0);
    script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
    form.cancelButton->click();
}

// An amount beyond reach is refused as it is typed, and its box goes back to the amount it held:
// never a number wider than the box, nor the exponent form a clerk would not read as an amount.
TEST_F(AmountRules, AHugeAmountIsRefusedAsTypedAndItsBoxShowsTheAmountItHeld)
{
    testsupport::DialogScript script;
    core::TFormDataClass& form = formOf(54);
    start(form, 54);
    enter(form, "DBEdit3", "2500");
    script.expectMessage(QStringLiteral("「存提金額」數值超出範圍..!"));
    enter(form, "DBEdit3", "1e15");
    EXPECT_EQ(script.pending(), 0);
    auto* box = child<QLineEdit>(form, "DBEdit3");
    EXPECT_DOUBLE_EQ(form.CDS_DataMaster->fieldByName(QStringLiteral("AMT"))->asFloat(), 2500);
    EXPECT_TRUE(box->text() == QStringLiteral("2500") || box->text() == QStringLiteral("2,500"))
        << box->text().toStdString();
    script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
    form.cancelButton->click();
}

// A voucher line's side gives its direction, so its amount is never below zero and never beyond
// reach: the line typed by keys is refused as it is left, naming the column, and the voucher with
// it is not stored.
TEST_F(AmountRules, AVoucherLineRefusesAnAmountBelowZeroOrBeyondReach)
{
    struct Case {
        const char* typed;
        QString refusal;
    };
    const Case cases[] = {
        {"-100", QStringLiteral("「原幣金額」不可為負數..!")},
        {"1e15", QStringLiteral("「原幣金額」數值超出範圍..!")},
    };
    auto& form = dynamic_cast<document::TFormBillBase&>(formOf(66));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        testsupport::DialogScript script;
        const int stored = count(QStringLiteral("SELECT COUNT(*) FROM ACCOUNTVOUCHER_DETAIL"));
        start(form, 66);
        form.linesGrid->setFocus();
        QCoreApplication::processEvents();
        script.expectMessage(c.refusal);
        for (const char* cell : {"1", "5101", c.typed, "", ""}) {
            if (*cell)
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(cell));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(form.CDS_DataSub->recordCount(), 1);
        EXPECT_TRUE(form.CDS_DataSub->isEditing()) << "the line stays to be mended";
        EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert);
        script.expectMessage(QStringLiteral("確定放棄編輯"), ui::Yes);
        form.cancelButton->click();
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ACCOUNTVOUCHER_DETAIL")), stored);
    }
}

} // namespace

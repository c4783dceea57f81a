// A bill of one line grid that trades nothing, shaped like a journal voucher, built from the bill
// base as a new kind is: its kind, its form, and the clerk's keys through save, reload, approval
// and delete.
#include "core/Globals.h"
#include "core/document/LineBillForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/MasterDetail.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// --- the kind and its form: what a finance bill writes ---------------------------------------------

QStringList columns(const char* names)
{
    // The names must be parted by exactly one space. split keeps empty parts, so a double space
    // would yield a column without a name.
    return QString::fromLatin1(names).split(QLatin1Char(' '));
}

// Gives the same object on each call. The form is built on it and the tests compare addresses, so
// a copy would not do.
const document::BillKind& voucherKind()
{
    // Built on the first call, so it is ready whenever the registration below asks for it.
    // Designated initializers must keep the order in which BillKind declares its members.
    static const document::BillKind kind{
        .kindCode = QStringLiteral("CA"),
        .name = QStringLiteral("會計傳票"),
        .stem = QStringLiteral("ACCOUNTVOUCHER"),
        .menuTitle = QStringLiteral("66<會計傳票維護>"),
        .masterColumns = columns("MASTERBILLID BILL_DATE FLAG EMPLOYEE_ID EMPLOYEE_NAME D_TAMT C_TAMT NOTE AGREE_YN"),
        .lineColumns = columns("MASTERBILLID KEYINTIME ITEM_NO ACCOUNT_ID REMARK D_AMT C_AMT BILL_DATE"),
        .lineGrid = {{QStringLiteral("RECNO"), QStringLiteral("序"), 32, true},
                     {QStringLiteral("ACCOUNT_ID"), QStringLiteral("科目代號"), 90},
                     {QStringLiteral("REMARK"), QStringLiteral("摘要"), 200},
                     {QStringLiteral("D_AMT"), QStringLiteral("借方金額"), 90},
                     {QStringLiteral("C_AMT"), QStringLiteral("貸方金額"), 90}},
        .browseColumns = columns("MASTERBILLID BILL_DATE EMPLOYEE_NAME D_TAMT C_TAMT AGREE_YN NOTE"),
    };
    return kind;
}
TALLYVO_REGISTER_BILL_KIND(voucherKind);

// Adds to the bill base what a voucher needs: an employee box in the header, numbered lines and
// two totals. The line overrides call the base first, so their own values are set on top of what
// it has filled in.
class TFormTestVoucher : public document::TFormBillBase {
  public:
    explicit TFormTestVoucher(QWidget* owner = nullptr) : TFormBillBase(owner, voucherKind())
    {
        Employee = new widgets::DBEdit(HeaderLayout->parentWidget());
        Employee->setObjectName(QStringLiteral("DBEditEmployee"));
        Employee->setDataSource(masterSource);
        Employee->setDataField(QStringLiteral("EMPLOYEE_ID"));
        HeaderLayout->addWidget(Employee, 1, 1);
        // Chains date, employee and line grid. The first test walks this same path with the Return
        // key.
        setTabOrder(DBEditBillDate, Employee);
        setTabOrder(Employee, linesGrid);
        addTotals("PanelTotals1", {{"D_TAMT", QStringLiteral("借方合計")}, {"C_TAMT", QStringLiteral("貸方合計")}});
    }
    // The employee check fills in the name for a known code and refuses an unknown one; both tests
    // rely on it.
    QList<HeaderCheck> headerChecks() const override { return {employeeCheck()}; }
    void CDS_DataSubNewRecord() override
    {
        TFormBillBase::CDS_DataSubNewRecord();
        L("ITEM_NO")->setAsInteger(CDS_DataSub->recordCount() + 1);
    }
    // Renumbers the lines from 1 in their present order, which closes gaps left by deleted lines.
    void stampLines() override
    {
        TFormBillBase::stampLines();
        int item = 0;
        data::forEachRow(*CDS_DataSub, [&] {
            // A field can be written only while its row is being edited, so each row is opened and
            // posted by itself.
            CDS_DataSub->edit();
            L("ITEM_NO")->setAsInteger(++item);
            CDS_DataSub->post();
        });
    }
    void CalcBillTotal() override
    {
        // The totals are written into the master row, which is possible only while it is being
        // edited. Calls that come while m_defaulting is set are passed over as well.
        if (!CDS_DataMaster->isEditing() || m_defaulting)
            return;
        // In the first test the debits are 1500 and nothing, the credits nothing and 1500, so both
        // totals come to 1500.
        M("D_TAMT")->setAsFloat(CDS_DataSub->sum(*L("D_AMT")));
        M("C_TAMT")->setAsFloat(CDS_DataSub->sum(*L("C_AMT")));
    }

    widgets::DBEdit* Employee;
};

// --- the clerk -----------------------------------------------------------------------------------------

using testsupport::press;
using testsupport::type;

// Each test has its own session and its own forms, so bill numbers start afresh and no rows carry
// over.
class BillBaseTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The name of the running test goes into the session name, which keeps the tests' data
        // apart.
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        session = std::make_unique<testsupport::ProgramSession>(QStringLiteral("bill_") + name, QString(),
                                                                QStringLiteral("A01"), QStringLiteral("CLERK"));
        QDir().mkpath(session->dir() + QStringLiteral("/component"));
        // Clears the rights of CLERK first, so that item 66 is the one thing granted.
        session->exec(QStringLiteral("DELETE FROM ORG_POWER WHERE ORG_ID = 'CLERK'"));
        session->grantAll(QStringLiteral("CLERK"), 66);
        // The header's employee check needs this row: it turns A01 into the name the tests expect.
        session->exec(QStringLiteral("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) "
                                     "VALUES ('A01', '王會計', 'Y')"));
    }
    void TearDown() override
    {
        // The forms work on the session's database, so they must go before it does.
        forms.clear();
        session.reset();
    }

    TFormTestVoucher& open()
    {
        auto form = std::make_unique<TFormTestVoucher>();
        // It stands in for the window menu item 66 opens, whose rights it takes.
        form->setObjectName(QStringLiteral("FormAccountVoucher"));
        // Called once the object name is set, because the rights are taken by that name.
        form->create();
        form->setCaption(QStringLiteral("app=66<會計傳票維護>"));
        form->setKind(ui::FormKind::TopLevel);
        form->show();
        // Fires the form's timer by hand, so the test does not have to wait for it.
        form->fireFormTimer();
        // The simulated keys go to the widget with the focus, so the window has to be the active
        // one before any test types.
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
        QCoreApplication::processEvents();
        forms.push_back(std::move(form));
        // The local pointer is empty after the move, so the form is reached through the vector. A
        // second open() leaves the first form where it is.
        return *forms.back();
    }
    // Runs a query with one placeholder, filled by number, and returns the row as one text with
    // commas between the columns.
    QString stored(const QString& sql, const QString& number)
    {
        return testsupport::rowText(session->connection(), sql, {number});
    }
    /// Types one line into the grid's current row and walks past its end.
    static void line(const char* account, const char* remark, const char* debit, const char* credit)
    {
        // The order follows lineGrid after its RECNO column. An empty text types nothing, and
        // Return just moves on past that cell.
        for (const char* cell : {account, remark, debit, credit}) {
            type(QString::fromUtf8(cell));
            press(Qt::Key_Return);
        }
    }

    std::unique_ptr<testsupport::ProgramSession> session;
    std::vector<std::unique_ptr<TFormTestVoucher>> forms;
};

TEST_F(BillBaseTest, TheKindIsRegisteredAndFoundByItsTables)
{
    EXPECT_EQ(document::billKindByCode("CA"), &voucherKind());
    // The leading space and the small letters are deliberate: the lookup trims the name and
    // ignores its case.
    EXPECT_EQ(document::kindByTable(" accountvoucher_detail"), &voucherKind());
    EXPECT_EQ(document::kindByTable("ACCOUNTVOUCHER_NUM"), &voucherKind());
    EXPECT_EQ(document::tradeKindOf(voucherKind()), nullptr);
    EXPECT_EQ(document::kindByCode("CA"), nullptr) << "a bill that trades nothing is no trade kind";
    // The counterpart: a kind that does trade is found as one from its detail table.
    EXPECT_EQ(document::tradeKindOf(*document::kindByTable("CUSTSALE_DETAIL")), &document::saleKind());
}

// Works through the keyboard where a clerk would. The focus is asserted along the way, because a
// key sent to the wrong widget would make all later steps meaningless.
TEST_F(BillBaseTest, AVoucherIsTypedSavedReloadedApprovedAndDeleted)
{
    testsupport::DialogScript script;
    TFormTestVoucher& f = open();
    press(Qt::Key_F5);
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(f.DBEditBillDate));
    press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(f.Employee));
    // The header's check brings the clerk's name.
    type("A01");
    press(Qt::Key_Return);
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("EMPLOYEE_NAME")->asString(), "王會計");
    // Lets queued events run, so the move into the grid is complete before its current column is
    // read.
    QCoreApplication::processEvents();
    ASSERT_EQ(f.linesGrid->selectedField()->fieldName(), "ACCOUNT_ID");
    line("1101", "cash", "1500", "");
    line("4101", "sales", "", "1500");
    EXPECT_DOUBLE_EQ(f.CDS_DataMaster->fieldByName("D_TAMT")->asFloat(), 1500);
    press(Qt::Key_F8);

    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    const QString number = f.CDS_DataMaster->fieldByName("MASTERBILLID")->asString();
    // Two characters for the kind, eight for the date and a four-digit counter, which is at 0001
    // since the test has its own database.
    EXPECT_EQ(number, "CA" + QDate::currentDate().toString("yyyyMMdd") + "0001");
    EXPECT_EQ(stored("SELECT FLAG, EMPLOYEE_NAME, D_TAMT, C_TAMT, AGREE_YN FROM ACCOUNTVOUCHER_MASTER "
                     "WHERE MASTERBILLID = ?",
                     number),
              "會計傳票,王會計,1500,1500,N");
    // The empty line Enter started is not stored; the lines keep their order and the header's date.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?", number), "2");
    const QString date = QDate::currentDate().toString("yyyy/MM/dd");
    // Item number and date are part of the WHERE clause, so a line stored with a wrong one is not
    // found at all. The empty last column accounts for the trailing comma, and an amount left
    // empty is expected as 0.
    for (const auto& [item, row] : {std::pair{1, "1101,cash,1500,0,"}, std::pair{2, "4101,sales,0,1500,"}})
        EXPECT_EQ(testsupport::rowText(session->connection(),
                                       "SELECT ACCOUNT_ID, REMARK, D_AMT, C_AMT, '' FROM ACCOUNTVOUCHER_DETAIL "
                                       "WHERE MASTERBILLID = ? AND ITEM_NO = ? AND BILL_DATE = ?",
                                       {number, item, date}),
                  row)
            << item;

    // Another window reads it back.
    TFormTestVoucher& again = open();
    ASSERT_TRUE(again.CDS_DataMaster->locate("MASTERBILLID", number));
    EXPECT_EQ(again.CDS_DataSub->recordCount(), 2);
    EXPECT_EQ(again.Edit_Agree->text(), "N");

    // Approved, it refuses an edit; taken back, it is deleted with its lines.
    again.SBtnAgree->click();
    EXPECT_EQ(stored("SELECT AGREE_YN FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?", number), "Y");
    script.expectMessage("");
    again.editButton->click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(again.CDS_DataMaster->state(), data::DataSetState::Browse);
    // The same button takes the approval back, which the delete needs.
    again.SBtnAgree->click();
    script.expectMessage("確定刪除該筆資料", ui::Yes);
    again.deleteButton->click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM ACCOUNTVOUCHER_MASTER WHERE MASTERBILLID = ?", number), "0");
    // Checks the lines apart from the master, so that none are left without their bill.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = ?", number), "0");
}

TEST_F(BillBaseTest, LinesWaitForTheEditAndAFailedSaveKeepsTheBill)
{
    // The division by zero makes the database raise an error, but only for a line whose remark is
    // 'bad'. The failure therefore comes in the middle of the save, not while typing.
    session->exec("CREATE TRIGGER REFUSE_BAD FOR ACCOUNTVOUCHER_DETAIL BEFORE INSERT AS BEGIN "
                  "IF (NEW.REMARK = 'bad') THEN NEW.ITEM_NO = 1 / 0; END");
    testsupport::DialogScript script;
    TFormTestVoucher& f = open();
    script.expectMessage("請先按修改或新增程序..");
    f.insertLineButton->click();
    EXPECT_EQ(script.pending(), 0);

    f.newButton->click();
    script.expectMessage("員工代號錯誤..!");
    // guarded returns false when the assignment is broken off, so the exception does not end the
    // test.
    EXPECT_FALSE(ui::guarded([&] { f.CDS_DataMaster->fieldByName("EMPLOYEE_ID")->setAsString("ZZ"); }));
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("EMPLOYEE_ID")->asString(), "") << "a refused code is not kept";
    f.CDS_DataMaster->fieldByName("EMPLOYEE_ID")->setAsString(" A01 ");
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("EMPLOYEE_ID")->asString(), "A01");
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("EMPLOYEE_NAME")->asString(), "王會計");
    f.CDS_DataSub->append();
    f.CDS_DataSub->fieldByName("ACCOUNT_ID")->setAsString("1101");
    f.CDS_DataSub->fieldByName("D_AMT")->setAsFloat(10);
    f.CDS_DataSub->post();
    // The database refuses the line: nothing of the bill is stored, and the clerk keeps it on
    // screen to put right.
    f.CDS_DataSub->edit();
    f.CDS_DataSub->fieldByName("REMARK")->setAsString("bad");
    // This post only changes the set in memory and so succeeds; the trigger first sees the line
    // when the bill is saved.
    f.CDS_DataSub->post();
    script.expectMessage("資料存檔失敗..!");
    f.saveButton->click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(f.lastSaveFailed());
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    // The master row is not stored either, so a failed line undoes the whole bill.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM ACCOUNTVOUCHER_MASTER WHERE EMPLOYEE_ID = ?", "A01"), "0");
    f.CDS_DataSub->edit();
    f.CDS_DataSub->fieldByName("REMARK")->setAsString("ok");
    f.CDS_DataSub->post();
    f.saveButton->click();
    EXPECT_FALSE(f.lastSaveFailed());
    // Exactly one line: the failed attempt left nothing behind, and the second save did not store
    // the line twice.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM ACCOUNTVOUCHER_DETAIL WHERE ACCOUNT_ID = ?", "1101"), "1");
}

} // namespace

// What a sale reaches beyond its own rows: source documents, the assembly orders of its kit lines,
// the voucher, customer and product windows, the outside tools and the customer's points.
#include "SaleFixture.h"

#include "core/FrmSearchData.h"
#include "core/MainWindowLink.h"
#include "platform/data/MasterDetail.h"
#include "platform/db/Connection.h"
#include "platform/os/WindowClass.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "support/DialogScript.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <thread>

namespace saletest {

namespace {

using testsupport::DialogScript;

/// Puts the test tool in the program folder under a tool's name; its window class is "TForm" + name.
void installTool(const QString& dir, const QString& name)
{
    QFile::copy(QStringLiteral(TOOLSTUB_PATH), dir + '/' + name);
    // The execute bit is set outright, so the copy can be started whatever rights the source file
    // had.
    QFile::setPermissions(dir + '/' + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Reads the tool's log again and again until it has at least the wanted number of lines or ten
// seconds are over. On a timeout it returns what is there, so the caller's comparison fails and
// shows the lines that did come. A log not yet written counts as empty.
QStringList toolLog(const QString& dir, const QString& name, int lines)
{
    QDeadlineTimer deadline(10000);
    QStringList got;
    while (!deadline.hasExpired()) {
        QFile f(dir + '/' + name + QStringLiteral(".log"));
        if (f.open(QIODevice::ReadOnly))
            got = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        if (got.size() >= lines)
            break;
        // qWait() keeps the event loop running, so the program goes on handling its events while
        // the test waits.
        QTest::qWait(50);
    }
    return got;
}

// Polls like toolLog(). The window is looked up once more after the loop, so one that opens just
// at the deadline still counts.
bool waitForWindow(const QString& cls)
{
    QDeadlineTimer deadline(10000);
    while (!os::windowExists(cls) && !deadline.hasExpired())
        QTest::qWait(50);
    return os::windowExists(cls);
}

} // namespace

// Each test saves or edits a sale through the form, then reads what else changed: orders, stock,
// points, other windows or the log of an outside tool. kitProducts() supplies a kit with stock for
// itself and its parts, and ordersOf() finds the assembly orders by the sale's number.
// captureOpenForm() stands in for the main window and writes down which windows were asked for.
// TearDown() undoes what reaches beyond the fixture: running tools, the main window link and the
// point setting.
class SaleCompanions : public SaleTest {
  protected:
    void TearDown() override
    {
        // The tools run as programs of their own and outlive a test that stops at a failed ASSERT,
        // so any window still open is closed here.
        for (const char* cls : {"TFormLoomcrest", "TFormLabelmoor", "TFormMorrowick"})
            if (os::windowExists(QLatin1String(cls)))
                os::requestClose(QLatin1String(cls), 3000);
        // The callback from captureOpenForm() holds a pointer to this fixture and must not stay
        // registered once the fixture is gone.
        core::setMainWindowLink({});
        core::iPoint_Open = 0;
        SaleTest::TearDown();
    }

    /// KIT is made of 4 SCREW (standard cost 2) and 1 BOARD (7); store A1 holds 100 of each.
    void kitProducts()
    {
        product("KIT", "", "工具組", 500, 30);
        product("SCREW", "", "螺絲", 5, 2);
        product("BOARD", "", "木板", 20, 7);
        // The kit's own cost of 30 differs on purpose from the 4 x 2 + 7 = 15 of its parts, so the
        // cost found on an order tells which of the two was used.
        exec("UPDATE PRODUCT2 SET STD_COST = 30 WHERE PROD_ID = 'KIT'");
        // This flag makes the product a kit. Without it the parts list below would not turn a sale
        // line into an order.
        exec("UPDATE PRODUCT SET MS_YN = 'Y' WHERE PROD_ID = 'KIT'");
        exec("INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_QTY, DIV_C) VALUES ('KIT', 'SCREW', 4, 1)");
        exec("INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_QTY, DIV_C) VALUES ('KIT', 'BOARD', 1, 1)");
        // P1 gets stock as well, because the tests sell it as the ordinary product beside the kit.
        for (const char* p : {"KIT", "SCREW", "BOARD", "P1"})
            exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (?, 'A1', 100)", {QString::fromLatin1(p)});
    }
    double onHand(const char* product)
    {
        return scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = ? AND STOCK_ID = 'A1'",
                      {QString::fromLatin1(product)})
            .toDouble();
    }
    // An order is tied to its sale by the source kind and the sale's number together, so both are
    // part of the condition.
    int ordersOf(const QString& sale)
    {
        return scalar("SELECT COUNT(*) FROM ASMPROD_MASTER WHERE SOURCE_TYPE = 'BC' AND SOURCE_ID = ?", {sale}).toInt();
    }
    static QString number(sales::TFormCustSale& f) { return text(f.CDS_DataMaster, "MASTERBILLID"); }

    /// Windows opened by class name, as the main window would be asked.
    std::vector<std::pair<QString, QString>> opened;
    // Has to be called before the click under test. The windows are written down in the order they
    // are asked for and none is opened; the link's second callback is left empty.
    void captureOpenForm()
    {
        core::setMainWindowLink({[this](const QString&, const QString&, const QString& cls, const QString& title) {
                                     opened.emplace_back(cls, title);
                                 },
                                 {}});
    }
};

TEST_F(SaleCompanions, ImportTakesTheSourcesCustomerAddressAndEachCodeOnce)
{
    DialogScript script;
    exec("INSERT INTO CUSTORDER_MASTER (MASTERBILLID, CUST_CORP_ID, FR_NAME, FR_ADDRESS, FR_PHONE) VALUES "
         "('BB1', 'C02', '陳先生', '台北市中山路1號', '02-1234')");
    // The running key keeps the order's lines apart, as P1 is on it twice, with 2 and with 5.
    int key = 0;
    for (const auto& [code, qty] : {std::pair{"P1", 2.0}, std::pair{"P2", 1.0}, std::pair{"P1", 5.0}})
        exec("INSERT INTO CUSTORDER_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_QTY) VALUES ('BB1', ?, ?, ?)",
             {QString::number(++key), QString::fromLatin1(code), qty});
    sales::TFormCustSale& f = newSale();
    data::ClientDataSet* m = f.CDS_DataMaster;
    m->fieldByName("SOURCE_TYPE")->setAsString("BB");
    m->fieldByName("SOURCE_ID")->setAsString("BB1");
    // newSale() starts with customer C01, so finding C02 afterwards shows that the import replaced
    // it.
    f.importSourceButton->click();
    EXPECT_EQ(text(m, "CUST_CORP_ID"), "C02");
    EXPECT_EQ(text(m, "FR_ADDRESS"), "台北市中山路1號");
    EXPECT_EQ(text(m, "FR_PHONE"), "02-1234");
    // Walks the whole data set and gives each line as code and quantity, so one comparison covers
    // count, order and amounts.
    auto lines = [&] {
        QStringList l;
        data::forEachRow(*f.CDS_DataSub, [&] {
            l << text(f.CDS_DataSub, "TEMPPRODID") + "×" + QString::number(num(f.CDS_DataSub, "V_QTY"));
        });
        return l;
    };
    EXPECT_EQ(lines(), QStringList({"P1×2", "P2×1"})) << "a code already taken is skipped, not added up";
    f.importSourceButton->click();
    EXPECT_EQ(lines(), QStringList({"P1×2", "P2×1"})) << "importing again adds nothing";

    // A repair order's lines keep its prices; a customer the sale refuses still lets the lines in.
    exec("INSERT INTO FIXBILL_MASTER (MASTERBILLID, CUST_CORP_ID) VALUES ('YA1', 'NOBODY')");
    // Price 9 and discount 50 are the repair order's own, so finding them on the sale shows that
    // they were carried over and not looked up anew.
    exec("INSERT INTO FIXBILL_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_QTY, B_PRICE, U_DIS) VALUES ('YA1', "
         "'1', 'P3', 4, 9, 50)");
    sales::TFormCustSale& g = newSale();
    g.CDS_DataMaster->fieldByName("SOURCE_TYPE")->setAsString("YA");
    g.CDS_DataMaster->fieldByName("SOURCE_ID")->setAsString("YA1");
    script.expectMessage("NOBODY客戶代號錯誤..!");
    g.importSourceButton->click();
    // The refused code leaves the old customer in place, and the import still goes on to the
    // lines.
    EXPECT_EQ(text(g.CDS_DataMaster, "CUST_CORP_ID"), "C01");
    // Asserted, because the two checks below read the current line and mean nothing without one.
    ASSERT_EQ(g.CDS_DataSub->recordCount(), 1);
    EXPECT_DOUBLE_EQ(num(g.CDS_DataSub, "B_PRICE"), 9);
    EXPECT_DOUBLE_EQ(num(g.CDS_DataSub, "U_DIS"), 50);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, DeliveryAddressesAreKeptOncePerCustomerAndTakenBack)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    data::ClientDataSet* m = f.CDS_DataMaster;
    // Nothing to keep without an address, nor without a customer.
    script.expectMessage("送貨地址");
    // The address is still empty, so the click ends in a message that names the missing field.
    f.SBtnSaveFrei->click();
    m->fieldByName("FR_NAME")->setAsString("陳先生");
    m->fieldByName("FR_ADDRESS")->setAsString("台北市中山路1號");
    m->fieldByName("FR_PHONE")->setAsString("02-1234");
    // The same address is offered twice and confirmed twice; the second confirmation must not add
    // a row.
    for (int i = 0; i < 2; ++i) {
        script.expectMessage("確定該筆資料加入常用送貨資料", ui::Yes);
        f.SBtnSaveFrei->click();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTOMER_FREI WHERE CORP_ID = 'C01' AND FR_ADDRESS = '台北市中山路1號' "
                     "AND FR_NAME = '陳先生' AND CR_USER = 'A01'")
                  .toInt(),
              1)
        << "an address kept once";
    // open() and the New button are used here because newSale() would already have filled in a
    // customer.
    sales::TFormCustSale& g = open();
    g.newButton->click();
    g.CDS_DataMaster->fieldByName("FR_ADDRESS")->setAsString("高雄市");
    script.expectMessage("客戶代號");
    g.SBtnSaveFrei->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTOMER_FREI").toInt(), 1);

    sales::TFormCustSale& h = newSale();
    // The handler runs while the search window is open: it picks the first row and presses OK. The
    // window has to offer one row, the address kept above for C01.
    script.expectDialog("FormSearchData", [](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        EXPECT_EQ(d.resultGrid->model()->rowCount(), 1);
        d.resultGrid->setCurrentIndex(d.resultGrid->model()->index(0, 0));
        d.BTCMDOK->click();
        return d.result();
    });
    h.SBtnLoadFrei->click();
    // This sale is a new one whose address was never typed, so the values can only come from the
    // stored row.
    EXPECT_EQ(text(h.CDS_DataMaster, "FR_ADDRESS"), "台北市中山路1號");
    EXPECT_EQ(text(h.CDS_DataMaster, "FR_PHONE"), "02-1234");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, HistoryKeepsTheTenNewestSalesOfOneDay)
{
    DialogScript script;
    // Twelve sales share one date, so the date cannot put them in order and the number has to. The
    // counter is padded to four digits, which makes text order and number order agree.
    for (int n = 1; n <= 12; ++n)
        exec("INSERT INTO CUSTSALE_DETAIL (MASTERBILLID, BILL_DATE, CUST_CORP_ID, PROD_ID, TEMPPRODID, V_QTY) "
             "VALUES (?, '2026/01/05', 'C01', 'P1', 'P1', 1)",
             {QStringLiteral("BC20260105%1").arg(n, 4, 10, QLatin1Char('0'))});
    sales::TFormCustSale& f = newSale();
    // The history is asked for with C01 as customer and P1 on the current line, the pair the
    // twelve stored rows carry.
    f.enterLine("P1", 1);
    f.SBtnStory->click();
    ASSERT_EQ(f.CDS_Story->recordCount(), 10);
    f.CDS_Story->first();
    // Ten rows counted back from 0012 end at 0003, so 0001 and 0002 are the ones left out.
    EXPECT_EQ(text(f.CDS_Story, "MASTERBILLID"), "BC202601050012");
    f.CDS_Story->last();
    EXPECT_EQ(text(f.CDS_Story, "MASTERBILLID"), "BC202601050003");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, SourceListLeavesOutUsedNumbersEvenBesideASaleWithoutSourceNumber)
{
    DialogScript script;
    // Of the four orders, BB2 is used up by the sale below and BB4 belongs to another customer,
    // which leaves BB3 and BB1.
    for (const char* row : {"'BB1', 'C01'", "'BB2', 'C01'", "'BB3', 'C01'", "'BB4', 'C02'"})
        exec(QStringLiteral("INSERT INTO CUSTORDER_MASTER (MASTERBILLID, CUST_CORP_ID) VALUES (%1)")
                 .arg(QLatin1String(row))
                 .toUtf8()
                 .constData());
    exec("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('S1', 'BB', 'BB2')");
    // A sale that names the kind but no number: NOT IN over its NULL would hide every order.
    exec("INSERT INTO CUSTSALE_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('S2', 'BB', NULL)");
    sales::TFormCustSale& f = newSale();
    f.CDS_DataMaster->fieldByName("SOURCE_TYPE")->setAsString("BB");
    EXPECT_EQ(f.SourceNumbers(), QStringList({"BB3", "BB1"})) << "newest first, the customer's, not yet imported";
    // The clerk picks the kind from the sale's own source kinds; leaving it offers the numbers.
    f.sourceKindBox->showPopup();
    // Opening and closing the list is enough to have the kinds loaded; nothing is picked, so the
    // kind BB set above stays.
    f.sourceKindBox->hidePopup();
    QStringList kinds;
    data::forEachRow(*f.CDS_BillFlag, [&] { kinds << text(f.CDS_BillFlag, "FLAG"); });
    EXPECT_EQ(kinds, QStringList({"BB", "BA", "BH", "YA"}));
    // The signal is sent by hand in place of moving the focus away, so the test does not depend on
    // a window that is really active.
    emit f.sourceKindBox->exited();
    ASSERT_EQ(f.DBEditSourceId->count(), 2);
    EXPECT_EQ(f.DBEditSourceId->itemText(0), "BB3");
    EXPECT_EQ(text(f.CDS_DataMaster, "SOURCE_ID"), "") << "offering numbers picks none";
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, KitLinesBecomeAssemblyOrdersInsideTheSalesSave)
{
    DialogScript script;
    kitProducts();
    // The orders are made under the clerk's own right 131; without it the save is refused, as a
    // later test shows.
    session->grantAll(QStringLiteral("CLERK"), 131);
    sales::TFormCustSale& f = newSale();
    f.enterLine("KIT", 2);
    f.CDS_DataSub->edit();
    f.CDS_DataSub->fieldByName("V_GIVE_QTY")->setAsFloat(1);
    f.CDS_DataSub->post();
    // The plain line between the two kit lines shows that orders follow the kit lines and not the
    // number of lines.
    f.enterLine("P1", 1);
    f.enterLine("KIT", 1);
    f.saveButton->click();
    const QString sale = number(f);
    ASSERT_EQ(sale, "BC" + today() + "0001");
    ASSERT_EQ(ordersOf(sale), 2) << "one order per kit line";
    // Sold and free kits are both assembled: 3 + 1 kits of 4 screws and 1 board.
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(QTY) FROM ASMPROD_TARSUB T JOIN ASMPROD_MASTER M ON M.MASTERBILLID = "
                            "T.MASTERBILLID WHERE M.SOURCE_ID = ?",
                            {sale})
                         .toDouble(),
                     4);
    // Four kits use 16 screws and 4 boards out of 100 each. The kit itself gains 4 from the orders
    // and loses 4 to the sale.
    EXPECT_DOUBLE_EQ(onHand("SCREW"), 84);
    EXPECT_DOUBLE_EQ(onHand("BOARD"), 96);
    EXPECT_DOUBLE_EQ(onHand("KIT"), 100) << "made by the orders, taken by the sale";
    const QString first = "AJ" + today() + "0001";
    // The assembled kit is valued at its parts, 4 x 2 + 7 = 15, and not at its own standard cost
    // of 30.
    EXPECT_DOUBLE_EQ(scalar("SELECT U_COST FROM ASMPROD_TARSUB WHERE MASTERBILLID = ?", {first}).toDouble(), 15);
    // One row for the kit coming in and one for each of the two parts going out.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = ? AND FLAG_ID = 'AJ'", {first}).toInt(),
              3);

    // Saved again without kit lines: the orders and what they moved are gone.
    f.editButton->click();
    // The sale has two kit lines, so the search starts again after each deletion until none is
    // found.
    while (f.CDS_DataSub->locate("TEMPPRODID", "KIT"))
        f.CDS_DataSub->deleteRecord();
    f.saveButton->click();
    EXPECT_EQ(ordersOf(sale), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE FLAG_ID = 'AJ'").toInt(), 0);
    EXPECT_DOUBLE_EQ(onHand("SCREW"), 100);

    // Deleting the sale takes its orders with it.
    f.editButton->click();
    f.enterLine("KIT", 1);
    f.saveButton->click();
    ASSERT_EQ(ordersOf(sale), 1);
    script.expectMessage("確定刪除該筆資料  ?", ui::Yes);
    f.deleteButton->click();
    EXPECT_EQ(ordersOf(sale), 0);
    // The parts rows are counted too, because orders deleted from the master table alone would
    // leave these behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ASMPROD_SRCSUB").toInt(), 0);
    EXPECT_DOUBLE_EQ(onHand("SCREW"), 100);
    EXPECT_DOUBLE_EQ(onHand("KIT"), 100);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, ASaleWithoutKitsReadsNoOrdersWhileItHoldsItsProducts)
{
    // What a save runs between taking its products and its commit, a colleague saving the same
    // products waits for: a sale without kit lines that made no orders has no order work then.
    DialogScript script;
    kitProducts();
    session->grantAll(QStringLiteral("CLERK"), 131);
    sales::TFormCustSale& f = newSale();
    f.enterLine("P1", 1);
    bool taken = false;
    QStringList held;
    // The hook sees each statement before it runs. The first one with WITH LOCK sets the flag and
    // is not listed itself; those after it are collected until the hook is taken off.
    conn().setBeforeStatement([&](const QString& sql) {
        if (taken)
            held << sql.simplified();
        else
            taken = sql.contains(QLatin1String("WITH LOCK"));
    });
    f.saveButton->click();
    // The hook refers to local variables and would also record the queries below, so it is removed
    // right after the save.
    conn().setBeforeStatement({});
    const QString sale = number(f);
    EXPECT_EQ(stored("CUSTSALE_DETAIL", sale), 1);
    // Without a lock seen the list would be empty, and the loop below would pass without having
    // checked anything.
    ASSERT_TRUE(taken);
    // Neither a statement on the order tables nor one that looks for kits may run in this stretch,
    // since others are waiting for the products meanwhile.
    for (const QString& sql : held)
        EXPECT_FALSE(sql.contains(QLatin1String("ASMPROD")) || sql.contains(QLatin1String("MS_YN = 'Y'")))
            << sql.left(200).toStdString();

    // A kit line added later still makes its order inside the save.
    f.editButton->click();
    f.enterLine("KIT", 1);
    f.saveButton->click();
    EXPECT_EQ(ordersOf(sale), 1);
    // One kit takes 4 of the 100 screws, which shows that leaving out the order work was tied to
    // this sale's lines and was not lasting.
    EXPECT_DOUBLE_EQ(onHand("SCREW"), 96);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, AKitSaleQueuesAtItsPartsInsteadOfHoldingTheKitWhileWaiting)
{
    // Another user holds a part (BOARD) and then wants the kit; the sale must wait at the part
    // before it takes the kit, as every save takes its rows, or the two wait on each other until
    // one of them is refused.
    DialogScript script;
    kitProducts();
    session->grantAll(QStringLiteral("CLERK"), 131);
    // Set before the second connection is made from the same parameters, so both sides give up a
    // wait after a limited time and a wrong order of locks ends in an error instead of a hang.
    conn().params().setValue(QStringLiteral("LockTimeout"), QStringLiteral("3"));
    sales::TFormCustSale& f = newSale();
    f.enterLine("KIT", 1);
    db::Connection other(conn().params());
    other.open();
    other.startTransaction(20);
    // The lock is held until this transaction ends, so the sale's save has to wait as soon as it
    // reaches BOARD.
    other.scalar(QStringLiteral("SELECT PROD_ID FROM PRODUCT2 WHERE PROD_ID = 'BOARD' WITH LOCK"));
    // The starting text is not empty, so the check below fails unless the thread really got as far
    // as its commit.
    QString otherFailed = QStringLiteral("not run");
    std::thread later([&] {
        // Gives the save on the main thread time to reach its wait at BOARD before the kit is
        // asked for.
        QThread::msleep(500);
        try {
            // This goes through at once if the waiting sale does not hold KIT yet. If it did, each
            // side would wait for a row the other one holds.
            other.exec(QStringLiteral("UPDATE PRODUCT2 SET SAFE_QTY = 5 WHERE PROD_ID = 'KIT'"));
            other.commit();
            otherFailed.clear();
        } catch (const std::exception& e) {
            // An exception that leaves a thread ends the whole program, so it is kept as text for
            // the check on the main thread.
            otherFailed = QString::fromUtf8(e.what());
            other.rollback();
        }
    });
    // The click blocks here until the other transaction commits and frees BOARD.
    f.saveButton->click();
    // Joined before the result is read, so that the text is complete and the thread no longer uses
    // the connection.
    later.join();
    EXPECT_EQ(otherFailed, QString());
    const QString sale = number(f);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {sale}).toInt(), 1);
    EXPECT_EQ(ordersOf(sale), 1);
    EXPECT_DOUBLE_EQ(onHand("BOARD"), 99);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, AnApprovedAssemblyOrderLocksTheSaleThatMadeIt)
{
    DialogScript script;
    kitProducts();
    session->grantAll(QStringLiteral("CLERK"), 131);
    sales::TFormCustSale& f = newSale();
    f.enterLine("KIT", 1);
    f.saveButton->click();
    const QString sale = number(f);
    const QString order = "AJ" + today() + "0001";
    ASSERT_EQ(ordersOf(sale), 1);
    const QString locked = "◤" + order + "單號已覆核◢..!";
    // Written straight to the database, as if another user had approved the order while this form
    // is open.
    exec("UPDATE ASMPROD_MASTER SET AGREE_YN = 'Y'");

    // Neither edited (which would re-make the order) nor deleted, as the order form refuses both.
    script.expectMessage(locked);
    f.editButton->click();
    // The refusal has to come before the form enters editing, since a later save would replace the
    // approved order.
    EXPECT_FALSE(f.CDS_DataMaster->isEditing());
    script.expectMessage(locked);
    f.deleteButton->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER").toInt(), 1);

    // Approved while the sale was being edited: the save is refused and the order stays.
    exec("UPDATE ASMPROD_MASTER SET AGREE_YN = 'N'");
    f.editButton->click();
    f.enterLine("P1", 1);
    // The approval arrives after Edit was allowed, so the check made there is out of date and the
    // save has to look again.
    exec("UPDATE ASMPROD_MASTER SET AGREE_YN = 'Y'");
    script.expectMessage(locked);
    f.saveButton->click();
    EXPECT_TRUE(f.CDS_DataMaster->isEditing());
    // The P1 line added in this edit must not be stored; the single row is the kit line from the
    // first save.
    EXPECT_EQ(stored("CUSTSALE_DETAIL", sale), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ASMPROD_MASTER WHERE MASTERBILLID = ?", {order}).toInt(), 1);
    // The refused save left the form in editing with the clerk's changes, so giving them up asks
    // first.
    script.expectMessage("確定放棄編輯該筆資料", ui::Yes);
    f.cancelButton->click();

    // With the approval taken off the sale goes, and its order with it.
    exec("UPDATE ASMPROD_MASTER SET AGREE_YN = 'N'");
    script.expectMessage("確定刪除該筆資料  ?", ui::Yes);
    f.deleteButton->click();
    EXPECT_EQ(ordersOf(sale), 0);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, AKitSaleTheOrdersCannotBeMadeForIsNotSaved)
{
    DialogScript script;
    kitProducts();
    sales::TFormCustSale& f = newSale();
    f.enterLine("KIT", 1);
    // The right is missing for the order and not for the sale, and the message names it by its
    // number.
    script.expectMessage("131功能權限不足..!");
    f.saveButton->click();
    EXPECT_TRUE(f.CDS_DataMaster->isEditing()) << "the clerk can still take the kit out or ask for the right";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER").toInt(), 0);

    session->grantAll(QStringLiteral("CLERK"), 131);
    // A ratio of zero leaves no way to work out the quantity of BOARD, so the order fails after
    // the right has been accepted.
    exec("UPDATE PROD_BOM SET DIV_C = 0 WHERE DE_PROD_ID = 'BOARD'");
    script.expectMessage("生產比為零");
    f.saveButton->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ASMPROD_MASTER").toInt(), 0);
    // The sale, its order and the stock belong to one save: when the order fails, the kit must not
    // have left the store either.
    EXPECT_DOUBLE_EQ(onHand("KIT"), 100);

    exec("UPDATE PROD_BOM SET DIV_C = 1");
    // The same form is saved a third time with nothing typed again, so the refusals must have left
    // its lines as they were.
    f.saveButton->click();
    EXPECT_EQ(ordersOf(number(f)), 1);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, VoucherCustomerAndProductWindowsOpenByClassName)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.enterLine("P1", 1);
    f.saveButton->click();
    const QString sale = number(f);
    captureOpenForm();
    // The sale is saved but has no voucher yet, so this button must do nothing, not even open an
    // empty window.
    f.openVoucherButton->click();
    EXPECT_TRUE(opened.empty()) << "no voucher, nothing to open";
    exec("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('V1', 'BC', ?)", {sale});
    // The voucher was added behind the form's back; this click makes the form search again by the
    // sale's number.
    QTest::mouseClick(f.Ed_AccBillID, Qt::LeftButton);
    EXPECT_EQ(f.Ed_AccBillID->text(), "V1") << "a click looks for the voucher again";
    f.makeVoucherButton->click();
    f.openVoucherButton->click();
    f.SBtnProdQOpen->click();
    // With its name changed the customer form can no longer be found in the menu, so the double
    // click below must leave the list at three windows.
    exec("UPDATE SYS_MENU SET WINFORMNAME = 'FormGone' WHERE WINFORMNAME = 'FormCustomer'");
    auto* label = f.findChild<QLabel*>("Label3");
    ASSERT_NE(label, nullptr);
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_EQ(opened.size(), 3u) << "no customer form without its menu row";
    exec("UPDATE SYS_MENU SET WINFORMNAME = 'FormCustomer' WHERE WINFORMNAME = 'FormGone'");
    QTest::mouseDClick(label, Qt::LeftButton);
    // Each entry gives the menu number and title, then the source and an action. Making a voucher
    // passes the sale's number with action 1, opening one passes the voucher's number V1 with
    // action 2.
    const std::vector<std::pair<QString, QString>> expected = {
        {"TFormAccountVoucher", "66<會計傳票維護>&sourcetype=BC&sourceid=" + sale + "&action=1"},
        {"TFormAccountVoucher", "66<會計傳票維護>&sourcetype=BC&sourceid=V1&action=2"},
        {"TFormProduct", "28<商品基本資料維護>&sourcetype=BC&sourceid=P1&action=5"},
        {"TFormCustomer", "27<客戶基本資料維護>&sourcetype=BC&sourceid=C01&action=7"}};
    EXPECT_EQ(opened, expected);

    // The goods receipt offers the same voucher buttons.
    std::unique_ptr<ui::Form> receipt(ui::createFormByClassName(QStringLiteral("TFormPurchase")));
    EXPECT_NE(receipt->findChild<QToolButton*>("SpeedButton11"), nullptr);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, OutsideToolsGetTheSaleNumber)
{
    DialogScript script;
    // Opened before the tools are copied in, because the button depends on whether the tool is in
    // the program folder.
    sales::TFormCustSale& bare = open();
    // isVisibleTo() tells whether the button would show if the form did, so the form need not be
    // on screen.
    EXPECT_FALSE(bare.SBtnLoomcrest->isVisibleTo(&bare)) << "no consignment tool beside the program";
    for (const char* tool : {"loomcrest", "labelmoor", "morrowick"})
        installTool(dir, QLatin1String(tool));
    sales::TFormCustSale& f = newSale();
    EXPECT_TRUE(f.SBtnLoomcrest->isVisibleTo(&f));
    EXPECT_FALSE(f.SBtnLoomcrest->isEnabled()) << "an unsaved sale cannot be handed over";
    f.enterLine("P1", 1);
    f.saveButton->click();
    const QString sale = number(f);
    EXPECT_EQ(f.SBtnLoomcrest->text(), "寄倉待取");
    EXPECT_TRUE(f.SBtnLoomcrest->isEnabled());

    script.expectMessage("確定轉入待取單資料  ?", ui::Yes);
    f.SBtnLoomcrest->click();
    // The second press acts on an open window, so the test waits until the tool has really put one
    // up.
    ASSERT_TRUE(waitForWindow("TFormLoomcrest"));
    // A second press closes the open tool instead of starting another.
    script.expectMessage("確定轉入待取單資料  ?", ui::Yes);
    f.SBtnLoomcrest->click();
    // The log has the start arguments as its first line, then the two requests sent to the window.
    // A second start would have added another line of arguments.
    EXPECT_EQ(toolLog(dir, "loomcrest", 3), QStringList({"[\"" + sale + "\"]", "raise", "close"}));

    f.SBtnBarcode->click();
    EXPECT_EQ(toolLog(dir, "labelmoor", 1).value(0), "[\"6\",\"" + sale + "\"]");
    f.SBtnPrint->click();
    EXPECT_EQ(toolLog(dir, "morrowick", 1).value(0), "[\"FormCustSale\",\"" + sale + "\"]");

    // The tool's table tells the state of the pick-up.
    for (const auto& [agreed, caption] : {std::pair{"N", "待取中.."}, std::pair{"Y", "已取貨.."}}) {
        // Each pass clears the table first, so the sale has exactly one row and its state is not
        // in doubt.
        exec("DELETE FROM LOOMCREST");
        exec("INSERT INTO LOOMCREST (MASTERBILLID, AGREE_YN) VALUES (?, ?)", {sale, QString::fromLatin1(agreed)});
        // The button follows the record, so the master is read again and placed on the sale to
        // make it look at the tool's table.
        f.CDS_DataMaster->refresh();
        f.CDS_DataMaster->last();
        EXPECT_EQ(f.SBtnLoomcrest->text(), QString::fromUtf8(caption));
        // Once the sale is in the tool's table it cannot be handed over a second time, whether the
        // goods were fetched or not.
        EXPECT_FALSE(f.SBtnLoomcrest->isEnabled());
    }
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, HandheldScansAreCheckedLikeTypedCodesAndAddToTheFirstLine)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.enterLine("P2", 1);
    f.enterLine("P3", 1);
    // P2 is entered twice on purpose, to show which of its lines a scanned quantity goes to.
    f.enterLine("P2", 2);
    data::ClientDataSet scans;
    scans.addField("TEMPPRODID", data::FieldKind::String, 20);
    scans.addField("P_QTY", data::FieldKind::Float);
    scans.createDataSet();
    // The unknown code stands between two good ones, so the test sees whether reading goes on
    // after the refusal.
    for (const auto& [code, qty] : {std::pair{"P2", 3.0}, std::pair{"NOSUCH", 1.0}, std::pair{"P1", 2.0}}) {
        scans.append();
        scans.fieldByName("TEMPPRODID")->setAsString(code);
        scans.fieldByName("P_QTY")->setAsFloat(qty);
        scans.post();
    }
    scans.saveToFile(dir + "/scans.xml");
    // The tool writes its file late and ends; the file is read only after that.
    session->folder().write("brackwell", "#!/bin/sh\nsleep 0.5\ncp scans.xml temppdt.dat\n");
    // The script takes the tool's place under its name and needs the execute bit to be started.
    QFile::setPermissions(dir + "/brackwell", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    script.expectMessage("NOSUCH");
    f.SBtnPDT->click();
    QStringList lines;
    data::forEachRow(*f.CDS_DataSub, [&] {
        lines << text(f.CDS_DataSub, "TEMPPRODID") + "×" + QString::number(num(f.CDS_DataSub, "V_QTY"));
    });
    // The 3 scanned P2 go to the first of its lines, 1 + 3 = 4, and the second keeps its 2. P1 had
    // no line yet and gets one at the end.
    EXPECT_EQ(lines, QStringList({"P2×4", "P3×1", "P2×2", "P1×2"}));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, AHandheldFileBeyondWhatAToolLeavesIsRefusedWhole)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    QByteArray endless = data::DataPacket().toBinary(); // no fields, 4,294,967,295 rows
    // Four bytes replace four, so the file keeps its length and just the row count in it no longer
    // fits the data.
    endless.replace(16, 4, QByteArray(4, char(0xFF)));
    data::ClientDataSet many;
    many.addField("TEMPPRODID", data::FieldKind::String, 20);
    many.addField("P_QTY", data::FieldKind::Float);
    many.createDataSet();
    // One row more than the 10000 allowed, so the test meets the limit exactly.
    for (int i = 0; i < 10001; ++i) {
        many.append();
        many.fieldByName("TEMPPRODID")->setAsString("P2");
        many.fieldByName("P_QTY")->setAsFloat(1);
        many.post();
    }
    many.saveToFile(dir + "/many.xml");
    struct Case {
        const char* what;
        QByteArray file;
        const char* message;
    };
    const Case cases[] = {
        {"rows the bytes cannot hold", endless, "轉入檔 temppdt.dat 無法讀取..!"},
        {"more rows than a document takes", QByteArray(), "轉入檔 temppdt.dat 超過 10000 筆，無法轉入..!"},
    };
    for (const Case& c : cases) {
        // An empty entry in the table of cases stands for the big file written above.
        if (c.file.isEmpty())
            QFile::copy(dir + "/many.xml", dir + "/scans.dat");
        else
            session->folder().write("scans.dat", c.file);
        session->folder().write("brackwell", "#!/bin/sh\ncp scans.dat temppdt.dat\n");
        QFile::setPermissions(dir + "/brackwell", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        script.expectMessage(QString::fromUtf8(c.message));
        f.SBtnPDT->click();
        // No line at all may be added, although the first 10000 rows of the second file would have
        // been within the limit.
        EXPECT_EQ(f.CDS_DataSub->recordCount(), 0) << c.what;
        // QFile::copy() does not overwrite, so a file left from the first case would be read again
        // in the second.
        QFile::remove(dir + "/scans.dat");
    }
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, WorkshopEditionImportsAWorkQuotation)
{
    DialogScript script;
    // The folder is made before the form opens, because the form is expected to have registered
    // the source kind IA by the time it is open.
    QDir().mkpath(dir + "/Ostrovane");
    // The imported line is booked under this product, so it has to exist or the code would be
    // refused.
    product("99013", "", "施工服務", 0, 0);
    exec("INSERT INTO CUSTWORKQUOTE_DETAIL (MASTERBILLID, KEYINTIME, CUST_CORP_ID, V_OBJECT_NAME, PD_SERNO, B_PRICE, "
         "V_CBM) VALUES ('IA1', '1', 'C02', '客廳窗簾', 'S-1', 800, 2.5)");
    sales::TFormCustSale& f = open();
    // Counts exactly one row, so the kind has to be there and must not be entered twice.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILL_FLAGITEM WHERE MAINFLAG = 'BC' AND FLAG = 'IA' AND MAINTABLE = "
                     "'CUSTWORKQUOTE_MASTER'")
                  .toInt(),
              1);
    f.newButton->click();
    // Unlike in the other imports no source kind is set here; the number alone has to be enough to
    // find the quotation.
    f.CDS_DataMaster->fieldByName("SOURCE_ID")->setAsString("IA1");
    f.importSourceButton->click();
    // The quotation has just a detail row in this test, so the customer must have been taken from
    // there.
    EXPECT_EQ(text(f.CDS_DataMaster, "CUST_CORP_ID"), "C02");
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 1);
    EXPECT_EQ(text(f.CDS_DataSub, "TEMPPRODID"), "99013");
    EXPECT_EQ(text(f.CDS_DataSub, "V_NAME"), "客廳窗簾");
    EXPECT_EQ(text(f.CDS_DataSub, "PD_SERNO"), "S-1");
    EXPECT_DOUBLE_EQ(num(f.CDS_DataSub, "B_PRICE"), 800);
    // The quantity comes from V_CBM, as the quotation row was stored without a V_QTY.
    EXPECT_DOUBLE_EQ(num(f.CDS_DataSub, "V_QTY"), 2.5);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleCompanions, PointBalanceFollowsTheCustomerAndTheSave)
{
    DialogScript script;
    {
        sales::TFormCustSale& off = newSale();
        EXPECT_FALSE(off.Ed_Point->isVisibleTo(&off)) << "without the point system";
    }
    // Switched on after the first form was checked and before the next one opens, so the two show
    // the difference.
    core::iPoint_Open = 1;
    exec("INSERT INTO CUSTSALE_POINT (MASTERBILLID, CUST_CORP_ID, I_POINT, U_POINT) VALUES ('OLD', 'C01', 50, 8)");
    sales::TFormCustSale& f = newSale();
    EXPECT_TRUE(f.Ed_Point->isVisibleTo(&f));
    // The balance is points gained less points used: 50 - 8 = 42.
    EXPECT_EQ(f.Ed_Point->text(), "42");
    f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C02");
    // C02 has no point rows, which must read as 0 and not leave the former customer's 42 standing.
    EXPECT_EQ(f.Ed_Point->text(), "0");
    f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
    f.enterLine("P2", 1); // 250 at a cost of 150: 100 points
    f.saveButton->click();
    // 42 + 100 = 142, and the box shows it without the form being opened again.
    EXPECT_EQ(f.Ed_Point->text(), "142") << "the balance after the save counts the sale";
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

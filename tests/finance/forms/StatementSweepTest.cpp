// Every statement of a form's save, re-save and delete made to fail in turn, through the form as a
// clerk works it, for the finance and trade documents, the stock and work orders and the master
// data alike: after each failure either nothing of the work is stored and the form
// holds what was typed, or all of it is stored and the clerk is told so; the books hold after
// every one. The batch entries, the settings, the stock runs and the legacy import are swept the
// same way at their buttons. The failure comes from the connection itself (db::StatementFault), so
// a look-up the screen runs while the record is posted fails as surely as a write.
#include "core/Globals.h"
#include "core/document/CostRecalculation.h"
#include "core/document/LineBillForm.h"
#include "finance/FrmOutvoice.h"
#include "finance/FrmPay.h"
#include "finance/forms/FinanceForms.h"
#include "masterdata/FrmCustomer.h"
#include "platform/data/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/StatementFault.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "shell/FrmParam.h"
#include "shell/FrmZentroSQLToTallyvo.h"
#include "shell/LegacyImport.h"
#include "stock/FrmAsmWork.h"
#include "stock/FrmBeforeQty.h"
#include "stock/FrmFixBill.h"
#include "stock/FrmOpenWork.h"
#include "stock/FrmStockRun.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <algorithm>
#include <functional>

namespace {

using testsupport::click;
using testsupport::press;

using financetest::FinanceForms;

using Told = testsupport::AnswerYes;

/// A box typed into and the master field it fills; "%1" in the text is a serial, so that each
/// new record has a number of its own where the clerk types the number.
struct Typed {
    // The widget's object name, or "" where boxOf finds the edit by the master field it is bound
    // to.
    const char* box;
    // Also the column read back: notHeld looks it up in the form's master, notStored in the table
    // row.
    const char* field;
    // Both what is typed and what is expected back, so an amount is written as QString::number
    // prints it: "1000", not "1000.00".
    const char* text;
};

// One form to sweep and the work done in it. A new record runs `ahead`, the new button, `fill`,
// `more` and `then`, in that order; a re-save runs the edit button, `change` and `more`. The
// remaining members tell the checks where to look for the result, so a kind with an incomplete
// `written` would let a partial write pass unseen.
struct Kind {
    const char* name;
    // The menu row that opens the form. The last test of the file also uses it to look up the
    // form's class, so it decides which registered forms count as swept.
    int item;
    const char* table; ///< the master table, keyed by `key`
    // The field that names the record: the form's current value of it is used to look the record
    // up in `table` and to find it again in the list after a delete.
    const char* key;
    QList<Typed> fill;   ///< a new record
    QList<Typed> change; ///< what a re-save changes
    QStringList written; ///< every table the work writes, compared whole after a failure
    /// What the clerk does beyond typing (a receipt's cheque row); `again` for the re-save.
    std::function<void(core::TFormDataClass&, bool again)> more = {};
    /// Boxes typed once `more` is done (a payout once the cheques are in); checked as `fill` is.
    QList<Typed> then = {};
    /// What another clerk or an earlier document left before a new record is begun (the cheque a
    /// return names).
    std::function<void()> ahead = {};
    /// The table of the record's lines and how many a stored record holds; none for a one-row record.
    const char* lineTable = nullptr;
    int lines = 0;
    const char* lineKey = "MASTERBILLID"; ///< the line table's column naming the record
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the bytes of the struct.
void PrintTo(const Kind& k, std::ostream* out)
{
    *out << k.name;
}

// Added to `written` of the kinds whose work can touch a voucher, so that a voucher left behind by
// a failed save shows as a difference. It must stay above kKinds, whose initialisers copy it.
const QStringList kVouchers{QStringLiteral("ACCOUNTVOUCHER_MASTER"), QStringLiteral("ACCOUNTVOUCHER_DETAIL")};

// Dates relative to today, in the year/month/day text the seeded rows use: day(-1) is yesterday,
// day(30) thirty days ahead.
QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy/MM/dd"));
}

// Raised by prepare once for each new record and left alone by a re-save, so that the texts of
// `change` and the checks after it carry the same number as the record. It is shared by the
// helpers and runs on from one kind to the next, which keeps their numbers apart in the one
// database.
int serial = 0;

/// The serial as the numbers typed carry it: four digits, so that a number keeps its length.
QString serialText()
{
    // Serial 7 gives "0007", so "SWC%1" becomes "SWC0007"; past 9999 the text grows to five
    // digits.
    return QStringLiteral("%1").arg(serial, 4, 10, QLatin1Char('0'));
}

// The text is read as UTF-8 because the statements carry Chinese names. The sweeps call it outside
// the scope of a fault, so preparing a record does not use up the statement that is meant to fail.
void exec(const char* sql, const QVariantList& values = {})
{
    financetest::FinanceForms::session->exec(QString::fromUtf8(sql), values);
}

/// A stored customer saved again with a to-do and a delivery address typed and not yet posted (a
/// new customer's pages open once it is stored).
void rowsBeingTyped(core::TFormDataClass& form, bool again)
{
    // On the first save there is nothing to do, since the customer is not stored yet and its pages
    // are closed.
    if (!again)
        return;
    // A cast to a reference throws std::bad_cast on another form, so an `item` paired with the
    // wrong helper stops the test at once. The other helpers rely on the same.
    auto& f = dynamic_cast<masterdata::TFormCustomer&>(form);
    data::ClientDataSet& todos = *f.CDS_CustDo;
    // Neither row is posted here on purpose: the save button meets two rows still in insert state.
    // Their tables, CUSTOMER_DO and CUSTOMER_FREI, are in the kind's `written`.
    todos.append();
    todos.fieldByName(QStringLiteral("DO_DATE"))->setAsString(day(3));
    todos.fieldByName(QStringLiteral("DO_REMARK"))->setAsString(QStringLiteral("報價 %1").arg(serial));
    data::ClientDataSet& addresses = *f.CDS_CustFrei;
    addresses.append();
    addresses.fieldByName(QStringLiteral("FR_NAME"))->setAsString(QStringLiteral("倉管"));
    addresses.fieldByName(QStringLiteral("FR_ADDRESS"))->setAsString(QStringLiteral("台北市中山路1號"));
}

/// A received cheque of 700 in hand, numbered by the serial.
QString chequeInHand(const char* prefix)
{
    // Prefix and serial make the number, so each caller has its own prefix; a second call with the
    // same prefix under one serial would give the same number again.
    QString number = QLatin1String(prefix) + serialText();
    exec("INSERT INTO CHK_RCV (CHK_ID, RCVDATE, CORP_ID, CORP_NAME, EXPDATE, ADVDATE, MONEY_ID, MONEY_RATE, AMT, "
         "CURR_AMT, CHK_KIND, AGREE_YN, CHK_TYPE, KEYINTIME) VALUES (?, '2026/01/05', 'C1', '大同商行', '2026/03/01', "
         "'2026/03/01', 'NTD', 1, 700, 700, '支票', 'N', '0', '2026010512000000')",
         {number});
    return number;
}

// Gives a new receipt one cheque of 250, and a re-save the amount 300 on that same row. The
// re-save edits instead of appending because the kind expects exactly one REC_CHK line after
// either. The receipt has no cash and no `change`, so this row is the whole difference between its
// two saves.
void receiptCheque(core::TFormDataClass& form, bool again)
{
    auto& f = dynamic_cast<finance::TFormSettlement&>(form);
    data::ClientDataSet& chk = *f.CDS_PayChk;
    if (again) {
        chk.first();
        chk.edit();
        chk.fieldByName(QStringLiteral("AMT"))->setAsFloat(300);
        chk.post();
        return;
    }
    // The page with the append button is brought up first, as the click is a real mouse click on
    // the widget.
    f.documentPages->setCurrentIndex(2);
    QTest::mouseClick(f.appendChequeButton, Qt::LeftButton);
    // The button has appended the row, so the fields are set straight away with no append() here,
    // unlike in paymentCheque.
    chk.fieldByName(QStringLiteral("CHK_ID"))->setAsString(QStringLiteral("SW-C%1").arg(serial));
    chk.fieldByName(QStringLiteral("AMT"))->setAsFloat(250);
    chk.fieldByName(QStringLiteral("EXPDATE"))->setAsString(day(30));
    chk.fieldByName(QStringLiteral("BANK_ID"))->setAsString(QStringLiteral("004"));
    chk.fieldByName(QStringLiteral("CUST_ACNT"))->setAsString(QStringLiteral("123-456"));
    chk.post();
}

/// A payment's own cheque drawn on K1 and a received cheque in hand endorsed to the supplier; saved
/// again with its own cheque at another amount.
void paymentCheque(core::TFormDataClass& form, bool again)
{
    auto& f = dynamic_cast<finance::TFormSettlement&>(form);
    data::ClientDataSet& chk = *f.CDS_PayChk;
    if (again) {
        // The payment's own cheque was appended before the endorsed one, and this edit relies on
        // it still being the first row.
        chk.first();
        chk.edit();
        chk.fieldByName(QStringLiteral("AMT"))->setAsFloat(350);
        chk.post();
        return;
    }
    f.documentPages->setCurrentIndex(2);
    chk.append();
    chk.fieldByName(QStringLiteral("CHK_ID"))->setAsString(QStringLiteral("SW-D%1").arg(serial));
    chk.fieldByName(QStringLiteral("AMT"))->setAsFloat(300);
    chk.fieldByName(QStringLiteral("EXPDATE"))->setAsString(day(30));
    chk.fieldByName(QStringLiteral("ACNT_ID"))->setAsString(QStringLiteral("K1"));
    chk.post();
    chk.append();
    // The row is marked as an endorsed cheque before its number is set, and chequeInHand stores
    // the received cheque before it returns the number, so the number already names a row of
    // CHK_RCV when the field takes it. With the cheque above this makes the two PAY_CHK lines the
    // kind expects.
    chk.fieldByName(QStringLiteral("CHK_CLASS"))->setAsString(QStringLiteral("轉付票據"));
    chk.fieldByName(QStringLiteral("CHK_ID"))->setAsString(chequeInHand("SW-E"));
    chk.post();
}

/// A cheque of its own in hand for each new batch, typed into the lines.
void collectedCheque(core::TFormDataClass& form, bool again)
{
    // A re-save leaves the line alone; what it changes, if anything, comes from the kind's
    // `change`. Typing another cheque would make two lines where the kinds expect one.
    if (again)
        return;
    const QString number = chequeInHand("SW-G");
    auto& f = dynamic_cast<document::TFormBillBase&>(form);
    f.linesGrid->setFocus();
    // Lets the grid settle its focus first, because the keys below go to whichever widget holds
    // the focus and not to the grid by name.
    QCoreApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), number);
    for (int i = 0; i < 2; ++i)
        press(Qt::Key_Return);
}

/// The cheques due at the account listed, the first one ticked.
void dueChequesTicked(core::TFormDataClass& form, bool again)
{
    // The line ticked for the new record is kept on a re-save, which changes only the note.
    if (again)
        return;
    auto& f = dynamic_cast<document::TFormBillBase&>(form);
    // The list button is reached by its object name on the form. It lists by what the master
    // already holds, so the account of `fill` has to be typed before this helper runs, and the
    // cheque of `ahead` has to be stored before that.
    QTest::mouseClick(form.findChild<QAbstractButton*>(QStringLiteral("SpeedButton3")), Qt::LeftButton);
    QCoreApplication::processEvents();
    // A fatal assertion in a helper returns from the helper only, and the sweep goes on; it stops
    // at its next HasFailure().
    ASSERT_GT(f.CDS_DataSub->recordCount(), 0);
    // The first cell of the first line is the one that takes the tick; its rectangle is in
    // viewport coordinates, hence the click on the viewport.
    const QRect cell = f.linesGrid->visualRect(f.linesGrid->model()->index(0, 0));
    QTest::mouseClick(f.linesGrid->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
}

/// A journal voucher's two lines by keys (side, account, amount, remark, department); saved again
/// with both amounts changed.
void voucherLines(core::TFormDataClass& form, bool again)
{
    auto& f = dynamic_cast<document::TFormBillBase&>(form);
    if (again) {
        // Record numbers start at 1. Both lines get 150, since one amount changed alone would
        // leave the two sides of the voucher unequal.
        for (int row = 1; row <= 2; ++row) {
            f.CDS_DataSub->setRecNo(row);
            f.CDS_DataSub->edit();
            f.CDS_DataSub->fieldByName(QStringLiteral("V_AMOUNT"))->setAsFloat(150);
            f.CDS_DataSub->post();
        }
        return;
    }
    f.linesGrid->setFocus();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Five cells a line, each left with Return: "1", "5101", "100" and two passed over, then "2",
    // "4101", "100" and two passed over. An empty cell types nothing and takes what the grid
    // offers. Both lines carry 100 on opposite sides, so the voucher balances.
    for (const char* side : {"1", "2"})
        for (const char* cell : {side, side[0] == '1' ? "5101" : "4101", "100", "", ""}) {
            if (*cell)
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(cell));
            press(Qt::Key_Return);
        }
}

/// An invoice's class picked, a sale or purchase of the party loaded into its links (the sales
/// side draws its number from the book), and one item line of 105 by keys; saved again at 210.
void invoiceLines(core::TFormDataClass& form, bool again)
{
    auto& f = dynamic_cast<finance::TFormInvoiceRegister&>(form);
    // The re-save reopens the one line and changes its amount from 105 to 210; the links to the
    // sale or purchase stay as they are.
    if (again) {
        f.documentPages->setCurrentIndex(1);
        f.CDS_DataDetail->first();
        f.itemGrid->setFocus();
        f.itemGrid->editField("ITEM_AMT");
        // Selects the old amount so that the keys replace it; otherwise 210 could be added to the
        // digits already there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("210"));
        press(Qt::Key_Return);
        // Ends the line's own edit, so that the save button meets a finished line and not one
        // still open in the grid.
        f.CDS_DataDetail->checkBrowseMode();
        return;
    }
    // Only the sales form has the button, so the pointer tells the two forms apart and picks the
    // table, the party and the way the number is found.
    const bool sales = f.takeNumberButton != nullptr;
    // Each new invoice gets a sale or purchase of its own to link, worth 100 and dated yesterday.
    // It is stored while the record is prepared, hence before the sweep takes its snapshot, so it
    // belongs to the state a failed save must leave untouched.
    financetest::FinanceForms::session->exec(
        QStringLiteral("INSERT INTO %1 (MASTERBILLID, FLAG, BILL_DATE, %2, TOTAL_SURPLUS, SURPLUS, PAYED_AMT, "
                       "INVOICE_NUM) VALUES (?, ?, ?, ?, 100, 100, 0, '')")
            .arg(sales ? QStringLiteral("CUSTSALE_MASTER") : QStringLiteral("PURCHASE_MASTER"),
                 sales ? QStringLiteral("CUST_CORP_ID") : QStringLiteral("SUPP_CORP_ID")),
        {QStringLiteral("SW-D") + serialText(), sales ? QStringLiteral("銷貨單") : QStringLiteral("進貨單"), day(-1),
         sales ? QStringLiteral("C1") : QStringLiteral("S1")});
    auto* classes = form.findChild<QComboBox*>(QStringLiteral("DBLookupInvoiceClass"));
    classes->setFocus();
    const int target = classes->findText(QStringLiteral("二聯式發票"));
    // The class is picked with the arrow keys as a clerk would. findText gives -1 when the text is
    // missing, an index the Up key may not reach, so the guard ends the loop after 20 keys.
    for (int guard = 0; classes->currentIndex() != target && guard < 20; ++guard)
        QTest::keyClick(classes, classes->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    // A sales number is drawn from the book seeded in SetUpTestSuite; a purchase number is typed,
    // two letters and eight digits, so serial 7 gives XY10000007.
    if (sales) {
        QTest::mouseClick(f.takeNumberButton, Qt::LeftButton);
    } else {
        auto* number = form.findChild<QLineEdit*>(QStringLiteral("DBEdit20"));
        number->setFocus();
        number->selectAll();
        QTest::keyClicks(number, QStringLiteral("XY1000") + serialText());
        QTest::keyClick(number, Qt::Key_Tab);
    }
    // Loads the document stored above into the links. The party was typed by `fill` before this
    // helper was called, and the class and number are already in place.
    QTest::mouseClick(f.loadButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    f.documentPages->setCurrentIndex(1);
    // The line is appended in the data set and its cells are then typed in the grid, the item code
    // first and the amount after it.
    f.CDS_DataDetail->append();
    f.itemGrid->setFocus();
    f.itemGrid->editField("INVOICE_ITEMID");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01"));
    press(Qt::Key_Return);
    f.itemGrid->editField("ITEM_AMT");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("105"));
    press(Qt::Key_Return);
    f.CDS_DataDetail->checkBrowseMode();
}

/// A goods document's line by keys: the product, two of it, the price and discount as offered;
/// saved again with `changed` typed into the line's `column`.
std::function<void(core::TFormDataClass&, bool)> goodsLineChanging(const char* column, const char* changed)
{
    // The returned function keeps the two pointers and not copies of the text, and kKinds holds it
    // for the whole run, so both arguments have to be string literals or live as long.
    return [column, changed](core::TFormDataClass& form, bool again) {
        auto& f = dynamic_cast<document::TFormBillBase&>(form);
        f.linesGrid->setFocus();
        if (again) {
            // The goods documents here have one line, which the re-save edits in place. The old
            // value is selected first so that the new one replaces it.
            f.CDS_DataSub->first();
            f.linesGrid->editField(column);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(changed));
            press(Qt::Key_Return);
            return;
        }
        f.linesGrid->editField("TEMPPRODID");
        // Product SWP1, quantity 2, then two Returns on untouched cells, which accept the price
        // and discount the form offers.
        for (const char* cell : {"SWP1", "2", "", ""}) {
            if (*cell)
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(cell));
            press(Qt::Key_Return);
        }
    };
}

// Most goods kinds change the quantity from 2 to 3; the two allowances change B_PRICE instead.
// This must stand above kKinds: objects of one source file are initialised in order, and an entry
// built earlier would copy an empty function.
const auto goodsLine = goodsLineChanging("V_QTY", "3");

/// An assembly order of one SWK, its parts exploded from the bill; saved again with three of the
/// part used.
void assembledKit(core::TFormDataClass& form, bool again)
{
    auto& f = dynamic_cast<stock::TFormAsmWork&>(form);
    // One SWK takes two SWP1 by the seeded bill, so setting the quantity used to 3 makes the
    // re-save differ from what the explosion gave. The order still has its one produced line,
    // which is the one counted.
    if (again) {
        f.consumedLines->first();
        f.consumedLines->edit();
        f.consumedLines->fieldByName(QStringLiteral("RU_QTY"))->setAsFloat(3);
        f.consumedLines->post();
        return;
    }
    // The product comes first, as the explosion works from what the order is to produce.
    f.enterProduced(QStringLiteral("SWK"), 1);
    QTest::mouseClick(f.explodeRequirementsButton, Qt::LeftButton);
    QCoreApplication::processEvents();
}

/// A disassembly order of one SWK by its bill; saved again taking two apart.
void disassembledKit(core::TFormDataClass& form, bool again)
{
    auto& f = dynamic_cast<stock::TFormOpenWork&>(form);
    // For a new order the source of the parts is chosen before the kit is entered, so the choice
    // is already made when the kit's line appears. The quantity is set and posted afterwards; the
    // one consumed line is the line counted in OPENPROD_SRCSUB.
    if (!again) {
        f.partsSourceGroup->setItemIndex(1);
        f.enterConsumed(QStringLiteral("SWK"));
        f.consumedLines->fieldByName(QStringLiteral("V_QTY"))->setAsFloat(1);
        f.consumedLines->post();
        return;
    }
    f.consumedLines->first();
    f.consumedLines->edit();
    f.consumedLines->fieldByName(QStringLiteral("V_QTY"))->setAsFloat(2);
    f.consumedLines->post();
}

/// A repair order of C1 with a line of two SWP1; saved again with three.
void repairLine(core::TFormDataClass& form, bool again)
{
    auto& f = dynamic_cast<stock::TFormFixBill&>(form);
    if (again) {
        f.CDS_DataSub->first();
        f.CDS_DataSub->edit();
        f.CDS_DataSub->fieldByName(QStringLiteral("V_QTY"))->setAsFloat(3);
        f.CDS_DataSub->post();
        return;
    }
    // The customer is set in the data set and not typed, so the kind's `fill` is empty and the
    // typed-value checks have nothing to compare for a repair order. Its check rests on the line
    // count, the snapshots and the messages.
    f.CDS_DataMaster->fieldByName(QStringLiteral("CUST_CORP_ID"))->setAsString(QStringLiteral("C1"));
    f.documentPages->setCurrentWidget(f.TabSheetLines);
    f.enterLine(QStringLiteral("SWP1"), 2);
}

// One entry for each form swept, run as a test of its own under its name. A new form needs its
// menu row, the boxes to type and, above all, `written` with the side tables its save touches,
// such as the vouchers, the stock ledger or the bank balance. `more` is needed where the record
// has lines, together with `lineTable` and `lines`. The order of `fill` is the order of typing.
const Kind kKinds[] = {
    {.name = "deposit",
     .item = 54,
     .table = "BANK_CASH",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo1", "ACNT_ID", "B1"}, {"DBEdit3", "AMT", "1000"}},
     .change = {{"DBEdit3", "AMT", "1200"}},
     .written = QStringList{QStringLiteral("BANK_CASH"), QStringLiteral("BANK_ACCOUNT")} + kVouchers},
    {.name = "transfer",
     .item = 55,
     .table = "BANK_TRAN",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo1", "OUT_ACNT_ID", "B1"},
              {"wwDBLookupCombo3", "IN_ACNT_ID", "B2"},
              {"DBEdit3", "OUT_AMT", "3000"}},
     .change = {{"DBEdit3", "OUT_AMT", "2500"}},
     .written = QStringList{QStringLiteral("BANK_TRAN"), QStringLiteral("BANK_ACCOUNT")} + kVouchers},
    {.name = "issued cheque",
     .item = 56,
     .table = "CHK_PAY",
     .key = "CHK_ID",
     .fill = {{"DBEdit2", "CHK_ID", "SW-P%1"},
              {"wwDBLookupCombo1", "ACNT_ID", "K1"},
              {"DBEdit3", "CORP_ID", "S1"},
              {"DBEdit12", "AMT", "800"}},
     .change = {{"DBEdit12", "AMT", "900"}},
     .written = QStringList{QStringLiteral("CHK_PAY")} + kVouchers},
    {.name = "received cheque",
     .item = 57,
     .table = "CHK_RCV",
     .key = "CHK_ID",
     .fill = {{"DBEdit2", "CHK_ID", "SW-R%1"}, {"DBEdit3", "CORP_ID", "C1"}, {"DBEdit12", "AMT", "500"}},
     .change = {{"DBEdit12", "AMT", "650"}},
     .written = QStringList{QStringLiteral("CHK_RCV")} + kVouchers},
    {.name = "receipt",
     .item = 65,
     .table = "REC_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "CUST_CORP_ID", "C1"}},
     .change = {},
     .written = QStringList{QStringLiteral("REC_MASTER"), QStringLiteral("REC_SUB"), QStringLiteral("REC_PLUS"),
                            QStringLiteral("REC_CHK"), QStringLiteral("CHK_RCV")} +
                kVouchers,
     .more = receiptCheque,
     .lineTable = "REC_CHK",
     .lines = 1},
    {.name = "payment",
     .item = 64,
     .table = "PAY_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "SUPP_CORP_ID", "S1"}, {"PanelPaid_CASH_AMT", "CASH_AMT", "100"}},
     .change = {{"PanelPaid_CASH_AMT", "CASH_AMT", "120"}},
     .written = QStringList{QStringLiteral("PAY_MASTER"), QStringLiteral("PAY_SUB"), QStringLiteral("PAY_PLUS"),
                            QStringLiteral("PAY_CHK"), QStringLiteral("CHK_PAY"), QStringLiteral("CHKRCHG_MASTER"),
                            QStringLiteral("CHKRCHG_DETAIL"), QStringLiteral("CHK_RCV")} +
                kVouchers,
     .more = paymentCheque,
     .lineTable = "PAY_CHK",
     .lines = 2},
    {.name = "collection",
     .item = 67,
     .table = "CHKRAGT_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo1", "ACNT_ID", "K1"}},
     .change = {},
     .written = QStringList{QStringLiteral("CHKRAGT_MASTER"), QStringLiteral("CHKRAGT_DETAIL"),
                            QStringLiteral("CHK_RCV"), QStringLiteral("BANK_ACCOUNT")} +
                kVouchers,
     .more = collectedCheque,
     .lineTable = "CHKRAGT_DETAIL",
     .lines = 1},
    {.name = "remittance",
     .item = 53,
     .table = "BANK_IO",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo1", "ACNT_ID", "B1"}, {"DBEdit3", "AMT", "1000"}},
     .change = {{"DBEdit3", "AMT", "1200"}},
     .written = QStringList{QStringLiteral("BANK_IO"), QStringLiteral("BANK_ACCOUNT")} + kVouchers},
    {.name = "returned cheque",
     .item = 58,
     .table = "CHK_RCVBK",
     .key = "CHK_ID",
     .fill = {{"DBEdit2", "CHK_ID", "SW-B%1"}},
     .change = {{"wwDBLookupCombo4", "ACID_TAR", "1122"}},
     .written = QStringList{QStringLiteral("CHK_RCVBK"), QStringLiteral("CHK_RCV")} + kVouchers,
     .ahead = [] { chequeInHand("SW-B"); }},
    {.name = "discount",
     .item = 59,
     .table = "CHKRDIS_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo1", "ACNT_ID", "K1"}, {"wwDBLookupCombo4", "ACID_EXPENSES", "6100"}},
     .change = {{"DBEditInAmt", "IN_AMT", "600"}},
     .written = QStringList{QStringLiteral("CHKRDIS_MASTER"), QStringLiteral("CHKRDIS_DETAIL"),
                            QStringLiteral("CHK_RCV"), QStringLiteral("BANK_ACCOUNT")} +
                kVouchers,
     .more = collectedCheque,
     .then = {{"DBEditInAmt", "IN_AMT", "650"}},
     .lineTable = "CHKRDIS_DETAIL",
     .lines = 1},
    {.name = "endorsement",
     .item = 68,
     .table = "CHKRCHG_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo1", "SUPP_CORP_ID", "S1"}},
     .change = {{"wwDBLookupCombo1", "SUPP_CORP_ID", "S2"}},
     .written =
         QStringList{QStringLiteral("CHKRCHG_MASTER"), QStringLiteral("CHKRCHG_DETAIL"), QStringLiteral("CHK_RCV")} +
         kVouchers,
     .more = collectedCheque,
     .lineTable = "CHKRCHG_DETAIL",
     .lines = 1},
    {.name = "issued cheques cashed",
     .item = 69,
     .table = "CHKPCSH_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo1", "ACNT_ID", "K1"}},
     .change = {{"DBMemoNote", "NOTE", "SW-again"}},
     .written = QStringList{QStringLiteral("CHKPCSH_MASTER"), QStringLiteral("CHKPCSH_DETAIL"),
                            QStringLiteral("CHK_PAY"), QStringLiteral("BANK_ACCOUNT")} +
                kVouchers,
     .more = dueChequesTicked,
     .ahead =
         [] {
             // A cheque drawn on K1, the account `fill` types, and due yesterday, so that the
             // button which lists due cheques finds at least one. Each new record stores another
             // under its own serial, because the cheque cashed by a stored record is used up.
             exec("INSERT INTO CHK_PAY (CHK_ID, ACNT_ID, CORP_ID, CORP_NAME, EXPDATE, ADVDATE, MONEY_ID, MONEY_RATE, "
                  "AMT, CURR_AMT, CHK_TYPE, AGREE_YN, KEYINTIME) VALUES (?, 'K1', 'S1', '永豐紙業', ?, ?, 'NTD', 1, "
                  "100, 100, '0', 'N', '2026010100000001')",
                  {QStringLiteral("SW-Q") + serialText(), day(-1), day(-1)});
         },
     .lineTable = "CHKPCSH_DETAIL",
     .lines = 1},
    {.name = "received cheques cashed",
     .item = 70,
     .table = "CHKRCSH_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo1", "ACNT_ID", "K1"}},
     .change = {{"DBMemoNote", "NOTE", "SW-again"}},
     .written = QStringList{QStringLiteral("CHKRCSH_MASTER"), QStringLiteral("CHKRCSH_DETAIL"),
                            QStringLiteral("CHK_RCV"), QStringLiteral("BANK_ACCOUNT")} +
                kVouchers,
     .more = dueChequesTicked,
     .ahead =
         [] {
             // This runs before each new record, but the collection G-SW may exist only once,
             // hence UPDATE OR INSERT. It stands for cheques already handed to the bank.
             exec("UPDATE OR INSERT INTO CHKRAGT_MASTER (MASTERBILLID, BILL_DATE, ACNT_ID, AGREE_YN) VALUES ('G-SW', "
                  "'2026/02/01', 'K1', 'N') MATCHING (MASTERBILLID)");
             // Puts a fresh cheque into that collection at K1 for each new record, so that there
             // is one left to cash.
             exec("INSERT INTO CHKRAGT_DETAIL (MASTERBILLID, CHK_ID, ACNT_ID, CHG_DATE) VALUES ('G-SW', ?, 'K1', "
                  "'2026/02/01')",
                  {chequeInHand("SW-L")});
         },
     .lineTable = "CHKRCSH_DETAIL",
     .lines = 1},
    {.name = "journal voucher",
     .item = 66,
     .table = "ACCOUNTVOUCHER_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"DBEdit3", "SOURCE_MEMO", "SW-V%1"}},
     .change = {{"DBEdit3", "SOURCE_MEMO", "SW-W%1"}},
     .written = kVouchers,
     .more = voucherLines,
     .lineTable = "ACCOUNTVOUCHER_DETAIL",
     .lines = 2},
    {.name = "sales invoice",
     .item = 145,
     .table = "OUTVOICE_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "CUST_CORP_ID", "C1"}},
     .change = {},
     .written = {QStringLiteral("OUTVOICE_MASTER"), QStringLiteral("OUTVOICE_SUB"), QStringLiteral("OUTVOICE_DETAIL"),
                 QStringLiteral("CUSTSALE_MASTER")},
     .more = invoiceLines,
     .lineTable = "OUTVOICE_DETAIL",
     .lines = 1},
    {.name = "purchase invoice",
     .item = 144,
     .table = "INVOICE_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "SUPP_CORP_ID", "S1"}},
     .change = {},
     .written = {QStringLiteral("INVOICE_MASTER"), QStringLiteral("INVOICE_SUB"), QStringLiteral("INVOICE_DETAIL"),
                 QStringLiteral("PURCHASE_MASTER")},
     .more = invoiceLines,
     .lineTable = "INVOICE_DETAIL",
     .lines = 1},
    {.name = "sale",
     .item = 36,
     .table = "CUSTSALE_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "CUST_CORP_ID", "C1"}},
     .change = {},
     .written = {QStringLiteral("CUSTSALE_MASTER"), QStringLiteral("CUSTSALE_DETAIL"), QStringLiteral("PROD_CHGDATA"),
                 QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = goodsLine,
     .lineTable = "CUSTSALE_DETAIL",
     .lines = 1},
    {.name = "purchase",
     .item = 31,
     .table = "PURCHASE_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "SUPP_CORP_ID", "S1"}},
     .change = {},
     .written = {QStringLiteral("PURCHASE_MASTER"), QStringLiteral("PURCHASE_DETAIL"), QStringLiteral("PROD_CHGDATA"),
                 QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = goodsLine,
     .lineTable = "PURCHASE_DETAIL",
     .lines = 1},
    {.name = "sales return",
     .item = 37,
     .table = "CUSTSALEBK_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "CUST_CORP_ID", "C1"}},
     .change = {},
     .written = {QStringLiteral("CUSTSALEBK_MASTER"), QStringLiteral("CUSTSALEBK_DETAIL"),
                 QStringLiteral("PROD_CHGDATA"), QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = goodsLine,
     .lineTable = "CUSTSALEBK_DETAIL",
     .lines = 1},
    {.name = "purchase return",
     .item = 33,
     .table = "PURCHASEBK_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "SUPP_CORP_ID", "S1"}},
     .change = {},
     .written = {QStringLiteral("PURCHASEBK_MASTER"), QStringLiteral("PURCHASEBK_DETAIL"),
                 QStringLiteral("PROD_CHGDATA"), QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = goodsLine,
     .lineTable = "PURCHASEBK_DETAIL",
     .lines = 1},
    {.name = "sales allowance",
     .item = 42,
     .table = "CUSTSALEDIS_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "CUST_CORP_ID", "C1"}},
     .change = {},
     .written = {QStringLiteral("CUSTSALEDIS_MASTER"), QStringLiteral("CUSTSALEDIS_DETAIL"),
                 QStringLiteral("PROD_CHGDATA"), QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = goodsLineChanging("B_PRICE", "30"),
     .lineTable = "CUSTSALEDIS_DETAIL",
     .lines = 1},
    {.name = "purchase allowance",
     .item = 34,
     .table = "PURCHASEDIS_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "SUPP_CORP_ID", "S1"}},
     .change = {},
     .written = {QStringLiteral("PURCHASEDIS_MASTER"), QStringLiteral("PURCHASEDIS_DETAIL"),
                 QStringLiteral("PROD_CHGDATA"), QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = goodsLineChanging("B_PRICE", "30"),
     .lineTable = "PURCHASEDIS_DETAIL",
     .lines = 1},
    {.name = "stock adjustment",
     .item = 45,
     .table = "CHGQTY_MASTER",
     .key = "MASTERBILLID",
     .fill = {},
     .change = {{"DBEditNote", "NOTE", "SW-again"}},
     .written = {QStringLiteral("CHGQTY_MASTER"), QStringLiteral("CHGQTY_DETAIL"), QStringLiteral("PROD_CHGDATA"),
                 QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = goodsLine,
     .lineTable = "CHGQTY_DETAIL",
     .lines = 1},
    {.name = "stock transfer",
     .item = 46,
     .table = "STOCKMOVE_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo5", "TAR_STOCK_ID", "002"}},
     .change = {{"DBEditNote", "NOTE", "SW-again"}},
     .written = {QStringLiteral("STOCKMOVE_MASTER"), QStringLiteral("STOCKMOVE_DETAIL"), QStringLiteral("PROD_CHGDATA"),
                 QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = goodsLine,
     .lineTable = "STOCKMOVE_DETAIL",
     .lines = 1},
    {.name = "scrapping",
     .item = 47,
     .table = "STOCKVOID_MASTER",
     .key = "MASTERBILLID",
     .fill = {},
     .change = {{"DBEditNote", "NOTE", "SW-again"}},
     .written = {QStringLiteral("STOCKVOID_MASTER"), QStringLiteral("STOCKVOID_DETAIL"), QStringLiteral("PROD_CHGDATA"),
                 QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = goodsLine,
     .lineTable = "STOCKVOID_DETAIL",
     .lines = 1},
    {.name = "goods lent",
     .item = 43,
     .table = "CUSTLEND_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "CUST_CORP_ID", "C1"}},
     .change = {},
     .written = {QStringLiteral("CUSTLEND_MASTER"), QStringLiteral("CUSTLEND_DETAIL"), QStringLiteral("PROD_CHGDATA"),
                 QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = goodsLine,
     .lineTable = "CUSTLEND_DETAIL",
     .lines = 1},
    {.name = "goods lent returned",
     .item = 44,
     .table = "CUSTLENDBK_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "CUST_CORP_ID", "C1"}},
     .change = {},
     .written = {QStringLiteral("CUSTLENDBK_MASTER"), QStringLiteral("CUSTLENDBK_DETAIL"),
                 QStringLiteral("PROD_CHGDATA"), QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = goodsLine,
     .lineTable = "CUSTLENDBK_DETAIL",
     .lines = 1},
    {.name = "goods borrowed",
     .item = 38,
     .table = "SUPPBROW_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "SUPP_CORP_ID", "S1"}},
     .change = {},
     .written = {QStringLiteral("SUPPBROW_MASTER"), QStringLiteral("SUPPBROW_DETAIL"), QStringLiteral("PROD_CHGDATA"),
                 QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = goodsLine,
     .lineTable = "SUPPBROW_DETAIL",
     .lines = 1},
    {.name = "goods borrowed returned",
     .item = 39,
     .table = "SUPPBROWBK_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "SUPP_CORP_ID", "S1"}},
     .change = {},
     .written = {QStringLiteral("SUPPBROWBK_MASTER"), QStringLiteral("SUPPBROWBK_DETAIL"),
                 QStringLiteral("PROD_CHGDATA"), QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = goodsLine,
     .lineTable = "SUPPBROWBK_DETAIL",
     .lines = 1},
    {.name = "quotation",
     .item = 40,
     .table = "CUSTQUOTE_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "CUST_CORP_ID", "C1"}},
     .change = {},
     .written = {QStringLiteral("CUSTQUOTE_MASTER"), QStringLiteral("CUSTQUOTE_DETAIL")},
     .more = goodsLine,
     .lineTable = "CUSTQUOTE_DETAIL",
     .lines = 1},
    {.name = "customer order",
     .item = 41,
     .table = "CUSTORDER_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "CUST_CORP_ID", "C1"}},
     .change = {},
     .written = {QStringLiteral("CUSTORDER_MASTER"), QStringLiteral("CUSTORDER_DETAIL")},
     .more = goodsLine,
     .lineTable = "CUSTORDER_DETAIL",
     .lines = 1},
    {.name = "inquiry",
     .item = 30,
     .table = "INQUIRY_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "SUPP_CORP_ID", "S1"}},
     .change = {},
     .written = {QStringLiteral("INQUIRY_MASTER"), QStringLiteral("INQUIRY_DETAIL")},
     .more = goodsLine,
     .lineTable = "INQUIRY_DETAIL",
     .lines = 1},
    {.name = "purchase order",
     .item = 32,
     .table = "PURCHASEORDER_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "SUPP_CORP_ID", "S1"}},
     .change = {},
     .written = {QStringLiteral("PURCHASEORDER_MASTER"), QStringLiteral("PURCHASEORDER_DETAIL")},
     .more = goodsLine,
     .lineTable = "PURCHASEORDER_DETAIL",
     .lines = 1},
    {.name = "purchase return preparation",
     .item = 35,
     .table = "PURCHASEBKREADY_MASTER",
     .key = "MASTERBILLID",
     .fill = {{"wwDBLookupCombo3", "SUPP_CORP_ID", "S1"}},
     .change = {},
     .written = {QStringLiteral("PURCHASEBKREADY_MASTER"), QStringLiteral("PURCHASEBKREADY_DETAIL")},
     .more = goodsLine,
     .lineTable = "PURCHASEBKREADY_DETAIL",
     .lines = 1},
    {.name = "assembly",
     .item = 131,
     .table = "ASMPROD_MASTER",
     .key = "MASTERBILLID",
     .fill = {},
     .change = {},
     .written = {QStringLiteral("ASMPROD_MASTER"), QStringLiteral("ASMPROD_TARSUB"), QStringLiteral("ASMPROD_SRCSUB"),
                 QStringLiteral("PROD_CHGDATA"), QStringLiteral("STORE_QTY"), QStringLiteral("PRODUCT2")},
     .more = assembledKit,
     .lineTable = "ASMPROD_TARSUB",
     .lines = 1},
    {.name = "disassembly",
     .item = 130,
     .table = "OPENPROD_MASTER",
     .key = "MASTERBILLID",
     .fill = {},
     .change = {},
     .written = {QStringLiteral("OPENPROD_MASTER"), QStringLiteral("OPENPROD_TARSUB"),
                 QStringLiteral("OPENPROD_SRCSUB"), QStringLiteral("PROD_CHGDATA"), QStringLiteral("STORE_QTY"),
                 QStringLiteral("PRODUCT2")},
     .more = disassembledKit,
     .lineTable = "OPENPROD_SRCSUB",
     .lines = 1},
    {.name = "repair order",
     .item = 132,
     .table = "FIXBILL_MASTER",
     .key = "MASTERBILLID",
     .fill = {},
     .change = {},
     .written = {QStringLiteral("FIXBILL_MASTER"), QStringLiteral("FIXBILL_DETAIL"), QStringLiteral("PROD_CHGDATA"),
                 QStringLiteral("STORE_QTY")},
     .more = repairLine,
     .lineTable = "FIXBILL_DETAIL",
     .lines = 1},
    {.name = "customer",
     .item = 27,
     .table = "CUSTOMER",
     .key = "CORP_ID",
     .fill = {{"", "CORP_ID", "SWC%1"}, {"", "CORP_NAME", "SWCN%1"}},
     .change = {{"", "CORP_NAME", "SWCM%1"}},
     .written = {QStringLiteral("CUSTOMER"), QStringLiteral("CUSTOMER2"), QStringLiteral("CUSTOMER_ACCOUNTS"),
                 QStringLiteral("CUSTOMER_ACID"), QStringLiteral("CUSTOMER_DESCRIPTION"),
                 QStringLiteral("CUSTOMER_CONT"), QStringLiteral("ACCOUNTS")}},
    {.name = "customer with rows being typed",
     .item = 27,
     .table = "CUSTOMER",
     .key = "CORP_ID",
     .fill = {{"", "CORP_ID", "SWT%1"}, {"", "CORP_NAME", "SWTN%1"}},
     .change = {{"", "CORP_NAME", "SWTM%1"}},
     .written = {QStringLiteral("CUSTOMER"), QStringLiteral("CUSTOMER2"), QStringLiteral("CUSTOMER_ACCOUNTS"),
                 QStringLiteral("CUSTOMER_ACID"), QStringLiteral("CUSTOMER_DESCRIPTION"),
                 QStringLiteral("CUSTOMER_CONT"), QStringLiteral("ACCOUNTS"), QStringLiteral("CUSTOMER_DO"),
                 QStringLiteral("CUSTOMER_FREI")},
     .more = rowsBeingTyped},
    {.name = "supplier",
     .item = 26,
     .table = "SUPPLIER",
     .key = "CORP_ID",
     .fill = {{"", "CORP_ID", "SWS%1"}, {"", "CORP_NAME", "SWSN%1"}},
     .change = {{"", "CORP_NAME", "SWSM%1"}},
     .written = {QStringLiteral("SUPPLIER"), QStringLiteral("SUPPLIER_ACCOUNTS"), QStringLiteral("SUPPLIER_ACID"),
                 QStringLiteral("SUPPLIER_DESCRIPTION"), QStringLiteral("SUPPLIER_CONT"), QStringLiteral("ACCOUNTS")}},
    {.name = "product",
     .item = 28,
     .table = "PRODUCT",
     .key = "PROD_ID",
     .fill = {{"", "PROD_ID", "SWQ%1"}, {"", "PROD_NAME", "SWQN%1"}},
     .change = {{"", "PROD_NAME", "SWQM%1"}},
     .written = {QStringLiteral("PRODUCT"), QStringLiteral("PRODUCT2"), QStringLiteral("STORE_QTY"),
                 QStringLiteral("PRODUCT_DESCRIPTION"), QStringLiteral("PROD_PRICE"), QStringLiteral("PROD_PACK")}},
    {.name = "bank account",
     .item = 52,
     .table = "BANK_ACCOUNT",
     .key = "ACNT_ID",
     .fill = {{"", "ACNT_ID", "SWA%1"}, {"", "ACNT_NAME", "SWAN%1"}, {"wwDBLookupCombo2", "MONEY_ID", "NTD"}},
     .change = {{"", "ACNT_NAME", "SWAM%1"}},
     .written = {QStringLiteral("BANK_ACCOUNT")}},
    {.name = "account",
     .item = 60,
     .table = "ACCOUNTS",
     .key = "ACCOUNT_ID",
     .fill = {{"", "ACCOUNT_ID", "9%1"}, {"", "ACCOUNT_NAME", "SWK%1"}},
     .change = {{"", "ACCOUNT_NAME", "SWKM%1"}},
     .written = {QStringLiteral("ACCOUNTS"), QStringLiteral("ACCOUNTS_START")}},
    {.name = "employee",
     .item = 80,
     .table = "EMPLOYEE",
     .key = "EMPLOYEE_ID",
     .fill = {{"", "EMPLOYEE_ID", "E%1"}, {"", "EMPLOYEE_NAME", "SWE%1"}},
     .change = {{"", "EMPLOYEE_NAME", "SWEM%1"}},
     .written = {QStringLiteral("EMPLOYEE")}},
    {.name = "store",
     .item = 20,
     .table = "STOCK_ITEM",
     .key = "STOCK_ID",
     .fill = {{"", "STOCK_ID", "W%1"}, {"", "STOCK_NAME", "SWW%1"}},
     .change = {{"", "STOCK_NAME", "SWWM%1"}},
     .written = {QStringLiteral("STOCK_ITEM")}},
    {.name = "department",
     .item = 19,
     .table = "CORP_DEPART",
     .key = "DEPART_ID",
     .fill = {{"", "DEPART_ID", "D%1"}, {"", "DEPART_NAME", "SWD%1"}},
     .change = {{"", "DEPART_NAME", "SWDM%1"}},
     .written = {QStringLiteral("CORP_DEPART")}},
    {.name = "bank",
     .item = 51,
     .table = "BANK_ITEM",
     .key = "BANK_ID",
     .fill = {{"", "BANK_ID", "9%1"}, {"", "BANK_NAME", "SWB%1"}},
     .change = {{"", "BANK_NAME", "SWBM%1"}},
     .written = {QStringLiteral("BANK_ITEM")}},
    {.name = "add or deduct item",
     .item = 63,
     .table = "PLUS_ITEM",
     .key = "PLUS_ITEMID",
     .fill = {{"", "PLUS_ITEMID", "%1"}, {"", "PLUS_ITEMNAME", "SWI%1"}},
     .change = {{"", "PLUS_ITEMNAME", "SWIM%1"}},
     .written = {QStringLiteral("PLUS_ITEM")}},
    {.name = "product category",
     .item = 15,
     .table = "PROD_ITEM",
     .key = "PD_ITEMID",
     .fill = {{"", "PD_ITEMID", "%1"}, {"", "PD_ITEMNAME", "SWN%1"}},
     .change = {{"", "PD_ITEMNAME", "SWM%1"}},
     .written = {QStringLiteral("PROD_ITEM")}},
    {.name = "unit",
     .item = 16,
     .table = "PROD_UNIT",
     .key = "UNIT_ID",
     .fill = {{"", "UNIT_ID", "%1"}, {"", "UNIT_NAME", "SWN%1"}},
     .change = {{"", "UNIT_NAME", "SWM%1"}},
     .written = {QStringLiteral("PROD_UNIT")}},
    {.name = "customer class",
     .item = 17,
     .table = "CUST_CLASS",
     .key = "CLASS_ID",
     .fill = {{"", "CLASS_ID", "%1"}, {"", "CLASS_NAME", "SWN%1"}},
     .change = {{"", "CLASS_NAME", "SWM%1"}},
     .written = {QStringLiteral("CUST_CLASS")}},
    {.name = "supplier class",
     .item = 18,
     .table = "SUPP_CLASS",
     .key = "CLASS_ID",
     .fill = {{"", "CLASS_ID", "%1"}, {"", "CLASS_NAME", "SWN%1"}},
     .change = {{"", "CLASS_NAME", "SWM%1"}},
     .written = {QStringLiteral("SUPP_CLASS")}},
    {.name = "currency",
     .item = 21,
     .table = "MONEY_ITEM",
     .key = "MONEY_ID",
     .fill = {{"", "MONEY_ID", "%1"}, {"", "MONEY_NAME", "SWN%1"}},
     .change = {{"", "MONEY_NAME", "SWM%1"}},
     .written = {QStringLiteral("MONEY_ITEM")}},
    {.name = "account class",
     .item = 61,
     .table = "ACCOUNT_CLASS",
     .key = "CLASS_ID",
     .fill = {{"", "CLASS_ID", "%1"}, {"", "CLASS_NAME", "SWN%1"}},
     .change = {{"", "CLASS_NAME", "SWM%1"}},
     .written = {QStringLiteral("ACCOUNT_CLASS")}},
    {.name = "role",
     .item = 81,
     .table = "ORG_ITEM",
     .key = "ORG_ID",
     .fill = {{"", "ORG_ID", "%1"}, {"", "ORG_NAME", "SWN%1"}},
     .change = {{"", "ORG_NAME", "SWM%1"}},
     .written = {QStringLiteral("ORG_ITEM"), QStringLiteral("ORG_POWER")}},
    {.name = "related item",
     .item = 129,
     .table = "PROD_CONITEM",
     .key = "CON_ITEMID",
     .fill = {{"", "CON_ITEMID", "%1"}, {"", "CON_ITEMNAME", "SWN%1"}},
     .change = {{"", "CON_ITEMNAME", "SWM%1"}},
     .written = {QStringLiteral("PROD_CONITEM")}},
    {.name = "project",
     .item = 133,
     .table = "PROJ_ITEM",
     .key = "PROJ_ID",
     .fill = {{"", "PROJ_ID", "%1"}, {"", "PROJ_NAME", "SWN%1"}},
     .change = {{"", "PROJ_NAME", "SWM%1"}},
     .written = {QStringLiteral("PROJ_ITEM")}},
    {.name = "product attribute",
     .item = 146,
     .table = "PROD_CLASS",
     .key = "PD_CLASSID",
     .fill = {{"", "PD_CLASSID", "%1"}, {"", "PD_CLASSNAME", "SWN%1"}},
     .change = {{"", "PD_CLASSNAME", "SWM%1"}},
     .written = {QStringLiteral("PROD_CLASS")}},
    {.name = "brand",
     .item = 149,
     .table = "PROD_BRAND",
     .key = "BRAND_ID",
     .fill = {{"", "BRAND_ID", "%1"}, {"", "BRAND_NAME", "SWN%1"}},
     .change = {{"", "BRAND_NAME", "SWM%1"}},
     .written = {QStringLiteral("PROD_BRAND")}},
    {.name = "remark phrase",
     .item = 62,
     .table = "ACCOUNT_REMARK",
     .key = "REMARK",
     .fill = {{"", "REMARK", "SWR%1"}, {"", "ORDSEQ", "5"}},
     .change = {{"", "ORDSEQ", "6"}},
     .written = {QStringLiteral("ACCOUNT_REMARK")}},
};

// The fixture for the forms of kKinds, with the helpers that type a record, read it back and
// compare tables. It serves a plain TEST_F as well, and such a test must not call GetParam(),
// which has a value only in a TEST_P. The database is set up once for the suite, so the records of
// one kind are still there for the next.
class StatementSweep : public FinanceForms, public ::testing::WithParamInterface<Kind> {
  protected:
    // This hides the base's function of the same name, so the base has to be called by hand, and
    // first: it prepares the session the lines below use.
    static void SetUpTestSuite()
    {
        FinanceForms::SetUpTestSuite();
        // The clerk's rights to the menu rows opened by the kinds. A kind added with a new `item`
        // may need its number here.
        for (int item : {15, 16, 17, 18, 19, 20, 21, 26, 27,  28,  30,  31,  32,  33,  34,  35,  36, 37, 38,
                         39, 40, 41, 42, 43, 44, 45, 46, 47,  52,  53,  54,  55,  56,  57,  58,  59, 60, 63,
                         64, 65, 67, 68, 69, 70, 80, 81, 129, 130, 131, 132, 133, 144, 145, 146, 149})
            session->grantAll(QStringLiteral("CLERK"), item);
        session->exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王出納', 'Y')");
        session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C1', '大同商行')");
        session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S1', '永豐紙業')");
        // The second supplier is what the endorsement's re-save changes to.
        session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S2', '正隆紙業')");
        // The expense account typed for the discount of cheques.
        session->exec("INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES ('6100', '利息費用')");
        // The item code typed into the invoice lines.
        session->exec("INSERT INTO INVOICE_ITEM (INVOICE_ITEMID, INVOICE_ITEMNAME) VALUES ('01', '貨款')");
        // The book the sales invoices draw from: 10,000 numbers, open from 30 days ago to 30 days
        // ahead so that today falls inside. A sweep can store many invoices, and each needs a
        // number.
        session->exec("INSERT INTO OUTVOICEBOOK (INVOICE_CLASS, INVOICE_INIDATE, INVOICE_ENDDATE, INVOICE_LEADCODE, "
                      "INVOICE_INICODE, INVOICE_ENDCODE) VALUES ('H2', ?, ?, 'SW', '10000000', '10009999')",
                      {day(-30), day(30)});
        // The product in the goods documents' lines. Its 1,000 on hand leave room for the many
        // sales and returns of two or three pieces the sweeps store, and the figures in PRODUCT2
        // and in store 001 agree from the start.
        session->exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, STK_QTY_YN, UNIT_ID, SALE_PRICE, MONEY_ID, "
                      "STOP_IN_YN) VALUES ('SWP1', '影印紙', 'Y', '個', 100, 'NTD', 'N')");
        session->exec("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, AVG_COST, FIRST_COST, BEFORE_QTY, "
                      "NOW_QTY) VALUES ('SWP1', 60, 60, 60, 60, 1000, 1000)");
        session->exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('SWP1', '001', 1000, "
                      "1000)");
        // SWK: a kit of two SWP1, taken apart by its bill.
        session->exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, STK_QTY_YN, UNIT_ID, SALE_PRICE, MONEY_ID, "
                      "STOP_IN_YN) VALUES ('SWK', '影印紙組', 'Y', '組', 300, 'NTD', 'N')");
        // The kit costs 120, twice the 60 of the SWP1 it is made of.
        session->exec("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, AVG_COST, FIRST_COST, BEFORE_QTY, "
                      "NOW_QTY) VALUES ('SWK', 120, 120, 120, 120, 100, 100)");
        session->exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('SWK', '001', 100, 100)");
        // Two SWP1 to one SWK: the explosion of the assembly and the parts of the disassembly both
        // read this row.
        session->exec("INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_QTY, DIV_C) VALUES ('SWK', 'SWP1', 2, 1)");
        // The bank number receiptCheque enters, also the bank of the accounts below.
        session->exec("INSERT INTO BANK_ITEM (BANK_ID, BANK_NAME) VALUES ('004', '臺灣銀行')");
        // The target of the stock transfer. The store may be in the new database already, so it is
        // updated if it is there.
        session->exec(
            "UPDATE OR INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('002', '二倉') MATCHING (STOCK_ID)");
        // B1 and B2 are the two ends of the transfer, and K1 is the account cheques are drawn on,
        // collected at and cashed at. Each opens with 10,000.
        for (const char* account : {"B1", "B2", "K1"})
            session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, ACNT_NO, BANK_ID, BANK_NAME, BEFORE_AMT, "
                          "NOW_AMT) VALUES (?, '活存', ?, '004', '臺灣銀行', 10000, 10000)",
                          {QString::fromLatin1(account), QStringLiteral("0100-") + QLatin1String(account)});
    }

    /// Every row of the tables, as text, in a fixed order.
    static QString snapshot(const QStringList& tables)
    {
        QStringList out;
        for (const QString& table : tables) {
            // SELECT * takes in columns added to the table later without a change here. No ORDER
            // BY is given, so the rows are sorted as text below; otherwise two equal tables could
            // compare as different.
            db::Query q(conn(), QStringLiteral("SELECT * FROM %1").arg(table));
            q.open();
            QStringList rows;
            while (q.next()) {
                QStringList values;
                // A null is written out as a word, so that a null turned into an empty text still
                // counts as a change.
                for (int i = 0; i < q.columnCount(); ++i)
                    values << (q.isNull(i) ? QStringLiteral("<null>") : q.asString(i));
                rows << values.join(QLatin1Char('|'));
            }
            rows.sort();
            // The table's name heads its rows, so a failed comparison shows where the difference
            // lies.
            out << table + QLatin1Char(':') + rows.join(QLatin1Char('\n'));
        }
        return out.join(QLatin1String("\n--\n"));
    }
    static QString text(const Typed& t)
    {
        // Only a text with a place marker goes through arg(), as Qt warns when there is nothing to
        // replace.
        const QString typed = QString::fromLatin1(t.text);
        return typed.contains(QLatin1String("%1")) ? typed.arg(serialText()) : typed;
    }
    /// The box named, or, for a box named "", the master's edit bound to the field.
    static QWidget* boxOf(core::TFormDataClass& f, const Typed& t)
    {
        if (*t.box)
            return child(f, t.box);
        // Field and data set both have to match: another data set on the form may have a field of
        // the same name, and its edit would take the keys without changing the master.
        for (auto* edit : f.findChildren<widgets::DBEdit*>())
            if (edit->dataField() == QLatin1String(t.field) && edit->dataSource() &&
                edit->dataSource()->dataSet() == f.CDS_DataMaster)
                return edit;
        ADD_FAILURE() << "no box of " << t.field;
        return nullptr;
    }
    static void typeAll(core::TFormDataClass& f, const QList<Typed>& entries)
    {
        // Entries are typed in the order given, and each box is left with Tab before the next, so
        // a value that depends on an earlier one finds it entered. The Tab goes to the widget with
        // the focus, which need not be the named box itself.
        for (const Typed& t : entries) {
            type(boxOf(f, t), text(t));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
    }
    /// The typed values the form holds, "" when all of them are there.
    static QString notHeld(core::TFormDataClass& f, const QList<Typed>& entries)
    {
        // Reads the master data set, not the boxes, and compares the field's text exactly. The
        // result lists the field and what it holds instead, so the failure message explains
        // itself.
        QStringList lost;
        for (const Typed& t : entries)
            if (field(f, t.field)->asString() != text(t))
                lost << QString::fromLatin1(t.field) + QLatin1Char('=') + field(f, t.field)->asString();
        return lost.join(QLatin1Char(' '));
    }
    /// The typed values the stored row holds, "" when all of them are there.
    static QString notStored(const Kind& k, const QString& key, const QList<Typed>& entries)
    {
        // Unlike notHeld, this asks the database, so a value that stayed on the form only is
        // reported.
        QStringList lost;
        for (const Typed& t : entries) {
            const QVariant v = value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                         .arg(QLatin1String(t.field), QLatin1String(k.table), QLatin1String(k.key)),
                                     {key});
            // A match in either form is enough. An amount read back as 1000.00 becomes "1000" as a
            // number and matches the typed "1000"; a code such as "0007" becomes "7" as a number
            // and matches only as text. QString::number gives six significant digits, so a typed
            // amount of a million or more would not match as a number. trimmed() drops the padding
            // of fixed-width columns.
            if (!v.isValid() || (QString::number(v.toDouble()) != text(t) && v.toString().trimmed() != text(t)))
                lost << QString::fromLatin1(t.field) + QLatin1Char('=') + v.toString();
        }
        return lost.join(QLatin1Char(' '));
    }
    /// The lines stored under the record, "" when they are as many as a record holds.
    static QString linesMissing(const Kind& k, const QString& key)
    {
        if (!k.lineTable)
            return {};
        // Only the number of lines is checked here. With an unlined kind the answer is "" at once,
        // and a payment that kept one of its two cheques gives "1 lines of 2".
        const int stored = count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                     .arg(QLatin1String(k.lineTable), QLatin1String(k.lineKey)),
                                 {key});
        return stored == k.lines ? QString() : QStringLiteral("%1 lines of %2").arg(stored).arg(k.lines);
    }
    static bool stored(const Kind& k, const QString& key)
    {
        // Fetches a constant for the first matching row, so a valid result means the record is
        // there, whatever its columns hold.
        return value(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2 = ?")
                         .arg(QLatin1String(k.table), QLatin1String(k.key)),
                     {key})
            .isValid();
    }
    /// A new record typed in, or the record on screen put into edit and changed.
    static void prepare(const Kind& k, core::TFormDataClass& f, bool again)
    {
        // A re-save needs the record on screen in browse state, which the save before it left
        // there. The state is asserted before typing, since keys sent to a form that is not
        // editing would prove nothing.
        if (again) {
            click(f.editButton);
            ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Edit);
            typeAll(f, k.change);
        } else {
            // The serial goes up before `ahead` runs, because the cheque stored there must carry
            // the same number that `fill` types a moment later.
            ++serial;
            // What the record refers to is stored before the new button is pressed, and so before
            // the form can look for it.
            if (k.ahead)
                k.ahead();
            click(f.newButton);
            ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
            typeAll(f, k.fill);
        }
        // Called for both saves, after the master's boxes: the line helpers need the party or
        // account already typed.
        if (k.more)
            k.more(f, again);
        // These boxes depend on what `more` entered, such as the payout of discounted cheques. A
        // re-save types its own value through `change` instead.
        if (!again)
            typeAll(f, k.then);
    }

    // Ends the loop when a save or delete never gets through; the sweep then fails with a message
    // and does not run for ever.
    static constexpr int kMostStatements = 400;
};

// The save, then the re-save, then the delete: each statement fails once. A failure before the
// commit keeps what was typed (or the record listed) and changes nothing; one after it is told as
// stored (or deleted); the last one goes through whole.
TEST_P(StatementSweep, EveryStatementOfTheSaveReSaveAndDeleteFailsInTurnAndTheScreenTellsTheTruth)
{
    const Kind& k = GetParam();
    auto& f = open(k.item);
    // What the checks look for after each save. A re-save is held to `change` alone; the values of
    // `fill` that it leaves alone are not compared again.
    const auto typedFor = [&](bool again) { return again ? k.change : k.fill + k.then; };

    // The second pass works on the record that the last round of the first pass stored, so the
    // order of the two matters.
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "re-save" : "save");
        {
            // The work itself is typed without a word from the screen.
            testsupport::DialogScript quiet;
            prepare(k, f, again);
        }
        QString before = snapshot(k.written);
        bool through = false;
        // Statement n fails in round n. A save of nine statements fails at n = 1 to 9 and goes
        // through at n = 10, where no ninth-plus-one statement exists to fail. After a failure
        // that stored nothing, the form still holds the record, and the next round presses save on
        // it again without any typing, which itself shows that the form can still be saved.
        for (int n = 1; n <= kMostStatements && !through; ++n) {
            Told told;
            int seen = 0;
            bool fired = false;
            QString failed;
            {
                // The save's own statements; what the screen paints afterwards reads outside it.
                db::StatementFault fault(conn(), n);
                QTest::mouseClick(f.saveButton, Qt::LeftButton);
                // The counters are read here because the fault ends with this block, and the
                // connection then works normally for the checks. The statement is cut to 120
                // characters for the message.
                seen = fault.seen();
                fired = fault.fired();
                failed = fault.failedStatement().left(120);
            }
            // Lets the screen finish what the click left waiting, now with no fault in place.
            QCoreApplication::processEvents();
            const QString trace = QStringLiteral("n = %1 (%2): %3").arg(n).arg(failed, told.texts.join(" | "));
            const QString key = field(f, k.key)->asString();
            // No statement failed, so the save ran whole: browse state, the typed values and the
            // right number of lines must all be in the database. That at least one statement was
            // seen shows the fault was counting this connection.
            if (!fired) {
                EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse) << trace.toStdString();
                EXPECT_TRUE(stored(k, key)) << trace.toStdString();
                EXPECT_EQ(notStored(k, key, typedFor(again)), QString()) << trace.toStdString();
                EXPECT_EQ(linesMissing(k, key), QString()) << trace.toStdString();
                EXPECT_GE(seen, 1);
                through = true;
            } else if (f.CDS_DataMaster->isEditing()) {
                // Still in edit means the screen claims nothing was stored. The tables must then
                // match the snapshot, some message must have appeared, none may say it was saved,
                // and the typed values must still be in the form.
                EXPECT_EQ(snapshot(k.written), before) << trace.toStdString();
                EXPECT_FALSE(told.said(QStringLiteral("已存檔"))) << trace.toStdString();
                EXPECT_FALSE(told.texts.isEmpty()) << "a failure is told: " << trace.toStdString();
                EXPECT_EQ(notHeld(f, typedFor(again)), QString()) << trace.toStdString();
            } else {
                // Stored: all of it, and said so.
                EXPECT_TRUE(told.said(QStringLiteral("資料已存檔"))) << trace.toStdString();
                // A statement failed and yet the form left its edit, so the same proofs are asked
                // as of a save without a failure.
                EXPECT_TRUE(stored(k, key)) << trace.toStdString();
                EXPECT_EQ(notStored(k, key, typedFor(again)), QString()) << trace.toStdString();
                EXPECT_EQ(linesMissing(k, key), QString()) << trace.toStdString();
                // The record is used up, so the next round needs another: a new one in the first
                // pass, or the same one put into edit again in the second. The snapshot is renewed
                // after it, since preparing can store rows of its own.
                prepare(k, f, again);
                before = snapshot(k.written);
            }
            EXPECT_BOOKS(conn());
            // The first failing round ends the test, as later ones would only repeat its
            // consequences. It also catches the assertions of the helpers, which cannot stop the
            // test themselves.
            if (HasFailure())
                return;
        }
        EXPECT_TRUE(through) << "no save ran through within " << kMostStatements << " statements";
    }

    // The delete of the record on screen.
    QString before = snapshot(k.written);
    // Starts again for the delete, which has its own count of statements.
    bool through = false;
    for (int n = 1; n <= kMostStatements && !through; ++n) {
        // Read before the click, since a delete moves the form to another record; and read in each
        // round, since the record may have been replaced in the one before.
        const QString key = field(f, k.key)->asString();
        Told told;
        bool fired = false;
        QString failed;
        {
            db::StatementFault fault(conn(), n);
            QTest::mouseClick(f.deleteButton, Qt::LeftButton);
            fired = fault.fired();
            failed = fault.failedStatement().left(120);
        }
        QCoreApplication::processEvents();
        const QString trace = QStringLiteral("n = %1 (%2): %3").arg(n).arg(failed, told.texts.join(" | "));
        // Asks whether the record is still in the form's list. When it is, the list also stands on
        // it again, so the next round's delete meets the same record.
        const bool listed = f.CDS_DataMaster->locate(QString::fromLatin1(k.key), key);
        // Without a failure the record must be gone from both the table and the list.
        if (!fired) {
            EXPECT_FALSE(stored(k, key)) << trace.toStdString();
            EXPECT_FALSE(listed) << trace.toStdString();
            through = true;
        } else if (stored(k, key)) {
            // Still stored, so nothing else may have gone either: the master, its lines, the
            // cheques, balances and vouchers are compared whole, and no message may claim the
            // delete.
            EXPECT_EQ(snapshot(k.written), before) << trace.toStdString();
            EXPECT_FALSE(told.said(QStringLiteral("已刪除"))) << trace.toStdString();
            EXPECT_TRUE(listed) << "still stored, still listed: " << trace.toStdString();
        } else {
            // The record is gone although a statement failed, so that statement came after the
            // delete was final, and the clerk must have been told of the delete.
            EXPECT_TRUE(told.said(QStringLiteral("資料已刪除"))) << trace.toStdString();
            EXPECT_FALSE(listed) << trace.toStdString();
            // Another record to delete at the next statement.
            {
                // Stored with no fault in place. Told answers the questions that may come up while
                // this record is typed and saved; what it says is not checked.
                Told quiet;
                prepare(k, f, false);
                click(f.saveButton);
            }
            ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
            // The new record changed the tables, so the rounds that follow compare with the state
            // after it.
            before = snapshot(k.written);
        }
        EXPECT_BOOKS(conn());
        if (HasFailure())
            return;
    }
    // Reached with `through` false only when 400 rounds were not enough.
    EXPECT_TRUE(through) << "no delete ran through within " << kMostStatements << " statements";
}

/// A form whose new record takes defaults that are read as it begins: the currency and its rate,
/// the clerk, the store.
struct NewRecord {
    const char* name;
    // The menu row, opened in the same way as for the kinds above.
    int item;
    QStringList defaults; ///< master fields the new record must not begin without
};

// A selection of forms with the defaults each is held to; the fields differ because the records
// do. A field belongs here only if a new record always starts with a value other than blank or 0.
const NewRecord kNewRecords[] = {
    {"purchase", 31, {"MONEY_ID", "MONEY_RATE", "STOCK_ID"}},
    {"sale", 36, {"MONEY_ID", "MONEY_RATE", "STOCK_ID"}},
    {"journal voucher", 66, {"MONEY_ID", "EMPLOYEE_ID"}},
    {"payment", 64, {"EMPLOYEE_ID"}},
    {"sales invoice", 145, {"EMPLOYEE_ID"}},
    {"assembly", 131, {"MONEY_ID"}},
};

// Each statement the new button runs fails once: the record begins with all its defaults, or it
// does not begin and the clerk is told why.
TEST_F(StatementSweep, ANewRecordBeginsWithItsDefaultsOrNotAtAll)
{
    // The forms are swept one after the other in a single test, so the trace names the one at
    // fault, and the first failure ends the test for those that follow.
    for (const NewRecord& k : kNewRecords) {
        SCOPED_TRACE(k.name);
        auto& f = open(k.item);
        bool through = false;
        for (int n = 1; n <= kMostStatements && !through; ++n) {
            Told told;
            bool fired = false;
            QString failed;
            {
                // The fault covers the click alone, hence the statements that fetch the defaults
                // and not those of the checks.
                db::StatementFault fault(conn(), n);
                QTest::mouseClick(f.newButton, Qt::LeftButton);
                fired = fault.fired();
                failed = fault.failedStatement().left(120);
            }
            QCoreApplication::processEvents();
            const std::string trace =
                QStringLiteral("n = %1 (%2): %3").arg(n).arg(failed, told.texts.join(" | ")).toStdString();
            // The record began, with or without a failed statement. Either way it has to have its
            // defaults: a failure swallowed on the way would show here as an empty field.
            if (f.CDS_DataMaster->state() == data::DataSetState::Insert) {
                for (const QString& d : k.defaults) {
                    const data::Field* value = f.CDS_DataMaster->fieldByName(d);
                    // A "0" counts as missing, since an exchange rate of 0 is what a failed
                    // look-up would leave in MONEY_RATE.
                    EXPECT_FALSE(value->asString().trimmed().isEmpty() || value->asString() == QLatin1String("0"))
                        << d.toStdString() << " left empty at " << trace;
                }
                // The loop ends only when the record began and nothing failed; a record that began
                // in spite of a failure goes on to the next statement.
                through = !fired;
                // Drops the new record, so that the next round presses the button from the same
                // state and nothing is stored.
                f.CDS_DataMaster->cancel();
            } else {
                // Staying out of insert is allowed only when a statement did fail, and then with a
                // message.
                EXPECT_TRUE(fired) << trace;
                EXPECT_FALSE(told.texts.isEmpty()) << "a record not begun is told: " << trace;
            }
            if (HasFailure())
                return;
        }
        EXPECT_TRUE(through) << "no new record began within " << kMostStatements << " statements";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, StatementSweep, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and needs them to differ, so "issued cheque" becomes
                             // issued_cheque. A kind named with a hyphen or a bracket, or like
                             // another one, would not be accepted.
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

// --- the batch entries, the settings, the stock runs and the legacy import -----------------------------

/// A legacy database of a few products and customers, answered from memory.
class LegacyRows : public shell::LegacySource {
  public:
    // Answers by a piece of the statement's text, so a change to the import's SQL can leave it
    // without a match, and it then gets no columns and no rows. The space after a table's name
    // keeps longer names with the same beginning from matching.
    db::OdbcRows query(const QString& sql, const QVariantList& params) override
    {
        db::OdbcRows out;
        if (sql.contains(QLatin1String("FROM SSTOCK "))) {
            // Codes begin with LP or YYLP and customers with LC, the prefixes by which the reset
            // and the checks recognise imported rows.
            out.columns = {"sk_no", "sk_name", "sk_unit", "sk_price1", "sk_price2"};
            // YYLP1 is LP1 taken apart (the split settings' edition).
            for (const char* code : {"LP1", "LP2", "LP3", "YYLP1"})
                out.rows.append({QString::fromLatin1(code), QStringLiteral("舊品") + QLatin1String(code),
                                 QStringLiteral("個"), QStringLiteral("10"), QStringLiteral("20")});
        } else if (sql.contains(QLatin1String("FROM PCUST where CT_CLASS <> 1"))) {
            out.columns = {"CT_NO", "CT_NAME", "ct_payfg"};
            for (const char* code : {"LC1", "LC2"})
                out.rows.append(
                    {QString::fromLatin1(code), QStringLiteral("舊客") + QLatin1String(code), QStringLiteral("2")});
        } else if (sql.contains(QLatin1String("FROM SSLIP "))) {
            // One bill of the day of each kind: purchases (0) and their returns (1) from LS1, sales (2)
            // and their returns (3) to LC1.
            const QString kind = params.value(0).toString();
            // The first parameter of the statement is the kind asked for, and the bill's number
            // ends in it, from LB0 to LB3. legacyRun builds the same number to find the bill by
            // its SOURCE_ID.
            out.columns = {"SP_NO", "SP_DATE", "sp_ctno", "E_DATETIME"};
            out.rows.append({QStringLiteral("LB") + kind, QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")),
                             kind == QLatin1String("0") || kind == QLatin1String("1") ? QStringLiteral("LS1")
                                                                                      : QStringLiteral("LC1"),
                             QStringLiteral("2026-01-05 10:00:00.000")});
        } else if (sql.contains(QLatin1String("FROM SSLPDT "))) {
            // Two LP1 at 10: the purchase columns, and the sales ones (quantity and line total).
            out.columns = {"sd_skno", "sd_qty", "sd_price", "SD_BYSZ1", "sd_stot"};
            // One line for each bill, and the checks of legacyRun count on that. Two at 10 make
            // the line total of 20, so both sets of columns describe the same line.
            out.rows.append({QStringLiteral("LP1"), QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("2"),
                             QStringLiteral("20")});
        }
        return out;
    }
};

/// A piece of work a window runs over many rows at a button: what the window shows is typed or
/// picked (`prepare`, after `reset` put the database back where every attempt starts), `start`
/// presses the button.
struct RunKind {
    // Used in the messages and, with underscores for spaces, as the test's name.
    const char* name;
    int item;            ///< the menu row that opens the window; 0: the import, opened by the main window's button
    QStringList written; ///< queries of what the run writes, compared whole
    // Has to undo whatever a finished or half-finished run can leave, since each attempt is
    // compared with one and the same expected result. It may be empty of typing: what the window
    // shows is the business of `prepare`.
    std::function<void()> reset;
    std::function<void(ui::Form&)> prepare;
    std::function<void(ui::Form&)> start;
    const char* doneText; ///< what a finished run says (a box, or the import's log)
    /// What the window must still hold after a failure, "" when it does; none for a run of nothing typed.
    std::function<QString(ui::Form&)> holds = {};
    /// A run whose rows written before a failure stay (the import): "" when nothing is stored in part
    /// and the log counts what of the failed step is stored.
    std::function<QString(ui::Form&)> toldWhatStayed = {};
};

// Same purpose as the one for Kind: a readable name in GoogleTest's messages.
void PrintTo(const RunKind& r, std::ostream* out)
{
    *out << r.name;
}

// The store with the lowest number, so the stock seeded for the runs lies in a store that exists,
// without its number being fixed here.
QString stockFirst()
{
    return FinanceForms::session->scalar(QStringLiteral("SELECT FIRST 1 STOCK_ID FROM STOCK_ITEM ORDER BY STOCK_ID"))
        .toString();
}

/// The opening quantity and cost of a product typed into the batch entry's grid.
void typeOpening(stock::TFormBeforeQty& f, const char* prodId, const char* qty, const char* cost)
{
    // Finding the product also makes it the current row, and editField below opens the cell of
    // that row. If it is not listed, the assertion leaves this helper before anything is typed.
    ASSERT_TRUE(f.CDS_DataMain->locate(QStringLiteral("PROD_ID"), QString::fromLatin1(prodId)));
    f.entryGrid->setFocus();
    // The quantity comes first and the cost second. Ctrl+A selects the value in the cell so that
    // the keys replace it, which matters from the second attempt on, when the cell may already
    // hold a figure.
    for (const auto& [column, text] : {std::pair{"BEFORE_QTY", qty}, std::pair{"FIRST_COST", cost}}) {
        f.entryGrid->editField(QString::fromLatin1(column));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
        press(Qt::Key_Return);
    }
}

QString openingHeld(stock::TFormBeforeQty& f, const char* prodId, double qty, double cost)
{
    if (!f.CDS_DataMain->locate(QStringLiteral("PROD_ID"), QString::fromLatin1(prodId)))
        return QStringLiteral("%1 not listed").arg(QLatin1String(prodId));
    // The figures typed are small whole numbers, which a double holds exactly, so comparing with
    // == is sound here.
    const double heldQty = f.CDS_DataMain->fieldByName(QStringLiteral("BEFORE_QTY"))->asFloat();
    const double heldCost = f.CDS_DataMain->fieldByName(QStringLiteral("FIRST_COST"))->asFloat();
    return heldQty == qty && heldCost == cost
               ? QString()
               : QStringLiteral("%1 holds %2 at %3").arg(QLatin1String(prodId)).arg(heldQty).arg(heldCost);
}

// For the run functions, which get the general form type. A form of another class throws
// std::bad_cast.
template <class Form> Form& as(ui::Form& f)
{
    return dynamic_cast<Form&>(f);
}

// What a recount or the opening entry writes, for each store and for the product as a whole. Only
// the columns named are compared, so one that a run begins to write has to be added.
const QStringList kQuantities{QStringLiteral("SELECT PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY FROM STORE_QTY"),
                              QStringLiteral("SELECT PROD_ID, BEFORE_QTY, NOW_QTY, FIRST_COST, STD_COST, AVG_COST, "
                                             "LAST_COST FROM PRODUCT2")};
// The running figures of the ledger and the costs drawn from them, which the recalculation writes.
const QStringList kLedger{QStringLiteral("SELECT PROD_ID, FLAG_ID, MASTERBILLID, BEFORE_QTY, BEFORE_AMT, BEFORE_COST, "
                                         "OUT_COST, END_QTY, END_AMT, END_COST FROM PROD_CHGDATA"),
                          QStringLiteral("SELECT PROD_ID, BEFORE_QTY, AVG_COST, LAST_COST FROM PRODUCT2")};

/// The quantities on hand of the products (`like` a code pattern) wrong, as a recount finds them.
void spoilQuantities(const char* like)
{
    // A count of -1 cannot be mistaken for a right one. "%" matches each product, while "RQ1",
    // having no wildcard, matches that product alone, so one function serves both recount runs.
    // The opening quantities of the stores are left as they are.
    FinanceForms::session->exec(QStringLiteral("UPDATE STORE_QTY SET NOW_QTY = -1 WHERE PROD_ID LIKE ?"),
                                {QLatin1String(like)});
    FinanceForms::session->exec(
        QStringLiteral("UPDATE PRODUCT2 SET NOW_QTY = -1, BEFORE_QTY = -1 WHERE PROD_ID LIKE ?"),
        {QLatin1String(like)});
}

/// The ledger figures and average costs of the products (`like` a code pattern) out of their chain.
void spoilLedger(const char* like)
{
    // Zeroes the figures carried from row to row and leaves IN_QTY, IN_AMT and OUT_QTY alone,
    // since those are the movements a recalculation has to start from.
    FinanceForms::session->exec(
        QStringLiteral("UPDATE PROD_CHGDATA SET BEFORE_QTY = 0, BEFORE_AMT = 0, BEFORE_COST = 0, END_QTY = 0, "
                       "END_AMT = 0, END_COST = 0 WHERE PROD_ID LIKE ?"),
        {QLatin1String(like)});
    FinanceForms::session->exec(QStringLiteral("UPDATE PRODUCT2 SET AVG_COST = 0 WHERE PROD_ID LIKE ?"),
                                {QLatin1String(like)});
}

/// The product picked in a stock run's list by a click on its row.
void pickProduct(ui::Form& form, const char* prodId)
{
    // Works with the list as it is on screen: the data set finds the row, the grid gives its
    // place, and a real click picks it.
    auto& f = as<stock::TFormStockRun>(form);
    ASSERT_TRUE(f.CDS_DataProd->locate(QStringLiteral("PROD_ID"), QString::fromLatin1(prodId)));
    // recNo() counts from 1 and the model's rows from 0, so record 3 is row 2.
    const QRect cell = f.productsGrid->visualRect(f.productsGrid->model()->index(f.CDS_DataProd->recNo() - 1, 0));
    QTest::mouseClick(f.productsGrid->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
    // The box shows the product the run will work on; without this check a click that missed would
    // let the run go over another product.
    ASSERT_EQ(f.Ed_Prodid->text(), QLatin1String(prodId));
}

// The import reports in this log what other windows say in a box, so both saidBy and the check of
// what stayed read it.
QString importLog(ui::Form& f)
{
    return as<shell::TFormZentroSQLToTallyvo>(f).logText->toPlainText();
}

/// One step of the import after the products and customers it stands on: a kind of bill (its
/// tables, party column and the legacy flag its number ends in) or the split settings.
struct LegacyCase {
    const char* name;
    // Picks the caption and the tick in the window's list, both by the number of the step.
    shell::LegacyStep step;
    const char* master = nullptr; ///< the bill's tables; none: the split settings
    const char* detail = nullptr;
    const char* party = nullptr;
    const char* flag = nullptr;
};

// Builds the whole run for one step of the import. The functions returned outlive this call, so
// they capture their strings and steps by value.
RunKind legacyRun(const LegacyCase& c)
{
    // The captions are taken by the step's number, so their list must keep the order of the
    // enumeration. The caption is also what the log puts before its messages about the step.
    const QString caption = shell::legacyStepCaptions().at(int(c.step));
    const bool bill = c.master != nullptr;
    // The split settings have no tables, and fromLatin1 of a null pointer gives a null string, so
    // these two are then empty and not used.
    const QString master = QString::fromLatin1(c.master), detail = QString::fromLatin1(c.detail);
    const QString number = QStringLiteral("LB") + QLatin1String(c.flag ? c.flag : "");
    // The products and customers belong to each case, because the step under test runs after both.
    QStringList written{QStringLiteral("SELECT PROD_ID, PROD_NAME FROM PRODUCT"),
                        QStringLiteral("SELECT PROD_ID FROM PRODUCT2"),
                        QStringLiteral("SELECT PROD_ID, PRICE_NO, DEFINE_PRICE FROM PROD_PRICE"),
                        QStringLiteral("SELECT CORP_ID, CORP_NAME, PRICE_NO FROM CUSTOMER"),
                        QStringLiteral("SELECT CORP_ID FROM CUSTOMER_ACCOUNTS")};
    // A bill is compared by SOURCE_ID, its number in the legacy data, and not by the MASTERBILLID
    // it was given, so a bill numbered differently on a second run still compares as equal. The
    // store quantities and the ledger are added because a bill moves stock.
    if (bill)
        written << QStringLiteral("SELECT M.SOURCE_ID, M.%1_ID, M.MONEY_ID, M.MONEY_RATE, M.STOCK_ID, M.EMPLOYEE_ID, "
                                  "D.PROD_ID, D.QTY, D.AMT FROM %2 M JOIN %3 D ON D.MASTERBILLID = M.MASTERBILLID")
                       .arg(QLatin1String(c.party), master, detail)
                << QStringLiteral("SELECT PROD_ID, STOCK_ID, NOW_QTY FROM STORE_QTY")
                << QStringLiteral("SELECT PROD_ID, FLAG_ID, IN_QTY, IN_AMT, OUT_QTY, END_QTY FROM PROD_CHGDATA");
    else
        written << QStringLiteral("SELECT PROD_ID, DE_PROD_ID, PR_VALUE FROM PROD_WORK");
    // Only these three steps are ticked. Supplier LS1, whom the purchases name, is not imported by
    // them, so the suite seeds that supplier itself.
    const QList<shell::LegacyStep> steps{shell::LegacyStep::Products, shell::LegacyStep::Customers, c.step};
    return {
        .name = c.name,
        .item = 0,
        .written = written,
        .reset =
            [] {
                // The bills of every import case: a case ends with its bill stored, and the next one
                // imports its products again.
                for (const char* stem : {"PURCHASE", "PURCHASEBK", "CUSTSALE", "CUSTSALEBK"}) {
                    // The lines go before their masters, as they are found through the master's
                    // SOURCE_ID; with the masters gone first they could no longer be recognised.
                    FinanceForms::session->exec(
                        QStringLiteral("DELETE FROM %1_DETAIL WHERE MASTERBILLID IN (SELECT MASTERBILLID FROM "
                                       "%1_MASTER WHERE SOURCE_ID STARTING WITH 'LB')")
                            .arg(QLatin1String(stem)));
                    FinanceForms::session->exec(
                        QStringLiteral("DELETE FROM %1_MASTER WHERE SOURCE_ID STARTING WITH 'LB'")
                            .arg(QLatin1String(stem)));
                }
                exec("DELETE FROM PROD_WORK WHERE PROD_ID STARTING WITH 'YYLP'");
                // The rows that belong to a product go before the product itself, which is last in
                // the list. The ledger is included, as an imported bill writes to it.
                for (const char* table : {"PROD_CHGDATA", "STORE_QTY", "PROD_PRICE", "PRODUCT2", "PRODUCT"})
                    FinanceForms::session->exec(
                        QStringLiteral("DELETE FROM %1 WHERE PROD_ID STARTING WITH 'LP' OR PROD_ID STARTING WITH "
                                       "'YYLP'")
                            .arg(QLatin1String(table)));
                exec("DELETE FROM CUSTOMER_ACCOUNTS WHERE CORP_ID STARTING WITH 'LC'");
                exec("DELETE FROM CUSTOMER WHERE CORP_ID STARTING WITH 'LC'");
            },
        .prepare =
            [bill, steps](ui::Form& form) {
                // The split settings belong to the edition that marks itself with Quenby.txt.
                const QString marker = FinanceForms::session->folder().file(QStringLiteral("Quenby.txt"));
                // The marker file stays in the folder from one case to the next, so each case sets
                // it the way it needs: a bill removes it, the split settings create it if it is
                // not there.
                if (bill)
                    QFile::remove(marker);
                else if (QFile file(marker); !file.exists()) {
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                }
                auto& f = as<shell::TFormZentroSQLToTallyvo>(form);
                // The log would otherwise still hold the last attempt's lines, and its "finished"
                // text or counts would be taken for this one's.
                f.logText->clear();
                // Each step is set one way or the other, so neither the window's own ticks nor
                // those of an earlier attempt play a part.
                for (int step = 0; step < f.stepsList->count(); ++step)
                    f.stepsList->item(step)->setCheckState(steps.contains(shell::LegacyStep(step)) ? Qt::Checked
                                                                                                   : Qt::Unchecked);
            },
        .start =
            [](ui::Form& f) { QTest::mouseClick(as<shell::TFormZentroSQLToTallyvo>(f).importButton, Qt::LeftButton); },
        .doneText = bill ? "單據資料寫入完成..." : "拆解設定資料寫入完成...",
        .toldWhatStayed =
            [bill, master, detail, number, caption](ui::Form& f) {
                // Two checks in turn: that nothing is stored in part, and that the log agrees with
                // the tables. A whole product has one PRODUCT2 row and 7 prices, so 8 rows, and a
                // whole customer has one accounts row. With two products and one customer the sum
                // is 2 + 14 + 1 - 8 * 2 - 1 = 0; a price row without its product would leave it
                // above 0.
                QStringList faults;
                // Every product, customer or bill stored is stored whole.
                QList<std::pair<QString, QString>> whole{
                    {QStringLiteral("SELECT COUNT(*) FROM PRODUCT P WHERE PROD_ID STARTING WITH 'LP' AND (NOT EXISTS "
                                    "(SELECT 1 FROM PRODUCT2 WHERE PROD_ID = P.PROD_ID) OR (SELECT COUNT(*) FROM "
                                    "PROD_PRICE WHERE PROD_ID = P.PROD_ID) <> 7)"),
                     QStringLiteral("product in part")},
                    {QStringLiteral("SELECT COUNT(*) FROM CUSTOMER C WHERE CORP_ID STARTING WITH 'LC' AND NOT EXISTS "
                                    "(SELECT 1 FROM CUSTOMER_ACCOUNTS WHERE CORP_ID = C.CORP_ID)"),
                     QStringLiteral("customer in part")},
                    {QStringLiteral(
                         "SELECT (SELECT COUNT(*) FROM PRODUCT2 WHERE PROD_ID STARTING WITH 'LP') + (SELECT "
                         "COUNT(*) FROM PROD_PRICE WHERE PROD_ID STARTING WITH 'LP') + (SELECT COUNT(*) FROM "
                         "CUSTOMER_ACCOUNTS WHERE CORP_ID STARTING WITH 'LC') - 8 * (SELECT COUNT(*) FROM "
                         "PRODUCT WHERE PROD_ID STARTING WITH 'LP') - (SELECT COUNT(*) FROM CUSTOMER WHERE "
                         "CORP_ID STARTING WITH 'LC') FROM RDB$DATABASE"),
                     QStringLiteral("rows without their product or customer")}};
                // The source gives each bill one line, so a whole bill has exactly one detail row
                // and one ledger row. The second query looks the other way, for ledger rows of
                // imported products whose bill is not there.
                if (bill)
                    whole << std::pair{QStringLiteral("SELECT COUNT(*) FROM %1 M WHERE SOURCE_ID = '%3' AND ((SELECT "
                                                      "COUNT(*) FROM %2 WHERE MASTERBILLID = M.MASTERBILLID) <> 1 OR "
                                                      "(SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = "
                                                      "M.MASTERBILLID) <> 1)")
                                           .arg(master, detail, number),
                                       QStringLiteral("bill in part")}
                          << std::pair{QStringLiteral("SELECT COUNT(*) FROM PROD_CHGDATA L WHERE PROD_ID STARTING "
                                                      "WITH 'LP' AND NOT EXISTS (SELECT 1 FROM %1 WHERE MASTERBILLID = "
                                                      "L.MASTERBILLID)")
                                           .arg(master),
                                       QStringLiteral("ledger rows without their bill")};
                // Each query counts what should not exist, so any result but 0 adds its name to
                // the faults.
                for (const auto& [sql, name] : whole)
                    if (FinanceForms::session->scalar(sql).toInt() != 0)
                        faults << name;
                // The first step not done is the one that failed: the log counts what of it is
                // stored, and nothing of the steps after it is.
                const QString log = importLog(f);
                // Listed in the order the import works through them, which the loop below depends
                // on.
                const std::pair<QString, QString> stored[] = {
                    {QStringLiteral("商品資料"), QStringLiteral("SELECT COUNT(*) FROM PRODUCT WHERE PROD_ID STARTING "
                                                                "WITH 'LP' OR PROD_ID STARTING WITH 'YYLP'")},
                    {QStringLiteral("客戶資料"),
                     QStringLiteral("SELECT COUNT(*) FROM CUSTOMER WHERE CORP_ID STARTING WITH 'LC'")},
                    {caption, bill
                                  ? QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SOURCE_ID = '%2'").arg(master, number)
                                  : QStringLiteral("SELECT COUNT(*) FROM PROD_WORK WHERE PROD_ID STARTING WITH "
                                                   "'YYLP'")}};
                bool failedYet = false;
                // Suppose the customers fail after one of the two is stored. The log has the
                // finished line of the products, so they pass; it has none for the customers, so
                // it must say that 1 was brought in; and the bills after them must count 0.
                for (const auto& [step, sql] : stored) {
                    const int count = FinanceForms::session->scalar(sql).toInt();
                    if (failedYet) {
                        if (count != 0)
                            faults << step + QStringLiteral(" imported after a failed step");
                    } else if (!log.contains(step + QStringLiteral("資料寫入完成"))) {
                        failedYet = true;
                        const QString note = step + QStringLiteral("已轉入 %1 筆").arg(count);
                        if (!log.contains(note))
                            faults << QStringLiteral("the log does not say \"%1\"").arg(note);
                    }
                }
                // Empty when both checks found nothing, which is what the sweep expects.
                return faults.join(QLatin1String("; "));
            }};
}

// One entry for each run started by a button. `holds` is given where something is typed,
// `toldWhatStayed` only by the import, and the sweep uses the second to choose between "nothing
// written" and "what was written is whole and counted".
const RunKind kRuns[] = {
    {.name = "opening quantities",
     .item = 48,
     .written = kQuantities,
     .reset =
         [] {
             // RQ3 loses both its rows and RQ4 keeps its own with other figures, so one press of
             // the button has to insert for the first product and update for the second.
             exec("DELETE FROM STORE_QTY WHERE PROD_ID = 'RQ3'");
             exec("DELETE FROM PRODUCT2 WHERE PROD_ID = 'RQ3'");
             exec("UPDATE STORE_QTY SET BEFORE_QTY = 5 WHERE PROD_ID = 'RQ4'");
             exec("UPDATE PRODUCT2 SET FIRST_COST = 3, STD_COST = 3, AVG_COST = 3 WHERE PROD_ID = 'RQ4'");
         },
     .prepare =
         [](ui::Form& form) {
             auto& f = as<stock::TFormBeforeQty>(form);
             QTest::mouseClick(f.loadStockButton, Qt::LeftButton);
             // The window stays open from attempt to attempt and a click would turn a ticked box
             // off again, so it is clicked only when it is not ticked.
             if (!f.ChkBoxStd->isChecked())
                 QTest::mouseClick(f.ChkBoxStd, Qt::LeftButton);
             // RQ4 and then RQ3, with figures unlike those of the reset, so that a run that wrote
             // nothing cannot look like a finished one.
             typeOpening(f, "RQ4", "40", "7");
             typeOpening(f, "RQ3", "12", "9");
         },
     .start = [](ui::Form& f) { QTest::mouseClick(as<stock::TFormBeforeQty>(f).writeBackButton, Qt::LeftButton); },
     .doneText = "資料回存完成..!",
     .holds =
         [](ui::Form& form) {
             auto& f = as<stock::TFormBeforeQty>(form);
             // Both parts are "" when the entries are still there, so the joined text is empty
             // only if neither was lost.
             return openingHeld(f, "RQ4", 40, 7) + openingHeld(f, "RQ3", 12, 9);
         }},
    {.name = "settings",
     .item = 82,
     .written = {QStringLiteral("SELECT PARAM_ID, PARAM_VALUE FROM PARAM_DEFINE"),
                 QStringLiteral("SELECT ITEM_NO, U_YN FROM SYS_MENU")},
     .reset =
         [] {
             // Both settings go back to values other than those `prepare` enters. These are
             // updates, which change nothing if the row is missing; SetUpTestSuite asserts that
             // the two rows exist.
             exec("UPDATE PARAM_DEFINE SET PARAM_VALUE = '02-1111' WHERE PARAM_ID = 'corp_tel'");
             exec("UPDATE PARAM_DEFINE SET PARAM_VALUE = '0' WHERE PARAM_ID = 'prod_managment'");
             // The run's snapshot covers SYS_MENU too, so this row is put back with the settings.
             exec("UPDATE SYS_MENU SET U_YN = 'Y' WHERE ITEM_NO = 14");
         },
     .prepare =
         [](ui::Form& form) {
             auto& f = as<shell::TFormParam>(form);
             // Loads the settings again, so that the window shows what the reset stored and not
             // what the last attempt typed.
             f.SBtnLoadClick();
             auto* tel = qobject_cast<QLineEdit*>(f.control(QStringLiteral("corp_tel")));
             ASSERT_NE(tel, nullptr);
             tel->setFocus();
             tel->selectAll();
             QTest::keyClicks(tel, QStringLiteral("02-2345-6789"));
             const auto choices = f.control(QStringLiteral("prod_managment"))->findChildren<QRadioButton*>();
             // Asserted before the second button is used by its index.
             ASSERT_EQ(choices.size(), 2);
             QTest::mouseClick(choices[1], Qt::LeftButton);
         },
     .start = [](ui::Form& f) { QTest::mouseClick(as<shell::TFormParam>(f).SBtnSave, Qt::LeftButton); },
     .doneText = "資料異動完成",
     .holds =
         [](ui::Form& form) {
             // The two values joined must read "02-2345-6789/1"; the second choice is held as "1".
             // Anything else is returned as it is and so appears in the message.
             auto& f = as<shell::TFormParam>(form);
             const QString held = f.controlValue(QStringLiteral("corp_tel")) + QLatin1Char('/') +
                                  f.controlValue(QStringLiteral("prod_managment"));
             return held == QLatin1String("02-2345-6789/1") ? QString() : held;
         }},
    {.name = "quantity recount of every product",
     .item = 49,
     .written = kQuantities,
     .reset = [] { spoilQuantities("%"); },
     .prepare = [](ui::Form&) {},
     .start = [](ui::Form& f) { QTest::mouseClick(as<stock::TFormStockRun>(f).resetAllButton, Qt::LeftButton); },
     .doneText = "資料重置完成..!"},
    {.name = "quantity recount of one product",
     .item = 49,
     .written = kQuantities,
     .reset = [] { spoilQuantities("RQ1"); },
     .prepare = [](ui::Form& f) { pickProduct(f, "RQ1"); },
     .start = [](ui::Form& f) { QTest::mouseClick(as<stock::TFormStockRun>(f).resetOneButton, Qt::LeftButton); },
     .doneText = "資料重置完成..!"},
    {.name = "cost recalculation of every product",
     .item = 50,
     .written = kLedger,
     .reset = [] { spoilLedger("%"); },
     .prepare = [](ui::Form&) {},
     .start = [](ui::Form& f) { QTest::mouseClick(as<stock::TFormStockRun>(f).resetAllButton, Qt::LeftButton); },
     .doneText = "資料重置完成..!"},
    {.name = "cost recalculation of one product",
     .item = 50,
     .written = kLedger,
     .reset = [] { spoilLedger("RQ1"); },
     .prepare = [](ui::Form& f) { pickProduct(f, "RQ1"); },
     .start = [](ui::Form& f) { QTest::mouseClick(as<stock::TFormStockRun>(f).resetOneButton, Qt::LeftButton); },
     .doneText = "資料重置完成..!"},
    legacyRun({"legacy import of purchases", shell::LegacyStep::Purchases, "PURCHASE_MASTER", "PURCHASE_DETAIL",
               "SUPP_CORP", "0"}),
    legacyRun({"legacy import of purchase returns", shell::LegacyStep::PurchaseReturns, "PURCHASEBK_MASTER",
               "PURCHASEBK_DETAIL", "SUPP_CORP", "1"}),
    legacyRun(
        {"legacy import of sales", shell::LegacyStep::Sales, "CUSTSALE_MASTER", "CUSTSALE_DETAIL", "CUST_CORP", "2"}),
    legacyRun({"legacy import of sales returns", shell::LegacyStep::SalesReturns, "CUSTSALEBK_MASTER",
               "CUSTSALEBK_DETAIL", "CUST_CORP", "3"}),
    legacyRun({"legacy import of split settings", shell::LegacyStep::SplitSettings}),
};

// The fixture for kRuns. It compares the results of queries, where StatementSweep compares whole
// tables, and opens its windows itself, because the import has no menu row and needs the legacy
// source handed to it.
class RunSweep : public FinanceForms, public ::testing::WithParamInterface<RunKind> {
  protected:
    static void SetUpTestSuite()
    {
        // Called first, as it prepares the session the lines below use.
        FinanceForms::SetUpTestSuite();
        // The runs' clerk may see costs: the opening quantities take a typed opening cost.
        core::iLoginSeek_cost = 1;
        // Beside the runs' own windows, 48, 49, 50 and 82, stand the purchase, the purchase
        // return, the sale and the sales return, the four kinds of bill the import brings in.
        for (int item : {31, 33, 36, 37, 48, 49, 50, 82})
            session->grantAll(QStringLiteral("CLERK"), item);
        session->exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王出納', 'Y')");
        // The supplier named by the imported purchases and their returns.
        session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('LS1', '永豐紙業')");
        const QString store = stockFirst();
        // RQ1 and RQ2 with stock and a ledger, RQ4 with stock only; RQ3 new, with neither its costs
        // row nor a store row.
        for (const char* p : {"RQ1", "RQ2", "RQ3", "RQ4"})
            session->exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, STK_QTY_YN, UNIT_ID, MONEY_ID) "
                                         "VALUES (?, ?, 'Y', '個', 'NTD')"),
                          {QString::fromLatin1(p), QStringLiteral("紙") + QLatin1String(p)});
        // RQ3 is left out on purpose: the opening quantities then have a product whose rows must
        // be inserted.
        for (const char* p : {"RQ1", "RQ2", "RQ4"}) {
            session->exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, FIRST_COST, STD_COST, AVG_COST, LAST_COST, "
                                         "BEFORE_QTY, NOW_QTY) VALUES (?, 4, 4, 4, 4, 10, 10)"),
                          {QString::fromLatin1(p)});
            session->exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES (?, ?, "
                                         "10, 10)"),
                          {QString::fromLatin1(p), store});
        }
        // RQ1: ten bought at 6, four sold; RQ2: three bought at 8.
        session->exec(QStringLiteral(
            "INSERT INTO PROD_CHGDATA (FLAG_ID, FLAG, MASTERBILLID, BILL_DATE, PROD_ID, IN_QTY, IN_AMT, OUT_QTY, "
            "KEYINTIME) VALUES ('AC', '進貨單', 'RQAC1', '2026/01/05', 'RQ1', 10, 60, 0, '2026010500000001')"));
        session->exec(QStringLiteral(
            "INSERT INTO PROD_CHGDATA (FLAG_ID, FLAG, MASTERBILLID, BILL_DATE, PROD_ID, IN_QTY, IN_AMT, OUT_QTY, "
            "KEYINTIME) VALUES ('BC', '銷貨單', 'RQBC1', '2026/01/06', 'RQ1', 0, 0, 4, '2026010600000001')"));
        session->exec(QStringLiteral(
            "INSERT INTO PROD_CHGDATA (FLAG_ID, FLAG, MASTERBILLID, BILL_DATE, PROD_ID, IN_QTY, IN_AMT, OUT_QTY, "
            "KEYINTIME) VALUES ('AC', '進貨單', 'RQAC2', '2026/01/05', 'RQ2', 3, 24, 0, '2026010500000002')"));
        // Brings the ledger and the costs into their chain before any run is measured, so the
        // figures that the resets spoil were right to begin with.
        document::recalculateCosts(conn());
        // The reset of the settings run only updates these two rows; were they missing, it would
        // do nothing and say nothing.
        ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PARAM_DEFINE WHERE PARAM_ID IN ('corp_tel', "
                                       "'prod_managment')")),
                  2);
    }

    /// Every row the queries give, as text, in a fixed order.
    static QString snapshot(const QStringList& queries)
    {
        // Works like the snapshot of StatementSweep but takes whole queries, so a run can leave
        // out values that may rightly differ between attempts, such as the number given to an
        // imported bill.
        QStringList out;
        for (const QString& sql : queries) {
            db::Query q(conn(), sql);
            q.open();
            QStringList rows;
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.columnCount(); ++i)
                    values << (q.isNull(i) ? QStringLiteral("<null>") : q.asString(i));
                rows << values.join(QLatin1Char('|'));
            }
            // The queries name no order, so the rows are sorted as text to make two snapshots
            // comparable.
            rows.sort();
            out << rows.join(QLatin1Char('\n'));
        }
        return out.join(QLatin1String("\n--\n"));
    }

    ui::Form& openRun(const RunKind& r)
    {
        ui::Form* form = nullptr;
        // The import is built directly, on the test's connection and with LegacyRows in place of a
        // legacy database. The other windows are created by class name, "T" before the name their
        // menu row gives.
        if (r.item == 0) {
            form = new shell::TFormZentroSQLToTallyvo(nullptr, &conn(), std::make_unique<LegacyRows>());
            form->setCaption(QStringLiteral("FormZentroSQLToTallyvo"));
        } else {
            db::Query q(conn(), "SELECT ITEM_NAME, WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = ?");
            q.bind(0, r.item);
            q.open();
            EXPECT_TRUE(q.next()) << r.item;
            form = ui::createFormByClassName("T" + q.asString(1));
            // The caption is the one place where the menu row's number is handed to the window.
            form->setCaption(QStringLiteral("app=%1<%2>").arg(r.item).arg(q.asString(0)));
        }
        // Takes ownership at once, so the window is deleted in TearDown even if a later step
        // fails.
        runForms.emplace_back(form);
        form->setKind(ui::FormKind::TopLevel);
        form->show();
        form->resize(1366, 768);
        // QApplication::focusWidget() needs an active window, and the helpers send their keys to
        // the widget it returns.
        QApplication::setActiveWindow(form);
        QCoreApplication::processEvents();
        return *form;
    }

    void TearDown() override
    {
        // The windows go first, while the connection they work on is still there.
        runForms.clear();
        FinanceForms::TearDown();
    }

    /// What the window told: its boxes, and the import's log.
    static QString saidBy(const RunKind& r, ui::Form& f, const Told& told)
    {
        // Joins everything the run said into one text, so the sweep can look for `doneText`
        // without knowing whether a box or the log carries it.
        return told.texts.join(QLatin1String(" | ")) +
               (r.item == 0 ? QStringLiteral(" | log: ") + importLog(f) : QString());
    }

    // The same limit as in the other sweep, for the same reason.
    static constexpr int kMostStatements = 400;
    // Owns the windows opened by openRun until TearDown.
    std::vector<std::unique_ptr<ui::Form>> runForms;
};

// Each statement of the run fails once. A failure leaves nothing written and the window holding
// what was typed, or the run finished and says so; pressing the button again then gives what a
// run without the failure gives. The import keeps the rows before the failure, each whole, and its
// log counts them.
TEST_P(RunSweep, EveryStatementOfTheRunFailsInTurnAndTheScreenTellsTheTruth)
{
    const RunKind& r = GetParam();
    // One window serves all attempts, so what a failed attempt leaves in it meets the next one, as
    // it would for a clerk.
    ui::Form& f = openRun(r);
    QString expected;
    {
        Told told;
        r.reset();
        r.prepare(f);
        r.start(f);
        const QString said = saidBy(r, f, told);
        // If even the undisturbed run does not finish, there is no result to compare with and the
        // sweep ends here.
        ASSERT_TRUE(said.contains(QString::fromUtf8(r.doneText))) << said.toStdString();
        // The tables after a run with no failure: the measure for each attempt below.
        expected = snapshot(r.written);
    }
    bool through = false;
    for (int n = 1; n <= kMostStatements && !through; ++n) {
        {
            Told quiet;
            // Back to the same start for each n. The database comes first, since `prepare` may
            // load from it.
            r.reset();
            r.prepare(f);
        }
        const QString before = snapshot(r.written);
        // Were the two equal, a run that did nothing would pass each check below.
        ASSERT_NE(before, expected) << "the run has something to do";
        Told told;
        bool fired = false;
        QString failed;
        {
            // Only the button's own work is under the fault; the resets, the typing and the checks
            // are outside it.
            db::StatementFault fault(conn(), n);
            r.start(f);
            fired = fault.fired();
            failed = fault.failedStatement().left(120);
        }
        QCoreApplication::processEvents();
        const QString said = saidBy(r, f, told);
        const QString trace = QStringLiteral("n = %1 (%2): %3").arg(n).arg(failed, said);
        // Taken from what was said, not from the tables, so that the two can be held against each
        // other.
        const bool finished = said.contains(QString::fromUtf8(r.doneText));
        const QString after = snapshot(r.written);
        if (!fired) {
            // n is past the last statement: the run must give just what the undisturbed one gave,
            // and say so.
            EXPECT_EQ(after, expected) << trace.toStdString();
            EXPECT_TRUE(finished) << trace.toStdString();
            through = true;
        } else if (after == expected && before != expected && finished) {
            // Done despite the failure: said so, and what failed named as the screen's, not the run's.
            // The import's record is its log: a list its document form could not fill is told
            // beside a log that says every step was written.
            if (!r.toldWhatStayed) {
                // A message that the action was not completed is accepted beside a finished run
                // only if it also says that the data were saved.
                EXPECT_TRUE(!said.contains(QStringLiteral("動作未完成")) || said.contains(QStringLiteral("資料已存檔")))
                    << trace.toStdString();
            }
        } else {
            // Not finished, so neither box nor log may say it was, and a box must have told the
            // clerk of the failure.
            EXPECT_FALSE(finished) << trace.toStdString();
            EXPECT_FALSE(told.texts.isEmpty()) << "a failure is told: " << trace.toStdString();
            // The import may keep rows it wrote before the failure, provided they are whole and
            // counted in its log; for other runs the tables must be as they were.
            if (r.toldWhatStayed)
                EXPECT_EQ(r.toldWhatStayed(f), QString()) << trace.toStdString();
            else
                EXPECT_EQ(after, before) << "nothing written in part: " << trace.toStdString();
            // Checked before the button is pressed again, as the second press depends on the typed
            // values still being there.
            if (r.holds) {
                EXPECT_EQ(r.holds(f), QString()) << trace.toStdString();
            }
            // The button pressed again after the failure.
            Told again;
            // No reset and no typing in between: the window as the failure left it, and for the
            // import the rows already stored, must be enough to reach the full result. The fault
            // has ended, so nothing fails this time.
            r.start(f);
            EXPECT_EQ(snapshot(r.written), expected) << "run again after " << trace.toStdString();
        }
        if (HasFailure())
            return;
    }
    EXPECT_TRUE(through) << "no run went through within " << kMostStatements << " statements";
}

// A row of the import fails and so does the rollback to its savepoint: the row may be in part, so
// its whole batch goes, the log counts only what is stored, and pressing again imports it all.
TEST_F(RunSweep, ARowWhoseSavepointCannotBeRolledBackTakesItsBatchWithIt)
{
    // Takes the first import in kRuns, recognised by item 0. Each import begins with the products,
    // and the failure is placed there, so it does not matter which bill follows.
    const RunKind& r = *std::find_if(std::begin(kRuns), std::end(kRuns), [](const RunKind& k) { return k.item == 0; });
    ui::Form& f = openRun(r);
    QString expected;
    {
        // First an undisturbed run for the result to compare with, then the database and the
        // window are set back for the run that fails.
        Told quiet;
        r.reset();
        r.prepare(f);
        r.start(f);
        expected = snapshot(r.written);
        r.reset();
        r.prepare(f);
    }
    // The second product's first write fails, then the rollback to its savepoint.
    int released = 0;
    bool insertFailed = false, rollbackFailed = false;
    // A released savepoint marks a row that went through. With one released, the next INSERT
    // belongs to the second product and is made to fail; the first rollback to a savepoint after
    // that fails too. Each flag lets its failure happen once, so the import can go on cleaning up
    // undisturbed.
    conn().setBeforeStatement([&](const QString& sql) {
        const QString s = sql.trimmed();
        if (s.startsWith(QLatin1String("RELEASE SAVEPOINT")))
            ++released;
        else if (released == 1 && !insertFailed && s.startsWith(QLatin1String("INSERT"))) {
            insertFailed = true;
            throw db::StatementFault::error();
        } else if (insertFailed && !rollbackFailed && s.startsWith(QLatin1String("ROLLBACK TO SAVEPOINT"))) {
            rollbackFailed = true;
            throw db::StatementFault::error();
        }
    });
    Told told;
    r.start(f);
    // Removed before the checks run their own statements; the hook also refers to variables of
    // this test.
    conn().setBeforeStatement({});
    // If either failure did not take place, the checks below would be about another case.
    ASSERT_TRUE(insertFailed && rollbackFailed);
    const QString said = saidBy(r, f, told);
    // With a batch lost, the import may not say that it finished.
    EXPECT_FALSE(said.contains(QString::fromUtf8(r.doneText))) << said.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PRODUCT WHERE PROD_ID STARTING WITH 'LP'")), 0)
        << "the product stored before the failure went with its batch";
    // Here the log must count 0 products, the number stored, although the first had already gone
    // through before its batch was undone.
    EXPECT_EQ(r.toldWhatStayed(f), QString()) << said.toStdString();
    Told again;
    // Pressed again with nothing reset: the products taken back are imported anew and the result
    // is the full one.
    r.start(f);
    EXPECT_EQ(snapshot(r.written), expected);
}

// The sweeps cover every registered form that stores anything, this one and any added later: each
// is the form of a kind or a run swept above, or one of the windows that store nothing (the report
// windows, named by their report's number, among them).
TEST_F(RunSweep, EveryRegisteredFormThatStoresIsSwept)
{
    // A form belongs here only if it writes nothing to the database; being listed frees it from
    // the sweeps.
    const QStringList storesNothing{QStringLiteral("TFormAbout"), QStringLiteral("TFormFlow"),
                                    QStringLiteral("TFormProductQtyView"), QStringLiteral("TFormReportCenter")};
    // The import window is named by hand, because its runs have item 0 and no menu row to look the
    // class up from.
    QStringList swept{QStringLiteral("TFormZentroSQLToTallyvo")};
    QList<int> items;
    for (const Kind& k : kKinds)
        items << k.item;
    for (const RunKind& r : kRuns)
        items << r.item;
    // Several entries share a menu row, as the two customer kinds do; the repeated names do no
    // harm, since the list is only searched.
    for (int item : items)
        if (item != 0)
            swept << QStringLiteral("T") +
                         value(QStringLiteral("SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = ?"), {item})
                             .toString()
                             .trimmed();
    // Matches "TForm" followed by digits alone, so TForm12 counts as a report window and
    // TFormAbout does not.
    static const QRegularExpression reportWindow(QStringLiteral("^TForm[0-9]+$"));
    QStringList missed;
    // Goes through the registry and not through the lists above, so a form registered later fails
    // here by name until it gets an entry in kKinds or kRuns, or is found to store nothing.
    for (const QString& name : ui::registeredForms())
        if (!swept.contains(name) && !storesNothing.contains(name) && !reportWindow.match(name).hasMatch())
            missed << name;
    EXPECT_EQ(missed, QStringList()) << missed.join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryRun, RunSweep, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<RunKind>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             // The same rule as for the forms: spaces become underscores, and the
                             // names of kRuns must differ from one another.
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

} // namespace

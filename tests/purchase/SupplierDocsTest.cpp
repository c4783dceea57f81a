// The supplier-side documents on a real database: inquiries, purchase orders, return preparations,
// borrowings and their return; their numbering, save and delete, their prices, and what they take
// from each other.
#include "PurchaseFixture.h"

#include "core/FrmSearchStoryProd.h"
#include "platform/Errors.h"
#include "platform/data/MasterDetail.h"
#include "platform/os/IniFile.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/DataControls.h"
#include "purchase/FrmInQuiry.h"
#include "purchase/FrmPurchaseOrder.h"
#include "purchase/FrmSuppBrow.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/DocumentDrivers.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QToolButton>

namespace purchasetest {

using testsupport::DialogScript;

// Runs the five supplier-side document forms against a real database, through the same buttons and
// datasets a clerk uses, and checks the stored rows with SQL. One table row describes each form,
// so a test can loop the same steps over all five and let the fields carry the differences; others
// pick a form by its position there, so the order of the rows matters. Dialogs are answered by a
// script that must be told of each before the click that raises it. Later tests follow documents
// into one another: an inquiry prices an order, an order becomes a receipt, a borrowing becomes
// its return.
struct Kind {
    // The ITEM_NO of the form's SYS_MENU row; the caption repeats it after "app=".
    int item;
    const char* className;
    const char* caption;
    // The FLAG text expected on the master and on every detail line.
    const char* flag;
    // The two letters that open a saved document's number. The same letters serve as SOURCE_TYPE
    // when another document is made from it.
    const char* code;
    // The common start of the two table names: INQUIRY gives INQUIRY_MASTER and INQUIRY_DETAIL.
    const char* stem;
    // Whether the master has a CLOSED_YN that starts as N; the column is not asked for otherwise.
    bool closedFlag;
    bool redApproval;
};

// clang-format off
const Kind kKinds[] = {
    {30, "TFormInQuiry", "app=30<詢價單據維護>", "詢價單", "AA", "INQUIRY", false, false},
    {32, "TFormPurchaseOrder", "app=32<採購單據維護>", "採購單", "AB", "PURCHASEORDER", true, true},
    {35, "TFormPurchasebkReady", "app=35<進退準備單維護>", "進退準備單", "AD", "PURCHASEBKREADY", true, false},
    {38, "TFormSuppBrow", "app=38<借入單據維護>", "借入單", "AL", "SUPPBROW", false, false},
    {39, "TFormSuppBrowbk", "app=39<借入還出維護>", "借入還出單", "AM", "SUPPBROWBK", false, false},
};
// clang-format on

class SupplierDocs : public PurchaseTest {
  protected:
    // Opens the form without starting a document, for tests that press New themselves and look at
    // the blank state.
    document::TFormDocument& openKind(const Kind& k) { return open<document::TFormDocument>(k.className, k.caption); }
    // Starts a document and gives it a supplier at once, since a line is refused while the
    // supplier is empty.
    document::TFormDocument& newDocument(const char* className, const char* caption, const QString& supplier = "S01")
    {
        auto& f = open<document::TFormDocument>(className, caption);
        f.newButton->click();
        f.CDS_DataMaster->fieldByName("SUPP_CORP_ID")->setAsString(supplier);
        return f;
    }
    // Counts the rows under a document number: 1 for a saved master, the number of lines for a
    // detail table, 0 once deleted. The table name goes into the SQL text because it cannot be
    // bound.
    int stored(const QString& table, const QString& number)
    {
        return conn()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MASTERBILLID = ?").arg(table), {number})
            .toInt();
    }
};

TEST_F(SupplierDocs, EachFormKeepsItsDocumentsWholeOnItsOwnTables)
{
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.className);
        DialogScript script;
        const QString form = scalar("SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = ?", {k.item}).toString();
        EXPECT_EQ("T" + form, QString::fromLatin1(k.className)) << "the menu item opens the form";
        document::TFormDocument& f = openKind(k);
        data::ClientDataSet* m = f.CDS_DataMaster;
        f.newButton->click();
        EXPECT_EQ(text(m, "FLAG"), QString::fromUtf8(k.flag));
        // Until the save the number is only a placeholder, so tests read MASTERBILLID again
        // afterwards.
        EXPECT_EQ(text(m, "MASTERBILLID"), today() + "-XXXX");
        if (k.closedFlag) {
            EXPECT_EQ(text(m, "CLOSED_YN"), "N");
        }

        // A line needs a supplier first.
        script.expectMessage(QStringLiteral("廠商代號不可空白..!"));
        // The append shows its message, which the script answers, and then throws, so no line is
        // opened. The lines below can be entered only after the supplier is set.
        EXPECT_THROW(f.CDS_DataSub->append(), platform::SilentAbort);
        m->fieldByName("SUPP_CORP_ID")->setAsString("S01");
        f.enterLine("P1", 2);
        f.enterLine("P2", 1);
        f.saveButton->click();
        const QString number = text(m, "MASTERBILLID");
        EXPECT_EQ(number, QString::fromLatin1(k.code) + today() + "0001");
        const QString master = QString::fromLatin1(k.stem) + "_MASTER";
        const QString detail = QString::fromLatin1(k.stem) + "_DETAIL";
        EXPECT_EQ(stored(master, number), 1);
        EXPECT_EQ(stored(detail, number), 2);
        // S01 buys at the last cost with tax included: 2 x 60 + 150; nothing is stored as null.
        EXPECT_EQ(conn().scalar("SELECT TOTAL_MONEY FROM " + master + " WHERE MASTERBILLID = ?", {number}).toDouble(),
                  270);
        // Counts the lines that break a rule, so 0 is the good answer. It means something only
        // because two lines were found above. The free quantity and PH_NO were never typed, yet
        // must not be stored as null.
        EXPECT_EQ(conn()
                      .scalar("SELECT COUNT(*) FROM " + detail +
                                  " WHERE MASTERBILLID = ? AND (FLAG <> ? OR SUPP_CORP_ID <> 'S01' OR "
                                  "V_GIVE_QTY IS NULL OR PH_NO IS NULL)",
                              {number, QString::fromUtf8(k.flag)})
                      .toInt(),
                  0);
        if (k.closedFlag) {
            EXPECT_EQ(conn().scalar("SELECT CLOSED_YN FROM " + master + " WHERE MASTERBILLID = ?", {number}), "N");
        }
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA").toInt(), 0) << "no stock moves";

        // Approved, it can be neither edited nor deleted; only the purchase order shows it in red.
        f.SBtnAgree->click();
        EXPECT_EQ(f.Edit_Agree->styleSheet().contains("#ff0000"), k.redApproval);
        script.expectMessage(QStringLiteral("◤") + number + QStringLiteral("單號已覆核◢..!"));
        f.editButton->click();
        // A second click takes the approval back, so that the delete below can go through.
        f.SBtnAgree->click();
        script.expectMessage(QStringLiteral("確定刪除該筆資料"), ui::Yes);
        f.deleteButton->click();
        // Counts cannot be negative, so a sum of 0 proves that master and lines are both gone.
        EXPECT_EQ(stored(master, number) + stored(detail, number), 0);
        EXPECT_EQ(script.pending(), 0);
    }
}

TEST_F(SupplierDocs, UnknownAndEmptyCodesBringNoLine)
{
    exec("UPDATE PRODUCT SET DEL_FLAG_YN = 'N'");
    // Only P2 gets a second code, which sets it apart from P1 when the history is picked by second
    // code below.
    exec("UPDATE PRODUCT SET PROD_ID2 = 'SECOND-P2' WHERE PROD_ID = 'P2'");
    // Two earlier purchase lines from S01, one for each product, are the history the dialog
    // offers.
    exec("INSERT INTO PURCHASE_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, PROD_ID, SUPP_CORP_ID, BILL_DATE) "
         "VALUES ('AC1', '1', 'P1', 'P1', 'S01', '2026/01/01')");
    exec("INSERT INTO PURCHASE_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, PROD_ID, SUPP_CORP_ID, BILL_DATE) "
         "VALUES ('AC1', '2', 'P2', 'P2', 'S01', '2026/01/01')");
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.className);
        DialogScript script;
        document::TFormDocument& f = newDocument(k.className, k.caption);
        script.expectMessage(QStringLiteral("商品條碼或編號[NOPE]錯誤...!"));
        // The refused code gives false and, as the next check shows, leaves no half-made line to
        // cancel.
        EXPECT_FALSE(f.takeLine("NOPE", 1));
        EXPECT_EQ(f.CDS_DataSub->recordCount(), 0);

        // Picking what S01 bought by second code: P1 has none and is not matched to anything.
        script.expectDialog("TFormSearchStoryProd", testsupport::pickEveryHistoryRow);
        // With both history rows picked in second code mode, P1 drops out and P2 alone becomes a
        // line.
        f.codeModeBox->setCurrentIndex(1);
        testsupport::chooseItem(f.PopupMenuProd, QStringLiteral("歷史商品"));
        // An assertion that stops the test, because the next check reads the current row and needs
        // one.
        ASSERT_EQ(f.CDS_DataSub->recordCount(), 1);
        EXPECT_EQ(text(f.CDS_DataSub, "PROD_ID"), "P2");
        script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
        // Cancelling a document being edited asks first. The Yes queued above lets it be dropped,
        // so nothing of this round is saved.
        f.cancelButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
}

TEST_F(SupplierDocs, OrdersTakeInquiriesAndPromotionsInquiriesAndLoansTheLookUpOnly)
{
    // S01 buys at the last cost (60 a piece, 720 the pack of 12); an inquiry and a promotion stand.
    exec("INSERT INTO INQUIRY_DETAIL (MASTERBILLID, KEYINTIME, PROD_ID, SUPP_CORP_ID, INI_DATE, END_DATE, B_PRICE, "
         "U_DIS, PACK_QTY) VALUES ('AA0', '1', 'P2', 'S01', '2000/01/01', '2099/12/31', 140, 95, 1)");
    // The promotion runs from 2000 to 2099, so the expected prices do not hang on the day the test
    // is run. It brings P1 down from 60 to 48 and carries no discount of its own.
    exec("INSERT INTO PSALE_DETAIL (MASTERBILLID, KEYINTIME, PROD_ID, TEMPPRODID, INI_DATE, PINI_DATE, PEND_DATE, "
         "VNEW_COST, U_DIS, PACK_QTY) VALUES ('PS1', '1', 'P1', 'P1', '2000/01/01', '2000/01/01', '2099/12/31', 48, "
         "NULL, 1)");
    struct Case {
        const Kind& kind;
        double p1, p2, p2Dis; // B_PRICE of P1 and P2, U_DIS of P2
        bool margin;          // PRFS against the suggested price
    };
    // clang-format off
    const Case cases[] = {
        {kKinds[0], 60, 150, 100, true},  // an inquiry is priced by the look-up and keeps its discount
        {kKinds[1], 48, 140, 95, true},   // the promotion, then the inquiry
        {kKinds[2], 48, 140, 95, true},
        {kKinds[3], 60, 150, 100, false}, // loans: the look-up alone, no margin
        {kKinds[4], 60, 150, 100, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.className);
        DialogScript script;
        document::TFormDocument& f = newDocument(c.kind.className, c.kind.caption);
        data::ClientDataSet* l = f.CDS_DataSub;
        f.enterLine("P1", 1);
        EXPECT_EQ(num(l, "B_PRICE"), c.p1);
        // Read before the next line is entered, because the dataset then stands on the new row.
        const double single = num(l, "PRFS");
        // The margin is 100 - 60 = 40 on an inquiry and 100 - 48 = 52 where the promotion applies.
        // Loans keep 0.
        EXPECT_EQ(single, c.margin ? (100 - c.p1) : 0);
        f.enterLine("P2", 1);
        EXPECT_EQ(num(l, "B_PRICE"), c.p2);
        EXPECT_EQ(num(l, "U_DIS"), c.p2Dis);
        // A pack counts its 12 units, and its margin compares one of them (720 / 12, the pack
        // finds no promotion of its own) with the suggested price.
        f.enterLine("PK-P1-12", 2);
        EXPECT_EQ(num(l, "QTY"), 24);
        // One unit of the pack costs 720 / 12 = 60, so the margin is 100 - 60 = 40. It stays 40
        // even on the forms where a single P1 is priced at 48.
        EXPECT_EQ(num(l, "PRFS"), c.margin ? 40 : 0);
        script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
        f.cancelButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
}

TEST_F(SupplierDocs, AnInquiryPricesPurchaseLinesWithinItsWindow)
{
    DialogScript script;
    const Kind& inquiryKind = kKinds[0];
    document::TFormDocument& inq = newDocument(inquiryKind.className, inquiryKind.caption);
    data::ClientDataSet* m = inq.CDS_DataMaster;
    // A new inquiry starts with a window of one day, today.
    EXPECT_EQ(text(m, "INI_DATE"), todayText());
    EXPECT_EQ(text(m, "END_DATE"), todayText());
    // An end before the start is taken as typed; a later start carries the end along.
    m->fieldByName("END_DATE")->setAsString("2026/01/20");
    EXPECT_EQ(text(m, "END_DATE"), "2026/01/20");
    m->fieldByName("INI_DATE")->setAsString("2026/03/01");
    EXPECT_EQ(text(m, "END_DATE"), "2026/03/01");
    // Moving the start back to February leaves the end in March: the end moves only when the start
    // would pass it.
    m->fieldByName("INI_DATE")->setAsString("2026/02/01");
    EXPECT_EQ(text(m, "END_DATE"), "2026/03/01");
    inq.enterLine("P2", 1);
    // enterLine has already posted the line, so it is opened again to type 130 over the price
    // looked up.
    inq.CDS_DataSub->edit();
    inq.CDS_DataSub->fieldByName("B_PRICE")->setAsFloat(130);
    inq.CDS_DataSub->post();
    inq.saveButton->click();
    const QString number = text(m, "MASTERBILLID");
    // The window is typed on the master, and the save copies it to the detail row along with the
    // supplier.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INQUIRY_DETAIL WHERE MASTERBILLID = ? AND INI_DATE = '2026/02/01' AND "
                     "END_DATE = '2026/03/01' AND SUPP_CORP_ID = 'S01' AND PROD_ID = 'P2'",
                     {number})
                  .toInt(),
              1)
        << "every line carries the window";

    struct Case {
        // The order's BILL_DATE. The window is held against this date and not against today, so
        // fixed dates can be used.
        const char* date;
        const char* supplier;
        // Below zero means no exact price is expected, only that it is not the inquiry's 130.
        double price;
    };
    // clang-format off
    const Case cases[] = {
        {"2026/02/01", "S01", 130}, // both ends count
        {"2026/03/01", "S01", 130},
        {"2026/01/31", "S01", 150}, // before the window: the look-up's price
        {"2026/03/02", "S01", 150},
        {"2026/02/15", "S02", -1},  // another supplier: not the inquiry's price
    };
    // clang-format on
    document::TFormDocument& po = open<document::TFormDocument>("TFormPurchaseOrder", "app=32<採購單據維護>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        po.newButton->click();
        // Date and supplier come before the line, because the price is settled when the line is
        // entered.
        po.CDS_DataMaster->fieldByName("BILL_DATE")->setAsString(c.date);
        po.CDS_DataMaster->fieldByName("SUPP_CORP_ID")->setAsString(c.supplier);
        po.enterLine("P2", 1);
        if (c.price < 0)
            EXPECT_NE(num(po.CDS_DataSub, "B_PRICE"), 130);
        else
            EXPECT_EQ(num(po.CDS_DataSub, "B_PRICE"), c.price);
        // Each order is dropped, so the one form serves every case and none is saved.
        script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
        po.cancelButton->click();
    }

    // An inquiry whose end lies before its start never prices a line.
    inq.editButton->click();
    // The start is still 2026/02/01, so this end leaves a window that no date can fall into. The
    // order below is dated 2026/02/01, which gave 130 before, and now gets the look-up's 150.
    m->fieldByName("END_DATE")->setAsString("2026/01/15");
    inq.saveButton->click();
    EXPECT_EQ(scalar("SELECT END_DATE FROM INQUIRY_MASTER WHERE MASTERBILLID = ?", {number}), "2026/01/15");
    po.newButton->click();
    po.CDS_DataMaster->fieldByName("BILL_DATE")->setAsString("2026/02/01");
    po.CDS_DataMaster->fieldByName("SUPP_CORP_ID")->setAsString("S01");
    po.enterLine("P2", 1);
    EXPECT_EQ(num(po.CDS_DataSub, "B_PRICE"), 150);
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
    po.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SupplierDocs, DocumentsTakeTheirSourcesAcrossTheSupplierSide)
{
    DialogScript script;
    // Looked at before the project is added, since the first project is what brings the row up.
    EXPECT_FALSE(open<document::TFormDocument>("TFormPurchaseOrder", "app=32<採購單據維護>").DBEditProject->isVisible())
        << "no project row before the firm keeps projects";
    exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME) VALUES ('J1', '新廠房')");
    // An order for project J1; the receipt made from it takes its supplier and its project.
    document::TFormDocument& po = newDocument("TFormPurchaseOrder", "app=32<採購單據維護>");
    EXPECT_TRUE(po.DBEditProject->isVisible());
    po.CDS_DataMaster->fieldByName("PROJ_ID")->setAsString("J1");
    po.enterLine("P1", 4);
    po.saveButton->click();
    const QString order = text(po.CDS_DataMaster, "MASTERBILLID");
    purchase::TFormPurchase& receipt = open();
    receipt.newButton->click();
    // AB is the code that opens an order's number. Type and number must both be set before the
    // import button is pressed.
    receipt.CDS_DataMaster->fieldByName("SOURCE_TYPE")->setAsString("AB");
    receipt.CDS_DataMaster->fieldByName("SOURCE_ID")->setAsString(order);
    receipt.importSourceButton->click();
    EXPECT_EQ(text(receipt.CDS_DataMaster, "SUPP_CORP_ID"), "S01");
    EXPECT_EQ(text(receipt.CDS_DataMaster, "PROJ_ID"), "J1");
    EXPECT_EQ(num(receipt.CDS_DataSub, "V_QTY"), 4);
    // The receipt has to be saved before the order's history page is opened, or there would be no
    // delivery to show.
    receipt.saveButton->click();

    // The order's history page shows what the supplier delivered of the line's product.
    po.SBtnStory->click();
    ASSERT_EQ(po.CDS_Story->recordCount(), 1);
    EXPECT_EQ(text(po.CDS_Story, "MASTERBILLID"), text(receipt.CDS_DataMaster, "MASTERBILLID"));

    // Borrowed goods go back by a return made from the borrowing: the supplier only, every line,
    // the outstanding amount counting toward 0 from below.
    document::TFormDocument& borrow = newDocument("TFormSuppBrow", "app=38<借入單據維護>");
    borrow.CDS_DataMaster->fieldByName("PROJ_ID")->setAsString("J1");
    borrow.enterLine("P2", 2);
    borrow.enterLine("P3", 1);
    borrow.saveButton->click();
    const QString borrowed = text(borrow.CDS_DataMaster, "MASTERBILLID");
    // Two P2 at 150 make 300, and the P3 adds the other 4.
    EXPECT_EQ(scalar("SELECT SURPLUS FROM SUPPBROW_MASTER WHERE MASTERBILLID = ?", {borrowed}).toDouble(), 304);
    auto& back = open<document::TFormDocument>("TFormSuppBrowbk", "app=39<借入還出維護>");
    back.newButton->click();
    data::ClientDataSet* r = back.CDS_DataMaster;
    r->fieldByName("SOURCE_TYPE")->setAsString("AL");
    // The list follows the source type set just above and offers the one borrowing still
    // outstanding.
    EXPECT_EQ(back.SourceNumbers(), QStringList{borrowed});
    r->fieldByName("SOURCE_ID")->setAsString(borrowed);
    back.importSourceButton->click();
    EXPECT_EQ(text(r, "SUPP_CORP_ID"), "S01");
    EXPECT_EQ(text(r, "PROJ_ID"), "") << "a loan takes no project";
    EXPECT_EQ(back.CDS_DataSub->recordCount(), 2);
    back.saveButton->click();
    const QString returned = text(r, "MASTERBILLID");
    EXPECT_EQ(scalar("SELECT TOTAL_MONEY FROM SUPPBROWBK_MASTER WHERE MASTERBILLID = ?", {returned}).toDouble(), 304);
    // The return mirrors the borrowing: 304 was owed there, so it stands at -304 here.
    EXPECT_EQ(scalar("SELECT SURPLUS FROM SUPPBROWBK_MASTER WHERE MASTERBILLID = ?", {returned}).toDouble(), -304);
    EXPECT_EQ(scalar("SELECT SUM(QTY) FROM SUPPBROWBK_DETAIL WHERE MASTERBILLID = ?", {returned}).toDouble(), 3);
    back.newButton->click();
    // A new document starts without a source type, so it is set again before the list is asked
    // for. Both lines went back in full, which takes the borrowing off it.
    r->fieldByName("SOURCE_TYPE")->setAsString("AL");
    EXPECT_TRUE(back.SourceNumbers().isEmpty()) << "a borrowing given back is no longer offered";
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
    back.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SupplierDocs, TheReturnPreparationMergesScansInTheLinesOwnUnit)
{
    DialogScript script;
    document::TFormDocument& f = newDocument("TFormPurchasebkReady", "app=35<進退準備單維護>");
    f.enterLine("PK-P1-12", 1);
    // The tool writes what was scanned and ends: a code twice, and a code already on a line.
    testsupport::writeScans(dir + "/scans.xml", {{"P2", 1.0}, {"PK-P1-12", 2.0}, {"P2", 2.0}});
    // A small shell script plays the scanning tool: it copies the prepared scans to the file the
    // form reads. Its paths are relative, so it must be run in the session's folder.
    session->folder().write("brackwell", "#!/bin/sh\ncp scans.xml temppdt.dat\n");
    // The file is written as plain text and needs the execute right before the form can start it.
    QFile::setPermissions(dir + "/brackwell", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f.SBtnPDT->click();
    QStringList lines;
    data::forEachRow(*f.CDS_DataSub, [&] {
        lines << text(f.CDS_DataSub, "TEMPPRODID") + "×" + QString::number(num(f.CDS_DataSub, "QTY"));
    });
    // Scans add to a line in that line's own unit: 1 pack and 2 scanned make 3, and 3 x 12 = 36
    // pieces. P2, scanned as 1 and 2, becomes one line of 3 after it.
    EXPECT_EQ(lines, QStringList({"PK-P1-12×36", "P2×3"}));
    // The default of -1 makes a key that was never written fail the check.
    EXPECT_EQ(os::IniFile(dir + "/Brackwell.ini").readInt("PDTData", "CLASS", -1), 5);
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(script.pending(), 0);
}

} // namespace purchasetest

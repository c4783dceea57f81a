// The goods receipt on a real database: the supplier's defaults, the purchase price chain, line
// entry by code and pack barcode, and the save with its costs and stock.
#include "PurchaseFixture.h"
#include "core/MainWindowLink.h"
#include "core/document/DocumentRules.h"

#include "platform/Errors.h"
#include "platform/data/MasterDetail.h"
#include "platform/db/Connection.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/DataControls.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTimer>

namespace purchasetest {

using testsupport::DialogScript;

// The menu row stores the form's name without its leading T, and the class registry is asked for
// the name with it. A name that no form is registered under and a name that belongs to another
// form fail the same check, because dynamic_cast gives null for both.
TEST_F(PurchaseTest, MenuItem31OpensTheReceipt)
{
    const QString form = scalar("SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = 31").toString();
    // createFormByClassName hands back a form that the caller owns, so the unique_ptr destroys it
    // when the test ends.
    std::unique_ptr<ui::Form> f(ui::createFormByClassName(QStringLiteral("T") + form));
    ASSERT_NE(dynamic_cast<purchase::TFormPurchase*>(f.get()), nullptr) << form.toStdString();
}

// Two receipts follow one another on the same form: the first from S01, which has its own tax
// mode, price condition and buyer, the second from S02, which has none of them. The second
// therefore also shows that nothing of the first one lingers in the header.
TEST_F(PurchaseTest, SupplierFillsTheHeaderAndTheSaveSetsCostsAndStock)
{
    // Messages are queued in the script before the step that raises them. The pending count of 0
    // at the end proves that each one did appear.
    DialogScript script;
    purchase::TFormPurchase& f = open();
    f.newButton->click();
    data::ClientDataSet* m = f.CDS_DataMaster;
    // A new receipt carries a placeholder in place of its running number; the real number is given
    // at the save and is checked further down.
    EXPECT_EQ(text(m, "MASTERBILLID"), today() + "-XXXX");
    EXPECT_EQ(text(m, "FLAG"), "進貨單");
    EXPECT_EQ(text(m, "FLAG_ID"), "AC");
    EXPECT_EQ(text(m, "STOCK_ID"), "A1");
    EXPECT_EQ(text(m, "MONEY_ID"), "NTD");

    // An unknown supplier is refused and the field keeps its value.
    script.expectMessage(QStringLiteral("廠商代號錯誤..!"));
    // The refusal leaves the setter as an exception, so the caller's next statement does not run
    // as if the supplier had been accepted.
    EXPECT_THROW(m->fieldByName("SUPP_CORP_ID")->setAsString("S99"), platform::SilentAbort);
    EXPECT_EQ(text(m, "SUPP_CORP_ID"), "");
    m->fieldByName("SUPP_CORP_ID")->setAsString("S01");
    EXPECT_EQ(text(m, "SUPP_CORP_NAME"), "永豐五金");
    EXPECT_EQ(text(m, "TAX_FLAG"), "1");
    EXPECT_EQ(m->fieldByName("PRICE_NO")->asInteger(), 2);
    EXPECT_EQ(text(m, "EMPLOYEE_ID"), "B02") << "the supplier's buyer";

    // Price condition 2 is the last cost: 60 a piece, 12 x 60 a pack.
    f.enterLine("P1", 10);
    data::ClientDataSet* l = f.CDS_DataSub;
    EXPECT_EQ(num(l, "B_PRICE"), 60);
    EXPECT_EQ(num(l, "PRFS"), 40) << "(100 - 60) / 100 against the suggested price";
    // A pack barcode brings the pack's unit and its rate of 12: one pack counts as 12 pieces in
    // QTY, and its price is 12 x 60 = 720.
    f.enterLine("PK-P1-12", 1);
    EXPECT_EQ(num(l, "PACK_QTY"), 12);
    EXPECT_EQ(num(l, "QTY"), 12);
    EXPECT_EQ(text(l, "V_UNIT"), "打");
    EXPECT_EQ(num(l, "B_PRICE"), 720);
    f.saveButton->click();

    // The number is the document kind AC, the day and a four-digit counter, which starts at 0001
    // in this test's database.
    const QString number = "AC" + today() + "0001";
    EXPECT_EQ(text(m, "MASTERBILLID"), number);
    // Tax included: the total is what the lines say (600 + 720); the tax is what remains.
    EXPECT_EQ(scalar("SELECT TOTAL_MONEY FROM PURCHASE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 1320);
    // With tax included the net is worked back from the total: 1,320 / 1.05 = 1,257.14, which is
    // 1,257 at the fixture's 0 decimals. The tax is the difference, 1,320 - 1,257 = 63, so net and
    // tax add up to the total whatever the rounding did.
    EXPECT_EQ(scalar("SELECT TOTAL_NETAMT FROM PURCHASE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 1257);
    EXPECT_EQ(scalar("SELECT TOTAL_TAXAMT FROM PURCHASE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 63);
    // Nothing has been paid yet, so the open amount is the whole total.
    EXPECT_EQ(scalar("SELECT SURPLUS FROM PURCHASE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 1320);
    // The ledger gets a row for each line, even though both lines are of product P1.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toInt(), 2);
    // Both lines cost 60 / 1.05 a piece untaxed, the pack line too.
    EXPECT_NEAR(scalar("SELECT LAST_COST FROM PRODUCT2 WHERE PROD_ID = 'P1'").toDouble(), 60 / 1.05, 1e-9);
    EXPECT_NEAR(scalar("SELECT AVG_COST FROM PRODUCT2 WHERE PROD_ID = 'P1'").toDouble(), 60 / 1.05, 1e-9);
    // Stock is kept in pieces: 10 singles and one pack of 12 make 22.
    EXPECT_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P1' AND STOCK_ID = 'A1'").toDouble(), 22);

    // A supplier without tax mode, price condition or buyer: tax added, condition 1, the clerk.
    f.newButton->click();
    // The form still held the totals of the saved receipt a moment ago, so a total that is not
    // cleared would show here as 1,320 or a part of it.
    for (const char* total : {"TOTAL_NETAMT", "TOTAL_TAXAMT", "TOTAL_TOTAMT", "TOTAL_MONEY", "TOTAL_SURPLUS"})
        EXPECT_EQ(num(m, total), 0) << total << ": nothing of the receipt shown before";
    m->fieldByName("SUPP_CORP_ID")->setAsString("S02");
    // S02 is stored with an empty tax mode, a null price condition and no buyer, so each value
    // checked from here on is a default of the form and not the supplier's.
    EXPECT_EQ(text(m, "TAX_FLAG"), "0");
    EXPECT_EQ(m->fieldByName("PRICE_NO")->asInteger(), 1);
    EXPECT_EQ(text(m, "EMPLOYEE_ID"), "A01");
    EXPECT_EQ(script.pending(), 0);
}

// The unknown code is tried twice: first over a line that already has a product, then on a line of
// its own. The first must leave product and price as they were, and the second must leave no line
// behind in the saved receipt.
TEST_F(PurchaseTest, UnknownCodeIsRefusedAndTheLineKeepsItsProduct)
{
    DialogScript script;
    purchase::TFormPurchase& f = newReceipt();
    f.enterLine("P2", 1);
    data::ClientDataSet* l = f.CDS_DataSub;
    // The line was posted by enterLine, so it has to be put back into edit state before its code
    // can be changed.
    f.CDS_DataSub->edit();
    script.expectMessage(QStringLiteral("商品條碼或編號[NOPE]錯誤...!"));
    EXPECT_THROW(l->fieldByName("TEMPPRODID")->setAsString("NOPE"), platform::SilentAbort);
    EXPECT_EQ(text(l, "PROD_ID"), "P2");
    EXPECT_EQ(num(l, "B_PRICE"), 150);
    f.CDS_DataSub->cancel();

    script.expectMessage(QStringLiteral("商品條碼或編號[NOPE]錯誤...!"));
    ui::guarded([&] { f.enterLine("NOPE", 1); });
    // The line begun for the unknown code is dropped here, so the save that follows has only the
    // P2 line to store.
    f.CDS_DataSub->cancel();
    f.saveButton->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PURCHASE_DETAIL").toInt(), 1);
    // A line without a product would pass unnoticed if only the P2 line were looked for, so it is
    // counted by itself.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PURCHASE_DETAIL WHERE PROD_ID IS NULL OR PROD_ID = ''").toInt(), 0);
    EXPECT_EQ(script.pending(), 0);
}

// The condition can be set by picking a name, by typing its number or by choosing a supplier, and
// the box has to show the right name each time. A change of condition applies to lines entered
// afterwards and leaves earlier ones alone.
TEST_F(PurchaseTest, PriceConditionIsChosenByNameAndPricesTheNextLines)
{
    DialogScript script;
    purchase::TFormPurchase& f = newReceipt(); // S01 buys at condition 2, the last cost
    auto* box = f.findChild<widgets::DBLookupComboBox*>(QStringLiteral("DBLookupComboBox1"));
    ASSERT_NE(box, nullptr);
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    // The order matters as well as the names: the steps below pair 包裝進價 with condition 1, 末次進價
    // with 2 and 標準進價 with 3.
    EXPECT_EQ(names, QStringList({"標準成本", "包裝進價", "末次進價", "標準進價"}));
    EXPECT_EQ(box->currentText(), "末次進價");
    f.enterLine("PK-P1-12", 1);
    EXPECT_EQ(num(f.CDS_DataSub, "B_PRICE"), 720) << "12 x the last cost 60";

    // Qt sends activated only when a user picks an entry, not when code changes the current index,
    // so the test sends the signal itself to stand for the clerk's choice.
    emit box->activated(box->findText(QStringLiteral("包裝進價")));
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("PRICE_NO")->asInteger(), 1);
    EXPECT_EQ(f.DBEditPriceNo->text(), "1");
    f.enterLine("PK-P1-12", 1);
    // Condition 1 takes the 600 stored with the pack in PROD_PACK, not 12 x 60 = 720 as the line
    // before it did.
    EXPECT_EQ(num(f.CDS_DataSub, "B_PRICE"), 600) << "the pack's own purchase price";
    f.CDS_DataSub->first();
    EXPECT_EQ(num(f.CDS_DataSub, "B_PRICE"), 720) << "lines already priced keep their price";
    f.resize(1366, 768);
    testsupport::screenshot(&f, "goods_receipt");

    // A typed number shows its name; another document shows its own.
    f.CDS_DataMaster->fieldByName("PRICE_NO")->setAsInteger(3);
    EXPECT_EQ(box->currentText(), "標準進價");
    f.saveButton->click();
    f.newButton->click();
    f.CDS_DataMaster->fieldByName("SUPP_CORP_ID")->setAsString("S02");
    EXPECT_EQ(box->currentText(), "包裝進價") << "a supplier without a condition buys at 1";
    script.expectMessage(QStringLiteral("確定放棄編輯該筆資料"), ui::Yes);
    f.cancelButton->click();
    // Cancelling the new receipt brings back the saved one, which was stored with condition 3; the
    // box has to follow the document shown and not the last supplier chosen.
    EXPECT_EQ(box->currentText(), "標準進價");
    EXPECT_EQ(script.pending(), 0);
}

// The form and the spreadsheet tool work together through files in the session folder: the tool
// leaves its rows in temppdt.dat and then creates excelimportfinish.txt. Shell scripts play the
// tool, so each run decides what is written, when, and whether the marker comes at all.
TEST_F(PurchaseTest, SpreadsheetRowsBecomeLinesOnceTheToolMarksThemDone)
{
    DialogScript script;
    purchase::TFormPurchase& f = newReceipt();
    // No tool has been written to the folder yet, so the button can only report that it is
    // missing.
    script.expectMessage(QStringLiteral("Excel資料轉入外掛檔未安裝.!"));
    f.SBtnExport->click();

    f.enterLine("P2", 1);
    data::ClientDataSet sheet;
    sheet.addField("TEMPPRODID", data::FieldKind::String, 20);
    sheet.addField("P_QTY", data::FieldKind::Float);
    sheet.addField("P_PRICE", data::FieldKind::Float);
    sheet.createDataSet();
    struct Row {
        const char* code;
        double qty, price;
    };
    // Each row covers a case: P2 is already on the receipt, P1 brings its own price, NOPE is an
    // unknown code, the fourth row has no code, and P3 is new with a price of 0, which leaves the
    // price to the chain.
    for (const Row& r : {Row{"P2", 3, 0}, Row{"P1", 2, 12.5}, Row{"NOPE", 1, 0}, Row{"", 5, 0}, Row{"P3", 4, 0}}) {
        sheet.append();
        sheet.fieldByName("TEMPPRODID")->setAsString(r.code);
        sheet.fieldByName("P_QTY")->setAsFloat(r.qty);
        sheet.fieldByName("P_PRICE")->setAsFloat(r.price);
        sheet.post();
    }
    sheet.saveToFile(dir + "/sheet.xml");
    // Writes the given shell script under the tool's file name and marks it executable, without
    // which it could not be started. The parameter hides the DialogScript of the same name inside
    // this lambda.
    auto tool = [&](const char* script) {
        session->folder().write("sheetwick", script);
        QFile::setPermissions(dir + "/sheetwick", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    auto lines = [&] {
        QStringList shown;
        data::forEachRow(*f.CDS_DataSub, [&] {
            shown << QStringLiteral("%1×%2@%3")
                         .arg(text(f.CDS_DataSub, "TEMPPRODID"))
                         .arg(num(f.CDS_DataSub, "V_QTY"))
                         .arg(num(f.CDS_DataSub, "B_PRICE"));
        });
        return shown;
    };

    // The rows count once the end marker is there, while the tool still runs.
    tool("#!/bin/sh\ncp sheet.xml temppdt.dat\ntouch excelimportfinish.txt\nsleep 2\n");
    // The two faulty rows are reported in sheet order, the unknown code of row 3 before the
    // missing code of row 4, and neither stops P3 in row 5 from coming in.
    script.expectMessage(QStringLiteral("商品條碼或編號[NOPE]錯誤...!"));
    script.expectMessage(QStringLiteral("第4列沒有品號條碼"));
    f.SBtnExport->click();
    // P2 grows from 1 to 1 + 3 = 4 and keeps 150 because its row's price is 0; P1 takes the
    // sheet's 12.5 instead of 60; P3 gets its last cost, 4.
    EXPECT_EQ(lines(), QStringList({"P2×4@150", "P1×2@12.5", "P3×4@4"}))
        << "a code on the receipt adds its quantity; a price above 0 replaces the chain's";

    // A tool already open is not started again; its marker ends the wait.
    {
        QWidget toolWindow;
        // Answers for the tool's window class while it lives, so the form finds a tool that seems
        // to be open already. The enclosing block ends it before the last run, which has to start
        // the tool again.
        os::WindowClassServer open(QStringLiteral("TFormSheetwick"), &toolWindow);
        ASSERT_TRUE(open.isListening());
        // If the form did start the tool, this one would end at once without a marker.
        tool("#!/bin/sh\nexit 1\n");
        // The click below does not return until the import is over, so the files have to arrive
        // from a timer that fires while the form waits. The data is copied before the marker is
        // written, because the marker says that the data is complete.
        QTimer::singleShot(300, [&] {
            QFile::copy(dir + "/sheet.xml", dir + "/temppdt.dat");
            session->folder().write("excelimportfinish.txt", "");
        });
        script.expectMessage(QStringLiteral("商品條碼或編號[NOPE]錯誤...!"));
        script.expectMessage(QStringLiteral("第4列沒有品號條碼"));
        f.SBtnExport->click();
        // The same sheet is added a second time: 4 + 3 = 7, 2 + 2 = 4 and 4 + 4 = 8, with the
        // prices unchanged.
        EXPECT_EQ(lines(), QStringList({"P2×7@150", "P1×4@12.5", "P3×8@4"}));
    }

    // A tool that ends without the marker brings nothing, also when files of an earlier run lie about.
    QFile::copy(dir + "/sheet.xml", dir + "/temppdt.dat");
    // The marker and the data are both in place before the click, so a form that merely looked for
    // them would import the sheet a third time.
    session->folder().write("excelimportfinish.txt", "");
    tool("#!/bin/sh\nsleep 0.3\n");
    f.SBtnExport->click();
    // Only the number of lines is compared here; the sheet's valid codes are all on the receipt by
    // now.
    EXPECT_EQ(lines().size(), 3);
    EXPECT_EQ(script.pending(), 0);
}

// One situation of the price chain: the terms stored in the database, the setting for inquiries,
// the code the clerk enters, and the price and discount the line must get.
struct ChainCase {
    const char* name;
    // Goes into iIn_inquiry_price: 0 uses the inquiries of the receipt's supplier, 1 those for the
    // product from any supplier, 2 none.
    int inquiryMode;
    // Either a product number or a pack's barcode; the choice decides whether the line's unit is a
    // single piece or the pack.
    const char* code;
    QList<const char*> setup; // statements; :T is today, :Y yesterday
    // Expected unit price and discount, where 100 means the full price.
    double bPrice, uDis;
};

// The order of precedence is promotion, then inquiry, then the supplier's price condition. Terms
// quoted for a pack are brought to the line's unit: 600 for 12 gives 50 a piece, and 660 for 12
// gives 55, while the pack itself takes the 600 or 660 whole.
TEST_F(PurchaseTest, PurchasePriceChain)
{
    // Supplier S01 buys at the last cost (150 for P2, 12 x 60 for the pack of P1).
    const char* inquiry = "INSERT INTO INQUIRY_DETAIL (MASTERBILLID, KEYINTIME, PROD_ID, SUPP_CORP_ID, INI_DATE, "
                          "END_DATE, B_PRICE, U_DIS) VALUES ('AA1', '1', 'P2', '%1', ':Y', '%2', 140, 95)";
    // The cases below keep bare pointers into these byte arrays, so the arrays must be named
    // variables that outlive the table; a temporary would leave the pointers dangling.
    const QByteArray mine = QString::fromLatin1(inquiry).arg("S01", ":T").toLatin1();
    const QByteArray other = QString::fromLatin1(inquiry).arg("S02", ":T").toLatin1();
    // Its last day is yesterday, whereas the inquiry above ends today and still counts.
    const QByteArray expired = QString::fromLatin1(inquiry).arg("S01", ":Y").toLatin1();
    const char* promotion = "INSERT INTO PSALE_DETAIL (MASTERBILLID, KEYINTIME, PROD_ID, TEMPPRODID, INI_DATE, "
                            "PINI_DATE, PEND_DATE, VNEW_COST, U_DIS, PACK_QTY) VALUES ('PS1', '1', 'P2', 'P2', ':Y', "
                            "':Y', ':T', 120, 90, 1)";
    // The discount is null here, and the cases expect 100 for it, that is, no discount.
    const char* packPromotion = "INSERT INTO PSALE_DETAIL (MASTERBILLID, KEYINTIME, PROD_ID, TEMPPRODID, INI_DATE, "
                                "PINI_DATE, PEND_DATE, VNEW_COST, U_DIS, PACK_QTY) VALUES ('PS2', '1', 'P1', "
                                "'PK-P1-12', ':Y', ':Y', ':T', 600, NULL, 12)";
    const char* packInquiry = "INSERT INTO INQUIRY_DETAIL (MASTERBILLID, KEYINTIME, PROD_ID, SUPP_CORP_ID, INI_DATE, "
                              "END_DATE, B_PRICE, U_DIS, PACK_QTY) VALUES ('AA2', '1', 'P1', 'S01', ':Y', ':T', "
                              "660, 98, 12)";
    // clang-format off
    const ChainCase cases[] = {
        {"the supplier's price rule", 0, "P2", {}, 150, 100},
        {"an inquiry of the supplier, valid through today", 0, "P2", {mine.constData()}, 140, 95},
        {"another supplier's inquiry is ignored by supplier", 0, "P2", {other.constData()}, 150, 100},
        {"another supplier's inquiry counts by product", 1, "P2", {other.constData()}, 140, 95},
        {"an expired inquiry", 0, "P2", {expired.constData()}, 150, 100},
        {"inquiries off", 2, "P2", {mine.constData()}, 150, 100},
        {"a promotion wins over the inquiry", 0, "P2", {mine.constData(), promotion}, 120, 90},
        // Found by the pack barcode; its cost is for the promotion's 12 units, the line's unit.
        {"a pack's promotion", 0, "PK-P1-12", {packPromotion}, 600, 100},
        // The same promotion prices a single unit at a twelfth.
        {"a pack's promotion on a single unit", 0, "P1", {packPromotion}, 50, 100},
        // An inquiry quoted per pack: a single unit at a twelfth of it.
        {"an inquiry quoted per pack", 0, "P1", {packInquiry}, 55, 98},
        {"an inquiry quoted per pack on the pack", 0, "PK-P1-12", {packInquiry}, 660, 98},
    };
    // clang-format on
    const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy/MM/dd"));
    // All cases share this one receipt, which is never saved; each entry leaves its line current,
    // so the checks read the line just priced.
    purchase::TFormPurchase& f = newReceipt();
    for (const ChainCase& k : cases) {
        // Terms left from the case before would win over the ones this case sets up, so both
        // tables are emptied first.
        exec("DELETE FROM INQUIRY_DETAIL");
        exec("DELETE FROM PSALE_DETAIL");
        for (const char* sql : k.setup)
            conn().exec(QString::fromUtf8(sql).replace(":T", todayText()).replace(":Y", yesterday));
        // Set before the line is entered, since the price is found during the entry.
        core::iIn_inquiry_price = k.inquiryMode;
        f.enterLine(QString::fromLatin1(k.code), 1);
        EXPECT_DOUBLE_EQ(num(f.CDS_DataSub, "B_PRICE"), k.bPrice) << k.name;
        EXPECT_DOUBLE_EQ(num(f.CDS_DataSub, "U_DIS"), k.uDis) << k.name;
    }
}

} // namespace purchasetest

namespace purchasetest {

// An order supplies products and quantities only. A product already on the receipt, or repeated
// within the order, is skipped and not added up, unlike the rows of a spreadsheet.
TEST_F(PurchaseTest, ImportsAPurchaseOrderOnceAndPricesItsLinesAnew)
{
    DialogScript script;
    exec(
        "INSERT INTO PURCHASEORDER_MASTER (MASTERBILLID, BILL_DATE, SUPP_CORP_ID) VALUES ('AB1', '2014/04/01', 'S01')");
    exec(
        "INSERT INTO PURCHASEORDER_MASTER (MASTERBILLID, BILL_DATE, SUPP_CORP_ID) VALUES ('AB2', '2014/04/02', 'S02')");
    // The order repeats P1; its prices are not taken over.
    const char* line = "INSERT INTO PURCHASEORDER_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_QTY, B_PRICE) "
                       "VALUES ('AB1', ?, ?, ?, 1)";
    exec(line, {"1", "P1", 5});
    exec(line, {"2", "P2", 3});
    exec(line, {"3", "P1", 7});

    purchase::TFormPurchase& f = newReceipt();
    data::ClientDataSet* m = f.CDS_DataMaster;
    m->fieldByName("SOURCE_TYPE")->setAsString("AB");
    // AB2 is unused too but belongs to S02, so it is not offered on a receipt from S01.
    EXPECT_EQ(f.SourceNumbers(), QStringList{"AB1"}) << "the supplier's unused orders";
    f.enterLine("P2", 1); // already on the receipt: the order's P2 adds nothing
    m->fieldByName("SOURCE_ID")->setAsString("AB1");
    f.importSourceButton->click();
    data::ClientDataSet* l = f.CDS_DataSub;
    ASSERT_EQ(l->recordCount(), 2);
    ASSERT_TRUE(l->locate("TEMPPRODID", "P1"));
    EXPECT_EQ(num(l, "V_QTY"), 5) << "only the first line of a product";
    EXPECT_EQ(num(l, "B_PRICE"), 60) << "priced through the receipt's own chain";
    ASSERT_TRUE(l->locate("TEMPPRODID", "P2"));
    // The order asks for 3 of P2, but the line typed by the clerk stays at 1.
    EXPECT_EQ(num(l, "V_QTY"), 1);
    f.saveButton->click();
    // Both lines carry the order as their source, including the P2 line that was typed before the
    // import.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PURCHASE_DETAIL WHERE SOURCE_TYPE = 'AB' AND SOURCE_ID = 'AB1'").toInt(), 2);

    // Once used, the order is no longer offered.
    f.newButton->click();
    m->fieldByName("SUPP_CORP_ID")->setAsString("S01");
    m->fieldByName("SOURCE_TYPE")->setAsString("AB");
    EXPECT_TRUE(f.SourceNumbers().isEmpty());
    EXPECT_EQ(script.pending(), 0);
}

// A repair order's parts come in at what the repair costed them; a part it did not cost is priced
// by the receipt's own chain.
TEST_F(PurchaseTest, RepairOrderLinesComeInAtTheirCost)
{
    DialogScript script;
    exec("INSERT INTO FIXBILL_MASTER (MASTERBILLID, BILL_DATE, CUST_CORP_ID, SUPP_CORP_ID) "
         "VALUES ('YA1', '2014/04/01', 'C01', 'S01')");
    // The selling side's 99 stands in B_PRICE next to the cost in STD_COST, so a price read from
    // the wrong column would show up at once.
    const char* line = "INSERT INTO FIXBILL_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, V_QTY, B_PRICE, STD_COST) "
                       "VALUES ('YA1', ?, ?, ?, 99, ?)";
    exec(line, {"1", "P1", 2, 7});
    // A cost of 0 counts as not costed and must not become a price of 0.
    exec(line, {"2", "P2", 1, 0});

    purchase::TFormPurchase& f = newReceipt();
    data::ClientDataSet* m = f.CDS_DataMaster;
    m->fieldByName("SOURCE_TYPE")->setAsString("YA");
    EXPECT_EQ(f.SourceNumbers(), QStringList{"YA1"}) << "the receipt may be made from a repair order";
    m->fieldByName("SOURCE_ID")->setAsString("YA1");
    f.importSourceButton->click();
    data::ClientDataSet* l = f.CDS_DataSub;
    ASSERT_EQ(l->recordCount(), 2);
    ASSERT_TRUE(l->locate("TEMPPRODID", "P1"));
    // The repair's cost of 7 wins over both the order's 99 and the 60 that the supplier's
    // condition would give.
    EXPECT_EQ(num(l, "B_PRICE"), 7);
    EXPECT_EQ(num(l, "V_QTY"), 2);
    ASSERT_TRUE(l->locate("TEMPPRODID", "P2"));
    EXPECT_EQ(num(l, "B_PRICE"), 150) << "no cost on the repair: the chain's price";
    f.saveButton->click();
    // This adds unit prices without their quantities: 7 for P1 and 150 for P2.
    EXPECT_EQ(scalar("SELECT SUM(B_PRICE) FROM PURCHASE_DETAIL WHERE SOURCE_ID = 'YA1'").toDouble(), 157);
    EXPECT_EQ(script.pending(), 0);
}

// The generate button makes the receipt's voucher once: with a voucher stored, even one made
// since the page was shown, it does nothing; the open button then shows that voucher.
TEST_F(PurchaseTest, AReceiptHasAtMostOneVoucher)
{
    DialogScript script;
    std::vector<std::pair<QString, QString>> opened;
    // Takes the main window's place and only notes which form would be opened and with what title.
    // The lambda refers to the local list, so the link has to be cleared before the test returns.
    core::setMainWindowLink({[&](const QString&, const QString&, const QString& cls, const QString& title) {
                                 opened.emplace_back(cls, title);
                             },
                             {}});
    purchase::TFormPurchase& f = newReceipt();
    f.enterLine("P1", 1);
    f.saveButton->click();
    const QString receipt = text(f.CDS_DataMaster, "MASTERBILLID");
    f.makeVoucherButton->click();
    // No voucher form was really opened, so the test stores the voucher itself, behind the back of
    // the page that is still shown.
    exec("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('V1', 'AC', ?)", {receipt});
    // This click must add nothing to the list, which is why two entries are expected for three
    // clicks.
    f.makeVoucherButton->click();
    f.openVoucherButton->click();
    // Making a voucher passes the receipt's number with action 1; opening passes the voucher's own
    // number, V1, with action 2.
    const std::vector<std::pair<QString, QString>> expected = {
        {"TFormAccountVoucher", "66<會計傳票維護>&sourcetype=AC&sourceid=" + receipt + "&action=1"},
        {"TFormAccountVoucher", "66<會計傳票維護>&sourcetype=AC&sourceid=V1&action=2"}};
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(f.Ed_AccBillID->text(), "V1");
    core::setMainWindowLink({});
    EXPECT_EQ(script.pending(), 0);
}

namespace {

// A receipt in each tax mode, its lines entered whole and then changed cell by cell: after each
// line's post the header's totals are those of all its lines, and the saved document keeps them.
TEST_F(PurchaseTest, TotalsFollowEachCellInEveryTaxMode)
{
    DialogScript script;
    for (const char* flag : {"0", "1", "2", "3"}) {
        SCOPED_TRACE(flag);
        purchase::TFormPurchase& f = newReceipt();
        data::ClientDataSet* m = f.CDS_DataMaster;
        data::ClientDataSet* l = f.CDS_DataSub;
        m->fieldByName("TAX_FLAG")->setAsString(flag);
        // Reads a header amount that the dataset may not have; a missing field counts as 0.
        auto opt = [&](const char* name) {
            const data::Field* field = m->findField(name);
            return field ? field->asFloat() : 0.0;
        };
        // Adds up the lines afresh and runs the sums through the shared calcTotals with the form's
        // own settings. It therefore proves that the header keeps step with its lines in each tax
        // mode, not that the tax rule itself is right.
        auto expectWhole = [&](const char* step) {
            double amt = 0, gAmt = 0;
            for (int i = 0; i < l->recordCount(); ++i) {
                // The scope moves the dataset to row i for one turn of the loop only. The edits
                // below rely on the cursor being back on the line it stood on, which the check of
                // currentIndex confirms.
                data::ClientDataSet::RowScope row(*l, i);
                amt += num(l, "AMT");
                if (const data::Field* g = l->findField("G_AMT"))
                    gAmt += g->asFloat();
            }
            document::TotalsInput in;
            in.sumAmt = amt;
            in.sumGAmt = gAmt;
            in.totalPlus = opt("TOTAL_PLUS");
            in.totalDiscount = opt("TOTAL_DISCOUNT");
            in.nowPay = opt("NOW_PAY");
            in.payedAmt = opt("PAYED_AMT");
            const document::Totals t = document::calcTotals(in, document::taxModeOf(text(m, "TAX_FLAG")), f.settings());
            EXPECT_NEAR(num(m, "TOTAL_NETAMT"), t.net, 0.005) << step;
            EXPECT_NEAR(num(m, "TOTAL_TAXAMT"), t.tax, 0.005) << step;
            EXPECT_NEAR(num(m, "TOTAL_TOTAMT"), t.total, 0.005) << step;
        };
        f.enterLine("P1", 10);
        f.enterLine("P2", 3);
        f.enterLine("PK-P1-12", 2);
        expectWhole("entered");
        // Each cell moves the line's amount at once; the header's totals follow at the line's post.
        l->setRecNo(2);
        // The values differ from the 150, 100 and 3 that the P2 line starts with, so each of them
        // has to move the amount.
        const std::pair<const char*, double> cells[] = {{"B_PRICE", 123}, {"U_DIS", 90}, {"V_QTY", 7}};
        for (const auto& [name, value] : cells) {
            l->edit();
            const double before = num(l, "AMT");
            l->fieldByName(name)->setAsFloat(value);
            // Compared before the post: the line's amount may not wait for it, although the
            // header's totals do.
            EXPECT_NE(num(l, "AMT"), before) << name;
            l->post();
            expectWhole(name);
        }
        // Record numbers count from 1 and indexes from 0, so this is still the line chosen by
        // setRecNo(2).
        EXPECT_EQ(l->currentIndex(), 1);
        l->setRecNo(1);
        // A removed line has no post of its own, yet its amount must leave the header as well.
        l->deleteRecord();
        expectWhole("line removed");
        f.saveButton->click();
        ASSERT_EQ(m->state(), data::DataSetState::Browse);
        const QString number = text(m, "MASTERBILLID");
        // The stored total is compared with the one on the form, so the save may not arrive at a
        // different figure.
        EXPECT_NEAR(
            conn()
                .scalar(QStringLiteral("SELECT TOTAL_TOTAMT FROM PURCHASE_MASTER WHERE MASTERBILLID = ?"), {number})
                .toDouble(),
            num(m, "TOTAL_TOTAMT"), 0.005);
    }
    EXPECT_EQ(script.pending(), 0);
}

} // namespace

// A colleague's payment, on a connection of their own, settles part of a receipt the buyer is
// editing: the buyer's save is refused and leaves the paid and open amounts as the payment made them.
TEST_F(PurchaseTest, APaymentCommittedWhileTheReceiptIsEditedIsNotWrittenOver)
{
    DialogScript script;
    purchase::TFormPurchase& f = newReceipt();
    f.enterLine("P1", 2);
    testsupport::click(f.saveButton);
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    testsupport::click(f.editButton);
    // This second line exists only in the buyer's form; whether it reaches the database tells if
    // the save was refused as a whole.
    f.enterLine("P2", 1);
    {
        // A separate connection gives the payment its own transaction, as on another clerk's
        // machine, and the block closes it before the buyer saves. The form read the receipt
        // earlier, when nothing was paid.
        db::Connection colleague(testsupport::embeddedParams(session->database()));
        colleague.exec(
            "INSERT INTO PAY_SUB (MASTERBILLID, TRAN_BILLID, PATCH_AMT, FLAG_MARK) VALUES ('Y1', ?, 50, 'P')",
            {number});
    }
    script.expectMessage("單據已沖帳不可修改..!");
    testsupport::click(f.saveButton);
    EXPECT_EQ(scalar("SELECT PAYED_AMT FROM PURCHASE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 50);
    // The open amount must have dropped by the same 50; a save with the figures the form loaded
    // would have put it back.
    EXPECT_EQ(scalar("SELECT TOTAL_SURPLUS - SURPLUS FROM PURCHASE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(),
              50);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PURCHASE_DETAIL WHERE MASTERBILLID = ?", {number}).toInt(), 1);
    // A refused save leaves the form in edit state, so cancelling still asks whether to give up
    // the changes.
    script.expectMessage("確定放棄編輯該筆資料  ?", ui::Yes);
    testsupport::click(f.cancelButton);
    EXPECT_EQ(script.pending(), 0);
}

// Each ledger row starts from the quantity and amount its predecessor ended with. Once the first
// receipt is gone, the second one's row has to be worked out again from the opening, which is 0
// for P2, and the product's average cost and stock follow.
TEST_F(PurchaseTest, DeletingAnEarlierReceiptChainsTheLaterOneFromTheOpening)
{
    DialogScript script;
    // Two clerks' receipts of one product on one day; the first one is deleted afterwards.
    purchase::TFormPurchase& first = newReceipt();
    first.enterLine("P2", 10);
    first.saveButton->click();
    purchase::TFormPurchase& second = newReceipt();
    second.enterLine("P2", 5);
    second.saveButton->click();
    const QString later = text(second.CDS_DataMaster, "MASTERBILLID");
    // A column name cannot be bound as a parameter, so it is put into the statement's text, while
    // the receipt number is bound.
    const auto laterRow = [&](const char* column) {
        return scalar(
                   qPrintable(
                       QStringLiteral("SELECT %1 FROM PROD_CHGDATA WHERE MASTERBILLID = ?").arg(QLatin1String(column))),
                   {later})
            .toDouble();
    };
    EXPECT_EQ(laterRow("BEFORE_QTY"), 10);
    // Takes the second receipt's form off the fixture's list, so `second` may not be used from
    // here on; its number was copied into `later` for that reason. The first form stays, as its
    // delete button is needed next.
    forms.pop_back();

    script.expectMessage("確定刪除該筆資料  ?", ui::Yes);
    first.deleteButton->click();
    EXPECT_EQ(laterRow("BEFORE_QTY"), 0);
    EXPECT_EQ(laterRow("BEFORE_AMT"), 0);
    EXPECT_EQ(laterRow("END_QTY"), 5);
    // With nothing before it, the row's cost is just its own amount over its 5 pieces.
    EXPECT_NEAR(laterRow("END_COST"), laterRow("IN_AMT") / 5, 1e-9);
    EXPECT_NEAR(scalar("SELECT AVG_COST FROM PRODUCT2 WHERE PROD_ID = 'P2'").toDouble(), laterRow("END_COST"), 1e-9);
    EXPECT_EQ(scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = 'P2' AND STOCK_ID = 'A1'").toDouble(), 5);
    EXPECT_EQ(script.pending(), 0);
}

// Deleting the newest receipt of a product gives it back the price of the receipt before; deleting
// the last one left keeps that price.
TEST_F(PurchaseTest, DeletingTheNewestReceiptGivesBackThePriceOfTheOneBefore)
{
    DialogScript script;
    purchase::TFormPurchase& older = newReceipt();
    // The price is given with the entry and replaces the 150 that the supplier's condition would
    // find.
    older.enterLine("P2", 10, {{QStringLiteral("B_PRICE"), 100}});
    older.saveButton->click();
    purchase::TFormPurchase& newer = newReceipt();
    newer.enterLine("P2", 5, {{QStringLiteral("B_PRICE"), 120}});
    newer.saveButton->click();
    const auto lastCost = [&] { return scalar("SELECT LAST_COST FROM PRODUCT2 WHERE PROD_ID = 'P2'").toDouble(); };
    const auto price = [&](purchase::TFormPurchase& f) {
        return scalar("SELECT NET_PRICE FROM PURCHASE_DETAIL WHERE MASTERBILLID = ?",
                      {text(f.CDS_DataMaster, "MASTERBILLID")})
            .toDouble();
    };
    // Read now, because the detail rows are gone once the receipts are deleted.
    const double olderPrice = price(older);
    // Equal prices would let the checks in the loop pass without anything having been given back.
    ASSERT_NE(olderPrice, price(newer));
    ASSERT_EQ(lastCost(), price(newer));
    // The order matters: deleting the newer receipt returns the last cost to the older one's
    // price, and deleting the older one then leaves no receipt to fall back on, so the price stays
    // and does not return to the 150 the product started with.
    for (purchase::TFormPurchase* receipt : {&newer, &older}) {
        script.expectMessage("確定刪除該筆資料  ?", ui::Yes);
        receipt->deleteButton->click();
        EXPECT_EQ(lastCost(), olderPrice);
    }
    EXPECT_EQ(script.pending(), 0);
}

} // namespace purchasetest

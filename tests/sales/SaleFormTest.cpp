// The sale form on a real database: numbering, header checks, line entry and pricing, totals,
// add/deduct rows, the bulk discount, locks, approval and delete.
#include "SaleFixture.h"

#include "core/FrmGetDate.h"
#include "core/document/DocumentKind.h"
#include "core/document/DocumentRules.h"
#include "platform/Errors.h"
#include "platform/data/ExactSum.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace saletest {

using testsupport::DialogScript;

TEST_F(SaleTest, MenuItem36OpensTheSale)
{
    const QString form = scalar("SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = 36").toString();
    // SYS_MENU holds the form name without its leading T, so the T is put back before the form is
    // created by class name. A name that yields no form and a form of another class both end as a
    // null pointer at the next check, which prints the stored name.
    std::unique_ptr<ui::Form> f(ui::createFormByClassName(QStringLiteral("T") + form));
    ASSERT_NE(dynamic_cast<sales::TFormCustSale*>(f.get()), nullptr) << form.toStdString();
}

TEST_F(SaleTest, RightsAreTheSalesOwnItemsWhateverItemTheCaptionNames)
{
    // A clerk who may only browse sales, and who holds every right on the assembly order (131).
    exec("UPDATE ORG_POWER SET S_INSERT = 0, S_EDIT = 0, S_DELETE = 0, S_AGREE = 0 WHERE ORG_ID = 'CLERK' AND "
         "ITEM_NO = 36");
    // Every right on 131 is what makes the second caption below a real test: if the form took its
    // item from the caption, the new sale would then be allowed.
    session->grantAll(QStringLiteral("CLERK"), 131);
    DialogScript script;
    // The same form is opened under its own item and under the assembly order's. Both clicks must
    // be refused, because the rights looked at are those of item 36 in either case.
    for (const char* caption : {"app=36<銷貨單據維護>", "app=131<組合單據維護>"}) {
        auto& f = openForm<sales::TFormCustSale>("TFormCustSale", caption);
        // The caption's number still leads the message: dropping the four characters of "app=" and
        // cutting at "<" turns "app=36<銷貨單據維護>" into "36".
        const QString item = QString::fromUtf8(caption).mid(4).section('<', 0, 0);
        script.expectMessage(item + "功能權限不足..!");
        f.newButton->click();
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse) << caption;
        // Checked inside the loop so that a message missing under the first caption is reported
        // there and cannot be taken for one of the second.
        EXPECT_EQ(script.pending(), 0) << caption;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER").toInt(), 0);
}

// Print and approval show disabled to a clerk whose role may not use them, as the record buttons do.
TEST_F(SaleTest, PrintAndApprovalShowTheClerksRights)
{
    // The role's rights are written before the form opens, first both off and then both on, so
    // each button is seen in both states.
    for (int right : {0, 1}) {
        // QString::arg fills every %1 with the same value, so print and approval are switched
        // together by one argument.
        conn().exec(
            QStringLiteral("UPDATE ORG_POWER SET S_PRINT = %1, S_AGREE = %1 WHERE ORG_ID = 'CLERK' AND ITEM_NO = 36")
                .arg(right));
        auto& f = openForm<sales::TFormCustSale>("TFormCustSale", "app=36<銷貨單據維護>");
        EXPECT_EQ(f.SBtnPrint->isEnabled(), right == 1) << "right " << right;
        EXPECT_EQ(f.SBtnAgree->isEnabled(), right == 1) << "right " << right;
        // The forms are dropped at the end of each pass so that nothing opened under right 0 is
        // carried into the pass with right 1.
        forms.clear();
    }
}

TEST_F(SaleTest, TheAccountingDatePickerWritesTheDateWhileEditing)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    data::ClientDataSet* m = f.CDS_DataMaster;
    // The answer has to be queued before the picker is clicked. The function plays the user: it
    // checks the date offered, chooses another, presses OK and hands back the dialog's result.
    script.expectDialog("TFormGetDate", [](QDialog& dlg) {
        auto& d = static_cast<core::TFormGetDate&>(dlg);
        EXPECT_EQ(d.sDefaultDate, QDate::currentDate().toString("yyyy/MM/dd")) << "starts at the box's date";
        d.calendar->setSelectedDate(QDate(2026, 5, 6));
        d.okButton->click();
        return d.result();
    });
    auto* picker = f.findChild<QToolButton*>("SpeedButton12");
    picker->click();
    EXPECT_EQ(text(m, "ACC_DATE"), "2026/05/06");
    // Picking an accounting date must not move the bill date. A new sale starts with the two
    // equal, so a picker tied to the wrong field would show here.
    EXPECT_EQ(text(m, "BILL_DATE"), QDate::currentDate().toString("yyyy/MM/dd"));
    f.enterLine("P1", 1);
    f.documentPages->setActivePage(f.TabSheetDoc);
    f.resize(1366, 768);
    testsupport::screenshot(&f, "sale_document_page");
    f.saveButton->click();
    // Read from the table and not from the form, to show that the picked date went through the
    // save and was not just displayed.
    EXPECT_EQ(scalar("SELECT ACC_DATE FROM CUSTSALE_MASTER").toString(), "2026/05/06");
    picker->click(); // browsing: no calendar
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, NewSaleGetsItsDefaultsAndItsNumberOnSave)
{
    DialogScript script;
    sales::TFormCustSale& f = open();
    f.newButton->click();
    data::ClientDataSet* m = f.CDS_DataMaster;
    // Until the save the document carries a placeholder of the date and XXXX. The real number is
    // given only when the sale is stored, so a sale given up uses none.
    EXPECT_EQ(text(m, "MASTERBILLID"), today() + "-XXXX");
    EXPECT_EQ(text(m, "FLAG"), "銷貨單");
    EXPECT_EQ(text(m, "FLAG_ID"), "BC");
    EXPECT_EQ(text(m, "STOCK_ID"), "A1");
    EXPECT_EQ(text(m, "STOCK_NAME"), "總倉");
    EXPECT_EQ(text(m, "MONEY_ID"), "NTD");
    EXPECT_EQ(text(m, "AGREE_YN"), "N");
    EXPECT_EQ(text(m, "MANAGER_USER"), "A01");
    EXPECT_EQ(text(m, "ACC_DATE"), text(m, "BILL_DATE"));

    // Setting the customer code is the single input here. The name, salesperson, accounting
    // customer and price level checked below are all filled in by that one change.
    m->fieldByName("CUST_CORP_ID")->setAsString("C01");
    EXPECT_EQ(text(m, "CUST_CORP_NAME"), "大同商行");
    EXPECT_EQ(text(m, "EMPLOYEE_ID"), "B02") << "the customer's salesperson";
    EXPECT_EQ(text(m, "EMPLOYEE_NAME"), "李業務");
    EXPECT_EQ(text(m, "CUST_CORP_IDAC"), "C01");
    EXPECT_EQ(m->fieldByName("PRICE_NO")->asInteger(), 1);
    f.enterLine("P1", 2);
    f.enterLine("P2", 1);
    f.saveButton->click();

    // The number is the document kind BC, today's date and a four-digit counter. This is the first
    // sale the test stores, hence 0001; the second save further down must give 0002.
    const QString number = "BC" + today() + "0001";
    EXPECT_EQ(text(m, "MASTERBILLID"), number);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ?", {number}).toInt(), 2);
    // Two of P1 at 100 and one of P2 at 250 give 450. Tax at 0.05 is 22.5, which becomes 23
    // because the fixture sets totals to no decimals, and 450 + 23 = 473.
    EXPECT_EQ(scalar("SELECT TOTAL_MONEY FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(), 473)
        << "450 net, 23 tax (22.5 rounds up)";
    EXPECT_EQ(scalar("SELECT MAX(CUST_CORP_ID) FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ?", {number}).toString(),
              "C01")
        << "lines carry the master's columns";

    // A customer without salesperson or price level: the clerk and level 1.
    f.newButton->click();
    m->fieldByName("CUST_CORP_ID")->setAsString("C02");
    EXPECT_EQ(text(m, "EMPLOYEE_ID"), "A01");
    EXPECT_EQ(text(m, "TAX_FLAG"), "1");
    EXPECT_EQ(m->fieldByName("PRICE_NO")->asInteger(), 1);
    f.enterLine("P3", 1);
    f.saveButton->click();
    EXPECT_EQ(text(m, "MASTERBILLID"), "BC" + today() + "0002");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, HeaderChecksRefuseWithTheirMessages)
{
    exec("INSERT INTO PAYMENT_CLASS (PAYMENT_CLASSID, PAYMENT_CLASSNAME) VALUES ('M30', '月結30天')");
    // J1 ended in 2001, so a sale dated today falls outside it. J2 below has an empty start and a
    // NULL end, which covers both ways a project can lack a date.
    exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME, INI_DATE, END_DATE) VALUES ('J1', '舊案', '2001/01/01', "
         "'2001/12/31')");
    exec("INSERT INTO PROJ_ITEM (PROJ_ID, PROJ_NAME, INI_DATE, END_DATE) VALUES ('J2', '無期限', '', NULL)");
    struct Case {
        const char* field;
        const char* value;
        const char* message;
    };
    // Each row sets one header field to a bad value and names the message expected. All rows run
    // on the same open sale, so a refused value that stuck would spoil the ones after it.
    const Case refused[] = {
        {"CUST_CORP_ID", "NOBODY", "NOBODY客戶代號錯誤..!"},
        {"EMPLOYEE_ID", "Z99", "員工代號錯誤..!"},
        {"MONEY_ID", "USD", "幣別代號未設定..!"},
        {"STOCK_ID", "Z9", "分倉代號錯誤!"},
        {"PAYMENT_CLASSID", "M99", "條件代號錯誤..!"},
        {"PROJ_ID", "J1", "單據日期不再專案日期範圍內!"},
        {"INVOICE_NUM", "AB123", "發票號碼格式異常"},
    };
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    data::ClientDataSet* m = f.CDS_DataMaster;
    for (const Case& c : refused) {
        script.expectMessage(QString::fromUtf8(c.message));
        // The old value is taken before the attempt because it differs by field: some were filled
        // in by the defaults or the customer, others may still be empty.
        const QString before = text(m, c.field);
        // A refused assignment makes guarded return false after the message has been shown, so the
        // test can go on with the next field.
        EXPECT_FALSE(ui::guarded([&] { m->fieldByName(c.field)->setAsString(c.value); })) << c.field;
        EXPECT_EQ(text(m, c.field), before) << c.field << ": the refused value is abandoned";
    }
    m->fieldByName("PAYMENT_CLASSID")->setAsString("M30");
    EXPECT_EQ(text(m, "PAYMENT_CLASSNAME"), "月結30天");
    m->fieldByName("PROJ_ID")->setAsString("J2");
    EXPECT_EQ(text(m, "PROJ_ID"), "J2") << "a project without both dates never refuses";
    // Two letters and eight digits are accepted and the letters are stored in capitals, while
    // AB123 above fails for its length.
    m->fieldByName("INVOICE_NUM")->setAsString("ab12345678");
    EXPECT_EQ(text(m, "INVOICE_NUM"), "AB12345678");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, PriceLevelBoxOffersTheLevelsInUse)
{
    // The level is switched off before the form is opened, so the box is filled without it.
    exec("UPDATE PRICE_ITEM SET ACTIVE_YN = 'N' WHERE PRICE_NO = 5");
    DialogScript script;
    sales::TFormCustSale& f = newSale(); // C01 sells at level 1
    auto* box = f.findChild<widgets::DBLookupComboBox*>(QStringLiteral("DBLookupComboBox1"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findText(QStringLiteral("價格五")), -1) << "a level out of use is not offered";
    EXPECT_EQ(box->currentText(), "價格一");
    // Qt sends activated when a user picks an entry and not when code changes the index, so the
    // signal is emitted by hand to take the path of a real choice. The entry 售価 stands for level
    // 0, which must be written as 0 and not taken as no choice.
    emit box->activated(box->findText(QStringLiteral("售價")));
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("PRICE_NO")->asInteger(), 0);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, LinesByCodeBarcodeAndPackArePricedThroughTheLookUp)
{
    // P2 gets its own price at level 1, the level of C01, so the look-up must give 240 and not the
    // product's 250. P1 has no such row and keeps its sale price of 100.
    exec("INSERT INTO PROD_PRICE (PROD_ID, PRICE_NO, DEFINE_PRICE) VALUES ('P2', 1, 240)");
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    data::ClientDataSet* s = f.CDS_DataSub;

    f.enterLine("P1", 3);
    EXPECT_EQ(text(s, "PROD_NAME"), "螺絲起子");
    EXPECT_EQ(num(s, "B_PRICE"), 100);
    EXPECT_EQ(num(s, "AMT"), 300);
    EXPECT_EQ(num(s, "STD_COST"), 60);
    EXPECT_EQ(num(s, "NOW_QTY"), 100);
    EXPECT_EQ(text(s, "FR_YN"), "Y") << "the customer never bought it";

    f.enterLine("4710000000028", 1);
    EXPECT_EQ(text(s, "PROD_ID"), "P2") << "by barcode";
    EXPECT_EQ(num(s, "B_PRICE"), 240) << "the customer's price level";

    // A pack barcode leads to the product P1 but keeps the pack's unit and price. The quantity
    // entered counts packs: 2 packs of 12 are 24 units for stock, while the amount is 2 x 1100 =
    // 2200.
    f.enterLine("PK-P1-12", 2);
    EXPECT_EQ(text(s, "PROD_ID"), "P1");
    EXPECT_EQ(text(s, "V_UNIT"), "打");
    EXPECT_EQ(num(s, "PACK_QTY"), 12);
    EXPECT_EQ(num(s, "QTY"), 24) << "stock counts single units";
    EXPECT_EQ(num(s, "B_PRICE"), 1100) << "the pack's own price";
    EXPECT_EQ(num(s, "AMT"), 2200);
    // Cost is kept per single unit, so it is multiplied by the pack rate before it is taken from
    // the pack price: 1100 - 720 = 380 a pack, 760 for two.
    EXPECT_EQ(num(s, "STD_PROFIT"), (1100 - 12 * 60) * 2.0);

    script.expectMessage("商品條碼或編號[NOPE]錯誤...!");
    // The failed look-up leaves the new line open in the grid. It is cancelled next, and the count
    // of 3 shows that nothing of it remains.
    EXPECT_FALSE(ui::guarded([&] { f.enterLine("NOPE", 1); }));
    s->cancel();
    EXPECT_EQ(s->recordCount(), 3);

    EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_NETAMT"), 300 + 240 + 2200);
    EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_TAXAMT"), 137) << "5 % of 2740";
    // The panel adds up the lines' profits: P1 gives 3 x 40 = 120, P2 gives 240 - 150 = 90 and the
    // packs give 760, together 970.
    EXPECT_EQ(f.Ed_Profit->text(), "970");
    EXPECT_EQ(script.pending(), 0);
}

// The two conditions are checked one after the other: with no document open for editing the first
// message comes, and once a new sale is started the missing customer is what stops the line.
TEST_F(SaleTest, LineLocksAskForEditModeAndACustomer)
{
    DialogScript script;
    sales::TFormCustSale& f = open();
    script.expectMessage("請先按修改或新增程序..");
    EXPECT_FALSE(ui::guarded([&] { f.CDS_DataSub->append(); }));
    f.newButton->click();
    script.expectMessage("客戶代號不可空白..!");
    EXPECT_FALSE(ui::guarded([&] { f.CDS_DataSub->append(); }));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, TaxIncludedTotalIsTheSumOfTheLines)
{
    struct Case {
        const char* why;
        double price;
        double net, tax, total;
    };
    // With tax included the price asked is the total, and net and tax must add up to it again.
    // 1000 / 1.05 = 952.38 gives 952, leaving 48; 10 / 1.05 = 9.52 gives 10, leaving 0.
    const Case cases[] = {
        {"lines of 10 ask 10, not 11", 10, 10, 0, 10},
        {"1000 splits into 952 and 48", 1000, 952, 48, 1000},
        {"105 splits into 100 and 5", 105, 100, 5, 105},
    };
    DialogScript script;
    sales::TFormCustSale& f = newSale("C02");
    for (const Case& c : cases) {
        // The first pass enters the line and later passes only change its price. Its quantity
        // stays 1, so the price of the case is also the document's total.
        if (f.CDS_DataSub->isEmpty())
            f.enterLine("P3", 1);
        f.CDS_DataSub->first();
        f.CDS_DataSub->edit();
        f.CDS_DataSub->fieldByName("B_PRICE")->setAsFloat(c.price);
        f.CDS_DataSub->post();
        EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_NETAMT"), c.net) << c.why;
        EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_TAXAMT"), c.tax) << c.why;
        EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_TOTAMT"), c.total) << c.why;
        // Nothing is paid and there are no add/deduct rows, so the amount still owed equals the
        // total.
        EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_SURPLUS"), c.total) << c.why;
    }
    // Switching to tax added recomputes lines and totals.
    testsupport::choose(f.taxModeGroup, 0);
    // The line still has the price 105 from the last case. It is now read as a price without tax,
    // so the total rises from 105 to 110 though no line was typed again.
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("TAX_FLAG")->asString(), "0");
    EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_TOTAMT"), 110) << "105 and 5 tax (5.25 rounded)";
    EXPECT_EQ(num(f.CDS_DataSub, "TOT_AMT"), 110) << "the line's total stored whole, as the header's";
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, ALineIsWorkedOutAgainAtItsPostAfterTheHeaderChanged)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* s = f.CDS_DataSub;
    // A line worked out under one tax mode, then the header's mode changed while the line is still
    // open: its post works it out under the new mode, as a line entered afterwards is.
    m->fieldByName("TAX_FLAG")->setAsString("1");
    s->append();
    s->fieldByName("TEMPPRODID")->setAsString("P1");
    s->fieldByName("V_QTY")->setAsFloat(3);
    // The net price is read while the line is still open under the tax-included mode. It serves
    // only to show later that the two modes really give different figures.
    const double includedNet = num(s, "NET_PRICE");
    m->fieldByName("TAX_FLAG")->setAsString("0");
    s->post();
    // The same product and quantity entered under the new mode is the yardstick for the line
    // posted just before it.
    f.enterLine("P1", 3);
    ASSERT_EQ(s->recordCount(), 2);
    const double addedNet = num(s, "NET_PRICE"), addedTotal = num(s, "TOT_AMT");
    // Without this check the comparison below would also hold if the tax mode had no effect on the
    // net price at all.
    EXPECT_NE(addedNet, includedNet);
    s->first();
    EXPECT_EQ(num(s, "NET_PRICE"), addedNet);
    EXPECT_EQ(num(s, "TOT_AMT"), addedTotal);
    EXPECT_EQ(script.pending(), 0);
}

// A new line copies the header as it is when the line starts, however often the header changed
// since the line before, and back again.
TEST_F(SaleTest, ANewLineTakesTheHeaderAsItIsWhenItStarts)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* s = f.CDS_DataSub;
    const QString date = text(m, "BILL_DATE");
    // Three days back gives a date that always differs from the bill date, so a line that kept the
    // previous header's date is noticed.
    const QString otherDate = QDate::fromString(date, "yyyy/MM/dd").addDays(-3).toString("yyyy/MM/dd");
    // Reads the header's columns from the current line. The order must match the list expected
    // below, with the discount last because it is left out of the second comparison.
    auto line = [&] {
        return QStringList{text(s, "BILL_DATE"),  text(s, "ACC_DATE"),     text(s, "TAX_FLAG"), text(s, "MONEY_ID"),
                           text(s, "MONEY_RATE"), text(s, "CUST_CORP_ID"), text(s, "STOCK_ID"), text(s, "U_DIS")};
    };
    struct Header {
        QString date, tax, rate;
    };
    // The middle two headers are equal and the last repeats the first. This covers a change, a
    // line started with no change since the last one, and a return to earlier values.
    const Header headers[] = {{date, "1", "1"}, {otherDate, "0", "32.5"}, {otherDate, "0", "32.5"}, {date, "1", "1"}};
    for (const Header& h : headers) {
        m->fieldByName("BILL_DATE")->setAsString(h.date);
        m->fieldByName("ACC_DATE")->setAsString(h.date);
        m->fieldByName("TAX_FLAG")->setAsString(h.tax);
        m->fieldByName("MONEY_RATE")->setAsString(h.rate);
        const QStringList expected{h.date, h.date, h.tax, "NTD", h.rate, "C01", "A1", "100"};
        // A line the user starts shows them at once; one entered whole keeps them.
        s->append();
        EXPECT_EQ(line(), expected) << h.date.toStdString() << " " << h.tax.toStdString();
        // The copied header values must not count as the user's input, or a line just started
        // would already look changed.
        EXPECT_FALSE(s->modified());
        s->cancel();
        f.enterLine("P1", 1);
        // The price look-up gives the discount.
        EXPECT_EQ(line().mid(0, 7), expected.mid(0, 7)) << h.date.toStdString() << " " << h.tax.toStdString();
    }
    // A header changed while its controls wait: the line reads it all the same.
    {
        // The block limits how long the controls stay disabled: they are released at its closing
        // brace. Within it the new line has to get the header's values without help from any
        // refresh of the controls.
        const data::ControlsDisabled quiet(*m);
        m->fieldByName("TAX_FLAG")->setAsString("2");
        m->fieldByName("MONEY_RATE")->setAsFloat(4);
        f.enterLine("P2", 1);
        EXPECT_EQ(text(s, "TAX_FLAG"), "2");
        EXPECT_EQ(text(s, "MONEY_RATE"), "4");
    }
    // Four headers and the line of P2 make five. The lines started by append in the loop were
    // cancelled and do not count.
    ASSERT_EQ(s->recordCount(), 5);
    s->first();
    // The header's tax flag is 2 by now, while the first line was started under 1. Changing the
    // header does not rewrite this copied column in lines already posted.
    EXPECT_EQ(text(s, "TAX_FLAG"), "1") << "a line keeps what it was given until the save";
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, ALineEnteredWholeHasTheFiguresOfTheSameLineTypedFieldByField)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    data::ClientDataSet* s = f.CDS_DataSub;
    struct Case {
        const char* code;
        double qty;
        document::TFormDocument::LineValues values;
    };
    const Case cases[] = {
        {"P1", 3, {}},
        {"PK-P1-12", 2, {{"B_PRICE", 33.33}, {"U_DIS", 95}}},
        {"4710000000028", 1, {{"U_DIS", 80}}},
        {"P3", 7, {{"V_GIVE_QTY", 2}, {"G_PRICE", 1.5}}},
    };
    // Collects every field of the current line as name=value, so a field added later is compared
    // too. KEYINTIME and RECNO are left out since they may differ between two lines with the same
    // figures; RECNO follows the line's place.
    auto row = [&] {
        QStringList values;
        for (const data::Field* field : s->fields())
            if (field->fieldName() != "KEYINTIME" && field->fieldName() != "RECNO")
                values << field->fieldName() + "=" + field->asString();
        return values;
    };
    for (const Case& c : cases) {
        f.enterLine(c.code, c.qty, c.values);
        // The figures are taken before the next append, which moves the current row to a new line.
        const QStringList entered = row();
        s->append();
        s->fieldByName("TEMPPRODID")->setAsString(c.code);
        s->fieldByName("V_QTY")->setAsFloat(c.qty);
        // The case's own values come after the product code, because the code starts the look-up
        // that gives price and discount. This way 33.33 and 95 stand in place of the pack's 1100
        // and its discount.
        for (const auto& [field, value] : c.values)
            s->fieldByName(field)->setValue(value);
        s->post();
        EXPECT_EQ(entered, row()) << c.code;
        // Two lines that both stayed at zero would be equal as well, so the amount must differ
        // from zero.
        EXPECT_NE(num(s, "AMT"), 0) << c.code;
    }
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, TotalsKeptAsLinesChangeAreThoseOfTheWholeDocument)
{
    DialogScript script;
    // Totals with two decimals let small differences show that rounding to whole units would hide.
    // The setting is made before the form is opened.
    core::iSal_totdot = 2;
    sales::TFormCustSale& f = newSale();
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* s = f.CDS_DataSub;
    // The totals added up again from every line, as a report over the document would.
    auto expectWholeDocument = [&](const char* step) {
        // The sums are built afresh from the rows on every call and owe nothing to the totals the
        // form carries along from change to change.
        data::ExactSum amt, gAmt, profit;
        for (int i = 0; i < s->recordCount(); ++i) {
            // The scope makes row i the one that is read and ends with each pass, so the line the
            // test is working on stays current.
            data::ClientDataSet::RowScope row(*s, i);
            amt.add(num(s, "AMT"));
            gAmt.add(num(s, "G_AMT"));
            profit.add(num(s, "STD_PROFIT"));
        }
        document::TotalsInput in;
        in.sumAmt = amt.value();
        in.sumGAmt = gAmt.value();
        in.totalPlus = num(m, "TOTAL_PLUS");
        in.totalDiscount = num(m, "TOTAL_DISCOUNT");
        in.nowPay = num(m, "NOW_PAY");
        in.payedAmt = num(m, "PAYED_AMT");
        // The form's own rules and settings turn the sums into totals. The comparison therefore
        // finds sums that drifted from the lines; it does not check the tax rules themselves.
        const document::Totals t = document::calcTotals(in, document::taxModeOf(text(m, "TAX_FLAG")), f.settings());
        EXPECT_EQ(num(m, "TOTAL_NETAMT"), t.net) << step;
        EXPECT_EQ(num(m, "TOTAL_TAXAMT"), t.tax) << step;
        EXPECT_EQ(num(m, "TOTAL_TOTAMT"), t.total) << step;
        EXPECT_EQ(num(m, "TOTAL_MONEY"), t.money) << step;
        EXPECT_EQ(f.Ed_Profit->text(), platform::formatFloat("#,##0.00", profit.value())) << step;
    };
    const std::pair<const char*, double> lines[] = {{"P1", 3}, {"P2", 1}, {"P3", 7}, {"PK-P1-12", 2}, {"P3", 1}};
    for (const auto& [code, qty] : lines)
        f.enterLine(code, qty);
    expectWholeDocument("entered");
    // Prices and discounts that no binary fraction holds, on a line in the middle.
    s->setRecNo(2);
    s->edit();
    s->fieldByName("B_PRICE")->setAsFloat(33.33);
    s->fieldByName("U_DIS")->setAsFloat(95);
    s->post();
    s->setRecNo(5);
    s->edit();
    s->fieldByName("B_PRICE")->setAsFloat(0.1);
    s->post();
    expectWholeDocument("edited");
    // A posted line must leave the sums when it is deleted, while a line started and cancelled
    // must neither add to them nor take anything away.
    s->setRecNo(3);
    s->deleteRecord();
    s->append();
    s->cancel();
    expectWholeDocument("a line deleted, a new one given up");
    // The open edit works out the line at quantity 40 and is then given up, so the sums have to
    // return to the line's earlier amounts. The insert that follows puts P2 before the second
    // line.
    s->setRecNo(2);
    s->edit();
    s->fieldByName("V_QTY")->setAsFloat(40);
    s->cancel();
    s->setRecNo(2);
    s->insert();
    s->fieldByName("TEMPPRODID")->setAsString("P2");
    s->fieldByName("V_QTY")->setAsFloat(3);
    s->post();
    expectWholeDocument("an edit given up, a line put in the middle");
    // Each tax mode works out the lines again, so the kept sums change without any line being
    // entered. The round ends at 0, the mode of customer C01.
    for (const char* mode : {"1", "2", "3", "0"}) {
        testsupport::choose(f.taxModeGroup, QString::fromLatin1(mode).toInt());
        expectWholeDocument(mode);
    }
    f.saveButton->click();
    // What is stored is what the panel showed, and a new document given up goes back to it.
    const QString number = text(m, "MASTERBILLID");
    // The total as saved is the reference for both cancelled changes below.
    const double money = num(m, "TOTAL_MONEY");
    EXPECT_EQ(conn().scalar("SELECT TOTAL_MONEY FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble(),
              money);
    f.newButton->click();
    m->fieldByName("CUST_CORP_ID")->setAsString("C01");
    f.enterLine("P1", 9);
    // A part of the message's text is enough to match it, and the Yes confirms that the new
    // document is dropped. The form must then return to the stored sale with its number and total.
    script.expectMessage("確定放棄", ui::Yes);
    f.cancelButton->click();
    ASSERT_EQ(text(m, "MASTERBILLID"), number);
    EXPECT_EQ(num(m, "TOTAL_MONEY"), money);
    // So does a change of the stored document given up.
    f.editButton->click();
    s->first();
    s->deleteRecord();
    script.expectMessage("確定放棄", ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(num(m, "TOTAL_MONEY"), money);
    // After a cancelled change the sums have to start from the stored lines. A leftover from the
    // deleted line would show as soon as P2 is added.
    f.editButton->click();
    f.enterLine("P2", 1);
    expectWholeDocument("a change given up, then another");
    s->first();
    s->deleteRecord();
    expectWholeDocument("the stored document changed again");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, AddDeductRowsAndCashChangeTheReceivable)
{
    // D1 deducts at a rate of 10, so its amount is worked out when the item is chosen. F1 adds and
    // has rate 0, so its amount is typed in.
    exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, P_M, U_RATE) VALUES ('D1', '現金折扣', '-', 10)");
    exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, P_M, U_RATE) VALUES ('F1', '運費', '+', 0)");
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.enterLine("P1", 10); // 1000 + 50 tax
    data::ClientDataSet* p = f.CDS_DataPlus;
    p->append();
    p->fieldByName("PLUS_ITEMID")->setAsString("D1");
    EXPECT_EQ(text(p, "P_M"), "-");
    EXPECT_EQ(num(p, "V_PLUS_AMT"), 105) << "10 % of the document total";
    p->post();
    // The amount on screen is entered without a sign. P_M decides the sign of the stored amount,
    // so the 105 of a "-" item becomes -105.
    EXPECT_EQ(num(p, "PLUS_AMT"), -105);
    p->append();
    p->fieldByName("PLUS_ITEMID")->setAsString("F1");
    p->fieldByName("V_PLUS_AMT")->setAsFloat(60);
    p->post();
    data::ClientDataSet* m = f.CDS_DataMaster;
    EXPECT_EQ(num(m, "TOTAL_PLUS"), -45);
    // 1050 with tax, less 105 and plus 60, leaves 1005 to be received.
    EXPECT_EQ(num(m, "TOTAL_MONEY"), 1005);

    script.expectMessage("現收金額不可大於應收總額..!");
    // The limit is the receivable after the add/deduct rows and not the 1050 of the lines. 1006 is
    // one over and refused; exactly 1005 is accepted and leaves nothing owing.
    EXPECT_FALSE(ui::guarded([&] { m->fieldByName("NOW_PAY")->setAsFloat(1006); }));
    m->fieldByName("NOW_PAY")->setAsFloat(1005);
    EXPECT_EQ(num(m, "TOTAL_SURPLUS"), 0);

    script.expectMessage("科目代號錯誤..!");
    p->edit();
    EXPECT_FALSE(ui::guarded([&] { p->fieldByName("ACCOUNT_ID")->setAsString("9999"); }));
    // The row is still in edit after the refused account and is given up, so that the save finds
    // no open row with a bad account.
    p->cancel();
    f.saveButton->click();
    EXPECT_EQ(
        scalar("SELECT SUM(PLUS_AMT) FROM CUSTSALE_PLUS WHERE MASTERBILLID = ?", {text(m, "MASTERBILLID")}).toDouble(),
        -45);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, BulkDiscountTouchesOnlyLinesPricedInCny)
{
    // The discount looks at the currency of the product's price, not at that of the sale, which
    // stays NTD. P2 is therefore the one line it may touch.
    exec("UPDATE PRODUCT SET MONEY_ID = 'CNY' WHERE PROD_ID = 'P2'");
    DialogScript script;
    sales::TFormCustSale& f = open();
    script.expectMessage("單據請按修改或新增..!");
    f.SBtnBUDIS->click();
    f.newButton->click();
    f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString("C01");
    f.enterLine("P1", 1);
    f.enterLine("P2", 2);
    f.Edit_U_DIS->setText("80");
    f.SBtnBUDIS->click();
    // The boxes cover just the discounted line: 2 x 250 = 500 before, 400 at 80 percent, 100 less.
    EXPECT_EQ(f.Ed_BeforeDis->text(), "500.00");
    EXPECT_EQ(f.Ed_AfterDis->text(), "400.00");
    EXPECT_EQ(f.Ed_Dis->text(), "100.00");
    f.CDS_DataSub->first();
    EXPECT_EQ(num(f.CDS_DataSub, "U_DIS"), 100) << "other currencies keep their discount";
    EXPECT_EQ(num(f.CDS_DataMaster, "TOTAL_NETAMT"), 500);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, ApprovedAndSettledSalesAreLocked)
{
    DialogScript script;
    QString number;
    sales::TFormCustSale& f = savedSale(number);

    // The button works as a switch on the stored sale: the first click approves, and a second one
    // further down takes the approval back, after which the edit lock for approval is gone.
    f.SBtnAgree->click();
    EXPECT_EQ(f.Edit_Agree->text(), "Y");
    EXPECT_EQ(scalar("SELECT AGREE_USER FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toString(), "A01");
    script.expectMessage("◤" + number + "單號已覆核◢..!");
    f.editButton->click();
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    f.SBtnAgree->click();
    EXPECT_EQ(f.Edit_Agree->text(), "N");

    // The settlement row is written straight into the table while the form stands on the sale.
    // Both buttons must notice it without the sale being opened again.
    exec("INSERT INTO REC_SUB (MASTERBILLID, TRAN_BILLID, PATCH_AMT, FLAG_MARK) VALUES ('R1', ?, 10, 'P')", {number});
    script.expectMessage("單據已沖帳不可修改..!");
    f.editButton->click();
    script.expectMessage("單據已沖帳不可刪除..!");
    f.deleteButton->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toInt(), 1);
    EXPECT_EQ(script.pending(), 0);
}

// Clerk B, on a connection of their own, settles part of a sale or withdraws that settlement while
// clerk A has the sale on the screen: A's save or delete must leave what B committed as it stands.
TEST_F(SaleTest, ASettlementCommittedWhileTheSaleIsOpenIsNotWrittenOver)
{
    // The colleague works through a second connection to the same database, so their changes reach
    // the form only by way of what is stored.
    db::Connection colleague(testsupport::embeddedParams(session->database()));
    QString number;
    // The number is captured by reference and filled by savedSale in the first block, so settle
    // may be called only after that. The blocks below share this one sale and must keep their
    // order, each withdrawing its settlement before the next begins.
    auto settle = [&] {
        colleague.exec(
            "INSERT INTO REC_SUB (MASTERBILLID, TRAN_BILLID, PATCH_AMT, FLAG_MARK) VALUES ('R1', ?, 30, 'P')",
            {number});
    };
    auto withdraw = [&] { colleague.exec("DELETE FROM REC_SUB WHERE MASTERBILLID = 'R1'"); };
    // Gives the stored amounts as paid/left/total due, or "gone" when the sale has no row, so one
    // comparison covers both the figures and the sale's existence.
    auto storedFigures = [&] {
        db::Query q(conn(), "SELECT PAYED_AMT, SURPLUS, TOTAL_SURPLUS FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?");
        q.bind(0, number);
        q.open();
        return q.next() ? QStringLiteral("%1/%2/%3").arg(q.asFloat(0)).arg(q.asFloat(1)).arg(q.asFloat(2))
                        : QStringLiteral("gone");
    };

    {
        SCOPED_TRACE("settled after the edit began: the save is refused as an edit of a settled sale");
        DialogScript script;
        sales::TFormCustSale& f = savedSale(number);
        testsupport::click(f.editButton);
        f.enterLine("P2", 1);
        settle();
        script.expectMessage("單據已沖帳不可修改..!");
        testsupport::click(f.saveButton);
        // The sale is 100 plus 5 tax. The colleague's 30 leaves 75, and these stored figures
        // follow from the REC_SUB row alone. The refused save must not put back the 0 paid that
        // the form had read.
        EXPECT_EQ(storedFigures(), "30/75/105");
        EXPECT_EQ(stored("CUSTSALE_DETAIL", number), 1);
        // A refused save leaves the sale in edit with the extra line on it, so the clerk has to
        // give the edit up before the sale can be left.
        script.expectMessage("確定放棄編輯該筆資料  ?", ui::Yes);
        testsupport::click(f.cancelButton);
        EXPECT_EQ(script.pending(), 0);
        withdraw();
    }
    {
        SCOPED_TRACE("read while settled, withdrawn before the edit: the save is told and the sale read again");
        DialogScript script;
        // The order matters here: the form must read the sale with 30 paid, and the withdrawal
        // must come before the edit. The clerk then starts from figures that no longer match the
        // stored ones.
        settle();
        sales::TFormCustSale& f = open();
        ASSERT_TRUE(f.CDS_DataMaster->locate("MASTERBILLID", number));
        EXPECT_EQ(num(f.CDS_DataMaster, "PAYED_AMT"), 30);
        withdraw();
        testsupport::click(f.editButton);
        f.enterLine("P2", 1);
        script.expectMessage("此筆資料已被其他使用者修改或刪除..!");
        testsupport::click(f.saveButton);
        // Paid is 0 again and the total still 105, so neither the outdated 30 nor the line of P2
        // was written.
        EXPECT_EQ(storedFigures(), "0/105/105");
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        EXPECT_EQ(num(f.CDS_DataMaster, "PAYED_AMT"), 0) << "the form shows the sale as stored now";
        EXPECT_EQ(script.pending(), 0);
    }
    {
        SCOPED_TRACE("settled while the delete is being confirmed: the delete is refused");
        DialogScript script;
        sales::TFormCustSale& f = open();
        ASSERT_TRUE(f.CDS_DataMaster->locate("MASTERBILLID", number));
        // settle runs while the question is on the screen, after any check made before it. The
        // delete therefore has to look for settlements again once the user has said Yes.
        script.expectMessage("確定刪除該筆資料  ?", ui::Yes, settle).expectMessage("單據已沖帳不可刪除..!");
        testsupport::click(f.deleteButton);
        EXPECT_EQ(storedFigures(), "30/75/105");
        EXPECT_EQ(stored("CUSTSALE_DETAIL", number), 1);
        EXPECT_EQ(f.CDS_DataMaster->recordCount(), 1);
        EXPECT_EQ(script.pending(), 0);
        withdraw();
    }
    {
        SCOPED_TRACE("deleted by the colleague while being edited: the save does not store it again");
        DialogScript script;
        sales::TFormCustSale& f = open();
        ASSERT_TRUE(f.CDS_DataMaster->locate("MASTERBILLID", number));
        testsupport::click(f.editButton);
        f.enterLine("P2", 1);
        // The dependent rows are removed before the master, and the whole sale disappears while
        // the form still holds it in edit.
        for (const char* table : {"CUSTSALE_DETAIL", "PROD_CHGDATA", "CUSTSALE_MASTER"})
            colleague.exec(QStringLiteral("DELETE FROM %1 WHERE MASTERBILLID = ?").arg(QLatin1String(table)), {number});
        // The function runs while the message is showing, so it proves that the form had already
        // read the data again by then and did not wait for the message to be closed.
        script.expectMessage("此筆資料已被其他使用者修改或刪除..!", ui::Ok, [&] {
            EXPECT_FALSE(f.CDS_DataMaster->locate("MASTERBILLID", number)) << "the message stands over what is stored";
        });
        testsupport::click(f.saveButton);
        EXPECT_EQ(storedFigures(), "gone");
        // The lines and the PROD_CHGDATA rows are counted as well, since a save that stopped at
        // the missing master could still have left new rows without one.
        EXPECT_EQ(stored("CUSTSALE_DETAIL", number), 0);
        EXPECT_EQ(stored("PROD_CHGDATA", number), 0);
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
        EXPECT_EQ(script.pending(), 0);
    }
}

TEST_F(SaleTest, ApprovingWhileEditingSurvivesTheSave)
{
    DialogScript script;
    QString number;
    sales::TFormCustSale& f = savedSale(number);
    f.editButton->click();
    // Approval is given after the edit began, when the form's record still says N. The save that
    // follows must not write that N over the approval.
    f.SBtnAgree->click();
    f.saveButton->click();
    EXPECT_EQ(scalar("SELECT AGREE_YN FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toString(), "Y");
    EXPECT_EQ(f.Edit_Agree->text(), "Y");
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, DeleteRemovesEverythingOrNothing)
{
    DialogScript script;
    QString number;
    sales::TFormCustSale& f = savedSale(number);
    // The voucher belongs to the sale through its source type BC and the sale's number. That link
    // is what brings up the second question on delete.
    exec("INSERT INTO ACCOUNTVOUCHER_MASTER (MASTERBILLID, SOURCE_TYPE, SOURCE_ID) VALUES ('V1', 'BC', ?)", {number});
    exec("INSERT INTO ACCOUNTVOUCHER_DETAIL (MASTERBILLID, KEYINTIME, ITEM_NO) VALUES ('V1', '140101-000000 000', 1)");

    // Keeping the voucher keeps the sale, on the list and in the database.
    script.expectMessage("確定刪除該筆資料  ?", ui::Yes).expectMessage("該單已轉傳票是否一並刪除傳票", ui::No);
    // Answering No to the second question stops the whole delete, although the first was answered
    // Yes. A sale removed on its own would leave a voucher whose source no longer exists.
    f.deleteButton->click();
    EXPECT_EQ(f.CDS_DataMaster->recordCount(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ?", {number}).toInt(), 1);

    // The same two questions come again, as the first attempt changed nothing. With Yes to both,
    // the sale, its lines and the voucher's lines go together.
    script.expectMessage("確定刪除該筆資料  ?", ui::Yes).expectMessage("該單已轉傳票是否一並刪除傳票", ui::Yes);
    f.deleteButton->click();
    EXPECT_EQ(f.CDS_DataMaster->recordCount(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ?", {number}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ACCOUNTVOUCHER_DETAIL WHERE MASTERBILLID = 'V1'").toInt(), 0);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, CopyRepricesTheLinesThenKeepsTheirPrices)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.enterLine("P1", 2);
    // enterLine leaves the posted line current, so it can be edited directly. The discount of 90
    // differs from what the look-up gives, which makes it possible to tell a kept value from a
    // fresh one.
    f.CDS_DataSub->edit();
    f.CDS_DataSub->fieldByName("U_DIS")->setAsFloat(90);
    f.CDS_DataSub->post();
    f.saveButton->click();
    f.SBtnCopy->click();
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(text(f.CDS_DataMaster, "CUST_CORP_ID"), "C01");
    ASSERT_EQ(f.CDS_DataSub->recordCount(), 1);
    EXPECT_EQ(num(f.CDS_DataSub, "U_DIS"), 90);
    // 2 x 100 at 90 percent. The copy ran the look-up for its cost and then kept the line's own
    // price and discount, so the amount is not back at 200.
    EXPECT_EQ(num(f.CDS_DataSub, "AMT"), 180);
    EXPECT_EQ(num(f.CDS_DataSub, "STD_COST"), 60) << "the look-up ran";
    f.saveButton->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_MASTER").toInt(), 2);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, StockChecksWarnOrRefuseByTheSetting)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    // The setting is changed while the form is open and counts from the next line on. The quantity
    // is 101 because every product starts with 100 in stock.
    core::iSal_lower_nowqty = 1;
    script.expectMessage("出貨量大於現有數量..!");
    f.enterLine("P1", 101);
    EXPECT_EQ(f.CDS_DataSub->state(), data::DataSetState::Browse) << "a warning only";
    core::iSal_lower_nowqty = 2;
    script.expectMessage("出貨量大於現有數量..!");
    EXPECT_FALSE(ui::guarded([&] { f.enterLine("P2", 101); }));
    // Both settings show the same message, so the dataset's state tells them apart: Browse means
    // the line was posted, Insert means it is still open and must be cancelled.
    EXPECT_EQ(f.CDS_DataSub->state(), data::DataSetState::Insert) << "refused";
    f.CDS_DataSub->cancel();
    EXPECT_EQ(script.pending(), 0);
}

// A picture of a sale with lines for a person to look at:
// TALLYVO_SCREENSHOT_DIR=/some/folder test_sales --gtest_filter='*Screenshot*'
TEST_F(SaleTest, Screenshot)
{
    const QString shots = qEnvironmentVariable("TALLYVO_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "TALLYVO_SCREENSHOT_DIR not set";
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.enterLine("P1", 3);
    f.enterLine("4710000000028", 1);
    f.enterLine("PK-P1-12", 2);
    f.CDS_DataMaster->fieldByName("NOTE")->setAsString("週五前送達");
    f.resize(1366 - 161, 768 - 120);
    f.showEditPage();
    // Lets the pending layout and paint events run, so the picture shows the page at its new size.
    QCoreApplication::processEvents();
    // Saving gives false when the file cannot be written, for instance because the folder does not
    // exist, and the test then fails.
    EXPECT_TRUE(f.grab().save(shots + "/sale.png"));
}

// A clerk works through the lines of a sale: lines added at the end, one inserted and one removed in
// the middle, a figure changed on a line above; the grid stays on the line worked on, the line
// numbers follow the rows, and the list shows the saved totals.
TEST_F(SaleTest, TheGridFollowsLinesAddedInsertedAndRemoved)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    f.resize(1366, 768);
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* s = f.CDS_DataSub;
    widgets::DataGrid* g = f.linesGrid;
    // Writes each line as number:code:amount, so one string shows the order of the lines, their
    // numbering and their figures.
    auto codes = [&] {
        QStringList out;
        for (int i = 0; i < s->recordCount(); ++i) {
            data::ClientDataSet::RowScope row(*s, i);
            out << QStringLiteral("%1:%2:%3").arg(text(s, "RECNO"), text(s, "TEMPPRODID"), text(s, "AMT"));
        }
        return out.join(' ');
    };
    // The row counts from 0 here while setRecNo counts from 1, so setRecNo(2) goes with
    // expectOn(1). The dataset's position, the grid's current cell and the grid's selection must
    // all name the same line.
    auto expectOn = [&](int row, const char* step) {
        QCoreApplication::processEvents();
        EXPECT_EQ(s->currentIndex(), row) << step;
        EXPECT_EQ(g->currentIndex().row(), row) << step;
        EXPECT_EQ(g->selectedRowsInOrder(), QList<int>{row}) << step;
        QList<int> selected;
        // The selection holds an index for each selected cell, so a row selected across its
        // columns would appear many times. Each row is kept once.
        for (const QModelIndex& i : g->selectionModel()->selectedIndexes())
            if (!selected.contains(i.row()))
                selected << i.row();
        EXPECT_EQ(selected, QList<int>{row}) << step;
    };
    f.enterLine("P1", 1);
    f.enterLine("P2", 2);
    f.enterLine("P3", 3);
    expectOn(2, "three lines entered");
    EXPECT_EQ(codes(), "1:P1:100 2:P2:500 3:P3:30");

    s->setRecNo(2);
    s->edit();
    s->fieldByName("V_QTY")->setAsFloat(4);
    // 4 x 250, read before the post. The discount of 50 then halves it to 500, also while the line
    // is still open.
    EXPECT_EQ(num(s, "AMT"), 1000) << "the amount follows the quantity at once";
    s->fieldByName("U_DIS")->setAsFloat(50);
    EXPECT_EQ(num(s, "AMT"), 500) << "and the discount";
    s->post();
    expectOn(1, "a line above changed");

    // The new line goes in before the current one and takes its place, so the row stays 1 and P2
    // moves down to number 3. No quantity is typed: the amount of 10 is that of one P3.
    s->insert();
    s->fieldByName("TEMPPRODID")->setAsString("P3");
    s->post();
    expectOn(1, "a line inserted in the middle");
    EXPECT_EQ(codes(), "1:P1:100 2:P3:10 3:P2:500 4:P3:30");

    // Number 3 is P2, pushed down by the insert. After its removal the line that followed moves up
    // into its place and becomes the current one.
    s->setRecNo(3);
    s->deleteRecord();
    EXPECT_EQ(codes(), "1:P1:100 2:P3:10 3:P3:30");
    expectOn(2, "a line removed in the middle");

    f.enterLine("P1", 2);
    expectOn(3, "a line added at the end");
    EXPECT_EQ(codes(), "1:P1:100 2:P3:10 3:P3:30 4:P1:200");

    // Going to the list page and back must not lose the line worked on or its selection.
    f.formPages->setCurrentWidget(f.browsePage);
    QCoreApplication::processEvents();
    f.formPages->setCurrentWidget(f.editPage);
    expectOn(3, "back from the list page");

    f.saveButton->click();
    const double total = num(m, "TOTAL_TOTAMT");
    EXPECT_GT(total, 0);
    f.formPages->setCurrentWidget(f.browsePage);
    QCoreApplication::processEvents();
    const QAbstractItemModel* list = f.browseGrid->model();
    // The list's current row must be the sale just saved. The total is then looked for in any of
    // its cells, so the test does not depend on the order of the columns.
    const int row = f.browseGrid->currentIndex().row();
    ASSERT_GE(row, 0);
    QStringList shown;
    for (int c = 0; c < list->columnCount(); ++c)
        shown << list->index(row, c).data().toString();
    EXPECT_TRUE(shown.contains(platform::formatFloat(core::sSalTotFormat, total))) << shown.join('|').toStdString();
    testsupport::screenshot(&f, "try_sale_list_after_save");
    EXPECT_EQ(script.pending(), 0);
}

// A line takes the product's texts as they are stored when it is entered: a name another user
// changed since the sale was opened, and names as wide as their column.
TEST_F(SaleTest, ALineTakesTheProductsTextsAsStoredNow)
{
    DialogScript script;
    // Four characters, the last of them a space, and 96 more make a name of 100 characters. The
    // space in the middle must be kept as well.
    const QString wide = QStringLiteral("尾空白 ") + QString(96, QChar(u'長'));
    product("1:-", "4710000000059", wide, 20, 10);
    sales::TFormCustSale& f = newSale();
    data::ClientDataSet* s = f.CDS_DataSub;
    f.enterLine("P1", 1);
    {
        db::Connection other(testsupport::embeddedParams(session->database()));
        // The name changes after P1 was already used on this sale, so a product text remembered
        // from the first line would be found out on the second.
        other.exec(QStringLiteral("UPDATE PRODUCT SET PROD_NAME = '新的名稱' WHERE PROD_ID = 'P1'"));
    }
    f.enterLine("P1", 1);
    EXPECT_EQ(text(s, "PROD_NAME"), "新的名稱") << "the next line shows the new name";
    f.enterLine("1:-", 1);
    EXPECT_EQ(text(s, "PROD_NAME"), wide);
    f.saveButton->click();
    // Three lines stored means that the line with the full-width name was accepted by the database
    // as well as by the form.
    EXPECT_EQ(stored("CUSTSALE_DETAIL", text(f.CDS_DataMaster, "MASTERBILLID")), 3);
    EXPECT_EQ(script.pending(), 0);
}

// A saved sale edited again: a change saved shows in the stored lines and totals; a change
// cancelled leaves the form, its lines and its totals as saved.
TEST_F(SaleTest, ASavedSaleEditedThenCancelledShowsWhatIsStored)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* s = f.CDS_DataSub;
    f.enterLine("P1", 1);
    f.enterLine("P2", 2);
    f.enterLine("P3", 3);
    f.saveButton->click();
    const QString number = text(m, "MASTERBILLID");
    // Asks the database each time it is called, so the stored total can be compared with the
    // form's both before and after an edit.
    auto storedTotal = [&] {
        return scalar("SELECT TOTAL_TOTAMT FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble();
    };
    auto lines = [&] {
        QStringList out;
        for (int i = 0; i < s->recordCount(); ++i) {
            data::ClientDataSet::RowScope row(*s, i);
            out << text(s, "TEMPPRODID") + "=" + text(s, "AMT");
        }
        return out.join(' ');
    };
    const QString saved = lines();
    const double savedTotal = num(m, "TOTAL_TOTAMT");
    EXPECT_EQ(storedTotal(), savedTotal);

    f.editButton->click();
    s->setRecNo(2);
    s->edit();
    s->fieldByName("V_QTY")->setAsFloat(5);
    s->post();
    // Shows that the edit really moved the total; otherwise its return to the saved value after
    // the cancel would prove nothing.
    EXPECT_NE(num(m, "TOTAL_TOTAMT"), savedTotal);
    script.expectMessage("確定放棄編輯該筆資料", ui::Yes);
    f.cancelButton->click();
    EXPECT_EQ(lines(), saved) << "cancelled";
    EXPECT_EQ(num(m, "TOTAL_TOTAMT"), savedTotal) << "cancelled";

    // The same change is made a second time and now saved, so cancel and save are compared on
    // equal input.
    f.editButton->click();
    s->setRecNo(2);
    s->edit();
    s->fieldByName("V_QTY")->setAsFloat(5);
    s->post();
    const double edited = num(m, "TOTAL_TOTAMT");
    f.saveButton->click();
    EXPECT_EQ(storedTotal(), edited);
    // AMT is the amount before tax for this customer, so the sum is 100 + 1250 + 30 = 1380 and
    // lies below the document's total.
    EXPECT_EQ(scalar("SELECT SUM(AMT) FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ?", {number}).toDouble(),
              100 + 5 * 250 + 30);
    EXPECT_EQ(script.pending(), 0);
}

// A field's width counts characters, as the server does: a name of 100 characters beyond the basic
// plane (200 places in a QString) is kept whole in the line and saved so.
TEST_F(SaleTest, ANameOfCharactersBeyondTheBasicPlaneIsKeptWhole)
{
    DialogScript script;
    // Each of these characters takes two QChars, a surrogate pair. A width counted in QChars would
    // cut the name after 50 characters.
    QString astral;
    for (int i = 0; i < 100; ++i)
        astral += QStringLiteral("𠀀");
    product("P4", "4710000000042", astral, 20, 10);
    sales::TFormCustSale& f = newSale();
    f.enterLine("P4", 1);
    EXPECT_EQ(text(f.CDS_DataSub, "PROD_NAME"), astral);
    f.saveButton->click();
    // The name is compared again as read back from the table, because the form's field and the
    // stored column each have a width that could shorten it.
    EXPECT_EQ(
        scalar("SELECT PROD_NAME FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ?", {text(f.CDS_DataMaster, "MASTERBILLID")})
            .toString(),
        astral);
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

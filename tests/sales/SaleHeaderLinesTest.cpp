// A sale whose header changes between its lines: each new line takes the header as it is then,
// whichever document it is in, and the save keeps the lines in the order they stand.
#include "SaleFixture.h"

#include "support/DialogScript.h"

#include <QCoreApplication>

namespace saletest {

using testsupport::DialogScript;

// Three tests drive the sale form through its data sets and buttons, then query the database for
// what was saved. Setting a field on the master changes the header, and a line entered afterwards
// must carry the header's values of that moment. The first test also checks line order through the
// save, the second checks totals against the same lines entered directly, and the third moves
// between documents. The checks read the current detail row, so they must come right after the
// line they concern.
TEST_F(SaleTest, EachLineTakesTheHeaderOfItsMomentAndTheSaveKeepsTheirOrder)
{
    DialogScript script;
    exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 30)");
    exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('B1', '分倉')");
    sales::TFormCustSale& f = newSale();
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* s = f.CDS_DataSub;
    // Both lambdas below read through this one list, so header and line are compared field by
    // field in the same order.
    const char* const copied[] = {"CUST_CORP_ID", "STOCK_ID",  "MONEY_ID", "MONEY_RATE",
                                  "TAX_FLAG",     "BILL_DATE", "ACC_DATE"};
    std::vector<QStringList> given;
    auto header = [&] {
        QStringList out;
        for (const char* name : copied)
            out << text(m, name);
        return out;
    };
    auto line = [&] {
        QStringList out;
        for (const char* name : copied)
            out << text(s, name);
        return out;
    };
    const QString otherDate = QDate::currentDate().addDays(-2).toString("yyyy/MM/dd");
    // Nothing resets the header between steps, so the changes build up. USD is stored at 30 but
    // the header is then set to 31.5, so a line that looked its rate up by currency instead of
    // reading the header would fail.
    const std::vector<std::pair<const char*, QString>> steps = {
        {"", ""},
        {"CUST_CORP_ID", "C02"},
        {"STOCK_ID", "B1"},
        {"MONEY_ID", "USD"},
        {"MONEY_RATE", "31.5"},
        {"BILL_DATE", otherDate},
        {"TAX_FLAG", "2"},
        {"TAX_FLAG", "3"},
        {"TAX_FLAG", "0"},
        {"CUST_CORP_ID", "C01"},
        {"MONEY_ID", "NTD"},
    };
    const char* codes[] = {"P1", "P2", "P3", "PK-P1-12"};
    int n = 0;
    for (const auto& [name, value] : steps) {
        if (*name)
            m->fieldByName(name)->setAsString(value);
        // Read before the line is entered: if entering the line altered the header, the two lists
        // would differ.
        const QStringList expected = header();
        // The four codes repeat over the eleven steps, so the third line is P3 and the fifth is P1
        // again.
        f.enterLine(QString::fromLatin1(codes[n++ % 4]), 2);
        EXPECT_EQ(line(), expected) << "after " << name << "=" << value.toStdString();
        EXPECT_EQ(num(s, "U_DIS"), 100) << name;
        given.push_back(line());
    }
    // Cell by cell on a line in the middle, then a line inserted before it.
    s->setRecNo(3);
    s->edit();
    s->fieldByName("V_QTY")->setAsFloat(5);
    s->fieldByName("B_PRICE")->setAsFloat(33.3);
    s->fieldByName("U_DIS")->setAsFloat(85);
    s->post();
    // Record numbers count from 1, and the insert goes before the current row, so the new line
    // becomes the third and P3 the fourth.
    s->setRecNo(3);
    // The last flag set was 0, so a line showing 1 must have read the header at the insert.
    m->fieldByName("TAX_FLAG")->setAsString("1");
    s->insert();
    s->fieldByName("TEMPPRODID")->setAsString("P2");
    s->post();
    EXPECT_EQ(line(), header()) << "the line inserted in the middle";
    given.insert(given.begin() + 2, line());
    // Taken before the save, so it holds the order on the screen: P1, P2, the inserted P2, P3 and
    // so on.
    const QStringList keysShown = [&] {
        QStringList out;
        for (int i = 0; i < s->recordCount(); ++i) {
            // Row indexes here start at 0, unlike setRecNo.
            data::ClientDataSet::RowScope row(*s, i);
            out << text(s, "TEMPPRODID");
        }
        return out;
    }();
    f.saveButton->click();
    const QString number = text(m, "MASTERBILLID");
    // Eleven steps and the inserted line make 12. The order is compared only once all of them are
    // stored.
    ASSERT_EQ(stored("CUSTSALE_DETAIL", number), int(steps.size()) + 1);
    // The stored lines in the order of their keys: as they stood on the screen.
    db::Query q(conn(), QStringLiteral("SELECT TEMPPRODID, TAX_FLAG, MONEY_RATE, CUST_CORP_ID, STOCK_ID, KEYINTIME"
                                       " FROM CUSTSALE_DETAIL WHERE MASTERBILLID = ? ORDER BY KEYINTIME"));
    q.bind(0, number);
    q.open();
    QStringList keysStored;
    while (q.next())
        keysStored << q.asString(0).trimmed();
    EXPECT_EQ(keysStored, keysShown);
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, TotalsInEachTaxModeFollowTheCells)
{
    DialogScript script;
    // Each flag gets two sales: one reaches its lines by edits and a deletion, the other enters
    // the final lines directly.
    for (const char* flag : {"0", "1", "2", "3"}) {
        sales::TFormCustSale& f = newSale();
        data::ClientDataSet* m = f.CDS_DataMaster;
        data::ClientDataSet* s = f.CDS_DataSub;
        m->fieldByName("TAX_FLAG")->setAsString(flag);
        f.enterLine("P1", 3);
        f.enterLine("P2", 1);
        f.enterLine("P3", 7);
        // P2 is record 2 only while P1 is still there, so it is edited before record 1 is deleted.
        // What remains is P2 with 4 and P3 with 7.
        s->setRecNo(2);
        s->edit();
        s->fieldByName("V_QTY")->setAsFloat(4);
        s->fieldByName("B_PRICE")->setAsFloat(99.5);
        s->fieldByName("U_DIS")->setAsFloat(90);
        s->post();
        s->setRecNo(1);
        s->deleteRecord();
        const QStringList shown = {text(m, "TOTAL_NETAMT"), text(m, "TOTAL_TAXAMT"), text(m, "TOTAL_TOTAMT")};
        // The same lines entered whole in a new sale.
        sales::TFormCustSale& g = newSale();
        g.CDS_DataMaster->fieldByName("TAX_FLAG")->setAsString(flag);
        g.enterLine("P2", 4);
        // The price and discount go in before P3 is entered, while P2 is still the current row.
        g.CDS_DataSub->edit();
        g.CDS_DataSub->fieldByName("B_PRICE")->setAsFloat(99.5);
        g.CDS_DataSub->fieldByName("U_DIS")->setAsFloat(90);
        g.CDS_DataSub->post();
        g.enterLine("P3", 7);
        const QStringList whole = {text(g.CDS_DataMaster, "TOTAL_NETAMT"), text(g.CDS_DataMaster, "TOTAL_TAXAMT"),
                                   text(g.CDS_DataMaster, "TOTAL_TOTAMT")};
        EXPECT_EQ(shown, whole) << "tax flag " << flag;
        f.saveButton->click();
        const QString number = text(m, "MASTERBILLID");
        // Stored and shown totals both pass through QString::number, so 95 and 95.00 compare
        // equal.
        const QStringList saved = {
            QString::number(
                scalar("SELECT TOTAL_NETAMT FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble()),
            QString::number(
                scalar("SELECT TOTAL_TAXAMT FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble()),
            QString::number(
                scalar("SELECT TOTAL_TOTAMT FROM CUSTSALE_MASTER WHERE MASTERBILLID = ?", {number}).toDouble())};
        EXPECT_EQ(saved, (QStringList{QString::number(num(m, "TOTAL_NETAMT")), QString::number(num(m, "TOTAL_TAXAMT")),
                                      QString::number(num(m, "TOTAL_TOTAMT"))}))
            << flag;
        g.saveButton->click();
    }
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, ANewLineTakesTheHeaderOfTheDocumentItIsIn)
{
    DialogScript script;
    sales::TFormCustSale& f = newSale();
    data::ClientDataSet* m = f.CDS_DataMaster;
    data::ClientDataSet* s = f.CDS_DataSub;
    // The document number is in this list too, so a line attached to another sale fails.
    const char* const copied[] = {"MASTERBILLID", "CUST_CORP_ID", "STOCK_ID",  "MONEY_ID",
                                  "MONEY_RATE",   "TAX_FLAG",     "BILL_DATE", "ACC_DATE"};
    auto same = [&](const char* step) {
        for (const char* name : copied)
            EXPECT_EQ(text(s, name), text(m, name)) << step << " " << name;
        EXPECT_EQ(num(s, "U_DIS"), 100) << step;
    };
    f.enterLine("P1", 1);
    same("first sale");
    f.saveButton->click();
    const QString first = text(m, "MASTERBILLID");

    // Another sale for another customer, cancelled.
    f.newButton->click();
    // A customer unlike the first sale's makes any value left over from this sale visible later.
    m->fieldByName("CUST_CORP_ID")->setAsString("C02");
    f.enterLine("P2", 1);
    same("second sale");
    // The answer is queued before the click, because the click itself raises the question.
    script.expectMessage("確定放棄編輯該筆資料", ui::Yes);
    f.cancelButton->click();
    // Cancelling must bring back the saved sale, since the steps below edit whatever document is
    // current.
    ASSERT_EQ(text(m, "MASTERBILLID"), first);

    // The first again, edited: a line added takes its header, not the cancelled one's.
    f.editButton->click();
    f.enterLine("P3", 1);
    same("first sale edited");

    // The header changed, and changed while its controls wait, then a line.
    m->fieldByName("TAX_FLAG")->setAsString("2");
    f.enterLine("P1", 1);
    same("after the tax flag changed");
    {
        // The guard ends with this block, before the next line is entered. Flag 3 and rate 2, set
        // while it held, must still reach that line.
        const data::ControlsDisabled quiet(*m);
        m->fieldByName("TAX_FLAG")->setAsString("3");
        m->fieldByName("MONEY_RATE")->setAsFloat(2);
    }
    f.enterLine("P2", 1);
    same("after the controls waited");
    f.saveButton->click();
    // P1 from the first save, then P3, P1 and P2 from the edit.
    EXPECT_EQ(stored("CUSTSALE_DETAIL", first), 4);
    // Counted over the whole table, not one document, so the cancelled sale's line would be found
    // under any number.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUSTSALE_DETAIL WHERE CUST_CORP_ID = 'C02'").toInt(), 0);
    EXPECT_EQ(script.pending(), 0);
}

} // namespace saletest

// The sale's document list and line pickers: captions, quick search, sort, the search dialogs, the
// history, pack and shared-barcode pickers, and the totals panel of the cash-register edition.
#include "SaleFixture.h"

#include "core/FrmSearchData.h"
#include "core/FrmSearchStoryProd.h"
#include "core/ProductLine.h"
#include "platform/ui/Dispatcher.h"
#include "platform/widgets/DataGrid.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/DocumentDrivers.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace saletest {

using testsupport::DialogScript;

namespace {

QStringList numbers(sales::TFormCustSale& f)
{
    QStringList out;
    for (int i = 0; i < f.CDS_DataMaster->recordCount(); ++i) {
        data::ClientDataSet::RowScope row(*f.CDS_DataMaster, i);
        out << f.CDS_DataMaster->fieldByName("MASTERBILLID")->asString();
    }
    return out;
}

int listRow(QListWidget* list, const QString& title)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == title)
            return i;
    return -1;
}

/// Answers the next table search by ticking the rows whose `field` is one of `values`.
/// Picks the rows whose field holds the values; `headings` and `raw`, when given, take the headings
/// shown and those that are a bare column name.
void pickRows(DialogScript& script, const QString& field, const QStringList& values, QStringList* headings = nullptr,
              QStringList* raw = nullptr)
{
    script.expectDialog("TFormSearchData", [field, values, headings, raw](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        if (headings)
            *headings = testsupport::shownHeadings(*d.resultGrid);
        if (raw)
            *raw = testsupport::rawHeadings(*d.resultGrid);
        // A search by the field first when the list may not hold the rows.
        if (values.size() == 1) {
            d.fieldBox->setCurrentIndex(d.fieldNameBox->findText(field));
            d.matchModeGroup->setItemIndex(0);
            d.keywordEdit->setText(values[0]);
            d.searchButton->click();
        }
        data::ClientDataSet* set = d.resultGrid->dataModel()->dataSet();
        for (const QString& v : values)
            for (int i = 0; i < set->recordCount(); ++i) {
                data::ClientDataSet::RowScope row(*set, i);
                if (set->fieldByName(field)->asString() == v)
                    d.resultGrid->setCurrentIndex(d.resultGrid->model()->index(i, 0));
            }
        d.BTCMDOK->click();
        return d.result();
    });
}

} // namespace

class SaleListTest : public SaleTest {
  protected:
    /// Three saved sales: C01 with P1, C02 with P2, C01 with P3 and a note.
    sales::TFormCustSale& threeSales()
    {
        DialogScript script;
        sales::TFormCustSale& f = open();
        const char* rows[][3] = {{"C01", "P1", ""}, {"C02", "P2", ""}, {"C01", "P3", "急件 週五"}};
        for (const auto& [customer, code, note] : rows) {
            f.newButton->click();
            f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->setAsString(customer);
            f.CDS_DataMaster->fieldByName("NOTE")->setAsString(QString::fromUtf8(note));
            f.enterLine(code, 1);
            f.saveButton->click();
        }
        EXPECT_EQ(script.pending(), 0);
        return f;
    }
    QString number(int n) const { return "BC" + today() + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }
};

TEST_F(SaleListTest, ListShowsCaptionsAndIsSearchedSortedAndPicked)
{
    sales::TFormCustSale& f = threeSales();
    // The side bar and the list speak the user's words, not column names.
    EXPECT_EQ(f.sortList->item(0)->text(), "單據號碼");
    EXPECT_GE(listRow(f.sortList, "客戶名稱"), 0);
    EXPECT_EQ(listRow(f.sortList, "CUST_CORP_NAME"), -1);
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("TOTAL_SURPLUS")->displayLabel(), "應收額");

    // Quick search: a piece of the note, with a quote that stays a value.
    f.searchColumn->setCurrentIndex(listRow(f.sortList, "備註"));
    f.searchText->setText("週五");
    QTest::keyClick(f.searchText, Qt::Key_Return);
    EXPECT_EQ(numbers(f), QStringList{number(3)});
    f.searchText->setText("x' OR '1'='1");
    QTest::keyClick(f.searchText, Qt::Key_Return);
    EXPECT_TRUE(numbers(f).isEmpty());
    // A typed _ or % is text too: no note holds one, though the third note has characters.
    for (const char* typed : {"_", "件%"}) {
        f.searchText->setText(QString::fromUtf8(typed));
        QTest::keyClick(f.searchText, Qt::Key_Return);
        EXPECT_TRUE(numbers(f).isEmpty()) << typed;
    }

    // Sort by customer name: 大同 before 小林 in the collation's order, every sale back.
    f.sortListClick(listRow(f.sortList, "客戶名稱"));
    EXPECT_EQ(f.CDS_DataMaster->recordCount(), 3);
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("CUST_CORP_ID")->asString(),
              scalar("SELECT FIRST 1 CUST_CORP_ID FROM CUSTSALE_MASTER ORDER BY CUST_CORP_NAME").toString());

    // The search dialog: two ticked sales make the list.
    DialogScript script;
    pickRows(script, "MASTERBILLID", {number(3), number(1)});
    f.SBtnSearch->click();
    EXPECT_EQ(numbers(f), QStringList({number(1), number(3)}));

    // Search by line content: the sale holding P2.
    pickRows(script, "PROD_ID", {"P2"});
    f.SBtnQuery->click();
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("MASTERBILLID")->asString(), number(2));
    EXPECT_EQ(script.pending(), 0);
}

// A firm's years of sales: the list shows its first screen without reading every sale, reads the
// rest as the user moves on, and a sort by a column brings the first rows of that order.
TEST_F(SaleListTest, AListOfManySalesReadsAScreenAtATime)
{
    const int sales = 3 * data::kListPacketRecords;
    exec("EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 0; BEGIN WHILE (I < N) DO BEGIN"
         " INSERT INTO CUSTSALE_MASTER (MASTERBILLID, BILL_DATE, FLAG, FLAG_ID, CUST_CORP_ID, CUST_CORP_NAME,"
         " TOTAL_MONEY, STOCK_ID) VALUES ('BC' || LPAD(:I, 12, '0'), '2024/01/02', '銷貨單', 'BC', 'C01', '大同商行',"
         " 5000 - :I, 'A1'); I = I + 1; END END",
         {sales});
    sales::TFormCustSale& f = open();
    EXPECT_LE(f.CDS_DataMaster->recordCount(), data::kListPacketRecords) << "the list read every sale to show one";
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("MASTERBILLID")->asString(), "BC000000000000");
    f.lastButton->click();
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("MASTERBILLID")->asString(), "BC000000000149");
    EXPECT_EQ(f.CDS_DataMaster->recordCount(), sales);

    QListWidgetItem* total = f.sortList->item(listRow(f.sortList, "單據合計"));
    ASSERT_NE(total, nullptr);
    QTest::mouseClick(f.sortList->viewport(), Qt::LeftButton, {}, f.sortList->visualItemRect(total).center());
    EXPECT_LE(f.CDS_DataMaster->recordCount(), data::kListPacketRecords);
    EXPECT_EQ(f.CDS_DataMaster->fieldByName("MASTERBILLID")->asString(), "BC000000000149") << "the smallest total";
    EXPECT_DOUBLE_EQ(f.CDS_DataMaster->fieldByName("TOTAL_MONEY")->asFloat(), 5000 - 149);
}

// The pack picker, opened by keys from the code cell, heads its columns in Chinese and shows a pack's
// purchase price only to a clerk who may see costs.
TEST_F(SaleListTest, PackPickerShowsThePurchasePriceOnlyWithTheCostRight)
{
    exec("UPDATE PROD_PACK SET PACK_INPRICE = 180, WUID = 'w-pack' WHERE PACK_BARCODE = 'PK-P1-12'");
    for (const int seesCost : {0, 1}) {
        SCOPED_TRACE(seesCost);
        core::iLoginSeek_cost = seesCost;
        DialogScript script;
        sales::TFormCustSale& f = newSale("C01");
        f.setKind(ui::FormKind::TopLevel);
        QApplication::setActiveWindow(&f);
        f.activateWindow();
        f.enterLine("P2", 1);
        f.linesGrid->editField("TEMPPRODID");
        ASSERT_TRUE(f.linesGrid->isEditingCell());
        testsupport::press(Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(f.PopupMenuProd->isVisible());
        testsupport::SearchShown shown;
        script.expectDialog("TFormSearchData", [&](QDialog& dlg) {
            auto& d = static_cast<core::TFormSearchData&>(dlg);
            shown = testsupport::readSearch(d, "PACK_BARCODE", "PK-P1-12");
            testsupport::screenshot(&dlg, QStringLiteral("sale_pack_picker_cost_%1").arg(seesCost));
            d.BDCMDNOT->click();
            return d.result();
        });
        QAction* packs = f.PopupMenuProd->actions().at(1);
        ASSERT_EQ(packs->text(), QStringLiteral("包裝查詢"));
        testsupport::click(f.PopupMenuProd, f.PopupMenuProd->actionGeometry(packs).center());
        EXPECT_EQ(script.pending(), 0);
        const QString headings = shown.headings.join(',');
        EXPECT_EQ(shown.raw, QStringList()) << headings.toStdString();
        EXPECT_TRUE(shown.headings.contains(QStringLiteral("包裝條碼"))) << headings.toStdString();
        EXPECT_EQ(shown.headings.contains(QStringLiteral("進價")), seesCost == 1) << headings.toStdString();
        EXPECT_EQ(shown.searchable.contains(QStringLiteral("進價")), seesCost == 1);
        EXPECT_EQ(shown.row.contains(QStringLiteral("180")), seesCost == 1) << shown.row.join(',').toStdString();
        EXPECT_TRUE(shown.row.contains(QStringLiteral("PK-P1-12")));
        EXPECT_FALSE(shown.row.contains(QStringLiteral("w-pack")));
        forms.clear();
    }
}

TEST_F(SaleListTest, HistoryPackAndSharedBarcodePickersFillTheLine)
{
    threeSales();
    exec("INSERT INTO PROD_PACK (PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_BARCODE, PACK_SALEPRICE) "
         "VALUES ('P1', '箱', 48, 'PK-P1-48', 4000)");
    product("P4", "4710000000011", "螺絲起子組", 300, 200); // shares P1's barcode
    exec("UPDATE PRODUCT SET DEL_FLAG_YN = 'N'");
    exec("UPDATE PRODUCT SET STOP_SALE_YN = 'Y', STOP_IN_YN = 'N' WHERE PROD_ID = 'P3'");
    DialogScript script;
    sales::TFormCustSale& f = newSale("C01");
    data::ClientDataSet* s = f.CDS_DataSub;

    // What C01 bought: P1 comes in, the stopped P3 is refused by the sale stop.
    script.expectDialog("TFormSearchStoryProd", testsupport::pickEveryHistoryRow);
    script.expectMessage("商品P3禁止銷貨！");
    testsupport::chooseItem(f.PopupMenuProd, QStringLiteral("歷史商品"));
    ASSERT_EQ(s->recordCount(), 1);
    EXPECT_EQ(text(s, "PROD_ID"), "P1");

    // The unit button offers the product's packs; the box of 48 turns the line into it.
    pickRows(script, "PACK_BARCODE", {"PK-P1-48"});
    f.pickForLineCell("V_UNIT");
    s->post();
    EXPECT_EQ(text(s, "V_UNIT"), "箱");
    EXPECT_EQ(num(s, "PACK_QTY"), 48);
    EXPECT_EQ(num(s, "B_PRICE"), 4000);

    // With shared barcodes the clerk chooses among the products carrying the barcode.
    // Its list reads in captions: no column of the tills, none under its bare name.
    core::iBarcode_rule = 1;
    QStringList headings, raw;
    pickRows(script, "PROD_ID", {"P4"}, &headings, &raw);
    f.enterLine("4710000000011", 2);
    EXPECT_TRUE(headings.contains(QStringLiteral("商品編號"))) << headings.join(',').toStdString();
    EXPECT_EQ(raw, QStringList()) << headings.join(',').toStdString();
    EXPECT_EQ(text(s, "TEMPPRODID"), "P4");
    EXPECT_EQ(text(s, "PROD_NAME"), "螺絲起子組");
    EXPECT_EQ(num(s, "AMT"), 600);
    core::iBarcode_rule = 0;
    f.enterLine("4710000000011", 1);
    EXPECT_EQ(text(s, "PROD_ID"), "P1") << "without the setting the first product is taken";
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, ATypedCodeIsFoundByIndexesInOneStatement)
{
    // Line entry runs this for every line: a natural walk of the catalogue would grow with it.
    core::ProductFinder finder(conn());
    for (auto kind : {core::ProductCodeKind::Code, core::ProductCodeKind::SecondCode, core::ProductCodeKind::Barcode,
                      core::ProductCodeKind::Any})
        for (bool packs : {true, false}) {
            const QString plan = finder.plan(kind, packs);
            EXPECT_FALSE(plan.contains(QRegularExpression(QStringLiteral("(PRODUCT|PROD_PACK) NATURAL"))))
                << plan.toStdString();
        }
    const struct {
        const char* code;
        core::ProductCodeKind kind;
        const char* found; // product, "+pack" when a pack barcode named it, "" for nothing
    } cases[] = {
        {"P1", core::ProductCodeKind::Any, "P1"},
        {"4710000000028", core::ProductCodeKind::Any, "P2"},
        {"4710000000028", core::ProductCodeKind::Code, ""}, // a barcode is not a code
        {"PK-P1-12", core::ProductCodeKind::Barcode, "P1+pack"},
        {" P3 ", core::ProductCodeKind::Code, "P3"},
        {"x' OR '1'='1", core::ProductCodeKind::Any, ""},
    };
    for (const auto& c : cases) {
        const auto p = finder.find(QString::fromUtf8(c.code), c.kind);
        EXPECT_EQ(p ? p->text("PROD_ID") + (p->fromPack ? "+pack" : "") : QString(), QString::fromUtf8(c.found))
            << c.code;
    }
}

TEST_F(SaleTest, ACodeThatIsAnotherProductsBarcodeNamesItsOwnProductAndPrice)
{
    DialogScript script;
    // Stored first, so an unordered look-up would meet it first.
    product("P8", "P9", "扳手", 80, 40);
    product("P9", "4710000000099", "鐵鎚", 90, 45);
    core::ProductFinder finder(conn());
    for (bool packs : {true, false})
        EXPECT_EQ(finder.find(QStringLiteral("P9"), core::ProductCodeKind::Any, packs)->text("PROD_ID"), "P9");
    for (int mode : {3, 0}) { // any code column (one statement with the price), and the code only
        SCOPED_TRACE(mode);
        sales::TFormCustSale& f = newSale();
        f.codeModeBox->setCurrentIndex(mode);
        f.enterLine(QStringLiteral("P9"), 2);
        EXPECT_EQ(text(f.CDS_DataSub, "PROD_ID"), "P9");
        EXPECT_EQ(text(f.CDS_DataSub, "PROD_NAME"), "鐵鎚");
        EXPECT_EQ(num(f.CDS_DataSub, "B_PRICE"), 90);
        EXPECT_EQ(num(f.CDS_DataSub, "STD_COST"), 45);
        if (mode == 3) {
            f.enterLine(QStringLiteral("PK-P1-12"), 1);
            EXPECT_EQ(text(f.CDS_DataSub, "PROD_ID"), "P1");
            EXPECT_EQ(text(f.CDS_DataSub, "UNIT_ID"), "打");
            EXPECT_EQ(num(f.CDS_DataSub, "PACK_QTY"), 12);
            EXPECT_EQ(num(f.CDS_DataSub, "B_PRICE"), 1100);
        }
    }
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(SaleTest, CashRegisterEditionShowsTheSecondTotalsPanel)
{
    for (bool marker : {false, true}) {
        SCOPED_TRACE(marker);
        if (marker) {
            QFile fs(dir + "/fs.txt");
            ASSERT_TRUE(fs.open(QIODevice::WriteOnly));
        }
        sales::TFormCustSale& f = newSale();
        EXPECT_EQ(f.tradeTotals->isVisible(), !marker);
        EXPECT_EQ(f.cashRegisterTotals->isVisible(), marker);
        EXPECT_EQ(f.Ed_Profit->isVisible(), !marker);
    }
}

} // namespace saletest

// The assembly and disassembly work orders on a real database: from the menu, through the
// explosion or the split, numbering and costing, to the stored order with its ledger rows, the
// stock the triggers move, a re-save and the delete.
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "stock/FrmAsmWork.h"
#include "stock/FrmOpenWork.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"
#include "support/TradeFixture.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testsupport::DialogScript;

/// A clerk with every right on both work orders; store A1 holding 100 of each product. KIT is made
/// of 4 SCREW (standard cost 2) and 1 BOARD (standard cost 7) and splits by ratio into PART_A (6)
/// and PART_B (4); SCREW also comes in boxes of 10.
class WorkOrderTest : public testsupport::TradeTest {
  protected:
    // 130 is the disassembly and 131 the assembly, the same item numbers that the captions of the
    // opened forms carry.
    WorkOrderTest() : TradeTest({"work_", {130, 131}, "李大同"}) {}

    void SetUp() override
    {
        // The base class comes first: the calls below already use its directory and its database.
        TradeTest::SetUp();
        QDir().mkpath(dir + QStringLiteral("/component"));
        // KIT's standard cost of 100 is far from the 15 its parts add up to (4 x 2 + 7), so a
        // result shows which of the two was used. Its weight of 10 equals the sum of the split
        // ratios, 6 + 4.
        product("KIT", 100, 10);
        product("SCREW", 2, 0);
        product("BOARD", 7, 0);
        product("PART_A", 30, 0);
        product("PART_B", 20, 0);
        exec("INSERT INTO PROD_PACK (PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_BARCODE) VALUES ('SCREW', '盒', 10, "
             "'PK-SCREW')");
        // The last value divides the quantity: 2 kits need 2 x 4 / 1 = 8 screws. AssemblyRefusals
        // adds a row with 0 there.
        exec("INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_QTY, DIV_C) VALUES ('KIT', 'SCREW', 4, 1)");
        exec("INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_QTY, DIV_C) VALUES ('KIT', 'BOARD', 1, 1)");
        // The ratios go with the parts of the split and are used only by the disassembly, while
        // the bill rows above serve both the assembly and the disassembly by bill.
        exec("INSERT INTO PROD_WORK (PROD_ID, SER_NO, DE_PROD_ID, TEMPPRODID, PR_VALUE) VALUES ('KIT', '001', "
             "'PART_A', 'PART_A', 6)");
        exec("INSERT INTO PROD_WORK (PROD_ID, SER_NO, DE_PROD_ID, TEMPPRODID, PR_VALUE) VALUES ('KIT', '002', "
             "'PART_B', 'PART_B', 4)");
        core::sIn_money_id = QStringLiteral("NTD");
    }

    // Looks at store A1 only, the one store this fixture stocks.
    double onHand(const char* product)
    {
        return scalar("SELECT NOW_QTY FROM STORE_QTY WHERE PROD_ID = ? AND STOCK_ID = 'A1'",
                      {QString::fromLatin1(product)})
            .toDouble();
    }
    // Writes the three rows a product needs here. The total and the store's quantity both start at
    // 100, so a later stock reads as 100 plus or minus what moved; weight goes into PR_VALUE.
    void product(const char* id, double stdCost, double weight)
    {
        const QString p = QString::fromLatin1(id);
        exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, UNIT_ID, STK_QTY_YN, PR_VALUE) VALUES (?, ?, '個', 'Y', ?)",
             {p, p, weight});
        exec("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, NOW_QTY) VALUES (?, ?, 100)", {p, stdCost});
        exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (?, 'A1', 100)", {p});
    }
};

TEST_F(WorkOrderTest, MenuItemsOpenTheForms)
{
    // The menu table holds the form's name without its leading T, which is put back before the
    // lookup. The class name then has to match with its namespace, so a menu row pointing at the
    // wrong form fails.
    for (auto [item, expected] : {std::pair{130, "TFormOpenWork"}, std::pair{131, "TFormAsmWork"}}) {
        const QString form = scalar("SELECT WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = ?", {item}).toString();
        std::unique_ptr<ui::Form> f(ui::createFormByClassName(QStringLiteral("T") + form));
        ASSERT_NE(f, nullptr) << item;
        EXPECT_EQ(f->metaObject()->className(), QStringLiteral("stock::") + QLatin1String(expected));
    }
}

// Takes one order through its whole life. Stock, ledger and unit cost are checked after each save,
// as a re-save and a delete must both undo what the save before them did.
TEST_F(WorkOrderTest, AssemblyIsExplodedCostedSavedResavedAndDeleted)
{
    DialogScript script;
    auto& f = openForm<stock::TFormAsmWork>("TFormAsmWork", "app=131<組合加工>");
    f.newButton->click();
    f.enterProduced("KIT", 2);
    f.explodeRequirementsButton->click();
    data::ClientDataSet* consumed = f.consumedLines;
    ASSERT_EQ(consumed->recordCount(), 2);
    // The bill row for SCREW was inserted first, yet its line stands second, so the lines do not
    // come in the order of insertion.
    consumed->setRecNo(2);
    EXPECT_EQ(text(consumed, "PROD_ID"), "SCREW");
    EXPECT_DOUBLE_EQ(num(consumed, "RU_QTY"), 8);
    EXPECT_DOUBLE_EQ(num(consumed, "COST"), 2);
    // Each exploded line keeps the product it was made for.
    EXPECT_EQ(text(consumed, "MAIN_PROD"), "KIT");
    f.resize(1366, 768);
    testsupport::screenshot(&f, QStringLiteral("asmwork"));
    f.saveButton->click();

    // A number is the kind code, the bill's date and a four-digit count; this is the first order
    // of its day.
    const QString number = "AJ" + today() + "0001";
    ASSERT_EQ(text(f.CDS_DataMaster, "MASTERBILLID"), number);
    EXPECT_EQ(text(f.CDS_DataMaster, "FLAG_ID"), "AJ");
    // 8 screws at 2 and 2 boards at 7: 30 for 2 kits.
    EXPECT_DOUBLE_EQ(num(f.CDS_DataMaster, "T_NEAR_COST"), 30);
    // The order's cost is shared over what it produced: 30 / 2 kits = 15 each.
    EXPECT_DOUBLE_EQ(scalar("SELECT U_COST FROM ASMPROD_TARSUB WHERE MASTERBILLID = ?", {number}).toDouble(), 15);
    EXPECT_EQ(scalar("SELECT PH_NO FROM ASMPROD_TARSUB WHERE MASTERBILLID = ?", {number}).toString(), "KIT-" + number);
    // One ledger row for the kits and one for each of the two parts.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = ? AND FLAG_ID = 'AJ'", {number}).toInt(),
              3);
    // The produced row is told from the consumed ones by the label in CORP_ID, and it takes in the
    // whole cost of the parts.
    EXPECT_DOUBLE_EQ(
        scalar("SELECT IN_AMT FROM PROD_CHGDATA WHERE MASTERBILLID = ? AND CORP_ID = '拆解產出'", {number}).toDouble(),
        30);
    // Two kits come in, while 2 x 4 screws and 2 x 1 boards go out, each from a stock of 100.
    EXPECT_DOUBLE_EQ(onHand("KIT"), 102);
    EXPECT_DOUBLE_EQ(onHand("SCREW"), 92);
    EXPECT_DOUBLE_EQ(onHand("BOARD"), 98);

    // Fewer screws were really used: the re-save moves the stock once and keeps one set of rows.
    f.editButton->click();
    consumed->locate("PROD_ID", "SCREW");
    consumed->edit();
    consumed->fieldByName("RU_QTY")->setAsFloat(7);
    consumed->post();
    f.saveButton->click();
    // The old 8 screws must be put back before the new 7 are taken: 92 + 8 - 7 = 93. Taking the 7
    // on top of the 8 would leave 85.
    EXPECT_DOUBLE_EQ(onHand("SCREW"), 93);
    EXPECT_DOUBLE_EQ(onHand("KIT"), 102);
    // The first save's rows must be replaced; if they were kept there would be 6.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toInt(), 3);
    // 7 screws at 2 and 2 boards at 7 make 28, over 2 kits 14 each.
    EXPECT_DOUBLE_EQ(scalar("SELECT U_COST FROM ASMPROD_TARSUB WHERE MASTERBILLID = ?", {number}).toDouble(), 14);

    script.expectMessage("確定刪除該筆資料", ui::Yes);
    f.deleteButton->click();
    // The order's head, its produced lines, its consumed lines and its ledger rows must all be
    // gone. The temporary strings that build the statement live until the whole expression ends,
    // so the pointer from constData() stays valid during the call.
    for (const char* table : {"ASMPROD_MASTER", "ASMPROD_TARSUB", "ASMPROD_SRCSUB", "PROD_CHGDATA"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE MASTERBILLID = ?")
                             .arg(QLatin1String(table))
                             .toUtf8()
                             .constData(),
                         {number})
                      .toInt(),
                  0)
            << table;
    // The delete must give back the 7 screws of the last save, not the 8 of the first, to end at
    // exactly 100.
    EXPECT_DOUBLE_EQ(onHand("KIT"), 100);
    EXPECT_DOUBLE_EQ(onHand("SCREW"), 100);
    EXPECT_EQ(script.pending(), 0);
}

// A clerk without the cost right reads no cost on the order's lines, and cannot type one; with the
// right every cost shows.
TEST_F(WorkOrderTest, LineCostsShowOnlyWithTheCostRight)
{
    for (const int seesCost : {0, 1}) {
        SCOPED_TRACE(seesCost);
        // Set before the form is opened, so that each pass works in a window opened under its own
        // setting.
        core::iLoginSeek_cost = seesCost;
        DialogScript script;
        auto& f = openForm<stock::TFormAsmWork>("TFormAsmWork", "app=131<組合加工>");
        f.newButton->click();
        f.enterProduced("KIT", 2);
        testsupport::click(f.explodeRequirementsButton);
        data::ClientDataSet* consumed = f.consumedLines;
        ASSERT_TRUE(consumed->locate("PROD_ID", "BOARD"));
        const QStringList headings = testsupport::shownHeadings(*f.consumedGrid);
        // The data set's current position serves as the grid's row number, so the locate above
        // chooses the line that is read.
        const QStringList row = testsupport::shownRow(*f.consumedGrid, consumed->currentIndex());
        // A cell is looked up by the position of its heading, which works only if both lists have
        // the same length.
        ASSERT_EQ(headings.size(), row.size());
        const auto cell = [&](const char* heading) { return row.value(headings.indexOf(QString::fromUtf8(heading))); };
        const QString mask = QStringLiteral("*****");
        // 2 boards at a standard cost of 7.
        EXPECT_EQ(cell("單位成本") == mask, seesCost == 0) << row.join(',').toStdString();
        EXPECT_EQ(cell("成本小計") == mask, seesCost == 0) << row.join(',').toStdString();
        // Only the first digit is compared, so the number of decimals shown does not matter.
        EXPECT_EQ(cell("單位成本").startsWith(QLatin1Char('7')), seesCost == 1) << row.join(',').toStdString();
        // Masking only changes what is shown; the field itself must also refuse typing when the
        // right is missing.
        EXPECT_EQ(consumed->fieldByName("COST")->personMayEdit(), seesCost == 1);
        f.producedLines->first();
        const QStringList producedHeadings = testsupport::shownHeadings(*f.producedGrid);
        const QStringList produced = testsupport::shownRow(*f.producedGrid, f.producedLines->currentIndex());
        // The produced side has cost columns of its own, which must follow the same right.
        for (const char* heading : {"標準成本", "標準成本小計"})
            EXPECT_EQ(produced.value(producedHeadings.indexOf(QString::fromUtf8(heading))) == mask, seesCost == 0)
                << heading << ' ' << produced.join(',').toStdString();
        testsupport::screenshot(&f, QStringLiteral("asmwork_cost_%1").arg(seesCost));
        // The window of this pass is destroyed before the next setting is made; f and the line
        // sets are not valid after this.
        forms.clear();
    }
}

TEST_F(WorkOrderTest, AssemblyRefusals)
{
    DialogScript script;
    auto& f = openForm<stock::TFormAsmWork>("TFormAsmWork", "app=131<組合加工>");
    f.newButton->click();
    script.expectMessage("數量不可為零..!");
    // The refusal comes both as a message to the clerk and as an exception out of the entry
    // helper.
    EXPECT_ANY_THROW(f.enterProduced("KIT", 0));
    // The refused line is still being entered, so it is dropped before the next entry starts.
    f.producedLines->cancel();
    // A bill that divides by a production ratio of 0 changes nothing.
    exec("INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_QTY, DIV_C) VALUES ('KIT', 'GLUE', 1, 0)");
    f.enterProduced("KIT", 1);
    // A line entered by hand before the explosion makes the check below possible: if the lines
    // were cleared before the failure, it would be lost.
    f.enterConsumed("BOARD");
    f.consumedLines->post();
    script.expectMessage("生產比為零");
    f.explodeRequirementsButton->click();
    EXPECT_EQ(f.consumedLines->recordCount(), 1) << "the hand-entered line stays";
    // With the zero divisor gone, the order is saved with the hand-entered line only.
    exec("DELETE FROM PROD_BOM WHERE DE_PROD_ID = 'GLUE'");
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");

    f.SBtnAgree->click();
    // After the approval the edit button is answered with a message that names the order, and the
    // order must stay in browse state.
    script.expectMessage("◤" + number + "單號已覆核◢..!");
    f.editButton->click();
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Browse);
    EXPECT_EQ(script.pending(), 0);
}

// The explosion of no produced line leaves an order with nothing on it: the save key refuses it as
// every document is refused, before a number is drawn, and the order stays open for its lines.
TEST_F(WorkOrderTest, OrderWithoutALineIsRefusedAtTheSaveKey)
{
    DialogScript script;
    auto& f = openForm<stock::TFormAsmWork>("TFormAsmWork", "app=131<組合加工>");
    // Key presses go to the active window, so the form is made a top-level one and activated. The
    // events are processed so that the activation has taken effect before the first key.
    f.setKind(ui::FormKind::TopLevel);
    QApplication::setActiveWindow(&f);
    f.activateWindow();
    QCoreApplication::processEvents();
    testsupport::press(Qt::Key_F5);
    // F5 must have started a new order, otherwise the F8 below would have nothing to save.
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    // No kit was entered, so there is no bill to explode and the consumed side stays empty.
    QTest::mouseClick(f.explodeRequirementsButton, Qt::LeftButton);
    EXPECT_TRUE(f.consumedLines->isEmpty());
    script.expectMessage("單據明細不可空白..!");
    testsupport::press(Qt::Key_F8);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ASMPROD_MASTER").toInt(), 0);
    // The refusal has to come before the numbering step, or each refused order would use up a
    // number.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ASMPROD_NUM").toInt(), 0) << "no number drawn";
}

TEST_F(WorkOrderTest, OrderOpenedByCaptionActionCarriesItsKindCode)
{
    DialogScript script;
    auto& f = openForm<stock::TFormAsmWork>("TFormAsmWork",
                                            "app=131<組合加工>&sourcetype=BB&sourceid=BB201401010001&action=1");
    ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    // The caption names a source of kind BB, but the order keeps its own kind AJ; only the
    // source's number is taken over.
    EXPECT_EQ(text(f.CDS_DataMaster, "FLAG_ID"), "AJ");
    EXPECT_EQ(text(f.CDS_DataMaster, "SOURCE_ID"), "BB201401010001");
    f.enterProduced("KIT", 1);
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    f.editButton->click();
    f.saveButton->click();
    // Only a produced line was entered, so one ledger row is right after both saves; 2 would mean
    // that the first save's row was left behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toInt(), 1)
        << "a re-save replaces its own rows";
}

TEST_F(WorkOrderTest, PackLineMovesTheSameSingleUnitsInStockAndLedger)
{
    DialogScript script;
    auto& f = openForm<stock::TFormAsmWork>("TFormAsmWork", "app=131<組合加工>");
    f.newButton->click();
    f.enterProduced("KIT", 1);
    // The pack's barcode is entered in place of the product number, which makes the line count in
    // boxes of 10.
    f.enterConsumed("PK-SCREW");
    f.consumedLines->fieldByName("RU_QTY")->setAsFloat(1);
    f.consumedLines->post();
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    // One box takes 1 x 10 screws from the stock of 100.
    EXPECT_DOUBLE_EQ(onHand("SCREW"), 90);
    EXPECT_DOUBLE_EQ(
        scalar("SELECT QTY FROM PROD_CHGDATA WHERE MASTERBILLID = ? AND PROD_ID = 'SCREW'", {number}).toDouble(), -10);
    // The parts cost 10 x 2 = 20, and one kit is produced.
    EXPECT_DOUBLE_EQ(scalar("SELECT U_COST FROM ASMPROD_TARSUB WHERE MASTERBILLID = ?", {number}).toDouble(), 20)
        << "a box of 10 screws at 2 each";
}

TEST_F(WorkOrderTest, DisassemblyByRatioSplitsTheCost)
{
    DialogScript script;
    auto& f = openForm<stock::TFormOpenWork>("TFormOpenWork", "app=130<拆解加工>");
    f.newButton->click();
    f.enterConsumed("KIT");
    // The parts appear as soon as the kit is entered, before its line is posted.
    ASSERT_EQ(f.producedLines->recordCount(), 2) << "the parts of the split ratios";
    f.consumedLines->post();
    f.producedLines->locate("PROD_ID", "PART_B");
    f.producedLines->edit();
    // PART_B is raised to 2 pieces while PART_A stays at 1, so that a line's total cost and its
    // unit cost differ.
    f.producedLines->fieldByName("V_QTY")->setAsFloat(2);
    f.producedLines->post();
    f.saveButton->click();
    f.resize(1366, 768);
    testsupport::screenshot(&f, QStringLiteral("openwork"));

    // Disassembly orders carry AI, where assembly orders carry AJ.
    const QString number = "AI" + today() + "0001";
    ASSERT_EQ(text(f.CDS_DataMaster, "MASTERBILLID"), number);
    // One kit at 100, weighing 10: PART_A 1 x 6 / 10 x 100, PART_B 2 x 4 / 10 x 100.
    for (auto [part, cacu, unit] : {std::tuple{"PART_A", 60.0, 60.0}, std::tuple{"PART_B", 80.0, 40.0}}) {
        EXPECT_DOUBLE_EQ(scalar("SELECT CACU_COST FROM OPENPROD_TARSUB WHERE MASTERBILLID = ? AND PROD_ID = ?",
                                {number, QString::fromLatin1(part)})
                             .toDouble(),
                         cacu);
        // The ledger holds the cost of one piece: 60 / 1 = 60 for PART_A and 80 / 2 = 40 for
        // PART_B.
        EXPECT_DOUBLE_EQ(scalar("SELECT IN_COST FROM PROD_CHGDATA WHERE MASTERBILLID = ? AND PROD_ID = ?",
                                {number, QString::fromLatin1(part)})
                             .toDouble(),
                         unit);
    }
    // The kit that was taken apart is labelled as consumed in the ledger.
    EXPECT_EQ(
        scalar("SELECT CORP_ID FROM PROD_CHGDATA WHERE MASTERBILLID = ? AND PROD_ID = 'KIT'", {number}).toString(),
        "拆解耗用");
    EXPECT_DOUBLE_EQ(onHand("KIT"), 99);
    EXPECT_DOUBLE_EQ(onHand("PART_B"), 102);
}

TEST_F(WorkOrderTest, DisassemblyByBillSpreadsTheKitsCost)
{
    DialogScript script;
    auto& f = openForm<stock::TFormOpenWork>("TFormOpenWork", "app=130<拆解加工>");
    // Index 1 takes the parts from the bill and index 0 from the split ratios. It is set before
    // the kit is entered, because the entry fills in the parts.
    f.partsSourceGroup->setItemIndex(1);
    f.newButton->click();
    f.enterConsumed("KIT");
    // The quantity is raised after the parts were filled in, so they have to follow it: from 4
    // screws and 1 board to 8 and 2.
    f.consumedLines->fieldByName("V_QTY")->setAsFloat(2);
    f.consumedLines->post();
    ASSERT_EQ(f.producedLines->recordCount(), 2);
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    // Two kits at 100 come apart into 8 screws (standard 16) and 2 boards (standard 14): 200 shared 16 : 14.
    const double screws =
        scalar("SELECT CACU_COST FROM OPENPROD_TARSUB WHERE MASTERBILLID = ? AND PROD_ID = 'SCREW'", {number})
            .toDouble();
    const double boards =
        scalar("SELECT CACU_COST FROM OPENPROD_TARSUB WHERE MASTERBILLID = ? AND PROD_ID = 'BOARD'", {number})
            .toDouble();
    // 200 x 16 / 30 is 106.6666..., which must be held rounded to three decimals: the tolerance of
    // 1e-9 would not let the unrounded figure pass.
    EXPECT_NEAR(screws, 106.667, 1e-9);
    // The boards must get what the rounded share leaves, 200 - 106.667 = 93.333, so that no part
    // of the 200 is lost to rounding.
    EXPECT_NEAR(screws + boards, 200, 1e-9) << "the kits' value is not lost";
    // The kits leave with a negative amount of 200 and the parts enter with 200 together, so the
    // order's rows cancel out.
    EXPECT_NEAR(scalar("SELECT SUM(IN_AMT) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toDouble(), 0, 1e-9)
        << "what leaves as kits enters as parts";
    EXPECT_DOUBLE_EQ(onHand("SCREW"), 108);
    EXPECT_DOUBLE_EQ(onHand("KIT"), 98);
}

// A box of 6 kits taken apart yields the parts of 6 kits and weighs as 6 kits, in either mode.
TEST_F(WorkOrderTest, DisassemblyOfABoxCountsItsKits)
{
    exec("INSERT INTO PROD_PACK (PROD_ID, PACK_UNITNAME, PACK_RATE, PACK_BARCODE) VALUES ('KIT', '箱', 6, 'PK-KIT')");
    DialogScript script;
    auto& f = openForm<stock::TFormOpenWork>("TFormOpenWork", "app=130<拆解加工>");

    f.partsSourceGroup->setItemIndex(1);
    f.newButton->click();
    // The line's quantity stays at one box, which has to count as 6 kits in both the stock and the
    // parts.
    f.enterConsumed("PK-KIT");
    f.consumedLines->post();
    f.saveButton->click();
    QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    // One box takes 6 kits from the stock of 100, not 1.
    EXPECT_DOUBLE_EQ(onHand("KIT"), 94);
    EXPECT_DOUBLE_EQ(onHand("SCREW"), 124) << "4 screws in each of 6 kits";
    EXPECT_DOUBLE_EQ(onHand("BOARD"), 106);
    EXPECT_NEAR(scalar("SELECT SUM(IN_AMT) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toDouble(), 0, 1e-9);

    // The second order is made in the same window with the other source of parts, so nothing of
    // the first may carry over into it.
    f.partsSourceGroup->setItemIndex(0);
    f.newButton->click();
    f.enterConsumed("PK-KIT");
    f.consumedLines->post();
    f.producedLines->first();
    while (!f.producedLines->eof()) {
        f.producedLines->edit();
        // Six pieces of each part, one from each kit in the box.
        f.producedLines->fieldByName("V_QTY")->setAsFloat(6);
        f.producedLines->post();
        f.producedLines->next();
    }
    f.saveButton->click();
    // The second order has a number of its own, so it is read again before the costs are looked
    // up.
    number = text(f.CDS_DataMaster, "MASTERBILLID");
    // Six kits at 100 weigh 6 x 10: PART_A 6 x 6 / 60 x 600, PART_B 6 x 4 / 60 x 600.
    for (auto [part, cacu] : {std::pair{"PART_A", 360.0}, std::pair{"PART_B", 240.0}})
        EXPECT_DOUBLE_EQ(scalar("SELECT CACU_COST FROM OPENPROD_TARSUB WHERE MASTERBILLID = ? AND PROD_ID = ?",
                                {number, QString::fromLatin1(part)})
                             .toDouble(),
                         cacu)
            << part;
    EXPECT_EQ(script.pending(), 0);
}

// Two kits of one order that share a part each yield their own share of it.
TEST_F(WorkOrderTest, DisassemblyOfTwoKitsSharingAPartYieldsBothShares)
{
    // KIT2 is made of 2 SCREW only, so SCREW is the one part both kits share.
    product("KIT2", 50, 0);
    exec("INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_QTY, DIV_C) VALUES ('KIT2', 'SCREW', 2, 1)");
    DialogScript script;
    auto& f = openForm<stock::TFormOpenWork>("TFormOpenWork", "app=130<拆解加工>");
    f.partsSourceGroup->setItemIndex(1);
    f.newButton->click();
    f.enterConsumed("KIT");
    f.consumedLines->fieldByName("V_QTY")->setAsFloat(2);
    f.consumedLines->post();
    f.enterConsumed("KIT2");
    f.consumedLines->post();
    // Setting the first kit's quantity again leaves the second kit's screws alone.
    f.consumedLines->first();
    f.consumedLines->edit();
    // Going from 2 to 3 kits must bring KIT's own screws from 8 to 12 and leave KIT2's 2 alone: 14
    // in all.
    f.consumedLines->fieldByName("V_QTY")->setAsFloat(3);
    f.consumedLines->post();
    f.saveButton->click();
    const QString number = text(f.CDS_DataMaster, "MASTERBILLID");
    EXPECT_DOUBLE_EQ(onHand("SCREW"), 114) << "3 x 4 from KIT, 1 x 2 from KIT2";
    // Only KIT contains a board, so 3 kits yield 3.
    EXPECT_DOUBLE_EQ(onHand("BOARD"), 103);
    EXPECT_DOUBLE_EQ(onHand("KIT"), 97);
    EXPECT_DOUBLE_EQ(onHand("KIT2"), 99);
    // Three kits at 100 and one KIT2 at 50 leave, and their parts must enter with the same 350
    // together.
    EXPECT_NEAR(scalar("SELECT SUM(IN_AMT) FROM PROD_CHGDATA WHERE MASTERBILLID = ?", {number}).toDouble(), 0, 1e-9);
    EXPECT_EQ(script.pending(), 0);
}

// A date that is no day, or a save while another is under way, is told and stores nothing; the
// order stays open for the clerk to put right.
TEST_F(WorkOrderTest, OrderIsRefusedWithABadDateOrInsideAnotherSave)
{
    DialogScript script;
    auto& f = openForm<stock::TFormAsmWork>("TFormAsmWork", "app=131<組合加工>");
    f.newButton->click();
    f.enterProduced("KIT", 1);
    // In turn: no date at all, a day February does not have, a month and day without leading
    // zeros, and a year of two digits. The same open order is used for each, so a refusal must not
    // close it.
    for (const char* date : {"", "2026/02/30", "2026/1/5", "26/01/05"}) {
        f.CDS_DataMaster->fieldByName("BILL_DATE")->setAsString(QString::fromLatin1(date));
        script.expectMessage("單據日期錯誤");
        f.saveButton->click();
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert) << date;
    }
    f.CDS_DataMaster->fieldByName("BILL_DATE")->setAsString(QStringLiteral("2026/01/05"));
    {
        // Holds a transaction on the connection the form saves through. It ends with the block, so
        // the last save below finds the connection free.
        db::Transaction other(core::MorvaneDataMod->connection);
        script.expectMessage("資料庫正在處理另一筆存檔");
        f.saveButton->click();
        EXPECT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
    }
    // None of the five refused saves may have left an order or moved any stock.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ASMPROD_MASTER").toInt(), 0);
    EXPECT_DOUBLE_EQ(onHand("KIT"), 100);
    f.saveButton->click();
    // The number takes its date from the bill, not from today, and ends in 0001, so the refused
    // saves used up no number.
    EXPECT_EQ(text(f.CDS_DataMaster, "MASTERBILLID"), "AJ202601050001");
    // Only the save that went through counts: one kit more, however often the button was pressed
    // before.
    EXPECT_DOUBLE_EQ(onHand("KIT"), 101);
    EXPECT_EQ(script.pending(), 0);
}

} // namespace

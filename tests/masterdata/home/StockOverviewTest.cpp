/*
 * Checks the query that lists products with one quantity column per store, and the dialog that
 * builds and runs it. SetUp stores products, stores and stock rows; some tests run a built query
 * directly, others work the dialog's controls as a user would. A modal opening blocks until the
 * dialog closes, so what happens inside it is queued in a DialogScript beforehand. The dialog is
 * handed its connection, data source and data set by the caller, or finds its own when opened
 * without one.
 */
#include "HomeFixture.h"

#include "masterdata/FrmProductQtyView.h"
#include "masterdata/StockOverview.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/os/IniFile.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "support/DialogScript.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace masterdata;

namespace hometest {
namespace {

class StockOverviewTest : public HomeTest {
  protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        clear({"STORE_QTY", "STOCK_ITEM", "PRODUCT2", "PRODUCT"});
        product(QStringLiteral("P1"), QStringLiteral("螺絲起子"));
        product(QStringLiteral("P2"), QStringLiteral("扳手"));
        // The last argument leaves P3 without a PRODUCT2 row, and the overview leaves out such
        // products. Its name holds 刀 like that of P4, so a search for 刀 that found both would show
        // the rule broken.
        product(QStringLiteral("P3"), QStringLiteral("沒有成本資料的刀"), {}, {}, false);
        product(QStringLiteral("P4"), QStringLiteral("O'Brien 小刀"));
        // The total is read from this column and not added up from the stores. P1 gets 8 to agree
        // with its 5 and 3, while P2 has 2 in store A1 and still shows an empty total.
        exec(QStringLiteral("UPDATE PRODUCT2 SET NOW_QTY = 8 WHERE PROD_ID = 'P1'"));
        // Stored before A1, yet the expected columns have A1 first, so the column order does not
        // follow the order of the inserts.
        store(QStringLiteral("B-2"), QStringLiteral("門市"));
        store(QStringLiteral("A1"), QStringLiteral("總倉"));
        qty(QStringLiteral("P1"), QStringLiteral("A1"), 5);
        qty(QStringLiteral("P1"), QStringLiteral("B-2"), 3);
        qty(QStringLiteral("P2"), QStringLiteral("A1"), 2);

        // The product form's master set: its fields name the columns conditions can use.
        tb.addField(QStringLiteral("PROD_ID"), data::FieldKind::WideString, 20)
            ->setDisplayLabel(QStringLiteral("商品編號"));
        tb.addField(QStringLiteral("PROD_NAME"), data::FieldKind::WideString, 100)
            ->setDisplayLabel(QStringLiteral("商品名稱"));
        // The fields have to be defined before the set is created; it stays empty, since only its
        // field names and labels matter here.
        tb.createDataSet();
        ds.setDataSet(&tb);
    }
    static void store(const QString& id, const QString& name)
    {
        exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES (?, ?)"), {id, name});
    }
    static void qty(const QString& prod, const QString& stock, double q)
    {
        exec(QStringLiteral("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) VALUES (?, ?, ?)"), {prod, stock, q});
    }
    /// Runs a built query the way the dialog does and returns "field=value" per row.
    QStringList rows(const StockQuery& q)
    {
        data::Provider p(connection.get());
        data::ClientDataSet set;
        set.setProvider(&p);
        set.setCommandText(q.sql);
        // Values travel as parameters beside the SQL text, so a quote in a value needs no
        // escaping.
        for (const auto& [name, value] : q.params)
            set.setParam(name, value);
        set.open();
        QStringList out;
        for (set.first(); !set.eof(); set.next()) {
            QStringList cells;
            for (const StockColumn& c : q.columns)
                if (c.width > 0)
                    cells << set.fieldByName(c.field)->asString();
            out << cells.join('|');
        }
        return out;
    }
    TFormProductQtyView* dialog()
    {
        auto* d = TFormProductQtyView::init();
        d->SQLConnection = connection.get();
        d->DS = &ds;
        d->TB = &tb;
        // The table name is also the section of Search.ini under which the dialog keeps its last
        // inputs.
        d->sTableName = QStringLiteral("PRODUCT");
        // The leading blank matters, because this text is added to the end of the built query.
        d->sSQLString = QStringLiteral(" ORDER BY PROD_ID");
        return d;
    }
    static QStringList ids(TFormProductQtyView& d)
    {
        QStringList out;
        // Reads through DS rather than through a set of the test's own, so it sees the rows the
        // dialog is showing at that moment.
        data::ClientDataSet* set = d.DS->dataSet();
        for (int i = 0; i < set->recordCount(); ++i) {
            data::ClientDataSet::RowScope r(*set, i);
            out << set->fieldByName(QStringLiteral("PROD_ID"))->asString();
        }
        return out;
    }
    static void enter(TFormProductQtyView& d, const QString& keyword)
    {
        d.keywordEdit->setText(keyword);
        // The key goes straight to the handler, so these tests do not depend on which box has the
        // focus.
        ui::Key key{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
        d.keywordKeyDown(key);
    }

    // The dialog is given plain pointers to both members, which therefore live in the fixture. The
    // data source is declared second so that it is destroyed before the set it points at.
    data::ClientDataSet tb;
    data::DataSource ds;
};

TEST_F(StockOverviewTest, EveryStoreGetsAColumnAndMissingRowsShowEmpty)
{
    const StockQuery q = buildStockQuery(readStores(*connection), {});
    QStringList titles;
    for (const StockColumn& c : q.columns)
        titles << c.title + ':' + QString::number(c.width);
    EXPECT_EQ(titles, (QStringList{"商品編號:110", "商品名稱:250", "商品條碼:110", "期初數量:0", "總倉數量:80",
                                   "門市數量:80", "現有數量:80"}));
    // P3 has no cost record; P2 has no row for the store "B-2", whose code is no valid name.
    EXPECT_EQ(rows(q), (QStringList{"P1|螺絲起子|BC-P1|5|3|8", "P2|扳手|BC-P2|2||", "P4|O'Brien 小刀|BC-P4|||"}));

    // Without stores the fixed columns remain and the same three products are listed.
    const StockQuery none = buildStockQuery({}, {});
    QStringList fields;
    for (const StockColumn& c : none.columns)
        fields << c.field;
    EXPECT_EQ(fields, (QStringList{"PROD_ID", "PROD_NAME", "PROD_BARCODE", "BEFORE_QTY", "NOW_QTY"}));
    EXPECT_EQ(rows(none).size(), 3);
}

TEST_F(StockOverviewTest, ConditionsNarrowTheProducts)
{
    const QList<Store> stores = readStores(*connection);
    using C = StockCondition;
    // Each case lists the codes that must remain. In "both of two", the prefix P fits P1, P2 and
    // P4, and 手 is only in the name 扳手, which leaves P2.
    struct Case {
        const char* what;
        QList<StockCondition> conditions;
        QStringList expected;
    } cases[] = {
        {"contained", {C::make("WHERE", "PROD_NAME", "", MatchMode::Contains, "刀")}, {"P4"}},
        {"prefix", {C::make("WHERE", "PROD_NAME", "", MatchMode::Prefix, "扳")}, {"P2"}},
        {"whole value, not a part", {C::make("WHERE", "PROD_NAME", "", MatchMode::Whole, "扳")}, {}},
        {"a quote is only a character", {C::make("WHERE", "PROD_NAME", "", MatchMode::Prefix, "O'Brien")}, {"P4"}},
        {"either of two",
         {C::make("WHERE", "PROD_ID", "", MatchMode::Whole, "P1"),
          C::make("OR", "PROD_NAME", "", MatchMode::Contains, "刀")},
         {"P1", "P4"}},
        {"both of two",
         {C::make("WHERE", "PROD_ID", "", MatchMode::Prefix, "P"),
          C::make("AND", "PROD_NAME", "", MatchMode::Contains, "手")},
         {"P2"}},
        // A first condition added as "AND" still opens the WHERE.
        {"first join ignored", {C::make("AND", "PROD_ID", "", MatchMode::Whole, "P2")}, {"P2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList got;
        for (const QString& row : rows(buildStockQuery(stores, c.conditions, QStringLiteral(" ORDER BY PROD_ID"))))
            got << row.section('|', 0, 0);
        EXPECT_EQ(got, c.expected);
    }
    // A column name cannot be passed as a parameter and ends up in the SQL text, so one that is
    // not a plain name throws instead of being built in.
    EXPECT_THROW(buildStockQuery(stores, {C::make("WHERE", "PROD_ID; DROP", "", MatchMode::Whole, "x")}),
                 platform::Error);
}

TEST_F(StockOverviewTest, PickingAProductHandsItBackAndTheInputsAreRemembered)
{
    {
        testsupport::DialogScript script;
        script.expectDialog(QStringLiteral("FormProductQtyView"), [&](QDialog& dlg) {
            auto& d = static_cast<TFormProductQtyView&>(dlg);
            EXPECT_EQ(ids(d), (QStringList{"P1", "P2", "P4"}));
            EXPECT_EQ(d.columnBox->itemText(1), QStringLiteral("商品名稱"));
            d.columnBox->setCurrentIndex(1);
            // The match mode is left as the dialog opened with it. P4's name ends in 刀, so finding
            // it needs the "contains" mode, which is written to Search.ini below as 2.
            enter(d, QStringLiteral("刀"));
            EXPECT_EQ(ids(d), QStringList{"P4"});
            // A second Enter replaces the single condition rather than adding to it.
            enter(d, QStringLiteral("扳"));
            EXPECT_EQ(d.CDS_SQL->recordCount(), 1);
            EXPECT_EQ(ids(d), QStringList{"P2"});
            d.BTCMDOK->click();
            return 0;
        });
        auto* d = dialog();
        EXPECT_TRUE(d->Show());
        // The picked row is read after the dialog has closed. Field names are matched without
        // regard to case, and a name the result does not have gives an empty QVariant: P2 is a
        // product, not a store.
        EXPECT_EQ(d->GetValue(QStringLiteral("prod_id")).toString(), QStringLiteral("P2"));
        EXPECT_EQ(d->GetValue(QStringLiteral("P2_QTY")), QVariant());
        EXPECT_EQ(d->GetValue(QStringLiteral("A1_QTY")).toDouble(), 2.0);
    }
    os::IniFile ini(programDir + QStringLiteral("/Search.ini"));
    EXPECT_EQ(ini.readInt(QStringLiteral("PRODUCT"), QStringLiteral("Combo")), 1);
    EXPECT_EQ(ini.readInt(QStringLiteral("PRODUCT"), QStringLiteral("Radio")), 2);
    EXPECT_EQ(ini.readString(QStringLiteral("PRODUCT"), QStringLiteral("Edit")), QStringLiteral("扳"));

    // Reopened: column, match mode and keyword are back; Esc in the column box closes, and the
    // earlier 確定 does not make this opening true.
    testsupport::DialogScript script;
    script.expectDialog(QStringLiteral("FormProductQtyView"), [&](QDialog& dlg) {
        auto& d = static_cast<TFormProductQtyView&>(dlg);
        EXPECT_EQ(d.columnBox->currentIndex(), 1);
        EXPECT_EQ(d.matchModeGroup->itemIndex(), 2);
        EXPECT_EQ(d.keywordEdit->text(), QStringLiteral("扳"));
        // The inputs come back but the conditions do not: each opening starts with an empty
        // condition list.
        EXPECT_EQ(d.CDS_SQL->recordCount(), 0);
        ui::Key esc{Qt::Key_Escape, Qt::NoModifier, {}};
        d.columnKeyDown(esc);
        EXPECT_TRUE(esc.swallowed);
        return 0;
    });
    EXPECT_FALSE(dialog()->Show());
}

TEST_F(StockOverviewTest, ConditionButtonsAndAnEmptyResult)
{
    testsupport::DialogScript script;
    script.expectDialog(QStringLiteral("FormProductQtyView"), [&](QDialog& dlg) {
        auto& d = static_cast<TFormProductQtyView&>(dlg);
        d.columnBox->setCurrentIndex(0);
        d.matchModeGroup->setItemIndex(0);
        d.keywordEdit->setText(QStringLiteral("P1"));
        d.addConditionButton->click(); // 加入條件
        // Once a first condition is in, the join choice moves on from 首要 by itself, since a
        // further condition needs an AND or an OR.
        EXPECT_EQ(d.joinGroup->value(), QStringLiteral("加上"));
        d.joinGroup->setItemIndex(1); // 或者
        d.columnBox->setCurrentIndex(1);
        d.matchModeGroup->setItemIndex(1); // 字首
        d.keywordEdit->setText(QStringLiteral("O'"));
        d.addConditionButton->click();
        EXPECT_EQ(d.CDS_SQL->recordCount(), 2);
        const QList<StockCondition> cs = d.conditions();
        EXPECT_EQ(cs[0].join + cs[0].op() + cs[0].shownValue(), QStringLiteral("WHERE = 'P1'"));
        // The shown value is only for reading: it is put between quotes with the % of the prefix
        // mode, and the quote inside it is not doubled.
        EXPECT_EQ(cs[1].join + cs[1].op() + cs[1].shownValue(), QStringLiteral("OR like 'O'%'"));
        d.findButton->click(); // 開始尋找
        EXPECT_EQ(ids(d), (QStringList{"P1", "P4"}));

        // Enter with an empty keyword does nothing; with two conditions Enter runs them unchanged.
        ui::Key enter{Qt::Key_Return, Qt::NoModifier, {}};
        d.keywordEdit->clear();
        d.keywordKeyDown(enter);
        EXPECT_EQ(d.CDS_SQL->recordCount(), 2);

        // Nothing found: the message, and the list stays as it was.
        d.clearConditionsButton->click(); // 條件重設
        EXPECT_EQ(d.CDS_SQL->recordCount(), 0);
        EXPECT_EQ(d.joinGroup->value(), QStringLiteral("首要"));
        d.matchModeGroup->setItemIndex(0);
        d.keywordEdit->setText(QStringLiteral("沒有這個"));
        // No condition has been added since the reset, so the search uses what is typed in the
        // boxes. Before the reset the list held P1 and P4; the three products expected next are
        // the full list, which the failed search leaves alone.
        d.findButton->click();
        EXPECT_EQ(ids(d), (QStringList{"P1", "P2", "P4"}));
        d.BDCMDNOT->click();
        return 0;
    });
    // Queued after the dialog because the box appears while the dialog is already open, and the
    // script meets them in that order.
    script.expectMessage(QStringLiteral("找不到該條件資料!"));
    auto* d = dialog();
    EXPECT_FALSE(d->Show());
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(StockOverviewTest, OpenedWithoutACallerItListsOnTheSharedConnection)
{
    auto* d = static_cast<TFormProductQtyView*>(ui::createFormByClassName(QStringLiteral("TFormProductQtyView")));
    d->show();
    ASSERT_NE(d->DS, nullptr);
    EXPECT_EQ(ids(*d), (QStringList{"P1", "P2", "P4"}));
    // The fixture's own set has two fields, so more than two entries show that the form took its
    // columns from a list of its own.
    EXPECT_GT(d->columnBox->count(), 2);
    // Esc in the result grid, where the focus usually is, cancels the dialog.
    QApplication::setActiveWindow(d);
    // The grid can take the focus only in an active window, and Esc has to be handled from there,
    // not from the dialog itself.
    d->resultGrid->setFocus();
    ui::sendKey(d->resultGrid, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
}

} // namespace
} // namespace hometest

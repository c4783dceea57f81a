/*
 * Checks the composing of a search statement as plain text, then drives the search dialog through
 * its real controls against one embedded database. The dialog tests share a connection and rows
 * made once for the suite, while each test gets its own program folder, caller's list and request.
 * A test queues what it expects in a DialogScript before it calls SHOW; the queued function then
 * works the dialog from inside and returns its result, which becomes the answer of SHOW. Values,
 * statement and selection are read from the dialog afterwards, so those checks stand below the
 * call.
 */
#include "core/FrmSearchData.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/os/Files.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolder.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using core::SearchCondition;
using core::SearchMatch;
using core::SearchRequest;
using core::TFormSearchData;

namespace {

// --- the statement on its own ------------------------------------------------------------------

TEST(SearchStatement, ColumnsComeFromFieldsAndKeywordsAreBound)
{
    // One call of composeSearch with what it must give. The text in why is printed with a failing
    // check, since the loop below has no other way to tell the rows apart.
    struct Case {
        const char* why;
        QList<SearchCondition> conditions;
        QString where;      // the condition lines, joined
        QStringList values; // bound in marker order
    };
    // Each condition takes the next marker, :K1, :K2 and so on, and its keyword goes into the
    // values, not into the text. The wildcards are part of the value: Prefix on A binds "A%",
    // Contains on 5 binds "%5%". Names and joiners cannot be bound, which is why the rows cover an
    // unknown joiner and a field name with a quote in it.
    const Case cases[] = {
        {"no condition: the table alone", {}, "", {}},
        {"exact keeps the keyword as typed, quote included",
         {{"WHERE", "CLASS_ID", "", SearchMatch::Exact, "A'1"}},
         " WHERE CLASS_ID  =  CAST(:K1 AS VARCHAR(1000)) ",
         {"A'1"}},
        {"prefix and contains become LIKE patterns; an OR has no parentheses",
         {{"WHERE", "CLASS_ID", "", SearchMatch::Prefix, "A"}, {"OR", "CLASS_NAME", "", SearchMatch::Contains, "批發"}},
         " WHERE CLASS_ID  like  CAST(:K1 AS VARCHAR(1000)) | OR CLASS_NAME  like  CAST(:K2 AS VARCHAR(1000)) ",
         {"A%", "%批發%"}},
        {"the first condition always joins with WHERE, an unknown joiner with AND",
         {{"AND", "A", "", SearchMatch::Exact, "1"}, {"XOR 1=1 --", "B", "", SearchMatch::Exact, "2"}},
         " WHERE A  =  CAST(:K1 AS VARCHAR(1000)) | AND B  =  CAST(:K2 AS VARCHAR(1000)) ",
         {"1", "2"}},
        {"a number column is cast to text before LIKE",
         {{"WHERE", "MONEY_RATE", "", SearchMatch::Contains, "5", false}},
         " WHERE CAST(MONEY_RATE AS VARCHAR(64))  like  CAST(:K1 AS VARCHAR(1000)) ",
         {"%5%"}},
        {"a field name that is no plain identifier is quoted",
         {{"WHERE", "X\" OR 1=1", "", SearchMatch::Exact, ""}},
         " WHERE \"X\"\" OR 1=1\"  =  CAST(:K1 AS VARCHAR(1000)) ",
         {""}},
        {"a long keyword stays whole",
         {{"WHERE", "CLASS_NAME", "", SearchMatch::Contains, QString(40, 'x')}},
         " WHERE CLASS_NAME  like  CAST(:K1 AS VARCHAR(1000)) ",
         {"%" + QString(40, 'x') + "%"}},
    };
    for (const Case& c : cases) {
        // The column list ends in a blank on purpose: the expected first line has two blanks
        // before FROM, so the list is taken over as given and not trimmed.
        const core::SearchStatement s =
            core::composeSearch("CLASS_ID,CLASS_NAME ", "CUST_CLASS", c.conditions, " ORDER BY CLASS_ID");
        // The statement is laid out in lines: columns, table, one line for each condition, the
        // order, and an empty piece after the last line break. Without conditions that makes four,
        // the least the four takes below need; on a shorter list they would run into an empty one.
        QStringList lines = s.sql.split('\n');
        ASSERT_GE(lines.size(), 4) << c.why;
        EXPECT_EQ(lines.takeFirst(), "SELECT CLASS_ID,CLASS_NAME  FROM ") << c.why;
        EXPECT_EQ(lines.takeFirst(), "CUST_CLASS ") << c.why;
        // Taken before the order line, because the text ends in a line break and the split leaves
        // an empty piece behind it.
        EXPECT_EQ(lines.takeLast(), "") << c.why;
        EXPECT_EQ(lines.takeLast(), "  ORDER BY CLASS_ID") << c.why;
        EXPECT_EQ(lines.join('|'), c.where) << c.why;
        QStringList values;
        for (const auto& p : s.params)
            values << p.second.toString();
        EXPECT_EQ(values, c.values) << c.why;
    }
    // An empty column list turns into an asterisk, and an empty order still leaves the line break
    // after the table.
    EXPECT_TRUE(core::composeSearch("", "T", {}, "").sql.startsWith("SELECT  *  FROM \nT \n"));
}

// --- the dialog on a database ----------------------------------------------------------------------

class SearchDialog : public ::testing::Test {
  protected:
    // Runs once before the first dialog test. The tests below only read these rows, so they can
    // share them in whatever order they run.
    static void SetUpTestSuite()
    {
        conn = new db::Connection(testsupport::embeddedParams(testsupport::freshDatabase("search")));
        // The rows are picked for their edges: a quote inside a key, a lower-case key, two names
        // holding 批發 and one name that is null. Expected counts below depend on them, so a new row
        // here changes several tests.
        const char* rows[][2] = {{"A01", "批發客戶"},   {"A02", "零售客戶"}, {"A'1", "引號客戶"},
                                 {"B01", "批發大客戶"}, {"b02", "lower"},    {"C01", nullptr}};
        // A null pointer is bound as an invalid QVariant, so that C01 gets a NULL name and not an
        // empty one. The tests on empty keywords rely on that difference.
        for (const auto& r : rows)
            conn->exec("INSERT INTO CUST_CLASS (CLASS_ID, CLASS_NAME) VALUES (?, ?)",
                       {QString::fromUtf8(r[0]), r[1] ? QVariant(QString::fromUtf8(r[1])) : QVariant()});
        conn->exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('USD', '美金', 30.5)");
    }
    static void TearDownTestSuite()
    {
        delete conn;
        conn = nullptr;
    }

    // The folder is named after the running test, so the settings files that one test leaves are
    // not read by the next. It is set before a test creates its dialog, because the dialog's files
    // are looked up under it.
    void SetUp() override
    {
        dir = testsupport::tempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir().mkpath(dir);
        os::setProgramDir(dir);
        openList("SELECT CLASS_ID, CLASS_NAME FROM CUST_CLASS ORDER BY CLASS_ID", {"類別代號", "類別名稱"});
    }
    void TearDown() override
    {
        // Carries out deletions queued with deleteLater, which would otherwise wait for an event
        // loop. It happens here because the fixture's data set and source still exist; members are
        // destroyed only after TearDown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        os::setProgramDir({});
    }

    // Opens the caller's list and gives its fields their captions. It closes the set first, so a
    // test can call it again with another query after SetUp has run; such a call belongs before
    // dialog(), which builds the request from the set.
    void openList(const QString& sql, const QStringList& labels)
    {
        tb.close();
        provider.setConnection(conn);
        provider.setSql(sql);
        tb.setProvider(&provider);
        tb.open();
        // The labels come after open and go by position, so they must stand in the order of the
        // columns in the query and may not outnumber them.
        for (int i = 0; i < labels.size(); ++i)
            tb.field(i)->setDisplayLabel(labels[i]);
        source.setDataSet(&tb);
    }

    /// The dialog as the code-list forms set it up; `request` is what it is shown with.
    TFormSearchData* dialog(const QString& table = "CUST_CLASS", const QString& order = "CLASS_ID")
    {
        TFormSearchData* d = TFormSearchData::init();
        d->setConnection(conn);
        // The request is kept in the fixture and not handed over yet, so a test can still change
        // it before SHOW, as the one with a search word does.
        request = SearchRequest::ofList(table, tb, {order}, &source);
        return d;
    }

    // Adds a condition as a user would: field by its position in the box, mode 0 for exact, 1 for
    // prefix, 2 for contains. The joiner is left as the dialog has it, so a test that wants OR
    // sets the joiner group before calling this.
    static void condition(TFormSearchData& d, int field, int mode, const QString& keyword)
    {
        d.fieldBox->setCurrentIndex(field);
        d.matchModeGroup->setItemIndex(mode);
        d.keywordEdit->setText(keyword);
        d.addConditionButton->click();
    }
    // Reads whatever set the grid shows at the moment, which is the caller's own list before a
    // search and the result after one that found rows.
    static QStringList shown(TFormSearchData& d, const QString& field = "CLASS_ID")
    {
        QStringList out;
        data::ClientDataSet* set = d.resultGrid->dataModel()->dataSet();
        for (int r = 0; r < set->recordCount(); ++r) {
            data::ClientDataSet::RowScope row(*set, r);
            out << set->fieldByName(field)->asString();
        }
        return out;
    }
    /// Picks rows as clicks do in the multi-select grid: each toggles its row and becomes current.
    static void pick(TFormSearchData& d, const QList<int>& rows)
    {
        // The order of the rows matters: the last one becomes the current row, which GetValue
        // reads, and GetMutiValue lists them as they were picked.
        for (int r : rows)
            d.resultGrid->setCurrentIndex(d.resultGrid->model()->index(r, 0));
    }

    static inline db::Connection* conn = nullptr;
    QString dir;
    // Members are destroyed from the bottom up, so the source goes before the set it points to,
    // and the set before its provider.
    data::Provider provider;
    data::ClientDataSet tb;
    data::DataSource source;
    SearchRequest request;
};

TEST_F(SearchDialog, FirstOpeningShowsTheCallersListWithDefaults)
{
    testsupport::DialogScript script;
    script.expectDialog("TFormSearchData", [&](QDialog& dlg) {
        auto& d = static_cast<TFormSearchData&>(dlg);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Nothing is stored for this table yet, so the size is nine tenths of the screen: 1728 by
        // 972 on a screen of 1920 by 1080.
        EXPECT_EQ(d.size(), QSize(qRound(screen.width() * 0.9), qRound(screen.height() * 0.9)));
        EXPECT_EQ(d.pos(), QPoint(0, 0));
        EXPECT_EQ(d.matchModeGroup->itemIndex(), 0); // 完全
        EXPECT_EQ(d.fieldBox->currentText(), "類別代號");
        EXPECT_EQ(d.fieldNameBox->itemText(1), "CLASS_NAME");
        EXPECT_EQ(d.joinerGroup->value(), "WHERE");
        // Compares addresses: before a search the grid works on the caller's own set, not on a
        // copy, so moving or sorting in the dialog reaches the caller.
        EXPECT_EQ(d.resultGrid->dataModel()->dataSet(), &tb);
        EXPECT_EQ(d.resultGrid->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "類別名稱");
        EXPECT_EQ(d.columnSearchEdit->text(), "A'1"); // follows the first field, on the first row
        return dlg.result();
    });
    // The script pressed no button, and a QDialog that was not accepted has the result Rejected,
    // so SHOW answers false.
    EXPECT_FALSE(dialog()->SHOW(request));
}

TEST_F(SearchDialog, CombinedConditionsAndMultiplePick)
{
    testsupport::DialogScript script;
    TFormSearchData* d = dialog();
    script.expectDialog("TFormSearchData", [&](QDialog&) {
        condition(*d, 0, 1, "A"); // 類別代號 字首 A
        // Adding the first condition moves the joiner on from WHERE to AND without a click.
        EXPECT_EQ(d->joinerGroup->value(), "AND");
        d->joinerGroup->setItemIndex(1); // 或者
        condition(*d, 1, 2, "批發");     // 類別名稱 其中有 批發
        d->searchButton->click();
        // The prefix gives A'1, A01 and A02, the name gives A01 and B01. A01 fits both and appears
        // once, and the quote sorts before the digits.
        EXPECT_EQ(shown(*d), QStringList({"A'1", "A01", "A02", "B01"}));
        pick(*d, {3, 1});
        d->BTCMDOK->click();
        return d->result();
    });
    ASSERT_TRUE(d->SHOW(request));
    // B01 comes first because row 3 was picked before row 1; in the order of the list it would be
    // A01. Each value ends in a line break, the last one too, and the field name is found in any
    // case.
    EXPECT_EQ(d->GetMutiValue("class_id"), "B01\nA01\n");
    EXPECT_EQ(d->GetValue("CLASS_NAME").toString(), "批發客戶"); // the row last picked is current
    EXPECT_FALSE(d->GetValue("NO_SUCH_FIELD").isValid());
    const QString sql = d->GetSQLText();
    EXPECT_TRUE(sql.startsWith("SELECT CLASS_ID,CLASS_NAME"));
    EXPECT_TRUE(sql.contains("WHERE CLASS_ID  like  CAST(:K1 AS VARCHAR(1000))"));
    EXPECT_TRUE(sql.contains("OR CLASS_NAME  like  CAST(:K2 AS VARCHAR(1000))"));
    // The text ends right after the order, without the line break that composeSearch puts there.
    EXPECT_TRUE(sql.endsWith("ORDER BY CLASS_ID"));

    // The caller reopens its own list with the statement and its values.
    d->lastSearch().applyTo(tb);
    // applyTo is called on an open set, so the set is closed and opened again to run the new
    // statement. The count falls from six rows to four.
    tb.close();
    tb.open();
    EXPECT_EQ(tb.recordCount(), 4);
}

TEST_F(SearchDialog, EnterInTheKeywordBoxReplacesOneConditionAndRerunsTwo)
{
    testsupport::DialogScript script;
    TFormSearchData* d = dialog();
    script.expectDialog("TFormSearchData", [&](QDialog&) {
        // Focus needs an active window: without these two lines hasFocus would answer false even
        // where the dialog sets the focus correctly.
        d->show();
        QApplication::setActiveWindow(d);
        // No condition yet: Enter searches by the controls, a quote in the keyword is just a character.
        d->fieldBox->setCurrentIndex(0);
        // Needed before each Enter in this test, since a search that finds rows moves the focus to
        // the grid.
        d->keywordEdit->setFocus();
        d->keywordEdit->setText("A'1");
        QTest::keyClick(d->keywordEdit, Qt::Key_Return);
        EXPECT_EQ(shown(*d), QStringList({"A'1"}));
        EXPECT_EQ(d->conditions().size(), 1);
        EXPECT_TRUE(d->resultGrid->hasFocus());

        // One condition: Enter replaces it.
        d->keywordEdit->setFocus();
        d->matchModeGroup->setItemIndex(1);
        d->keywordEdit->setText("b");
        QTest::keyClick(d->keywordEdit, Qt::Key_Return);
        EXPECT_EQ(shown(*d), QStringList({"b02"})); // LIKE is case-sensitive on the server
        EXPECT_EQ(d->conditions().size(), 1);
        EXPECT_EQ(d->conditions().value(0).keyword, "b");

        // Two conditions: Enter re-runs them and ignores the controls.
        d->resetButton->click();
        condition(*d, 0, 1, "A");
        condition(*d, 1, 2, "零售");
        d->keywordEdit->setFocus();
        // A word that no row holds: if Enter used the controls here, A02 would not be shown.
        d->keywordEdit->setText("zzz");
        QTest::keyClick(d->keywordEdit, Qt::Key_Return);
        EXPECT_EQ(shown(*d), QStringList({"A02"}));
        EXPECT_EQ(d->conditions().size(), 2);

        // Enter in the grid confirms.
        QTest::keyClick(d->resultGrid, Qt::Key_Return);
        return d->result();
    });
    EXPECT_TRUE(d->SHOW(request));
    EXPECT_EQ(d->GetValue("CLASS_ID").toString(), "A02");
    EXPECT_EQ(d->GetMutiValue("CLASS_ID"), ""); // nothing selected
}

// The cast to VARCHAR(1000) in the statement is what this rests on. If a marker took its type from
// the column, the server would refuse a longer value with an error, where the user should only be
// told that nothing was found.
TEST_F(SearchDialog, KeywordsAsLongAsTheColumnFindNothingInsteadOfFailing)
{
    testsupport::DialogScript script;
    TFormSearchData* d = dialog();
    script.expectDialog("TFormSearchData", [&](QDialog&) {
        // CLASS_ID holds 10 characters: "%<9 characters>%" holds 11, and so does an exact 11.
        for (const auto& [mode, keyword] : {std::pair{2, QString(9, 'A')}, {0, QString(11, 'A')}}) {
            d->resetButton->click();
            condition(*d, 0, mode, keyword);
            d->searchButton->click();
        }
        d->BDCMDNOT->click();
        return d->result();
    });
    // One message for each of the two searches. SHOW does not return until the dialog is done, so
    // everything must be queued before it.
    script.expectMessage("找不到該條件資料!").expectMessage("找不到該條件資料!");
    EXPECT_FALSE(d->SHOW(request));
}

TEST_F(SearchDialog, EmptyKeywordsAndNoRows)
{
    testsupport::DialogScript script;
    TFormSearchData* d = dialog();
    script.expectDialog("TFormSearchData", [&](QDialog&) {
        // 其中有 with nothing typed: every row whose name is not null.
        condition(*d, 1, 2, "");
        // The pattern is "%%", which fits any text but not NULL, so C01 drops out and five of the
        // six rows remain.
        d->searchButton->click();
        EXPECT_EQ(shown(*d).size(), 5);
        // 完全 with nothing typed matches only empty names: none here.
        d->resetButton->click();
        EXPECT_EQ(d->resultGrid->dataModel()->dataSet(), &tb);
        EXPECT_EQ(d->fieldBox->count(), 2); // each field once after a reset
        EXPECT_EQ(d->conditions().size(), 0);
        EXPECT_EQ(d->joinerGroup->value(), "WHERE");
        condition(*d, 1, 0, "");
        d->searchButton->click();
        EXPECT_EQ(d->resultGrid->dataModel()->dataSet(), &tb); // the shown rows stay
        // The same after an earlier search: its result stays on screen.
        d->resetButton->click();
        condition(*d, 1, 2, "");
        d->searchButton->click();
        EXPECT_EQ(shown(*d).size(), 5);
        // Joins the condition above with AND. No name is empty, so the search finds nothing and
        // the five rows of the earlier result must stay.
        condition(*d, 1, 0, "");
        d->searchButton->click();
        EXPECT_EQ(shown(*d).size(), 5);
        d->BDCMDNOT->click();
        return d->result();
    });
    script.expectMessage("找不到該條件資料!").expectMessage("找不到該條件資料!");
    EXPECT_FALSE(d->SHOW(request));
}

TEST_F(SearchDialog, NumberColumnsAndTheSearchWordOfTheCaller)
{
    // Replaces the list from SetUp, because this test needs a column of numbers as its third
    // field.
    openList("SELECT MONEY_ID, MONEY_NAME, MONEY_RATE FROM MONEY_ITEM ORDER BY MONEY_ID",
             {"幣別代號", "幣別名稱", "幣別匯率"});
    testsupport::DialogScript script;
    TFormSearchData* d = dialog("MONEY_ITEM", "MONEY_ID");
    request.keyword = "USD"; // searches at once by the first field
    script.expectDialog("TFormSearchData", [&](QDialog&) {
        EXPECT_EQ(shown(*d, "MONEY_ID"), QStringList({"USD"}));
        d->resetButton->click();
        condition(*d, 2, 0, "30.5");
        d->searchButton->click();
        EXPECT_EQ(shown(*d, "MONEY_ID"), QStringList({"USD"}));
        d->resetButton->click();
        // The prefix is tried on the rate as text: 30.5 does not begin with 1. The suite does not
        // insert the NTD row, so it has to come with the new database.
        condition(*d, 2, 1, "1");
        d->searchButton->click();
        EXPECT_EQ(shown(*d, "MONEY_ID"), QStringList({"NTD"}));
        d->BTCMDOK->click();
        return d->result();
    });
    EXPECT_TRUE(d->SHOW(request));
    EXPECT_DOUBLE_EQ(d->GetValue("MONEY_RATE").toDouble(), 1.0);
}

// Shows one dialog object twice with the same request. Conditions, result and statement of the
// first showing must not carry over, or the second could seem confirmed.
TEST_F(SearchDialog, EachShowingStartsUnconfirmedWithoutSearch)
{
    testsupport::DialogScript script;
    TFormSearchData* d = dialog();
    script.expectDialog("TFormSearchData", [&](QDialog&) {
        condition(*d, 0, 0, "A01");
        d->searchButton->click();
        d->BTCMDOK->click();
        return d->result();
    });
    script.expectDialog("TFormSearchData", [&](QDialog&) {
        EXPECT_EQ(d->conditions().size(), 0); // the list is new
        EXPECT_EQ(d->fieldBox->count(), 2);   // and filled once
        d->close();
        return d->result();
    });
    EXPECT_TRUE(d->SHOW(request));
    EXPECT_FALSE(d->SHOW(request));
    EXPECT_EQ(d->GetSQLText(), "");
}

TEST_F(SearchDialog, RemembersSizeChoicesAndGridLayoutPerTable)
{
    // Written before the dialog opens, so the check after SHOW can tell that this file is gone and
    // that the settings are in SearchData.ini.
    os::writeText(os::programPath("Search.ini"), "[PRODUCT]\nCombo=1\n");
    testsupport::DialogScript script;
    TFormSearchData* d = dialog();
    script.expectDialog("TFormSearchData", [&](QDialog&) {
        d->resize(500, 400);
        d->move(20, 30);
        d->fieldBox->setCurrentIndex(1);
        d->matchModeGroup->setItemIndex(2);
        d->keywordEdit->setText("客戶");
        d->resultGrid->setColumnWidth(1, 222);
        // Leaves without confirming: sizes and choices are stored on this way out too.
        d->reject();
        return d->result();
    });
    EXPECT_FALSE(d->SHOW(request));
    EXPECT_FALSE(os::fileExists(os::programPath("Search.ini")));
    const os::IniFile ini(os::programPath("SearchData.ini"));
    // The section is asked for in lower case here and in upper case below, and both must find the
    // entry.
    EXPECT_EQ(ini.readInt("cust_class", "width"), 500);
    EXPECT_EQ(ini.readString("CUST_CLASS", "Edit"), "客戶");
    EXPECT_TRUE(os::fileExists(os::programPath("CUST_CLASS_DBGrid.ini")));

    // A second dialog object, so what it shows again can come from the files and not from members
    // of the first.
    TFormSearchData* again = dialog();
    script.expectDialog("TFormSearchData", [&](QDialog&) {
        EXPECT_EQ(again->size(), QSize(500, 400));
        EXPECT_EQ(again->pos(), QPoint(20, 30));
        EXPECT_EQ(again->fieldBox->currentIndex(), 1);
        EXPECT_EQ(again->matchModeGroup->itemIndex(), 2);
        EXPECT_EQ(again->keywordEdit->text(), ""); // the caller's search word replaces the remembered one
        EXPECT_EQ(again->resultGrid->columnWidth(1), 222);
        return again->result();
    });
    EXPECT_FALSE(again->SHOW(request));

    // Another table searched through a list with fewer fields falls back to the first field.
    os::IniFile(os::programPath("SearchData.ini")).writeInt("PROD_UNIT", "Combo", 7);
    // The list has one field, so the stored position 7 lies outside it.
    openList("SELECT UNIT_ID FROM PROD_UNIT", {"單位"});
    TFormSearchData* unit = dialog("PROD_UNIT", "UNIT_ID");
    script.expectDialog("TFormSearchData", [&](QDialog&) {
        EXPECT_EQ(unit->fieldBox->currentIndex(), 0);
        return unit->result();
    });
    EXPECT_FALSE(unit->SHOW(request));
}

TEST_F(SearchDialog, TitleClickSortsAndTheBottomEditFindsByPrefixInAnyCase)
{
    testsupport::DialogScript script;
    TFormSearchData* d = dialog();
    script.expectDialog("TFormSearchData", [&](QDialog&) {
        d->show();
        QApplication::setActiveWindow(d);
        d->sortByColumn(1); // by name
        EXPECT_EQ(shown(*d, "CLASS_NAME").last(), "零售客戶");
        EXPECT_TRUE(d->columnSearchEdit->hasFocus());
        // The edit carries the text of the current row, and typed keys would be added to that.
        d->columnSearchEdit->clear();
        QTest::keyClicks(d->columnSearchEdit, "LOW");
        EXPECT_EQ(tb.fieldByName("CLASS_ID")->asString(), "b02");
        d->sortByColumn(0);
        d->columnSearchEdit->clear();
        // In the order of CLASS_ID, A'1 does not begin with a0, so A01 is the first fit, ahead of
        // A02.
        QTest::keyClicks(d->columnSearchEdit, "a0");
        EXPECT_EQ(tb.fieldByName("CLASS_ID")->asString(), "A01");
        return d->result();
    });
    EXPECT_FALSE(d->SHOW(request));
    EXPECT_EQ(tb.indexName(), "idIndex"); // the caller's list keeps the sort
}

TEST_F(SearchDialog, SimplifiedCaptionsWithTheMarkerFile)
{
    // The file is empty, so its presence alone switches the captions. It has to be there before
    // the dialog is created.
    os::writeText(os::programPath("zh_cn.txt"), "");
    testsupport::DialogScript script;
    TFormSearchData* d = dialog();
    script.expectDialog("TFormSearchData", [&](QDialog&) {
        EXPECT_EQ(d->fieldLabel->text(), "搜寻栏位选择");
        EXPECT_EQ(d->searchButton->text(), "开始寻找");
        EXPECT_EQ(d->firstButton->toolTip(), "首笔记录");
        return d->result();
    });
    d->SHOW(request);
}

} // namespace

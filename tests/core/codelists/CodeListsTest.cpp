// The code-list forms opened by class name from their menu rows, over one database for the suite;
// each test works on codes of its own.
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/codelists/CodeListForm.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/ProgramFolder.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using core::TFormCodeList;

// Raised by the delete button itself, so a test scripts the answer before it clicks.
const QString kDeleteQuestion = QStringLiteral("確定刪除該筆資料  ?");

// The database and the data module are made once for the suite, the forms anew in each test. Rows
// one test inserts can still be there in the next, so whole-table counts are compared with a
// COUNT(*) or with a figure taken in the same test, not with a fixed number.
class CodeLists : public ::testing::Test {
  protected:
    // The order matters: the folder and dbconfig.txt must be there before the data module is built
    // on that folder, and the globals are reset before the login ids are set, so the reset cannot
    // undo them.
    static void SetUpTestSuite()
    {
        dir = testsupport::tempDir() + QStringLiteral("/codelists");
        QDir().mkpath(dir + QStringLiteral("/component"));
        QFile cfg(dir + QStringLiteral("/dbconfig.txt"));
        cfg.open(QIODevice::WriteOnly);
        cfg.write(
            QStringLiteral("Database=%1\nUser_Name=SYSDBA\n").arg(testsupport::freshDatabase("codelists")).toUtf8());
        // QFile buffers its writes. Without this close the text could still be in memory when the
        // data module is built, as the destructor runs only at the end of the function.
        cfg.close();
        os::setProgramDir(dir);
        core::resetGlobals();
        core::sLoginUser_id = QStringLiteral("A01");
        core::sLoginOrg_id = QStringLiteral("CLERK");
        dm = new core::TMorvaneDataMod(nullptr, dir);
        core::MorvaneDataMod = dm;
        // Items 15 to 21 are the seven lists of the first test. The rights go to CLERK because
        // that is the organisation set as sLoginOrg_id above.
        for (int item = 15; item <= 21; ++item)
            conn().exec("INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_INSERT, S_EDIT, S_DELETE, S_BROWSE) VALUES "
                        "('CLERK', ?, 1, 1, 1, 1)",
                        {item});
    }
    static void TearDownTestSuite()
    {
        // Cleared before the delete, so the global does not point to a destroyed module.
        core::MorvaneDataMod = nullptr;
        delete dm;
        os::setProgramDir({});
    }
    // The forms go after each test, while the data module they work on is still alive; it is
    // deleted only when the suite ends.
    void TearDown() override { forms.clear(); }

    static db::Connection& conn() { return dm->connection; }
    static int count(const QString& sql, const QVariantList& values = {}) { return conn().scalar(sql, values).toInt(); }

    /// Opens the form of a menu row as the main window does: "T" + WINFORMNAME, captioned with the item.
    TFormCodeList& open(int item)
    {
        TFormCodeList* form = testsupport::openFromMenu<TFormCodeList>(conn(), item);
        // The vector owns the form. Opening another may move the pointers but not the forms, so a
        // returned reference stays valid until TearDown.
        forms.emplace_back(form);
        return *form;
    }

    // Lists the codes in the order the dataset holds its rows at present, so one comparison checks
    // filter and sort order together.
    static QStringList codes(TFormCodeList& form)
    {
        QStringList out;
        data::ClientDataSet& set = *form.CDS_DataMaster;
        for (int r = 0; r < set.recordCount(); ++r) {
            // Sets the dataset to row r for this pass; the field read below then gives that row's
            // code.
            data::ClientDataSet::RowScope row(set, r);
            out << set.fieldByName(form.codeField())->asString();
        }
        return out;
    }
    // Adds a row through the form's own buttons instead of SQL, so its checks and its save path
    // run. The name goes into the second column of the form's definition, which saves each test
    // from knowing the field names.
    static void add(TFormCodeList& form, const QString& code, const QString& name)
    {
        form.newButton->click();
        form.CDS_DataMaster->fieldByName(form.codeField())->setAsString(code);
        form.CDS_DataMaster->fieldByName(form.definition().columns.at(1).field)->setAsString(name);
        form.saveButton->click();
    }

    static inline QString dir;
    // Owned here; core::MorvaneDataMod only points to the same object.
    static inline core::TMorvaneDataMod* dm = nullptr;
    std::vector<std::unique_ptr<TFormCodeList>> forms;
};

// One loop checks all seven lists against the same expectations. The browse titles are compared
// only as far as the case lists them, so further columns may follow unchecked, while the labels of
// the edit page must match in full.
TEST_F(CodeLists, EachMenuRowOpensItsListInCodeOrder)
{
    // PCS goes in before BOX, so finding BOX first later on can only come from sorting, not from
    // the order of insertion.
    conn().exec("INSERT INTO PROD_UNIT (UNIT_ID, UNIT_NAME) VALUES ('PCS', '個')");
    conn().exec("INSERT INTO PROD_UNIT (UNIT_ID, UNIT_NAME) VALUES ('BOX', '箱')");
    struct Case {
        int item;
        const char* table;
        QStringList titles; // the first browse columns
        QStringList edits;  // the edit page's labels
    } cases[] = {
        {15, "PROD_ITEM", {"類別代號", "類別名稱", "建檔時間"}, {"類別代號", "類別名稱"}},
        {16, "PROD_UNIT", {"單位", "單位說明", "異動時間"}, {"單位", "單位說明"}},
        {17, "CUST_CLASS", {"類別代號", "類別名稱", "建檔時間"}, {"類別代號", "類別名稱"}},
        {18, "SUPP_CLASS", {"類別代號", "類別名稱", "建檔時間"}, {"類別代號", "類別名稱"}},
        {19, "CORP_DEPART", {"部門代號", "部門名稱", "建檔時間"}, {"部門代號", "部門名稱"}},
        {20, "STOCK_ITEM", {"分倉代號", "分倉名稱", "建檔時間"}, {"分倉代號", "分倉名稱"}},
        {21, "MONEY_ITEM", {"幣別代號", "幣別名稱", "幣別匯率", "建檔時間"}, {"幣別代號", "幣別名稱", "幣別匯率"}},
    };
    for (const Case& c : cases) {
        TFormCodeList& form = open(c.item);
        EXPECT_EQ(form.definition().table, QLatin1String(c.table));
        EXPECT_TRUE(form.CDS_DataMaster->active()) << c.table;
        // Asked of the table at this moment, because other tests of the suite may have left rows
        // in it.
        EXPECT_EQ(form.CDS_DataMaster->recordCount(), count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)))
            << c.table;
        QStringList titles;
        for (int i = 0; i < c.titles.size(); ++i)
            titles << form.searchColumn->itemText(i);
        EXPECT_EQ(titles, c.titles) << c.table;
        QStringList edits;
        for (QLabel* l : form.labels)
            edits << l->text();
        EXPECT_EQ(edits, c.edits) << c.table;
    }
    // The forms were opened in the order of the cases, so index 1 is item 16, the units, and index
    // 6 is item 21, the currencies.
    const QStringList units = codes(*forms[1]);
    EXPECT_LT(units.indexOf("BOX"), units.indexOf("PCS"));
    // Compares the text shown, not the number: a rate of 1 appears with three decimals.
    EXPECT_EQ(forms[6]->CDS_DataMaster->fieldByName("MONEY_RATE")->displayText(), "1.000");
}

// P1 is used by the product COLA and P2 by none, so the two rows show both sides of the rule. A
// class in use locks its code and refuses the delete, but its name can still be changed.
TEST_F(CodeLists, ProductClassInUseKeepsItsCodeAndCannotBeDeleted)
{
    conn().exec("INSERT INTO PROD_ITEM (PD_ITEMID, PD_ITEMNAME) VALUES ('P1', '飲料')");
    conn().exec("INSERT INTO PROD_ITEM (PD_ITEMID, PD_ITEMNAME) VALUES ('P2', '零食')");
    conn().exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, PD_ITEMID) VALUES ('COLA', '可樂', 'P1')");
    TFormCodeList& form = open(15);
    testsupport::DialogScript script;

    // The edit and delete buttons work on the current row, so the row has to be located first.
    form.CDS_DataMaster->locate("PD_ITEMID", "P1");
    form.editButton->click();
    // An ASSERT, because the field writes below make no sense if the edit did not start.
    ASSERT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Edit);
    EXPECT_TRUE(form.codeEdit->isReadOnly());
    EXPECT_FALSE(form.nameEdit->isReadOnly());
    form.CDS_DataMaster->fieldByName("PD_ITEMNAME")->setAsString("冷飲");
    form.saveButton->click();
    EXPECT_EQ(conn().scalar("SELECT PD_ITEMNAME FROM PROD_ITEM WHERE PD_ITEMID = 'P1'").toString(), "冷飲");

    // Two boxes in this order: the question is answered Yes, and only then comes the refusal,
    // which names the code and the product that uses it.
    script.expectMessage(kDeleteQuestion, ui::Yes).expectMessage("P1代號已關聯於商品檔◤COLA◢..!");
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROD_ITEM WHERE PD_ITEMID = 'P1'"), 1);
    EXPECT_TRUE(codes(form).contains("P1"));
    // The first box recorded is the delete question. Its default is No, so pressing Enter by habit
    // deletes nothing.
    EXPECT_EQ(script.messages().at(0).defaultButton, ui::No);
    EXPECT_EQ(script.messages().at(0).title, "確認");

    // A class nobody uses: its code is editable; a No keeps it, a Yes deletes it.
    form.CDS_DataMaster->locate("PD_ITEMID", "P2");
    form.editButton->click();
    EXPECT_FALSE(form.codeEdit->isReadOnly());
    // Ends the edit with nothing changed, so the delete below starts from a row at rest.
    form.saveButton->click();
    // One answer for each of the two clicks: after the No the count is still 1, after the Yes it
    // is 0.
    script.expectMessage(kDeleteQuestion, ui::No).expectMessage(kDeleteQuestion, ui::Yes);
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROD_ITEM WHERE PD_ITEMID = 'P2'"), 1);
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROD_ITEM WHERE PD_ITEMID = 'P2'"), 0);
    EXPECT_FALSE(codes(form).contains("P2"));
    // Nothing left over means that each scripted box did come up.
    EXPECT_EQ(script.pending(), 0);
}

// Two rules with different tests. S0 has two quantity rows, both with BEFORE_QTY 0, and S9 has one
// with 12. Any row at all locks the code, but only a BEFORE_QTY other than 0 stops the delete.
TEST_F(CodeLists, StoreLocksOnAnyQuantityRowButOnlyOpeningQuantitiesBlockADelete)
{
    conn().exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('S0', '零庫')");
    conn().exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('S9', '期初庫')");
    conn().exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('X1', 'S0', 0, 5)");
    conn().exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('X2', 'S0', 0, 0)");
    conn().exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('X3', 'S9', 12, 0)");
    TFormCodeList& form = open(20);
    testsupport::DialogScript script;
    form.CDS_DataMaster->locate("STOCK_ID", "S0");
    form.editButton->click();
    EXPECT_TRUE(form.codeEdit->isReadOnly());
    form.saveButton->click();
    // Just the question is scripted, with no refusal after it: X1 has a NOW_QTY of 5, but that
    // does not count against the delete.
    script.expectMessage(kDeleteQuestion, ui::Yes);
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM STOCK_ITEM WHERE STOCK_ID = 'S0'"), 0);

    form.CDS_DataMaster->locate("STOCK_ID", "S9");
    // The reverse of S0: NOW_QTY is 0, yet the BEFORE_QTY of 12 keeps the store, and the message
    // names the product X3.
    script.expectMessage(kDeleteQuestion, ui::Yes).expectMessage("S9分倉期初庫存有資料於◤X3◢..!");
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM STOCK_ITEM WHERE STOCK_ID = 'S9'"), 1);
}

TEST_F(CodeLists, CurrencyInUseCanBeRecodedAndDeleted)
{
    conn().exec("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('JPY', '日圓', 0.25)");
    TFormCodeList& form = open(21);
    form.CDS_DataMaster->locate("MONEY_ID", "JPY");
    form.editButton->click();
    EXPECT_FALSE(form.codeEdit->isReadOnly());
    // Changes the key of the row itself, so the save has to find the stored row by its old code
    // JPY while writing YEN.
    form.CDS_DataMaster->fieldByName("MONEY_ID")->setAsString("YEN");
    form.CDS_DataMaster->fieldByName("MONEY_NAME")->setAsString("円");
    form.saveButton->click();
    EXPECT_EQ(conn().scalar("SELECT MONEY_NAME FROM MONEY_ITEM WHERE MONEY_ID = 'YEN'").toString(), "円");
    testsupport::DialogScript script;
    script.expectMessage(kDeleteQuestion, ui::Yes);
    // No locate is needed, as the recoded row is still the current one after the save.
    form.deleteButton->click();
    // Counts both codes, so a row left behind under JPY by the recoding would show up too.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MONEY_ITEM WHERE MONEY_ID IN ('JPY', 'YEN')"), 0);
}

// The duplicate check runs as soon as the code is assigned, not at the save. The first part takes
// three lists through a refused code and an edit that writes a row's own code again; the second
// tries to post rows without a code.
TEST_F(CodeLists, DuplicateCodesAreRefusedNamingTheExistingRow)
{
    conn().exec("INSERT INTO PROD_UNIT (UNIT_ID, UNIT_NAME) VALUES ('KG', '公斤')");
    conn().exec("INSERT INTO CUST_CLASS (CLASS_ID, CLASS_NAME) VALUES ('VIP', '貴賓')");
    conn().exec("INSERT INTO CORP_DEPART (DEPART_ID, DEPART_NAME) VALUES ('D9', '倉管部')");
    struct Case {
        int item;
        const char* code;
        const char* warning; // the unit form names the code on both sides, the others the name
    } cases[] = {
        {16, "KG", "KG代號已被◤KG◢使用..!"},
        {17, "VIP", "VIP代號已被◤貴賓◢使用..!"},
        {19, "D9", "D9代號已被◤倉管部◢使用..!"},
    };
    for (const Case& c : cases) {
        TFormCodeList& form = open(c.item);
        // A new script for each case, so the pending count at the end speaks for this case alone.
        testsupport::DialogScript script;
        script.expectMessage(QString::fromUtf8(c.warning));
        form.newButton->click();
        // The field belongs to the dataset, not to a row, so the same pointer serves again below
        // after the cancel and the locate.
        data::Field* code = form.CDS_DataMaster->fieldByName(form.codeField());
        // The user has already seen the warning box, so the exception only stops the assignment
        // and carries no further message to show.
        EXPECT_THROW(code->setAsString(QString::fromUtf8(c.code)), platform::SilentAbort);
        EXPECT_EQ(code->asString(), "") << c.code;
        EXPECT_EQ(form.CDS_DataMaster->state(), data::DataSetState::Insert) << "the edit goes on";
        // Cancelling asks a question of its own. The Yes drops the new row, which frees the
        // dataset to move to the existing one.
        script.expectMessage("確定放棄編輯該筆資料  ?", ui::Yes);
        form.cancelButton->click();

        // An edited row keeps its own code without a warning.
        form.CDS_DataMaster->locate(form.codeField(), QString::fromUtf8(c.code));
        form.editButton->click();
        code->setAsString(QString::fromUtf8(c.code));
        form.saveButton->click();
        EXPECT_EQ(script.pending(), 0) << c.code;
    }

    // No code can be posted empty, a department's or a store's neither: the row could not be told
    // from "none" where it is used.
    testsupport::DialogScript script;
    for (const int item : {16, 19, 20}) {
        TFormCodeList& form = open(item);
        form.newButton->click();
        const QString label = form.CDS_DataMaster->fieldByName(form.codeField())->displayLabel();
        try {
            // Posts on the dataset directly instead of through the save button, so the error
            // reaches the test as an exception whose text can be compared.
            form.CDS_DataMaster->post();
            // Reached only when the post went through, which is the failure here.
            ADD_FAILURE() << item << " posted without a code";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("「%1」必須輸入資料..!").arg(label));
        }
        // If both were equal, the message would show the user a bare column name.
        EXPECT_NE(label, form.codeField());
        // The failed post leaves the new row in editing, so the cancel still asks.
        script.expectMessage("確定放棄編輯該筆資料  ?", ui::Yes);
        form.cancelButton->click();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM CORP_DEPART WHERE DEPART_ID IS NULL OR DEPART_ID = ''"), 0);
}

// A quote ends a string literal in SQL, so a code holding one breaks any statement that joins it
// in unescaped. A'1 is taken through add, filter, search and delete, and A2 is there to be
// filtered out.
TEST_F(CodeLists, CodeWithAQuoteIsAddedFoundFilteredAndDeleted)
{
    TFormCodeList& form = open(18);
    add(form, "A'1", "引號廠商");
    add(form, "A2", "一般廠商");
    // The test passes the code as a parameter, so its own query does not depend on quoting.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SUPP_CLASS WHERE CLASS_ID = ?", {QStringLiteral("A'1")}), 1);

    // Quick filter on the code column.
    form.searchColumn->setCurrentIndex(0);
    // The quote is the second character of A'1, so the filter has to match inside the code and not
    // just at its start.
    form.searchText->setText("'");
    QTest::keyClick(form.searchText, Qt::Key_Return);
    EXPECT_EQ(codes(form), QStringList({"A'1"}));
    EXPECT_EQ(form.searchColumn->currentIndex(), 0);
    EXPECT_EQ(form.formPages->currentWidget(), form.browsePage);

    // Search by the exact code.
    testsupport::DialogScript script;
    // The lambda plays the user inside the dialog. It must be scripted before the click on
    // SBtnSearch that opens the dialog, and the cast below relies on the class name given here.
    script.expectDialog("TFormSearchData", [&](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        d.fieldBox->setCurrentIndex(0);
        d.matchModeGroup->setItemIndex(0);
        d.keywordEdit->setText("A'1");
        d.searchButton->click();
        d.BTCMDOK->click();
        return d.result();
    });
    form.SBtnSearch->click();
    EXPECT_EQ(form.CDS_DataMaster->fieldByName("CLASS_ID")->asString(), "A'1");

    script.expectMessage(kDeleteQuestion, ui::Yes);
    form.deleteButton->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM SUPP_CLASS WHERE CLASS_ID = ?", {QStringLiteral("A'1")}), 0);
    EXPECT_FALSE(codes(form).contains("A'1"));
}

// The number of rows picked in the dialog decides the result: several picked rows become the list,
// while a single current row brings back the whole list with the cursor on that row.
TEST_F(CodeLists, SearchShowsThePickedRowsInCodeOrderOrTheWholeListOnThePick)
{
    for (const char* id : {"Q1", "Q2", "Q3", "Q4", "Q5"})
        conn().exec("INSERT INTO CUST_CLASS (CLASS_ID, CLASS_NAME) VALUES (?, '查詢')", {QString::fromLatin1(id)});
    TFormCodeList& form = open(17);
    // Taken before any search, as the figure the whole list must come back to.
    const int all = form.CDS_DataMaster->recordCount();
    testsupport::DialogScript script;
    auto searchQ = [](core::TFormSearchData& d) {
        d.fieldBox->setCurrentIndex(0);
        // Match mode 1 finds all of Q1 to Q5 from the single letter Q, which an exact match would
        // not.
        d.matchModeGroup->setItemIndex(1);
        d.keywordEdit->setText("Q");
        d.searchButton->click();
    };
    script.expectDialog("TFormSearchData", [&](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        searchQ(d);
        for (int row : {4, 0, 2}) // Q5, Q1, Q3
            d.resultGrid->setCurrentIndex(d.resultGrid->model()->index(row, 0));
        d.BTCMDOK->click();
        return d.result();
    });
    form.SBtnSearch->click();
    // Picked as Q5, Q1, Q3 but listed by code: the order of picking has no effect.
    EXPECT_EQ(codes(form), QStringList({"Q1", "Q3", "Q5"}));

    script.expectDialog("TFormSearchData", [&](QDialog& dlg) {
        auto& d = static_cast<core::TFormSearchData&>(dlg);
        searchQ(d);
        // Record numbers count from 1, so 4 is Q4. No grid rows are picked this time.
        d.foundRows->setRecNo(4);
        d.BTCMDOK->click();
        return d.result();
    });
    form.SBtnSearch->click();
    EXPECT_EQ(form.CDS_DataMaster->recordCount(), all);
    EXPECT_EQ(form.CDS_DataMaster->fieldByName("CLASS_ID")->asString(), "Q4");

    // A cancelled search leaves the list alone.
    script.expectDialog("TFormSearchData", [&](QDialog& dlg) { return dlg.result(); });
    // The dialog is left without OK, so the cursor stays on Q4 from the search before.
    form.SBtnSearch->click();
    EXPECT_EQ(form.CDS_DataMaster->fieldByName("CLASS_ID")->asString(), "Q4");
}

TEST_F(CodeLists, QuickFilterAndSortByTheChosenColumn)
{
    // F4 gets an SQL NULL as its name, not an empty text; the filter and the sort below both
    // depend on that difference.
    for (const auto& [id, name] :
         {std::pair{"F1", "北區門市"}, {"F2", "南區倉庫"}, {"F3", "北區倉庫"}, {"F4", nullptr}})
        conn().exec("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES (?, ?)",
                    {QString::fromLatin1(id), name ? QVariant(QString::fromUtf8(name)) : QVariant()});
    TFormCodeList& form = open(20);
    form.searchColumn->setCurrentIndex(1); // 分倉名稱
    form.searchText->setText("倉庫");
    QTest::keyClick(form.searchText, Qt::Key_Return);
    EXPECT_EQ(codes(form), QStringList({"F3", "F2"})); // ordered by name: 北 before 南
    EXPECT_EQ(form.searchColumn->currentIndex(), 1);

    form.searchText->clear();
    QTest::keyClick(form.searchText, Qt::Key_Return);
    EXPECT_FALSE(codes(form).contains("F4")); // an empty text lists the rows with a name

    // Sorting also lifts the quick filter: the list is back to the full count of the table, with
    // F4 in it again.
    form.sortListClick(1);
    EXPECT_EQ(form.CDS_DataMaster->recordCount(), count("SELECT COUNT(*) FROM STOCK_ITEM"));
    EXPECT_EQ(form.CDS_DataMaster->fieldByName("STOCK_ID")->asString(), "F4"); // a null name sorts first
    EXPECT_EQ(form.sortList->currentRow(), 1);
}

} // namespace
